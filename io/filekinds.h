// The one table of file kinds: for each kind its word, its extensions, the
// open-dialog group it belongs to, its loader and its writer. The analysis
// program's Open and command-line open, the converter and quorvex all choose
// the reader and writer here.
#pragma once

#include "io/datatable.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace io {

enum class FileKind { Xls, Xlsx, Ods, Qsdb, Txt, Qsp, Csv };

// The groups of the data open dialogs, in the order the dialogs list them; the
// group chosen decides the reader, not the file's extension. The delimited
// text and OpenDocument filters come after the project group's place, which
// the data dialogs do not list.
enum class OpenGroup { Workbook = 0, DataBase = 1, Text = 2, Project = 3, Delimited = 4 };

// The open filter indices of the delimited text and OpenDocument filters.
inline constexpr int kDelimitedFilter = 3;
inline constexpr int kOdsFilter = 4;

struct FileKindEntry {
    FileKind kind;
    const char* word;                     // "xls": what quorvex --as takes
    std::vector<const char*> extensions;  // lower case, without the dot
    OpenGroup group;
    void (*load)(DataTable& grid, const QString& fileName);
    // nullptr: not a target of a conversion.
    void (*save)(const DataTable& grid, const QString& fileName);
};

// Every kind, in the order of FileKind.
const std::vector<FileKindEntry>& fileKinds();
const FileKindEntry& fileKind(FileKind kind);

// The kind named by a file's extension. With anyCase (quorvex, the converter)
// ".Qsdb" counts; without it only all lower or all upper case does, as the
// analysis program's command line reads it.
std::optional<FileKind> kindFromExtension(const QString& fileName, bool anyCase = true);
// The kind named by a word: "xls", "xlsx", "ods", "qsdb", "txt", "qsp" or "csv" (any case).
std::optional<FileKind> kindFromName(std::string_view name);
// The kind's word, as kindFromName reads it.
const char* kindName(FileKind kind);

// The filters of a data open dialog (workbooks, data base, text, delimited
// text, OpenDocument), the text group captioned textCaption ("TXT" in the
// analysis program, "Txt files" in the converter): "Excel files (*.xls *.xlsx)",
// ..., "Delimited text (*.csv *.tsv *.dat *.txt)", "OpenDocument spreadsheet (*.ods)".
QStringList openFilters(const QString& textCaption);
// The kind a file chosen under open filter index is read as: the workbook
// group reads .xls, .xlsx and .ods alike (the reader looks at the bytes), the
// delimited text filter reads any name as delimited text; an index out of
// range counts as the workbook group.
FileKind kindForOpenFilter(int filterIndex, const QString& fileName);

// The converter's targets, in its save dialog's order: .qsdb, .xls, .xlsx.
QStringList saveFilters();
FileKind kindForSaveFilter(int filterIndex);
// The chosen name with the kind's extension appended unless it already ends
// with it (any case).
QString withExtension(const QString& chosen, FileKind kind);

// Loads fileName as the given kind into grid (projects by their table part).
// Does not empty the table first. Raises IoError.
void loadTable(DataTable& grid, const QString& fileName, FileKind kind);
// Writes grid as the given kind; a kind without a writer raises IoError.
void saveTable(const DataTable& grid, const QString& fileName, FileKind kind);

}  // namespace io
