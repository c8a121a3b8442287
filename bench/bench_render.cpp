// Pictures of a million raw values: the Graph view's chart of one column of
// 1,000,000 values written as a 1600 x 1000 PNG and as SVG, beside matplotlib
// plotting the same column to the same size (bench/matplotlib_render.py) in
// the same run.
//
//   Picture/png, Picture/svg    the picture of the constructed chart (drawing,
//                               encoding, the checked write), against
//                               matplotlib's plot + savefig of the array
//   Command/png                 quorvex render from the text file to the PNG
//                               (a process: start, read, construct, write),
//                               against matplotlib reading the text file and
//                               plotting it (interpreter start not counted)
//
// Counters: peer_s (matplotlib's seconds, best of three), peer_ratio (its time
// over ours), bytes (our file), peer_bytes (matplotlib's SVG). Without
// python3-matplotlib the rows say so and have ours only.
#include "window/PictureDialog.h"
#include "bench_analysis_window.h"
#include "bench_support.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kValues = 1000000;

// The column as a text file: a header, then one value per line.
QString textFile()
{
    return bench_window::columnFile(kValues);
}

QTemporaryDir& outFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// matplotlib's measurements, once per run; empty when it cannot be run.
const std::map<std::string, double>& peer()
{
    static const std::map<std::string, double> times = [] {
        std::map<std::string, double> t;
        if (!bench::peers::python("matplotlib, numpy"))
            return t;
        const std::string command = bench::peers::python3 + " " QVX_BENCH_DIR "/matplotlib_render.py " +
                                    textFile().toStdString() + " " + outFolder().path().toStdString() +
                                    " 2>/dev/null";
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char name[64];
            double value = 0;
            while (std::fscanf(p, "%63s %lf", name, &value) == 2)
                t[name] = value;
            pclose(p);
        }
        return t;
    }();
    return times;
}

void reportPeer(benchmark::State& state, const std::string& what)
{
    const auto& times = peer();
    if (times.empty()) {
        bench::peers::missing(state, "matplotlib", "python3-matplotlib");
        return;
    }
    const auto it = times.find(what);
    const double seconds = it == times.end() ? -1.0 : it->second;
    state.counters["peer_s"] = seconds;
    if (seconds > 0)
        state.counters["peer_ratio"] =
            benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

TForm1& constructedWindow()
{
    static std::unique_ptr<TForm1> w = [] {
        auto window = std::make_unique<TForm1>(QStringList{"bench", textFile()});
        window->resize(1280, 900);
        window->show();
        QApplication::processEvents();
        bench_window::find<QPushButton>(*window, "consGraph")->click();
        QApplication::processEvents();
        return window;
    }();
    return *w;
}

void picture(benchmark::State& state, pictures::Format format)
{
    TForm1& w = constructedWindow();
    pictures::Choice choice;
    choice.screenSize = false;
    choice.widthPx = 1600;
    choice.heightPx = 1000;
    const QString file = outFolder().filePath(QStringLiteral("ours.") + pictures::extension(format));
    for (auto _ : state)
        w.savePicture(file, format, choice);
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
    reportPeer(state, format == pictures::Format::Png ? "png" : "svg");
    if (format == pictures::Format::Svg && peer().count("svg_bytes"))
        state.counters["peer_bytes"] = peer().at("svg_bytes");
}

void command(benchmark::State& state)
{
    const QString out = outFolder().filePath("command.png");
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral(QUORVEX_CLI), {"render", textFile(), "--out", out, "--size", "1600x1000"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("quorvex render failed");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(out).size());
    reportPeer(state, "total");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("Picture/png/1000000", [](benchmark::State& s) { picture(s, pictures::Format::Png); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Picture/svg/1000000", [](benchmark::State& s) { picture(s, pictures::Format::Svg); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Command/png/1000000", [](benchmark::State& s) { command(s); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
