// Reading one column of cell texts into numbers.
#include "core/column.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A column as the table holds it: cells[0] is the header; rows past the end read as empty.
TArray read(const std::vector<std::string>& cells)
{
    // The explicit return type keeps the callback handing out references into cells; without it
    // the lambda would copy each string. cells[row] is unchecked, so the size passed alongside is
    // what bounds the rows.
    return core::readColumn([&](std::size_t row) -> const std::string& { return cells[row]; },
                            cells.size(), cells.empty() ? std::string() : cells[0]);
}

// One table for one run: cells includes the header at index 0, so expected[0] comes from cells[1].
struct ColumnCase {
    const char* what;
    std::vector<std::string> cells;
    TArray expected;
};

TEST(ReadColumn, ValuesUpToTheFirstEmptyOrBlankCell)
{
    // Cells placed after a blank one show that reading stops there instead of skipping on. The
    // degree sign's literal is split before the C because C is a hex digit and would be taken into
    // the escape.
    const ColumnCase cases[] = {
        {"an empty cell ends the column", {"H", "1", "2", "", "4"}, {1.0, 2.0}},
        {"a cell of spaces ends it too", {"H", "1", "   ", "4"}, {1.0}},
        {"tabs and no-break spaces are blank", {"H", "5", "\t\xC2\xA0", "4"}, {5.0}},
        {"the header is never read", {"3.5", "1"}, {1.0}},
        {"nor is a header that is no number", {"Temp, \xC2\xB0" "C", "-2"}, {-2.0}},
        {"grouped digits and either separator", {"H", "1 234,5", "2.5", "2,5", " -7 "}, {1234.5, 2.5, 2.5, -7.0}},
        {"exponents", {"H", "1e3", "1,5E-2"}, {1000.0, 0.015}},
        {"the end of the table ends the column", {"H", "1", "2"}, {1.0, 2.0}},
        {"a first empty cell: no number", {"H", "", "1"}, {}},
        {"a first blank cell: no number", {"H", "  ", "1"}, {}},
        {"a header alone: no number", {"H"}, {}},
        {"no rows at all", {}, {}},
        {"a bad cell below the end is never read", {"H", "1", "", "x"}, {1.0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.cells), c.expected) << c.what;
}

TEST(ReadColumn, ValuesRoundCorrectlyFromTheirText)
{
    // 1e-400 is below the smallest double and reads as 0, whereas the too large 1e400 is an error
    // in the next test.
    const TArray v = read({"H", "0.1", "0,7114019619560757", "-0.0621610960530794", "1e-400"});
    ASSERT_EQ(v.size(), 4u);
    // EXPECT_EQ compares doubles exactly, so a parse off by one unit in the last place fails.
    EXPECT_EQ(v[0], 0.1);
    EXPECT_EQ(v[1], 0.7114019619560757);
    EXPECT_EQ(v[2], -0.0621610960530794);
    EXPECT_EQ(v[3], 0.0);
}

TEST(ReadColumn, ABadCellNamesItsTextHeaderAndRow)
{
    struct Case {
        std::vector<std::string> cells;
        std::string text;
        // Counted with the header as row 0: "abc" at index 3 is row 3.
        std::size_t row;
    } const cases[] = {
        {{"Pressure", "1", "2", "abc", "4"}, "abc", 3},
        {{"Pressure", "1 2x"}, "1 2x", 1},   // the text as the cell holds it, spaces and all
        {{"Pressure", "1.2.3"}, "1.2.3", 1},
        {{"Pressure", "1,5,"}, "1,5,", 1},
        {{"Pressure", "0x10"}, "0x10", 1},
        {{"Pressure", "inf"}, "inf", 1},
        {{"Pressure", "1e400"}, "1e400", 1},  // too large to draw
        {{"Pressure", "2", "-"}, "-", 2},
    };
    for (const auto& c : cases) {
        try {
            // The result is dropped since only the throw matters; an exception of another type
            // passes the catch and fails the test.
            read(c.cells);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const core::CellNotANumber& e) {
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.header(), "Pressure");
            EXPECT_EQ(e.row(), c.row);
            const std::string message = e.what();
            EXPECT_NE(message.find(c.text), std::string::npos) << message;
            EXPECT_NE(message.find("Pressure"), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(c.row)), std::string::npos) << message;
        }
    }
}

TEST(ReadColumn, ReadsFarMoreThanSixtyFiveThousandValues)
{
    // More than 16 bits can count: 70000 would wrap to 4464.
    const std::size_t n = 70000;
    std::vector<std::string> cells{"Long"};
    for (std::size_t k = 0; k < n; ++k)
        cells.push_back(std::to_string(k) + ",25");
    const TArray v = read(cells);
    ASSERT_EQ(v.size(), n);
    // Values 65534 and 65535 sit on rows 65535 and 65536, either side of the 16-bit limit. The
    // fraction .25 is exact in binary, so equality holds.
    EXPECT_EQ(v[65534], 65534.25);
    EXPECT_EQ(v[65535], 65535.25);
    EXPECT_EQ(v.back(), static_cast<double>(n - 1) + 0.25);
}

TEST(ReadColumn, TakesCellsInAnyTextForm)
{
    // Tables hand out their cells as views, strings or plain character arrays.
    const char* cells[] = {"H", "1.5", "2", ""};
    // Here the empty fourth cell ends the column; the next call passes 3 rows, so the count ends
    // it. The parentheses keep the macro from splitting at the comma in the braces.
    EXPECT_EQ(core::readColumn([&](std::size_t r) { return cells[r]; }, 4, "H"), (TArray{1.5, 2.0}));
    EXPECT_EQ(core::readColumn([&](std::size_t r) { return std::string(cells[r]); }, 3, "H"),
              (TArray{1.5, 2.0}));
}

TEST(ReadCell, OneCellByTheSameRule)
{
    // A start value no cell here holds, so an untouched v can be told from a written one.
    double v = -1.0;
    EXPECT_TRUE(core::readCell(" 3.25 ", "H", 1, v));
    EXPECT_EQ(v, 3.25);
    v = -1.0;
    EXPECT_FALSE(core::readCell("  ", "H", 1, v));
    EXPECT_EQ(v, -1.0) << "a blank cell leaves the value alone";
    core::CellScratch scratch;
    EXPECT_TRUE(core::readCell("1 000", "H", 2, v, scratch));
    EXPECT_EQ(v, 1000.0);
    // Shorter than the "1 000" before it, so leftover characters would show in the value.
    EXPECT_TRUE(core::readCell("7", "H", 3, v, scratch));
    EXPECT_EQ(v, 7.0) << "the scratch texts of one cell do not leak into the next";
    EXPECT_THROW(core::readCell("7 a", "H", 4, v, scratch), core::CellNotANumber);
}

}  // namespace
