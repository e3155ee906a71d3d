#pragma once

#include <QRect>

namespace tessaly::resultentry {

// Window measures are kept in twips (1/1440 inch); the screen's logical
// resolution turns them into pixels.
class TwipsScale
{
public:
    static int x(double twips);
    static int y(double twips);
    static QRect rect(int left, int top, int width, int height);
    static double toTwipsY(int pixels);
};

} // namespace tessaly::resultentry
