// The smoothers on a million samples (a noisy sine of three periods; the
// targets: smoothing spline at a fixed lambda under 0.2 s, with GCV under 2 s,
// Savitzky-Golay of window 51 under 50 ms), and beside SciPy's on the same
// column in the same run: make_smoothing_spline at a fixed lambda and with its
// GCV, savgol_filter (value and derivative, window 51, order 3), each timed by
// bench/scipy_smoothers.py once per size. Counters: peer_s (SciPy's seconds)
// and peer_ratio (SciPy's time over ours). Without python3-scipy the rows say
// so and have ours only.
#include "bench_support.h"
#include "core/smoothers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr double kLambda = 1e15;  // near GCV's choice on the million samples
constexpr int kWindow = 51, kOrder = 3;

// A noisy sine of three periods over n samples.
const TArray& column(std::size_t n)
{
    static std::map<std::size_t, TArray> columns;
    TArray& y = columns[n];
    if (y.empty()) {
        std::mt19937 gen(1);
        std::normal_distribution<double> noise(0.0, 0.1);
        y.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = std::sin(2.0 * M_PI * 3.0 * static_cast<double>(i) / static_cast<double>(n)) + noise(gen);
    }
    return y;
}

// SciPy's seconds for one measurement (fixed, gcv, savgol) on column(n), or
// -1 when it cannot be run.
double peer(const std::string& what, std::size_t n, double lambdaValue = kLambda)
{
    static std::map<std::pair<std::string, std::size_t>, double> times;
    const auto key = std::make_pair(what, n);
    if (const auto it = times.find(key); it != times.end())
        return it->second;
    double seconds = -1.0;
    const std::string file = bench::folder().filePath("column.bin").toStdString();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(column(n).data(), sizeof(double), n, f);
        std::fclose(f);
        char lambda[32];
        std::snprintf(lambda, sizeof lambda, "%.17g", lambdaValue);
        const std::string command = bench::peers::python3 + " " QVX_BENCH_DIR "/scipy_smoothers.py " + file + " " + lambda +
                                    " " + std::to_string(kWindow) + " " + std::to_string(kOrder) + " " + what +
                                    " 2>/dev/null";
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char name[64];
            if (std::fscanf(p, "%63s %lf", name, &seconds) != 2)
                seconds = -1.0;
            pclose(p);
        }
    }
    times[key] = seconds;
    return seconds;
}

// peer_s: SciPy's seconds on the same column; peer_ratio: SciPy's time over
// ours (a rate counter: peer seconds times iterations over our seconds).
void reportPeer(benchmark::State& state, const std::string& what, std::size_t n, std::size_t peerLimit,
                double lambda = kLambda)
{
    if (n > peerLimit)
        return;
    if (!bench::peers::python("numpy, scipy")) {
        bench::peers::missing(state, "SciPy", "python3-scipy");
        return;
    }
    const double seconds = peer(what, n, lambda);
    state.counters["peer_s"] = seconds;
    if (seconds > 0)
        state.counters["peer_ratio"] =
            benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// SciPy's smoothing spline takes about 0.8 s on 1e5 values and its GCV 5 s
// on 1e4 (11 s on 3e4); at a million values it runs for many minutes, so the
// side by side runs stop there.
constexpr std::size_t kPeerFixedLimit = 100000, kPeerGcvLimit = 10000, kPeerSavgolLimit = 1000000;

void BM_SmoothingSplineFixedLambda(benchmark::State& state)
{
    // range(1): log10 lambda. 1e15 settles after some 10^5 knots; 1e24 never
    // does on a million (the slowest case: every knot is rotated in full).
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const double lambda = std::pow(10.0, static_cast<double>(state.range(1)));
    const TArray& y = column(n);
    core::LsmResult r;
    for (auto _ : state) {
        core::smoothingSpline(y, lambda, r);
        benchmark::DoNotOptimize(r.values.data());
    }
    reportPeer(state, "fixed", n, kPeerFixedLimit, lambda);
}

void BM_SmoothingSplineGcv(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const TArray& y = column(n);
    core::LsmResult r;
    double lambda = 0;
    for (auto _ : state) {
        lambda = core::smoothingSpline(y, std::nullopt, r);
        benchmark::DoNotOptimize(r.values.data());
    }
    state.counters["lambda"] = lambda;
    reportPeer(state, "gcv", n, kPeerGcvLimit);
}

void BM_SavitzkyGolay51(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const TArray& y = column(n);
    core::LsmResult r;
    for (auto _ : state) {
        core::savgol(y, kWindow, kOrder, r);
        benchmark::DoNotOptimize(r.values.data());
    }
    reportPeer(state, "savgol", n, kPeerSavgolLimit);
}

}  // namespace

BENCHMARK(BM_SmoothingSplineFixedLambda)
    ->Args({100000, 15})
    ->Args({1000000, 15})
    ->Args({1000000, 24})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmoothingSplineGcv)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavitzkyGolay51)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
