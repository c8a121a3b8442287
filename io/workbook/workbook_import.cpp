// ImportWorkbook: the first worksheet of a workbook, from A1 to the last used
// cell, each cell as text, with two empty rows added below.
//
// The reader is chosen by the file's content, not by its name: a compound
// file is an .xls workbook (or an encrypted .xlsx), a zip package is an .xlsx
// or an .ods by the parts it holds.
#include "io/workbook/compound_file.h"
#include "io/loaders.h"
#include "io/utf8.h"
#include "io/workbook/workbook_reader.h"
#include "io/workbook/zip_package.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <new>

namespace io {

namespace wb {

namespace {

// Room made ahead for the rows a sheet announces, at most (a wrong
// announcement costs address space, not memory in use).
constexpr std::size_t kMaxReserved = std::size_t{1} << 25;

// The container and the format together choose the reader in read(). Xls is a compound file,
// BiffStream holds the records with no container around them, and the other two are zip packages
// told apart by their parts.
enum class Kind { Xls, BiffStream, Xlsx, Ods };

// The kind of workbook a file holds, by its content.
Kind kindOf(const QString& fileName, const std::string& path, std::string& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError("cannot open it: " + file.errorString().toStdString());
    // A read that fails is no empty file: the system's reason is said.
    char head[8];
    const qint64 got = file.read(head, sizeof head);
    if (got < 0)
        throw FormatError("cannot read it: " + file.errorString().toStdString());
    if (got == 0)
        throw FormatError("the file is empty");
    const std::string_view start(head, static_cast<std::size_t>(got));
    if (isCompoundFile(start) || isBiffStream(start)) {
        bytes.resize(static_cast<std::size_t>(file.size()));
        if (!file.seek(0))
            throw FormatError("cannot read it: " + file.errorString().toStdString());
        // Until the end or an error: a read cut short by one is followed by
        // the read that reports it.
        qint64 got = 0;
        while (got < file.size()) {
            const qint64 n = file.read(bytes.data() + got, file.size() - got);
            if (n < 0)
                throw FormatError("cannot read it: " + file.errorString().toStdString());
            if (n == 0)
                break;
            got += n;
        }
        bytes.resize(static_cast<std::size_t>(got));
        return isCompoundFile(start) ? Kind::Xls : Kind::BiffStream;
    }
    if (!isZip(start))
        throw FormatError("it is neither an Excel workbook (.xls, .xlsx) nor an OpenDocument spreadsheet (.ods)");
    file.close();
    const ZipPackage zip(path);
    std::vector<unsigned char> mimetype;
    if (zip.read("mimetype", mimetype)) {
        const std::string_view type(reinterpret_cast<const char*>(mimetype.data()), mimetype.size());
        if (type.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0)
            return Kind::Ods;
        throw FormatError("it is an OpenDocument file but no spreadsheet");
    }
    if (!zip.find("[Content_Types].xml").empty())
        return Kind::Xlsx;
    if (!zip.find("content.xml").empty())
        return Kind::Ods;
    throw FormatError("it is a zip archive but no workbook");
}

// Returns the sheet names whichever reader runs. A null sheet asks for the names alone, which is
// how workbookSheetNames calls it.
std::vector<std::string> read(const QString& fileName, SheetBuilder* sheet)
{
    const CellFormatter format;
    const std::string path = QFile::encodeName(fileName).toStdString();
    std::string bytes;
    switch (kindOf(fileName, path, bytes)) {
    case Kind::Xls:
        return readXls(bytes, sheet, format);
    case Kind::BiffStream:
        return readBiffStream(bytes, sheet, format);
    case Kind::Xlsx:
        return readXlsx(path, sheet, format);
    case Kind::Ods:
        return readOds(path, sheet, format);
    }
    return {};
}

// reason comes without a final full stop, since one is added here.
[[noreturn]] void fail(const QString& fileName, const std::string& reason)
{
    throw IoError("Cannot read the workbook \"" + QDir::toNativeSeparators(fileName).toStdString()
                  + "\": " + reason + ".");
}

// Runs action and turns FormatError and bad_alloc into an IoError that names the file; other
// exceptions pass through unchanged. As fail never returns, the result type is that of action
// alone.
template <class Action>
auto guarded(const QString& fileName, Action action)
{
    try {
        return action();
    } catch (const FormatError& e) {
        fail(fileName, e.what());
    } catch (const std::bad_alloc&) {
        fail(fileName, "it is too large to load (out of memory)");
    }
}

}  // namespace

void appendUtf16(const char16_t* units, std::size_t count, std::string& out)
{
    utf8::appendUtf16(count, out, [units](std::size_t i) { return units[i]; });
}

// count is in UTF-16 units, so 2 * count bytes are read. Joining them low byte first works at any
// alignment and on any host byte order: 0x41 0x04 gives U+0441.
void appendUtf16le(const unsigned char* bytes, std::size_t count, std::string& out)
{
    utf8::appendUtf16(count, out, [bytes](std::size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    });
}

// A Latin-1 byte is its own code point, so 0xE9 becomes U+00E9, two bytes in UTF-8.
void appendLatin1(const unsigned char* bytes, std::size_t count, std::string& out)
{
    for (std::size_t i = 0; i < count; ++i)
        utf8::appendCodePoint(bytes[i], out);
}

// Malformed input never stops the conversion: each byte that starts no valid sequence becomes one
// U+FFFD, and decoding resumes at the byte after it.
void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        char32_t c = length == 4 ? b & 0x07 : length == 3 ? b & 0x0F : b & 0x1F;
        // A stray continuation byte (0x80 to 0xBF) has length 0 and fails here. The test against n
        // must come before the loop, which would otherwise read past the end of a sequence cut
        // short.
        bool valid = length > 0 && b < 0xF5 && i + static_cast<std::size_t>(length) <= n;
        for (int k = 1; valid && k < length; ++k) {
            valid = (p[i + static_cast<std::size_t>(k)] & 0xC0) == 0x80;
            c = c << 6 | (p[i + static_cast<std::size_t>(k)] & 0x3F);
        }
        // Indexed by sequence length, the smallest code point that needs it. This rejects overlong
        // forms: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes require.
        constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Beyond U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, giving 0xD83D
        // and 0xDE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<std::size_t>(length);
    }
}

// Whether (row, col) is a cell the table keeps; counts what it costs and
// refuses the sheet beyond the bounds.
bool SheetBuilder::admit(int row, int col, std::size_t textBytes)
{
    // Empty texts and positions outside the table are dropped silently; only the size limits below
    // throw.
    if (textBytes == 0 || row < 0 || col < 0 || row >= kMaxRows || col >= kMaxColumns)
        return false;
    if (textBytes > DataTable::kMaxCellBytes)
        throw FormatError("a cell holds more than 16 MB of text");
    const int stored = table_.storedRows(col);
    // Room is made once per column, at its first cell, and only while the total stays within
    // kMaxReserved: with 65,536 rows expected, 512 columns get it and later ones grow as needed.
    if (stored == 0 && row < expectedRows_ && reserved_ + static_cast<std::size_t>(expectedRows_) <= kMaxReserved) {
        table_.reserve(col, static_cast<std::size_t>(expectedRows_));
        reserved_ += static_cast<std::size_t>(expectedRows_);
    }
    if (row >= stored) {
        // Gaps cost slots too: a cell at row 9 of a column with 3 stored rows adds 7.
        slots_ += static_cast<std::size_t>(row + 1 - stored);
        expectCells(0);
    }
    textBytes_ += textBytes;
    if (textBytes_ > kMaxTextBytes)
        throw FormatError("the worksheet holds more text than a table can take (over "
                          + std::to_string(kMaxTextBytes >> 20) + " MB)");
    lastRow_ = std::max(lastRow_, row);
    lastCol_ = std::max(lastCol_, col);
    return true;
}

void SheetBuilder::expectCells(std::size_t cells) const
{
    // Subtracting instead of adding keeps a huge announced count from overflowing, and the first
    // test keeps the subtraction from wrapping below zero.
    if (slots_ > kMaxCells || cells > kMaxCells - slots_)
        throw FormatError("the worksheet holds more cells than a table can take (over "
                          + std::to_string(kMaxCells / 1000000) + " million)");
}

void SheetBuilder::set(int row, int col, std::string_view text)
{
    if (admit(row, col, text.size()))
        table_.setCell(col, row, text);
}

// The text's bytes are counted here, once, however many cells setShared later points at it.
DataTable::SharedText SheetBuilder::share(std::string_view text)
{
    if (text.size() > DataTable::kMaxCellBytes)
        throw FormatError("a cell holds more than 16 MB of text");
    textBytes_ += text.size();
    if (textBytes_ > kMaxTextBytes)
        throw FormatError("the worksheet holds more text than a table can take (over "
                          + std::to_string(kMaxTextBytes >> 20) + " MB)");
    return table_.shareText(text);
}

void SheetBuilder::setShared(int row, int col, DataTable::SharedText text)
{
    // A shared text costs its reference only.
    if (!table_.sharedText(text).empty() && admit(row, col, 1)) {
        // The size of 1 passed to admit only gets the cell past its empty-text test; it is taken
        // back because share has already counted the text.
        --textBytes_;
        table_.setSharedCell(col, row, text);
    }
}

void SheetBuilder::expectRows(int rows)
{
    // Only a hint for reserving: 0 or a negative number turns reserving off, and rows beyond it
    // are still accepted.
    expectedRows_ = std::clamp(rows, 0, kMaxRows);
}

void SheetBuilder::clear()
{
    table_ = DataTable();
    lastRow_ = lastCol_ = -1;
    slots_ = 0;
    textBytes_ = 0;
    expectedRows_ = 0;
    reserved_ = 0;
}

DataTable SheetBuilder::take()
{
    DataTable result = std::move(table_);
    result.setColCount(lastCol_ + 1);
    // A last used row of 9 gives 12 rows. With no cell admitted, lastRow_ is -1 and the table gets
    // 3 rows and no columns.
    result.setRowCount(std::max(lastRow_ + 1, 1) + 2);
    result.squeeze();
    // Resets the counters along with the moved-from table, so the builder can take another sheet.
    clear();
    return result;
}

std::vector<std::string> workbookSheetNames(const QString& fileName)
{
    return guarded(fileName, [&] { return read(fileName, nullptr); });
}

}  // namespace wb

void ImportWorkbook(DataTable& grid, const QString& fileName)
{
    wb::guarded(fileName, [&] {
        wb::SheetBuilder sheet;
        wb::read(fileName, &sheet);
        // grid is assigned only once the whole sheet has been read, so a failed read leaves its
        // old contents in place.
        grid = sheet.take();
    });
}

}  // namespace io
