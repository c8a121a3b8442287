// Spectra, Welch's densities, peaks, spectrograms and the damping fit on
// generated signals whose parameters are the answers.
#include "core/damping.h"
#include "core/parallel.h"
#include "core/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> noise(std::size_t n, double sigma, unsigned seed)
{
    std::mt19937_64 g(seed);
    std::normal_distribution<double> d(0.0, sigma);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(g);
    return v;
}

// The two sines of the peak check: 3.37 Hz of amplitude 1, 11 Hz of 0.2,
// noise of sigma 0.1, 1,000 samples at 100 Hz.
std::vector<double> twoSines(unsigned seed)
{
    std::vector<double> x = noise(1000, 0.1, seed);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / 100.0;
        x[i] += std::sin(2 * kPi * 3.37 * t) + 0.2 * std::sin(2 * kPi * 11 * t + 0.4);
    }
    return x;
}

TEST(Spectrum, TwoSinesInNoiseReadTheirFrequenciesAndAmplitudes)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        core::SpectrumSettings s;
        s.window = core::SpectrumWindow::Hann;
        const core::Spectrum sp = core::spectrum(twoSines(seed), 100.0, s);
        const std::vector<core::SpectrumPeak> p = core::spectrumPeaks(sp, 2);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0].frequency, 3.370, 0.010);
        EXPECT_NEAR(p[1].frequency, 11.00, 0.01);
        EXPECT_NEAR(p[0].value, 1.00, 0.03);
        EXPECT_NEAR(p[1].value, 0.20, 0.20 * 0.05);
    }
}

// Without the window's correction a sine between bins reads low (Hann: up
// to 15 %); every window reads a sine's amplitude wherever it lies.
TEST(Spectrum, EveryWindowReadsASineBetweenBins)
{
    const struct {
        core::SpectrumWindow window;
        double frequencyTolerance;  // Hz, bins of 0.1 Hz
    } cases[] = {
        {core::SpectrumWindow::Rectangular, 0.03},
        {core::SpectrumWindow::Hann, 0.01},
        {core::SpectrumWindow::Hamming, 0.01},
        {core::SpectrumWindow::Blackman, 0.01},
        {core::SpectrumWindow::FlatTop, 0.03},
    };
    for (const auto& c : cases)
        for (double f : {5.0, 5.02, 5.05, 5.08}) {
            SCOPED_TRACE(std::string(core::spectrumWindowWord(c.window)) + " " + std::to_string(f));
            std::vector<double> x(1000);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = 2.5 * std::cos(2 * kPi * f * static_cast<double>(i) / 100.0 + 1.0);
            core::SpectrumSettings s;
            s.window = c.window;
            const std::vector<core::SpectrumPeak> p = core::spectrumPeaks(core::spectrum(x, 100.0, s), 1);
            ASSERT_EQ(p.size(), 1u);
            EXPECT_NEAR(p[0].frequency, f, c.frequencyTolerance);
            EXPECT_NEAR(p[0].value, 2.5, 2.5 * 0.01);
        }
}

// The bins against a plain DFT of the windowed record: the transform and its
// one-sided amplitude scaling (2|X|/sum w, DC and Nyquist single).
TEST(Spectrum, BinsAreTheScaledDiscreteTransform)
{
    const std::vector<double> x = noise(64, 1.0, 9);
    for (core::SpectrumWindow w : {core::SpectrumWindow::Rectangular, core::SpectrumWindow::Blackman}) {
        core::SpectrumSettings s;
        s.window = w;
        s.detrend = core::Detrend::None;
        const core::Spectrum sp = core::spectrum(x, 8.0, s);
        const std::vector<double> c = core::windowCoefficients(w, 64);
        double sum = 0;
        for (double v : c)
            sum += v;
        ASSERT_EQ(sp.value.size(), 33u);
        for (std::size_t j = 0; j < 33; ++j) {
            std::complex<double> X = 0;
            for (std::size_t n = 0; n < 64; ++n)
                X += c[n] * x[n] * std::polar(1.0, -2 * kPi * static_cast<double>(j * n) / 64.0);
            const double expected = (j == 0 || j == 32 ? 1.0 : 2.0) * std::abs(X) / sum;
            EXPECT_NEAR(sp.value[j], expected, 1e-12 * (1 + expected)) << j;
            EXPECT_DOUBLE_EQ(sp.frequency[j], static_cast<double>(j) * 8.0 / 64.0);
        }
    }
}

TEST(Spectrum, WelchDensityOfWhiteNoise)
{
    const std::vector<double> x = noise(1 << 16, 0.5, 42);
    core::SpectrumSettings s;
    s.window = core::SpectrumWindow::Hann;
    s.scaling = core::SpectrumScaling::Psd;
    s.segment = 1024;
    s.overlap = 0.5;
    const core::Spectrum sp = core::spectrum(x, 1000.0, s);
    EXPECT_EQ(sp.segments, (65536u - 1024u) / 512u + 1u);
    double mean = 0, integral = 0;
    for (std::size_t j = 0; j < sp.value.size(); ++j) {
        mean += sp.value[j];
        integral += sp.value[j] * (sp.frequency[1] - sp.frequency[0]);
    }
    mean /= static_cast<double>(sp.value.size());
    EXPECT_NEAR(mean, 5.0e-4, 5.0e-4 * 0.03);
    EXPECT_NEAR(integral, 0.250, 0.250 * 0.02);

    // The amplitude density is the density's square root; the median of the
    // segments, corrected for its bias, reads the same level.
    s.scaling = core::SpectrumScaling::Asd;
    const core::Spectrum asd = core::spectrum(x, 1000.0, s);
    for (std::size_t j = 0; j < sp.value.size(); j += 37)
        EXPECT_NEAR(asd.value[j], std::sqrt(sp.value[j]), 1e-15);
    s.scaling = core::SpectrumScaling::Psd;
    s.averaging = core::Averaging::Median;
    const core::Spectrum med = core::spectrum(x, 1000.0, s);
    double medMean = 0;
    for (double v : med.value)
        medMean += v;
    EXPECT_NEAR(medMean / static_cast<double>(med.value.size()), 5.0e-4, 5.0e-4 * 0.05);
}

// Detrending: a ramp under a sine leaks into the low bins unless a line is removed.
TEST(Spectrum, DetrendRemovesAnOffsetOrARamp)
{
    std::vector<double> x(2000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / 100.0;
        x[i] = 5.0 + 0.3 * t + std::sin(2 * kPi * 7.0 * t);
    }
    core::SpectrumSettings s;
    auto lowBins = [&](core::Detrend d) {
        s.detrend = d;
        const core::Spectrum sp = core::spectrum(x, 100.0, s);
        return std::max({sp.value[0], sp.value[1], sp.value[2]});
    };
    EXPECT_GT(lowBins(core::Detrend::None), 1.0);
    EXPECT_GT(lowBins(core::Detrend::Mean), 0.1);
    EXPECT_LT(lowBins(core::Detrend::Linear), 1e-2);
}

// Zero padding interpolates the same spectrum: the peak moves onto the sine.
TEST(Spectrum, ZeroPaddingRefinesTheBins)
{
    std::vector<double> x(500);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * kPi * 3.33 * static_cast<double>(i) / 100.0);
    core::SpectrumSettings s;
    s.padTo = 8000;
    const core::Spectrum sp = core::spectrum(x, 100.0, s);
    EXPECT_EQ(sp.transform, 8000u);
    EXPECT_EQ(sp.value.size(), 4001u);
    const std::vector<core::SpectrumPeak> p = core::spectrumPeaks(sp, 1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].frequency, 3.33, 0.002);
    EXPECT_NEAR(p[0].value, 1.0, 0.01);
}

TEST(Spectrum, SameNumbersOnOneThreadAndOnMany)
{
    const std::vector<double> x = noise(200000, 1.0, 3);
    core::SpectrumSettings s;
    s.scaling = core::SpectrumScaling::Psd;
    s.segment = 4096;
    // The whole record as one segment: its own loops are split over the cores.
    core::SpectrumSettings whole;
    whole.detrend = core::Detrend::Linear;
    core::setWorkerThreads(1);
    const core::Spectrum one = core::spectrum(x, 10.0, s);
    const core::Spectrum wholeOne = core::spectrum(x, 10.0, whole);
    const core::Spectrogram g1 = core::spectrogram(x, 10.0, s);
    core::setWorkerThreads(6);
    const core::Spectrum many = core::spectrum(x, 10.0, s);
    const core::Spectrum wholeMany = core::spectrum(x, 10.0, whole);
    const core::Spectrogram g6 = core::spectrogram(x, 10.0, s);
    core::setWorkerThreads(0);
    EXPECT_EQ(one.value, many.value);
    EXPECT_EQ(wholeOne.value, wholeMany.value);
    EXPECT_EQ(g1.value, g6.value);
    EXPECT_EQ(g1.ridge, g6.ridge);
}

// FFTW's planner is not thread-safe: spectra of new lengths asked for on
// several threads at once must each get a plan of their own length.
TEST(Spectrum, PlansForNewLengthsOnManyThreadsAtOnce)
{
    const std::vector<double> x = noise(6000, 1.0, 21);
    std::vector<std::vector<double>> alone(24), together(24);
    for (std::size_t k = 0; k < alone.size(); ++k) {
        core::SpectrumSettings s;
        s.padTo = 7001 + 13 * k;
        alone[k] = core::spectrum(x, 1.0, s).value;
    }
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < together.size(); ++k)
        threads.emplace_back([&, k] {
            core::SpectrumSettings s;
            s.padTo = 7001 + 13 * k;
            together[k] = core::spectrum(x, 1.0, s).value;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(alone, together);
    // And lengths never planned before, all at once.
    std::vector<std::size_t> bins(16);
    threads.clear();
    for (std::size_t k = 0; k < bins.size(); ++k)
        threads.emplace_back([&, k] {
            core::SpectrumSettings s;
            s.padTo = 9001 + 7 * k;
            bins[k] = core::spectrum(x, 1.0, s).value.size();
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t k = 0; k < bins.size(); ++k)
        EXPECT_EQ(bins[k], (9001 + 7 * k) / 2 + 1);
}

TEST(Spectrum, RefusesWhatItCannotDo)
{
    const std::vector<double> x(100, 1.0);
    auto refused = [&](core::SpectrumSettings s, double rate, std::size_t n) {
        try {
            core::spectrum(std::span<const double>(x.data(), n), rate, s);
        } catch (const core::BadSpectrum&) {
            return true;
        }
        return false;
    };
    core::SpectrumSettings s;
    EXPECT_TRUE(refused(s, 10, 1));
    EXPECT_TRUE(refused(s, 0, 100));
    s.overlap = 1.0;
    s.segment = 10;
    EXPECT_TRUE(refused(s, 10, 100));
    s.overlap = 0.5;
    s.segment = 101;
    EXPECT_TRUE(refused(s, 10, 100));
    s.segment = 1;
    EXPECT_TRUE(refused(s, 10, 100));
    s.segment = 100;
    EXPECT_FALSE(refused(s, 10, 100));
    s.segment = 0;
    EXPECT_THROW(core::spectrogram(x, 10.0, s), core::BadSpectrum);
}

TEST(Spectrogram, RidgeOfALinearChirp)
{
    // 1 to 5 Hz over 20 s at 100 Hz: f(t) = 1 + 0.2 t, phase 2 pi (t + 0.1 t^2).
    std::vector<double> x(2000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / 100.0;
        x[i] = std::sin(2 * kPi * (t + 0.1 * t * t));
    }
    core::SpectrumSettings s;
    s.segment = 256;
    s.overlap = 0.75;
    const core::Spectrogram g = core::spectrogram(x, 100.0, s);
    EXPECT_EQ(g.frames(), (2000u - 256u) / 64u + 1u);
    EXPECT_EQ(g.bins(), 129u);
    EXPECT_EQ(g.value.size(), g.frames() * g.bins());
    EXPECT_NEAR(g.ridgeAt(10.0), 3.0, 0.1);
    // Along the whole record the ridge follows the sweep.
    for (std::size_t k = 0; k < g.frames(); ++k)
        EXPECT_NEAR(g.ridge[k], 1 + 0.2 * g.time[k], 0.15) << g.time[k];
}

TEST(Resample, PutsUnevenSamplesOnTheMedianStep)
{
    std::vector<double> t, v;
    for (int i = 0; i < 50; ++i) {
        const double ti = i * 0.1 + (i % 3 == 1 ? 0.01 : 0.0);
        t.push_back(ti);
        v.push_back(2 * ti + 1);  // a line comes back exactly
    }
    double step = 0;
    const std::vector<double> e = core::resampleEven(t, v, &step);
    EXPECT_NEAR(step, 0.1, 1e-12);
    ASSERT_EQ(e.size(), 50u);
    for (std::size_t k = 0; k < e.size(); ++k)
        EXPECT_NEAR(e[k], 2 * (0.1 * static_cast<double>(k)) + 1, 1e-12);
}

TEST(SpectrumUnits, FromTheSamplesUnit)
{
    using S = core::SpectrumScaling;
    EXPECT_EQ(core::spectrumUnit(S::Amplitude, "V"), "V");
    EXPECT_EQ(core::spectrumUnit(S::Psd, "V"), "V^2/Hz");
    EXPECT_EQ(core::spectrumUnit(S::Asd, "V"), "V/sqrt(Hz)");
    EXPECT_EQ(core::spectrumUnit(S::Psd, "m/s"), "(m/s)^2/Hz");
    EXPECT_EQ(core::spectrumUnit(S::Asd, ""), "1/sqrt(Hz)");
}

// A free decay: f_n, zeta known.
std::vector<double> decay(double fn, double zeta, double offset, double slope, std::size_t n, double rate,
                          double sigmaNoise, unsigned seed)
{
    std::vector<double> x = noise(n, sigmaNoise, seed);
    const double wn = 2 * kPi * fn, wd = wn * std::sqrt(1 - zeta * zeta);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        x[i] += 1.7 * std::exp(-zeta * wn * t) * std::cos(wd * t + 0.6) + offset + slope * t;
    }
    return x;
}

TEST(Damping, FreeDecayWithAnOffset)
{
    const struct {
        double fn, zeta;
        core::DampingBaseline baseline;
        double offset, slope;
    } cases[] = {
        {2.0, 0.02, core::DampingBaseline::Constant, 0.8, 0},
        {0.5, 0.05, core::DampingBaseline::Constant, -3.0, 0},
        {7.5, 0.005, core::DampingBaseline::Constant, 100.0, 0},
        {2.0, 0.02, core::DampingBaseline::Linear, 0.8, 0.05},
        {2.0, 0.02, core::DampingBaseline::None, 0, 0},
    };
    for (const auto& c : cases)
        for (unsigned seed : {11u, 12u, 13u}) {
            SCOPED_TRACE(std::to_string(c.fn) + " " + std::to_string(c.zeta) + " " +
                         std::string(core::dampingBaselineWord(c.baseline)));
            const double rate = 100;
            const std::vector<double> x = decay(c.fn, c.zeta, c.offset, c.slope, 4000, rate, 0.02, seed);
            const core::DampingFit f = core::fitDamping(x, rate, c.baseline);
            EXPECT_NEAR(f.zeta.value, c.zeta, 0.03 * c.zeta);
            EXPECT_NEAR(f.fn.value, c.fn, 1e-3 * c.fn);
            // The relations between the results.
            EXPECT_NEAR(f.delta.value, 2 * kPi * f.zeta.value / std::sqrt(1 - f.zeta.value * f.zeta.value),
                        1e-9 * f.delta.value);
            EXPECT_NEAR(f.q.value, 1 / (2 * f.zeta.value), 1e-9 * f.q.value);
            EXPECT_NEAR(f.tau.value, 1 / (2 * kPi * f.fn.value * f.zeta.value), 1e-9 * f.tau.value);
            EXPECT_NEAR(f.rms, 0.02, 0.003);
            ASSERT_EQ(f.residuals.size(), x.size());
            EXPECT_NEAR(f.fitted[100] + f.residuals[100], x[100], 1e-12);
            EXPECT_GT(f.zeta.error, 0);
            EXPECT_LT(f.zeta.error, 0.05 * c.zeta);
        }
}

// The fit ends at a least-squares minimum: a small move of any parameter
// either way raises the sum of squares.
TEST(Damping, EndsAtAMinimumOfTheSumOfSquares)
{
    for (core::DampingBaseline b : {core::DampingBaseline::Constant, core::DampingBaseline::Sine}) {
        SCOPED_TRACE(std::string(core::dampingBaselineWord(b)));
        std::vector<double> x = decay(1.3, 0.04, 0.4, 0, 3000, 50, 0.05, 77);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] += 0.3 * std::sin(2 * kPi * 0.02 * static_cast<double>(i) / 50 + 0.5);
        const core::DampingFit f = core::fitDamping(x, 50, b);
        auto ssr = [&](const std::vector<double>& p) {
            double sum = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double r = x[i] - core::dampedSine(p, b, static_cast<double>(i) / 50);
                sum += r * r;
            }
            return sum;
        };
        const double at = ssr(f.parameters);
        EXPECT_NEAR(at / static_cast<double>(x.size()), f.rms * f.rms, 1e-9);
        for (std::size_t k = 0; k < f.parameters.size(); ++k)
            for (double sign : {-1.0, 1.0}) {
                std::vector<double> p = f.parameters;
                p[k] += sign * 1e-3 * f.errors[k];
                EXPECT_GE(ssr(p), at * (1 - 1e-12)) << f.names[k] << " " << sign;
            }
    }
}

// Standard errors say how far the results stray: over many noises the
// spread of zeta and f_d is near the error one fit gives.
TEST(Damping, StandardErrorsMatchTheScatter)
{
    std::vector<double> zetas, fds;
    double zetaError = 0, fdError = 0;
    const int runs = 40;
    for (int k = 0; k < runs; ++k) {
        const core::DampingFit f =
            core::fitDamping(decay(1.0, 0.03, 0.5, 0, 1000, 20, 0.2, 100 + k), 20, core::DampingBaseline::Constant);
        zetas.push_back(f.zeta.value);
        fds.push_back(f.fd.value);
        zetaError += f.zeta.error / runs;
        fdError += f.fd.error / runs;
    }
    auto spread = [](const std::vector<double>& v) {
        double m = 0, s = 0;
        for (double x : v)
            m += x / static_cast<double>(v.size());
        for (double x : v)
            s += (x - m) * (x - m) / static_cast<double>(v.size() - 1);
        return std::sqrt(s);
    };
    EXPECT_NEAR(spread(zetas) / zetaError, 1.0, 0.35);
    EXPECT_NEAR(spread(fds) / fdError, 1.0, 0.35);
}

TEST(Damping, PeakMethodOnACleanDecay)
{
    // No baseline, no noise: successive maxima fall by exactly e^(-delta).
    const double rate = 200, fd = 1.0, tau = 4.0;
    std::vector<double> t, x;
    for (int i = 0; i < 4000; ++i) {
        t.push_back(i / rate);
        x.push_back(std::exp(-t.back() / tau) * std::cos(2 * kPi * fd * t.back()));
    }
    std::size_t maxima = 0;
    const double d = core::peakDecrement(t, x, fd, &maxima);
    EXPECT_GE(maxima, 18u);
    // The mean of the record is not quite 0, hence the tolerance.
    EXPECT_NEAR(d, 1.0 / (tau * fd), 0.01);
}

// The bundled sample (examples/sample.qsdb): displacement at two samples a
// second, a decay of period 96 s under a slow drive.
std::vector<double> sampleDisplacement()
{
    std::ifstream in(std::string(QVX_SOURCE_DIR) + "/examples/sample.qsdb", std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    EXPECT_GT(lines.size(), 3u);
    const std::size_t rows = std::stoul(lines.at(1));
    std::vector<double> x;
    for (std::size_t i = 2; i + rows <= lines.size(); i += rows)
        if (lines[i] == "displacement")
            for (std::size_t r = 1; r < rows; ++r) {
                std::string v = lines[i + r];
                for (char& c : v)
                    if (c == ',')
                        c = '.';
                x.push_back(std::stod(v));
            }
    return x;
}

TEST(Damping, BundledSampleWithASinusoidalBaseline)
{
    const std::vector<double> x = sampleDisplacement();
    ASSERT_EQ(x.size(), 600u);
    const core::DampingFit f = core::fitDamping(x, 2.0, core::DampingBaseline::Sine);
    EXPECT_NEAR(f.delta.value, 0.565, 0.565 * 0.03);
    EXPECT_NEAR(1 / f.fd.value, 96.0, 0.96);
    // The plain fit and the peak method read it low (the drive is not theirs).
    const core::DampingFit plain = core::fitDamping(x, 2.0, core::DampingBaseline::None);
    EXPECT_LT(plain.delta.value, 0.565 * 0.95);
    EXPECT_LT(f.deltaPeaks, 0.565 * 0.95);
    EXPECT_EQ(f.names.size(), f.parameters.size());
}

TEST(Damping, RefusesARecordItCannotFit)
{
    const std::vector<double> few(10, 1.0);
    EXPECT_THROW(core::fitDamping(few, 1.0, core::DampingBaseline::None), core::BadDamping);
    std::vector<double> t{0, 1, 1, 2}, x{1, 2, 3, 4};
    for (int i = 0; i < 20; ++i) {
        t.push_back(3 + i);
        x.push_back(0);
    }
    EXPECT_THROW(core::fitDamping(t, x, core::DampingBaseline::None), core::BadDamping);
    EXPECT_EQ(core::dampingBaselineFromWord("sine"), core::DampingBaseline::Sine);
    EXPECT_FALSE(core::dampingBaselineFromWord("cubic"));
}

}  // namespace
