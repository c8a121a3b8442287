/*
 * Picks the reader and writer of a data file from a constant table with one entry for each kind. A
 * word, a file extension or a dialog's filter index is first turned into a FileKind; loadTable and
 * saveTable then call the function pointer held in that kind's entry. Entries are found by
 * position, so their order has to match the enum. The filter texts of the dialogs and the
 * functions that turn an index back into a kind must likewise agree on their order.
 */
#include "io/filekinds.h"

#include "io/delimited.h"
#include "io/ioerror.h"
#include "io/loaders.h"
#include "io/project.h"

#include <QFileInfo>

namespace io {

namespace {

// Builds the project's lines in a temporary and takes only the table part; the graph records,
// portrait settings and smoothing parameters are dropped with it.
void loadProjectTable(DataTable& grid, const QString& fileName)
{
    ProjectLines::read(fileName).loadTable(grid);
}

// fileKind uses the enum value as the index here: FileKind::Qsdb is 3 and must stay the fourth
// entry. A kind added to the enum needs its entry at the same place, or later kinds get another
// kind's loader.
const std::vector<FileKindEntry> kKinds{
    {FileKind::Xls, "xls", {"xls"}, OpenGroup::Workbook, ImportWorkbook, ExportWorkbook},
    {FileKind::Xlsx, "xlsx", {"xlsx"}, OpenGroup::Workbook, ImportWorkbook, ExportWorkbook},
    {FileKind::Ods, "ods", {"ods"}, OpenGroup::Workbook, ImportWorkbook, nullptr},
    {FileKind::Qsdb, "qsdb", {"qsdb"}, OpenGroup::DataBase, LoadDataBaseFile, SaveDataBaseFile},
    {FileKind::Txt, "txt", {"txt"}, OpenGroup::Text, LoadTextFile, nullptr},
    {FileKind::Qsp, "qsp", {"qsp"}, OpenGroup::Project, loadProjectTable, nullptr},
    // .txt stays with the one-value-a-line loader; "--as csv" reads it this way.
    {FileKind::Csv, "csv", {"csv", "tsv", "dat"}, OpenGroup::Delimited, LoadDelimitedFile, nullptr},
};

// The converter's save dialog, in order.
const FileKind kTargets[] = {FileKind::Qsdb, FileKind::Xls, FileKind::Xlsx};

}  // namespace

const std::vector<FileKindEntry>& fileKinds()
{
    return kKinds;
}

const FileKindEntry& fileKind(FileKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)];
}

std::optional<FileKind> kindFromName(std::string_view name)
{
    const QString word = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (const FileKindEntry& e : kKinds)
        if (word.compare(QLatin1String(e.word), Qt::CaseInsensitive) == 0)
            return e.kind;
    return std::nullopt;
}

// Only the part after the last dot counts, so "a.xls.txt" is read as "txt"; a name without a
// suffix gives nothing.
std::optional<FileKind> kindFromExtension(const QString& fileName, bool anyCase)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return std::nullopt;
    if (!anyCase && suffix != suffix.toLower() && suffix != suffix.toUpper())
        return std::nullopt;
    for (const FileKindEntry& e : kKinds)
        for (const char* ext : e.extensions)
            if (suffix.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
                return e.kind;
    return std::nullopt;
}

const char* kindName(FileKind kind)
{
    return fileKind(kind).word;
}

QStringList openFilters(const QString& textCaption)
{
    return {QStringLiteral("Excel files (*.xls *.xlsx)"),
            QStringLiteral("QUORVEX system data base (*.qsdb)"),
            textCaption + QStringLiteral(" (*.txt)"),
            QStringLiteral("Delimited text (*.csv *.tsv *.dat *.txt)"),
            QStringLiteral("OpenDocument spreadsheet (*.ods)")};
}

// The two constants are tested before the cast because 3 and 4 mean Project and Delimited in
// OpenGroup, which would fall to the default and come out as a workbook.
FileKind kindForOpenFilter(int filterIndex, const QString& fileName)
{
    if (filterIndex == kDelimitedFilter)
        return FileKind::Csv;
    if (filterIndex == kOdsFilter)
        return FileKind::Ods;
    switch (static_cast<OpenGroup>(filterIndex)) {
    case OpenGroup::DataBase:
        return FileKind::Qsdb;
    case OpenGroup::Text:
        return FileKind::Txt;
    default: {
        // The extension is believed only if it names a workbook: "a.xlsx" gives Xlsx, while
        // "a.txt" gives Xls.
        const std::optional<FileKind> kind = kindFromExtension(fileName);
        return kind && fileKind(*kind).group == OpenGroup::Workbook ? *kind : FileKind::Xls;
    }
    }
}

QStringList saveFilters()
{
    return {QStringLiteral("QUORVEX system data base (*.qsdb)"),
            QStringLiteral("Excel files (*.xls)"),
            QStringLiteral("Excel 2007 workbook (*.xlsx)")};
}

// The order and the limit 3 follow kTargets and saveFilters; an index outside them, such as -1,
// gives Qsdb.
FileKind kindForSaveFilter(int filterIndex)
{
    return filterIndex >= 0 && filterIndex < 3 ? kTargets[filterIndex] : kTargets[0];
}

// Another extension is kept, not replaced: "data.xls" saved as Xlsx becomes "data.xls.xlsx".
QString withExtension(const QString& chosen, FileKind kind)
{
    const QString extension = QLatin1Char('.') + QLatin1String(fileKind(kind).extensions.front());
    if (chosen.endsWith(extension, Qt::CaseInsensitive))
        return chosen;
    return chosen + extension;
}

void loadTable(DataTable& grid, const QString& fileName, FileKind kind)
{
    fileKind(kind).load(grid, fileName);
}

void saveTable(const DataTable& grid, const QString& fileName, FileKind kind)
{
    const FileKindEntry& e = fileKind(kind);
    // Tested before the call, since the entry's pointer is null for kinds that are only read, such
    // as Ods and Csv.
    if (!e.save)
        throw IoError(std::string("Cannot write a file of kind ") + e.word);
    e.save(grid, fileName);
}

}  // namespace io
