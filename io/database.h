// The data base file (.qsdb): the column count, the row count, then every
// non-empty cell, column after column, one a line; a line that is no number
// starts the next column. Read whole (TextLines, columnCountLine,
// rowCountLine, placeCells of io/textlines.h) or in blocks straight from the
// file; written with CR LF after each line, atomically, spaces removed and
// points as commas.
#pragma once

#include "io/datatable.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace io {

// Reads a data base file into grid; raises IoError.
void LoadDataBaseFile(DataTable& grid, const QString& fileName);
// Writes grid as a data base file; a failing save raises SaveError and leaves
// the old file whole.
void SaveDataBaseFile(const DataTable& grid, const QString& fileName);

// Reads a data base file into grid (LoadDataBaseFile calls it first) with
// the table that reading it whole gives (TextLines, columnCountLine,
// rowCountLine, placeCells), but in blocks of a megabyte or more read
// straight from the file on several threads, without holding the file's
// bytes or a list of its lines: each block is read twice, first for its
// lines, their number tests and its column starts, then, with every column
// sized exactly, to put its cells in place. Returns false, with grid as it
// was, when the file is to be read whole instead: it cannot be opened or
// read, is no plain file, is UTF-16, is not valid UTF-8 (so Windows-1251)
// without a byte-order mark, has a size line that is not as it should be,
// fewer than three lines, a line longer than 16 MiB, or changed while it was
// read; or when grid holds cells. Reading it whole then gives that file's
// table or error.
bool readDataBaseInBlocks(DataTable& grid, const QString& fileName);
// Bytes of a block of readDataBaseInBlocks (tests use small ones); 0 returns
// to the usual size. How many files it read since the process started.
void setDataBaseBlockBytes(std::size_t bytes);
std::size_t dataBasesReadInBlocks();
// Called, when set, between the two readings of the blocks of a file (tests
// change the file there); unset by default.
void setDataBaseBetweenReadings(std::function<void()> call);

}  // namespace io
