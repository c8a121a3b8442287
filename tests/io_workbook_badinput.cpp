// Damaged workbooks: every fixture cut short at many lengths, bytes changed
// at random, and random bytes under workbook names. ImportWorkbook either
// reads the file or raises IoError; nothing else escapes and nothing crashes.
#include "io_workbook_support.h"
#include "io/loaders.h"
#include "io/workbook/workbook_reader.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using io::DataTable;
using io::ImportWorkbook;
using testing_support::readFile;
using testing_support::writeFile;

enum class Outcome { Loaded, Refused };

// Loads a file; any exception but IoError fails the test.
Outcome tryLoad(const QString& file, DataTable& t)
{
    try {
        ImportWorkbook(t, file);
        return Outcome::Loaded;
    } catch (const io::IoError& e) {
        EXPECT_NE(std::string(e.what()).find(QFileInfo(file).fileName().toStdString()), std::string::npos)
            << e.what();
        return Outcome::Refused;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an IoError: " << e.what();
    } catch (...) {
        ADD_FAILURE() << "not an exception of the standard library";
    }
    return Outcome::Refused;
}

bool sameTable(const DataTable& a, const DataTable& b)
{
    if (a.colCount() != b.colCount() || a.rowCount() != b.rowCount())
        return false;
    for (int c = 0; c < a.colCount(); ++c)
        for (int r = 0; r < a.rowCount(); ++r)
            if (a.cell(c, r) != b.cell(c, r))
                return false;
    return true;
}

class DamagedWorkbooks : public ::testing::Test {
protected:
    wbtest::LocaleScope locale_{QLocale::c()};
    QTemporaryDir dir_;

    QString write(const std::string& name, const std::string& bytes) const
    {
        const QString file = dir_.filePath(QString::fromStdString(name));
        writeFile(file.toStdString(), bytes);
        return file;
    }
};

// A cut-off file is refused; only where the part cut off was unused by any
// stream (trailing free sectors of a compound file) may it read, and then
// exactly as the whole file does. A zip archive keeps its directory at the
// end, so every cut-off package is refused.
TEST_F(DamagedWorkbooks, TruncatedFixturesAreRefused)
{
    for (const std::string& name : wbtest::fixtureNames()) {
        const std::string bytes = readFile(wbtest::fixture(name));
        DataTable whole;
        ASSERT_EQ(tryLoad(QString::fromStdString(wbtest::fixture(name)), whole), Outcome::Loaded) << name;
        const std::size_t n = bytes.size();
        std::set<std::size_t> cuts = {0, 1, 4, 7, 8, 30, 64, 511, 512, 513, 1024, 2048, 4096,
                                      n / 8, n / 4, n / 3, n / 2, 2 * n / 3, 3 * n / 4, 7 * n / 8};
        for (std::size_t back : {1, 2, 21, 22, 23, 100, 511, 512, 513, 4096})
            if (back < n)
                cuts.insert(n - back);
        const bool zip = name.back() == 'x';
        int refused = 0;
        for (std::size_t cut : cuts) {
            if (cut >= n)
                continue;
            const QString file = write("cut_" + name, bytes.substr(0, cut));
            DataTable t;
            if (tryLoad(file, t) == Outcome::Refused) {
                ++refused;
                continue;
            }
            EXPECT_FALSE(zip) << name << " cut at " << cut << " loaded";
            EXPECT_TRUE(sameTable(t, whole)) << name << " cut at " << cut << " loaded something else";
        }
        EXPECT_GE(refused, static_cast<int>(cuts.size()) / 2) << name;
    }
}

TEST_F(DamagedWorkbooks, ChangedBytesAreReadOrRefused)
{
    std::mt19937 random(2024);
    int loaded = 0, refused = 0;
    for (const std::string& name : wbtest::fixtureNames()) {
        const std::string bytes = readFile(wbtest::fixture(name));
        if (bytes.size() > 100000)
            continue;
        std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
        std::uniform_int_distribution<int> count(1, 8), value(0, 255);
        for (int i = 0; i < 150; ++i) {
            std::string changed = bytes;
            for (int k = count(random); k > 0; --k)
                changed[at(random)] = static_cast<char>(value(random));
            DataTable t;
            (tryLoad(write("changed_" + name, changed), t) == Outcome::Loaded ? loaded : refused)++;
        }
    }
    EXPECT_GT(loaded + refused, 0);
}

// Our own writer's compound file and record layout, changed at random.
TEST_F(DamagedWorkbooks, ChangedExportsAreReadOrRefused)
{
    DataTable grid;
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 5; ++c)
            grid.setCell(c, r, "Ячейка " + std::to_string(r * 5 + c));
    std::mt19937 random(99);
    for (const char* name : {"export.xls", "export.xlsx"}) {
        const QString file = write(name, "");
        io::ExportWorkbook(grid, file);
        const std::string bytes = readFile(file.toStdString());
        std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
        for (int i = 0; i < 200; ++i) {
            std::string changed = bytes;
            for (int k = 0; k < 4; ++k)
                changed[at(random)] = static_cast<char>(random());
            DataTable t;
            tryLoad(write(std::string("changed_") + name, changed), t);
        }
    }
}

TEST_F(DamagedWorkbooks, RandomBytesUnderWorkbookNamesAreRefused)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(0, 6000);
    const std::string heads[] = {"", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "PK\x03\x04", "PK\x05\x06"};
    int files = 0;
    for (const char* ext : {".xls", ".xlsx", ".ods"}) {
        for (const std::string& head : heads) {
            for (int i = 0; i < 25; ++i) {
                std::string bytes = head;
                for (int k = length(random); k > 0; --k)
                    bytes.push_back(static_cast<char>(random()));
                DataTable t;
                EXPECT_EQ(tryLoad(write(std::string("random") + ext, bytes), t), Outcome::Refused);
                ++files;
            }
        }
    }
    EXPECT_EQ(files, 300);
}

// A compound file whose header is right but whose tables point anywhere.
TEST_F(DamagedWorkbooks, CompoundFileWithWildSectorNumbersIsRefused)
{
    const std::string good = wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook({}, {}) + std::string(5000, '\0'));
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) {
        std::string bytes = good;
        // header fields: allocation table count and sectors, directory,
        // small-sector table, extension chain (offsets 44 to 80).
        const std::size_t at = 44 + static_cast<std::size_t>(random() % 36);
        bytes[at] = static_cast<char>(random());
        DataTable t;
        tryLoad(write("wild.xls", bytes), t);
    }
}


// A string of the shared string table whose characters go on after an empty
// CONTINUE record: the option byte of the next record applies, and a string
// longer than the records that hold it is refused, never read past their end.
TEST_F(DamagedWorkbooks, SharedStringAfterAnEmptyContinueRecord)
{
    auto workbook = [](unsigned characters) {
        std::string sst;
        wbtest::put32(sst, 1);
        wbtest::put32(sst, 1);
        wbtest::put16(sst, characters);
        sst.push_back(0);
        sst += "abc";
        std::string more;
        more.push_back(1);
        for (char16_t c : std::u16string(u"ЖЗИ"))
            wbtest::put16(more, c);
        std::string label;
        wbtest::put16(label, 0);
        wbtest::put16(label, 0);
        wbtest::put16(label, 0);
        wbtest::put32(label, 0);
        const std::string globals = wbtest::record(0x00FC, sst) + wbtest::record(0x003C, {})
                                  + wbtest::record(0x003C, more);
        return wbtest::compoundFile(u"Workbook", wbtest::biffWorkbook(globals, wbtest::record(0x00FD, label)));
    };
    DataTable t;
    ASSERT_EQ(tryLoad(write("empty_continue.xls", workbook(6)), t), Outcome::Loaded);
    EXPECT_EQ(t.cell(0, 0), "abcЖЗИ");
    for (unsigned characters : {7u, 200u, 4000u}) {
        DataTable u;
        EXPECT_EQ(tryLoad(write("empty_continue_long.xls", workbook(characters)), u), Outcome::Refused)
            << characters;
    }
}

// .ods values out of every range: a duration of more seconds than a clock
// can count shows the cell's own text, and cells repeated past the last
// column of a row, however many, never come round to the first columns again.
TEST_F(DamagedWorkbooks, OdsDurationsAndRepeatsBeyondTheSheet)
{
    std::string row = "<table:table-row>"
                      "<table:table-cell office:value-type=\"string\"><text:p>a</text:p></table:table-cell>"
                      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT99999999999999999999H\">"
                      "<text:p>forever</text:p></table:table-cell>";
    // 2^18 cells of 2^14 columns: 2^32 columns, which an int would wrap to 0.
    for (int i = 0; i < (1 << 18); ++i)
        row += "<table:table-cell table:number-columns-repeated=\"16384\"/>";
    row += "<table:table-cell office:value-type=\"string\"><text:p>x</text:p></table:table-cell></table:table-row>";
    DataTable t;
    ASSERT_EQ(tryLoad(write("beyond.ods", wbtest::makeOds("<table:table table:name=\"A\">" + row + "</table:table>")), t),
              Outcome::Loaded);
    EXPECT_EQ(t.colCount(), 2);
    EXPECT_EQ(t.cell(0, 0), "a");
    EXPECT_EQ(t.cell(1, 0), "forever");
    EXPECT_EQ(t.cell(2, 0), "");
}

// Worksheet entries of an .xls whose records are no worksheet's (a chart's
// header, no header, an offset past the stream): the sheets listed are those
// reading can open, the first of them the sheet read; a workbook of such
// entries alone is refused with the first one's name.
TEST_F(DamagedWorkbooks, XlsWorksheetEntriesThatCannotBeReadAreNeitherListedNorRead)
{
    auto entry = [](std::uint32_t offset, const std::string& name) {
        std::string d;
        wbtest::put32(d, offset);
        d.push_back(0);
        d.push_back(0);  // a worksheet, by the entry
        d.push_back(static_cast<char>(name.size()));
        d.push_back(0);
        return wbtest::record(0x0085, d + name);
    };
    auto text = [](unsigned row, const std::string& s) {
        std::string d;
        wbtest::put16(d, row);
        wbtest::put16(d, 0);
        wbtest::put16(d, 0);
        wbtest::put16(d, static_cast<unsigned>(s.size()));
        d.push_back(0);
        return wbtest::record(0x0204, d + s);
    };
    const std::string chart = wbtest::bof(0x0600, 0x0020) + text(0, "chart") + wbtest::eof();
    const std::string headless = wbtest::record(0x0204, std::string(9, '\0')) + wbtest::eof();
    auto worksheet = [&](const std::string& s) { return wbtest::bof(0x0600, 0x0010) + text(0, s) + wbtest::eof(); };
    // The stream: the globals, then the substreams in the order given; an
    // empty substream makes an entry that points past the end.
    auto workbook = [&](const std::vector<std::pair<std::string, std::string>>& sheets) {
        std::size_t at = wbtest::bof(0x0600, 0x0005).size() + wbtest::eof().size();
        for (const auto& [name, records] : sheets)
            at += entry(0, name).size();
        std::string globals = wbtest::bof(0x0600, 0x0005);
        std::string body;
        for (const auto& [name, records] : sheets) {
            globals += entry(records.empty() ? 0x7FFFFFFF : static_cast<std::uint32_t>(at + body.size()), name);
            body += records;
        }
        return wbtest::compoundFile(u"Workbook", globals + wbtest::eof() + body);
    };

    struct Case {
        const char* file;
        std::vector<std::pair<std::string, std::string>> sheets;
        std::vector<std::string> listed;
        const char* first;  // the first cell of the sheet read
    };
    const Case cases[] = {
        {"chart_first.xls", {{"Graph", chart}, {"Data", worksheet("data")}, {"More", worksheet("more")}},
         {"Data", "More"}, "data"},
        {"chart_after.xls", {{"Data", worksheet("data")}, {"Graph", chart}}, {"Data"}, "data"},
        {"headless_first.xls", {{"Lost", headless}, {"Data", worksheet("data")}}, {"Data"}, "data"},
        {"outside_between.xls", {{"Data", worksheet("data")}, {"Gone", ""}, {"More", worksheet("more")}},
         {"Data", "More"}, "data"},
    };
    for (const Case& c : cases) {
        const QString file = write(c.file, workbook(c.sheets));
        EXPECT_EQ(io::wb::workbookSheetNames(file), c.listed) << c.file;
        DataTable t;
        ASSERT_EQ(tryLoad(file, t), Outcome::Loaded) << c.file;
        EXPECT_EQ(t.cell(0, 0), c.first) << c.file;
    }

    struct Refused {
        const char* file;
        std::vector<std::pair<std::string, std::string>> sheets;
        const char* reason;
    };
    const Refused refused[] = {
        {"only_chart.xls", {{"Graph", chart}}, "the workbook holds no worksheet"},
        {"only_outside.xls", {{"Graph", chart}, {"Gone", ""}},
         "the file is damaged (the sheet \"Gone\" lies outside the workbook stream)"},
        {"only_headless.xls", {{"Lost", headless}, {"Gone", ""}},
         "the file is damaged (the sheet \"Lost\" has no header)"},
    };
    for (const Refused& c : refused) {
        const QString file = write(c.file, workbook(c.sheets));
        EXPECT_TRUE(io::wb::workbookSheetNames(file).empty()) << c.file;
        DataTable t;
        try {
            ImportWorkbook(t, file);
            ADD_FAILURE() << c.file << " was read";
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
