// The main window of the analysis program: the frame. It holds the tool bar,
// the menus, the actions, the file dialogs, the "Data Base" tab with the data
// table, and the tab host; it owns the shared state, the construction lock and
// the four views (one per chart tab), and wires them together in one place.
//
// Every control, chart and action is found by its design name among the
// window's children (objectName). The frame's own controls are also public
// members; the views' controls are members of the views.
//
//   Main.cpp        the frame: building, start-up, layout, close, Open
//   Project.cpp     Open project, Save project, rebuilding a project
//   Pictures.cpp    printing and pictures
//   Animations.cpp  saving a construction as an animation file
//   Help.cpp        help
#pragma once

#include "window/AnimationDialog.h"
#include "window/Options.h"
#include "window/PictureDialog.h"
#include "window/ProjectLimits.h"
#include "window/View.h"

#include "io/datatable.h"
#include "io/delimited.h"
#include "io/filekinds.h"
#include "io/project.h"
#include "io/runs.h"
#include "core/compare.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace io {
struct DelimitedOptions;
}

class Chart;
class ConstructionLock;
class GraphView;
class LineSeries;
class RunsDialog;
class SharedState;
class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QStatusBar;
class QPrinter;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
namespace io {
class DataTableModel;
}
namespace ui {
class TimeBaseBox;
}

class TForm1 : public QMainWindow, public OptionsHost {
    Q_OBJECT
public:
    // Reads the file named by the first command-line argument after the program.
    explicit TForm1(QWidget* parent = nullptr);
    // The same with the given argument list (arguments[0] is the program).
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

    // The state the views share (the table, the column read last, the
    // project records, ...).
    const SharedState& state() const { return *state_; }

    // ------------------------------------------------------------ the frame
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;  // OpenAction
    QToolButton* ToolButton3 = nullptr;  // OpenProjectAction
    QToolButton* ToolButton6 = nullptr;  // SaveProjectAction
    QToolButton* ToolButton4 = nullptr;  // SaveToBitmapAction
    QToolButton* ToolButton2 = nullptr;  // PrintAction
    QToolButton* ToolButton8 = nullptr;  // OptionsAction
    QToolButton* ToolButton9 = nullptr;  // HelpAction

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // "Data Base"
    QWidget* TabSheet2 = nullptr;  // "Graph"
    QWidget* TabSheet3 = nullptr;  // "Phase portrait"
    QWidget* TabSheet4 = nullptr;  // "Pseudo-phase portrait"
    QWidget* TabSheet5 = nullptr;  // "5 Graphs"

    // Main menu; the items are bound to the actions below.
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Openproject1 = nullptr;
    QAction* Saveproject2 = nullptr;
    QAction* Saveproject1 = nullptr;
    QAction* Save1 = nullptr;  // own caption "&Save as a picture"
    QAction* SaveAnimation1 = nullptr;  // SaveAnimationAction
    QAction* Print1 = nullptr;
    QAction* N1 = nullptr;     // separator
    QAction* Exit1 = nullptr;
    QMenu* Edit7 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* re1 = nullptr;
    QMenu* Servise1 = nullptr;
    QAction* Options1 = nullptr;
    QMenu* Help2 = nullptr;
    QAction* QUORVEXsystemhelp1 = nullptr;
    QAction* Help1 = nullptr;

    // Pop-up menu of Chart1.
    QMenu* PopupMenu1 = nullptr;
    QAction* Undo2 = nullptr;
    QAction* re2 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Abort1 = nullptr;
    QAction* Stop1 = nullptr;
    QAction* CopyPicture1 = nullptr;  // CopyPictureAction
    QAction* SaveAnimation2 = nullptr;  // SaveAnimationAction
    // Pop-up menu of the other charts.
    QMenu* PopupMenu2 = nullptr;
    QAction* CopyPicture2 = nullptr;  // CopyPictureAction
    QAction* SaveAnimation3 = nullptr;  // SaveAnimationAction
    QAction* Statistics1 = nullptr;  // Chart1's "Statistics"
    QAction* Statistics2 = nullptr;  // "Statistics" of the five charts

    // The status bar: the readout of the chart under the pointer.
    QStatusBar* StatusBar1 = nullptr;
    QLabel* ReadoutLabel = nullptr;

    // The action list. Executing an action from code runs its handler only
    // while it is enabled: use execute().
    QObject* ActionList1 = nullptr;
    QAction* OpenAction = nullptr;
    QAction* SaveToBitmapAction = nullptr;
    QAction* ExitAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* AboutAction = nullptr;
    QAction* OptionsAction = nullptr;
    QAction* ClearAction = nullptr;
    QAction* AbortAction = nullptr;
    QAction* SSAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* OpenProjectAction = nullptr;
    QAction* SaveProjectasAction = nullptr;
    QAction* SaveProjectAction = nullptr;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    // Ctrl+C while a chart has the focus: that chart's picture to the clipboard.
    QAction* CopyPictureAction = nullptr;
    // The current tab's construction (or the pop-up menu's chart's) as an
    // animation file.
    QAction* SaveAnimationAction = nullptr;

    // File dialogs (run them through ui::runFileDialog, see errorhandler.h).
    QFileDialog* OpenDialog1 = nullptr;  // data: workbook, data base, text
    QFileDialog* SaveDialog1 = nullptr;  // pictures
    QFileDialog* OpenDialog2 = nullptr;  // open project
    QFileDialog* SaveDialog2 = nullptr;  // save project as
    QFileDialog* SaveDialog3 = nullptr;  // save animation

    // "Data Base" tab: the read-only view of the data table, and below it
    // the choice of the table's time base with its report.
    QTableView* StringGrid1 = nullptr;
    ui::TimeBaseBox* TimeBaseBox1 = nullptr;
    static constexpr int kTimeBaseHeight = 74;

    // Chooses the table's time base as the data tab does (the views draw
    // their curves again); IoError when it cannot be used on the table.
    void setTimeBase(const io::TimeBaseChoice& choice);

    // ----------------------------------------------------- the frame's work
    void FormShow();
    void FormResize();
    void FormClose();
    void ExitActionExecute();
    void OptionsActionExecute();
    void AboutActionExecute();
    void OpenActionExecute();
    void OpenProjectActionExecute();
    void SaveProjectActionExecute();
    void SaveProjectasActionExecute();
    void SaveToBitmapActionExecute();
    void PrintActionExecute();
    void HelpActionExecute();

    // Runs an action's handler only while the action is enabled.
    static void execute(QAction* action);

    // Prints Chart1, Chart2 and Chart3, one landscape page each, as one job on
    // the given printer, whose orientation is given back afterwards. asChosen:
    // the printer's own orientation and page range (1 to 3) as a print dialog
    // left them.
    void printCharts(QPrinter& printer, bool asChosen = false);
    // The print dialog over printer, proposing the default job (the three
    // charts, landscape); prints what it was left at. False when cancelled.
    bool printWithDialog(QPrinter& printer);
    // Writes N.bmp, N-pp.bmp and N-ppp.bmp from the three single charts.
    void saveChartPictures(const QString& name);
    // Writes the picture of choice in format to name (its extension added
    // when missing; three charts: N, N-pp and N-ppp); each file whole or not
    // at all. Returns the files written.
    QStringList savePicture(const QString& name, pictures::Format format, const pictures::Choice& choice);
    // The picture choice proposed next: the last one made, else the stored one.
    pictures::Choice pictureChoice() const;
    // The chart's picture on the clipboard, as an image and as SVG.
    void copyChartPicture(Chart* chart);
    void CopyPictureActionExecute();
    // The animation dialog, the file dialog, then the animation made from
    // the event loop with its progress dialog ("AnimationProgress", Abort).
    void SaveAnimationActionExecute();
    // The animation choice proposed next: the last one made, else the stored one.
    animation::Choice animationChoice() const;
    // Every chart of the window, and the charts of the current tab (none on
    // the data tab).
    QList<Chart*> charts() const;
    QList<Chart*> currentCharts() const;
    // The charts printed and saved as the single-chart pictures (Chart1,
    // Chart2, Chart3), each with its file name's suffix.
    struct SingleChart {
        Chart* chart;
        QString suffix;
    };
    QList<SingleChart> singleCharts() const;
    // The title a vector picture of charts carries: the name of the view they
    // belong to (as its tab shows it) and the columns of their curves
    // ("Graph — U1, U2"); the views' names for charts of several views.
    QString pictureTitle(const QList<Chart*>& charts) const;

    // --------------------------------------------------- OptionsHost
    bool chart3D() const override;
    void setChart3D(bool on) override;
    bool legendVisible(ViewId view) const override;
    void setLegendVisible(ViewId view, bool visible) override;
    void setLineWidth(ViewId view, int width) override;
    bool toolBarHidden() const override;
    void setToolBarHidden(bool hidden) override;
    QWidget* mainWindow() override { return this; }
    QWidget* aboutBox() override;
    void attachOptions(TForm4* options) override;
    void setSamplesPerSecond(double rate) override;
    void setLanguage(lang::Language language) override;
    // The interface language (set by the Options dialog).
    lang::Language language() const;

    // The view of that id.
    View& view(ViewId id) const { return *views_.at(static_cast<int>(id)); }

    // Opens a data file as Open does once it is chosen: delimited text through
    // its preview (Cancel: nothing changes), any other kind read aside. False
    // when the preview was cancelled or the reading aborted.
    bool openDataFile(const QString& fileName, io::FileKind kind);
    // Opens a project file as Open project does once it is chosen. False when
    // its reading was aborted.
    bool openProjectFile(const QString& fileName);

    // ------------------------------------------ runs compared (Runs.cpp)
    // File > "Add data for comparison...": another table beside the one
    // open, as run 2, 3, ...; File > "Apply to another file...": the curves
    // of the Graph tab and the portraits drawn again on the same headers of
    // another file, which becomes a run; Service > "Compare runs..." (the
    // runs, their offsets, alignment by cross-correlation, the difference of
    // two curves); Service > "Link time axes" (zoom and pan of the time
    // charts together).
    QAction* AddRunAction = nullptr;
    QAction* ApplyLayoutAction = nullptr;
    QAction* CompareAction = nullptr;
    QAction* LinkAxesAction = nullptr;
    QAction* AddRun1 = nullptr;
    QAction* ApplyLayout1 = nullptr;
    QAction* Compare1 = nullptr;
    QAction* LinkAxes1 = nullptr;
    // The data tab's choice of the run it shows (shown with two runs or more).
    QComboBox* RunSelector = nullptr;
    RunsDialog* RunsDialog1 = nullptr;
    void AddRunActionExecute();
    void ApplyLayoutActionExecute();
    void CompareActionExecute();
    // Reads a file as a run beside the open ones (delimited text through its
    // preview), loading aside with the window live. False when cancelled.
    bool addRunFile(const QString& fileName, io::FileKind kind);
    // The name a run of that file is given: its file's name, or, where a run
    // has that name already, its folder's and file's ("run2/data.txt"), then
    // with a number ("data.txt (3)").
    QString runNameFor(const QString& fileName) const;
    // The same, then the curves of the Graph tab and of the portraits drawn
    // again on the new run's columns of the same headers; the headers it
    // does not have are said.
    bool applyLayoutTo(const QString& fileName, io::FileKind kind);
    // Closes run `run` (1 .. runCount - 1; 0 is the table itself) and its curves.
    void closeRun(int run);
    // The seconds a run's curves are drawn earlier; every view draws again.
    void setRunOffset(int run, double seconds);
    // The offset between two columns (list indexes) by cross-correlation,
    // and the offset it gives b's run to be drawn over a's (a's offset plus
    // the one found). CompareError or IoError when they cannot be compared.
    struct Aligned {
        core::Alignment found;
        int run = 0;          // b's run
        double runOffset = 0; // its offset so drawn
    };
    Aligned alignColumns(int a, int b);
    // Draws A - B of two curves of the Graph tab (slots 0..5) on A's time,
    // B interpolated; nothing when either slot is empty.
    void drawDifference(int slotA, int slotB);
    void removeDifference();
    std::optional<std::pair<int, int>> difference() const { return difference_; }
    // The difference's values between the cursors of Chart1 (all of them
    // without cursors), in its units.
    std::optional<core::SpanStatistics> differenceStatistics() const;
    LineSeries* differenceSeries() const { return differenceSeries_; }
    // Dragging on the Graph chart moves run `run`'s curves in time (its
    // offset follows); -1: the chart's own zoom and pan again.
    void setOffsetDragging(int run);
    int offsetDragging() const { return dragRun_; }

protected:
    void showEvent(QShowEvent* event) override;
    // A file dropped on the window opens by its kind, as Open or Open project.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildDialogs();
    void buildDataTab();
    void buildViews();
    void buildStatusBar();
    void connectFrame();
    // Follows the construction lock: Open, Open project and the language group.
    void lockChanged();
    void setLanguageGroupEnabled(bool enabled);
    // The column lists of every view, ComboBox1..ComboBox9.
    QList<QComboBox*> columnLists() const;
    // Moves a table read aside into the window: the grid, the column lists,
    // the portraits emptied. Nothing here fails. untitled: the columns whose
    // header the file did not give (delimited text), named in the interface's
    // language.
    void takeTable(io::DataTable&& table, std::vector<int> untitled = {});
    // Names the untitled columns "Column N" in the interface's language,
    // in the table and in the column lists.
    void nameUntitledColumns();
    void ZapolnenieComboboxov();
    void ClearDataTable();
    void fitColumnsToHeaders();
    void setCaptionFor(const QString& fileName);
    void setViewsReady(bool graph);
    // The data tab's time base: the table's choice and its report.
    void showTimeBase();
    void timeBaseChosen();
    // Draws a view's curves again (a new time base, its axes chosen anew).
    void redraw(View* view);
    bool redrawing_ = false;
    // Reads a project (its lines and its table) aside; errors name the file
    // and the line, and nothing of the window has changed then, nor when the
    // busy dialog's Abort was chosen (ui::Aborted).
public:
    // The curves of a project, view by view (indexed by ViewId).
    using ProjectCurves = std::array<QList<CurveRecord>, kViewCount>;

private:
    struct ReadProject {
        io::ProjectLines lines;
        io::DataTable table;
        ProjectCurves curves;
        io::TimeBaseChoice timeBase;
        QStringList axesInUnits;
        std::optional<io::RunsState> runs;  // its runs block
        QList<project_limits::ViewLimits> limits;
    };
    ReadProject readProject(const QString& fileName) const;
    // Reads a file into a table on a worker thread while the window stays
    // painted (the wait cursor, and a busy dialog when it takes long); throws
    // what the loader throws.
    // Read a table aside; ui::Aborted when the busy dialog's Abort was chosen.
    io::DataTable loadAside(const QString& fileName, io::FileKind kind) const;
    io::DelimitedResult loadDelimitedAside(const QString& fileName, const io::DelimitedOptions& options) const;
    bool openDataFileAside(const QString& fileName, io::FileKind kind);
    // The busy dialog's Abort in the interface language.
    QString abortText() const;
    // The busy dialog's text for reading fileName, in the window's language.
    QString readingText(const QString& fileName) const;
    // Moves a project read aside into the window and rebuilds its curves:
    // every view constructs its records.
    void OpenProjPostr(ReadProject&& project);
    // Writes the project: the table, GraphHistory and the portrait settings.
    void WriteProjectFile(const QString& fileName);

    // Runs (Runs.cpp).
    void buildRuns();
    void layOutRuns(int width, int height);
    void applyRunsLanguage();
    // Fills the column lists with every run's columns, keeping what each shows.
    void refillColumnLists();
    void showRun(int run);
    int shownRun_ = 0;
    // Every view's records (list indexes), drawn again after the runs changed.
    ProjectCurves allRecords() const;
    void rebuildViews(const ProjectCurves& curves);
    // The project's runs block: what WriteProjectFile keeps of the runs, the
    // records of the first run alone for the numbered lines, and taking a
    // project's runs (read aside and checked by runsCurves).
    bool keepsRuns() const;
    io::ProjectBlock runsProjectBlock() const;
    ProjectCurves firstRunRecords() const;
    static ProjectCurves runsCurves(const io::RunsState& runs, const io::DataTable& first, const QString& fileName);
    void takeRuns(std::optional<io::RunsState>&& runs);
    // After a project's views are rebuilt: its difference drawn again.
    void finishRuns();
    std::optional<std::pair<int, int>> pendingDifference_;
    // The data tab's time base chosen while it shows another run: that run
    // takes it (true), else the table does (false).
    bool runTimeBaseChosen();
    void updateDifference();
    void linkTimeAxes(Chart* from);
    QList<Chart*> timeCharts() const;
    std::optional<std::pair<int, int>> difference_;
    LineSeries* differenceSeries_ = nullptr;
    core::Difference differenceData_;
    std::vector<double> differenceX_;  // where its points are drawn
    bool linking_ = false;
    int dragRun_ = -1;
    QObject* dragFilter_ = nullptr;
    // The seconds a drag of dx in Chart1's X coordinates moves run `run`.
    double dragSeconds(int run, double dx) const;

    SharedState* state_ = nullptr;
    ConstructionLock* lock_ = nullptr;
    io::DataTableModel* GridModel = nullptr;
    std::vector<int> untitledColumns_;  // of the table shown (takeTable)
    // The chart tabs' views, in the order of the list of views.
    QList<View*> views_;
    GraphView* graph_ = nullptr;  // its actions and signals (Undo, Redo, Clear)
    TForm4* options_ = nullptr;
    bool shown_ = false;
    std::optional<pictures::Choice> lastPicture_;
    Chart* popupChart_ = nullptr;  // the chart whose pop-up menu was opened last
    void rememberPictureChoice(const pictures::Choice& choice);
    std::optional<animation::Choice> lastAnimation_;
    void rememberAnimationChoice(const animation::Choice& choice);
};
