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
//                               the same and until the curve is shown (a
//                               portrait strokes aside), a resize with its
//                               replot (every point placed and stroked
//                               again; the window's time) and until shown,
//                               a replot of the same view
//                               (stroke_reused: its pixels put back), the
//                               points a portrait kept, resident MB before
//                               the construction, after it and after clearing
//                               the view (on the Graph tab also after
//                               constructing again and Undo), the peak
//                               resident MB from Construct until shown, the
//                               CPU seconds of every thread from Construct
//                               until shown and for one notch of the wheel
//                               until the curve is shown again, and that
//                               notch's wall time
//   Million/<portrait>/spline/1000000/former  the same with the portrait
//                               drawn as before in the same run: its points
//                               copied into the library's container and
//                               stroked as the library's polyline
//   Redraw/<portrait>/spline/1000000  the first stroke after a resize and a
//                               zoom, drawn at once in the replot and drawn
//                               aside: the window's thread blocked, its
//                               longest freeze, and the time until shown;
//                               the iteration's time is the aside freezes
//   StrokeAtOnce/scribble/<n>   a scribbling portrait of n points placed and
//                               stroked in the replot after a resize
//                               (ns_per_point), which sets the length from
//                               which portraits are stroked aside
//   Million/FiveGraphs/raw/1000000  five charts of a million values: Construct
//                               until the animation runs, every step by hand,
//                               replots of the five, resident MB
//   Cued/Phase/<kind>/1000000/<cue>  the phase portrait of a million values
//                               (least squares: a million points; spline:
//                               50 million) plain, coloured by time and with
//                               a fading trail: a resize, a notch of the wheel and a
//                               replot of the same view, the window's thread
//                               blocked, its longest freeze, until shown
//   StartToTable/xlsx/1000000x10  the window started on a workbook of a
//                               million rows until it shows the table
#include "charts/chart.h"
#include "charts/probes.h"
#include "window/Construction.h"
#include "window/Main.h"
#include "bench_analysis_window.h"
#include "window/FiveGraphsView.h"
#include "window/PhaseViews.h"
#include "window/UpDown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench_window::find;
using bench_window::windowWithColumn;

// The process's peak resident memory since the last resetPeak() (VmHWM).
long peakKb()
{
    long kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb;
}

void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// CPU seconds of the whole process (every thread) so far.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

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
void million(benchmark::State& state, const ViewControls& v, bool repaint, bool former = false)
{
    const int n = 1000000;
    auto w = windowWithColumn(n);
    choose(*w, v, "spline");
    find<QCheckBox>(*w, v.animate)->setChecked(false);
    Chart* chart = find<Chart>(*w, v.chart);
    if (former) {
        // A portrait as drawn before: its points copied into the library's
        // container, stroked as the library's polyline.
        probes::setLendable(chart->series(0), false);
        probes::setCoverageFrom(chart->series(0), std::numeric_limits<int>::max());
    }
    double before = 0, built = 0, cleared = 0, undone = 0, resized = 0, same = 0, reused = 0, kept = 0;
    double resizedShown = 0, construct = 0, constructShown = 0, peak = 0, constructCpu = 0;
    double wheelCpu = 0, wheelShown = 0;
    // A portrait stroked aside: until its pixels are put back, the window's
    // thread asleep meanwhile (processEvents with a time never waits), so
    // that the CPU time measured is the drawing's.
    auto wait = [] {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    };
    auto untilShown = [&] {
        LineSeries* s = chart->series(0);
        if (!s->strokePending())
            return;
        while (s->strokePending())
            wait();
        while (!probes::strokeReused(s))
            wait();
    };
    for (auto _ : state) {
        before = residentKb() / 1024.0;
        resetPeak();
        QElapsedTimer clock;
        clock.start();
        double cpu = cpuSeconds();
        find<QPushButton>(*w, v.construct)->click();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
        construct = clock.nsecsElapsed() / 1e9;
        untilShown();
        constructShown = clock.nsecsElapsed() / 1e9;
        constructCpu = cpuSeconds() - cpu;
        built = residentKb() / 1024.0;
        // A notch of the wheel at the plot's middle, until the curve is shown
        // again: the CPU time of every thread, and the wall time.
        {
            const QPointF at = QRectF(chart->axisRect()->rect()).center() + QPointF(23, -17);
            QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            cpu = cpuSeconds();
            clock.restart();
            QApplication::sendEvent(chart, &e);
            QApplication::processEvents();
            chart->replot(QCustomPlot::rpImmediateRefresh);
            untilShown();
            wheelShown = clock.nsecsElapsed() / 1e6;
            wheelCpu = cpuSeconds() - cpu;
            chart->undoZoom();
            chart->replot(QCustomPlot::rpImmediateRefresh);
            untilShown();
        }
        peak = peakKb() / 1024.0;
        // A replot after a resize places every point again; one of the same
        // view draws what was placed.
        const QSize size = chart->size();
        clock.restart();
        chart->resize(size - QSize(7, 5));
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        resized = clock.nsecsElapsed() / 1e6;
        untilShown();
        resizedShown = clock.nsecsElapsed() / 1e6;
        kept = probes::pointsDrawn(chart->series(0));
        chart->resize(size);
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        untilShown();
        clock.restart();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        same = clock.nsecsElapsed() / 1e6;
        reused = probes::strokeReused(chart->series(0)) ? 1 : 0;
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
        if (std::string(v.chart) == "Chart1") {
            find<QPushButton>(*w, v.construct)->click();
            chart->replot(QCustomPlot::rpImmediateRefresh);
            QApplication::processEvents();
            TForm1::execute(w->UndoAction);
            chart->replot(QCustomPlot::rpImmediateRefresh);
            QApplication::processEvents();
            undone = residentKb() / 1024.0;
            TForm1::execute(w->ClearAction);
        }
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_built_MB"] = built;
    state.counters["rss_peak_MB"] = peak;
    state.counters["construct_cpu_s"] = constructCpu;
    state.counters["wheel_cpu_s"] = wheelCpu;
    state.counters["wheel_shown_ms"] = wheelShown;
    state.counters["rss_cleared_MB"] = cleared;
    if (undone > 0)
        state.counters["rss_undone_MB"] = undone;
    state.counters["replot_resized_ms"] = resized;
    state.counters["resized_shown_ms"] = resizedShown;
    state.counters["construct_s"] = construct;
    state.counters["construct_shown_s"] = constructShown;
    state.counters["replot_same_ms"] = same;
    state.counters["stroke_reused"] = reused;
    state.counters["points_kept"] = kept;
}

// The first stroke after a change of the view of a portrait of a million
// values (50 million spline samples): a resize and a zoom, each with the
// stroke drawn at once in the replot (as before strokes went aside) and drawn
// aside. Counters per change and way: blocked_ms, the replot's time on the
// window's thread; gap_ms, the longest time between the ticks of a 5 ms
// timer from the change until the curve is shown (how long the window was
// frozen); shown_ms, the change until the replot that shows the curve.
void redraw(benchmark::State& state, const ViewControls& v)
{
    const int n = 1000000;
    auto w = windowWithColumn(n);
    choose(*w, v, "spline");
    find<QCheckBox>(*w, v.animate)->setChecked(false);
    Chart* chart = find<Chart>(*w, v.chart);
    find<QPushButton>(*w, v.construct)->click();
    LineSeries* series = chart->series(0);
    auto settle = [&] {
        chart->replot(QCustomPlot::rpImmediateRefresh);
        while (series->strokePending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
    };
    struct Figures {
        double blocked = 0, gap = 0, shown = 0;
    };
    auto measure = [&](const std::function<void()>& change) {
        Figures f;
        QElapsedTimer clock, tick;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            f.gap = std::max(f.gap, tick.nsecsElapsed() / 1e6);
            tick.restart();
        });
        clock.start();
        tick.start();
        timer.start();
        change();
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        f.blocked = clock.nsecsElapsed() / 1e6;
        if (series->strokePending()) {
            while (series->strokePending())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            while (!probes::strokeReused(series))  // the replot that puts the pixels back
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        f.shown = clock.nsecsElapsed() / 1e6;
        f.gap = std::max(f.gap, tick.nsecsElapsed() / 1e6);
        timer.stop();
        return f;
    };
    const QSize size = chart->size();
    double kept = 0;
    for (auto _ : state) {
        double total = 0;
        for (bool aside : {false, true}) {
            const std::string way = aside ? "aside" : "atonce";
            probes::setStrokeAsideFrom(series, aside ? LineSeries::kStrokeAsideFrom : std::numeric_limits<int>::max());
            settle();
            const Figures resized = measure([&] { chart->resize(size - QSize(7, 5)); });
            kept = probes::pointsDrawn(series);
            chart->resize(size);
            QApplication::processEvents();
            settle();
            const Figures zoomed = measure([&] {
                const QRect plot = chart->axisRect()->rect();
                chart->zoomToPixels(QRect(plot.left() + plot.width() / 4, plot.top() + plot.height() / 4,
                                          plot.width() / 2, plot.height() / 2));
            });
            chart->undoZoom();
            settle();
            QElapsedTimer clock;
            clock.start();
            chart->replot(QCustomPlot::rpImmediateRefresh);
            state.counters["same_" + way + "_ms"] = clock.nsecsElapsed() / 1e6;
            state.counters["same_" + way + "_reused"] = probes::strokeReused(series);
            for (const auto& [name, f] : {std::pair{"resize", resized}, std::pair{"zoom", zoomed}}) {
                state.counters[std::string(name) + "_" + way + "_blocked_ms"] = f.blocked;
                state.counters[std::string(name) + "_" + way + "_gap_ms"] = f.gap;
                state.counters[std::string(name) + "_" + way + "_shown_ms"] = f.shown;
                total += aside ? f.gap : 0;
            }
        }
        state.SetIterationTime(total / 1e3);
        probes::setStrokeAsideFrom(series, LineSeries::kStrokeAsideFrom);
    }
    state.counters["points_kept"] = kept;
}

// What stroking a portrait in the replot costs by its length: a curve of n
// points that scribbles over a chart of the phase tab's size (nearly every
// point on a new pixel, the dearest case), placed and stroked at once after
// each resize. Counter: ns_per_point. The length from which portraits are
// stroked aside (LineSeries::kStrokeAsideFrom) keeps this replot under
// about 50 ms.
void strokeCost(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Chart chart("Chart");
    chart.resize(1100, 640);
    chart.show();
    chart.setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    LineSeries* series = chart.addSeries("Curve", QColor(0, 0, 96), LineSeries::Order::Insertion);
    probes::setStrokeAsideFrom(series, std::numeric_limits<int>::max());
    series->addPointsFrom(n, [n](int i) {
        const double t = 6.283185307179586 * i / n;
        return std::pair{0.9 * std::sin(37 * t) + 0.08 * std::sin(i * 0.9), 0.9 * std::cos(53 * t) * std::sin(3 * t + 0.5) + 0.05 * std::cos(i * 1.3)};
    });
    chart.replot(QCustomPlot::rpImmediateRefresh);
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        chart.resize(QSize(1100, 640) - QSize(k % 2, 0));
        ++k;
        QApplication::processEvents();
        chart.replot(QCustomPlot::rpImmediateRefresh);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["points_kept"] = probes::pointsDrawn(series);
    state.counters["ns_per_point"] = benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The five graphs, each chart on the same column of a million values without
// smoothing: Construct until the animation runs, then every step by hand (no
// timer waited for) until the end, when the charts are drawn as usual;
// replots of all five charts after a resize and of the same view; resident
// MB before, after the steps and after clearing the charts.
void millionFive(benchmark::State& state)
{
    const int n = 1000000;
    auto w = windowWithColumn(n);
    w->PageControl1->setCurrentWidget(find<QWidget>(*w, "TabSheet5"));
    find<QRadioButton>(*w, "RadioButton8")->setChecked(true);
    for (const char* combo : {"ComboBox5", "ComboBox6", "ComboBox7", "ComboBox8", "ComboBox9"})
        find<QComboBox>(*w, combo)->setCurrentIndex(0);
    QApplication::processEvents();
    auto* v = find<FiveGraphsView>(*w, "FiveGraphsView");
    double before = 0, built = 0, cleared = 0, construct = 0, stepped = 0, resized = 0, same = 0;
    for (auto _ : state) {
        before = residentKb() / 1024.0;
        QElapsedTimer clock;
        clock.start();
        find<QPushButton>(*w, "Button9")->click();
        construct = clock.nsecsElapsed() / 1e9;
        clock.restart();
        while (v->animating())
            v->Timer4Timer();
        for (int k = 0; k < 5; ++k)
            v->fiveChart(k)->replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
        stepped = clock.nsecsElapsed() / 1e9;
        built = residentKb() / 1024.0;
        clock.restart();
        for (int k = 0; k < 5; ++k) {
            Chart* c = v->fiveChart(k);
            c->resize(c->size() - QSize(7, 5));
        }
        QApplication::processEvents();
        for (int k = 0; k < 5; ++k)
            v->fiveChart(k)->replot(QCustomPlot::rpImmediateRefresh);
        resized = clock.nsecsElapsed() / 1e6;
        clock.restart();
        for (int k = 0; k < 5; ++k)
            v->fiveChart(k)->replot(QCustomPlot::rpImmediateRefresh);
        same = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(construct + stepped);
        // A new table empties every view.
        TForm1::execute(w->ClearAction);
        for (int k = 0; k < 5; ++k) {
            v->fiveSeries(k)->clear();
            v->fiveChart(k)->replot(QCustomPlot::rpImmediateRefresh);
        }
        QApplication::processEvents();
        cleared = residentKb() / 1024.0;
    }
    state.counters["construct_s"] = construct;
    state.counters["steps_by_hand_s"] = stepped;
    state.counters["replot_resized_ms"] = resized;
    state.counters["replot_same_ms"] = same;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_built_MB"] = built;
    state.counters["rss_cleared_MB"] = cleared;
}

// A workbook of rows x 10 numbers under a header row, written by libxlsxwriter.
QString xlsxFile(long rows)
{
    static QTemporaryDir dir;
    const QString name = dir.filePath(QString("table%1x10.xlsx").arg(rows));
    if (QFileInfo::exists(name))
        return name;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(name.toLocal8Bit().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), ("column " + std::to_string(c)).c_str(), nullptr);
    for (long r = 1; r < rows; ++r)
        for (int c = 0; c < 10; ++c)
            worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   std::sin(0.001 * static_cast<double>(r) + c) * (1.0 + c) * 1000.0 / 7.0, nullptr);
    workbook_close(wb);
    return name;
}

// The program started on a workbook named on its command line until the
// window shows the table: the window made (the file read aside meanwhile),
// shown, and its events done. Resident MB with the table shown.
void startToTable(benchmark::State& state)
{
    const QString file = xlsxFile(1000000);
    double rss = 0;
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto w = std::make_unique<TForm1>(QStringList{"bench", file});
        w->resize(1280, 900);
        w->show();
        QApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        rows = w->StringGrid1->model() ? w->StringGrid1->model()->rowCount() : 0;
        rss = residentKb() / 1024.0;
    }
    state.counters["rows_shown"] = rows;
    state.counters["rss_MB"] = rss;
}

// A data base of 65,536 header-only columns, as many as it announces.
QString headerOnlyColumnsFile()
{
    static QTemporaryDir dir;
    const QString name = dir.filePath("headers65536.qsdb");
    if (!QFileInfo::exists(name)) {
        std::string text = "65536\r\n1\r\n";
        for (int c = 0; c < 65536; ++c)
            text += "h" + std::to_string(c) + "\r\n";
        QFile out(name);
        out.open(QIODevice::WriteOnly);
        out.write(text.data(), static_cast<qint64>(text.size()));
    }
    return name;
}

// The program started on a data base of 65,536 header-only columns until the
// window shows it: every column list holds every header.
void startToManyColumns(benchmark::State& state)
{
    const QString file = headerOnlyColumnsFile();
    int listed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto w = std::make_unique<TForm1>(QStringList{"bench", file});
        w->resize(1280, 900);
        w->show();
        QApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (auto* list = w->findChild<QComboBox*>(QStringLiteral("ComboBox9")))
            listed = list->count();
    }
    state.counters["listed"] = listed;
    state.counters["rss_MB"] = residentKb() / 1024.0;
}

// Open of that data base in a window on screen that shows a table already,
// then Open again (the lists emptied and filled anew).
void openManyColumns(benchmark::State& state)
{
    const QString file = headerOnlyColumnsFile();
    auto w = bench_window::windowWithColumn(3000);
    int listed = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w->openDataFile(file, io::FileKind::Qsdb);
        QApplication::processEvents();
        w->openDataFile(file, io::FileKind::Qsdb);
        QApplication::processEvents();
        state.SetIterationTime(clock.nsecsElapsed() / 2e9);
        // Every view shown once, its column lists with it.
        QElapsedTimer tabs;
        tabs.start();
        for (QTabWidget* t : w->findChildren<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i) {
                t->setCurrentIndex(i);
                QApplication::processEvents();
            }
        state.counters["views_shown_s"] = tabs.nsecsElapsed() / 1e9;
        QElapsedTimer popup;
        popup.start();
        if (auto* list = w->findChild<QComboBox*>(QStringLiteral("ComboBox1"))) {
            list->window()->findChild<QTabWidget*>()->setCurrentIndex(1);
            QApplication::processEvents();
            list->showPopup();
            QApplication::processEvents();
            list->hidePopup();
        }
        state.counters["popup_s"] = popup.nsecsElapsed() / 1e9;
        if (auto* list = w->findChild<QComboBox*>(QStringLiteral("ComboBox9")))
            listed = list->count();
    }
    state.counters["listed"] = listed;
}

// Time cues on a long portrait in the window: the phase portrait of a million
// values smoothed by least squares (a million points) or the spline (50
// million), plain, coloured by time and with a fading trail of 100,000
// samples, in the same run. Counters
// per change (a resize, a notch of the wheel, a replot of the same view):
// blocked_ms, the replot's time on the window's thread (the wheel: its event
// and replot); gap_ms, the longest time between the ticks of a 5 ms timer
// from the change until the curve is shown; shown_ms, until it is shown.
void cued(benchmark::State& state, const std::string& kind, const std::string& cue)
{
    const int n = 1000000;
    auto w = windowWithColumn(n);
    choose(*w, kPhase, kind);
    find<QCheckBox>(*w, kPhase.animate)->setChecked(false);
    Chart* chart = find<Chart>(*w, kPhase.chart);
    find<QPushButton>(*w, kPhase.construct)->click();
    LineSeries* series = chart->series(0);
    if (cue == "colour")
        find<QCheckBox>(*w, "ColourByTime2")->setChecked(true);
    if (cue == "fading-trail") {
        find<QSpinBox>(*w, "TrailSpin2")->setValue(100000);
        find<QCheckBox>(*w, "FadeCheck2")->setChecked(true);
    }
    // (A hidden series, the cues drawing the curve, strokes nothing aside:
    // the cues' stroke is among the chart's.)
    auto untilShown = [&] {
        if (!chart->strokesPending())
            return;
        while (chart->strokesPending())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (!series->plottable()->visible()) {
            QApplication::processEvents();  // the replot asked for, which puts the pixels back
            return;
        }
        while (!probes::strokeReused(series))  // the replot that puts the pixels back
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    auto settle = [&] {
        chart->replot(QCustomPlot::rpImmediateRefresh);
        untilShown();
        QApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
    };
    struct Figures {
        double blocked = 0, gap = 0, shown = 0;
    };
    auto measure = [&](const std::function<void()>& change) {
        Figures f;
        QElapsedTimer clock, tick;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            f.gap = std::max(f.gap, tick.nsecsElapsed() / 1e6);
            tick.restart();
        });
        clock.start();
        tick.start();
        timer.start();
        change();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        f.blocked = clock.nsecsElapsed() / 1e6;
        untilShown();
        f.shown = clock.nsecsElapsed() / 1e6;
        f.gap = std::max(f.gap, tick.nsecsElapsed() / 1e6);
        timer.stop();
        return f;
    };
    const QSize size = chart->size();
    for (auto _ : state) {
        settle();
        const Figures resized = measure([&] {
            chart->resize(size - QSize(7, 5));
            QApplication::processEvents();
        });
        chart->resize(size);
        QApplication::processEvents();
        settle();
        const Figures wheeled = measure([&] {
            const QPointF at = QRectF(chart->axisRect()->rect()).center() + QPointF(23, -17);
            QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart, &e);
        });
        chart->undoZoom();
        settle();
        const Figures same = measure([] {});
        for (const auto& [name, f] : {std::pair{"resize", resized}, std::pair{"wheel", wheeled}, std::pair{"same", same}}) {
            state.counters[std::string(name) + "_blocked_ms"] = f.blocked;
            state.counters[std::string(name) + "_gap_ms"] = f.gap;
            state.counters[std::string(name) + "_shown_ms"] = f.shown;
        }
        state.SetIterationTime((resized.gap + wheeled.gap) / 1e3);
    }
    state.counters["points"] = series->count();
    state.counters["rss_MB"] = residentKb() / 1024.0;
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
    for (auto [name, v] : views) {
        benchmark::RegisterBenchmark((std::string("Million/") + name + "/spline/1000000").c_str(),
                                     [v](benchmark::State& s) { million(s, *v, false); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (v == &kGraph)
            continue;
        benchmark::RegisterBenchmark((std::string("Million/") + name + "/spline/1000000/former").c_str(),
                                     [v](benchmark::State& s) { million(s, *v, false, true); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("StrokeAtOnce/scribble", strokeCost)
        ->RangeMultiplier(2)
        ->Range(1 << 16, 1 << 21)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (auto [name, v] : views) {
        if (v == &kGraph)
            continue;
        benchmark::RegisterBenchmark((std::string("Redraw/") + name + "/spline/1000000").c_str(),
                                     [v](benchmark::State& s) { redraw(s, *v); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* kind : {"lsm7", "spline"})
        for (const char* cue : {"plain", "colour", "fading-trail"}) {
            const std::string k = kind, c = cue;
            benchmark::RegisterBenchmark(("Cued/Phase/" + k + "/1000000/" + c).c_str(),
                                         [k, c](benchmark::State& s) { cued(s, k, c); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("Million/FiveGraphs/raw/1000000", millionFive)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StartToTable/qsdb/65536-header-only-columns", startToManyColumns)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Open/qsdb/65536-header-only-columns", openManyColumns)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StartToTable/xlsx/1000000x10", startToTable)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
