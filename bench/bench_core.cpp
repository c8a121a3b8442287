// Speed of the numeric core: least squares, the spline and column reading.
// "Fresh" runs build new result arrays every time (as a first construction does);
// "Reused" runs smooth into the same result again (as a window that keeps its
// results does), so they show the arithmetic without the cost of new memory.
#include "core/column.h"
#include "core/lsm.h"
#include "core/spline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// A random walk: the kind of measured series the tools smooth.
TArray walk(std::size_t n)
{
    std::mt19937_64 gen(20240607);
    std::normal_distribution<double> step(0.0, 1.0);
    TArray y(n);
    double v = 0.0;
    for (auto& e : y) {
        v += step(gen);
        e = v;
    }
    return y;
}

void BM_MnkFresh(benchmark::State& state)
{
    const TArray y = walk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        core::LsmResult r = core::mnk(y, 10);
        benchmark::DoNotOptimize(r.values.data());
        benchmark::DoNotOptimize(r.derivsMax);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MnkFresh)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_MnkReused(benchmark::State& state)
{
    const TArray y = walk(static_cast<std::size_t>(state.range(0)));
    core::LsmResult r;
    for (auto _ : state) {
        core::mnk(y, 10, r);
        benchmark::DoNotOptimize(r.values.data());
        benchmark::DoNotOptimize(r.derivsMax);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MnkReused)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SplineFresh(benchmark::State& state)
{
    const TArray y = walk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        core::SplineResult r = core::spline(y);
        benchmark::DoNotOptimize(r.values.data());
        benchmark::DoNotOptimize(r.derivsMax);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1) * core::kSamplesPerInterval);
}
BENCHMARK(BM_SplineFresh)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SplineReused(benchmark::State& state)
{
    const TArray y = walk(static_cast<std::size_t>(state.range(0)));
    core::SplineResult r;
    core::SplineCoefficients s;
    for (auto _ : state) {
        core::spline(y, r, s);
        benchmark::DoNotOptimize(r.values.data());
        benchmark::DoNotOptimize(r.derivsMax);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1) * core::kSamplesPerInterval);
}
BENCHMARK(BM_SplineReused)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A column near the largest double, which both routines smooth in units of a
// power of two and hold to the doubles when scaling back: the same work as an
// ordinary column plus one multiplication and clamp per result.
TArray nearLargest(std::size_t n)
{
    TArray y = walk(n);
    double m = 0.0;
    for (double v : y)
        m = std::max(m, std::fabs(v));
    for (double& v : y)
        v *= 1.7e308 / m;
    return y;
}

void BM_MnkNearLargestDouble(benchmark::State& state)
{
    const TArray y = nearLargest(static_cast<std::size_t>(state.range(0)));
    core::LsmResult r;
    for (auto _ : state) {
        core::mnk(y, 10, r);
        benchmark::DoNotOptimize(r.values.data());
        benchmark::DoNotOptimize(r.derivsMax);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MnkNearLargestDouble)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_SplineNearLargestDouble(benchmark::State& state)
{
    const TArray y = nearLargest(static_cast<std::size_t>(state.range(0)));
    core::SplineResult r;
    core::SplineCoefficients s;
    for (auto _ : state) {
        core::spline(y, r, s);
        benchmark::DoNotOptimize(r.values.data());
        benchmark::DoNotOptimize(r.derivsMax);
    }
    state.SetItemsProcessed(state.iterations() * (state.range(0) - 1) * core::kSamplesPerInterval);
}
BENCHMARK(BM_SplineNearLargestDouble)->Arg(65535)->Unit(benchmark::kMillisecond);

// Cells as a text file or a workbook gives them: 17 significant digits, some
// with a decimal comma, a few with spaces.
std::vector<std::string> numberTexts(std::size_t n)
{
    const TArray y = walk(n);
    std::vector<std::string> cells;
    cells.reserve(n + 1);
    cells.emplace_back("walk");
    char buf[64];
    for (std::size_t k = 0; k < n; ++k) {
        const auto end = std::to_chars(buf, buf + sizeof buf, y[k], std::chars_format::general, 17).ptr;
        std::string s(buf, end);
        if (k % 3 == 1)
            for (char& c : s)
                if (c == '.')
                    c = ',';
        if (k % 10 == 7)
            s = " " + s + " ";
        cells.push_back(std::move(s));
    }
    return cells;
}

void BM_ReadColumn(benchmark::State& state)
{
    const std::vector<std::string> cells = numberTexts(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        TArray values = core::readColumn(
            [&](std::size_t row) -> const std::string& { return cells[row]; }, cells.size(), cells[0]);
        benchmark::DoNotOptimize(values.data());
        if (values.size() + 1 != cells.size())
            state.SkipWithError("column read short");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadColumn)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
