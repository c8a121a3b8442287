// The "Drawing" tab of Skorvel driven with synthetic mouse events: what the
// strokes save, the button states, clearing, and a failed save.
#include "sketch/About.h"
#include "sketch/DrawingArea.h"
#include "sketch/Unit1.h"
#include "sketch/heights.h"
#include "io/loaders.h"
#include "scripted_dialogs.h"
#include "sketch_heights.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace sketch_test;
using testing_support::readFile;

namespace {

using Stroke = std::vector<QPoint>;

// The area's size is read after the window is shown, when the layout is settled. Tests place
// points relative to H because heights count from the bottom edge. The area pointer comes from
// form and is not deleted here.
class DrawingTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        area = form.PaintBox1;
        W = area->width();
        H = area->height();
        // The strokes use fixed points such as (100, 100), which must lie inside the area.
        ASSERT_GT(W, 200);
        ASSERT_GT(H, 100);
    }

    // Presses at the first point, moves through the others, releases at the last.
    void draw(const Stroke& stroke)
    {
        // The stroke needs at least one point, since front() on an empty vector is undefined. A
        // single point gives a press and a release with no move between them.
        QTest::mousePress(area, Qt::LeftButton, {}, stroke.front());
        for (std::size_t i = 1; i < stroke.size(); ++i)
            QTest::mouseMove(area, stroke[i]);
        QTest::mouseRelease(area, Qt::LeftButton, {}, stroke.back());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Counts exact matches with the pen colour. At width 1 a horizontal stroke from column 10 to
    // 20 counts 11.
    int redPixels() const
    {
        const QImage shown = form.PaintBox1->visibleImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                n += shown.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        return n;
    }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    TForm1 form;
    sketch::DrawingArea* area = nullptr;
    int W = 0;
    int H = 0;
};

TEST_F(DrawingTab, StartsEmptyWithARedPenOfWidthOne)
{
    EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);
    EXPECT_FALSE(form.save1->isEnabled());
    EXPECT_FALSE(form.ToolButton8->isEnabled());
    EXPECT_EQ(form.PaintBox1->penColor(), QColor(255, 0, 0));
    EXPECT_EQ(form.PaintBox1->penWidth(), 1);
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(form.windowTitle(), "Skorvel");
}

// Row r gives the height H - r, so the bottom row gives 1 and the top row H. The stroke that turns
// back covers columns 10 to 30 at row 60 and returns over 20 to 30 at row 40, leaving ten heights
// of H - 60 and eleven of H - 40. Columns inside a gap are left out, not filled, and a bare click
// gives the header alone.
TEST_F(DrawingTab, StrokesSaveTheTopmostHeightOfEachColumn)
{
    struct Case {
        const char* what;
        std::vector<Stroke> strokes;
        std::vector<int> heights;
    };
    // Built here because the cases depend on the area's size.
    const std::vector<Case> cases = {
        {"along the bottom row", {{{10, H - 1}, {60, H - 1}}}, repeated(1, 51)},
        {"along the top row", {{{10, 0}, {60, 0}}}, repeated(H, 51)},
        {"turning back on itself",
         {{{10, 60}, {30, 60}, {30, 40}, {20, 40}}},
         concat(repeated(H - 60, 10), repeated(H - 40, 11))},
        {"two strokes with a gap", {{{10, 50}, {20, 50}}, {{40, 30}, {50, 30}}},
         concat(repeated(H - 50, 11), repeated(H - 30, 11))},
        {"one above the other", {{{10, 80}, {30, 80}}, {{15, 70}, {25, 70}}},
         concat(concat(repeated(H - 80, 5), repeated(H - 70, 11)), repeated(H - 80, 5))},
        {"a click without moving", {{{100, 100}}}, {}},
    };
    // Each case gets its own file name, so a file left by an earlier case cannot satisfy a later
    // one.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The strokes of a case add up in the area and are saved together.
        for (const Stroke& s : c.strokes)
            draw(s);
        EXPECT_TRUE(form.save1->isEnabled());
        EXPECT_TRUE(form.ToolButton8->isEnabled());
        const QString name = QStringLiteral("curve%1").arg(++n);
        dialogs.answer(path(name));
        form.save1->click();
        EXPECT_EQ(readFile(path(name + ".txt").toStdString()),
                  heightsFile(name.toStdString() + ".txt", c.heights));
        // value() returns an empty string for an index out of range, so a missing message fails
        // the comparison instead of crashing the test.
        EXPECT_EQ(dialogs.messages.value(dialogs.messages.size() - 1), "Ready");
        // After "Ready" the area is empty and both buttons are disabled.
        EXPECT_EQ(redPixels(), 0);
        EXPECT_FALSE(form.save1->isEnabled());
        EXPECT_FALSE(form.ToolButton8->isEnabled());
        EXPECT_TRUE(form.SketchList.isEmpty());
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(DrawingTab, SaveDialogIsTheSketchsOwn)
{
    draw({{10, 10}, {20, 10}});
    form.save1->click();  // cancelled
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Save");
    EXPECT_EQ(dialogs.requests[0].filters, QStringList{"TXT (*.txt)"});
    EXPECT_EQ(dialogs.requests[0].defaultSuffix, "txt");
    EXPECT_TRUE(dialogs.requests[0].save);
    // Cancelling changes nothing.
    EXPECT_TRUE(form.save1->isEnabled());
    EXPECT_EQ(redPixels(), 11);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(DrawingTab, ANameWithAnExtensionIsKeptAndTheHeaderHasNoFolder)
{
    // Columns 0 to 2 at row H - 2 give three heights of H - (H - 2) = 2.
    draw({{0, H - 2}, {2, H - 2}});
    dialogs.answer(path("data.dat"));
    form.save1->click();
    EXPECT_EQ(readFile(path("data.dat").toStdString()), heightsFile("data.dat", {2, 2, 2}));
}

TEST_F(DrawingTab, WhileTheButtonIsHeldSaveIsDisabled)
{
    // The press and release are sent separately here, not through draw(), so that the state
    // between them can be checked.
    QTest::mousePress(area, Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(form.Drawing);
    EXPECT_FALSE(form.save1->isEnabled());
    QTest::mouseMove(area, {25, 5});
    QTest::mouseRelease(area, Qt::LeftButton, {}, {25, 5});
    EXPECT_FALSE(form.Drawing);
    EXPECT_TRUE(form.save1->isEnabled());
    // A move without a held button draws nothing.
    const int before = redPixels();
    QTest::mouseMove(area, {25, 90});
    EXPECT_EQ(redPixels(), before);
}

TEST_F(DrawingTab, StrokesSurviveARepaintAndAResize)
{
    draw({{10, 5}, {40, 5}});
    // The area first shrinks and then grows past its first size, a net gain of 150 each way for
    // the window. The stroke must come through both steps.
    form.resize(form.width() - 150, form.height() - 150);
    QTest::qWait(20);
    form.resize(form.width() + 300, form.height() + 300);
    QTest::qWait(20);
    form.PaintBox1->repaint();
    const int newH = area->height();
    ASSERT_GT(newH, H);
    // The heights count from the area's bottom edge at the time of saving.
    dialogs.answer(path("grown"));
    form.save1->click();
    // Columns 10 to 40 give 31 heights. The stroke keeps its distance of 5 from the top, so its
    // height grows with the area.
    EXPECT_EQ(readFile(path("grown.txt").toStdString()), heightsFile("grown.txt", repeated(newH - 5, 31)));
}

TEST_F(DrawingTab, ClearEmptiesTheAreaFromTheButtonAndTheMenu)
{
    draw({{10, 10}, {100, 90}});
    ASSERT_GT(redPixels(), 0);
    form.ToolButton8->click();
    EXPECT_EQ(redPixels(), 0);
    EXPECT_FALSE(form.save1->isEnabled());
    EXPECT_FALSE(form.ToolButton8->isEnabled());

    // The button has already emptied the area, so the menu needs a new stroke to clear.
    draw({{10, 10}, {100, 90}});
    form.Clear1->trigger();
    EXPECT_EQ(redPixels(), 0);
    EXPECT_FALSE(form.save1->isEnabled());
    // The menu's Clear is always available, even with nothing to clear.
    EXPECT_TRUE(form.Clear1->isEnabled());
    form.Clear1->trigger();
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(DrawingTab, AFailedSaveKeepsTheSketchAndASecondSaveWritesItOnce)
{
    draw({{10, H - 3}, {12, H - 3}});
    dialogs.answer(path("no/such/folder/curve"));
    form.save1->click();
    // The general error message names the file.
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("no/such/folder/curve.txt")) << dialogs.errors[0].toStdString();
    // The stroke covers columns 10 to 12, hence three pixels, and all of them must remain after
    // the failure.
    EXPECT_EQ(redPixels(), 3);
    EXPECT_TRUE(form.save1->isEnabled());
    EXPECT_TRUE(form.ToolButton8->isEnabled());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    dialogs.answer(path("curve"));
    form.save1->click();
    // Exactly three heights of 3 are expected; any kept from the failed save would appear as extra
    // lines.
    EXPECT_EQ(readFile(path("curve.txt").toStdString()), heightsFile("curve.txt", {3, 3, 3}));
}

TEST_F(DrawingTab, AFailedSaveLeavesWhatWasThere)
{
    // A folder in the file's place cannot be replaced: the write fails and the
    // folder with its content stays.
    ASSERT_TRUE(QDir(dir.path()).mkpath("taken.txt"));
    testing_support::writeFile(path("taken.txt/inside").toStdString(), "kept");
    draw({{10, 10}, {12, 10}});
    dialogs.answer(path("taken.txt"));
    // The direct call lets the exception reach the test, where a click would turn it into an error
    // dialog.
    EXPECT_THROW(form.save1Click(), sketch::FileError);
    EXPECT_EQ(readFile(path("taken.txt/inside").toStdString()), "kept");
    EXPECT_EQ(redPixels(), 3);
}

TEST(HeightsFile, NonAsciiHeadersAreWrittenAsUtf8WithAByteOrderMark)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("кривая.txt"));
    // The byte order mark stands once, before the first line. The plain ASCII file below gets
    // none, and its empty second line becomes a bare CR LF.
    io::writeLines(sketch::heightsFileLines(QStringLiteral("кривая.txt"), {4, 7}), name);
    EXPECT_EQ(readFile(name.toStdString()), "\xEF\xBB\xBF" + std::string("кривая.txt\r\n4\r\n7\r\n"));
    const QString plain = dir.filePath("plain.txt");
    io::writeLines({"a", ""}, plain);
    EXPECT_EQ(readFile(plain.toStdString()), "a\r\n\r\n");
}

TEST(SkorvelAbout, ShowsTheProductNameAndClosesWithOK)
{
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), "About");
    EXPECT_EQ(box.size(), QSize(331, 182));
    EXPECT_EQ(box.ProductName->text(), "Skorvel");
    EXPECT_TRUE(box.ProductName->font().bold());
    EXPECT_EQ(box.ProductName->geometry(), QRect(142, 15, 175, 25));
    EXPECT_EQ(box.OKButton->geometry(), QRect(35, 150, 75, 25));
    EXPECT_TRUE(box.OKButton->isDefault());
    // show() returns at once, so the test can go on to click OK; exec() would block until the
    // dialog closed.
    box.show();
    box.OKButton->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
