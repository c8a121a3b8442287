// What the picture tests read off a picture: which series colour a pixel
// shows, whether two pixels differ by more than a tolerance, and how many
// pixels two pictures differ in.
#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace picture_test {

// Which of the first five series colours (red, orange, green, black, blue) a
// pixel shows, antialiased over the background; -1 for none.
inline int seriesColour(const QColor& c)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi < 100 && hi - lo < 20)
        return 3;  // black
    if (r > 200 && g - b > 60)
        return 1;  // orange
    if (r - g > 60 && std::abs(g - b) < 40)
        return 0;  // red
    if (g > r + 40 && g > b + 40)
        return 2;  // green
    if (b > r + 90 && b > g + 90)
        return 4;  // blue
    return -1;
}

// Whether two pixels differ by more than tolerance in a colour channel.
inline bool differsBy(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) > tolerance || std::abs(a.green() - b.green()) > tolerance
           || std::abs(a.blue() - b.blue()) > tolerance;
}

// The pixels in which two pictures of one size differ, compared as
// unpremultiplied ARGB whatever their formats; -1 when the sizes differ.
inline qsizetype differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

}  // namespace picture_test
