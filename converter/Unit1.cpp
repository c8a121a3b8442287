#include "converter/Unit1.h"

#include "io/loaders.h"
#include "io/workbook/workbook_cells.h"
#include "widgets/background.h"
#include "widgets/busycursor.h"

#include "converter/About.h"
#include "io/datatablemodel.h"
#include "widgets/errorhandler.h"
#include "widgets/filedrop.h"
#include "widgets/delimitedpreview.h"
#include "io/delimited.h"
#include "io/filekinds.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

namespace {

// The open dialog's text group is captioned "Txt files" here.
const QString kTextCaption = QStringLiteral("Txt files");

// The Convert button's picture: two sheets and a turning arrow.
QIcon convertIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 20), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 13, 17));
    p.drawRect(QRectF(16.5, 12.5, 13, 17));
    p.fillRect(QRectF(3, 3, 12, 4), QColor(250, 190, 90));
    p.fillRect(QRectF(17, 13, 12, 4), QColor(120, 190, 110));
    p.setPen(QPen(QColor(190, 60, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at 200 degrees on the left and sweeps 110 along the bottom to 310, near the
    // arrowhead.
    p.drawArc(QRectF(6, 10, 18, 18), 200 * 16, 110 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 60, 0));
    const QPointF head[] = {{18.5, 27.5}, {13.5, 24}, {13.5, 31}};
    p.drawPolygon(head, 3);
    return QIcon(pixmap);
}

// Runs one of the window's file dialogs: no title and no default extension;
// the filter chosen last time in it is selected again.
std::optional<ui::FileChoice> askFile(QWidget* parent, QFileDialog::AcceptMode mode, const QStringList& filters,
                                      int& lastFilter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(lastFilter, filters.value(0)));
    std::optional<ui::FileChoice> choice = ui::runFileDialog(dialog);
    if (choice && choice->filterIndex >= 0 && choice->filterIndex < filters.size())
        lastFilter = choice->filterIndex;
    return choice;
}

}  // namespace

QString targetFileName(const QString& chosen, int filterIndex)
{
    return io::withExtension(chosen, io::kindForSaveFilter(filterIndex));
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("\"QUORVEX\" Converter"));
    setAcceptDrops(true);
    // The tool bar is shown and hidden by the Service menu alone.
    setContextMenuPolicy(Qt::NoContextMenu);

    // The actions come first because the menus and the tool bar insert these same objects, so
    // enabling or disabling one shows in both places.
    buildActions();
    buildMenus();
    buildToolBar();

    // No fixed rows or columns; 5 x 5 at start; cells cannot be edited.
    Cells.setColCount(5);
    Cells.setRowCount(5);
    // The model keeps working on this one Cells object, so a newly loaded table is moved into
    // Cells and followed by refreshGrid(), without making a new model.
    CellsModel = new io::DataTableModel(&Cells, this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(CellsModel);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(64);
    StringGrid1->verticalHeader()->setDefaultSectionSize(24);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setCentralWidget(StringGrid1);

    // The menu bar takes its height from the window, so its size hint is added to leave 295 pixels
    // for the tool bar and the grid.
    resize(489, 295 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate();
}

void TForm1::buildActions()
{
    // Makes an action owned by the window and ties it to a member function. The inner lambda drops
    // the checked flag that triggered sends, as the handlers take no arguments, and ui::guard
    // wraps the call so that the handlers need no error handling of their own.
    auto action = [this](const char* name, const QString& caption, bool enabled, void (TForm1::*handler)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, ui::guard(this, [this, handler](auto&&...) { (this->*handler)(); }));
        return a;
    };
    QStyle* style = QApplication::style();
    OpenAction = action("OpenAction", QStringLiteral("Open data base"), true, &TForm1::OpenActionExecute);
    OpenAction->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
    // The two conversion actions are put in no menu or tool bar; ConvertActionExecute triggers
    // them. They must stay enabled, since trigger() does nothing on a disabled action.
    ConvQSDBAction = action("ConvQSDBAction", QStringLiteral("Convert To *.qsdb"), true, &TForm1::ConvQSDBActionExecute);
    ConvXLSAction = action("ConvXLSAction", QStringLiteral("Convert To *.xls"), true, &TForm1::ConvXLSActionExecute);
    // Starts disabled, as there is no table to save until openFile has succeeded. Convert below
    // also starts disabled, until a target has been chosen.
    SaveAction = action("SaveAction", QStringLiteral("Save as..."), false, &TForm1::SaveActionExecute);
    SaveAction->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
    ConvertAction = action("ConvertAction", QStringLiteral("Convert"), false, &TForm1::ConvertActionExecute);
    ConvertAction->setIcon(convertIcon());
    ConvertAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    // The shortcut works while the tool bar is hidden too.
    addAction(ConvertAction);
}

void TForm1::buildMenus()
{
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    File1->addAction(OpenAction);
    File1->addAction(SaveAction);
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    ools1 = menuBar()->addMenu(QStringLiteral("Tools"));
    ools1->setObjectName(QStringLiteral("ools1"));
    ools1->addAction(ConvertAction);

    Service1 = menuBar()->addMenu(QStringLiteral("Service"));
    Service1->setObjectName(QStringLiteral("Service1"));
    Hidetoolbar1 = Service1->addAction(QStringLiteral("Hide toolbar"));
    Hidetoolbar1->setObjectName(QStringLiteral("Hidetoolbar1"));
    Hidetoolbar1->setCheckable(true);
    connect(Hidetoolbar1, &QAction::triggered, this, &TForm1::Hidetoolbar1Click);

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = Help1->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

void TForm1::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setFixedHeight(39);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The tool bar creates the button inside addAction, so widgetForAction can find it only
    // afterwards. The fixed 39-pixel side matches the bar's height and leaves a small margin
    // around the 32-pixel icon.
    auto button = [this](QAction* a, const char* name) {
        ToolBar1->addAction(a);
        QWidget* w = ToolBar1->widgetForAction(a);
        w->setObjectName(QLatin1String(name));
        w->setFixedSize(39, 39);
    };
    button(OpenAction, "ToolButton1");
    button(SaveAction, "ToolButton2");
    ToolBar1->addSeparator();
    button(ConvertAction, "ToolButton6");
}

void TForm1::FormCreate()
{
    FileLoaded = false;
}

void TForm1::refreshGrid()
{
    CellsModel->refresh();
}

void TForm1::OpenActionExecute()
{
    const std::optional<ui::FileChoice> choice =
        askFile(this, QFileDialog::AcceptOpen, io::openFilters(kTextCaption), lastOpenFilter_);
    if (!choice || choice->fileName.isEmpty())
        return;
    openFile(choice->fileName, io::kindForOpenFilter(choice->filterIndex, choice->fileName));
}

namespace {
QString readingText(const QString& fileName)
{
    return QStringLiteral("Reading %1...").arg(QFileInfo(fileName).fileName());
}
}  // namespace

bool TForm1::openFile(const QString& fileName, io::FileKind kind)
{
    // The table is read aside and moves into the grid only when the whole
    // file was read: a reader's error leaves the grid, "Save as..." and
    // "Convert" as they were.
    io::DataTable loaded;
    loaded.setColCount(1);
    loaded.setRowCount(1);
    std::optional<char> mark;
    if (kind == io::FileKind::Csv) {
        std::optional<ui::DelimitedPreview> preview;
        {
            const ui::BusyCursor busy;
            preview.emplace(fileName, this);
        }
        const std::optional<io::DelimitedOptions> options = ui::runDelimitedPreview(*preview);
        if (!options)
            return false;
        try {
            io::DelimitedResult read =
                ui::runAbortable(this, readingText(fileName), QStringLiteral("Abort"),
                                 [fileName, options = *options] { return io::readDelimited(fileName, options); });
            loaded = std::move(read.table);
            mark = read.decimalMark;
        } catch (const ui::Aborted&) {
            return false;
        }
    } else {
        // On a worker thread: the window stays painted and shows that it
        // reads. Abort gives the window back at once, the grid as it was; the
        // reader runs on to its end with copies of what it reads.
        try {
            loaded = ui::runAbortable(this, readingText(fileName), QStringLiteral("Abort"), [fileName, kind] {
                io::DataTable table;
                table.setColCount(1);
                table.setRowCount(1);
                io::loadTable(table, fileName, kind);
                return table;
            });
        } catch (const ui::Aborted&) {
            return false;
        }
        if (kind == io::FileKind::Xls || kind == io::FileKind::Xlsx || kind == io::FileKind::Ods) {
            const std::string point = io::wb::CellFormatter().decimalPoint();
            if (point == "," || point == ".")
                mark = point[0];
        }
    }
    if (FileLoaded)
        ConvertAction->setEnabled(false);
    Cells = std::move(loaded);
    DecimalMark = mark;
    refreshGrid();
    FileLoaded = true;
    SaveAction->setEnabled(true);
    return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    ui::acceptFileDrag(event);
}

void TForm1::dropEvent(QDropEvent* event)
{
    // A drop arrives as a window event and not through an action, so the ui::guard wrapper does
    // not cover it and reading errors are caught here.
    try {
        // A project gives its table.
        if (const std::optional<ui::DroppedFile> dropped = ui::droppedFile(this, event))
            openFile(dropped->fileName, dropped->kind);
    } catch (const std::exception& e) {
        ui::reportError(this, e);
    }
}

void TForm1::SaveActionExecute()
{
    const std::optional<ui::FileChoice> choice =
        askFile(this, QFileDialog::AcceptSave, io::saveFilters(), lastSaveFilter_);
    if (!choice || choice->fileName.isEmpty())
        return;
    const int filters = static_cast<int>(io::saveFilters().size());
    TargetFilter = choice->filterIndex >= 0 && choice->filterIndex < filters ? choice->filterIndex : 0;
    TargetFileName = targetFileName(choice->fileName, TargetFilter);
    ConvertAction->setEnabled(true);
}

void TForm1::ConvertActionExecute()
{
    // Goes through the actions instead of calling the handlers directly, so each conversion runs
    // inside its own ui::guard wrapper.
    if (io::kindForSaveFilter(TargetFilter) == io::FileKind::Qsdb)
        ConvQSDBAction->trigger();
    else
        ConvXLSAction->trigger();
}

// A failed save raises an error, which the general error message shows
// instead of "Converting completed"; the old target stays whole.
void TForm1::ConvQSDBActionExecute()
{
    if (TargetFileName.isEmpty())
        return;
    {
        // The block ends the busy cursor before the message box opens. If saveTable throws, the
        // cursor is restored as well and the message is skipped.
        const ui::BusyCursor busy;
        io::saveTable(Cells, TargetFileName, io::FileKind::Qsdb);
    }
    ui::showMessage(this, QStringLiteral("Converting completed"));
}

void TForm1::ConvXLSActionExecute()
{
    if (TargetFileName.isEmpty())
        return;
    // The writer of the kind chosen at the last "Save as...": an .xlsx gets
    // the cells that read as numbers under the grid's decimal mark as
    // numbers, an .xls every cell as text.
    {
        const ui::BusyCursor busy;
        io::saveTable(Cells, TargetFileName, io::kindForSaveFilter(TargetFilter), {DecimalMark});
    }
    ui::showMessage(this, QStringLiteral("Converting completed"));
}

void TForm1::Hidetoolbar1Click()
{
    // isHidden reads the bar's own flag, so this works even while the whole window is not shown.
    // The click has already flipped the tick, so it is set again from the bar's real state;
    // setChecked does not emit triggered, so the slot is not called again.
    ToolBar1->setHidden(!ToolBar1->isHidden());
    Hidetoolbar1->setChecked(ToolBar1->isHidden());
}

void TForm1::About1Click()
{
    // The About box made over this window at start-up (none in a bare window).
    if (auto* box = findChild<TAboutBox*>(QStringLiteral("AboutBox"), Qt::FindDirectChildrenOnly))
        box->exec();
}

void TForm1::Exit1Click()
{
    close();
}
