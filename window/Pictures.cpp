// Printing the charts, saving them as pictures (the three bitmaps, and PNG,
// SVG and PDF at a chosen size), and copying a chart's picture.
#include "window/Main.h"

#include "charts/chart.h"
#include "window/Languages.h"
#include "window/PictureDialog.h"
#include "io/settings.h"
#include "widgets/busycursor.h"
#include "widgets/errorhandler.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTabWidget>

#include <algorithm>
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

}  // namespace

void TForm1::PrintActionExecute()
{
    const QPrinterInfo target = QPrinterInfo::defaultPrinter();
    QPrinter printer(target, QPrinter::HighResolution);
    // With no printer set up the dialog offers a PDF file, proposed in the
    // folder the file dialogs start in.
    if (target.isNull()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString folder = ui::lastFolder().isEmpty() ? QDir::homePath() : ui::lastFolder();
        printer.setOutputFileName(QDir(folder).filePath(QStringLiteral("QUORVEX system charts.pdf")));
    }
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
    for (View* v : views_)
        if (v->tab() == PageControl1->currentWidget())
            pages = v->printPages();
    if (pages.isEmpty())
        for (const SingleChart& single : singleCharts())
            pages << single.chart;
    else
        printer.setDocName(PageControl1->tabText(PageControl1->currentIndex()));
    if (asChosen && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int count = static_cast<int>(pages.size());
        const int from = std::clamp(printer.fromPage(), 1, count);
        const int to = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, from, count);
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
    const pictures::Format format = pictures::formatOfFilter(choice->filterIndex).value_or(pictures::Format::Bmp);
    if (format == pictures::Format::Bmp) {
        saveChartPictures(choice->fileName);
        return;
    }
    const QList<Chart*> shown = currentCharts();
    pictures::Choice proposed = pictureChoice();
    if (!lastPicture_ && format == pictures::Format::Png && !proposed.millimetres)
        proposed.dpi = 300;
    pictures::PictureDialog dialog(proposed, shown.isEmpty() ? singleCharts().front().chart->size() : shown.front()->size(),
                                   !shown.isEmpty(), this);
    if (!shown.isEmpty())
        dialog.setWholeViewSize(pictures::shownSize(shown));
    dialog.setDrawing(pictures::isDrawing(format));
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

QString TForm1::pictureTitle(const QList<Chart*>& charts) const
{
    QStringList names, columns;
    for (View* v : views_) {
        const QList<Chart*> own = v->charts();
        if (std::none_of(charts.cbegin(), charts.cend(), [&own](Chart* c) { return own.contains(c); }))
            continue;
        names << PageControl1->tabText(PageControl1->indexOf(v->tab()));
    }
    for (Chart* c : charts)
        for (int i = 0; i < c->seriesCount(); ++i) {
            const LineSeries* s = c->series(i);
            if (s->count() == 0)
                continue;
            const QString title = s->title().trimmed().isEmpty() ? s->units().name : s->title().trimmed();
            if (!title.isEmpty() && !columns.contains(title))
                columns << title;
        }
    const QString name = names.join(QStringLiteral(", "));
    if (columns.isEmpty())
        return name;
    return name + QStringLiteral(" — ") + columns.join(QStringLiteral(", "));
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
        pictures::writeChartsPicture(files[i].name, format, files[i].charts, geometries[i],
                                     pictureTitle(files[i].charts), pictures::detailFor(choice, format));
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
    auto* data = new QMimeData;
    data->setImageData(pictures::chartsImage({chart}, g));
    data->setData(QStringLiteral("image/svg+xml"), pictures::chartsPicture(pictures::Format::Svg, {chart}, g, QString(), pictureTitle({chart})));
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
        pictures::writeShownBitmap(single.chart, base + single.suffix + QStringLiteral(".bmp"));
}
