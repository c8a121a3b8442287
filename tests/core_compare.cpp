// Two runs compared: the offset between them by cross-correlation (whole and
// part samples, evenly spaced and at their own times, long and short), its
// confidence, their difference on the first run's times and the statistics
// of a span.
#include "core/compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

double rmsOf(const std::vector<double>& v)
{
    double s = 0;
    for (double x : v)
        s += x * x;
    return std::sqrt(s / static_cast<double>(v.size()));
}

// The same sine at 100 Hz in two files, the second delayed and noisy: the
// offset found is the delay to within a sample, and after alignment the
// difference is the noise: a slow sine's peak is the correlation
// coefficient's, not the sums' (which lean towards no offset), and a
// refinement within the noise is not taken, so B is compared sample by
// sample instead of through values averaged between noisy neighbours.
TEST(FindOffset, DelayedNoisySineIsAlignedToWithinOneSample)
{
    struct Case {
        double frequency, delay, noise, seconds;
    };
    const Case cases[] = {
        {1.0, 0.37, 0.05, 10},
        {0.5, 0.37, 0.2, 20},
        {1.3, 0.37, 0.1, 8},
        {0.7, -0.37, 0.05, 10},
        {0.25, 1.234, 0.3, 30},
        {0.2, 0.37, 0.05, 10},
        {1.0, 0.37, 0.2, 10},
        {1.0, 0.37, 0.3, 10},
    };
    const double rate = 100;
    std::mt19937 random(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "f=" << c.frequency << " delay=" << c.delay);
        const auto n = static_cast<std::size_t>(c.seconds * rate);
        std::normal_distribution<double> gauss(0, c.noise);
        std::vector<double> a(n), b(n), noise(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            a[i] = std::sin(2 * kPi * c.frequency * t);
            noise[i] = gauss(random);
            b[i] = std::sin(2 * kPi * c.frequency * (t - c.delay)) + noise[i];
        }
        const core::TimedValues ta{a, {}, rate}, tb{b, {}, rate};
        const core::Alignment found = core::findOffset(ta, tb);
        EXPECT_NEAR(found.offset, c.delay, 1 / rate + 1e-9);
        EXPECT_GT(found.confidence, 0.8);
        EXPECT_DOUBLE_EQ(found.step, 1 / rate);

        const core::Difference d = core::difference(ta, tb, found.offset);
        ASSERT_GT(d.values.size(), n / 2);
        EXPECT_NEAR(rmsOf(d.values) / rmsOf(noise), 1.0, 0.10);
        EXPECT_GT(found.uncertainty, 0);
        // Without the alignment the difference is far more than the noise.
        EXPECT_GT(rmsOf(core::difference(ta, tb, 0).values), 2 * rmsOf(noise));
    }
}

// The uncertainty is the offset's standard error: over many noisy columns
// delayed between samples the offsets found scatter about as it says, and
// more noise makes it larger.
TEST(FindOffset, TheUncertaintyIsTheOffsetsStandardError)
{
    const double rate = 100, delay = 0.3737;
    double previous = 0;
    for (double noise : {0.05, 0.2}) {
        std::mt19937 random(11);
        std::normal_distribution<double> gauss(0, noise);
        double squares = 0, predicted = 0;
        const int runs = 60;
        for (int k = 0; k < runs; ++k) {
            std::vector<double> a(1000), b(1000);
            for (std::size_t i = 0; i < a.size(); ++i) {
                const double t = static_cast<double>(i) / rate;
                a[i] = std::sin(2 * kPi * t);
                b[i] = std::sin(2 * kPi * (t - delay)) + gauss(random);
            }
            const core::Alignment found = core::findOffset({a, {}, rate}, {b, {}, rate});
            squares += (found.offset - delay) * (found.offset - delay);
            predicted += found.uncertainty / runs;
        }
        const double scatter = std::sqrt(squares / runs);
        SCOPED_TRACE(testing::Message() << "noise " << noise << ": scatter " << scatter << ", predicted " << predicted);
        EXPECT_GT(predicted, previous);
        // Within a factor of two (rounding to a whole step adds its own
        // scatter where the refinement is not taken).
        EXPECT_LT(scatter, 2 * predicted + 0.3 / rate);
        EXPECT_GT(scatter, 0.5 * predicted);
        previous = predicted;
    }
}

// A delay between samples, and columns of other rates and uneven times:
// the parabola through the peak finds it well below a step.
TEST(FindOffset, RefinesBelowAStepAcrossRatesAndUnevenTimes)
{
    auto signal = [](double t) { return std::sin(2 * kPi * 0.8 * t) + 0.5 * std::sin(2 * kPi * 0.13 * t + 1); };
    const double delay = 0.3725;
    std::vector<double> a(1000);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = signal(static_cast<double>(i) / 100);
    // b at 100 Hz, at 40 Hz, and at jittered times.
    std::vector<double> even(1000), slow(400), jittered(1200), times(1200);
    for (std::size_t i = 0; i < even.size(); ++i)
        even[i] = signal(static_cast<double>(i) / 100 - delay);
    for (std::size_t i = 0; i < slow.size(); ++i)
        slow[i] = signal(static_cast<double>(i) / 40 - delay);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.003, 0.003);
    for (std::size_t i = 0; i < times.size(); ++i) {
        times[i] = static_cast<double>(i) / 120 + jitter(random);
        jittered[i] = signal(times[i] - delay);
    }
    const core::TimedValues ta{a, {}, 100};
    EXPECT_NEAR(core::findOffset(ta, {even, {}, 100}).offset, delay, 0.002);
    EXPECT_NEAR(core::findOffset(ta, {slow, {}, 40}).offset, delay, 0.004);
    EXPECT_NEAR(core::findOffset(ta, {jittered, times}).offset, delay, 0.004);
    // The other way round the offset changes sign.
    EXPECT_NEAR(core::findOffset({even, {}, 100}, ta).offset, -delay, 0.002);
}

// The FFT's sums are the direct sums, and a long column (FFT) is aligned as
// a short one is.
TEST(CrossCorrelation, FftGivesTheDirectSums)
{
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0, 1);
    for (auto [na, nb] : {std::pair{1, 1}, {5, 3}, {64, 100}, {257, 31}}) {
        std::vector<double> a(static_cast<std::size_t>(na)), b(static_cast<std::size_t>(nb));
        for (double& x : a)
            x = gauss(random);
        for (double& x : b)
            x = gauss(random);
        const std::vector<double> fft = core::crossCorrelation(a, b, true);
        const std::vector<double> direct = core::crossCorrelation(a, b, false);
        ASSERT_EQ(fft.size(), static_cast<std::size_t>(na + nb - 1));
        ASSERT_EQ(direct.size(), fft.size());
        for (std::size_t k = 0; k < fft.size(); ++k)
            EXPECT_NEAR(fft[k], direct[k], 1e-9) << na << "x" << nb << " at " << k;
    }
    // Element na - 1 + k is sum b[i + k] a[i]: b, a copy of a two later, peaks at +2.
    const std::vector<double> a{0, 0, 1, 0, 0, 0}, b{0, 0, 0, 0, 1, 0};
    const std::vector<double> r = core::crossCorrelation(a, b, true);
    EXPECT_NEAR(r[a.size() - 1 + 2], 1.0, 1e-12);

    // Short columns (direct sums) are aligned as well: 150 values, 7 later.
    std::vector<double> s(150), t(150);
    for (double& v : s)
        v = gauss(random);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = i >= 7 ? s[i - 7] : 0;
    EXPECT_NEAR(core::findOffset({s, {}, 100}, {t, {}, 100}).offset, 0.07, 1e-3);

    // 200,000 values of noise against themselves delayed by 1234 samples.
    std::vector<double> x(200000), y(200000);
    for (double& v : x)
        v = gauss(random);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = i >= 1234 ? x[i - 1234] : gauss(random);
    const core::Alignment found = core::findOffset({x, {}, 1000}, {y, {}, 1000});
    EXPECT_NEAR(found.offset, 1.234, 1e-4);
    EXPECT_GT(found.confidence, 0.99);
}

// A periodic signal matches itself a period on: of columns of unequal
// lengths (a shorter run, or a short piece against a long record), whose
// overlap is whole at many offsets, the offset nearest no offset is taken,
// not whichever of the equal peaks the noise or rounding raises.
TEST(FindOffset, OfUnequalLengthsThePeriodicPeakNearestNoOffset)
{
    struct Case {
        double secondsA, secondsB, delay, noise;
    };
    const Case cases[] = {
        {10, 8, 0.5, 0},      // a period of 1 s: -0.5 is as near
        {10, 6, 0.3, 0.1},
        {6, 10, 0.3, 0.1},
        {10, 100, 0.37, 0.05},
        {10, 1000, 0.37, 0.05},
    };
    const double rate = 100;
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondsA << " s against " << c.secondsB << " s");
        std::normal_distribution<double> gauss(0, c.noise > 0 ? c.noise : 1);
        auto sine = [&](double seconds, double delay, double noise) {
            std::vector<double> v(static_cast<std::size_t>(seconds * rate));
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = std::sin(2 * kPi * (static_cast<double>(i) / rate - delay)) + (noise > 0 ? gauss(random) : 0);
            return v;
        };
        const std::vector<double> a = sine(c.secondsA, 0, 0), b = sine(c.secondsB, c.delay, c.noise);
        const core::Alignment found = core::findOffset({a, {}, rate}, {b, {}, rate});
        EXPECT_LE(std::abs(found.offset), 0.5 + 1 / rate + 1e-9) << found.offset;
        // The delay itself, or a period off it where that is as near.
        const double off = found.offset - c.delay;
        EXPECT_NEAR(off - std::round(off), 0.0, 1 / rate + 1e-9) << found.offset;
        EXPECT_GT(found.confidence, 0.9);
    }
}

TEST(FindOffset, ConfidenceTellsAMatchFromNone)
{
    std::mt19937 random(5);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<double> a(3000), b(3000), unrelated(3000);
    for (double& v : a)
        v = gauss(random);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = (i >= 50 ? a[i - 50] : 0) + 0.3 * gauss(random);
    for (double& v : unrelated)
        v = gauss(random);
    const core::Alignment match = core::findOffset({a, {}, 100}, {b, {}, 100});
    EXPECT_NEAR(match.offset, 0.5, 0.01);
    EXPECT_GT(match.confidence, 0.9);
    EXPECT_LT(core::findOffset({a, {}, 100}, {unrelated, {}, 100}).confidence, 0.2);
    // Limited to 0.2 s, the match at 0.5 s is not looked at.
    EXPECT_LE(std::abs(core::findOffset({a, {}, 100}, {b, {}, 100}, 0.2).offset), 0.2 + 1e-9);
}

TEST(FindOffset, RefusesWhatCannotBeCompared)
{
    const std::vector<double> one{1}, three{1, 2, 3}, unordered{0, 2, 1};
    EXPECT_THROW(core::findOffset({one, {}, 1}, {three, {}, 1}), core::CompareError);
    EXPECT_THROW(core::findOffset({three, {}, 0}, {three, {}, 1}), core::CompareError);
    EXPECT_THROW(core::findOffset({three, unordered}, {three, {}, 1}), core::CompareError);
    EXPECT_THROW(core::difference({three, {}, 1}, {three, one}), core::CompareError);
}

// a - b on a's times, b interpolated linearly and shifted by its offset; a's
// values beyond b's span are left out.
TEST(Difference, OnTheFirstRunsTimesWithTheSecondInterpolated)
{
    // a = 2t at 10 Hz over 0..1 s; b = t + 1 at 4 Hz over 0.5..1.5 s, at its own times.
    std::vector<double> a(11), bt{0.5, 0.75, 1.0, 1.25, 1.5}, b(5);
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] = 2.0 * static_cast<double>(i) / 10;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = bt[i] + 1;
    // b drawn 0.25 s earlier covers 0.25 .. 1.25 s.
    const core::Difference d = core::difference({a, {}, 10}, {b, bt}, 0.25);
    ASSERT_EQ(d.times.size(), 8u);  // 0.3 .. 1.0
    EXPECT_NEAR(d.times.front(), 0.3, 1e-12);
    EXPECT_NEAR(d.times.back(), 1.0, 1e-12);
    for (std::size_t i = 0; i < d.times.size(); ++i) {
        const double t = d.times[i];
        EXPECT_NEAR(d.values[i], 2 * t - ((t + 0.25) + 1), 1e-12) << t;
    }
}

TEST(StatisticsBetween, TheValuesBetweenTwoTimesInEitherOrder)
{
    const std::vector<double> v{5, 1, 2, 3, 4, -1, 9};
    const core::TimedValues even{v, {}, 2};  // at 0, 0.5, ..., 3 s
    const core::SpanStatistics s = core::statisticsBetween(even, 2.0, 0.5);  // 1 2 3 4
    EXPECT_EQ(s.count, 4u);
    EXPECT_DOUBLE_EQ(s.min, 1);
    EXPECT_DOUBLE_EQ(s.max, 4);
    EXPECT_DOUBLE_EQ(s.mean, 2.5);
    EXPECT_DOUBLE_EQ(s.rms, std::sqrt(30.0 / 4));
    EXPECT_DOUBLE_EQ(s.deviation, std::sqrt(5.0 / 4));
    EXPECT_EQ(core::statisticsBetween(even, 10, 11).count, 0u);
    // A large offset: the mean of values near 1e9 keeps its digits.
    const std::vector<double> big{1e9 + 0.1, 1e9 + 0.2, 1e9 + 0.3}, times{0, 1, 2};
    EXPECT_NEAR(core::statisticsBetween({big, times}, 0, 2).mean, 1e9 + 0.2, 1e-6);
    EXPECT_NEAR(core::statisticsBetween({big, times}, 0, 2).deviation, std::sqrt(2.0 / 300), 1e-6);
}

}  // namespace
