// Clear, Undo and Redo of the Graph tab's curves, and the states of the three
// actions after each event.
#include "analysis_window.h"

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

class UndoRedo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        const QString db = writeDataBase(dir, "columns.qsdb",
                                         {{"a", "1", "2", "3", "4", "-2"},
                                          {"b", "0", "1", "0", "2"},
                                          {"c", "5", "4", "3", "2", "1", "0"}});
        openFile(*w, dialogs, db, 1);
        ASSERT_EQ(w->ComboBox1->count(), 3);
        w->TrackBar1->setValue(1);
    }

    void draw(int column, Smooth smooth, bool derivative = false, bool animate = false, int degree = 7)
    {
        chooseGraph(*w, column, smooth, derivative, animate, degree);
        w->consGraph->click();
        if (animate)
            ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
    }

    // Clear, Undo, Redo enabled?
    std::tuple<bool, bool, bool> states() const
    {
        return {w->ClearAction->isEnabled(), w->UndoAction->isEnabled(), w->RedoAction->isEnabled()};
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
};

using States = std::tuple<bool, bool, bool>;

}  // namespace

TEST_F(UndoRedo, AllThreeAreDisabledAtStartAndClearWithoutCurvesIsImpossible)
{
    EXPECT_EQ(states(), States(false, false, false));
    execute(w->ClearAction);
    execute(w->UndoAction);
    execute(w->RedoAction);
    EXPECT_EQ(w->GraphIndex, 0);
    EXPECT_EQ(w->Series1->count(), 0);
}

TEST_F(UndoRedo, UndoRemovesTheLatestCurvesOneByOne)
{
    draw(0, Smooth::None);
    draw(1, Smooth::Lsm, false, false, 2);
    draw(2, Smooth::Spline);
    EXPECT_EQ(states(), States(true, true, false));
    execute(w->UndoAction);
    execute(w->UndoAction);
    EXPECT_EQ(w->GraphIndex, 1);
    EXPECT_EQ(w->Series1->count(), 5);
    EXPECT_EQ(w->Series7->count(), 0);
    EXPECT_EQ(w->Series7->title(), " ");
    EXPECT_EQ(w->Series2->count(), 0);
    EXPECT_EQ(states(), States(true, true, true));
    // Undo keeps the history and the labels.
    EXPECT_EQ(w->GraphHistory.size(), 12);
    EXPECT_FALSE(w->Label4->text().isEmpty());
    execute(w->UndoAction);
    EXPECT_EQ(w->GraphIndex, 0);
    EXPECT_EQ(states(), States(false, false, true));
    EXPECT_TRUE(w->consGraph->isEnabled());
}

TEST_F(UndoRedo, RedoDrawsTheRemovedCurveAgainAtOnceWithTheSameSettings)
{
    draw(1, Smooth::Lsm, true, true, 2);  // animated the first time
    const auto first = points(w->Series1);
    ASSERT_EQ(first.size(), 4u);
    // The user moves the controls elsewhere before Undo and Redo.
    chooseGraph(*w, 0, Smooth::Spline, false, true, 9);
    execute(w->UndoAction);
    EXPECT_EQ(w->Series1->count(), 0);
    execute(w->RedoAction);
    EXPECT_FALSE(animating(*w));
    EXPECT_FALSE(w->CheckBox1->isChecked());
    EXPECT_TRUE(w->RadioButton1->isChecked());
    EXPECT_TRUE(w->CheckBox5->isChecked());
    EXPECT_EQ(w->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(w->UpDown2->position(), 2);
    const auto again = points(w->Series1);
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_DOUBLE_EQ(again[i].x, first[i].x);
        EXPECT_DOUBLE_EQ(again[i].y, first[i].y);
    }
    EXPECT_EQ(w->GraphIndex, 1);
    EXPECT_EQ(states(), States(true, true, false));
    EXPECT_EQ(w->GraphHistory.size(), 8);  // recorded again
}

TEST_F(UndoRedo, OnlyTheMostRecentConstructionComesBackIntoTheLowerFreeSlot)
{
    draw(0, Smooth::None);
    draw(2, Smooth::None);
    execute(w->UndoAction);
    execute(w->UndoAction);
    execute(w->RedoAction);
    EXPECT_EQ(w->GraphIndex, 1);
    EXPECT_EQ(w->Series1->title(), "c");
    EXPECT_EQ(w->Series1->count(), 6);
    EXPECT_EQ(w->Series7->count(), 0);
    EXPECT_FALSE(w->RedoAction->isEnabled());
}

TEST_F(UndoRedo, AfterAnAnimationRedoRepeatsItIntoTheNextSlot)
{
    draw(2, Smooth::None, false, true);
    EXPECT_EQ(states(), States(true, true, true));
    execute(w->RedoAction);
    EXPECT_EQ(w->GraphIndex, 2);
    EXPECT_EQ(w->Series7->title(), "c");
    EXPECT_EQ(w->Series7->count(), 6);
}

TEST_F(UndoRedo, ClearEmptiesEverythingAndReopensConstructAfterSixCurves)
{
    for (int i = 0; i < 6; ++i)
        draw(i % 3, Smooth::None);
    ASSERT_FALSE(w->consGraph->isEnabled());
    execute(w->ClearAction);
    EXPECT_EQ(w->GraphIndex, 0);
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(w->graphSeries(slot)->count(), 0) << slot;
        EXPECT_EQ(w->graphSeries(slot)->title(), " ") << slot;
    }
    EXPECT_TRUE(w->consGraph->isEnabled());
    EXPECT_EQ(states(), States(false, false, false));
    EXPECT_FALSE(w->SaveProjectAction->isEnabled());
    EXPECT_TRUE(w->GraphHistory.isEmpty());
    EXPECT_TRUE(w->Label4->text().isEmpty());
    EXPECT_TRUE(w->Label5->text().isEmpty());
}

TEST_F(UndoRedo, UndoAfterSixCurvesReopensConstructAndRedoRefills)
{
    for (int i = 0; i < 6; ++i)
        draw(i % 3, Smooth::None);
    execute(w->UndoAction);
    EXPECT_TRUE(w->consGraph->isEnabled());
    EXPECT_TRUE(w->RedoAction->isEnabled());
    execute(w->RedoAction);
    EXPECT_EQ(w->GraphIndex, 6);
    EXPECT_FALSE(w->consGraph->isEnabled());
    EXPECT_FALSE(w->RedoAction->isEnabled());
}

TEST_F(UndoRedo, ThePopUpMenuAndTheEditMenuFollowTheActions)
{
    draw(0, Smooth::None);
    EXPECT_TRUE(w->Undo1->isEnabled());
    EXPECT_TRUE(w->Undo2->isEnabled());
    EXPECT_TRUE(w->Clear1->isEnabled());
    EXPECT_FALSE(w->re1->isEnabled());
    EXPECT_TRUE(w->BClear->isEnabled());
    w->Undo2->trigger();  // chosen in the chart's pop-up menu
    EXPECT_EQ(w->GraphIndex, 0);
    EXPECT_FALSE(w->Undo1->isEnabled());
    EXPECT_TRUE(w->re2->isEnabled());
    EXPECT_FALSE(w->BClear->isEnabled());
    w->re1->trigger();
    EXPECT_EQ(w->GraphIndex, 1);
    w->BClear->click();
    EXPECT_EQ(w->GraphIndex, 0);
}

TEST_F(UndoRedo, OpeningNewDataClearsTheCurvesAndForgetsRedo)
{
    draw(0, Smooth::None);
    draw(1, Smooth::None);
    execute(w->UndoAction);
    ASSERT_TRUE(w->RedoAction->isEnabled());
    const QString txt = writeLines(dir, "next.txt", {"next", "1", "2"});
    openFile(*w, dialogs, txt, 2);
    EXPECT_EQ(w->GraphIndex, 0);
    EXPECT_EQ(w->Series1->count(), 0);
    EXPECT_EQ(states(), States(false, false, false));
    EXPECT_TRUE(w->GraphHistory.isEmpty());
}

TEST_F(UndoRedo, ClearAndUndoDoNotReopenConstructWhileAnotherViewAnimates)
{
    // Clear and Undo stay open during a portrait animation (they only touch the
    // Graph chart), but Construct on the Graph tab must wait for its end: the
    // portrait draws from the column and smoothing that a construction replaces.
    struct Case {
        const char* name;
        QAction* action;
    };
    for (const Case& c : {Case{"Undo", w->UndoAction}, Case{"Clear", w->ClearAction}}) {
        SCOPED_TRACE(c.name);
        draw(0, Smooth::None);
        w->ComboBox2->setCurrentIndex(2);
        w->RadioButton4->setChecked(true);
        w->CheckBox2->setChecked(true);
        w->Button5->click();
        ASSERT_TRUE(w->phaseAnimating);
        ASSERT_FALSE(w->consGraph->isEnabled());
        w->Timer2Timer();
        const int drawnBefore = w->Series6->count();
        const int pointIndex = w->PointIndex;
        const int pointCount = w->PointCount;

        ASSERT_TRUE(c.action->isEnabled());
        execute(c.action);
        EXPECT_EQ(w->GraphIndex, 0);
        EXPECT_FALSE(w->consGraph->isEnabled());
        // Run from code, Construct does nothing either.
        chooseGraph(*w, 1, Smooth::Lsm);
        w->consGraphClick();
        EXPECT_EQ(w->GraphIndex, 0);
        EXPECT_EQ(w->Series1->count(), 0);
        EXPECT_EQ(w->PointIndex, pointIndex);
        EXPECT_EQ(w->PointCount, pointCount);
        EXPECT_TRUE(w->phaseAnimating);
        EXPECT_EQ(w->Series6->count(), drawnBefore);

        for (int i = 0; i < 100 && w->phaseAnimating; ++i)
            w->Timer2Timer();
        ASSERT_FALSE(w->phaseAnimating);
        EXPECT_EQ(w->Series6->count(), 6);  // the portrait of column "c" whole
        EXPECT_TRUE(w->consGraph->isEnabled());
        w->CheckBox2->setChecked(false);
        if (w->ClearAction->isEnabled())
            execute(w->ClearAction);
    }
}

TEST_F(UndoRedo, RedoShowsAndRecordsTheDegreeItDrawsWith)
{
    w->Label11->setText("2");  // as a user's clicks down to 2 leave it
    draw(1, Smooth::Lsm, false, false, 2);
    QTest::mouseClick(w->UpDown2->upButton(), Qt::LeftButton);
    ASSERT_EQ(w->Label11->text(), "3");
    execute(w->UndoAction);
    execute(w->RedoAction);
    EXPECT_EQ(w->UpDown2->position(), 2);
    EXPECT_EQ(w->Label11->text(), "2");
    // The redone curve's record names degree 2, so a saved project draws it again.
    ASSERT_EQ(w->GraphHistory.size(), 8);
    EXPECT_EQ(w->GraphHistory.mid(4), (QStringList{"1", "2", "0", "2"}));
}
