// The natural cubic spline: its system, its samples and its edge cases.
#include "core/spline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

TArray noise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    TArray y(n);
    for (auto& v : y)
        v = u(gen);
    return y;
}

TEST(System3D, SolvesTheInnerRowsAndLeavesTheEndsAlone)
{
    // Rows 1..3 of  x_{i-1} + 4 x_i + x_{i+1} = d_i  with x = (0, 1, 2, 3, 0).
    TArray a{9, 1, 1, 1, 9}, b{9, 4, 4, 4, 9}, c{9, 1, 1, 1, 9}, d{-1, 6, 12, 14, -2};
    core::System_3D(a, b, c, d);
    EXPECT_DOUBLE_EQ(d[1], 1.0);
    EXPECT_DOUBLE_EQ(d[2], 2.0);
    EXPECT_DOUBLE_EQ(d[3], 3.0);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[4], -2.0);
    // One unknown: d_1 / b_1.
    TArray a1{0, 0, 0}, b1{0, 2, 0}, c1{0, 0, 0}, d1{0, 5, 0};
    core::System_3D(a1, b1, c1, d1);
    EXPECT_EQ(d1[1], 2.5);
    // No unknown at all: nothing changes.
    TArray a2{1, 1}, b2{1, 1}, c2{1, 1}, d2{3, 4};
    core::System_3D(a2, b2, c2, d2);
    EXPECT_EQ(d2, (TArray{3, 4}));
}

TEST(Spline, ZeroOneZeroPeaksAtOneWithZeroSlope)
{
    const TArray y{0.0, 1.0, 0.0};
    const core::SplineCoefficients s = core::SetSystem3D(y);
    EXPECT_DOUBLE_EQ(s.c[1], -1.5);  // (4/3) c1 = -2
    EXPECT_EQ(s.c[0], 0.0);
    EXPECT_EQ(s.c[2], 0.0);
    const core::SplineResult r = core::spline(y);
    ASSERT_EQ(r.count(), 100u);
    EXPECT_EQ(r.values[49], 1.0);  // u = 1
    EXPECT_NEAR(r.derivs[49], 0.0, 1e-15);
    EXPECT_EQ(r.valuesMax, 1.0);
    // Symmetric about u = 1: S(1 - h) = S(1 + h), S'(1 - h) = -S'(1 + h).
    for (int k = 0; k < 49; ++k) {
        EXPECT_NEAR(r.values[k], r.values[98 - k], 1e-15) << k;
        EXPECT_NEAR(r.derivs[k], -r.derivs[98 - k], 1e-15) << k;
    }
    EXPECT_EQ(r.values[99], 0.0);
    EXPECT_DOUBLE_EQ(r.derivs[99], -1.5);  // natural end: S'(2) = b2 = -1 - 1/2
}

struct LineCase {
    std::size_t n;
    double y0, slope;
};

TEST(Spline, ValuesOnALineGiveThatLine)
{
    const LineCase cases[] = {{2, 1.0, 3.0}, {3, -2.0, 0.5}, {10, 2.0, 0.5}, {200, 7.0, -0.25}, {5, 4.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " slope=" << c.slope);
        TArray y(c.n);
        for (std::size_t k = 0; k < c.n; ++k)
            y[k] = c.y0 + c.slope * static_cast<double>(k);
        const core::SplineCoefficients s = core::SetSystem3D(y);
        for (double ci : s.c)
            EXPECT_EQ(ci, 0.0);
        const core::SplineResult r = core::spline(y);
        ASSERT_EQ(r.count(), 50 * (c.n - 1));
        const double scale = std::fabs(c.y0) + std::fabs(c.slope) * static_cast<double>(c.n);
        for (std::size_t k = 0; k < r.count(); ++k) {
            const double u = static_cast<double>(k + 1) / 50.0;
            ASSERT_NEAR(r.values[k], c.y0 + c.slope * u, 1e-14 * scale) << k;
            ASSERT_EQ(r.derivs[k], c.slope) << k;
        }
    }
}

TEST(Spline, FiftySamplesPerIntervalFromTwoHundredthsToTheLastKnot)
{
    for (std::size_t n : {2u, 3u, 17u, 1312u, 5000u}) {
        SCOPED_TRACE(n);
        const TArray y = noise(n, static_cast<unsigned>(n));
        const core::SplineResult r = core::spline(y);
        ASSERT_EQ(r.count(), 50 * (n - 1));
        ASSERT_EQ(r.derivs.size(), r.count());
        const core::SplineCoefficients s = core::SetSystem3D(y);
        EXPECT_EQ(core::sampleAbscissa(1, 1), 0.02);
        EXPECT_EQ(r.values.front(), core::F3(s, 1, 0.02));
        EXPECT_EQ(r.values.back(), y.back());
        // Every interval's last sample is its right knot: the measured value itself.
        for (std::size_t i = 1; i < n; ++i)
            ASSERT_EQ(r.values[50 * i - 1], y[i]) << i;
        EXPECT_EQ(r.valuesMax, Maxa(r.values, r.count()));
        EXPECT_EQ(r.derivsMax, Maxa(r.derivs, r.count()));
    }
}

TEST(Spline, EverySampleIsF3AndF3pAtItsAbscissa)
{
    // Past 4096 values the knots run through a dozen binary orders of magnitude,
    // where the rounding of u changes.
    const TArray y = noise(4500, 5);
    const core::SplineCoefficients s = core::SetSystem3D(y);
    const core::SplineResult r = core::spline(y);
    for (std::size_t k = 0; k < r.count(); ++k) {
        const std::size_t i = k / 50 + 1;
        const int step = static_cast<int>(k % 50) + 1;
        const double u = core::sampleAbscissa(i, step);
        ASSERT_EQ(r.values[k], core::F3(s, i, u)) << k;
        ASSERT_EQ(r.derivs[k], core::F3p(s, i, u)) << k;
    }
}

// A curve sampled a block of intervals at a time, in blocks that begin and
// end anywhere (inside a binade of the knots, on its first interval, one
// interval long), is the curve spline() gives, bit for bit: for an ordinary
// column and for one solved in units of a power of two.
TEST(Spline, SamplingInBlocksGivesTheWholeCurve)
{
    TArray tinyValues = noise(700, 4);
    for (double& v : tinyValues)
        v *= 0x1p-960;
    const TArray& tiny = tinyValues;
    const TArray ordinary = noise(4500, 3);
    for (const TArray* column : {&ordinary, &tiny}) {
        const TArray& y = *column;
        const core::SplineResult whole = core::spline(y);
        const core::SplineCoefficients s = core::SetSystem3D(y);
        EXPECT_EQ(s.scale != 1.0, column == &tiny);
        const std::size_t n = y.size();
        std::vector<std::size_t> cuts{1, 2, 3, 4, 5, 9, 100, 129, 130, 513, 514, 515, 699};
        for (std::size_t k = 1000; k < n; k += 777)
            cuts.push_back(k);
        cuts.push_back(n);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), std::upper_bound(cuts.begin(), cuts.end(), n)), cuts.end());
        TArray values, derivs;
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            const std::size_t first = cuts[c], end = cuts[c + 1];
            TArray v(50 * (end - first)), d(50 * (end - first));
            core::sampleIntervals(s, first, end, v.data(), d.data());
            values.insert(values.end(), v.begin(), v.end());
            derivs.insert(derivs.end(), d.begin(), d.end());
        }
        ASSERT_EQ(values.size(), whole.count());
        for (std::size_t k = 0; k < values.size(); ++k) {
            ASSERT_EQ(values[k], whole.values[k]) << k;
            ASSERT_EQ(derivs[k], whole.derivs[k]) << k;
        }
    }
}

TEST(Spline, SampleAbscissaIsRoundedOnceFromTheWideValue)
{
    EXPECT_EQ(core::sampleAbscissa(1, 50), 1.0);
    EXPECT_EQ(core::sampleAbscissa(1, 25), 0.5);
    EXPECT_EQ(core::sampleAbscissa(3, 1), 2.02);
    // Each interval ends on its knot, however far out.
    for (std::size_t i = 1; i <= 1100000; i += 997)
        ASSERT_EQ(core::sampleAbscissa(i, 50), static_cast<double>(i)) << i;
    // s * 0.02 is exact in the wide sum, so u is the one rounding of
    // s * double(0.02) + (i - 1): neither two roundings in double ...
    EXPECT_EQ(core::sampleAbscissa(2, 7), 1.1399999999999999);   // 7 * 0.02 + 1 in double: 1.1400000000000001
    EXPECT_EQ(core::sampleAbscissa(2, 34), 1.6799999999999999);  // in double: 1.6800000000000002
    // ... nor the rounding of the decimal 1.38 (0.02 is the double nearest to it).
    EXPECT_EQ(core::sampleAbscissa(2, 19), 1.3800000000000001);  // 1.38 rounds to 1.3799999999999999
}

TEST(Spline, OneValueHasNoSamplesNorDoesNone)
{
    for (const TArray& y : {TArray{}, TArray{4.0}}) {
        const core::SplineResult r = core::spline(y);
        EXPECT_EQ(r.count(), 0u);
        EXPECT_TRUE(r.derivs.empty());
        EXPECT_EQ(r.valuesMax, 0.0);
        EXPECT_EQ(r.derivsMax, 0.0);
    }
}

TEST(Spline, JoinsSmoothlyAtEveryKnotAndIsNaturalAtTheEnds)
{
    const TArray y = noise(300, 9);
    const core::SplineCoefficients s = core::SetSystem3D(y);
    const std::size_t n = y.size();
    auto second = [&](std::size_t i, double t) { return 2 * s.c[i] + 6 * s.d[i] * t; };
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Piece i ends at knot i (t = 0); piece i + 1 starts there (t = -1).
        const double u = static_cast<double>(i);
        EXPECT_NEAR(core::F3(s, i + 1, u), y[i], 1e-13) << i;
        EXPECT_NEAR(core::F3p(s, i, u), core::F3p(s, i + 1, u), 1e-13) << i;
        EXPECT_NEAR(second(i, 0.0), second(i + 1, -1.0), 1e-13) << i;
    }
    EXPECT_NEAR(core::F3(s, 1, 0.0), y[0], 1e-13);
    EXPECT_NEAR(second(1, -1.0), 0.0, 1e-13);
    EXPECT_EQ(second(n - 1, 0.0), 0.0);
}

TEST(Spline, SmoothingIntoAnEarlierResultGivesTheSameResult)
{
    const TArray big = noise(3000, 1), small = noise(12, 2);
    core::SplineResult r;
    core::SplineCoefficients s;
    core::spline(big, r, s);
    core::spline(small, r, s);
    const core::SplineResult fresh = core::spline(small);
    EXPECT_EQ(r.values, fresh.values);
    EXPECT_EQ(r.derivs, fresh.derivs);
    EXPECT_EQ(r.valuesMax, fresh.valuesMax);
    const core::SplineCoefficients freshS = core::SetSystem3D(small);
    EXPECT_EQ(s.a, freshS.a);
    EXPECT_EQ(s.b, freshS.b);
    EXPECT_EQ(s.c, freshS.c);
    EXPECT_EQ(s.d, freshS.d);
    core::spline({1.0}, r, s);
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(r.valuesMax, 0.0);
}

TEST(Spline, FarMoreValuesThanASixteenBitCountHolds)
{
    TArray y(70000);
    for (std::size_t k = 0; k < y.size(); ++k)
        y[k] = std::sin(static_cast<double>(k) * 0.01);
    const core::SplineResult r = core::spline(y);
    ASSERT_EQ(r.count(), 50u * 69999u);
    EXPECT_EQ(r.values.back(), y.back());
    EXPECT_NEAR(r.derivsMax, 0.01, 1e-6);
    EXPECT_NEAR(r.valuesMax, 1.0, 1e-6);
}

}  // namespace
