// Loading any input kind into a data table, for the command-line tool and the
// converter.
#pragma once

#include "io/datatable.h"

#include <QString>

#include <optional>
#include <string_view>

namespace io {

enum class FileKind { Xls, Xlsx, Ods, Qsdb, Txt, Qsp };

// The kind named by a file's extension (".xls", ".XLSX", ".Qsdb", ... any case).
std::optional<FileKind> kindFromExtension(const QString& fileName);
// The kind named by a word: "xls", "xlsx", "ods", "qsdb", "txt" or "qsp" (any case).
std::optional<FileKind> kindFromName(std::string_view name);
// The kind's word, as kindFromName reads it.
const char* kindName(FileKind kind);

// Loads fileName as the given kind into grid: workbooks through ImportWorkbook,
// text files through LoadTextFile, data base files through LoadDataBaseFile,
// projects by their table part. Does not empty the table first (a fresh table
// needs nothing; a reused one is emptied with clearCells by its owner).
// Raises IoError.
void loadTable(DataTable& grid, const QString& fileName, FileKind kind);

}  // namespace io
