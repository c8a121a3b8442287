// Least squares and the spline on columns at the edges of the double range:
// values near the largest double, subnormals, a large offset with a small
// variation. Finite input gives finite output, and the result is the one of
// the same column at an ordinary scale, scaled.
#include "core/column.h"
#include "core/lsm.h"
#include "core/spline.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

const double kMax = std::numeric_limits<double>::max();
const double kTiny = std::numeric_limits<double>::denorm_min();

TArray noise(std::size_t n, unsigned seed, double scale = 1.0)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    TArray y(n);
    for (auto& v : y)
        v = u(gen) * scale;
    return y;
}

TArray alternating(std::size_t n, double level)
{
    TArray y(n);
    for (std::size_t k = 0; k < n; ++k)
        y[k] = k % 2 ? -level : level;
    return y;
}

double maxAbs(const TArray& a)
{
    double m = 0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

// The index of the first value that is not finite, or -1.
long firstNotFinite(const TArray& a)
{
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!std::isfinite(a[k]))
            return static_cast<long>(k);
    return -1;
}

// The hostile columns of the fixtures folder, read with the column rules.
TArray fixtureColumn(const std::string& name)
{
    const std::vector<std::string> lines =
        testing_support::splitLines(testing_support::readFile(testing_support::fixture("hostile/" + name)));
    return core::readColumn([&](std::size_t row) -> const std::string& { return lines[row]; }, lines.size(),
                            lines.at(0));
}

struct Column {
    const char* what;
    std::function<TArray()> make;
};

const Column kExtremeColumns[] = {
    {"fixture: values near the largest double", [] { return fixtureColumn("near_dblmax_alternating.txt"); }},
    {"fixture: a constant 1.7e308", [] { return fixtureColumn("near_dblmax_constant.txt"); }},
    {"all 1.7e308", [] { return TArray(500, 1.7e308); }},
    {"all minus the largest double", [] { return TArray(37, -kMax); }},
    {"alternating +-1.7e308", [] { return alternating(301, 1.7e308); }},
    {"alternating +-the largest double", [] { return alternating(64, kMax); }},
    {"a ramp from the lowest to the largest double",
     [] {
         TArray y(1001);
         for (std::size_t k = 0; k < y.size(); ++k)
             y[k] = kMax * (static_cast<double>(k) / 500.0 - 1.0);
         return y;
     }},
    {"a plateau at the largest double: the spline overshoots it",
     [] { return TArray{0.0, kMax, kMax, kMax, 0.0, -kMax, -kMax, 0.0}; }},
    {"random values up to the largest double", [] { return noise(2000, 3, kMax); }},
    {"random doubles of every binade",
     [] {
         std::mt19937_64 gen(11);
         TArray y(4000);
         for (double& v : y)
             do
                 v = std::bit_cast<double>(gen());
             while (!std::isfinite(v));
         return y;
     }},
    {"the largest double beside tiny values", [] { return TArray{kMax, 1e-300, -kTiny, kMax, 0.0, -1e-308, kMax}; }},
    {"all the smallest subnormal", [] { return TArray(99, kTiny); }},
    {"alternating +-the smallest subnormal", [] { return alternating(50, kTiny); }},
    {"random subnormals", [] { return noise(300, 4, 1e-310); }},
    {"one value: the largest double", [] { return TArray{kMax}; }},
    {"two values: the largest and the lowest double", [] { return TArray{kMax, -kMax}; }},
    {"two values: both the largest double", [] { return TArray{kMax, kMax}; }},
    {"three values: 0, the largest, 0", [] { return TArray{0.0, kMax, 0.0}; }},
    {"a large offset with a small variation",
     [] {
         TArray y = noise(5000, 5, 1e-3);
         for (double& v : y)
             v += 1e300;
         return y;
     }},
    {"a large offset near the top with a variation the doubles cannot hold",
     [] {
         TArray y = noise(700, 6, 1e290);
         for (double& v : y)
             v = 1.7e308 + v;
         return y;
     }},
};

TEST(Edges, FiniteColumnsGiveFiniteLeastSquares)
{
    for (const Column& c : kExtremeColumns) {
        const TArray y = c.make();
        ASSERT_EQ(firstNotFinite(y), -1) << c.what;
        for (int m : {1, 2, 3, 7, 10}) {
            SCOPED_TRACE(testing::Message() << c.what << ", degree " << m);
            const core::LsmResult r = core::mnk(y, m);
            ASSERT_EQ(r.values.size(), y.size());
            ASSERT_EQ(r.derivs.size(), y.size());
            EXPECT_EQ(firstNotFinite(r.values), -1);
            EXPECT_EQ(firstNotFinite(r.derivs), -1);
            EXPECT_TRUE(std::isfinite(r.valuesMax));
            EXPECT_TRUE(std::isfinite(r.derivsMax));
        }
    }
}

TEST(Edges, FiniteColumnsGiveAFiniteSpline)
{
    for (const Column& c : kExtremeColumns) {
        SCOPED_TRACE(c.what);
        const TArray y = c.make();
        const core::SplineResult r = core::spline(y);
        ASSERT_EQ(r.count(), y.size() < 2 ? 0 : 50 * (y.size() - 1));
        EXPECT_EQ(firstNotFinite(r.values), -1);
        EXPECT_EQ(firstNotFinite(r.derivs), -1);
        EXPECT_TRUE(std::isfinite(r.valuesMax));
        EXPECT_TRUE(std::isfinite(r.derivsMax));
        // The curve still passes through every measured value.
        for (std::size_t i = 1; i < y.size(); ++i)
            ASSERT_EQ(r.values[50 * i - 1], y[i]) << i;
    }
}

// A constant column is a flat line at its own level, with no slope, however
// large the level.
TEST(Edges, ConstantColumnsAtAnyLevelAreFlat)
{
    const double levels[] = {1.7e308, -kMax, kMax, 1e300, kTiny, -3 * kTiny, 2.2e-308};
    for (double level : levels)
        for (std::size_t n : {2u, 3u, 4u, 50u, 1001u}) {
            SCOPED_TRACE(testing::Message() << level << " x " << n);
            const TArray y(n, level);
            for (int m : {1, 4, 10}) {
                const core::LsmResult r = core::mnk(y, m);
                EXPECT_EQ(r.derivsMax, 0.0) << "degree " << m;
                for (double v : r.values)
                    ASSERT_NEAR(v, level, 1e-14 * std::fabs(level)) << "degree " << m;
            }
            const core::SplineResult s = core::spline(y);
            EXPECT_EQ(s.derivsMax, 0.0);
            for (double v : s.values)
                ASSERT_EQ(v, level);
        }
}

// |got - expected| over the largest |expected|.
double relError(const TArray& got, const TArray& expected)
{
    EXPECT_EQ(got.size(), expected.size());
    double worst = 0;
    for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k)
        worst = std::max(worst, std::fabs(got[k] - expected[k]));
    const double scale = maxAbs(expected);
    return scale == 0 ? worst : worst / scale;
}

// factor * a, held to the doubles: a curve above the largest double is drawn at it.
TArray scaled(const TArray& a, double factor)
{
    TArray r(a.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        r[k] = std::clamp(static_cast<double>(static_cast<long double>(a[k]) * factor), -kMax, kMax);
    return r;
}

struct ScaleCase {
    const char* what;
    TArray z;       // an ordinary column
    double factor;  // the column smoothed is z * factor
};

std::vector<ScaleCase> scaleCases()
{
    return {
        {"noise times 1e308", noise(400, 7), 1e308},
        {"noise times the largest double", noise(90, 8), kMax},
        {"alternating +-1 times 1.7e308", alternating(120, 1.0), 1.7e308},
        {"a sine times 1e300", [] {
             TArray y(3000);
             for (std::size_t k = 0; k < y.size(); ++k)
                 y[k] = std::sin(static_cast<double>(k) * 0.004) + 0.5;
             return y;
         }(), 1e300},
        {"noise times 1e-310 (subnormal)", noise(500, 9), 1e-310},
        {"noise times 1e-320 (subnormal)", noise(60, 10), 1e-320},
    };
}

// The shape of a column does not depend on its scale: at the ends of the range
// the result is the ordinary one scaled (and held to the doubles where it goes
// beyond them), to the last digits of the column's own scale.
TEST(Edges, ResultsAtTheEdgesAreTheOrdinaryResultsScaled)
{
    for (const ScaleCase& c : scaleCases()) {
        SCOPED_TRACE(c.what);
        const TArray y = scaled(c.z, c.factor);
        // On the subnormals the column itself holds only a few digits: compare
        // with the ordinary result of those digits, and allow for the last
        // result rounding to the subnormal grid.
        TArray z(y.size());
        for (std::size_t k = 0; k < y.size(); ++k)
            z[k] = static_cast<double>(static_cast<long double>(y[k]) / c.factor);
        const double grid = 2 * kTiny / (c.factor * maxAbs(z));
        for (int m : {1, 3, 10}) {
            SCOPED_TRACE(m);
            const core::LsmResult got = core::mnk(y, m), ordinary = core::mnk(z, m);
            EXPECT_LE(relError(got.values, scaled(ordinary.values, c.factor)), 1e-13 + grid);
            EXPECT_LE(relError(got.derivs, scaled(ordinary.derivs, c.factor)), 1e-12 + grid);
        }
        const core::SplineResult got = core::spline(y), ordinary = core::spline(z);
        EXPECT_LE(relError(got.values, scaled(ordinary.values, c.factor)), 1e-13 + grid);
        EXPECT_LE(relError(got.derivs, scaled(ordinary.derivs, c.factor)), 1e-13 + grid);
    }
}

// A column far from zero with a small variation: the offset must not eat the
// variation. The stored values are offset + s exactly (s is the difference
// of each stored value from the offset), so the fit of the column is the
// offset plus the fit of s: derivatives to 1e-9 of their largest, values to
// one unit in the last place of the offset.
TEST(Edges, ALargeOffsetKeepsTheLeastSquaresDerivative)
{
    const double offsets[] = {1e6, 1e12, 1e14, -1e14, 1e15, -2e15};
    const std::size_t n = 20000;
    for (double offset : offsets) {
        TArray y(n), s(n);
        for (std::size_t k = 0; k < n; ++k) {
            y[k] = offset + std::sin(static_cast<double>(k) * 6.283185307179586 / 7000.0);
            s[k] = y[k] - offset;  // exact: both lie within a factor of two
        }
        const double ulp = std::nextafter(std::fabs(offset), kMax) - std::fabs(offset);
        for (int m : {1, 3, 7, 10}) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", degree " << m);
            const core::LsmResult got = core::mnk(y, m), ref = core::mnk(s, m);
            ASSERT_GT(ref.derivsMax, 1e-5);
            EXPECT_LE(relError(got.derivs, ref.derivs), 1e-9);
            double worst = 0;
            for (std::size_t k = 0; k < n; ++k)
                worst = std::max(worst, std::fabs(got.values[k] - (offset + ref.values[k])));
            EXPECT_LE(worst, ulp);
        }
    }
    // A line on a large offset comes back as that line, slope and all.
    for (double offset : {1e14, 1e15, -4e15}) {
        TArray y(1000);
        for (std::size_t k = 0; k < y.size(); ++k)
            y[k] = offset + 0.5 * static_cast<double>(k);
        for (int m : {1, 2, 5, 10}) {
            SCOPED_TRACE(testing::Message() << "line on " << offset << ", degree " << m);
            const core::LsmResult r = core::mnk(y, m);
            EXPECT_NEAR(r.derivs.front(), 0.5, 1e-9);
            EXPECT_NEAR(r.derivs.back(), 0.5, 1e-9);
            EXPECT_NEAR(r.derivsMax, 0.5, 1e-9);
            for (std::size_t k = 0; k < y.size(); ++k)
                ASSERT_NEAR(r.values[k], y[k], 1.0) << k;
        }
    }
}

}  // namespace
