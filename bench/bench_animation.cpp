// Animations as files: the Graph view's construction of a column of 20,000
// values saved as an animation of 800 x 500 pixels, 25 frames a second for
// 20 s (500 frames), in each format, beside the animation itself: the same
// construction animated on the window's own timer at 1 ms a step (20,000
// steps, 20 s), timed in the same run.
//
//   Export/<format>/seconds   the export spread over 20 s (the dialog's "a length")
//   Export/gif/ownpace        the export at the animation's own pace (1 ms a step)
//   Animation/onscreen        the view's own animation from its timer
//
// Counters: animation_s (the animation's duration), ratio (the export's time
// over the animation's duration: below 1 the export is faster), frames,
// bytes, slice_ms (the longest the window went without its events).
#include "bench_analysis_window.h"

#include "window/AnimationExport.h"
#include "window/GraphView.h"
#include "window/View.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kValues = 20000;
constexpr double kSeconds = 20;

QTemporaryDir& outFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// The window with the column's raw curve constructed on the Graph tab, its
// speed at 1 ms a step.
TForm1& window()
{
    static std::unique_ptr<TForm1> w = [] {
        auto made = bench_window::windowWithColumn(kValues);
        auto* graph = bench_window::find<GraphView>(*made, "GraphView");
        graph->TrackBar1->setValue(1);
        CurveRecord r;
        r.columns = {0};
        graph->construct(r);
        QApplication::processEvents();
        return made;
    }();
    return *w;
}

void exportAnimation(benchmark::State& state, encoders::Format format, bool ownPace)
{
    TForm1& w = window();
    View& graph = w.view(ViewId::Graph);
    animation::Request r;
    r.format = format;
    r.fileName = outFolder().filePath(QStringLiteral("bench.") + encoders::extension(format));
    r.geometry = pictures::geometryForPixels(QSize(800, 500), pictures::kScreenDpi);
    r.fps = 25;
    if (!ownPace)
        r.seconds = kSeconds;
    int frames = 0;
    double duration = 0;
    qint64 slice = 0;
    QElapsedTimer took;
    took.start();
    for (auto _ : state) {
        animation::Export e(graph, graph.records(), r);
        if (e.run() != animation::Export::Outcome::Saved) {
            state.SkipWithError(e.error().toStdString().c_str());
            return;
        }
        frames = e.frames();
        duration = e.durationS();
        slice = std::max(slice, e.longestSliceMs());
    }
    const double seconds = took.elapsed() / 1000.0 / static_cast<double>(state.iterations());
    state.counters["animation_s"] = duration;
    state.counters["ratio"] = seconds / duration;
    state.counters["frames"] = frames;
    state.counters["bytes"] = static_cast<double>(QFileInfo(r.fileName).size());
    state.counters["slice_ms"] = static_cast<double>(slice);
}

// The construction animated on the view's timer, as the user watches it.
void onScreen(benchmark::State& state)
{
    TForm1& w = window();
    auto* graph = bench_window::find<GraphView>(w, "GraphView");
    QElapsedTimer took;
    took.start();
    for (auto _ : state) {
        TForm1::execute(w.ClearAction);
        graph->CheckBox1->setChecked(true);
        graph->ComboBox1->setCurrentIndex(0);
        graph->consGraph->click();
        while (graph->animating())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    graph->CheckBox1->setChecked(false);
    const double seconds = took.elapsed() / 1000.0 / static_cast<double>(state.iterations());
    state.counters["animation_s"] = kValues * 1e-3;
    state.counters["ratio"] = seconds / (kValues * 1e-3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const encoders::FormatRow& row : encoders::kFormats) {
        const encoders::Format f = row.format;
        benchmark::RegisterBenchmark(("Export/" + std::string(row.extension) + "/seconds/20000").c_str(),
                                     [f](benchmark::State& s) { exportAnimation(s, f, false); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("Export/gif/ownpace/20000",
                                 [](benchmark::State& s) { exportAnimation(s, encoders::Format::Gif, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Animation/onscreen/20000", [](benchmark::State& s) { onScreen(s); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
