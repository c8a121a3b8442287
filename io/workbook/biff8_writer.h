// Our own small writer of Excel 97-2003 (.xls, BIFF8) workbooks: one worksheet
// whose cells are all text.
#pragma once

#include "io/datatable.h"

#include <string>
#include <string_view>

namespace io::wb {

// The most a BIFF8 worksheet holds.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
// The longest text a spreadsheet cell holds, in UTF-16 code units.
constexpr std::size_t kMaxCellText = 32767;

// The workbook stream (to be stored as "Workbook" in a compound file) of a
// workbook with one worksheet named sheetName. Every cell of the grid's
// current size is written at its place, texts as shared strings; empty cells
// stay empty, and the sheet's dimensions span the whole grid. Only the cells
// that hold text are visited, however large the grid's size. Raises
// FormatError when a non-empty cell lies beyond 65,536 rows or 256 columns or
// holds more than 32,767 characters; empty rows and columns beyond those
// limits are left out.
std::string biff8WorkbookStream(const DataTable& grid, std::u16string_view sheetName);

}  // namespace io::wb
