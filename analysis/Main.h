// The main window of the analysis program: the frame (tool bar, menus, tabs,
// actions, dialogs, timers), the data table, and the state that all views share.
//
// Every control and action is a public member named as in the window's design,
// and its objectName is that name, so code and tests find it either way.
//
// The window's handlers live in several files, all as members of TForm1:
//   Main.cpp        start-up, layout, close, Open, the data table, CM/mnk/spline
//   GraphView.cpp   the Graph tab, Clear, Undo, Redo
//   PhaseViews.cpp  the phase and pseudo-phase portrait tabs
//   FiveGraphs.cpp  the "5 Graphs" tab
//   Project.cpp     projects
//   Pictures.cpp    printing and pictures
//   Help.cpp        help
//
// Handlers that other code runs (Redo, rebuilding a project) are called as
// methods, not through a button's click(): an error they raise then stops the
// caller too, as it reaches the general error handler at the edge of the event.
#pragma once

#include "analysis/Chart.h"
#include "analysis/UpDown.h"

#include "io/datatable.h"
#include "widgets/errorhandler.h"
#include "io/datatablemodel.h"
#include "qvx/qvx.h"

#include <QMainWindow>

#include <optional>
#include <QStringList>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QToolButton;
namespace io {
class ProjectLines;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Reads the file named by the first command-line argument after the program.
    explicit TForm1(QWidget* parent = nullptr);
    // The same with the given argument list (arguments[0] is the program).
    explicit TForm1(const QStringList& arguments, QWidget* parent = nullptr);
    ~TForm1() override;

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

    // Main menu: the menus and their items. The items are bound to the actions
    // below: they follow the action's caption, enabled state and visibility,
    // and run the action when chosen.
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Openproject1 = nullptr;
    QAction* Saveproject2 = nullptr;
    QAction* Saveproject1 = nullptr;
    QAction* Save1 = nullptr;  // own caption "&Save as a picture"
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

    // File dialogs (run them through ui::runFileDialog, see errorhandler.h).
    QFileDialog* OpenDialog1 = nullptr;  // data: workbook, data base, text
    QFileDialog* SaveDialog1 = nullptr;  // pictures
    QFileDialog* OpenDialog2 = nullptr;  // open project
    QFileDialog* SaveDialog2 = nullptr;  // save project as

    // Timers, all stopped at start.
    QTimer* Timer1 = nullptr;  // Graph animation
    QTimer* Timer2 = nullptr;  // phase portrait animation
    QTimer* Timer3 = nullptr;  // pseudo-phase portrait animation
    QTimer* Timer4 = nullptr;  // five graphs animation
    QTimer* Timer5 = nullptr;  // five graphs animation, spline

    // ------------------------------------------------------ "Data Base" tab
    // The data table (row 0 the headers) and its read-only view.
    io::DataTable Grid;
    io::DataTableModel* GridModel = nullptr;
    QTableView* StringGrid1 = nullptr;

    // ------------------------------------------------------------ "Graph" tab
    Chart* Chart1 = nullptr;
    LineSeries* Series1 = nullptr;  // slot 0, red
    LineSeries* Series7 = nullptr;  // slot 1, orange
    LineSeries* Series2 = nullptr;  // slot 2, green
    LineSeries* Series3 = nullptr;  // slot 3, black
    LineSeries* Series4 = nullptr;  // slot 4, blue
    LineSeries* Series5 = nullptr;  // slot 5, fuchsia
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* GroupBox5 = nullptr;  // "Smoothing"
    QRadioButton* RadioButton3 = nullptr;  // "No"
    QRadioButton* RadioButton1 = nullptr;  // "LSM"
    QRadioButton* RadioButton2 = nullptr;  // "Spline"
    QGroupBox* GroupBox2 = nullptr;  // buttons, height 102 (149 when animating)
    QPushButton* consGraph = nullptr;   // "Construct"
    QPushButton* BClear = nullptr;      // ClearAction
    QPushButton* Button1 = nullptr;     // AbortAction
    QPushButton* BStartStop = nullptr;  // SSAction
    QCheckBox* CheckBox5 = nullptr;     // "Derivative"
    UpDown* UpDown2 = nullptr;          // LSM degree 1..10
    QLabel* Label11 = nullptr;          // the degree shown
    QCheckBox* CheckBox1 = nullptr;     // "Animate:"
    QSlider* TrackBar1 = nullptr;       // ms per step
    QLabel* Label12 = nullptr;          // "50 ms/p"
    QProgressBar* ProgressBar1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;     // "Graph info"
    QLabel* Label4 = nullptr;           // column maximum
    QLabel* Label5 = nullptr;           // time

    // --------------------------------------------------- "Phase portrait" tab
    Chart* Chart2 = nullptr;
    LineSeries* Series6 = nullptr;
    QLabel* Label1 = nullptr;  // caption by the vertical axis
    QLabel* Label2 = nullptr;  // caption by the horizontal axis
    QComboBox* ComboBox2 = nullptr;
    QGroupBox* GroupBox6 = nullptr;  // "Smoothing"
    QRadioButton* RadioButton4 = nullptr;  // "LSM"
    QRadioButton* RadioButton5 = nullptr;  // "Spline"
    QGroupBox* GroupBox1 = nullptr;  // height 94 (142 when animating)
    QPushButton* Button5 = nullptr;  // "Construct"
    QPushButton* Button4 = nullptr;  // "Abort"
    QPushButton* Button3 = nullptr;  // "Stop"
    QLabel* Label3 = nullptr;        // "LSM degree"
    QLabel* Label13 = nullptr;       // "7"
    UpDown* UpDown3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // "Animate:"
    QLabel* Label14 = nullptr;       // "50 ms/p"
    QSlider* TrackBar2 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;

    // ---------------------------------------------- "Pseudo-phase portrait" tab
    Chart* Chart3 = nullptr;
    LineSeries* LineSeries1 = nullptr;
    QLabel* Label9 = nullptr;   // "X - "
    QComboBox* ComboBox3 = nullptr;
    QLabel* Label10 = nullptr;  // "Y - "
    QComboBox* ComboBox4 = nullptr;
    QGroupBox* GroupBox7 = nullptr;  // "Smoothing"
    QRadioButton* RadioButton6 = nullptr;  // "LSM"
    QRadioButton* RadioButton7 = nullptr;  // "Spline"
    QGroupBox* GroupBox4 = nullptr;  // height 93 (138 when animating)
    QPushButton* Button6 = nullptr;  // "Construct"
    QPushButton* Button7 = nullptr;  // "Abort"
    QPushButton* Button8 = nullptr;  // "Stop"
    QLabel* Label8 = nullptr;        // "LSM degree"
    QLabel* Label15 = nullptr;       // "7"
    UpDown* UpDown1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // "Animate"
    QLabel* Label16 = nullptr;       // "50 ms/p"
    QSlider* TrackBar3 = nullptr;
    QProgressBar* ProgressBar3 = nullptr;

    // --------------------------------------------------------- "5 Graphs" tab
    Chart* Chart4 = nullptr;  // charts 1..5, top to bottom
    Chart* Chart5 = nullptr;
    Chart* Chart6 = nullptr;
    Chart* Chart7 = nullptr;
    Chart* Chart8 = nullptr;
    // LineSeries2..LineSeries31, six per chart; chart k draws with its k-th.
    LineSeries* FiveSeries[5][6] = {};
    LineSeries* LineSeries2 = nullptr;   // Chart4, red
    LineSeries* LineSeries9 = nullptr;   // Chart5, orange
    LineSeries* LineSeries16 = nullptr;  // Chart6, green
    LineSeries* LineSeries23 = nullptr;  // Chart7, black
    LineSeries* LineSeries30 = nullptr;  // Chart8, blue
    QComboBox* ComboBox5 = nullptr;
    QComboBox* ComboBox6 = nullptr;
    QComboBox* ComboBox7 = nullptr;
    QComboBox* ComboBox8 = nullptr;
    QComboBox* ComboBox9 = nullptr;
    QGroupBox* GroupBox8 = nullptr;  // "Smoothing"
    QRadioButton* RadioButton8 = nullptr;   // "No"
    QRadioButton* RadioButton9 = nullptr;   // "LSM"
    QRadioButton* RadioButton10 = nullptr;  // "Spline"
    QGroupBox* GroupBox9 = nullptr;
    QPushButton* Button9 = nullptr;   // "Construct"
    QPushButton* Button11 = nullptr;  // "Abort"
    QPushButton* Button10 = nullptr;  // "Stop"
    QLabel* Label17 = nullptr;        // "LSM degree"
    QLabel* Label19 = nullptr;        // "7"
    UpDown* UpDown4 = nullptr;
    QLabel* Label18 = nullptr;        // "Animate"
    QLabel* Label20 = nullptr;        // "T= 0 s."
    QSlider* TrackBar4 = nullptr;
    QProgressBar* ProgressBar4 = nullptr;

    // ------------------------------------------------------- shared state
    bool DataLoaded = false;
    QStringList GraphHistory;  // four lines per Graph construction
    QString ProjectFileName;

    TArray ColumnValues;  // the column read last (CM)
    double ColumnMax = 0;
    int PointCount = 0;   // its number of values; SplineCount in a spline animation
    int PointIndex = 0;   // the next point of an animation
    bool NoNumber = false;

    TArray LsmValues, LsmDerivs;  // mnk
    double LsmValuesMax = 0, LsmDerivsMax = 0;
    TArray SplineValues, SplineDerivs;  // spline
    double SplineValuesMax = 0, SplineDerivsMax = 0;
    int SplineCount = 0;

    int GraphIndex = 0;  // 0..6: next free slot of Chart1, the number of curves
    // The last Graph construction, for Redo.
    int LastColumn = 0;
    int LastDegree = 7;
    int LastSmoothing = 3;  // 1 LSM, 2 Spline, 3 No
    bool LastDerivative = false;

    // Settings of the last portraits, for the project file.
    bool PhaseBuilt = false;
    int PhaseColumn = 0, PhaseSmoothing = 0, PhaseDegree = 0;
    bool PseudoPhaseBuilt = false;
    int PseudoXColumn = 0, PseudoYColumn = 0, PseudoSmoothing = 0, PseudoDegree = 0;

    // ----------------------------------------------------- the frame's work
    void FormShow();
    void FormResize();
    void FormClose();
    void ExitActionExecute();
    void OptionsActionExecute();
    void AboutActionExecute();

    // Runs an action's handler only while the action is enabled.
    static void execute(QAction* action);

    // One construction at a time: locked, the four Construct buttons, the
    // Options dialog's language group and the Open commands are disabled;
    // unlocked, they are enabled again (consGraph only while Chart1 has a free
    // slot). Every view calls it when an animation starts and ends.
    void lockConstruction(bool locked);
    // The Options dialog's "Language" group (nothing when there is no dialog).
    void setLanguageGroupEnabled(bool enabled);

    // The series of Chart1 in slot order (0..5).
    LineSeries* graphSeries(int slot) const;

    // ------------------------------------------------- data table, Open
    void OpenActionExecute();
    void ZapolnenieComboboxov();
    void ClearC2C3();
    void ClearDataTable();
    // The nine column lists, ComboBox1..ComboBox9.
    QList<QComboBox*> columnLists() const;
    // Loads a file into the table with the loader of the given kind and tells
    // the view; the error of a failing loader goes on to the caller.
    enum class FileKind { Workbook, DataBase, Text };
    void loadTable(FileKind kind, const QString& fileName);
    // Widens the table's columns to their headers.
    void fitColumnsToHeaders();

    // -------------------------------------------- the core, on shared state
    void CM(int Combo);   // column Combo into ColumnValues, PointCount, ColumnMax
    void mnk(int m);      // least squares of degree m into LsmValues, LsmDerivs
    void spline();        // natural spline into SplineValues, SplineDerivs

    // -------------------------------------------------- Graph view (GraphView.cpp)
    void consGraphClick();
    void graph();
    void postroenie(const TArray& mass, double obmax, int i, int n);
    void Timer1Timer();
    void timerend();
    void SSActionExecute();
    void AbortActionExecute();
    void CheckBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void UpDown2MouseDown();
    void TrackBar1Change();
    void Chart1Zoom();
    void Chart1UndoZoom();
    // Clear, Undo, Redo.
    void ClearActionExecute();
    void UndoActionExecute();
    void RedoActionExecute();
    // True from the start of a Graph animation until timerend().
    bool graphAnimating() const { return graphAnimating_; }

    // ======================================================================
    // Phase and pseudo-phase portrait views (PhaseViews.cpp).
    // connectPhaseViews() binds the tabs' controls to their handlers; the
    // constructor calls it after building every control.
    void connectPhaseViews();
    // --- begin phase views section ---
    // Phase portrait: the smoothed column against its own derivative.
    void Button5Click();   // "Construct"
    void Timer2Timer();    // one animation step
    void Button3Click();   // "Stop"/"Start"
    void Button4Click();   // "Abort"
    void CheckBox2Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void UpDown3MouseDown();
    void TrackBar2Change();
    void Chart2Zoom();
    void Chart2UndoZoom();

    // Pseudo-phase portrait: one smoothed column against another.
    TArray PseudoXValues, PseudoYValues;
    double PseudoXScale = 0, PseudoYScale = 0;
    void Button6Click();   // "Construct"
    void Timer3Timer();
    void Button8Click();   // "Stop"/"Start"
    void Button7Click();   // "Abort"
    void timerend2();      // the tab back to idle
    void CheckBox3Click();
    void RadioButton6Click();
    void RadioButton7Click();
    void UpDown1MouseDown();
    void TrackBar3Change();
    void Chart3Zoom();
    void Chart3UndoZoom();

    // Elements 0..n-1 of rarray into mas (sized n), counting with PointIndex.
    void graphspostr(TArray& mas, const TArray& rarray, int n);

    // True from the start of an animation of that view until it ends or is
    // aborted, paused or not.
    bool phaseAnimating = false;
    bool pseudoAnimating = false;
    bool fiveAnimating = false;
    // Any of the four views animating: no other construction may start.
    bool constructionRunning() const;
    // Starts and ends a portrait or five-graphs animation: the four Construct
    // buttons, the language group and the Open commands locked, and Redo (a
    // Graph construction run from code) held disabled until the end, when it
    // takes back the state the Graph view has given it meanwhile.
    void lockViewAnimation(bool locked);
    // The table column chosen in a column list: the selected item, or the item
    // whose text was typed; -1 when nothing is selected or typed (a project
    // naming a column beyond the list), which reads as a column with no number.
    // Typed text that names no column is refused with a message (which names
    // the list as "which") and gives nothing.
    std::optional<int> chosenColumn(QComboBox* list, const QString& which);
    // The pause button's caption after a click ("Stop" <-> "Start", "Пауза" <->
    // "Возобн."; others stay), and after an abort ("Stop" or "Пауза").
    static QString toggledStopCaption(const QString& caption);
    static QString resetStopCaption(const QString& caption);
    // The font colour of a degree caption: black when the degree counts, grey
    // when it does not.
    static void setLabelColour(QLabel* label, const QColor& colour);
    static inline const QColor kGreyText{128, 128, 128};

    // The curve the running phase animation draws (set when it starts).
    bool phaseAnimSpline = false;
    double phaseAnimXScale = 0, phaseAnimYScale = 0;
    bool pseudoAnimSpline = false;
    QActionGroup* redoHold = nullptr;  // disabled while a view animates
    // --- end phase views section ---

    // ======================================================================
    // Five graphs view (FiveGraphs.cpp); connectFiveGraphs() as above.
    void connectFiveGraphs();
    // --- begin five graphs section ---
    // Values, maximum and minimum of charts 1..5, and the same as tables.
    TArray FiveValues1, FiveValues2, FiveValues3, FiveValues4, FiveValues5;
    double FiveMax1 = 0, FiveMax2 = 0, FiveMax3 = 0, FiveMax4 = 0, FiveMax5 = 0;
    double FiveMin1 = 0, FiveMin2 = 0, FiveMin3 = 0, FiveMin4 = 0, FiveMin5 = 0;
    TArray* const fiveValues[5] = {&FiveValues1, &FiveValues2, &FiveValues3, &FiveValues4, &FiveValues5};
    double* const fiveMax[5] = {&FiveMax1, &FiveMax2, &FiveMax3, &FiveMax4, &FiveMax5};
    double* const fiveMin[5] = {&FiveMin1, &FiveMin2, &FiveMin3, &FiveMin4, &FiveMin5};
    bool FiveSpline = false;  // the running animation is driven by Timer5
    // Points the longest of the five columns draws: the animation's length.
    int fiveLength = 0;
    // The chart of row k (0..4) and the one series it draws with.
    Chart* fiveChart(int k) const;
    LineSeries* fiveSeries(int k) const { return FiveSeries[k][k]; }

    void Button9Click();   // "Construct": always animates
    void Timer4Timer();    // one step, "No" and "LSM"
    void Timer5Timer();    // one step, "Spline"
    void t45e(QTimer* timer);  // stops the timer, the tab back to idle
    void Button10Click();  // "Stop"/"Start"
    void Button11Click();  // "Abort"
    void RadioButton8Click();
    void RadioButton9Click();
    void RadioButton10Click();
    void UpDown4MouseDown();
    // --- end five graphs section ---

    // ======================================================================
    // Projects, pictures, printing and help (Project.cpp, Pictures.cpp, Help.cpp).
    void OpenProjectActionExecute();
    void SaveProjectActionExecute();
    void SaveProjectasActionExecute();
    void SaveToBitmapActionExecute();
    void PrintActionExecute();
    void HelpActionExecute();
    // --- begin projects and pictures section ---
    // Rebuilds a project from its file's lines, read by index (Open project and
    // the command-line open of a ".qsp"); errors name the file and the line.
    void OpenProjPostr(const io::ProjectLines& lines);
    // Writes the project: the table, GraphHistory and the portrait settings.
    void WriteProjectFile(const QString& fileName);
    // Prints Chart1, Chart2 and Chart3, one landscape page each, as one job on
    // the given printer, whose orientation is given back afterwards.
    void printCharts(QPrinter& printer);
    // Writes N.bmp, N-pp.bmp and N-ppp.bmp from the three single charts.
    void saveChartPictures(const QString& name);
    // --- end projects and pictures section ---

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void buildActions();
    void buildMenus();
    void buildToolBar();
    void buildDialogs();
    void buildTimers();
    void buildDataTab();
    void buildGraphTab();
    void buildPhaseTab();
    void buildPseudoPhaseTab();
    void buildFiveGraphsTab();
    void connectFrame();
    void connectGraphView();
    // Connects a signal to a handler through the general error handler.
    template <class Sender, class Signal, class Handler>
    void bind(Sender* sender, Signal signal, Handler handler);
    // Controls of the Graph tab back to idle after a construction stopped
    // (no number, bad cell) or ended.
    void graphControlsIdle();

    bool shown_ = false;
    bool graphAnimating_ = false;
    // What the running Graph animation draws.
    int animSmoothing_ = 3;
    bool animDerivative_ = false;
};

extern TForm1* Form1;

template <class Sender, class Signal, class Handler>
void TForm1::bind(Sender* sender, Signal signal, Handler handler)
{
    QObject::connect(sender, signal, this, [this, handler]() {
        try {
            (this->*handler)();
        } catch (const std::exception& e) {
            ui::reportError(this, e);
        }
    });
}
