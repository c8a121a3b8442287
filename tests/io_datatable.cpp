// The data table: cells outside the size, clearing, overwriting, and the Qt
// model over it.
#include "io/datatable.h"
#include "io/datatablemodel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using io::DataTable;

TEST(DataTable, StartsAsOneEmptyCellAndNeverGoesBelowOne)
{
    DataTable t;
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.cell(0, 0), "");
    t.setColCount(0);
    t.setRowCount(-5);
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 1);
}

TEST(DataTable, CellsOutsideTheSizeKeepTheirTextAndShrinkingDiscardsNothing)
{
    DataTable t;
    t.setColCount(3);
    t.setRowCount(3);
    t.setCell(2, 2, "corner");
    t.setCell(5, 9, "far outside"); // beyond the size from the start
    t.setColCount(1);
    t.setRowCount(1);
    EXPECT_EQ(t.cell(2, 2), "corner");
    EXPECT_EQ(t.cell(5, 9), "far outside");
    t.setColCount(6);
    t.setRowCount(10);
    EXPECT_EQ(t.cell(2, 2), "corner");
    EXPECT_EQ(t.cell(5, 9), "far outside");
    EXPECT_EQ(t.cell(4, 4), "");
    EXPECT_EQ(t.cell(-1, 0), "");
    EXPECT_EQ(t.cell(0, -1), "");
}

TEST(DataTable, ClearCellsEmptiesEveryCellAndKeepsTheSize)
{
    DataTable t;
    t.setColCount(2);
    t.setRowCount(2);
    t.setCell(0, 0, "a");
    t.setCell(1, 1, "b");
    t.setCell(7, 7, "outside");
    t.clearCells();
    EXPECT_EQ(t.cell(0, 0), "");
    EXPECT_EQ(t.cell(1, 1), "");
    EXPECT_EQ(t.cell(7, 7), "");
    EXPECT_EQ(t.storedColumns(), 0);
    EXPECT_EQ(t.colCount(), 2);
    EXPECT_EQ(t.rowCount(), 2);
}

TEST(DataTable, OverwritesInPlaceGrowsAndEmpties)
{
    DataTable t;
    t.setCell(0, 0, "long header text");
    t.setCell(0, 1, "1");
    t.setCell(0, 0, "short");             // fits where the old text was
    EXPECT_EQ(t.cell(0, 0), "short");
    EXPECT_EQ(t.cell(0, 1), "1");
    t.setCell(0, 1, "a much longer value"); // moves to the end of the arena
    EXPECT_EQ(t.cell(0, 0), "short");
    EXPECT_EQ(t.cell(0, 1), "a much longer value");
    t.setCell(0, 0, "");
    EXPECT_EQ(t.cell(0, 0), "");
    EXPECT_EQ(t.cell(0, 1), "a much longer value");
    // Empty text beyond what is stored stores nothing.
    t.setCell(3, 100, "");
    EXPECT_EQ(t.storedColumns(), 1);
}

TEST(DataTable, CopiesCellsOfItsOwnColumns)
{
    DataTable t;
    t.setCell(0, 0, "ab");
    t.setCell(0, 1, t.cell(0, 0)); // appended from its own arena
    t.setCell(0, 2, "abcdefgh");
    t.setCell(0, 2, t.cell(0, 2).substr(2)); // overlapping, in place
    t.setCell(9, 0, t.cell(0, 0));            // the column list grows
    EXPECT_EQ(t.cell(0, 1), "ab");
    EXPECT_EQ(t.cell(0, 2), "cdefgh");
    EXPECT_EQ(t.cell(9, 0), "ab");
    for (int i = 0; i < 2000; ++i)               // many reallocations of one arena
        t.setCell(1, i + 1, t.cell(1, i).empty() ? std::string_view("x") : t.cell(1, i));
    EXPECT_EQ(t.cell(1, 2000), "x");
}

TEST(DataTable, ManyRewritesKeepEveryText)
{
    // Rewriting cells with longer texts leaves garbage that the column
    // compacts away; every cell must keep its latest text through that.
    DataTable t;
    const int rows = 3000;
    for (int round = 0; round < 4; ++round)
        for (int r = 0; r < rows; ++r)
            t.setCell(0, r, std::string(static_cast<std::size_t>(200 + 100 * round), char('a' + r % 26)) +
                                std::to_string(r));
    for (int r = 0; r < rows; ++r)
        ASSERT_EQ(t.cell(0, r), std::string(500, char('a' + r % 26)) + std::to_string(r)) << r;
    EXPECT_LT(t.bytesUsed(), std::size_t{4} * rows * 510 + (1u << 20));
    // Squeezed, the table holds its texts and references and nothing more.
    t.squeeze();
    std::size_t text = 0;
    for (int r = 0; r < rows; ++r) {
        ASSERT_EQ(t.cell(0, r), std::string(500, char('a' + r % 26)) + std::to_string(r)) << r;
        text += t.cell(0, r).size();
    }
    EXPECT_LE(t.bytesUsed(), text + rows * sizeof(std::uint64_t) + 256);
}

// A column held as numbers: each row written back from its number and form,
// the kept texts as they were; cellText writes nothing out, cell() writes the
// column once; a change turns the column into texts, every cell kept.
io::DataTable heldColumn(const std::vector<std::string>& texts, char mark, bool oneForm)
{
    namespace nt = io::numbertext;
    io::DataTable t;
    t.holdNumbers(0, texts.size(), mark);
    std::uint8_t* forms = oneForm ? nullptr : t.sizeForms(0);
    nt::Form usual = nt::kEmpty;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        const nt::Read r = row == 0 ? nt::Read{std::nan(""), nt::kKept} : nt::readCell(texts[row], mark);
        t.fillNumber(0, static_cast<int>(row), r.value);
        if (forms)
            forms[row] = r.form;
        else if (row > 0)
            usual = r.form;
        if (r.form == nt::kKept)
            t.keepText(0, static_cast<int>(row), texts[row]);
    }
    if (!forms)
        t.setForms(0, usual);
    t.setColCount(1);
    t.setRowCount(static_cast<int>(texts.size()));
    return t;
}

TEST(DataTable, AColumnHeldAsNumbersShowsItsTextsAndBecomesTextsWhenChanged)
{
    const std::vector<std::string> texts = {"U, V", "1,5", "", "OVL", "-2,25", "+3", "1,0000000000000001", "7"};
    io::DataTable t = heldColumn(texts, ',', false);
    ASSERT_TRUE(t.holdsNumbers(0));
    EXPECT_EQ(t.storedRows(0), 8);
    io::DataTable::CellBuffer buffer;
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(t.cellText(0, row, buffer), texts[static_cast<std::size_t>(row)]) << row;
    EXPECT_EQ(t.cellText(0, 8, buffer), "");
    EXPECT_EQ(t.numbers(0)[1], 1.5);
    EXPECT_EQ(t.numbers(0)[5], 3.0);  // a kept text keeps its number too
    // The header and the kept texts are there without writing the column out.
    const std::size_t before = t.bytesUsed();
    EXPECT_EQ(t.cell(0, 0), "U, V");
    EXPECT_EQ(t.cell(0, 3), "OVL");
    EXPECT_EQ(t.bytesUsed(), before);
    // A number's text, through cell(), stays valid while other cells are asked for.
    const std::string_view first = t.cell(0, 1);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(t.cell(0, row), texts[static_cast<std::size_t>(row)]) << row;
    EXPECT_EQ(first, "1,5");
    EXPECT_GT(t.bytesUsed(), before);

    io::DataTable copy = t;
    copy.setCell(0, 4, copy.cell(0, 1));  // a text of the column itself
    EXPECT_FALSE(copy.holdsNumbers(0));
    EXPECT_TRUE(copy.numbers(0).empty());
    EXPECT_EQ(copy.cell(0, 4), "1,5");
    for (int row : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_EQ(copy.cell(0, row), texts[static_cast<std::size_t>(row)]) << row;
    EXPECT_TRUE(t.holdsNumbers(0));
    EXPECT_EQ(t.cell(0, 4), "-2,25");
    EXPECT_EQ(first, "1,5");
}

// One form for the whole column: 8 bytes a row and the header; many threads
// asking for cells at once get the same texts.
TEST(DataTable, AColumnOfOneFormCostsItsNumbersAndIsReadOnManyThreads)
{
    std::vector<std::string> texts = {"t"};
    char b[40];
    const int rows = 200000;
    for (int i = 1; i < rows; ++i)
        texts.emplace_back(b, std::to_chars(b, b + 40, std::sin(i * 0.01) * 100, std::chars_format::fixed, 6).ptr);
    io::DataTable t = heldColumn(texts, '.', true);
    EXPECT_LE(t.bytesUsed(), std::size_t{rows} * 8 + 1024);
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            io::DataTable::CellBuffer buffer;
            for (int row = k; row < rows; row += 7) {
                wrong[static_cast<std::size_t>(k)] += t.cell(0, row) != texts[static_cast<std::size_t>(row)];
                wrong[static_cast<std::size_t>(k)] += t.cellText(0, row, buffer) != texts[static_cast<std::size_t>(row)];
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(wrong[static_cast<std::size_t>(k)], 0) << k;
}

TEST(DataTable, RejectsNegativeIndexesAndOverlongTexts)
{
    DataTable t;
    EXPECT_THROW(t.setCell(-1, 0, "x"), std::out_of_range);
    EXPECT_THROW(t.setCell(0, -1, "x"), std::out_of_range);
    const std::string huge(DataTable::kMaxCellBytes + 1, 'x');
    EXPECT_THROW(t.setCell(0, 0, huge), std::length_error);
    const std::string largest(DataTable::kMaxCellBytes, 'y');
    t.setCell(0, 0, largest);
    EXPECT_EQ(t.cell(0, 0).size(), DataTable::kMaxCellBytes);
}

TEST(DataTable, HoldsMoreThan256ColumnsAndMoreThan65536Rows)
{
    DataTable t;
    t.setColCount(300);
    t.setRowCount(70000);
    t.setCell(299, 69999, "last");
    t.setCell(256, 65536, "past 16 bits");
    EXPECT_EQ(t.cell(299, 69999), "last");
    EXPECT_EQ(t.cell(256, 65536), "past 16 bits");
    EXPECT_EQ(t.cell(0, 65536), "");
    EXPECT_EQ(t.storedRows(299), 70000);
}

// A shared text is kept once: many cells, in one column or many, cost a
// reference each, and changing one of them leaves the others as they were.
TEST(DataTable, SharedTextIsKeptOnceAndCellsHoldingItChangeAlone)
{
    io::DataTable t;
    const std::string big(1 << 20, 'A');
    const io::DataTable::SharedText id = t.shareText(big);
    for (int col = 0; col < 10; ++col)
        for (int row = 0; row < 100; ++row)
            t.setSharedCell(col, row, id);
    EXPECT_LT(t.bytesUsed(), std::size_t{3} << 20);  // not 1,000 copies
    EXPECT_EQ(t.cell(9, 99), big);

    t.setCell(3, 5, "short");                 // would fit where the text is
    t.setCell(3, 6, std::string(2 << 20, 'B'));  // would not
    t.setCell(3, 7, {});
    t.setCell(4, 0, t.cell(4, 1));            // a shared cell's own text
    EXPECT_EQ(t.cell(3, 5), "short");
    EXPECT_EQ(t.cell(3, 6).size(), std::size_t{2} << 20);
    EXPECT_TRUE(t.cell(3, 7).empty());
    EXPECT_EQ(t.cell(3, 4), big);
    EXPECT_EQ(t.cell(3, 8), big);
    EXPECT_EQ(t.cell(4, 0), big);

    // Rewrites that make the column compact itself keep the shared cells.
    for (int i = 0; i < 40; ++i)
        t.setCell(3, 6, std::string((2 << 20) + i, 'C'));
    t.squeeze();
    EXPECT_EQ(t.cell(3, 4), big);
    EXPECT_EQ(t.cell(3, 6).size(), std::size_t{(2 << 20) + 39});

    io::DataTable copy = t;  // copies share the text and keep it
    t.clearCells();
    EXPECT_TRUE(t.cell(0, 0).empty());
    EXPECT_EQ(t.sharedBytes(), 0u);
    EXPECT_EQ(copy.cell(0, 0), big);
    EXPECT_EQ(copy.cell(3, 5), "short");

    io::DataTable u;
    EXPECT_THROW(u.setSharedCell(0, 0, 0), std::out_of_range);
    const io::DataTable::SharedText empty = u.shareText({});
    u.setSharedCell(0, 0, empty);
    EXPECT_EQ(u.storedColumns(), 0);
    EXPECT_THROW(u.shareText(std::string(io::DataTable::kMaxCellBytes + 1, 'x')), std::length_error);
}

TEST(DataTableModel, ShowsTheTableSizeAndTextsReadOnly)
{
    DataTable t;
    io::DataTableModel model(&t);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 1);

    t.setColCount(2);
    t.setRowCount(3);
    t.setCell(1, 0, "Напряжение");
    t.setCell(1, 2, "2,5");
    t.setCell(4, 4, "outside");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.refresh();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Напряжение"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("2,5"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString());
    EXPECT_FALSE(model.index(4, 4).isValid()); // outside the size: not shown
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::EditRole).isValid());
}

}  // namespace
