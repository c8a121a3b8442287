// Comparing runs: the offset of one noisy column against another by
// cross-correlation (FFTW beyond a few million products, direct sums below),
// from a thousand to a million values; the two ways side by side where both
// are affordable; and the difference of two columns at other rates.
#include "core/compare.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Pair {
    std::vector<double> a, b;
};

// A sine of 1 Hz and noise at 100 Hz, the second 0.37 s later.
Pair pairOf(std::size_t n)
{
    std::mt19937 random(1);
    std::normal_distribution<double> gauss(0, 0.1);
    Pair p{std::vector<double>(n), std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 100;
        p.a[i] = std::sin(2 * std::numbers::pi * t) + 0.3 * std::sin(2 * std::numbers::pi * 0.013 * t);
        p.b[i] = std::sin(2 * std::numbers::pi * (t - 0.37)) + 0.3 * std::sin(2 * std::numbers::pi * 0.013 * (t - 0.37)) +
                 gauss(random);
    }
    return p;
}

void FindOffset(benchmark::State& state)
{
    const Pair p = pairOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(core::findOffset({p.a, {}, 100}, {p.b, {}, 100}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FindOffset)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void CrossCorrelation(benchmark::State& state)
{
    const Pair p = pairOf(static_cast<std::size_t>(state.range(0)));
    const bool fft = state.range(1) != 0;
    state.SetLabel(fft ? "FFTW" : "direct sums");
    for (auto _ : state)
        benchmark::DoNotOptimize(core::crossCorrelation(p.a, p.b, fft));
}
BENCHMARK(CrossCorrelation)->Args({2000, 0})->Args({2000, 1})->Args({20000, 0})->Args({20000, 1})->Unit(benchmark::kMillisecond);

void Difference(benchmark::State& state)
{
    const Pair p = pairOf(static_cast<std::size_t>(state.range(0)));
    // b at 40 Hz: interpolated at a's times.
    std::vector<double> slow(p.b.size() * 4 / 10);
    for (std::size_t i = 0; i < slow.size(); ++i)
        slow[i] = p.b[i * 10 / 4];
    for (auto _ : state)
        benchmark::DoNotOptimize(core::difference({p.a, {}, 100}, {slow, {}, 40}, 0.37));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Difference)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
