// Entry point of every Google Test executable: a QApplication on the platform
// that CTest chose (offscreen), so logic tests may touch Qt's GUI classes.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
