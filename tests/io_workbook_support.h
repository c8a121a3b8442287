// Helpers of the workbook tests: small workbooks built byte by byte (zip
// packages with stored parts, BIFF record streams in a compound file), the
// fixture list, and a temporary folder.
#pragma once

#include "io/workbook/compound_file.h"
#include "test_support.h"

#include <QBuffer>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace wbtest {

// Table-driven CRC-32 with the reflected polynomial, as zip headers want it. The table is rebuilt
// on each call, which is cheap enough for small test parts. Empty data gives 0, because the
// starting value and the final inversion cancel out.
inline std::uint32_t crc32(const std::string& data)
{
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // One step for each bit of the index: the bit shifted out at the low end decides whether
        // the polynomial is mixed in.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data)
        crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends the low 16 bits of v, low byte first: 0x0809 becomes the bytes 09 08. Higher bits are
// dropped without notice, so callers must keep sizes and counts below 65536.
inline void put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8 & 0xFF));
}

// Little-endian as well, low half first, so the zip signature 0x04034b50 comes out as 50 4b 03 04,
// the familiar "PK" mark.
inline void put32(std::string& s, std::uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Appends the eight bytes of the double, low word first: 1.0 becomes six zero bytes, then F0 3F.
// The bits go through memcpy because reading a double through an integer pointer is undefined
// behaviour.
inline void putDouble(std::string& s, double v)
{
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    put32(s, static_cast<std::uint32_t>(bits));
    put32(s, static_cast<std::uint32_t>(bits >> 32));
}

// One part of a zip archive: its name, its bytes, and the bytes the archive
// holds for them (the same bytes when stored, method 0; raw deflate, method 8).
struct ZipEntry {
    // Written as it stands into both the local header and the directory, with its length in a
    // 16-bit field.
    std::string name;
    std::string data;
    std::string held;
    unsigned method = 0;
};

// Builds the archive in one pass: local headers and held bytes go to out, while the matching
// directory entries gather in a second string that is appended at the end. Nothing is compressed
// here, so the caller must supply held bytes that agree with data and method.
inline std::string zipOf(const std::vector<ZipEntry>& entries)
{
    std::string out, directory;
    for (const ZipEntry& e : entries) {
        // Taken before the header is appended, since the directory entry has to point at the start
        // of the local header.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // Computed over the uncompressed bytes, also when held is deflated; a reader checks it
        // after unpacking.
        const std::uint32_t crc = crc32(e.data);
        // Both header kinds share their middle fields, so one lambda writes them. The central form
        // has one more field in front and five more before the name.
        auto header = [&](std::string& s, bool central) {
            put32(s, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(s, 20);
            put16(s, 20);
            put16(s, 0);
            put16(s, e.method);
            put16(s, 0);
            // The DOS date 1 January 1980: month 1 shifted left by 5, plus day 1, with years
            // counted from 1980. A zero here would mean month 0 and day 0, which is no date.
            put16(s, 0x21);
            put32(s, crc);
            // Size in the archive first, then the unpacked size. They are equal for stored parts
            // and differ for deflated ones.
            put32(s, static_cast<std::uint32_t>(e.held.size()));
            put32(s, static_cast<std::uint32_t>(e.data.size()));
            put16(s, static_cast<unsigned>(e.name.size()));
            put16(s, 0);
            if (central) {
                put16(s, 0);
                put16(s, 0);
                put16(s, 0);
                put32(s, 0);
                put32(s, offset);
            }
            s += e.name;
        };
        header(out, false);
        out += e.held;
        header(directory, true);
    }
    // Must be read before the directory is appended; the end record tells readers where the
    // directory begins.
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // one-disk archive.
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// A zip archive whose parts are stored uncompressed, in the given order.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& parts)
{
    // With method 0 the held bytes are the data itself, so the same string fills both fields.
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : parts)
        entries.push_back({name, data, data, 0});
    return zipOf(entries);
}

// The r prefix has to be bound here because the sheet elements of the workbook part use r:id.
inline const char* kSheetNs =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The strings are pasted into the XML unescaped, so a sheet name holding an ampersand or a quote
// must arrive already escaped.
struct XlsxParts {
    // <sheet> elements' content is generated from these: name and part XML.
    std::vector<std::pair<std::string, std::string>> sheets;
    std::string sharedStrings;  // the whole part, or empty for none
    std::string styles;         // the whole part, or empty for none
    std::string workbookPr;     // e.g. "<workbookPr date1904=\"1\"/>"
    bool firstIsChart = false;  // the first sheet is a chart sheet
};

// An .xlsx package with the given worksheets (sheet XML is the content of
// <worksheet>, e.g. "<sheetData>...</sheetData>").
inline std::string makeXlsx(const XlsxParts& p)
{
    // The workbook and its relationships grow side by side in the loop below and are closed after
    // it, so that each r:id has its relationship.
    std::string workbook = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<workbook ") + kSheetNs + ">"
                         + p.workbookPr + "<sheets>";
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<std::pair<std::string, std::string>> parts;
    parts.emplace_back("[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "content-types\"></Types>");
    parts.emplace_back("_rels/.rels",
                       "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
                       "2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                       "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                       "</Relationships>");
    // Numbering starts at 1: the sheet at index 0 gets rId1, sheetId 1 and worksheets/sheet1.xml.
    for (std::size_t i = 0; i < p.sheets.size(); ++i) {
        const std::string id = "rId" + std::to_string(i + 1);
        const bool chart = p.firstIsChart && i == 0;
        // The target is relative to xl/, hence the prefix added when the part is stored. After a
        // chart sheet the next worksheet is still sheet2.xml, as the number comes from the index.
        const std::string target = chart ? "chartsheets/sheet1.xml" : "worksheets/sheet" + std::to_string(i + 1) + ".xml";
        workbook += "<sheet name=\"" + p.sheets[i].first + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/" + (chart ? "chartsheet" : "worksheet") + "\" Target=\"" + target + "\"/>";
        parts.emplace_back("xl/" + target, std::string("<?xml version=\"1.0\"?><") + (chart ? "chartsheet " : "worksheet ")
                                               + kSheetNs + ">" + p.sheets[i].second
                                               + (chart ? "</chartsheet>" : "</worksheet>"));
    }
    // An empty string leaves out both the part and its relationship, so neither refers to
    // something absent. The id rIdS cannot clash with the numbered sheet ids.
    if (!p.sharedStrings.empty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml", p.sharedStrings);
    }
    if (!p.styles.empty()) {
        // This target is absolute while the others are relative to xl/, so a reader has to resolve
        // both forms.
        rels += "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/styles\" Target=\"/xl/styles.xml\"/>";
        parts.emplace_back("xl/styles.xml", p.styles);
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    // Added after the sheets, since the text is complete only now. A reader must find parts by
    // name and not by position.
    parts.emplace_back("xl/workbook.xml", workbook);
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
    return makeZip(parts);
}

// An .ods package around the given <office:spreadsheet> content.
inline std::string makeOds(const std::string& spreadsheet)
{
    // The content is inserted as given and may use the office, table, text and calcext prefixes
    // bound here.
    const std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
        "office:version=\"1.2\"><office:body><office:spreadsheet>"
        + spreadsheet + "</office:spreadsheet></office:body></office:document-content>";
    // OpenDocument wants mimetype as the first entry and uncompressed; makeZip keeps the order and
    // stores the parts.
    return makeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                    {"META-INF/manifest.xml",
                     "<?xml version=\"1.0\"?><manifest:manifest "
                     "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>"},
                    {"content.xml", content}});
}

// BIFF records: type, then the data.
inline std::string record(unsigned type, const std::string& data)
{
    // The length counts the data without the four header bytes, so a record with no data is the
    // type and two zero bytes. It has 16 bits, so longer data must be split by the caller.
    std::string r;
    put16(r, type);
    put16(r, static_cast<unsigned>(data.size()));
    return r + data;
}

// Opens a substream. The data is 8 bytes long, or 16 for version 0x0600, which has two more 32-bit
// fields.
inline std::string bof(unsigned version, unsigned substream)
{
    std::string d;
    put16(d, version);
    put16(d, substream);
    put16(d, 0);
    put16(d, 0);
    if (version == 0x0600) {
        put32(d, 0);
        put32(d, 0);
    }
    return record(0x0809, d);
}

// Closes a substream; biffWorkbook needs one after the globals and one after the cells.
inline std::string eof() { return record(0x000A, {}); }

// A compound file holding stream under name.
inline std::string compoundFile(const std::u16string& name, const std::string& stream)
{
    // The writer wants a device, so a buffer in memory takes the place of a file. The result is
    // copied with its length, so zero bytes inside it survive.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    io::wb::writeCompoundFile(buffer, name, stream);
    return bytes.toStdString();
}

// A workbook stream of the given globals records and one worksheet holding
// the given cell records (BIFF8 unless version says 0x0500).
inline std::string biffWorkbook(const std::string& globals, const std::string& cells, unsigned version = 0x0600,
                                const std::string& sheetName = "Sheet1", unsigned sheetType = 0)
{
    // The record's length depends on the sheet name and version but not on the offset, so it can
    // be built once with 0 just to be measured.
    auto boundSheet = [&](std::uint32_t offset) {
        std::string d;
        put32(d, offset);
        d.push_back(0);
        d.push_back(static_cast<char>(sheetType));
        // The name's length is a single byte, so the name must stay below 256 characters.
        d.push_back(static_cast<char>(sheetName.size()));
        if (version == 0x0600)
            d.push_back(0);  // 8-bit characters
        d += sheetName;
        return record(0x0085, d);
    };
    const std::string head = bof(version, 0x0005) + globals;
    // The offset counts from the start of the stream to the sheet's own bof. With no globals,
    // version 0x0600 and the name Sheet1 it is 20 + 18 + 4 = 42.
    const std::size_t sheetAt = head.size() + boundSheet(0).size() + eof().size();
    return head + boundSheet(static_cast<std::uint32_t>(sheetAt)) + eof() + bof(version, 0x0010) + cells + eof();
}

// The fixtures and the folder they are in.
inline std::string fixture(const std::string& name) { return testing_support::fixture("workbooks/" + name); }

// The list is built at the first call and shared afterwards, so the reference stays valid for the
// rest of the run.
inline const std::vector<std::string>& fixtureNames()
{
    static const std::vector<std::string> names = {
        "biff5_no_codepage.xls",   "booleans_mixed.xls",       "chartsheet_first.xlsx",
        "crlf_strings.xls",        "cyrillic_formulas_dates.xlsx", "cyrillic_unicode.xls",
        "empty_columns.xls",       "excel_double_precision.xls", "excel_types_mixed.xlsx",
        "gnumeric_only_A4.xls",    "inline_strings.xlsx",      "libreoffice_dates.xlsx",
        "libreoffice_empty_cells.xlsx", "one_cell_number.xls",  "poi_prices_3258rows.xlsx",
        "prices_349rows.xlsx",     "ragged_rows.xls",          "shared_formulas.xlsx",
        "start_at_B2.xlsx",        "strings_10000rows.xls",
    };
    return names;
}

// Fixes the locale of the cell texts for a test and restores it after.
class LocaleScope {
public:
    // saved_ takes the current default before the body replaces it. Give the object a name in the
    // test: a temporary would restore the old locale at the end of its own statement.
    explicit LocaleScope(const QLocale& locale)
        : saved_(QLocale())
    {
        QLocale::setDefault(locale);
    }
    // Runs also when a failed assertion leaves the test early, so the locale does not leak into
    // the next test.
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

}  // namespace wbtest
