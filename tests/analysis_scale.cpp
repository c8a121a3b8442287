// Curves at scale in the window: an animation draws only its new points yet
// ends with the picture of drawing at once; cleared, undone, aborted and
// replaced curves give their storage back; a column is read once per table; a
// long construction runs aside and can be aborted; a long portrait's stroke
// drawn aside survives whatever the user does meanwhile.
#include "analysis_phase_support.h"
#include "chart_support.h"
#include "picture_support.h"
#include "scripted_dialogs.h"

#include "charts/chart.h"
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
using namespace chart_test;
using testing_support::AbortClicker;

namespace {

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

