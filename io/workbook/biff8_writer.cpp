#include "io/workbook/biff8_writer.h"

#include "io/workbook/workbook_reader.h"

#include <algorithm>
#include <unordered_map>

namespace io::wb {

namespace {

constexpr std::size_t kMaxRecordData = 8224;
constexpr std::uint16_t kCellXf = 15;  // the first cell format after the 15 style formats
constexpr std::uint32_t kNoString = 0xFFFFFFFFu;

// A cell of the sheet: its place and its shared string (kNoString: blank).
struct SheetCell {
    std::uint32_t row;
    std::uint32_t col;
    std::uint32_t string;
};

enum RecordType : std::uint16_t {
    kEof = 0x000A,
    kCodePage = 0x0042,
    kDateMode = 0x0022,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kBoundSheet = 0x0085,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kExtSst = 0x00FF,
    kDimensions = 0x0200,
    kBlank = 0x0201,
    kRow = 0x0208,
    kWindow2 = 0x023E,
    kStyle = 0x0293,
    kBof = 0x0809,
};

class Bytes {
public:
    explicit Bytes(std::string& out)
        : out_(out)
    {
    }
    void u8(unsigned v) { out_.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void raw(std::string_view bytes) { out_.append(bytes); }

private:
    std::string& out_;
};

class Stream {
public:
    std::string bytes;

    std::size_t size() const { return bytes.size(); }

    void record(std::uint16_t type, const std::string& data)
    {
        Bytes b(bytes);
        b.u16(type);
        b.u16(static_cast<unsigned>(data.size()));
        b.raw(data);
    }

    void patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
    }
};

std::string bof(std::uint16_t substream)
{
    std::string d;
    Bytes b(d);
    b.u16(0x0600);  // BIFF8
    b.u16(substream);
    b.u16(0x0DBB);  // build
    b.u16(0x07CC);  // year
    b.u32(0x00000041);
    b.u32(0x00000006);
    return d;
}

void font(Stream& s)
{
    std::string d;
    Bytes b(d);
    b.u16(200);     // 10 points, in twips
    b.u16(0);       // no bold, italic, ...
    b.u16(0x7FFF);  // automatic colour
    b.u16(400);     // normal weight
    b.u16(0);       // no super/subscript
    b.u8(0);        // no underline
    b.u8(0);        // family
    b.u8(0);        // character set
    b.u8(0);
    const std::string_view name = "Arial";
    b.u8(static_cast<unsigned>(name.size()));
    b.u8(0);  // 8-bit characters
    b.raw(name);
    s.record(kFont, d);
}

void xf(Stream& s, bool style)
{
    std::string d;
    Bytes b(d);
    b.u16(0);                      // font
    b.u16(0);                      // number format "General"
    b.u16(style ? 0xFFF5 : 0x0001);  // locked; a style has no parent
    b.u8(0x20);                    // aligned to the bottom
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0 : 0xF8);  // which attributes a cell format sets itself
    b.u32(0);                // no borders
    b.u32(0);
    b.u16(0x20C0);  // pattern colours: automatic
    s.record(kXf, d);
}

void unicodeName(Bytes& b, std::u16string_view name)
{
    b.u8(static_cast<unsigned>(name.size()));
    b.u8(1);  // 16-bit characters
    for (char16_t c : name)
        b.u16(c);
}

// The shared string table, split into CONTINUE records as BIFF8 wants: a
// string's header never splits, and characters continued in a new record get
// a fresh option byte there.
class SharedStrings {
public:
    std::uint32_t total = 0;  // cells that refer to a string

    std::size_t size() const { return ends_.size(); }

    // Adds a text; false when it is longer than a cell holds.
    bool add(std::string_view utf8)
    {
        const std::size_t begin = units_.size();
        appendUtf8AsUtf16(utf8, units_);
        if (units_.size() - begin > kMaxCellText) {
            units_.resize(begin);
            return false;
        }
        ends_.push_back(units_.size());
        return true;
    }

    void write(Stream& s) const
    {
        const std::size_t unique = size();
        const std::size_t perBucket = std::max<std::size_t>(8, (unique + 127) / 128);
        std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;

        std::string rec;
        rec.reserve(kMaxRecordData);
        Bytes b(rec);
        b.u32(total);
        b.u32(static_cast<std::uint32_t>(unique));
        bool first = true;
        auto flush = [&] {
            s.record(first ? kSst : kContinue, rec);
            rec.clear();
            first = false;
        };
        for (std::size_t i = 0; i < unique; ++i) {
            const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
            const std::size_t length = ends_[i] - begin;
            const char16_t* text = units_.data() + begin;
            const bool wide = std::any_of(text, text + length, [](char16_t c) { return c > 0xFF; });
            const std::size_t charSize = wide ? 2 : 1;
            if (rec.size() + 3 + charSize > kMaxRecordData)
                flush();
            if (i % perBucket == 0)
                buckets.emplace_back(static_cast<std::uint32_t>(s.size() + 4 + rec.size()),
                                     static_cast<std::uint16_t>(4 + rec.size()));
            b.u16(static_cast<unsigned>(length));
            b.u8(wide ? 1 : 0);
            std::size_t done = 0;
            while (done < length) {
                std::size_t room = (kMaxRecordData - rec.size()) / charSize;
                if (room == 0) {
                    flush();
                    b.u8(wide ? 1 : 0);
                    room = (kMaxRecordData - rec.size()) / charSize;
                }
                const std::size_t n = std::min(room, length - done);
                std::size_t at = rec.size();
                rec.resize(at + n * charSize);
                for (std::size_t k = done; k < done + n; ++k) {
                    rec[at++] = static_cast<char>(text[k] & 0xFF);
                    if (wide)
                        rec[at++] = static_cast<char>(text[k] >> 8);
                }
                done += n;
            }
        }
        flush();

        std::string ext;
        Bytes e(ext);
        e.u16(static_cast<unsigned>(perBucket));
        for (const auto& [position, offset] : buckets) {
            e.u32(position);
            e.u16(offset);
            e.u16(0);
        }
        s.record(kExtSst, ext);
    }

private:
    std::u16string units_;          // the texts back to back
    std::vector<std::size_t> ends_;  // where each ends
};

}  // namespace

std::string biff8WorkbookStream(const DataTable& grid, std::u16string_view sheetName)
{
    // The area written: the grid's size, less empty rows and columns beyond
    // what a worksheet holds. Only cells that hold text are visited.
    const int rows = std::min(grid.rowCount(), kXlsMaxRows);
    const int cols = std::min(grid.colCount(), kXlsMaxColumns);
    const int storedCols = std::min(grid.colCount(), grid.storedColumns());
    for (int c = 0; c < storedCols; ++c) {
        const int stored = std::min(grid.storedRows(c), grid.rowCount());
        for (int r = c < cols ? rows : 0; r < stored; ++r)
            if (!grid.cell(c, r).empty())
                throw FormatError("cell " + cellName(c, r) + " lies outside what an .xls worksheet holds ("
                                  "65,536 rows and 256 columns); save the table as .xlsx");
    }

    // Shared strings, each text once, and the cells that refer to them.
    SharedStrings sst;
    std::vector<SheetCell> cells;
    {
        std::size_t count = 0;
        for (int c = 0; c < std::min(cols, storedCols); ++c)
            count += static_cast<std::size_t>(std::min(grid.storedRows(c), rows));
        std::unordered_map<std::string_view, std::uint32_t> seen;
        seen.reserve(count);
        cells.reserve(count + 2);
        for (int c = 0; c < std::min(cols, storedCols); ++c) {
            const int stored = std::min(grid.storedRows(c), rows);
            for (int r = 0; r < stored; ++r) {
                const std::string_view text = grid.cell(c, r);
                if (text.empty())
                    continue;
                auto [it, fresh] = seen.try_emplace(text, static_cast<std::uint32_t>(sst.size()));
                if (fresh && !sst.add(text))
                    throw FormatError("cell " + cellName(c, r) + " holds more than 32,767 characters, "
                                      "the most a spreadsheet cell holds");
                cells.push_back({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), it->second});
                ++sst.total;
            }
        }
    }
    // A blank cell at A1 and at the last cell, when they are empty, makes the
    // sheet span the whole grid.
    auto byPlace = [](const SheetCell& a, const SheetCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    std::sort(cells.begin(), cells.end(), byPlace);
    const SheetCell corners[] = {{0, 0, kNoString},
                                 {static_cast<std::uint32_t>(rows - 1), static_cast<std::uint32_t>(cols - 1), kNoString}};
    for (const SheetCell& corner : corners) {
        const auto at = std::lower_bound(cells.begin(), cells.end(), corner, byPlace);
        if (at == cells.end() || at->row != corner.row || at->col != corner.col)
            cells.insert(at, corner);
    }

    Stream s;
    s.record(kBof, bof(0x0005));
    {
        std::string d;
        Bytes(d).u16(1200);  // strings are UTF-16
        s.record(kCodePage, d);
    }
    {
        std::string d;
        Bytes b(d);
        b.u16(0);       // window position and size, in twips
        b.u16(0);
        b.u16(0x3A98);
        b.u16(0x2328);
        b.u16(0x0038);  // horizontal and vertical scroll bars, sheet tabs
        b.u16(0);       // active sheet
        b.u16(0);       // first visible tab
        b.u16(1);       // selected sheets
        b.u16(600);     // tab bar width ratio
        s.record(kWindow1, d);
    }
    {
        std::string d;
        Bytes(d).u16(0);  // dates count from 1900
        s.record(kDateMode, d);
    }
    for (int i = 0; i < 4; ++i)
        font(s);
    for (int i = 0; i < 15; ++i)
        xf(s, true);
    xf(s, false);
    {
        std::string d;
        Bytes b(d);
        b.u16(0x8000);  // built-in style of style format 0
        b.u8(0);        // "Normal"
        b.u8(0xFF);
        s.record(kStyle, d);
    }
    std::size_t sheetOffsetAt = 0;
    {
        std::string d;
        Bytes b(d);
        b.u32(0);  // position of the sheet's BOF, patched below
        b.u8(0);   // visible
        b.u8(0);   // worksheet
        unicodeName(b, sheetName.substr(0, 31));
        sheetOffsetAt = s.size() + 4;
        s.record(kBoundSheet, d);
    }
    sst.write(s);
    s.record(kEof, {});

    s.patch32(sheetOffsetAt, static_cast<std::uint32_t>(s.size()));
    s.record(kBof, bof(0x0010));
    {
        std::string d;
        Bytes b(d);
        b.u32(0);
        b.u32(static_cast<std::uint32_t>(rows));
        b.u16(0);
        b.u16(static_cast<unsigned>(cols));
        b.u16(0);
        s.record(kDimensions, d);
    }
    // The cell table, in blocks of 32 rows: the rows' ROW records, then their
    // cells; empty cells need no record.
    std::string d;
    for (std::size_t begin = 0; begin < cells.size();) {
        const std::uint32_t block = cells[begin].row / 32;
        std::size_t end = begin;
        while (end < cells.size() && cells[end].row / 32 == block)
            ++end;
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i;
            while (j < end && cells[j].row == cells[i].row)
                ++j;
            d.clear();
            Bytes b(d);
            b.u16(cells[i].row);
            b.u16(cells[i].col);
            b.u16(cells[j - 1].col + 1);
            b.u16(0x00FF);  // default height
            b.u16(0);
            b.u16(0);
            b.u16(0x0100);
            b.u16(kCellXf);
            s.record(kRow, d);
            i = j;
        }
        for (std::size_t i = begin; i < end; ++i) {
            d.clear();
            Bytes b(d);
            b.u16(cells[i].row);
            b.u16(cells[i].col);
            b.u16(kCellXf);
            if (cells[i].string == kNoString) {
                s.record(kBlank, d);
            } else {
                b.u32(cells[i].string);
                s.record(kLabelSst, d);
            }
        }
        begin = end;
    }
    {
        std::string w;
        Bytes b(w);
        b.u16(0x06B6);  // gridlines, headers, zeros, automatic grid colour, outline, selected
        b.u16(0);
        b.u16(0);
        b.u16(64);
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        s.record(kWindow2, w);
    }
    s.record(kEof, {});
    return std::move(s.bytes);
}

}  // namespace io::wb
