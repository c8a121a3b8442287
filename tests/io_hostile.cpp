// Files made to cost the readers far more than their size: each is read at a
// cost in proportion to what its table holds, or refused with a message.
#include "io/datatable.h"
#include "io/ioerror.h"
#include "io/loaders.h"
#include "io/workbook/xml_scanner.h"
#include "io/project.h"
#include "io/workbook/zip_package.h"
#include "hostile_files.h"
#include "io_workbook_support.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::fixture;
using namespace wbtest;

// A case with a refusal ignores the three numbers after it, which is why they are zero there. A
// case without one is judged by those numbers alone.
struct HostileCase {
    const char* file;
    const char* refusal;  // part of the message, or null when the file is read
    int columns;          // of the table read
    std::size_t longestCell;
    std::size_t maxBytes;  // the table's cell storage at most
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failing case would be printed as raw bytes instead of by file name.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.file; }

class HostileFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, IsReadAtItsTablesCostOrRefusedWithAMessage)
{
    const HostileCase& c = GetParam();
    const QString path = QString::fromStdString(fixture(std::string("hostile/") + c.file));
    io::DataTable table;
    // A mark set before the import. After a refusal it must still be there, which shows that a
    // failed import leaves the caller's table as it was and not half filled.
    table.setCell(0, 0, "kept");
    if (c.refusal) {
        try {
            io::ImportWorkbook(table, path);
            FAIL() << "read, not refused";
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            // The message has to name the file as well as the reason.
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
        EXPECT_EQ(table.cell(0, 0), "kept");
        // The size and cost checks below apply to files that were read.
        return;
    }
    io::ImportWorkbook(table, path);
    EXPECT_EQ(table.colCount(), c.columns);
    std::size_t longest = 0;
    // Goes over what is stored instead of the declared size, so text kept outside the visible
    // table counts as well.
    for (int col = 0; col < table.storedColumns(); ++col)
        for (int row = 0; row < table.storedRows(col); ++row)
            longest = std::max(longest, table.cell(col, row).size());
    EXPECT_EQ(longest, c.longestCell);
    EXPECT_LE(table.bytesUsed(), c.maxBytes);
}

// Binary megabytes, whereas the cell lengths in the cases are decimal: the 1,000,000 byte text
// leaves about 1.1 million bytes of a 2 * MB allowance for everything else.
constexpr std::size_t MB = std::size_t{1} << 20;

// The limits are far below what copying would take: 1,000 cells of 1,000,000 bytes would need
// about 1 GB against the 2 MB allowed. The last case has 16,384 columns, the widest sheet Excel
// has, and no cell longer than one character, so its limit bounds the cost of many nearly empty
// columns.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, HostileFile,
    ::testing::Values(
        HostileCase{"zip64_marker_sheet_4GiB.xlsx", "marks a 64-bit size for xl/worksheets/sheet1.xml", 0, 0, 0},
        HostileCase{"fuzz_oom_zip64_marker_rels.xlsx", "marks a 64-bit size for _rels/.rels", 0, 0, 0},
        HostileCase{"zipbomb_whitespace_1GiB.xlsx", "xl/worksheets/sheet1.xml is too large", 0, 0, 0},
        HostileCase{"nested_100M_levels.xlsx", "xl/worksheets/sheet1.xml is too large", 0, 0, 0},
        HostileCase{"ods_text_s_30000x65536.ods", "holds more than 16 MB of text", 0, 0, 0},
        HostileCase{"ods_repeat_128cols_x1Mrows.ods", "more cells than a table can take", 0, 0, 0},
        HostileCase{"ods_repeat_100B_128cols_x1Mrows.ods", "more cells than a table can take", 0, 0, 0},
        HostileCase{"cfb_dir_loop_109fat.xls", "a sector chain loops", 0, 0, 0},
        HostileCase{"cfb_dir_loop_500fat.xls", "a sector chain loops", 0, 0, 0},
        // 1,000 cells holding one 1 MB (16 MB) string cost it once.
        HostileCase{"sst_amplify_1MB_x1000.xlsx", nullptr, 1, 1000000, 2 * MB},
        HostileCase{"sst_amplify_16MB_x1000.xlsx", nullptr, 1, 16000000, 17 * MB},
        HostileCase{"ods_repeat_1MBcell_x1000cols.ods", nullptr, 1000, 1000000, 2 * MB},
        HostileCase{"dimension_A1_XFD1048576.xlsx", nullptr, 16384, 1, 64 * MB}));

// A zip archive of stored parts (optionally packed as deflate blocks that do
// not compress), whose directory may mark the sizes as 64-bit and give them in
// an extra field, or claim a size of its own.
struct ZipPart {
    std::string name;
    std::string data;
    bool deflate = false;
    bool compress = false;            // deflated for real (zlib), not in stored blocks
    bool zip64 = false;               // sizes in a 64-bit extra field
    bool markerOnly = false;          // the 64-bit marker with no extra field
    long long claimedSize = -1;       // the size the directory gives, if not the real one
};

// Wraps data in deflate's stored blocks: a byte with the final flag, the length, its complement,
// then the bytes themselves. The length has 16 bits, so 100,000 bytes become blocks of 65,535 and
// 34,465. The output is therefore slightly larger than the input, at five bytes a block.
std::string storedDeflate(const std::string& data)
{
    std::string out;
    std::size_t at = 0;
    // The test comes after the body so that empty data still yields one final block of length 0; a
    // deflate stream with no block at all is invalid.
    do {
        const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
        // Bit 0 marks the last block. The next two bits are zero for a stored block and the rest
        // is padding, so the whole byte is 1 or 0.
        out.push_back(at + n == data.size() ? 1 : 0);
        put16(out, static_cast<unsigned>(n));
        // Inflaters compare this complement with the length and reject the block when they
        // disagree.
        put16(out, static_cast<unsigned>(~n & 0xFFFF));
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    return out;
}

std::string rawDeflate(const std::string& data)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// zip64End: the directory is found through a 64-bit end record (valid, or
// pointing at the wrong place when brokenEnd).
std::string makeZipOf(const std::vector<ZipPart>& parts, bool zip64End = false, bool brokenEnd = false)
{
    std::string out, directory;
    for (const ZipPart& p : parts) {
        const std::string packed = p.compress ? rawDeflate(p.data) : p.deflate ? storedDeflate(p.data) : p.data;
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(p.data);
        const std::uint64_t size = p.claimedSize >= 0 ? static_cast<std::uint64_t>(p.claimedSize) : p.data.size();
        const bool wide = p.zip64 || p.markerOnly;
        std::string extra;
        if (p.zip64) {
            put16(extra, 0x0001);
            put16(extra, 16);
            put32(extra, static_cast<std::uint32_t>(size));
            put32(extra, static_cast<std::uint32_t>(size >> 32));
            put32(extra, static_cast<std::uint32_t>(packed.size()));
            put32(extra, 0);
        }
        auto header = [&](std::string& s, bool central) {
            put32(s, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(s, 45);
            put16(s, 45);
            put16(s, 0);
            put16(s, p.deflate || p.compress ? 8 : 0);
            put16(s, 0);
            put16(s, 0x21);
            put32(s, crc);
            put32(s, wide ? 0xFFFFFFFFu : static_cast<std::uint32_t>(packed.size()));
            put32(s, wide ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size));
            put16(s, static_cast<unsigned>(p.name.size()));
            put16(s, static_cast<unsigned>(extra.size()));
            if (central) {
                put16(s, 0);
                put16(s, 0);
                put16(s, 0);
                put32(s, 0);
                put32(s, offset);
            }
            s += p.name;
            s += extra;
        };
        header(out, false);
        out += packed;
        header(directory, true);
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    if (zip64End) {
        const std::uint32_t endOffset = static_cast<std::uint32_t>(out.size());
        auto put64 = [](std::string& s, std::uint64_t v) {
            put32(s, static_cast<std::uint32_t>(v));
            put32(s, static_cast<std::uint32_t>(v >> 32));
        };
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, parts.size());
        put64(out, parts.size());
        put64(out, directory.size());
        put64(out, directoryOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, brokenEnd ? directoryOffset : endOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64End ? 0xFFFF : static_cast<unsigned>(parts.size()));
    put16(out, zip64End ? 0xFFFF : static_cast<unsigned>(parts.size()));
    put32(out, zip64End ? 0xFFFFFFFFu : static_cast<std::uint32_t>(directory.size()));
    put32(out, zip64End ? 0xFFFFFFFFu : directoryOffset);
    put16(out, 0);
    return out;
}

// The smallest chain that leads to a sheet: the package relationships name the workbook, and the
// workbook's own relationships turn rId1 into sheet1.xml. The sheet must stay the last part,
// because tests reach it through parts.back().
std::vector<ZipPart> xlsxParts(const std::string& sheetXml)
{
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", std::string("<workbook ") + kSheetNs
                                + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", std::string("<worksheet ") + kSheetNs + ">" + sheetXml + "</worksheet>"},
    };
}

// Reads a workbook made of parts; the first cell's text, or the message.
std::string readFirstCell(const std::vector<ZipPart>& parts, bool zip64End = false, bool brokenEnd = false)
{
    // The directory removes itself when the function returns, after the import has finished.
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.xlsx").toStdString();
    testing_support::writeFile(path, makeZipOf(parts, zip64End, brokenEnd));
    io::DataTable t;
    try {
        io::ImportWorkbook(t, QString::fromStdString(path));
    } catch (const io::IoError& e) {
        // The prefix keeps a refusal from being equal to a cell's text, which matters where a test
        // compares the result with "ok" exactly. Exceptions of other types pass through and fail
        // the test.
        return std::string("refused: ") + e.what();
    }
    // Copied into a string of its own, since the table is destroyed on return.
    return std::string(t.cell(0, 0));
}

// An inline string keeps the text inside the sheet, so the package needs no shared strings part.
const std::string kOneCell = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ok</t></is></c></row></sheetData>";

TEST(HostileZip, SizesComeFromTheSixtyFourBitFieldAndAreChecked)
{
    struct Case {
        const char* what;
        bool deflate, zip64, markerOnly;
        long long claimed;
        const char* expected;  // the cell, or part of the message
    };
    const Case cases[] = {
        {"plain", false, false, false, -1, "ok"},
        {"deflated", true, false, false, -1, "ok"},
        {"64-bit sizes, stored", false, true, false, -1, "ok"},
        {"64-bit sizes, deflated", true, true, false, -1, "ok"},
        {"marker, no field", true, false, true, -1, "marks a 64-bit size for xl/worksheets/sheet1.xml but gives none"},
        // A deflated part ends where its deflate stream ends (some writers
        // put a wrong size in the directory), within the bound of its packed size.
        {"claims less", true, false, false, 40, "ok"},
        {"stored, claims less", false, false, false, 40, "the size of xl/worksheets/sheet1.xml in its zip directory is wrong"},
        {"claims more", true, false, false, 400, "xl/worksheets/sheet1.xml unpacks to less than its zip directory says"},
        {"64-bit field claims 5 GB", true, true, false, 5LL << 30, "the size of xl/worksheets/sheet1.xml in its zip directory is wrong"},
    };
    for (const Case& c : cases) {
        std::vector<ZipPart> parts = xlsxParts(kOneCell);
        ZipPart& sheet = parts.back();
        sheet.deflate = c.deflate;
        sheet.zip64 = c.zip64;
        sheet.markerOnly = c.markerOnly;
        sheet.claimedSize = c.claimed;
        const std::string got = readFirstCell(parts);
        // "ok" is the cell read (a message may hold the letters too).
        if (std::string(c.expected) == "ok")
            EXPECT_EQ(got, c.expected) << c.what;
        else
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.what << ": " << got;
    }
}

TEST(HostileZip, TheDirectoryIsFoundThroughASixtyFourBitEndRecord)
{
    std::vector<ZipPart> parts = xlsxParts(kOneCell);
    parts.back().zip64 = true;
    // Exact equality, so a refusal that merely contains "ok" cannot pass.
    EXPECT_EQ(readFirstCell(parts, true), "ok");
    const std::string broken = readFirstCell(parts, true, true);
    EXPECT_NE(broken.find("its 64-bit zip directory is broken"), std::string::npos) << broken;
}

// Many relationships naming the styles and the shared strings (in several
// spellings of the same name): each part is read once, so their formats and
// strings are there once, and a cell refers past them to nothing. A second
// shared strings part, named after the first, is not read at all.
TEST(HostileXlsx, APartIsParsedOnceHoweverManyRelationshipsNameIt)
{
    const std::string relationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const char* spellings[] = {"%s.xml", "/xl/%s.xml", "./%s.xml", "../xl/%s.xml", "%S.xml"};
    const int repeats = 300;
    std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + relationshipType
                     + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    for (int i = 0; i < repeats; ++i)
        for (const char* kind : {"styles", "sharedStrings"}) {
            std::string target = spellings[i % 5];
            std::string name = kind;
            if (target.find("%S") != std::string::npos)
                std::transform(name.begin(), name.end(), name.begin(), ::toupper);
            target.replace(target.find('%'), 2, name);
            rels += "<Relationship Id=\"r" + std::string(kind) + std::to_string(i) + "\" Type=\"" + relationshipType
                  + kind + "\" Target=\"" + target + "\"/>";
        }
    rels += "<Relationship Id=\"rSecond\" Type=\"" + relationshipType
          + "sharedStrings\" Target=\"sharedStrings2.xml\"/></Relationships>";
    // Cell formats 0 (general) and 1 (a date); strings "a" and "b".
    const std::string styles = "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                               "</cellXfs></styleSheet>";
    const std::string strings = "<sst><si><t>a</t></si><si><t>b</t></si></sst>";
    const std::string sheet = "<sheetData><row r=\"1\">"
                              "<c r=\"A1\" t=\"s\"><v>1</v></c>"
                              "<c r=\"B1\" t=\"s\"><v>3</v></c>"
                              "<c r=\"C1\" s=\"1\"><v>45000</v></c>"
                              "<c r=\"D1\" s=\"3\"><v>45000</v></c>"
                              "<c r=\"E1\"><v>7</v></c>"
                              "</row></sheetData>";
    std::vector<ZipPart> parts = xlsxParts(sheet);
    parts[3].data = rels;
    parts.push_back({"xl/styles.xml", styles});
    parts.push_back({"xl/sharedStrings.xml", strings});
    parts.push_back({"xl/sharedStrings2.xml", "<sst><si><t>wrong</t></si><si><t>wrong</t></si></sst>"});
    QTemporaryDir dir;
    const QString path = dir.filePath("rels.xlsx");
    testing_support::writeFile(path.toStdString(), makeZipOf(parts));
    io::DataTable t;
    io::ImportWorkbook(t, path);
    EXPECT_EQ(t.cell(0, 0), "b");
    EXPECT_EQ(t.cell(1, 0), "") << "a string index past the two strings";
    EXPECT_NE(t.cell(2, 0), "45000") << "cell format 1 shows a date";
    EXPECT_EQ(t.cell(3, 0), "45000") << "a cell format past the two formats";
    EXPECT_EQ(t.cell(4, 0), "7");
}

TEST(HostileZip, APartUnpackingFarBeyondItsPackedSizeIsRefusedBeforeUnpacking)
{
    // 100 KB packed claiming 80 MB: beyond 256 times its size and the 64 MB
    // always allowed. The claim is refused before a byte is unpacked.
    std::vector<ZipPart> parts = xlsxParts(kOneCell + std::string(100000, ' '));
    // Stored blocks do not shrink the data, so the packed size stays near 100,000 bytes, the 98 KB
    // of the message. 256 times that is about 25 MB, less than the 64 MB allowance, so here the
    // allowance is the limit that 80 MB exceeds.
    parts.back().deflate = true;
    parts.back().claimedSize = 80LL << 20;
    const std::string got = readFirstCell(parts);
    EXPECT_NE(got.find("xl/worksheets/sheet1.xml is too large (it unpacks to 80 MB from 98 KB)"), std::string::npos)
        << got;
}

TEST(HostileZip, APartUnpackingBeyondItsClaimStopsAtTheBoundOfItsPackedSize)
{
    // 70 MB of blanks claiming 40 bytes: unpacked up to the 64 MB always
    // allowed, and no further.
    std::vector<ZipPart> parts = xlsxParts(kOneCell + std::string(70u << 20, ' '));
    parts.back().compress = true;
    parts.back().claimedSize = 40;
    const std::string got = readFirstCell(parts);
    EXPECT_NE(got.find("xl/worksheets/sheet1.xml unpacks to more than its zip directory says and more than 64 MB"),
              std::string::npos)
        << got;
}

// Collects what the scanner gives, to compare readings of the same XML.
struct Collect {
    // One string holds all the events, so order is compared along with content. Attributes are
    // logged before the start of their element: <b c='1'> would give "@c=1;<b".
    std::string log;
    void end_declaration() { log += "?"; }
    void attribute(std::string_view, std::string_view name, std::string_view value)
    {
        log += "@" + std::string(name) + "=" + std::string(value) + ";";
    }
    void start(std::string_view, std::string_view name) { log += "<" + std::string(name); }
    void end(std::string_view, std::string_view name) { log += "/" + std::string(name); }
    // The scanner may hand over one run of text in several calls, and where it cuts can depend on
    // its window. Joining neighbouring calls hides the cuts: "x" gives "[x]", and "&" after it
    // reopens the bracket to give "[x&]".
    void text(std::string_view chars)
    {
        if (!log.empty() && log.back() != ']')
            log += "[";
        else if (!log.empty())
            log.pop_back();
        log += std::string(chars) + "]";
    }
};

// Hands the bytes over in pieces of a given size.
struct PieceSource {
    // Held by reference, so the document must outlive the source.
    const std::string& bytes;
    std::size_t piece;
    std::size_t at = 0;
    std::size_t read(char* out, std::size_t n)
    {
        // The smallest of what is asked for, the piece size and what remains. As at never passes
        // the end, the subtraction cannot wrap, and once everything is handed out the result is 0,
        // which marks the end of input.
        n = std::min({n, piece, bytes.size() - at});
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return n;
    }
};

// The scanner reads its input through a window of about a megabyte: markup,
// references and line ends that straddle the window's edge read as they do
// in a short document that has no such edge.
TEST(HostileXml, PiecesAcrossTheReadingWindowReadAsTheWhole)
{
    const std::string head = "<?xml version=\"1.0\"?><r><a>";
    const std::string tail =
        "&amp;&#x41;&lt;\r\nz<![CDATA[<a>&amp;]]><!-- <x> --><?pi ?>"
        "<b c='>&amp;' d=\"x\r\ny\"/>tail</a></r>";
    Collect small;
    const std::string shortXml = head + "x" + tail;
    io::wb::parseXml(std::vector<unsigned char>(shortXml.begin(), shortXml.end()), small, "t");
    // The short reading is checked against a literal first, since it serves as the model for all
    // the long ones. It shows that references are resolved outside CDATA but kept inside it, that
    // "\r\n" becomes "\n" in text and a space in an attribute, and that the comment leaves no
    // trace.
    ASSERT_EQ(small.log, "?<r<a[x&A<\nz<a>&amp;]?@c=>&;@d=x y;<b/b[tail]/a/r");
    for (std::size_t shift = 0; shift < tail.size(); ++shift) {
        // Makes head and padding together end shift bytes short of 1 MiB, so the 1 MiB mark falls
        // on the tail's byte number shift. Over the loop every byte of the tail takes that place
        // once.
        const std::size_t pad = (std::size_t{1} << 20) - head.size() - shift;
        const std::string xml = head + std::string(pad, 'x') + tail;
        Collect c;
        PieceSource source{xml, 4096};
        io::wb::parseXml(source, c, "t");
        std::string expected = small.log;
        // The model log has a single x where the long document has the padding. "[x" occurs just
        // at the start of that text, so this replaces the right one.
        expected.replace(expected.find("[x"), 2, "[" + std::string(pad, 'x'));
        ASSERT_EQ(c.log, expected) << "shift " << shift;
    }
}

// A tag is held whole while it is read: one longer than 32 MB is refused,
// one a little shorter is read.
TEST(HostileXml, MarkupIsLimitedTo32MB)
{
    // One length on each side of the limit. If the limit were raised above 33 MB both would take
    // the first branch, and no refusal would be tried.
    for (const std::size_t length : {std::size_t{30} << 20, std::size_t{33} << 20}) {
        const std::string xml = "<r a=\"" + std::string(length, 'v') + "\"/>";
        PieceSource source{xml, std::size_t{1} << 20};
        Collect c;
        if (length <= io::wb::kMaxMarkupBytes) {
            io::wb::parseXml(source, c, "t");
            // The 8 is the log's own punctuation: "@a=" and ";" make 4, "<r" and "/r" another 4.
            // Any lost or doubled byte of the value changes the total.
            EXPECT_EQ(c.log.size(), length + 8);  // @a=...;<r/r
        } else {
            try {
                io::wb::parseXml(source, c, "t");
                ADD_FAILURE() << "a tag of " << length << " bytes read";
            } catch (const io::wb::FormatError& e) {
                EXPECT_NE(std::string(e.what()).find("t: a tag is longer than 32 MB"), std::string::npos) << e.what();
            }
        }
    }
}

// Text of one cell stops at what a cell holds (16 MB): an .xlsx value that
// grows beyond is refused while it is read.
TEST(HostileXml, ACellsTextIsLimitedTo16MB)
{
    const std::string sheet = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
        + std::string(17 << 20, 'x') + "</t></is></c></row></sheetData>";
    const std::string got = readFirstCell(xlsxParts(sheet));
    // The printed text is cut to 300 bytes because, were the cell read after all, it would hold 17
    // MB.
    EXPECT_NE(got.find("a cell of the workbook holds more than 16 MB of text"), std::string::npos) << got.substr(0, 300);
}

TEST(HostileXml, NestingIsLimitedTo256Levels)
{
    // The limit itself, one level beyond it, and a depth far beyond, which must end in the same
    // message and not in an exhausted stack.
    for (const std::size_t depth : {std::size_t{256}, std::size_t{257}, std::size_t{100000}}) {
        std::string xml;
        for (std::size_t i = 0; i < depth; ++i)
            xml += "<a>";
        for (std::size_t i = 0; i < depth; ++i)
            xml += "</a>";
        Collect c;
        const std::vector<unsigned char> bytes(xml.begin(), xml.end());
        if (depth <= io::wb::kMaxXmlDepth) {
            EXPECT_NO_THROW(io::wb::parseXml(bytes, c, "t"));
        } else {
            try {
                io::wb::parseXml(bytes, c, "t");
                ADD_FAILURE() << depth << " levels read";
            } catch (const io::wb::FormatError& e) {
                EXPECT_NE(std::string(e.what()).find("nest more than 256 levels deep"), std::string::npos);
            }
        }
    }
    // A worksheet nested that deep is refused as a whole.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<x>";
    for (int i = 0; i < 300; ++i)
        deep += "</x>";
    // The cell ahead of the deep elements is fine and would read as "ok" by itself. The refusal
    // shows that no partial table is returned for a sheet that fails later on.
    const std::string got = readFirstCell(xlsxParts(kOneCell + deep));
    EXPECT_NE(got.find("xl/worksheets/sheet1.xml: its elements nest more than 256 levels deep"), std::string::npos)
        << got;
}

// .ods repeats: empty repeated cells and rows cost nothing, a long repeated
// text is kept once, and more real cells than a table takes are refused.
TEST(HostileOds, RepeatsCostWhatTheTableHolds)
{
    struct Case {
        const char* what;
        std::string rows;
        const char* refusal;
        int columns, rowsRead;
        std::size_t maxBytes;
    };
    const std::string longText(5000, 'L');
    // The second case has 2,000 rows of 50 cells with 5,000 bytes each, 500 MB if copied, against
    // 2 MiB allowed. The third asks for 1,048,576 times 30, about 31 million cells that are not
    // empty. The row counts are two above the last filled row: 1 gives 3 and 2,000 gives 2,002.
    const Case cases[] = {
        {"empty repeats", "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
                          "<table:table-cell table:number-columns-repeated=\"16000\"/></table:table-row>"
                          "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>",
         nullptr, 1, 3, 1 << 10},
        {"long text repeated", "<table:table-row table:number-rows-repeated=\"2000\"><table:table-cell office:value-type=\"string\" "
                               "table:number-columns-repeated=\"50\"><text:p>" + longText + "</text:p></table:table-cell></table:table-row>",
         nullptr, 50, 2002, 2 << 20},
        {"too many cells", "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell office:value-type=\"string\" "
                           "table:number-columns-repeated=\"30\"><text:p>1</text:p></table:table-cell></table:table-row>",
         "more cells than a table can take", 0, 0, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string path = dir.filePath("t.ods").toStdString();
        testing_support::writeFile(path, makeOds("<table:table table:name=\"S\">" + c.rows + "</table:table>"));
        io::DataTable t;
        try {
            io::ImportWorkbook(t, QString::fromStdString(path));
            // Reached when the import succeeded, which is right just for cases without a refusal.
            EXPECT_FALSE(c.refusal) << c.what;
        } catch (const io::IoError& e) {
            // An assertion, because the next line hands the pointer to find(), which must not get
            // null.
            ASSERT_TRUE(c.refusal) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            continue;
        }
        EXPECT_EQ(t.colCount(), c.columns) << c.what;
        EXPECT_EQ(t.rowCount(), c.rowsRead) << c.what;
        EXPECT_LE(t.bytesUsed(), c.maxBytes) << c.what;
        // Subtracting 3 gives the index of the last filled row, as the count is two above the
        // filled rows: 2,002 leads to row 1,999. The last repeat must hold the text, not just the
        // first.
        EXPECT_EQ(t.cell(c.columns - 1, c.rowsRead - 3).size(), c.columns == 1 ? 1u : longText.size()) << c.what;
    }
}

// .xls: one long shared string in many cells costs it once.
TEST(HostileXls, OneSharedStringInManyCellsIsKeptOnce)
{
    const std::string text(8000, 'S');
    std::string sst;
    // The string table starts with the number of uses and then the number of different strings,
    // 20,000 to 1. That ratio is what the test is about.
    put32(sst, 20000);
    put32(sst, 1);
    // With its lengths and flags the table takes 8,011 bytes, below the 8,224 that one BIFF8
    // record may hold, so the text needs no continuation record.
    put16(sst, static_cast<unsigned>(text.size()));
    sst.push_back(0);  // 8-bit characters
    sst += text;
    std::string cells;
    for (unsigned row = 0; row < 20000; ++row) {
        // A cell record that refers to a shared string: row, column, format index, then the index
        // into the string table. The index is 0 in all of them, as there is one string.
        std::string label;
        put16(label, row);
        put16(label, 0);
        put16(label, 15);
        put32(label, 0);
        cells += record(0x00FD, label);
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.xls").toStdString();
    testing_support::writeFile(path, compoundFile(u"Workbook", biffWorkbook(record(0x00FC, sst), cells)));
    io::DataTable t;
    io::ImportWorkbook(t, QString::fromStdString(path));
    // Two more than the 20,000 rows written, the same margin as in the .ods cases.
    EXPECT_EQ(t.rowCount(), 20002);
    EXPECT_EQ(t.cell(0, 0), text);
    EXPECT_EQ(t.cell(0, 19999), text);
    // Room for the 8,000 byte text and a small reference for each cell, but for no more than about
    // 130 copies of the text.
    EXPECT_LE(t.bytesUsed(), std::size_t{1} << 20);  // not 160 MB
}

// A data base (and a project) announcing 65,536 columns and holding five
// million header-only ones: the table stores the 65,536 it has, not the
// millions past its count.
TEST(HostileDataBase, ColumnsPastTheAnnouncedCountAreNotStored)
{
    QTemporaryDir dir;
    for (const bool project : {false, true}) {
        SCOPED_TRACE(project ? "project" : "data base");
        const QString file = dir.filePath(project ? "t.qsp" : "t.qsdb");
        testing_support::writeFile(file.toStdString(), hostile::headerOnlyColumns(65536, 5000000, project));
        io::DataTable t;
        if (project)
            io::ProjectLines::read(file).loadTable(t);
        else
            io::LoadDataBaseFile(t, file);
        EXPECT_EQ(t.colCount(), 65536);
        EXPECT_EQ(t.storedColumns(), 65536);
        EXPECT_EQ(t.cell(65535, 0), "h");
        EXPECT_LT(t.bytesUsed(), std::size_t{16} << 20);
    }
}

}  // namespace
