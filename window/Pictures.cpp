// Printing the charts, saving them as pictures (the three bitmaps, and PNG,
// SVG and PDF at a chosen size), and copying a chart's picture.
#include "window/Main.h"

#include "charts/chart.h"
#include "window/Languages.h"
#include "window/PictureDialog.h"
#include "window/Settings.h"
#include "widgets/busycursor.h"
#include "widgets/errorhandler.h"
#include "io/savefile.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>
#include <QTabWidget>

#include <stdexcept>
#include <vector>

namespace {

// Gives a printer back the page orientation it had, however printing ends.
class OrientationKeeper {
public:
    explicit OrientationKeeper(QPrinter& printer)
        : printer_(printer), orientation_(printer.pageLayout().orientation())
    {
    }
    ~OrientationKeeper() { printer_.setPageOrientation(orientation_); }
    OrientationKeeper(const OrientationKeeper&) = delete;
    OrientationKeeper& operator=(const OrientationKeeper&) = delete;

private:
    QPrinter& printer_;
    QPageLayout::Orientation orientation_;
};

std::runtime_error printError(const QPrinter& printer, const QString& what)
{
    const QString name = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    return std::runtime_error(QStringLiteral("Printing on %1 failed: %2").arg(name, what).toStdString());
}

// Draws a chart over the whole page area, its texts and lines in the
// proportions they have on the screen: the chart is laid out at its on-screen
// width (the page's height in proportion) and rendered finely enough for paper.
// Rendering it as an image keeps point-sized and pixel-sized texts alike on
// printers of any resolution.
void drawChartOnPage(Chart* chart, QPainter& painter)
{
    const QRect page = painter.viewport();
    const int logicalWidth = qMax(chart->width(), 640);
    const int logicalHeight = qMax(1, int(double(page.height()) * logicalWidth / page.width()));
    const double fineness = qBound(1.0, double(page.width()) / logicalWidth, 4.0);
    const QPixmap shown = chart->toPixmap(logicalWidth, logicalHeight, fineness);
    painter.drawPixmap(QRect(0, 0, page.width(), page.height()), shown);
}

// One picture: the chart as shown, at its current size, on white.
void writePicture(Chart* chart, const QString& fileName)
{
    const QPixmap shown = chart->picture();
    QImage image(shown.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, shown);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: the picture cannot be encoded")
                                     .arg(fileName)
                                     .toStdString());
    try {
        io::saveFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const io::SaveError& e) {
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: ").arg(fileName).toStdString() +
                                 e.reason());
    }
}

void writeBytes(const QString& fileName, const QByteArray& bytes)
{
    try {
        io::saveFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const io::SaveError& e) {
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: ").arg(fileName).toStdString() +
                                 e.reason());
    }
}

// A chart and its place in the picture, in logical pixels.
struct Panel {
    Chart* chart;
    QRect place;
};

// The charts of a view in one picture: one chart over the whole picture, or
// the five graphs stacked in equal bands.
std::vector<Panel> panelsFor(const QList<Chart*>& charts, const QSize& layout)
{
    std::vector<Panel> panels;
    const int n = static_cast<int>(charts.size());
    for (int k = 0; k < n; ++k) {
        const int top = layout.height() * k / n;
        const int bottom = layout.height() * (k + 1) / n;
        panels.push_back({charts[k], QRect(0, top, layout.width(), std::max(1, bottom - top))});
    }
    return panels;
}

void paintPanels(QCPPainter& painter, const std::vector<Panel>& panels, double sx, double sy, bool vector)
{
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.setMode(QCPPainter::pmNoCaching);
    if (vector)
        painter.setMode(QCPPainter::pmVectorized);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(sx, sy);
    for (const Panel& panel : panels) {
        painter.save();
        painter.translate(panel.place.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), panel.place.size()));
        panel.chart->drawPicture(&painter, panel.place.size());
        painter.restore();
    }
}

QImage rasterPicture(const std::vector<Panel>& panels, const pictures::Geometry& g)
{
    QImage image(g.pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("There is not enough memory for a picture of %1 x %2 pixels.")
                                     .arg(g.pixels.width())
                                     .arg(g.pixels.height())
                                     .toStdString());
    image.fill(Qt::white);
    {
        QCPPainter painter(&image);
        paintPanels(painter, panels, g.scaleX(), g.scaleY(), false);
    }
    image.convertTo(QImage::Format_RGB32);
    const int dotsPerMetre = static_cast<int>(std::lround(g.dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QByteArray encodeImage(const QImage& image, const char* format, const QString& fileName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: the picture cannot be encoded")
                                     .arg(fileName)
                                     .toStdString());
    return bytes;
}

QByteArray svgPicture(const std::vector<Panel>& panels, const pictures::Geometry& g, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Drawn in the layout's units at the screen's resolution, so texts sized
    // in points keep their proportions; the drawing's physical size is that
    // of the pixels at the chosen resolution.
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(g.layout);
    generator.setViewBox(QRect(QPoint(0, 0), g.layout));
    generator.setResolution(pictures::kScreenDpi);
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("QUORVEX system"));
    QCPPainter painter;
    if (!painter.begin(&generator))
        throw std::runtime_error("The SVG drawing could not be started.");
    paintPanels(painter, panels, 1.0, 1.0, true);
    painter.end();
    return bytes;
}

QByteArray pdfPicture(const std::vector<Panel>& panels, const pictures::Geometry& g, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // As the SVG drawing: the layout's units at the screen's resolution on a
    // page of the picture's physical size.
    QPdfWriter writer(&buffer);
    writer.setResolution(pictures::kScreenDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("QUORVEX system"));
    const QSizeF points(g.pixels.width() * 72.0 / g.dpi, g.pixels.height() * 72.0 / g.dpi);
    writer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QCPPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("The PDF document could not be started.");
    const double sx = double(writer.width()) / g.layout.width();
    const double sy = double(writer.height()) / g.layout.height();
    paintPanels(painter, panels, sx, sy, true);
    if (!painter.end())
        throw std::runtime_error("The PDF document could not be finished.");
    return bytes;
}

}  // namespace

QSize pictures::shownSize(const QList<Chart*>& charts)
{
    QSize size(0, 0);
    for (Chart* c : charts)
        size = QSize(std::max(size.width(), c->width()), size.height() + c->height());
    return size.isEmpty() ? QSize(640, 480) : size;
}

void pictures::writeChartsPicture(const QString& fileName, pictures::Format format, const QList<Chart*>& charts,
                      const pictures::Geometry& g)
{
    if (!pictures::validPixels(g.pixels))
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: a picture of %2 x %3 pixels cannot be "
                                                "made (each side from 1 to %4)")
                                     .arg(fileName)
                                     .arg(g.pixels.width())
                                     .arg(g.pixels.height())
                                     .arg(pictures::kMaxPixels)
                                     .toStdString());
    std::vector<Panel> panels = panelsFor(charts, g.layout);
    const QString title = charts.size() == 1 ? charts.front()->objectName() : QStringLiteral("QUORVEX system");
    QByteArray bytes;
    switch (format) {
    case pictures::Format::Bmp: bytes = encodeImage(rasterPicture(panels, g), "BMP", fileName); break;
    case pictures::Format::Png: bytes = encodeImage(rasterPicture(panels, g), "PNG", fileName); break;
    case pictures::Format::Svg: bytes = svgPicture(panels, g, title); break;
    case pictures::Format::Pdf: bytes = pdfPicture(panels, g, title); break;
    }
    writeBytes(fileName, bytes);
}

void TForm1::PrintActionExecute()
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        throw std::runtime_error("There is no printer to print on.");
    QPrinter printer(target, QPrinter::HighResolution);
    printWithDialog(printer);
}

bool TForm1::printWithDialog(QPrinter& printer)
{
    // The dialog proposes the default job: the three charts, landscape.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Chart1, Chart2, Chart3"));
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    if (!pictures::runPrintDialog(printer, 3, this))
        return false;
    printCharts(printer, true);
    return true;
}

void TForm1::printCharts(QPrinter& printer, bool asChosen)
{
    OrientationKeeper keeper(printer);
    if (!asChosen)
        printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Chart1, Chart2, Chart3"));
    QList<Chart*> pages;
    for (const SingleChart& single : singleCharts())
        pages << single.chart;
    if (asChosen && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int from = std::clamp(printer.fromPage(), 1, 3);
        const int to = std::clamp(printer.toPage() > 0 ? printer.toPage() : 3, from, 3);
        pages = pages.mid(from - 1, to - from + 1);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw printError(printer, QStringLiteral("the printer could not be started."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool first = true;
    for (Chart* chart : pages) {
        if (!first && !printer.newPage())
            throw printError(printer, QStringLiteral("no new page for %1.").arg(chart->objectName()));
        first = false;
        drawChartOnPage(chart, painter);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw printError(printer, QStringLiteral("the print job was not accepted."));
}

void TForm1::SaveToBitmapActionExecute()
{
    const lang::Language language = this->language();
    SaveDialog1->setNameFilters(lang::pictureFilters(language));
    const auto choice = ui::runFileDialog(*SaveDialog1);
    if (!choice)
        return;
    if (choice->filterIndex <= 0 || choice->filterIndex > 3) {
        saveChartPictures(choice->fileName);
        return;
    }
    const pictures::Format format = choice->filterIndex == 1   ? pictures::Format::Png
                                    : choice->filterIndex == 2 ? pictures::Format::Svg
                                                               : pictures::Format::Pdf;
    const QList<Chart*> shown = currentCharts();
    pictures::Choice proposed = pictureChoice();
    if (!lastPicture_ && format == pictures::Format::Png && !proposed.millimetres)
        proposed.dpi = 300;
    pictures::PictureDialog dialog(proposed, shown.isEmpty() ? singleCharts().front().chart->size() : shown.front()->size(),
                                   !shown.isEmpty(), this);
    if (!shown.isEmpty())
        dialog.setWholeViewSize(pictures::shownSize(shown));
    lang::applyPicture(language, &dialog);
    const std::optional<pictures::Choice> picked = pictures::runPictureDialog(dialog);
    if (!picked)
        return;
    savePicture(choice->fileName, format, *picked);
    rememberPictureChoice(*picked);
}

QList<Chart*> TForm1::charts() const
{
    QList<Chart*> all;
    for (View* v : views_)
        all << v->charts();
    return all;
}

QList<Chart*> TForm1::currentCharts() const
{
    QWidget* tab = PageControl1->currentWidget();
    for (View* v : views_)
        if (v->tab() == tab)
            return v->charts();
    return {};
}

QList<TForm1::SingleChart> TForm1::singleCharts() const
{
    QList<SingleChart> single;
    for (View* v : views_)
        if (const char* suffix = v->info().pictureSuffix)
            single.push_back({v->charts().front(), QString::fromLatin1(suffix)});
    return single;
}

QStringList TForm1::savePicture(const QString& name, pictures::Format format, const pictures::Choice& choice)
{
    const ui::BusyCursor busy;
    // A name that ends with the format's extension (in any case) keeps it.
    QString dotted = QLatin1Char('.') + pictures::extension(format);
    QString base = name;
    if (base.endsWith(dotted, Qt::CaseInsensitive)) {
        dotted = base.right(dotted.size());
        base.chop(dotted.size());
    }
    struct File {
        QString name;
        QList<Chart*> charts;
    };
    std::vector<File> files;
    QList<Chart*> current = currentCharts();
    if (choice.subject == pictures::Subject::ThreeCharts || current.isEmpty()) {
        for (const SingleChart& single : singleCharts())
            files.push_back({base + single.suffix + dotted, {single.chart}});
    } else if (choice.subject == pictures::Subject::WholeView) {
        files = {{base + dotted, current}};
    } else {
        // The five graphs: the chart that has the focus, else the first.
        Chart* one = current.front();
        for (Chart* c : current)
            if (c->hasFocus())
                one = c;
        files = {{base + dotted, {one}}};
    }
    // Every size is checked before the first file is written.
    std::vector<pictures::Geometry> geometries;
    for (const File& f : files) {
        const pictures::Geometry g = pictures::geometryFor(choice, pictures::shownSize(f.charts));
        if (!pictures::validPixels(g.pixels))
            throw std::runtime_error(QStringLiteral("A picture of %1 x %2 pixels cannot be made: each side is "
                                                    "from 1 to %3 pixels.")
                                         .arg(g.pixels.width())
                                         .arg(g.pixels.height())
                                         .arg(pictures::kMaxPixels)
                                         .toStdString());
        geometries.push_back(g);
    }
    QStringList written;
    for (std::size_t i = 0; i < files.size(); ++i) {
        pictures::writeChartsPicture(files[i].name, format, files[i].charts, geometries[i]);
        written << files[i].name;
    }
    return written;
}

pictures::Choice TForm1::pictureChoice() const
{
    if (lastPicture_)
        return *lastPicture_;
    try {
        if (const auto store = settings::Store::open())
            return pictures::Choice::fromText(store->readString(QStringLiteral("PictureChoice")));
    } catch (const settings::SettingsError&) {
        // A store that cannot be read, or a number under the name: the defaults.
    }
    return {};
}

void TForm1::rememberPictureChoice(const pictures::Choice& choice)
{
    lastPicture_ = choice;
    auto store = settings::Store::open();
    if (!store)
        return;  // the store is never created here
    store->writeString(QStringLiteral("PictureChoice"), choice.toText());
    store->save();
}

void TForm1::copyChartPicture(Chart* chart)
{
    if (!chart)
        return;
    const ui::BusyCursor busy;
    const pictures::Geometry g = pictures::geometryForPixels(chart->size(), pictures::kScreenDpi);
    const std::vector<Panel> panels = panelsFor({chart}, g.layout);
    auto* data = new QMimeData;
    data->setImageData(rasterPicture(panels, g));
    data->setData(QStringLiteral("image/svg+xml"), svgPicture(panels, g, chart->objectName()));
    QGuiApplication::clipboard()->setMimeData(data);
}

void TForm1::CopyPictureActionExecute()
{
    // The pop-up menu: its chart; Ctrl+C: the chart that has the focus.
    Chart* target = popupChart_;
    popupChart_ = nullptr;
    for (Chart* c : charts())
        if (!target && c->hasFocus())
            target = c;
    if (!target) {
        const QList<Chart*> shown = currentCharts();
        if (!shown.isEmpty())
            target = shown.front();
    }
    copyChartPicture(target);
}

void TForm1::saveChartPictures(const QString& name)
{
    // A chosen "P.bmp" writes P.bmp, P-pp.bmp and P-ppp.bmp, not P.bmp.bmp.
    QString base = name;
    if (base.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        base.chop(4);
    for (const SingleChart& single : singleCharts())
        writePicture(single.chart, base + single.suffix + QStringLiteral(".bmp"));
}
