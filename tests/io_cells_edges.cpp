// Number cells at the ends of the double range: the text a workbook number is
// shown as must read back, with the toolset's own number test, as a finite
// number as close to the cell's value as 15 digits allow.
#include "core/numbers.h"
#include "io/datatable.h"
#include "io/loaders.h"
#include "io/workbook/workbook_cells.h"
#include "io_workbook_support.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

using io::wb::CellFormatter;

// The C library's "%.15g": the general format's text of every value whose
// 15-digit rounding is still a double.
std::string printf15(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v == 0 ? 0.0 : v);
    return buf;
}

// Whether text reads as a finite number within 15 significant digits of v
// (one unit of the 15th digit: rounding toward zero at the top of the range
// may cost a whole unit rather than half of one).
::testing::AssertionResult readsBackAs(const std::string& text, double v)
{
    const std::optional<double> back = core::parseNumber(text);
    if (!back)
        return ::testing::AssertionFailure() << "\"" << text << "\" is not a number";
    if (!std::isfinite(*back))
        return ::testing::AssertionFailure() << "\"" << text << "\" reads as " << *back;
    const double tolerance = 1e-14 * std::fabs(v) + 2 * std::numeric_limits<double>::denorm_min();
    if (std::fabs(*back - v) > tolerance)
        return ::testing::AssertionFailure() << "\"" << text << "\" reads as " << *back << ", not " << v;
    return ::testing::AssertionSuccess();
}

const double kMax = std::numeric_limits<double>::max();

TEST(CellNumberEdges, TheLargestDoublesStayNumbers)
{
    wbtest::LocaleScope locale(QLocale::c());
    const CellFormatter f;
    struct Case {
        double value;
        const char* text;
    };
    // Rounded to 15 digits the top few doubles give 1.79769313486232e+308,
    // which is beyond the largest double: they are shown rounded toward zero.
    const Case cases[] = {
        {kMax, "1.79769313486231e+308"},
        {-kMax, "-1.79769313486231e+308"},
        {std::nextafter(kMax, 0.0), "1.79769313486231e+308"},
        {1.7976931348623151e308, "1.79769313486231e+308"},  // the lowest of them
        // Just below them the correct rounding already fits.
        {1.7976931348623149e308, "1.79769313486231e+308"},
        {1.79769313486231e308, "1.79769313486231e+308"},
        {1.7e308, "1.7e+308"},
        {-1e308, "-1e+308"},
        {DBL_MIN, "2.2250738585072e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},  // shortest: one digit
        {-std::numeric_limits<double>::denorm_min(), "-5e-324"},
    };
    std::string out;
    for (const Case& c : cases) {
        SCOPED_TRACE(printf15(c.value));
        f.number(c.value, out);
        EXPECT_EQ(out, c.text);
        EXPECT_TRUE(readsBackAs(out, c.value));
    }
}

TEST(CellNumberEdges, NumberTextsAtTheTopOfTheRangeStayNumbers)
{
    wbtest::LocaleScope locale(QLocale::c());
    const CellFormatter f;
    struct Case {
        std::string raw;
        const char* text;  // nullptr: not a number
    };
    const Case cases[] = {
        {"1.7976931348623157E+308", "1.79769313486231e+308"},  // as a workbook stores the largest double
        {"1.7976931348623157e308", "1.79769313486231e+308"},
        {"-1.7976931348623157E308", "-1.79769313486231e+308"},
        {"17976931348623157" + std::string(292, '0'), "1.79769313486231e+308"},  // written out
        {"17976931348623158" + std::string(292, '0'), "1.79769313486231e+308"},  // rounds to the largest
        {"1.79769313486231E+308", "1.79769313486231e+308"},
        {"1.7E+308", "1.7e+308"},
        {"1E+309", nullptr},  // beyond every double: not a number
        {"17976931348623159" + std::string(292, '0'), nullptr},  // rounds beyond the largest
        {"4.9406564584124654E-324", "5e-324"},
    };
    std::string out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const bool ok = f.numberText(c.raw, out);
        EXPECT_EQ(ok, c.text != nullptr);
        if (ok && c.text) {
            EXPECT_EQ(out, c.text);
            const std::optional<double> raw = core::parseNumber(c.raw);
            ASSERT_TRUE(raw);
            EXPECT_TRUE(readsBackAs(out, *raw));
        }
    }
}

// Doubles drawn from every binade (random bit patterns), and the neighbours
// of the largest: the shown text always reads back as a finite number close
// to the value, and for normal doubles it is the general format's text
// wherever that text is itself a double (a subnormal is shown in its shortest
// form, which holds fewer digits).
TEST(CellNumberEdges, EveryFiniteDoubleReadsBack)
{
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)};
    std::mt19937_64 random(16);
    std::string out;
    for (const QLocale& l : locales) {
        wbtest::LocaleScope locale(l);
        const CellFormatter f;
        const bool comma = f.decimalPoint() == ",";
        double top = kMax;
        for (int i = 0; i < 60000; ++i) {
            double v = 0;
            if (i < 200) {
                v = (i % 2 ? -top : top);
                if (i % 2)
                    top = std::nextafter(top, 0.0);
            } else {
                do
                    v = std::bit_cast<double>(random());
                while (!std::isfinite(v));
            }
            f.number(v, out);
            ASSERT_TRUE(readsBackAs(out, v)) << std::bit_cast<std::uint64_t>(v);
            std::string expected = printf15(v);
            double general = 0;
            const auto r = std::from_chars(expected.data(), expected.data() + expected.size(), general);
            if (r.ec == std::errc() && std::fabs(v) >= DBL_MIN) {
                if (comma)
                    for (char& c : expected)
                        if (c == '.')
                            c = ',';
                ASSERT_EQ(out, expected) << std::bit_cast<std::uint64_t>(v);
            }
        }
    }
}

// A BIFF NUMBER record at (row, col) with the default format.
std::string biffNumber(unsigned row, unsigned col, double v)
{
    std::string d;
    wbtest::put16(d, row);
    wbtest::put16(d, col);
    wbtest::put16(d, 0);
    wbtest::putDouble(d, v);
    return wbtest::record(0x0203, d);
}

// Workbooks of every kind holding the largest double (and its negative) in a
// number cell: the cell is a number of the column, as close as 15 digits allow.
TEST(CellNumberEdges, WorkbookCellsHoldingTheLargestDoubleAreNumbers)
{
    wbtest::LocaleScope locale(QLocale::c());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        testing_support::writeFile(path, bytes);
        return path;
    };
    const std::string odsCell = "<table:table-cell office:value-type=\"float\" office:value=\"";
    struct Case {
        const char* what;
        std::string path;
        double value;  // the number in row 1 of column 0
    };
    const Case cases[] = {
        {"the .xlsx fixture", testing_support::fixture("hostile/dblmax_cell.xlsx"), kMax},
        {".ods", write("max.ods", wbtest::makeOds(
                     "<table:table table:name=\"S\"><table:table-row>" + odsCell + "1\"/></table:table-row>"
                     "<table:table-row>" + odsCell + "1.7976931348623157E+308\"/></table:table-row>"
                     "<table:table-row>" + odsCell + "-1.7976931348623157E308\"/></table:table-row>"
                     "</table:table>")),
         kMax},
        {".xls", write("max.xls", wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook(
                     {}, biffNumber(0, 0, 1) + biffNumber(1, 0, kMax) + biffNumber(2, 0, -kMax)))),
         kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::DataTable t;
        io::ImportWorkbook(t, QString::fromStdString(c.path));
        const std::string shown(t.cell(0, 1));
        EXPECT_EQ(shown, "1.79769313486231e+308");
        EXPECT_TRUE(readsBackAs(shown, c.value));
        if (std::string_view(c.what) != "the .xlsx fixture") {
            const std::string negative(t.cell(0, 2));
            EXPECT_EQ(negative, "-1.79769313486231e+308");
            EXPECT_TRUE(readsBackAs(negative, -c.value));
        }
    }
}

}  // namespace
