// An animated series drawn incrementally: the picture its trail keeps lies on
// the pixels a replot draws the curve on.
#include "chart_support.h"
#include "picture_support.h"

#include "charts/chart.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using chart_test::shown;
using picture_test::differing;

namespace {

// Whether every pixel where one picture differs from the empty one has a
// differing pixel of the other picture within a pixel of it.
bool inkWithinAPixel(const QImage& a, const QImage& b, const QImage& empty)
{
    auto inked = [&](const QImage& p, int x, int y) {
        const QColor c = p.pixelColor(x, y), e = empty.pixelColor(x, y);
        return qAbs(c.red() - e.red()) + qAbs(c.green() - e.green()) + qAbs(c.blue() - e.blue()) > 60;
    };
    for (int y = 1; y + 1 < a.height(); ++y)
        for (int x = 1; x + 1 < a.width(); ++x) {
            if (!inked(a, x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = inked(b, x + dx, y + dy);
            if (!near)
                return false;
        }
    return true;
}

}  // namespace

// The picture an animation keeps of its curve lies on the pixels a replot
// draws the curve on: after a change of view it is drawn whole and is the
// plain curve's picture pixel for pixel; the points added since lie within a
// pixel of the plain curve's.
TEST(IncrementalTrail, LiesOnThePixelsOfThePlainCurve)
{
    using Order = LineSeries::Order;
    for (const Order order : {Order::Insertion, Order::SortedByX}) {
        SCOPED_TRACE(order == Order::Insertion ? "portrait" : "time curve");
        Chart chart("Chart");
        chart.resize(300, 220);
        LineSeries* s = chart.addSeries("Series", QColor(0, 0, 64), order);
        auto add = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                const double t = i * 0.01;
                s->addXY(order == Order::Insertion ? 0.8 * std::cos(t) : t / 4, 0.8 * std::sin(3 * t));
            }
            chart.refreshIncremental();
        };
        const QImage empty = shown(&chart);
        chart.beginIncremental(s);
        add(0, 150);
        shown(&chart);
        chart.zoomToPixels(QRect(chart.axisRect()->rect().center() - QPoint(40, 30), QSize(80, 60)));
        shown(&chart);
        chart.undoZoom();
        const QImage whole = shown(&chart);
        add(150, 300);
        const QImage steps = shown(&chart);
        chart.endIncremental();
        const QImage plain300 = shown(&chart);
        EXPECT_TRUE(inkWithinAPixel(steps, plain300, empty));
        EXPECT_TRUE(inkWithinAPixel(plain300, steps, empty));
        // The first 150 points again, drawn plainly.
        s->clear();
        add(0, 150);
        EXPECT_EQ(differing(shown(&chart), whole), 0);
    }
}

