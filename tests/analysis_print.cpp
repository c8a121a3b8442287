// Printing the three single charts and saving them as pictures.
#include "analysis_options_support.h"

#include "window/PictureDialog.h"

#include <QAction>
#include <QImage>
#include <QImageReader>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using testing_support::readFile;

namespace {

// The pages of a PDF file and whether each is wider than high.
std::vector<bool> pdfPagesLandscape(const std::string& pdf)
{
    std::vector<bool> pages;
    // Skips the /Pages tree nodes and runs lazily from each page object to the nearest /MediaBox
    // after it. The four captures are the box's left, bottom, right and top, so the page objects
    // must stand uncompressed in the file.
    static const QRegularExpression page(R"(/Type\s*/Page\b(?!s)[\s\S]*?/MediaBox\s*\[\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+))");
    // Latin-1 turns each byte into one character, so binary streams between the objects cannot
    // upset the decoding. The size is passed because such data may hold zero bytes.
    auto it = page.globalMatch(QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size())));
    while (it.hasNext()) {
        const auto m = it.next();
        const double w = m.captured(3).toDouble() - m.captured(1).toDouble();
        const double h = m.captured(4).toDouble() - m.captured(2).toDouble();
        // A box of [0 0 842 595] gives 842 > 595 and so true; a square page counts as not
        // landscape.
        pages.push_back(w > h);
    }
    return pages;
}

// Draws something on the Graph chart, so that printing has a curve to show.
void drawCurve(TForm1* m)
{
    // Gives 21 points with x from 0 to 1 in steps of 0.05 and a sawtooth for y: i = 7 gives (0.35,
    // 0.4). The divisors are doubles, as whole numbers would round nearly every value to 0.
    for (int i = 0; i <= 20; ++i)
        find<LineSeries>(obj(m), "Series1")->addXY(i / 20.0, (i % 5) / 5.0);
    find<LineSeries>(obj(m), "Series1")->setTitle("wave");
}

}  // namespace

class Printing : public AnalysisWindowTest {};

TEST_F(Printing, ThreeChartsGiveThreeLandscapePagesAndTheOrientationComesBack)
{
    TForm1* m = makeWindow();
    m->show();
    drawCurve(m);
    const QString pdf = dir.filePath("charts.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Portrait is the opposite of what the pages must be, so landscape pages can only come from
    // printCharts, and the check after it shows that the caller's setting was put back.
    printer.setPageOrientation(QPageLayout::Portrait);
    m->printCharts(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(pdfPagesLandscape(readFile(pdf.toStdString())), (std::vector<bool>{true, true, true}));
}

TEST_F(Printing, EmptyChartsStillPrintThreePages)
{
    TForm1* m = makeWindow();
    const QString pdf = dir.filePath("empty.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Starting from landscape shows that the caller's own orientation comes back, not a fixed
    // portrait.
    printer.setPageOrientation(QPageLayout::Landscape);
    m->printCharts(printer);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(pdfPagesLandscape(readFile(pdf.toStdString())).size(), 3u);
}

TEST_F(Printing, APrinterThatCannotStartIsAnErrorAndTheOrientationStillComesBack)
{
    TForm1* m = makeWindow();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The parent folders do not exist, so the printer cannot open its output file. printCharts
    // must then throw, and has to restore the orientation on that way out too.
    printer.setOutputFileName(dir.filePath("no/such/folder/out.pdf"));
    printer.setPageOrientation(QPageLayout::Portrait);
    EXPECT_THROW(m->printCharts(printer), std::runtime_error);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(Printing, WithNoPrinterThePrintDialogOffersAPdfFileInTheLastFolder)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    TForm1* m = makeWindow();
    ui::rememberFolder(dir.filePath("data.csv"));
    int shown = 0;
    QString proposed;
    const QString pdf = dir.filePath("printed.pdf");
    pictures::printDialogHook() = [&](QPrinter& printer) {
        ++shown;
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        proposed = printer.outputFileName();
        printer.setOutputFileName(pdf);
        return true;
    };
    m->PrintAction->trigger();
    pictures::printDialogHook() = nullptr;
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(proposed, dir.filePath("QUORVEX system charts.pdf"));
    EXPECT_EQ(pdfPagesLandscape(readFile(pdf.toStdString())), (std::vector<bool>{true, true, true}));

    // Cancelled: nothing is printed and nothing is said.
    pictures::printDialogHook() = [&](QPrinter&) { return false; };
    QFile::remove(pdf);
    m->PrintAction->trigger();
    pictures::printDialogHook() = nullptr;
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(QFile::exists(pdf));
}

class Pictures : public AnalysisWindowTest {};

TEST_F(Pictures, ThreeBitmapsOfTheChartsAsShown)
{
    TForm1* m = makeWindow();
    m->show();
    drawCurve(m);
    // The name has no extension, so the three files must be shot.bmp, shot-pp.bmp and
    // shot-ppp.bmp.
    const QString name = dir.filePath("shot");
    answerFileDialog(name);
    m->SaveToBitmapAction->trigger();
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(dialogTitles, std::vector<QString>{"Save"});
    const std::pair<QString, Chart*> files[] = {
        {name + ".bmp", find<Chart>(obj(m), "Chart1")}, {name + "-pp.bmp", find<Chart>(obj(m), "Chart2")}, {name + "-ppp.bmp", find<Chart>(obj(m), "Chart3")}};
    for (const auto& [file, chart] : files) {
        QImageReader reader(file);
        // The format is asked before read(), as QImageReader expects.
        EXPECT_EQ(reader.format(), "bmp") << file.toStdString();
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.size(), chart->size()) << file.toStdString();
        EXPECT_FALSE(image.hasAlphaChannel());
    }
    // The graph picture shows the red curve.
    const QImage graph(name + ".bmp");
    // Both loops end at the first hit. The comparison is exact, so a shade blended with the
    // background does not count, and an image that failed to load has no pixels and leaves this
    // false.
    bool red = false;
    for (int y = 0; y < graph.height() && !red; ++y)
        for (int x = 0; x < graph.width() && !red; ++x)
            red = graph.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red);
}

TEST_F(Pictures, AChosenNameEndingInBmpIsNotDoubledAndFilesAreReplaced)
{
    TForm1* m = makeWindow();
    const QString chosen = dir.filePath("P.BMP");
    // The old file holds three letters that no image reader accepts, so decoding P.bmp below
    // proves that it was replaced. The upper-case ending chosen above must be recognised and give
    // way to a lower-case one.
    testing_support::writeFile(dir.filePath("P.bmp").toStdString(), "old");
    m->saveChartPictures(chosen);
    for (const char* f : {"P.bmp", "P-pp.bmp", "P-ppp.bmp"})
        EXPECT_FALSE(QImage(dir.filePath(f)).isNull()) << f;
    EXPECT_FALSE(QFile::exists(dir.filePath("P.BMP.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("P.bmp.bmp")));
}

TEST_F(Pictures, CancelWritesNothingAndAFailureStopsTheRest)
{
    TForm1* m = makeWindow();
    m->SaveToBitmapAction->trigger();  // cancelled
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.bmp"}).isEmpty());

    // The graph picture cannot be written: a folder has its name.
    QDir(dir.path()).mkpath("clash.bmp");
    answerFileDialog(dir.filePath("clash"));
    m->SaveToBitmapAction->trigger();
    // Exactly one error, together with the two absent files below, shows that the first failure
    // ends the run and that the later charts are not tried.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("clash.bmp")) << errors()[0].toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("clash-pp.bmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("clash-ppp.bmp")));
}
