// Reading and writing on several threads gives what one thread gives: every
// workbook fixture, hand-made worksheets that cannot be cut into pieces as
// they stand, a deflated worksheet unpacked in many reads, data base files
// saved and loaded, and text split into lines in blocks.
#include "io_workbook_support.h"

#include "core/parallel.h"
#include "io/datatable.h"
#include "io/loaders.h"
#include "io/textlines.h"
#include "io/workbook/workbook_reader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using io::DataTable;

namespace {

// Worker threads and the size of a worksheet's pieces, for one scope.
class ThreadsScope {
public:
    ThreadsScope(int threads, std::size_t pieceBytes = 0)
    {
        core::setWorkerThreads(threads);
        io::wb::setSheetPieceBytes(pieceBytes);
    }
    ~ThreadsScope()
    {
        core::setWorkerThreads(0);
        io::wb::setSheetPieceBytes(0);
    }
};

// What loading gave: the table as text (its counts and every cell that is
// not empty, by place; a cell of 1 KiB or more by its length and hash, as
// hostile tables share texts of megabytes among many cells), or the error.
std::string describe(const DataTable& t)
{
    std::string s = std::to_string(t.colCount()) + "x" + std::to_string(t.rowCount()) + "\n";
    for (int c = 0; c < t.storedColumns(); ++c)
        for (int r = 0; r < t.storedRows(c); ++r) {
            const std::string_view text = t.cell(c, r);
            if (text.empty())
                continue;
            s += std::to_string(c) + "," + std::to_string(r) + "\t";
            if (text.size() < 1024)
                s += text;
            else
                s += std::to_string(text.size()) + " bytes #" + std::to_string(std::hash<std::string_view>()(text));
            s += "\n";
        }
    return s;
}

std::string importWith(const QString& file, int threads, std::size_t pieceBytes = 0)
{
    ThreadsScope scope(threads, pieceBytes);
    try {
        DataTable t;
        io::ImportWorkbook(t, file);
        return describe(t);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

// A zip archive whose parts are deflated (zlib, raw deflate, as zip wants).
std::string makeDeflatedZip(const std::vector<std::pair<std::string, std::string>>& parts)
{
    std::vector<wbtest::ZipEntry> entries;
    for (const auto& part : parts) {
        const std::string& data = part.second;
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string packed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = static_cast<uInt>(packed.size());
        EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        packed.resize(z.total_out);
        deflateEnd(&z);
        entries.push_back({part.first, data, std::move(packed), 8});
    }
    return wbtest::zipOf(entries);
}

// The parts of an .xlsx made by makeXlsx, taken apart again (they are stored).
std::vector<std::pair<std::string, std::string>> storedParts(const std::string& zip)
{
    std::vector<std::pair<std::string, std::string>> parts;
    std::size_t at = 0;
    auto get16 = [&](std::size_t i) { return static_cast<unsigned char>(zip[i]) | static_cast<unsigned char>(zip[i + 1]) << 8; };
    auto get32 = [&](std::size_t i) { return static_cast<std::uint32_t>(get16(i)) | static_cast<std::uint32_t>(get16(i + 2)) << 16; };
    while (at + 30 <= zip.size() && get32(at) == 0x04034b50) {
        const std::size_t size = get32(at + 18), nameLength = get16(at + 26), extra = get16(at + 28);
        parts.emplace_back(zip.substr(at + 30, nameLength), zip.substr(at + 30 + nameLength + extra, size));
        at += 30 + nameLength + extra + size;
    }
    return parts;
}

class ParallelReading : public ::testing::Test {
protected:
    wbtest::LocaleScope locale_{QLocale::c()};
    QTemporaryDir dir_;
    QString write(const std::string& name, const std::string& bytes) const
    {
        const QString path = dir_.filePath(QString::fromStdString(name));
        testing_support::writeFile(path.toStdString(), bytes);
        return path;
    }
};

// Every workbook among the fixtures (the project's, other projects', the
// hostile ones) gives the same table, or the same error, on one thread and
// on four with pieces from 64 bytes (a piece a row) up.
TEST_F(ParallelReading, EveryWorkbookFixtureReadsTheSameOnOneThreadAndOnSeveral)
{
    std::size_t files = 0;
    for (const char* folder : {"workbooks", "thirdparty", "hostile"}) {
        const QDir dir(QString::fromStdString(testing_support::fixture(folder)));
        for (const QString& name : dir.entryList({"*.xlsx", "*.ods", "*.xls"}, QDir::Files, QDir::Name)) {
            const QString file = dir.filePath(name);
            const std::string one = importWith(file, 1);
            for (const std::size_t piece : {std::size_t{64}, std::size_t{1000}, std::size_t{0}})
                ASSERT_EQ(importWith(file, 4, piece), one) << name.toStdString() << ", pieces of " << piece;
            ++files;
        }
    }
    EXPECT_GT(files, 60u);
}

// A worksheet of some 3 MB, deflated: read in one go it is unpacked in reads
// of a megabyte, and in pieces of 4 KiB in some 800 reads, whose ends fall
// inside cells, numbers and shared-string indexes; both give the cells the
// sheet holds, as does the same package stored.
TEST_F(ParallelReading, ADeflatedSheetUnpackedInManyReadsReadsTheSame)
{
    std::string strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    std::vector<std::string> texts;
    for (int i = 0; i < 37; ++i) {
        texts.push_back("shared " + std::string(static_cast<std::size_t>(i * 3 % 23), 'a' + static_cast<char>(i % 26)));
        strings += "<si><t>" + texts.back() + "</t></si>";
    }
    strings += "</sst>";
    std::string sheet = "<sheetData>";
    const int rows = 30000;
    auto number = [](int r) { return std::to_string(static_cast<long long>(r) * 7919 % 1000003 * (r % 7 + 1)); };
    auto inlineText = [](int r) { return "t" + std::string(static_cast<std::size_t>(r % 41), 'x') + std::to_string(r); };
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + number(r) + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>"
               + std::to_string(r % 37) + "</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>" + inlineText(r)
               + "&amp;</t></is></c></row>";
    }
    sheet += "</sheetData>";
    wbtest::XlsxParts p;
    p.sheets = {{"Big", sheet}};
    p.sharedStrings = strings;
    const std::string stored = wbtest::makeXlsx(p);
    const std::string deflated = makeDeflatedZip(storedParts(stored));
    ASSERT_LT(deflated.size(), stored.size() / 4);
    const QString storedFile = write("stored.xlsx", stored);
    const QString deflatedFile = write("deflated.xlsx", deflated);

    const std::string one = importWith(deflatedFile, 1);
    ASSERT_EQ(one.rfind("error", 0), std::string::npos) << one;
    {
        DataTable t;
        ThreadsScope scope(4, 4096);
        io::ImportWorkbook(t, deflatedFile);
        ASSERT_EQ(t.rowCount(), rows + 2);
        for (int r = 1; r <= rows; ++r) {
            ASSERT_EQ(t.cell(0, r - 1), number(r)) << r;
            ASSERT_EQ(t.cell(1, r - 1), texts[static_cast<std::size_t>(r % 37)]) << r;
            ASSERT_EQ(t.cell(2, r - 1), inlineText(r) + "&") << r;
        }
        EXPECT_EQ(describe(t), one);
    }
    EXPECT_EQ(importWith(storedFile, 1), one);
    for (const std::size_t piece : {std::size_t{700}, std::size_t{65536}, std::size_t{0}}) {
        const std::size_t before = io::wb::sheetsReadInPieces();
        EXPECT_EQ(importWith(deflatedFile, 4, piece), one) << piece;
        EXPECT_EQ(io::wb::sheetsReadInPieces() - before, 1u) << piece;
    }

    // A changed check sum is found however the part is read.
    std::string damaged = deflated;
    const std::size_t central = damaged.rfind(std::string("xl/worksheets/sheet1.xml"));
    ASSERT_NE(central, std::string::npos);
    damaged[central - 46 + 16] ^= 0x01;  // the directory's check sum
    const std::size_t local = damaged.find(std::string("xl/worksheets/sheet1.xml"));
    damaged[local - 30 + 14] ^= 0x01;
    const QString damagedFile = write("damaged.xlsx", damaged);
    const std::string failed = importWith(damagedFile, 1);
    EXPECT_NE(failed.find("fails its check sum"), std::string::npos) << failed;
    const std::size_t before = io::wb::sheetsReadInPieces();
    EXPECT_EQ(importWith(damagedFile, 4, 4096), failed);
    EXPECT_EQ(io::wb::sheetsReadInPieces(), before) << "read again in one go";
}

// Sheets whose pieces cannot be read on their own as they stand: a row or a
// cell without its reference, "</row>" inside character data, a comment or
// an attribute, rows of a prefixed name, damage in a later piece. Each reads
// as on one thread, with pieces of every size.
TEST_F(ParallelReading, SheetsThatCannotBeCutAsTheyStandReadAsOnOneThread)
{
    auto repeat = [](int count, const auto& row) {
        std::string s;
        for (int r = 1; r <= count; ++r)
            s += row(r);
        return s;
    };
    auto cell = [](int r, const std::string& extra = "") {
        const std::string n = std::to_string(r);
        return "<row r=\"" + n + "\"><c r=\"A" + n + "\"" + extra + "><v>" + n + "</v></c></row>";
    };
    // Whether the sheet is read in pieces; "either" where that depends on
    // where the cuts fall.
    enum class Pieces { No, Yes, Either };
    struct Case {
        const char* what;
        std::string sheet;
        const char* expectedPart;  // in the one-thread result
        Pieces inPieces;           // read in pieces, not again in one go
    };
    const std::vector<Case> cases = {
        {"rows without references",
         "<sheetData>" + repeat(400, [](int r) { return "<row><c><v>" + std::to_string(r) + "</v></c><c><v>2</v></c></row>"; })
             + "</sheetData>",
         "1,399\t2\n", Pieces::No},
        {"cells without references",
         "<sheetData>" + repeat(400, [](int r) { return "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) + "</v></c></row>"; })
             + "</sheetData>",
         "0,399\t400\n", Pieces::Yes},
        {"</row> inside character data",
         "<sheetData>" + repeat(200, [&](int r) { return cell(r); })
             + "<row r=\"201\"><c r=\"A201\" t=\"inlineStr\"><is><t><![CDATA[a</row>b" + std::string(3000, 'c')
             + "]]></t></is></c></row>" + repeat(200, [&](int r) { return cell(r + 201); }) + "</sheetData>",
         "0,200\t3008 bytes", Pieces::Either},
        {"</row> inside a comment",
         "<sheetData>" + repeat(200, [&](int r) { return cell(r); }) + "<!-- </row>" + std::string(3000, '-')
             + " </row> -->" + repeat(200, [&](int r) { return cell(r + 200); }) + "</sheetData>",
         "0,399\t400\n", Pieces::Either},
        {"</row> inside an attribute",
         "<sheetData>" + repeat(300, [&](int r) { return cell(r, r == 150 ? " x=\"</row></row>\"" : ""); }) + "</sheetData>",
         "0,299\t300\n", Pieces::Either},
        {"rows of a prefixed name",
         "<x:sheetData xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
             + repeat(400, [](int r) {
                   const std::string n = std::to_string(r);
                   return "<x:row r=\"" + n + "\"><x:c r=\"B" + n + "\"><x:v>" + n + "</x:v></x:c></x:row>";
               })
             + "</x:sheetData>",
         "1,399\t400\n", Pieces::Yes},
        {"a dimension after the sheet data",
         "<sheetData>" + repeat(300, [&](int r) { return cell(r); }) + "</sheetData><dimension ref=\"A1:A900000\"/>",
         "0,299\t300\n", Pieces::No},
        {"an end tag that closes no open element in a later piece",
         "<sheetData>" + repeat(300, [&](int r) { return cell(r) + (r == 250 ? "</c>" : ""); }) + "</sheetData>",
         "error: ", Pieces::No},
        {"elements nested too deep in a later piece",
         "<sheetData>" + repeat(300, [&](int r) { return cell(r); }) + "<row r=\"301\">" + repeat(260, [](int) { return std::string("<q>"); })
             + repeat(260, [](int) { return std::string("</q>"); }) + "</row></sheetData>",
         "error: ", Pieces::No},
        {"a sheet that ends too early",
         "<sheetData>" + repeat(300, [&](int r) { return cell(r); }), "error: ", Pieces::No},
    };
    for (const Case& c : cases) {
        wbtest::XlsxParts p;
        p.sheets = {{"Sheet", c.sheet}};
        std::vector<std::pair<std::string, std::string>> parts = storedParts(wbtest::makeXlsx(p));
        if (std::string(c.what) == "a sheet that ends too early")
            for (auto& [name, data] : parts)
                if (name == "xl/worksheets/sheet1.xml")
                    data.erase(data.find("</worksheet>"));  // makeXlsx closes the worksheet
        const std::string zip = wbtest::makeZip(parts);
        const QString file = write("cut.xlsx", zip);
        const std::string one = importWith(file, 1);
        EXPECT_NE(one.find(c.expectedPart), std::string::npos) << c.what << ":\n" << one.substr(0, 300);
        for (const std::size_t piece : {std::size_t{64}, std::size_t{500}, std::size_t{3000}}) {
            const std::size_t before = io::wb::sheetsReadInPieces();
            EXPECT_EQ(importWith(file, 4, piece), one) << c.what << ", pieces of " << piece;
            if (c.inPieces != Pieces::Either)
                EXPECT_EQ(io::wb::sheetsReadInPieces() - before, c.inPieces == Pieces::Yes ? 1u : 0u)
                    << c.what << ", pieces of " << piece;
        }
    }
}

// The content of an .ods cut between table rows: its pieces are parsed on
// worker threads while each begins between two rows of the first table, and
// read in order on one thread from where one does not (the first table
// ends, a row holds a table of its own, a cut falls inside a comment or an
// attribute). Each gives the table, the sheets' names or the error of one
// thread, with pieces of every size; the content that can be cut is read in
// pieces, the damaged one in one go.
TEST_F(ParallelReading, OdsContentReadsAsOnOneThread)
{
    auto repeat = [](int count, const auto& row) {
        std::string s;
        for (int r = 1; r <= count; ++r)
            s += row(r);
        return s;
    };
    auto cells = [](int r, const std::string& prefix = "table") {
        const std::string n = std::to_string(r);
        return "<" + prefix + ":table-row><" + prefix + ":table-cell office:value-type=\"float\" office:value=\"" + n +
               "\"><text:p>" + n + "</text:p></" + prefix + ":table-cell><" + prefix +
               ":table-cell office:value-type=\"string\"><text:p>row " + n + "</text:p></" + prefix + ":table-cell></" +
               prefix + ":table-row>";
    };
    auto table = [](const std::string& name, const std::string& rows) {
        return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
    };
    enum class Pieces { No, Yes, Either };
    struct Case {
        const char* what;
        std::string spreadsheet;
        const char* expectedPart;  // in the one-thread result
        Pieces inPieces;           // read in pieces, not again in one go
    };
    const std::string longText(70, 'L');
    const std::vector<Case> cases = {
        {"rows, repeated rows and cells, long texts shared", table("One", repeat(300, [&](int r) {
             return "<table:table-row" + std::string(r % 7 == 0 ? " table:number-rows-repeated=\"3\"" : "") +
                    "><table:table-cell table:number-columns-repeated=\"2\" office:value-type=\"string\"><text:p>" +
                    (r % 5 ? std::to_string(r) : longText) + "</text:p></table:table-cell><table:table-cell/>"
                    "<table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(r) +
                    ".5\"><text:p>x</text:p></table:table-cell></table:table-row>";
         })),
         "3,383\t300.5\n", Pieces::Yes},
        {"two sheets: the second's rows are not read",
         table("First", repeat(250, [&](int r) { return cells(r); })) +
             table("Second", repeat(250, [&](int r) { return cells(1000 + r); })),
         "0,249\t250\n", Pieces::Yes},
        {"a table inside a cell",
         table("Outer", repeat(150, [&](int r) { return cells(r); }) +
                            "<table:table-row><table:table-cell><table:table table:name=\"Inner\">" +
                            repeat(40, [&](int r) { return cells(500 + r); }) +
                            "</table:table><text:p>outer</text:p></table:table-cell></table:table-row>" +
                            repeat(150, [&](int r) { return cells(200 + r); })),
         "0,150\touter\n", Pieces::Either},
        {"</table:table-row> inside a comment",
         table("C", repeat(150, [&](int r) { return cells(r); }) + "<!-- </table:table-row>" + std::string(2000, '-') +
                        " </table:table-row> -->" + repeat(150, [&](int r) { return cells(300 + r); })),
         "0,299\t450\n", Pieces::Either},
        {"</table:table-row> inside an attribute",
         table("A", repeat(300, [&](int r) {
             return r == 140 ? "<table:table-row table:style-name=\"</table:table-row>\"/>" : cells(r);
         })),
         "0,299\t300\n", Pieces::Either},
        {"a cell's annotation with paragraphs",
         table("N", repeat(300, [&](int r) {
             return "<table:table-row><table:table-cell office:value-type=\"string\"><office:annotation><text:p>note " +
                    std::to_string(r) + "</text:p></office:annotation><text:p>v" + std::to_string(r) +
                    "</text:p></table:table-cell></table:table-row>";
         })),
         "0,299\tv300\n", Pieces::Yes},
        {"the first table after many bytes of other elements",
         repeat(200, [](int r) { return "<table:named-expressions name=\"n" + std::to_string(r) + "\"/>"; }) +
             table("Late", repeat(300, [&](int r) { return cells(r); })),
         "1,299\trow 300\n", Pieces::Either},
        {"rows of another prefix",
         "<t:table xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" t:name=\"P\">" +
             repeat(300, [&](int r) { return cells(r, "t"); }) + "</t:table>",
         "0,299\t300\n", Pieces::Yes},
        {"an end tag that closes no open element in a later piece",
         table("E", repeat(300, [&](int r) { return cells(r) + (r == 250 ? "</text:p>" : ""); })), "error: ", Pieces::No},
        {"a document that ends too early", table("T", repeat(300, [&](int r) { return cells(r); })), "error: ",
         Pieces::No},
    };
    for (const Case& c : cases) {
        std::string ods = wbtest::makeOds(c.spreadsheet);
        std::vector<std::pair<std::string, std::string>> parts = storedParts(ods);
        for (auto& [name, data] : parts)
            if (name == "content.xml" && std::string(c.what) == "a document that ends too early")
                data.erase(data.find("</office:spreadsheet>"));
        const QString file = write("cut.ods", makeDeflatedZip(parts));
        const std::string one = importWith(file, 1);
        EXPECT_NE(one.find(c.expectedPart), std::string::npos) << c.what << ":\n" << one.substr(0, 300);
        std::vector<std::string> names;
        {
            ThreadsScope scope(1);
            const io::wb::CellFormatter format;
            io::wb::SheetBuilder sheet;
            try {
                names = io::wb::readOds(file.toStdString(), &sheet, format);
            } catch (const std::exception&) {
            }
        }
        for (const std::size_t piece : {std::size_t{64}, std::size_t{500}, std::size_t{3000}}) {
            const std::size_t before = io::wb::sheetsReadInPieces();
            EXPECT_EQ(importWith(file, 4, piece), one) << c.what << ", pieces of " << piece;
            if (c.inPieces != Pieces::Either)
                EXPECT_EQ(io::wb::sheetsReadInPieces() - before, c.inPieces == Pieces::Yes ? 1u : 0u)
                    << c.what << ", pieces of " << piece;
            ThreadsScope scope(4, piece);
            const io::wb::CellFormatter format;
            io::wb::SheetBuilder sheet;
            std::vector<std::string> got;
            try {
                got = io::wb::readOds(file.toStdString(), &sheet, format);
            } catch (const std::exception&) {
            }
            EXPECT_EQ(got, names) << c.what << ", pieces of " << piece;
        }
    }
}

// --- data base files ----------------------------------------------------------

std::string readBytes(const QString& file) { return testing_support::readFile(file.toStdString()); }

// A table of several blocks of rows: numbers with points and spaces, empty
// cells inside columns, line breaks inside cells, texts beyond ASCII, a text
// many cells share, and optionally a cell too long for the blocks.
DataTable mixedTable(bool longCell)
{
    DataTable t;
    const int rows = 150000;
    t.setColCount(5);
    t.setRowCount(rows);
    t.setCell(0, 0, "x");
    t.setCell(1, 0, "значение");
    t.setCell(2, 0, "line\r\nbreak");
    t.setCell(3, 0, "shared");
    const DataTable::SharedText shared = t.shareText(std::string(100, 's'));
    for (int r = 1; r < rows; ++r) {
        t.setCell(0, r, std::to_string(r) + ".5");
        if (r % 1000 != 0)
            t.setCell(1, r, " " + std::to_string(r * 3) + " ");
        if (r < 70000)
            t.setCell(2, r, r % 3 ? std::to_string(r) : "a\nb");
        if (r % 2)
            t.setSharedCell(3, r, shared);
    }
    t.setCell(4, 5, longCell ? std::string(70000, '7') : "7");
    return t;
}

TEST(ParallelDataBase, SavesTheSameBytesAndLoadsTheSameTableOnOneThreadAndOnSeveral)
{
    QTemporaryDir dir;
    for (const bool longCell : {false, true}) {
        const DataTable table = mixedTable(longCell);
        const QString one = dir.filePath("one.qsdb"), several = dir.filePath("several.qsdb");
        {
            ThreadsScope scope(1);
            io::SaveDataBaseFile(table, one);
        }
        {
            ThreadsScope scope(4);
            io::SaveDataBaseFile(table, several);
        }
        const std::string bytes = readBytes(one);
        ASSERT_EQ(readBytes(several), bytes) << "long cell " << longCell;
        ASSERT_GT(bytes.size(), std::size_t{2} << 20);
        DataTable a, b;
        {
            ThreadsScope scope(1);
            io::LoadDataBaseFile(a, one);
        }
        {
            ThreadsScope scope(4);
            io::LoadDataBaseFile(b, one);
        }
        EXPECT_EQ(describe(b), describe(a));
        EXPECT_EQ(b.storedColumns(), a.storedColumns());
        EXPECT_EQ(b.cell(1, 0), "значение");
        EXPECT_EQ(b.cell(0, 149999), "149999,5");
    }
}

// Lines that start columns where the file says: an empty line, a header as
// the first line or not, a column that is all empty lines, numbers before
// any header; on one thread and on several.
TEST(ParallelDataBase, LoadsColumnsAsOneThreadDoes)
{
    QTemporaryDir dir;
    std::string numbers;
    for (int i = 0; i < 100000; ++i)
        numbers += std::to_string(i) + ",5\r\n";
    const std::vector<std::string> files = {
        "3\r\n9\r\n" + numbers + "h\r\n" + numbers + "\r\n\r\n\r\n",
        "3\r\n9\r\nfirst\r\n" + numbers + "\r\n" + numbers + "last\r\n",
        "2\r\n9\r\n\r\n\r\n" + numbers + "x\n1\r2\n",
    };
    for (std::size_t k = 0; k < files.size(); ++k) {
        const QString file = dir.filePath("t.qsdb");
        testing_support::writeFile(file.toStdString(), files[k]);
        DataTable a, b;
        {
            ThreadsScope scope(1);
            io::LoadDataBaseFile(a, file);
        }
        {
            ThreadsScope scope(4);
            io::LoadDataBaseFile(b, file);
        }
        EXPECT_EQ(describe(b), describe(a)) << k;
        EXPECT_EQ(b.storedColumns(), a.storedColumns()) << k;
        for (int c = 0; c < a.storedColumns(); ++c)
            EXPECT_EQ(b.storedRows(c), a.storedRows(c)) << k << " column " << c;
    }
}

// Text split into lines in blocks of a few MB: every kind of line end, also
// right at the blocks' edges, gives the lines a plain split gives; a line too
// long for a cell in a later block is named by its number.
TEST(ParallelLines, SplitAsOneBlockDoes)
{
    std::string text;
    const char* ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\n"};
    for (int i = 0; text.size() < (std::size_t{13} << 20); ++i)
        text += std::string(static_cast<std::size_t>(i % 97), 'a' + static_cast<char>(i % 26)) + ends[i % 5];
    text += "last";
    // The plain split: a line ends at CR LF, CR or LF.
    std::vector<std::string> expected;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = text.size();
        expected.push_back(text.substr(i, end - i));
        if (end == text.size())
            break;
        i = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    }
    for (const int threads : {1, 4}) {
        ThreadsScope scope(threads);
        const io::TextLines lines = io::TextLines::fromBytes(text);
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            ASSERT_EQ(lines[k], expected[k]) << k;
    }
    std::string overlong = std::string(5 << 20, '1') + "\n" + std::string(5 << 20, '2') + "\n2\n" +
                           std::string(std::size_t{17} << 20, 'x') + "\n";
    try {
        ThreadsScope scope(4);
        io::TextLines::fromBytes(overlong, "long.txt");
        ADD_FAILURE() << "a line of 17 MiB was read";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "long.txt: line 4 is longer than 16 MiB");
    }
}

}  // namespace
