// Hostile files made on demand: small files (or files far smaller than what
// reading them naively costs) that the tests read and the hostile-file
// benchmark gives to the command-line tool. Each is made here rather than
// shipped, as several are megabytes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hostile {

// A zip archive whose parts are deflated (zlib, raw deflate).
class DeflatedZip {
public:
    void add(std::string_view name, std::string_view data)
    {
        z_stream zs{};
        if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2");
        std::string packed(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(packed.data());
        zs.avail_out = static_cast<uInt>(packed.size());
        const int r = deflate(&zs, Z_FINISH);
        packed.resize(zs.total_out);
        deflateEnd(&zs);
        if (r != Z_STREAM_END)
            throw std::runtime_error("deflate");
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out_.size());
        header(out_, false, name, crc, packed.size(), data.size(), offset);
        out_.append(packed);
        header(central_, true, name, crc, packed.size(), data.size(), offset);
        ++count_;
    }

    std::string finish()
    {
        const auto at = static_cast<std::uint32_t>(out_.size());
        out_.append(central_);
        put32(out_, 0x06054b50);
        put16(out_, 0);
        put16(out_, 0);
        put16(out_, count_);
        put16(out_, count_);
        put32(out_, static_cast<std::uint32_t>(central_.size()));
        put32(out_, at);
        put16(out_, 0);
        return std::move(out_);
    }

private:
    static void put16(std::string& s, unsigned v)
    {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8 & 0xFF));
    }
    static void put32(std::string& s, std::uint32_t v)
    {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
    static void header(std::string& s, bool central, std::string_view name, std::uint32_t crc, std::size_t packed,
                       std::size_t size, std::uint32_t offset)
    {
        put32(s, central ? 0x02014b50 : 0x04034b50);
        if (central)
            put16(s, 20);
        put16(s, 20);
        put16(s, 0);
        put16(s, 8);
        put16(s, 0);
        put16(s, 0x21);
        put32(s, crc);
        put32(s, static_cast<std::uint32_t>(packed));
        put32(s, static_cast<std::uint32_t>(size));
        put16(s, static_cast<unsigned>(name.size()));
        put16(s, 0);
        if (central) {
            put16(s, 0);
            put16(s, 0);
            put16(s, 0);
            put32(s, 0);
            put32(s, offset);
        }
        s.append(name);
    }

    std::string out_, central_;
    unsigned count_ = 0;
};

inline constexpr const char* kRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// An .xlsx whose workbook names one part (kind "styles" or "sharedStrings",
// of the given bytes) by `relationships` relationships; its sheet holds a
// cell of the first shared string and a number.
inline std::string workbookNamingOnePartManyTimes(int relationships, const std::string& kind,
                                                  const std::string& partBytes)
{
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    std::string rels = "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipType)
                     + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    for (int i = 0; i < relationships; ++i)
        rels += "<Relationship Id=\"r" + std::to_string(i) + "\" Type=\"" + kRelationshipType + kind + "\" Target=\""
              + kind + ".xml\"/>";
    rels += "</Relationships>";
    DeflatedZip zip;
    zip.add("[Content_Types].xml", "<Types/>");
    zip.add("_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipType)
                               + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add("xl/workbook.xml",
            "<workbook " + ns + "><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.add("xl/_rels/workbook.xml.rels", rels);
    zip.add("xl/" + kind + ".xml", partBytes);
    zip.add("xl/worksheets/sheet1.xml", "<worksheet " + ns
                                            + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                              "<c r=\"B1\"><v>2.5</v></c></row></sheetData></worksheet>");
    return zip.finish();
}

// A data base announcing `announced` columns whose cells are `headers`
// header-only columns ("h" lines); as a project when project is true (33
// header lines, "-1" in every record slot).
inline std::string headerOnlyColumns(int announced, std::size_t headers, bool project)
{
    std::string out = std::to_string(announced) + "\r\n1\r\n";
    if (project)
        for (int i = 2; i < 33; ++i)
            out += "-1\r\n";
    out.reserve(out.size() + headers * 3);
    for (std::size_t i = 0; i < headers; ++i)
        out += "h\r\n";
    return out;
}

struct File {
    std::string name;  // with the extension that says its kind
    std::string what;
    std::string (*bytes)();
};

// The generated hostile files, in a fixed order.
inline std::vector<File> files()
{
    return {
        {"rels_1000_styles_60MB_blanks.xlsx", "1,000 relationships naming one styles part of 60 MB of blanks",
         [] {
             std::string styles = "<styleSheet><cellXfs><xf numFmtId=\"0\"/></cellXfs>";
             styles.append(std::size_t{60} << 20, ' ');
             styles += "</styleSheet>";
             return workbookNamingOnePartManyTimes(1000, "styles", styles);
         }},
        {"rels_200_sst_500000_strings.xlsx", "200 relationships naming one shared strings part of 500,000 strings",
         [] {
             std::string sst = "<sst>";
             for (int i = 0; i < 500000; ++i)
                 sst += "<si><t>s" + std::to_string(i) + "</t></si>";
             sst += "</sst>";
             return workbookNamingOnePartManyTimes(200, "sharedStrings", sst);
         }},
        {"announce_65536_cols_5M_header_columns.qsdb",
         "a data base announcing 65,536 columns, holding 5,000,000 header-only ones (15 MB)",
         [] { return headerOnlyColumns(65536, 5000000, false); }},
        {"announce_65536_cols_5M_header_columns.qsp", "the same as a project",
         [] { return headerOnlyColumns(65536, 5000000, true); }},
        {"header_only_65536_columns.qsdb", "65,536 header-only columns, as many as announced",
         [] { return headerOnlyColumns(65536, 65536, false); }},
        {"first_line_17MiB.csv", "a first line of 17 MiB, then two lines of data",
         [] {
             std::string text(std::size_t{17} << 20, 'x');
             text += "\n1;2\n3;4\n";
             return text;
         }},
        {"fields_65537_every_line.csv", "three lines of 65,537 fields each",
         [] {
             std::string line;
             for (int i = 0; i < 65537; ++i)
                 line += i ? ";1" : "1";
             return line + "\n" + line + "\n" + line + "\n";
         }},
    };
}

// Writes one of them to path.
inline void write(const File& file, const std::string& path)
{
    const std::string bytes = file.bytes();
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace hostile
