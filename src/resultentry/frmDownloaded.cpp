#include "frmDownloaded.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace tessaly::resultentry {

namespace {
int twipsToPixels(double twips, bool horizontal)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? (horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY()) : 96.0;
    return qRound(twips * dpi / 1440.0);
}
} // namespace

frmDownloaded::frmDownloaded(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDownloaded"));
    setWindowTitle(QStringLiteral("Result Entry"));
    setFixedSize(twipsToPixels(11895, true), twipsToPixels(6135, false));
    m_cmdClose = new QPushButton(QStringLiteral("E&xit"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdClose->setGeometry(twipsToPixels(10770, true), twipsToPixels(5310, false),
                            twipsToPixels(975, true), twipsToPixels(765, false));
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

frmDownloaded::~frmDownloaded() = default;

void frmDownloaded::setTopTwips(int top)
{
    move(x(), twipsToPixels(top, false));
}

void frmDownloaded::setLeftTwips(float left)
{
    move(twipsToPixels(left, true), y());
}

void frmDownloaded::Fill_Results() {}

void frmDownloaded::showModal()
{
    exec();
}

void installResultEntryWindow()
{
    component::setResultEntryWindowFactory([] { return std::make_unique<frmDownloaded>(); });
}

} // namespace tessaly::resultentry
