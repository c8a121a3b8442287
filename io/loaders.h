// The loaders and writers shared by the analysis program, the converter and the
// command-line tool (the data base file's are in io/database.h). Every one
// raises io::IoError with a clear message; none shows anything.
#pragma once

#include "io/database.h"
#include "io/datatable.h"
#include "io/ioerror.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace io {

// The first worksheet of a workbook (.xls BIFF5/BIFF8, .xlsx, .ods) from A1 to
// the last used cell, each cell as text, two empty rows added below.
void ImportWorkbook(DataTable& grid, const QString& fileName);

// A text data file: each line into column 0, line i in row i.
void LoadTextFile(DataTable& grid, const QString& fileName);

// One worksheet "Код 503" holding every grid cell; .xls or .xlsx by the
// target's extension. An .xls holds every cell as text. An .xlsx holds a cell
// that reads as a number under the table's decimal mark as a number (stored
// with 16 significant digits, as libxlsxwriter writes them), any other as
// text: with a mark of ',' or '.', a number may have no other separator;
// with none, either is taken (the toolset's number test, as the analysis
// program reads columns). Codes a number would change stay text: a leading
// zero before a digit ("007") and whole numbers of more than 15 digits.
void ExportWorkbook(const DataTable& grid, const QString& fileName);
void ExportWorkbook(const DataTable& grid, const QString& fileName, std::optional<char> decimalMark);
// The same as a BIFF8 .xls, or as an .xlsx, whatever the target's name.
void ExportXlsWorkbook(const DataTable& grid, const QString& fileName);
void ExportXlsxWorkbook(const DataTable& grid, const QString& fileName,
                        std::optional<char> decimalMark = std::nullopt);

// The lines of a text file, decoded: a UTF-8 or UTF-16 byte-order mark as it
// says, otherwise valid UTF-8 as UTF-8 and anything else as Windows-1251; lines
// end at CR LF, CR or LF.
QStringList readLines(const QString& fileName);

// Writes lines with CR LF after each, atomically: plain bytes when all text is
// ASCII, otherwise UTF-8 with a byte-order mark.
void writeLines(const QStringList& lines, const QString& fileName);

}  // namespace io
