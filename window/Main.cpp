#include "window/Main.h"

#include "window/Construction.h"
#include "window/Controls.h"
#include "window/GraphView.h"
#include "window/Icons.h"
#include "window/Languages.h"
#include "window/Options.h"
#include "window/View.h"
#include "window/SharedState.h"
#include "window/UiFont.h"

#include "io/datatablemodel.h"
#include "io/filekinds.h"
#include "io/ioerror.h"
#include "io/project.h"
#include "widgets/background.h"
#include "widgets/busycursor.h"
#include "widgets/delimitedpreview.h"
#include "widgets/errorhandler.h"
#include "widgets/filedrop.h"
#include "widgets/timebasebox.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStringListModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>

namespace {

const QString kCaption = QStringLiteral("\"QUORVEX\" system");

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
    auto sync = [item, action, ownCaption, caption]() {
        if (ownCaption.isEmpty() && action->text() != *caption)
            item->setText(action->text());
        *caption = action->text();
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setIcon(action->icon());
        item->setStatusTip(action->statusTip());
        // The shortcut is shown in the menu; it works through the action itself.
        item->setShortcut(action->shortcut());
        item->setShortcutContext(Qt::WidgetShortcut);
    };
    sync();
    QObject::connect(action, &QAction::changed, item, sync);
    QObject::connect(item, &QAction::triggered, action, [action]() { TForm1::execute(action); });
    return item;
}

QWidget* addTab(QTabWidget* host, const char* name, const QString& caption)
{
    auto* tab = new QWidget;
    tab->setObjectName(name);
    host->addTab(tab, caption);
    return tab;
}

}  // namespace

// ============================================================ construction

TForm1::TForm1(QWidget* parent) : TForm1(QCoreApplication::arguments(), parent) {}

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent)
{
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
    state_ = new SharedState(this, this);
    lock_ = new ConstructionLock(this);
    // The error boxes speak the interface's language (the latest window's).
    ui::russianInterfaceHook() = [w = QPointer<TForm1>(this)] {
        return w && w->language() == lang::Language::Russian;
    };
    ui::russianErrorHook() = [](const QString& english) { return lang::russianError(english); };

    setAcceptDrops(true);
    buildActions();
    buildDialogs();
    buildToolBar();
    buildMenus();
    buildStatusBar();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    setCentralWidget(PageControl1);
    buildDataTab();
    buildViews();
    PageControl1->setCurrentWidget(TabSheet2);
    TabSheet1->installEventFilter(this);
    for (View* v : views_)
        v->tab()->installEventFilter(this);

    connectFrame();
    buildRuns();
    FormResize();

    try {
        FormCreate(arguments);
    } catch (const std::exception& e) {
        // A file named on the command line that fails to load: the error is
        // shown and the window starts with what it has.
        construction::report(this, e);
    }
}

TForm1::~TForm1() = default;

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
    // Copy works on the chart that has the focus: the charts take the action
    // (connectFrame), not the window, so Ctrl+C elsewhere stays the control's own.
    CopyPictureAction = new QAction("Copy picture", ActionList1);
    CopyPictureAction->setObjectName("CopyPictureAction");
    CopyPictureAction->setShortcut(QKeySequence::Copy);
    CopyPictureAction->setShortcutContext(Qt::WidgetShortcut);
    make(SaveAnimationAction, "SaveAnimationAction", "Save animation...", "Save the construction as an animation file",
         {}, true);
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
    make(OpenDialog1, "OpenDialog1", "Open", lang::openFilters(lang::Language::English), false);
    make(SaveDialog1, "SaveDialog1", "Save", lang::pictureFilters(lang::Language::English), true);
    make(OpenDialog2, "OpenDialog2", "Open project", {lang::projectFilter(lang::Language::English)}, false);
    make(SaveDialog2, "SaveDialog2", "Save project as", {lang::projectFilter(lang::Language::English)}, true, "qsp");
    make(SaveDialog3, "SaveDialog3", "Save animation", {lang::animationFilter(lang::Language::English, encoders::Format::Gif)},
         true, "gif");
}

void TForm1::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setFixedHeight(38);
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
    File1->addAction(SaveAnimation1 = boundItem(this, "SaveAnimation1", SaveAnimationAction));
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
    PopupMenu1->addSeparator()->setObjectName("N2");
    PopupMenu1->addAction(CopyPicture1 = boundItem(this, "CopyPicture1", CopyPictureAction));
    PopupMenu1->addAction(SaveAnimation2 = boundItem(this, "SaveAnimation2", SaveAnimationAction));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    PopupMenu2->addAction(CopyPicture2 = boundItem(this, "CopyPicture2", CopyPictureAction));
    PopupMenu2->addAction(SaveAnimation3 = boundItem(this, "SaveAnimation3", SaveAnimationAction));
}

void TForm1::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    ReadoutLabel = new QLabel(StatusBar1);
    ReadoutLabel->setObjectName("ReadoutLabel");
    ReadoutLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A line high when empty too, so the bar, and the charts above it, keep
    // their size as the readout comes and goes with the pointer.
    ReadoutLabel->setMinimumHeight(ReadoutLabel->fontMetrics().height());
    StatusBar1->addWidget(ReadoutLabel, 1);
    setStatusBar(StatusBar1);
}

void TForm1::buildDataTab()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, "Data Base");
    GridModel = new io::DataTableModel(&state_->Grid, this);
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
    TimeBaseBox1 = new ui::TimeBaseBox(TabSheet1);
    TimeBaseBox1->setObjectName("TimeBaseBox1");
    TimeBaseBox1->setOptionsRate(state_->SamplesPerSecond);
}

void TForm1::showTimeBase()
{
    TimeBaseBox1->setOptionsRate(state_->SamplesPerSecond);
    TimeBaseBox1->setChoice(state_->timeChoice());
    TimeBaseBox1->updateReport();
}

void TForm1::timeBaseChosen()
{
    if (runTimeBaseChosen())
        return;
    const io::TimeBaseChoice choice = TimeBaseBox1->choice();
    try {
        setTimeBase(choice);
    } catch (const std::exception& e) {
        // The table keeps its time base; the report says why. A rate of its
        // own stays chosen in the box until a rate is typed.
        if (choice.kind != io::TimeBaseChoice::Kind::Rate)
            TimeBaseBox1->setChoice(state_->timeChoice());
        TimeBaseBox1->setReport(QString::fromStdString(io::errorText(e)));
        return;
    }
    TimeBaseBox1->updateReport();
}

void TForm1::setTimeBase(const io::TimeBaseChoice& choice)
{
    state_->setTimeChoice(choice);
    TimeBaseBox1->setChoice(state_->timeChoice());
    TimeBaseBox1->updateReport();
}

void TForm1::redraw(View* v)
{
    if (redrawing_ || lock_->busy())
        return;
    const QList<CurveRecord> records = v->records();
    if (records.isEmpty()) {
        // Nothing drawn: the axes alone follow.
        v->clearForTable();
        return;
    }
    redrawing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{redrawing_};
    v->clearForTable();
    v->rebuild(records);
}

void TForm1::buildViews()
{
    // One tab per view of the list, in its order.
    const ViewContext context{*state_, *lock_, {ClearAction, AbortAction, SSAction, UndoAction, RedoAction}, this};
    for (const ViewInfo& v : viewList())
        views_ << v.make(addTab(PageControl1, v.tabName, v.caption), context);
    TabSheet2 = view(ViewId::Graph).tab();
    TabSheet3 = view(ViewId::Phase).tab();
    TabSheet4 = view(ViewId::PseudoPhase).tab();
    TabSheet5 = view(ViewId::FiveGraphs).tab();
    // The Graph tab's Clear and abort reach the frame and the phase portrait.
    graph_ = static_cast<GraphView*>(&view(ViewId::Graph));
}

void TForm1::connectFrame()
{
    using controls::bind;
    bind(OpenAction, &QAction::triggered, this, &TForm1::OpenActionExecute, this);
    bind(ExitAction, &QAction::triggered, this, &TForm1::ExitActionExecute, this);
    bind(OptionsAction, &QAction::triggered, this, &TForm1::OptionsActionExecute, this);
    bind(AboutAction, &QAction::triggered, this, &TForm1::AboutActionExecute, this);
    bind(HelpAction, &QAction::triggered, this, &TForm1::HelpActionExecute, this);
    bind(PrintAction, &QAction::triggered, this, &TForm1::PrintActionExecute, this);
    bind(SaveToBitmapAction, &QAction::triggered, this, &TForm1::SaveToBitmapActionExecute, this);
    bind(SaveAnimationAction, &QAction::triggered, this, &TForm1::SaveAnimationActionExecute, this);
    bind(OpenProjectAction, &QAction::triggered, this, &TForm1::OpenProjectActionExecute, this);
    bind(SaveProjectAction, &QAction::triggered, this, &TForm1::SaveProjectActionExecute, this);
    bind(SaveProjectasAction, &QAction::triggered, this, &TForm1::SaveProjectasActionExecute, this);

    // The views and the frame.
    connect(lock_, &ConstructionLock::changed, this, &TForm1::lockChanged);
    for (View* v : views_)
        connect(v, &View::constructed, this, [this]() { SaveProjectAction->setEnabled(true); });
    connect(graph_, &GraphView::cleared, this, [this]() { SaveProjectAction->setEnabled(false); });
    // An aborted Graph animation takes the phase portrait's captions too.
    connect(graph_, &GraphView::aborted, this, [this]() {
        for (View* v : views_)
            v->graphAnimationAborted();
    });
    // Cursor A of the Graph tab marks its samples on the portraits of the
    // same column, and a click on a portrait moves it to the sample clicked.
    connect(graph_->Chart1, &Chart::cursorsMoved, this, [this]() {
        const QList<QPair<int, double>> at = graph_->cursorTimes();
        for (View* v : views_)
            v->showGraphCursor(at);
    });
    for (View* v : views_)
        connect(v, &View::timePicked, graph_, &GraphView::placeCursorAtTime);
    // The five charts of "5 Graphs" report their zooms to the Graph view.
    for (Chart* chart : view(ViewId::FiveGraphs).charts()) {
        bind(chart, &Chart::zoomed, graph_, &GraphView::Chart1Zoom, this);
        bind(chart, &Chart::undoZoomed, graph_, &GraphView::Chart1UndoZoom, this);
    }
    // Chart1 has its own pop-up menu.
    Chart* chart1 = graph_->charts().front();
    connect(chart1, &QWidget::customContextMenuRequested, this, [this, chart1](const QPoint& pos) {
        popupChart_ = chart1;
        PopupMenu1->popup(chart1->mapToGlobal(pos));
    });
    // Every chart copies its picture: Ctrl+C while it has the focus (a click
    // gives it), and the pop-up menu.
    bind(CopyPictureAction, &QAction::triggered, this, &TForm1::CopyPictureActionExecute, this);
    // A pop-up menu closed without a choice leaves no chart behind (an item
    // chosen runs before this).
    for (QMenu* menu : {PopupMenu1, PopupMenu2})
        connect(menu, &QMenu::aboutToHide, this, [this]() { QTimer::singleShot(0, this, [this]() { popupChart_ = nullptr; }); });
    for (Chart* chart : charts()) {
        chart->setFocusPolicy(Qt::ClickFocus);
        chart->addAction(CopyPictureAction);
        if (chart == chart1)
            continue;
        chart->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(chart, &QWidget::customContextMenuRequested, this, [this, chart](const QPoint& pos) {
            popupChart_ = chart;
            PopupMenu2->popup(chart->mapToGlobal(pos));
        });
    }
    // "Statistics" of the charts with cursors: Chart1's own item, and one
    // item of the other charts' menu for the chart it was opened on.
    PopupMenu1->addAction(Statistics1 = boundItem(this, "Statistics1", chart1->statisticsAction()));
    Statistics2 = new QAction(chart1->statisticsAction()->text(), this);
    Statistics2->setObjectName("Statistics2");
    PopupMenu2->addAction(Statistics2);
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this]() {
        Statistics2->setVisible(popupChart_ && popupChart_->cursorsEnabled());
        if (popupChart_)
            Statistics2->setText(popupChart_->statisticsAction()->text());
    });
    connect(Statistics2, &QAction::triggered, this, [this]() {
        if (popupChart_ && popupChart_->cursorsEnabled())
            popupChart_->showStatistics();
    });
    // Every chart says the point under the pointer in the status bar.
    for (Chart* chart : charts())
        connect(chart, &Chart::readoutChanged, ReadoutLabel, &QLabel::setText);
    connect(state_, &SharedState::tableChanged, this, [this]() {
        GridModel->refresh();
        fitColumnsToHeaders();
        TimeBaseBox1->setTable(&state_->Grid);
        showTimeBase();
    });
    // The time base of the data tab; every view draws its curves on it.
    connect(TimeBaseBox1, &ui::TimeBaseBox::choiceChanged, this, [this]() {
        try {
            timeBaseChosen();
        } catch (const std::exception& e) {
            ui::reportError(this, e);
        }
    });
    connect(state_, &SharedState::timeBaseChanged, this, [this]() {
        for (View* v : views_)
            redraw(v);
    });
    for (View* v : views_) {
        connect(v, &View::axesChanged, this, [this, v]() { redraw(v); });
        connect(lock_, &ConstructionLock::changed, v, [this, v]() { v->axesControls().setEnabled(!lock_->busy()); });
    }
}

void TForm1::lockChanged()
{
    const bool free = !lock_->busy();
    setLanguageGroupEnabled(free);
    // A new table, project or time base under a running construction would
    // change what it draws.
    OpenAction->setEnabled(free);
    SaveAnimationAction->setEnabled(free);
    OpenProjectAction->setEnabled(free);
    if (TimeBaseBox1)
        TimeBaseBox1->setEnabled(free);
}

void TForm1::setLanguageGroupEnabled(bool enabled)
{
    if (options_ && options_->GroupBox3)
        options_->GroupBox3->setEnabled(enabled);
}

void TForm1::setViewsReady(bool graph)
{
    for (View* v : views_)
        if (graph || v->id() != ViewId::Graph)
            v->setReady(true);
}

void TForm1::setCaptionFor(const QString& fileName)
{
    setWindowTitle(kCaption + " - " + QFileInfo(fileName).fileName());
    if (state_->RunName.isEmpty())
        state_->RunName = QFileInfo(fileName).fileName();
}

// ============================================================ frame handlers

void TForm1::FormCreate(const QStringList& arguments)
{
    // A stand-in Options dialog serves while the window is made.
    new TForm4(this);

    const QString file = arguments.size() > 1 ? arguments.at(1) : QString();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;

    const std::optional<io::FileKind> kind = io::kindFromExtension(file, false);
    if (kind == io::FileKind::Qsp) {
        try {
            OpenProjPostr(readProject(file));
        } catch (const ui::Aborted&) {
            return;  // as without a file
        }
        state_->ProjectFileName = file;
        graph_->setReady(true);
    } else if (kind == io::FileKind::Csv) {
        try {
            io::DelimitedResult read = loadDelimitedAside(file, {});
            takeTable(std::move(read.table), std::move(read.untitledColumns));
        } catch (const ui::Aborted&) {
            return;  // as without a file
        }
        graph_->setReady(true);
    } else if (kind) {
        try {
            takeTable(loadAside(file, *kind));
        } catch (const ui::Aborted&) {
            return;  // as without a file
        }
        graph_->setReady(true);
    }
    state_->DataLoaded = true;
    setViewsReady(false);
    setCaptionFor(file);
    SaveProjectasAction->setEnabled(true);
    SaveProjectAction->setEnabled(false);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        try {
            FormShow();
        } catch (const std::exception& e) {
            ui::reportError(this, e);
        }
    }
}

void TForm1::FormShow()
{
    if (options_)
        options_->rulang();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && PageControl1 && watched == PageControl1->currentWidget())
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormResize()
{
    if (!PageControl1 || views_.isEmpty())
        return;
    const QSize outer = frameGeometry().size();
    const int W = outer.width();
    const int H = outer.height();
    QWidget* page = PageControl1->currentWidget();
    // A chart is never made smaller than one pixel, so it always has a canvas.
    const int tabW = std::max(page->width(), 141);
    const int tabH = std::max(page->height(), 5);

    for (View* v : views_)
        v->layOut(QSize(tabW, tabH), QSize(W, H));
    const int boxH = std::min(kTimeBaseHeight, tabH / 2);
    StringGrid1->setGeometry(0, 0, tabW, tabH - boxH);
    TimeBaseBox1->setGeometry(0, tabH - boxH, tabW, boxH);
    layOutRuns(tabW, tabH - boxH);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    try {
        FormClose();
    } catch (const std::exception& e) {
        ui::reportError(this, e);
    }
    event->accept();
}

void TForm1::FormClose()
{
    if (options_)
        options_->storeOptions();
}

void TForm1::ExitActionExecute()
{
    close();
}

void TForm1::OptionsActionExecute()
{
    if (options_)
        options_->exec();
}

QWidget* TForm1::aboutBox()
{
    // The About box made over this window last.
    const QList<QDialog*> boxes = findChildren<QDialog*>("AboutBox", Qt::FindDirectChildrenOnly);
    return boxes.isEmpty() ? nullptr : boxes.last();
}

void TForm1::AboutActionExecute()
{
    if (auto* box = qobject_cast<QDialog*>(aboutBox()))
        box->exec();
}

void TForm1::execute(QAction* action)
{
    controls::execute(action);
}

// ============================================================ Options

bool TForm1::chart3D() const
{
    return view(ViewId::Graph).optionsChart()->is3D();
}

void TForm1::setChart3D(bool on)
{
    view(ViewId::Graph).optionsChart()->set3D(on);
}

bool TForm1::legendVisible(ViewId id) const
{
    Chart* chart = view(id).optionsChart();
    return chart && chart->legendVisible();
}

void TForm1::setLegendVisible(ViewId id, bool visible)
{
    if (Chart* chart = view(id).optionsChart())
        chart->setLegendVisible(visible);
}

void TForm1::setLineWidth(ViewId id, int width)
{
    view(id).setLineWidth(width);
}

bool TForm1::toolBarHidden() const
{
    return ToolBar1->isHidden();
}

void TForm1::setToolBarHidden(bool hidden)
{
    // The tool bar's change resizes the page area but not the window, so the
    // charts are laid out again at once.
    ToolBar1->setVisible(!hidden);
    if (layout())
        layout()->activate();
    FormResize();
}

void TForm1::setSamplesPerSecond(double rate)
{
    state_->SamplesPerSecond = rate;
    for (Chart* chart : findChildren<Chart*>())
        chart->setSamplesPerSecond(rate);
    if (TimeBaseBox1) {
        TimeBaseBox1->setOptionsRate(rate);
        TimeBaseBox1->updateReport();
    }
}

void TForm1::setLanguage(lang::Language language)
{
    const bool changed = state_->Language != language;
    state_->Language = language;
    if (changed)
        nameUntitledColumns();
    applyRunsLanguage();
}

lang::Language TForm1::language() const
{
    return state_->Language;
}

void TForm1::attachOptions(TForm4* options)
{
    options_ = options;
    setLanguageGroupEnabled(!lock_->busy());
}

// ============================================================ data table, Open

QList<QComboBox*> TForm1::columnLists() const
{
    QList<QComboBox*> lists;
    for (View* v : views_)
        lists << v->columnLists();
    return lists;
}

void TForm1::fitColumnsToHeaders()
{
    // Wide enough for each header, at least the grid's default width.
    QHeaderView* header = StringGrid1->horizontalHeader();
    const QFontMetrics fm(StringGrid1->font());
    const int columns = std::min(state_->Grid.colCount(), 4096);
    for (int c = 0; c < columns; ++c) {
        const int w = fm.horizontalAdvance(state_->header(c)) + 12;
        header->resizeSection(c, std::clamp(w, 64, 400));
    }
}

void TForm1::takeTable(io::DataTable&& table, std::vector<int> untitled)
{
    ClearDataTable();
    state_->Grid = std::move(table);
    untitledColumns_ = std::move(untitled);
    if (!untitledColumns_.empty())
        nameUntitledColumns();
    state_->announceTable();
    ZapolnenieComboboxov();
    if (RunSelector) {
        showRun(0);
        refillColumnLists();
    }
}

void TForm1::nameUntitledColumns()
{
    const QList<QComboBox*> lists = columnLists();
    for (int c : untitledColumns_) {
        if (c < 0 || c >= state_->Grid.colCount())
            continue;
        const QString name = lang::untitledColumn(language(), c + 1);
        state_->Grid.setCell(c, 0, name.toStdString());
        for (QComboBox* list : lists)
            if (c < list->count())
                list->setItemText(c, state_->listName(c));
    }
    if (!untitledColumns_.empty())
        GridModel->refresh();
}

void TForm1::OpenActionExecute()
{
    // Set only when the language changed them: setting filters selects the first.
    const QStringList filters = lang::openFilters(language());
    if (OpenDialog1->nameFilters() != filters)
        OpenDialog1->setNameFilters(filters);
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(*OpenDialog1);
    if (!choice)
        return;
    const io::FileKind kind = io::kindForOpenFilter(choice->filterIndex, choice->fileName);
    // A project named here opens as a project, as a dropped one does.
    if (kind == io::FileKind::Qsp)
        openProjectFile(choice->fileName);
    else
        openDataFile(choice->fileName, kind);
}

bool TForm1::openDataFile(const QString& fileName, io::FileKind kind)
{
    // The new table is read aside: a file that fails to load, or whose
    // reading is aborted, changes nothing.
    try {
        return openDataFileAside(fileName, kind);
    } catch (const ui::Aborted&) {
        return false;
    }
}

bool TForm1::openDataFileAside(const QString& fileName, io::FileKind kind)
{
    io::DataTable table;
    std::vector<int> untitled;
    io::TimeBaseChoice previewTime;
    if (kind == io::FileKind::Csv) {
        std::optional<ui::DelimitedPreview> preview;
        {
            const ui::BusyCursor busy;
            preview.emplace(fileName, this);
        }
        lang::applyPreview(language(), &*preview);
        preview->setOptionsRate(state_->SamplesPerSecond);
        const std::optional<io::DelimitedOptions> options = ui::runDelimitedPreview(*preview);
        if (!options)
            return false;
        previewTime = preview->timeBase();
        io::DelimitedResult read = loadDelimitedAside(fileName, *options);
        table = std::move(read.table);
        untitled = std::move(read.untitledColumns);
    } else {
        table = loadAside(fileName, kind);
    }
    // Nothing drawn from the last table stays.
    for (View* v : views_)
        v->clearForTable();
    state_->RunName = QFileInfo(fileName).fileName();
    takeTable(std::move(table), std::move(untitled));
    setViewsReady(true);
    state_->DataLoaded = true;
    setCaptionFor(fileName);
    setLanguageGroupEnabled(true);
    state_->GraphHistory.clear();
    state_->ProjectFileName.clear();
    SaveProjectasAction->setEnabled(true);
    // The portrait records belong to the table they were drawn from.
    state_->Project = io::ProjectState{};
    // The time base chosen in the preview, when the whole table takes it.
    if (previewTime.chosen()) {
        try {
            setTimeBase(previewTime);
        } catch (const std::exception& e) {
            TimeBaseBox1->setReport(QString::fromStdString(io::errorText(e)));
        }
    }
    return true;
}

QString TForm1::readingText(const QString& fileName) const
{
    return lang::readingText(language(), QFileInfo(fileName).fileName());
}

// The loaders work on a table of their own, never on the window's, so they can
// run beside the event loop; the window's own state changes only after they
// return. The busy dialog's Abort gives the window back at once (ui::Aborted)
// while the reader runs on to its end, so it owns copies of what it reads.
io::DataTable TForm1::loadAside(const QString& fileName, io::FileKind kind) const
{
    return ui::runAbortable(const_cast<TForm1*>(this), readingText(fileName), abortText(), [fileName, kind] {
        io::DataTable table;
        io::loadTable(table, fileName, kind);
        return table;
    });
}

io::DelimitedResult TForm1::loadDelimitedAside(const QString& fileName, const io::DelimitedOptions& options) const
{
    return ui::runAbortable(const_cast<TForm1*>(this), readingText(fileName), abortText(),
                            [fileName, options] { return io::readDelimited(fileName, options); });
}

QString TForm1::abortText() const
{
    return lang::abortText(language());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    ui::acceptFileDrag(event);
}

void TForm1::dropEvent(QDropEvent* event)
{
    try {
        const std::optional<ui::DroppedFile> dropped = ui::droppedFile(this, event);
        if (!dropped)
            return;
        if (dropped->kind == io::FileKind::Qsp) {
            if (OpenProjectAction->isEnabled())
                openProjectFile(dropped->fileName);
        } else if (OpenAction->isEnabled()) {
            openDataFile(dropped->fileName, dropped->kind);
        }
    } catch (const std::exception& e) {
        ui::reportError(this, e);
    }
}

void TForm1::ZapolnenieComboboxov()
{
    // The nine lists show one list of headers: kept once, as strings, where
    // each list's own items would be an item object per header and list
    // (65,536 header-only columns made 589,824 of them). Each list keeps its
    // own selection.
    const QList<QComboBox*> lists = columnLists();
    auto* shared = findChild<QStringListModel*>(QStringLiteral("columnHeaders"), Qt::FindDirectChildrenOnly);
    if (!shared) {
        shared = new QStringListModel(this);
        shared->setObjectName(QStringLiteral("columnHeaders"));
    }
    QStringList headers = shared->stringList();
    // Every run's columns, run 1's first ("run: column" when there are runs).
    int total = 0;
    for (int r = 0; r < state_->runCount(); ++r)
        total += state_->runTable(r).colCount();
    headers.reserve(headers.size() + total);
    for (int c = 0; c < total; ++c)
        headers << state_->listName(c);
    for (QComboBox* list : lists)
        if (list->model() != shared)
            list->setModel(shared);
    shared->setStringList(headers);
    for (QComboBox* list : lists)
        list->setCurrentIndex(0);
}

void TForm1::ClearDataTable()
{
    state_->Grid.clearCells();
    GridModel->refresh();
    for (QComboBox* list : columnLists())
        list->clear();
}
