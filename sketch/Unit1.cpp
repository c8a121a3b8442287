#include "sketch/Unit1.h"

#include "sketch/About.h"
#include "sketch/ColorSwatch.h"
#include "sketch/DrawingArea.h"
#include "sketch/PictureView.h"
#include "widgets/errorhandler.h"
#include "sketch/heights.h"
#include "io/loaders.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kPen(255, 0, 0);

const QStringList kSaveFilters = {QStringLiteral("TXT (*.txt)")};
const QStringList kPictureFilters = {QStringLiteral("Bitmap file (*.bmp)"),
                                     QStringLiteral("PNG and JPEG pictures (*.png *.jpg *.jpeg)")};

// A file dialog of this window; a name typed without an extension gets the
// default suffix. Empty when cancelled.
QString askFile(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title, const QStringList& filters,
                const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultSuffix);
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(dialog);
    if (!choice)
        return {};
    QString name = choice->fileName;
    if (!name.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + defaultSuffix;
    return name;
}

// The image list shared by the menu and the tool bars.
enum class Glyph { Save, About, Close, Clear, Digitize, OpenPicture };

QIcon glyph(Glyph which)
{
    QStyle* style = QApplication::style();
    switch (which) {
    case Glyph::Save: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case Glyph::About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case Glyph::Close: return style->standardIcon(QStyle::SP_DialogCloseButton);
    case Glyph::Clear: return style->standardIcon(QStyle::SP_DialogResetButton);
    case Glyph::OpenPicture: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case Glyph::Digitize: break;
    }
    // A curve with the tracing points marked on it.
    QPixmap pixmap(16, 16);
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
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar2 = tabToolBar("ToolBar2", TabSheet1);
    save1 = toolButton(ToolBar2, "save1", QStringLiteral("Save as..."), Glyph::Save, false);
    ToolBar2->addSeparator();
    ToolButton8 = toolButton(ToolBar2, "ToolButton8", QStringLiteral("Clear"), Glyph::Clear, false);
    connect(save1, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { save1Click(); }));
    connect(ToolButton8, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton8Click(); }));
    layout->addWidget(ToolBar2);

    PaintBox1 = new sketch::DrawingArea(TabSheet1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    connect(PaintBox1, &sketch::DrawingArea::mousePressed, this, &TForm1::PaintBox1MouseDown);
    connect(PaintBox1, &sketch::DrawingArea::mouseMoved, this, &TForm1::PaintBox1MouseMove);
    connect(PaintBox1, &sketch::DrawingArea::mouseReleased, this, &TForm1::PaintBox1MouseUp);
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
    connect(ToolButton1, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton1Click(); }));
    connect(ToolButton3, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton3Click(); }));
    connect(ToolButton4, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton4Click(); }));
    connect(ToolButton9, &QToolButton::clicked, this, ui::guard(this, [this](auto&&...) { ToolButton9Click(); }));
    layout->addWidget(ToolBar1);

    Image1 = new sketch::PictureView(TabSheet2);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture area keeps its place while the picture is hidden, so the
    // window's size limit can be measured from it at any time.
    QSizePolicy policy = Image1->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    Image1->setSizePolicy(policy);
    Image1->hide();
    connect(Image1, &sketch::PictureView::pixelPressed, this, &TForm1::Image1MouseDown);
    layout->addWidget(Image1, 1);
    return TabSheet2;
}

void TForm1::FormCreate()
{
    SketchList.clear();
    DigitList.clear();
    Picture = QImage();
    PaintBox1->setPenWidth(1);
    PaintBox1->setPenColor(kPen);
    paintSwatch(Qt::white);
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
    save1->setEnabled(false);
    Drawing = true;
    PaintBox1->moveTo(pos);
}

void TForm1::PaintBox1MouseMove(QPoint pos)
{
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
        askFile(this, QFileDialog::AcceptSave, QStringLiteral("Save"), kSaveFilters, QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    const QImage shown = PaintBox1->visibleImage();
    SketchList = sketch::heightsFileLines(QFileInfo(fileName).fileName(),
                                          sketch::traceHeights(shown, kPen.rgb()));
    // A failed write leaves the sketch and the buttons as they are, so the user
    // can save again; the lines are built afresh on every attempt.
    const QStringList lines = std::exchange(SketchList, {});
    io::writeLines(lines, fileName);
    save1->setEnabled(false);
    ui::showMessage(this, QStringLiteral("Ready"));
    ToolButton8Click();
}

void TForm1::ToolButton8Click()
{
    PaintBox1->clear();
    SketchList.clear();
    save1->setEnabled(false);
    ToolButton8->setEnabled(false);
}

void TForm1::Clear1Click()
{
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
    const QString fileName = askFile(this, QFileDialog::AcceptOpen, QString(), kPictureFilters, QString());
    if (fileName.isEmpty())
        return;
    QImageReader reader(fileName);
    QImage loaded = reader.read();
    if (loaded.isNull())
        throw sketch::FileError(QStringLiteral("Cannot read the picture %1: %2")
                                    .arg(fileName, reader.errorString())
                                    .toStdString());
    // Transparent parts are traced as they are shown: over white.
    QImage opaque(loaded.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, loaded);
    }
    Picture = opaque;
    Image1->setImage(Picture);
    limitSizeToPicture();
    ToolButton3->setEnabled(true);
    Image1->show();
    ToolButton9->setEnabled(true);
    ui::showMessage(
        this, QStringLiteral("Choose a color that will be adopted for the color chart(click the mouse on color)"));
}

void TForm1::limitSizeToPicture()
{
    // The window may be at most as large as makes the picture area the picture's
    // size: the margins are the window's own, measured on the current tab page
    // (all pages share one size) and this tab's tool bar.
    if (QLayout* l = layout())
        l->activate();
    const QWidget* page = PageControl1->currentWidget();
    const int chromeWidth = width() - page->width();
    const int chromeHeight = height() - page->height() + ToolBar1->height();
    setMaximumSize(Picture.width() + chromeWidth, Picture.height() + chromeHeight);
}

void TForm1::Image1MouseDown(QPoint pos)
{
    if (!Picture.rect().contains(pos))
        return;
    GraphColor = Picture.pixel(pos) | 0xff000000u;
    paintSwatch(QColor(GraphColor));
}

void TForm1::ToolButton3Click()
{
    const QString fileName = askFile(this, QFileDialog::AcceptSave, QString(), kSaveFilters, QStringLiteral("txt"));
    if (fileName.isEmpty())
        return;
    OutFileName = fileName;
    ToolButton4->setEnabled(true);
}

void TForm1::ToolButton4Click()
{
    if (OutFileName.isEmpty())
        return;
    DigitList = sketch::heightsFileLines(QStringLiteral("default"), sketch::traceHeights(Picture, GraphColor));
    // On a failed write the picture, the name and the buttons stay, and the
    // lines are built afresh on the next attempt.
    const QStringList lines = std::exchange(DigitList, {});
    io::writeLines(lines, OutFileName);
    OutFileName.clear();
    ui::showMessage(this, QStringLiteral("Ready"));
    ToolButton3->setEnabled(false);
    ToolButton4->setEnabled(false);
    ToolButton9Click();
    ToolButton9->setEnabled(false);
}

void TForm1::ToolButton9Click()
{
    Image1->hide();
    ToolButton3->setEnabled(false);
    ToolButton4->setEnabled(false);
    DigitList.clear();
    OutFileName.clear();
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    paintSwatch(Qt::white);
}
