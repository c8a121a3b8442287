#include "io/filekinds.h"

#include "io/delimited.h"
#include "io/ioerror.h"
#include "io/loaders.h"
#include "io/project.h"

#include <QFileInfo>

#include <array>

namespace io {

namespace {

// Builds the project's lines in a temporary and takes only the table part; the graph records,
// portrait settings and smoothing parameters are dropped with it.
void loadProjectTable(DataTable& grid, const QString& fileName)
{
    ProjectLines::read(fileName).loadTable(grid);
}

// The writers, as the table calls them.
void saveXls(const DataTable& grid, const QString& fileName, const SaveOptions&)
{
    ExportXlsWorkbook(grid, fileName);
}

void saveXlsx(const DataTable& grid, const QString& fileName, const SaveOptions& options)
{
    ExportXlsxWorkbook(grid, fileName, options.decimalMark);
}

void saveDataBase(const DataTable& grid, const QString& fileName, const SaveOptions&)
{
    SaveDataBaseFile(grid, fileName);
}

constexpr std::array<FileKindEntry, kFileKindCount> kKinds{{
    {FileKind::Xls, "xls", {"xls"}, OpenFilter::Workbook, ImportWorkbook, saveXls},
    // Macro-enabled workbooks and templates hold their sheets as .xlsx does.
    {FileKind::Xlsx, "xlsx", {"xlsx", "xlsm", "xltx", "xltm"}, OpenFilter::Workbook, ImportWorkbook, saveXlsx},
    {FileKind::Ods, "ods", {"ods"}, OpenFilter::Ods, ImportWorkbook, nullptr},
    {FileKind::Qsdb, "qsdb", {"qsdb"}, OpenFilter::DataBase, LoadDataBaseFile, saveDataBase},
    {FileKind::Txt, "txt", {"txt"}, OpenFilter::Text, LoadTextFile, nullptr},
    // A project gives its table; the data dialogs list it only with every kind.
    {FileKind::Qsp, "qsp", {"qsp"}, OpenFilter::AllSupported, loadProjectTable, nullptr},
    // .txt stays with the one-value-a-line loader; "--as csv" reads it this way.
    {FileKind::Csv, "csv", {"csv", "tsv", "dat"}, OpenFilter::Delimited, LoadDelimitedFile, nullptr},
}};

// A filter of the data open dialogs. Its names are the extensions of the
// kinds whose filter it is, then those of alsoLists; "All supported files"
// names every kind's.
struct OpenFilterEntry {
    OpenFilter filter;
    const char* caption;  // nullptr: the text caption the program gives
    // What a name it lists, or a name of no known kind, is read as: its own
    // kind by the extension when byExtension, `reads` otherwise.
    FileKind reads;
    bool byExtension;
    std::optional<FileKind> alsoLists;
};

constexpr std::array<OpenFilterEntry, kOpenFilterCount> kOpenFilters{{
    {OpenFilter::Workbook, "Excel files", FileKind::Xls, true, std::nullopt},
    {OpenFilter::DataBase, "QUORVEX system data base", FileKind::Qsdb, false, std::nullopt},
    {OpenFilter::Text, nullptr, FileKind::Txt, false, std::nullopt},
    {OpenFilter::Delimited, "Delimited text", FileKind::Csv, false, FileKind::Txt},
    {OpenFilter::Ods, "OpenDocument spreadsheet", FileKind::Ods, false, std::nullopt},
    {OpenFilter::AllSupported, nullptr, FileKind::Xls, true, std::nullopt},
}};

// The converter's save dialog, in order, and the caption of each filter.
struct SaveTarget {
    FileKind kind;
    const char* caption;
};
constexpr std::array<SaveTarget, 3> kTargets{{
    {FileKind::Qsdb, "QUORVEX system data base"},
    {FileKind::Xls, "Excel files"},
    {FileKind::Xlsx, "Excel 2007 workbook"},
}};
constexpr std::array<FileKind, kTargets.size()> targetKinds()
{
    std::array<FileKind, kTargets.size()> kinds{};
    for (std::size_t i = 0; i < kTargets.size(); ++i)
        kinds[i] = kTargets[i].kind;
    return kinds;
}
constexpr std::array<FileKind, kTargets.size()> kTargetKinds = targetKinds();

// The checks of the tables against their enums, made when this file compiles.
constexpr bool sameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool kindsInEnumOrder()
{
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (static_cast<std::size_t>(kKinds[i].kind) != i || !kKinds[i].word || !kKinds[i].load ||
            kKinds[i].extensions.size() == 0)
            return false;
    return true;
}
static_assert(kindsInEnumOrder(), "one row per file kind, in the order of FileKind, each with a word, "
                                  "an extension and a loader");

constexpr bool wordsAndExtensionsNameOneKind()
{
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        for (std::size_t j = i + 1; j < kKinds.size(); ++j) {
            if (sameText(kKinds[i].word, kKinds[j].word))
                return false;
            for (const char* a : kKinds[i].extensions)
                for (const char* b : kKinds[j].extensions)
                    if (sameText(a, b))
                        return false;
        }
    return true;
}
static_assert(wordsAndExtensionsNameOneKind(), "a word or an extension names one kind only");

constexpr bool filtersInEnumOrder()
{
    for (std::size_t i = 0; i < kOpenFilters.size(); ++i) {
        const OpenFilterEntry& f = kOpenFilters[i];
        if (static_cast<std::size_t>(f.filter) != i)
            return false;
        // The kind read under the filter is one it lists.
        if (f.filter != OpenFilter::AllSupported && kKinds[static_cast<std::size_t>(f.reads)].filter != f.filter)
            return false;
    }
    return true;
}
static_assert(filtersInEnumOrder(), "one row per open filter, in the order of OpenFilter, reading a kind it lists");

constexpr bool targetsHaveWriters()
{
    for (std::size_t i = 0; i < kTargets.size(); ++i) {
        if (!kKinds[static_cast<std::size_t>(kTargets[i].kind)].save)
            return false;
        for (std::size_t j = i + 1; j < kTargets.size(); ++j)
            if (kTargets[i].kind == kTargets[j].kind)
                return false;
    }
    return true;
}
static_assert(targetsHaveWriters(), "each save target once, and only kinds with a writer");

const OpenFilterEntry& openFilter(int filterIndex)
{
    const bool inRange = filterIndex >= 0 && static_cast<std::size_t>(filterIndex) < kOpenFilters.size();
    return kOpenFilters[inRange ? static_cast<std::size_t>(filterIndex) : 0];
}

bool lists(const OpenFilterEntry& f, FileKind kind)
{
    return f.filter == OpenFilter::AllSupported || fileKind(kind).filter == f.filter || f.alsoLists == kind;
}

QString patterns(const OpenFilterEntry& f)
{
    QStringList names;
    for (const FileKindEntry& e : kKinds)
        if (f.filter == OpenFilter::AllSupported || e.filter == f.filter)
            for (const char* ext : e.extensions)
                names << QStringLiteral("*.") + QLatin1String(ext);
    if (f.alsoLists)
        for (const char* ext : fileKind(*f.alsoLists).extensions)
            names << QStringLiteral("*.") + QLatin1String(ext);
    return names.join(QLatin1Char(' '));
}

}  // namespace

std::span<const FileKindEntry> fileKinds()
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

QStringList openFilters(const QString& textCaption, const QString& allCaption)
{
    QStringList filters;
    for (const OpenFilterEntry& f : kOpenFilters) {
        const QString caption = f.filter == OpenFilter::AllSupported ? allCaption
                                : f.caption                          ? QString::fromUtf8(f.caption)
                                                                     : textCaption;
        filters << caption + QStringLiteral(" (") + patterns(f) + QLatin1Char(')');
    }
    return filters;
}

QStringList openFilters(const QString& textCaption,
                        const std::function<QString(OpenFilter filter, const QString& english)>& caption)
{
    QStringList filters;
    for (const OpenFilterEntry& f : kOpenFilters) {
        const QString english = f.filter == OpenFilter::AllSupported ? QStringLiteral("All supported files")
                                : f.caption                          ? QString::fromUtf8(f.caption)
                                                                     : textCaption;
        filters << caption(f.filter, english) + QStringLiteral(" (") + patterns(f) + QLatin1Char(')');
    }
    return filters;
}

FileKind kindForOpenFilter(int filterIndex, const QString& fileName)
{
    const OpenFilterEntry& f = openFilter(filterIndex);
    const std::optional<FileKind> named = kindFromExtension(fileName);
    if (named && !lists(f, *named))
        return *named;
    if (named && f.byExtension)
        return *named;
    return f.reads;
}

std::span<const FileKind> saveTargets()
{
    return kTargetKinds;
}

QStringList saveFilters()
{
    QStringList filters;
    for (const SaveTarget& t : kTargets)
        filters << QString::fromUtf8(t.caption) + QStringLiteral(" (*.") +
                       QLatin1String(fileKind(t.kind).extensions.front()) + QLatin1Char(')');
    return filters;
}

FileKind kindForSaveFilter(int filterIndex)
{
    const bool inRange = filterIndex >= 0 && static_cast<std::size_t>(filterIndex) < kTargets.size();
    return kTargets[inRange ? static_cast<std::size_t>(filterIndex) : 0].kind;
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

void saveTable(const DataTable& grid, const QString& fileName, FileKind kind, const SaveOptions& options)
{
    const FileKindEntry& e = fileKind(kind);
    if (!e.save)
        throw IoError(std::string("Cannot write a file of kind ") + e.word);
    e.save(grid, fileName, options);
}

}  // namespace io
