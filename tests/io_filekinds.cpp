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
    const std::pair<const char*, std::optional<FileKind>> cases[] = {
        {"a.xls", FileKind::Xls},        {"/x/b.XLSX", FileKind::Xlsx}, {"c.Ods", FileKind::Ods},
        {"d.qsdb", FileKind::Qsdb},      {"e.QsDb", FileKind::Qsdb},    {"f.txt", FileKind::Txt},
        {"g.TXT", FileKind::Txt},        {"h.qsp", FileKind::Qsp},      {"dir.xls/i", std::nullopt},
        {"j.csv", FileKind::Csv},        {"noextension", std::nullopt}, {"k.txt.bak", std::nullopt},
        {"l.TSV", FileKind::Csv},        {"m.dat", FileKind::Csv},      {"n.csv.txt", FileKind::Txt},
        {"o.xlsm", FileKind::Xlsx},      {"p.XLTX", FileKind::Xlsx},    {"q.Xltm", FileKind::Xlsx},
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

TEST(TableLoader, TheOpenFilterDecidesForTheNamesItListsAndTheExtensionForOtherKinds)
{
    EXPECT_EQ(io::openFilters("TXT"),
              (QStringList{"Excel files (*.xls *.xlsx *.xlsm *.xltx *.xltm)", "QUORVEX system data base (*.qsdb)",
                           "TXT (*.txt)", "Delimited text (*.csv *.tsv *.dat *.txt)", "OpenDocument spreadsheet (*.ods)",
                           "All supported files (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.qsdb *.txt *.qsp *.csv *.tsv "
                           "*.dat)"}));
    EXPECT_EQ(io::openFilters("Txt files", "Все поддерживаемые файлы").last(),
              "Все поддерживаемые файлы (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.qsdb *.txt *.qsp *.csv *.tsv *.dat)");
    const std::tuple<int, const char*, FileKind> cases[] = {
        // Names the filter lists, and names of no known kind: as the filter says.
        {0, "a.xlsx", FileKind::Xlsx},  {0, "a.XLS", FileKind::Xls},     {0, "noext", FileKind::Xls},
        {0, "a.log", FileKind::Xls},    {1, "a.qsdb", FileKind::Qsdb},   {1, "a.values", FileKind::Qsdb},
        {2, "a.txt", FileKind::Txt},    {2, "a", FileKind::Txt},         {3, "a.txt", FileKind::Csv},
        {3, "a.TXT", FileKind::Csv},    {3, "a.tsv", FileKind::Csv},     {3, "a.log", FileKind::Csv},
        {4, "a.ods", FileKind::Ods},    {4, "a.sheet", FileKind::Ods},
        // A name of another kind is read as that kind, whatever the filter.
        {0, "a.csv", FileKind::Csv},    {0, "a.ods", FileKind::Ods},     {0, "a.qsdb", FileKind::Qsdb},
        {0, "a.txt", FileKind::Txt},    {0, "a.qsp", FileKind::Qsp},     {1, "a.txt", FileKind::Txt},
        {1, "a.dat", FileKind::Csv},    {2, "a.xls", FileKind::Xls},     {2, "a.csv", FileKind::Csv},
        {3, "a.xls", FileKind::Xls},    {4, "a.xlsx", FileKind::Xlsx},   {0, "a.XLSM", FileKind::Xlsx},
        {2, "a.xltm", FileKind::Xlsx},
        // Every supported file by its extension; a name of no known kind is
        // left to the workbook reader, which looks at the bytes.
        {5, "a.csv", FileKind::Csv},    {5, "a.txt", FileKind::Txt},     {5, "a.ods", FileKind::Ods},
        {5, "a.qsdb", FileKind::Qsdb},  {5, "a.qsp", FileKind::Qsp},     {5, "a.xlsx", FileKind::Xlsx},
        {5, "a.dat", FileKind::Csv},    {5, "noext", FileKind::Xls},
        // An index out of range counts as the first filter.
        {-1, "a.xlsx", FileKind::Xlsx}, {-1, "noext", FileKind::Xls},    {7, "a.txt", FileKind::Txt},
        {7, "a", FileKind::Xls},
    };
    for (const auto& [index, name, kind] : cases)
        EXPECT_EQ(io::kindForOpenFilter(index, QString::fromUtf8(name)), kind) << index << " " << name;
}

TEST(TableLoader, TheTablesFollowTheirEnums)
{
    // One row per kind, found by its kind, its word and each of its extensions.
    ASSERT_EQ(io::fileKinds().size(), io::kFileKindCount);
    for (std::size_t i = 0; i < io::kFileKindCount; ++i) {
        const auto kind = static_cast<FileKind>(i);
        const io::FileKindEntry& e = io::fileKind(kind);
        EXPECT_EQ(e.kind, kind) << i;
        EXPECT_EQ(&io::fileKinds()[i], &e) << i;
        EXPECT_EQ(io::kindFromName(e.word), kind) << e.word;
        EXPECT_NE(e.load, nullptr) << e.word;
        for (const char* ext : e.extensions)
            EXPECT_EQ(io::kindFromExtension(QStringLiteral("a.") + QLatin1String(ext)), kind) << ext;
    }
    // One open filter per OpenFilter, each listing its kinds' extensions and
    // reading them under it; the last lists every extension.
    const QStringList filters = io::openFilters("TXT");
    ASSERT_EQ(static_cast<std::size_t>(filters.size()), io::kOpenFilterCount);
    for (const io::FileKindEntry& e : io::fileKinds()) {
        for (const char* ext : e.extensions) {
            const QString pattern = QStringLiteral("*.") + QLatin1String(ext);
            const QString name = QStringLiteral("a.") + QLatin1String(ext);
            EXPECT_TRUE(filters.last().contains(pattern)) << ext;
            EXPECT_EQ(io::kindForOpenFilter(io::filterIndex(io::OpenFilter::AllSupported), name), e.kind) << ext;
            if (e.filter != io::OpenFilter::AllSupported) {
                EXPECT_TRUE(filters[io::filterIndex(e.filter)].contains(pattern)) << ext;
                const FileKind read = io::kindForOpenFilter(io::filterIndex(e.filter), name);
                EXPECT_EQ(io::fileKind(read).filter, e.filter) << ext;
            }
        }
    }
    // The save targets, one filter each, each kind with a writer.
    const QStringList saves = io::saveFilters();
    ASSERT_EQ(static_cast<std::size_t>(saves.size()), io::saveTargets().size());
    for (int i = 0; i < saves.size(); ++i) {
        const FileKind target = io::kindForSaveFilter(i);
        EXPECT_EQ(target, io::saveTargets()[static_cast<std::size_t>(i)]);
        EXPECT_NE(io::fileKind(target).save, nullptr) << io::kindName(target);
        EXPECT_TRUE(saves[i].endsWith(QStringLiteral("(*.") + QLatin1String(io::fileKind(target).extensions.front()) + ")"))
            << saves[i].toStdString();
    }
}

TEST(TableLoader, EachTargetIsWrittenByItsKindsOwnWriterWhateverTheName)
{
    // The first bytes of each kind: a compound file, a zip package, the
    // data base's column count.
    const std::pair<FileKind, std::string> cases[] = {
        {FileKind::Xls, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
        {FileKind::Xlsx, std::string("PK\x03\x04", 4)},
        {FileKind::Qsdb, "2\r\n3\r\n"},
    };
    QTemporaryDir dir;
    io::DataTable t;
    t.setColCount(2);
    t.setRowCount(3);
    t.setCell(0, 0, "t");
    t.setCell(0, 1, "1");
    t.setCell(1, 0, "U");
    t.setCell(1, 1, "2");
    for (const auto& [kind, start] : cases) {
        const QString file = dir.filePath(QStringLiteral("out-%1.bin").arg(io::kindName(kind)));
        ASSERT_NO_THROW(io::saveTable(t, file, kind)) << io::kindName(kind);
        EXPECT_EQ(testing_support::readFile(file.toStdString()).substr(0, start.size()), start) << io::kindName(kind);
        io::DataTable back;
        io::loadTable(back, file, kind);
        EXPECT_EQ(back.cell(1, 1), "2") << io::kindName(kind);
    }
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
