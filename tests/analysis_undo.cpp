// Clear, Undo and Redo of the Graph tab's curves, and the states of the three
// actions after each event.
#include "analysis_window.h"

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

// The tests drive the main window as a user would: draw() sets the Graph controls and presses the
// construct button, execute() runs an action if it is enabled, and the checks then read the chart
// series and the state the views share. Curves fill slots in order, the first three being Series1,
// Series7 and Series2, and GraphIndex counts the slots in use. Each test gets its own window with
// the same three columns loaded.
class UndoRedo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        // The columns hold 5, 4 and 6 values, so the point count of a series tells which column it
        // was drawn from.
        const QString db = writeDataBase(dir, "columns.qsdb",
                                         {{"a", "1", "2", "3", "4", "-2"},
                                          {"b", "0", "1", "0", "2"},
                                          {"c", "5", "4", "3", "2", "1", "0"}});
        openFile(*w, dialogs, db, 1);
        // A fatal failure in SetUp() keeps the test body from running, so a load that went wrong
        // is reported here and not as missing curves later.
        ASSERT_EQ(find<QComboBox>(obj(w), "ComboBox1")->count(), 3);
        find<QSlider>(obj(w), "TrackBar1")->setValue(1);
    }

    void draw(int column, Smooth smooth, bool derivative = false, bool animate = false, int degree = 7)
    {
        chooseGraph(*w, column, smooth, derivative, animate, degree);
        find<QPushButton>(obj(w), "consGraph")->click();
        // An animated curve grows while events are processed, so its series is complete only after
        // this wait. ASSERT_TRUE leaves draw() alone: after a timeout the test is marked failed,
        // but its body goes on.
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
    // Declared last and so destroyed first: the window is gone before the scripted dialogs and the
    // temporary folder it was loaded from.
    std::unique_ptr<TForm1> w;
};

using States = std::tuple<bool, bool, bool>;

}  // namespace

// execute() skips a disabled action, so the three calls must leave the empty chart as it was.
TEST_F(UndoRedo, AllThreeAreDisabledAtStartAndClearWithoutCurvesIsImpossible)
{
    EXPECT_EQ(states(), States(false, false, false));
    execute(w->ClearAction);
    execute(w->UndoAction);
    execute(w->RedoAction);
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
}

TEST_F(UndoRedo, UndoRemovesTheLatestCurvesOneByOne)
{
    draw(0, Smooth::None);
    draw(1, Smooth::Lsm, false, false, 2);
    draw(2, Smooth::Spline);
    EXPECT_EQ(states(), States(true, true, false));
    // Undo works from the last slot down: the spline of "c" leaves Series2, then the fit of "b"
    // leaves Series7. The 5 points of "a" stay in Series1.
    execute(w->UndoAction);
    execute(w->UndoAction);
    EXPECT_EQ(state(w).GraphIndex, 1);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 5);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), 0);
    // A single space is the title of an empty slot; Clear leaves the same one.
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->title(), " ");
    EXPECT_EQ(find<LineSeries>(obj(w), "Series2")->count(), 0);
    EXPECT_EQ(states(), States(true, true, true));
    // Undo keeps the labels; the project records only the curve still shown.
    EXPECT_EQ(state(w).GraphHistory, (QStringList{"0", "1", "0", "7"}));
    EXPECT_FALSE(find<QLabel>(obj(w), "Label4")->text().isEmpty());
    // With the last curve gone there is nothing to clear or undo, but the latest construction can
    // still be redone.
    execute(w->UndoAction);
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_EQ(states(), States(false, false, true));
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
}

// Redo has to work from the settings remembered with the curve, not from what the controls show
// when it runs, and has to put those settings back into the controls.
TEST_F(UndoRedo, RedoDrawsTheRemovedCurveAgainAtOnceWithTheSameSettings)
{
    draw(1, Smooth::Lsm, true, true, 2);  // animated the first time
    const auto first = points(find<LineSeries>(obj(w), "Series1"));
    ASSERT_EQ(first.size(), 4u);
    // The user moves the controls elsewhere before Undo and Redo.
    chooseGraph(*w, 0, Smooth::Spline, false, true, 9);
    // The controls now ask for an animated spline of "a" with degree 9, so a Redo that read them
    // would draw 5 points instead of 4.
    execute(w->UndoAction);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    execute(w->RedoAction);
    // The curve was animated at first and the animation box is checked again, yet Redo finishes
    // within the call and leaves the box unchecked.
    EXPECT_FALSE(animating(*w));
    EXPECT_FALSE(find<QCheckBox>(obj(w), "CheckBox1")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton1")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(obj(w), "CheckBox5")->isChecked());
    EXPECT_EQ(find<QComboBox>(obj(w), "ComboBox1")->currentIndex(), 1);
    EXPECT_EQ(find<UpDown>(obj(w), "UpDown2")->position(), 2);
    const auto again = points(find<LineSeries>(obj(w), "Series1"));
    // Equal sizes are asserted first because the loop indexes both vectors by the same i.
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_DOUBLE_EQ(again[i].x, first[i].x);
        EXPECT_DOUBLE_EQ(again[i].y, first[i].y);
    }
    EXPECT_EQ(state(w).GraphIndex, 1);
    // The record checked next lists column, smoothing, derivative and degree: "1", "2", "1", "2"
    // is column 1, least squares, derivative on, degree 2.
    EXPECT_EQ(states(), States(true, true, false));
    // Recorded again, in the slot it is shown in.
    EXPECT_EQ(state(w).GraphHistory, (QStringList{"1", "2", "1", "2"}));
}

// One construction is remembered, not a stack of them. "a" is the last curve removed, but Redo
// brings back "c", the last one constructed, and puts it into the first free slot. Redo is then
// used up.
TEST_F(UndoRedo, OnlyTheMostRecentConstructionComesBackIntoTheLowerFreeSlot)
{
    draw(0, Smooth::None);
    draw(2, Smooth::None);
    execute(w->UndoAction);
    execute(w->UndoAction);
    execute(w->RedoAction);
    EXPECT_EQ(state(w).GraphIndex, 1);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->title(), "c");
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 6);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), 0);
    EXPECT_FALSE(w->RedoAction->isEnabled());
}

TEST_F(UndoRedo, AfterAnAnimationRedoRepeatsItIntoTheNextSlot)
{
    draw(2, Smooth::None, false, true);
    // A finished animation leaves Redo enabled with nothing undone, unlike a curve drawn at once.
    // Running it adds a second copy of "c" beside the first.
    EXPECT_EQ(states(), States(true, true, true));
    execute(w->RedoAction);
    EXPECT_EQ(state(w).GraphIndex, 2);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->title(), "c");
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), 6);
}

TEST_F(UndoRedo, ClearEmptiesEverythingAndReopensConstructAfterSixCurves)
{
    for (int i = 0; i < 6; ++i)
        draw(i % 3, Smooth::None);
    // Six curves fill the chart, so the construct button stays disabled until a slot is freed.
    ASSERT_FALSE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    execute(w->ClearAction);
    EXPECT_EQ(state(w).GraphIndex, 0);
    // graphSeries() takes the slot number, which spares the loop the series names; those do not
    // follow slot order, as slot 1 is Series7.
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(view<GraphView>(w)->graphSeries(slot)->count(), 0) << slot;
        EXPECT_EQ(view<GraphView>(w)->graphSeries(slot)->title(), " ") << slot;
    }
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_EQ(states(), States(false, false, false));
    EXPECT_FALSE(w->SaveProjectAction->isEnabled());
    EXPECT_TRUE(state(w).GraphHistory.isEmpty());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label4")->text().isEmpty());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label5")->text().isEmpty());
}

TEST_F(UndoRedo, UndoAfterSixCurvesReopensConstructAndRedoRefills)
{
    for (int i = 0; i < 6; ++i)
        draw(i % 3, Smooth::None);
    execute(w->UndoAction);
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_TRUE(w->RedoAction->isEnabled());
    execute(w->RedoAction);
    EXPECT_EQ(state(w).GraphIndex, 6);
    EXPECT_FALSE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_FALSE(w->RedoAction->isEnabled());
}

TEST_F(UndoRedo, ThePopUpMenuAndTheEditMenuFollowTheActions)
{
    draw(0, Smooth::None);
    EXPECT_TRUE(w->Undo1->isEnabled());
    EXPECT_TRUE(w->Undo2->isEnabled());
    EXPECT_TRUE(w->Clear1->isEnabled());
    EXPECT_FALSE(w->re1->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "BClear")->isEnabled());
    // trigger() does nothing on a disabled action, so the change of GraphIndex also shows that the
    // menu entry was open.
    w->Undo2->trigger();  // chosen in the chart's pop-up menu
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_FALSE(w->Undo1->isEnabled());
    EXPECT_TRUE(w->re2->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "BClear")->isEnabled());
    w->re1->trigger();
    EXPECT_EQ(state(w).GraphIndex, 1);
    find<QPushButton>(obj(w), "BClear")->click();
    EXPECT_EQ(state(w).GraphIndex, 0);
}

TEST_F(UndoRedo, OpeningNewDataClearsTheCurvesAndForgetsRedo)
{
    draw(0, Smooth::None);
    draw(1, Smooth::None);
    // One curve is left and one can be redone, so the load has to drop both the drawn curve and
    // the remembered one.
    execute(w->UndoAction);
    ASSERT_TRUE(w->RedoAction->isEnabled());
    const QString txt = writeLines(dir, "next.txt", {"next", "1", "2"});
    openFile(*w, dialogs, txt, 2);
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    EXPECT_EQ(states(), States(false, false, false));
    EXPECT_TRUE(state(w).GraphHistory.isEmpty());

    // Every curve undone (Clear disabled, Redo enabled): the next table still
    // forgets Redo, also once another view has constructed.
    draw(0, Smooth::None);
    execute(w->UndoAction);
    // Clear is disabled here, so a load that merely executed ClearAction would skip it and leave
    // Redo enabled.
    ASSERT_FALSE(w->ClearAction->isEnabled());
    ASSERT_TRUE(w->RedoAction->isEnabled());
    openFile(*w, dialogs, txt, 2);
    EXPECT_FALSE(w->RedoAction->isEnabled());
    // The construction in the other view updates the actions once more; Redo must not come back
    // for a column that is no longer loaded.
    find<QPushButton>(obj(w), "Button5")->click();
    ASSERT_GT(find<LineSeries>(obj(w), "Series6")->count(), 0);
    EXPECT_FALSE(w->RedoAction->isEnabled());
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
    // Both actions run in the same window, so the end of each round unchecks the portrait's
    // animation and clears what is left for the next one.
    for (const Case& c : {Case{"Undo", w->UndoAction}, Case{"Clear", w->ClearAction}}) {
        SCOPED_TRACE(c.name);
        draw(0, Smooth::None);
        find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(2);
        find<QRadioButton>(obj(w), "RadioButton4")->setChecked(true);
        find<QCheckBox>(obj(w), "CheckBox2")->setChecked(true);
        find<QPushButton>(obj(w), "Button5")->click();
        ASSERT_TRUE(view<PhaseView>(w)->animating());
        ASSERT_FALSE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
        // The timer handler is called by hand, so the portrait advances by a known step and no
        // events need to run in between.
        view<PhaseView>(w)->Timer2Timer();
        const int drawnBefore = find<LineSeries>(obj(w), "Series6")->count();
        const int pointIndex = state(w).PointIndex;
        const int pointCount = state(w).PointCount;

        ASSERT_TRUE(c.action->isEnabled());
        execute(c.action);
        EXPECT_EQ(state(w).GraphIndex, 0);
        EXPECT_FALSE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
        // Run from code, Construct does nothing either.
        chooseGraph(*w, 1, Smooth::Lsm);
        // Calling the handler directly bypasses the disabled button, so the handler itself has to
        // refuse while the portrait animates.
        view<GraphView>(w)->consGraphClick();
        EXPECT_EQ(state(w).GraphIndex, 0);
        EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
        // The portrait keeps its place in the shared PointIndex and PointCount; a construction
        // that got through would change them under it.
        EXPECT_EQ(state(w).PointIndex, pointIndex);
        EXPECT_EQ(state(w).PointCount, pointCount);
        EXPECT_TRUE(view<PhaseView>(w)->animating());
        EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), drawnBefore);

        // The limit of 100 steps turns an animation that never ends into a failed assertion
        // instead of a hang.
        for (int i = 0; i < 100 && view<PhaseView>(w)->animating(); ++i)
            view<PhaseView>(w)->Timer2Timer();
        ASSERT_FALSE(view<PhaseView>(w)->animating());
        EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 6);  // the portrait of column "c" whole
        EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
        find<QCheckBox>(obj(w), "CheckBox2")->setChecked(false);
        if (w->ClearAction->isEnabled())
            execute(w->ClearAction);
    }
}

TEST_F(UndoRedo, RedoShowsAndRecordsTheDegreeItDrawsWith)
{
    find<QLabel>(obj(w), "Label11")->setText("2");  // as a user's clicks down to 2 leave it
    draw(1, Smooth::Lsm, false, false, 2);
    // The click moves the control and its label to 3 after the curve was drawn with 2, so Redo has
    // to set both back to 2.
    QTest::mouseClick(find<UpDown>(obj(w), "UpDown2")->upButton(), Qt::LeftButton);
    ASSERT_EQ(find<QLabel>(obj(w), "Label11")->text(), "3");
    execute(w->UndoAction);
    execute(w->RedoAction);
    EXPECT_EQ(find<UpDown>(obj(w), "UpDown2")->position(), 2);
    EXPECT_EQ(find<QLabel>(obj(w), "Label11")->text(), "2");
    // The redone curve's record names degree 2, so a saved project draws it again.
    EXPECT_EQ(state(w).GraphHistory, (QStringList{"1", "2", "0", "2"}));
}
