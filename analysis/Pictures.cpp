// Printing the three single charts and saving them as bitmap pictures.
#include "analysis/Main.h"

#include "analysis/GraphView.h"
#include "analysis/PhaseViews.h"
#include "widgets/errorhandler.h"
#include "io/savefile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <stdexcept>

namespace {

// Gives a printer back the page orientation it had, however printing ends.
class OrientationKeeper {
public:
    // Must be made before the orientation is changed, because it notes the value found at this
    // moment.
    explicit OrientationKeeper(QPrinter& printer)
        : printer_(printer), orientation_(printer.pageLayout().orientation())
    {
    }
    // Runs on a normal return and when an exception passes, so a failed job gives the orientation
    // back as well.
    ~OrientationKeeper() { printer_.setPageOrientation(orientation_); }
    // A copy would set the orientation a second time when it is destroyed.
    OrientationKeeper(const OrientationKeeper&) = delete;
    OrientationKeeper& operator=(const OrientationKeeper&) = delete;

private:
    // A reference, so the printer has to outlive the keeper.
    QPrinter& printer_;
    QPageLayout::Orientation orientation_;
};

// Builds the exception and leaves throwing to the caller. The name is the output file when
// printing to one, else the printer's. Both texts go in by one call, so a percent sign in the name
// is not taken for a place to fill.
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
    // A chart narrower than 640 is laid out at 640, or its texts would become very large on paper.
    const int logicalWidth = qMax(chart->width(), 640);
    // With a page of 6400 x 4500 and a width of 640 this gives 450, the page's own proportions, so
    // the stretching below does not distort the chart.
    const int logicalHeight = qMax(1, int(double(page.height()) * logicalWidth / page.width()));
    // The same page would ask for a factor of 10. The limit of 4 keeps the image's memory
    // moderate, and the painter enlarges the rest; the lower limit of 1 avoids rendering below the
    // layout size.
    const double fineness = qBound(1.0, double(page.width()) / logicalWidth, 4.0);
    const QPixmap shown = chart->toPixmap(logicalWidth, logicalHeight, fineness);
    painter.drawPixmap(QRect(0, 0, page.width(), page.height()), shown);
}

// One picture: the chart as shown, at its current size, on white.
void writePicture(Chart* chart, const QString& fileName)
{
    const QPixmap shown = chart->picture();
    QImage image(shown.size(), QImage::Format_RGB32);
    // A new image holds undefined pixels, and transparent parts of the chart would show them.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.drawPixmap(0, 0, shown);
    }
    // Encoded in memory first: if that fails, the file on disk has not been touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: the picture cannot be encoded")
                                     .arg(fileName)
                                     .toStdString());
    // The save error's reason is kept and the picture's name put before it, so the message tells
    // which of several files failed.
    try {
        io::saveFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const io::SaveError& e) {
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: ").arg(fileName).toStdString() +
                                 e.reason());
    }
}

}  // namespace

void TForm1::PrintActionExecute()
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    if (target.isNull())
        throw std::runtime_error("There is no printer to print on.");
    QPrinter printer(target, QPrinter::HighResolution);
    printCharts(printer);
}

void TForm1::printCharts(QPrinter& printer)
{
    OrientationKeeper keeper(printer);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Chart1, Chart2, Chart3"));
    QPainter painter;
    if (!painter.begin(&printer))
        throw printError(printer, QStringLiteral("the printer could not be started."));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool first = true;
    for (Chart* chart : {graph_->Chart1, phase_->Chart2, pseudo_->Chart3}) {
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
    const auto choice = ui::runFileDialog(*SaveDialog1);
    if (!choice)
        return;
    saveChartPictures(choice->fileName);
}

void TForm1::saveChartPictures(const QString& name)
{
    // A chosen "P.bmp" writes P.bmp, P-pp.bmp and P-ppp.bmp, not P.bmp.bmp.
    QString base = name;
    if (base.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        base.chop(4);
    // Written one after another, so a failure leaves the earlier files in place and the later ones
    // unwritten.
    writePicture(graph_->Chart1, base + QStringLiteral(".bmp"));
    writePicture(phase_->Chart2, base + QStringLiteral("-pp.bmp"));
    writePicture(pseudo_->Chart3, base + QStringLiteral("-ppp.bmp"));
}
