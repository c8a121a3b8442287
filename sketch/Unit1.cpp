#include "sketch/Unit1.h"

#include "sketch/About.h"
#include "sketch/ColorSwatch.h"
#include "sketch/DrawingArea.h"
#include "sketch/PictureView.h"
#include "sketch/ValueDialog.h"
#include "widgets/errorhandler.h"
#include "widgets/qttranslations.h"
#include "sketch/heights.h"
#include "core/numbers.h"
#include "io/loaders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sketch is drawn in this colour and traced by looking for it again in save1Click, so both
// uses must share the one constant.
const QColor kPen(255, 0, 0);

const QStringList kSaveFilters = {QStringLiteral("TXT (*.txt)")};

// A file dialog of this window; a name typed without an extension gets the
// default suffix, or the suffix of the filter chosen when each has its own.
// Empty when cancelled.
QString askFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QStringList& filters,
                const QStringList& suffixes)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // An empty suffix list gives an empty string here, which means that no extension is added.
    dialog.setDefaultSuffix(suffixes.value(0));
    // Keeps the default suffix in step with the chosen filter. The references to local variables
    // hold because the dialog, which owns the connection, ends with this function.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter), suffixes.value(0)));
    });
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(dialog);
    if (!choice)
        return {};
    QString name = choice->fileName;
    // Completes a name that still comes back without an extension: with the second filter of a tsv
    // and txt pair, "curve" becomes "curve.txt". An index without a suffix of its own uses the
    // first.
    const QString suffix = suffixes.value(choice->filterIndex, suffixes.value(0));
    if (!name.isEmpty() && !suffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString askFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QStringList& filters,
                const QString& defaultSuffix)
{
    // With a single entry in the list, every filter falls back to the same suffix.
    return askFile(parent, mode, title, filters, QStringList{defaultSuffix});
}

// The calibration points' labels on the picture, in the order they are clicked.
const char* const kPointLabels[] = {"x1", "x2", "y1", "y2"};

// The image list shared by the menu and the tool bars.
enum class Glyph { Save, About, Close, Clear, Digitize, OpenPicture, Calibrate };

QIcon glyph(Glyph which)
{
    QStyle* style = QApplication::style();
    switch (which) {
    case Glyph::Save: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case Glyph::About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case Glyph::Close: return style->standardIcon(QStyle::SP_DialogCloseButton);
    case Glyph::Clear: return style->standardIcon(QStyle::SP_DialogResetButton);
    case Glyph::OpenPicture: return style->standardIcon(QStyle::SP_DialogOpenButton);
    // Leaves the switch for the drawing code below it, which makes this icon; the other cases
    // return directly.
    case Glyph::Digitize: break;
    case Glyph::Calibrate: {
        // Two axes with a marked point on each.
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.drawLine(2, 14, 2, 1);
        p.drawLine(2, 14, 15, 14);
        p.setPen(QPen(QColor(220, 0, 180), 1.5));
        p.drawLine(QPointF(10, 11), QPointF(10, 15));
        p.drawLine(QPointF(8, 13), QPointF(12, 13));
        p.drawLine(QPointF(1, 4), QPointF(5, 4));
        p.drawLine(QPointF(3, 2), QPointF(3, 6));
        return QIcon(pixmap);
    }
    }
    // A curve with the tracing points marked on it.
    QPixmap pixmap(16, 16);
    // The pixmap starts with undefined content, so it is cleared before the icon is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawLine(1, 15, 1, 1);
    p.drawLine(1, 15, 15, 15);
    const QPointF points[] = {{3, 12}, {6, 6}, {9, 9}, {13, 3}};
    p.setPen(QPen(QColor(0, 110, 200), 1.5));
    p.drawPolyline(points, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 0, 0));
    for (const QPointF& pt : points)
        p.drawEllipse(pt, 1.6, 1.6);
    return QIcon(pixmap);
}

// Creates a button inside the bar, which becomes its parent and deletes it. The click is not
// connected here; the caller does that.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& hint, Glyph image, bool enabled)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(glyph(image));
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    bar->addWidget(button);
    return button;
}

QToolBar* tabToolBar(const char* name, QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setIconSize(QSize(16, 16));
    bar->setFixedHeight(23);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
    return bar;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    // The error boxes speak the interface's language (the latest window's).
    ui::russianInterfaceHook() = [w = QPointer<TForm1>(this)] {
        return w && w->language() == sketch::Language::Russian;
    };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Skorvel"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    buildMenus();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildDrawingTab(), QStringLiteral("Drawing"));
    PageControl1->addTab(buildDigitizingTab(), QStringLiteral("Digiting"));
    PageControl1->setCurrentWidget(TabSheet1);
    setCentralWidget(PageControl1);
    resize(671, 442 + menuBar()->sizeHint().height());

    FormCreate();
}

void TForm1::buildMenus()
{
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    Close1 = File1->addAction(glyph(Glyph::Close), QStringLiteral("Close"));
    Close1->setObjectName(QStringLiteral("Close1"));
    connect(Close1, &QAction::triggered, this, &TForm1::Close1Click);

    Edit1 = menuBar()->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Clear1 = Edit1->addAction(glyph(Glyph::Clear), QStringLiteral("Clear"));
    Clear1->setObjectName(QStringLiteral("Clear1"));
    connect(Clear1, &QAction::triggered, this, &TForm1::Clear1Click);

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    About1 = Help1->addAction(glyph(Glyph::About), QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
}

QWidget* TForm1::buildDrawingTab()
{
    // Made without a parent; addTab in the constructor takes the page over.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar2 = tabToolBar("ToolBar2", TabSheet1);
    save1 = toolButton(ToolBar2, "save1", QStringLiteral("Save as..."), Glyph::Save, false);
    ToolBar2->addSeparator();
    ToolButton8 = toolButton(ToolBar2, "ToolButton8", QStringLiteral("Clear"), Glyph::Clear, false);
    // The lambda accepts and ignores whatever the signal sends, so a handler without parameters
    // fits both clicked, which carries a bool, and valueChanged, which carries an int.
    connect(save1, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { save1Click(); }));
    connect(ToolButton8, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton8Click(); }));
    layout->addWidget(ToolBar2);

    PaintBox1 = new sketch::DrawingArea(TabSheet1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    connect(PaintBox1, &sketch::DrawingArea::mousePressed, this, &TForm1::PaintBox1MouseDown);
    connect(PaintBox1, &sketch::DrawingArea::mouseMoved, this, &TForm1::PaintBox1MouseMove);
    connect(PaintBox1, &sketch::DrawingArea::mouseReleased, this, &TForm1::PaintBox1MouseUp);
    // The stretch factor gives the drawing area all the height that the tool bar leaves.
    layout->addWidget(PaintBox1, 1);
    return TabSheet1;
}

QWidget* TForm1::buildDigitizingTab()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(TabSheet2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = tabToolBar("ToolBar1", TabSheet2);
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", QStringLiteral("Open picture"), Glyph::OpenPicture, true);
    ToolButton3 = toolButton(ToolBar1, "ToolButton3", QStringLiteral("Save as..."), Glyph::Save, false);
    ToolBar1->addSeparator();
    ToolButton4 = toolButton(ToolBar1, "ToolButton4", QStringLiteral("Digitize"), Glyph::Digitize, false);
    ToolBar1->addSeparator();
    ToolButton9 = toolButton(ToolBar1, "ToolButton9", QStringLiteral("Clear"), Glyph::Clear, false);
    Panel1 = new sketch::ColorSwatch(ToolBar1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setToolTip(QStringLiteral("Graph color"));
    Panel1->setFixedSize(22, 22);
    ToolBar1->addWidget(Panel1);
    ToolBar1->addSeparator();
    ToolButton10 = toolButton(ToolBar1, "ToolButton10", QStringLiteral("Calibrate"), Glyph::Calibrate, false);
    ToolButton10->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButton10->setText(QStringLiteral("Calibrate"));
    connect(ToolButton10, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton10Click(); }));
    // The plot area and the zoom, text buttons like "Calibrate".
    auto textButton = [this](const char* name, const QString& text, bool enabled) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(text);
        b->setAutoRaise(true);
        b->setEnabled(enabled);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButton11 = textButton("ToolButton11", QStringLiteral("Plot area"), false);
    ToolButton11->setCheckable(true);
    ToolBar1->addSeparator();
    ToolButton12 = textButton("ToolButton12", QStringLiteral("Fit"), false);
    ToolButton13 = textButton("ToolButton13", QStringLiteral("1:1"), false);
    connect(ToolButton11, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton11Click(); }));
    connect(ToolButton12, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton12Click(); }));
    connect(ToolButton13, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton13Click(); }));
    connect(ToolButton1, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton1Click(); }));
    connect(ToolButton3, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton3Click(); }));
    connect(ToolButton4, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton4Click(); }));
    connect(ToolButton9, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton9Click(); }));
    layout->addWidget(ToolBar1);

    ToolBar3 = tabToolBar("ToolBar3", TabSheet2);
    CheckBox1 = new QCheckBox(QStringLiteral("Logarithmic x"), ToolBar3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Logarithmic y"), ToolBar3);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    ToolBar3->addWidget(CheckBox1);
    ToolBar3->addWidget(CheckBox2);
    ToolBar3->addSeparator();
    Label1 = new QLabel(QStringLiteral("Tolerance"), ToolBar3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setContentsMargins(4, 0, 4, 0);
    TrackBar1 = new QSlider(Qt::Horizontal, ToolBar3);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 100);
    TrackBar1->setValue(0);
    TrackBar1->setFixedWidth(110);
    Label1->setBuddy(TrackBar1);
    Label2 = new QLabel(QStringLiteral("0"), ToolBar3);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setMinimumWidth(QFontMetrics(Label2->font()).horizontalAdvance(QStringLiteral("1000")));
    Label2->setContentsMargins(4, 0, 4, 0);
    ToolBar3->addWidget(Label1);
    ToolBar3->addWidget(TrackBar1);
    ToolBar3->addWidget(Label2);
    connect(CheckBox1, &QCheckBox::clicked, this, ui::guard(this, [this](auto&&...) { CheckBox1Click(); }));
    connect(CheckBox2, &QCheckBox::clicked, this, ui::guard(this, [this](auto&&...) { CheckBox2Click(); }));
    connect(TrackBar1, &QSlider::valueChanged, this, ui::guard(this, [this](auto&&...) { TrackBar1Change(); }));
    layout->addWidget(ToolBar3);
    // The calibration's state or the point to click next, on a line of its
    // own so that it shows however narrow the picture makes the window.
    Label3 = new QLabel(TabSheet2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Label3->setContentsMargins(6, 2, 6, 3);
    layout->addWidget(Label3);

    Image1 = new sketch::PictureView;
    Image1->setObjectName(QStringLiteral("Image1"));
    ScrollBox1 = new sketch::PictureScroller(Image1, TabSheet2);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The picture area keeps its place while the picture is hidden, so the
    // window's size limit can be measured from it at any time.
    QSizePolicy policy = ScrollBox1->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    ScrollBox1->setSizePolicy(policy);
    Image1->hide();
    ScrollBox1->hide();
    connect(Image1, &sketch::PictureView::pixelPressed, this, &TForm1::Image1MouseDown);
    connect(Image1, &sketch::PictureView::areaMarked, this,
            ui::guard(this, [this](QRect pixels) { Image1AreaMarked(pixels); }));
    layout->addWidget(ScrollBox1, 1);
    return TabSheet2;
}

// Sets the starting state without touching the language; showCalibration fills the status line,
// which is empty until then.
void TForm1::FormCreate()
{
    SketchList.clear();
    DigitList.clear();
    Picture = QImage();
    PaintBox1->setPenWidth(1);
    PaintBox1->setPenColor(kPen);
    paintSwatch(Qt::white);
    showCalibration();
}

QColor TForm1::swatchColor() const
{
    return Panel1->color();
}

void TForm1::paintSwatch(const QColor& color)
{
    Panel1->setColor(color);
}

// ---- Drawing tab ----

void TForm1::PaintBox1MouseDown(QPoint pos)
{
    // Saving is held back during a stroke and allowed again when the mouse is released.
    save1->setEnabled(false);
    Drawing = true;
    PaintBox1->moveTo(pos);
}

void TForm1::PaintBox1MouseMove(QPoint pos)
{
    // Movement draws only between a press and a release; each call continues from the pen position
    // that the previous one left.
    if (Drawing)
        PaintBox1->lineTo(pos);
}

void TForm1::PaintBox1MouseUp(QPoint)
{
    Drawing = false;
    save1->setEnabled(true);
    ToolButton8->setEnabled(true);
}

void TForm1::save1Click()
{
    const QString fileName =
        askFile(this, QFileDialog::AcceptSave, t(sketch::Text::SaveTitle), kSaveFilters, QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    // Only the part now visible is traced, so strokes hidden by making the window smaller do not
    // reach the file.
    const QImage shown = PaintBox1->visibleImage();
    // The heading gets the file name without its folder: "/data/run.txt" is passed on as
    // "run.txt".
    SketchList = sketch::heightsFileLines(QFileInfo(fileName).fileName(),
                                          sketch::traceHeights(shown, kPen.rgb()));
    // A failed write leaves the sketch and the buttons as they are, so the user
    // can save again; the lines are built afresh on every attempt.
    const QStringList lines = std::exchange(SketchList, {});
    io::writeLines(lines, fileName);
    save1->setEnabled(false);
    ui::showMessage(this, t(sketch::Text::Ready));
    // The sketch is cleared only here, after the write has succeeded and the message has been
    // closed.
    ToolButton8Click();
}

// Serves the tool bar button, the Clear menu item and the end of a save. Both buttons go off
// because an empty drawing has nothing to save or clear.
void TForm1::ToolButton8Click()
{
    PaintBox1->clear();
    SketchList.clear();
    save1->setEnabled(false);
    ToolButton8->setEnabled(false);
}

void TForm1::Clear1Click()
{
    // The one menu item acts on the tab in front, so clearing the sketch leaves the picture alone
    // and the other way round.
    if (PageControl1->currentWidget() == TabSheet1)
        ToolButton8Click();
    else
        ToolButton9Click();
}

void TForm1::Close1Click()
{
    close();
}

void TForm1::About1Click()
{
    // The About box made over this window at start-up (none in a bare window).
    if (auto* box = findChild<TAboutBox*>(QStringLiteral("AboutBox"), Qt::FindDirectChildrenOnly))
        box->exec();
}

// ---- Digitizing tab ----

void TForm1::ToolButton1Click()
{
    const QString fileName = askFile(this, QFileDialog::AcceptOpen, QString(),
                                     {t(sketch::Text::BitmapFilter), t(sketch::Text::PictureFilter)}, QString());
    if (fileName.isEmpty())
        return;
    QImageReader reader(fileName);
    QImage loaded = reader.read();
    if (loaded.isNull())
        throw sketch::FileError(t(sketch::Text::CannotReadPicture).arg(fileName, reader.errorString()).toStdString());
    // Transparent parts are traced as they are shown: over white.
    QImage opaque(loaded.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, loaded);
    }
    Picture = opaque;
    Image1->setImage(Picture);
    // Calibration points and a marked area are pixels of the picture they
    // were clicked on.
    MarkedArea.reset();
    Image1->setMarkingArea(false);
    ToolButton11->setChecked(false);
    resetCalibration();
    limitSizeToPicture();
    ToolButton3->setEnabled(true);
    ToolButton10->setEnabled(true);
    for (QToolButton* b : {ToolButton11, ToolButton12, ToolButton13})
        b->setEnabled(true);
    ScrollBox1->show();
    Image1->show();
    showPictureWhole();
    ToolButton9->setEnabled(true);
    ui::showMessage(this, t(sketch::Text::ChooseColor));
}

void TForm1::limitSizeToPicture()
{
    // The window may be at most as large as makes the picture area the picture's
    // size: the margins are the window's own, measured on the current tab page
    // (all pages share one size) and the bars above the picture on this tab.
    if (QLayout* l = layout())
        l->activate();
    if (QLayout* l = TabSheet2->layout())
        l->activate();
    const QWidget* page = PageControl1->currentWidget();
    const int chromeWidth = width() - page->width();
    const int chromeHeight = height() - page->height() + ScrollBox1->y();
    setMaximumSize(Picture.width() + chromeWidth, Picture.height() + chromeHeight);
}

void TForm1::showPictureWhole()
{
    // At its natural size, the window grown for it, when the screen has room
    // for it; otherwise reduced to fit the window made as large as the screen
    // allows (the wheel or "1:1" gives the pixels back). Scroll bars show
    // whatever does not fit.
    if (QLayout* l = layout())
        l->activate();
    if (QLayout* l = TabSheet2->layout())
        l->activate();
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    const QSize frame = frameGeometry().size() - size();
    const QSize chrome = size() - ScrollBox1->maximumViewportSize();
    const QSize room = screenArea.size() - frame - chrome;
    const bool fits = Picture.width() <= room.width() && Picture.height() <= room.height();
    const QSize wanted = fits ? Picture.size() + chrome : screenArea.size() - frame;
    const QSize grown = size().expandedTo(wanted).boundedTo(maximumSize()).boundedTo(screenArea.size() - frame);
    if (grown != size())
        resize(grown);
    if (fits)
        ScrollBox1->setZoom(1.0);
    else
        ScrollBox1->zoomToFit();
}

void TForm1::Image1MouseDown(QPoint pos)
{
    if (!Picture.rect().contains(pos))
        return;
    // While calibrating, a press supplies an axis point and leaves the graph colour as it is.
    if (CalibrationStep >= 0) {
        pickCalibrationPoint(pos);
        return;
    }
    // The alpha bits are set to opaque, so the stored value is a full colour whatever the pixel
    // carries there.
    GraphColor = Picture.pixel(pos) | 0xff000000u;
    paintSwatch(QColor(GraphColor));
}

void TForm1::ToolButton3Click()
{
    // A calibrated trace is a table of two columns: offered as tab-separated
    // values first, which the analysis program opens as delimited text.
    const QString fileName = GraphCalibration
        ? askFile(this, QFileDialog::AcceptSave, QString(), QStringList{t(sketch::Text::TableFilter)} + kSaveFilters,
                  QStringList{QStringLiteral("tsv"), QStringLiteral("txt")})
        : askFile(this, QFileDialog::AcceptSave, QString(), kSaveFilters, QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    // Only the name is remembered here. What gets written is decided in ToolButton4Click by the
    // calibration in force at that time, not by the extension.
    OutFileName = fileName;
    ToolButton4->setEnabled(true);
}

void TForm1::ToolButton4Click()
{
    if (OutFileName.isEmpty())
        return;
    if (CalibrationStep >= 0) {
        ui::showMessage(this, t(sketch::Text::NotFinished), ui::MessageKind::Error);
        return;
    }
    // Exact colour and no calibration: the heights file as it always was,
    // the header alone when nothing has the colour. Otherwise a trace that
    // finds nothing says so and writes nothing.
    const sketch::TracedPixels traced(Picture);
    const double tolerance = TrackBar1->value();
    const core::ColourMatch match(GraphColor & RGB_MASK, tolerance);
    QString done = t(sketch::Text::Ready);
    if (GraphCalibration) {
        bool found = false;
        const core::PlotArea area = plotArea(&found);
        const core::CurveTrace trace = core::traceCurve(traced.pixels(), match, *GraphCalibration, area);
        if (trace.points.empty()) {
            ui::showMessage(this, t(sketch::Text::NothingInPlotArea), ui::MessageKind::Error);
            return;
        }
        DigitList = sketch::toLines(core::curveLines(trace.points));
        // Which columns were traced, in which area, and which were not and why.
        done = t(sketch::Text::Traced).arg(trace.traced()).arg(Picture.width()).arg(areaName(found));
        if (!trace.leftOut.empty())
            done += QLatin1Char(' ') + t(sketch::Text::LeftOut).arg(leftOutText(trace.leftOut));
    } else {
        const std::vector<int> heights = core::traceHeights(traced.pixels(), match);
        if (heights.empty() && tolerance > 0) {
            ui::showMessage(this, t(sketch::Text::NothingOfTheColour), ui::MessageKind::Error);
            return;
        }
        DigitList = sketch::heightsFileLines(QStringLiteral("default"), heights);
    }
    // On a failed write the picture, the name and the buttons stay, and the
    // lines are built afresh on the next attempt.
    const QStringList lines = std::exchange(DigitList, {});
    io::writeLines(lines, OutFileName);
    OutFileName.clear();
    ui::showMessage(this, done);
    ToolButton3->setEnabled(false);
    ToolButton4->setEnabled(false);
    ToolButton9Click();
    ToolButton9->setEnabled(false);
}

void TForm1::ToolButton9Click()
{
    Image1->hide();
    ScrollBox1->hide();
    MarkedArea.reset();
    Image1->setMarkingArea(false);
    ToolButton11->setChecked(false);
    for (QToolButton* b : {ToolButton11, ToolButton12, ToolButton13})
        b->setEnabled(false);
    ToolButton3->setEnabled(false);
    ToolButton4->setEnabled(false);
    DigitList.clear();
    OutFileName.clear();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    paintSwatch(Qt::white);
    // The calibration goes with the picture; the tolerance and the axes'
    // scales stay, like the colour.
    resetCalibration();
    ToolButton10->setEnabled(false);
}

// ---- Calibration ----

QString TForm1::t(sketch::Text which) const
{
    return sketch::text(language_, which);
}

// Collects one axis from the shared array: axis 0 uses points 0 and 1, axis 1 uses 2 and 3. The
// zero point for a missing entry does not come into play, since buildCalibration is called only
// when all four are set.
core::AxisCalibration TForm1::axisCalibration(int axis) const
{
    const QCheckBox* log = axis == 0 ? CheckBox1 : CheckBox2;
    return {CalibrationPoints[2 * axis].value_or(core::AxisPoint{}),
            CalibrationPoints[2 * axis + 1].value_or(core::AxisPoint{}),
            log->isChecked() ? core::AxisScale::Logarithmic : core::AxisScale::Linear};
}

void TForm1::ToolButton10Click()
{
    // Pressed while calibrating it cancels; otherwise it starts afresh from
    // the first point of the x axis.
    const bool cancel = CalibrationStep >= 0;
    resetCalibration();
    if (!cancel)
        CalibrationStep = 0;
    showCalibration();
}

// Clears all three parts together. A step of -1 means that no point is awaited, 0 to 3 name the
// point to click next, and GraphCalibration holds a value only when the step is -1 and all four
// points are present.
void TForm1::resetCalibration()
{
    CalibrationPoints = {};
    CalibrationStep = -1;
    GraphCalibration.reset();
    showCalibration();
}

void TForm1::pickCalibrationPoint(QPoint pos)
{
    const int step = CalibrationStep;
    // Steps 0 and 1 belong to the x axis, 2 and 3 to the y axis; step 3, for example, gives 3 / 2
    // = 1.
    const int axis = step / 2;
    const QString axisName = t(axis == 0 ? sketch::Text::AxisX : sketch::Text::AxisY);
    const std::optional<QString> answer =
        sketch::askValue(this, t(sketch::Text::ValueTitle),
                         t(sketch::Text::ValueLabel).arg(axisName).arg(pos.x()).arg(pos.y()));
    // Cancelling the question or giving an unusable value returns without changing the step, so
    // the next press asks for the same point again.
    if (!answer)
        return;
    const std::optional<double> value = core::parseNumber(answer->trimmed().toStdString());
    if (!value) {
        ui::showMessage(this, t(sketch::Text::NotANumber).arg(answer->trimmed()), ui::MessageKind::Error);
        return;
    }
    // Written as a negation so that a value that is not a number is refused too; a plain test for
    // 0 or less would let it through.
    if ((axis == 0 ? CheckBox1 : CheckBox2)->isChecked() && !(*value > 0)) {
        ui::showMessage(this, t(sketch::Text::NotPositive).arg(axisName), ui::MessageKind::Error);
        return;
    }
    CalibrationPoints[step] = core::AxisPoint{double(pos.x()), double(pos.y()), *value};
    // Looks for the first gap instead of adding 1. In a first round that gives 0, 1, 2, 3; when
    // only point 1 is being picked again, filling it leaves no gap and the calibration is built at
    // once.
    CalibrationStep = -1;
    for (int i = 0; i < 4 && CalibrationStep < 0; ++i)
        if (!CalibrationPoints[i])
            CalibrationStep = i;
    if (CalibrationStep < 0)
        buildCalibration();
    showCalibration();
}

// Needs all four points. The calibration object checks them as it is constructed and reports a
// fault by throwing, which is turned here into a message and a request for one more click.
void TForm1::buildCalibration()
{
    try {
        GraphCalibration.emplace(axisCalibration(0), axisCalibration(1));
    } catch (const core::CalibrationError& e) {
        // A failed emplace already leaves the optional empty; the reset states that outright,
        // since the status line depends on it.
        GraphCalibration.reset();
        using Fault = core::CalibrationError::Fault;
        const int axis = e.axis == 'x' ? 0 : 1;
        const QString axisName = t(axis == 0 ? sketch::Text::AxisX : sketch::Text::AxisY);
        QString message;
        switch (e.fault) {
        case Fault::SamePixel: message = t(sketch::Text::SamePixel).arg(axisName); break;
        case Fault::SameValue: message = t(sketch::Text::SameValue).arg(axisName); break;
        case Fault::NotPositive: message = t(sketch::Text::NotPositive).arg(axisName); break;
        case Fault::Parallel: message = t(sketch::Text::Parallel); break;
        case Fault::NotFinite: message = QString::fromStdString(e.what()); break;
        }
        // The axis's second point is clicked again; the others stay.
        CalibrationPoints[2 * axis + 1].reset();
        // For a fault on the y axis this is 2 * 1 + 1 = 3, so the status line asks for the second
        // y point.
        CalibrationStep = 2 * axis + 1;
        // Updated before the message opens, so the window behind it already shows which point to
        // click.
        showCalibration();
        ui::showMessage(this, message, ui::MessageKind::Error);
    }
}

core::PlotArea TForm1::plotArea(bool* found) const
{
    if (found)
        *found = false;
    const sketch::TracedPixels traced(Picture);
    if (MarkedArea)
        return *MarkedArea;
    if (GraphCalibration)
        return core::defaultPlotArea(traced.pixels(), *GraphCalibration, found);
    return core::PlotArea::whole(traced.pixels());
}

QString TForm1::areaName(bool found) const
{
    return t(MarkedArea ? sketch::Text::AreaMarked : found ? sketch::Text::AreaFound : sketch::Text::AreaWhole);
}

QString TForm1::leftOutText(const std::vector<core::LeftOutColumns>& leftOut) const
{
    // Ranges of one reason together, the reasons in a fixed order; at most
    // eight ranges, then how many more.
    constexpr std::size_t kMost = 8;
    static constexpr sketch::Text kWhy[] = {sketch::Text::OutsideArea, sketch::Text::NoColour, sketch::Text::AtEdge};
    QStringList parts;
    std::size_t shown = 0;
    for (int reason = 0; reason < 3; ++reason) {
        QStringList ranges;
        for (const core::LeftOutColumns& l : leftOut)
            if (static_cast<int>(l.reason) == reason && shown < kMost) {
                ranges << (l.first == l.last ? QString::number(l.first)
                                             : QStringLiteral("%1\u2013%2").arg(l.first).arg(l.last));
                ++shown;
            }
        if (!ranges.isEmpty())
            parts << ranges.join(QStringLiteral(", ")) + QLatin1Char(' ') + t(kWhy[reason]);
    }
    if (shown < leftOut.size())
        parts << t(sketch::Text::AndMore).arg(leftOut.size() - shown);
    return parts.join(QStringLiteral("; "));
}

void TForm1::ToolButton11Click()
{
    // Checked: the next drag marks the plot area; unchecked: marking is
    // cancelled and the area stays as it was.
    Image1->setMarkingArea(ToolButton11->isChecked());
    showCalibration();
}

void TForm1::Image1AreaMarked(QRect pixels)
{
    ToolButton11->setChecked(false);
    Image1->setMarkingArea(false);
    // A click without a drag goes back to the area found by itself.
    if (pixels.width() <= 1 || pixels.height() <= 1)
        MarkedArea.reset();
    else
        MarkedArea = core::PlotArea::rectangle(pixels.left(), pixels.top(), pixels.right(), pixels.bottom());
    showCalibration();
}

void TForm1::ToolButton12Click()
{
    ScrollBox1->zoomToFit();
}

void TForm1::ToolButton13Click()
{
    ScrollBox1->setZoom(1.0);
}

void TForm1::showCalibration()
{
    std::vector<sketch::PictureView::Mark> marks;
    for (int i = 0; i < 4; ++i)
        if (CalibrationPoints[i])
            marks.push_back({QPoint(int(CalibrationPoints[i]->column), int(CalibrationPoints[i]->row)),
                             QLatin1String(kPointLabels[i])});
    Image1->setMarks(marks);
    static constexpr sketch::Text kPick[] = {sketch::Text::PickX1, sketch::Text::PickX2, sketch::Text::PickY1,
                                             sketch::Text::PickY2};
    QString state;
    if (CalibrationStep >= 0) {
        state = t(kPick[CalibrationStep]);
    } else if (GraphCalibration) {
        auto range = [this](const core::AxisCalibration& a) {
            return QString::fromStdString(core::shortestNumber(a.first.value)) + QStringLiteral("…") +
                   QString::fromStdString(core::shortestNumber(a.second.value)) +
                   (a.scale == core::AxisScale::Logarithmic ? t(sketch::Text::LogMark) : QString());
        };
        state = t(sketch::Text::Calibrated) + QStringLiteral(": x ") + range(GraphCalibration->x()) +
                QStringLiteral(", y ") + range(GraphCalibration->y());
    } else {
        state = t(sketch::Text::NotCalibrated);
    }
    // The plot area a calibrated trace covers, outlined on the picture.
    std::optional<core::PlotArea> shownArea = MarkedArea;
    if (GraphCalibration && !Picture.isNull()) {
        bool found = false;
        shownArea = plotArea(&found);
        state += QStringLiteral("; ") + t(sketch::Text::PlotAreaIs).arg(areaName(found));
    }
    if (Image1->markingArea())
        state = t(sketch::Text::MarkArea);
    Image1->setArea(shownArea);
    Label3->setText(state);
}

void TForm1::logScaleChanged(int axis)
{
    // A logarithmic axis takes no value at or below 0: such a point already
    // picked keeps the axis linear. A finished calibration is remade.
    QCheckBox* box = axis == 0 ? CheckBox1 : CheckBox2;
    // Only switching to logarithmic needs this check, since a linear axis takes values of any
    // sign. For axis 1 the loop looks at points 2 and 3 and skips those not picked yet.
    if (box->isChecked())
        for (int i = 2 * axis; i < 2 * axis + 2; ++i)
            if (CalibrationPoints[i] && !(CalibrationPoints[i]->value > 0)) {
                box->setChecked(false);
                ui::showMessage(this, t(sketch::Text::NotPositive).arg(t(axis == 0 ? sketch::Text::AxisX
                                                                                     : sketch::Text::AxisY)),
                                ui::MessageKind::Error);
                return;
            }
    // Before the calibration is finished nothing has to be rebuilt, because the boxes are read
    // when it is built. A rebuild that fails drops it and asks for the axis's second point again.
    if (GraphCalibration)
        buildCalibration();
    showCalibration();
}

void TForm1::CheckBox1Click()
{
    logScaleChanged(0);
}

void TForm1::CheckBox2Click()
{
    logScaleChanged(1);
}

void TForm1::TrackBar1Change()
{
    Label2->setText(QString::number(TrackBar1->value()));
}

void TForm1::setLanguage(sketch::Language language)
{
    using sketch::Text;
    language_ = language;
    ui::useQtTranslations(language == sketch::Language::Russian);
    File1->setTitle(t(Text::File));
    Close1->setText(t(Text::Close));
    Edit1->setTitle(t(Text::Edit));
    Clear1->setText(t(Text::Clear));
    Help1->setTitle(t(Text::Help));
    About1->setText(t(Text::About));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet1), t(Text::DrawingTab));
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2), t(Text::DigitingTab));
    save1->setToolTip(t(Text::SaveAs));
    ToolButton8->setToolTip(t(Text::Clear));
    ToolButton1->setToolTip(t(Text::OpenPicture));
    ToolButton3->setToolTip(t(Text::SaveAs));
    ToolButton4->setToolTip(t(Text::Digitize));
    ToolButton9->setToolTip(t(Text::Clear));
    Panel1->setToolTip(t(Text::GraphColor));
    ToolButton10->setToolTip(t(Text::Calibrate));
    ToolButton10->setText(t(Text::Calibrate));
    ToolButton11->setText(t(Text::PlotAreaTool));
    ToolButton11->setToolTip(t(Text::PlotAreaHint));
    ToolButton12->setText(t(Text::ZoomFit));
    ToolButton12->setToolTip(t(Text::ZoomFitHint));
    ToolButton13->setText(t(Text::ZoomActual));
    ToolButton13->setToolTip(t(Text::ZoomActualHint));
    CheckBox1->setText(t(Text::LogX));
    CheckBox2->setText(t(Text::LogY));
    Label1->setText(t(Text::Tolerance));
    TrackBar1->setToolTip(t(Text::Tolerance));
    // The About box made over this window: its caption, credit lines and version.
    if (auto* box = findChild<TAboutBox*>(QStringLiteral("AboutBox"), Qt::FindDirectChildrenOnly)) {
        box->setWindowTitle(t(Text::AboutTitle));
        const Text credits[] = {Text::AboutIdea, Text::AboutCode, Text::AboutDigitizing, Text::AboutTests};
        for (int i = 0; i < 4 && i < box->lines().size(); ++i)
            box->lines()[i]->setText(t(credits[i]));
        if (box->VersionLine)
            box->VersionLine->setText(ui::versionText(language == sketch::Language::Russian));
    }
    showCalibration();
}
