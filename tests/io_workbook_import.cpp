// ImportWorkbook: the fixture workbooks against their expected tables, the
// cell texts (numbers, booleans, dates, errors), and the edge cases of the
// readers (.xls, .xlsx, .ods) on small workbooks built for the case.
#include "io_workbook_support.h"
#include "io/loaders.h"
#include "io/workbook/workbook_cells.h"
#include "io/workbook/workbook_reader.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <cmath>
#include <random>

namespace {

using io::DataTable;
using io::ImportWorkbook;
using io::wb::CellFormatter;
using io::wb::NumberKind;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;
using testing_support::writeFile;

// The whole text has to be one number. std::from_chars reads with a point whatever the locale and
// stops at the first character that does not fit, so "19 Feb 2014" gives 19 with an end pointer
// short of the end, and the result is nullopt. sameCell relies on that to tell a date text from a
// number.
std::optional<double> asNumber(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Counts from the first to the last non-zero digit, with the sign, the point and the exponent left
// aside. "0.00120" collects "000120" and counts 2; "1200" also counts 2, because trailing zeros
// may be mere place holders. It can therefore report fewer digits than are written, which suits
// its callers: they only check the upper limit of 15.
int significantDigits(const std::string& text)
{
    std::string digits;
    for (char c : text) {
        // The digits of an exponent say nothing about precision: "3.14159265358979e-300" has to
        // count 15, not 17 or 18.
        if (c == 'e' || c == 'E')
            break;
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    }
    const std::size_t first = digits.find_first_not_of('0');
    // Only zeros, or no digits at all: counted as one digit, which also keeps npos out of the
    // subtraction below.
    if (first == std::string::npos)
        return 1;
    const std::size_t last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

// A serial date of the 1900 date system as the C locale shows it, worked out
// here on its own: "19 Feb 2014 14:30:00", a time alone below one day.
std::string dateText(double serial)
{
    // Rounding to whole seconds comes before the split into day and time, so that a fraction just
    // short of midnight carries into the next day. 41689.604166666664 gives 3601981800 seconds,
    // that is 41689 days and 52200 seconds, or 14:30:00.
    const long long seconds = std::llround(serial * 86400);
    const long long days = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds % 86400));
    const QString timeText = time.toString(QStringLiteral("HH:mm:ss"));
    if (days == 0)
        return timeText.toStdString();
    // Counting from 30 Dec 1899 agrees with the 1900 date system from serial 61, 1 Mar 1900, on:
    // the system counts a 29 Feb 1900 that the calendar does not have. The serials of expected
    // dates have to lie in that range for this function to be their measure.
    const QDate date = QDate(1899, 12, 30).addDays(days);
    QString text = QLocale::c().toString(date, QStringLiteral("d MMM yyyy"));
    // At midnight the date stands alone, so 41689 is "19 Feb 2014" with no "00:00:00" after it.
    if (seconds % 86400)
        text += QLatin1Char(' ') + timeText;
    return text.toStdString();
}

// The table's text as the expected files write it: TAB, CR and LF as spaces.
std::string flattened(std::string_view text)
{
    // The view is copied because the table's own text must stay as it is. Characters are replaced
    // one for one, so a CR LF becomes two spaces and the expected file has to hold two there as
    // well.
    std::string s(text);
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return s;
}

// A serial number as a duration in hours: "255:10:10".
std::string durationText(double serial)
{
    // Hours are not wrapped at 24 and get no leading zero. 10.6320601851852 gives 918610 seconds:
    // 255 full hours and 610 seconds over, written ":10:10". The rest stays below 3600, so QTime
    // is never asked for more than one hour.
    const long long seconds = std::llround(serial * 86400);
    const QTime rest = QTime(0, 0).addSecs(static_cast<int>(seconds % 3600));
    return std::to_string(seconds / 3600) + rest.toString(QStringLiteral(":mm:ss")).toStdString();
}

// Whether an actual cell text is what the expected file says, given that
// the expected file writes numbers in Python's shortest form, booleans as
// TRUE/FALSE and dates as their serial numbers (durations, for the cells
// formatted as such, as hours).
::testing::AssertionResult sameCell(const std::string& expected, const std::string& actual, bool duration = false)
{
    // The checks go from strict to lenient: equal text first, then the spelling of booleans, then
    // numbers, and dates last. Texts that are not numbers in the expected file have only the first
    // two chances, so a changed word or a lost blank is reported.
    if (expected == actual)
        return ::testing::AssertionSuccess();
    if ((expected == "TRUE" && actual == "True") || (expected == "FALSE" && actual == "False"))
        return ::testing::AssertionSuccess();
    const auto e = asNumber(expected);
    if (e) {
        const auto a = asNumber(actual);
        if (a) {
            // The digit count is checked before the distance, since a text with 17 digits would be
            // close enough to the expected number and slip through.
            if (significantDigits(actual) > 15)
                return ::testing::AssertionFailure() << actual << " has more than 15 significant digits";
            // Rounding to 15 significant digits moves a value by at most half a unit of the last
            // digit, which is 5e-15 of the value when its leading digits are 1.000. The bound is
            // relative, so it works for 1e-300 as for 1e300; for an expected 0 it is 0 and only
            // zero passes.
            if (std::fabs(*a - *e) <= 5e-15 * std::fabs(*e))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << actual << " is not the number " << expected;
        }
        // The expected file has a number and the cell shows something else, so it can only be a
        // date, a time or a duration. The caller says which of the two readings applies, because
        // the serial number alone does not tell 255 hours from a day in January 1900.
        if (actual == (duration ? durationText(*e) : dateText(*e)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << actual << "\" is neither " << expected
                                             << " nor its date " << dateText(*e);
    }
    return ::testing::AssertionFailure() << "\"" << actual << "\" instead of \"" << expected << "\"";
}

// Base of the tests that load whole files. Each test gets its own temporary directory, which
// QTemporaryDir removes at the end, and runs in the C locale, on which the expected texts rest. A
// test for another locale opens a second scope inside its body.
class WorkbookImport : public ::testing::Test {
protected:
    wbtest::LocaleScope locale_{QLocale::c()};
    QTemporaryDir dir_;

    QString path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)); }
    // Gives back the path, so that the call can stand directly inside load(). Tests that loop over
    // cases pass the same name each time and load the file before the next round writes to it
    // again.
    QString write(const std::string& name, const std::string& bytes) const
    {
        writeFile(path(name).toStdString(), bytes);
        return path(name);
    }
    // Starts from a fresh table for each call, so nothing of an earlier file can pass for a
    // result. Exceptions of ImportWorkbook go through to the caller, which is what EXPECT_THROW
    // around load() needs.
    static DataTable load(const QString& file)
    {
        DataTable t;
        ImportWorkbook(t, file);
        return t;
    }
};

// Takes the name of one fixture file as its parameter and inherits the locale, the directory and
// load() from WorkbookImport.
class FixtureImport : public WorkbookImport, public ::testing::WithParamInterface<std::string> {
};

// Runs once for each fixture name. The expected table gives the size as well as the texts: its
// lines are the rows and the TAB-separated fields of its first line are the columns.
TEST_P(FixtureImport, MatchesItsExpectedTable)
{
    const std::string name = GetParam();
    const DataTable t = load(QString::fromStdString(wbtest::fixture(name)));
    // The expected table is found by cutting the extension at the last dot: "one_cell_number.xls"
    // leads to "one_cell_number.expected.tsv". Two fixtures that differ in their extension alone
    // would share one table.
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::vector<std::string> lines = splitLines(readFile(wbtest::fixture(stem + ".expected.tsv")));
    // Fatal, because the column count is taken from lines.front() below, which an empty vector
    // does not have.
    ASSERT_FALSE(lines.empty());
    const int rows = static_cast<int>(lines.size());
    const int cols = static_cast<int>(splitTabs(lines.front()).size());
    EXPECT_EQ(t.rowCount(), rows + 2) << "the worksheet's rows and two empty ones";
    EXPECT_EQ(t.colCount(), cols);
    // The one cell of the fixtures in an elapsed-time format ([hh]:mm:ss).
    auto isDuration = [&](int c, int r) { return name == "libreoffice_dates.xlsx" && c == 0 && r == 2; };
    for (int r = 0; r < rows; ++r) {
        const std::vector<std::string> expected = splitTabs(lines[static_cast<std::size_t>(r)]);
        // Fatal too: the loop below indexes expected[c] up to cols, and a shorter line would be
        // read past its end.
        ASSERT_EQ(static_cast<int>(expected.size()), cols) << "row " << r;
        for (int c = 0; c < cols; ++c)
            EXPECT_TRUE(sameCell(expected[static_cast<std::size_t>(c)], flattened(t.cell(c, r)), isDuration(c, r)))
                << name << " cell " << io::wb::cellName(c, r);
    }
    for (int r = rows; r < rows + 2; ++r)
        for (int c = 0; c < cols; ++c)
            EXPECT_TRUE(t.cell(c, r).empty());
}

// The names are collected by wbtest::fixtureNames(), so a new fixture joins the suite through that
// list, and then needs its .expected.tsv beside it.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureImport, ::testing::ValuesIn(wbtest::fixtureNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest allows only letters, digits and underscores in the names
                             // of parameterized tests, hence "one_cell_number_xls" for
                             // "one_cell_number.xls". Any other character outside that set in a
                             // fixture's name would need the same treatment.
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '.')
                                     c = '_';
                             return n;
                         });

// Cells whose exact text matters beyond what the expected files can say.
TEST_F(WorkbookImport, FixtureCellsReadAsTheSpreadsheetShowsThem)
{
    // The cell's name is there for the failure message only; the lookup uses the zero-based column
    // and row. "D21" is therefore column 3 and row 20, and the two have to be kept in step by
    // hand.
    struct Case {
        const char* file;
        const char* cell;
        int col, row;
        const char* text;
    };
    const Case cases[] = {
        {"booleans_mixed.xls", "A2", 0, 1, "True"},
        {"booleans_mixed.xls", "B2", 1, 1, "False"},
        {"booleans_mixed.xls", "C3", 2, 2, "19 Feb 2014 14:30:00"},  // a date format on a date-time
        {"booleans_mixed.xls", "D3", 3, 2, "0.3"},                   // text that looks like a number
        {"excel_types_mixed.xlsx", "D21", 3, 20, "True"},
        {"excel_types_mixed.xlsx", "D1", 3, 0, "1"},
        {"excel_types_mixed.xlsx", "C1", 2, 0, "11 May 2009"},
        {"excel_types_mixed.xlsx", "F1", 5, 0, "7 May 2009 11:01:02"},
        {"cyrillic_formulas_dates.xlsx", "A2", 0, 1, "John test"},  // a formula's cached text
        {"cyrillic_formulas_dates.xlsx", "A7", 0, 6, "Изображение дня"},
        {"cyrillic_formulas_dates.xlsx", "E3", 4, 2, "11:00:00"},   // a time of day
        {"libreoffice_dates.xlsx", "A3", 0, 2, "255:10:10"},        // [hh]:mm:ss, a duration
        {"libreoffice_dates.xlsx", "A1", 0, 0, "1 Jan 2021"},
        {"crlf_strings.xls", "B1", 1, 0, "abc\ndef"},
        {"crlf_strings.xls", "B2", 1, 1, "abc\r\ndef"},              // a formula's text result
        {"inline_strings.xlsx", "D2", 3, 1, "1."},                   // the inline string, not <v>
        {"inline_strings.xlsx", "A2", 0, 1, "1"},                    // written "1.0"
        {"excel_double_precision.xls", "B3", 1, 2, "3.14159265358979"},
        {"excel_double_precision.xls", "B8", 1, 7, "-3.14159265358979e+300"},
        {"excel_double_precision.xls", "B5", 1, 4, "3.14159265358979e-300"},
        {"excel_double_precision.xls", "B9", 1, 8, "314159265358979"},
        {"biff5_no_codepage.xls", "H2", 7, 1, "9788837089733"},
        {"biff5_no_codepage.xls", "J2", 9, 1, "15 Feb 2016"},
        {"cyrillic_unicode.xls", "E2", 4, 1, "ЕЖЗ"},
        {"cyrillic_unicode.xls", "C3", 2, 2, "ةةلك"},
        {"chartsheet_first.xlsx", "A2", 0, 1, "1 Jan 2015"},
        {"prices_349rows.xlsx", "A2", 0, 1, "000099"},               // a code with leading zeros
        {"prices_349rows.xlsx", "G2", 6, 1, "2566.37168141593"},      // 15 digits of a longer double
        {"one_cell_number.xls", "A1", 0, 0, "8.8"},
        {"gnumeric_only_A4.xls", "A4", 0, 3, "x"},
    };
    for (const Case& c : cases) {
        const DataTable t = load(QString::fromStdString(wbtest::fixture(c.file)));
        // Compared character by character, unlike sameCell, which would accept "TRUE" as an
        // expected text for "True" or flatten nothing but still allow a small numeric distance.
        EXPECT_EQ(t.cell(c.col, c.row), c.text) << c.file << " " << c.cell;
    }
}

TEST_F(WorkbookImport, FirstWorksheetIsTheFirstInWorkbookOrderNotAChartSheet)
{
    // The list of names leaves the chart sheet out, so it agrees with what ImportWorkbook can
    // load. The next line checks the same choice through the loaded cells.
    EXPECT_EQ(io::wb::workbookSheetNames(QString::fromStdString(wbtest::fixture("chartsheet_first.xlsx"))),
              std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(load(QString::fromStdString(wbtest::fixture("chartsheet_first.xlsx"))).cell(1, 0), "Sales");

    // A chart sheet first in a hand-made package too, then two worksheets.
    wbtest::XlsxParts p;
    // Marks the first entry of p.sheets as a chart sheet, which is why its content can stay empty.
    // "Later" is there to show that the choice falls on the first worksheet, not on the last or on
    // one that merely has cells.
    p.firstIsChart = true;
    p.sheets = {{"Chart", ""},
                {"Data", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>first</t></is></c></row></sheetData>"},
                {"Later", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>later</t></is></c></row></sheetData>"}};
    const QString file = write("chart.xlsx", wbtest::makeXlsx(p));
    EXPECT_EQ(load(file).cell(0, 0), "first");
    EXPECT_EQ(io::wb::workbookSheetNames(file), (std::vector<std::string>{"Data", "Later"}));
}

// --- cell texts --------------------------------------------------------------

TEST(WorkbookCellText, NumbersInTheGeneralFormat)
{
    // Declared before the formatter, so the C locale is in force when the formatter is made and
    // for as long as it lives. The other tests of cell texts keep the same order.
    wbtest::LocaleScope locale(QLocale::c());
    const CellFormatter f;
    struct Case {
        double value;
        const char* text;
    };
    // The exponent after rounding decides the form. 123456789012345 has exponent 14 and stays
    // plain, while 999999999999999.9 rounds up to 1 with exponent 15 and becomes "1e+15". At the
    // low end 0.0001 is still plain and 0.00001 is "1e-05". Negative zero loses its sign.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-42, "-42"},
        {0.5, "0.5"},
        {-1234.5678, "-1234.5678"},
        {0.1 + 0.2, "0.3"},                      // 0.30000000000000004: 15 digits
        {1539.9999990000001, "1539.999999"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.9, "1e+15"},            // rounding to 15 digits carries
        {1e15, "1e+15"},
        {1.5e16, "1.5e+16"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1e-05, "1e-05"},
        {3.14159265358979e-300, "3.14159265358979e-300"},
        {-3.141592653589793e+300, "-3.14159265358979e+300"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},                      // shortest: one digit
        {100, "100"},
        {1234567.0, "1234567"},
    };
    // One string serves all the cases, so a formatter that appended to it instead of replacing it
    // would fail from the second case on.
    std::string out;
    for (const Case& c : cases) {
        f.number(c.value, out);
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(WorkbookCellText, NumbersGivenAsTextAreWrittenTheSameWay)
{
    wbtest::LocaleScope locale(QLocale::c());
    const CellFormatter f;
    struct Case {
        const char* raw;
        const char* text;  // nullptr: not a number
    };
    // Accepted texts are brought to the form the general format gives the number, whatever their
    // spelling: leading zeros, a plus sign and outer blanks go. "1234567890123456" has 16 digits,
    // rounds to 15 and takes the exponent form. A decimal comma, hexadecimal, "nan" and an
    // unfinished exponent are refused, so that such cells can stay text.
    const Case cases[] = {
        {"1.0", "1"},         {"1E-3", "0.001"},   {"42", "42"},     {"-0", "0"},
        {"007", "7"},         {"+5", "5"},         {"1539.9999990000001", "1539.999999"},
        {"0.30000000000000004", "0.3"},            {"1.5E+16", "1.5e+16"},
        {"0.00001", "1e-05"}, {"0.0001", "0.0001"}, {"123456789012345", "123456789012345"},
        {"1234567890123456", "1.23456789012346e+15"},
        {" 12 ", "12"},       {"abc", nullptr},     {"", nullptr},    {"1.5e", nullptr},
        {"1,5", nullptr},     {"0x10", nullptr},    {"nan", nullptr}, {"--1", nullptr},
    };
    std::string out;
    for (const Case& c : cases) {
        // The text in out is looked at only after a true result; what a refused text leaves there
        // is not part of the contract.
        const bool ok = f.numberText(c.raw, out);
        EXPECT_EQ(ok, c.text != nullptr) << c.raw;
        if (ok && c.text)
            EXPECT_EQ(out, c.text) << c.raw;
    }
}

// The C library's "%.15g" is the general format: 15 significant digits
// correctly rounded, trailing zeros dropped, exponent form below 1e-4 and
// from 1e15 on.
std::string printf15(double v)
{
    char buf[64];
    // The comparison is true for -0.0 as well, and the literal 0.0 then takes its place, since
    // "%.15g" alone would print "-0". The decimal mark of snprintf follows the C library's locale,
    // so this reference needs one that uses a point.
    std::snprintf(buf, sizeof buf, "%.15g", v == 0 ? 0.0 : v);
    return buf;
}

// Random values, many of them on or near a rounding midpoint of the 15th
// digit, as doubles and as the texts writers store them ("%.16G", "%.17G",
// shortest, and longer digit strings): always the text of the value's
// correct 15-digit rounding.
TEST(WorkbookCellText, GeneralFormatAgreesWithCorrectRounding)
{
    wbtest::LocaleScope locale(QLocale::c());
    const CellFormatter f;
    // The fixed seed makes a failure come back on the next run. The count of draws differs between
    // the three kinds of value, so a change in one branch alters all the values after it.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> digits(1, 15);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string out;
    char buf[64];
    for (int i = 0; i < 30000; ++i) {
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        // Printed with 1 to 15 significant digits (the precision counts those after the first) and
        // read back, so v becomes the double nearest to a short decimal. Such values have to come
        // out as that short text, with no stray digits at the end.
        if (i % 3 == 1) {  // a value with a short decimal form
            const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits(random) - 1);
            std::from_chars(buf, r.ptr, v);
        } else if (i % 3 == 2) {  // 15 digits, then a 5 and a few more: near a midpoint
            // The first digit runs from 1 to 9: a leading zero would not be significant, and the 5
            // added below would no longer stand in the 16th place, just after the digits that are
            // kept.
            std::string text = std::to_string(1 + digit(random) % 9);
            for (int k = 0; k < 14; ++k)
                text.push_back(static_cast<char>('0' + digit(random)));
            text += "5";
            // Adds none to three digits, each 0 or 9. With none or zeros the decimal text is an
            // exact tie; with a 9 it lies a little above one.
            for (int k = digit(random) % 4; k > 0; --k)
                text.push_back(static_cast<char>('0' + digit(random) % 2 * 9));
            text += "e" + std::to_string(exponent(random));
            std::from_chars(text.data(), text.data() + text.size(), v);
            // The measure is the double that the text stands for, not the text's own digits. A
            // text that ends in an exact 5 may have its nearest double just below the midpoint,
            // and the correct result then rounds down. Working on the decimal digits alone would
            // fail here.
            ASSERT_TRUE(f.numberText(text, out));
            EXPECT_EQ(out, printf15(v)) << text;
        }
        // Values of all three kinds reach this point; the third kind has by now been tested as
        // text too.
        f.number(v, out);
        EXPECT_EQ(out, printf15(v)) << v;
        EXPECT_LE(significantDigits(out), 15) << out;
        // "%.16G" can lose the last bits of a double, so its text may stand for a neighbour of v.
        // For that reason the comparison uses the value read back from the text. "%.17G" always
        // gives v again, and "%.20g" offers more digits than a double needs. The capital G also
        // yields a capital E in the exponent.
        for (const char* format : {"%.16G", "%.17G", "%.20g"}) {
            std::snprintf(buf, sizeof buf, format, v);
            double stored = 0;
            std::from_chars(buf, buf + std::strlen(buf), stored);
            ASSERT_TRUE(f.numberText(buf, out)) << buf;
            EXPECT_EQ(out, printf15(stored)) << buf;
        }
        // The shortest form that reads back as the same double, so v itself is the measure.
        // std::to_chars writes no terminating zero, which is why the view is bounded by r.ptr
        // instead of being taken from buf as a C string.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        ASSERT_TRUE(f.numberText(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), out));
        EXPECT_EQ(out, printf15(v)) << buf;
    }
}

TEST(WorkbookCellText, NumberFormatsThatShowDates)
{
    struct Case {
        const char* code;
        NumberKind kind;
    };
    // Letters count by where they stand. The d of "[Red]" is part of a colour and means nothing,
    // but the h of "[h]" makes an elapsed time. An m is a month on its own or next to days, and
    // minutes next to h or s: "mmm" is a date and "mm:ss.0" a time. Capitals are equal to small
    // letters.
    const Case cases[] = {
        {"General", NumberKind::Plain},
        {"0.00", NumberKind::Plain},
        {"#,##0.00\\ \"руб.\"", NumberKind::Plain},
        {"0.00E+00", NumberKind::Plain},
        {"\"£\"#,##0.00", NumberKind::Plain},
        {"[Red]0.00;[Blue]-0.00", NumberKind::Plain},
        {"@", NumberKind::Plain},
        {"\"day\" 0", NumberKind::Plain},  // letters inside quotes show as they stand
        {"dd.mm.yyyy", NumberKind::Date},
        {"m/d/yy h:mm", NumberKind::Date},
        {"[$-409]mmm\\-yy;@", NumberKind::Date},
        {"mmm", NumberKind::Date},
        {"DD/MM/YYYY", NumberKind::Date},
        {"h:mm:ss", NumberKind::Time},
        {"h:mm AM/PM", NumberKind::Time},
        {"mm:ss.0", NumberKind::Time},
        {"[h]:mm:ss", NumberKind::Elapsed},
        {"[hh]:mm", NumberKind::Elapsed},
        {"[mm]:ss", NumberKind::Elapsed},
        {"0.00;dd.mm.yyyy", NumberKind::Plain},  // the first section decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(io::wb::formatCodeKind(c.code), c.kind) << c.code;
    // Built-in formats are known by their number alone, so there is no code to look at. As with
    // "m/d/yy h:mm" above, a format that shows a date together with a time is a Date; Time is for
    // those without a day.
    EXPECT_EQ(io::wb::builtinFormatKind(0), NumberKind::Plain);
    EXPECT_EQ(io::wb::builtinFormatKind(2), NumberKind::Plain);
    EXPECT_EQ(io::wb::builtinFormatKind(14), NumberKind::Date);
    EXPECT_EQ(io::wb::builtinFormatKind(22), NumberKind::Date);
    EXPECT_EQ(io::wb::builtinFormatKind(20), NumberKind::Time);
    EXPECT_EQ(io::wb::builtinFormatKind(46), NumberKind::Elapsed);
    EXPECT_EQ(io::wb::builtinFormatKind(49), NumberKind::Plain);
}

TEST(WorkbookCellText, SerialDatesAndTimes)
{
    wbtest::LocaleScope locale(QLocale::c());
    const CellFormatter f;
    struct Case {
        double serial;
        NumberKind kind;
        // Moves day zero to 1 Jan 1904. The same day has a number 1462 lower there: 40227 instead
        // of 41689 for 19 Feb 2014. Serial 0 is then a real date, where the 1900 system has none.
        bool epoch1904;
        const char* text;
    };
    // 41689.99999999 is less than a millisecond short of midnight, so it rounds into the next day
    // and the time disappears. 59 and 61 stand on both sides of the 29 Feb 1900 that only the date
    // system knows: days below 60 need another offset from the calendar than those above. A value
    // that no date or time can show falls back to the general number format.
    const Case cases[] = {
        {41689.604166666664, NumberKind::Date, false, "19 Feb 2014 14:30:00"},
        {41689, NumberKind::Date, false, "19 Feb 2014"},
        {41689.99999999, NumberKind::Date, false, "20 Feb 2014"},  // rounds to the second
        {1, NumberKind::Date, false, "1 Jan 1900"},
        {59, NumberKind::Date, false, "28 Feb 1900"},
        {61, NumberKind::Date, false, "1 Mar 1900"},
        {0.5, NumberKind::Time, false, "12:00:00"},
        {0.5, NumberKind::Date, false, "12:00:00"},  // no day 0 in 1900: a time
        {1.75, NumberKind::Time, false, "1 Jan 1900 18:00:00"},
        {0, NumberKind::Date, true, "1 Jan 1904"},
        {40227.604166666664, NumberKind::Date, true, "19 Feb 2014 14:30:00"},
        {10.6320601851852, NumberKind::Elapsed, false, "255:10:10"},
        {-0.25, NumberKind::Elapsed, false, "-0.25"},  // no negative times: the number
        {-1, NumberKind::Date, false, "-1"},          // no date: the number
        {3e6, NumberKind::Date, false, "3000000"},
        {41689.5, NumberKind::Plain, false, "41689.5"},
    };
    std::string out;
    for (const Case& c : cases) {
        f.serial(c.serial, c.kind, c.epoch1904, out);
        EXPECT_EQ(out, c.text) << c.serial;
    }
    // The Z is accepted and the clock time is kept as written, with no shift to a local zone.
    ASSERT_TRUE(f.isoDateTime("2014-02-19T14:30:05Z", out));
    EXPECT_EQ(out, "19 Feb 2014 14:30:05");
    ASSERT_TRUE(f.isoDateTime("2014-02-19", out));
    EXPECT_EQ(out, "19 Feb 2014");
    // The fraction rounds 23:59:59.7 up to midnight, and the carry has to reach the date: 20 Feb,
    // shown without a time as for any other midnight.
    ASSERT_TRUE(f.isoDateTime("2014-02-19T23:59:59.7", out));
    EXPECT_EQ(out, "20 Feb 2014");
    // The text has the right form, but February has no 30th day. It is refused, not moved on to 2
    // March.
    EXPECT_FALSE(f.isoDateTime("2014-02-30", out));
    EXPECT_FALSE(f.isoDateTime("yesterday", out));
    // The argument is in seconds, not in days as for serial(). 45000 is 12.5 hours; 90000 is 25
    // hours and stays "25:00:00" instead of starting a new day.
    f.duration(45000, out);
    EXPECT_EQ(out, "12:30:00");
    f.duration(90000, out);
    EXPECT_EQ(out, "25:00:00");
}

TEST(WorkbookCellText, FollowTheLocale)
{
    wbtest::LocaleScope locale(QLocale(QLocale::Russian, QLocale::Russia));
    const CellFormatter f;
    std::string out;
    f.number(-1234.5, out);
    EXPECT_EQ(out, "-1234,5");
    // The locale changes the decimal mark only. The exponent keeps its small e, its sign and its
    // two digits.
    f.number(1.5e-7, out);
    EXPECT_EQ(out, "1,5e-07");
    // The text read from a file has a point in every locale; the comma appears only in what is
    // written out.
    ASSERT_TRUE(f.numberText("0.25", out));
    EXPECT_EQ(out, "0,25");
    f.serial(41689.604166666664, NumberKind::Date, false, out);
    EXPECT_EQ(out, "19.02.2014 14:30:00");
}

// A date's year has four digits whatever the locale's short date writes:
// 1930 and 2030 are not both "30".
TEST(WorkbookCellText, DatesHaveFourDigitYearsInEveryLocale)
{
    struct Case {
        QLocale locale;
        double serial;
        const char* text;
    };
    // 47636 and 11111 are 2 June of 2030 and of 1930, so a year cut to two digits would give the
    // same number to look at, or a wrong century. Day and month are both below 10 to show whether
    // a locale pads them: "6/2/2030" beside "02.06.2030".
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 47636, "6/2/2030"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 11111, "6/2/1930"},
        {QLocale(QLocale::German, QLocale::Germany), 47636, "02.06.2030"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), 11111, "02/06/1930"},
        {QLocale(QLocale::Japanese, QLocale::Japan), 47636, "2030/06/02"},
    };
    for (const Case& c : cases) {
        // Both the scope and the formatter live for one round of the loop, so each locale is put
        // back before the next one is set and no formatter outlasts the locale it was made under.
        wbtest::LocaleScope locale(c.locale);
        const CellFormatter f;
        std::string out;
        f.serial(c.serial, NumberKind::Date, false, out);
        EXPECT_EQ(out, c.text) << c.locale.name().toStdString();
        ASSERT_TRUE(f.isoDateTime("2030-06-02", out));
        // Only the year is looked for, since the order of the parts and their separators differ
        // between the locales; the exact texts are checked above through serial().
        EXPECT_NE(out.find("2030"), std::string::npos) << out;
    }
}

TEST_F(WorkbookImport, FixturesFollowTheLocale)
{
    // Lies inside the C locale that the fixture class holds and ends before it, as a local
    // variable of the test body.
    wbtest::LocaleScope russian(QLocale(QLocale::Russian, QLocale::Russia));
    const DataTable t = load(QString::fromStdString(wbtest::fixture("booleans_mixed.xls")));
    EXPECT_EQ(t.cell(2, 2), "19.02.2014 14:30:00");
    EXPECT_EQ(t.cell(0, 1), "True");  // booleans are not translated
    const DataTable p = load(QString::fromStdString(wbtest::fixture("excel_double_precision.xls")));
    // The same cell reads "3.14159265358979" in the C locale. The word beside it, "pi", shows that
    // text cells go through unchanged.
    EXPECT_EQ(p.cell(1, 2), "3,14159265358979");
    EXPECT_EQ(p.cell(0, 2), "pi");
}

// --- edge cases of the table's shape -------------------------------------------

// Workbooks written by libxlsxwriter, a writer of its own.
class WrittenXlsx : public WorkbookImport {
protected:
    // The callback fills the workbook between workbook_new and workbook_close. Closing is what
    // writes the file and frees the workbook with its sheets and formats, so the callback must not
    // keep those pointers, and the path is of use only after the return.
    QString build(const std::string& name, const std::function<void(lxw_workbook*)>& fill)
    {
        const QString file = path(name);
        lxw_workbook* wb = workbook_new(file.toLocal8Bit().constData());
        fill(wb);
        // EXPECT and not ASSERT: a fatal assertion leaves by a plain return, which a function with
        // a result cannot do.
        EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
        return file;
    }
};

TEST_F(WrittenXlsx, EmptyFirstSheetGivesOneEmptyCellAndTwoRows)
{
    // The second sheet has a cell far from the corner. If the reader passed over the empty first
    // sheet and took the next one, the table would be 6 columns wide.
    const QString file = build("empty.xlsx", [](lxw_workbook* wb) {
        workbook_add_worksheet(wb, "Empty");
        lxw_worksheet* second = workbook_add_worksheet(wb, "Full");
        worksheet_write_string(second, 5, 5, "not on the first sheet", nullptr);
    });
    const DataTable t = load(file);
    // An empty sheet counts as one used cell, A1: one column, and one row plus the two empty ones
    // that every import adds. No column holds stored values.
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_TRUE(t.cell(0, 0).empty());
    EXPECT_EQ(t.storedColumns(), 0);
}

TEST_F(WrittenXlsx, SingleCellA1IsOneValue)
{
    const QString file = build("one.xlsx", [](lxw_workbook* wb) {
        worksheet_write_number(workbook_add_worksheet(wb, nullptr), 0, 0, 2.5, nullptr);
    });
    // The same size as for the empty sheet above; only the value tells them apart, so both tests
    // are needed.
    const DataTable t = load(file);
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.cell(0, 0), "2.5");
}

TEST_F(WrittenXlsx, ValuesOfEveryKind)
{
    // One kind of value in each row of the first column, in the order of the expected texts below.
    // The last cell stands alone in row 10 and column 2 to stretch the table.
    const QString file = build("kinds.xlsx", [](lxw_workbook* wb) {
        lxw_worksheet* s = workbook_add_worksheet(wb, nullptr);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd/mm/yyyy hh:mm");
        lxw_format* money = workbook_add_format(wb);
        format_set_num_format(money, "#,##0.00 \"руб\"");
        worksheet_write_string(s, 0, 0, "Время", nullptr);
        worksheet_write_number(s, 1, 0, 123456789012345.0, nullptr);
        worksheet_write_number(s, 2, 0, 0.1 + 0.2, nullptr);
        worksheet_write_number(s, 3, 0, -1e-7, nullptr);
        worksheet_write_boolean(s, 4, 0, 1, nullptr);
        worksheet_write_boolean(s, 5, 0, 0, nullptr);
        lxw_datetime dt = {2014, 2, 19, 14, 30, 0};
        worksheet_write_datetime(s, 6, 0, &dt, date);
        worksheet_write_number(s, 7, 0, 1234.5, money);
        // libxlsxwriter does not calculate; it stores the result that is passed in. The reader has
        // to show that stored result and not the formula. 246913578024690 has 15 digits, the
        // longest integer that the general format still writes out in full.
        worksheet_write_formula_num(s, 8, 0, "=A2*2", nullptr, 246913578024690.0);
        worksheet_write_formula_str(s, 9, 0, "=A1&\"!\"", nullptr, "Время!");
        worksheet_write_string(s, 10, 2, "Ёлка ёж", nullptr);
    });
    const DataTable t = load(file);
    // Column C of the last cell makes 3 columns, and its row 10 makes 11 rows, plus the two empty
    // ones.
    EXPECT_EQ(t.colCount(), 3);
    EXPECT_EQ(t.rowCount(), 13);
    const char* expected[] = {"Время", "123456789012345", "0.3", "-1e-07", "True", "False",
                              "19 Feb 2014 14:30:00", "1234.5", "246913578024690", "Время!"};
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(t.cell(0, r), expected[r]) << "row " << r;
    EXPECT_EQ(t.cell(2, 10), "Ёлка ёж");
    EXPECT_TRUE(t.cell(1, 10).empty());
}

TEST_F(WrittenXlsx, ConstantMemoryFilesWithInlineStrings)
{
    const QString file = path("inline.xlsx");
    lxw_workbook_options options{};
    // In this mode the library writes rows out as it goes and puts strings into the cells
    // themselves instead of the shared table, so the file takes another path through the reader.
    // It also demands that rows are written from top to bottom, which the calls below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.toLocal8Bit().constData(), &options);
    lxw_worksheet* s = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(s, 0, 0, "Заголовок", nullptr);
    // A tab and the characters that XML has to escape must come back unchanged.
    worksheet_write_string(s, 0, 1, "tab\there & <there>", nullptr);
    worksheet_write_number(s, 1, 1, 7, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const DataTable t = load(file);
    EXPECT_EQ(t.cell(0, 0), "Заголовок");
    EXPECT_EQ(t.cell(1, 0), "tab\there & <there>");
    EXPECT_EQ(t.cell(1, 1), "7");
    EXPECT_EQ(t.rowCount(), 4);
}

// --- .xlsx details, on hand-made packages ------------------------------------

std::string sheetData(const std::string& rows) { return "<sheetData>" + rows + "</sheetData>"; }

TEST_F(WorkbookImport, XlsxCellKindsAndStrings)
{
    wbtest::XlsxParts p;
    // Cells point to these by position, from 0: a plain string, one in runs, one with escapes, and
    // an empty one. In the third, _x000D_ stands for a CR and &#10; for a LF, while _x005F_ is an
    // escaped underscore, so that the text after it stays the literal "_x000D_" and is not decoded
    // a second time.
    p.sharedStrings =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>plain</t></si>"
        "<si><r><rPr><b/></rPr><t>ri</t></r><r><t xml:space=\"preserve\">ch </t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
        "<si><t>line_x000D_&#10;end &amp; _x005F_x000D_</t></si>"
        "<si><t></t></si>"
        "</sst>";
    // A cell's s attribute counts the xf elements of cellXfs alone. The xf in cellStyleXfs stands
    // before them as a trap: if it were counted, s="1" would lead to format 0 and B2 would show
    // 41689.5 instead of a date.
    p.styles =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"21\"/></cellXfs>"
        "</styleSheet>";
    // Some cells and the last row carry no position. Such a cell comes right after the one before
    // it, and such a row after the last row, so A3, B3 and A4 are found by counting. The dimension
    // claims A1:Z99, far more than is used.
    p.sheets = {{"S", "<dimension ref=\"A1:Z99\"/>" + sheetData(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>41689.5</v></c>"
        "<c r=\"C2\" s=\"2\"><v>0.75</v></c><c r=\"D2\" t=\"d\"><v>2020-05-17T08:00:00</v></c></row>"
        "<row r=\"3\"><c t=\"str\"><f>A1</f><v>formula text</v></c><c><v>1.0</v></c>"
        "<c r=\"E3\" t=\"s\"><v>3</v></c><c r=\"F3\" s=\"1\"/></row>"
        "<row><c t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
        "<c r=\"B4\" t=\"s\"><v>99</v></c></row>")}};
    const DataTable t = load(write("kinds.xlsx", wbtest::makeXlsx(p)));
    EXPECT_EQ(t.cell(0, 0), "plain");
    EXPECT_EQ(t.cell(1, 0), "rich ");       // runs joined, phonetic reading left out
    EXPECT_EQ(t.cell(2, 0), "line\r\nend & _x000D_");
    EXPECT_EQ(t.cell(3, 0), "#DIV/0!");
    EXPECT_EQ(t.cell(0, 1), "True");
    EXPECT_EQ(t.cell(1, 1), "19 Feb 2014 12:00:00");
    EXPECT_EQ(t.cell(2, 1), "18:00:00");
    EXPECT_EQ(t.cell(3, 1), "17 May 2020 08:00:00");
    EXPECT_EQ(t.cell(0, 2), "formula text");  // A3: position follows the row
    EXPECT_EQ(t.cell(1, 2), "1");             // B3: the next column
    // Column 4 lies outside the table of 4 columns; reading there gives an empty text and no
    // error.
    EXPECT_TRUE(t.cell(4, 2).empty());        // an empty shared string
    EXPECT_EQ(t.cell(0, 3), "inline");        // the fourth row, counted on
    EXPECT_TRUE(t.cell(1, 3).empty());        // a missing shared string
    // Neither the dimension record, nor formatting alone (F3), nor empty
    // strings (E3) make a cell used.
    EXPECT_EQ(t.colCount(), 4);
    // Four used rows and the two empty ones. The width of 4 comes from column D of the first two
    // rows.
    EXPECT_EQ(t.rowCount(), 6);
}

// Parts whose elements carry a namespace prefix, as some writers make them,
// and XML's own line-end rules: a CR LF in the file is one LF, a character
// reference keeps its character.
TEST_F(WorkbookImport, XlsxPrefixedElementsAndLineEnds)
{
    const std::string ns = "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    // The prefix x stands before each element of the workbook and of the sheet, so a reader that
    // compared the raw names would find nothing. The relationships have none, and both forms occur
    // in one package. The line ends and the indentation between the elements must not turn into
    // cell text.
    const std::string bytes = wbtest::makeZip({
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", "<x:workbook " + ns + "><x:sheets><x:sheet name=\"P\" sheetId=\"1\" r:id=\"rId1\"/>"
                            "</x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?>\r\n<!-- made by hand -->\r\n<x:worksheet " + ns + ">\r\n  <x:sheetData>\r\n"
         "    <x:row r=\"1\"><x:c r=\"A1\"><x:v>12.5</x:v></x:c>"
         "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>one\r\ntwo</x:t></x:is></x:c>"
         "<x:c r=\"C1\" t=\"inlineStr\"><x:is><x:t>one&#13;&#10;two</x:t></x:is></x:c>"
         "<x:c r=\"D1\" t=\"str\"><x:v><![CDATA[<raw> & text]]></x:v></x:c></x:row>\r\n"
         "  </x:sheetData>\r\n</x:worksheet>\r\n"},
    });
    const DataTable t = load(write("prefixed.xlsx", bytes));
    EXPECT_EQ(t.cell(0, 0), "12.5");
    EXPECT_EQ(t.cell(1, 0), "one\ntwo");
    EXPECT_EQ(t.cell(2, 0), "one\r\ntwo");
    // Inside a CDATA section < and & are ordinary characters, so nothing is taken for markup or
    // decoded.
    EXPECT_EQ(t.cell(3, 0), "<raw> & text");
    EXPECT_EQ(t.colCount(), 4);
    EXPECT_EQ(t.rowCount(), 3);
}

// A cell reference of digits only (r="3", as one writer numbers a row's
// cells) names no cell: the cell follows the one before it in its row.
TEST_F(WorkbookImport, XlsxCellReferencesOfDigitsOnly)
{
    wbtest::XlsxParts p;
    p.sheets = {{"S", sheetData("<row r=\"1\"><c r=\"0\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"1\"><v>2</v></c></row>"
                                "<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"9\"><v>4</v></c></row>"
                                "<row r=\"4\"><c r=\"7\"><v>5</v></c><c r=\"7\"><v>6</v></c></row>")}};
    const DataTable t = load(write("digits.xlsx", wbtest::makeXlsx(p)));
    const char* expected[4][4] = {{"a", "2", "", ""}, {"", "", "3", "4"}, {"", "", "", ""}, {"5", "6", "", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.cell(c, r), expected[r][c]) << io::wb::cellName(c, r);
    EXPECT_EQ(t.colCount(), 4);
    EXPECT_EQ(t.rowCount(), 6);
}

// Zip members named with backslashes, as some writers name them: the parts
// are found as with slashes, relationships leading to them alike.
TEST_F(WorkbookImport, XlsxPartsNamedWithBackslashes)
{
    const std::string bytes = wbtest::makeZip({
        {"[Content_Types].xml", "<Types/>"},
        {"_rels\\.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                          "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl\\workbook.xml", std::string("<workbook ") + wbtest::kSheetNs
                                + "><sheets><sheet name=\"B\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl\\_rels\\workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
         "Target=\"/xl/sharedStrings.xml\"/></Relationships>"},
        {"xl\\sharedStrings.xml", "<sst><si><t>shared</t></si></sst>"},
        {"xl\\worksheets\\sheet1.xml", std::string("<worksheet ") + wbtest::kSheetNs + ">"
                                          + sheetData("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>7</v></c></row>")
                                          + "</worksheet>"},
    });
    const QString file = write("backslashes.xlsx", bytes);
    EXPECT_EQ(io::wb::workbookSheetNames(file), std::vector<std::string>{"B"});
    const DataTable t = load(file);
    EXPECT_EQ(t.cell(0, 0), "shared");
    EXPECT_EQ(t.cell(1, 0), "7");
}

TEST_F(WorkbookImport, XlsxDateSystem1904)
{
    wbtest::XlsxParts p;
    // Without this property the same serial 40227 would be read in the 1900 system and come out
    // 1462 days, about four years, too early.
    p.workbookPr = "<workbookPr date1904=\"1\"/>";
    p.styles = "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    p.sheets = {{"S", sheetData("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>40227</v></c></row>")}};
    EXPECT_EQ(load(write("1904.xlsx", wbtest::makeXlsx(p))).cell(0, 0), "19 Feb 2014");
}

TEST_F(WorkbookImport, XlsxWithoutWorksheetOrSheetPartIsAnError)
{
    // A package in order in every respect except that its only sheet is a chart sheet, so there is
    // no worksheet to load. That is an error, unlike an empty worksheet, which gives an empty
    // table.
    wbtest::XlsxParts onlyChart;
    onlyChart.firstIsChart = true;
    onlyChart.sheets = {{"Chart", ""}};
    EXPECT_THROW(load(write("chart.xlsx", wbtest::makeXlsx(onlyChart))), io::IoError);

    // The workbook names a sheet and the relationship leads to a part that the package does not
    // hold. It has to be reported as io::IoError and not pass as an empty sheet.
    const std::string broken = wbtest::makeZip({{"[Content_Types].xml", "<Types/>"},
                                                {"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/></sheets></workbook>"},
                                                {"xl/_rels/workbook.xml.rels",
                                                 "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                                                 "Target=\"worksheets/missing.xml\"/></Relationships>"}});
    EXPECT_THROW(load(write("missing.xlsx", broken)), io::IoError);
}

// --- .ods --------------------------------------------------------------------

// Durations are read with their point under a locale whose decimal mark is a
// comma too (the C library's number reading follows the process's locale,
// which the toolkit takes from the environment). The locale is built for the
// test with localedef; without it the test is skipped.
TEST_F(WorkbookImport, OdsDurationsReadTheSameUnderACommaLocale)
{
    // Both durations need their fraction. If the reading stopped at the point under a comma
    // locale, 36.5 hours would lose its half hour and 15.75 seconds would become 15 instead of
    // rounding to 16.
    const std::string tables =
        "<table:table table:name=\"T\"><table:table-row>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT36.5H0M0S\"><text:p>x</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT0H0M15.75S\"><text:p>y</text:p></table:table-cell>"
        "</table:table-row></table:table>";
    const QString file = write("durations.ods", wbtest::makeOds(tables));
    // Loaded before anything is changed in the process, as the result to compare with.
    const DataTable inC = load(file);

    QTemporaryDir locales;
    const QString made = locales.filePath("ru_RU.UTF-8");
    // localedef writes the locale as a directory at the given path, so nothing is installed in the
    // system. The path is put in quotes for the shell, and the output is thrown away because a
    // failure only leads to a skip.
    const int rc = std::system(("localedef -i ru_RU -f UTF-8 '" + made.toStdString() + "' >/dev/null 2>&1").c_str());
    if (rc != 0 || !QFileInfo(made).isDir())
        GTEST_SKIP() << "localedef cannot build ru_RU.UTF-8 here";
    // The skip above comes before this point, so a skipped test has changed nothing in the
    // environment or the locale.
    const QByteArray oldPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", locales.path().toLocal8Bit());
    // Copied into a string at once: the pointer that setlocale returns may become invalid with the
    // next call, and the name is needed to go back.
    const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "ru_RU.UTF-8"), nullptr);
    // Makes sure that the locale really uses a comma; with a point the comparison below would hold
    // without testing anything.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    DataTable underComma;
    std::string error;
    // The exception is kept as text, so that the locale and LOCPATH are put back first whatever
    // the load does. The check of the error follows after that.
    try {
        underComma = load(file);
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
    // A null QByteArray means that the variable was not set, which differs from set to nothing.
    // Setting it to an empty value would not bring back the state before the test.
    if (oldPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldPath);
    ASSERT_EQ(error, "");
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(underComma.cell(c, 0), inC.cell(c, 0)) << c;
    EXPECT_EQ(inC.cell(0, 0), "36:30:00");
    EXPECT_EQ(inC.cell(1, 0), "00:00:16");
}

TEST_F(WorkbookImport, OdsCellsRowsAndRepeats)
{
    // The typed attributes count and not the shown text: "1,5" is read from office:value as 1.5,
    // and "ИСТИНА" as True. Only the error takes its text from the paragraph, since its value is a
    // meaningless 0. An office:string-value goes before the paragraph too. The comment attached to
    // a cell is no part of its text, and the rows inside table-header-rows are rows like the
    // others.
    const std::string tables =
        "<table:table table:name=\"Лист1\">"
        "<table:table-column table:number-columns-repeated=\"3\"/>"
        "<table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>Заголовок</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1.5\"><text:p>1,5</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>ИСТИНА</text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2014-02-19T14:30:05\"><text:p>x</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT12H30M00S\"><text:p>12:30</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\">"
        "<text:p>#DIV/0!</text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\">"
        "<table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"float\" office:value=\"7\"><text:p>7</text:p></table:table-cell>"
        "<table:table-cell/>"
        "</table:table-row>"
        "<table:table-header-rows><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"2\"/>b<text:tab/>c</text:p>"
        "<text:p>second <text:span>line</text:span></text:p>"
        "<office:annotation><text:p>a comment</text:p></office:annotation></table:table-cell>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" office:string-value=\"result\"><text:p>shown</text:p></table:table-cell>"
        "</table:table-row></table:table-header-rows>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table>"
        "<table:table table:name=\"Second\"><table:table-row><table:table-cell office:value-type=\"float\" office:value=\"9\"/>"
        "</table:table-row></table:table>";
    const QString file = write("cells.ods", wbtest::makeOds(tables));
    const DataTable t = load(file);
    // The last row element repeats 1048570 times with 1024 columns, all empty. It must neither
    // count as used nor be spelled out in memory: 5 rows remain, plus the two empty ones, and 3
    // columns.
    EXPECT_EQ(t.colCount(), 3);
    EXPECT_EQ(t.rowCount(), 7);
    // Rows 3 and 4 come from a single row element repeated twice, and their two 7s from a single
    // cell element repeated in the same manner.
    const char* expected[5][3] = {
        {"Заголовок", "1.5", "True"},
        {"19 Feb 2014 14:30:05", "12:30:00", "#DIV/0!"},
        {"7", "7", ""},
        {"7", "7", ""},
        {"a  b\tc\nsecond line", "0.25", "result"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(t.cell(c, r), expected[r][c]) << io::wb::cellName(c, r);
    EXPECT_EQ(io::wb::workbookSheetNames(file), (std::vector<std::string>{"Лист1", "Second"}));
}

// XML parts in UTF-16, little or big endian, told by a byte order mark or by
// the first character: read as in UTF-8, characters beyond the basic plane
// and those across the reader's chunks of the part included.
TEST_F(WorkbookImport, XmlPartsInUtf16)
{
    // Each pair is one character of a single UTF-16 unit and one of two units, 6 bytes together
    // and 180000 in all. As 6 does not divide a power of two, the ends of such chunks fall on
    // changing places of the pattern, and so also between the two halves of a surrogate pair.
    QString longText;
    for (int i = 0; i < 30000; ++i)
        longText += QStringLiteral("é\U0001D11E");
    const std::string cells = "<table:table table:name=\"Лист\"><table:table-row>"
                              "<table:table-cell office:value-type=\"string\"><text:p>Заголовок</text:p></table:table-cell>"
                              "<table:table-cell office:value-type=\"float\" office:value=\"1.5\"/>"
                              "<table:table-cell office:value-type=\"string\"><text:p>"
                              + longText.toStdString() + "</text:p></table:table-cell></table:table-row></table:table>";
    const std::string ods = wbtest::makeOds(cells);
    // The content part of the package, as makeOds wrote it.
    const std::string begin = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // The part is searched for in the bytes of the finished package, which works only while
    // makeOds stores it without compression. The slice runs from the XML declaration to the end of
    // the closing tag.
    const std::size_t from = ods.find(begin);
    const std::size_t to = ods.find("</office:document-content>") + std::strlen("</office:document-content>");
    ASSERT_NE(from, std::string::npos);
    QString content = QString::fromStdString(ods.substr(from, to - from));
    // The declaration has to name the encoding that the bytes will really have, or the part would
    // contradict itself.
    content.replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    struct Case {
        bool bigEndian;
        bool mark;
    };
    // All four combinations of byte order and mark. Without a mark the reader has to go by the
    // first character, "<", which is 3C 00 in little endian and 00 3C in big endian.
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        std::string bytes;
        const std::u16string units = (c.mark ? QStringLiteral("\uFEFF") + content : content).toStdU16String();
        // The units are written as they are, surrogates included, so the text is not encoded anew.
        // Only the order of the two bytes changes from case to case.
        for (char16_t u : units) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += c.bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        const std::string file = wbtest::makeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                                  {"content.xml", bytes}});
        const DataTable t = load(write("utf16.ods", file));
        SCOPED_TRACE(std::string(c.bigEndian ? "big" : "little") + " endian, " + (c.mark ? "with" : "without") + " mark");
        ASSERT_EQ(t.colCount(), 3);
        EXPECT_EQ(t.cell(0, 0), "Заголовок");
        EXPECT_EQ(t.cell(1, 0), "1.5");
        const std::string expectedLong = longText.toStdString();
        const std::string_view actualLong = t.cell(2, 0);
        // The length is checked on its own, since a lost or doubled character at the seam of two
        // chunks shows there first.
        EXPECT_EQ(actualLong.size(), expectedLong.size());
        // Reports the place of the first difference instead of printing two texts of 180000 bytes.
        // std::mismatch gets both ends, so it also stops properly when one text is shorter.
        EXPECT_TRUE(actualLong == expectedLong) << "first difference at " << std::distance(expectedLong.begin(), std::mismatch(expectedLong.begin(), expectedLong.end(), actualLong.begin(), actualLong.end()).first);
    }
}

// Blanks and line ends between the elements of a pretty printed .ods are no
// cell text; inside a paragraph a run of them is one space, and the elements
// s, tab and line-break give their characters.
TEST_F(WorkbookImport, OdsIndentedContent)
{
    struct Case {
        const char* cell;  // the content of a string cell
        const char* text;
    };
    // In "  two\n\t  words " the blanks at the start of the paragraph vanish, the run in the
    // middle becomes one space and the one at the end stays, hence "two words ". Explicit elements
    // are not collapsed: text:s with a count of 3 gives three spaces. Two paragraphs are joined by
    // one LF, with nothing from the indentation around them.
    const Case cases[] = {
        {"\n      <text:p>Name</text:p>\n    ", "Name"},
        {"\n  <text:p>  two\n\t  words </text:p>\n", "two words "},
        {"<text:p>a<text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d</text:p>", "a   b\tc\nd"},
        {"\n  <text:p>first</text:p>\n  <text:p>second</text:p>\n", "first\nsecond"},
        {"<text:p><text:span>in</text:span> <text:span>spans</text:span></text:p>", "in spans"},
        {"\n    \n", ""},
        {"<text:p/>\n  ", ""},
    };
    for (const Case& c : cases) {
        // The number beside the tested cell shows that no text spills over into the next cell, and
        // that an empty string cell still takes up its column.
        const std::string table = std::string("<table:table table:name=\"T\">\n  <table:table-row>\n    "
                                              "<table:table-cell office:value-type=\"string\">")
                                + c.cell + "</table:table-cell>\n    <table:table-cell office:value-type=\"float\" "
                                  "office:value=\"1\">\n      <text:p>1</text:p>\n    </table:table-cell>\n  "
                                  "</table:table-row>\n</table:table>";
        const DataTable t = load(write("indented.ods", wbtest::makeOds(table)));
        EXPECT_EQ(t.cell(0, 0), c.text) << c.cell;
        EXPECT_EQ(t.cell(1, 0), "1") << c.cell;
        EXPECT_EQ(t.rowCount(), 3) << c.cell;
    }
}

TEST_F(WorkbookImport, OdsEmptyFirstTable)
{
    // The whole grid of 1048576 by 16384 cells, described by one row and one cell element. The
    // reader has to notice that they are empty without going through the repeats, and must not
    // turn to table B, which has a value.
    const DataTable t = load(write("empty.ods", wbtest::makeOds(
        "<table:table table:name=\"A\"><table:table-row table:number-rows-repeated=\"1048576\">"
        "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row></table:table>"
        "<table:table table:name=\"B\"><table:table-row><table:table-cell office:value-type=\"float\" "
        "office:value=\"1\"/></table:table-row></table:table>")));
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.storedColumns(), 0);
}

// --- .xls details, on hand-made record streams -----------------------------

std::string cell(unsigned row, unsigned col, unsigned xf)
{
    // The head shared by the cell records below: row, column and XF index, two bytes each. The
    // caller adds what is special to the record and wraps it with wbtest::record.
    std::string d;
    wbtest::put16(d, row);
    wbtest::put16(d, col);
    wbtest::put16(d, xf);
    return d;
}

std::string number(unsigned row, unsigned col, double v, unsigned xf = 0)
{
    // The head and then the value as a double, 14 bytes in all. XF 0 is the default, so a caller
    // names an index only where the number format matters.
    std::string d = cell(row, col, xf);
    wbtest::putDouble(d, v);
    return wbtest::record(0x0203, d);
}

std::string label8(unsigned row, unsigned col, const std::u16string& text)
{
    std::string d = cell(row, col, 0);
    // The length counts characters, not bytes. The byte 1 after it says that they are 16-bit ones,
    // so u"Код 503" has length 7 and takes 14 bytes.
    wbtest::put16(d, static_cast<unsigned>(text.size()));
    d.push_back(1);
    for (char16_t c : text)
        wbtest::put16(d, c);
    return wbtest::record(0x0204, d);
}

std::string formulaResult(unsigned row, unsigned col, int kind, int value)
{
    // A result that is no number takes the place of the 8-byte double: the kind in the first byte,
    // the value in the third and 0xFFFF in the last two, a pattern that no ordinary number has.
    // The calls in XlsCellRecords use 1 for a boolean, 2 for an error, 3 for an empty result and 0
    // for a text, which follows in a record of its own.
    std::string d = cell(row, col, 0);
    d.push_back(static_cast<char>(kind));
    d.push_back(0);
    d.push_back(static_cast<char>(value));
    d.push_back(0);
    d.push_back(0);
    d.push_back(0);
    wbtest::put16(d, 0xFFFF);
    wbtest::put16(d, 0);
    wbtest::put32(d, 0);
    wbtest::put16(d, 0);  // no formula tokens
    return wbtest::record(0x0006, d);
}

std::string xfWithFormat(unsigned format)
{
    // The format's number sits in the second field and the rest is zero. Cells refer to an XF by
    // its place in the stream, so the order in which these records are joined gives the indexes:
    // in xfWithFormat(0) + xfWithFormat(14), XF 1 is the date.
    std::string d;
    wbtest::put16(d, 0);
    wbtest::put16(d, format);
    d.append(16, '\0');
    return wbtest::record(0x00E0, d);
}

TEST_F(WorkbookImport, XlsCellRecords)
{
    // RK values: 1.5 as a double's top bits, 7 as an integer, 0.07 as 7 / 100.
    auto rk = [](unsigned row, unsigned col, std::uint32_t value) {
        std::string d = cell(row, col, 0);
        wbtest::put32(d, value);
        return wbtest::record(0x027E, d);
    };
    // One record for several cells of a row: row and first column, then a pair of XF index and RK
    // value for each cell, and the last column at the end. The head's own XF is cut off by keeping
    // only 4 of its 6 bytes.
    std::string mulrk = cell(2, 1, 0).substr(0, 4);
    // The two low bits of an RK value are flags: 2 marks an integer in the upper 30 bits, and 1
    // asks for a division by 100. (7 << 2) | 3 is thus 0.07.
    for (std::uint32_t v : {(1u << 2) | 2u, (2u << 2) | 2u, (3u << 2) | 2u}) {
        wbtest::put16(mulrk, 0);
        wbtest::put32(mulrk, v);
    }
    wbtest::put16(mulrk, 3);
    // Booleans and errors share a record: first the value, then a byte that is 0 for a boolean and
    // 1 for an error. Value 7 with that byte set is #DIV/0!.
    std::string boolErr = cell(3, 0, 0);
    boolErr.push_back(1);
    boolErr.push_back(0);
    std::string error = cell(3, 1, 0);
    error.push_back(0x07);
    error.push_back(1);
    std::string shortString;
    wbtest::put16(shortString, 3);
    shortString.push_back(0);
    shortString += "abc";

    const std::string globals = xfWithFormat(0) + xfWithFormat(14);
    // The order matters here. The text result of the formula in A5 comes only after another
    // record, and must still reach its cell. The embedded stream has its own begin and end: its
    // number at row 9, column 9 must be skipped, and its end must not be taken for the sheet's, or
    // the last label would be lost.
    const std::string cells =
        number(0, 0, 0.1 + 0.2) + number(0, 1, 41689, 1) + rk(1, 0, 0x3FF80000u) + rk(1, 1, (7u << 2) | 2u)
        + rk(1, 2, (7u << 2) | 3u) + wbtest::record(0x00BD, mulrk) + wbtest::record(0x0205, boolErr)
        + wbtest::record(0x0205, error) + formulaResult(3, 2, 1, 0) + formulaResult(3, 3, 2, 0x2A)
        + formulaResult(4, 0, 0, 0) + wbtest::record(0x04BC, std::string(10, '\0'))  // a shared formula between
        + wbtest::record(0x0207, shortString) + formulaResult(4, 1, 3, 0)
        + wbtest::bof(0x0600, 0x0020) + number(9, 9, 99) + wbtest::eof()  // an embedded chart's own records
        + label8(5, 0, u"Код 503");
    const DataTable t = load(write("records.xls", wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook(globals, cells))));
    const char* expected[6][4] = {
        {"0.3", "19 Feb 2014", "", ""},
        {"1.5", "7", "0.07", ""},
        {"", "1", "2", "3"},
        {"True", "#DIV/0!", "False", "#N/A"},
        {"abc", "", "", ""},
        {"Код 503", "", "", ""},
    };
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.cell(c, r), expected[r][c]) << io::wb::cellName(c, r);
    // Reading the embedded number would have made this 10 columns. Of the 6 used rows the last is
    // the label after the embedded stream.
    EXPECT_EQ(t.colCount(), 4);
    EXPECT_EQ(t.rowCount(), 8);
}

// A shared string table split over CONTINUE records, with a string whose
// characters continue in the next record in another width.
TEST_F(WorkbookImport, XlsSharedStringsAcrossContinueRecords)
{
    // The table starts with two counts and then holds the strings: length in characters, an option
    // byte for the width and the extras, and the characters.
    std::string sst;
    wbtest::put32(sst, 3);
    wbtest::put32(sst, 3);
    wbtest::put16(sst, 2);
    sst.push_back(0);
    sst += "ok";
    wbtest::put16(sst, 6);  // "abcЖЗИ": 3 8-bit characters here, 3 16-bit ones after
    sst.push_back(0);
    sst += "abc";
    std::string more;
    // A continued string starts with a fresh option byte in the new record, here 1 for 16-bit
    // characters. It belongs to the 3 characters that are still due of the 6; taken for text, it
    // would shift everything after it.
    more.push_back(1);
    for (char16_t c : std::u16string(u"ЖЗИ"))
        wbtest::put16(more, c);
    // With option 0x08 a count of formatting runs stands between the option byte and the
    // characters, and the runs, 4 bytes each, follow the text. Both have to be stepped over for
    // the reader to stay in step.
    wbtest::put16(more, 4);  // rich text with 1 run: the run is left out
    more.push_back(0x08);
    wbtest::put16(more, 1);
    more += "rich";
    wbtest::put32(more, 0);
    auto labelSst = [](unsigned row, unsigned index) {
        std::string d = cell(row, 0, 0);
        wbtest::put32(d, index);
        return wbtest::record(0x00FD, d);
    };
    const std::string globals = wbtest::record(0x00FC, sst) + wbtest::record(0x003C, more);
    // The last label asks for string 7 of a table of 3. It reads as an empty cell, so it does not
    // count as used: 3 rows and the two empty ones make 5.
    const DataTable t = load(write("sst.xls", wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook(
        globals, labelSst(0, 0) + labelSst(1, 1) + labelSst(2, 2) + labelSst(3, 7)))));
    EXPECT_EQ(t.cell(0, 0), "ok");
    EXPECT_EQ(t.cell(0, 1), "abcЖЗИ");
    EXPECT_EQ(t.cell(0, 2), "rich");
    EXPECT_TRUE(t.cell(0, 3).empty());  // no such string
    EXPECT_EQ(t.rowCount(), 5);
}

TEST_F(WorkbookImport, XlsBiff5CodePageAndDateSystem)
{
    std::string codePage;
    wbtest::put16(codePage, 1251);
    std::string dateMode;
    wbtest::put16(dateMode, 1);
    // In BIFF5 a text is its length in bytes and the bytes themselves, with no option byte. What
    // they mean depends on the code page record among the globals.
    std::string label = cell(0, 0, 0);
    wbtest::put16(label, 3);
    label += "\xca\xee\xe4";  // "Код" in Windows-1251
    const std::string globals = wbtest::record(0x0042, codePage) + wbtest::record(0x0022, dateMode)
                              + xfWithFormat(0) + xfWithFormat(14);
    // Here the version number goes into the stream's records and the stream is named Book, where
    // the BIFF8 files above use Workbook. 40227 with XF 1 is a date of the 1904 system, as the
    // date mode record says.
    const std::string stream = wbtest::biffWorkbook(globals, wbtest::record(0x0204, label) + number(1, 0, 40227, 1),
                                                    0x0500, "Sheet");
    const QString file = write("biff5.xls", wbtest::compoundFile(u"Book", stream));
    const DataTable t = load(file);
    EXPECT_EQ(t.cell(0, 0), "Код");
    EXPECT_EQ(t.cell(0, 1), "19 Feb 2014");
}

// BIFF5 texts in the code page the workbook names, the Mac ones included;
// a BIFF5 workbook without a code page record in its fonts' character set.
TEST_F(WorkbookImport, XlsBiff5CodePages)
{
    struct Case {
        int codePage;  // 0: no CODEPAGE record
        int fontCharSet;
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {
        {10000, 0, "\x8A\xA5", "ä•"},
        {10029, 0, "\x81\xB8", "Āł"},              // Mac Central European
        {10007, 0, "\x80\xF0", "Ар"},              // Mac Cyrillic
        {10006, 0, "\xA1\xE1", "Γα"},              // Mac Greek
        {10081, 0, "\xDA\xDB", "Ğğ"},              // Mac Turkish
        {10001, 0, "\x82\xA0", "あ"},              // Mac Japanese
        {1250, 204, "\xB3", "ł"},                   // the code page record wins over the fonts
        {0, 204, "\xCA\xEE\xE4", "Код"},          // Russian fonts: Windows-1251
        {0, 238, "\xB3", "ł"},                      // Eastern European fonts: Windows-1250
        {0, 0, "\xE9", "é"},                        // Western fonts: Windows-1252
    };
    for (const Case& c : cases) {
        std::string globals;
        // A zero leaves the record out altogether, so that the character set of the font is all
        // there is to go by.
        if (c.codePage) {
            std::string codePage;
            wbtest::put16(codePage, static_cast<unsigned>(c.codePage));
            globals += wbtest::record(0x0042, codePage);
        }
        // The character set is the byte at offset 12 of the font record; the other fields may stay
        // zero. The name follows with a length byte of its own. The literal is written in two
        // pieces because A is a hexadecimal digit and would be drawn into the escape before it.
        std::string font(14, '\0');
        font[12] = static_cast<char>(c.fontCharSet);
        font[13] = 0;
        font += std::string("\x05" "Arial", 6);
        globals += wbtest::record(0x0031, font) + xfWithFormat(0);
        std::string label = cell(0, 0, 0);
        // strlen gives the count of bytes, not of characters: the Japanese case is one character
        // in two bytes. It also means that a case cannot contain a zero byte.
        wbtest::put16(label, static_cast<unsigned>(std::strlen(c.bytes)));
        label += c.bytes;
        const std::string stream = wbtest::biffWorkbook(globals, wbtest::record(0x0204, label), 0x0500, "Sheet");
        EXPECT_EQ(load(write("biff5.xls", wbtest::compoundFile(u"Book", stream))).cell(0, 0), c.text) << c.codePage;
    }
}

// The cell records of the first file versions, in a file of their own (no
// compound file): BIFF2 cells with three attribute bytes, BIFF4 cells with
// an XF index.
TEST_F(WorkbookImport, XlsFirstVersionsCellRecords)
{
    // Seven bytes: row, column and three attribute bytes, the second of which carries the number
    // of the cell's format. That number leads directly to a format, without an XF between.
    auto attributes = [](int row, int col, int format) {
        std::string d;
        wbtest::put16(d, static_cast<unsigned>(row));
        wbtest::put16(d, static_cast<unsigned>(col));
        return d + '\0' + static_cast<char>(format) + '\0';
    };
    auto withXf = [](int row, int col, int xf) {
        std::string d;
        wbtest::put16(d, static_cast<unsigned>(row));
        wbtest::put16(d, static_cast<unsigned>(col));
        wbtest::put16(d, static_cast<unsigned>(xf));
        return d;
    };
    std::string codePage;
    wbtest::put16(codePage, 1251);
    // A length byte and three characters. The size of 4 is given to the constructor so that the
    // string does not depend on where the literal ends.
    const std::string text("\x03\xca\xee\xe4", 4);  // "Код" in Windows-1251
    // A formula's result field with 0xFF in the last two bytes, so not a number, and kind 0 in the
    // first: a text that follows in the next record. The boolean below differs only in its kind 1
    // and its value 1 in the third byte.
    std::string stringResult(8, '\0');
    stringResult[6] = stringResult[7] = '\xFF';
    std::string boolResult = stringResult;
    boolResult[0] = 1;
    boolResult[2] = 1;

    std::string biff2 = wbtest::record(0x0009, std::string("\x02\0\x10\0", 4)) + wbtest::record(0x0042, codePage)
                      + wbtest::record(0x001E, "\x07General") + wbtest::record(0x001E, "\x06d/m/yy");
    std::string n;
    wbtest::put16(n, 42);
    biff2 += wbtest::record(0x0002, attributes(0, 0, 0) + n);
    n.clear();
    wbtest::putDouble(n, 41689);
    biff2 += wbtest::record(0x0003, attributes(0, 1, 1) + n);  // a date by its format
    biff2 += wbtest::record(0x0004, attributes(0, 2, 0) + text);
    biff2 += wbtest::record(0x0005, attributes(1, 0, 0) + std::string("\x01\x00", 2));
    biff2 += wbtest::record(0x0005, attributes(1, 1, 0) + std::string("\x07\x01", 2));
    // The result announces a text, and the record right after it delivers that text to this same
    // cell.
    biff2 += wbtest::record(0x0006, attributes(1, 2, 0) + stringResult + std::string("\0\0", 2));
    biff2 += wbtest::record(0x0007, text);
    n.clear();
    wbtest::putDouble(n, 2.5);
    biff2 += wbtest::record(0x0006, attributes(2, 0, 0) + n + std::string("\0\0", 2));
    biff2 += wbtest::record(0x0006, attributes(2, 1, 0) + boolResult + std::string("\0\0", 2));
    biff2 += wbtest::eof();

    std::string biff4 = wbtest::record(0x0409, std::string("\0\0\x10\0\0\0", 6)) + wbtest::record(0x0042, codePage)
                      + wbtest::record(0x041E, std::string("\0\0", 2) + "\x07General")
                      + wbtest::record(0x041E, std::string("\0\0", 2) + "\x06d/m/yy")
                      + wbtest::record(0x0443, std::string("\0\0", 2) + std::string(10, '\0'))
                      + wbtest::record(0x0443, std::string("\0\x01", 2) + std::string(10, '\0'));
    n.clear();
    wbtest::putDouble(n, 42);
    biff4 += wbtest::record(0x0203, withXf(0, 0, 0) + n);
    n.clear();
    // The cast comes first, then the shift, then the flag 2 for an integer. 41689 fits into the 30
    // bits with ease.
    wbtest::put32(n, static_cast<std::uint32_t>(41689) << 2 | 2);
    biff4 += wbtest::record(0x027E, withXf(0, 1, 1) + n);  // an RK integer, a date by its XF
    // BIFF4 counts the length of a text in two bytes instead of one, so the leading byte of the
    // BIFF2 text is dropped and a wider length put before it.
    biff4 += wbtest::record(0x0204, withXf(0, 2, 0) + std::string("\x03\0", 2) + text.substr(1));
    biff4 += wbtest::record(0x0205, withXf(1, 0, 0) + std::string("\x01\x00", 2));
    biff4 += wbtest::record(0x0205, withXf(1, 1, 0) + std::string("\x07\x01", 2));
    biff4 += wbtest::record(0x0406, withXf(1, 2, 0) + stringResult + std::string(6, '\0'));
    biff4 += wbtest::record(0x0207, std::string("\x03\0", 2) + text.substr(1));
    n.clear();
    wbtest::putDouble(n, 2.5);
    biff4 += wbtest::record(0x0406, withXf(2, 0, 0) + n + std::string(6, '\0'));
    biff4 += wbtest::record(0x0406, withXf(2, 1, 0) + boolResult + std::string(6, '\0'));
    biff4 += wbtest::eof();

    // One table for both files: they hold the same cells in two record layouts, so a difference
    // between the versions shows up as a failure under the file's name.
    const char* expected[3][3] = {
        {"42", "19 Feb 2014", "Код"},
        {"True", "#DIV/0!", "Код"},
        {"2.5", "True", ""},
    };
    for (const auto& [name, bytes] : {std::pair{"biff2.xls", biff2}, std::pair{"biff4.xls", biff4}}) {
        const DataTable t = load(write(name, bytes));
        EXPECT_EQ(t.colCount(), 3) << name;
        EXPECT_EQ(t.rowCount(), 5) << name;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(t.cell(c, r), expected[r][c]) << name << " " << io::wb::cellName(c, r);
        // Such a file is a single sheet with no list of sheets and so no name of its own. The
        // reader supplies "Sheet1".
        EXPECT_EQ(io::wb::workbookSheetNames(write(name, bytes)), std::vector<std::string>{"Sheet1"});
    }
}

TEST_F(WorkbookImport, XlsFirstWorksheetSkipsOtherSheetKinds)
{
    // The first sheet entry is a chart sheet; its records must not be read.
    const std::string cells = label8(0, 0, u"worksheet");
    // The chart has a label at the same place as the worksheet, A1. If its records were read, its
    // text would stand in the table or be overwritten, and the wrong one would be seen.
    const std::string chart = wbtest::bof(0x0600, 0x0020) + label8(0, 0, u"chart") + wbtest::eof();
    std::string globals = wbtest::bof(0x0600, 0x0005);
    // The entry holds the offset of the sheet's first record, counted from the start of the
    // stream, and a type: 0 for a worksheet, 2 for a chart sheet. A byte of 0 before the name says
    // that it has 8-bit characters.
    auto boundSheet = [](std::uint32_t offset, int type, const std::string& name) {
        std::string d;
        wbtest::put32(d, offset);
        d.push_back(0);
        d.push_back(static_cast<char>(type));
        d.push_back(static_cast<char>(name.size()));
        d.push_back(0);
        return wbtest::record(0x0085, d + name);
    };
    // The offsets must be known before the entries that contain them are written. An entry has the
    // same size whatever its offset, so entries with 0 are built just to be measured.
    const std::size_t head = globals.size() + boundSheet(0, 2, "Chart").size() + boundSheet(0, 0, "Data").size()
                           + wbtest::eof().size();
    // The chart begins right after the globals and the worksheet after the chart. The order in
    // which the stream is put together below has to be the same, or the offsets would point into
    // other records.
    globals += boundSheet(static_cast<std::uint32_t>(head), 2, "Chart")
             + boundSheet(static_cast<std::uint32_t>(head + chart.size()), 0, "Data") + wbtest::eof();
    const std::string stream = globals + chart + wbtest::bof(0x0600, 0x0010) + cells + wbtest::eof();
    const QString file = write("chart.xls", wbtest::compoundFile(u"Workbook", stream));
    EXPECT_EQ(load(file).cell(0, 0), "worksheet");
    EXPECT_EQ(io::wb::workbookSheetNames(file), std::vector<std::string>{"Data"});
}

// A workbook stream whose sectors do not follow each other in the file:
// the first two sectors of our own file are swapped and its chain mended.
TEST_F(WorkbookImport, XlsStreamInScatteredSectors)
{
    // 400 records of 14 bytes and their headers make more than 4096 bytes. Streams below that
    // limit are kept in a compound file's small sectors, and the chain patched below would not be
    // theirs.
    std::string cells;
    for (unsigned r = 0; r < 400; ++r)
        cells += number(r, 0, r + 0.5);
    std::string file = wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook({}, cells));
    ASSERT_GT(file.size(), 512u * 4);
    // Reads four bytes, low one first. Each goes through unsigned char, since a plain char above
    // 0x7F may be negative and would fill the upper bits with ones.
    auto get32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8
                                          | static_cast<unsigned char>(file[at + 2]) << 16
                                          | static_cast<unsigned char>(file[at + 3]) << 24);
    };
    auto set32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    // Sector n begins at (n + 1) * 512, because the header takes up the first 512 bytes. The
    // header names the first sector of the allocation table at offset 76 and that of the directory
    // at 48. Directory entries are 128 bytes long; the first is the root, so the stream is the
    // second.
    const std::size_t fat = (get32(76) + 1) * 512;   // the first allocation table sector
    const std::size_t entry = (get32(48) + 1) * 512 + 128;  // the stream's directory entry
    // The patch below is right only for a stream that starts in sector 0 and goes on to 1 and 2.
    // These checks stop the test if compoundFile ever lays its files out in another way.
    ASSERT_EQ(get32(entry + 116), 0u);
    ASSERT_EQ(get32(fat), 1u);
    ASSERT_EQ(get32(fat + 4), 2u);
    // Sectors 0 and 1 are bytes 512 to 1023 and 1024 to 1535. The allocation table must change
    // with them: entry n holds the sector that follows n, so 1 leads to 0 and 0 to 2.
    std::swap_ranges(file.begin() + 512, file.begin() + 1024, file.begin() + 1024);
    set32(entry + 116, 1);  // the stream starts in sector 1, goes on in 0, then 2
    set32(fat + 4, 0);
    set32(fat, 2);
    const DataTable t = load(write("scattered.xls", file));
    // A reader that took the sectors in file order would meet the second part of the stream first.
    // The first and the last row show that the order is right and that the chain is followed to
    // its end.
    EXPECT_EQ(t.rowCount(), 402);
    EXPECT_EQ(t.cell(0, 0), "0.5");
    EXPECT_EQ(t.cell(0, 399), "399.5");
}

// The XOR obfuscation of BIFF5 workbooks (and of BIFF8 ones so marked), as
// the published format describes it, made here on its own: the key and the
// verifier from the password's characters, each byte of a record's data
// rotated left by 5 bits and XORed with byte (stream offset + record size)
// mod 16 of an array made from the password and the key; record headers,
// BOF, FILEPASS and the sheet offsets of BOUNDSHEET stay in clear.
std::string xorObfuscated(std::string stream, const std::string& password, bool biff8)
{
    auto step = [](std::uint16_t v) { return static_cast<std::uint16_t>((v & 0x8000) ? (v << 1 ^ 0x1021) : v << 1); };
    std::uint16_t key = 0, base = 0x8000, end = 0xFFFF;
    for (auto c = password.rbegin(); c != password.rend(); ++c) {
        unsigned bits = static_cast<unsigned char>(*c) & 0x7Fu;
        for (int i = 0; i < 8; ++i, bits >>= 1) {
            base = step(base);
            if (bits & 1)
                key ^= base;
            end = step(end);
        }
    }
    key ^= end;
    std::uint16_t verifier = 0;
    std::string folded(password.rbegin(), password.rend());
    folded.push_back(static_cast<char>(password.size()));
    for (char b : folded)
        verifier = static_cast<std::uint16_t>((((verifier >> 14) & 1) | ((verifier << 1) & 0x7FFF)) ^ static_cast<unsigned char>(b));
    verifier ^= 0xCE4B;
    const unsigned char pad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
    auto ror = [](unsigned b, int n) { return static_cast<unsigned char>((b >> n | b << (8 - n)) & 0xFF); };
    unsigned char array[16];
    for (std::size_t i = 0; i < 16; ++i) {
        const unsigned p = i < password.size() ? static_cast<unsigned char>(password[i]) : pad[i - password.size()];
        array[i] = ror(p ^ ((i & 1) ? key >> 8 : key & 0xFFu), 1);
    }
    // FILEPASS right after the globals' BOF.
    std::string filePass;
    if (biff8)
        wbtest::put16(filePass, 0);
    wbtest::put16(filePass, key);
    wbtest::put16(filePass, verifier);
    const std::size_t bofEnd = 4 + (static_cast<unsigned char>(stream[2]) | static_cast<unsigned char>(stream[3]) << 8);
    stream.insert(bofEnd, wbtest::record(0x002F, filePass));
    // The sheet offsets move by the record inserted.
    std::size_t pos = 0;
    auto get16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(stream[at]) | static_cast<unsigned char>(stream[at + 1]) << 8);
    };
    for (; pos + 4 <= stream.size(); pos += 4 + get16(pos + 2))
        if (get16(pos) == 0x0085) {
            std::uint32_t offset = static_cast<std::uint32_t>(get16(pos + 4) | get16(pos + 6) << 16) + 4 + static_cast<std::uint32_t>(filePass.size());
            for (int i = 0; i < 4; ++i)
                stream[pos + 4 + static_cast<std::size_t>(i)] = static_cast<char>(offset >> (8 * i));
        }
    bool after = false;
    for (pos = 0; pos + 4 <= stream.size(); pos += 4 + get16(pos + 2)) {
        const std::size_t type = get16(pos), size = get16(pos + 2);
        if (after && type != 0x0809 && type != 0x002F)
            for (std::size_t i = pos + 4 + (type == 0x0085 ? 4 : 0); i < std::min(pos + 4 + size, stream.size()); ++i) {
                const unsigned b = static_cast<unsigned char>(stream[i]);
                stream[i] = static_cast<char>(static_cast<unsigned char>((b << 5 | b >> 3) & 0xFF) ^ array[(i + size) % 16]);
            }
        after = after || type == 0x002F;
    }
    return stream;
}

TEST_F(WorkbookImport, XlsXorObfuscationWithTheDefaultPassword)
{
    for (const bool biff8 : {false, true}) {
        SCOPED_TRACE(biff8 ? "BIFF8" : "BIFF5");
        std::string label = cell(0, 0, 0);
        wbtest::put16(label, 5);
        if (biff8)
            label.push_back(0);  // the option byte: 8-bit characters
        label += "plain";
        std::string cells = wbtest::record(0x0204, label);
        for (unsigned r = 1; r < 60; ++r)
            cells += number(r, 1, r * 0.25);
        const std::string stream = wbtest::biffWorkbook(xfWithFormat(0), cells, biff8 ? 0x0600 : 0x0500);
        const DataTable t = load(write("xor.xls", wbtest::compoundFile(u"Book", xorObfuscated(stream, "VelvetSweatshop", biff8))));
        EXPECT_EQ(t.cell(0, 0), "plain");
        EXPECT_EQ(t.cell(1, 1), "0.25");
        EXPECT_EQ(t.cell(1, 59), "14.75");
        EXPECT_EQ(t.rowCount(), 62);
        try {
            load(write("xor.xls", wbtest::compoundFile(u"Book", xorObfuscated(stream, "a password", biff8))));
            ADD_FAILURE() << "opened";
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find("password-protected (encrypted)"), std::string::npos) << e.what();
        }
    }
}

// A sheet entry whose offset lies a few bytes before or after its sheet's
// header record reads the sheet at the nearest header that no other entry
// names; one at its header reads as before.
TEST_F(WorkbookImport, XlsSheetOffsetsAFewBytesOffTheirHeader)
{
    auto text = [](unsigned row, const std::string& s) {
        std::string d = cell(row, 0, 0);
        wbtest::put16(d, static_cast<unsigned>(s.size()));
        d.push_back(0);
        return wbtest::record(0x0204, d + s);
    };
    auto boundSheet = [](std::uint32_t offset, const std::string& name) {
        std::string d;
        wbtest::put32(d, offset);
        d.push_back(0);
        d.push_back(0);
        d.push_back(static_cast<char>(name.size()));
        d.push_back(0);
        return wbtest::record(0x0085, d + name);
    };
    const std::string first = wbtest::bof(0x0600, 0x0010) + text(0, "first") + wbtest::eof();
    const std::string second = wbtest::bof(0x0600, 0x0010) + text(0, "second") + wbtest::eof();
    const std::size_t globals = wbtest::bof(0x0600, 0x0005).size() + 2 * boundSheet(0, "A").size() + wbtest::eof().size();
    for (const int off : {-5, -1, 3, 7}) {
        for (const bool firstOff : {true, false}) {
            SCOPED_TRACE(std::to_string(off) + (firstOff ? " first" : " second"));
            const std::uint32_t a = static_cast<std::uint32_t>(globals), b = static_cast<std::uint32_t>(globals + first.size());
            const std::string stream = wbtest::bof(0x0600, 0x0005)
                                     + boundSheet(firstOff ? a + static_cast<std::uint32_t>(off) : a, "A")
                                     + boundSheet(firstOff ? b : b + static_cast<std::uint32_t>(off), "B") + wbtest::eof()
                                     + first + second;
            const QString file = write("offsets.xls", wbtest::compoundFile(u"Workbook", stream));
            EXPECT_EQ(io::wb::workbookSheetNames(file), (std::vector<std::string>{"A", "B"}));
            EXPECT_EQ(load(file).cell(0, 0), "first");
        }
    }
}

// A worksheet stream without the workbook globals before it: a file of that
// stream alone (BIFF5 and BIFF8), and such a stream as the workbook stream of
// a compound file; the sheet's own code page and formats hold for its cells.
TEST_F(WorkbookImport, XlsWorksheetStreamWithoutGlobals)
{
    std::string codePage;
    wbtest::put16(codePage, 1251);
    std::string format;
    wbtest::put16(format, 164);
    for (const bool biff8 : {false, true}) {
        SCOPED_TRACE(biff8 ? "BIFF8" : "BIFF5");
        std::string f = format;
        if (biff8) {
            wbtest::put16(f, 10);
            f.push_back(0);
        } else {
            f.push_back(10);
        }
        f += "dd/mm/yyyy";
        std::string label = cell(0, 0, 0);
        wbtest::put16(label, 3);
        if (biff8)
            label.push_back(0);
        label += biff8 ? "abc" : "\xca\xee\xe4";  // "Код" in Windows-1251
        const std::string sheet = wbtest::bof(biff8 ? 0x0600 : 0x0500, 0x0010) + (biff8 ? "" : wbtest::record(0x0042, codePage))
                                + wbtest::record(0x041E, f) + xfWithFormat(0) + xfWithFormat(164)
                                + wbtest::record(0x0204, label) + number(1, 0, 41689, 1) + number(1, 1, 2.5)
                                + wbtest::eof();
        for (const bool inCompoundFile : {false, true}) {
            const QString file = write("sheet.xls", inCompoundFile ? wbtest::compoundFile(u"Book", sheet) : sheet);
            EXPECT_EQ(io::wb::workbookSheetNames(file), std::vector<std::string>{"Sheet1"});
            const DataTable t = load(file);
            EXPECT_EQ(t.cell(0, 0), biff8 ? "abc" : "Код");
            EXPECT_EQ(t.cell(0, 1), "19 Feb 2014");
            EXPECT_EQ(t.cell(1, 1), "2.5");
            EXPECT_EQ(t.rowCount(), 4);
        }
    }
}

// The allocation table may mark entries beyond the file's end as ends of
// chains (one writer does): nothing leads there, the file reads. An entry
// there that goes on to another sector, or one a chain leads to, is a file
// cut short.
TEST_F(WorkbookImport, XlsAllocationEntriesBeyondTheEnd)
{
    std::string cells;
    for (unsigned r = 0; r < 20; ++r)
        cells += number(r, 0, r + 0.5);
    const std::string whole = wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook({}, cells));
    auto get32 = [](const std::string& f, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8
                                          | static_cast<unsigned char>(f[at + 2]) << 16
                                          | static_cast<unsigned char>(f[at + 3]) << 24);
    };
    auto set32 = [](std::string& f, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    const std::size_t fat = (get32(whole, 76) + 1) * 512;
    const std::size_t sectors = whole.size() / 512 - 1;
    ASSERT_EQ(get32(whole, fat + 4 * sectors), 0xFFFFFFFFu);
    struct Case {
        const char* what;
        std::uint32_t beyond;  // the entries past the end
        bool link;             // the last sector in the file leads past the end
        bool reads;
    };
    const Case cases[] = {
        {"ends of chains", 0xFFFFFFFEu, false, true},
        {"a link on", static_cast<std::uint32_t>(sectors + 1), false, false},
        {"ends of chains a chain leads to", 0xFFFFFFFEu, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = whole;
        for (std::size_t i = sectors; i < 128; ++i)
            set32(file, fat + 4 * i, c.beyond);
        if (c.link) {
            // The directory, the last but one sector: its chain goes on past the end.
            const std::size_t directory = get32(file, 48);
            ASSERT_EQ(get32(file, fat + 4 * directory), 0xFFFFFFFEu);
            set32(file, fat + 4 * directory, static_cast<std::uint32_t>(sectors + 3));
        }
        const QString name = write("beyond.xls", file);
        if (c.reads) {
            EXPECT_EQ(load(name).cell(0, 19), "19.5");
        } else {
            try {
                load(name);
                ADD_FAILURE() << "read";
            } catch (const io::IoError& e) {
                EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
            }
        }
    }
}

// --- choosing the reader, and what cannot be read ------------------------------

TEST_F(WorkbookImport, ReaderIsChosenByContentNotByName)
{
    // Each file gets the name of another format or none at all, so the right cell can only come
    // from looking at the bytes.
    const std::string xls = readFile(wbtest::fixture("one_cell_number.xls"));
    const std::string xlsx = readFile(wbtest::fixture("shared_formulas.xlsx"));
    const std::string ods = wbtest::makeOds("<table:table table:name=\"T\"><table:table-row><table:table-cell "
                                            "office:value-type=\"float\" office:value=\"3\"/></table:table-row></table:table>");
    EXPECT_EQ(load(write("really-xls.xlsx", xls)).cell(0, 0), "8.8");
    EXPECT_EQ(load(write("really-xlsx.XLS", xlsx)).cell(1, 0), "2");
    EXPECT_EQ(load(write("really-ods.xlsx", ods)).cell(0, 0), "3");
    EXPECT_EQ(load(write("no-extension", xlsx)).rowCount(), 102);
    // A BIFF8 or BIFF5 workbook stream on its own, outside a compound file.
    std::string label;
    // Row 0, column 1, XF 0 and length 2, then an option byte of 0 for 8-bit characters and the
    // text.
    wbtest::put16(label, 0);
    wbtest::put16(label, 1);
    wbtest::put16(label, 0);
    wbtest::put16(label, 2);
    label += std::string("\0ok", 3);
    EXPECT_EQ(load(write("stream.xls", wbtest::biffWorkbook("", wbtest::record(0x0204, label)))).cell(1, 0), "ok");
    // The four fields before it take 8 bytes, so offset 8 is the option byte. If a BIFF5 reader
    // expected one, it would swallow the o of "ok".
    label.erase(8, 1);  // BIFF5: no option byte
    EXPECT_EQ(load(write("stream5.xls", wbtest::biffWorkbook("", wbtest::record(0x0204, label), 0x0500))).cell(1, 0), "ok");
}

TEST_F(WorkbookImport, UnreadableFilesRaiseErrorsNamingTheFile)
{
    // The last field is a part of the message that tells the user why the file was refused; it has
    // to fit the cause, not just be some error.
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string filePass;
    wbtest::put16(filePass, 1);
    // Files of the first versions that hold no worksheet: a BIFF4 workbook
    // of several sheets, a BIFF3 chart.
    const std::string biff4 = wbtest::record(0x0409, std::string("\0\0\0\x01\0\0", 6)) + wbtest::eof();
    const std::string biff3 = wbtest::record(0x0209, std::string("\0\0\x20\0\0\0", 6)) + wbtest::eof();
    // Most of these are sound containers with the wrong content, so each has to get past the first
    // look at the bytes and be told apart further in. An encrypted .xlsx is a compound file and
    // not a zip archive, and is known by the name of its stream; the binary workbook is known by
    // the .bin part its relationship leads to.
    const std::vector<Case> cases = {
        {"empty.xls", "", "empty"},
        {"text.xls", "id;value\r\n1;2\r\n", "neither an Excel workbook"},
        {"encrypted.xls", wbtest::compoundFile(u"Workbook", wbtest::bof(0x0600, 5) + wbtest::record(0x002F, filePass)
                                                                 + wbtest::eof()),
         "password-protected"},
        {"encrypted.xlsx", wbtest::compoundFile(u"EncryptedPackage", std::string(5000, 'x')), "password-protected"},
        {"old.xls", wbtest::compoundFile(u"Book", biff4), "an Excel 4.0 workbook of several sheets"},
        {"old.xlw", biff4, "an Excel 4.0 workbook of several sheets"},
        {"chart.xlc", biff3, "an Excel 3.0 chart"},
        {"document.xls", wbtest::compoundFile(u"WordDocument", std::string(5000, 'x')), "no Excel workbook stream"},
        {"binary.xlsx", wbtest::makeZip({{"[Content_Types].xml", "<Types/>"},
                                         {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"http://x/"
                                                         "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"}}),
         ".xlsb"},
        {"archive.xlsx", wbtest::makeZip({{"readme.txt", "hello"}}), "zip archive but no workbook"},
        {"text.ods", wbtest::makeZip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<a/>"}}),
         "no spreadsheet"},
        {"unclosed.xlsx", wbtest::makeZip({{"[Content_Types].xml", "<Types/>"},
                                           {"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\""}}),
         "damaged"},
    };
    for (const Case& c : cases) {
        const QString file = write(c.name, c.bytes);
        // Written out in place of EXPECT_THROW because the message is examined. An exception of
        // another type is not caught here and fails the test by itself.
        try {
            DataTable t;
            ImportWorkbook(t, file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const io::IoError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
            // The name has to be in the message, since a user who opens several files must see
            // which one was meant.
            EXPECT_NE(message.find(c.name), std::string::npos) << message;
        }
    }
    // A path that was never written: failing to open the file gives the same type of error as
    // unreadable content.
    EXPECT_THROW(load(path("does-not-exist.xlsx")), io::IoError);
}

TEST_F(WorkbookImport, FailedImportLeavesTheTableAsItWas)
{
    // The table has content before the import, which has to survive. An import that cleared the
    // table first and read afterwards would fail here.
    DataTable t;
    t.setColCount(2);
    t.setRowCount(2);
    t.setCell(1, 1, "kept");
    // The first four bytes are the signature of a zip archive, so the file is taken for one and
    // fails only while being read, later than a file of unknown content would.
    EXPECT_THROW(ImportWorkbook(t, write("bad.xlsx", "PK\x03\x04 broken")), io::IoError);
    EXPECT_EQ(t.cell(1, 1), "kept");
    EXPECT_EQ(t.colCount(), 2);
}

}  // namespace
