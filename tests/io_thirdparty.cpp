// Workbooks of other projects (tests/fixtures/thirdparty, see its SOURCES.md)
// read with the cells independent readers give for them: each case names a
// file, the size of the table (columns, and rows with the two empty rows the
// import adds) and cells that show what the file once got wrong.
#include "io_workbook_support.h"
#include "io/loaders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using io::DataTable;

std::string thirdParty(const std::string& name) { return testing_support::fixture("thirdparty/" + name); }

struct Cell {
    int row;
    int col;
    const char* text;
};

struct Case {
    const char* file;
    int cols;
    int rows;  // with the two empty rows below the last used one
    std::vector<Cell> cells;
    int filled = -1;  // cells holding text, when checked
};

void expectCells(const Case& c)
{
    SCOPED_TRACE(c.file);
    DataTable table;
    try {
        io::ImportWorkbook(table, QString::fromStdString(thirdParty(c.file)));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return;
    }
    EXPECT_EQ(table.colCount(), c.cols);
    EXPECT_EQ(table.rowCount(), c.rows);
    for (const Cell& cell : c.cells)
        EXPECT_EQ(table.cell(cell.col, cell.row), cell.text) << "row " << cell.row << ", column " << cell.col;
    if (c.filled >= 0) {
        int filled = 0;
        for (int col = 0; col < table.colCount(); ++col)
            for (int row = 0; row < table.rowCount(); ++row)
                filled += !table.cell(col, row).empty();
        EXPECT_EQ(filled, c.filled);
    }
}

class ThirdParty : public ::testing::Test {
protected:
    wbtest::LocaleScope locale_{QLocale::c()};
};

// The date system of the workbook's own properties, not of an extension's.
TEST_F(ThirdParty, DateSystem1904BesideAnExtensionsWorkbookProperties)
{
    const Case cases[] = {
        // Column C holds TEXT(B, "YYYY-MM-DD") as the file's own check.
        {"sheetjs__1904__1904.xlsx", 4, 7,
         {{0, 0, "1"}, {0, 1, "2 Jan 1904"}, {0, 2, "1904-01-02"}, {1, 1, "12 Jan 1904"},
          {2, 1, "21 Apr 1904"}, {3, 1, "16 Jan 1907"}, {4, 1, "3 Jun 1934"}, {4, 2, "1934-06-03"}}},
        // M12 holds the serial 43708 of the 1904 system.
        {"edr__src__TestData__Test_git_Issue_649_Date1904_Parsings.xlsx", 13, 14, {{11, 12, "1 Sep 2023"}}},
    };
    for (const Case& c : cases)
        expectCells(c);
}

// The workbook of the file, not the one of an object embedded in it; a BIFF5
// workbook without a code page record is in its fonts' character set.
TEST_F(ThirdParty, WorkbookStreamOfTheTopStorage)
{
    const Case c{"edr__src__TestData__Test_git_issue_411.xls", 158, 52,
                 {{1, 1, "Универсальный передаточный\nдокумент"}, {1, 30, "AM-0007130"},
                  {4, 47, "ООО \"АВД Моторс\""}, {49, 81, "М.П."}},
                 305};
    expectCells(c);
}

}  // namespace
