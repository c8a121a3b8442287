// The analysis program's windows at scale, driven through the real main window
// (offscreen, shown, each chart on its own visible tab):
//
//   Animate/<view>/<kind>/<n>   an animation at 1 ms a step from Construct to
//                               its end; counters: nominal_s (steps x 1 ms),
//                               ratio (wall / nominal), first and last tenth's
//                               mean time between the timer's ticks in ms
//                               (equal when a tick costs the same at the end
//                               as at the start; a tick draws the steps due)
//   (a million values: 50 million spline samples, drawn at once)
//   Million/<view>/spline/1000000  its time is Construct to idle; counters:
//                               a resize with its replot (every point placed
//                               and stroked again), a replot of the same view
//                               (stroke_reused: its pixels put back), the
//                               points a portrait kept, resident MB before
//                               the construction, after it and after clearing
//                               the view
#include "analysis/Chart.h"
#include "analysis/Construction.h"
#include "analysis/Main.h"
#include "bench_analysis_window.h"
#include "analysis/PhaseViews.h"
#include "analysis/UpDown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_window::find;
using bench_window::windowWithColumn;

long residentKb()
{
    long kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        long size = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &size, &resident) == 2)
            kb = resident * (sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(f);
    }
    return kb;
}

struct ViewControls {
    const char* tab;
    const char* chart;
    const char* construct;
    const char* animate;
    const char* speed;
    const char* lsm;
    const char* spline;
    const char* none;  // nullptr: no unsmoothed choice
};

const ViewControls kGraph{"TabSheet2", "Chart1", "consGraph", "CheckBox1", "TrackBar1",
                          "RadioButton1", "RadioButton2", "RadioButton3"};
const ViewControls kPhase{"TabSheet3", "Chart2", "Button5", "CheckBox2", "TrackBar2",
                          "RadioButton4", "RadioButton5", nullptr};
const ViewControls kPseudo{"TabSheet4", "Chart3", "Button6", "CheckBox3", "TrackBar3",
                           "RadioButton6", "RadioButton7", nullptr};

void choose(TForm1& w, const ViewControls& v, const std::string& kind)
{
    const char* name = kind == "raw" ? v.none : kind == "lsm7" ? v.lsm : v.spline;
    find<QRadioButton>(w, name)->setChecked(true);
    w.PageControl1->setCurrentWidget(find<QWidget>(w, v.tab));
    QApplication::processEvents();
}

bool lockBusy(TForm1& w)
{
    return find<ConstructionLock>(w, "ConstructionLock")->busy();
}

void animate(benchmark::State& state, const ViewControls& v, const std::string& kind, int n)
{
    auto w = windowWithColumn(n);
    choose(*w, v, kind);
    find<QCheckBox>(*w, v.animate)->setChecked(true);
    find<QSlider>(*w, v.speed)->setValue(1);
    const int steps = kind == "spline" ? n - 1 : n;
    double wall = 0, first = 0, last = 0;
    for (auto _ : state) {
        std::vector<double> stamps;
        stamps.reserve(static_cast<std::size_t>(steps) + 16);
        QElapsedTimer clock;
        clock.start();
        find<QPushButton>(*w, v.construct)->click();
        Chart* chart = find<Chart>(*w, v.chart);
        int seen = 0;
        QTimer* timer = nullptr;
        for (QTimer* t : w->findChildren<QTimer*>())
            if (t->isActive() && t->interval() == 1)
                timer = t;
        if (timer)
            QObject::connect(timer, &QTimer::timeout, [&] { stamps.push_back(clock.nsecsElapsed() / 1e6); });
        while (lockBusy(*w))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        wall = clock.nsecsElapsed() / 1e9;
        if (timer)
            QObject::disconnect(timer, nullptr, nullptr, nullptr);
        seen = static_cast<int>(stamps.size());
        const int tenth = std::max(seen / 10, 1);
        if (seen > 2 * tenth) {
            first = (stamps[tenth] - stamps[0]) / tenth;
            last = (stamps[seen - 1] - stamps[seen - 1 - tenth]) / tenth;
        }
        TForm1::execute(w->ClearAction);
    }
    state.counters["wall_s"] = wall;
    state.counters["nominal_s"] = steps * 1e-3;
    state.counters["ratio"] = wall / (steps * 1e-3);
    state.counters["first_ms"] = first;
    state.counters["last_ms"] = last;
}

// Construct at once, replot, then clear as the view does (Clear on the Graph
// tab, a new table's clearing for the portraits).
void million(benchmark::State& state, const ViewControls& v, bool repaint)
{
    const int n = 1000000;
    auto w = windowWithColumn(n);
    choose(*w, v, "spline");
    find<QCheckBox>(*w, v.animate)->setChecked(false);
    Chart* chart = find<Chart>(*w, v.chart);
    double before = 0, built = 0, cleared = 0, resized = 0, same = 0, reused = 0, kept = 0;
    for (auto _ : state) {
        before = residentKb() / 1024.0;
        QElapsedTimer clock;
        clock.start();
        find<QPushButton>(*w, v.construct)->click();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
        const double construct = clock.nsecsElapsed() / 1e9;
        built = residentKb() / 1024.0;
        // A replot after a resize places every point again; one of the same
        // view draws what was placed.
        const QSize size = chart->size();
        clock.restart();
        chart->resize(size - QSize(7, 5));
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        resized = clock.nsecsElapsed() / 1e6;
        kept = chart->series(0)->pointsDrawn();
        chart->resize(size);
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        clock.restart();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        same = clock.nsecsElapsed() / 1e6;
        reused = chart->series(0)->strokeReused() ? 1 : 0;
        if (!repaint)
            state.SetIterationTime(construct);
        else
            state.SetIterationTime(resized / 1e3);
        if (std::string(v.chart) == "Chart1")
            TForm1::execute(w->ClearAction);
        else if (std::string(v.chart) == "Chart2")
            find<PhaseView>(*w, "PhaseView")->clearPortrait();
        else
            find<PseudoPhaseView>(*w, "PseudoPhaseView")->clearPortrait();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
        cleared = residentKb() / 1024.0;
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_built_MB"] = built;
    state.counters["rss_cleared_MB"] = cleared;
    state.counters["replot_resized_ms"] = resized;
    state.counters["replot_same_ms"] = same;
    state.counters["stroke_reused"] = reused;
    state.counters["points_kept"] = kept;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int n : {3000, 30000}) {
        for (const char* kind : {"raw", "lsm7", "spline"}) {
            const std::string k = kind;
            benchmark::RegisterBenchmark(("Animate/Graph/" + k + "/" + std::to_string(n)).c_str(),
                                         [k, n](benchmark::State& s) { animate(s, kGraph, k, n); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
            if (k == "raw")
                continue;
            benchmark::RegisterBenchmark(("Animate/Phase/" + k + "/" + std::to_string(n)).c_str(),
                                         [k, n](benchmark::State& s) { animate(s, kPhase, k, n); })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    const std::pair<const char*, const ViewControls*> views[] = {{"Graph", &kGraph}, {"Phase", &kPhase}, {"PseudoPhase", &kPseudo}};
    for (auto [name, v] : views)
        benchmark::RegisterBenchmark((std::string("Million/") + name + "/spline/1000000").c_str(),
                                     [v](benchmark::State& s) { million(s, *v, false); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
