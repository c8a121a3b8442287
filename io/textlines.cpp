#include "io/textlines.h"

#include "io/hugepages.h"
#include "io/utf8.h"

#include "core/numbers.h"
#include "core/parallel.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace io {

namespace {

// Windows-1251, bytes 0x80 to 0xFF. 0x98 has no character; it maps to U+0098
// as the original platform's conversion does, so no byte is lost.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};


constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Index of the first byte at or after i that is not ASCII, or size.
std::size_t skipAscii(std::string_view s, std::size_t i)
{
    const std::size_t n = s.size();
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & kHighBits)
            break;
        i += 8;
    }
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80)
        ++i;
    return i;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s, std::size_t i)
{
    const std::size_t n = s.size();
    for (;;) {
        i = skipAscii(s, i);
        if (i >= n)
            return true;
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n)
            return false;
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        if (b1 < lo || b1 > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < 0x80 || b > 0xBF)
                return false;
        }
        i += len;
    }
}

std::string fromCp1251(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out.push_back(ch);
        else
            utf8::appendCodePoint(kCp1251High[b - 0x80], out);
    }
    return out;
}

// UTF-16 after its byte-order mark; a lone surrogate or an odd last byte
// becomes U+FFFD.
std::string fromUtf16(const std::string& bytes, bool bigEndian, std::size_t skip = 2)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t units = (bytes.size() - skip) / 2;
    auto unit = [&](std::size_t k) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[skip + 2 * k]);
        const auto b = static_cast<unsigned char>(bytes[skip + 1 + 2 * k]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    utf8::appendUtf16(units, out, unit);
    if ((bytes.size() - skip) % 2)
        utf8::appendCodePoint(0xFFFD, out);
    return out;
}

bool startsWith(const std::string& s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

std::string lineNumber(std::size_t index) { return "line " + std::to_string(index + 1); }

}  // namespace

std::string displayName(const QString& fileName) { return fileName.toStdString(); }

TextEncoding detectEncoding(const std::string& bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (startsWith(bytes, "\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF"))
        return TextEncoding::Utf16BE;
    return isValidUtf8(bytes, 0) ? TextEncoding::Utf8 : TextEncoding::Cp1251;
}

bool hasByteOrderMark(const std::string& bytes)
{
    return startsWith(bytes, "\xEF\xBB\xBF") || startsWith(bytes, "\xFF\xFE") ||
           startsWith(bytes, "\xFE\xFF");
}

std::string decodeText(std::string bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        if (startsWith(bytes, "\xEF\xBB\xBF"))
            bytes.erase(0, 3);
        return bytes;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        // A byte-order mark tells the byte order whatever was asked.
        if (startsWith(bytes, "\xFF\xFE"))
            return fromUtf16(bytes, false);
        if (startsWith(bytes, "\xFE\xFF"))
            return fromUtf16(bytes, true);
        return fromUtf16(bytes, encoding == TextEncoding::Utf16BE, 0);
    }
    case TextEncoding::Cp1251:
        return fromCp1251(bytes);
    default:
        break;
    }
    // The other single- and multi-byte encodings through Qt's converters;
    // a byte they cannot map becomes U+FFFD.
    QStringDecoder decoder(converterName(encoding));
    if (!decoder.isValid())
        return fromCp1251(bytes);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

const std::vector<TextEncoding>& allTextEncodings()
{
    static const std::vector<TextEncoding> all = {
        TextEncoding::Utf8,    TextEncoding::Utf16LE, TextEncoding::Utf16BE,  TextEncoding::Cp1251,
        TextEncoding::Cp1252,  TextEncoding::Latin1,  TextEncoding::Latin9,   TextEncoding::Cp1250,
        TextEncoding::Latin2,  TextEncoding::Cp1253,  TextEncoding::Cp1254,   TextEncoding::Cp1257,
        TextEncoding::Koi8R,   TextEncoding::Koi8U,   TextEncoding::Cp866,    TextEncoding::Iso8859_5,
        TextEncoding::MacRoman, TextEncoding::ShiftJis, TextEncoding::EucJp,  TextEncoding::Gb18030,
        TextEncoding::Big5,    TextEncoding::EucKr,
    };
    return all;
}

const char* converterName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE: return "UTF-16LE";
    case TextEncoding::Utf16BE: return "UTF-16BE";
    case TextEncoding::Cp1251: return "windows-1251";
    case TextEncoding::Cp1252: return "windows-1252";
    case TextEncoding::Latin1: return "ISO-8859-1";
    case TextEncoding::Latin9: return "ISO-8859-15";
    case TextEncoding::Cp1250: return "windows-1250";
    case TextEncoding::Latin2: return "ISO-8859-2";
    case TextEncoding::Cp1253: return "windows-1253";
    case TextEncoding::Cp1254: return "windows-1254";
    case TextEncoding::Cp1257: return "windows-1257";
    case TextEncoding::Koi8R: return "KOI8-R";
    case TextEncoding::Koi8U: return "KOI8-U";
    case TextEncoding::Cp866: return "IBM866";
    case TextEncoding::Iso8859_5: return "ISO-8859-5";
    case TextEncoding::MacRoman: return "macintosh";
    case TextEncoding::ShiftJis: return "Shift_JIS";
    case TextEncoding::EucJp: return "EUC-JP";
    case TextEncoding::Gb18030: return "GB18030";
    case TextEncoding::Big5: return "Big5";
    case TextEncoding::EucKr: return "EUC-KR";
    }
    return "UTF-8";
}

bool isUtf8(std::string_view bytes) { return isValidUtf8(bytes, 0); }

std::string decodeText(std::string bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        return bytes;
    }
    if (startsWith(bytes, "\xFF\xFE"))
        return fromUtf16(bytes, false);
    if (startsWith(bytes, "\xFE\xFF"))
        return fromUtf16(bytes, true);
    if (isValidUtf8(bytes, 0))
        return bytes;
    return fromCp1251(bytes);
}

TextLines TextLines::fromBytes(std::string bytes, const QString& fileName)
{
    TextLines t;
    t.text_ = decodeText(std::move(bytes));
    t.split(fileName);
    return t;
}

void TextLines::split(const QString& fileName)
{
    const char* data = text_.data();
    const std::size_t n = text_.size();
    // Blocks of a few MB, each cut right after an LF: an LF always ends a
    // line (alone or after a CR), so no line and no CR LF spans two blocks,
    // and the blocks are split on several threads.
    constexpr std::size_t kBlock = std::size_t{4} << 20;
    std::vector<std::size_t> cuts{0};
    while (cuts.back() < n) {
        const std::size_t at = cuts.back() + kBlock;
        const void* lf = at < n ? std::memchr(data + at, '\n', n - at) : nullptr;
        cuts.push_back(lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1 : n);
    }
    const std::size_t blocks = cuts.size() - 1;
    // Each block is gone through twice: to count its lines, and then to put
    // them in place, so the lines take one buffer, filled on every thread.
    std::vector<std::size_t> counts(blocks), overlong(blocks, SIZE_MAX);
    auto eachLine = [&](std::size_t b, auto&& line) {
        const std::size_t e = cuts[b + 1];
        auto find = [&](char c, std::size_t from) -> std::size_t {
            const void* p = from < e ? std::memchr(data + from, c, e - from) : nullptr;
            return p ? static_cast<std::size_t>(static_cast<const char*>(p) - data) : e;
        };
        std::size_t i = cuts[b];
        std::size_t nextLf = find('\n', i);
        std::size_t nextCr = find('\r', i);
        while (i < e) {
            if (nextLf < i)
                nextLf = find('\n', i);
            if (nextCr < i)
                nextCr = find('\r', i);
            const std::size_t end = nextLf < nextCr ? nextLf : nextCr;
            line(i, end - i);
            if (end >= e)
                break;
            i = (data[end] == '\r' && end + 1 < e && data[end + 1] == '\n') ? end + 2 : end + 1;
        }
    };
    core::forEachPiece(blocks, [&](std::size_t b) {
        std::size_t count = 0;
        eachLine(b, [&](std::size_t, std::size_t length) {
            if (length > DataTable::kMaxCellBytes && overlong[b] == SIZE_MAX)
                overlong[b] = count;
            ++count;
        });
        counts[b] = count;
    });
    std::vector<std::size_t> offsets(blocks + 1, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        if (overlong[b] != SIZE_MAX)
            throw IoError(displayName(fileName) + ": " + lineNumber(offsets[b] + overlong[b]) +
                          " is longer than 16 MiB");
        offsets[b + 1] = offsets[b] + counts[b];
    }
    lines_.reserve(offsets[blocks]);
    adviseHugePages(lines_.data(), lines_.capacity() * sizeof(std::uint64_t));
    lines_.resize(offsets[blocks]);
    core::forEachPiece(blocks, [&](std::size_t b) {
        std::uint64_t* out = lines_.data() + offsets[b];
        eachLine(b, [&](std::size_t at, std::size_t length) {
            *out++ = static_cast<std::uint64_t>(at) << kLengthBits | length;
        });
    });
}

TextLines TextLines::readFile(const QString& fileName)
{
    // Lines are at most 16 MiB; a run twice as long (as UTF-16 it may be)
    // holds one longer than that, so an endless source without line breaks
    // (/dev/zero, a pipe) ends in the overlong-line error, not all memory.
    return fromBytes(readFileBytes(fileName, 2 * DataTable::kMaxCellBytes + 2), fileName);
}

std::string readFileBytes(const QString& fileName, std::size_t longestRun)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError("cannot open " + displayName(fileName) + ": " + file.errorString().toStdString());
    std::string bytes;
    auto fail = [&]() {
        throw IoError("cannot read " + displayName(fileName) + ": " + file.errorString().toStdString());
    };
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size > 0) {
        bytes.reserve(static_cast<std::size_t>(size));
        adviseHugePages(bytes.data(), bytes.capacity());
        bytes.resize(static_cast<std::size_t>(size));
        qint64 got = 0;
        while (got < size) {
            const qint64 n = file.read(bytes.data() + got, size - got);
            if (n < 0)
                fail();
            if (n == 0)
                break;
            got += n;
        }
        bytes.resize(static_cast<std::size_t>(got));
    }
    // Whatever is left: a file that grew, or one whose size is not known.
    char chunk[1 << 16];
    std::size_t run = 0;  // bytes since the last line break
    while (run <= longestRun) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            fail();
        if (n == 0)
            break;
        const auto got = static_cast<std::size_t>(n);
        bytes.append(chunk, got);
        std::size_t last = got;
        while (last > 0 && chunk[last - 1] != '\n' && chunk[last - 1] != '\r')
            --last;
        run = last > 0 ? got - last : run + got;
    }
    return bytes;
}

int wholeNumberLine(const TextLines& lines, std::size_t index, const QString& fileName)
{
    if (index >= lines.size())
        throw IoError(displayName(fileName) + ": " + lineNumber(index) + " is missing");
    const std::optional<int> value = core::parseInteger(lines[index]);
    if (!value)
        throw IoError(displayName(fileName) + ": " + lineNumber(index) + " is not a whole number");
    return *value;
}

namespace {
int boundedCountLine(const TextLines& lines, std::size_t index, const QString& fileName, int limit,
                     const char* what)
{
    const int value = wholeNumberLine(lines, index, fileName);
    if (value > limit)
        throw IoError(displayName(fileName) + ": " + lineNumber(index) + " announces " +
                      std::to_string(value) + " " + what + ", more than the " + std::to_string(limit) +
                      " a table may have");
    return value;
}
}  // namespace

int columnCountLine(const TextLines& lines, std::size_t index, const QString& fileName)
{
    return boundedCountLine(lines, index, fileName, kMaxAnnouncedColumns, "columns");
}

int rowCountLine(const TextLines& lines, std::size_t index, const QString& fileName)
{
    return boundedCountLine(lines, index, fileName, kMaxAnnouncedRows, "rows");
}

void placeCells(DataTable& grid, const TextLines& lines, std::size_t first, const QString& fileName)
{
    if (first >= lines.size())
        return;
    const std::size_t n = lines.size() - first;
    // The number test of every line, on several threads in blocks of lines.
    constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::vector<unsigned char> number(n);
    core::forEachPiece((n + kBlock - 1) / kBlock, [&](std::size_t b) {
        const std::size_t end = std::min(n, (b + 1) * kBlock);
        for (std::size_t k = b * kBlock; k < end; ++k)
            number[k] = core::isNumber(lines[first + k]);
    });
    // Where each column's lines begin: a line that is no number starts the
    // next column (the first line the first one). Column c holds the lines
    // [starts[c], starts[c + 1]), in rows from 0.
    // Lines from the header of the column past the table's count on are
    // not stored: they would cost memory for cells no one sees.
    std::vector<std::size_t> starts{0};
    std::vector<std::size_t> bytes{0};
    int lastFilled = -1;  // the last column with a non-empty line
    std::size_t row = 0;
    std::size_t end = n;  // of the lines stored
    for (std::size_t k = 0; k < n; ++k) {
        if (!number[k]) {
            if (k != 0) {
                if (starts.size() == static_cast<std::size_t>(grid.colCount())) {
                    end = k;
                    break;
                }
                starts.push_back(k);
                bytes.push_back(0);
            }
            row = 0;
        }
        if (row == static_cast<std::size_t>(DataTable::kMaxIndex) || starts.size() - 1 == static_cast<std::size_t>(DataTable::kMaxIndex))
            throw IoError(displayName(fileName) + ": " + lineNumber(first + k) + " lies beyond the largest table");
        const std::size_t length = lines[first + k].size();
        bytes.back() += length;
        if (length > 0)
            lastFilled = static_cast<int>(starts.size() - 1);
        ++row;
    }
    starts.push_back(end);
    // Room for each column that will hold text, made here so that the
    // columns below fill at once, each by one thread, none resizing the table.
    for (int col = 0; col <= lastFilled; ++col) {
        const auto c = static_cast<std::size_t>(col);
        grid.reserve(col, starts[c + 1] - starts[c], bytes[c]);
    }
    core::forEachPiece(static_cast<std::size_t>(lastFilled + 1), [&](std::size_t c) {
        const int col = static_cast<int>(c);
        for (std::size_t k = starts[c]; k < starts[c + 1]; ++k)
            grid.setCell(col, static_cast<int>(k - starts[c]), lines[first + k]);
    });
    grid.squeeze();
}

bool isValidUtf8(std::string_view bytes)
{
    return isValidUtf8(bytes, 0);
}

bool isAscii(std::string_view text)
{
    return skipAscii(text, 0) == text.size();
}

LineWriter::LineWriter(const QString& fileName, bool byteOrderMark) : file_(fileName)
{
    buffer_.reserve(kChunkBytes + 64);
    if (byteOrderMark)
        buffer_.append("\xEF\xBB\xBF", 3);
}

void LineWriter::flush()
{
    file_.write(buffer_);
    buffer_.clear();
}

void LineWriter::add(std::string_view line)
{
    if (buffer_.size() + line.size() + 2 > kChunkBytes)
        flush();
    if (line.size() >= kChunkBytes)
        file_.write(line);
    else
        buffer_.append(line);
    buffer_.append("\r\n", 2);
}

void LineWriter::addNumber(long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    add(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void LineWriter::addLines(std::string_view lines)
{
    if (buffer_.size() + lines.size() <= kChunkBytes) {
        buffer_.append(lines);
        return;
    }
    flush();
    file_.write(lines);
}

void LineWriter::addCell(std::string_view cell)
{
    if (cell.find_first_of("\r\n") == std::string_view::npos) {
        add(cell);
        return;
    }
    // Piece by piece through the buffer, the line breaks made spaces there.
    while (!cell.empty()) {
        if (buffer_.size() >= kChunkBytes)
            flush();
        const std::size_t take = std::min(cell.size(), kChunkBytes - buffer_.size());
        const std::size_t start = buffer_.size();
        buffer_.append(cell.substr(0, take));
        for (std::size_t i = start; i < buffer_.size(); ++i)
            if (buffer_[i] == '\r' || buffer_[i] == '\n')
                buffer_[i] = ' ';
        cell.remove_prefix(take);
    }
    if (buffer_.size() + 2 > kChunkBytes)
        flush();
    buffer_.append("\r\n", 2);
}

void LineWriter::commit()
{
    flush();
    file_.commit();
}

}  // namespace io
