#include "core/spectrum.h"

#include "core/fftw_planner.h"
#include "core/parallel.h"

#include <fftw3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <utility>

namespace core {

namespace {

constexpr double kPi = std::numbers::pi;

template <class E, std::size_t N>
std::optional<E> fromWord(const std::string_view (&words)[N], std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == word)
            return static_cast<E>(i);
    return std::nullopt;
}

constexpr std::string_view kWindowWords[] = {"rectangular", "hann", "hamming", "blackman", "flattop"};
constexpr std::string_view kScalingWords[] = {"amplitude", "psd", "asd"};
constexpr std::string_view kDetrendWords[] = {"none", "mean", "linear"};
constexpr std::string_view kAveragingWords[] = {"mean", "median"};
static_assert(std::size(kWindowWords) == kSpectrumWindowCount);
static_assert(std::size(kScalingWords) == kSpectrumScalingCount);
static_assert(std::size(kDetrendWords) == kDetrendCount);
static_assert(std::size(kAveragingWords) == kAveragingCount);

// FFTW's planner is not thread-safe: plans are made (and kept, one per
// length) under the process's one planner lock (core/fftw_planner.h); executing a plan on arrays of its own is safe on
// any thread. Buffers come from fftw_malloc, so every one has the alignment
// the plan was made for.
struct FftwBuffer {
    double* real = nullptr;
    fftw_complex* spectrum = nullptr;
    explicit FftwBuffer(std::size_t n)
    {
        real = static_cast<double*>(fftw_malloc(sizeof(double) * std::max<std::size_t>(n, 1)));
        spectrum = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (n / 2 + 1)));
        if (!real || !spectrum) {
            fftw_free(real);
            fftw_free(spectrum);
            throw std::bad_alloc();
        }
    }
    ~FftwBuffer()
    {
        fftw_free(real);
        fftw_free(spectrum);
    }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
};

// Transforms this long are split over the cores by FFTW itself.
constexpr std::size_t kThreadedTransform = std::size_t{1} << 18;

// A plan of a real transform of n samples, out of place (FftwBuffer's two
// arrays) or in place (one array of 2 (n/2 + 1) doubles).
fftw_plan realPlan(std::size_t n, bool inPlace = false)
{
    // Kept for the process's life (never destroyed, so still reachable at
    // exit: the plans are not leaks).
    static auto* const plans = new std::map<std::pair<std::size_t, bool>, fftw_plan>;
    static bool threadsReady = false;
    std::lock_guard<std::mutex> guard(fftwPlannerMutex());
    if (const auto it = plans->find({n, inPlace}); it != plans->end())
        return it->second;
    if (!threadsReady)
        threadsReady = fftw_init_threads() != 0;
    if (threadsReady)
        fftw_plan_with_nthreads(n >= kThreadedTransform ? workerThreads(64, kEveryCore) : 1);
    FftwBuffer scratch(n);
    // FFTW_ESTIMATE leaves the arrays alone and plans at once.
    fftw_plan p = inPlace ? fftw_plan_dft_r2c_1d(static_cast<int>(n), reinterpret_cast<double*>(scratch.spectrum),
                                                 scratch.spectrum, FFTW_ESTIMATE)
                          : fftw_plan_dft_r2c_1d(static_cast<int>(n), scratch.real, scratch.spectrum, FFTW_ESTIMATE);
    // Plans made elsewhere in the process are single-threaded, as before.
    if (threadsReady)
        fftw_plan_with_nthreads(1);
    if (!p)
        throw BadSpectrum("cannot plan a transform of " + std::to_string(n) + " samples");
    plans->emplace(std::pair{n, inPlace}, p);
    return p;
}

// Asks for huge pages under a large array not yet touched: a whole record of
// 10^7 samples takes some 160 MB fresh from the system, and in 4 KB pages
// each is a fault of its own (a third of the time of the spectrum). Nothing
// changes but the pages, and only where the system gives them on request.
void preferHugePages(void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHuge)
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// A vector of n values, in huge pages where it is large.
void sizeLarge(std::vector<double>& v, std::size_t n)
{
    if (v.capacity() < n) {
        v.reserve(n);
        preferHugePages(v.data(), n * sizeof(double));
    }
    v.resize(n);
}

// Loops over [0, n) in a fixed number of chunks, on the worker threads when
// n is long (a whole record): each chunk's part of a sum is kept apart and
// the parts added in order, so the sums do not depend on the threads.
constexpr std::size_t kLongLoop = std::size_t{1} << 16;
constexpr std::size_t kChunks = 64;

template <class Body>
void chunked(std::size_t n, Body&& body)
{
    if (n < kLongLoop) {
        body(std::size_t{0}, n, std::size_t{0});
        return;
    }
    forEachPiece(kChunks, [&](std::size_t c) { body(c * n / kChunks, (c + 1) * n / kChunks, c); });
}

template <class Term>
double chunkedSum(std::size_t n, Term&& term)
{
    double parts[kChunks] = {};
    chunked(n, [&](std::size_t a, std::size_t b, std::size_t c) {
        double sum = 0;
        for (std::size_t i = a; i < b; ++i)
            sum += term(i);
        parts[c] = sum;
    });
    double sum = 0;
    for (double part : parts)
        sum += part;
    return sum;
}

// The mean or the least-squares line of v[0 .. n-1] (value at i: mean +
// slope (i - (n-1)/2)); nothing for Detrend::None.
struct Trend {
    double mean = 0, slope = 0, mid = 0;
    double at(std::size_t i) const { return mean + slope * (static_cast<double>(i) - mid); }
};

Trend trendOf(const double* v, std::size_t n, Detrend d)
{
    Trend t;
    if (d == Detrend::None || n == 0)
        return t;
    t.mean = chunkedSum(n, [v](std::size_t i) { return v[i]; }) / static_cast<double>(n);
    if (d == Detrend::Mean || n < 2)
        return t;
    // Against i - (n-1)/2, centred so the slope is independent of the mean.
    t.mid = 0.5 * static_cast<double>(n - 1);
    const double sxy = chunkedSum(n, [&](std::size_t i) { return (static_cast<double>(i) - t.mid) * (v[i] - t.mean); });
    // sum of (i - mid)^2 over i < n: n (n^2 - 1) / 12.
    const double N = static_cast<double>(n);
    t.slope = sxy / (N * (N * N - 1) / 12);
    return t;
}

std::vector<double> cosineTerms(SpectrumWindow w);

struct Plan {
    std::size_t segment = 0, transform = 0, hop = 0, segments = 0, bins = 0;
    std::vector<double> window;
    double windowSum = 0, windowSquares = 0;
};

Plan makePlan(std::size_t n, double rate, const SpectrumSettings& s, bool wholeByDefault, bool windowVector = true)
{
    if (!(rate > 0) || !std::isfinite(rate))
        throw BadSpectrum("the sample rate must be above 0");
    if (n < 2)
        throw BadSpectrum("a spectrum needs at least two samples");
    if (!(s.overlap >= 0 && s.overlap < 1))
        throw BadSpectrum("the overlap must be at least 0 and below 1");
    Plan p;
    p.segment = s.segment == 0 && wholeByDefault ? n : s.segment;
    if (p.segment < 2)
        throw BadSpectrum("a segment needs at least two samples");
    if (p.segment > n)
        throw BadSpectrum("the segment (" + std::to_string(p.segment) + " samples) is longer than the record (" +
                          std::to_string(n) + " samples)");
    if (p.segment > (std::size_t{1} << 30))
        throw BadSpectrum("a segment of more than 2^30 samples is not taken");
    p.transform = std::max(p.segment, s.padTo);
    if (p.transform > (std::size_t{1} << 31) - 1)
        throw BadSpectrum("the padded length is too long");
    const std::size_t shared =
        std::min(p.segment - 1, static_cast<std::size_t>(std::floor(s.overlap * static_cast<double>(p.segment))));
    p.hop = p.segment - shared;
    p.segments = (n - p.segment) / p.hop + 1;
    p.bins = p.transform / 2 + 1;
    if (windowVector) {
        p.window = windowCoefficients(s.window, p.segment);
        p.windowSum = chunkedSum(p.segment, [&](std::size_t i) { return p.window[i]; });
        p.windowSquares = chunkedSum(p.segment, [&](std::size_t i) { return p.window[i] * p.window[i]; });
    } else {
        // A periodic sum of cosines over whole periods: sum w = n a0 and
        // sum w^2 = n (a0^2 + sum a_k^2 / 2) (k < n/2).
        const std::vector<double> a = cosineTerms(s.window);
        double squares = a[0] * a[0];
        for (std::size_t k = 1; k < a.size(); ++k)
            squares += 0.5 * a[k] * a[k];
        p.windowSum = static_cast<double>(p.segment) * a[0];
        p.windowSquares = static_cast<double>(p.segment) * squares;
    }
    return p;
}

// Scales |X|^2 of bin j to the value wanted (before a square root for
// amplitude and ASD): one-sided, the bins other than 0 and Nyquist doubled.
double powerScale(const Plan& p, double rate, SpectrumScaling scaling, std::size_t j)
{
    const bool single = j == 0 || (p.transform % 2 == 0 && j == p.transform / 2);
    const double sides = single ? 1.0 : 2.0;
    if (scaling == SpectrumScaling::Amplitude)
        // (2|X|/sum w)^2: a sine's amplitude squared at its bin.
        return sides * sides / (p.windowSum * p.windowSum);
    return sides / (rate * p.windowSquares);
}

// |X_j|^2 of segment k of x, windowed, detrended and padded, into power[0 ..
// bins); the transform alone (in buf) when power is null.
void segmentPower(std::span<const double> x, const Plan& p, Detrend d, std::size_t k, FftwBuffer& buf,
                  fftw_plan plan, double* power)
{
    const double* from = x.data() + k * p.hop;
    const Trend trend = trendOf(from, p.segment, d);
    // Less the trend, windowed, padded, in one pass.
    chunked(p.transform, [&](std::size_t a, std::size_t b, std::size_t) {
        const std::size_t end = std::min(b, p.segment);
        for (std::size_t i = a; i < end; ++i)
            buf.real[i] = (from[i] - trend.at(i)) * p.window[i];
        for (std::size_t i = std::max(a, p.segment); i < b; ++i)
            buf.real[i] = 0;
    });
    fftw_execute_dft_r2c(plan, buf.real, buf.spectrum);
    if (!power)
        return;
    chunked(p.bins, [&](std::size_t a, std::size_t b, std::size_t) {
        for (std::size_t j = a; j < b; ++j)
            power[j] = buf.spectrum[j][0] * buf.spectrum[j][0] + buf.spectrum[j][1] * buf.spectrum[j][1];
    });
}

double finish(double power, SpectrumScaling s)
{
    return s == SpectrumScaling::Psd ? power : std::sqrt(power);
}

// The median of n values' bias against the mean for exponentially
// distributed powers (as Welch's median averaging corrects it).
double medianBias(std::size_t n)
{
    double b = 0;
    for (std::size_t i = 1; i <= n; ++i)
        b += (i % 2 ? 1.0 : -1.0) / static_cast<double>(i);
    return b;
}

// The cosines a window is the sum of: w[n] = sum_k (-1)^k a_k cos(2 pi k n / N).
std::vector<double> cosineTerms(SpectrumWindow w)
{
    switch (w) {
    case SpectrumWindow::Rectangular:
        return {1.0};
    case SpectrumWindow::Hann:
        return {0.5, 0.5};
    case SpectrumWindow::Hamming:
        return {0.54, 0.46};
    case SpectrumWindow::Blackman:
        return {0.42, 0.5, 0.08};
    case SpectrumWindow::FlatTop:
        return {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    }
    return {1.0};
}

// |W(d)| / W(0): the response of a window of n samples d bins (of a
// transform of m) off its centre, relative to its peak. In closed form, the
// window's cosines each a pair of shifted Dirichlet kernels, so its cost does
// not grow with the segment.
double windowResponse(SpectrumWindow w, std::size_t n, std::size_t m, double d)
{
    const double N = static_cast<double>(n);
    // D(v) = sum_{i<n} e^(-2 pi i v i) = e^(-i pi v (n-1)) sin(pi v n) / sin(pi v).
    auto dirichlet = [&](double v) {
        const double s = std::sin(kPi * v);
        const double magnitude = std::abs(s) < 1e-300 ? N : std::sin(kPi * v * N) / s;
        return std::polar(magnitude, -kPi * v * (N - 1));
    };
    const std::vector<double> a = cosineTerms(w);
    const double v = d / static_cast<double>(m);
    std::complex<double> sum = 0;
    double sign = 1;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double shift = static_cast<double>(k) / N;
        sum += k == 0 ? a[0] * dirichlet(v) : sign * a[k] * 0.5 * (dirichlet(v - shift) + dirichlet(v + shift));
        sign = -sign;
    }
    double peak = a[0] * N;
    return peak > 0 ? std::abs(sum) / peak : 1.0;
}

// Where between bins a sine lies whose largest bin is j: the fraction d
// (-0.5 .. 0.5) of a bin at which the window's response gives the ratio of
// j's larger neighbour to j, found by bisection (the ratio grows with d).
double peakOffset(const std::vector<double>& v, bool power, SpectrumWindow window, std::size_t segment,
                  std::size_t transform, std::size_t j)
{
    auto magnitude = [&](std::size_t i) { return power ? std::sqrt(std::max(v[i], 0.0)) : v[i]; };
    if (!(magnitude(j) > 0))
        return 0;
    const bool right = magnitude(j + 1) >= magnitude(j - 1);
    const double ratio = std::min(1.0, magnitude(right ? j + 1 : j - 1) / magnitude(j));
    double lo = 0, hi = 0.5;
    for (int it = 0; it < 50; ++it) {
        const double d = 0.5 * (lo + hi);
        const double r = windowResponse(window, segment, transform, 1 - d) / windowResponse(window, segment, transform, d);
        (r < ratio ? lo : hi) = d;
    }
    const double d = 0.5 * (lo + hi);
    return right ? d : -d;
}

}  // namespace

std::string_view spectrumWindowWord(SpectrumWindow w) { return kWindowWords[static_cast<int>(w)]; }
std::string_view spectrumScalingWord(SpectrumScaling s) { return kScalingWords[static_cast<int>(s)]; }
std::string_view detrendWord(Detrend d) { return kDetrendWords[static_cast<int>(d)]; }
std::string_view averagingWord(Averaging a) { return kAveragingWords[static_cast<int>(a)]; }
std::optional<SpectrumWindow> spectrumWindowFromWord(std::string_view w)
{
    return fromWord<SpectrumWindow>(kWindowWords, w);
}
std::optional<SpectrumScaling> spectrumScalingFromWord(std::string_view w)
{
    return fromWord<SpectrumScaling>(kScalingWords, w);
}
std::optional<Detrend> detrendFromWord(std::string_view w) { return fromWord<Detrend>(kDetrendWords, w); }
std::optional<Averaging> averagingFromWord(std::string_view w) { return fromWord<Averaging>(kAveragingWords, w); }

std::vector<double> windowCoefficients(SpectrumWindow w, std::size_t n)
{
    std::vector<double> c(n, 1.0);
    // Periodic windows (the period is n), as spectral estimators use them.
    // One cosine a sample, on the first half (a periodic window is
    // symmetric about n/2); cos(kx) from cos(x) by Chebyshev's recurrence.
    auto cosines = [&](std::initializer_list<double> a) {
        const std::vector<double> terms(a);
        const std::size_t half = n / 2 + 1;
        chunked(half, [&](std::size_t from, std::size_t to, std::size_t) {
            for (std::size_t i = from; i < to; ++i) {
                const double c1 = std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n));
                double previous = 1, current = c1, v = terms[0], sign = -1;
                for (std::size_t k = 1; k < terms.size(); ++k) {
                    v += sign * terms[k] * current;
                    const double next = 2 * c1 * current - previous;
                    previous = current;
                    current = next;
                    sign = -sign;
                }
                c[i] = v;
                if (i > 0 && n - i >= half)
                    c[n - i] = v;
            }
        });
    };
    switch (w) {
    case SpectrumWindow::Rectangular:
        break;
    case SpectrumWindow::Hann:
        cosines({0.5, 0.5});
        break;
    case SpectrumWindow::Hamming:
        cosines({0.54, 0.46});
        break;
    case SpectrumWindow::Blackman:
        cosines({0.42, 0.5, 0.08});
        break;
    case SpectrumWindow::FlatTop:
        cosines({0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368});
        break;
    }
    return c;
}

namespace {

// The whole record as one segment, in as few passes and as little memory as
// it takes: the window made as the samples are put in, the transform in
// place, the values straight from it.
Spectrum wholeRecord(std::span<const double> x, double rate, const SpectrumSettings& settings, Spectrum s)
{
    const Plan p = makePlan(x.size(), rate, settings, true, false);
    const fftw_plan plan = realPlan(p.transform, true);
    const std::size_t bins = p.bins;
    struct Buffer {
        fftw_complex* data;
        ~Buffer() { fftw_free(data); }
    } buffer{static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins))};
    if (!buffer.data)
        throw std::bad_alloc();
    preferHugePages(buffer.data, sizeof(fftw_complex) * bins);
    double* real = reinterpret_cast<double*>(buffer.data);
    const Trend trend = trendOf(x.data(), p.segment, settings.detrend);
    const std::vector<double> a = cosineTerms(settings.window);
    const double N = static_cast<double>(p.segment);
    // cos(2 pi i / N) as cos(q + r) = cos q cos r - sin q sin r, q the angle
    // of i's block of kCosineBlock samples and r its place in the block: two
    // products a sample instead of a cosine (as close as the cosine itself).
    constexpr std::size_t kCosineBlock = 256;
    std::vector<double> blockCos, blockSin;
    if (a.size() > 1) {
        blockCos.resize(kCosineBlock);
        blockSin.resize(kCosineBlock);
        for (std::size_t r = 0; r < kCosineBlock; ++r) {
            blockCos[r] = std::cos(2 * kPi * static_cast<double>(r) / N);
            blockSin[r] = std::sin(2 * kPi * static_cast<double>(r) / N);
        }
    }
    chunked(2 * bins, [&](std::size_t from, std::size_t to, std::size_t) {
        const std::size_t end = std::min(to, p.segment);
        if (a.size() == 1) {
            for (std::size_t i = from; i < end; ++i)
                real[i] = (x[i] - trend.at(i)) * a[0];
        } else {
            for (std::size_t i = from; i < end;) {
                const std::size_t block = i / kCosineBlock * kCosineBlock;
                const double q = 2 * kPi * static_cast<double>(block) / N;
                const double cq = std::cos(q), sq = std::sin(q);
                const std::size_t stop = std::min(end, block + kCosineBlock);
                for (; i < stop; ++i) {
                    const double c1 = cq * blockCos[i - block] - sq * blockSin[i - block];
                    double w = a[0], previous = 1, current = c1, sign = -1;
                    for (std::size_t k = 1; k < a.size(); ++k) {
                        w += sign * a[k] * current;
                        const double next = 2 * c1 * current - previous;
                        previous = current;
                        current = next;
                        sign = -sign;
                    }
                    real[i] = (x[i] - trend.at(i)) * w;
                }
            }
        }
        for (std::size_t i = std::max(from, p.segment); i < to; ++i)
            real[i] = 0;
    });
    fftw_execute_dft_r2c(plan, real, buffer.data);
    s.segment = p.segment;
    s.transform = p.transform;
    s.segments = 1;
    sizeLarge(s.frequency, bins);
    sizeLarge(s.value, bins);
    // The scale of the bins between 0 and Nyquist, taken once; the two ends
    // by their own.
    const double inner = powerScale(p, rate, settings.scaling, 1);
    const bool psd = settings.scaling == SpectrumScaling::Psd;
    chunked(bins, [&](std::size_t from, std::size_t to, std::size_t) {
        for (std::size_t j = from; j < to; ++j) {
            s.frequency[j] = static_cast<double>(j) * rate / static_cast<double>(p.transform);
            const double re = buffer.data[j][0], im = buffer.data[j][1];
            const double power = (re * re + im * im) * inner;
            s.value[j] = psd ? power : std::sqrt(power);
        }
    });
    for (std::size_t j : {std::size_t{0}, bins - 1}) {
        const double re = buffer.data[j][0], im = buffer.data[j][1];
        s.value[j] = finish((re * re + im * im) * powerScale(p, rate, settings.scaling, j), settings.scaling);
    }
    return s;
}

}  // namespace

Spectrum spectrum(std::span<const double> x, double rate, const SpectrumSettings& settings)
{
    {
        Spectrum s;
        s.rate = rate;
        s.settings = settings;
        if (settings.segment == 0 || settings.segment == x.size())
            return wholeRecord(x, rate, settings, std::move(s));
    }
    const Plan p = makePlan(x.size(), rate, settings, true);
    const fftw_plan plan = realPlan(p.transform);
    Spectrum s;
    s.segment = p.segment;
    s.transform = p.transform;
    s.segments = p.segments;
    s.rate = rate;
    s.settings = settings;
    s.frequency.resize(p.bins);
    chunked(p.bins, [&](std::size_t a, std::size_t b, std::size_t) {
        for (std::size_t j = a; j < b; ++j)
            s.frequency[j] = static_cast<double>(j) * rate / static_cast<double>(p.transform);
    });

    std::vector<double> power(p.bins, 0.0);
    if (settings.averaging == Averaging::Median && p.segments > 1) {
        // Every segment's powers, then the median of each bin.
        std::vector<double> all(p.segments * p.bins);
        forEachPiece(p.segments, [&](std::size_t k) {
            FftwBuffer buf(p.transform);
            segmentPower(x, p, settings.detrend, k, buf, plan, all.data() + k * p.bins);
        });
        const double bias = medianBias(p.segments);
        forEachPiece(64, [&](std::size_t piece) {
            std::vector<double> column(p.segments);
            for (std::size_t j = piece; j < p.bins; j += 64) {
                for (std::size_t k = 0; k < p.segments; ++k)
                    column[k] = all[k * p.bins + j];
                const std::size_t mid = p.segments / 2;
                std::nth_element(column.begin(), column.begin() + mid, column.end());
                double m = column[mid];
                if (p.segments % 2 == 0)
                    m = 0.5 * (m + *std::max_element(column.begin(), column.begin() + mid));
                power[j] = m / bias;
            }
        });
    } else {
        // Segments in a fixed number of runs, each summed in order, the runs
        // added in order: the same sums on any number of threads.
        const std::size_t runs = std::min<std::size_t>(p.segments, 64);
        if (runs == 1) {
            // One segment: its own loops go over the cores, the values made
            // straight from its transform.
            FftwBuffer buf(p.transform);
            segmentPower(x, p, settings.detrend, 0, buf, plan, nullptr);
            s.value.resize(p.bins);
            chunked(p.bins, [&](std::size_t a, std::size_t b, std::size_t) {
                for (std::size_t j = a; j < b; ++j) {
                    const double re = buf.spectrum[j][0], im = buf.spectrum[j][1];
                    s.value[j] = finish((re * re + im * im) * powerScale(p, rate, settings.scaling, j), settings.scaling);
                }
            });
            return s;
        } else {
            std::vector<std::vector<double>> sums(runs);
            forEachPiece(runs, [&](std::size_t r) {
                FftwBuffer buf(p.transform);
                std::vector<double> one(p.bins);
                sums[r].assign(p.bins, 0.0);
                for (std::size_t k = r * p.segments / runs; k < (r + 1) * p.segments / runs; ++k) {
                    segmentPower(x, p, settings.detrend, k, buf, plan, one.data());
                    for (std::size_t j = 0; j < p.bins; ++j)
                        sums[r][j] += one[j];
                }
            });
            for (const std::vector<double>& run : sums)
                for (std::size_t j = 0; j < p.bins; ++j)
                    power[j] += run[j];
            for (double& v : power)
                v /= static_cast<double>(p.segments);
        }
    }
    s.value.resize(p.bins);
    chunked(p.bins, [&](std::size_t a, std::size_t b, std::size_t) {
        for (std::size_t j = a; j < b; ++j)
            s.value[j] = finish(power[j] * powerScale(p, rate, settings.scaling, j), settings.scaling);
    });
    return s;
}

std::vector<SpectrumPeak> spectrumPeaks(const Spectrum& s, std::size_t count)
{
    std::vector<SpectrumPeak> peaks;
    const std::vector<double>& v = s.value;
    if (v.size() < 3 || count == 0)
        return peaks;
    const bool power = s.settings.scaling == SpectrumScaling::Psd;
    const double binWidth = s.rate / static_cast<double>(s.transform);
    std::vector<std::size_t> maxima;
    for (std::size_t j = 1; j + 1 < v.size(); ++j)
        if (v[j] > v[j - 1] && v[j] >= v[j + 1])
            maxima.push_back(j);
    // The count largest (ties to the lower bin), in order.
    auto larger = [&](std::size_t a, std::size_t b) { return v[a] > v[b] || (v[a] == v[b] && a < b); };
    if (maxima.size() > count) {
        std::nth_element(maxima.begin(), maxima.begin() + static_cast<std::ptrdiff_t>(count), maxima.end(), larger);
        maxima.resize(count);
    }
    std::sort(maxima.begin(), maxima.end(), larger);
    for (std::size_t j : maxima) {
        const double d = peakOffset(v, power, s.settings.window, s.segment, s.transform, j);
        // The bin's own value less the window's response where the sine
        // lies: what the sine reads at its own frequency.
        const double response = windowResponse(s.settings.window, s.segment, s.transform, d);
        const double value = power ? v[j] / (response * response) : v[j] / response;
        peaks.push_back({(static_cast<double>(j) + d) * binWidth, value, j});
    }
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const SpectrumPeak& a, const SpectrumPeak& b) { return a.value > b.value; });
    return peaks;
}

double Spectrogram::ridgeAt(double t) const
{
    if (time.empty())
        return std::nan("");
    if (t <= time.front())
        return ridge.front();
    if (t >= time.back())
        return ridge.back();
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(time.begin(), time.end(), t) - time.begin());
    const double u = (t - time[k - 1]) / (time[k] - time[k - 1]);
    return ridge[k - 1] + u * (ridge[k] - ridge[k - 1]);
}

Spectrogram spectrogram(std::span<const double> x, double rate, const SpectrumSettings& settings)
{
    if (settings.segment == 0)
        throw BadSpectrum("a spectrogram needs a segment length");
    const Plan p = makePlan(x.size(), rate, settings, false);
    const fftw_plan plan = realPlan(p.transform);
    Spectrogram g;
    g.segment = p.segment;
    g.transform = p.transform;
    g.rate = rate;
    g.frequency.resize(p.bins);
    for (std::size_t j = 0; j < p.bins; ++j)
        g.frequency[j] = static_cast<double>(j) * rate / static_cast<double>(p.transform);
    g.time.resize(p.segments);
    g.ridge.resize(p.segments);
    g.value.resize(p.segments * p.bins);
    std::vector<double> scale(p.bins);
    for (std::size_t j = 0; j < p.bins; ++j)
        scale[j] = powerScale(p, rate, settings.scaling, j);
    const bool power = settings.scaling == SpectrumScaling::Psd;
    const double binWidth = rate / static_cast<double>(p.transform);
    const std::size_t runs = std::min<std::size_t>(p.segments, 256);
    forEachPiece(runs, [&](std::size_t r) {
        FftwBuffer buf(p.transform);
        std::vector<double> one(p.bins);
        for (std::size_t k = r * p.segments / runs; k < (r + 1) * p.segments / runs; ++k) {
            segmentPower(x, p, settings.detrend, k, buf, plan, one.data());
            float* row = g.value.data() + k * p.bins;
            for (std::size_t j = 0; j < p.bins; ++j) {
                one[j] = finish(one[j] * scale[j], settings.scaling);
                row[j] = static_cast<float>(one[j]);
            }
            g.time[k] = (static_cast<double>(k * p.hop) + 0.5 * static_cast<double>(p.segment - 1)) / rate;
            // The ridge: the largest bin above 0, interpolated.
            std::size_t best = 1;
            for (std::size_t j = 2; j + 1 < p.bins; ++j)
                if (one[j] > one[best])
                    best = j;
            double f = static_cast<double>(best);
            if (best + 1 < p.bins)
                f += peakOffset(one, power, settings.window, p.segment, p.transform, best);
            g.ridge[k] = f * binWidth;
        }
    });
    return g;
}

std::vector<double> resampleEven(std::span<const double> times, std::span<const double> values, double* step)
{
    const std::size_t n = std::min(times.size(), values.size());
    if (n < 2)
        throw BadSpectrum("resampling needs at least two samples");
    std::vector<double> steps(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        steps[i] = times[i + 1] - times[i];
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    const double h = steps[steps.size() / 2];
    if (!(h > 0))
        throw BadSpectrum("the times do not increase");
    const std::size_t m = static_cast<std::size_t>(std::floor((times[n - 1] - times[0]) / h + 1e-9)) + 1;
    std::vector<double> out(m);
    std::size_t i = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const double t = times[0] + static_cast<double>(k) * h;
        while (i + 2 < n && times[i + 1] < t)
            ++i;
        const double u = std::clamp((t - times[i]) / (times[i + 1] - times[i]), 0.0, 1.0);
        out[k] = values[i] + u * (values[i + 1] - values[i]);
    }
    if (step)
        *step = h;
    return out;
}

std::string spectrumUnit(SpectrumScaling s, std::string_view unit)
{
    const bool slash = unit.find('/') != std::string_view::npos;
    const std::string u = slash ? "(" + std::string(unit) + ")" : std::string(unit);
    switch (s) {
    case SpectrumScaling::Amplitude:
        return unit.empty() ? std::string("1") : std::string(unit);
    case SpectrumScaling::Psd:
        return unit.empty() ? std::string("1/Hz") : u + "^2/Hz";
    case SpectrumScaling::Asd:
        return unit.empty() ? std::string("1/sqrt(Hz)") : u + "/sqrt(Hz)";
    }
    return {};
}

}  // namespace core
