// Time in a long portrait: a picture of the chart (every stroke drawn at
// once, as pictures, prints and copies draw) of a million-point scribble,
// plain and with each time cue, measured in the same run so the ratio to the
// plain portrait is the figure to read:
//
//   TimeCues/plain/1000000            the portrait as the views draw it
//   TimeCues/colour/1000000           coloured by time (bands stroked as coverage)
//   TimeCues/trail/1000000            the last 100,000 samples alone
//   TimeCues/fading-trail/1000000     the last 100,000 samples fading
//   TimeCues/colour-markers/1000000   coloured, with start and end markers
#include "charts/chart.h"
#include "charts/series.h"
#include "charts/time_cues.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPoints = 1000000;

// A scribble that fills the plot: two incommensurate oscillations.
struct Scribble {
    std::vector<double> x, y;
    Scribble() : x(kPoints), y(kPoints)
    {
        for (int i = 0; i < kPoints; ++i) {
            const double t = i * 0.001;
            x[static_cast<std::size_t>(i)] = std::sin(t * 1.3) * std::cos(t * 0.071);
            y[static_cast<std::size_t>(i)] = std::cos(t * 1.7) * std::sin(t * 0.053 + 0.4);
        }
    }
};

const Scribble& scribble()
{
    static const Scribble s;
    return s;
}

void draw(benchmark::State& state, charts::TimeCueSettings settings)
{
    const Scribble& s = scribble();
    auto chart = std::make_unique<Chart>(QStringLiteral("Chart"));
    chart->resize(900, 700);
    chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    LineSeries* series = chart->addSeries(QStringLiteral("Series"), QColor(64, 0, 0), LineSeries::Order::Insertion);
    auto* cues = new charts::TimeCues(chart.get());
    const int from = settings.trail > 0 ? kPoints - settings.trail : 0;
    if (settings.trail > 0 && !settings.drawsCurve()) {
        // A plain trail is the series' own drawing of its points.
        series->addPointsFrom(kPoints - from, [&](int i) {
            return std::pair<double, double>(s.x[static_cast<std::size_t>(from + i)], s.y[static_cast<std::size_t>(from + i)]);
        });
    } else {
        series->lendPairs(s.x.data(), 1.0, s.y.data(), 1.0, kPoints);
    }
    if (settings.any()) {
        cues->setPoints(QVector<double>(s.x.begin(), s.x.end()), QVector<double>(s.y.begin(), s.y.end()));
        cues->setSettings(settings);
        cues->setPen(series->color(), 1);
        cues->setTimeTexts(QStringLiteral("0 s"), QStringLiteral("500 s"));
        series->plottable()->setVisible(!settings.drawsCurve());
    }
    chart->picture();  // laid out once
    for (auto _ : state) {
        const QPixmap p = chart->picture();
        benchmark::DoNotOptimize(p.cacheKey());
    }
    state.counters["points"] = kPoints;
    series->clear();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto add = [](const char* name, charts::TimeCueSettings s) {
        benchmark::RegisterBenchmark(name, [s](benchmark::State& state) { draw(state, s); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    };
    add("TimeCues/plain/1000000", {});
    add("TimeCues/colour/1000000", {.colourByTime = true});
    add("TimeCues/trail/1000000", {.trail = 100000});
    add("TimeCues/fading-trail/1000000", {.trail = 100000, .fade = true});
    add("TimeCues/colour-markers/1000000", {.colourByTime = true, .markers = true});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
