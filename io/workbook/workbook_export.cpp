// ExportWorkbook: one worksheet "Код 503" holding every grid cell as text at
// (row + 1, column + 1). ".xls" through our BIFF8 writer, ".xlsx" through
// libxlsxwriter; either way the file is written under a temporary name in the
// target's folder and renamed over the target, so a failure leaves an old file
// whole.
#include "io/workbook/biff8_writer.h"
#include "io/workbook/compound_file.h"
#include "io/loaders.h"
#include "io/workbook/workbook_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace io {

namespace {

const char16_t kSheetName[] = u"Код 503";

[[noreturn]] void fail(const QString& fileName, const std::string& reason)
{
    throw IoError("Cannot save the workbook \"" + QDir::toNativeSeparators(fileName).toStdString()
                  + "\": " + reason + ".");
}

void saveXls(const DataTable& grid, const QString& fileName)
{
    const std::string stream = wb::biff8WorkbookStream(grid, kSheetName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(fileName, file.errorString().toStdString());
    if (!wb::writeCompoundFile(file, u"Workbook", stream)) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        fail(fileName, reason);
    }
    if (!file.commit())
        fail(fileName, file.errorString().toStdString());
}

// The permissions a file written in place of fileName should get: those of
// the file it replaces, or what a new file gets.
QFileDevice::Permissions permissionsFor(const QString& fileName)
{
    if (QFileInfo::exists(fileName))
        return QFile::permissions(fileName);
    unsigned mode = 0666;
#ifdef Q_OS_UNIX
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~static_cast<unsigned>(mask);
#endif
    QFileDevice::Permissions p;
    if (mode & 0400) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0040) p |= QFileDevice::ReadGroup;
    if (mode & 0020) p |= QFileDevice::WriteGroup;
    if (mode & 0004) p |= QFileDevice::ReadOther;
    if (mode & 0002) p |= QFileDevice::WriteOther;
    return p;
}

// The text to give libxlsxwriter for a cell. It writes characters XML cannot
// hold as escapes _xHHHH_ but leaves such sequences in the text itself as
// they are, so readers would turn them into characters; their underscore is
// escaped here ("_x005F_"), as spreadsheet programs write them.
void literalText(std::string_view cell, std::string& out)
{
    out.assign(cell);
    std::size_t i = out.find("_x");
    while (i != std::string::npos) {
        bool escape = i + 7 <= out.size() && out[i + 6] == '_';
        for (std::size_t k = i + 2; escape && k < i + 6; ++k)
            escape = std::isxdigit(static_cast<unsigned char>(out[k])) != 0;
        if (escape) {
            out.insert(i + 1, "x005F_");
            i += 7;
        }
        i = out.find("_x", i + 1);
    }
}

void writeXlsxCells(const DataTable& grid, const std::string& path, const QString& fileName)
{
    // The area written: the grid's size, less empty rows and columns beyond
    // what a worksheet holds.
    const int rows = std::min(grid.rowCount(), LXW_ROW_MAX);
    const int cols = std::min(grid.colCount(), LXW_COL_MAX);
    std::size_t textBytes = 0;
    for (int c = 0; c < grid.colCount(); ++c) {
        const int stored = std::min(grid.storedRows(c), grid.rowCount());
        for (int r = 0; r < stored; ++r) {
            const std::size_t n = grid.cell(c, r).size();
            if (n && (r >= rows || c >= cols))
                fail(fileName, "cell " + wb::cellName(c, r) + " lies outside what a worksheet holds "
                               "(1,048,576 rows and 16,384 columns)");
            textBytes += n;
        }
    }

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    // Past 4 GB the zip container needs its 64-bit extensions.
    const double estimate = static_cast<double>(textBytes) + 40.0 * rows * static_cast<double>(cols);
    options.use_zip64 = estimate > 3.5e9 ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook)
        fail(fileName, "cannot create the file");
    struct Closer {
        lxw_workbook* w;
        ~Closer()
        {
            if (w)
                workbook_close(w);
        }
    } closer{workbook};

    const QByteArray sheetName = QString::fromStdU16String(kSheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetName.constData());
    // Empty cells stay empty; a blank cell at A1 and at the last cell, when
    // they are empty, makes the sheet span the whole grid.
    lxw_format* blank = workbook_add_format(workbook);
    if (!sheet || !blank)
        fail(fileName, "cannot create the worksheet");
    std::string text;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const std::string_view cell = grid.cell(c, r);
            lxw_error error = LXW_NO_ERROR;
            if (!cell.empty()) {
                literalText(cell, text);
                error = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                               text.c_str(), nullptr);
            } else if ((r == 0 && c == 0) || (r == rows - 1 && c == cols - 1)) {
                error = worksheet_write_blank(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), blank);
            }
            if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
                fail(fileName, "cell " + wb::cellName(c, r) + " holds more than 32,767 characters, "
                               "the most a spreadsheet cell holds");
            if (error != LXW_NO_ERROR)
                fail(fileName, std::string("cell ") + wb::cellName(c, r) + ": " + lxw_strerror(error));
        }
    }
    closer.w = nullptr;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        fail(fileName, lxw_strerror(error));
}

void saveXlsx(const DataTable& grid, const QString& fileName)
{
    const QFileInfo target(fileName);
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temp.open())
        fail(fileName, "cannot write in its folder: " + temp.errorString().toStdString());
    const QString tempName = temp.fileName();
    temp.close();
    writeXlsxCells(grid, QFile::encodeName(tempName).toStdString(), fileName);
    QFile::setPermissions(tempName, permissionsFor(fileName));
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(tempName.toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), error);
    if (error)
        fail(fileName, error.message());
}

}  // namespace

void ExportWorkbook(const DataTable& grid, const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    try {
        if (suffix == QLatin1String("xls"))
            saveXls(grid, fileName);
        else if (suffix == QLatin1String("xlsx"))
            saveXlsx(grid, fileName);
        else
            fail(fileName, "a workbook's name ends with .xls or .xlsx");
    } catch (const wb::FormatError& e) {
        fail(fileName, e.what());
    } catch (const std::bad_alloc&) {
        fail(fileName, "out of memory");
    }
}

}  // namespace io
