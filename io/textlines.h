// Text files as the table formats use them: read whole, decoded to UTF-8 and
// split into lines; written as lines with CR LF after each, atomically.
//
// Reading decodes a UTF-8 or UTF-16 (LE/BE) byte-order mark as it says; a file
// without one is UTF-8 when it is valid UTF-8 and Windows-1251 otherwise (files
// made on the original platform). A line ends at CR LF, at a lone CR or at a
// lone LF; a final line break does not make an empty last line, so "a\r\nb\r\n"
// holds the two lines a and b, and an empty file holds none.
//
// Writing puts plain bytes when every line is ASCII and UTF-8 with a byte-order
// mark otherwise, through SaveFile (io/savefile.h): a failed write, sync or
// close leaves the old file whole and no temporary file behind.
//
// A line holds at most DataTable::kMaxCellBytes bytes (16 MiB - 1); a longer
// one raises IoError, as no cell could hold it.
//
// Error messages count lines from 1, as a text editor shows them.
#pragma once

#include "io/datatable.h"
#include "io/ioerror.h"
#include "io/savefile.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace io {

class TextLines {
public:
    TextLines() = default;

    // Decodes raw file bytes and splits them into lines; fileName only names
    // the file in the error for an overlong line.
    static TextLines fromBytes(std::string bytes, const QString& fileName = {});
    // Reads a whole file; IoError "cannot open NAME: reason" / "cannot read ...".
    static TextLines readFile(const QString& fileName);

    std::size_t size() const { return lines_.size(); }
    // Keeps the first n lines only.
    void truncate(std::size_t n)
    {
        if (n < lines_.size())
            lines_.resize(n);
    }
    bool empty() const { return lines_.empty(); }
    // Line i (from 0) as UTF-8; valid as long as this object lives.
    std::string_view operator[](std::size_t i) const
    {
        const std::uint64_t span = lines_[i];
        return std::string_view(text_.data() + (span >> kLengthBits), span & kMaxLength);
    }
    // Total bytes of the decoded text.
    std::size_t textBytes() const { return text_.size(); }

private:
    // One line is offset << 24 | length: 8 bytes a line.
    static constexpr int kLengthBits = 24;
    static constexpr std::uint64_t kMaxLength = (std::uint64_t{1} << kLengthBits) - 1;
    static_assert(kMaxLength == DataTable::kMaxCellBytes);
    void split(const QString& fileName);

    std::string text_;
    std::vector<std::uint64_t> lines_;
};

// Decodes file bytes to UTF-8 by the rules above (byte-order mark removed).
std::string decodeText(std::string bytes);

// The encodings a text file is read in. The table formats know the first
// four; delimited text may be in any of them (io/delimited.h tells them apart).
enum class TextEncoding {
    Utf8, Utf16LE, Utf16BE, Cp1251,
    Cp1252, Latin1, Latin9, Cp1250, Latin2, Cp1253, Cp1254, Cp1257, Koi8R, Koi8U, Cp866, Iso8859_5,
    MacRoman, ShiftJis, EucJp, Gb18030, Big5, EucKr,
};
// Every encoding, in the order a list offers them.
const std::vector<TextEncoding>& allTextEncodings();
// The name the encoding's converter is known by ("windows-1252", ...).
const char* converterName(TextEncoding encoding);
// The encoding decodeText reads bytes in, by the rules above.
TextEncoding detectEncoding(const std::string& bytes);
// True when bytes are strict UTF-8.
bool isUtf8(std::string_view bytes);
// True when bytes start with a UTF-8 or UTF-16 byte-order mark.
bool hasByteOrderMark(const std::string& bytes);
// Decodes bytes in the given encoding, whatever they look like: a byte-order
// mark of that encoding is removed, and for UTF-16 a UTF-16 mark decides the
// byte order.
std::string decodeText(std::string bytes, TextEncoding encoding);

// The whole file as bytes; IoError "cannot open NAME: reason" / "cannot read ...".
// A source of no known end (a pipe, a device) is read only until a run of
// longestRun bytes without a line break has come: the bytes then end there.
std::string readFileBytes(const QString& fileName, std::size_t longestRun = SIZE_MAX);

// Line `index` (from 0) as a whole number, for the size lines of the table
// formats. IoError "NAME: line N is missing" or "NAME: line N is not a whole
// number", N counted from 1.
int wholeNumberLine(const TextLines& lines, std::size_t index, const QString& fileName);

// The largest table a file may announce in its size lines. The counts size the
// grid, its view and the nine column lists before any cell is read, so a damaged
// or hostile file announcing billions of rows or millions of columns would
// freeze the program or exhaust memory. These are far beyond any real table
// (workbooks stop at 1,048,576 rows and 16,384 columns).
inline constexpr int kMaxAnnouncedColumns = 65536;
inline constexpr int kMaxAnnouncedRows = 1 << 24;

// The column count (line 0) and row count (line 1) of a table file, as
// wholeNumberLine reads them, refused with IoError when they exceed the limits.
int columnCountLine(const TextLines& lines, std::size_t index, const QString& fileName);
int rowCountLine(const TextLines& lines, std::size_t index, const QString& fileName);

// Places table cells from line `first` onward, column after column, the way the
// data base and project readers do: a line that is a number goes into the
// current column at the current row; any other line is a header that starts a
// new column (unless it is line `first` itself) in row 0; the row advances after
// every line. Nothing is placed when there are no lines from `first` on. The
// grid's column count (set from the file's size line) bounds what is stored:
// the header of the column past it and every line after it are left out, as
// no one sees them.
void placeCells(DataTable& grid, const TextLines& lines, std::size_t first, const QString& fileName);

// Writes lines as described above, each followed by CR LF, straight into a
// SaveFile: the lines gather in a buffer of about 1 MiB that goes to the file
// whenever it fills, and a line longer than that goes from the caller's text
// without a copy. Memory stays that of the buffer whatever the file's size,
// so a table whose cells share one long text saves in the table's memory.
// Whether the file starts with a byte-order mark must be known before the
// first line: callers find it with isAscii over the texts they will write.
class LineWriter {
public:
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;

    // Creates the temporary file of fileName (SaveError as SaveFile's); with
    // byteOrderMark the file starts with the UTF-8 one.
    LineWriter(const QString& fileName, bool byteOrderMark);
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Appends one line (UTF-8) and a CR LF.
    void add(std::string_view line);
    // Appends a whole number and a CR LF.
    void addNumber(long long value);
    // Appends lines made elsewhere, each already followed by its CR LF.
    void addLines(std::string_view lines);
    // Appends a cell's text, each CR and each LF in it turned into a space so
    // that one cell stays one line of the file, and a CR LF.
    void addCell(std::string_view cell);
    // Writes what is left and puts the file in place of fileName; SaveError
    // "cannot write NAME: reason", the old file left whole. Without commit
    // (an exception on the way) the temporary file goes and the old file stays.
    void commit();

private:
    void flush();

    SaveFile file_;
    std::string buffer_;
};

// True when bytes are strict UTF-8: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// True when every byte of text is ASCII: a file of such lines is written
// without a byte-order mark.
bool isAscii(std::string_view text);

// The name used in error messages: the file name as the caller gave it.
std::string displayName(const QString& fileName);

}  // namespace io
