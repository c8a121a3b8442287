// The shortcuts and the several-thread readers of the core give what the plain
// ones give: isNumber decides as parseNumber does, and a long column read in
// blocks on several threads has the same values, and fails on the same cell.
#include "core/column.h"
#include "core/numbers.h"
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Fixes the worker threads for one test.
class ThreadsScope {
public:
    explicit ThreadsScope(int threads) { core::setWorkerThreads(threads); }
    ~ThreadsScope() { core::setWorkerThreads(0); }
};

TEST(IsNumber, DecidesAsParseNumberDoes)
{
    const std::string longDigits(400, '7');
    const std::vector<std::string> cases = {
        "", "+", "-", ".", ",", "e5", "1e", "1e+", "1e-", "1E5", "1e5", "-1,5e-3", "+.5", "5.", ",5",
        "1.2.3", "1,2,3", "--1", "+-1", "1 2", " 1", "1 ", "inf", "nan", "0x1A", "1e400", "-1e400", "1e-400",
        "0e999999999999", "0.000e400", "1e308", "1.7976931348623157e308", "1.8e308",
        longDigits, "-" + longDigits, "0." + longDigits, std::string(308, '9'), std::string(309, '9'),
        std::string(300, '0') + std::string(308, '9'), std::string(309, '9') + ".5", "1\n", "1\r", "١",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(core::isNumber(text), core::parseNumber(text).has_value()) << "'" << text << "'";

    std::mt19937 gen(5);
    const std::string alphabet = "0123456789+-.,eE x";
    std::uniform_int_distribution<int> length(0, 12), pick(0, static_cast<int>(alphabet.size()) - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        for (int k = length(gen); k > 0; --k)
            text.push_back(alphabet[static_cast<std::size_t>(pick(gen))]);
        ASSERT_EQ(core::isNumber(text), core::parseNumber(text).has_value()) << "'" << text << "'";
    }
}

// A column of `rows` rows (row 0 the header) holding the row's number in
// various spellings; `change` edits chosen rows.
std::vector<std::string> column(std::size_t rows)
{
    std::vector<std::string> cells(rows);
    cells[0] = "values";
    for (std::size_t r = 1; r < rows; ++r) {
        switch (r % 4) {
        case 0: cells[r] = std::to_string(r); break;
        case 1: cells[r] = std::to_string(r) + ",25"; break;
        case 2: cells[r] = " " + std::to_string(r) + ".5e-1 "; break;          // spaces go
        default: cells[r] = "1\xC2\xA0" + std::to_string(r % 1000); break;  // a no-break space goes
        }
    }
    return cells;
}

struct ColumnRead {
    TArray values;
    std::string error;  // what CellNotANumber says, or empty
};

ColumnRead read(const std::vector<std::string>& cells, bool inParallel)
{
    ColumnRead r;
    auto cellAt = [&](std::size_t row) -> const std::string& { return cells[row]; };
    try {
        r.values = inParallel ? core::readColumnInParallel(cellAt, cells.size(), cells[0])
                              : core::readColumn(cellAt, cells.size(), cells[0]);
    } catch (const core::CellNotANumber& e) {
        r.error = e.what();
    }
    return r;
}

// Rows fall in blocks of 65,536: an empty cell or a cell that is not a
// number in one block decides, whatever the blocks after it hold.
TEST(ReadColumnInParallel, GivesTheValuesAndTheErrorOfReadColumn)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::string>> changes;
        std::size_t expectedValues;  // when there is no error
        const char* expectedError;   // part of the message, or null
    };
    const std::size_t rows = 300000;
    const std::vector<Case> cases = {
        {"all numbers", {}, rows - 1, nullptr},
        {"an empty cell in the second block", {{70000, ""}}, 69999, nullptr},
        {"a blank cell ends it too", {{131072, "  \t"}}, 131071, nullptr},
        {"a bad cell after the end does not count", {{70000, ""}, {200000, "abc"}}, 69999, nullptr},
        {"a bad cell before the end does", {{150000, "1..2"}, {250000, ""}}, 0, "'1..2' in column 'values', row 150000"},
        {"the first bad cell is named", {{65537, "x"}, {65536, "y"}, {280000, "z"}}, 0, "'y' in column 'values', row 65536"},
        {"an empty last block", {{rows - 1, ""}}, rows - 2, nullptr},
        {"the first row empty", {{1, ""}}, 0, nullptr},
    };
    for (const int threads : {1, 4}) {
        ThreadsScope scope(threads);
        for (const Case& c : cases) {
            std::vector<std::string> cells = column(rows);
            for (const auto& [row, text] : c.changes)
                cells[row] = text;
            const ColumnRead plain = read(cells, false);
            const ColumnRead parallel = read(cells, true);
            EXPECT_EQ(parallel.values, plain.values) << c.what;
            EXPECT_EQ(parallel.error, plain.error) << c.what;
            if (c.expectedError) {
                EXPECT_NE(parallel.error.find(c.expectedError), std::string::npos) << c.what << ": " << parallel.error;
            } else {
                EXPECT_EQ(parallel.error, "") << c.what;
                EXPECT_EQ(parallel.values.size(), c.expectedValues) << c.what;
            }
        }
    }
}

TEST(ForEachPiece, RunsEveryPieceOnceAndRethrowsAFailure)
{
    ThreadsScope scope(6);
    std::vector<int> runs(1000, 0);
    core::forEachPiece(runs.size(), [&](std::size_t i) { ++runs[i]; });
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), 1000);
    EXPECT_THROW(core::forEachPiece(100, [](std::size_t i) {
                     if (i == 37)
                         throw std::runtime_error("piece 37");
                 }),
                 std::runtime_error);
    EXPECT_EQ(core::workerThreads(3), 3);
    EXPECT_EQ(core::workerThreads(0), 1);
}

}  // namespace
