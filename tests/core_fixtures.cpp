// Least squares and the spline against exact references: every case and every
// degree in the numeric fixtures folder, values and derivatives.
#include "core/column.h"
#include "core/lsm.h"
#include "core/spline.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::fixture;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;

// The column of a text data file read with the column rules: line 0 is the header.
TArray loadColumn(const std::string& name)
{
    const std::vector<std::string> lines = splitLines(readFile(fixture("numeric/" + name + ".txt")));
    if (lines.empty())
        throw std::runtime_error("empty fixture " + name);
    return core::readColumn([&](std::size_t row) -> const std::string& { return lines[row]; },
                            lines.size(), lines[0]);
}

struct ReferenceRow {
    std::size_t index;
    double value;
    double deriv;
};

double toDouble(const std::string& s)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size())
        throw std::runtime_error("bad number in reference: " + s);
    return v;
}

std::vector<ReferenceRow> loadReference(const std::string& file)
{
    const std::vector<std::string> lines = splitLines(readFile(fixture("numeric/" + file)));
    std::vector<ReferenceRow> rows;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const auto f = splitTabs(lines[l]);
        if (f.size() != 3)
            throw std::runtime_error("bad line in " + file + ": " + lines[l]);
        rows.push_back({static_cast<std::size_t>(toDouble(f[0])), toDouble(f[1]), toDouble(f[2])});
    }
    return rows;
}

// Every listed index is compared; the error allowed is tol times the largest
// absolute reference value (values and derivatives each on their own scale).
void expectMatches(const std::vector<ReferenceRow>& ref, const TArray& values, const TArray& derivs,
                   double tol, std::size_t expectedCount)
{
    ASSERT_FALSE(ref.empty());
    ASSERT_EQ(values.size(), expectedCount);
    ASSERT_EQ(derivs.size(), expectedCount);
    EXPECT_EQ(ref.back().index, expectedCount - 1) << "the reference lists the last point";
    double vScale = 0, dScale = 0;
    for (const auto& r : ref) {
        vScale = std::max(vScale, std::fabs(r.value));
        dScale = std::max(dScale, std::fabs(r.deriv));
    }
    double vWorst = 0, dWorst = 0;
    for (const auto& r : ref) {
        ASSERT_LT(r.index, expectedCount);
        vWorst = std::max(vWorst, std::fabs(values[r.index] - r.value));
        dWorst = std::max(dWorst, std::fabs(derivs[r.index] - r.deriv));
    }
    // A zero scale (all zero) demands exact zeros.
    EXPECT_LE(vWorst, tol * vScale) << "relative value error " << vWorst / vScale;
    EXPECT_LE(dWorst, tol * dScale) << "relative derivative error " << dWorst / dScale;
}

std::vector<std::string> referenceFiles(const std::string& suffix)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(fixture("numeric"))) {
        const std::string n = e.path().filename().string();
        if (n.size() > suffix.size() && n.find(suffix) != std::string::npos)
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LsmFixtures, EveryCaseAndDegreeMatchesTheExactPolynomial)
{
    // File names: NAME.lsmM.tsv
    const auto files = referenceFiles(".lsm");
    ASSERT_GE(files.size(), 8u) << "fixtures missing";
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        const std::size_t dot = file.find(".lsm");
        const std::string name = file.substr(0, dot);
        const int degree = std::stoi(file.substr(dot + 4));
        const TArray y = loadColumn(name);
        const core::LsmResult r = core::mnk(y, degree);
        expectMatches(loadReference(file), r.values, r.derivs, 1e-12, y.size());
        EXPECT_EQ(r.valuesMax, Maxa(r.values, r.values.size()));
        EXPECT_EQ(r.derivsMax, Maxa(r.derivs, r.derivs.size()));
    }
}

TEST(LsmFixtures, TheHardestCasesArePresent)
{
    // Guards against a fixture folder that lost files: the walk of 65,535 values
    // at degree 10 is the hardest case for the conditioning of the fit.
    const auto files = referenceFiles(".lsm");
    for (const char* f : {"walk65535.lsm10.tsv", "walk65535.lsm7.tsv", "sine1000.lsm10.tsv",
                          "single.lsm7.tsv", "line4.lsm3.tsv", "bump3.lsm2.tsv"})
        EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
}

// Where each reference samples the spline. The curve's samples lie at the double
// u of sampleAbscissa (one rounding of s * 0.02 + (i - 1)); most references were
// evaluated there, but sine1000's at the exact abscissa (k + 1) / 50. Near
// u = 1000 the rounding of u alone moves S' by up to |S''| * ulp(u) / 2, 1.4e-13 of
// its scale, so that case is compared with the reference carried over to the
// sampled abscissa to first order: S(u) + S'(u) du and S'(u) + S''(u) du.
enum class Abscissa { Sampled, Exact };
struct SplineCase {
    const char* name;
    Abscissa reference;
};
const SplineCase kSplineCases[] = {
    {"bump3", Abscissa::Sampled},
    {"line4", Abscissa::Sampled},
    {"sine1000", Abscissa::Exact},
    {"walk65535", Abscissa::Sampled},
};

TEST(SplineFixtures, EveryCaseMatchesTheExactSpline)
{
    const auto files = referenceFiles(".spline.tsv");
    ASSERT_EQ(files.size(), std::size(kSplineCases)) << "a spline reference without a case here";
    for (const auto& c : kSplineCases) {
        SCOPED_TRACE(c.name);
        const TArray y = loadColumn(c.name);
        const core::SplineResult r = core::spline(y);
        std::vector<ReferenceRow> ref = loadReference(std::string(c.name) + ".spline.tsv");
        if (c.reference == Abscissa::Exact) {
            const core::SplineCoefficients s = core::SetSystem3D(y);
            for (auto& row : ref) {
                const std::size_t i = row.index / 50 + 1;
                const int step = static_cast<int>(row.index % 50) + 1;
                const double u = core::sampleAbscissa(i, step);
                const long double du = static_cast<long double>(u) -
                                       static_cast<long double>(row.index + 1) / 50.0L;
                const double t = u - static_cast<double>(i);
                const double second = 2.0 * s.c[i] + 6.0 * s.d[i] * t;
                row.value += static_cast<double>(core::F3p(s, i, u) * du);
                row.deriv += static_cast<double>(second * du);
            }
        }
        expectMatches(ref, r.values, r.derivs, 1e-13,
                      static_cast<std::size_t>(core::kSamplesPerInterval) * (y.size() - 1));
        EXPECT_EQ(r.valuesMax, Maxa(r.values, r.count()));
        EXPECT_EQ(r.derivsMax, Maxa(r.derivs, r.count()));
    }
}

TEST(SplineFixtures, OneValueHasNoReferenceAndNoSamples)
{
    EXPECT_FALSE(std::filesystem::exists(fixture("numeric/single.spline.tsv")));
    const TArray y = loadColumn("single");
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(core::spline(y).count(), 0u);
}

}  // namespace
