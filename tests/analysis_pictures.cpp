// Pictures of the analysis program's charts beyond the three bitmaps: PNG, SVG
// and PDF at a chosen size through the picture dialog, the whole view in one
// file, the choice kept in the settings store, Copy picture, and the print
// dialog.
#include "analysis_options_support.h"
#include "picture_support.h"

#include "window/Languages.h"
#include "window/PictureDialog.h"
#include "io/settings.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTabWidget>

#include <cmath>

using pictures::Choice;
using pictures::Subject;
using picture_test::seriesColour;
using picture_test::differing;

namespace {

// The pages of a PDF as pdfinfo reports them: count and the first page's size in points.
struct PdfInfo {
    // The members stay 0 when pdfinfo prints no matching line, so a check against a real page
    // count or size then fails.
    int pages = 0;
    double width = 0, height = 0;
};
// Runs pdfinfo and picks two lines out of its report. A failed run is reported as a test failure,
// yet the function still returns, with whatever it could read.
PdfInfo pdfInfo(const QString& file)
{
    const auto r = testing_support::run("/usr/bin/pdfinfo", {file.toStdString()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    PdfInfo info;
    for (const QString& line : QString::fromStdString(r.out).split('\n')) {
        if (line.startsWith("Pages:"))
            info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith("Page size:")) {
            // "Page size:" is 10 characters long. A rest of "900 x 600 pts" splits into 900, x,
            // 600 and pts, so the height is part 2; value() gives an empty string for a missing
            // part, which converts to 0.
            const QStringList parts = line.mid(10).simplified().split(' ');
            info.width = parts.value(0).toDouble();
            info.height = parts.value(2).toDouble();
        }
    }
    return info;
}

// The text that pdftotext can extract, written to standard output by the "-" argument. Letters
// drawn as outlines or pixels would not appear in it.
QString pdfText(const QString& file)
{
    const auto r = testing_support::run("/usr/bin/pdftotext", {file.toStdString(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QString::fromStdString(r.out);
}


// The line segments a PDF's pages draw: its streams inflated (zlib), the
// "x y l" operators counted.
qsizetype pdfLines(const QString& file)
{
    const QByteArray pdf = QByteArray::fromStdString(testing_support::readFile(file.toStdString()));
    qsizetype lines = 0;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        const qsizetype end = pdf.indexOf("endstream", at);
        if (end < 0)
            break;
        QByteArray packed = pdf.mid(at + 7, end - at - 7);
        // qUncompress takes the unpacked size first, big-endian: a bound will do.
        packed.prepend(QByteArray::fromHex("04000000"));
        const QByteArray content = qUncompress(packed);
        lines += content.count(" l\n");
        at = end;
    }
    return lines;
}

// Whether any pixel of the rectangle has exactly this colour.
bool holdsColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    // Clipping keeps pixelColor() inside the image. A rectangle wholly outside becomes empty, the
    // loops do not run and the answer is false.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The files of a folder, temporary ones of a save included.
QStringList filesIn(const QTemporaryDir& dir)
{
    // Directories are left out, which the test with a folder in the way of a file relies on.
    // Sorting by name lets callers compare with a fixed list.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

class SavedPictures : public AnalysisWindowTest {
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        pictures::pictureDialogHook() = [this](pictures::PictureDialog& dialog) -> std::optional<Choice> {
            proposed.push_back(dialog.choice());
            dialogTexts.push_back(dialog.ChartRadio->text());
            detailOffered.push_back(dialog.FullDetailCheck->isEnabled());
            detailTexts.push_back(dialog.FullDetailCheck->text());
            if (pictureAnswers.empty())
                return std::nullopt;
            const Choice c = pictureAnswers.front();
            pictureAnswers.pop_front();
            return c;
        };
    }
    void TearDown() override
    {
        pictures::pictureDialogHook() = nullptr;
        pictures::printDialogHook() = nullptr;
        AnalysisWindowTest::TearDown();
    }

    // A window on screen with five columns of a data base loaded: a sine, a
    // cosine, a ramp, a square wave and a triangle, 100 values each.
    TForm1* windowWithColumns()
    {
        const std::vector<QStringList> columns = analysis_test::fiveShapes();
        const QString file = analysis_test::writeDataBase(dir, "five.qsdb", columns);
        TForm1* m = makeWindow();
        m->show();
        answerFileDialog(file, 1);
        m->OpenAction->trigger();
        EXPECT_TRUE(errors().empty());
        return m;
    }

    // Queues the answers for the file dialog and the picture dialog, then triggers the save. The
    // filters used here are 0 for bitmaps, 1 for PNG, 2 for SVG and 3 for PDF. Bitmaps open no
    // picture dialog, so with filter 0 the choice stays in the queue.
    void save(TForm1* m, const QString& name, int filter, const Choice& c)
    {
        answerFileDialog(name, filter);
        pictureAnswers.push_back(c);
        m->SaveToBitmapAction->trigger();
    }

    std::deque<Choice> pictureAnswers;
    std::vector<Choice> proposed;
    QStringList dialogTexts;
    std::vector<bool> detailOffered;
    QStringList detailTexts;
};

TEST(PictureChoice, ReadsBackWhatItWritesAndKeepsDefaultsForWhatItCannotRead)
{
    Choice c;
    c.subject = Subject::WholeView;
    c.millimetres = true;
    c.screenSize = false;
    c.widthPx = 1234;
    c.heightPx = 567;
    c.widthMm = 85.5;
    c.heightMm = 60;
    c.dpi = 600;
    EXPECT_EQ(Choice::fromText(c.toText()), c);
    c.fullDetail = true;
    EXPECT_EQ(Choice::fromText(c.toText()), c);
    const Choice defaults;
    struct Case {
        const char* text;
        Choice expected;
    };
    Choice three = defaults;
    three.subject = Subject::ThreeCharts;
    Choice px = defaults;
    px.widthPx = 20000;
    px.heightPx = 1;
    Choice full = defaults;
    full.fullDetail = true;
    const Case cases[] = {
        {"", defaults},
        {"garbage", defaults},
        {"detail=full", full},
        {"detail=every;what=three", three},
        {"what=chart;unit=px;screen=1;px=1600x1000;mm=160x100;dpi=300", defaults},  // a store from before
        {"what=three", three},
        {"what=everything;dpi=1;px=0x10;mm=-5x3", defaults},
        {"px=20000x1", px},
        {"px=20001x1;dpi=2401;unit=inch;screen=maybe", defaults},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Choice::fromText(k.text), k.expected) << k.text;
}

TEST(PictureGeometry, MillimetresAndResolutionGiveThePixelsAndKeepTheScreenLayout)
{
    Choice c;
    c.millimetres = true;
    c.widthMm = 254;
    c.heightMm = 127;
    c.dpi = 300;
    // 254 mm are 10 inches and 127 mm are 5, so 300 dpi gives 3000 by 1500 pixels. The second
    // argument, the size on screen, plays no part while millimetres are chosen.
    const pictures::Geometry g = pictures::geometryFor(c, QSize(800, 600));
    EXPECT_EQ(g.pixels, QSize(3000, 1500));
    EXPECT_EQ(g.layout, QSize(960, 480));  // 10 x 5 inches at 96 dpi
    // With millimetres off, a default choice still asks for the screen size, so the 800 by 600
    // passed in comes back.
    c.millimetres = false;
    EXPECT_EQ(pictures::geometryFor(c, QSize(800, 600)).pixels, QSize(800, 600));
    // Only with the screen size off as well do the choice's own pixel fields count.
    c.screenSize = false;
    EXPECT_EQ(pictures::geometryFor(c, QSize(800, 600)).pixels, QSize(c.widthPx, c.heightPx));
    // Each side has to lie between 1 and 20000, both limits allowed.
    EXPECT_FALSE(pictures::validPixels(QSize(0, 10)));
    EXPECT_FALSE(pictures::validPixels(QSize(20001, 10)));
    EXPECT_TRUE(pictures::validPixels(QSize(20000, 1)));
}

TEST_F(SavedPictures, PngAtMillimetresAndResolutionWithTheCurveAndTheResolutionInTheFile)
{
    TForm1* m = windowWithColumns();
    // Draws the curves first; loading the columns does not construct the graph.
    find<QPushButton>(obj(m), "consGraph")->click();
    Choice c;
    c.millimetres = true;
    c.widthMm = 100;
    c.heightMm = 50;
    c.dpi = 300;
    save(m, dir.filePath("fig"), 1, c);
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    QImage image(dir.filePath("fig.png"));
    ASSERT_FALSE(image.isNull());
    // 100 mm / 25.4 * 300 = 1181.1 and 50 mm / 25.4 * 300 = 590.55: each side is rounded to the
    // nearest pixel, not cut off.
    EXPECT_EQ(image.size(), QSize(1181, 591));
    // The file stores dots per metre as a whole number, so the way back to dots per inch is only
    // close to 300.
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 300, 0.5);
    // The red curve is drawn, finer than on screen: its pen keeps its width on paper.
    int redRows = 0;
    // Counts pure red pixels down the column at a quarter of the width. Blended edge pixels do not
    // count, so two of them mean a pen wider than one pixel.
    for (int y = 0; y < image.height(); ++y)
        redRows += image.pixelColor(image.width() / 4, y) == QColor(Qt::red) ? 1 : 0;
    EXPECT_GE(redRows, 2);
    // The name "fig" was given the extension .png, and no temporary file was left beside it.
    EXPECT_EQ(filesIn(dir), (QStringList{"fig.png", "five.qsdb"}));
}

TEST_F(SavedPictures, SvgAndPdfAreVectorsOfTheRequestedSizeWithTheirTextsAsText)
{
    TForm1* m = windowWithColumns();
    find<QPushButton>(obj(m), "consGraph")->click();
    Choice c;
    c.screenSize = false;
    c.widthPx = 1200;
    c.heightPx = 800;
    save(m, dir.filePath("fig.SVG"), 2, c);
    save(m, dir.filePath("fig"), 3, c);
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    // The name's own extension in any case is not doubled.
    ASSERT_TRUE(QFile::exists(dir.filePath("fig.SVG")));
    EXPECT_FALSE(QFile::exists(dir.filePath("fig.SVG.svg")));

    QSvgRenderer svg(dir.filePath("fig.SVG"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 1200, 800));
    const QString text = QString::fromStdString(testing_support::readFile(dir.filePath("fig.SVG").toStdString()));
    // The angle brackets tie each label to the text content of an element, so a label drawn as a
    // path would not be found.
    for (const char* label : {">0.5<", ">-1<", ">sine<"})
        EXPECT_TRUE(text.contains(label)) << label;
    EXPECT_TRUE(text.contains("<path") || text.contains("<polyline"));
    // A bitmap wrapped in an SVG would pass the size check but could not be enlarged cleanly.
    EXPECT_FALSE(text.contains("<image")) << "no picture inside the drawing";

    const PdfInfo info = pdfInfo(dir.filePath("fig.pdf"));
    EXPECT_EQ(info.pages, 1);
    // Pixels count as 1/96 inch and points as 1/72 inch: 1200 pixels are 12.5 inches, or 900
    // points.
    EXPECT_NEAR(info.width, 1200 * 72.0 / 96, 1);
    EXPECT_NEAR(info.height, 800 * 72.0 / 96, 1);
    const QString words = pdfText(dir.filePath("fig.pdf"));
    EXPECT_TRUE(words.contains("sine")) << words.toStdString();
    EXPECT_TRUE(words.contains("0.5")) << words.toStdString();
}

// An SVG or PDF picture is titled with the view's name as its tab shows it
// and the columns of its curves, not with the chart's inner name.
TEST_F(SavedPictures, SvgAndPdfAreTitledWithTheViewAndItsColumns)
{
    installStore();
    TForm1* m = windowWithColumns();
    find<QPushButton>(obj(m), "consGraph")->click();
    analysis_test::chooseGraph(*m, 2, analysis_test::Smooth::None);
    find<QPushButton>(obj(m), "consGraph")->click();
    auto titles = [&](const QString& name) {
        save(m, dir.filePath(name), 2, Choice{});
        save(m, dir.filePath(name), 3, Choice{});
        const std::string svg = testing_support::readFile(dir.filePath(name + ".svg").toStdString());
        const auto from = svg.find("<title>"), to = svg.find("</title>");
        const std::string svgTitle = from == std::string::npos || to == std::string::npos
                                         ? std::string("(none)")
                                         : svg.substr(from + 7, to - from - 7);
        const auto r = testing_support::run("/usr/bin/pdfinfo", {dir.filePath(name + ".pdf").toStdString()});
        std::string pdfTitle = "(none)";
        for (const QString& line : QString::fromStdString(r.out).split('\n'))
            if (line.startsWith("Title:"))
                pdfTitle = line.mid(6).trimmed().toStdString();
        return svgTitle + " | " + pdfTitle;
    };
    m->PageControl1->setCurrentWidget(m->TabSheet2);
    EXPECT_EQ(titles("graph"), "Graph — sine, ramp | Graph — sine, ramp");
    m->PageControl1->setCurrentWidget(m->TabSheet3);
    view<PhaseView>(m)->ComboBox2->setCurrentIndex(1);
    find<QPushButton>(obj(m), "Button5")->click();
    EXPECT_EQ(titles("phase"), "Phase portrait — cosine (LSM 7) | Phase portrait — cosine (LSM 7)");
    Form4->RadioButton4->click();  // Russian: the tab's Russian name
    ASSERT_TRUE(errors().empty());
    m->PageControl1->setCurrentWidget(m->TabSheet2);
    EXPECT_EQ(titles("graph-ru"), "График — sine, ramp | График — sine, ramp");
}

// The dialog offers full detail for SVG and PDF alone, says what the
// drawings keep otherwise, in the interface language; an SVG or PDF of a long
// curve keeps every point only in full detail, and the choice is proposed
// again.
TEST_F(SavedPictures, FullDetailIsOfferedForDrawingsAndKeepsEveryPoint)
{
    const int n = 30000;
    QStringList column{"noise"};
    for (int i = 0; i < n; ++i)
        column << QString::number(std::sin(i * 1.9) + 0.01 * (i % 17), 'g', 12);
    const QString file = analysis_test::writeDataBase(dir, "long.qsdb", {column});
    installStore();
    TForm1* m = makeWindow();
    m->show();
    answerFileDialog(file, 1);
    m->OpenAction->trigger();
    ASSERT_TRUE(errors().empty());
    find<QPushButton>(obj(m), "consGraph")->click();
    Choice c;
    c.screenSize = false;
    c.widthPx = 900;
    c.heightPx = 500;
    auto polylinePoints = [](const QString& svg) {
        const QString text = QString::fromStdString(testing_support::readFile(svg.toStdString()));
        qsizetype most = 0;
        static const QRegularExpression points(QStringLiteral("<polyline[^>]* points=\"([^\"]*)\""));
        for (auto it = points.globalMatch(text); it.hasNext();)
            most = std::max(most, it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
        return most;
    };
    save(m, dir.filePath("pixels.svg"), 2, c);
    save(m, dir.filePath("pixels.png"), 1, c);
    c.fullDetail = true;
    save(m, dir.filePath("every.svg"), 2, c);
    save(m, dir.filePath("every.pdf"), 3, c);
    save(m, dir.filePath("decimated.pdf"), 3, [&] { Choice d = c; d.fullDetail = false; return d; }());
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(detailOffered, (std::vector<bool>{true, false, true, true, true}));
    EXPECT_LT(polylinePoints(dir.filePath("pixels.svg")), n / 5);
    EXPECT_GE(polylinePoints(dir.filePath("every.svg")), n);
    EXPECT_GE(pdfLines(dir.filePath("every.pdf")), n);
    EXPECT_LT(pdfLines(dir.filePath("decimated.pdf")), n / 5);
    // Full detail chosen for the last SVG is proposed for the next picture.
    ASSERT_GE(proposed.size(), 4u);
    EXPECT_FALSE(proposed[2].fullDetail);
    EXPECT_TRUE(proposed[3].fullDetail);
    EXPECT_EQ(detailTexts.front(), "Full detail: every point (larger files, slower to open)");
    Form4->RadioButton4->click();  // Russian
    ASSERT_TRUE(errors().empty());
    save(m, dir.filePath("ru.svg"), 2, c);
    EXPECT_EQ(detailTexts.back(), QString::fromUtf8("Все точки: каждая точка кривой (файлы больше, открываются дольше)"));
}

TEST_F(SavedPictures, ThePhasePortraitsAxisCaptionsArePartOfThePicture)
{
    TForm1* m = windowWithColumns();
    m->PageControl1->setCurrentWidget(m->TabSheet3);
    view<PhaseView>(m)->ComboBox2->setCurrentIndex(1);
    find<QPushButton>(obj(m), "Button5")->click();
    // Makes sure the caption is there to be drawn before the files are searched for it.
    ASSERT_EQ(view<PhaseView>(m)->Label1->text(), "d(cosine)");
    Choice c;  // the chart of the tab, as on screen
    save(m, dir.filePath("pp"), 2, c);
    save(m, dir.filePath("pp"), 3, c);
    ASSERT_TRUE(errors().empty());
    const QString svg = QString::fromStdString(testing_support::readFile(dir.filePath("pp.svg").toStdString()));
    // The captions are labels of their own and not axis titles of the chart, so they reach the
    // file only if the picture draws them in addition.
    EXPECT_TRUE(svg.contains(">d(cosine)<"));
    EXPECT_TRUE(svg.contains(">cosine<"));
    EXPECT_TRUE(pdfText(dir.filePath("pp.pdf")).contains("d(cosine)"));
    // As on screen: the picture is the chart's size.
    EXPECT_EQ(QSvgRenderer(dir.filePath("pp.svg")).viewBox().size(), find<Chart>(obj(m), "Chart2")->size());
}

TEST_F(SavedPictures, TheWholeFiveGraphsViewIsOneFileOfFiveStackedCharts)
{
    TForm1* m = windowWithColumns();
    m->PageControl1->setCurrentWidget(m->TabSheet5);
    FiveGraphsView* five = view<FiveGraphsView>(m);
    // List k gets column k, so each of the five charts shows a different curve.
    QComboBox* lists[5] = {five->ComboBox5, five->ComboBox6, five->ComboBox7, five->ComboBox8, five->ComboBox9};
    for (int k = 0; k < 5; ++k)
        lists[k]->setCurrentIndex(k);
    find<QPushButton>(obj(m), "Button9")->click();
    // The picture must hold finished curves, so the test waits for any animation to end, for 20
    // seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !five->animating(); }, 20000));
    // As on screen: the five as they stand, the size the dialog showed.
    Choice shown;
    shown.subject = Subject::WholeView;
    save(m, dir.filePath("shown"), 1, shown);
    const QSize stacked = QImage(dir.filePath("shown.png")).size();
    EXPECT_EQ(stacked, pictures::shownSize(m->currentCharts()));
    // Removed so that the folder listing at the end sees only the second picture.
    QFile::remove(dir.filePath("shown.png"));
    Choice c;
    c.subject = Subject::WholeView;
    c.screenSize = false;
    c.widthPx = 600;
    c.heightPx = 1000;
    save(m, dir.filePath("five"), 1, c);
    ASSERT_EQ(proposed.size(), 2u);
    // The second proposal carries the size of the stacked charts in its pixel fields, although the
    // first answer never set them.
    EXPECT_EQ(QSize(proposed[1].widthPx, proposed[1].heightPx), stacked);
    ASSERT_TRUE(errors().empty());
    const QImage image(dir.filePath("five.png"));
    ASSERT_EQ(image.size(), QSize(600, 1000));
    // Chart k draws in its own colour, in its own fifth of the picture only.
    for (int band = 0; band < 5; ++band) {
        bool holds[5] = {};
        // Each chart gets 1000 / 5 = 200 rows. Two rows at either edge of a band are skipped: band
        // 1 is scanned from row 202 to 397.
        for (int y = band * 200 + 2; y < band * 200 + 198; ++y)
            for (int x = 0; x < 600; ++x)
                if (const int k = seriesColour(image.pixelColor(x, y)); k >= 0)
                    holds[k] = true;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(holds[k], k == band) << "band " << band << " colour " << k;
    }
    EXPECT_EQ(filesIn(dir), (QStringList{"five.png", "five.qsdb"}));
}

TEST_F(SavedPictures, ThreeChartsAsThreeFilesAndTheChoiceIsKeptInTheStore)
{
    // Provides a settings store; the test after this one shows the behaviour without it.
    installStore();
    TForm1* m = windowWithColumns();
    Choice c;
    c.subject = Subject::ThreeCharts;
    c.screenSize = false;
    c.widthPx = 640;
    c.heightPx = 400;
    save(m, dir.filePath("all.png"), 1, c);
    ASSERT_TRUE(errors().empty());
    // One name becomes three: the suffixes -pp and -ppp go before the extension, for the second
    // and third chart.
    for (const char* f : {"all.png", "all-pp.png", "all-ppp.png"})
        EXPECT_EQ(QImage(dir.filePath(f)).size(), QSize(640, 400)) << f;
    // The next save proposes it, and so does a window of the next run.
    save(m, dir.filePath("again"), 2, c);
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[1], c);
    EXPECT_EQ(settings::Store::open(storeName())->readString("PictureChoice"), c.toText());
    // Destroys the first window, so the next one can know the choice only from what outlasts a
    // window.
    window.reset();
    TForm1* next = windowWithColumns();
    answerFileDialog(dir.filePath("x"), 1);
    // The two saves used up their picture answers, so the hook finds the queue empty and cancels
    // this dialog. Its proposal is recorded all the same.
    next->SaveToBitmapAction->trigger();  // the picture dialog cancelled
    ASSERT_EQ(proposed.size(), 3u);
    EXPECT_EQ(proposed[2].subject, Subject::ThreeCharts);
    EXPECT_EQ(proposed[2].widthPx, 640);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
}

TEST_F(SavedPictures, WithoutAStoreTheChoiceIsKeptForTheRunAndNoStoreIsCreated)
{
    TForm1* m = windowWithColumns();
    Choice c;
    c.millimetres = true;
    c.dpi = 150;
    // The first save shows the defaults and the second shows what the first was answered with.
    save(m, dir.filePath("a"), 1, c);
    save(m, dir.filePath("b"), 1, c);
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0].dpi, 300);  // the default for PNG
    EXPECT_FALSE(proposed[0].millimetres);
    EXPECT_TRUE(proposed[1].millimetres);
    EXPECT_EQ(proposed[1].dpi, 150);
    EXPECT_EQ(proposed[1].widthMm, c.widthMm);
    // Remembering the choice for the run must not create a store as a side effect.
    EXPECT_FALSE(storeExists());
}

TEST_F(SavedPictures, ASizeThatCannotBeMadeOrAFileThatCannotBeWrittenLeavesNothing)
{
    TForm1* m = windowWithColumns();
    Choice huge;
    huge.subject = Subject::ThreeCharts;
    huge.millimetres = true;
    huge.widthMm = 2000;  // 23,622 pixels at 300 dpi
    save(m, dir.filePath("big"), 1, huge);
    ASSERT_EQ(errors().size(), 1u);
    // The message names the largest side allowed, 20000 pixels.
    EXPECT_TRUE(errors()[0].contains("20000")) << errors()[0].toStdString();
    // All three pictures would have this size, and it is refused before the first of them is
    // written.
    EXPECT_EQ(filesIn(dir), QStringList{"five.qsdb"});

    // The second of three files cannot be written: the first stays whole,
    // the third is not written, and no temporary file is left.
    QDir(dir.path()).mkpath("t-pp.pdf");
    Choice three;
    three.subject = Subject::ThreeCharts;
    save(m, dir.filePath("t"), 3, three);
    // Counts the earlier error too; this save adds exactly one, so it stops at the first failure.
    ASSERT_EQ(errors().size(), 2u);
    EXPECT_TRUE(errors()[1].contains("t-pp.pdf")) << errors()[1].toStdString();
    EXPECT_EQ(pdfInfo(dir.filePath("t.pdf")).pages, 1);
    // The folder t-pp.pdf is not listed because filesIn() names files only. The absence of
    // t-ppp.pdf shows that the third was not attempted or was cleaned up.
    EXPECT_EQ(filesIn(dir), (QStringList{"five.qsdb", "t.pdf"}));

}

TEST_F(SavedPictures, TheBitmapFilterKeepsItsThreeFilesAndTheDialogFollowsTheLanguage)
{
    installStore();
    TForm1* m = windowWithColumns();
    save(m, dir.filePath("b.bmp"), 0, Choice{});
    EXPECT_TRUE(proposed.empty()) << "no picture dialog for bitmaps";
    for (auto [f, chart] : {std::pair{"b.bmp", "Chart1"}, std::pair{"b-pp.bmp", "Chart2"}, std::pair{"b-ppp.bmp", "Chart3"}})
        EXPECT_EQ(QImage(dir.filePath(f)).size(), find<Chart>(obj(m), chart)->size()) << f;

    Form4->RadioButton4->click();  // Russian
    ASSERT_TRUE(errors().empty());
    save(m, dir.filePath("r"), 1, Choice{});
    EXPECT_EQ(m->SaveDialog1->nameFilters(), lang::pictureFilters(lang::Language::Russian));
    EXPECT_EQ(m->SaveDialog1->nameFilters().value(0), "Точечный рисунок (*.bmp)");
    ASSERT_EQ(dialogTexts.size(), 1);
    EXPECT_EQ(dialogTexts[0], "График этой вкладки");
    EXPECT_EQ(m->CopyPicture1->text(), "Копировать рисунок");
}

TEST_F(SavedPictures, CopyPutsTheFocusedChartOnTheClipboardAsAnImageAndAsSvg)
{
    TForm1* m = windowWithColumns();
    find<QPushButton>(obj(m), "consGraph")->click();
    QGuiApplication::clipboard()->clear();
    Chart* chart = find<Chart>(obj(m), "Chart1");
    m->activateWindow();
    // The shortcut is the window's: it is taken only once the window is
    // active, which the platform says when it gets to it (late on a loaded
    // machine or under a sanitizer).
    ASSERT_TRUE(QTest::qWaitForWindowActive(m, 60000));
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), chart->size());
    EXPECT_TRUE(holdsColour(image, image.rect(), Qt::red));
    QSvgRenderer svg(data->data("image/svg+xml"));
    EXPECT_TRUE(svg.isValid());
    EXPECT_TRUE(QString::fromUtf8(data->data("image/svg+xml")).contains(">sine<"));

    // The pop-up menu of another chart copies that chart.
    m->PageControl1->setCurrentWidget(m->TabSheet4);
    Chart* pseudo = find<Chart>(obj(m), "Chart3");
    QGuiApplication::clipboard()->clear();
    emit pseudo->customContextMenuRequested(QPoint(10, 10));
    m->CopyPicture2->trigger();
    m->PopupMenu2->hide();
    const QMimeData* second = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->hasImage());
    EXPECT_EQ(qvariant_cast<QImage>(second->imageData()).size(), pseudo->size());
    // Titled with its view (no curve drawn there yet).
    EXPECT_TRUE(QString::fromUtf8(second->data("image/svg+xml")).contains("<title>Pseudo-phase portrait</title>"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(SavedPictures, TheReadoutMarkerStaysOnTheScreenWhileTheCursorsGoIntoPicturesCopiesAndPrints)
{
    TForm1* m = windowWithColumns();
    find<QPushButton>(obj(m), "consGraph")->click();
    Chart* chart = find<Chart>(obj(m), "Chart1");
    LineSeries* sine = chart->series(0);
    // Points up to number 60 are used below to place the marker and the cursors.
    ASSERT_GT(sine->count(), 60);
    // Pixel positions are computed from the axes further down, so the layout is brought up to date
    // first.
    chart->replot();
    // Every road out of the window: Copy (image and SVG), PNG as on screen,
    // the bitmap of the three, and the first printed page.
    struct Made {
        QImage copy;
        QByteArray svg;
        QImage png, bmp, print;
    };
    // Brings the images to one pixel format without alpha, so a comparison sees colours and not
    // differences of storage.
    auto rgb = [](const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); };
    int round = 0;
    // Makes one picture by each way out and returns them together. The round number goes into the
    // file names, so a later round cannot be mistaken for, or overwrite, an earlier one.
    auto make = [&]() {
        const QString tag = QString::number(++round);
        Made made;
        m->copyChartPicture(chart);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        EXPECT_NE(data, nullptr);
        // A failed EXPECT does not stop the code, and an ASSERT cannot be used in a lambda that
        // returns a value, so the null pointer is guarded here.
        if (data) {
            made.copy = rgb(qvariant_cast<QImage>(data->imageData()));
            made.svg = data->data("image/svg+xml");
        }
        m->savePicture(dir.filePath("p" + tag + ".png"), pictures::Format::Png, Choice{});
        made.png = rgb(QImage(dir.filePath("p" + tag + ".png")));
        m->saveChartPictures(dir.filePath("b" + tag));
        made.bmp = rgb(QImage(dir.filePath("b" + tag + ".bmp")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("print" + tag + ".pdf"));
        m->printCharts(printer);
        // Turns the first printed page into a small image at 40 dots per inch; pdftoppm adds the
        // page number to the name, hence the "-1.png" read below.
        const auto r = testing_support::run("/usr/bin/pdftoppm", {"-r", "40", "-png", "-f", "1", "-l", "1",
                                                                  dir.filePath("print" + tag + ".pdf").toStdString(),
                                                                  dir.filePath("print" + tag).toStdString()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        made.print = rgb(QImage(dir.filePath("print" + tag + "-1.png")));
        EXPECT_FALSE(made.copy.isNull() || made.png.isNull() || made.bmp.isNull() || made.print.isNull());
        return made;
    };
    // The reference without marker or cursors; it has to be made before either is placed.
    const Made clean = make();
    const QImage screen = rgb(chart->grab().toImage());

    // The pointer over the sine's 25th point: marked on the screen only.
    const QPointF point(chart->xAxis->coordToPixel(sine->drawnX(25)), chart->yAxis->coordToPixel(sine->drawnY(25)));
    chart->readoutAt(point);
    ASSERT_TRUE(chart->marked());
    // Proves that the marker is visible at all; without this the equal pictures below would say
    // nothing.
    EXPECT_GT(differing(rgb(chart->grab().toImage()), screen), 0) << "the marker is drawn on the screen";
    const Made marked = make();
    // If making the pictures cleared the marker, they would be equal for the wrong reason.
    EXPECT_TRUE(chart->marked()) << "making the pictures does not clear it";
    EXPECT_EQ(differing(marked.copy, clean.copy), 0) << "copy";
    EXPECT_TRUE(marked.svg == clean.svg) << "svg";
    EXPECT_EQ(differing(marked.png, clean.png), 0) << "png";
    EXPECT_EQ(differing(marked.bmp, clean.bmp), 0) << "bmp";
    EXPECT_EQ(differing(marked.print, clean.print), 0) << "print";

    // Cursors A and B are placed on purpose and are part of what is shown.
    chart->placeCursor(Chart::CursorName::A, sine->drawnX(20));
    chart->placeCursor(Chart::CursorName::B, sine->drawnX(60));
    ASSERT_TRUE(chart->cursorSpan());
    // The read-out marker is known to stay out of the pictures, so a difference from the clean
    // round comes from the cursors.
    const Made cursors = make();
    EXPECT_GT(differing(cursors.copy, clean.copy), 0) << "copy";
    EXPECT_FALSE(cursors.svg == clean.svg) << "svg";
    EXPECT_GT(differing(cursors.png, clean.png), 0) << "png";
    EXPECT_GT(differing(cursors.bmp, clean.bmp), 0) << "bmp";
    EXPECT_GT(differing(cursors.print, clean.print), 0) << "print";
    // A cursor's line runs down the plot at its X: in the copy, the picture's
    // column there changes over most of the plot's height.
    const QRect plot = chart->axisRect()->rect();
    const int x = static_cast<int>(std::lround(chart->xAxis->coordToPixel(sine->drawnX(20))));
    int changed = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (cursors.copy.pixel(x + dx, y) != clean.copy.pixel(x + dx, y)) {
                ++changed;
                // A row counts once, however many of its three pixels changed.
                break;
            }
    // More than a third of the rows must differ, which a short mark or a label near the line would
    // not reach.
    EXPECT_GT(changed, plot.height() / 3);
    EXPECT_TRUE(errors().empty());
}

TEST_F(SavedPictures, ThePrintDialogProposesThreeLandscapePagesAndPrintsWhatItIsLeftAt)
{
    TForm1* m = windowWithColumns();
    // What the user does in the print dialog and the document that should come of it; from = 0
    // means the page range is left alone.
    struct Case {
        const char* name;
        QPageLayout::Orientation orientation;
        int from, to;
        int pages;
        bool landscape;
    };
    // A range from 2 to 3 includes both ends and so prints two pages.
    const Case cases[] = {
        {"default.pdf", QPageLayout::Landscape, 0, 0, 3, true},
        {"portrait.pdf", QPageLayout::Portrait, 0, 0, 3, false},
        {"two.pdf", QPageLayout::Landscape, 2, 3, 2, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<QPageLayout::Orientation> offered;
        // Plays the user: it notes what is offered before changing anything, then sets the case's
        // values and accepts. It refers to local variables of this round, and the next round or
        // the cancelling hook replaces it.
        pictures::printDialogHook() = [&](QPrinter& printer) {
            offered.push_back(printer.pageLayout().orientation());
            EXPECT_EQ(printer.printRange(), QPrinter::AllPages);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(k.name));
            printer.setPageOrientation(k.orientation);
            if (k.from) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(k.from, k.to);
            }
            return true;
        };
        QPrinter printer(QPrinter::HighResolution);
        // Starts from portrait, so the landscape offered to the hook can only have been set by
        // printWithDialog().
        printer.setPageOrientation(QPageLayout::Portrait);
        EXPECT_TRUE(m->printWithDialog(printer));
        // Comparing the whole list also checks that the dialog was asked exactly once.
        EXPECT_EQ(offered, std::vector<QPageLayout::Orientation>{QPageLayout::Landscape});
        const PdfInfo info = pdfInfo(dir.filePath(k.name));
        EXPECT_EQ(info.pages, k.pages);
        EXPECT_EQ(info.width > info.height, k.landscape);
    }
    pictures::printDialogHook() = [](QPrinter&) { return false; };
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The output name is set beforehand: had anything been printed after the cancel, this file
    // would exist.
    printer.setOutputFileName(dir.filePath("cancelled.pdf"));
    EXPECT_FALSE(m->printWithDialog(printer));
    EXPECT_FALSE(QFile::exists(dir.filePath("cancelled.pdf")));
}

TEST(PictureDialogControls, ShowTheProposedChoiceAndGiveBackWhatIsSet)
{
    Choice proposed;
    proposed.subject = Subject::WholeView;
    proposed.screenSize = true;
    pictures::PictureDialog dialog(proposed, QSize(700, 450), true);
    EXPECT_TRUE(dialog.ViewRadio->isChecked());
    // As on screen: the screen's size, not to be typed.
    EXPECT_EQ(dialog.WidthSpin->value(), 700);
    EXPECT_EQ(dialog.HeightSpin->value(), 450);
    EXPECT_FALSE(dialog.WidthSpin->isEnabled());
    EXPECT_FALSE(dialog.DpiSpin->isEnabled());
    dialog.ScreenSizeCheck->setChecked(false);
    EXPECT_TRUE(dialog.WidthSpin->isEnabled());
    dialog.WidthSpin->setValue(1234);
    dialog.MillimetresRadio->setChecked(true);
    EXPECT_FALSE(dialog.WidthSpin->isEnabled());
    EXPECT_TRUE(dialog.DpiSpin->isEnabled());
    EXPECT_FALSE(dialog.ScreenSizeCheck->isEnabled());
    dialog.DpiSpin->setValue(600);
    dialog.HeightMmSpin->setValue(42);
    dialog.ThreeRadio->setChecked(true);
    const Choice c = dialog.choice();
    EXPECT_EQ(c.subject, Subject::ThreeCharts);
    EXPECT_TRUE(c.millimetres);
    EXPECT_EQ(c.widthPx, 1234);
    EXPECT_EQ(c.dpi, 600);
    EXPECT_EQ(c.heightMm, 42);
    // The pixel spins stop at the largest picture.
    dialog.WidthSpin->setValue(50000);
    EXPECT_EQ(dialog.WidthSpin->value(), pictures::kMaxPixels);

    // As on screen, the whole view shows its own size, the chart the chart's.
    pictures::PictureDialog stacked(proposed, QSize(700, 150), true);
    stacked.setWholeViewSize(QSize(700, 750));
    EXPECT_EQ(QSize(stacked.WidthSpin->value(), stacked.HeightSpin->value()), QSize(700, 750));
    stacked.ChartRadio->setChecked(true);
    EXPECT_EQ(QSize(stacked.WidthSpin->value(), stacked.HeightSpin->value()), QSize(700, 150));
    stacked.ViewRadio->setChecked(true);
    EXPECT_EQ(stacked.choice().heightPx, 750);

    // Full detail: proposed as stored, offered for drawings alone.
    Choice detailed = proposed;
    detailed.fullDetail = true;
    pictures::PictureDialog drawing(detailed, QSize(700, 450), true);
    EXPECT_TRUE(drawing.FullDetailCheck->isChecked());
    drawing.setDrawing(false);
    EXPECT_FALSE(drawing.FullDetailCheck->isEnabled());
    drawing.setDrawing(true);
    EXPECT_TRUE(drawing.FullDetailCheck->isEnabled());
    drawing.FullDetailCheck->setChecked(false);
    EXPECT_FALSE(drawing.choice().fullDetail);
    EXPECT_EQ(pictures::detailFor(detailed, pictures::Format::Pdf), pictures::Detail::Full);
    EXPECT_EQ(pictures::detailFor(detailed, pictures::Format::Png), pictures::Detail::Decimated);

    // On the data tab there is no chart of the tab: three charts it is.
    pictures::PictureDialog data(proposed, QSize(700, 450), false);
    EXPECT_TRUE(data.ThreeRadio->isChecked());
    EXPECT_FALSE(data.ChartRadio->isEnabled());
    EXPECT_FALSE(data.ViewRadio->isEnabled());
}
