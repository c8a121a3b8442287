// The delay criteria (mutual information, autocorrelation, false nearest
// neighbours) on signals whose answers are known, and the sections of a
// portrait (level crossings, successive maxima, stroboscopic sampling).
#include "core/embedding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace {

using core::CrossingDirection;

// x of the Lorenz system (sigma 10, rho 28, beta 8/3) by a fixed-step RK4 at
// dt 0.01, the first 50 time units dropped, then `samples` values.
std::vector<double> lorenzX(std::size_t samples)
{
    const double sigma = 10, rho = 28, beta = 8.0 / 3.0, dt = 0.01;
    using State = std::array<double, 3>;
    auto f = [&](const State& s) {
        return State{sigma * (s[1] - s[0]), s[0] * (rho - s[2]) - s[1], s[0] * s[1] - beta * s[2]};
    };
    auto add = [](const State& a, const State& b, double k) {
        return State{a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]};
    };
    State s{1, 1, 1};
    std::vector<double> x;
    x.reserve(samples);
    const std::size_t dropped = 5000;
    for (std::size_t step = 0; step < dropped + samples; ++step) {
        if (step >= dropped)
            x.push_back(s[0]);
        const State k1 = f(s), k2 = f(add(s, k1, dt / 2)), k3 = f(add(s, k2, dt / 2)), k4 = f(add(s, k3, dt));
        for (int i = 0; i < 3; ++i)
            s[i] += dt / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    }
    return x;
}

// A sine of period 40 samples, unit amplitude, with Gaussian noise of 5 % of
// the amplitude (a fixed seed).
std::vector<double> noisySine(std::size_t samples)
{
    std::mt19937_64 random(30);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> x(samples);
    for (std::size_t i = 0; i < samples; ++i)
        x[i] = std::sin(2 * std::numbers::pi * static_cast<double>(i) / 40.0 + 0.3) + noise(random);
    return x;
}

TEST(DelayCriteria, NoisySineBothSuggestAQuarterPeriod)
{
    const auto x = noisySine(8000);
    const int maxTau = core::defaultMaxTau(x.size());
    const auto mi = core::mutualInformation(x, maxTau);
    EXPECT_EQ(mi.bins, 16);
    const auto miTau = core::firstMinimum(mi.values);
    const auto acfTau = core::firstZero(core::autocorrelation(x, maxTau));
    ASSERT_TRUE(miTau && acfTau);
    EXPECT_NEAR(*miTau, 10, 1);
    EXPECT_NEAR(*acfTau, 10, 1);
}

TEST(DelayCriteria, LorenzCriteriaDisagreeAndThreeDimensionsUnfold)
{
    const auto x = lorenzX(10000);
    const int maxTau = core::defaultMaxTau(x.size());
    const auto mi = core::mutualInformation(x, maxTau);
    const auto miTau = core::firstMinimum(mi.values);
    ASSERT_TRUE(miTau);
    EXPECT_GE(*miTau, 15);
    EXPECT_LE(*miTau, 19);
    const auto acfTau = core::firstZero(core::autocorrelation(x, maxTau));
    ASSERT_TRUE(acfTau);
    // The linear criterion waits for the lobes to decorrelate: several
    // times the nonlinear one.
    EXPECT_GT(*acfTau, 3 * *miTau);

    const auto fnn = core::falseNearestNeighbours(x, *miTau);
    ASSERT_EQ(fnn.size(), 10u);
    EXPECT_GT(fnn[0], 0.3);  // one coordinate cannot hold a 3D attractor
    EXPECT_LT(fnn[2], 0.01);
}

// The k-d tree's neighbours against every pair tried: the same fractions at
// every dimension, with and without a time window, on a short Lorenz series.
TEST(DelayCriteria, FalseNeighboursMatchABruteForceSearch)
{
    const auto x = lorenzX(1500);
    auto bruteForce = [&](int tau, const core::FalseNeighbourOptions& o) {
        const std::size_t step = static_cast<std::size_t>(tau), maxDim = static_cast<std::size_t>(o.maxDimension);
        const std::size_t count = x.size() - maxDim * step;
        const std::size_t window = o.theiler < 0 ? step : static_cast<std::size_t>(o.theiler);
        double mean = 0, var = 0;
        for (double v : x)
            mean += v;
        mean /= static_cast<double>(x.size());
        for (double v : x)
            var += (v - mean) * (v - mean);
        const double spread = std::sqrt(var / static_cast<double>(x.size()));
        std::vector<double> out;
        for (std::size_t m = 1; m <= maxDim; ++m) {
            std::size_t counted = 0, found = 0;
            for (std::size_t i = 0; i < count; ++i) {
                double best = INFINITY;
                std::size_t at = 0;
                for (std::size_t j = 0; j < count; ++j) {
                    if ((j > i ? j - i : i - j) <= window)
                        continue;
                    double d2 = 0;
                    for (std::size_t d = 0; d < m; ++d)
                        d2 += (x[i + d * step] - x[j + d * step]) * (x[i + d * step] - x[j + d * step]);
                    if (d2 < best) {
                        best = d2;
                        at = j;
                    }
                }
                if (!(best > 0) || std::isinf(best))
                    continue;
                const double extra = std::abs(x[i + m * step] - x[at + m * step]);
                ++counted;
                if (extra / std::sqrt(best) > o.rtol || std::sqrt(best + extra * extra) / spread > o.atol)
                    ++found;
            }
            out.push_back(static_cast<double>(found) / static_cast<double>(counted));
        }
        return out;
    };
    struct Case {
        const char* name;
        int tau;
        core::FalseNeighbourOptions options;
    };
    const Case cases[] = {
        {"window of the delay", 17, {5, 15, 2, -1}},
        {"no window", 17, {5, 15, 2, 0}},
        {"wide window, short delay", 4, {4, 10, 2, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tree = core::falseNearestNeighbours(x, c.tau, c.options);
        const auto reference = bruteForce(c.tau, c.options);
        ASSERT_EQ(tree.size(), reference.size());
        for (std::size_t m = 0; m < tree.size(); ++m)
            EXPECT_DOUBLE_EQ(tree[m], reference[m]) << "dimension " << m + 1;
    }
}

TEST(DelayCriteria, MutualInformationOfKnownPairs)
{
    // A ramp over 8 bins: at delay 0 the information is the entropy of the
    // uniform histogram (3 bits); white noise shares almost none with itself
    // one step later.
    std::vector<double> ramp(8000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i % 800);
    const auto mi = core::mutualInformation(ramp, 2, 8);
    EXPECT_NEAR(mi.values[0], 3.0, 1e-9);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> noise(100000);
    for (double& v : noise)
        v = u(random);
    const auto noiseMi = core::mutualInformation(noise, 3, 8);
    EXPECT_NEAR(noiseMi.values[0], 3.0, 0.01);
    for (int tau = 1; tau <= 3; ++tau)
        EXPECT_LT(noiseMi.values[static_cast<std::size_t>(tau)], 0.01) << tau;
    EXPECT_THROW(core::mutualInformation(ramp, 2, 1), std::invalid_argument);
    EXPECT_THROW(core::mutualInformation(ramp, -1), std::invalid_argument);
    // Short series get fewer bins.
    EXPECT_EQ(core::defaultMutualInformationBins(100), 4);
    EXPECT_EQ(core::defaultMutualInformationBins(500), 10);
    EXPECT_EQ(core::defaultMutualInformationBins(1000000), 16);
}

TEST(DelayCriteria, FirstMinimumAndFirstZeroOfCurves)
{
    struct Case {
        const char* name;
        std::vector<double> curve;
        std::optional<int> minimum, zero;
    };
    const Case cases[] = {
        {"falls then rises", {5, 3, 2, 2.5, 1, 0.5}, 2, std::nullopt},
        {"a flat bottom counts at its first", {5, 3, 3, 4}, 1, std::nullopt},
        {"only falls", {4, 3, 2, 1, -0.5}, std::nullopt, 4},
        {"zero nearer the later delay", {1, 0.5, 0.3, -0.1, 0.2}, 3, 3},
        {"zero nearer the earlier delay", {1, 0.1, -0.6, -0.2}, 2, 1},
        {"touches zero", {1, 0.4, 0.0, 0.3}, 2, 2},
        {"empty", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::firstMinimum(c.curve), c.minimum);
        EXPECT_EQ(core::firstZero(c.curve), c.zero);
    }
}

TEST(DelayCriteria, AutocorrelationOfKnownSeries)
{
    // An alternating series: r(tau) = (-1)^tau (n - tau) / n.
    std::vector<double> alternating(100);
    for (std::size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? 3.0 : 1.0;
    const auto r = core::autocorrelation(alternating, 4);
    for (int tau = 0; tau <= 4; ++tau)
        EXPECT_NEAR(r[static_cast<std::size_t>(tau)], (tau % 2 ? -1.0 : 1.0) * (100 - tau) / 100.0, 1e-12) << tau;
    const auto flat = core::autocorrelation(std::vector<double>(50, 2.5), 3);
    for (double v : flat)
        EXPECT_EQ(v, 0.0);
}

std::vector<double> evenTimes(std::size_t n, double rate)
{
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = static_cast<double>(i) / rate;
    return t;
}

TEST(Sections, CrossingsOfASineAtInterpolatedTimes)
{
    // sin(2 pi 1.25 t + 0.1) at 100 Hz for 10 s.
    const double f = 1.25, phase = 0.1, pi = std::numbers::pi;
    const auto t = evenTimes(1000, 100.0);
    std::vector<double> x(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        x[i] = std::sin(2 * pi * f * t[i] + phase);
    const auto up = core::levelCrossings(t, x, 0.0, CrossingDirection::Up);
    ASSERT_EQ(up.size(), 12u);
    for (std::size_t k = 0; k < up.size(); ++k) {
        const double expected = (static_cast<double>(k + 1) - phase / (2 * pi)) / f;
        EXPECT_NEAR(up[k].time, expected, 1e-5) << k;
        EXPECT_TRUE(up[k].up);
        EXPECT_LE(t[up[k].index], up[k].time);
        EXPECT_GE(t[up[k].index + 1], up[k].time);
        EXPECT_NEAR(up[k].at, up[k].time * 100.0, 1e-9);
    }
    // Down crossings at (k + 1/2 - phase / 2 pi) / f, the last at 9.987 s;
    // both directions in turn, the first down (the sine starts above 0).
    const auto down = core::levelCrossings(t, x, 0.0, CrossingDirection::Down);
    ASSERT_EQ(down.size(), 13u);
    for (std::size_t k = 0; k < down.size(); ++k)
        EXPECT_NEAR(down[k].time, (static_cast<double>(k) + 0.5 - phase / (2 * pi)) / f, 1e-5) << k;
    const auto both = core::levelCrossings(t, x, 0.0, CrossingDirection::Both);
    ASSERT_EQ(both.size(), 25u);
    for (std::size_t k = 0; k < both.size(); ++k)
        EXPECT_EQ(both[k].up, k % 2 == 1) << k;
    // A level of 0.5: sin = 0.5 at 2 pi f t + phase = pi / 6 + 2 pi k.
    const auto half = core::levelCrossings(t, x, 0.5, CrossingDirection::Up);
    ASSERT_EQ(half.size(), 13u);
    for (std::size_t k = 0; k < half.size(); ++k)
        EXPECT_NEAR(half[k].time, (static_cast<double>(k) + (pi / 6 - phase) / (2 * pi)) / f, 1e-5) << k;
}

TEST(Sections, CrossingsAtTheEdgesAndAroundMissingValues)
{
    // Uneven times; a NaN value cuts the pairs it is in; the first and last
    // intervals fall back to the straight line.
    const std::vector<double> t{0, 1, 3, 4, 6, 7};
    const std::vector<double> x{-1, 1, -1, NAN, 1, -1};
    const auto c = core::levelCrossings(t, x, 0.0, CrossingDirection::Both);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_DOUBLE_EQ(c[0].time, 0.5);
    EXPECT_TRUE(c[0].up);
    EXPECT_EQ(c[1].index, 1u);
    EXPECT_FALSE(c[1].up);
    EXPECT_GT(c[1].time, 1.0);
    EXPECT_LT(c[1].time, 3.0);
    EXPECT_DOUBLE_EQ(c[2].time, 6.5);
    // A sample exactly on the level is the end of an upward crossing, and
    // leaving it upward is no second one.
    const std::vector<double> t2{0, 1, 2, 3};
    const std::vector<double> x2{-1, 0, 1, 2};
    const auto on = core::levelCrossings(t2, x2, 0.0, CrossingDirection::Both);
    ASSERT_EQ(on.size(), 1u);
    EXPECT_NEAR(on[0].time, 1.0, 1e-12);
}

TEST(Sections, SuccessiveMaximaAndStroboscopicSampling)
{
    // A decaying cosine: its maxima fall by the same ratio each period, so the
    // return map lies on the line M_k+1 = r M_k.
    const double period = 25.0, ratio = 0.9;
    std::vector<double> x(500);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double k = static_cast<double>(i) / period;
        x[i] = std::pow(ratio, k) * std::cos(2 * std::numbers::pi * (k - 0.3));
    }
    const auto maxima = core::localMaxima(x);
    ASSERT_EQ(maxima.size(), 20u);
    // The decay moves each top earlier by atan(ln r / 2 pi) / 2 pi periods;
    // the parabola through three samples finds it to a hundredth of a sample.
    const double shift = std::atan(std::log(ratio) / (2 * std::numbers::pi)) / (2 * std::numbers::pi);
    for (std::size_t k = 0; k < maxima.size(); ++k)
        EXPECT_NEAR(maxima[k].at, (static_cast<double>(k) + 0.3 + shift) * period, 0.01) << k;
    const auto map = core::maximaReturnMap(maxima);
    ASSERT_EQ(map.size(), 19u);
    for (const auto& p : map)
        EXPECT_NEAR(p.next / p.current, ratio, 1e-3);
    // A flat top counts once.
    const std::vector<double> plateau{0, 2, 2, 2, 1, 3, 0};
    const auto flat = core::localMaxima(plateau);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].index, 1u);
    EXPECT_EQ(flat[0].value, 2.0);
    EXPECT_EQ(flat[1].index, 5u);

    // Sampling a sine of period 0.8 s at every 0.8 s gives the same value each
    // time, whatever the step of the record.
    const auto t = evenTimes(1000, 100.0);
    std::vector<double> s(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        s[i] = std::sin(2 * std::numbers::pi * t[i] / 0.8);
    const auto at = core::stroboscopicIndexes(t, 0.8, 0.1);
    ASSERT_EQ(at.size(), 13u);  // 0.1, 0.9, ..., 9.7
    for (std::size_t k = 0; k < at.size(); ++k) {
        EXPECT_NEAR(at[k], (0.1 + 0.8 * static_cast<double>(k)) * 100.0, 1e-6);
        EXPECT_NEAR(core::valueAt(s, at[k]), std::sin(2 * std::numbers::pi * 0.1 / 0.8), 1e-3);
    }
    // A start before the record begins at its first multiple inside it.
    const auto early = core::stroboscopicIndexes(t, 0.8, -5.0);
    ASSERT_FALSE(early.empty());
    EXPECT_NEAR(early[0], 60.0, 1e-6);  // -5 + 7 * 0.8 = 0.6 s
    EXPECT_THROW(core::stroboscopicIndexes(t, 0.0, 0.0), std::invalid_argument);
    EXPECT_THROW(core::stroboscopicIndexes(t, NAN, 0.0), std::invalid_argument);
}

}  // namespace
