// Time curves kept as Y alone (X following from the index): they draw the
// pixels of the same points kept with their X, read out, count and give their
// statistics the same, turn into ordinary points when points with any X are
// added, and the Graph tab keeps its curves drawn at once that way. Memory
// freed on any thread goes back to the system.
#include "analysis_phase_support.h"
#include "chart_support.h"
#include "picture_support.h"

#include "charts/chart.h"
#include "charts/probes.h"
#include "window/SharedState.h"

#include <malloc.h>

#include <thread>
#include <vector>

#include <QImage>

#include <cmath>
#include <functional>
#include <random>

using namespace analysis_test;

namespace {

using chart_test::shown;
using picture_test::differing;

// The pixels of the chart that are not background (white to the gradient).
int inked(const QImage& picture, const QImage& empty)
{
    return differing(picture, empty);
}

struct Twins {
    Chart plain{"Plain"};
    Chart even{"Even"};
    Chart lent{"Lent"};
    LineSeries* p = nullptr;
    LineSeries* e = nullptr;
    LineSeries* l = nullptr;
    std::vector<double> doubled;  // lent to l with a scale of -2

    Twins(int width, int height)
    {
        for (Chart* c : {&plain, &even, &lent}) {
            c->resize(width, height);
            c->setFixedRanges(0, 1, -1.2, 1.2);
        }
        p = plain.addSeries("Series", QColor(0, 0, 128));
        e = even.addSeries("Series", QColor(0, 0, 128));
        l = lent.addSeries("Series", QColor(0, 0, 128));
    }
    // The same samples, x(i) = i / divisor: with their X on one chart, Y alone
    // on another, and drawn from an array of twice their values with a scale
    // of -2 on the third.
    void fill(int n, double divisor, const std::function<double(int)>& y)
    {
        p->addPointsFrom(n, [&](int i) { return std::pair{static_cast<double>(i) / divisor, y(i)}; });
        e->addReady(LineSeries::readyEven(n, divisor, y));
        doubled.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            doubled[static_cast<std::size_t>(i)] = 2 * y(i);
        l->lendEven(doubled.data(), n, -2, divisor);
    }
    void view(double x0, double x1, double y0, double y1)
    {
        for (Chart* c : {&plain, &even, &lent}) {
            c->xAxis->setRange(x0, x1);
            c->yAxis->setRange(y0, y1);
        }
    }
};

double noise(int i)
{
    // Steep, reproducible noise in [-1, 1].
    std::uint64_t z = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
    z ^= z >> 29;
    return static_cast<double>(z % 2000001) / 1e6 - 1;
}

}  // namespace

// The pixels of Y alone are those of the same points with X, for curves with
// fewer than one and many samples a pixel column, steep noise and flat runs,
// zoomed into the middle and onto either end, wide pens, and with the
// library's sampling off.
TEST(EvenSamples, DrawThePixelsOfThePointsWithTheirX)
{
    struct Case {
        const char* name;
        int n;
        std::function<double(int)> y;
        double x0 = 0, x1 = 1, y0 = -1.2, y1 = 1.2;  // the view
        int width = 1;                             // the pen
        bool sampling = true;
        // n - 1 samples beyond (below) the count from which the library
        // samples a view of the whole curve, when threshold is set.
        bool threshold = false;
    };
    const auto sine = [](int n) { return [n](int i) { return std::sin(12.0 * i / n); }; };
    // Flat with one step and a spike: columns of equal values, then a jump.
    const auto flat = [](int n) {
        return [n](int i) { return i < n / 3 ? 0.25 : i == n / 2 ? -0.9 : i < 2 * n / 3 ? 0.25 : -0.5; };
    };
    const std::vector<Case> cases = {
        {"few points a pixel column", 150, sine(150)},
        {"about two a pixel column", 700, noise},
        {"steep noise, many a pixel column", 200'000, noise},
        {"flat runs, many a pixel column", 300'000, flat(300'000)},
        {"flat runs, few a pixel column", 90, flat(90)},
        {"a million samples", 1'000'000, sine(1'000'000)},
        {"zoomed into the middle", 200'000, noise, 0.4003, 0.4021, -1.1, 0.7},
        {"zoomed into the middle, few left", 200'000, noise, 0.40001, 0.40009, -1.1, 0.7},
        {"zoomed past the start", 100'000, sine(100'000), -0.2, 0.05, -0.5, 1.1},
        {"zoomed past the end", 100'000, noise, 0.97, 1.3, -1.2, 1.2},
        {"the view beyond the last sample", 5'000, sine(5'000), 1.01, 1.5, -1, 1},
        {"a wide pen", 200'000, noise, 0, 1, -1.2, 1.2, 3},
        {"sampling off", 20'000, noise, 0, 1, -1.2, 1.2, 1, false},
        {"one sample", 1, [](int) { return 0.5; }},
        {"one sample short of sampling", 0, noise, 0, 1, -1.2, 1.2, 1, true, true},
        {"just sampled", 1, noise, 0, 1, -1.2, 1.2, 1, true, true},
        {"one more than just sampled", 2, noise, 0, 1, -1.2, 1.2, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Twins t(503, 317);
        const QImage empty = shown(&t.even);
        int n = c.n;
        if (c.threshold) {
            const double span = t.even.xAxis->coordToPixel(1) - t.even.xAxis->coordToPixel(0);
            n = static_cast<int>(2 * span + 2) + c.n - 1;
        }
        const double divisor = n > 1 ? n - 1 : 1;
        t.fill(n, divisor, c.y);
        ASSERT_TRUE(probes::evenlySpaced(t.e));
        ASSERT_FALSE(probes::evenlySpaced(t.p));
        t.view(c.x0, c.x1, c.y0, c.y1);
        ASSERT_TRUE(t.l->borrowing());
        for (LineSeries* s : {t.p, t.e, t.l}) {
            s->setLineWidth(c.width);
            qobject_cast<QCPGraph*>(s->plottable())->setAdaptiveSampling(c.sampling);
        }
        const QImage plain = shown(&t.plain);
        const QImage even = shown(&t.even);
        if (n > 1)
            EXPECT_GT(inked(plain, empty), 0) << "the case draws something";
        EXPECT_EQ(differing(plain, even), 0);
        EXPECT_EQ(differing(plain, shown(&t.lent)), 0) << "drawn from the lent array";
        // The next repaint of an unchanged view (pixels put back for a long
        // curve) stays the same.
        EXPECT_EQ(differing(shown(&t.even), plain), 0);
        // Pictures draw the curve again, without the screen's pixels.
        EXPECT_EQ(differing(t.plain.picture(400, 260).toImage(), t.even.picture(400, 260).toImage()), 0);
    }
}

// Read out, counted, searched and summed as the same points kept with X.
TEST(EvenSamples, ReadAsThePointsWithTheirX)
{
    const int n = 100'001;
    Twins t(600, 400);
    t.fill(n, 2500, noise);  // X from 0 to 40
    for (Chart* c : {&t.plain, &t.even})
        c->setFixedRanges(0, 40, -1.2, 1.2);
    shown(&t.plain);
    shown(&t.even);
    ASSERT_EQ(t.e->count(), n);
    for (int i : {0, 1, 2, 777, n / 2, n - 2, n - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.e->x(i), t.p->x(i));
        EXPECT_EQ(t.e->y(i), t.p->y(i));
        EXPECT_EQ(t.e->drawnX(i), t.p->drawnX(i));
        EXPECT_EQ(t.e->drawnY(i), t.p->drawnY(i));
    }
    QCPPlottableInterface1D* pi = t.p->plottable()->interface1D();
    QCPPlottableInterface1D* ei = t.e->plottable()->interface1D();
    for (double key : {-1.0, 0.0, 0.0003, 7.5, 7.50041, 39.9996, 40.0, 41.0}) {
        SCOPED_TRACE(key);
        for (bool expanded : {true, false}) {
            EXPECT_EQ(ei->findBegin(key, expanded), pi->findBegin(key, expanded));
            EXPECT_EQ(ei->findEnd(key, expanded), pi->findEnd(key, expanded));
        }
    }
    EXPECT_EQ(ei->dataPixelPosition(4321), pi->dataPixelPosition(4321));
    bool pf = false, ef = false;
    EXPECT_EQ(t.e->plottable()->getKeyRange(ef), t.p->plottable()->getKeyRange(pf));
    EXPECT_EQ(ef, pf);
    for (const QCPRange& within : {QCPRange(), QCPRange(3, 3.01), QCPRange(-5, -1)}) {
        for (QCP::SignDomain sign : {QCP::sdBoth, QCP::sdPositive, QCP::sdNegative}) {
            const QCPRange pr = t.p->plottable()->getValueRange(pf, sign, within);
            const QCPRange er = t.e->plottable()->getValueRange(ef, sign, within);
            EXPECT_EQ(ef, pf) << within.lower << " " << sign;
            if (pf)
                EXPECT_EQ(er, pr) << within.lower << " " << sign;
        }
    }
    // The readout and the cursors' span.
    for (const QPointF pixel : {QPointF(61, 200), QPointF(300, 120), QPointF(590, 300)}) {
        const auto pn = t.plain.nearestPoint(pixel), en = t.even.nearestPoint(pixel);
        ASSERT_TRUE(pn && en);
        EXPECT_EQ(en->index, pn->index);
    }
    for (Chart* c : {&t.plain, &t.even}) {
        c->setCursorsEnabled(true);
        c->placeCursor(Chart::CursorName::A, 3.3);
        c->placeCursor(Chart::CursorName::B, 31.7);
    }
    const auto ps = t.plain.cursorSpan(), es = t.even.cursorSpan();
    ASSERT_TRUE(ps && es);
    EXPECT_EQ(es->stats.mean, ps->stats.mean);
    EXPECT_EQ(es->stats.count, ps->stats.count);
    EXPECT_EQ(es->valueB, ps->valueB);
    // Half the storage of points with X.
    EXPECT_EQ(probes::capacity(t.e), n);
}

// Points with any X added to Y alone turn the curve into ordinary points,
// the ones before kept; Y alone on a curve that has points joins them as
// points; a portrait takes them as points too; Clear gives the storage back.
TEST(EvenSamples, MixWithPointsOfAnyX)
{
    const auto y = [](int i) { return std::cos(0.01 * i); };
    struct Case {
        const char* name;
        std::function<void(LineSeries*)> then;
    };
    const std::vector<Case> cases = {
        {"addXY", [](LineSeries* s) { s->addXY(2.5, 0.1); }},
        {"addY", [](LineSeries* s) { s->addY(-0.3); }},
        {"addPoints", [](LineSeries* s) { s->addPoints({2.0, 2.25}, {0.5, 0.6}); }},
        {"addPointsFrom", [](LineSeries* s) { s->addPointsFrom(3, [](int i) { return std::pair{3.0 + i, 0.1 * i}; }); }},
        {"more Y alone", [&](LineSeries* s) { s->addReady(LineSeries::readyEven(5, 0.5, y)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chart("Chart"), twin("Twin");
        chart.resize(300, 200);
        twin.resize(300, 200);
        LineSeries* s = chart.addSeries("S", Qt::blue);
        LineSeries* p = twin.addSeries("S", Qt::blue);
        s->addReady(LineSeries::readyEven(201, 100, y));
        p->addPointsFrom(201, [&](int i) { return std::pair{i / 100.0, y(i)}; });
        c.then(s);
        if (std::string(c.name) == "more Y alone")
            p->addPointsFrom(5, [&](int i) { return std::pair{i / 0.5, y(i)}; });
        else
            c.then(p);
        EXPECT_FALSE(probes::evenlySpaced(s));
        ASSERT_EQ(s->count(), p->count());
        for (int i = 0; i < p->count(); ++i) {
            ASSERT_EQ(s->x(i), p->x(i)) << i;
            ASSERT_EQ(s->y(i), p->y(i)) << i;
        }
        s->clear();
        EXPECT_EQ(s->count(), 0);
        EXPECT_EQ(probes::capacity(s), 0);
        EXPECT_FALSE(probes::evenlySpaced(s));
    }
    Chart chart("Chart");
    LineSeries* portrait = chart.addSeries("P", Qt::red, LineSeries::Order::Insertion);
    portrait->addReady(LineSeries::readyEven(3, 2, y));
    ASSERT_EQ(portrait->count(), 3);
    EXPECT_EQ(portrait->drawnX(2), 1.0);
    EXPECT_EQ(portrait->drawnY(2), y(2));
}

// The Graph tab keeps the curves it draws at once as Y alone, and an
// animation's curve, made of points added one by one, as points.
TEST_F(ViewWindow, TheGraphTabKeepsCurvesDrawnAtOnceAsYAlone)
{
    struct Case {
        const char* name;
        int column;
        Smooth smooth;
        bool derivative;
    };
    const std::vector<Case> cases = {
        {"raw", kSineFivePeriods, Smooth::None, false},
        {"least squares derivative", kSineFivePeriods, Smooth::Lsm, true},
        {"spline", kSineOnePeriod, Smooth::Spline, false},
        {"one value", kSingle, Smooth::None, false},
    };
    auto* s1 = find<LineSeries>(obj(w), "Series1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseGraph(*w, c.column, c.smooth, c.derivative, false);
        find<QPushButton>(obj(w), "consGraph")->click();
        ASSERT_GT(s1->count(), 0);
        EXPECT_TRUE(probes::evenlySpaced(s1));
        EXPECT_EQ(probes::capacity(s1), s1->count());
        execute(w->ClearAction);
        EXPECT_EQ(probes::capacity(s1), 0);
    }
    chooseGraph(*w, kSineFivePeriods, Smooth::None, false, true);
    find<QPushButton>(obj(w), "consGraph")->click();
    for (int i = 0; i < 5; ++i)
        view<GraphView>(w)->Timer1Timer();
    EXPECT_GT(s1->count(), 0);
    EXPECT_FALSE(probes::evenlySpaced(s1));
}

// With the program's allocator limits, freeing a large block raises no limit:
// a block above the mapping limit still grows no heap, and a worker thread's
// freed blocks below it leave no heap behind them.
TEST(AllocatorLimits, FreedMemoryGoesBackAfterLargeBlocks)
{
    SharedState::setAllocatorLimits();
    auto touch = [](std::size_t bytes) {
        auto* p = static_cast<char*>(std::malloc(bytes));
        for (std::size_t i = 0; i < bytes; i += 4096)
            p[i] = 1;
        return p;
    };
    // A large block freed (up to 32 MB): left to itself the allocator would
    // take its size as the new limits.
    std::free(touch(24u << 20));

    // A 4 MB block is mapped on its own (or taken from memory the heaps
    // already hold): no heap grows for it.
    const std::size_t heapsAtFirst = mallinfo2().arena;
    char* block = touch(4u * SharedState::kMappedFrom);
    EXPECT_EQ(mallinfo2().arena, heapsAtFirst) << "a 4 MB block grew a heap";
    std::free(block);

    // A worker's 64 blocks of a quarter of the mapping limit, freed on it.
    const std::size_t heapsBefore = mallinfo2().arena;
    std::thread worker([&] {
        std::vector<char*> blocks;
        for (int i = 0; i < 64; ++i)
            blocks.push_back(touch(SharedState::kMappedFrom / 4));
        for (char* b : blocks)
            std::free(b);
    });
    worker.join();
    const std::size_t heapsAfter = mallinfo2().arena;
    EXPECT_LT(heapsAfter, heapsBefore + 2 * std::size_t(SharedState::kTrimAbove))
        << "the worker's heap kept " << (heapsAfter - heapsBefore) / 1024 << " KB of 16 MB freed";
}

namespace {

// The storage the shared results hold (column read last, least squares and
// spline values and derivatives).
std::size_t resultsHeld(const SharedState& s)
{
    std::size_t n = 0;
    for (const TArray* a : {&s.ColumnValues, &s.LsmValues, &s.LsmDerivs, &s.SplineValues, &s.SplineDerivs})
        n += a->capacity();
    return n;
}

}  // namespace

// Undo, and Abort on each tab, give back the shared results the curve was
// drawn from, as Clear does: nothing shown is drawn from them.
TEST_F(ViewWindow, UndoAndAbortGiveTheSharedResultsBack)
{
    struct Case {
        const char* name;
        std::function<void()> construct;
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"Undo on Graph",
         [this] {
             chooseGraph(*w, kSineFivePeriods, Smooth::Spline);
             find<QPushButton>(obj(w), "consGraph")->click();
         },
         [this] { execute(w->UndoAction); }},
        {"Abort on Graph",
         [this] {
             chooseGraph(*w, kSineFivePeriods, Smooth::Lsm, false, true);
             find<QPushButton>(obj(w), "consGraph")->click();
             for (int i = 0; i < 5; ++i)
                 view<GraphView>(w)->Timer1Timer();
         },
         [this] { execute(w->AbortAction); }},
        {"Abort on the phase portrait",
         [this] {
             phase(kSineFivePeriods, true, Draw::Animated);
             for (int i = 0; i < 5; ++i)
                 view<PhaseView>(w)->Timer2Timer();
         },
         [this] { find<QPushButton>(obj(w), "Button4")->click(); }},
        {"Abort on the pseudo-phase portrait",
         [this] {
             pseudo(kSineOnePeriod, kSineFivePeriods, true, Draw::Animated);
             for (int i = 0; i < 5; ++i)
                 view<PseudoPhaseView>(w)->Timer3Timer();
         },
         [this] { find<QPushButton>(obj(w), "Button7")->click(); }},
        {"Abort on the five graphs",
         [this] {
             five({kSineOnePeriod, kSineFivePeriods, kRamp, kShort, kConstant}, Five::Lsm);
             for (int i = 0; i < 5; ++i)
                 view<FiveGraphsView>(w)->Timer4Timer();
         },
         [this] { find<QPushButton>(obj(w), "Button11")->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.construct();
        ASSERT_GT(resultsHeld(state(w)), 0u);
        c.undo();
        EXPECT_EQ(resultsHeld(state(w)), 0u);
        EXPECT_FALSE(find<ConstructionLock>(obj(w), "ConstructionLock")->busy());
    }
}

// A second construction from the same column smooths into the storage of the
// first: least squares, its derivative and the spline, on the Graph tab and
// the phase portrait.
TEST_F(ViewWindow, ConstructingAgainReusesTheResultArrays)
{
    struct Case {
        const char* name;
        std::function<void()> construct;
        std::function<const TArray&()> result;
    };
    const std::vector<Case> cases = {
        {"least squares on Graph",
         [this] {
             chooseGraph(*w, kSineFivePeriods, Smooth::Lsm);
             find<QPushButton>(obj(w), "consGraph")->click();
         },
         [this]() -> const TArray& { return state(w).LsmValues; }},
        {"least squares derivative on Graph",
         [this] {
             chooseGraph(*w, kSineFivePeriods, Smooth::Lsm, true);
             find<QPushButton>(obj(w), "consGraph")->click();
         },
         [this]() -> const TArray& { return state(w).LsmDerivs; }},
        {"spline on Graph",
         [this] {
             chooseGraph(*w, kSineFivePeriods, Smooth::Spline);
             find<QPushButton>(obj(w), "consGraph")->click();
         },
         [this]() -> const TArray& { return state(w).SplineValues; }},
        {"least squares on the phase portrait", [this] { phase(kSineFivePeriods, false); },
         [this]() -> const TArray& { return state(w).LsmValues; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.construct();
        const TArray first = c.result();
        const double* storage = c.result().data();
        ASSERT_FALSE(first.empty());
        c.construct();
        EXPECT_EQ(c.result().data(), storage);
        EXPECT_EQ(c.result(), first) << "the same results";
        execute(w->ClearAction);
    }
}

// A curve drawn at once on the Graph tab draws from the shared result without
// a copy; the next construction on any tab, and a new table, leave it with
// its own copy of the same points and the same picture; Clear leaves nothing
// lent.
TEST_F(ViewWindow, TheLastGraphCurveDrawsFromTheSharedResults)
{
    Chart* chart = find<Chart>(obj(w), "Chart1");
    chart->resize(420, 300);
    auto* s1 = find<LineSeries>(obj(w), "Series1");
    auto* s2 = find<LineSeries>(obj(w), "Series7");  // the second slot
    auto points = [](const LineSeries* s) {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < s->count(); ++i)
            p.emplace_back(s->x(i), s->y(i));
        return p;
    };
    struct Case {
        const char* name;
        int column;
        Smooth smooth;
        bool derivative;
    };
    const std::vector<Case> cases = {
        {"spline", kSineOnePeriod, Smooth::Spline, false},
        {"spline derivative", kSineFivePeriods, Smooth::Spline, true},
        {"least squares", kSineFivePeriods, Smooth::Lsm, false},
        {"raw", kRamp, Smooth::None, false},
        {"constant (a scale of its own)", kConstant, Smooth::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseGraph(*w, c.column, c.smooth, c.derivative);
        find<QPushButton>(obj(w), "consGraph")->click();
        ASSERT_TRUE(s1->borrowing());
        EXPECT_EQ(state(w).lent(), 1);
        // The points the view drew before it drew from the shared array.
        const SharedState& s = state(w);
        const TArray& a = c.smooth == Smooth::Spline ? (c.derivative ? s.SplineDerivs : s.SplineValues)
                          : c.smooth == Smooth::Lsm  ? s.LsmValues
                                                     : s.ColumnValues;
        const double m = c.smooth == Smooth::Spline ? (c.derivative ? s.SplineDerivsMax : s.SplineValuesMax)
                         : c.smooth == Smooth::Lsm  ? s.LsmValuesMax
                                                    : s.ColumnMax;
        const auto lent = points(s1);
        ASSERT_EQ(lent.size(), a.size());
        const double per = c.smooth == Smooth::Spline ? double(a.size()) : double(a.size() > 1 ? a.size() - 1 : 1);
        for (std::size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(lent[k].first, k / per) << k;
            ASSERT_EQ(lent[k].second, Normir(a, k, m)) << k;
        }
        const QImage before = shown(chart);

        // The next construction (a curve in the next slot, on another column).
        chooseGraph(*w, kSineFivePeriods, Smooth::Lsm, true);
        find<QPushButton>(obj(w), "consGraph")->click();
        EXPECT_FALSE(s1->borrowing());
        EXPECT_TRUE(s2->borrowing());
        EXPECT_EQ(points(s1), lent);
        EXPECT_EQ(probes::capacity(s1), s1->count());
        execute(w->UndoAction);
        EXPECT_EQ(differing(shown(chart), before), 0);
        EXPECT_EQ(state(w).lent(), 0);
        execute(w->ClearAction);
    }
    // Another tab's construction and a new table: the curve keeps its copy.
    chooseGraph(*w, kSineOnePeriod, Smooth::Spline);
    find<QPushButton>(obj(w), "consGraph")->click();
    const auto spline = points(s1);
    phase(kSineFivePeriods, false);
    EXPECT_FALSE(s1->borrowing());
    EXPECT_EQ(points(s1), spline);
    chooseGraph(*w, kSineOnePeriod, Smooth::Spline);
    find<QPushButton>(obj(w), "consGraph")->click();
    ASSERT_TRUE(s2->borrowing());
    const auto second = points(s2);
    execute(w->ClearAction);
    EXPECT_EQ(state(w).lent(), 0);
    EXPECT_EQ(s2->count(), 0);
    EXPECT_FALSE(s2->borrowing());
    EXPECT_FALSE(second.empty());
}

// The phase portrait drawn at once draws from the smoothing's values and
// derivatives themselves: the points are theirs scaled, nothing is copied;
// another tab's construction makes it take its copy, with the same points and
// pixels; constructing it again or on a column without a number copies
// nothing (the portrait before it is let go, or kept and still lent), and
// clearing gives everything back.
TEST_F(ViewWindow, ThePhasePortraitDrawsFromTheSharedResults)
{
    Chart* chart = find<Chart>(obj(w), "Chart2");
    chart->resize(420, 300);
    auto* series = find<LineSeries>(obj(w), "Series6");
    auto points = [](const LineSeries* s) {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < s->count(); ++i)
            p.emplace_back(s->drawnX(i), s->drawnY(i));
        return p;
    };
    for (const bool spline : {true, false}) {
        SCOPED_TRACE(spline ? "spline" : "least squares");
        phase(kSineFivePeriods, spline);
        ASSERT_TRUE(series->borrowing());
        EXPECT_EQ(state(w).lent(), 1);
        const SharedState& s = state(w);
        const TArray& values = spline ? s.SplineValues : s.LsmValues;
        const TArray& derivs = spline ? s.SplineDerivs : s.LsmDerivs;
        const double vm = spline ? s.SplineValuesMax : s.LsmValuesMax;
        const double dm = spline ? s.SplineDerivsMax : s.LsmDerivsMax;
        const auto lent = points(series);
        ASSERT_EQ(lent.size(), values.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            ASSERT_EQ(lent[k].first, Normir(values, k, vm)) << k;
            ASSERT_EQ(lent[k].second, Normir(derivs, k, dm)) << k;
        }
        EXPECT_EQ(probes::capacity(series), series->count()) << "no points of its own";
        const QImage before = shown(chart);

        // A column without a number keeps the portrait, still lent.
        phase(kEmpty, spline);
        EXPECT_TRUE(series->borrowing());
        EXPECT_EQ(points(series), lent);
        // Another tab's construction: its own copy, the same picture.
        chooseGraph(*w, kRamp, Smooth::Lsm);
        find<QPushButton>(obj(w), "consGraph")->click();
        EXPECT_FALSE(series->borrowing());
        EXPECT_EQ(points(series), lent);
        EXPECT_EQ(differing(shown(chart), before), 0);
        execute(w->ClearAction);
        // Constructing again draws from the new results.
        phase(kSineOnePeriod, spline);
        EXPECT_TRUE(series->borrowing());
        phase(kSineFivePeriods, spline);
        EXPECT_TRUE(series->borrowing());
        EXPECT_EQ(state(w).lent(), 1);
        EXPECT_EQ(points(series), lent);
        EXPECT_EQ(differing(shown(chart), before), 0);
        view<PhaseView>(w)->clearPortrait();
        EXPECT_FALSE(series->borrowing());
        EXPECT_EQ(state(w).lent(), 0);
        EXPECT_EQ(probes::capacity(series), 0);
    }
    // Animated, the portrait keeps the points it is given.
    phase(kSineOnePeriod, true, Draw::Animated);
    EXPECT_FALSE(series->borrowing());
    stepToEnd([&] { view<PhaseView>(w)->Timer2Timer(); }, [&] { return view<PhaseView>(w)->animating(); });
    EXPECT_FALSE(series->borrowing());
    EXPECT_EQ(state(w).lent(), 0);
}

// The five graphs keep the values they animate from only while the animation
// runs: at its end the charts hold their points and the values go.
TEST_F(ViewWindow, TheFiveGraphsLetTheirValuesGoAtTheEnd)
{
    auto* v = view<FiveGraphsView>(w);
    for (const Five smoothing : {Five::None, Five::Lsm, Five::Spline}) {
        SCOPED_TRACE(static_cast<int>(smoothing));
        five({kSineOnePeriod, kSineFivePeriods, kRamp, kShort, kConstant}, smoothing);
        ASSERT_TRUE(v->animating());
        EXPECT_GT(v->valuesHeld(), 0u);
        v->Timer4Timer();
        v->Timer5Timer();
        const int afterOne = v->fiveSeries(0)->count();
        while (v->animating()) {
            v->Timer4Timer();
            v->Timer5Timer();
        }
        EXPECT_EQ(v->valuesHeld(), 0u);
        EXPECT_GT(v->fiveSeries(0)->count(), afterOne);
        EXPECT_GT(v->fiveSeries(1)->count(), 0);
    }
}
