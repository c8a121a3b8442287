// The table of file kinds: choosing the reader and writer, and loading every kind into a table.
#include "io/ioerror.h"
#include "io/loaders.h"
#include "io/filekinds.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using io::FileKind;
using testing_support::writeFile;

TEST(TableLoader, KindFromExtensionInAnyCase)
{
    // The extension is what follows the last dot of the last path component: "dir.xls/i" has none,
    // "k.txt.bak" ends in an unknown one, and "n.csv.txt" is a text file. The kind Csv also
    // answers to .tsv and .dat.
    const std::pair<const char*, std::optional<FileKind>> cases[] = {
        {"a.xls", FileKind::Xls},        {"/x/b.XLSX", FileKind::Xlsx}, {"c.Ods", FileKind::Ods},
        {"d.qsdb", FileKind::Qsdb},      {"e.QsDb", FileKind::Qsdb},    {"f.txt", FileKind::Txt},
        {"g.TXT", FileKind::Txt},        {"h.qsp", FileKind::Qsp},      {"dir.xls/i", std::nullopt},
        {"j.csv", FileKind::Csv},        {"noextension", std::nullopt}, {"k.txt.bak", std::nullopt},
        {"l.TSV", FileKind::Csv},        {"m.dat", FileKind::Csv},      {"n.csv.txt", FileKind::Txt},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(io::kindFromExtension(QString::fromUtf8(name)), kind) << name;
}

TEST(TableLoader, TheAnalysisCommandLineTakesExtensionsInOneCaseOnly)
{
    // With false as the second argument an extension must be all lower or all upper case; a
    // mixture such as "a.Xls" gives no kind.
    const std::pair<const char*, std::optional<FileKind>> cases[] = {
        {"a.xls", FileKind::Xls}, {"a.XLS", FileKind::Xls}, {"a.Xls", std::nullopt},
        {"b.qsp", FileKind::Qsp}, {"b.QSP", FileKind::Qsp}, {"b.qSp", std::nullopt},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(io::kindFromExtension(QString::fromUtf8(name), false), kind) << name;
}

TEST(TableLoader, TheOpenFilterNotTheExtensionDecidesTheReader)
{
    // The order matters, because the indexes in the cases below are positions in this list: 0 is
    // Excel and 4 is OpenDocument. The argument becomes the label of the plain text filter.
    EXPECT_EQ(io::openFilters("TXT"), (QStringList{"Excel files (*.xls *.xlsx)",
                                                   "QUORVEX system data base (*.qsdb)", "TXT (*.txt)",
                                                   "Delimited text (*.csv *.tsv *.dat *.txt)",
                                                   "OpenDocument spreadsheet (*.ods)"}));
    // Filters 1 to 4 fix the kind whatever the name says, so "a.xlsx" under filter 4 is read as
    // Ods. Filter 0 looks at the name, but just for workbook kinds: .xlsx and .ods are honoured,
    // and anything else falls back to Xls. Indexes outside the list, -1 and 7, act as filter 0.
    const std::tuple<int, const char*, FileKind> cases[] = {
        {0, "a.xlsx", FileKind::Xlsx}, {0, "a.ods", FileKind::Ods},  {0, "a.qsdb", FileKind::Xls},
        {0, "noext", FileKind::Xls},   {1, "a.txt", FileKind::Qsdb}, {2, "a.xls", FileKind::Txt},
        {-1, "a.xlsx", FileKind::Xlsx}, {7, "a.txt", FileKind::Xls},
        {3, "a.txt", FileKind::Csv},   {3, "a.xls", FileKind::Csv},  {4, "a.xlsx", FileKind::Ods},
    };
    for (const auto& [index, name, kind] : cases)
        EXPECT_EQ(io::kindForOpenFilter(index, QString::fromUtf8(name)), kind) << index << " " << name;
}

TEST(TableLoader, SaveTargetsGetTheirExtensionOnce)
{
    // The save filters are numbered differently from the open ones: 0 is qsdb, 1 is xls, 2 is
    // xlsx, and an unknown index means qsdb. An extension is kept when it matches in any case. A
    // near match gets another one: "out.xlsx" saved as xls becomes "out.xlsx.xls".
    const std::tuple<int, const char*, const char*> cases[] = {
        {0, "out", "out.qsdb"},  {0, "out.QSDB", "out.QSDB"}, {1, "out.xls", "out.xls"},
        {1, "out.xlsx", "out.xlsx.xls"}, {2, "out.xls", "out.xls.xlsx"}, {9, "x", "x.qsdb"},
    };
    for (const auto& [index, chosen, target] : cases)
        EXPECT_EQ(io::withExtension(QString::fromUtf8(chosen), io::kindForSaveFilter(index)), QString::fromUtf8(target));
    QTemporaryDir dir;
    io::DataTable t;
    // Plain text can be loaded but not saved, and asking for it throws.
    EXPECT_THROW(io::saveTable(t, dir.filePath("x.txt"), FileKind::Txt), io::IoError);
}

TEST(TableLoader, KindNamesReadBack)
{
    for (FileKind k : {FileKind::Xls, FileKind::Xlsx, FileKind::Ods, FileKind::Qsdb, FileKind::Txt, FileKind::Qsp,
                       FileKind::Csv})
        EXPECT_EQ(io::kindFromName(io::kindName(k)), k);
    EXPECT_EQ(io::kindFromName("XLSX"), FileKind::Xlsx);
    // A name is not an extension: "tsv" leads to Csv as a file's extension, but it names no kind.
    EXPECT_EQ(io::kindFromName("tsv"), std::nullopt);
    EXPECT_EQ(io::kindFromName(""), std::nullopt);
}

TEST(TableLoader, LoadsTheTextKindsByTheirOwnReaders)
{
    QTemporaryDir dir;
    const QString qsdb = dir.filePath("a.qsdb");
    const QString txt = dir.filePath("a.txt");
    const QString qsp = dir.filePath("a.qsp");
    // A .qsdb file starts with its column count and row count, one value a line, and the cells
    // follow. Here that is 2 and 3, then four cells.
    writeFile(qsdb.toStdString(), "2\r\n3\r\nt\r\n1\r\nU\r\n2\r\n");
    writeFile(txt.toStdString(), "2\r\n3\r\nt\r\n");
    // The loop adds 31 lines to these two, making 33 lines of project settings before the first
    // cell, "h". Of these, the leading 1 and 2 agree with the column and row counts checked below.
    std::string project = "1\r\n2\r\n";
    for (int i = 2; i < 33; ++i)
        project += "-1\r\n";
    writeFile(qsp.toStdString(), project + "h\r\n5\r\n");

    io::DataTable a;
    io::loadTable(a, qsdb, FileKind::Qsdb);
    EXPECT_EQ(a.colCount(), 2);
    EXPECT_EQ(a.cell(1, 1), "2");

    // The same bytes forced to another kind go through that kind's reader.
    io::DataTable b;
    // The plain text reader gives the two counts no meaning: all six lines become rows of one
    // column, so "t" moves from the first row to the third.
    io::loadTable(b, qsdb, FileKind::Txt);
    EXPECT_EQ(b.colCount(), 1);
    EXPECT_EQ(b.rowCount(), 6);
    EXPECT_EQ(b.cell(0, 2), "t");
    io::DataTable c;
    // The header promises six cells and the file has one. The declared size still stands, and the
    // missing cells are no error.
    io::loadTable(c, txt, FileKind::Qsdb);
    EXPECT_EQ(c.colCount(), 2);
    EXPECT_EQ(c.rowCount(), 3);
    EXPECT_EQ(c.cell(0, 0), "t");

    io::DataTable d;
    io::loadTable(d, qsp, FileKind::Qsp);
    EXPECT_EQ(d.colCount(), 1);
    EXPECT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.cell(0, 0), "h");
    EXPECT_EQ(d.cell(0, 1), "5");

    // A .txt of two columns: one line a cell as a text file, split as
    // delimited text.
    const QString pairs = dir.filePath("pairs.txt");
    writeFile(pairs.toStdString(), "t;u\r\n1;2\r\n");
    io::DataTable e;
    // Without splitting, the semicolon is ordinary text. The Csv reader below finds it as the
    // delimiter and puts the header line in row 0, hence "u" at column 1, row 0.
    io::loadTable(e, pairs, FileKind::Txt);
    EXPECT_EQ(e.colCount(), 1);
    EXPECT_EQ(e.cell(0, 1), "1;2");
    io::DataTable f;
    io::loadTable(f, pairs, FileKind::Csv);
    EXPECT_EQ(f.colCount(), 2);
    EXPECT_EQ(f.cell(1, 0), "u");
    EXPECT_EQ(f.cell(1, 1), "2");
}

TEST(TableLoader, WorkbookKindsGoToTheWorkbookReader)
{
    // A text file named as a workbook is no workbook: the workbook reader
    // refuses it with an error, whichever workbook kind is asked for.
    QTemporaryDir dir;
    const QString file = dir.filePath("not-a-book.xlsx");
    writeFile(file.toStdString(), "t\r\n1\r\n");
    for (FileKind k : {FileKind::Xls, FileKind::Xlsx, FileKind::Ods}) {
        // A new table for each kind, so that one attempt cannot influence the next.
        io::DataTable t;
        EXPECT_THROW(io::loadTable(t, file, k), io::IoError) << io::kindName(k);
    }
}

}  // namespace
