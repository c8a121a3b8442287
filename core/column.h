// Reading one column of the data table into numbers.
#pragma once

#include "qvx/qvx.h"

#include <cstddef>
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

}  // namespace core
