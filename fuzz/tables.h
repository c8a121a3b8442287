// Looking at a data table a reader filled.
#pragma once

#include "io/datatable.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The non-empty cells, column after column, each from row 0 down; withinCounts
// keeps to the table's column and row counts (what the writers save), otherwise
// every stored cell counts. Reading every cell also lets the address sanitizer
// see each view the table hands out.
inline std::vector<std::string> cellsInOrder(const io::DataTable& table, bool withinCounts)
{
    std::vector<std::string> cells;
    const int cols = withinCounts ? std::min(table.colCount(), table.storedColumns()) : table.storedColumns();
    for (int col = 0; col < cols; ++col) {
        const int rows = withinCounts ? std::min(table.rowCount(), table.storedRows(col)) : table.storedRows(col);
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = table.cell(col, row);
            if (!text.empty())
                cells.emplace_back(text);
        }
    }
    return cells;
}

// Touches every stored cell so that the address sanitizer sees each view the
// table hands out: short texts whole, long ones (often shared by many cells)
// at both ends. Returns a sum of the bytes read so the reads are not dropped.
inline unsigned touchCells(const io::DataTable& table)
{
    unsigned sum = 0;
    for (int col = 0; col < table.storedColumns(); ++col) {
        for (int row = 0; row < table.storedRows(col); ++row) {
            const std::string_view text = table.cell(col, row);
            if (text.empty())
                continue;
            if (text.size() <= 4096) {
                for (const char c : text)
                    sum += static_cast<unsigned char>(c);
            } else {
                sum += static_cast<unsigned char>(text.front()) + static_cast<unsigned char>(text.back());
            }
        }
    }
    return sum;
}

}  // namespace fuzz
