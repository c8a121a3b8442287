/*
 * Keeps one table of words and file kinds, searched both ways, and hands a file to the loader of
 * the kind the caller gives, without checking that kind against the file's name.
 */
#include "io/tableloader.h"

#include "io/loaders.h"
#include "io/project.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace io {

namespace {
// Each word and each kind stands here once, so a search from either side has one answer; a new
// kind also needs its case in loadTable.
constexpr std::array<std::pair<const char*, FileKind>, 6> kKinds{{
    {"xls", FileKind::Xls},
    {"xlsx", FileKind::Xlsx},
    {"ods", FileKind::Ods},
    {"qsdb", FileKind::Qsdb},
    {"txt", FileKind::Txt},
    {"qsp", FileKind::Qsp},
}};
}  // namespace

std::optional<FileKind> kindFromName(std::string_view name)
{
    for (const auto& [word, kind] : kKinds)
        if (QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                .compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

std::optional<FileKind> kindFromExtension(const QString& fileName)
{
    // Only what follows the last dot counts: "old.xls.TXT" gives Txt, "data.qsdb.bak" no kind.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return std::nullopt;
    return kindFromName(suffix.toStdString());
}

const char* kindName(FileKind kind)
{
    for (const auto& [word, k] : kKinds)
        if (k == kind)
            return word;
    // Reached only by a value that has no row in kKinds.
    return "";
}

void loadTable(DataTable& grid, const QString& fileName, FileKind kind)
{
    switch (kind) {
    case FileKind::Xls:
    case FileKind::Xlsx:
    case FileKind::Ods:
        ImportWorkbook(grid, fileName);
        return;
    case FileKind::Qsdb:
        LoadDataBaseFile(grid, fileName);
        return;
    case FileKind::Txt:
        LoadTextFile(grid, fileName);
        return;
    case FileKind::Qsp:
        ProjectLines::read(fileName).loadTable(grid);
        return;
    }
}

}  // namespace io
