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
//
//   Picture/svg-full, Picture/pdf-full  the same picture in full detail
//                               (every point), beside gnuplot drawing the
//                               same column's points to SVG or PDF (cairo)
//                               of the same size, its whole run on the text
//                               file (best of three)
//   Command/svg-full, Command/pdf-full  quorvex render --full-detail from the
//                               text file, beside the same gnuplot run
//   Counters: points_in_file (SVG: the points of the longest polyline),
//   bytes, gnuplot_s, gnuplot_ratio (its time over ours), gnuplot_bytes.
//   Without gnuplot (gnuplot-nox) the rows say so and have ours only.
#include "window/PictureDialog.h"
#include "bench_analysis_window.h"
#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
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

// gnuplot drawing the text file's points with lines into format ("svg",
// "pdf"), 1600 x 1000 pixels at 96 dots per inch: the best of three runs'
// seconds, and its file's bytes; none without gnuplot.
struct GnuplotRun {
    double seconds = -1;
    double bytes = 0;
};

std::optional<GnuplotRun> gnuplot(const std::string& format)
{
    static std::map<std::string, std::optional<GnuplotRun>> known;
    if (const auto it = known.find(format); it != known.end())
        return it->second;
    const std::string program = bench::peers::program("gnuplot");
    if (program.empty())
        return known[format] = std::nullopt;
    const QString out = outFolder().filePath(QStringLiteral("gnuplot.") + QString::fromStdString(format));
    const std::string terminal = format == "svg" ? "set terminal svg size 1600,1000"
                                                 : "set terminal pdfcairo size 16.6667in,10.4167in";
    const std::string script = terminal + "; set output '" + out.toStdString() + "'; plot '" +
                               textFile().toStdString() + "' every ::1 using 0:1 with lines notitle";
    GnuplotRun run;
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer clock;
        clock.start();
        QProcess p;
        p.start(QString::fromStdString(program), {QStringLiteral("-e"), QString::fromStdString(script)});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return known[format] = std::nullopt;
        const double seconds = clock.nsecsElapsed() / 1e9;
        run.seconds = run.seconds < 0 ? seconds : std::min(run.seconds, seconds);
    }
    run.bytes = static_cast<double>(QFileInfo(out).size());
    return known[format] = run;
}

// The points of an SVG's longest polyline.
double polylinePoints(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray svg = f.readAll();
    qsizetype most = 0;
    for (qsizetype at = svg.indexOf("points=\""); at >= 0; at = svg.indexOf("points=\"", at + 1)) {
        const qsizetype end = svg.indexOf('"', at + 8);
        most = std::max(most, svg.mid(at + 8, end - at - 8).count(','));
    }
    return static_cast<double>(most);
}

void reportGnuplot(benchmark::State& state, const std::string& format, double ours, const QString& file)
{
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
    if (format == "svg")
        state.counters["points_in_file"] = polylinePoints(file);
    const std::optional<GnuplotRun> peer = gnuplot(format);
    if (!peer) {
        bench::peers::missing(state, "gnuplot", "gnuplot-nox");
        return;
    }
    state.counters["gnuplot_s"] = peer->seconds;
    state.counters["gnuplot_bytes"] = peer->bytes;
    if (ours > 0)
        state.counters["gnuplot_ratio"] = peer->seconds / ours;
}

void fullPicture(benchmark::State& state, pictures::Format format)
{
    TForm1& w = constructedWindow();
    pictures::Choice choice;
    choice.screenSize = false;
    choice.widthPx = 1600;
    choice.heightPx = 1000;
    choice.fullDetail = true;
    const QString file = outFolder().filePath(QStringLiteral("full.") + pictures::extension(format));
    double best = -1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        w.savePicture(file, format, choice);
        const double seconds = clock.nsecsElapsed() / 1e9;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    reportGnuplot(state, pictures::extension(format).toStdString(), best, file);
}

void fullCommand(benchmark::State& state, const char* format)
{
    const QString out = outFolder().filePath(QStringLiteral("command-full.") + QLatin1String(format));
    double best = -1;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        QProcess p;
        p.start(QStringLiteral(QUORVEX_CLI),
                {"render", textFile(), "--out", out, "--size", "1600x1000", "--full-detail"});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            state.SkipWithError("quorvex render failed");
        const double seconds = clock.nsecsElapsed() / 1e9;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    reportGnuplot(state, format, best, out);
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
    benchmark::RegisterBenchmark("Picture/svg-full/1000000", [](benchmark::State& s) { fullPicture(s, pictures::Format::Svg); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Picture/pdf-full/1000000", [](benchmark::State& s) { fullPicture(s, pictures::Format::Pdf); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    for (const char* format : {"svg", "pdf"})
        benchmark::RegisterBenchmark((std::string("Command/") + format + "-full/1000000").c_str(),
                                     [format](benchmark::State& s) { fullCommand(s, format); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
