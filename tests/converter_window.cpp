// The converter window: its start state, opening each input kind, the target's
// naming, converting to a data base file, .xls and .xlsx (read back by our own
// readers, and the .xls by FreeXL too), the action states and failures.
#include "converter/About.h"
#include "converter/Unit1.h"
#include "core/numbers.h"
#include "io/workbook/zip_package.h"
#include "converter/Unit2.h"
#include "io/datatablemodel.h"
#include "io/filekinds.h"
#include "io/loaders.h"
#include "widgets/background.h"
#include "widgets/delimitedpreview.h"
#include "widgets/filedrop.h"
#include "scripted_dialogs.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <freexl.h>  // linked through shared_io, which reads .xls with it
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using testing_support::readFile;
using testing_support::writeFile;

namespace {

using Cells = std::vector<std::vector<std::string>>;  // [column][row]

// The table's cells within its size.
Cells cellsOf(const io::DataTable& t)
{
    // Each cell is copied into its own string, so the result is a snapshot: a test can take it
    // before an action and compare it with the table afterwards. A table with columns but no rows
    // gives that many empty columns, so two tables of different width still compare unequal.
    Cells cells(static_cast<std::size_t>(t.colCount()));
    for (int c = 0; c < t.colCount(); ++c)
        for (int r = 0; r < t.rowCount(); ++r)
            cells[static_cast<std::size_t>(c)].emplace_back(t.cell(c, r));
    return cells;
}

// A data base file of three columns, ten cells each, announcing 3 x 12.
const std::string kThreeByTwelve =
    "3\r\n12\r\n"
    "t\r\n0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"
    "U\r\n1,5\r\n2,5\r\n-3\r\n4\r\n5e2\r\n6\r\n7\r\n8\r\n9\r\n"
    "\xD0\x94\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5\r\n"  // "Давление"
    "10\r\n20\r\n30\r\n40\r\n50\r\n60\r\n70\r\n80\r\n90\r\n";

// Each test gets a fresh folder, a fresh set of scripted dialog answers and a fresh window. Tests
// drive the window through its actions, in the order a user must follow: open a file, choose a
// target, convert.
class ConverterWindow : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test writes to a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Returns the full path, so that the call can stand directly as the argument of open() or
    // dropOn().
    QString file(const QString& name, const std::string& bytes) const
    {
        writeFile(path(name).toStdString(), bytes);
        return path(name);
    }

    static QString workbook(const char* name)
    {
        return QString::fromStdString(testing_support::fixture(std::string("workbooks/") + name));
    }

    // The answer has to be queued before the trigger, because the action asks for its file while
    // trigger() is running. The filter is a position in the dialog's list: 0 is Excel, 1 a data
    // base, 2 a text file. Delimited text goes by io::kDelimitedFilter.
    void open(const QString& fileName, int filter)
    {
        dialogs.answer(fileName, filter);
        form.OpenAction->trigger();
    }
    // Here the positions mean the targets: 0 is .qsdb, 1 is .xls and 2 is .xlsx. This only chooses
    // the target; the file is written when ConvertAction is triggered. A disabled action ignores
    // trigger(), so a file must have been opened first.
    void saveAs(const QString& fileName, int filter)
    {
        dialogs.answer(fileName, filter);
        form.SaveAction->trigger();
    }

    // Members are destroyed in reverse order, so the window goes first, while the scripted dialogs
    // and the folder it may refer to still exist.
    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    TForm1 form;
};

TEST_F(ConverterWindow, StartsWithAnEmpty5x5GridAndOnlyOpenEnabled)
{
    EXPECT_EQ(form.windowTitle(), "\"QUORVEX\" Converter");
    EXPECT_FALSE(form.FileLoaded);
    EXPECT_TRUE(form.TargetFileName.isEmpty());
    EXPECT_EQ(form.CellsModel->columnCount(), 5);
    EXPECT_EQ(form.CellsModel->rowCount(), 5);
    EXPECT_EQ(form.StringGrid1->model(), form.CellsModel);
    EXPECT_EQ(form.StringGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(form.OpenAction->isEnabled());
    // The two format actions are enabled from the start, unlike ConvertAction. They rely on their
    // handlers doing nothing while no target is chosen.
    EXPECT_TRUE(form.ConvQSDBAction->isEnabled());
    EXPECT_TRUE(form.ConvXLSAction->isEnabled());
    EXPECT_FALSE(form.SaveAction->isEnabled());
    EXPECT_FALSE(form.ConvertAction->isEnabled());
    EXPECT_EQ(form.ConvertAction->shortcut(), QKeySequence("Ctrl+Alt+C"));
    EXPECT_EQ(form.OpenAction->text(), "Open data base");
    EXPECT_EQ(form.SaveAction->text(), "Save as...");
    EXPECT_EQ(form.ConvQSDBAction->text(), "Convert To *.qsdb");
    EXPECT_EQ(form.ConvXLSAction->text(), "Convert To *.xls");
}

TEST_F(ConverterWindow, MenusAndToolBarCarryTheActions)
{
    EXPECT_EQ(form.File1->actions(), (QList<QAction*>{form.OpenAction, form.SaveAction, form.Exit1}));
    EXPECT_EQ(form.ools1->actions(), QList<QAction*>{form.ConvertAction});
    EXPECT_EQ(form.Service1->actions(), QList<QAction*>{form.Hidetoolbar1});
    EXPECT_EQ(form.Help1->actions(), QList<QAction*>{form.About1});
    EXPECT_EQ(form.Exit1->shortcut(), QKeySequence("Alt+F4"));
    // The buttons are found by object name and paired with the actions by position, so both arrays
    // must keep the same order.
    const char* names[] = {"ToolButton1", "ToolButton2", "ToolButton6"};
    QAction* actions[] = {form.OpenAction, form.SaveAction, form.ConvertAction};
    for (int i = 0; i < 3; ++i) {
        auto* button = form.ToolBar1->findChild<QToolButton*>(names[i]);
        ASSERT_NE(button, nullptr) << names[i];
        EXPECT_EQ(button->defaultAction(), actions[i]);
        EXPECT_EQ(button->size(), QSize(39, 39));
    }
    EXPECT_EQ(form.ToolBar1->iconSize(), QSize(32, 32));
    EXPECT_EQ(form.ToolBar1->height(), 39);
}

TEST_F(ConverterWindow, DialogsOfferTheInputKindsAndTheThreeTargets)
{
    form.OpenAction->trigger();  // cancelled: nothing changes
    form.SaveAction->setEnabled(true);
    form.SaveAction->trigger();  // cancelled
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_EQ(dialogs.requests[0].filters,
              (QStringList{"Excel files (*.xls *.xlsx *.xlsm *.xltx *.xltm)", "QUORVEX system data base (*.qsdb)",
                           "Txt files (*.txt)", "Delimited text (*.csv *.tsv *.dat *.txt)",
                           "OpenDocument spreadsheet (*.ods)",
                           "All supported files (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.qsdb *.txt *.qsp *.csv "
                           "*.tsv *.dat)"}));
    EXPECT_FALSE(dialogs.requests[0].save);
    EXPECT_EQ(dialogs.requests[1].filters, (QStringList{"QUORVEX system data base (*.qsdb)", "Excel files (*.xls)",
                                                        "Excel 2007 workbook (*.xlsx)"}));
    EXPECT_TRUE(dialogs.requests[1].save);
    EXPECT_TRUE(dialogs.requests[1].defaultSuffix.isEmpty());
    EXPECT_FALSE(form.FileLoaded);
    EXPECT_FALSE(form.ConvertAction->isEnabled());
    EXPECT_TRUE(form.TargetFileName.isEmpty());
}

TEST_F(ConverterWindow, OpensEachInputKindWithTheSharedReaders)
{
    struct Case {
        const char* what;
        QString fileName;
        int filter;
        void (*reader)(io::DataTable&, const QString&);
    };
    const Case cases[] = {
        {"BIFF8 workbook", workbook("excel_double_precision.xls"), 0, io::ImportWorkbook},
        {"xlsx workbook", workbook("start_at_B2.xlsx"), 0, io::ImportWorkbook},
        {"data base", file("table.qsdb", kThreeByTwelve), 1, io::LoadDataBaseFile},
        {"text file", file("curve.txt", "curve.txt\r\n1\r\n2\r\n3\r\n"), 2, io::LoadTextFile},
        // For a name of no known kind the reader follows the filter.
        {"data base of no known extension", file("table.values", kThreeByTwelve), 1, io::LoadDataBaseFile},
        {"text file of no known extension", file("table.lines", kThreeByTwelve), 2, io::LoadTextFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.fileName, c.filter);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        io::DataTable expected;
        c.reader(expected, c.fileName);
        EXPECT_EQ(cellsOf(form.Cells), cellsOf(expected));
        // The view shows the table.
        EXPECT_EQ(form.CellsModel->columnCount(), expected.colCount());
        EXPECT_EQ(form.CellsModel->rowCount(), expected.rowCount());
        EXPECT_EQ(form.CellsModel->index(0, 0).data().toString().toStdString(), std::string(expected.cell(0, 0)));
        EXPECT_TRUE(form.FileLoaded);
        EXPECT_TRUE(form.SaveAction->isEnabled());
    }
}

TEST_F(ConverterWindow, ANameOfAnotherKindIsReadAsThatKindUnderAnyFilter)
{
    struct Reset {
        ~Reset() { ui::previewHook() = nullptr; }
    } reset;
    int shown = 0;
    ui::previewHook() = [&](ui::DelimitedPreview&) {
        ++shown;
        return true;
    };
    // A CSV under the first filter, which is selected when the dialog opens.
    open(file("log.csv", "time;volt\n0,5;1,25\n"), 0);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"time", "0,5"}, {"volt", "1,25"}}));
    // A data base typed under the "Txt files" filter, a text file under the
    // data base filter.
    open(file("t.qsdb", kThreeByTwelve), 2);
    EXPECT_EQ(form.Cells.colCount(), 3);
    open(file("curve.txt", "curve\r\n1\r\n2\r\n"), 1);
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"curve", "1", "2"}}));
    // "All supported files": each by its kind.
    const int all = io::filterIndex(io::OpenFilter::AllSupported);
    open(file("run.tsv", "a\tb\n1\t2\n"), all);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"a", "1"}, {"b", "2"}}));
    open(path("t.qsdb"), all);
    EXPECT_EQ(form.Cells.colCount(), 3);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
}

TEST_F(ConverterWindow, TheDialogsKeepTheirLastFilterAndStartInTheLastFolder)
{
    // A store of this test's own, where the last folder is kept between runs.
    QTemporaryDir config;
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    struct Restore {
        QByteArray old;
        ~Restore() { qputenv("XDG_CONFIG_HOME", old); }
    } restore{oldXdg};
    const std::string store = (config.path() + "/SoftWare/Quorvex System.conf").toStdString();
    writeFile(store, "Languages=Eng\n");

    struct Shown {
        QString filter;
        QString folder;
    };
    std::vector<Shown> shown;
    const ui::FileDialogHook answer = ui::fileDialogHook();
    ui::fileDialogHook() = [&](QFileDialog& d) {
        shown.push_back({d.selectedNameFilter(), d.directory().absolutePath()});
        return answer(d);
    };
    struct Reset {
        ~Reset() { ui::previewHook() = nullptr; }
    } reset;
    ui::previewHook() = [](ui::DelimitedPreview&) { return true; };

    QDir(dir.path()).mkpath("data");
    QDir(dir.path()).mkpath("out");
    open(file("data/a.csv", "x,y\n1,2\n"), io::filterIndex(io::OpenFilter::Delimited));
    saveAs(path("out/a"), 2);
    form.OpenAction->trigger();  // cancelled
    form.SaveAction->trigger();  // cancelled
    ASSERT_EQ(shown.size(), 4u);
    const QStringList opens = io::openFilters("Txt files");
    EXPECT_EQ(shown[0].filter, opens[0]);
    EXPECT_EQ(shown[1].filter, io::saveFilters()[0]);
    EXPECT_EQ(shown[1].folder, path("data"));
    EXPECT_EQ(shown[2].filter, opens[io::filterIndex(io::OpenFilter::Delimited)]);
    EXPECT_EQ(shown[2].folder, path("out"));
    EXPECT_EQ(shown[3].filter, io::saveFilters()[2]);
    EXPECT_EQ(readFile(store), "Languages=Eng\nLastFolder=" + path("out").toStdString() + "\n");

    // The next run starts in the stored folder (here one that another
    // program of the toolset stored).
    writeFile(store, "Languages=Eng\nLastFolder=" + path("data").toStdString() + "\n");
    TForm1 next;
    next.OpenAction->trigger();  // cancelled
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[4].folder, path("data"));
    EXPECT_EQ(shown[4].filter, opens[0]);
    ui::fileDialogHook() = answer;
}

TEST_F(ConverterWindow, ConvertWritesTheKindChosenAtSaveAsNotTheKindTheNameSuggests)
{
    open(file("a.txt", "a\r\n1\r\n"), 2);
    saveAs(path("book"), 2);
    ASSERT_EQ(form.TargetFileName, path("book.xlsx"));
    form.TargetFileName = path("book.data");
    form.ConvertAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(dialogs.messages, QStringList{"Converting completed"});
    EXPECT_EQ(readFile(path("book.data").toStdString()).substr(0, 4), std::string("PK\x03\x04", 4));
    io::DataTable back;
    io::loadTable(back, path("book.data"), io::FileKind::Xlsx);
    EXPECT_EQ(back.cell(0, 1), "1");
}

TEST_F(ConverterWindow, AWorkbookFillsTheGridWithTwoEmptyRowsBelow)
{
    open(workbook("start_at_B2.xlsx"), 0);
    const auto lines = testing_support::splitLines(readFile(testing_support::fixture("workbooks/start_at_B2.expected.tsv")));
    // The workbook reader leaves two blank rows under the last used one, so a sheet of 10 rows
    // gives a grid of 12.
    EXPECT_EQ(form.Cells.rowCount(), static_cast<int>(lines.size()) + 2);
    EXPECT_EQ(form.Cells.colCount(), static_cast<int>(testing_support::splitTabs(lines[0]).size()));
    // The grid starts at A1 and not at the first used cell, so a sheet that begins at B2 keeps its
    // empty first row and column.
    EXPECT_EQ(form.Cells.cell(0, 0), "");
}

TEST_F(ConverterWindow, ATextFileAfterAWorkbookLeavesNoOldCells)
{
    // The first table is the larger one, 3 x 12, so that the 1 x 5 text file leaves room for old
    // cells to survive outside the new size.
    open(file("table.qsdb", kThreeByTwelve), 1);
    ASSERT_EQ(form.Cells.colCount(), 3);
    open(file("curve.txt", "h\r\n1\r\n2\r\n3\r\n4\r\n"), 2);
    EXPECT_EQ(form.Cells.colCount(), 1);
    EXPECT_EQ(form.Cells.rowCount(), 5);
    // Cells kept outside the grid's size would show again when it grows.
    form.Cells.setColCount(3);
    // Growing back to the old 3 x 12 uncovers whatever was kept. Cell (0, 5) held "4" in the first
    // table and lies just below the five new rows, so it shows a leftover in the column that was
    // reused.
    form.Cells.setRowCount(12);
    for (int c = 1; c < 3; ++c)
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ(form.Cells.cell(c, r), "") << c << "," << r;
    EXPECT_EQ(form.Cells.cell(0, 5), "");
}

TEST_F(ConverterWindow, AFileSlowToReadShowsABusyDialogAndArrivesWhole)
{
    // A named pipe, written by the window's own timer once it sees the busy
    // dialog: a read on the window's thread would wait for ever (a watchdog
    // then writes it, and no dialog has been seen).
    const QByteArray pipe = QFile::encodeName(path("slow.txt"));
    // Opening a pipe for reading waits until someone opens it for writing, which holds the reader
    // back for as long as the test needs.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // Both the window's thread and the watchdog thread use this flag, hence the atomic. The
    // exchange in write() lets just one of them through; a second writer would wait for a reader
    // that has already gone.
    std::atomic<bool> written{false};
    auto write = [&] {
        if (written.exchange(true))
            return;
        QFile f(QString::fromLocal8Bit(pipe));
        // Unbuffered, so the bytes go straight to the pipe. Closing the file at the end of the
        // lambda gives the reader its end of file.
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            f.write("h\r\n1\r\n2\r\n3\r\n");
    };
    QString label;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // The timer keeps firing after the write while the dialog may still be up, so the flag
        // stops later ticks from doing the work again.
        if (!busy || written)
            return;
        // The label must be read before the write, since the write lets the reading finish and the
        // dialog close.
        label = busy->labelText();
        write();
    });
    // Started before the open, because open() does not return until the file is read. The timer
    // can fire only if the window keeps handling events during that wait.
    poll.start(10);
    // Waits about ten seconds (1000 x 10 ms), less if the timer has written. If no busy dialog
    // appears, it writes the data itself, so the test fails on the empty label instead of hanging.
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !written; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        write();
    });
    open(QString::fromLocal8Bit(pipe), 2);
    // The thread uses locals of this test by reference, so it must have ended before they go;
    // destroying a thread that was not joined would also end the program.
    watchdog.join();
    poll.stop();

    EXPECT_EQ(label, "Reading slow.txt...");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"h", "1", "2", "3"}}));
    EXPECT_TRUE(form.SaveAction->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ConverterWindow, SaveAsAppendsTheExtensionOnlyWhenMissing)
{
    open(file("curve.txt", "h\r\n1\r\n"), 2);
    struct Case {
        const char* chosen;
        int filter;
        const char* target;
    };
    // Only the extension of the chosen filter counts, in either letter case. "RESULT.QSDB" stays
    // as typed, while "result.xls" under filter 2 does not end in ".xlsx" and becomes
    // "result.xls.xlsx".
    const Case cases[] = {
        {"result", 0, "result.qsdb"},
        {"result.qsdb", 0, "result.qsdb"},
        {"RESULT.QSDB", 0, "RESULT.QSDB"},
        {"result.xls", 0, "result.xls.qsdb"},
        {"result", 1, "result.xls"},
        {"result.XLS", 1, "result.XLS"},
        {"result.qsdb", 1, "result.qsdb.xls"},
        {"result", 2, "result.xlsx"},
        {"result.xlsx", 2, "result.xlsx"},
        {"result.xls", 2, "result.xls.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Disabled again for each case, or the first "Save as..." would leave it enabled and the
        // later checks would prove nothing.
        form.ConvertAction->setEnabled(false);
        saveAs(path(c.chosen), c.filter);
        EXPECT_EQ(form.TargetFileName, path(c.target));
        EXPECT_EQ(form.TargetFilter, c.filter);
        EXPECT_TRUE(form.ConvertAction->isEnabled());
        EXPECT_EQ(targetFileName(c.chosen, c.filter), c.target);
    }
    // Nothing is written before "Convert".
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"curve.txt"});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ConverterWindow, ConvertsToADataBaseFile)
{
    open(file("curve.txt", "Temp. A\r\n0.5\r\n1 000\r\n\r\n7\r\n"), 2);
    saveAs(path("result"), 0);
    form.ConvertAction->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{"Converting completed"});
    // Spaces removed and points turned into commas; the empty cell gives no line.
    EXPECT_EQ(readFile(path("result.qsdb").toStdString()), "1\r\n5\r\nTemp,A\r\n0,5\r\n1000\r\n7\r\n");
    io::DataTable back;
    io::LoadDataBaseFile(back, path("result.qsdb"));
    EXPECT_EQ(back.colCount(), 1);
    EXPECT_EQ(back.cell(0, 0), "Temp,A");
    // The "7" was in row 4 and comes back in row 3: the empty cell wrote no line, so the cells
    // below it moved up. The size line still says 5, the row count of the grid.
    EXPECT_EQ(back.cell(0, 3), "7");
}

TEST_F(ConverterWindow, ConvertsToXlsReadBackByOurReaderAndByFreeXL)
{
    open(file("table.qsdb", kThreeByTwelve), 1);
    ASSERT_EQ(form.Cells.colCount(), 3);
    ASSERT_EQ(form.Cells.rowCount(), 12);
    saveAs(path("out"), 1);
    form.ConvertAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(dialogs.messages, QStringList{"Converting completed"});

    // Our reader: the same cells (rows 10 and 11 hold empty text, and it adds
    // its own two empty rows).
    io::DataTable back;
    io::ImportWorkbook(back, path("out.xls"));
    EXPECT_EQ(cellsOf(back), cellsOf(form.Cells));

    // FreeXL: one sheet "Код 503", A1:C12 filled with the grid's texts.
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(path("out.xls").toLocal8Bit().constData(), &handle), FREEXL_OK);
    unsigned int sheets = 0;
    ASSERT_EQ(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets), FREEXL_OK);
    EXPECT_EQ(sheets, 1u);
    const char* name = nullptr;
    ASSERT_EQ(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    EXPECT_STREQ(name, "Код 503");
    // The dimension and cell calls below work on the active sheet, so it has to be selected first.
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &cols), FREEXL_OK);
    EXPECT_EQ(rows, 12u);
    EXPECT_EQ(cols, 3u);
    for (unsigned short c = 0; c < 3; ++c) {
        for (unsigned int r = 0; r < 12; ++r) {
            FreeXL_CellValue value;
            ASSERT_EQ(freexl_get_cell_value(handle, r, c, &value), FREEXL_OK);
            const std::string expected(form.Cells.cell(c, r));
            // An empty text leaves the cell empty, as it does in a spreadsheet.
            if (expected.empty() && value.type == FREEXL_CELL_NULL)
                continue;
            // Numbers are written as text too: "1,5" and "10" must come back as strings just as
            // the grid shows them, not as numeric cells.
            ASSERT_TRUE(value.type == FREEXL_CELL_TEXT || value.type == FREEXL_CELL_SST_TEXT)
                << "cell " << c << "," << r << " type " << int(value.type);
            EXPECT_EQ(std::string(value.value.text_value), expected) << c << "," << r;
        }
    }
    freexl_close(handle);
}

TEST_F(ConverterWindow, ConvertsToXlsxReadBackByOurReader)
{
    open(file("table.qsdb", kThreeByTwelve), 1);
    saveAs(path("out"), 2);
    form.ConvertAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(dialogs.messages, QStringList{"Converting completed"});
    ASSERT_TRUE(QFileInfo::exists(path("out.xlsx")));
    EXPECT_FALSE(QFileInfo::exists(path("out.xls")));
    EXPECT_EQ(readFile(path("out.xlsx").toStdString()).substr(0, 2), "PK");
    io::DataTable back;
    io::ImportWorkbook(back, path("out.xlsx"));
    // Texts as they were; numbers as numbers, read back as the reader writes
    // a number.
    const Cells grid = cellsOf(form.Cells), read = cellsOf(back);
    ASSERT_EQ(read.size(), grid.size());
    for (std::size_t c = 0; c < grid.size(); ++c) {
        ASSERT_EQ(read[c].size(), grid[c].size()) << c;
        for (std::size_t r = 0; r < grid[c].size(); ++r) {
            const std::optional<double> number = core::parseNumber(grid[c][r]);
            if (number)
                EXPECT_EQ(core::parseNumber(read[c][r]), number) << c << "," << r << " " << read[c][r];
            else
                EXPECT_EQ(read[c][r], grid[c][r]) << c << "," << r;
        }
    }
}

TEST_F(ConverterWindow, NumbersOfACsvGoIntoXlsxAsNumbersUnderItsDecimalMark)
{
    // A CSV of decimal commas: "0,0152" is a number cell in the .xlsx (it was
    // a text cell a spreadsheet cannot compute with); "1.5" there is a text.
    // The .xls keeps every cell as text.
    struct Reset {
        ~Reset() { ui::previewHook() = nullptr; }
    } reset;
    ui::previewHook() = [](ui::DelimitedPreview&) { return true; };
    open(file("run.csv", "t;U, V;note\n0,1;0,0152;1.5\n0,2;-0,25;x\n"), io::filterIndex(io::OpenFilter::Delimited));
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_EQ(form.DecimalMark, std::optional<char>(','));
    saveAs(path("run"), 2);
    form.ConvertAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const io::wb::ZipPackage zip(path("run.xlsx").toStdString());
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(zip.read("xl/worksheets/sheet1.xml", bytes));
    const std::string sheet(bytes.begin(), bytes.end());
    EXPECT_NE(sheet.find("<c r=\"B2\"><v>0.0152</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"B3\"><v>-0.25</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"A2\"><v>0.1</v></c>"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("<c r=\"C2\"><v>"), std::string::npos) << sheet;  // "1.5" under a decimal comma
    EXPECT_EQ(sheet.find("<c r=\"B1\"><v>"), std::string::npos) << sheet;  // the header
    saveAs(path("run"), 1);
    form.ConvertAction->trigger();
    io::DataTable xls;
    io::ImportWorkbook(xls, path("run.xls"));
    EXPECT_EQ(xls.cell(1, 1), "0,0152");
    EXPECT_EQ(xls.cell(2, 1), "1.5");
    // A data base file has no mark of its own: either separator makes a number.
    open(file("t.qsdb", kThreeByTwelve), 1);
    EXPECT_FALSE(form.DecimalMark.has_value());
}

TEST_F(ConverterWindow, AWorkbookEndingAtC10ConvertsToADataBaseOf3By12)
{
    // Make a workbook whose used range is A1:C10, open it, convert it.
    open(file("table.qsdb", kThreeByTwelve), 1);
    saveAs(path("c10"), 2);
    form.ConvertAction->trigger();
    open(path("c10.xlsx"), 0);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    // The open above disabled "Convert", so a target has to be chosen again. The same base name is
    // free to use because filter 0 makes it c10.qsdb.
    saveAs(path("c10"), 0);
    form.ConvertAction->trigger();
    // A non-ASCII header makes the file UTF-8 with a byte-order mark.
    const std::string bytes = readFile(path("c10.qsdb").toStdString());
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const auto lines = testing_support::splitLines(bytes.substr(3));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1], "12");
    // Two size lines and 3 x 10 cells. The two blank rows count in the announced 12 but write no
    // lines.
    EXPECT_EQ(lines.size(), 2u + 30u);
}

TEST_F(ConverterWindow, AFurtherOpenDisablesConvertUntilTheNextSaveAs)
{
    open(file("a.txt", "a\r\n1\r\n"), 2);
    saveAs(path("first"), 0);
    ASSERT_TRUE(form.ConvertAction->isEnabled());
    open(file("b.txt", "b\r\n2\r\n"), 2);
    EXPECT_FALSE(form.ConvertAction->isEnabled());
    // The old target name is kept after the open; it is the disabled action that prevents the new
    // table from being written to the old target.
    EXPECT_EQ(form.TargetFileName, path("first.qsdb"));
    form.ConvertAction->trigger();
    EXPECT_FALSE(QFileInfo::exists(path("first.qsdb")));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    saveAs(path("second"), 0);
    EXPECT_TRUE(form.ConvertAction->isEnabled());
    form.ConvertAction->trigger();
    EXPECT_EQ(readFile(path("second.qsdb").toStdString()), "1\r\n2\r\nb\r\n2\r\n");
}

TEST_F(ConverterWindow, ConvertFollowsTheFilterOfTheLastSaveAs)
{
    open(file("a.txt", "a\r\n1\r\n"), 2);
    saveAs(path("x"), 0);
    saveAs(path("y"), 1);
    form.ConvertAction->trigger();
    EXPECT_TRUE(QFileInfo::exists(path("y.xls")));
    EXPECT_FALSE(QFileInfo::exists(path("x.qsdb")));
    // This name would appear if the second "Save as..." changed the target name but the conversion
    // still used the first filter.
    EXPECT_FALSE(QFileInfo::exists(path("y.xls.qsdb")));
}

TEST_F(ConverterWindow, AReaderErrorIsShownAndKeepsTheStateBefore)
{
    struct Case {
        const char* what;
        std::string bytes;
        int filter;
    };
    const Case cases[] = {
        {"size line not a whole number", "two\r\n3\r\nt\r\n", 1},
        {"missing size line", "2\r\n", 1},
        {"not a workbook", "plain text, no workbook", 0},
        {"delimited text of one line", "a;b\r\n", io::filterIndex(io::OpenFilter::Delimited)},
        {"delimited text with a quote never closed", "a,b\r\n1,\"2\r\n3,4\r\n", io::filterIndex(io::OpenFilter::Delimited)},
    };
    // Before any file: nothing becomes loaded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.errors.clear();
        open(file("bad", c.bytes), c.filter);
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_FALSE(form.FileLoaded);
        EXPECT_FALSE(form.SaveAction->isEnabled());
    }
    open(path("missing.txt"), 2);
    EXPECT_FALSE(form.FileLoaded);

    // After a file and a target: the table, loaded, "Save as..." and
    // "Convert" all stay; the grid is not emptied or half replaced, so a
    // conversion afterwards writes the table that was there.
    open(file("ok.qsdb", kThreeByTwelve), 1);
    const Cells before = cellsOf(form.Cells);
    saveAs(path("kept"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.errors.clear();
        open(file("bad", c.bytes), c.filter);
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(form.FileLoaded);
        EXPECT_TRUE(form.SaveAction->isEnabled());
        EXPECT_TRUE(form.ConvertAction->isEnabled());
        EXPECT_EQ(cellsOf(form.Cells), before);
        EXPECT_EQ(form.CellsModel->columnCount(), 3);
        EXPECT_EQ(form.CellsModel->rowCount(), 12);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
    form.ConvertAction->trigger();
    EXPECT_EQ(readFile(path("kept.qsdb").toStdString()), "\xEF\xBB\xBF" + kThreeByTwelve);
}

// Drops urls on the window through real drag and drop events.
void dropOn(QWidget* window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    // sendEvent delivers at once and does not take ownership, so the events and their data can
    // live on the stack.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // The window accepts the drag whatever the files are, even two of them or a picture; refusal
    // comes with an error at the drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

// A drop that holds no file says what it held (it said "Drop one file at a
// time" for a web link and for text alike); several files still say that.
TEST_F(ConverterWindow, ADropOfNoFileSaysWhatWasDropped)
{
    auto drop = [&](QMimeData& data) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &dropped);
    };
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://example.org/data/run.csv"))});
    drop(link);
    QMimeData mail;
    mail.setUrls({QUrl(QStringLiteral("mailto:someone@example.org"))});
    drop(mail);
    QMimeData text;
    text.setText(QStringLiteral("0,1;0,0152\n0,2;0,0160 and a long line of copied cells that goes on and on"));
    drop(text);
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(path("a.csv")), QUrl::fromLocalFile(path("b.csv"))});
    drop(two);
    EXPECT_EQ(dialogs.errors,
              (QStringList{"A web link was dropped (https://example.org/data/run.csv), not a file: save the file on "
                           "this computer and drop or open it.",
                           "A link was dropped (mailto:someone@example.org), not a file on this computer: drop or "
                           "open a file.",
                           "Text was dropped (\"0,1;0,0152 0,2;0,0160 and a long line of copied cells tha...\"), "
                           "not a file: drop a file from the file manager.",
                           "Drop one file at a time."}));
    EXPECT_FALSE(form.FileLoaded);
    // What the drop held without text or links.
    QMimeData other;
    other.setData(QStringLiteral("application/x-something"), "x");
    EXPECT_EQ(ui::dropRefusal(other),
              "The drop held no file (only application/x-something): drop a file from the file manager.");
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(path("a.csv"))});
    EXPECT_EQ(ui::dropRefusal(one), "");
}

// Drops urls on the window; whether the drag and the drop were taken.
bool dropTaken(QWidget* window, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

// Abort in the reading dialog gives the window back at once with the grid
// that was open; a file dropped while another is read is refused; the read
// aborted ends without changing anything.
TEST_F(ConverterWindow, AbortInTheReadingDialogKeepsTheGridAndDropsWaitForTheRead)
{
    open(file("t.qsdb", kThreeByTwelve), 1);
    const Cells before = cellsOf(form.Cells);
    ASSERT_EQ(before.size(), 3u);
    const QByteArray pipe = QFile::encodeName(path("slow.txt"));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    std::atomic<bool> written{false};
    auto write = [&] {
        if (written.exchange(true))
            return;
        QFile f(QString::fromLocal8Bit(pipe));
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            f.write("h\r\n1\r\n2\r\n3\r\n");
    };
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !written; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        write();
    });
    const QString other = file("other.txt", "o\r\n7\r\n");
    QString caption;
    int taken = 0, drops = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++drops;
        taken += dropTaken(&form, {QUrl::fromLocalFile(other)});
        auto* busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Five drops at least while the read waits, however few ticks the
        // machine gives the timer before the dialog shows.
        if (!busy || written || drops < 5)
            return;
        poll.stop();
        for (QPushButton* b : busy->findChildren<QPushButton*>()) {
            caption = b->text();
            b->click();
        }
    });
    poll.start(20);
    open(QString::fromLocal8Bit(pipe), 2);
    poll.stop();
    EXPECT_FALSE(written) << "no busy dialog, or the window waited for the read";
    EXPECT_EQ(caption, "Abort");
    EXPECT_GE(drops, 5);
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(cellsOf(form.Cells), before);
    EXPECT_TRUE(form.SaveAction->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    write();
    watchdog.join();
    QElapsedTimer clock;
    clock.start();
    while (ui::abortedWorkRunning() > 0 && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ui::abortedWorkRunning(), 0) << "the aborted read did not end";
    QApplication::processEvents();
    EXPECT_EQ(cellsOf(form.Cells), before);
    // With no read under way, the drop opens its file.
    EXPECT_TRUE(dropTaken(&form, {QUrl::fromLocalFile(other)}));
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"o", "7"}}));
}

TEST_F(ConverterWindow, DelimitedTextOpensThroughThePreviewAndByDrops)
{
    struct Reset {
        ~Reset() { ui::previewHook() = nullptr; }
    } reset;
    int shown = 0;
    bool accept = true;
    ui::previewHook() = [&](ui::DelimitedPreview& d) {
        ++shown;
        EXPECT_EQ(d.DelimiterBox->currentText(), "Tab");
        return accept;
    };
    const QString tsv = file("run.tsv", "\"Time, s\"\t\"U, V\"\n0.1\t1.5\n0.2\t1.6\n");
    open(tsv, io::filterIndex(io::OpenFilter::Delimited));
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"Time, s", "0.1", "0.2"}, {"U, V", "1.5", "1.6"}}));
    EXPECT_TRUE(form.FileLoaded);

    // Cancel in the preview keeps the table.
    accept = false;
    open(file("other.tsv", "a\tb\n1\t2\n"), io::filterIndex(io::OpenFilter::Delimited));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(form.Cells.cell(0, 0), "Time, s");

    // Dropped: delimited text through the preview, a data base as Open reads it.
    accept = true;
    dropOn(&form, {QUrl::fromLocalFile(file("drop.tsv", "x\ty\n1\t2\n"))});
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(cellsOf(form.Cells), (Cells{{"x", "1"}, {"y", "2"}}));
    dropOn(&form, {QUrl::fromLocalFile(file("t.qsdb", kThreeByTwelve))});
    EXPECT_EQ(form.Cells.colCount(), 3);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();

    dropOn(&form, {QUrl::fromLocalFile(tsv), QUrl::fromLocalFile(tsv)});
    dropOn(&form, {QUrl::fromLocalFile(file("picture.png", "x"))});
    EXPECT_EQ(dialogs.errors, (QStringList{"Drop one file at a time.",
                                           "Cannot open picture.png: not a kind of file this program reads."}));
    EXPECT_EQ(form.Cells.colCount(), 3);
}

TEST_F(ConverterWindow, AFailedWriteIsShownAndNotReportedAsCompleted)
{
    open(file("a.txt", "a\r\n1\r\n"), 2);
    for (int filter : {0, 1, 2}) {
        SCOPED_TRACE(filter);
        dialogs.errors.clear();
        saveAs(path("no/such/folder/out"), filter);
        form.ConvertAction->trigger();
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.messages.isEmpty());
        // A failed write keeps the action enabled, so the user can try again without choosing the
        // target anew.
        EXPECT_TRUE(form.ConvertAction->isEnabled());
    }
    // The direct calls raise the error for the handler's caller.
    EXPECT_THROW(form.ConvQSDBActionExecute(), std::exception);
    EXPECT_THROW(form.ConvXLSActionExecute(), std::exception);
    // A conversion that fails after the old target was there keeps it whole.
    for (const char* name : {"old.xls", "old.xlsx"}) {
        SCOPED_TRACE(name);
        const QString target = file(QString::fromLatin1(name), "the old workbook");
        // A workbook cell can hold at most 32767 characters, so one of 40000 makes both workbook
        // formats fail.
        open(file("long.txt", "h\r\n" + std::string(40000, 'x') + "\r\n"), 2);
        dialogs.errors.clear();
        dialogs.messages.clear();
        // The target already ends in the extension of its filter, so the name is kept and the
        // conversion aims at the existing file.
        saveAs(target, QString::fromLatin1(name).endsWith("xlsx") ? 2 : 1);
        form.ConvertAction->trigger();
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains(target)) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.messages.isEmpty());
        EXPECT_EQ(readFile(target.toStdString()), "the old workbook");
        // No temporary file stays beside it.
        for (const QString& entry : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
    }
}

TEST_F(ConverterWindow, ConvertingWithoutATargetDoesNothing)
{
    open(file("a.txt", "a\r\n1\r\n"), 2);
    // Both actions are enabled without a target, so their handlers do run; with no "Save as..."
    // before, the target name is empty and they return without a message or an error.
    form.ConvQSDBAction->trigger();
    form.ConvXLSAction->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.txt"});
}

TEST_F(ConverterWindow, HideToolbarTicksAndShowsInTurn)
{
    // A child widget counts as visible only while its window is shown.
    form.show();
    ASSERT_TRUE(form.ToolBar1->isVisible());
    form.Hidetoolbar1->trigger();
    EXPECT_FALSE(form.ToolBar1->isVisible());
    // The tick means hidden: it is set when the bar goes and cleared when it returns.
    EXPECT_TRUE(form.Hidetoolbar1->isChecked());
    form.Hidetoolbar1->trigger();
    EXPECT_TRUE(form.ToolBar1->isVisible());
    EXPECT_FALSE(form.Hidetoolbar1->isChecked());
}

TEST(ConverterSplash, IsABorderlessPictureOfItsDesignSize)
{
    TForm2 splash;
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.size(), QSize(837, 269));
    ASSERT_NE(splash.Image1, nullptr);
    // The picture is 2 pixels wider and 1 pixel higher than the window, so it covers the window
    // fully and its right and bottom edges are cut off.
    EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 839, 270));
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
}

TEST(ConverterAbout, ShowsTheProductNameAndClosesWithOK)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), QSize(366, 175));
    EXPECT_EQ(box.ProductName->text(), "\"QUORVEX\"  Converter");
    EXPECT_EQ(box.ProductName->geometry(), QRect(142, 8, 210, 23));
    EXPECT_EQ(box.OKButton->geometry(), QRect(32, 142, 75, 25));
    EXPECT_TRUE(box.OKButton->isDefault());
    // Shown without exec(), so the click is handled directly and the test does not block. The box
    // must be visible first, or the last check would hold even if OK did not close it.
    box.show();
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
