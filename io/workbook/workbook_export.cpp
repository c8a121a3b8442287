// ExportWorkbook: one worksheet "Код 503" holding every grid cell at
// (row + 1, column + 1). ".xls" through our BIFF8 writer, every cell as text;
// ".xlsx" through libxlsxwriter, a cell that reads as a number under the
// table's decimal mark as a number (so a spreadsheet computes with it), any
// other as text. Either way the finished file reaches the disk through
// SaveFile (io/savefile.h), so a failed write, sync or close leaves an old file
// whole and no temporary file behind. libxlsxwriter writes its own files in
// the target's folder; the workbook it made is read back by our reader and
// compared with the grid before it replaces the target.
//
// Only the cells that hold text are visited: a grid that announces a million
// rows by 16,384 columns with two cells in it costs two cells.
#include "io/workbook/biff8_writer.h"
#include "io/workbook/compound_file.h"
#include "io/loaders.h"
#include "io/workbook/workbook_reader.h"

#include "io/savefile.h"
#include "io/workbook/workbook_cells.h"
#include "core/numbers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace io {

namespace {

const char16_t kSheetName[] = u"Код 503";

[[noreturn]] void fail(const QString& fileName, std::string reason)
{
    while (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    throw IoError("Cannot save the workbook \"" + QDir::toNativeSeparators(fileName).toStdString()
                  + "\": " + reason + ".");
}

// Writes bytes as the target through SaveFile, its error phrased as the
// workbook's.
void commitBytes(const QString& fileName, std::string_view bytes)
{
    try {
        saveFile(fileName, bytes);
    } catch (const SaveError& e) {
        fail(fileName, e.reason());
    }
}

void saveXls(const DataTable& grid, const QString& fileName)
{
    const std::string stream = wb::biff8WorkbookStream(grid, kSheetName);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!wb::writeCompoundFile(buffer, u"Workbook", stream))
        fail(fileName, "out of memory");
    buffer.close();
    commitBytes(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The cells of the grid that hold text, as row << 32 | column, in row order
// and within a row in column order: the cells a worksheet gets.
std::vector<std::uint64_t> textCells(const DataTable& grid)
{
    std::vector<std::uint64_t> cells;
    const int cols = std::min(grid.colCount(), grid.storedColumns());
    DataTable::CellBuffer buffer;
    for (int c = 0; c < cols; ++c) {
        const int stored = std::min(grid.storedRows(c), grid.rowCount());
        for (int r = 0; r < stored; ++r)
            if (!grid.cellText(c, r, buffer).empty())
                cells.push_back(static_cast<std::uint64_t>(r) << 32 | static_cast<std::uint32_t>(c));
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

// The text to give libxlsxwriter for a cell. It writes characters XML cannot
// hold as escapes _xHHHH_ but leaves such sequences in the text itself as
// they are, so readers would turn them into characters; the underscore of
// every "_x" and four hex digits is escaped here ("_x005F_"), as spreadsheet
// programs write it. It takes C
// strings, so a NUL would end the text: a NUL is given as its escape
// "_x0000_", which readers turn back into the character.
void literalText(std::string_view cell, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char ch = cell[i];
        if (ch == '\0') {
            out.append("_x0000_");
            continue;
        }
        // Whatever follows: libxlsxwriter may turn the next character into
        // an escape too ("_x0041" then ESC becomes "_x0041_x001B_").
        if (ch == '_' && i + 5 < cell.size() && cell[i + 1] == 'x') {
            bool hex = true;
            for (std::size_t k = i + 2; hex && k < i + 6; ++k)
                hex = std::isxdigit(static_cast<unsigned char>(cell[k])) != 0;
            if (hex) {
                out.append("_x005F_");
                continue;
            }
        }
        out.push_back(ch);
    }
}

// libxlsxwriter reports a failure twice: in its return code and as lines of
// its own on stderr ("[ERROR][./src/packager.c:1541]: ..."), and it has no
// switch for the second. While it works, stderr goes to a file in memory; when
// it is done, stderr is back and the lines that are not the library's are
// passed on, so anything else the program wrote meanwhile comes late but whole.
class LibraryStderr {
public:
    LibraryStderr()
    {
        std::fflush(stderr);
        memory_ = ::memfd_create("xlsxwriter-stderr", MFD_CLOEXEC);
        if (memory_ < 0)
            return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ < 0 || ::dup2(memory_, STDERR_FILENO) < 0) {
            if (saved_ >= 0)
                ::close(saved_);
            saved_ = -1;
            ::close(memory_);
            memory_ = -1;
        }
    }
    ~LibraryStderr()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        std::string text;
        char chunk[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(memory_, chunk, sizeof chunk, at);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(n));
            at += n;
        }
        ::close(memory_);
        std::string others;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            const std::string_view line(text.data() + start, end - start);
            if (!line.starts_with("[ERROR]") && !line.starts_with("[WARNING]"))
                others.append(line);
            start = end;
        }
        for (std::size_t done = 0; done < others.size();) {
            const ssize_t n = ::write(STDERR_FILENO, others.data() + done, others.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
    }
    LibraryStderr(const LibraryStderr&) = delete;
    LibraryStderr& operator=(const LibraryStderr&) = delete;

private:
    int memory_ = -1;
    int saved_ = -1;
};

// The reason for a failed workbook_close in words. The errors of files and of
// the zip container's writing leave the system's reason in errno ("No space
// left on device"); the others have only the library's text.
std::string closeFailure(lxw_error error, int reason)
{
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (reason != 0)
            return std::strerror(reason);
        break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "out of memory";
    default:
        break;
    }
    return lxw_strerror(error);
}

// The value of a cell that reads as a number under the decimal mark: the
// toolset's number test (sign, digits, one decimal separator, exponent; no
// spaces, inf or nan), and with a mark given no separator but that one (so
// "0,0152" is a number in a table of decimal commas and text in one of
// decimal points). Codes that a number would change stay text: a whole part
// with a leading zero ("007", "000099"), and a whole number of more than 15
// digits (beyond the integers a double holds exactly).
std::optional<double> numberUnderMark(std::string_view text, std::optional<char> mark)
{
    if (mark) {
        const char other = *mark == ',' ? '.' : ',';
        if (text.find(other) != std::string_view::npos)
            return std::nullopt;
    }
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    const std::size_t whole = std::min(digits.find_first_not_of("0123456789"), digits.size());
    if (whole >= 2 && digits.front() == '0')
        return std::nullopt;
    if (whole == digits.size() && whole > 15)
        return std::nullopt;
    return core::parseNumber(text);
}

// What libxlsxwriter stores for a number (16 significant digits), as a double.
double storedNumber(double value)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16).ptr;
    double back = value;
    std::from_chars(text, end, back);
    return back;
}

// libxlsxwriter writes numbers with printf("%.16G"), which follows the
// thread's LC_NUMERIC (a decimal comma under a German locale would make the
// workbook unreadable): while an object lives, the thread formats numbers as
// in the C locale.
class CNumbers {
public:
    CNumbers()
    {
        c_ = ::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
        if (c_)
            previous_ = ::uselocale(c_);
    }
    ~CNumbers()
    {
        if (!c_)
            return;
        ::uselocale(previous_);
        ::freelocale(c_);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t c_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

void writeXlsxCells(const DataTable& grid, const std::vector<std::uint64_t>& cells, const std::string& path,
                    const std::string& scratchFolder, const QString& fileName, std::optional<char> mark)
{
    // The area written: the grid's size, less empty rows and columns beyond
    // what a worksheet holds.
    const int rows = std::min(grid.rowCount(), LXW_ROW_MAX);
    const int cols = std::min(grid.colCount(), LXW_COL_MAX);
    std::size_t textBytes = 0;
    DataTable::CellBuffer buffer;
    for (const std::uint64_t at : cells) {
        const int r = static_cast<int>(at >> 32);
        const int c = static_cast<int>(at & 0xFFFFFFFFu);
        if (r >= rows || c >= cols)
            fail(fileName, "cell " + wb::cellName(c, r) + " lies outside what a worksheet holds "
                           "(1,048,576 rows and 16,384 columns)");
        textBytes += grid.cellText(c, r, buffer).size();
    }

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to the file as they are written
    // Its own files go beside the target, not into a shared temporary folder.
    std::string folder = scratchFolder;
    options.tmpdir = folder.data();
    // Past 4 GB the zip container needs its 64-bit extensions.
    const double estimate = static_cast<double>(textBytes) + 60.0 * static_cast<double>(cells.size());
    options.use_zip64 = estimate > 3.5e9 ? LXW_TRUE : LXW_FALSE;
    const LibraryStderr quiet;  // outlives the workbook: its close may write
    const CNumbers numbers;     // likewise: rows are written out as they fill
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
    const std::uint64_t first = 0;
    const std::uint64_t last = static_cast<std::uint64_t>(rows - 1) << 32 | static_cast<std::uint32_t>(cols - 1);
    auto check = [&](lxw_error error, int c, int r) {
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            fail(fileName, "cell " + wb::cellName(c, r) + " holds more than 32,767 characters, "
                           "the most a spreadsheet cell holds");
        if (error != LXW_NO_ERROR)
            fail(fileName, std::string("cell ") + wb::cellName(c, r) + ": " + lxw_strerror(error));
    };
    auto writeBlank = [&](std::uint64_t at) {
        const int r = static_cast<int>(at >> 32);
        const int c = static_cast<int>(at & 0xFFFFFFFFu);
        check(worksheet_write_blank(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), blank), c, r);
    };
    if (cells.empty() || cells.front() != first)
        writeBlank(first);
    std::string text;
    for (const std::uint64_t at : cells) {
        const int r = static_cast<int>(at >> 32);
        const int c = static_cast<int>(at & 0xFFFFFFFFu);
        const std::string_view cell = grid.cellText(c, r, buffer);
        if (const std::optional<double> number = numberUnderMark(cell, mark)) {
            check(worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), *number,
                                         nullptr),
                  c, r);
            continue;
        }
        literalText(cell, text);
        check(worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.c_str(),
                                     nullptr),
              c, r);
    }
    if (last != first && (cells.empty() || cells.back() != last))
        writeBlank(last);
    closer.w = nullptr;
    errno = 0;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        const int reason = errno;
        fail(fileName, closeFailure(error, reason));
    }
}

// Reads the workbook just written with our own reader and compares every
// cell with the grid (a number with the reader's text of the number written):
// a workbook that was cut short, or whose parts lost data on the way to the
// disk, never replaces the target.
void checkReadBack(const DataTable& grid, const std::vector<std::uint64_t>& cells, const std::string& path,
                   const QString& fileName, std::optional<char> mark)
{
    DataTable back;
    try {
        ImportWorkbook(back, QFile::decodeName(path.c_str()));
    } catch (const std::exception& e) {
        fail(fileName, std::string("the workbook written cannot be read back (") + e.what() + ")");
    }
    std::size_t found = 0;
    for (int c = 0; c < back.storedColumns(); ++c)
        for (int r = 0; r < back.storedRows(c); ++r)
            if (!back.cell(c, r).empty())
                ++found;
    const wb::CellFormatter formatter;
    std::string expected;
    DataTable::CellBuffer buffer;
    for (const std::uint64_t at : cells) {
        const int r = static_cast<int>(at >> 32);
        const int c = static_cast<int>(at & 0xFFFFFFFFu);
        std::string_view want = grid.cellText(c, r, buffer);
        if (const std::optional<double> number = numberUnderMark(want, mark)) {
            formatter.number(storedNumber(*number), expected);
            want = expected;
        }
        if (back.cell(c, r) != want)
            fail(fileName, "the workbook written reads back differently at cell " + wb::cellName(c, r));
    }
    if (found != cells.size())
        fail(fileName, "the workbook written reads back with " + std::to_string(found) + " cells instead of " +
                           std::to_string(cells.size()));
}

void saveXlsx(const DataTable& grid, const QString& fileName, std::optional<char> mark)
{
    const std::vector<std::uint64_t> cells = textCells(grid);
    std::string bytes;
    {
        ScratchFile scratch(fileName);
        writeXlsxCells(grid, cells, scratch.path(), scratch.folder(), fileName, mark);
        checkReadBack(grid, cells, scratch.path(), fileName, mark);
        bytes = readWholeFile(scratch.path(), fileName);
    }
    commitBytes(fileName, bytes);
}

}  // namespace

namespace {

// Runs a writer, its failures given as the workbook errors of fileName.
template <class Write>
void exportAs(const QString& fileName, Write write)
{
    try {
        write();
    } catch (const wb::FormatError& e) {
        fail(fileName, e.what());
    } catch (const SaveError& e) {
        fail(fileName, e.reason());
    } catch (const std::bad_alloc&) {
        fail(fileName, "out of memory");
    }
}

}  // namespace

void ExportXlsWorkbook(const DataTable& grid, const QString& fileName)
{
    exportAs(fileName, [&] { saveXls(grid, fileName); });
}

void ExportXlsxWorkbook(const DataTable& grid, const QString& fileName, std::optional<char> decimalMark)
{
    exportAs(fileName, [&] { saveXlsx(grid, fileName, decimalMark); });
}

void ExportWorkbook(const DataTable& grid, const QString& fileName)
{
    ExportWorkbook(grid, fileName, std::nullopt);
}

void ExportWorkbook(const DataTable& grid, const QString& fileName, std::optional<char> decimalMark)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        ExportXlsWorkbook(grid, fileName);
    else if (suffix == QLatin1String("xlsx"))
        ExportXlsxWorkbook(grid, fileName, decimalMark);
    else
        fail(fileName, "a workbook's name ends with .xls or .xlsx");
}

}  // namespace io
