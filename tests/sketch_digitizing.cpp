// The "Digiting" tab of Skorvel: opening pictures, picking the colour with the
// mouse, tracing, clearing, the window's size limit, and failures.
#include "sketch/PictureView.h"
#include "sketch/Unit1.h"
#include "sketch/heights.h"
#include "scripted_dialogs.h"
#include "sketch_heights.h"
#include "test_support.h"

#include "sketch/ColorSwatch.h"
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace sketch_test;
using testing_support::readFile;

namespace {

const QColor kBlue(0, 0, 200);
const QString kChoose = "Choose a color that will be adopted for the color chart(click the mouse on color)";

// A white picture with one-pixel horizontal lines: (colour, row, first column, last column).
struct Line {
    QColor color;
    int row;
    int from;
    int to;
};

// Both column bounds are included, so from 20 to 99 colours 80 pixels. Lines are drawn in list
// order, and a later one overwrites an earlier one where they cross. An ARGB32 picture starts
// fully transparent, any other format starts white.
QImage picture(int width, int height, const std::vector<Line>& lines, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(format == QImage::Format_ARGB32 ? QColor(Qt::transparent) : QColor(Qt::white));
    for (const Line& l : lines)
        for (int x = l.from; x <= l.to; ++x)
            image.setPixelColor(x, l.row, l.color);
    return image;
}

// The declaration order matters: dialogs is built before form and destroyed after it, so the
// scripted answers outlive the window that asks for them.
class DigitizingTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.resize(900, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // A widget on a page that is not current reports itself as not visible, so the visibility
        // checks on Image1 depend on this switch.
        form.PageControl1->setCurrentWidget(form.TabSheet2);
        QTest::qWait(10);
    }

    QString save(const QImage& image, const QString& name)
    {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // The answer is queued before the click because the click itself asks for the file name.
    // filterIndex counts from 0 in the order the dialog offers its filters, so the PNG tests pass
    // 1.
    void open(const QString& file, int filterIndex = 0)
    {
        dialogs.answer(file, filterIndex);
        form.ToolButton1->click();
        QTest::qWait(10);
    }

    // Names the output and digitizes; returns the file's bytes.
    std::string digitize(const QString& name)
    {
        // The name goes in without an extension and the file is read back with ".txt", so this
        // also relies on the program adding the suffix. A picture must already be open.
        dialogs.answer(dir.filePath(name));
        form.ToolButton3->click();
        EXPECT_TRUE(form.ToolButton4->isEnabled());
        form.ToolButton4->click();
        return readFile(dir.filePath(name + ".txt").toStdString());
    }

    // The position is in Image1's own coordinates, which the tests use directly as picture column
    // and row.
    void pick(QPoint pos) { QTest::mouseClick(form.Image1, Qt::LeftButton, {}, pos); }

    // The colour the swatch shows on screen, in its middle.
    QColor shownSwatch() const { return form.Panel1->grab().toImage().pixelColor(11, 11); }

    // Which of the tab's buttons are enabled: open, save as, digitize, clear.
    std::vector<bool> buttons() const
    {
        return {form.ToolButton1->isEnabled(), form.ToolButton3->isEnabled(), form.ToolButton4->isEnabled(),
                form.ToolButton9->isEnabled()};
    }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    TForm1 form;
};

// The swatch and the tracing colour differ at the start: white is shown while GraphColor is black.
// Digitizing without a pick therefore traces black.
TEST_F(DigitizingTab, StartsWithOnlyOpenEnabledAndAWhiteSwatch)
{
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(form.Image1->isVisible());
    EXPECT_EQ(form.swatchColor(), QColor(Qt::white));
    EXPECT_EQ(form.GraphColor, qRgb(0, 0, 0));
    EXPECT_EQ(form.ToolButton1->toolTip(), "Open picture");
    EXPECT_EQ(form.Panel1->toolTip(), "Graph color");
    EXPECT_EQ(form.Panel1->size(), QSize(22, 22));
}

TEST_F(DigitizingTab, ABlackLineOnRow150OfA200PixelPictureGives50PerColumn)
{
    // A height is the picture height minus the row: 200 - 150 = 50. Columns 20 to 99 give 80
    // heights, and the empty columns on either side give no line at all.
    open(save(picture(120, 200, {{Qt::black, 150, 20, 99}}), "line.bmp"));
    EXPECT_TRUE(form.Image1->isVisible());
    // Digitize stays disabled here, since it also needs an output name.
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(dialogs.messages, QStringList{kChoose});

    EXPECT_EQ(digitize("out"), heightsFile("default", repeated(50, 80)));
    EXPECT_EQ(dialogs.messages.last(), "Ready");
    // After "Ready" the picture is hidden and only "Open picture" is enabled.
    EXPECT_FALSE(form.Image1->isVisible());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false, false}));
    // A successful run drops the name and the heights, so the next picture starts with neither.
    EXPECT_TRUE(form.OutFileName.isEmpty());
    EXPECT_TRUE(form.DigitList.isEmpty());
}

TEST_F(DigitizingTab, DialogsOfferBitmapsFirstThenPngAndJpeg)
{
    form.ToolButton1->click();  // cancelled: nothing changes
    ASSERT_EQ(dialogs.requests.size(), 1u);
    ASSERT_EQ(dialogs.requests[0].filters.size(), 2);
    EXPECT_EQ(dialogs.requests[0].filters[0], "Bitmap file (*.bmp)");
    EXPECT_TRUE(dialogs.requests[0].filters[1].contains("*.png"));
    EXPECT_TRUE(dialogs.requests[0].filters[1].contains("*.jpg"));
    EXPECT_FALSE(dialogs.requests[0].save);
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    open(save(picture(50, 50, {}), "blank.bmp"));
    form.ToolButton3->click();  // cancelled
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[2].filters, QStringList{"TXT (*.txt)"});
    EXPECT_EQ(dialogs.requests[2].defaultSuffix, "txt");
    EXPECT_TRUE(dialogs.requests[2].save);
    EXPECT_FALSE(form.ToolButton4->isEnabled());
    // In the Russian interface the filters are Russian, their patterns the same.
    form.setLanguage(sketch::Language::Russian);
    form.ToolButton1->click();
    ASSERT_EQ(dialogs.requests.size(), 4u);
    EXPECT_EQ(dialogs.requests[3].filters,
              (QStringList{"Точечный рисунок (*.bmp)", "Картинки PNG и JPEG (*.png *.jpg *.jpeg)"}));
    form.setLanguage(sketch::Language::English);
}

TEST_F(DigitizingTab, TheTopmostPixelOfThePickedColourWins)
{
    // A blue curve on row 150, a blue title above columns 30 to 49, and a red
    // line above everything, which is not the picked colour.
    const QImage image = picture(120, 200, {{kBlue, 150, 10, 109}, {kBlue, 10, 30, 49}, {Qt::red, 2, 0, 119}});
    open(save(image, "titled.png"), 1);
    pick({60, 150});
    EXPECT_EQ(form.GraphColor, kBlue.rgb());
    EXPECT_EQ(form.swatchColor(), kBlue);
    EXPECT_EQ(shownSwatch(), kBlue);
    EXPECT_EQ(digitize("titled"),
              heightsFile("default", concat(concat(repeated(50, 20), repeated(190, 20)), repeated(50, 60))));
}

TEST_F(DigitizingTab, NoPixelOfTheColourGivesTheHeaderAlone)
{
    // Nothing is picked, so black is traced and the blue line is passed over.
    open(save(picture(60, 40, {{kBlue, 5, 0, 59}}), "noblack.bmp"));
    EXPECT_EQ(digitize("empty"), "default\r\n");
}

TEST_F(DigitizingTab, PickingClearingAndOpeningKeepsTheOldColourWithAWhiteSwatch)
{
    // The two lines tell the colours apart in the result: blue gives 50 heights of 100 - 70 = 30,
    // while black would give 100 heights of 80.
    const QImage image = picture(100, 100, {{kBlue, 70, 0, 49}, {Qt::black, 20, 0, 99}});
    open(save(image, "two.bmp"));
    pick({10, 70});
    ASSERT_EQ(form.swatchColor(), kBlue);

    form.ToolButton9->click();
    EXPECT_FALSE(form.Image1->isVisible());
    EXPECT_EQ(form.swatchColor(), QColor(Qt::white));
    EXPECT_EQ(shownSwatch(), QColor(Qt::white));
    // Clear stays enabled after it was used, unlike after a finished digitizing, which leaves it
    // disabled.
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(form.GraphColor, kBlue.rgb());

    open(save(image, "again.bmp"));
    EXPECT_EQ(form.swatchColor(), QColor(Qt::white));
    // Nothing was picked in the reopened picture, so 50 heights of 30 can come only from the blue
    // kept in GraphColor.
    EXPECT_EQ(digitize("kept"), heightsFile("default", repeated(30, 50)));
}

TEST_F(DigitizingTab, OpeningAnotherPictureKeepsTheChosenName)
{
    // The two pictures cannot be confused: this one would give 30 heights of 30 - 29 = 1, the
    // second gives 40 heights of 30 - 0 = 30.
    open(save(picture(30, 30, {{Qt::black, 29, 0, 29}}), "a.bmp"));
    dialogs.answer(dir.filePath("named"));
    form.ToolButton3->click();
    ASSERT_TRUE(form.ToolButton4->isEnabled());
    open(save(picture(40, 30, {{Qt::black, 0, 0, 39}}), "b.bmp"));
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(form.OutFileName, dir.filePath("named.txt"));
    form.ToolButton4->click();
    EXPECT_EQ(readFile(dir.filePath("named.txt").toStdString()), heightsFile("default", repeated(30, 40)));
}

TEST_F(DigitizingTab, TheWindowIsLimitedSoThePictureAreaIsNoLargerThanThePicture)
{
    const QSize before = form.size();
    open(save(picture(420, 300, {}), "limit.bmp"));
    // The new size arrives through the event loop, so it is measured after a short wait.
    QTest::qWait(20);
    EXPECT_LT(form.width(), before.width());
    EXPECT_LT(form.height(), before.height());
    EXPECT_EQ(form.Image1->size(), QSize(420, 300));
    // Asking for more does not get it.
    form.resize(1200, 1000);
    QTest::qWait(20);
    EXPECT_EQ(form.Image1->size(), QSize(420, 300));

    form.ToolButton9->click();
    // QWIDGETSIZE_MAX is Qt's value for no limit, so clearing must lift the restriction and not
    // merely enlarge it.
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form.resize(1000, 800);
    QTest::qWait(20);
    EXPECT_EQ(form.size(), QSize(1000, 800));
}

TEST_F(DigitizingTab, AClickBesideASmallPicturePicksNothing)
{
    // The window cannot shrink to a 12 x 12 picture: the area is larger, and
    // a click in it beside the picture is not on the picture.
    open(save(picture(12, 12, {{kBlue, 3, 0, 11}}), "small.bmp"));
    QTest::qWait(20);
    ASSERT_GT(form.ScrollBox1->viewport()->width(), 40);
    EXPECT_EQ(form.Image1->size(), QSize(12, 12));
    QTest::mouseClick(form.ScrollBox1->viewport(), Qt::LeftButton, {}, QPoint(30, 3));
    EXPECT_EQ(form.GraphColor, qRgb(0, 0, 0));
    pick({30, 3});
    EXPECT_EQ(form.GraphColor, qRgb(0, 0, 0));
    EXPECT_EQ(form.swatchColor(), QColor(Qt::white));
    pick({11, 3});
    EXPECT_EQ(form.GraphColor, kBlue.rgb());
}

TEST_F(DigitizingTab, TransparentPartsOfAPictureAreTracedAsTheWhiteTheyShow)
{
    // Fully transparent pixels hold black in their colour channels.
    open(save(picture(50, 100, {{Qt::black, 60, 10, 19}}, QImage::Format_ARGB32), "alpha.png"), 1);
    // If the transparent pixels were compared by their raw channels, they would match black and
    // each of the 50 columns would give 100. The expected result is 100 - 60 = 40 for the ten
    // columns of the line.
    EXPECT_EQ(digitize("alpha"), heightsFile("default", repeated(40, 10)));
}

TEST_F(DigitizingTab, AnUnreadablePictureKeepsTheStateBefore)
{
    open(save(picture(30, 30, {{Qt::black, 29, 0, 29}}), "good.bmp"));
    pick({5, 29});
    // QImage copies on write, so this snapshot keeps its pixels even if the form's picture is
    // changed later.
    const QImage shown = form.Picture;
    const QSize limit = form.maximumSize();
    testing_support::writeFile(dir.filePath("bad.bmp").toStdString(), "this is not a picture");
    dialogs.answer(dir.filePath("bad.bmp"));
    // A failure during a click ends as an error dialog. The direct call to ToolButton1Click
    // further down lets the exception itself reach the test.
    form.ToolButton1->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("bad.bmp")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(form.Picture, shown);
    EXPECT_EQ(form.Image1->image(), shown);
    EXPECT_TRUE(form.Image1->isVisible());
    EXPECT_EQ(form.maximumSize(), limit);
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false, true}));
    // The prompt from the first picture is still the sole message, so a failed open must not ask
    // for a colour again.
    EXPECT_EQ(dialogs.messages, QStringList{kChoose});

    dialogs.answer(dir.filePath("missing.bmp"));
    EXPECT_THROW(form.ToolButton1Click(), sketch::FileError);
    EXPECT_EQ(form.Picture, shown);
}

TEST_F(DigitizingTab, AnUnwritableOutputKeepsThePictureForAnotherTry)
{
    open(save(picture(30, 30, {{Qt::black, 20, 0, 9}}), "pic.bmp"));
    // The name is accepted although its folder does not exist; the failure appears when the file
    // is written.
    dialogs.answer(dir.filePath("no/such/folder/out"));
    form.ToolButton3->click();
    EXPECT_THROW(form.ToolButton4Click(), sketch::FileError);
    EXPECT_TRUE(form.Image1->isVisible());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(dialogs.messages, QStringList{kChoose});

    // The second try must give exactly ten heights of 30 - 20 = 10. Heights left over from the
    // failed try would make the file longer.
    EXPECT_EQ(digitize("out"), heightsFile("default", repeated(10, 10)));
}

TEST_F(DigitizingTab, DigitizeWithoutANameDoesNothing)
{
    open(save(picture(30, 30, {{Qt::black, 20, 0, 9}}), "pic.bmp"));
    // The method is called directly because click() does nothing on a disabled button, and the
    // button is disabled while there is no name.
    form.ToolButton4Click();
    EXPECT_TRUE(form.Image1->isVisible());
    EXPECT_EQ(dialogs.messages, QStringList{kChoose});
}

TEST_F(DigitizingTab, TheEditMenusClearClearsThisTab)
{
    open(save(picture(30, 30, {{kBlue, 5, 0, 29}}), "pic.bmp"));
    pick({3, 5});
    // Clear1 serves both tabs and acts on the current one, which SetUp made the digitizing tab.
    form.Clear1->trigger();
    EXPECT_FALSE(form.Image1->isVisible());
    EXPECT_EQ(form.swatchColor(), QColor(Qt::white));
    EXPECT_EQ(buttons(), (std::vector<bool>{true, false, false, true}));
}

}  // namespace
