// What Skorvel saves opens in the programs' text loader as a one-column table
// whose header is the file's name and whose column reads as the drawn heights.
#include "sketch/DrawingArea.h"
#include "sketch/Unit1.h"
#include "core/column.h"
#include "io/loaders.h"
#include "scripted_dialogs.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(SketchFile, OpensInTheTextLoaderAndReadsAsAColumn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testing_support::ScriptedDialogs dialogs;
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    sketch::DrawingArea* area = form.PaintBox1;
    const int H = area->height();

    // A step: four columns at height 11, then six at height 21 (the riser counts high).
    QTest::mousePress(area, Qt::LeftButton, {}, {30, H - 11});
    QTest::mouseMove(area, {34, H - 11});
    QTest::mouseMove(area, {34, H - 21});
    QTest::mouseMove(area, {39, H - 21});
    QTest::mouseRelease(area, Qt::LeftButton, {}, {39, H - 21});
    dialogs.answer(dir.filePath("step"));
    form.save1->click();
    ASSERT_TRUE(dialogs.errors.isEmpty());

    io::DataTable table;
    io::LoadTextFile(table, dir.filePath("step.txt"));
    EXPECT_EQ(table.colCount(), 1);
    EXPECT_EQ(table.rowCount(), 11);
    EXPECT_EQ(table.cell(0, 0), "step.txt");
    const TArray values = core::readColumn([&](std::size_t row) { return table.cell(0, static_cast<int>(row)); },
                                           static_cast<std::size_t>(table.rowCount()), table.cell(0, 0));
    const TArray expected = {11, 11, 11, 11, 21, 21, 21, 21, 21, 21};
    EXPECT_EQ(values, expected);
}

}  // namespace
