// Every smoother of the list on a million samples taken at their own times
// (4 ms steps with +-15 % jitter) beside the same samples evenly spaced, in
// the same run: the target is at most twice the evenly spaced time. Each
// uneven row says even_ms (the evenly spaced case, best of three, timed just
// before) and uneven_over_even (its time over that). The evenly spaced
// smoothers run on one thread; uneven ones that split their work over the
// worker threads (Savitzky-Golay, the smoothing spline with a fixed lambda)
// also say one_thread_over_even, their time on a single thread over the
// evenly spaced time, to compare like with like.
#include "core/smoother_list.h"
#include "core/parallel.h"
#include "core/smoothers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

namespace {

constexpr std::size_t kSamples = 1000000;

// A noisy sine of three periods and its jittered times.
struct Record {
    TArray y, t;
};

const Record& record()
{
    static const Record r = [] {
        Record r;
        std::mt19937 gen(28);
        std::normal_distribution<double> noise(0.0, 0.1);
        std::uniform_real_distribution<double> jitter(-0.15, 0.15);
        r.y.resize(kSamples);
        r.t.resize(kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) {
            r.t[i] = 0.004 * (static_cast<double>(i) + jitter(gen));
            r.y[i] = std::sin(2.0 * M_PI * 3.0 * static_cast<double>(i) / kSamples) + noise(gen);
        }
        return r;
    }();
    return r;
}

struct Case {
    core::Method method;
    core::SmootherSettings settings;
};

Case caseOf(int index)
{
    core::SmootherSettings s;
    switch (index) {
    case 0: s.degree = 7; return {core::Method::Lsm, s};
    case 1: return {core::Method::Spline, s};
    case 2: s.lambda = 1e15; return {core::Method::SmoothingSpline, s};
    case 3: s.lambda.reset(); return {core::Method::SmoothingSpline, s};
    case 4: s.window = 21; s.order = 3; return {core::Method::Savgol, s};
    default: s.window = 51; s.order = 3; return {core::Method::Savgol, s};
    }
}

const char* const kNames[] = {"lsm-7", "spline", "smoothing-spline-1e15", "smoothing-spline-gcv", "savgol-21-3",
                              "savgol-51-3"};

struct Outputs {
    core::LsmResult samples;
    core::SplineResult intervals;
    core::SplineCoefficients coefficients;
    core::SmoothingOutput out{&samples, &intervals, &coefficients};
};

void run(const Case& c, std::span<const double> t, Outputs& o)
{
    core::smoother(c.method).smoothOn(record().y, t, c.settings, o.out);
}

double bestSeconds(const Case& c, std::span<const double> t, Outputs& o, int runs)
{
    double best = 1e300;
    for (int k = 0; k < runs; ++k) {
        const auto start = std::chrono::steady_clock::now();
        run(c, t, o);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_Even(benchmark::State& state)
{
    const Case c = caseOf(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    Outputs o;
    for (auto _ : state) {
        run(c, {}, o);
        benchmark::DoNotOptimize(o.samples.values.data());
        benchmark::DoNotOptimize(o.intervals.values.data());
    }
}

void BM_Uneven(benchmark::State& state)
{
    const Case c = caseOf(static_cast<int>(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    Outputs o;
    const double even = bestSeconds(c, {}, o, 3);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run(c, record().t, o);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(o.samples.values.data());
        benchmark::DoNotOptimize(o.intervals.values.data());
    }
    state.counters["even_ms"] = even * 1e3;
    state.counters["uneven_over_even"] = total / static_cast<double>(state.iterations()) / even;
    core::setWorkerThreads(1);
    state.counters["one_thread_over_even"] = bestSeconds(c, record().t, o, 3) / even;
    core::setWorkerThreads(0);
}

}  // namespace

BENCHMARK(BM_Even)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Uneven)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
