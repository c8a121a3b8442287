// Speed of the Graph view on big columns, driven through the real main window
// (offscreen): from pressing Construct to the finished replot, and the replot
// after a zoom.
//
//   Construct/raw/1000000      a million raw values drawn at once
//   Construct/lsm7/1000000     the same smoothed by least squares of degree 7
//   Construct/spline/65535     the spline of 65,535 values: 3,276,700 points
//   ZoomReplot/spline/65535    zoom into the middle of that curve and replot
//   UndoZoomReplot/spline/65535  back to the whole curve and replot
//
// Each construction first clears the chart, outside the timing.
#include "charts/chart.h"
#include "window/Main.h"
#include "bench_analysis_window.h"
#include "window/UpDown.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using bench_window::find;
using bench_window::windowWithColumn;

QRadioButton* smoothing(TForm1& w, const std::string& name)
{
    return find<QRadioButton>(w, name == "raw" ? "RadioButton3" : name == "lsm7" ? "RadioButton1" : "RadioButton2");
}

void construct(benchmark::State& state, const std::string& kind, int n)
{
    auto w = windowWithColumn(n);
    smoothing(*w, kind)->setChecked(true);
    find<UpDown>(*w, "UpDown2")->setPosition(7);
    Chart* chart = find<Chart>(*w, "Chart1");
    auto* constructButton = find<QPushButton>(*w, "consGraph");
    std::int64_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TForm1::execute(w->ClearAction);
        chart->replot(QCustomPlot::rpImmediateRefresh);
        state.ResumeTiming();
        constructButton->click();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        points = find<LineSeries>(*w, "Series1")->count();
    }
    state.counters["points"] = static_cast<double>(points);
}

void zoom(benchmark::State& state, bool undo)
{
    auto w = windowWithColumn(65535);
    find<QRadioButton>(*w, "RadioButton2")->setChecked(true);
    find<QPushButton>(*w, "consGraph")->click();
    Chart* c = find<Chart>(*w, "Chart1");
    c->replot(QCustomPlot::rpImmediateRefresh);
    const QRect plot = c->axisRect()->rect();
    const QRect middle(plot.left() + plot.width() / 3, plot.top() + plot.height() / 4, plot.width() / 5,
                       plot.height() / 2);
    for (auto _ : state) {
        if (undo) {
            state.PauseTiming();
            c->zoomToPixels(middle);
            c->replot(QCustomPlot::rpImmediateRefresh);
            state.ResumeTiming();
            c->undoZoom();
        } else {
            state.PauseTiming();
            c->undoZoom();
            c->replot(QCustomPlot::rpImmediateRefresh);
            state.ResumeTiming();
            c->zoomToPixels(middle);
        }
        c->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.counters["points"] = static_cast<double>(find<LineSeries>(*w, "Series1")->count());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("Construct/raw/1000000", [](benchmark::State& s) { construct(s, "raw", 1000000); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Construct/lsm7/1000000", [](benchmark::State& s) { construct(s, "lsm7", 1000000); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Construct/spline/65535", [](benchmark::State& s) { construct(s, "spline", 65535); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ZoomReplot/spline/65535", [](benchmark::State& s) { zoom(s, false); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UndoZoomReplot/spline/65535", [](benchmark::State& s) { zoom(s, true); })
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
