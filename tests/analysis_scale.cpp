// Curves at scale: an animation draws only its new points yet ends with the
// picture of drawing at once; portraits skip points on the pixel of the last
// one drawn without changing a pixel; cleared, undone, aborted and replaced
// curves give their storage back.
#include "analysis_phase_support.h"
#include "picture_support.h"

#include "charts/chart.h"
#include "charts/placing.h"
#include "charts/probes.h"
#include "window/Construction.h"
#include "window/Languages.h"
#include "window/SharedState.h"

#include "widgets/background.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProgressDialog>
#include <QSlider>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

using namespace analysis_test;

namespace {

QImage shown(Chart* chart)
{
    chart->replot(QCustomPlot::rpImmediateRefresh);
    return chart->grab().toImage();
}

using picture_test::differing;

std::vector<Point> drawnPoints(const LineSeries* s)
{
    std::vector<Point> p;
    for (int i = 0; i < s->count(); ++i)
        p.push_back({s->drawnX(i), s->drawnY(i)});
    return p;
}

bool samePoints(const std::vector<Point>& a, const std::vector<Point>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

}  // namespace

class ScaleWindow : public ViewWindow {
protected:
    void SetUp() override
    {
        ViewWindow::SetUp();
        for (const char* name : {"Chart1", "Chart2", "Chart3"})
            find<Chart>(obj(w), name)->resize(420, 300);
    }

    // A way to construct on one view, at once or animated.
    struct Case {
        const char* name;
        const char* chart;
        const char* series;
        std::function<void(ScaleWindow&, bool animated)> construct;
        std::function<void(ScaleWindow&)> step;
        std::function<bool(ScaleWindow&)> running;
        std::function<void(ScaleWindow&)> reset;  // back to an empty chart
    };

    static std::vector<Case> cases()
    {
        auto graph = [](int column, Smooth smooth, bool derivative) {
            return [=](ScaleWindow& t, bool animated) {
                chooseGraph(*t.w, column, smooth, derivative, animated);
                find<QPushButton>(obj(t.w), "consGraph")->click();
            };
        };
        auto graphStep = [](ScaleWindow& t) { view<GraphView>(t.w)->Timer1Timer(); };
        auto graphRunning = [](ScaleWindow& t) { return view<GraphView>(t.w)->animating(); };
        auto graphReset = [](ScaleWindow& t) { execute(t.w->ClearAction); };
        auto phaseStep = [](ScaleWindow& t) { view<PhaseView>(t.w)->Timer2Timer(); };
        auto phaseRunning = [](ScaleWindow& t) { return view<PhaseView>(t.w)->animating(); };
        auto pseudoStep = [](ScaleWindow& t) { view<PseudoPhaseView>(t.w)->Timer3Timer(); };
        auto pseudoRunning = [](ScaleWindow& t) { return view<PseudoPhaseView>(t.w)->animating(); };
        auto none = [](ScaleWindow&) {};
        return {
            {"graph raw", "Chart1", "Series1", graph(kSineFivePeriods, Smooth::None, false), graphStep, graphRunning, graphReset},
            {"graph lsm derivative", "Chart1", "Series1", graph(kSineFivePeriods, Smooth::Lsm, true), graphStep, graphRunning, graphReset},
            {"graph spline", "Chart1", "Series1", graph(kSineOnePeriod, Smooth::Spline, false), graphStep, graphRunning, graphReset},
            {"phase lsm", "Chart2", "Series6", [](ScaleWindow& t, bool a) { t.phase(kSineFivePeriods, false, a ? Draw::Animated : Draw::AtOnce); }, phaseStep, phaseRunning, none},
            {"phase spline", "Chart2", "Series6", [](ScaleWindow& t, bool a) { t.phase(kSineOnePeriod, true, a ? Draw::Animated : Draw::AtOnce); }, phaseStep, phaseRunning, none},
            {"pseudo lsm", "Chart3", "LineSeries1", [](ScaleWindow& t, bool a) { t.pseudo(kSineOnePeriod, kSineFivePeriods, false, a ? Draw::Animated : Draw::AtOnce); }, pseudoStep, pseudoRunning, none},
            {"pseudo spline", "Chart3", "LineSeries1", [](ScaleWindow& t, bool a) { t.pseudo(kSineFivePeriods, kRamp, true, a ? Draw::Animated : Draw::AtOnce); }, pseudoStep, pseudoRunning, none},
        };
    }
};

// Each step draws its points onto the picture of those before; the picture at
// the end, and the points, are those of drawing at once, also when the view
// was zoomed and unzoomed during the animation.
TEST_F(ScaleWindow, AnimationEndsWithThePictureOfDrawingAtOnce)
{
    for (const Case& c : cases()) {
        for (bool zoomDuring : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (zoomDuring ? ", zoomed during" : ""));
            Chart* chart = find<Chart>(obj(w), c.chart);
            auto* series = find<LineSeries>(obj(w), c.series);
            c.construct(*this, false);
            const QImage atOnce = shown(chart);
            const std::vector<Point> atOncePoints = drawnPoints(series);
            ASSERT_GT(atOncePoints.size(), 3u);
            c.reset(*this);

            c.construct(*this, true);
            ASSERT_TRUE(c.running(*this));
            EXPECT_EQ(probes::incrementalSeries(chart), series);
            int steps = 0;
            while (c.running(*this) && steps < 100000) {
                c.step(*this);
                ++steps;
                if (steps == 5) {
                    // The latest point is on the picture while the series
                    // itself is left to the incremental layer.
                    chart->replot(QCustomPlot::rpImmediateRefresh);
                    const QImage part = chart->grab().toImage();
                    const int last = series->count() - 1;
                    const QPoint p(qRound(chart->xAxis->coordToPixel(series->drawnX(last))),
                                   qRound(chart->yAxis->coordToPixel(series->drawnY(last))));
                    // Where several points share a pixel column, the graph's
                    // adaptive sampling draws them at the column's edges, up to
                    // two pixels from the newest point's own pixel.
                    bool inked = false;
                    for (int dx = -2; dx <= 2; ++dx)
                        for (int dy = -2; dy <= 2; ++dy) {
                            const QColor px = part.pixelColor(p + QPoint(dx, dy));
                            inked = inked || qAbs(px.red() - px.blue()) > 40 || px.lightness() < 120;
                        }
                    EXPECT_TRUE(inked) << "no ink at the newest point " << p.x() << "," << p.y();
                }
                if (zoomDuring && steps == 2)
                    chart->zoomToPixels(QRect(chart->axisRect()->rect().center() - QPoint(60, 40), QSize(120, 80)));
                if (zoomDuring && steps == 4) {
                    EXPECT_EQ(differing(shown(chart), atOnce) > 0, true);  // zoomed: another picture
                    chart->undoZoom();
                }
            }
            EXPECT_FALSE(c.running(*this));
            EXPECT_EQ(probes::incrementalSeries(chart), nullptr);
            EXPECT_TRUE(samePoints(drawnPoints(series), atOncePoints));
            EXPECT_EQ(differing(shown(chart), atOnce), 0);
            c.reset(*this);
        }
    }
}

// A pause with a replot and a resize in it, then resuming, still ends with the
// picture of drawing at once; a zoom after the end shows what a zoom of the
// curve drawn at once shows.
TEST_F(ScaleWindow, PausedAndZoomedAfterwardsTheAnimationDrawsAsAtOnce)
{
    auto pause = [this](const char* chart) {
        const std::string c = chart;
        if (c == "Chart1")
            execute(w->SSAction);
        else
            find<QPushButton>(obj(w), c == "Chart2" ? "Button3" : "Button8")->click();
    };
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Chart* chart = find<Chart>(obj(w), c.chart);
        const QRect zoom(chart->axisRect()->rect().center() - QPoint(70, 50), QSize(110, 75));
        c.construct(*this, false);
        const QImage atOnce = shown(chart);
        chart->zoomToPixels(zoom);
        const QImage atOnceZoomed = shown(chart);
        chart->undoZoom();
        c.reset(*this);

        c.construct(*this, true);
        ASSERT_TRUE(c.running(*this));
        for (int k = 0; k < 3; ++k)
            c.step(*this);
        pause(c.chart);
        const QSize size = chart->size();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        chart->resize(size - QSize(24, 16));
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        chart->resize(size);
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(c.running(*this));
        pause(c.chart);  // resumed
        int steps = 0;
        while (c.running(*this) && steps++ < 100000)
            c.step(*this);
        ASSERT_FALSE(c.running(*this));
        EXPECT_EQ(differing(shown(chart), atOnce), 0);
        chart->zoomToPixels(zoom);
        EXPECT_EQ(differing(shown(chart), atOnceZoomed), 0);
        chart->undoZoom();
        EXPECT_EQ(differing(shown(chart), atOnce), 0);
        c.reset(*this);
    }
}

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

// An aborted animation leaves no trace: the next curve drawn at once has the
// picture of one drawn on a chart that never animated.
TEST_F(ScaleWindow, AbortedAnimationLeavesThePlainChart)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Chart* chart = find<Chart>(obj(w), c.chart);
        c.construct(*this, false);
        const QImage atOnce = shown(chart);
        c.reset(*this);
        c.construct(*this, true);
        for (int i = 0; i < 6; ++i)
            c.step(*this);
        if (std::string(c.chart) == "Chart1")
            execute(w->AbortAction);
        else if (std::string(c.chart) == "Chart2")
            find<QPushButton>(obj(w), "Button4")->click();
        else
            find<QPushButton>(obj(w), "Button7")->click();
        ASSERT_FALSE(c.running(*this));
        EXPECT_EQ(probes::incrementalSeries(chart), nullptr);
        c.construct(*this, false);
        EXPECT_EQ(differing(shown(chart), atOnce), 0);
        c.reset(*this);
    }
}

// The five graphs animate their five charts at once, each incrementally.
TEST_F(ScaleWindow, FiveGraphsAnimateEachChartIncrementally)
{
    five({kSineOnePeriod, kSineFivePeriods, kRamp, kShort, kConstant}, Five::Spline);
    auto* v = view<FiveGraphsView>(w);
    ASSERT_TRUE(v->animating());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(probes::incrementalSeries(v->fiveChart(k)), v->fiveSeries(k));
    stepToEnd([&] { v->Timer5Timer(); }, [&] { return v->animating(); });
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(probes::incrementalSeries(v->fiveChart(k)), nullptr);
        EXPECT_TRUE(v->fiveSeries(k)->plottable()->visible());
    }
}

// ------------------------------------------------------------- decimation

namespace {

struct Portrait {
    const char* name;
    std::function<std::pair<double, double>(int i, int n)> point;
    int n;
    QCPRange x{-1.01, 1.01}, y{-1.01, 1.01};
};

}  // namespace

// Skipping points on the pixel of the last one drawn leaves every pixel as
// drawing every point does, and does skip points where they crowd.
TEST(PortraitDecimation, SkippingPointsOnOnePixelChangesNoPixel)
{
    const Portrait cases[] = {
        {"dense spiral", [](int i, int n) { const double t = 40.0 * i / n, r = 1 - 0.9 * i / n; return std::pair{r * std::cos(t), r * std::sin(t)}; }, 20000},
        {"back and forth on a line", [](int i, int) { const double u = std::fmod(i * 0.0037, 2.0); return std::pair{u < 1 ? u - 0.5 : 1.5 - u, 0.25}; }, 5000},
        {"zigzag turning inside pixels", [](int i, int) { return std::pair{-0.9 + i * 0.0004, (i % 7) * 0.004 - 0.5}; }, 4000},
        {"random walk", [](int i, int) { unsigned s = 2654435761u * static_cast<unsigned>(i + 1); s ^= s >> 13; return std::pair{std::sin(i * 0.001) * 0.9 + (s % 100) * 1e-4, std::cos(i * 0.0013) * 0.9}; }, 8000},
        {"zoomed far in", [](int i, int n) { return std::pair{std::cos(6.0 * i / n), std::sin(6.0 * i / n)}; }, 3000, {0.99, 1.0}, {-0.005, 0.005}},
        {"one point", [](int, int) { return std::pair{0.3, -0.2}; }, 1},
    };
    for (const Portrait& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chart("Chart");
        chart.resize(300, 220);
        chart.setFixedRanges(c.x.lower, c.x.upper, c.y.lower, c.y.upper);
        LineSeries* s = chart.addSeries("Portrait", QColor(0, 0, 64), LineSeries::Order::Insertion);
        s->addPointsFrom(c.n, [&](int i) { return c.point(i, c.n); });
        probes::setDecimated(s, false);
        const QImage every = shown(&chart);
        const int everyDrawn = probes::pointsDrawn(s);
        probes::setDecimated(s, true);
        const QImage kept = shown(&chart);
        EXPECT_EQ(differing(kept, every), 0);
        if (c.n > 1000 && std::string(c.name) != "zoomed far in") {
            EXPECT_EQ(everyDrawn, c.n);
            EXPECT_LT(probes::pointsDrawn(s), c.n / 2) << "points on one pixel were not skipped";
        }
        // A repaint of the same view draws the same picture.
        EXPECT_EQ(differing(shown(&chart), kept), 0);
    }
}

// Placing a curve in parts on several threads gives exactly the points of
// placing it on one, however the parts fall: parts of one point, parts that
// lie wholly on the pixel the one before ended on, a part starting at the
// second or the last point, more threads than points.
TEST(PortraitDecimation, PlacingInPartsGivesThePointsOfOneThread)
{
    struct Case {
        const char* name;
        std::function<std::pair<double, double>(int i)> point;
        int n;
    };
    const Case cases[] = {
        {"one point", [](int) { return std::pair{0.25, 0.25}; }, 1},
        {"two points on one pixel", [](int) { return std::pair{0.25, 0.25}; }, 2},
        {"three points on one pixel", [](int) { return std::pair{0.25, 0.25}; }, 3},
        {"constant", [](int) { return std::pair{1.0, 0.0}; }, 1000},
        {"constant, then a step", [](int i) { return std::pair{i < 900 ? 1.0 : 5.0, 0.0}; }, 1000},
        {"two pixels by turns", [](int i) { return std::pair{i % 2 ? 1.2 : 0.2, 0.0}; }, 97},
        {"runs of seven on a pixel", [](int i) { return std::pair{(i / 7) * 1.0 + 0.1, (i / 7 % 3) * 1.0}; }, 500},
        {"back to the pixel before", [](int i) { return std::pair{(i / 3) % 2 ? 2.5 : 0.5, 0.5}; }, 64},
        {"fine steps within pixels", [](int i) { return std::pair{i * 0.13, std::sin(i * 0.05) * 3}; }, 2000},
    };
    const portrait::PixelMap map{10.0, 1.0, 10.0, -1.0};
    for (const Case& c : cases) {
        std::vector<QCPCurveData> data;
        for (int i = 0; i < c.n; ++i) {
            const auto [x, y] = c.point(i);
            data.emplace_back(i, x, y);
        }
        for (bool skip : {true, false}) {
            QVector<QPointF> one;
            ASSERT_TRUE(portrait::place(data.data(), c.n, map, skip, 1, one));
            if (!skip)
                ASSERT_EQ(one.size(), c.n);
            std::vector<int> counts{2, 3, 4, 7, 8, 16};
            if (c.n <= 100)  // more threads than points, or as many
                counts.insert(counts.end(), {c.n - 1, c.n, c.n + 5});
            for (int threads : counts) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads" + (skip ? "" : ", every point"));
                QVector<QPointF> parts;
                ASSERT_TRUE(portrait::place(data.data(), c.n, map, skip, threads, parts));
                ASSERT_EQ(parts.size(), one.size());
                for (qsizetype k = 0; k < one.size(); ++k) {
                    EXPECT_EQ(parts[k].x(), one[k].x()) << k;
                    EXPECT_EQ(parts[k].y(), one[k].y()) << k;
                }
            }
        }
    }
    // A point far outside the view, in any part, leaves it to the library.
    std::vector<QCPCurveData> far;
    for (int i = 0; i < 100; ++i)
        far.emplace_back(i, i == 77 ? 1e12 : 0.5, 0.5);
    for (int threads : {1, 2, 8}) {
        QVector<QPointF> out{QPointF(1, 1)};
        EXPECT_FALSE(portrait::place(far.data(), 100, map, true, threads, out)) << threads;
        EXPECT_TRUE(out.isEmpty());
    }
    // A placing asked to go on gives the same points; one told to stop gives
    // none, however many parts had already begun.
    const int n = 1 << 19;
    std::vector<QCPCurveData> scribbling;
    for (int i = 0; i < n; ++i)
        scribbling.emplace_back(i, 40 * std::sin(i * 0.0131), 30 * std::cos(i * 0.0077));
    QVector<QPointF> whole;
    ASSERT_TRUE(portrait::place(scribbling.data(), n, map, true, 1, whole));
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::atomic<int> asked{0};
        QVector<QPointF> going;
        ASSERT_TRUE(portrait::place(scribbling.data(), n, map, true, threads, going, [&] { return ++asked > 0; }));
        EXPECT_GT(asked.load(), 0);
        EXPECT_EQ(going, whole);
        for (int stopAt : {1, 4}) {
            std::atomic<int> questions{0};
            QVector<QPointF> stopped{QPointF(1, 1)};
            EXPECT_FALSE(portrait::place(scribbling.data(), n, map, true, threads, stopped,
                                         [&] { return ++questions < stopAt; }));
            EXPECT_TRUE(stopped.isEmpty());
        }
    }
}

// A long curve drawn again on an unchanged view puts back the pixels of its
// last stroke; the picture is the one stroking gives, also after each change
// that makes it stroke again: a point added, a zoom, a wider pen, something
// else drawn under it, another size. A curve placed on several threads draws
// the picture of one placed on one.
TEST(PortraitDecimation, RepaintsPutBackTheSamePixels)
{
    const int n = 70000;  // long enough to be put back
    auto spiral = [n](int i) {
        const double t = 300.0 * i / n, r = 1 - 0.95 * i / n;
        return std::pair{r * std::cos(t) + 0.01 * std::sin(i * 0.7), r * std::sin(1.3 * t)};
    };
    struct Twin {
        std::unique_ptr<Chart> chart;
        LineSeries* series;
        // The curve put in anew: the next replot has to stroke it.
        void fill(int n, const std::function<std::pair<double, double>(int)>& point)
        {
            series->clear();
            series->addPointsFrom(n, point);
        }
    };
    const std::pair<LineSeries::Order, const char*> orders[] = {{LineSeries::Order::Insertion, "portrait"},
                                                                {LineSeries::Order::SortedByX, "time curve"}};
    for (const auto& kind : orders) {
        const LineSeries::Order order = kind.first;
        SCOPED_TRACE(kind.second);
        const bool portrait = order == LineSeries::Order::Insertion;
        const std::function<std::pair<double, double>(int)> point =
            portrait ? std::function<std::pair<double, double>(int)>(spiral)
                     : [&](int i) { return std::pair{double(i) / n, spiral(i).second}; };
        auto make = [&](int threads) {
            Twin t{std::make_unique<Chart>("Chart"), nullptr};
            t.chart->resize(360, 260);
            t.chart->show();
            t.chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
            t.series = t.chart->addSeries("Curve", QColor(0, 0, 64), order);
            probes::setPlacingParts(t.series, threads);
            t.fill(n, point);
            shown(t.chart.get());
            return t;
        };
        // The picture after one replot; reused: whether that replot put pixels back.
        bool reused = false;
        auto replotted = [&](Twin& t) {
            t.chart->replot(QCustomPlot::rpImmediateRefresh);
            reused = probes::strokeReused(t.series);
            return t.chart->grab().toImage();
        };
        Twin cached = make(0), twin = make(0);
        const QImage first = replotted(cached);
        const QImage again = replotted(cached);
        EXPECT_TRUE(reused);
        EXPECT_EQ(differing(again, first), 0);
        if (portrait) {
            Twin parts = make(8);
            EXPECT_EQ(differing(replotted(parts), first), 0) << "placed on 8 threads";
            EXPECT_EQ(probes::pointsDrawn(parts.series), probes::pointsDrawn(cached.series));
        }

        // Each change, made on both; the twin's curve is put in anew, so it strokes.
        bool added = false;
        const std::pair<const char*, std::function<void(Twin&)>> changes[] = {
            {"a point added", [&](Twin& t) { t.series->addXY(1.0, -0.5); added = true; }},
            {"zoomed", [](Twin& t) { t.chart->zoomToPixels(QRect(100, 60, 120, 90)); }},
            {"a wider pen", [](Twin& t) { t.series->setLineWidth(2); }},
            {"the grid under it", [](Twin& t) { t.chart->setGrid(QColor(255, 0, 0), true, true); }},
            {"another size", [](Twin& t) { t.chart->resize(300, 280); }},
        };
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            change(cached);
            const bool strokedInChange = !probes::strokeReused(cached.series);  // a resize replots at once
            change(twin);
            const QImage changed = replotted(cached);
            EXPECT_TRUE(!reused || (std::string(name) == "another size" && strokedInChange));
            twin.fill(n, point);
            if (added)
                twin.series->addXY(1.0, -0.5);
            const QImage stroked = replotted(twin);
            EXPECT_FALSE(reused);
            EXPECT_EQ(differing(changed, stroked), 0);
            EXPECT_EQ(differing(replotted(cached), stroked), 0);
            EXPECT_TRUE(reused);
        }
    }
}

// Points far outside the view are left to the library's clipping: the
// picture is that of the undecimated curve's clipped drawing.
TEST(PortraitDecimation, PointsFarOutsideTheViewStillDraw)
{
    Chart chart("Chart");
    chart.resize(300, 220);
    chart.setFixedRanges(-1e-9, 1e-9, -1e-9, 1e-9);
    LineSeries* s = chart.addSeries("Portrait", Qt::black, LineSeries::Order::Insertion);
    s->addXY(-1, -1);
    s->addXY(1, 1);
    const QImage picture = shown(&chart);
    // The diagonal through the view is drawn.
    const QPoint centre = chart.axisRect()->rect().center();
    bool inked = false;
    for (int d = -2; d <= 2; ++d)
        inked = inked || picture.pixelColor(centre + QPoint(d, -d)).lightness() < 100;
    EXPECT_TRUE(inked);
}

// ------------------------------------------------------------- memory

// Clear, Undo, Abort and Open leave the curves' storage at nothing.
TEST_F(ScaleWindow, ClearedCurvesGiveTheirStorageBack)
{
    auto* s1 = find<LineSeries>(obj(w), "Series1");
    auto* s7 = find<LineSeries>(obj(w), "Series7");
    chooseGraph(*w, kSineFivePeriods, Smooth::Spline);
    find<QPushButton>(obj(w), "consGraph")->click();
    chooseGraph(*w, kSineOnePeriod, Smooth::None);
    find<QPushButton>(obj(w), "consGraph")->click();
    ASSERT_GT(probes::capacity(s1), 0);
    ASSERT_GT(probes::capacity(s7), 0);
    execute(w->UndoAction);
    EXPECT_EQ(s7->count(), 0);
    EXPECT_EQ(probes::capacity(s7), 0) << "Undo";
    execute(w->ClearAction);
    EXPECT_EQ(probes::capacity(s1), 0) << "Clear";

    // Abort of an animation on each tab.
    chooseGraph(*w, kSineFivePeriods, Smooth::None, false, true);
    find<QPushButton>(obj(w), "consGraph")->click();
    for (int i = 0; i < 20; ++i)
        view<GraphView>(w)->Timer1Timer();
    ASSERT_GT(probes::capacity(s1), 0);
    execute(w->AbortAction);
    EXPECT_EQ(probes::capacity(s1), 0) << "Abort on Graph";

    auto* s6 = find<LineSeries>(obj(w), "Series6");
    phase(kSineFivePeriods, true, Draw::Animated);
    for (int i = 0; i < 20; ++i)
        view<PhaseView>(w)->Timer2Timer();
    ASSERT_GT(probes::capacity(s6), 0);
    find<QPushButton>(obj(w), "Button4")->click();
    EXPECT_EQ(probes::capacity(s6), 0) << "Abort on the phase portrait";

    auto* p1 = find<LineSeries>(obj(w), "LineSeries1");
    pseudo(kSineOnePeriod, kSineFivePeriods, true, Draw::Animated);
    for (int i = 0; i < 20; ++i)
        view<PseudoPhaseView>(w)->Timer3Timer();
    ASSERT_GT(probes::capacity(p1), 0);
    find<QPushButton>(obj(w), "Button7")->click();
    EXPECT_EQ(probes::capacity(p1), 0) << "Abort on the pseudo-phase portrait";

    auto* five = view<FiveGraphsView>(w);
    this->five({kSineOnePeriod, kSineFivePeriods, kRamp, kShort, kConstant}, Five::None);
    for (int i = 0; i < 20; ++i)
        five->Timer4Timer();
    find<QPushButton>(obj(w), "Button11")->click();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(probes::capacity(five->fiveSeries(k)), 0) << "Abort on five graphs, chart " << k + 1;

    // Opening another file empties every curve shown.
    chooseGraph(*w, kSineFivePeriods, Smooth::Spline);
    find<QPushButton>(obj(w), "consGraph")->click();
    phase(kSineOnePeriod, true);
    pseudo(kSineOnePeriod, kSineFivePeriods, false);
    ASSERT_GT(probes::capacity(s1), 0);
    ASSERT_GT(probes::capacity(s6), 0);
    ASSERT_GT(probes::capacity(p1), 0);
    const QString other = writeLines(dir, "other.txt", {"x", "1", "2", "3"});
    openFile(*w, dialogs, other, 2);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(probes::capacity(s1), 0) << "Open, Graph";
    EXPECT_EQ(probes::capacity(s6), 0) << "Open, phase portrait";
    EXPECT_EQ(probes::capacity(p1), 0) << "Open, pseudo-phase portrait";
}

// ------------------------------------------------------------- reading once

// A column's texts are read once per table: constructing from it again uses
// its numbers, and a new table, even of the same shape, is read anew.
TEST_F(ScaleWindow, AColumnIsReadOncePerTable)
{
    const SharedState& s = state(w);
    auto* series = find<LineSeries>(obj(w), "Series1");
    const QString first = writeDataBase(dir, "first.qsdb", {{"a", "1", "2", "4"}, {"b", "8", "6", "7"}});
    const QString second = writeDataBase(dir, "second.qsdb", {{"a", "4", "2", "1"}, {"b", "5", "5", "9"}});
    openFile(*w, dialogs, first, 1);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(s.columnsRead(), 0);

    struct Step {
        const char* what;
        int column;
        std::vector<double> ys;  // the curve's values, normalised by the column's maximum
        int columnsRead;
    };
    const Step steps[] = {
        {"column a", 0, {0.25, 0.5, 1.0}, 1},
        {"column a again", 0, {0.25, 0.5, 1.0}, 1},
        {"column b", 1, {1.0, 0.75, 0.875}, 2},
        {"column a once more", 0, {0.25, 0.5, 1.0}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        execute(w->ClearAction);
        chooseGraph(*w, step.column, Smooth::None);
        find<QPushButton>(obj(w), "consGraph")->click();
        ASSERT_EQ(series->count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(series->drawnY(i), step.ys[static_cast<std::size_t>(i)]);
        EXPECT_EQ(s.columnsRead(), step.columnsRead);
    }

    openFile(*w, dialogs, second, 1);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(s.columnsRead(), 0);
    chooseGraph(*w, 0, Smooth::None);
    find<QPushButton>(obj(w), "consGraph")->click();
    ASSERT_EQ(series->count(), 3);
    EXPECT_DOUBLE_EQ(series->drawnY(0), 1.0);
    EXPECT_DOUBLE_EQ(series->drawnY(2), 0.25);
    EXPECT_DOUBLE_EQ(s.ColumnMax, 4.0);

    // A column without a number says so every time.
    const QString none = writeDataBase(dir, "none.qsdb", {{"empty"}, {"x", "1"}});
    openFile(*w, dialogs, none, 1);
    for (int i = 0; i < 2; ++i) {
        dialogs.messages.clear();
        chooseGraph(*w, 0, Smooth::None);
        find<QPushButton>(obj(w), "consGraph")->click();
        EXPECT_EQ(dialogs.messages.size(), 1) << "attempt " << i + 1;
    }
}

// ------------------------------------------------------------- pace

namespace {

// An animation of a given number of steps on its own timer and speed bar.
struct Paced {
    ConstructionLock lock;
    QTimer timer;
    QSlider speed{Qt::Horizontal};
    Animation animation{lock, ViewId::Phase};
    int steps = 0;
    int stepMs = 0;  // how long a step takes
    int ends = 0;
    std::vector<int> afterTick;  // the steps drawn after each tick of the timer

    Paced(int interval, int total)
    {
        timer.setTimerType(Qt::PreciseTimer);
        speed.setRange(1, 100);
        speed.setValue(interval);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            animation.tick();
            afterTick.push_back(steps);
        });
        ConstructionScope scope(lock, ViewId::Phase, [] {});
        animation.start(scope, &timer, &speed,
                        [this, total] {
                            if (stepMs)
                                QThread::msleep(static_cast<unsigned long>(stepMs));
                            return ++steps == total;
                        },
                        [this](bool) { ++ends; });
    }
    // Lets the timer tick once; the steps it drew.
    int oneTick()
    {
        const int before = steps;
        const std::size_t ticks = afterTick.size();
        while (afterTick.size() == ticks && animation.running())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return steps - before;
    }
};

}  // namespace

// A tick of the timer draws the steps that are due by the time the animation
// has run, so a tick that comes late does not make it longer; a pause does
// not count, a new speed counts from when it came, and a tick by hand draws
// one step. However many are due, the animation ends on its last step.
TEST(AnimationPace, ATickDrawsTheStepsDueByTheTimeRun)
{
    Paced p(5, 1000);
    p.animation.tick();
    p.animation.tick();
    EXPECT_EQ(p.steps, 2) << "ticks by hand";

    QThread::msleep(100);  // the window busy: about 20 steps fall due
    const int late = p.oneTick();
    EXPECT_GE(late, 15);
    EXPECT_LE(late, 40);

    p.animation.toggle();  // a pause of 100 ms
    EXPECT_TRUE(p.animation.paused());
    QThread::msleep(100);
    QApplication::processEvents();
    p.animation.toggle();
    EXPECT_LE(p.oneTick(), 3) << "the pause counted";

    p.speed.setValue(50);  // 50 ms a step from now on
    QThread::msleep(100);
    EXPECT_LE(p.oneTick(), 4) << "the new speed counted from the start";
    p.speed.setValue(1);

    while (p.animation.running())
        p.oneTick();
    EXPECT_EQ(p.steps, 1000);
    EXPECT_EQ(p.ends, 1);
    EXPECT_FALSE(p.lock.busy());
}

// Steps that are due but slow are left to the next ticks: one tick spends
// about its budget, so the window gets its events in between.
TEST(AnimationPace, ATickSpendsNoMoreThanItsBudget)
{
    Paced p(1, 10000);
    p.stepMs = 4;
    QThread::msleep(300);  // some 300 steps due
    const int drawn = p.oneTick();
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, Animation::kTickBudgetMs / p.stepMs + 2);
    p.animation.abort();
    EXPECT_EQ(p.ends, 1);
}

// ------------------------------------------------------------- aside

// A long column is smoothed, and its points made ready, on a worker thread:
// the window's events go on during the construction (a timer set before it
// runs while it is under way), and the curve is the one drawn in the window.
TEST_F(ScaleWindow, ALongColumnIsConstructedAsideWithTheWindowLive)
{
    const int n = construction::kAsideFrom + 1000;
    QStringList a{"long"}, b{"other"};
    for (int i = 0; i < n; ++i) {
        a << QString::number(std::sin(i * 0.001) + 0.01 * std::sin(i * 0.37), 'g', 17);
        b << QString::number(std::cos(i * 0.0013), 'g', 17);
    }
    openFile(*w, dialogs, writeDataBase(dir, "long.qsdb", {a, b}), 1);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    const SharedState& s = state(w);
    auto* lock = find<ConstructionLock>(obj(w), "ConstructionLock");
    auto norm = [](const TArray& v, int k, double scale) { return Normir(v, static_cast<std::size_t>(k), scale); };

    struct Case {
        const char* name;
        std::function<void()> construct;
        const char* series;
        std::function<Point(int k)> expected;
        std::function<int()> count;
    };
    const Case cases[] = {
        {"graph spline", [&] { chooseGraph(*w, 0, Smooth::Spline); find<QPushButton>(obj(w), "consGraph")->click(); }, "Series1",
         [&](int k) { return Point{double(k) / s.SplineCount, norm(s.SplineValues, k, s.SplineValuesMax)}; }, [&] { return s.SplineCount; }},
        {"graph least squares", [&] { chooseGraph(*w, 0, Smooth::Lsm); find<QPushButton>(obj(w), "consGraph")->click(); }, "Series7",
         [&](int k) { return Point{double(k) / (n - 1), norm(s.LsmValues, k, s.LsmValuesMax)}; }, [&] { return n; }},
        {"phase spline", [&] { phase(0, true); }, "Series6",
         [&](int k) { return Point{norm(s.SplineValues, k, s.SplineValuesMax), norm(s.SplineDerivs, k, s.SplineDerivsMax)}; },
         [&] { return s.SplineCount; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ranDuring = false;
        QTimer::singleShot(0, [&] { ranDuring = lock->busy(); });
        c.construct();
        EXPECT_TRUE(ranDuring) << "the window's events waited for the construction";
        EXPECT_FALSE(lock->busy());
        EXPECT_TRUE(dialogs.errors.isEmpty());
        auto* series = find<LineSeries>(obj(w), c.series);
        ASSERT_EQ(series->count(), c.count());
        int wrong = 0;
        for (int k = 0; k < series->count(); ++k) {
            const Point e = c.expected(k);
            wrong += series->drawnX(k) != e.x || series->drawnY(k) != e.y;
        }
        EXPECT_EQ(wrong, 0);
    }

    // The pseudo-phase portrait: the two columns smoothed aside, value against value.
    bool ranDuring = false;
    QTimer::singleShot(0, [&] { ranDuring = lock->busy(); });
    pseudo(0, 1, false);
    EXPECT_TRUE(ranDuring);
    auto* series = find<LineSeries>(obj(w), "LineSeries1");
    EXPECT_EQ(series->count(), n);
}

namespace {

// Clicks the button of the modal busy dialog once it shows; whether the
// dialog was still up, and its button disabled, right after the click.
struct AbortClicker {
    QTimer poll;
    bool clicked = false, stayed = false, disabled = false;
    QString caption;
    AbortClicker()
    {
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog || clicked)
                return;
            const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
            if (buttons.size() != 1)
                return;
            caption = buttons.front()->text();
            buttons.front()->click();
            clicked = true;
            stayed = dialog->isVisible();
            disabled = !buttons.front()->isEnabled();
        });
        poll.start(1);
    }
};

}  // namespace

// Work that can be stopped: the busy dialog's button asks it to, and the
// dialog stays until the work has ended.
TEST(WorkAside, TheBusyDialogsButtonAsksTheWorkToStop)
{
    QWidget window;
    window.show();
    AbortClicker clicker;
    std::atomic<bool> stop{false};
    bool sawStop = false;
    ui::runAside(&window, QStringLiteral("Constructing..."),
                 [&] {
                     for (int i = 0; i < 10000 && !stop.load(); ++i)
                         QThread::msleep(1);
                     sawStop = stop.load();
                 },
                 10, QStringLiteral("Abort"), &stop);
    EXPECT_TRUE(clicker.clicked);
    EXPECT_EQ(clicker.caption, "Abort");
    EXPECT_TRUE(clicker.stayed) << "the dialog went before the work ended";
    EXPECT_TRUE(clicker.disabled);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Abort in the busy dialog of a long construction: the view returns to idle
// with nothing drawn and no message.
TEST_F(ScaleWindow, AbortInTheBusyDialogReturnsTheViewToIdle)
{
    const int n = 400000;
    QStringList a{"long"};
    for (int i = 0; i < n; ++i)
        a << QString::number(std::sin(i * 0.001) + 0.01 * std::sin(i * 0.37), 'g', 17);
    openFile(*w, dialogs, writeDataBase(dir, "long.qsdb", {a}), 1);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    const int delay = construction::busyDialogDelayMs();
    construction::busyDialogDelayMs() = 0;
    chooseGraph(*w, 0, Smooth::Spline);
    dialogs.messages.clear();
    {
        AbortClicker clicker;
        find<QPushButton>(obj(w), "consGraph")->click();
        EXPECT_TRUE(clicker.clicked) << "no busy dialog";
    }
    construction::busyDialogDelayMs() = delay;
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(find<ConstructionLock>(obj(w), "ConstructionLock")->busy());
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_TRUE(w->ClearAction->isEnabled());
    // The next construction draws as usual.
    find<QPushButton>(obj(w), "consGraph")->click();
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), state(w).SplineCount);
}

// ------------------------------------------------------------- strokes aside

namespace {

// The workers that stroke long curves aside.
QThreadPool* strokeWorkers()
{
    return qApp->findChild<QThreadPool*>(QStringLiteral("strokes"));
}

// Runs the window's events until no stroke of the chart is being drawn aside
// and the workers are idle (at most a few minutes, for the sanitizer build).
void untilStroked(Chart* chart)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThreadPool* workers = strokeWorkers();
        if (!chart->strokesPending() && (!workers || workers->activeThreadCount() == 0))
            break;
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

// A curve that scribbles over the plot: nearly every point on a new pixel,
// with lines leaving the view when zoomed.
std::pair<double, double> scribble(int i, int n)
{
    const double t = 2.0 * std::numbers::pi * i / n;
    unsigned s = 2654435761u * static_cast<unsigned>(i + 1);
    s ^= s >> 15;
    return {0.9 * std::sin(37 * t) + 0.08 * std::sin(i * 0.9) + (s % 64) * 2e-4,
            0.9 * std::cos(53 * t) * std::sin(3 * t + 0.5) + 0.05 * std::cos(i * 1.3)};
}

struct StrokeChart {
    std::unique_ptr<Chart> chart;
    LineSeries* series = nullptr;
};

// A shown chart of one curve of n points; aside: strokes of 1 kept point or
// more go aside, otherwise none does.
StrokeChart strokeChart(int n, bool aside, const QSize& size = QSize(380, 280))
{
    StrokeChart c{std::make_unique<Chart>("Chart"), nullptr};
    c.chart->resize(size);
    c.chart->show();
    c.chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    c.series = c.chart->addSeries("Curve", QColor(0, 0, 96), LineSeries::Order::Insertion);
    probes::setStrokeAsideFrom(c.series, aside ? 1 : std::numeric_limits<int>::max());
    c.series->addPointsFrom(n, [n](int i) { return scribble(i, n); });
    return c;
}

QImage grabbed(Chart* chart)
{
    return chart->grab().toImage();
}

// The pixels that differ outside the plot's lower left corner, where the
// drawing text stands.
int differingBesideTheNote(const QImage& a, const QImage& b, const QRect& plot)
{
    if (a.size() != b.size())
        return -1;
    const QRect note(plot.left(), plot.bottom() - 40, 200, 41);
    int n = 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += !note.contains(c, r) && x.pixel(c, r) != y.pixel(c, r);
    return n;
}

}  // namespace

// A long curve's stroke drawn on a worker has the pixels of stroking it in the
// replot, whatever the painter's state: a cosmetic pen, a wide pen, a dashed
// one, a zoom whose lines leave the plot (clipped), the 3D look's moved plot,
// a grid under the curve. While it is drawn the chart shows without the curve,
// with the drawing text and a busy cursor; the replot it asks for when done
// puts the pixels back.
TEST(StrokeAside, TheStrokeDrawnAsideHasThePixelsOfStrokingInTheReplot)
{
    const int n = 200000;
    struct Case {
        const char* name;
        std::function<void(StrokeChart&)> set;
    };
    const Case cases[] = {
        {"plain", [](StrokeChart&) {}},
        {"a wide pen", [](StrokeChart& c) { c.series->setLineWidth(3); }},
        {"a dashed pen", [](StrokeChart& c) { QPen p = c.series->plottable()->pen(); p.setStyle(Qt::DashLine); c.series->plottable()->setPen(p); }},
        {"zoomed in, lines clipped", [](StrokeChart& c) { c.chart->zoomToPixels(QRect(120, 80, 60, 45)); }},
        {"3D look and a grid under", [](StrokeChart& c) { c.chart->set3D(true); c.chart->setGrid(QColor(200, 0, 0), true, true); }},
        {"another size", [](StrokeChart& c) { c.chart->resize(517, 333); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false);
        StrokeChart empty = strokeChart(0, true);
        for (StrokeChart* c : {&aside, &atOnce, &empty})
            k.set(*c);
        atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(atOnce.series->strokePending());
        const QImage stroked = grabbed(atOnce.chart.get());
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage without = grabbed(empty.chart.get());
        ASSERT_GT(differing(stroked, without), 1000) << "the curve is drawn";

        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(aside.series->strokePending());
        EXPECT_TRUE(aside.chart->strokesPending());
        EXPECT_EQ(aside.chart->cursor().shape(), Qt::BusyCursor);
        const QImage meanwhile = grabbed(aside.chart.get());
        EXPECT_EQ(differingBesideTheNote(meanwhile, without, aside.chart->axisRect()->rect()), 0)
            << "the chart without the curve while it is drawn";
        EXPECT_GT(differing(meanwhile, without), 0) << "the drawing text";

        untilStroked(aside.chart.get());
        EXPECT_FALSE(aside.series->strokePending());
        EXPECT_TRUE(probes::strokeReused(aside.series)) << "the replot asked for put the pixels back";
        EXPECT_NE(aside.chart->cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(probes::strokeReused(aside.series));
        EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
    }
}

// A picture, a copy or a print of a chart whose curve is being drawn aside
// strokes the curve at once: it shows the curve and no drawing text.
TEST(StrokeAside, APictureMadeMeanwhileStrokesAtOnce)
{
    const int n = 150000;
    StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false);
    aside.chart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(aside.series->strokePending());
    const QImage picture = aside.chart->picture().toImage();
    EXPECT_TRUE(aside.series->strokePending()) << "the picture leaves the screen's stroke under way";
    EXPECT_EQ(differing(picture, atOnce.chart->picture().toImage()), 0);
    untilStroked(aside.chart.get());
}

// The window stays live while a stroke is drawn aside: the replot returns at
// once and a timer set before it fires while the stroke is under way.
TEST(StrokeAside, ATimerFiresWhileTheStrokeIsDrawn)
{
    StrokeChart c = strokeChart(3000000, true, QSize(900, 700));
    bool firedDuring = false, fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        firedDuring = c.series->strokePending();
    });
    c.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(c.series->strokePending());
    EXPECT_FALSE(fired) << "the replot itself runs no events";
    untilStroked(c.chart.get());
    EXPECT_TRUE(fired);
    EXPECT_TRUE(firedDuring) << "the timer waited for the stroke";
    EXPECT_TRUE(probes::strokeReused(c.series));
}

// A newer view, size or curve asked for while a stroke is drawn aside makes
// that stroke stale: it is never shown, and the chart ends with the picture
// of stroking the final view at once. Every picture shown meanwhile is the
// final view without the curve or with it.
TEST(StrokeAside, AStaleStrokeIsNeverShown)
{
    const int n = 400000;
    struct Case {
        const char* name;
        std::function<void(StrokeChart&)> change;
    };
    const Case cases[] = {
        {"zoomed", [](StrokeChart& c) { c.chart->zoomToPixels(QRect(90, 70, 150, 110)); }},
        {"zoomed twice", [](StrokeChart& c) { c.chart->zoomToPixels(QRect(90, 70, 150, 110)); c.chart->replot(QCustomPlot::rpImmediateRefresh); c.chart->zoomToPixels(QRect(40, 30, 200, 150)); }},
        {"resized", [](StrokeChart& c) { c.chart->resize(450, 300); }},
        {"a point added", [](StrokeChart& c) { c.series->addXY(0.95, -0.95); }},
        {"the pen changed", [](StrokeChart& c) { c.series->setLineWidth(2); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false), empty = strokeChart(0, true);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(aside.series->strokePending());
        k.change(aside);
        k.change(atOnce);
        k.change(empty);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(aside.series->strokePending());
        atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage final = grabbed(atOnce.chart.get()), without = grabbed(empty.chart.get());
        int shownOther = 0;
        QElapsedTimer clock;
        clock.start();
        while (aside.series->strokePending() && clock.elapsed() < 300000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const QImage now = grabbed(aside.chart.get());
            shownOther += differingBesideTheNote(now, without, aside.chart->axisRect()->rect()) != 0 &&
                          differing(now, final) != 0;
        }
        untilStroked(aside.chart.get());
        EXPECT_EQ(shownOther, 0);
        EXPECT_EQ(differing(grabbed(aside.chart.get()), final), 0);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(probes::strokeReused(aside.series));
        EXPECT_EQ(differing(grabbed(aside.chart.get()), final), 0);
    }
}

// A stroke that is stale before a worker takes it up, or once it has placed
// its points, is not drawn, so a run of zooms does not keep the workers busy
// with views nobody will see. Two other charts' long strokes hold the
// workers; meanwhile this chart's first stroke waits for a worker, goes stale
// with a zoom, and only the stroke of the zoomed view is drawn.
TEST(StrokeAside, AStrokeStaleBeforeItStartsIsNotDrawn)
{
    StrokeChart busy[] = {strokeChart(3000000, true, QSize(900, 700)), strokeChart(3000000, true, QSize(900, 700))};
    for (StrokeChart& b : busy) {
        b.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(b.series->strokePending());
    }
    StrokeChart c = strokeChart(200000, true), atOnce = strokeChart(200000, false);
    c.chart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(c.series->strokePending());
    for (StrokeChart* x : {&c, &atOnce}) {
        x->chart->zoomToPixels(QRect(90, 70, 150, 110));
        x->chart->replot(QCustomPlot::rpImmediateRefresh);
    }
    ASSERT_TRUE(c.series->strokePending());
    untilStroked(c.chart.get());
    for (StrokeChart& b : busy) {
        untilStroked(b.chart.get());
        EXPECT_EQ(probes::strokesDrawnAside(b.series), 1);
    }
    EXPECT_EQ(probes::strokesDrawnAside(c.series), 1) << "the stale stroke was drawn too";
    EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(atOnce.chart.get())), 0);
}

// A chart closed or deleted while its strokes are under way has them drawn no
// further than the stroke: one not yet begun is not drawn at all, one that
// is placing its points stops there, so the workers (and the program's end,
// which waits for them) are free again soon.
TEST(StrokeAside, AStrokeOfADeletedChartIsNotDrawn)
{
    const int before = probes::strokesDrawnAsideByAll();
    {
        StrokeChart busy[] = {strokeChart(3000000, true, QSize(900, 700)), strokeChart(3000000, true, QSize(900, 700))};
        for (StrokeChart& b : busy) {
            b.chart->replot(QCustomPlot::rpImmediateRefresh);
            ASSERT_TRUE(b.series->strokePending());
        }
        StrokeChart waiting = strokeChart(200000, true);
        waiting.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(waiting.series->strokePending());
    }  // the two running and the one waiting for a worker deleted
    strokeWorkers()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(probes::strokesDrawnAsideByAll(), before);
}

// A view so far into the curve that its points cannot be placed exactly is
// stroked in the replot, by the library's clipping, as without strokes aside.
TEST(StrokeAside, AViewTooFarInIsStrokedInTheReplot)
{
    const int n = 150000;
    // Around the middle of the curve's first line: its ends lie millions of
    // pixels away.
    const auto [x0, y0] = scribble(0, n);
    const auto [x1, y1] = scribble(1, n);
    const double x = (x0 + x1) / 2, y = (y0 + y1) / 2, d = 1e-8;
    StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false), empty = strokeChart(0, true);
    for (StrokeChart* c : {&aside, &atOnce, &empty})
        c->chart->setFixedRanges(x - d, x + d, y - d, y + d);
    atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage stroked = grabbed(atOnce.chart.get());
    aside.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(aside.series->strokePending()) << "placed aside first";
    untilStroked(aside.chart.get());
    EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
    aside.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(aside.series->strokePending()) << "this view strokes in the replot";
    EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
    empty.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GT(differing(stroked, grabbed(empty.chart.get())), 0) << "lines cross the view";
}

// Clearing the curve or deleting its chart while its stroke is drawn aside is
// safe: nothing of the stroke is shown after a Clear, nothing is drawn into a
// deleted chart, and the workers' copies are freed (the sanitizer build).
TEST(StrokeAside, ClearOrDeleteDuringTheStrokeIsSafe)
{
    const int n = 400000;
    {
        StrokeChart c = strokeChart(n, true), empty = strokeChart(0, true);
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(c.series->strokePending());
        c.series->clear();
        EXPECT_FALSE(c.series->strokePending());
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(c.chart->strokesPending());
        EXPECT_NE(c.chart->cursor().shape(), Qt::BusyCursor);
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        strokeWorkers()->waitForDone();
        QApplication::processEvents();
        EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(empty.chart.get())), 0);
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(empty.chart.get())), 0);
    }
    for (int charts = 1; charts <= 3; ++charts) {
        SCOPED_TRACE(std::to_string(charts) + " charts deleted");
        std::vector<StrokeChart> many;
        for (int k = 0; k < charts; ++k) {
            many.push_back(strokeChart(n, true));
            many.back().chart->replot(QCustomPlot::rpImmediateRefresh);
            many.back().chart->zoomToPixels(QRect(50 + k, 50, 100, 100));
            many.back().chart->replot(QCustomPlot::rpImmediateRefresh);
            ASSERT_TRUE(many.back().series->strokePending());
        }
        many.clear();
        strokeWorkers()->waitForDone();
        QApplication::processEvents();
    }
}

// In the window: Clear, a new construction and opening another file while a
// phase portrait's stroke is drawn aside leave no stroke pending, show no
// stale curve and do not crash; a portrait left alone is shown once stroked.
TEST_F(ScaleWindow, ClearOrOpenDuringAStrokeAsideIsSafe)
{
    const int n = 3000;  // a spline of 150,000 samples
    QStringList column{"scribble"};
    for (int i = 0; i < n; ++i)
        column << QString::number(std::sin(i * 0.9) + 0.5 * std::sin(i * 0.031), 'g', 17);
    const QString file = writeDataBase(dir, "scribble.qsdb", {column});
    auto* chart = find<Chart>(obj(w), "Chart2");
    auto* series = find<LineSeries>(obj(w), "Series6");
    probes::setStrokeAsideFrom(series, 1);
    w->show();
    w->PageControl1->setCurrentWidget(find<QWidget>(obj(w), "TabSheet3"));
    QApplication::processEvents();
    auto start = [&] {
        openFile(*w, dialogs, file, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty());
        phase(0, true);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_GE(series->count(), 1 << 16) << "long enough to be kept and put back";
        ASSERT_TRUE(series->strokePending());
    };
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"cleared", [&] { view<PhaseView>(w)->clearPortrait(); }},
        {"another file", [&] { openFile(*w, dialogs, writeLines(dir, "other.txt", {"x", "1", "2", "3"}), 2); }},
        {"constructed again", [&] { phase(0, true); }},
        {"left alone", [] {}},
    };
    for (const auto& [name, interrupt] : interruptions) {
        SCOPED_TRACE(name);
        start();
        interrupt();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        untilStroked(chart);
        EXPECT_FALSE(series->strokePending());
        EXPECT_TRUE(dialogs.errors.isEmpty());
        if (series->count() > 0) {
            chart->replot(QCustomPlot::rpImmediateRefresh);
            EXPECT_TRUE(probes::strokeReused(series));
        }
    }
}

// The drawing text is in the interface language on every chart of the window.
TEST_F(ScaleWindow, TheDrawingTextFollowsTheLanguage)
{
    const std::pair<lang::Language, QString> languages[] = {{lang::Language::Russian, QString::fromUtf8("Рисование...")},
                                                            {lang::Language::English, QStringLiteral("Drawing...")}};
    const QList<Chart*> charts = w->findChildren<Chart*>();
    ASSERT_GE(charts.size(), 8);
    for (const auto& [language, text] : languages) {
        lang::apply(language, {w.get(), nullptr, nullptr});
        for (Chart* chart : charts)
            EXPECT_EQ(chart->drawingText(), text) << chart->objectName().toStdString();
    }
}

// When an animation of a long portrait ends, its finished picture stands in
// for the curve while the curve's stroke is drawn aside, so the curve does not
// vanish; then the chart has the picture of stroking the curve at once.
TEST(StrokeAside, AnEndedAnimationsPictureStandsInWhileTheCurveIsStroked)
{
    const int n = 150000;
    StrokeChart animated = strokeChart(0, true), atOnce = strokeChart(n, false), empty = strokeChart(0, true);
    animated.chart->beginIncremental(animated.series);
    animated.series->addPointsFrom(n / 2, [n](int i) { return scribble(i, n); });
    animated.chart->refreshIncremental();
    animated.series->addPointsFrom(n - n / 2, [n](int i) { return scribble(n / 2 + i, n); });
    animated.chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage trail = grabbed(animated.chart.get());
    animated.chart->endIncremental();
    animated.chart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(animated.series->strokePending());
    empty.chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage meanwhile = grabbed(animated.chart.get());
    const QRect plot = animated.chart->axisRect()->rect();
    EXPECT_EQ(differingBesideTheNote(meanwhile, trail, plot), 0) << "the animation's picture";
    EXPECT_GT(differingBesideTheNote(meanwhile, grabbed(empty.chart.get()), plot), 1000) << "the curve is shown";
    untilStroked(animated.chart.get());
    atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(differing(grabbed(animated.chart.get()), grabbed(atOnce.chart.get())), 0);
    // A view changed meanwhile shows no picture of another view.
    animated.chart->zoomToPixels(QRect(100, 80, 120, 90));
    animated.chart->replot(QCustomPlot::rpImmediateRefresh);
    untilStroked(animated.chart.get());
    atOnce.chart->zoomToPixels(QRect(100, 80, 120, 90));
    atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(differing(grabbed(animated.chart.get()), grabbed(atOnce.chart.get())), 0);
}

// Whatever the user does while a long portrait is stroked aside (the wheel
// turned many times quickly, a resize, another tab, another language, a
// picture made, a zoom undone, an animation ended and zoomed at once), the
// chart ends with the picture of stroking its final view at once, and with
// no busy cursor.
TEST_F(ScaleWindow, AfterAnyInterruptionTheStrokeAsideEqualsAFreshStroke)
{
    const int n = 3000;  // a spline of 150,000 samples
    QStringList column{"scribble"};
    for (int i = 0; i < n; ++i)
        column << QString::number(std::sin(i * 0.9) + 0.5 * std::sin(i * 0.031), 'g', 17);
    openFile(*w, dialogs, writeDataBase(dir, "scribble.qsdb", {column}), 1);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    auto* chart = find<Chart>(obj(w), "Chart2");
    auto* series = find<LineSeries>(obj(w), "Series6");
    w->show();
    w->PageControl1->setCurrentWidget(find<QWidget>(obj(w), "TabSheet3"));
    QApplication::processEvents();
    const QSize size = chart->size();
    auto replot = [&] { chart->replot(QCustomPlot::rpImmediateRefresh); };
    auto wheel = [&](int delta) {
        const QPointF at = QRectF(chart->axisRect()->rect()).center() + QPointF(23, -17);
        QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &e);
    };
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"wheel turned quickly",
         [&] {
             for (int k = 0; k < 12; ++k) {
                 wheel(k < 8 ? 120 : -120);
                 QApplication::processEvents();
                 replot();
             }
         }},
        {"resized twice", [&] {
             chart->resize(size - QSize(31, 17));
             QApplication::processEvents();
             replot();
             chart->resize(size - QSize(5, 9));
             QApplication::processEvents();
             replot();
         }},
        {"another tab and back", [&] {
             w->PageControl1->setCurrentWidget(find<QWidget>(obj(w), "TabSheet2"));
             QApplication::processEvents();
             w->PageControl1->setCurrentWidget(find<QWidget>(obj(w), "TabSheet3"));
             QApplication::processEvents();
         }},
        {"language changed", [&] {
             lang::apply(lang::Language::Russian, {w.get(), nullptr, nullptr});
             QApplication::processEvents();
             replot();
             lang::apply(lang::Language::English, {w.get(), nullptr, nullptr});
         }},
        {"picture made and saved", [&] {
             EXPECT_FALSE(chart->picture(640, 480).isNull());
             EXPECT_TRUE(chart->saveBitmap(dir.filePath("meanwhile.bmp"), 500, 400));
             QApplication::processEvents();
             replot();
         }},
        {"zoomed and undone", [&] {
             chart->zoomToPixels(QRect(chart->axisRect()->rect().center(), QSize(90, 60)));
             replot();
             chart->undoZoom();
             replot();
         }},
        {"animated, then zoomed as it ends", [&] {
             phase(0, true, Draw::Animated);
             for (int k = 0; k < 10 * n && view<PhaseView>(w)->animating(); ++k)
                 view<PhaseView>(w)->Timer2Timer();
             ASSERT_FALSE(view<PhaseView>(w)->animating());
             wheel(240);
             replot();
         }},
    };
    for (const auto& [name, interrupt] : interruptions) {
        SCOPED_TRACE(name);
        chart->resize(size);
        probes::setStrokeAsideFrom(series, 1);
        phase(0, true);
        replot();
        ASSERT_TRUE(series->strokePending());
        interrupt();
        replot();
        untilStroked(chart);
        ASSERT_FALSE(series->strokePending());
        replot();
        EXPECT_TRUE(probes::strokeReused(series));
        EXPECT_NE(chart->cursor().shape(), Qt::BusyCursor);
        const QImage aside = grabbed(chart);
        probes::setStrokeAsideFrom(series, std::numeric_limits<int>::max());
        replot();
        EXPECT_FALSE(series->strokePending());
        EXPECT_EQ(differing(aside, grabbed(chart)), 0);
        chart->undoZoom();
        view<PhaseView>(w)->clearPortrait();
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}
