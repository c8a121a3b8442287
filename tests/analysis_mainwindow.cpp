// The main window's frame: its design state, menus and tool bar bound to the
// actions, the file dialogs, the layout on resize, the Open action with each
// loader, and the file named on the command line.
#include "analysis_window.h"

#include "window/Languages.h"
#include "io/filekinds.h"
#include "io_workbook_support.h"
#include "widgets/background.h"
#include "widgets/delimitedpreview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QSpinBox>
#include <QTableWidget>
#include <QProgressDialog>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

// The bare title is what the window shows while nothing is loaded. After an open the tests expect
// it followed by " - " and the file's name without its folder, so the tests build that title from
// this constant too.
const QString kCaption = "\"QUORVEX\" system";

// Takes the column first and the row second, counted from 0, with the column headers in row 0. The
// table hands out a view of UTF-8 bytes, which need not end in a zero, so its length is passed on
// with the pointer.
QString cell(const TForm1& w, int col, int row)
{
    const std::string_view s = state(w).Grid.cell(col, row);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString fixtureWorkbook(const char* name)
{
    return QString::fromStdString(testing_support::fixture(std::string("workbooks/") + name));
}

}  // namespace

TEST(MainWindow, ActionsHaveTheirCaptionsHintsShortcutsAndEnabledStates)
{
    auto w = makeWindow();
    struct Row {
        const char* name;
        const char* caption;
        // A null hint skips the tool tip check. QAction falls back to its own text when no tool
        // tip is set, so such a row cannot simply expect an empty string.
        const char* hint;  // nullptr: none
        const char* shortcut;
        bool enabled;
    };
    const Row rows[] = {
        {"OpenAction", "&Open data base", "Open data base", "Ctrl+O", true},
        {"SaveToBitmapAction", "&Save to file", "Save as a picture", "Ctrl+Shift+S", true},
        {"ExitAction", "E&xit", "Exit", "Alt+F4", true},
        {"PrintAction", "&Print", "Print", "Ctrl+P", true},
        {"AboutAction", "&About", "About", "Ctrl+A", true},
        {"OptionsAction", "Options", "Options", "Shift+F1", true},
        {"ClearAction", "Clear", nullptr, "", false},
        {"AbortAction", "Abort", nullptr, "", false},
        {"SSAction", "Stop", nullptr, "", false},
        {"HelpAction", "QUORVEX system help", "Help", "F1", true},
        {"OpenProjectAction", "Open project", "Open project", "Ctrl+F11", true},
        {"SaveProjectasAction", "Save project as", "Save project as", "Ctrl+Alt+S", false},
        {"SaveProjectAction", "Save project", "Save project", "Ctrl+S", false},
        {"UndoAction", "Undo", nullptr, "Ctrl+Z", false},
        {"RedoAction", "Redo", nullptr, "Ctrl+Shift+Z", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = find<QAction>(*w, r.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), r.caption);
        if (r.hint)
            EXPECT_EQ(a->toolTip(), r.hint);
        // Both sides are compared as key sequences. An empty string gives an empty sequence, so a
        // row with "" requires that the action has no shortcut at all.
        EXPECT_EQ(a->shortcut(), QKeySequence(r.shortcut));
        EXPECT_EQ(a->isEnabled(), r.enabled);
    }
}

TEST(MainWindow, MenusToolBarAndPopUpAreBoundToTheActions)
{
    auto w = makeWindow();
    const QList<QMenu*> menus = w->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    QStringList titles;
    for (QAction* a : w->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Service", "Help"}));

    auto names = [](QWidget* m) {
        QStringList l;
        for (QAction* a : m->actions())
            l << a->objectName();
        return l;
    };
    EXPECT_EQ(names(w->File1), (QStringList{"Open1", "AddRun1", "ApplyLayout1", "Openproject1", "Saveproject2",
                                            "Saveproject1", "Save1", "SaveAnimation1", "Print1", "N1", "Exit1"}));
    EXPECT_EQ(names(w->Edit7), (QStringList{"Undo1", "re1"}));
    EXPECT_EQ(names(w->Servise1), (QStringList{"Options1", "Compare1", "LinkAxes1"}));
    EXPECT_EQ(names(w->Help2), (QStringList{"QUORVEXsystemhelp1", "Help1"}));
    EXPECT_EQ(names(w->PopupMenu1), (QStringList{"Undo2", "re2", "Clear1", "Abort1", "Stop1", "N2", "CopyPicture1",
                                                 "SaveAnimation2", "Statistics1"}));
    EXPECT_EQ(names(w->PopupMenu2), (QStringList{"CopyPicture2", "SaveAnimation3", "Statistics2"}));
    // "Save animation..." in the three menus follows its action.
    w->SaveAnimationAction->setEnabled(false);
    for (QAction* item : {w->SaveAnimation1, w->SaveAnimation2, w->SaveAnimation3})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    w->SaveAnimationAction->setEnabled(true);
    EXPECT_EQ(w->SaveAnimation3->text(), "Save animation...");
    EXPECT_EQ(w->Open1->text(), "&Open data base");
    EXPECT_EQ(w->Save1->text(), "&Save as a picture");
    EXPECT_EQ(w->Saveproject1->text(), "Save project as");
    EXPECT_FALSE(w->Saveproject1->isEnabled());
    EXPECT_TRUE(w->N1->isSeparator());

    // A caption or state set on the action shows in its items at once.
    w->SSAction->setText("Start");
    EXPECT_EQ(w->Stop1->text(), "Start");
    EXPECT_EQ(find<QPushButton>(obj(w), "BStartStop")->text(), "Start");
    w->SaveProjectasAction->setEnabled(true);
    EXPECT_TRUE(w->Saveproject1->isEnabled());

    QStringList tools;
    for (QAction* a : w->ToolBar1->actions())
        tools << (a->isSeparator() ? QString("|") : a->objectName());
    EXPECT_EQ(tools, (QStringList{"OpenAction", "OpenProjectAction", "|", "SaveProjectAction",
                                  "SaveToBitmapAction", "PrintAction", "|", "OptionsAction", "HelpAction"}));
    EXPECT_EQ(w->ToolButton1->defaultAction(), w->OpenAction);
    EXPECT_EQ(w->ToolButton6->defaultAction(), w->SaveProjectAction);
    EXPECT_EQ(w->ToolButton9->defaultAction(), w->HelpAction);
    EXPECT_EQ(w->ToolBar1->iconSize(), QSize(32, 32));
    EXPECT_FALSE(w->ToolButton6->isEnabled());
}

// The scripted dialogs record each request, so a count shows whether a dialog was reached. The
// disabled action must leave the list empty. The later count of exactly one then belongs to the
// menu item alone, which also shows that Open1 leads to the same dialog.
TEST(MainWindow, AnActionRunsFromCodeOnlyWhileEnabled)
{
    auto w = makeWindow();
    ScriptedDialogs dialogs;
    w->OpenAction->setEnabled(false);
    execute(w->OpenAction);
    EXPECT_TRUE(dialogs.requests.empty());
    w->OpenAction->setEnabled(true);
    w->Open1->trigger();  // the File menu's item
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Open");
}

TEST(MainWindow, FileDialogsHaveTheirTitlesAndFilters)
{
    auto w = makeWindow();
    struct Row {
        QFileDialog* dialog;
        const char* title;
        QStringList filters;
        const char* suffix;
        bool save;
    };
    const Row rows[] = {
        {w->OpenDialog1, "Open",
         {"Excel files (*.xls *.xlsx *.xlsm *.xltx *.xltm)", "QUORVEX system data base (*.qsdb)", "TXT (*.txt)",
          "Delimited text (*.csv *.tsv *.dat *.txt)", "OpenDocument spreadsheet (*.ods)",
          "All supported files (*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.qsdb *.txt *.qsp *.csv *.tsv *.dat)"},
         "", false},
        {w->SaveDialog1, "Save",
         {"bitmap file(*.bmp)", "PNG image (*.png)", "SVG drawing (*.svg)", "PDF document (*.pdf)"}, "", true},
        {w->OpenDialog2, "Open project", {"QUORVEX system project(*.qsp)"}, "", false},
        {w->SaveDialog2, "Save project as", {"QUORVEX system project(*.qsp)"}, "qsp", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        ASSERT_NE(r.dialog, nullptr);
        EXPECT_EQ(r.dialog->windowTitle(), r.title);
        EXPECT_EQ(r.dialog->nameFilters(), r.filters);
        EXPECT_EQ(r.dialog->defaultSuffix(), r.suffix);
        EXPECT_EQ(r.dialog->acceptMode() == QFileDialog::AcceptSave, r.save);
    }
}

TEST(MainWindow, StartsEmptyWithTheDesignState)
{
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet2);
    QStringList tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs << w->PageControl1->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Data Base", "Graph", "Phase portrait", "Pseudo-phase portrait", "5 Graphs",
                             "Delay embedding", "Spectrum"}));
    for (const char* b : {"consGraph", "Button5", "Button6", "Button9", "SpectrumConstruct"})
        EXPECT_FALSE(find<QPushButton>(*w, b)->isEnabled()) << b;
    EXPECT_FALSE(state(w).DataLoaded);
    EXPECT_EQ(state(w).Grid.colCount(), 1);
    EXPECT_EQ(state(w).Grid.rowCount(), 1);
    EXPECT_EQ(w->StringGrid1->model()->rowCount(), 1);
    EXPECT_EQ(w->StringGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);

    struct Timer {
        const char* name;
        int interval;
    };
    for (Timer t : {Timer{"Timer1", 0}, Timer{"Timer2", 1000}, Timer{"Timer3", 1}, Timer{"Timer4", 1},
                    Timer{"Timer5", 1}}) {
        QTimer* timer = find<QTimer>(*w, t.name);
        ASSERT_NE(timer, nullptr);
        EXPECT_FALSE(timer->isActive()) << t.name;
        EXPECT_EQ(timer->interval(), t.interval) << t.name;
    }
}

TEST(MainWindow, ViewControlsHaveTheirCaptionsAndDesignStates)
{
    auto w = makeWindow();
    struct Row {
        const char* name;
        const char* text;  // caption or title
        bool enabled;
        // The values 0 and 1 may only be given to check boxes and radio buttons. The check below
        // casts the control to a button and uses the result without testing it, so any other kind
        // of control there would crash the test instead of failing it.
        int checked;  // -1: not a check or radio button
    };
    const Row rows[] = {
        // Graph
        {"RadioButton3", "No", true, 1}, {"RadioButton1", "LSM", true, 0}, {"RadioButton2", "Spline", true, 0},
        {"GroupBox5", "Smoothing", true, -1}, {"consGraph", "Construct", false, -1},
        {"BClear", "Clear", false, -1}, {"Button1", "Abort", false, -1}, {"BStartStop", "Stop", false, -1},
        {"CheckBox5", "Derivative", false, 0}, {"CheckBox1", "Animate:", true, 0},
        {"Label11", "7", true, -1}, {"Label12", "50 ms/p", true, -1}, {"GroupBox3", "Graph info", true, -1},
        // Phase portrait
        {"GroupBox6", "Smoothing", true, -1}, {"RadioButton4", "LSM", true, 1},
        {"RadioButton5", "Spline", true, 0}, {"Button5", "Construct", false, -1},
        {"Button4", "Abort", false, -1}, {"Button3", "Stop", false, -1}, {"Label3", "LSM degree", true, -1},
        {"Label13", "7", true, -1}, {"CheckBox2", "Animate:", true, 0}, {"Label14", "50 ms/p", true, -1},
        // Pseudo-phase portrait
        {"Label9", "X - ", true, -1}, {"Label10", "Y - ", true, -1}, {"GroupBox7", "Smoothing", true, -1},
        {"RadioButton6", "LSM", true, 1}, {"RadioButton7", "Spline", true, 0},
        {"Button6", "Construct", false, -1}, {"Button7", "Abort", false, -1}, {"Button8", "Stop", false, -1},
        {"Label8", "LSM degree", true, -1}, {"Label15", "7", true, -1}, {"CheckBox3", "Animate", true, 0},
        {"Label16", "50 ms/p", true, -1},
        // 5 Graphs
        {"GroupBox8", "Smoothing", true, -1}, {"RadioButton8", "No", true, 1}, {"RadioButton9", "LSM", true, 0},
        {"RadioButton10", "Spline", true, 0}, {"Button9", "Construct", false, -1},
        {"Button11", "Abort", false, -1}, {"Button10", "Stop", false, -1}, {"Label17", "LSM degree", true, -1},
        {"Label19", "7", true, -1}, {"Label18", "Animate", true, -1}, {"Label20", "T= 0 s.", true, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget* c = find<QWidget>(*w, r.name);
        ASSERT_NE(c, nullptr);
        QString text;
        // Captions are read through three unrelated base classes: buttons of every sort, labels
        // and group boxes. A control of another kind leaves the text empty, which fails the
        // comparison because every row expects some text.
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(c))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            text = g->title();
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(c->isEnabled(), r.enabled);
        if (r.checked >= 0)
            EXPECT_EQ(qobject_cast<QAbstractButton*>(c)->isChecked(), r.checked == 1);
    }
    struct Spin {
        const char* name;
        bool enabled;
    };
    // The starting position 7 agrees with the labels that read "7" in the table above, just as the
    // sliders' value 50 below agrees with the labels that read "50 ms/p". Change the control and
    // its label together.
    for (Spin s : {Spin{"UpDown2", false}, Spin{"UpDown3", true}, Spin{"UpDown1", true}, Spin{"UpDown4", false}}) {
        UpDown* u = find<UpDown>(*w, s.name);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->minimum(), 1) << s.name;
        EXPECT_EQ(u->maximum(), 10) << s.name;
        EXPECT_EQ(u->position(), 7) << s.name;
        EXPECT_EQ(u->isEnabled(), s.enabled) << s.name;
    }
    for (const char* t : {"TrackBar1", "TrackBar2", "TrackBar3", "TrackBar4"}) {
        QSlider* s = find<QSlider>(*w, t);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->minimum(), 1) << t;
        EXPECT_EQ(s->maximum(), 100) << t;
        EXPECT_EQ(s->value(), 50) << t;
    }
    EXPECT_EQ(find<QSlider>(obj(w), "TrackBar2")->tickPosition(), QSlider::NoTicks);
    EXPECT_EQ(find<QSlider>(obj(w), "TrackBar3")->tickPosition(), QSlider::NoTicks);
    for (const char* p : {"ProgressBar1", "ProgressBar2", "ProgressBar3", "ProgressBar4"})
        EXPECT_EQ(find<QProgressBar>(*w, p)->value(), 0) << p;
    // The animation controls lie below the groups' lower edges until "Animate" is ticked.
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox2")->height(), 102);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox1")->height(), 94);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox4")->height(), 93);
    // Qt clips a child to its parent's rectangle, so a slider placed at the lower edge is out of
    // sight until the group grows. Two pixels are allowed for the border: with a group 102 high,
    // the slider may start at 100 or lower down.
    EXPECT_GE(find<QSlider>(obj(w), "TrackBar1")->y(), 102 - 2);
    EXPECT_GE(find<QSlider>(obj(w), "TrackBar2")->y(), 94 - 2);
    EXPECT_GE(find<QSlider>(obj(w), "TrackBar3")->y(), 93 - 2);
    EXPECT_EQ(find<QLabel>(obj(w), "Label11")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(find<QLabel>(obj(w), "Label17")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    for (const char* c : {"ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5", "ComboBox9"})
        EXPECT_TRUE(find<QComboBox>(*w, c)->isEditable()) << c;
}

// Checks the kind of curve behind each series as well as its looks. QCPGraph keeps its points
// sorted by key, which suits a time axis. QCPCurve keeps them in the order of a separate
// parameter, which a portrait needs because its line can turn back in x, and sorting by x would
// join the wrong points.
TEST(MainWindow, ChartsHoldTheirSeries)
{
    auto w = makeWindow();
    struct S {
        const char* name;
        QColor colour;
    };
    const S graph[] = {{"Series1", Qt::red},        {"Series7", QColor(255, 128, 0)},
                       {"Series2", QColor(0, 128, 0)}, {"Series3", Qt::black},
                       {"Series4", Qt::blue},       {"Series5", QColor(255, 0, 255)}};
    ASSERT_EQ(find<Chart>(obj(w), "Chart1")->seriesCount(), 6);
    for (int i = 0; i < 6; ++i) {
        LineSeries* s = find<LineSeries>(*find<Chart>(obj(w), "Chart1"), graph[i].name);
        ASSERT_NE(s, nullptr);
        // The index is part of the contract, not only the name: Series7 stands second, between
        // Series1 and Series2, and callers that go by index rely on that.
        EXPECT_EQ(find<Chart>(obj(w), "Chart1")->series(i), s);
        EXPECT_EQ(s->color(), graph[i].colour);
        // The title of an unused series is a single space, not an empty string. Opening a new file
        // must bring the portrait's title back to this same value.
        EXPECT_EQ(s->title(), " ");
        EXPECT_EQ(s->count(), 0);
        EXPECT_NE(qobject_cast<QCPGraph*>(s->plottable()), nullptr) << "kept sorted by time";
    }
    EXPECT_DOUBLE_EQ(find<Chart>(obj(w), "Chart1")->yAxis->range().lower, -1.01);
    EXPECT_DOUBLE_EQ(find<Chart>(obj(w), "Chart1")->yAxis->range().upper, 1.01);
    EXPECT_DOUBLE_EQ(find<Chart>(obj(w), "Chart1")->xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(find<Chart>(obj(w), "Chart1")->xAxis->range().upper, 1);
    EXPECT_FALSE(find<Chart>(obj(w), "Chart1")->xAxis->tickLabels());
    EXPECT_TRUE(find<Chart>(obj(w), "Chart1")->legendVisible());
    EXPECT_FALSE(find<Chart>(obj(w), "Chart1")->is3D());
    EXPECT_EQ(find<Chart>(obj(w), "Chart1")->yAxis->grid()->pen().style(), Qt::DashLine);
    EXPECT_EQ(find<Chart>(obj(w), "Chart1")->yAxis->grid()->pen().color(), QColor(144, 144, 144));

    for (Chart* c : {find<Chart>(obj(w), "Chart2"), find<Chart>(obj(w), "Chart3")}) {
        SCOPED_TRACE(c->objectName().toStdString());
        ASSERT_EQ(c->seriesCount(), 1);
        EXPECT_NE(qobject_cast<QCPCurve*>(c->series(0)->plottable()), nullptr) << "points in insertion order";
        EXPECT_EQ(c->series(0)->color(), QColor(64, 0, 0));
        EXPECT_FALSE(c->legendVisible());
        EXPECT_DOUBLE_EQ(c->xAxis->range().lower, -1.01);
        EXPECT_DOUBLE_EQ(c->yAxis->range().upper, 1.01);
    }
    EXPECT_EQ(find<Chart>(obj(w), "Chart2")->series(0), find<LineSeries>(obj(w), "Series6"));
    EXPECT_EQ(find<Chart>(obj(w), "Chart3")->series(0), find<LineSeries>(obj(w), "LineSeries1"));

    // Chart k holds six series, and its first is LineSeries(2 + 6k). The one named in drawing[] is
    // series k of chart k, so its number is 2 + 7k. For k = 2 the first is LineSeries14 and the
    // drawing one is LineSeries16; for k = 4 they are LineSeries26 and LineSeries30.
    Chart* five[] = {find<Chart>(obj(w), "Chart4"), find<Chart>(obj(w), "Chart5"), find<Chart>(obj(w), "Chart6"), find<Chart>(obj(w), "Chart7"), find<Chart>(obj(w), "Chart8")};
    const char* drawing[] = {"LineSeries2", "LineSeries9", "LineSeries16", "LineSeries23", "LineSeries30"};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(five[k]->seriesCount(), 6);
        EXPECT_EQ(five[k]->series(k)->objectName(), drawing[k]);
        EXPECT_EQ(five[k]->series(0)->objectName(), QString("LineSeries%1").arg(2 + 6 * k));
        EXPECT_DOUBLE_EQ(five[k]->yAxis->range().lower, -1.02);
        EXPECT_DOUBLE_EQ(five[k]->xAxis->range().upper, 24);
        EXPECT_FALSE(five[k]->xAxis->visible());
        EXPECT_FALSE(five[k]->yAxis->visible());
    }
    // Two samples of the colour rule: the drawing series of chart k has the colour of series k of
    // Chart1. For k = 2 that is the green of Series2, and for k = 4 the blue of Series4.
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries16")->color(), QColor(0, 128, 0));
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries30")->color(), Qt::blue);
}

TEST(MainWindow, ResizeLaysTheChartsOut)
{
    auto w = makeWindow();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Grow the window until the tab pages are 503 high.
    const int extra = w->height() - w->TabSheet2->height();
    // extra is the height taken by everything outside the tab page, such as the menu and tool
    // bars. Adding it to 503 makes the page itself 503 high, whatever the style and fonts of the
    // platform.
    w->resize(1000, 503 + extra);
    // The new size reaches the page through the event loop, so it is waited for. This is an
    // assertion because every rectangle below is worked out from a height of 503 and would be
    // meaningless for another one.
    ASSERT_TRUE(waitFor([&] { return w->TabSheet2->height() == 503; }, 3000)) << w->TabSheet2->height();
    const int tabW = w->TabSheet2->width();
    // The first chart is one pixel narrower than the two portraits, which start at the same x and
    // reach the page's right edge.
    EXPECT_EQ(find<Chart>(obj(w), "Chart1")->geometry(), QRect(139, 0, tabW - 140, 503));
    EXPECT_EQ(find<Chart>(obj(w), "Chart2")->geometry(), QRect(139, 0, tabW - 139, 503));
    EXPECT_EQ(find<Chart>(obj(w), "Chart3")->geometry(), QRect(139, 0, tabW - 139, 503));
    // Five strips of 100 pixels lie 101 apart, which leaves one free pixel between neighbours. The
    // first starts at -1, so the last runs from 403 to 503 and ends exactly at the bottom of the
    // page.
    const int tops[] = {-1, 100, 201, 302, 403};
    Chart* five[] = {find<Chart>(obj(w), "Chart4"), find<Chart>(obj(w), "Chart5"), find<Chart>(obj(w), "Chart6"), find<Chart>(obj(w), "Chart7"), find<Chart>(obj(w), "Chart8")};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(five[k]->geometry(), QRect(138, tops[k], tabW - 138, 100)) << k;
    // The labels are placed from the window's outer size, frame included, not from the page they
    // stand on. The halves are whole numbers: an outer width of 1000 or 1001 puts Label1 at x =
    // 440.
    const QSize outer = w->frameGeometry().size();
    EXPECT_EQ(find<QLabel>(obj(w), "Label1")->x(), outer.width() / 2 - 60);
    EXPECT_EQ(find<QLabel>(obj(w), "Label2")->y(), outer.height() / 2 - 60);
}

// ------------------------------------------------------------------ Open

class OpenData : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can take the folder
    // and the window for granted. The window is made last, when the scripted dialogs already stand
    // in.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
    }
    // Checks everything an Open must leave behind, whichever loader ran. The name is given without
    // its folder. The recorded errors add up over a test, so this can only pass while no error at
    // all has been shown since the test began.
    void expectOpened(const QString& fileName)
    {
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        EXPECT_TRUE(state(w).DataLoaded);
        EXPECT_EQ(w->windowTitle(), kCaption + " - " + fileName);
        for (QPushButton* b : {find<QPushButton>(obj(w), "consGraph"), find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9")})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(w->SaveProjectasAction->isEnabled());
        EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
    }
    QStringList headers() const
    {
        QStringList h;
        for (int c = 0; c < state(w).Grid.colCount(); ++c)
            h << cell(*w, c, 0);
        return h;
    }
    // After a load every one of the nine lists must hold the column headers in table order and
    // stand on the first of them, even if another column was chosen before.
    void expectLists(const QStringList& expected)
    {
        for (const char* name : {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5", "ComboBox6",
                                 "ComboBox7", "ComboBox8", "ComboBox9"}) {
            QComboBox* c = find<QComboBox>(obj(w), name);
            EXPECT_EQ(items(c), expected) << c->objectName().toStdString();
            EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
        }
    }

    // Members are destroyed from the last to the first. The window goes while the scripted dialogs
    // are still in place, and the folder is removed only after both.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
};

TEST_F(OpenData, EachFilterChoosesItsLoader)
{
    // A workbook whose data start at B2: the table still starts at A1.
    openFile(*w, dialogs, fixtureWorkbook("start_at_B2.xlsx"), 0);
    expectOpened("start_at_B2.xlsx");
    // Cell B2 is column 1, row 1 when counted from 0. Column A and row 1 of the sheet stay in the
    // table as empty cells, so the first header, and with it the first item of each list, is an
    // empty string.
    EXPECT_EQ(cell(*w, 1, 1), "Apple");
    expectLists(headers());
    EXPECT_EQ(find<QComboBox>(obj(w), "ComboBox1")->itemText(0), "");

    // Each inner list is one column with its header first. The columns differ in length on
    // purpose: z has one value where x and y have two. The decimal comma in "3,5" must come
    // through unchanged.
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}, {"y", "3,5", "4"}, {"z", "7"}});
    openFile(*w, dialogs, db, 1);
    expectOpened("m.qsdb");
    EXPECT_EQ(state(w).Grid.colCount(), 3);
    expectLists({"x", "y", "z"});
    EXPECT_EQ(cell(*w, 1, 1), "3,5");

    // One header and the numbers 1 to 99 make 100 lines, so the table gets 100 rows and row n
    // holds the number n.
    QStringList lines{"height"};
    for (int i = 1; i < 100; ++i)
        lines << QString::number(i);
    const QString txt = writeLines(dir, "h.txt", lines);
    openFile(*w, dialogs, txt, 2);
    expectOpened("h.txt");
    // The old columns 1 and 2 do not come back.
    EXPECT_EQ(state(w).Grid.colCount(), 1);
    EXPECT_EQ(state(w).Grid.rowCount(), 100);
    // This cell held "3,5" from the data base file. The table is now one column wide, and reading
    // beyond it must give an empty text, not the old value.
    EXPECT_TRUE(cell(*w, 1, 1).isEmpty());
    expectLists({"height"});
    EXPECT_EQ(w->StringGrid1->model()->rowCount(), 100);
    // The view's model takes the row first, the other way round from cell().
    EXPECT_EQ(w->StringGrid1->model()->data(w->StringGrid1->model()->index(5, 0)).toString(), "5");
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[0].title, "Open");
}

TEST_F(OpenData, TheFilterDecidesForANameOfNoKnownKindTheExtensionForAnother)
{
    // A data base file of no known extension read with the "TXT" filter is
    // read as lines of text.
    const QString values = writeDataBase(dir, "m.values", {{"x", "1", "2"}, {"y", "3"}});
    openFile(*w, dialogs, values, 2);
    expectOpened("m.values");
    EXPECT_EQ(state(w).Grid.colCount(), 1);
    expectLists({"2"});  // the first line, the column count
    // Named .qsdb it is read as a data base under any filter.
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}, {"y", "3"}});
    for (int filter : {0, 2, 3, 4}) {
        SCOPED_TRACE(filter);
        openFile(*w, dialogs, db, filter);
        expectOpened("m.qsdb");
        expectLists({"x", "y"});
    }
}

TEST_F(OpenData, OpeningStartsAFreshHistoryAndClearsThePortraits)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    // A phase portrait drawn and saved in a project.
    find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(0);
    find<QPushButton>(obj(w), "Button5")->click();
    // The portrait must really be there first. Without these assertions the checks for an empty
    // one after the second open would pass even if nothing had ever been drawn.
    ASSERT_GT(find<LineSeries>(obj(w), "Series6")->count(), 0);
    ASSERT_FALSE(find<QLabel>(obj(w), "Label1")->text().isEmpty());
    // The answer has to be queued before the action runs, because the dialog opens and closes
    // inside execute(). With no answer waiting, the dialog counts as cancelled.
    dialogs.answer(dir.filePath("p.qsp"));
    execute(w->SaveProjectasAction);
    ASSERT_EQ(state(w).ProjectFileName, dir.filePath("p.qsp"));
    ASSERT_TRUE(state(w).Project.phaseBuilt);
    ASSERT_TRUE(w->SaveProjectAction->isEnabled());
    openFile(*w, dialogs, db, 1);
    // The portrait records belong to the old table.
    EXPECT_FALSE(state(w).Project.phaseBuilt);
    EXPECT_TRUE(state(w).GraphHistory.isEmpty());
    EXPECT_TRUE(state(w).ProjectFileName.isEmpty());
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->title(), " ");
    EXPECT_TRUE(find<QLabel>(obj(w), "Label1")->text().isEmpty());
    EXPECT_TRUE(w->SaveProjectAction->isEnabled());  // keeps its state
    expectLists({"x"});
}

TEST_F(OpenData, CancelChangesNothing)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    execute(w->OpenAction);  // no answer: cancelled
    EXPECT_EQ(w->windowTitle(), kCaption + " - m.qsdb");
    expectLists({"x"});
}

// A table of 65,536 header-only columns fills every list with every header;
// each list keeps its own selection, text typed in one adds nothing to any,
// and the next Open empties them all and fills them anew.
TEST_F(OpenData, EveryListHoldsEveryHeaderOfAVeryWideTableAndKeepsItsOwnSelection)
{
    std::string text = "65536\r\n1\r\n";
    for (int c = 0; c < 65536; ++c)
        text += "h" + std::to_string(c) + "\r\n";
    const QString db = dir.filePath("wide.qsdb");
    testing_support::writeFile(db.toStdString(), text);
    openFile(*w, dialogs, db, 1);
    expectOpened("wide.qsdb");
    const char* names[] = {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4", "ComboBox5",
                           "ComboBox6", "ComboBox7", "ComboBox8", "ComboBox9"};
    for (const char* name : names) {
        QComboBox* c = find<QComboBox>(obj(w), name);
        ASSERT_EQ(c->count(), 65536) << name;
        EXPECT_EQ(c->itemText(0), "h0") << name;
        EXPECT_EQ(c->itemText(65535), "h65535") << name;
        EXPECT_EQ(c->currentIndex(), 0) << name;
    }
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(7);
    find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(65535);
    QComboBox* typed = find<QComboBox>(obj(w), "ComboBox2");
    typed->lineEdit()->setText("typed");
    QTest::keyClick(typed->lineEdit(), Qt::Key_Return);
    for (const char* name : names) {
        QComboBox* c = find<QComboBox>(obj(w), name);
        EXPECT_EQ(c->count(), 65536) << name;
        const int expected = std::string(name) == "ComboBox1" ? 7 : std::string(name) == "ComboBox4" ? 65535 : 0;
        EXPECT_EQ(c->currentIndex(), expected) << name;
    }
    const QString small = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}, {"y", "3"}});
    openFile(*w, dialogs, small, 1);
    expectLists({"x", "y"});
}

TEST_F(OpenData, AFailingLoaderShowsItsErrorAndStopsTheOpen)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    // A curve and a portrait drawn, and a project saved.
    find<QPushButton>(obj(w), "consGraph")->click();
    find<QPushButton>(obj(w), "Button5")->click();
    dialogs.answer(dir.filePath("p.qsp"));
    execute(w->SaveProjectasAction);
    ASSERT_EQ(state(w).GraphIndex, 1);
    // These values are noted rather than written as numbers, since the test only demands that a
    // failing load leaves them as they were.
    const bool saveProject = w->SaveProjectAction->isEnabled();
    const QStringList history = state(w).GraphHistory;
    const int phasePoints = find<LineSeries>(obj(w), "Series6")->count();

    // A data base file begins with its column count. The word "two" is not a number, so the loader
    // fails on the first line.
    const QString bad = writeLines(dir, "bad.qsdb", {"two", "3", "x"});
    openFile(*w, dialogs, bad, 1);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_FALSE(dialogs.errors[0].isEmpty());
    // The new table is read aside: a failing load keeps what was there.
    EXPECT_EQ(cell(*w, 0, 0), "x");
    EXPECT_EQ(cell(*w, 0, 2), "2");
    EXPECT_EQ(items(find<QComboBox>(obj(w), "ComboBox1")), QStringList{"x"});
    EXPECT_TRUE(state(w).DataLoaded);
    EXPECT_EQ(w->windowTitle(), kCaption + " - m.qsdb");
    EXPECT_EQ(state(w).ProjectFileName, dir.filePath("p.qsp"));
    EXPECT_EQ(w->SaveProjectAction->isEnabled(), saveProject);
    EXPECT_EQ(state(w).GraphIndex, 1);
    // The column x has the two values 1 and 2, so the curve drawn before the failure has two
    // points, and both must still be there.
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 2);
    EXPECT_EQ(state(w).GraphHistory, history);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), phasePoints);
    EXPECT_TRUE(state(w).Project.phaseBuilt);

    // A file that does not exist goes the same way as a broken one: one more error, which makes
    // two. On the command line a missing file is passed over without a message.
    openFile(*w, dialogs, dir.filePath("missing.txt"), 2);
    EXPECT_EQ(dialogs.errors.size(), 2);
}

TEST_F(OpenData, AFileIsReadBesideTheWindowWhichShowsABusyDialogMeanwhile)
{
    // A named pipe: its reader waits until the window's own timer has seen
    // the busy dialog and writes the lines. A read on the window's thread
    // would wait for ever; a watchdog writes them after a while instead, and
    // then no dialog has been seen.
    const QByteArray pipe = QFile::encodeName(dir.filePath("slow.txt"));
    // Opening a pipe for reading blocks until some writer opens it, and the reader sees the end of
    // the file only when the writer closes. That gives the test control over how long the load
    // lasts.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    const QByteArray lines = "height\n1\n2\n3\n";
    std::atomic<bool> written{false};
    // Called from the window's thread and from the watchdog's. The atomic exchange lets only the
    // first caller write; a second one would wait for a reader that may never come. The file
    // object closes when it goes out of scope, and this close ends the read.
    auto write = [&] {
        if (written.exchange(true))
            return;
        QFile f(QString::fromLocal8Bit(pipe));
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            f.write(lines);
    };
    QString label;
    bool modal = false;
    QTimer poll;
    // This runs inside openFile(), so it can only fire if the window keeps its event loop turning
    // while the file is read. Until the busy dialog is up it does nothing and tries again 10 ms
    // later. Once the lines are written it takes no more notes.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!busy || written)
            return;
        label = busy->labelText();
        // Both notes are taken before write() lets the load finish, because the dialog may be gone
        // soon after.
        modal = busy->isModal() && busy->parentWidget() == w.get();
        write();
    });
    poll.start(10);
    std::thread watchdog([&] {
        // At most 1000 steps of 10 ms, so about ten seconds, and it stops early once the lines are
        // written. This bound turns a load that blocks the window into a failed test instead of a
        // hanging one.
        for (int i = 0; i < 1000 && !written; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        write();
    });
    openFile(*w, dialogs, QString::fromLocal8Bit(pipe), 2);
    // The thread uses local variables by reference, so it must have ended before the test returns.
    // A std::thread destroyed without a join would also end the whole program.
    watchdog.join();
    poll.stop();

    // If the watchdog had to write the lines, no note was taken and the label is still empty, so
    // this check fails.
    EXPECT_EQ(label, "Reading slow.txt...");
    EXPECT_TRUE(modal);
    // The whole file, and the window as after any Open.
    expectOpened("slow.txt");
    EXPECT_EQ(state(w).Grid.rowCount(), 4);
    EXPECT_EQ(cell(*w, 0, 3), "3");
    // Neither the busy dialog nor a wait cursor may outlive the load.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ------------------------------------------------------------ delimited text and drops

// Answers the preview of delimited text for as long as it lives: look() sees
// the dialog, the answer is OK or Cancel.
// A named pipe that a read waits on until write() gives it its bytes; a
// watchdog writes them after a while, so that a test cannot hang.
class SlowFile {
public:
    SlowFile(const QString& path, QByteArray bytes) : path_(path), bytes_(std::move(bytes))
    {
        ok_ = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        watchdog_ = std::thread([this] {
            for (int i = 0; i < 1000 && !written_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            write();
        });
    }
    ~SlowFile() { watchdog_.join(); }
    bool ok() const { return ok_; }
    bool written() const { return written_; }
    void write()
    {
        if (written_.exchange(true))
            return;
        QFile f(path_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            f.write(bytes_);
    }

private:
    QString path_;
    QByteArray bytes_;
    bool ok_ = false;
    std::atomic<bool> written_{false};
    std::thread watchdog_;
};

// Abort in the busy dialog of a read gives the window back at once with the
// table that was open, in the interface language's words; the reading that
// goes on to its end changes nothing when it ends.
TEST_F(OpenData, AbortInTheReadingDialogKeepsTheTableThatWasOpen)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    expectOpened("m.qsdb");
    SlowFile slow(dir.filePath("slow.txt"), "height\n1\n2\n3\n");
    ASSERT_TRUE(slow.ok());
    QString caption;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!busy || slow.written())
            return;
        poll.stop();
        for (QPushButton* b : busy->findChildren<QPushButton*>()) {
            caption = b->text();
            b->click();
        }
    });
    poll.start(10);
    openFile(*w, dialogs, dir.filePath("slow.txt"), 2);
    poll.stop();
    EXPECT_FALSE(slow.written()) << "no busy dialog, or the window waited for the read";
    EXPECT_EQ(caption, "Abort");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    expectOpened("m.qsdb");
    expectLists({"x"});
    EXPECT_EQ(cell(*w, 0, 2), "2");
    // The read ends now; what it gives goes nowhere.
    slow.write();
    EXPECT_TRUE(waitFor([] { return ui::abortedWorkRunning() == 0; }, 60000)) << "the aborted read did not end";
    QApplication::processEvents();
    expectOpened("m.qsdb");
    expectLists({"x"});
    // And the next Open reads as ever.
    openFile(*w, dialogs, writeDataBase(dir, "n.qsdb", {{"y", "5"}}), 1);
    expectOpened("n.qsdb");
    expectLists({"y"});
}

// A file dropped while another is read is refused (the drag is not taken),
// in the first moments before the busy dialog shows as well as after: it
// would start a second read inside the first.
TEST_F(OpenData, AFileDroppedWhileAnotherIsReadIsRefused)
{
    const QString other = writeDataBase(dir, "other.qsdb", {{"z", "9"}});
    SlowFile slow(dir.filePath("slow.txt"), "height\n1\n2\n3\n");
    ASSERT_TRUE(slow.ok());
    int dropsBeforeDialog = 0, taken = 0;
    bool dialogSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (slow.written())
            return;
        dialogSeen = dialogSeen || QApplication::activeModalWidget() != nullptr;
        if (!dialogSeen)
            ++dropsBeforeDialog;
        taken += dropOn(w.get(), {QUrl::fromLocalFile(other)});
        EXPECT_NE(w->windowTitle(), kCaption + " - other.qsdb");
        if (dialogSeen)
            slow.write();
    });
    // Often, so that drops come before the busy dialog however slow the
    // machine (or a sanitizer) makes the event loop.
    poll.start(10);
    openFile(*w, dialogs, dir.filePath("slow.txt"), 2);
    poll.stop();
    EXPECT_GE(dropsBeforeDialog, 1);
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(taken, 0);
    expectOpened("slow.txt");
    EXPECT_EQ(cell(*w, 0, 3), "3");
    // Once the read is done, a drop opens again.
    EXPECT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(other)}));
    expectOpened("other.qsdb");
}

// Answers the preview of delimited text for as long as it lives: look() sees
// the dialog, the answer is OK or Cancel.
struct PreviewAnswer {
    // The hook counts into this object through its address, so the object must stay where it was
    // made for as long as the hook is set.
    explicit PreviewAnswer(std::function<bool(ui::DelimitedPreview&)> look)
    {
        ui::previewHook() = [this, look](ui::DelimitedPreview& d) {
            ++shown;
            return look(d);
        };
    }
    // There is one hook for the whole program, and it is cleared here, not put back to what it was
    // before. Two of these must not overlap: the end of the first would take away the hook of the
    // second. The tests that need two in a row give the first a block of its own.
    ~PreviewAnswer() { ui::previewHook() = nullptr; }
    int shown = 0;
};

// The row is that of the preview table, counted from 0, not a line of the file. A cell without an
// item reads as an empty text, so the tests do not tell it from an empty cell.
QStringList previewRow(const ui::DelimitedPreview& d, int row)
{
    QStringList cells;
    for (int c = 0; c < d.PreviewTable->columnCount(); ++c)
        cells << (d.PreviewTable->item(row, c) ? d.PreviewTable->item(row, c)->text() : QString());
    return cells;
}

// The bytes come as a std::string, which carries its length, so that a file can hold zero bytes.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const std::string& bytes)
{
    const QString path = dir.filePath(name);
    testing_support::writeFile(path.toStdString(), bytes);
    return path;
}

TEST_F(OpenData, DelimitedTextOpensThroughItsPreviewWhoseSettingsChangeTheSplit)
{
    const QString csv = writeBytes(dir, "log.csv", "time;volt\n0,5;1,25\n1,0;1,50\n");
    PreviewAnswer answer([](ui::DelimitedPreview& d) {
        // What was found.
        EXPECT_EQ(d.EncodingBox->currentText(), "UTF-8");
        EXPECT_EQ(d.DelimiterBox->currentText(), "Semicolon ;");
        EXPECT_EQ(d.DecimalBox->currentText(), ",");
        EXPECT_EQ(d.HeaderLineBox->value(), 1);
        EXPECT_EQ(d.FirstDataLineBox->value(), 2);
        EXPECT_EQ(d.PreviewTable->horizontalHeaderItem(1)->text(), "volt");
        EXPECT_EQ(previewRow(d, 0), (QStringList{"0,5", "1,25"}));
        // What was decided and why.
        EXPECT_TRUE(d.DecisionsLabel->text().contains("delimiter: semicolon, 2 field(s)")) << d.DecisionsLabel->text().toStdString();
        EXPECT_TRUE(d.DecisionsLabel->text().contains("header: line 1, its cells are text where the columns below hold numbers"));
        EXPECT_TRUE(d.WarningLabel->text().isEmpty());
        // Each setting is followed at once.
        d.DelimiterBox->setCurrentIndex(d.DelimiterBox->findText("Comma ,"));
        EXPECT_EQ(previewRow(d, 0), (QStringList{"0", "5;1", "25"}));
        d.HeaderLineBox->setValue(0);
        EXPECT_EQ(d.PreviewTable->horizontalHeaderItem(0)->text(), "Column 1");
        EXPECT_EQ(previewRow(d, 0), (QStringList{"0", "5;1", "25"}));  // line 1 is above the data
        d.FirstDataLineBox->setValue(1);
        EXPECT_EQ(previewRow(d, 0), (QStringList{"time;volt", "", ""}));
        d.DelimiterBox->setCurrentIndex(d.DelimiterBox->findText("Semicolon ;"));
        d.HeaderLineBox->setValue(1);
        d.FirstDataLineBox->setValue(3);
        EXPECT_EQ(d.PreviewTable->rowCount(), 1);
        EXPECT_EQ(previewRow(d, 0), (QStringList{"1,0", "1,50"}));
        return true;
    });
    openFile(*w, dialogs, csv, io::filterIndex(io::OpenFilter::Delimited));
    EXPECT_EQ(answer.shown, 1);
    expectOpened("log.csv");
    // Loaded with the settings the dialog showed on OK.
    EXPECT_EQ(headers(), (QStringList{"time", "volt"}));
    EXPECT_EQ(state(w).Grid.rowCount(), 2);
    EXPECT_EQ(cell(*w, 1, 1), "1,50");
    expectLists({"time", "volt"});
}

TEST_F(OpenData, CancelInThePreviewOrABadFileKeepsThePreviousTable)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    const QString csv = writeBytes(dir, "a.csv", "u,v\n1,2\n");
    {
        PreviewAnswer cancel([](ui::DelimitedPreview&) { return false; });
        openFile(*w, dialogs, csv, io::filterIndex(io::OpenFilter::Delimited));
        EXPECT_EQ(cancel.shown, 1);
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(w->windowTitle(), kCaption + " - m.qsdb");
    expectLists({"x"});

    // A file that gives no table is refused before any preview, by name.
    PreviewAnswer never([](ui::DelimitedPreview&) { return true; });
    const QString bad = writeBytes(dir, "bad.csv", std::string("\x01\x02\0\x03", 4));
    openFile(*w, dialogs, bad, io::filterIndex(io::OpenFilter::Delimited));
    EXPECT_EQ(never.shown, 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0], bad + " is not a text file: it holds binary data");
    EXPECT_EQ(cell(*w, 0, 2), "2");
    expectLists({"x"});
}

TEST_F(OpenData, ThePreviewSpeaksTheInterfaceLanguage)
{
    const QString csv = writeBytes(dir, "a.csv", "u,v\n1,2\n");
    lang::Language expected = lang::Language::Russian;
    int checked = 0;
    PreviewAnswer answer([&](ui::DelimitedPreview& d) {
        for (const lang::Row& row : lang::previewTable())
            for (const QString& name : row.objects) {
                QObject* control = lang::findControl(&d, name);
                EXPECT_NE(control, nullptr) << name.toStdString();
                if (control) {
                    EXPECT_EQ(lang::caption(control), row.text(expected)) << name.toStdString();
                    ++checked;
                }
            }
        // The delimiter list names its entries in the language too (it
        // showed bare ";", "," and "|").
        QStringList entries;
        for (int i = 0; i < d.DelimiterBox->count(); ++i)
            entries << d.DelimiterBox->itemText(i);
        EXPECT_EQ(entries, expected == lang::Language::Russian
                               ? (QStringList{"Табуляция", "Точка с запятой ;", "Запятая ,", "Вертикальная черта |",
                                              "Пробелы", "Нет (один столбец)"})
                               : (QStringList{"Tab", "Semicolon ;", "Comma ,", "Pipe |", "Spaces", "None (one column)"}));
        return false;
    });
    w->setLanguage(lang::Language::Russian);
    openFile(*w, dialogs, csv, io::filterIndex(io::OpenFilter::Delimited));
    expected = lang::Language::English;
    w->setLanguage(lang::Language::English);
    openFile(*w, dialogs, csv, io::filterIndex(io::OpenFilter::Delimited));
    EXPECT_EQ(answer.shown, 2);
    EXPECT_EQ(checked, 2 * static_cast<int>(lang::previewTable().size()));
    EXPECT_GE(lang::previewTable().size(), 8u);
}

TEST_F(OpenData, OdsOpensUnderItsOwnFilter)
{
    const QString ods = writeBytes(dir, "sheet.ods",
                                   wbtest::makeOds("<table:table table:name=\"S\"><table:table-row>"
                                                   "<table:table-cell office:value-type=\"string\"><text:p>depth</text:p>"
                                                   "</table:table-cell></table:table-row><table:table-row>"
                                                   "<table:table-cell office:value-type=\"float\" office:value=\"2.5\"/>"
                                                   "</table:table-row></table:table>"));
    openFile(*w, dialogs, ods, io::filterIndex(io::OpenFilter::Ods));
    expectOpened("sheet.ods");
    expectLists({"depth"});
    EXPECT_EQ(cell(*w, 0, 1), "2.5");
}

TEST_F(OpenData, ACsvUnderTheDefaultFilterOpensAsDelimitedTextAndAProjectAsAProject)
{
    const QString csv = writeBytes(dir, "log.csv", "time;volt\n0,5;1,25\n1,0;1,50\n");
    PreviewAnswer answer([](ui::DelimitedPreview&) { return true; });
    openFile(*w, dialogs, csv, 0);
    EXPECT_EQ(answer.shown, 1);
    expectOpened("log.csv");
    expectLists({"time", "volt"});
    EXPECT_EQ(cell(*w, 1, 2), "1,50");

    // A project typed in the data Open is opened as Open project opens it.
    dialogs.answer(dir.filePath("p.qsp"));
    execute(w->SaveProjectasAction);
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    openFile(*w, dialogs, dir.filePath("p.qsp"), io::filterIndex(io::OpenFilter::AllSupported));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(state(w).ProjectFileName, dir.filePath("p.qsp"));
    EXPECT_EQ(w->windowTitle(), kCaption + " - p.qsp");
    EXPECT_EQ(headers(), (QStringList{"time", "volt"}));
}

TEST_F(OpenData, TheLastFilterNamesEverySupportedFileInTheInterfaceLanguage)
{
    const QString all = "(*.xls *.xlsx *.xlsm *.xltx *.xltm *.ods *.qsdb *.txt *.qsp *.csv *.tsv *.dat)";
    w->setLanguage(lang::Language::Russian);
    execute(w->OpenAction);  // cancelled
    w->setLanguage(lang::Language::English);
    execute(w->OpenAction);
    ASSERT_EQ(dialogs.requests.size(), 2u);
    for (const auto& r : dialogs.requests)
        ASSERT_EQ(r.filters.size(), 6);
    EXPECT_EQ(dialogs.requests[0].filters.last(), "Все поддерживаемые файлы " + all);
    EXPECT_EQ(dialogs.requests[1].filters.last(), "All supported files " + all);
    // The filters of the kinds in the interface's language, with the same patterns.
    EXPECT_EQ(dialogs.requests[0].filters.mid(0, 5),
              (QStringList{"Файлы Excel (*.xls *.xlsx *.xlsm *.xltx *.xltm)", "База данных QUORVEX system (*.qsdb)",
                           "TXT (*.txt)", "Текст с разделителями (*.csv *.tsv *.dat *.txt)",
                           "Электронная таблица OpenDocument (*.ods)"}));
    EXPECT_EQ(dialogs.requests[1].filters.mid(0, 5),
              (QStringList{"Excel files (*.xls *.xlsx *.xlsm *.xltx *.xltm)", "QUORVEX system data base (*.qsdb)",
                           "TXT (*.txt)", "Delimited text (*.csv *.tsv *.dat *.txt)",
                           "OpenDocument spreadsheet (*.ods)"}));
    // The project dialogs too.
    w->setLanguage(lang::Language::Russian);
    execute(w->OpenProjectAction);
    w->setLanguage(lang::Language::English);
    execute(w->OpenProjectAction);
    ASSERT_EQ(dialogs.requests.size(), 4u);
    EXPECT_EQ(dialogs.requests[2].filters, QStringList{"Проект QUORVEX system(*.qsp)"});
    EXPECT_EQ(dialogs.requests[3].filters, QStringList{"QUORVEX system project(*.qsp)"});
}

TEST_F(OpenData, EveryFileDialogStartsInTheFolderOfTheLastFileChosen)
{
    QDir(dir.path()).mkpath("runs");
    QStringList folders;
    const ui::FileDialogHook answer = ui::fileDialogHook();
    ui::fileDialogHook() = [&](QFileDialog& d) {
        folders << d.directory().absolutePath();
        return answer(d);
    };
    const QString db = writeDataBase(dir, "runs/m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    for (QAction* a : {w->SaveToBitmapAction, w->SaveProjectasAction, w->OpenProjectAction, w->OpenAction})
        execute(a);  // each cancelled
    ui::fileDialogHook() = answer;
    ASSERT_EQ(folders.size(), 5);
    EXPECT_EQ(folders.mid(1), QStringList(4, dir.filePath("runs")));
}

TEST_F(OpenData, ADroppedFileOpensByItsKind)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(db)}));
    expectOpened("m.qsdb");
    expectLists({"x"});

    // Delimited text: through the preview.
    const QString dat = writeBytes(dir, "run.dat", "# probe 2\n t  p\n 1  2\n 3  4\n");
    {
        PreviewAnswer ok([](ui::DelimitedPreview& d) {
            EXPECT_EQ(d.DelimiterBox->currentText(), "Spaces");
            return true;
        });
        ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(dat)}));
        EXPECT_EQ(ok.shown, 1);
    }
    expectOpened("run.dat");
    expectLists({"t", "p"});

    // A project: as Open project.
    dialogs.answer(dir.filePath("p.qsp"));
    execute(w->SaveProjectasAction);
    openFile(*w, dialogs, db, 1);
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(dir.filePath("p.qsp"))}));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(state(w).ProjectFileName, dir.filePath("p.qsp"));
    EXPECT_EQ(w->windowTitle(), kCaption + " - p.qsp");
    EXPECT_EQ(headers(), (QStringList{"t", "p"}));
}

TEST_F(OpenData, DroppingSeveralFilesOrAnUnknownKindIsRefusedInWords)
{
    const QString db = writeDataBase(dir, "m.qsdb", {{"x", "1", "2"}});
    openFile(*w, dialogs, db, 1);
    const QString other = writeBytes(dir, "notes.xyz", "a\n");
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(db), QUrl::fromLocalFile(other)}));
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(other)}));
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(dir.filePath("broken.csv"))}));
    ASSERT_EQ(dialogs.errors.size(), 3);
    EXPECT_EQ(dialogs.errors[0], "Drop one file at a time.");
    EXPECT_EQ(dialogs.errors[1], "Cannot open notes.xyz: not a kind of file this program reads.");
    EXPECT_NE(dialogs.errors[2].indexOf("broken.csv"), -1) << dialogs.errors[2].toStdString();
    EXPECT_EQ(w->windowTitle(), kCaption + " - m.qsdb");
    expectLists({"x"});
    // In the Russian interface they are said in Russian.
    w->setLanguage(lang::Language::Russian);
    dialogs.errors.clear();
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(db), QUrl::fromLocalFile(other)}));
    ASSERT_TRUE(dropOn(w.get(), {QUrl::fromLocalFile(other)}));
    ASSERT_TRUE(dropOn(w.get(), {QUrl("https://example.org/run.csv")}));
    EXPECT_EQ(dialogs.errors,
              (QStringList{"Перетаскивайте по одному файлу.",
                           "Не удаётся открыть notes.xyz: программа не читает файлы этого вида.",
                           "Перетащена веб-ссылка (https://example.org/run.csv), а не файл: сохраните файл на этом "
                           "компьютере и перетащите или откройте его."}));
    w->setLanguage(lang::Language::English);
}

// ------------------------------------------------------------ command line

TEST(CommandLine, DelimitedTextOpensWithoutThePreview)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // The answer is Cancel on purpose: if a preview did come up, the load would be dropped and the
    // checks of the table would fail along with the count.
    PreviewAnswer never([](ui::DelimitedPreview&) { return false; });
    for (const char* name : {"a.csv", "b.tsv", "c.dat"}) {
        const QString file = writeBytes(dir, name, "# from the logger\nt\tv\n1\t2,5\n2\t3,5\n");
        // The first argument is the program's own name, so the file to open is the second.
        auto w = makeWindow({"QUORVEX_system", file});
        EXPECT_TRUE(dialogs.errors.isEmpty()) << name;
        EXPECT_EQ(w->windowTitle(), kCaption + " - " + name);
        EXPECT_EQ(items(find<QComboBox>(obj(w), "ComboBox1")), (QStringList{"t", "v"})) << name;
        EXPECT_EQ(cell(*w, 1, 2), "3,5") << name;
    }
    EXPECT_EQ(never.shown, 0);
}

TEST(CommandLine, ExtensionsAllInLowerOrAllInUpperCaseLoad)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Several of these names differ only in case, so the test needs a file system that tells them
    // apart. Elsewhere "a.txt" and "A.TXT" would be one file.
    QFile::copy(fixtureWorkbook("start_at_B2.xlsx"), dir.filePath("book.xlsx"));
    QFile::copy(fixtureWorkbook("start_at_B2.xlsx"), dir.filePath("BOOK.XLSX"));
    QFile::copy(fixtureWorkbook("start_at_B2.xlsx"), dir.filePath("Book.Xlsx"));
    QFile::copy(fixtureWorkbook("one_cell_number.xls"), dir.filePath("one.XLS"));
    writeLines(dir, "a.txt", {"alpha", "1"});
    writeLines(dir, "A.TXT", {"alpha", "1"});
    writeLines(dir, "a.Txt", {"alpha", "1"});
    writeDataBase(dir, "d.qsdb", {{"p", "1"}, {"q", "2"}});
    writeDataBase(dir, "D.QSDB", {{"p", "1"}, {"q", "2"}});
    writeDataBase(dir, "d.QSdb", {{"p", "1"}, {"q", "2"}});

    struct Case {
        const char* file;
        // A mixed-case extension such as "Book.Xlsx" loads no table: the grid stays one column
        // wide, the lists stay empty and consGraph stays off. Title, DataLoaded and the other
        // buttons are the same as after a load, so those checks below do not depend on this flag.
        bool loads;
        int columns;
    };
    const Case cases[] = {
        {"book.xlsx", true, 4}, {"BOOK.XLSX", true, 4}, {"Book.Xlsx", false, 1}, {"one.XLS", true, 1},
        {"a.txt", true, 1},     {"A.TXT", true, 1},     {"a.Txt", false, 1},     {"d.qsdb", true, 2},
        {"D.QSDB", true, 2},    {"d.QSdb", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto w = makeWindow({"QUORVEX_system", dir.filePath(c.file)});
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        EXPECT_TRUE(state(w).DataLoaded);
        EXPECT_EQ(w->windowTitle(), kCaption + " - " + c.file);
        EXPECT_EQ(find<QPushButton>(obj(w), "consGraph")->isEnabled(), c.loads);
        EXPECT_EQ(find<QComboBox>(obj(w), "ComboBox1")->count() > 0, c.loads);
        EXPECT_EQ(state(w).Grid.colCount(), c.columns);
        for (QPushButton* b : {find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9")})
            EXPECT_TRUE(b->isEnabled());
        EXPECT_TRUE(w->SaveProjectasAction->isEnabled());
        EXPECT_FALSE(w->SaveProjectAction->isEnabled());
    }
}

TEST(CommandLine, NoFileOrAMissingOneStartsEmpty)
{
    ScriptedDialogs dialogs;
    // No argument, an empty one and a path that does not exist must all give the design state. The
    // window is made anew for each, and the check after the loop covers all three: none of them
    // may show an error.
    for (const QStringList& args : {QStringList{"QUORVEX_system"}, QStringList{"QUORVEX_system", ""},
                                    QStringList{"QUORVEX_system", "/no/such/file.txt"}}) {
        auto w = makeWindow(args);
        EXPECT_EQ(w->windowTitle(), kCaption);
        EXPECT_FALSE(state(w).DataLoaded);
        for (QPushButton* b : {find<QPushButton>(obj(w), "consGraph"), find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9")})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(w->SaveProjectasAction->isEnabled());
        EXPECT_FALSE(w->SaveProjectAction->isEnabled());
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST(CommandLine, AnEmptyTextFileLoadsAsOneEmptyRow)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    writeLines(dir, "empty.txt", {});
    auto w = makeWindow({"QUORVEX_system", dir.filePath("empty.txt")});
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(state(w).Grid.rowCount(), 1);
    // The list holds one item, an empty text, and is not an empty list: the single empty row
    // serves as the header row, so there is one column with no name.
    EXPECT_EQ(items(find<QComboBox>(obj(w), "ComboBox1")), QStringList{""});
    EXPECT_EQ(w->windowTitle(), kCaption + " - empty.txt");
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
}

TEST(CommandLine, AFileThatFailsToLoadIsReportedAndTheWindowKeepsItsDesignState)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // The first line should be the column count, and "x" is not a number. The load fails while the
    // window is being made, and the error must be reported once.
    writeLines(dir, "bad.qsdb", {"x", "y"});
    auto w = makeWindow({"QUORVEX_system", dir.filePath("bad.qsdb")});
    EXPECT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_FALSE(state(w).DataLoaded);
    EXPECT_EQ(state(w).Grid.colCount(), 1);
    EXPECT_EQ(state(w).ProjectFileName, "");
    for (QPushButton* b : {find<QPushButton>(obj(w), "consGraph"), find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9")})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(w->SaveProjectasAction->isEnabled());
}

TEST(CommandLine, TheOptionsDialogStandsInWhileTheWindowIsMade)
{
    auto w = makeWindow();
    // The frame finds its Options dialog already in place once it is made. Qt deletes children
    // with their parent, so this one and the one made below go with the window and need no delete.
    TForm4* options = optionsOf(w);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->parent(), w.get());
    EXPECT_NE(options->GroupBox3, nullptr);
    // The dialog the frame acts on follows the Options dialog made last.
    auto* lasting = new TForm4(w.get());
    // optionsOf() must give the newer dialog although the first one still exists, so a pointer
    // taken from it earlier may no longer be the one the frame acts on.
    EXPECT_EQ(optionsOf(w), lasting);
}

// A file that cannot be read is said in Russian in the Russian interface.
TEST_F(OpenData, AFileThatCannotBeReadIsSaidInTheInterfacesLanguage)
{
    w->setLanguage(lang::Language::Russian);
    openFile(*w, dialogs, dir.filePath("absent.txt"), 2);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("не удаётся открыть ")) << dialogs.errors[0].toStdString();
    // A file the workbook reader refuses, with its reason.
    dialogs.errors.clear();
    openFile(*w, dialogs, writeBytes(dir, "junk.xls", "no workbook at all\n"), 0);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Не удаётся прочитать книгу «")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].endsWith("»: это не книга Excel (.xls, .xlsx) и не электронная таблица OpenDocument (.ods)."))
        << dialogs.errors[0].toStdString();
    dialogs.errors.clear();
    w->setLanguage(lang::Language::English);
    openFile(*w, dialogs, dir.filePath("absent.txt"), 2);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("cannot open ")) << dialogs.errors[0].toStdString();
}
