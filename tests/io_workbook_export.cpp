// ExportWorkbook: .xls (our BIFF8 writer) and .xlsx (libxlsxwriter) files
// read back the grid exactly, by our reader and by FreeXL; the sheet's name
// and size; the limits of the formats; and writes that fail leave the old
// file whole.
#include "io_workbook_support.h"
#include "io/loaders.h"
#include "io/workbook/workbook_cells.h"
#include "io/workbook/workbook_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "io/workbook/zip_package.h"

#include <freexl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace {

using io::DataTable;
using io::ExportWorkbook;
using io::ImportWorkbook;
using testing_support::readFile;
using testing_support::writeFile;

const char* kSheet = "Код 503";

// A grid as ImportWorkbook leaves one: texts of every kind, empty cells
// inside, and two empty rows at the bottom.
DataTable sampleGrid()
{
    DataTable g;
    g.setColCount(4);
    g.setRowCount(9);
    const char* cells[7][4] = {
        {"Время", "Значение", "", "note"},
        {"0", "1.5", "", " leading and trailing "},
        {"1", "-2,25", "x", "line\r\nbreak\tand tab"},
        {"2", "1e-05", "", "Ёжик в тумане"},
        {"", "", "", ""},
        {"4", "3.14159265358979", "y", "&<>\"' and _x000D_ as text"},
        {"5", "TRUE", "", "ةةلك 中文 😀"},
    };
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 4; ++c)
            g.setCell(c, r, cells[r][c]);
    return g;
}

::testing::AssertionResult sameGrid(const DataTable& a, const DataTable& b)
{
    if (a.colCount() != b.colCount() || a.rowCount() != b.rowCount())
        return ::testing::AssertionFailure() << a.colCount() << " x " << a.rowCount() << " instead of "
                                             << b.colCount() << " x " << b.rowCount();
    for (int c = 0; c < a.colCount(); ++c)
        for (int r = 0; r < a.rowCount(); ++r)
            if (a.cell(c, r) != b.cell(c, r))
                return ::testing::AssertionFailure() << io::wb::cellName(c, r) << ": \"" << a.cell(c, r)
                                                     << "\" instead of \"" << b.cell(c, r) << "\"";
    return ::testing::AssertionSuccess();
}

// The first sheet of an .xls as FreeXL reads it: name, size and texts.
struct FreeXlSheet {
    std::string name;
    DataTable cells;
};

FreeXlSheet readWithFreeXl(const QString& file)
{
    FreeXlSheet sheet;
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(file).constData(), &handle) != FREEXL_OK) {
        ADD_FAILURE() << "FreeXL cannot open " << file.toStdString();
        return sheet;
    }
    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short cols = 0;
    EXPECT_EQ(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    sheet.name = name ? name : "";
    EXPECT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    EXPECT_EQ(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
    sheet.cells.setColCount(cols);
    sheet.cells.setRowCount(static_cast<int>(rows));
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) {
                ADD_FAILURE() << "FreeXL cannot read " << io::wb::cellName(c, static_cast<int>(r));
                continue;
            }
            if (v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_TEXT)
                sheet.cells.setCell(c, static_cast<int>(r), v.value.text_value);
            else
                EXPECT_EQ(v.type, FREEXL_CELL_NULL) << io::wb::cellName(c, static_cast<int>(r));
        }
    }
    freexl_close(handle);
    return sheet;
}

class WorkbookExport : public ::testing::Test {
protected:
    wbtest::LocaleScope locale_{QLocale::c()};
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }
    static DataTable load(const QString& file)
    {
        DataTable t;
        ImportWorkbook(t, file);
        return t;
    }
};

// The cells of the first worksheet of an .xlsx as written: by name ("B2"),
// "n:" and the stored number for a number cell, "t" for a text.
std::map<std::string, std::string> xlsxCellKinds(const QString& file)
{
    std::map<std::string, std::string> kinds;
    const io::wb::ZipPackage zip(QFile::encodeName(file).toStdString());
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(zip.read("xl/worksheets/sheet1.xml", bytes));
    const std::string xml(bytes.begin(), bytes.end());
    const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*?)(/>|>(.*?)</c>))re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[2], body = (*it)[4];
        if (body.empty())
            continue;  // a blank cell
        if (attributes.find("t=\"") != std::string::npos && attributes.find("t=\"n\"") == std::string::npos) {
            kinds[(*it)[1]] = "t";
        } else {
            const std::smatch v = [&] {
                std::smatch m;
                std::regex_search(body, m, std::regex("<v>([^<]*)</v>"));
                return m;
            }();
            kinds[(*it)[1]] = "n:" + std::string(v[1]);
        }
    }
    return kinds;
}

TEST_F(WorkbookExport, BothFormatsReadBackTheGridExactly)
{
    // An .xls holds texts as they are; an .xlsx holds the numbers as numbers,
    // which read back as the reader writes a number ("-2,25" as -2.25).
    const DataTable grid = sampleGrid();
    DataTable numbers = grid;
    numbers.setCell(1, 2, "-2.25");
    for (const char* name : {"out.xls", "out.xlsx", "upper.XLS", "mixed.XlsX"}) {
        const QString file = path(QString::fromUtf8(name));
        ExportWorkbook(grid, file);
        const bool xlsx = QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
        EXPECT_TRUE(sameGrid(load(file), xlsx ? numbers : grid)) << name;
        EXPECT_EQ(io::wb::workbookSheetNames(file), std::vector<std::string>{kSheet}) << name;
    }
    const FreeXlSheet other = readWithFreeXl(path(QStringLiteral("out.xls")));
    EXPECT_EQ(other.name, kSheet);
    EXPECT_TRUE(sameGrid(other.cells, grid));
    // The two writers make different files.
    EXPECT_EQ(readFile(path("out.xls").toStdString()).substr(0, 4), "\xD0\xCF\x11\xE0");
    EXPECT_EQ(readFile(path("out.xlsx").toStdString()).substr(0, 2), "PK");
}

// The converter writes numbers into .xlsx as numbers: a cell that reads as a
// number under the table's decimal mark (a CSV's "0,0152" under a decimal
// comma) is a number cell a spreadsheet computes with, any other a text;
// .xls keeps every cell as text. (All of them were text cells.)
TEST_F(WorkbookExport, XlsxCellsThatReadAsNumbersUnderTheDecimalMarkAreNumbers)
{
    const char* texts[] = {"Time, s", "0,0152", "1.5", "-3", "1e-3", "12,5e3", "0,5 ", "inf",
                           "1,2,3", "+7", "1e400", "007", "-0,5", "1234567890123456", "123456789012345"};
    DataTable grid;
    grid.setColCount(1);
    grid.setRowCount(static_cast<int>(std::size(texts)));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        grid.setCell(0, static_cast<int>(i), texts[i]);
    struct Case {
        const char* name;
        std::optional<char> mark;
        std::vector<std::string> kinds;  // A1 ... A12
    };
    const Case cases[] = {
        {"comma.xlsx", ',',
         {"t", "n:0.0152", "t", "n:-3", "n:1E-3", "n:12500", "t", "t", "t", "n:7", "t", "t", "n:-0.5", "t",
          "n:123456789012345"}},
        {"point.xlsx", '.',
         {"t", "t", "n:1.5", "n:-3", "n:1E-3", "t", "t", "t", "t", "n:7", "t", "t", "t", "t", "n:123456789012345"}},
        {"either.xlsx", std::nullopt,
         {"t", "n:0.0152", "n:1.5", "n:-3", "n:1E-3", "n:12500", "t", "t", "t", "n:7", "t", "t", "n:-0.5", "t",
          "n:123456789012345"}},
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        ExportWorkbook(grid, file, c.mark);
        const std::map<std::string, std::string> kinds = xlsxCellKinds(file);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const std::string name = io::wb::cellName(0, static_cast<int>(i));
            ASSERT_TRUE(kinds.count(name)) << c.name << " " << name;
            // The stored number compared as a number.
            const std::string kind = kinds.at(name), want = c.kinds[i];
            EXPECT_EQ(kind.substr(0, 1), want.substr(0, 1)) << c.name << " " << name << " \"" << texts[i] << "\"";
            if (kind[0] == 'n' && want[0] == 'n')
                EXPECT_EQ(std::stod(kind.substr(2)), std::stod(want.substr(2))) << c.name << " " << name;
        }
        // Read back: the numbers as the reader writes numbers, the texts as they were.
        const DataTable back = load(file);
        EXPECT_EQ(back.cell(0, 1), c.kinds[1] == "t" ? "0,0152" : "0.0152") << c.name;
        EXPECT_EQ(back.cell(0, 0), "Time, s");
        EXPECT_EQ(back.cell(0, 6), "0,5 ");
        EXPECT_EQ(back.cell(0, 11), "007");
        EXPECT_EQ(back.cell(0, 13), "1234567890123456");
    }
    // An .xls keeps them all as texts, whatever the mark.
    ExportWorkbook(grid, path("all.xls"), ',');
    const DataTable xls = load(path("all.xls"));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(xls.cell(0, static_cast<int>(i)), texts[i]);
    EXPECT_EQ(readWithFreeXl(path("all.xls")).cells.cell(0, 1), "0,0152");
}

// Numbers are written with a decimal point whatever the thread's locale (the
// library formats them with printf, which follows LC_NUMERIC; under a locale
// of decimal commas the sheet would hold "0,25"). The locale is made for the
// test from the system's sources when none is installed.
TEST_F(WorkbookExport, XlsxNumbersIgnoreTheCLocaleOfTheThread)
{
    locale_t comma = ::newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", static_cast<locale_t>(0));
    if (!comma && QFileInfo::exists(QStringLiteral("/usr/share/i18n/locales/ru_RU"))) {
        const QString folder = path(QStringLiteral("locales"));
        QDir().mkpath(folder);
        const int status = std::system(("localedef -i ru_RU -f UTF-8 '" + folder.toStdString() +
                                        "/ru_RU.UTF-8' >/dev/null 2>&1")
                                           .c_str());
        if (status == 0) {
            const QByteArray old = qgetenv("LOCPATH");
            qputenv("LOCPATH", QFile::encodeName(folder));
            comma = ::newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", static_cast<locale_t>(0));
            if (old.isNull())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", old);
        }
    }
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma can be had (no ru_RU, no localedef)";
    const locale_t before = ::uselocale(comma);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 0.25);
    DataTable grid;
    grid.setCell(0, 0, "0.25");
    const QString file = path(QStringLiteral("locale.xlsx"));
    ExportWorkbook(grid, file, '.');
    ::uselocale(before);
    ::freelocale(comma);
    EXPECT_STREQ(probe, "0,25");  // the locale is one of decimal commas
    EXPECT_EQ(xlsxCellKinds(file)["A1"], "n:0.25");
    EXPECT_EQ(load(file).cell(0, 0), "0.25");
}

// Texts the writers must carry through unchanged: a NUL, control characters
// and escape-like sequences next to them (the .xlsx writer hands texts to a
// library as C strings and writes control characters as _xHHHH_ escapes).
TEST_F(WorkbookExport, NulsControlCharactersAndEscapesSurvive)
{
    const std::string texts[] = {
        std::string("ab\0cd", 5),
        std::string("\0", 1),
        std::string("_x0000", 6) + std::string("\0", 1),
        "_x0041\x1b_",
        "abc_x0041\x01",
        "_x005F_ and _xD83D__xDE00_",
        "\x01\x02\x07\x08\x0b\x0c\x1f end",
        "_x12",
    };
    DataTable grid;
    grid.setColCount(1);
    grid.setRowCount(static_cast<int>(std::size(texts)));
    for (std::size_t i = 0; i < std::size(texts); ++i)
        grid.setCell(0, static_cast<int>(i), texts[i]);
    for (const char* name : {"ctl.xls", "ctl.xlsx"}) {
        const QString file = path(QString::fromUtf8(name));
        ExportWorkbook(grid, file);
        const DataTable back = load(file);
        for (std::size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(back.cell(0, static_cast<int>(i)), texts[i]) << name << " row " << i;
    }
}

// A grid as large as a worksheet (or larger, as a data base file may
// announce) holding two cells: only those two are written and the sheet still
// spans the grid.
TEST_F(WorkbookExport, AHugeGridWithTwoCellsWritesTwoCells)
{
    DataTable sheetSized;
    sheetSized.setColCount(16384);
    sheetSized.setRowCount(1048576);
    sheetSized.setCell(0, 0, "first");
    sheetSized.setCell(16383, 1048575, "last");
    const QString xlsx = path(QStringLiteral("huge.xlsx"));
    ExportWorkbook(sheetSized, xlsx);
    const DataTable back = load(xlsx);
    EXPECT_EQ(back.cell(0, 0), "first");
    EXPECT_EQ(back.cell(16383, 1048575), "last");
    EXPECT_EQ(back.colCount(), 16384);
    EXPECT_LT(readFile(xlsx.toStdString()).size(), 20000u);
    // .xls cannot hold the last cell and says which one.
    try {
        ExportWorkbook(sheetSized, path(QStringLiteral("huge.xls")));
        ADD_FAILURE() << "written";
    } catch (const io::IoError& e) {
        EXPECT_NE(std::string(e.what()).find("XFD1048576"), std::string::npos) << e.what();
    }

    // What a data base file may announce: 65,536 columns of 16,777,216 rows.
    DataTable announced;
    announced.setColCount(65536);
    announced.setRowCount(1 << 24);
    announced.setCell(0, 0, "x");
    announced.setCell(0, 1, "1");
    for (const char* name : {"announced.xls", "announced.xlsx"}) {
        const QString file = path(QString::fromUtf8(name));
        ExportWorkbook(announced, file);
        const DataTable t = load(file);
        EXPECT_EQ(t.cell(0, 0), "x") << name;
        EXPECT_EQ(t.cell(0, 1), "1") << name;
        EXPECT_LT(readFile(file.toStdString()).size(), 20000u) << name;
    }
}

TEST_F(WorkbookExport, FixturesSurviveAnExportAndImport)
{
    for (const char* name : {"strings_10000rows.xls", "cyrillic_formulas_dates.xlsx", "prices_349rows.xlsx",
                             "start_at_B2.xlsx", "gnumeric_only_A4.xls"}) {
        const DataTable original = load(QString::fromStdString(wbtest::fixture(name)));
        for (const char* ext : {".xls", ".xlsx"}) {
            const QString file = path(QString::fromUtf8(name) + QString::fromUtf8(ext));
            ExportWorkbook(original, file);
            EXPECT_TRUE(sameGrid(load(file), original)) << name << ext;
        }
    }
}

TEST_F(WorkbookExport, GridOf3By12FillsA1ToC12AsFreeXlReadsIt)
{
    DataTable grid;
    grid.setColCount(3);
    grid.setRowCount(12);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c)
            if ((r + c) % 4 != 1)
                grid.setCell(c, r, r == 0 ? "Заголовок " + std::to_string(c) : std::to_string(r * 10 + c));
    const QString file = path(QStringLiteral("grid.xls"));
    ExportWorkbook(grid, file);

    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(QFile::encodeName(file).constData(), &handle), FREEXL_OK);
    unsigned int count = 0;
    ASSERT_EQ(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count), FREEXL_OK);
    EXPECT_EQ(count, 1u);
    const char* name = nullptr;
    ASSERT_EQ(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    EXPECT_STREQ(name, kSheet);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
    EXPECT_EQ(rows, 12u);
    EXPECT_EQ(cols, 3u);
    for (unsigned r = 0; r < 12; ++r) {
        for (unsigned short c = 0; c < 3; ++c) {
            FreeXL_CellValue v;
            ASSERT_EQ(freexl_get_cell_value(handle, r, c, &v), FREEXL_OK);
            const std::string_view expected = grid.cell(c, static_cast<int>(r));
            if (expected.empty()) {
                EXPECT_EQ(v.type, FREEXL_CELL_NULL) << io::wb::cellName(c, static_cast<int>(r));
            } else {
                ASSERT_EQ(v.type, FREEXL_CELL_SST_TEXT) << io::wb::cellName(c, static_cast<int>(r));
                EXPECT_EQ(std::string_view(v.value.text_value), expected);
            }
        }
    }
    freexl_close(handle);

    // Our reader: the worksheet's rows and two empty ones, as it was.
    EXPECT_TRUE(sameGrid(load(file), grid));
    const QString xlsx = path(QStringLiteral("grid.xlsx"));
    ExportWorkbook(grid, xlsx);
    EXPECT_TRUE(sameGrid(load(xlsx), grid));
}

// Many and long strings: the .xls shared string table runs over many
// records and splits strings, in both character widths.
TEST_F(WorkbookExport, LongAndManyStrings)
{
    DataTable grid;
    grid.setColCount(3);
    grid.setRowCount(3002);
    std::string wide, narrow;
    for (int i = 0; i < 32767; ++i)
        narrow.push_back(static_cast<char>('a' + i % 26));
    for (int i = 0; i < 10000; ++i)
        wide += (i % 2 ? "Ж" : "z");
    grid.setCell(0, 0, narrow);
    grid.setCell(1, 0, wide);
    for (int r = 1; r < 3000; ++r) {
        grid.setCell(0, r, "строка " + std::to_string(r));
        grid.setCell(1, r, std::string(static_cast<std::size_t>(r % 50), 'q') + std::to_string(r));
        grid.setCell(2, r, std::to_string(r % 7));  // repeated texts share one entry
    }
    for (const char* name : {"long.xls", "long.xlsx"}) {
        const QString file = path(QString::fromUtf8(name));
        ExportWorkbook(grid, file);
        EXPECT_TRUE(sameGrid(load(file), grid)) << name;
    }
    // FreeXL (1.0.6) refuses, or crashes on, .xls files with texts that run
    // over three records of the string table (such as these two); it reads
    // a string table of many texts continued from record to record.
    grid.setCell(0, 0, narrow.substr(0, 10000));
    grid.setCell(1, 0, "");
    ExportWorkbook(grid, path(QStringLiteral("many.xls")));
    EXPECT_TRUE(sameGrid(readWithFreeXl(path(QStringLiteral("many.xls"))).cells, grid));
}

TEST_F(WorkbookExport, LimitsOfTheFormats)
{
    // Empty rows and columns beyond an .xls sheet are left out...
    DataTable tall;
    tall.setColCount(300);
    tall.setRowCount(70000);
    tall.setCell(0, 0, "top");
    tall.setCell(255, 65535, "last cell of a worksheet");
    const QString xls = path(QStringLiteral("tall.xls"));
    ExportWorkbook(tall, xls);
    const DataTable back = load(xls);
    EXPECT_EQ(back.colCount(), 256);
    EXPECT_EQ(back.rowCount(), 65538);
    EXPECT_EQ(back.cell(255, 65535), "last cell of a worksheet");

    // ... but a text there is refused, naming the cell.
    struct Case {
        int col, row;
        const char* cell;
    };
    for (const Case& c : {Case{0, 65536, "A65537"}, Case{256, 0, "IW1"}}) {
        DataTable g = tall;
        g.setCell(c.col, c.row, "too far");
        try {
            ExportWorkbook(g, path(QStringLiteral("refused.xls")));
            ADD_FAILURE() << c.cell << " written";
        } catch (const io::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.cell), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(".xlsx"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("refused.xls"))));
    }
    // .xlsx holds the wider sheet.
    DataTable wide = tall;
    wide.setCell(256, 0, "column 257");
    const QString xlsx = path(QStringLiteral("wide.xlsx"));
    ExportWorkbook(wide, xlsx);
    EXPECT_EQ(load(xlsx).cell(256, 0), "column 257");

    // A cell holds at most 32,767 characters in either format.
    DataTable longCell;
    longCell.setCell(0, 0, std::string(32768, 'x'));
    for (const char* name : {"toolong.xls", "toolong.xlsx"})
        EXPECT_THROW(ExportWorkbook(longCell, path(QString::fromUtf8(name))), io::IoError) << name;

    EXPECT_THROW(ExportWorkbook(sampleGrid(), path(QStringLiteral("table.csv"))), io::IoError);
}

TEST_F(WorkbookExport, FailedWritesLeaveTheOldFileWhole)
{
    for (const char* name : {"old.xls", "old.xlsx"}) {
        const QString file = path(QString::fromUtf8(name));
        writeFile(file.toStdString(), "the old file");
        // A text too long for a cell at the grid's end fails the write
        // after everything before it was written.
        DataTable g = sampleGrid();
        g.setCell(3, 8, std::string(40000, 'y'));
        EXPECT_THROW(ExportWorkbook(g, file), io::IoError) << name;
        EXPECT_EQ(readFile(file.toStdString()), "the old file") << name;
        // and no temporary file stays behind.
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << name;
        QFile::remove(file);
    }
    // A folder that does not exist, or a folder in the target's place.
    EXPECT_THROW(ExportWorkbook(sampleGrid(), path(QStringLiteral("no/such/folder/a.xlsx"))), io::IoError);
    EXPECT_THROW(ExportWorkbook(sampleGrid(), path(QStringLiteral("no/such/folder/a.xls"))), io::IoError);
    QDir(dir_.path()).mkdir(QStringLiteral("taken.xlsx"));
    EXPECT_THROW(ExportWorkbook(sampleGrid(), path(QStringLiteral("taken.xlsx"))), io::IoError);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken.xlsx"))).isDir());
}

TEST_F(WorkbookExport, ReplacesAnExistingFileWithTheUsualPermissions)
{
    const QString reference = path(QStringLiteral("reference"));
    writeFile(reference.toStdString(), "x");
    for (const char* name : {"new.xls", "new.xlsx"}) {
        const QString file = path(QString::fromUtf8(name));
        ExportWorkbook(sampleGrid(), file);
        EXPECT_EQ(QFile::permissions(file), QFile::permissions(reference)) << name;
        DataTable other;
        other.setCell(0, 0, "second version");
        ExportWorkbook(other, file);
        EXPECT_EQ(load(file).cell(0, 0), "second version") << name;
    }
}

}  // namespace
