// The numeric helper library: scales, normalisation and the two text helpers.
#include "qvx/qvx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const TArray kMixed = {-3.0, 2.0, 0.5};

struct CountCase {
    TArray a;
    std::size_t n;
    double maxa, maxm, mina;
};

TEST(Qvx, ScalesOverTheFirstNElements)
{
    const CountCase cases[] = {
        {kMixed, 3, 3.0, 2.0, -3.0},
        {kMixed, 2, 3.0, 2.0, -3.0},
        {kMixed, 1, 3.0, -3.0, -3.0},
        {{1.0, -7.0, 4.0}, 1, 1.0, 1.0, 1.0},  // later elements are not read
        {kMixed, 99, 3.0, 2.0, -3.0},          // a count above the length means all
        {kMixed, std::numeric_limits<std::size_t>::max(), 3.0, 2.0, -3.0},
        {kMixed, 0, 0.0, 0.0, 0.0},            // nothing to look at
        {{}, 5, 0.0, 0.0, 0.0},
        {{-2.0, -5.0}, 2, 5.0, -2.0, -5.0},    // all negative: Maxm is not 0
        {{4.0, 9.0}, 2, 9.0, 9.0, 4.0},        // all positive: Mina is not 0
        {{0.0, 0.0}, 2, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " size=" << c.a.size());
        EXPECT_EQ(Maxa(c.a, c.n), c.maxa);
        EXPECT_EQ(Maxm(c.a, c.n), c.maxm);
        EXPECT_EQ(Mina(c.a, c.n), c.mina);
    }
}

TEST(Qvx, NormirDividesByTheAbsoluteScale)
{
    struct Case {
        TArray a;
        std::size_t i;
        double M, expected;
    } const cases[] = {
        {kMixed, 0, 3.0, -1.0},
        {kMixed, 1, 3.0, 2.0 / 3.0},
        {kMixed, 1, -3.0, 2.0 / 3.0},  // the sign comes from a[i] alone
        {kMixed, 0, -3.0, -1.0},
        {kMixed, 2, 0.5, 1.0},
        {{0.0, 0.0}, 1, 0.0, 0.0},     // zero scale: the flat line on the axis
        {{5.0}, 0, 0.0, 0.0},
        {kMixed, 3, 3.0, 0.0},         // beyond the array
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "i=" << c.i << " M=" << c.M);
        const double v = Normir(c.a, c.i, c.M);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(v, c.expected);
    }
    EXPECT_EQ(Normir(kMixed, 0, Maxa(kMixed, 3)), -1.0);
}

TEST(Qvx, NormirMMMapsMinAndMaxOntoMinusOneAndOne)
{
    const TArray a = {-3.0, 2.0, 0.5, 7.0};
    struct Case {
        std::size_t i;
        double Max, Min, expected;
    } const cases[] = {
        {0, 7.0, -3.0, -1.0},
        {3, 7.0, -3.0, 1.0},
        {1, 7.0, -3.0, 0.0},
        {2, 7.0, -3.0, -0.3},
        {1, 2.0, 2.0, 0.0},   // empty range: a constant column lies on the axis
        {0, 0.0, 0.0, 0.0},
        {4, 7.0, -3.0, 0.0},  // beyond the array
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "i=" << c.i << " Max=" << c.Max << " Min=" << c.Min);
        const double v = NormirMM(a, c.i, c.Max, c.Min);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_NEAR(v, c.expected, 1e-15);
    }
    // Max comes first: swapping the two turns the mapping over.
    EXPECT_DOUBLE_EQ(NormirMM(a, 0, -3.0, 7.0), 1.0);
}

TEST(Qvx, ProbelDelDropsEverySpace)
{
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"1 234,5", "1234,5"},
        {"   ", ""},
        {"", ""},
        {" 7 ", "7"},
        {"\t1\t", "1"},
        {"1\xC2\xA0" "234,5", "1234,5"},      // no-break space
        {"1\xE2\x80\xAF" "234,5", "1234,5"},  // narrow no-break space
        {"\xC2\xA0", ""},
        {"Temp A", "TempA"},
        {"\xD0\xA2 \xD0\xB0", "\xD0\xA2\xD0\xB0"},  // other UTF-8 letters stay whole
        {"\xC2", "\xC2"},                           // a cut sequence is kept as it is
        {"a\xE2\x80", "a\xE2\x80"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},           // the euro sign is no space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProbelDel(c.in), c.out) << c.in;
        std::string reused = "old contents";
        ProbelDel(c.in, reused);
        EXPECT_EQ(reused, c.out) << c.in;
    }
    std::string self = "1 2 3";
    ProbelDel(self, self);
    EXPECT_EQ(self, "123");
}

TEST(Qvx, TchkVZptTurnsEveryPointIntoAComma)
{
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"3.5", "3,5"}, {"1.2.3", "1,2,3"}, {"", ""}, {"2,5", "2,5"}, {"...", ",,,"}, {"abc", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TchkVZpt(c.in), c.out) << c.in;
        std::string reused = "old contents";
        TchkVZpt(c.in, reused);
        EXPECT_EQ(reused, c.out) << c.in;
    }
}

}  // namespace
