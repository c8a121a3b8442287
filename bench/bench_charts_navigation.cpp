// The readout and the cursors on long curves: finding the point nearest to the
// pointer on a time curve and on a portrait, and the statistics of the span
// between cursors A and B, read once and then kept.
#include "charts/chart.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<Chart> chartWith(int n, LineSeries::Order order)
{
    auto chart = std::make_unique<Chart>("ChartB");
    chart->resize(900, 600);
    const bool portrait = order == LineSeries::Order::Insertion;
    if (portrait)
        chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    else
        chart->setFixedRanges(0, 1, -1.01, 1.01);
    chart->setCursorsEnabled(!portrait);
    LineSeries* s = chart->addSeries("s", Qt::red, order);
    // A decaying oscillation (a spiral as a portrait).
    s->addPointsFrom(n, [n, portrait](int i) {
        const double t = static_cast<double>(i) / n;
        const double r = std::exp(-2 * t);
        return portrait ? std::pair{r * std::cos(40 * M_PI * t), r * std::sin(40 * M_PI * t)}
                        : std::pair{t, r * std::cos(40 * M_PI * t)};
    });
    s->setUnits({{}, readout::dividedBy(2.5), portrait ? 0.0 : 1.0});
    chart->show();
    chart->replot();
    return chart;
}

void hoverAcross(benchmark::State& state, LineSeries::Order order)
{
    const int n = static_cast<int>(state.range(0));
    auto chart = chartWith(n, order);
    const QRect plot = chart->axisRect()->rect();
    int step = 0;
    for (auto _ : state) {
        // The pointer moving across the plot, one pixel a move.
        const QPointF at(plot.left() + (step * 7) % plot.width(), plot.top() + (step * 3) % plot.height());
        ++step;
        if (state.range(1)) {
            chart->readoutAt(at);
            benchmark::DoNotOptimize(chart->marked());
        } else {
            benchmark::DoNotOptimize(chart->nearestPoint(at));
        }
    }
    state.counters["points"] = n;
}

void Hover_TimeCurve(benchmark::State& state)
{
    hoverAcross(state, LineSeries::Order::SortedByX);
}

void Hover_Portrait(benchmark::State& state)
{
    hoverAcross(state, LineSeries::Order::Insertion);
}

// Cursors A and B a tenth and nine tenths along: the first reading of the span
// reads every sample between; later readings (pointer moves) keep it.
void CursorSpan(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool kept = state.range(1) != 0;
    auto chart = chartWith(n, LineSeries::Order::SortedByX);
    chart->placeCursor(Chart::CursorName::A, 0.1);
    double b = 0.9;
    for (auto _ : state) {
        if (!kept)
            b = b == 0.9 ? 0.8999 : 0.9;  // another span each time
        chart->placeCursor(Chart::CursorName::B, b);
        benchmark::DoNotOptimize(chart->cursorSpan());
    }
    state.counters["span_samples"] = 0.8 * n;
}

}  // namespace

// Second argument 0: finding the point only; 1: the whole readout (the
// marker's layer drawn again, the text made).
BENCHMARK(Hover_TimeCurve)->ArgsProduct({{100000, 1000000, 10000000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(Hover_Portrait)->ArgsProduct({{100000, 1000000, 10000000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(CursorSpan)->Args({1000000, 0})->Args({10000000, 0})->Args({10000000, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
