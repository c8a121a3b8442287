// The .xls reader: Excel 5.0/95 (BIFF5) and Excel 97-2003 (BIFF8) workbooks.
//
// The workbook stream of the compound file is a sequence of records: the
// workbook globals (code page, date system, number formats, cell formats, the
// shared string table, the list of sheets), then one substream per sheet
// holding its cell records. We read the globals, then the substream of the
// first worksheet, and turn each cell record into its text.
#include "io/workbook/compound_file.h"
#include "io/workbook/ooxml_decrypt.h"
#include "io/workbook/workbook_reader.h"
#include "io/workbook/xls_decrypt.h"
#include "io/workbook/zip_package.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <unordered_map>

namespace io::wb {

namespace {

enum RecordType : std::uint16_t {
    kFormula = 0x0006,
    kFormulaOld = 0x0406,  // the FORMULA record of earlier versions, written by some tools into BIFF8
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kFont = 0x0031,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint16_t kWorksheetSubstream = 0x0010;
constexpr std::uint8_t kWorksheetSheet = 0;

[[noreturn]] void truncated()
{
    throw FormatError("the file is damaged (a record runs past the end of its stream)");
}

std::uint16_t get16(std::string_view s, std::size_t at)
{
    if (at + 2 > s.size())
        truncated();
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at])
                                      | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t get32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(get16(s, at)) | static_cast<std::uint32_t>(get16(s, at + 2)) << 16;
}

double getDouble(std::string_view s, std::size_t at)
{
    if (at + 8 > s.size())
        truncated();
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An RK value: a 30-bit integer or the top 30 bits of a double, maybe / 100.
double rkValue(std::uint32_t rk)
{
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
};

class Records {
public:
    Records(std::string_view stream, std::size_t pos)
        : stream_(stream), pos_(pos)
    {
    }

    bool atEnd() const { return pos_ >= stream_.size(); }

    Record next()
    {
        if (pos_ + 4 > stream_.size())
            truncated();
        Record r;
        r.type = get16(stream_, pos_);
        const std::size_t length = get16(stream_, pos_ + 2);
        if (pos_ + 4 + length > stream_.size())
            truncated();
        r.data = stream_.substr(pos_ + 4, length);
        pos_ += 4 + length;
        return r;
    }

    bool nextIs(std::uint16_t type) const
    {
        return pos_ + 4 <= stream_.size() && get16(stream_, pos_) == type;
    }

    std::size_t position() const { return pos_; }

private:
    std::string_view stream_;
    std::size_t pos_;
};

// The 8-bit code page of a BIFF5 workbook.
class CodePage {
public:
    void set(int codePage)
    {
        decoder_ = QStringDecoder(name(codePage));
        if (!decoder_.isValid())
            // A Mac code page the converters do not know is nearest to Mac
            // Roman, any other to Windows Latin 1.
            decoder_ = QStringDecoder(codePage >= 10000 && codePage < 11000 ? "macintosh" : "windows-1252");
    }

    void append(const unsigned char* p, std::size_t n, std::string& out)
    {
        bool ascii = true;
        for (std::size_t i = 0; i < n && ascii; ++i)
            ascii = p[i] < 0x80;
        if (ascii) {
            out.append(reinterpret_cast<const char*>(p), n);
            return;
        }
        if (!decoder_.isValid()) {
            appendLatin1(p, n, out);
            return;
        }
        decoder_.resetState();
        const QString text = decoder_.decode(QByteArrayView(reinterpret_cast<const char*>(p),
                                                            static_cast<qsizetype>(n)));
        out += text.toStdString();
    }

private:
    static QByteArray name(int codePage)
    {
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + QByteArray::number(codePage);
        if (codePage >= 437 && codePage <= 869)
            return "IBM" + QByteArray::number(codePage);
        switch (codePage) {
        case 874: return "windows-874";
        case 932: return "Shift_JIS";
        case 936: return "GBK";
        case 949: return "windows-949";
        case 950: return "Big5";
        case 10000:
        case 32768: return "macintosh";
        // The Mac code pages of the CJK scripts are those of the same scripts
        // on other systems but for a few symbols.
        case 10001: return "Shift_JIS";
        case 10002: return "Big5";
        case 10003: return "EUC-KR";
        case 10008: return "GB2312";
        default:
            // The other Mac code pages (10006 Greek, 10007 Cyrillic, 10029
            // Central European, 10081 Turkish, ...) by their Windows numbers,
            // as the converters (ICU) know them.
            if (codePage > 10000 && codePage < 11000)
                return "windows-" + QByteArray::number(codePage);
            return "windows-1252";  // also 367 (ASCII) and 32769
        }
    }

    QStringDecoder decoder_{"windows-1252"};
};

// A record with the CONTINUE records after it, read as one run of bytes. A
// string whose characters cross into a continuation gets a new option byte
// there saying whether the rest is 8-bit or 16-bit.
class Continued {
public:
    Continued(Records& records, std::string_view first)
        : data_(first)
    {
        while (records.nextIs(kContinue)) {
            breaks_.push_back(data_.size());
            data_.append(records.next().data);
        }
    }

    bool atEnd() const { return pos_ >= data_.size(); }

    std::uint8_t u8()
    {
        if (pos_ >= data_.size())
            truncated();
        return static_cast<std::uint8_t>(data_[pos_++]);
    }
    std::uint16_t u16()
    {
        const std::uint16_t v = get16(data_, pos_);
        pos_ += 2;
        return v;
    }
    std::uint32_t u32()
    {
        const std::uint32_t v = get32(data_, pos_);
        pos_ += 4;
        return v;
    }
    void skip(std::size_t n)
    {
        if (n > data_.size() - pos_)
            truncated();
        pos_ += n;
    }

    // A BIFF8 unicode string: count characters, option byte, optional rich
    // text and phonetic blocks.
    void unicodeString(std::size_t count, std::string& out)
    {
        out.clear();
        const std::uint8_t options = u8();
        const std::size_t runs = (options & 0x08) ? u16() : 0;
        const std::size_t extra = (options & 0x04) ? u32() : 0;
        characters(count, options & 0x01, out);
        skip(4 * runs);
        skip(extra);
    }

private:
    void characters(std::size_t count, bool wide, std::string& out)
    {
        while (count > 0) {
            while (nextBreak_ < breaks_.size() && breaks_[nextBreak_] < pos_)
                ++nextBreak_;
            if (nextBreak_ < breaks_.size() && breaks_[nextBreak_] == pos_) {
                wide = u8() & 0x01;
                ++nextBreak_;
                continue;  // past the breaks of empty records, up to the next one
            }
            const std::size_t limit = nextBreak_ < breaks_.size() ? breaks_[nextBreak_] : data_.size();
            const std::size_t available = (limit - pos_) / (wide ? 2 : 1);
            if (available == 0) {
                if (nextBreak_ == breaks_.size())
                    truncated();
                // A byte left over before a continuation (half a character,
                // as some writers leave): the text goes on after the break.
                pos_ = limit;
                continue;
            }
            const std::size_t n = std::min(count, available);
            const auto* p = reinterpret_cast<const unsigned char*>(data_.data() + pos_);
            if (wide)
                appendUtf16le(p, n, out);
            else
                appendLatin1(p, n, out);
            pos_ += wide ? 2 * n : n;
            count -= n;
        }
    }

    std::string data_;
    std::vector<std::size_t> breaks_;
    std::size_t nextBreak_ = 0;
    std::size_t pos_ = 0;
};

struct SheetEntry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint8_t type = 0;
};

// The code page a font's character set stands for (Windows character set
// numbers), 0 for the default and for those that name none.
int charSetCodePage(std::uint8_t charSet)
{
    switch (charSet) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

struct Globals {
    bool biff8 = true;
    bool epoch1904 = false;
    bool codePageGiven = false;  // by a CODEPAGE record or a font's character set
    CodePage codePage;
    std::vector<std::uint16_t> xfFormats;
    std::unordered_map<std::uint16_t, NumberKind> formatKinds;
    std::vector<NumberKind> xfKinds;
    StringPool sst;
    std::vector<SheetEntry> sheets;

    NumberKind kindOf(std::uint16_t xf) const
    {
        return xf < xfKinds.size() ? xfKinds[xf] : NumberKind::Plain;
    }
};

// A string inside a single record at offset at: BIFF8 unicode (count of
// countBytes bytes, option byte, characters) or BIFF5 8-bit text. Characters
// missing at the record's end are left out.
void recordString(Globals& g, std::string_view data, std::size_t at, int countBytes, std::string& out)
{
    out.clear();
    if (at + static_cast<std::size_t>(countBytes) > data.size())
        truncated();
    std::size_t count = countBytes == 1 ? static_cast<unsigned char>(data[at]) : get16(data, at);
    at += static_cast<std::size_t>(countBytes);
    if (!g.biff8) {
        count = std::min(count, data.size() - at);
        g.codePage.append(reinterpret_cast<const unsigned char*>(data.data() + at), count, out);
        return;
    }
    if (at >= data.size())
        return;
    const std::uint8_t options = static_cast<std::uint8_t>(data[at++]);
    if (options & 0x08)
        at += 2;
    if (options & 0x04)
        at += 4;
    if (at > data.size())
        truncated();
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    if (options & 0x01)
        appendUtf16le(p, std::min(count, (data.size() - at) / 2), out);
    else
        appendLatin1(p, std::min(count, data.size() - at), out);
}

void readSst(Globals& g, Continued& c)
{
    c.skip(4);  // total count of strings in the workbook
    const std::uint32_t unique = c.u32();
    g.sst.reserve(std::min<std::size_t>(unique, 1u << 20));
    std::string text;
    for (std::uint32_t i = 0; i < unique && !c.atEnd(); ++i) {
        const std::uint16_t count = c.u16();
        c.unicodeString(count, text);
        g.sst.add(text);
    }
}

// The FILEPASS record of the workbook globals, with the offset just past it,
// when the workbook is encrypted.
std::optional<std::pair<std::string_view, std::size_t>> filePass(std::string_view stream)
{
    Records records(stream, 0);
    while (!records.atEnd()) {
        const Record r = records.next();
        if (r.type == kFilePass)
            return std::make_pair(r.data, records.position());
        if (r.type == kEof)
            break;
    }
    return std::nullopt;
}

// Takes what a record of the globals says of the cells' texts (code page,
// date system, number formats, shared strings) and of the sheets.
void globalsRecord(Globals& g, const Record& r, Records& records, std::string& text)
{
    switch (r.type) {
    case kCodePage:
        if (!g.biff8) {
            g.codePage.set(get16(r.data, 0));
            g.codePageGiven = true;
        }
        break;
    case kFont:
        // A BIFF5 workbook without a code page: its texts are in the code
        // page of its fonts' character set (the first that names one).
        if (!g.biff8 && !g.codePageGiven && r.data.size() > 12) {
            const int codePage = charSetCodePage(static_cast<std::uint8_t>(r.data[12]));
            if (codePage != 0) {
                g.codePage.set(codePage);
                g.codePageGiven = true;
            }
        }
        break;
    case kDateMode:
        g.epoch1904 = get16(r.data, 0) != 0;
        break;
    case kFormat: {
        const std::uint16_t id = get16(r.data, 0);
        recordString(g, r.data, 2, g.biff8 ? 2 : 1, text);
        g.formatKinds[id] = formatCodeKind(text);
        break;
    }
    case kXf:
        g.xfFormats.push_back(get16(r.data, 2));
        break;
    case kSst: {
        Continued c(records, r.data);
        readSst(g, c);
        break;
    }
    case kBoundSheet: {
        SheetEntry sheet;
        sheet.offset = get32(r.data, 0);
        if (r.data.size() < 7)
            truncated();
        sheet.type = static_cast<std::uint8_t>(r.data[5]);
        recordString(g, r.data, 6, 1, sheet.name);
        g.sheets.push_back(std::move(sheet));
        break;
    }
    default:
        break;
    }
}

// The cell formats' kinds, once the formats and cell formats are read.
void settleKinds(Globals& g)
{
    g.xfKinds.reserve(g.xfFormats.size());
    for (std::uint16_t id : g.xfFormats) {
        const auto it = g.formatKinds.find(id);
        g.xfKinds.push_back(it != g.formatKinds.end() ? it->second : builtinFormatKind(id));
    }
}

// The globals; end is set to the offset just past them.
Globals readGlobals(std::string_view stream, bool decrypted, std::size_t& end)
{
    Globals g;
    Records records(stream, 0);
    if (records.atEnd())
        throw FormatError("the workbook stream is empty");
    const Record bof = records.next();
    if (bof.type != kBof || bof.data.size() < 4)
        throw FormatError("the workbook stream does not begin with a workbook header");
    g.biff8 = get16(bof.data, 0) == kBiff8;
    if (get16(bof.data, 2) != kGlobalsSubstream)
        throw FormatError("the workbook stream does not begin with the workbook globals");
    g.codePage.set(1252);

    std::string text;
    bool ended = false;
    while (!records.atEnd()) {
        const Record r = records.next();
        if (r.type == kEof) {
            ended = true;
            break;
        }
        if (r.type == kFilePass && !decrypted)
            throw FormatError("the workbook is password-protected (encrypted)");
        globalsRecord(g, r, records, text);
    }
    if (!ended)
        truncated();
    end = records.position();
    settleKinds(g);
    return g;
}

// A worksheet stream on its own (no globals before it: the sheet holds its
// code page and formats itself), read as the globals of its one sheet.
Globals lonelySheetGlobals(std::string_view stream, bool biff8)
{
    Globals g;
    g.biff8 = biff8;
    g.codePage.set(1252);
    Records records(stream, 0);
    records.next();  // its header
    std::string text;
    int depth = 1;
    while (depth > 0 && !records.atEnd()) {
        const Record r = records.next();
        if (r.type == kBof)
            ++depth;
        else if (r.type == kEof)
            --depth;
        else if (depth == 1 && r.type != kBoundSheet)
            globalsRecord(g, r, records, text);
    }
    settleKinds(g);
    return g;
}

class SheetReader {
public:
    SheetReader(Globals& g, SheetBuilder& sheet, const CellFormatter& format)
        : g_(g), sheet_(sheet), format_(format), sst_(sheet, g.sst)
    {
    }

    // Reads the worksheet substream at offset; false when it is no worksheet.
    bool read(std::string_view stream, std::uint32_t offset)
    {
        if (offset >= stream.size())
            throw FormatError("the file is damaged (a sheet lies outside the workbook stream)");
        Records records(stream, offset);
        const Record bof = records.next();
        if (bof.type != kBof || bof.data.size() < 4)
            throw FormatError("the file is damaged (a sheet has no header)");
        if (get16(bof.data, 2) != kWorksheetSubstream)
            return false;
        int depth = 1;
        bool pendingString = false;
        int pendingRow = 0, pendingCol = 0;
        while (depth > 0) {
            if (records.atEnd())
                truncated();
            const Record r = records.next();
            if (r.type == kBof) {
                ++depth;  // an embedded chart
                continue;
            }
            if (r.type == kEof) {
                --depth;
                continue;
            }
            if (depth > 1)
                continue;
            if (r.type == kString) {
                if (pendingString) {
                    Continued c(records, r.data);
                    readFormulaString(c, text_);
                    sheet_.set(pendingRow, pendingCol, text_);
                }
                pendingString = false;
                continue;
            }
            if (isCell(r.type))
                pendingString = false;
            switch (r.type) {
            case kNumber:
                numberCell(r.data, getDouble(r.data, 6));
                break;
            case kRk:
                numberCell(r.data, rkValue(get32(r.data, 6)));
                break;
            case kMulRk: {
                const int row = get16(r.data, 0);
                const int first = get16(r.data, 2);
                const std::size_t count = r.data.size() >= 6 ? (r.data.size() - 6) / 6 : 0;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t at = 4 + 6 * i;
                    value(row, first + static_cast<int>(i), get16(r.data, at), rkValue(get32(r.data, at + 2)));
                }
                break;
            }
            case kLabel:
            case kRString:
                recordString(g_, r.data, 6, 2, text_);
                sheet_.set(get16(r.data, 0), get16(r.data, 2), text_);
                break;
            case kLabelSst: {
                sst_.put(get16(r.data, 0), get16(r.data, 2), get32(r.data, 6));
                break;
            }
            case kBoolErr: {
                if (r.data.size() < 8)
                    truncated();
                const auto v = static_cast<std::uint8_t>(r.data[6]);
                sheet_.set(get16(r.data, 0), get16(r.data, 2),
                           r.data[7] ? biffErrorText(v) : CellFormatter::boolean(v != 0));
                break;
            }
            case kFormula:
            case kFormulaOld: {
                if (r.data.size() < 14)
                    truncated();
                const int row = get16(r.data, 0);
                const int col = get16(r.data, 2);
                if (get16(r.data, 12) != 0xFFFF) {
                    numberCell(r.data, getDouble(r.data, 6));
                    break;
                }
                const auto kind = static_cast<std::uint8_t>(r.data[6]);
                const auto v = static_cast<std::uint8_t>(r.data[8]);
                if (kind == 0) {  // the text follows in a STRING record
                    pendingString = true;
                    pendingRow = row;
                    pendingCol = col;
                } else if (kind == 1) {
                    sheet_.set(row, col, CellFormatter::boolean(v != 0));
                } else if (kind == 2) {
                    sheet_.set(row, col, biffErrorText(v));
                }
                break;
            }
            default:
                break;
            }
        }
        return true;
    }

private:
    static bool isCell(std::uint16_t type)
    {
        return type == kNumber || type == kRk || type == kMulRk || type == kLabel || type == kRString
            || type == kLabelSst || type == kBoolErr || type == kFormula || type == kFormulaOld;
    }

    void numberCell(std::string_view data, double v)
    {
        value(get16(data, 0), get16(data, 2), get16(data, 4), v);
    }

    void value(int row, int col, std::uint16_t xf, double v)
    {
        format_.serial(v, g_.kindOf(xf), g_.epoch1904, text_);
        sheet_.set(row, col, text_);
    }

    void readFormulaString(Continued& c, std::string& out)
    {
        const std::uint16_t count = c.u16();
        if (g_.biff8) {
            c.unicodeString(count, out);
            return;
        }
        out.clear();
        std::string bytes;
        for (std::uint16_t i = 0; i < count && !c.atEnd(); ++i)
            bytes.push_back(static_cast<char>(c.u8()));
        g_.codePage.append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out);
    }

    Globals& g_;
    SheetBuilder& sheet_;
    const CellFormatter& format_;
    SharedStringCells sst_;
    std::string text_;
};

}  // namespace

// The worksheets of the first file versions (BIFF2, BIFF3, BIFF4): a file is
// one sheet, its records the cells with their formats before them. BIFF2
// cells carry their attributes in three bytes (the number format's index in
// the second), BIFF3 and BIFF4 cells an XF index as later versions do.
namespace {

std::vector<std::string> readBiff58(std::string_view stream, SheetBuilder* sheet, const CellFormatter& format);

class OldSheetReader {
public:
    OldSheetReader(SheetBuilder* sheet, const CellFormatter& format)
        : sheet_(sheet), format_(format)
    {
        codePage_.set(1252);
    }

    std::vector<std::string> read(std::string_view stream)
    {
        Records records(stream, 0);
        const Record bof = records.next();
        if (bof.data.size() < 4)
            throw FormatError("the file is damaged (its header record is too short)");
        version_ = bof.type == 0x0009 ? 2 : bof.type == 0x0209 ? 3 : 4;
        const std::uint16_t kind = get16(bof.data, 2);
        const std::string name = "Excel " + std::to_string(version_) + ".0 ";
        if (kind == 0x0100)
            throw FormatError("it is an " + name + "workbook of several sheets, which cannot be read; "
                              "save it as a later version");
        if (kind == 0x0020)
            throw FormatError("it is an " + name + "chart, no worksheet");
        if (kind == 0x0040)
            throw FormatError("it is an " + name + "macro sheet, no worksheet");
        if (kind != kWorksheetSubstream)
            throw FormatError("it is an " + name + "file of an unknown kind (" + std::to_string(kind) + ")");
        bool pendingString = false;
        int pendingRow = 0, pendingCol = 0;
        while (!records.atEnd()) {
            const Record r = records.next();
            if (r.type == kEof)
                break;
            if (r.type == 0x0007 || r.type == kString) {  // the text of the formula before
                if (pendingString && sheet_) {
                    const bool shortCount = r.type == 0x0007;
                    recordText(r.data, 0, shortCount ? 1 : 2, text_);
                    sheet_->set(pendingRow, pendingCol, text_);
                }
                pendingString = false;
                continue;
            }
            if (r.data.size() >= 4 && isCell(r.type))
                pendingString = false;
            switch (r.type) {
            case kCodePage:
                codePage_.set(get16(r.data, 0));
                break;
            case kDateMode:
                epoch1904_ = get16(r.data, 0) != 0;
                break;
            case 0x001E:  // FORMAT: BIFF2 and BIFF3
            case kFormat: {  // BIFF4: an unused index before the text
                recordText(r.data, r.type == kFormat ? 2 : 0, 1, text_);
                formats_.push_back(formatCodeKind(text_));
                break;
            }
            case 0x0243:  // XF: BIFF3
            case 0x0443:  // XF: BIFF4
                if (r.data.size() < 2)
                    truncated();
                xfFormats_.push_back(static_cast<std::uint8_t>(r.data[1]));
                break;
            default:
                if (sheet_)
                    cell(r, pendingString, pendingRow, pendingCol);
                break;
            }
        }
        return {"Sheet1"};
    }

private:
    static bool isCell(std::uint16_t type)
    {
        switch (type) {
        case 0x0002: case 0x0003: case 0x0004: case 0x0005: case 0x0006:
        case kNumber: case kLabel: case kBoolErr: case kRk: case 0x0206: case kFormulaOld:
            return true;
        default:
            return false;
        }
    }

    // An 8-bit text of the file's code page, its count in countBytes bytes at at.
    void recordText(std::string_view data, std::size_t at, int countBytes, std::string& out)
    {
        out.clear();
        if (at + static_cast<std::size_t>(countBytes) > data.size())
            truncated();
        std::size_t count = countBytes == 1 ? static_cast<unsigned char>(data[at]) : get16(data, at);
        at += static_cast<std::size_t>(countBytes);
        count = std::min(count, data.size() - at);
        codePage_.append(reinterpret_cast<const unsigned char*>(data.data() + at), count, out);
    }

    NumberKind kindOfFormat(std::size_t index) const
    {
        // Without FORMAT records the built-in formats are meant.
        if (formats_.empty())
            return builtinFormatKind(static_cast<int>(index));
        return index < formats_.size() ? formats_[index] : NumberKind::Plain;
    }

    // BIFF2: the number format is in the second attribute byte; later: the
    // cell's XF says it.
    NumberKind kindOf(std::string_view data) const
    {
        if (version_ == 2)
            return kindOfFormat(static_cast<std::uint8_t>(data[5]) & 0x3F);
        const std::uint16_t xf = get16(data, 4);
        return xf < xfFormats_.size() ? kindOfFormat(xfFormats_[xf]) : NumberKind::Plain;
    }

    void value(std::string_view data, double v)
    {
        format_.serial(v, kindOf(data), epoch1904_, text_);
        sheet_->set(get16(data, 0), get16(data, 2), text_);
    }

    void cell(const Record& r, bool& pendingString, int& pendingRow, int& pendingCol)
    {
        const std::string_view d = r.data;
        switch (r.type) {
        case 0x0002:  // INTEGER: BIFF2
            if (d.size() < 9)
                truncated();
            value(d, get16(d, 7));
            break;
        case 0x0003:  // NUMBER: BIFF2
            value(d, getDouble(d, 7));
            break;
        case kNumber:
            value(d, getDouble(d, 6));
            break;
        case kRk:
            value(d, rkValue(get32(d, 6)));
            break;
        case 0x0004:  // LABEL: BIFF2, an 8-bit count
        case kLabel:
            recordText(d, r.type == kLabel ? 6 : 7, r.type == kLabel ? 2 : 1, text_);
            sheet_->set(get16(d, 0), get16(d, 2), text_);
            break;
        case 0x0005:  // BOOLERR: BIFF2
        case kBoolErr: {
            const std::size_t at = r.type == kBoolErr ? 6 : 7;
            if (d.size() < at + 2)
                truncated();
            const auto v = static_cast<std::uint8_t>(d[at]);
            sheet_->set(get16(d, 0), get16(d, 2), d[at + 1] ? biffErrorText(v) : CellFormatter::boolean(v != 0));
            break;
        }
        case 0x0006:  // FORMULA: BIFF2, the result after three attribute bytes
        case 0x0206:  // BIFF3
        case kFormulaOld: {  // BIFF4
            const std::size_t at = r.type == 0x0006 ? 7 : 6;
            if (d.size() < at + 8)
                truncated();
            if (get16(d, at + 6) != 0xFFFF) {
                value(d, getDouble(d, at));
                break;
            }
            const auto kind = static_cast<std::uint8_t>(d[at]);
            const auto v = static_cast<std::uint8_t>(d[at + 2]);
            const int row = get16(d, 0), col = get16(d, 2);
            if (kind == 0) {
                pendingString = true;
                pendingRow = row;
                pendingCol = col;
            } else if (kind == 1) {
                sheet_->set(row, col, CellFormatter::boolean(v != 0));
            } else if (kind == 2) {
                sheet_->set(row, col, biffErrorText(v));
            }
            break;
        }
        default:
            break;
        }
    }

    SheetBuilder* sheet_;
    const CellFormatter& format_;
    CodePage codePage_;
    int version_ = 2;
    bool epoch1904_ = false;
    std::vector<NumberKind> formats_;
    std::vector<std::uint8_t> xfFormats_;
    std::string text_;
};

bool isOldBof(std::uint16_t type) { return type == 0x0009 || type == 0x0209 || type == 0x0409; }

}  // namespace

bool isBiffStream(std::string_view bytes)
{
    if (bytes.size() < 8)
        return false;
    const std::uint16_t type = get16(bytes, 0);
    const std::uint16_t length = get16(bytes, 2);
    return (isOldBof(type) || type == kBof) && length >= 4 && length <= 20;
}

std::vector<std::string> readBiffStream(std::string_view stream, SheetBuilder* sheet, const CellFormatter& format)
{
    if (stream.size() >= 4 && isOldBof(get16(stream, 0))) {
        OldSheetReader reader(sheet, format);
        return reader.read(stream);
    }
    return readBiff58(stream, sheet, format);
}

std::vector<std::string> readXls(std::string_view fileBytes, SheetBuilder* sheet, const CellFormatter& format)
{
    const CompoundFileReader file(fileBytes);
    std::string storage;
    std::optional<std::string_view> stream = file.stream(u"Workbook", storage);
    if (!stream)
        stream = file.stream(u"Book", storage);
    if (!stream && file.hasStream(u"EncryptedPackage")) {
        // An encrypted .xlsx: one encrypted with the default password opens
        // as its application opens it, without asking.
        std::string infoStorage, packageStorage;
        const std::optional<std::string_view> info = file.stream(u"EncryptionInfo", infoStorage);
        const std::optional<std::string_view> package = file.stream(u"EncryptedPackage", packageStorage);
        if (!info)
            throw FormatError("the workbook is password-protected (encrypted)");
        const ZipPackage zip(decryptOoxmlPackage(*info, *package), "EncryptedPackage");
        return readXlsx(zip, sheet, format);
    }
    if (!stream)
        throw FormatError("it holds no Excel workbook stream");
    return readBiffStream(*stream, sheet, format);
}

namespace {

// What a worksheet entry of the globals points at: a worksheet's records,
// another kind of sheet's (a chart whose entry says worksheet), or nothing
// that can be read, with the reason in damage (the first one kept).
enum class EntryKind { Worksheet, OtherSheet, Damaged };

EntryKind entryKind(std::string_view stream, const SheetEntry& entry, std::string& damage)
{
    const std::string sheet = "the sheet \"" + entry.name + "\" ";
    std::string reason;
    if (entry.offset >= stream.size()) {
        reason = "lies outside the workbook stream";
    } else {
        try {
            Records records(stream, entry.offset);
            const Record bof = records.next();
            if (bof.type == kBof && bof.data.size() >= 4)
                return get16(bof.data, 2) == kWorksheetSubstream ? EntryKind::Worksheet : EntryKind::OtherSheet;
            reason = "has no header";
        } catch (const FormatError&) {
            reason = "is cut off";
        }
    }
    if (damage.empty())
        damage = "the file is damaged (" + sheet + reason + ")";
    return EntryKind::Damaged;
}

// The offsets of the substreams after the globals (from end on): the header
// records that are not inside another substream (an embedded chart's).
std::vector<std::size_t> substreamStarts(std::string_view stream, std::size_t end)
{
    std::vector<std::size_t> starts;
    Records records(stream, end);
    int depth = 0;
    try {
        while (!records.atEnd()) {
            const std::size_t at = records.position();
            const Record r = records.next();
            if (r.type == kBof) {
                if (depth == 0)
                    starts.push_back(at);
                ++depth;
            } else if (r.type == kEof && depth > 0) {
                --depth;
            }
        }
    } catch (const FormatError&) {
        // a cut-off record ends the search; the sheet read says so
    }
    return starts;
}

// Sheet entries whose offset lies a few bytes before or after their sheet's
// header record (as some writers leave them) point at the nearest header
// that no other entry points at.
void moveOffsetsToHeaders(std::string_view stream, std::size_t globalsEnd, std::vector<SheetEntry>& sheets)
{
    const std::vector<std::size_t> starts = substreamStarts(stream, globalsEnd);
    std::set<std::size_t> free(starts.begin(), starts.end());
    for (const SheetEntry& e : sheets)
        free.erase(e.offset);
    for (SheetEntry& e : sheets) {
        if (e.offset >= stream.size() || std::binary_search(starts.begin(), starts.end(), e.offset) || free.empty())
            continue;
        auto nearest = free.lower_bound(e.offset);
        if (nearest == free.end() || (nearest != free.begin() && e.offset - *std::prev(nearest) < *nearest - e.offset))
            nearest = std::prev(nearest);
        e.offset = static_cast<std::uint32_t>(*nearest);
        free.erase(nearest);
    }
}

std::vector<std::string> readBiff58(std::string_view whole, SheetBuilder* sheet, const CellFormatter& format)
{
    std::optional<std::string_view> stream = whole;
    const bool biff8 = stream->size() >= 6 && get16(*stream, 4) == kBiff8;
    // A workbook encrypted with the default password opens as its
    // application opens it, without asking; any other password is refused.
    std::string decrypted;
    if (const auto pass = filePass(*stream)) {
        decrypted = decryptXlsStream(*stream, pass->first, pass->second, biff8);
        stream = std::string_view(decrypted);
    }

    // A worksheet on its own, without the workbook globals before it (a
    // file of that one stream, or a workbook stream in a compound file).
    if (stream->size() >= 8 && get16(*stream, 0) == kBof && get16(*stream, 2) >= 4
        && get16(*stream, 6) == kWorksheetSubstream) {
        if (sheet) {
            Globals g = lonelySheetGlobals(*stream, biff8);
            SheetReader reader(g, *sheet, format);
            reader.read(*stream, 0);
        }
        return {"Sheet1"};
    }

    std::size_t globalsEnd = 0;
    Globals g = readGlobals(*stream, !decrypted.empty(), globalsEnd);
    moveOffsetsToHeaders(*stream, globalsEnd, g.sheets);
    // The names are those of the entries whose records begin as a
    // worksheet's, listed or read alike, so the sheet read is the first name
    // listed; the records of the sheet read are checked as they are read.
    std::vector<std::string> names;
    std::string damage;
    bool found = false;
    for (const SheetEntry& entry : g.sheets) {
        if (entry.type != kWorksheetSheet || entryKind(*stream, entry, damage) != EntryKind::Worksheet)
            continue;
        names.push_back(entry.name);
        if (sheet && !found) {
            SheetReader reader(g, *sheet, format);
            found = reader.read(*stream, entry.offset);
        }
    }
    if (sheet && !found)
        throw FormatError(damage.empty() ? "the workbook holds no worksheet" : damage);
    return names;
}

}  // namespace

}  // namespace io::wb
