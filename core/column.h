// Reading one column of the data table into numbers.
#pragma once

#include "core/parallel.h"
#include "qvx/qvx.h"

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

// A cell that is not a number: names its text, the column's header and its row.
class CellNotANumber : public std::runtime_error {
public:
    CellNotANumber(std::string text, std::string header, std::size_t row);
    const std::string& text() const { return text_; }
    const std::string& header() const { return header_; }
    std::size_t row() const { return row_; }

private:
    std::string text_;
    std::string header_;
    std::size_t row_;
};

// Reads rows 1, 2, ... of a column: spaces removed, the column ends at the first
// empty or blank cell (rows at or beyond rowCount read as empty), points become
// commas, then the number test. An empty result means "no number in column".
// cellAt(row) returns the cell's text (UTF-8) as something convertible to
// std::string_view. Throws CellNotANumber.
template <class CellAt>
TArray readColumn(CellAt&& cellAt, std::size_t rowCount, std::string_view header);

// One cell of the rule above: false when the cell ends the column, otherwise
// stores the value; throws CellNotANumber (with the given header and row).
bool readCell(std::string_view cell, std::string_view header, std::size_t row, double& value);

// The working texts of readCell, kept from one cell to the next by a reader of
// many cells so that they are allocated once.
struct CellScratch {
    std::string compact;    // without spaces
    std::string converted;  // points turned into commas
};
bool readCell(std::string_view cell, std::string_view header, std::size_t row, double& value,
              CellScratch& scratch);

// The same column read on several threads (core/parallel.h) in blocks of
// rows, for long columns; the values, and the cell a CellNotANumber names,
// are those of readColumn. cellAt is called from those threads at once, so it
// must only read.
template <class CellAt>
TArray readColumnInParallel(CellAt&& cellAt, std::size_t rowCount, std::string_view header);

template <class CellAt>
TArray readColumn(CellAt&& cellAt, std::size_t rowCount, std::string_view header)
{
    TArray values;
    CellScratch scratch;
    for (std::size_t row = 1; row < rowCount; ++row) {
        double v = 0.0;
        if (!readCell(std::string_view(cellAt(row)), header, row, v, scratch))
            break;
        values.push_back(v);
    }
    return values;
}

template <class CellAt>
TArray readColumnInParallel(CellAt&& cellAt, std::size_t rowCount, std::string_view header)
{
    constexpr std::size_t kBlockRows = std::size_t{1} << 16;
    if (rowCount <= 2 * kBlockRows)
        return readColumn(cellAt, rowCount, header);
    // Rows 1 .. rowCount-1 in blocks; each block reads up to its first empty
    // cell or its first cell that is not a number. The column is the blocks
    // in order up to the first block that stopped or failed.
    const std::size_t rows = rowCount - 1;
    const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    struct Block {
        std::size_t read = 0;  // values stored
        bool stopped = false;  // an empty cell ended it early
        std::exception_ptr error;
    };
    std::vector<Block> result(blocks);
    TArray values(rows);
    forEachPiece(blocks, [&](std::size_t b) {
        Block& block = result[b];
        CellScratch scratch;
        const std::size_t first = 1 + b * kBlockRows;
        const std::size_t end = std::min(rowCount, first + kBlockRows);
        try {
            for (std::size_t row = first; row < end; ++row) {
                if (!readCell(std::string_view(cellAt(row)), header, row, values[row - 1], scratch)) {
                    block.stopped = true;
                    return;
                }
                ++block.read;
            }
        } catch (const CellNotANumber&) {
            block.error = std::current_exception();
        }
    });
    std::size_t count = 0;
    for (const Block& block : result) {
        count += block.read;
        if (block.error)
            std::rethrow_exception(block.error);
        if (block.stopped)
            break;
    }
    values.resize(count);
    return values;
}

}  // namespace core
