#include "analysis/Main.h"

#include "analysis/UiFont.h"
#include "widgets/busycursor.h"

#include "analysis/About.h"
#include "analysis/Icons.h"
#include "analysis/Options.h"

#include "core/column.h"
#include "io/loaders.h"
#include "core/lsm.h"
#include "io/project.h"
#include "core/spline.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <string>

TForm1* Form1 = nullptr;

namespace {

// The base of the window title; setCaptionFor() appends the file name to it.
const QString kCaption = QStringLiteral("\"QUORVEX\" system");

QColor tcolor(int designColour)
{
    // A colour as the design stores it: 0x00BBGGRR.
    return QColor(designColour & 0xFF, (designColour >> 8) & 0xFF, (designColour >> 16) & 0xFF);
}

const QColor kGrey(128, 128, 128);

// A menu or pop-up item bound to an action: it shows the action's caption
// (unless given its own), shortcut text, enabled state and visibility, and runs
// the action when chosen.
QAction* boundItem(QWidget* owner, const QString& name, QAction* action, const QString& ownCaption = {})
{
    auto* item = new QAction(owner);
    item->setObjectName(name);
    item->setText(ownCaption.isEmpty() ? action->text() : ownCaption);
    // The item follows the action's caption when that caption changes, so a
    // text given to the item itself (the language tables) stays while the
    // action changes its state or hint.
    auto caption = std::make_shared<QString>(action->text());
    // The lambda holds the last seen caption through a shared pointer, because the copy stored in
    // the connection and the one called below must compare against the same text.
    auto sync = [item, action, ownCaption, caption]() {
        // Example: the item was given a Russian text, then the action is disabled. The action's
        // text still equals *caption, so only the enabled state is copied and the Russian text
        // stays.
        if (ownCaption.isEmpty() && action->text() != *caption)
            item->setText(action->text());
        *caption = action->text();
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setIcon(action->icon());
        item->setStatusTip(action->statusTip());
        // The shortcut is shown in the menu; it works through the action itself.
        item->setShortcut(action->shortcut());
        // Qt treats two window-wide actions with the same key as ambiguous and triggers neither.
        // The narrower context leaves the key to the action alone.
        item->setShortcutContext(Qt::WidgetShortcut);
    };
    // The changed signal reports later changes only, so the starting state has to be copied once
    // by hand.
    sync();
    QObject::connect(action, &QAction::changed, item, sync);
    // The item is an action of its own, so choosing it does nothing to the bound action without
    // this connection.
    QObject::connect(item, &QAction::triggered, action, [action]() { TForm1::execute(action); });
    return item;
}

// A push button bound to an action in the same way.
void bindButton(QPushButton* button, QAction* action)
{
    auto sync = [button, action]() {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, [action]() { TForm1::execute(action); });
}

template <class W>
W* place(W* widget, const QString& name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, int x, int y, int w, int h = 15)
{
    return place(new QLabel(text, parent), name, x, y, w, h);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int x, int y, int w,
                    int h = 23)
{
    return place(new QPushButton(text, parent), name, x, y, w, h);
}

QRadioButton* radio(QWidget* parent, const QString& name, const QString& text, int x, int y,
                    bool checked = false)
{
    auto* r = place(new QRadioButton(text, parent), name, x, y, 110, 17);
    r->setChecked(checked);
    return r;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& text, int x, int y, int w = 100)
{
    return place(new QCheckBox(text, parent), name, x, y, w, 17);
}

QComboBox* combo(QWidget* parent, const QString& name, int x, int y, int w, bool editable)
{
    auto* c = place(new QComboBox(parent), name, x, y, w, 22);
    c->setEditable(editable);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QSlider* trackBar(QWidget* parent, const QString& name, int x, int y, int w, bool ticks)
{
    auto* t = place(new QSlider(Qt::Horizontal, parent), name, x, y, w, 24);
    t->setRange(1, 100);
    t->setValue(50);
    t->setTickPosition(ticks ? QSlider::TicksBelow : QSlider::NoTicks);
    t->setTickInterval(10);
    return t;
}

QProgressBar* progressBar(QWidget* parent, const QString& name, int x, int y, int w)
{
    auto* p = place(new QProgressBar(parent), name, x, y, w, 14);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    return p;
}

UpDown* upDown(QWidget* parent, const QString& name, int x, int y, bool enabled)
{
    auto* u = new UpDown(name, parent);
    u->setGeometry(x, y, 17, 24);
    u->setRange(1, 10);
    u->setPosition(7);
    u->setEnabled(enabled);
    return u;
}

void setTextColour(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

}  // namespace

// ============================================================ construction

TForm1::TForm1(QWidget* parent) : TForm1(QCoreApplication::arguments(), parent) {}

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent)
{
    if (!Form1)
        Form1 = this;
    setObjectName("Form1");
    setWindowTitle(kCaption);
    setWindowIcon(icons::application());
    setFont(ui::interfaceFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(934, 657);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(934 / 2, 657 / 2));
    }

    buildActions();
    buildDialogs();
    buildTimers();
    buildToolBar();
    buildMenus();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    setCentralWidget(PageControl1);
    buildDataTab();
    buildGraphTab();
    buildPhaseTab();
    buildPseudoPhaseTab();
    buildFiveGraphsTab();
    PageControl1->setCurrentWidget(TabSheet2);
    for (QWidget* tab : {TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5})
        tab->installEventFilter(this);

    connectFrame();
    connectGraphView();
    connectPhaseViews();
    connectFiveGraphs();
    FormResize();

    try {
        FormCreate(arguments);
    } catch (const std::exception& e) {
        // A file named on the command line that fails to load: the error is
        // shown and the window starts with what it has.
        ui::reportError(this, e);
    }
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
    // The dialogs owned by this window go with it.
    if (Form4 && Form4->parent() == this)
        Form4 = nullptr;
    if (AboutBox && AboutBox->parent() == this)
        AboutBox = nullptr;
}

void TForm1::buildActions()
{
    ActionList1 = new QObject(this);
    ActionList1->setObjectName("ActionList1");
    auto make = [this](QAction*& a, const QString& name, const QString& caption, const QString& hint,
                       const QKeySequence& key, bool enabled, const QIcon& icon = {}) {
        a = new QAction(caption, ActionList1);
        a->setObjectName(name);
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(enabled);
        a->setIcon(icon);
        addAction(a);  // shortcuts work anywhere in the window
    };
    make(OpenAction, "OpenAction", "&Open data base", "Open data base", QKeySequence("Ctrl+O"), true,
         icons::openData());
    make(SaveToBitmapAction, "SaveToBitmapAction", "&Save to file", "Save as a picture",
         QKeySequence("Ctrl+Shift+S"), true, icons::savePicture());
    make(ExitAction, "ExitAction", "E&xit", "Exit", QKeySequence("Alt+F4"), true);
    make(PrintAction, "PrintAction", "&Print", "Print", QKeySequence("Ctrl+P"), true, icons::print());
    make(AboutAction, "AboutAction", "&About", "About", QKeySequence("Ctrl+A"), true);
    make(OptionsAction, "OptionsAction", "Options", "Options", QKeySequence("Shift+F1"), true,
         icons::options());
    make(ClearAction, "ClearAction", "Clear", {}, {}, false);
    make(AbortAction, "AbortAction", "Abort", {}, {}, false);
    make(SSAction, "SSAction", "Stop", {}, {}, false);
    make(HelpAction, "HelpAction", "QUORVEX system help", "Help", QKeySequence("F1"), true, icons::help());
    make(OpenProjectAction, "OpenProjectAction", "Open project", "Open project",
         QKeySequence("Ctrl+F11"), true, icons::openProject());
    make(SaveProjectasAction, "SaveProjectasAction", "Save project as", "Save project as",
         QKeySequence("Ctrl+Alt+S"), false);
    make(SaveProjectAction, "SaveProjectAction", "Save project", "Save project", QKeySequence("Ctrl+S"),
         false, icons::saveProject());
    make(UndoAction, "UndoAction", "Undo", {}, QKeySequence("Ctrl+Z"), false);
    make(RedoAction, "RedoAction", "Redo", {}, QKeySequence("Ctrl+Shift+Z"), false);
}

void TForm1::buildDialogs()
{
    auto make = [this](QFileDialog*& d, const QString& name, const QString& title,
                       const QStringList& filters, bool save, const QString& suffix = {}) {
        d = new QFileDialog(this, title);
        d->setObjectName(name);
        d->setNameFilters(filters);
        d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!suffix.isEmpty())
            d->setDefaultSuffix(suffix);
    };
    make(OpenDialog1, "OpenDialog1", "Open",
         {"Excel files (*.xls *.xlsx)", "QUORVEX system data base (*.qsdb)", "TXT (*.txt)"}, false);
    make(SaveDialog1, "SaveDialog1", "Save", {"bitmap file(*.bmp)"}, true);
    make(OpenDialog2, "OpenDialog2", "Open project", {"QUORVEX system project(*.qsp)"}, false);
    make(SaveDialog2, "SaveDialog2", "Save project as", {"QUORVEX system project(*.qsp)"}, true, "qsp");
}

void TForm1::buildTimers()
{
    auto make = [this](QTimer*& t, const QString& name, int interval) {
        t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        t->setTimerType(Qt::PreciseTimer);
    };
    make(Timer1, "Timer1", 0);
    make(Timer2, "Timer2", 1000);
    make(Timer3, "Timer3", 1);
    make(Timer4, "Timer4", 1);
    make(Timer5, "Timer5", 1);
}

void TForm1::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setFixedHeight(38);
    // Stops a right click on the bar from reaching the main window's own menu, which could hide
    // the bar without going through setToolBarHidden() and its new chart layout.
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    QPalette pal = ToolBar1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Button, Qt::white);
    ToolBar1->setPalette(pal);
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setStyleSheet("QToolBar { background: white; border: none; spacing: 0px; }"
                            "QToolButton { min-width: 37px; max-width: 37px; min-height: 36px; }");
    addToolBar(Qt::TopToolBarArea, ToolBar1);
    auto add = [this](QToolButton*& b, const QString& name, QAction* a) {
        ToolBar1->addAction(a);
        // The bar creates the button when the action is added, so the button can be fetched, named
        // and sized only after addAction().
        b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a));
        b->setObjectName(name);
        b->setFixedSize(39, 38);
    };
    add(ToolButton1, "ToolButton1", OpenAction);
    add(ToolButton3, "ToolButton3", OpenProjectAction);
    ToolBar1->addSeparator()->setObjectName("ToolButton5");
    add(ToolButton6, "ToolButton6", SaveProjectAction);
    add(ToolButton4, "ToolButton4", SaveToBitmapAction);
    add(ToolButton2, "ToolButton2", PrintAction);
    ToolBar1->addSeparator()->setObjectName("ToolButton7");
    add(ToolButton8, "ToolButton8", OptionsAction);
    add(ToolButton9, "ToolButton9", HelpAction);
}

void TForm1::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto menu = [this, bar](QMenu*& m, const QString& name, const QString& title) {
        m = new QMenu(title, this);
        m->setObjectName(name);
        bar->addMenu(m);
    };
    menu(File1, "File1", "File");
    File1->addAction(Open1 = boundItem(this, "Open1", OpenAction));
    File1->addAction(Openproject1 = boundItem(this, "Openproject1", OpenProjectAction));
    File1->addAction(Saveproject2 = boundItem(this, "Saveproject2", SaveProjectAction));
    File1->addAction(Saveproject1 = boundItem(this, "Saveproject1", SaveProjectasAction));
    File1->addAction(Save1 = boundItem(this, "Save1", SaveToBitmapAction, "&Save as a picture"));
    File1->addAction(Print1 = boundItem(this, "Print1", PrintAction));
    N1 = File1->addSeparator();
    N1->setObjectName("N1");
    File1->addAction(Exit1 = boundItem(this, "Exit1", ExitAction));
    menu(Edit7, "Edit7", "Edit");
    Edit7->addAction(Undo1 = boundItem(this, "Undo1", UndoAction));
    Edit7->addAction(re1 = boundItem(this, "re1", RedoAction));
    menu(Servise1, "Servise1", "Service");
    Servise1->addAction(Options1 = boundItem(this, "Options1", OptionsAction));
    menu(Help2, "Help2", "Help");
    Help2->addAction(QUORVEXsystemhelp1 = boundItem(this, "QUORVEXsystemhelp1", HelpAction));
    Help2->addAction(Help1 = boundItem(this, "Help1", AboutAction));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    PopupMenu1->addAction(Undo2 = boundItem(this, "Undo2", UndoAction));
    PopupMenu1->addAction(re2 = boundItem(this, "re2", RedoAction));
    PopupMenu1->addAction(Clear1 = boundItem(this, "Clear1", ClearAction));
    PopupMenu1->addAction(Abort1 = boundItem(this, "Abort1", AbortAction));
    PopupMenu1->addAction(Stop1 = boundItem(this, "Stop1", SSAction));
}

void TForm1::buildDataTab()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, "Data Base");
    GridModel = new io::DataTableModel(&Grid, this);
    StringGrid1 = new QTableView(TabSheet1);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setModel(GridModel);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // No fixed rows or columns: row 0 holds the headers as ordinary cells.
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(64);
    StringGrid1->setWordWrap(false);
}

void TForm1::buildGraphTab()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, "Graph");
    QWidget* t = TabSheet2;

    ComboBox1 = combo(t, "ComboBox1", 4, 6, 129, false);

    GroupBox5 = place(new QGroupBox("Smoothing", t), "GroupBox5", 4, 32, 129, 78);
    RadioButton3 = radio(GroupBox5, "RadioButton3", "No", 10, 18, true);
    RadioButton1 = radio(GroupBox5, "RadioButton1", "LSM", 10, 37);
    RadioButton2 = radio(GroupBox5, "RadioButton2", "Spline", 10, 56);

    GroupBox2 = place(new QGroupBox(t), "GroupBox2", 4, 114, 129, 102);
    consGraph = button(GroupBox2, "consGraph", "Construct", 6, 8, 57);
    consGraph->setEnabled(false);
    BClear = button(GroupBox2, "BClear", "Clear", 66, 8, 57);
    Button1 = button(GroupBox2, "Button1", "Abort", 6, 33, 57);
    BStartStop = button(GroupBox2, "BStartStop", "Stop", 66, 33, 57);
    CheckBox5 = check(GroupBox2, "CheckBox5", "Derivative", 6, 60, 86);
    CheckBox5->setEnabled(false);
    Label11 = label(GroupBox2, "Label11", "7", 93, 61, 12);
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(Label11, kGrey);
    UpDown2 = upDown(GroupBox2, "UpDown2", 107, 56, false);
    CheckBox1 = check(GroupBox2, "CheckBox1", "Animate:", 6, 80, 100);
    TrackBar1 = trackBar(GroupBox2, "TrackBar1", 2, 102, 80, true);
    Label12 = label(GroupBox2, "Label12", "50 ms/p", 84, 106, 44);
    ProgressBar1 = progressBar(GroupBox2, "ProgressBar1", 6, 130, 117);
    bindButton(BClear, ClearAction);
    bindButton(Button1, AbortAction);
    bindButton(BStartStop, SSAction);

    GroupBox3 = place(new QGroupBox("Graph info", t), "GroupBox3", 4, 220, 129, 74);
    Label4 = label(GroupBox3, "Label4", "", 8, 18, 117, 30);
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5 = label(GroupBox3, "Label5", "", 8, 50, 117);

    Chart1 = new Chart("Chart1", t);
    Chart1->move(139, 0);
    Chart1->setFixedRanges(0, 1, -1.01, 1.01);
    Chart1->xAxis->setTickLabels(false);
    Chart1->setGrid(QColor(144, 144, 144), true, true);
    Chart1->setGradientEnd(QColor(224, 242, 254));
    Chart1->setLegendVisible(true);
    Chart1->setLegendShadow(true);
    Chart1->set3DPercent(5);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    Series1 = Chart1->addSeries("Series1", Qt::red);
    Series7 = Chart1->addSeries("Series7", QColor(255, 128, 0));
    Series2 = Chart1->addSeries("Series2", QColor(0, 128, 0));
    Series3 = Chart1->addSeries("Series3", Qt::black);
    Series4 = Chart1->addSeries("Series4", Qt::blue);
    Series5 = Chart1->addSeries("Series5", QColor(255, 0, 255));
}

namespace {
// A portrait chart: fixed axes -1.01..1.01 crossing at the origin, no tick
// labels, a dashed grid, the legend at the top centre (hidden until asked for).
Chart* portraitChart(const char* name, QWidget* tab)
{
    auto* chart = new Chart(name, tab);
    chart->move(139, 0);
    chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    chart->xAxis->setTickLabels(false);
    chart->yAxis->setTickLabels(false);
    chart->setGrid(QColor(144, 144, 144), true, false);
    chart->setAxesThroughOrigin(true);
    chart->setGradientEnd(tcolor(16577246));
    chart->setLegendSwatches(false);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignHCenter);
    chart->setLegendVisible(false);
    return chart;
}
}  // namespace

void TForm1::buildPhaseTab()
{
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    PageControl1->addTab(TabSheet3, "Phase portrait");
    QWidget* t = TabSheet3;

    ComboBox2 = combo(t, "ComboBox2", 4, 6, 129, true);
    GroupBox6 = place(new QGroupBox("Smoothing", t), "GroupBox6", 4, 32, 129, 60);
    RadioButton4 = radio(GroupBox6, "RadioButton4", "LSM", 10, 18, true);
    RadioButton5 = radio(GroupBox6, "RadioButton5", "Spline", 10, 37);

    GroupBox1 = place(new QGroupBox(t), "GroupBox1", 4, 96, 129, 94);
    Button5 = button(GroupBox1, "Button5", "Construct", 6, 8, 117);
    Button5->setEnabled(false);
    Button4 = button(GroupBox1, "Button4", "Abort", 6, 33, 57);
    Button4->setEnabled(false);
    Button3 = button(GroupBox1, "Button3", "Stop", 66, 33, 57);
    Button3->setEnabled(false);
    Label3 = label(GroupBox1, "Label3", "LSM degree", 6, 59, 80);
    Label13 = label(GroupBox1, "Label13", "7", 88, 59, 16);
    Label13->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UpDown3 = upDown(GroupBox1, "UpDown3", 107, 54, true);
    CheckBox2 = check(GroupBox1, "CheckBox2", "Animate:", 6, 76, 100);
    TrackBar2 = trackBar(GroupBox1, "TrackBar2", 2, 94, 80, false);
    Label14 = label(GroupBox1, "Label14", "50 ms/p", 84, 98, 44);
    ProgressBar2 = progressBar(GroupBox1, "ProgressBar2", 6, 122, 117);

    Chart2 = portraitChart("Chart2", t);
    Series6 = Chart2->addSeries("Series6", tcolor(64), LineSeries::Order::Insertion);
    Label1 = label(Chart2, "Label1", "", 0, 4, 200);
    Label2 = label(Chart2, "Label2", "", 4, 0, 200);
    for (QLabel* l : {Label1, Label2}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont lf = l->font();
        lf.setBold(true);
        l->setFont(lf);
    }
}

void TForm1::buildPseudoPhaseTab()
{
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName("TabSheet4");
    PageControl1->addTab(TabSheet4, "Pseudo-phase portrait");
    QWidget* t = TabSheet4;

    Label9 = label(t, "Label9", "X - ", 4, 9, 20);
    ComboBox3 = combo(t, "ComboBox3", 26, 6, 107, true);
    Label10 = label(t, "Label10", "Y - ", 4, 35, 20);
    ComboBox4 = combo(t, "ComboBox4", 26, 32, 107, true);
    GroupBox7 = place(new QGroupBox("Smoothing", t), "GroupBox7", 4, 58, 129, 60);
    RadioButton6 = radio(GroupBox7, "RadioButton6", "LSM", 10, 18, true);
    RadioButton7 = radio(GroupBox7, "RadioButton7", "Spline", 10, 37);

    GroupBox4 = place(new QGroupBox(t), "GroupBox4", 4, 122, 129, 93);
    Button6 = button(GroupBox4, "Button6", "Construct", 6, 8, 117);
    Button6->setEnabled(false);
    Button7 = button(GroupBox4, "Button7", "Abort", 6, 33, 57);
    Button7->setEnabled(false);
    Button8 = button(GroupBox4, "Button8", "Stop", 66, 33, 57);
    Button8->setEnabled(false);
    Label8 = label(GroupBox4, "Label8", "LSM degree", 6, 59, 80);
    Label15 = label(GroupBox4, "Label15", "7", 88, 59, 16);
    Label15->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UpDown1 = upDown(GroupBox4, "UpDown1", 107, 54, true);
    CheckBox3 = check(GroupBox4, "CheckBox3", "Animate", 6, 75, 100);
    TrackBar3 = trackBar(GroupBox4, "TrackBar3", 2, 93, 80, false);
    Label16 = label(GroupBox4, "Label16", "50 ms/p", 84, 97, 44);
    ProgressBar3 = progressBar(GroupBox4, "ProgressBar3", 6, 119, 117);

    Chart3 = portraitChart("Chart3", t);
    LineSeries1 = Chart3->addSeries("LineSeries1", tcolor(64), LineSeries::Order::Insertion);
}

void TForm1::buildFiveGraphsTab()
{
    TabSheet5 = new QWidget;
    TabSheet5->setObjectName("TabSheet5");
    PageControl1->addTab(TabSheet5, "5 Graphs");
    QWidget* t = TabSheet5;

    QComboBox** combos[] = {&ComboBox5, &ComboBox6, &ComboBox7, &ComboBox8, &ComboBox9};
    for (int k = 0; k < 5; ++k)
        *combos[k] = combo(t, QString("ComboBox%1").arg(5 + k), 4, 6 + 26 * k, 129, true);

    GroupBox8 = place(new QGroupBox("Smoothing", t), "GroupBox8", 4, 136, 129, 78);
    RadioButton8 = radio(GroupBox8, "RadioButton8", "No", 10, 18, true);
    RadioButton9 = radio(GroupBox8, "RadioButton9", "LSM", 10, 37);
    RadioButton10 = radio(GroupBox8, "RadioButton10", "Spline", 10, 56);

    GroupBox9 = place(new QGroupBox(t), "GroupBox9", 4, 218, 129, 150);
    Button9 = button(GroupBox9, "Button9", "Construct", 6, 8, 117);
    Button9->setEnabled(false);
    Button11 = button(GroupBox9, "Button11", "Abort", 6, 33, 57);
    Button11->setEnabled(false);
    Button10 = button(GroupBox9, "Button10", "Stop", 66, 33, 57);
    Button10->setEnabled(false);
    Label17 = label(GroupBox9, "Label17", "LSM degree", 6, 61, 80);
    Label19 = label(GroupBox9, "Label19", "7", 88, 61, 16);
    Label19->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(Label17, kGrey);
    setTextColour(Label19, kGrey);
    UpDown4 = upDown(GroupBox9, "UpDown4", 107, 56, false);
    Label18 = label(GroupBox9, "Label18", "Animate", 6, 84, 100);
    TrackBar4 = trackBar(GroupBox9, "TrackBar4", 2, 100, 121, true);
    ProgressBar4 = progressBar(GroupBox9, "ProgressBar4", 6, 128, 117);
    Label20 = label(t, "Label20", "T= 0 s.", 8, 372, 120);

    Chart* charts[5];
    const QColor colours[6] = {Qt::red, tcolor(33023), QColor(0, 128, 0), Qt::black, Qt::blue,
                               QColor(255, 0, 255)};
    for (int k = 0; k < 5; ++k) {
        Chart* c = new Chart(QString("Chart%1").arg(4 + k), t);
        charts[k] = c;
        c->move(138, -1);
        c->setFixedRanges(0, 24, -1.02, 1.02);
        c->xAxis->setVisible(false);
        c->yAxis->setVisible(false);
        c->setGrid(QColor(144, 144, 144), false, false);
        c->setGradientEnd(tcolor(16708320));
        c->setLegendVisible(false);
        c->axisRect()->setAutoMargins(QCP::msNone);
        c->axisRect()->setMargins(QMargins(2, 2, 2, 2));
        for (int j = 0; j < 6; ++j)
            FiveSeries[k][j] = c->addSeries(QString("LineSeries%1").arg(2 + 6 * k + j), colours[j]);
    }
    Chart4 = charts[0];
    Chart5 = charts[1];
    Chart6 = charts[2];
    Chart7 = charts[3];
    Chart8 = charts[4];
    LineSeries2 = FiveSeries[0][0];
    LineSeries9 = FiveSeries[1][1];
    LineSeries16 = FiveSeries[2][2];
    LineSeries23 = FiveSeries[3][3];
    LineSeries30 = FiveSeries[4][4];
}

void TForm1::connectFrame()
{
    bind(OpenAction, &QAction::triggered, &TForm1::OpenActionExecute);
    bind(ExitAction, &QAction::triggered, &TForm1::ExitActionExecute);
    bind(OptionsAction, &QAction::triggered, &TForm1::OptionsActionExecute);
    bind(AboutAction, &QAction::triggered, &TForm1::AboutActionExecute);
    bind(HelpAction, &QAction::triggered, &TForm1::HelpActionExecute);
    bind(PrintAction, &QAction::triggered, &TForm1::PrintActionExecute);
    bind(SaveToBitmapAction, &QAction::triggered, &TForm1::SaveToBitmapActionExecute);
    bind(OpenProjectAction, &QAction::triggered, &TForm1::OpenProjectActionExecute);
    bind(SaveProjectAction, &QAction::triggered, &TForm1::SaveProjectActionExecute);
    bind(SaveProjectasAction, &QAction::triggered, &TForm1::SaveProjectasActionExecute);
    connect(Chart1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Chart1->mapToGlobal(pos)); });
}

// ============================================================ frame handlers

void TForm1::FormCreate(const QStringList& arguments)
{
    // The portrait series keep their points in insertion order (Chart2, Chart3
    // are built so). A stand-in Options dialog serves while the window is made.
    auto* options = new TForm4(this);
    options->setObjectName("Form4");
    Form4 = options;

    const QString file = arguments.size() > 1 ? arguments.at(1) : QString();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    DataLoaded = true;
    GraphHistory.clear();

    const QFileInfo info(file);
    const int dot = file.lastIndexOf('.');
    const QString ext = dot >= 0 ? file.mid(dot) : QString();
    auto is = [&ext](const QString& lower) { return ext == lower || ext == lower.toUpper(); };
    if (is(".xls") || is(".xlsx")) {
        loadTable(FileKind::Workbook, file);
        ZapolnenieComboboxov();
        consGraph->setEnabled(true);
    } else if (is(".qsp")) {
        OpenProjPostr(io::ProjectLines::read(file));
        ProjectFileName = file;
        consGraph->setEnabled(GraphIndex < 6);
    } else if (is(".qsdb")) {
        loadTable(FileKind::DataBase, file);
        ZapolnenieComboboxov();
        consGraph->setEnabled(true);
    } else if (is(".txt")) {
        loadTable(FileKind::Text, file);
        ZapolnenieComboboxov();
        consGraph->setEnabled(true);
    }
    Button9->setEnabled(true);
    setWindowTitle(kCaption + " - " + info.fileName());
    Button5->setEnabled(true);
    Button6->setEnabled(true);
    SaveProjectasAction->setEnabled(true);
    SaveProjectAction->setEnabled(false);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window is shown again after being hidden, but FormShow() must run once. The flag is set
    // before the call, so a failure is reported and not tried again at the next show.
    if (!shown_) {
        shown_ = true;
        // Exceptions must not pass through Qt's event delivery, so the handler ends them here.
        try {
            FormShow();
        } catch (const std::exception& e) {
            ui::reportError(this, e);
        }
    }
}

void TForm1::FormShow()
{
    if (Form4)
        Form4->rulang();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == PageControl1->currentWidget())
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize()
{
    if (!PageControl1)
        return;
    const QSize outer = frameGeometry().size();
    const int W = outer.width();
    const int H = outer.height();
    QWidget* page = PageControl1->currentWidget();
    // A chart is never made smaller than one pixel, so it always has a canvas.
    const int tabW = std::max(page->width(), 141);
    const int tabH = std::max(page->height(), 5);

    Label1->move(W / 2 - 60, Label1->y());
    Label2->move(Label2->x(), H / 2 - 60);
    Chart1->setGeometry(Chart1->x(), Chart1->y(), tabW - 140, tabH);
    Chart2->setGeometry(Chart2->x(), Chart2->y(), tabW - 139, tabH);
    Chart3->setGeometry(Chart3->x(), Chart3->y(), tabW - 139, tabH);
    const int h = tabH / 5;
    const int w = tabW - 138;
    Chart4->setGeometry(Chart4->x(), -1, w, h);
    Chart5->setGeometry(Chart5->x(), h, w, h);
    Chart6->setGeometry(Chart6->x(), 2 * h + 1, w, h);
    Chart7->setGeometry(Chart7->x(), 3 * h + 2, w, h);
    Chart8->setGeometry(Chart8->x(), 4 * h + 3, w, h);
    StringGrid1->setGeometry(0, 0, tabW, tabH);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A failure to store the options is reported, but the window still closes: the event is
    // accepted on both paths.
    try {
        FormClose();
    } catch (const std::exception& e) {
        ui::reportError(this, e);
    }
    event->accept();
}

void TForm1::FormClose()
{
    if (Form4)
        Form4->storeOptions();
}

void TForm1::ExitActionExecute()
{
    close();
}

void TForm1::OptionsActionExecute()
{
    if (Form4)
        Form4->exec();
}

void TForm1::AboutActionExecute()
{
    if (AboutBox)
        AboutBox->exec();
}

void TForm1::execute(QAction* action)
{
    if (action && action->isEnabled())
        action->trigger();
}

void TForm1::setLanguageGroupEnabled(bool enabled)
{
    if (Form4 && Form4->GroupBox3)
        Form4->GroupBox3->setEnabled(enabled);
}

void TForm1::lockConstruction(bool locked)
{
    consGraph->setEnabled(!locked && GraphIndex < 6);
    Button5->setEnabled(!locked);
    Button6->setEnabled(!locked);
    Button9->setEnabled(!locked);
    setLanguageGroupEnabled(!locked);
    // A new table or project under a running animation would change what it draws.
    OpenAction->setEnabled(!locked);
    OpenProjectAction->setEnabled(!locked);
}

LineSeries* TForm1::graphSeries(int slot) const
{
    LineSeries* const bySlot[6] = {Series1, Series7, Series2, Series3, Series4, Series5};
    return slot >= 0 && slot < 6 ? bySlot[slot] : nullptr;
}

// ============================================================ data table, Open

QList<QComboBox*> TForm1::columnLists() const
{
    return {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5,
            ComboBox6, ComboBox7, ComboBox8, ComboBox9};
}

void TForm1::loadTable(FileKind kind, const QString& fileName)
{
    // The view learns of the table's new state whether the loader ends well or
    // not (the columns are fitted after the model's reset).
    struct FitColumns {
        TForm1* w;
        ~FitColumns() { w->fitColumnsToHeaders(); }
    } fit{this};
    struct Refresh {
        io::DataTableModel* model;
        ~Refresh() { model->refresh(); }
    } refresh{GridModel};
    const ui::BusyCursor busy;
    switch (kind) {
    case FileKind::Workbook:
        io::ImportWorkbook(Grid, fileName);
        break;
    case FileKind::DataBase:
        io::LoadDataBaseFile(Grid, fileName);
        break;
    case FileKind::Text:
        io::LoadTextFile(Grid, fileName);
        break;
    }
}

void TForm1::fitColumnsToHeaders()
{
    // Wide enough for each header, at least the grid's default width.
    QHeaderView* header = StringGrid1->horizontalHeader();
    const QFontMetrics fm(StringGrid1->font());
    const int columns = std::min(Grid.colCount(), 4096);
    for (int c = 0; c < columns; ++c) {
        const std::string_view h = Grid.cell(c, 0);
        const int w = fm.horizontalAdvance(QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()))) + 12;
        header->resizeSection(c, std::clamp(w, 64, 400));
    }
}

void TForm1::OpenActionExecute()
{
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(*OpenDialog1);
    if (!choice)
        return;
    if (DataLoaded) {
        execute(ClearAction);
        ClearDataTable();
        Grid.setColCount(1);
        Grid.setRowCount(1);
        GridModel->refresh();
        RedoAction->setEnabled(false);
    }
    const FileKind kinds[3] = {FileKind::Workbook, FileKind::DataBase, FileKind::Text};
    loadTable(kinds[std::clamp(choice->filterIndex, 0, 2)], choice->fileName);
    ZapolnenieComboboxov();
    consGraph->setEnabled(true);
    Button5->setEnabled(true);
    Button6->setEnabled(true);
    Button9->setEnabled(true);
    DataLoaded = true;
    setWindowTitle(kCaption + " - " + QFileInfo(choice->fileName).fileName());
    setLanguageGroupEnabled(true);
    GraphHistory.clear();
    ProjectFileName.clear();
    SaveProjectasAction->setEnabled(true);
    ClearC2C3();
}

void TForm1::ZapolnenieComboboxov()
{
    QStringList headers;
    headers.reserve(Grid.colCount());
    for (int c = 0; c < Grid.colCount(); ++c) {
        const std::string_view h = Grid.cell(c, 0);
        headers << QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
    }
    for (QComboBox* list : columnLists()) {
        list->addItems(headers);
        list->setCurrentIndex(0);
    }
}

void TForm1::ClearC2C3()
{
    Series6->clear();
    Series6->setTitle(" ");
    LineSeries1->clear();
    LineSeries1->setTitle(" ");
    Label1->clear();
    Label2->clear();
    Chart2->refresh();
    Chart3->refresh();
}

void TForm1::ClearDataTable()
{
    Grid.clearCells();
    GridModel->refresh();
    for (QComboBox* list : columnLists())
        list->clear();
}

// ============================================================ the core

void TForm1::CM(int Combo)
{
    setLanguageGroupEnabled(false);
    ColumnValues.clear();
    const std::string_view h = Grid.cell(Combo, 0);
    const std::string header(h);
    ColumnValues = core::readColumn([this, Combo](std::size_t row) { return Grid.cell(Combo, static_cast<int>(row)); },
                                    static_cast<std::size_t>(Grid.rowCount()), header);
    PointCount = static_cast<int>(ColumnValues.size());
    if (PointCount == 0) {
        ui::showMessage(this, "There is no number in column!");
        NoNumber = true;
    } else {
        ColumnMax = Maxa(ColumnValues, ColumnValues.size());
    }
}

void TForm1::mnk(int m)
{
    core::LsmResult r = core::mnk(ColumnValues, m);
    LsmValues = std::move(r.values);
    LsmDerivs = std::move(r.derivs);
    LsmValuesMax = r.valuesMax;
    LsmDerivsMax = r.derivsMax;
}

void TForm1::spline()
{
    core::SplineResult r = core::spline(ColumnValues);
    SplineCount = static_cast<int>(r.count());
    SplineValues = std::move(r.values);
    SplineDerivs = std::move(r.derivs);
    SplineValuesMax = r.valuesMax;
    SplineDerivsMax = r.derivsMax;
}
