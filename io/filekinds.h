// The one table of file kinds: for each kind its word, its extensions, the
// open filter that lists it, its loader and its writer. The open and save
// filters of the dialogs are built from it; the analysis program's Open and
// command-line open, the converter and quorvex all choose the reader and
// writer here.
#pragma once

#include "io/datatable.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace io {

enum class FileKind { Xls, Xlsx, Ods, Qsdb, Txt, Qsp, Csv };
// How many kinds there are: one more than the last kind's value. The table of
// kinds (filekinds.cpp) is checked against the enum and this count when it
// compiles: one row per kind, in the enum's order.
inline constexpr std::size_t kFileKindCount = static_cast<std::size_t>(FileKind::Csv) + 1;

// The filters of the data open dialogs, in the order the dialogs list them
// (the value is the filter's index). The filter chosen decides the reader for
// the names it lists and for names of no known kind; a name whose extension
// belongs to a kind the filter does not list is read as that kind.
enum class OpenFilter { Workbook, DataBase, Text, Delimited, Ods, AllSupported };
inline constexpr std::size_t kOpenFilterCount = static_cast<std::size_t>(OpenFilter::AllSupported) + 1;
// The index of a filter in the dialogs.
constexpr int filterIndex(OpenFilter filter)
{
    return static_cast<int>(filter);
}

// The extensions of a kind: lower case, without the dot; the first is the one
// a written file gets.
class Extensions {
public:
    static constexpr std::size_t kMax = 4;
    template <class... Names>
    constexpr Extensions(Names... names) : names_{names...}, count_(sizeof...(names))
    {
        static_assert(sizeof...(names) <= kMax, "more extensions than a kind holds");
    }
    constexpr const char* const* begin() const { return names_; }
    constexpr const char* const* end() const { return names_ + count_; }
    constexpr const char* front() const { return names_[0]; }
    constexpr std::size_t size() const { return count_; }

private:
    const char* names_[kMax] = {};
    std::size_t count_ = 0;
};

// What a writer may need besides the table: the decimal mark its cells were
// read with (a delimited file's, the locale's for a workbook), by which an
// .xlsx stores the cells that read as numbers as numbers; none: either mark.
struct SaveOptions {
    std::optional<char> decimalMark;
};

struct FileKindEntry {
    FileKind kind;
    const char* word;       // "xls": what quorvex --as takes
    Extensions extensions;
    // The open filter that lists the kind; AllSupported for a kind listed
    // only under "All supported files".
    OpenFilter filter;
    void (*load)(DataTable& grid, const QString& fileName);
    // nullptr: not a target of a conversion.
    void (*save)(const DataTable& grid, const QString& fileName, const SaveOptions& options);
};

// Every kind, in the order of FileKind.
std::span<const FileKindEntry> fileKinds();
const FileKindEntry& fileKind(FileKind kind);

// The kind named by a file's extension. With anyCase (quorvex, the converter)
// ".Qsdb" counts; without it only all lower or all upper case does, as the
// analysis program's command line reads it.
std::optional<FileKind> kindFromExtension(const QString& fileName, bool anyCase = true);
// The kind named by a word: "xls", "xlsx", "ods", "qsdb", "txt", "qsp" or "csv" (any case).
std::optional<FileKind> kindFromName(std::string_view name);
// The kind's word, as kindFromName reads it.
const char* kindName(FileKind kind);

// The filters of a data open dialog, in the order of OpenFilter: "Excel files
// (*.xls *.xlsx *.xlsm *.xltx *.xltm)", "QUORVEX system data base (*.qsdb)", the text group
// captioned textCaption ("TXT" in the analysis program, "Txt files" in the
// converter) "(*.txt)", "Delimited text (*.csv *.tsv *.dat *.txt)",
// "OpenDocument spreadsheet (*.ods)", and last every kind's extensions under
// allCaption ("All supported files", or its words in the interface language).
QStringList openFilters(const QString& textCaption, const QString& allCaption = QStringLiteral("All supported files"));
// The same filters, each captioned as caption says from the filter and its
// English caption (the text group's textCaption, "All supported files"):
// the filters in another language, their patterns as they are.
QStringList openFilters(const QString& textCaption,
                        const std::function<QString(OpenFilter filter, const QString& english)>& caption);
// The kind a file chosen under open filter index is read as. A name the
// filter lists, or a name of no known kind, is read as the filter says: the
// workbook filter reads .xls and .xlsx by their extension (the reader looks at
// the bytes), the delimited text filter reads .txt as delimited text, the
// others read their kind, and "All supported files" reads each extension as
// its kind. A name whose extension belongs to a kind the filter does not list
// is read as that kind. An index out of range counts as the first filter.
FileKind kindForOpenFilter(int filterIndex, const QString& fileName);

// The converter's targets, in its save dialog's order: .qsdb, .xls, .xlsx,
// each written by its kind's own writer.
std::span<const FileKind> saveTargets();
// Their filters: "QUORVEX system data base (*.qsdb)", "Excel files (*.xls)",
// "Excel 2007 workbook (*.xlsx)".
QStringList saveFilters();
// The target of save filter index; an index out of range counts as the first.
FileKind kindForSaveFilter(int filterIndex);
// The chosen name with the kind's extension appended unless it already ends
// with it (any case).
QString withExtension(const QString& chosen, FileKind kind);

// Loads fileName as the given kind into grid (projects by their table part).
// Does not empty the table first. Raises IoError.
void loadTable(DataTable& grid, const QString& fileName, FileKind kind);
// Writes grid as the given kind; a kind without a writer raises IoError.
void saveTable(const DataTable& grid, const QString& fileName, FileKind kind, const SaveOptions& options = {});

}  // namespace io
