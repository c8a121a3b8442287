// Long portraits drawn as coverage, and portraits drawn from arrays lent to
// them: a segment covers the pixels of a one-pixel line, the coverage does
// not depend on the segments' order, repetitions, parts or the covered tiles
// passed over, lines far outside are clipped; a lent portrait draws, reads
// and picks as the same points kept by the series, its copy taken when the
// arrays are taken back (also while a stroke aside reads them) leaves the
// picture as it was.
#include "chart_support.h"
#include "picture_support.h"

#include "charts/chart.h"
#include "charts/coverage.h"
#include "charts/pictures.h"
#include "charts/probes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace chart_test;
using picture_test::differing;

namespace {

std::vector<int> bytesOf(const portrait::Coverage& c)
{
    std::vector<int> v;
    const QRect r = c.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            v.push_back(c.at(x, y));
    return v;
}

struct Segment {
    double x0, y0, x1, y1;
};

}  // namespace

// A segment between pixel centres covers its ends wholly, and at each step
// along its longer direction the pixel nearest to it and the one beyond,
// sharing a whole pixel by their distance from it; nothing else.
TEST(Coverage, ASegmentCoversThePixelsOfALineOnePixelWide)
{
    struct Case {
        const char* name;
        Segment s;
    };
    const Case cases[] = {
        {"across", {2, 5, 13, 5}},
        {"down", {7, 1, 7, 18}},
        {"diagonal", {1, 1, 12, 12}},
        {"shallow, backwards", {15, 9, 3, 4}},
        {"steep", {4, 2, 6, 17}},
        {"one step", {8, 8, 9, 8}},
    };
    const QRect rect(0, 0, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portrait::Coverage cov(rect);
        cov.line(c.s.x0, c.s.y0, c.s.x1, c.s.y1);
        EXPECT_EQ(cov.at(int(c.s.x0), int(c.s.y0)), 255);
        EXPECT_EQ(cov.at(int(c.s.x1), int(c.s.y1)), 255);
        const double dx = c.s.x1 - c.s.x0, dy = c.s.y1 - c.s.y0;
        const bool alongX = std::abs(dx) >= std::abs(dy);
        int inked = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const int v = cov.at(x, y);
                inked += v > 0;
                // Its distance across from the segment, in pixels.
                const double along = alongX ? x : y;
                const double t = (along - (alongX ? c.s.x0 : c.s.y0)) / (alongX ? dx : dy);
                const double across = alongX ? y - (c.s.y0 + t * dy) : x - (c.s.x0 + t * dx);
                if (t < -1e-9 || t > 1 + 1e-9 || std::abs(across) >= 1) {
                    EXPECT_EQ(v, 0) << x << "," << y;
                    continue;
                }
                EXPECT_NEAR(v, 255 * (1 - std::abs(across)), 1.5) << x << "," << y;
            }
        const int steps = static_cast<int>(std::max(std::abs(dx), std::abs(dy)));
        EXPECT_GE(inked, steps + 1);
        EXPECT_LE(inked, 2 * (steps + 1));
    }
    // A dot, and a segment of no length, is its pixel.
    portrait::Coverage dot(rect);
    dot.dot(3, 4);
    dot.line(9, 9, 9, 9);
    EXPECT_EQ(dot.at(3, 4), 255);
    EXPECT_EQ(dot.at(9, 9), 255);
    const std::vector<int> dotted = bytesOf(dot);
    EXPECT_EQ(std::count_if(dotted.begin(), dotted.end(), [](int v) { return v > 0; }), 2);
}

// The coverage is the most that any segment gives a pixel: segments drawn in
// another order, twice, or in parts added together, with the covered tiles
// passed over or not, give the same bytes.
TEST(Coverage, OrderRepetitionPartsAndCoveredTilesChangeNothing)
{
    const QRect rect(10, 20, 150, 110);
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> x(8, 161), y(18, 131), step(-6, 6);
    std::vector<Segment> segments;
    // A dense scribble (whose tiles fill up wholly) and a sparse one.
    for (int k = 0; k < 60000; ++k) {
        const double a = x(gen), b = y(gen);
        segments.push_back({a, b, std::clamp<double>(a + step(gen), 9, 160), std::clamp<double>(b + step(gen), 19, 130)});
    }
    for (int k = 0; k < 300; ++k)
        segments.push_back({double(x(gen)), double(y(gen)), double(x(gen)), double(y(gen))});
    portrait::Coverage once(rect);
    for (const Segment& s : segments)
        once.line(s.x0, s.y0, s.x1, s.y1);
    const std::vector<int> want = bytesOf(once);
    ASSERT_GT(std::count(want.begin(), want.end(), 255), 1000);

    portrait::Coverage reversed(rect), twice(rect), skipping(rect);
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        reversed.line(it->x1, it->y1, it->x0, it->y0);
    for (int round = 0; round < 2; ++round)
        for (const Segment& s : segments)
            twice.line(s.x0, s.y0, s.x1, s.y1);
    for (std::size_t k = 0; k < segments.size(); ++k) {
        if (k % 1000 == 0)
            skipping.findCovered();
        skipping.line(segments[k].x0, segments[k].y0, segments[k].x1, segments[k].y1);
    }
    EXPECT_EQ(bytesOf(reversed), want);
    EXPECT_EQ(bytesOf(twice), want);
    EXPECT_EQ(bytesOf(skipping), want);
    // Three parts sharing their record of covered tiles, added up.
    std::vector<portrait::Coverage> parts(3, portrait::Coverage(rect));
    for (auto& p : parts)
        p.shareCoveredTiles(parts.front());
    for (std::size_t k = 0; k < segments.size(); ++k) {
        portrait::Coverage& p = parts[(k * 7 / segments.size() + k) % 3];
        if (k % 500 == 0)
            p.findCovered();
        p.line(segments[k].x0, segments[k].y0, segments[k].x1, segments[k].y1);
    }
    parts[1].add(parts[0]);
    parts[1].add(parts[2]);
    EXPECT_EQ(bytesOf(parts[1]), want);
}

// A segment with ends far outside (or without a place) covers inside what
// the line covers there: a row wholly, a diagonal on its pixels.
TEST(Coverage, LinesFarOutsideAreClippedToTheirPartInside)
{
    const QRect rect(0, 0, 40, 30);
    portrait::Coverage row(rect), diagonal(rect), none(rect);
    row.line(-1e12, 7, 3e11, 7);
    diagonal.line(-1e9, -1e9, 1e9, 1e9);
    none.line(std::nan(""), 3, 5, 5);
    none.line(-1e12, -50, 1e12, -50);  // wholly above
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(row.at(x, 7), 255) << x;
        EXPECT_EQ(row.at(x, 6), 0) << x;
        EXPECT_EQ(row.at(x, 8), 0) << x;
    }
    for (int k = 0; k < 30; ++k)
        EXPECT_GE(diagonal.at(k, k), 250) << k;
    EXPECT_EQ(diagonal.at(10, 20), 0);
    const std::vector<int> nothing = bytesOf(none);
    EXPECT_EQ(std::count(nothing.begin(), nothing.end(), 0), static_cast<std::ptrdiff_t>(nothing.size()));
}

// A stroke drawn in parts on several threads is the stroke drawn in one; one
// told to stop draws nothing.
TEST(Coverage, AStrokeInPartsIsTheStrokeInOne)
{
    const int n = 300000;
    std::vector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        const auto [x, y] = scribble(i, n);
        xs[i] = 3 * x;
        ys[i] = -2 * y;
    }
    portrait::Points points;
    points.n = n;
    points.xs = xs.data();
    points.ys = ys.data();
    points.xDivisor = 3;
    points.yDivisor = 2;
    const portrait::PixelMap map{200, 180, 150, 140};
    auto stroke = [&](int parts, const std::function<bool()>& going, int& drawn) {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QCPPainter p(&image);
        p.setClipRect(QRect(20, 10, 360, 280));
        p.setAntialiasing(true);
        p.setPen(QPen(QColor(0, 0, 96), 1));
        drawn = portrait::strokeAsCoverage(p, points, map, parts, going);
        p.end();
        return image;
    };
    int one = 0;
    const QImage whole = stroke(1, {}, one);
    ASSERT_GT(one, n / 2);
    for (int parts : {2, 3, 8}) {
        int drawn = 0;
        EXPECT_EQ(differing(stroke(parts, [] { return true; }, drawn), whole), 0) << parts;
        EXPECT_EQ(drawn, one) << parts;
    }
    int stopped = 0;
    QImage blank(400, 300, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    std::atomic<int> asked{0};
    EXPECT_EQ(differing(stroke(4, [&] { return ++asked < 3; }, stopped), blank), 0);
    EXPECT_EQ(stopped, -1);
}

namespace {

// Two charts of the same curve: kept as points by one series, lent as two
// arrays (twice and minus three times the coordinates, with scales 2 and -3)
// to the other.
struct LentTwins {
    Chart kept{"Portrait"};  // one name: the pictures' titles are the same
    Chart lent{"Portrait"};
    LineSeries* k = nullptr;
    LineSeries* l = nullptr;
    std::vector<double> xs, ys;

    explicit LentTwins(int n)
    {
        for (Chart* c : {&kept, &lent}) {
            c->resize(360, 280);
            c->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
        }
        k = kept.addSeries("Curve", QColor(64, 0, 0), LineSeries::Order::Insertion);
        l = lent.addSeries("Curve", QColor(64, 0, 0), LineSeries::Order::Insertion);
        xs.resize(static_cast<std::size_t>(n));
        ys.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const auto [x, y] = scribble(i, n);
            xs[i] = 2 * x;
            ys[i] = -3 * y;
        }
        k->addPointsFrom(n, [&](int i) { return std::pair{xs[i] / 2, ys[i] / 3}; });
        l->lendPairs(xs.data(), 2, ys.data(), -3, n);
    }
};

}  // namespace

// A portrait lent its arrays draws the pixels of the same points kept by the
// series, at once and aside, as coverage and as the library's polyline, zoomed
// far in, in pictures; it counts, reads out and picks the same points, and a
// point added to it goes after them.
TEST(LentPortraits, DrawReadAndPickAsTheSamePointsKept)
{
    struct Case {
        const char* name;
        int n;
        std::function<void(Chart&, LineSeries*)> set;
    };
    const Case cases[] = {
        {"short (the library's polyline)", 3000, [](Chart&, LineSeries*) {}},
        {"long (coverage)", 200000, [](Chart&, LineSeries*) {}},
        {"long, stroked aside", 200000, [](Chart&, LineSeries* s) { probes::setStrokeAsideFrom(s, 1); }},
        {"long, the library's polyline", 200000,
         [](Chart&, LineSeries* s) { probes::setCoverageFrom(s, std::numeric_limits<int>::max()); }},
        {"long, a wide pen", 200000, [](Chart&, LineSeries* s) { s->setLineWidth(2); }},
        {"long, zoomed far in", 200000, [](Chart& c, LineSeries*) {
             c.xAxis->setRange(0.1, 0.1 + 2e-7);
             c.yAxis->setRange(0.2, 0.2 + 2e-7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LentTwins t(c.n);
        c.set(t.kept, t.k);
        c.set(t.lent, t.l);
        t.kept.show();
        t.lent.show();
        ASSERT_TRUE(t.l->borrowing());
        EXPECT_FALSE(t.k->borrowing());
        ASSERT_EQ(t.l->count(), c.n);
        EXPECT_EQ(probes::capacity(t.l), c.n) << "no storage of its own";
        for (int i : {0, 1, c.n / 3, c.n - 1}) {
            EXPECT_EQ(t.l->drawnX(i), t.k->drawnX(i));
            EXPECT_EQ(t.l->drawnY(i), t.k->drawnY(i));
            EXPECT_EQ(t.l->x(i), t.k->x(i));
            EXPECT_EQ(t.l->y(i), t.k->y(i));
        }
        t.kept.replot(QCustomPlot::rpImmediateRefresh);
        t.lent.replot(QCustomPlot::rpImmediateRefresh);
        untilStroked(&t.kept);
        untilStroked(&t.lent);
        const QImage kept = shown(&t.kept);
        EXPECT_EQ(differing(shown(&t.lent), kept), 0);
        EXPECT_EQ(probes::pointsDrawn(t.l), probes::pointsDrawn(t.k));
        for (pictures::Format f : {pictures::Format::Png, pictures::Format::Svg}) {
            const pictures::Geometry g = pictures::geometryForPixels(QSize(300, 200), 96);
            EXPECT_EQ(pictures::chartsPicture(f, {&t.lent}, g, "lent"), pictures::chartsPicture(f, {&t.kept}, g, "lent"))
                << pictures::extension(f).toStdString();
        }
        const QPointF at = QRectF(t.kept.axisRect()->rect()).center() + QPointF(17, -9);
        EXPECT_EQ(t.lent.nearestPoint(at).has_value(), t.kept.nearestPoint(at).has_value());
        if (t.kept.nearestPoint(at))
            EXPECT_EQ(t.lent.nearestPoint(at)->index, t.kept.nearestPoint(at)->index);
    }
    // A point added goes after the lent ones, which the series then keeps.
    LentTwins t(500);
    t.l->addXY(0.5, 0.25);
    t.k->addXY(0.5, 0.25);
    EXPECT_FALSE(t.l->borrowing());
    ASSERT_EQ(t.l->count(), 501);
    for (int i : {0, 499, 500}) {
        EXPECT_EQ(t.l->drawnX(i), t.k->drawnX(i));
        EXPECT_EQ(t.l->drawnY(i), t.k->drawnY(i));
    }
    EXPECT_EQ(differing(shown(&t.lent), shown(&t.kept)), 0);
    // Clearing lets the arrays go.
    t.l->clear();
    EXPECT_EQ(t.l->count(), 0);
    EXPECT_EQ(probes::capacity(t.l), 0);
}

// When the lender takes its arrays back the portrait copies them and draws as
// before, though the arrays then change; a stroke aside reading them
// meanwhile is waited for, and the picture after it is the picture of the
// points.
TEST(LentPortraits, TheCopyTakenWhenTheArraysGoBackDrawsTheSame)
{
    for (bool aside : {false, true}) {
        SCOPED_TRACE(aside ? "while a stroke aside reads them" : "at rest");
        const int n = 400000;
        LentTwins t(n);
        for (LineSeries* s : {t.k, t.l})
            probes::setStrokeAsideFrom(s, aside ? 1 : std::numeric_limits<int>::max());
        t.kept.show();
        t.lent.show();
        t.kept.replot(QCustomPlot::rpImmediateRefresh);
        untilStroked(&t.kept);
        const QImage kept = shown(&t.kept);
        untilStroked(&t.kept);
        // A zoom that asks for a stroke aside, then the arrays taken back
        // at once and spoilt.
        for (Chart* c : {&t.kept, &t.lent})
            c->zoomToPixels(QRect(40, 30, 200, 150));
        t.lent.replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(t.l->strokePending(), aside);
        t.l->keepOwnCopy(t.xs.data());
        EXPECT_FALSE(t.l->borrowing());
        std::fill(t.xs.begin(), t.xs.end(), std::nan(""));
        std::fill(t.ys.begin(), t.ys.end(), 1e300);
        for (Chart* c : {&t.kept, &t.lent}) {
            c->replot(QCustomPlot::rpImmediateRefresh);
            untilStroked(c);
        }
        EXPECT_EQ(differing(shown(&t.lent), shown(&t.kept)), 0);
        for (Chart* c : {&t.kept, &t.lent}) {
            c->undoZoom();
            c->replot(QCustomPlot::rpImmediateRefresh);
            untilStroked(c);
        }
        EXPECT_EQ(differing(shown(&t.lent), kept), 0);
        EXPECT_EQ(probes::capacity(t.l), n);
        // Taking back what another array lent changes nothing.
        std::vector<double> other(4);
        t.l->keepOwnCopy(other.data());
        EXPECT_EQ(t.l->count(), n);
    }
}
