// Spectra and the damping fit at 10^6 and 10^7 samples, beside numpy and
// SciPy on the same signal in the same run (bench/scipy_spectrum.py): the
// amplitude spectrum of the whole record (Hann) against numpy.fft.rfft of the
// windowed record, Welch's density (1,024-sample Hann segments, 50 %) against
// scipy.signal.welch, and the damped-sine fit with a constant baseline against
// scipy.optimize.curve_fit of the same model; and the spectrogram the view
// makes of 10^7 samples. Counters: peer_s (the peer's seconds) and peer_ratio
// (the peer's time over ours). Without python3-scipy the rows say so.
#include "bench_support.h"
#include "core/damping.h"
#include "core/spectrum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <utility>

namespace {

constexpr double kRate = 1000;

// A free decay of 37.3 Hz (zeta 0.002) over an offset, in noise.
const std::vector<double>& signal(std::size_t n)
{
    static std::map<std::size_t, std::vector<double>> generated;
    std::vector<double>& x = generated[n];
    if (x.empty()) {
        std::mt19937_64 gen(7);
        std::normal_distribution<double> noise(0.0, 0.05);
        x.resize(n);
        const double duration = static_cast<double>(n) / kRate;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            x[i] = 1.5 * std::exp(-4.0 * t / duration) * std::cos(2 * std::numbers::pi * 37.3 * t + 0.3) + 0.2 +
                   noise(gen);
        }
    }
    return x;
}

double peer(const std::string& what, std::size_t n)
{
    static std::map<std::pair<std::string, std::size_t>, double> times;
    const auto key = std::make_pair(what, n);
    if (const auto it = times.find(key); it != times.end())
        return it->second;
    double seconds = -1.0;
    const std::string file = bench::folder().filePath("signal.bin").toStdString();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(signal(n).data(), sizeof(double), n, f);
        std::fclose(f);
        const std::string command = bench::peers::python3 + " " QVX_BENCH_DIR "/scipy_spectrum.py " + file + " " +
                                    std::to_string(kRate) + " " + what + " 2>/dev/null";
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

void reportPeer(benchmark::State& state, const std::string& what, std::size_t n)
{
    if (!bench::peers::python("numpy, scipy")) {
        bench::peers::missing(state, "SciPy", "python3-scipy");
        return;
    }
    const double seconds = peer(what, n);
    state.counters["peer_s"] = seconds;
    if (seconds > 0)
        state.counters["peer_ratio"] =
            benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AmplitudeSpectrum(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double>& x = signal(n);
    core::SpectrumSettings s;
    for (auto _ : state) {
        core::Spectrum sp = core::spectrum(x, kRate, s);
        benchmark::DoNotOptimize(sp.value.data());
    }
    reportPeer(state, "fft", n);
}

void BM_Welch(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double>& x = signal(n);
    core::SpectrumSettings s;
    s.scaling = core::SpectrumScaling::Psd;
    s.segment = 1024;
    for (auto _ : state) {
        core::Spectrum sp = core::spectrum(x, kRate, s);
        benchmark::DoNotOptimize(sp.value.data());
    }
    reportPeer(state, "welch", n);
}

void BM_DampingFit(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double>& x = signal(n);
    double zeta = 0;
    for (auto _ : state) {
        const core::DampingFit f = core::fitDamping(x, kRate, core::DampingBaseline::Constant);
        zeta = f.zeta.value;
    }
    state.counters["zeta"] = zeta;
    reportPeer(state, "fit", n);
}

// What the view computes for a spectrogram of 10^7 samples (1,024-sample
// frames, 50 %), aside from the window.
void BM_Spectrogram(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double>& x = signal(n);
    core::SpectrumSettings s;
    s.segment = 1024;
    for (auto _ : state) {
        core::Spectrogram g = core::spectrogram(x, kRate, s);
        benchmark::DoNotOptimize(g.value.data());
    }
}

}  // namespace

BENCHMARK(BM_AmplitudeSpectrum)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Welch)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DampingFit)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Spectrogram)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
