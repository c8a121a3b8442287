// The pseudo-phase portrait tab driven through its controls: one smoothed column
// against another, drawn at once and animated, columns of different lengths,
// pause, resume, abort, zoom, the project records and the errors of a column.
#include "analysis_phase_support.h"

using namespace analysis_test;

namespace {

// Drives one plot tab through its Qt controls, on a fixture that adds nothing to ViewWindow. A
// test calls pseudo() with an x column, a y column, the choice between spline and fit, and
// optionally a drawing mode and a degree. It then reads the outcome from LineSeries1, from the
// project record in state(w) and from which controls are enabled. An animated run is advanced
// either by calling Timer3Timer by hand, which makes the number of steps exact, or by letting the
// real timer fire. Controls are mostly found by object name, so renaming one breaks the tests that
// look it up.
class PseudoPhasePortrait : public ViewWindow {};

}  // namespace

TEST_F(PseudoPhasePortrait, SameColumnAsXAndYDrawsTheDiagonal)
{
    for (bool spline : {false, true}) {
        SCOPED_TRACE(spline);
        pseudo(kSineFivePeriods, kSineFivePeriods, spline);
        const auto p = points(find<LineSeries>(obj(w), "LineSeries1"));
        // The fit gives one point a sample, 201 here. The spline gives 50 points for each interval
        // between neighbouring samples, and 201 samples have 200 intervals, hence 10000.
        ASSERT_EQ(p.size(), spline ? 50u * 200 : 201u);
        // Both start outside the scaled range of -1 to 1, so the first point replaces them
        // whatever its value.
        double top = -2, bottom = 2;
        for (const Point& q : p) {
            EXPECT_DOUBLE_EQ(q.x, q.y);
            top = std::max(top, q.y);
            bottom = std::min(bottom, q.y);
        }
        // It reaches a corner: the largest absolute value maps onto 1 or -1.
        EXPECT_TRUE(top == 1.0 || bottom == -1.0) << top << " " << bottom;
    }
}

TEST_F(PseudoPhasePortrait, SampleKOfXMeetsSampleKOfYEachScaledByItsOwnMaximum)
{
    pseudo(kRamp, kShort, false, Draw::AtOnce, 3);
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->title(), "short (ramp) (LSM 3)");
    // Degree 3 through 4 values passes through them; the ramp is a line.
    const auto p = points(find<LineSeries>(obj(w), "LineSeries1"));
    ASSERT_EQ(p.size(), 4u);  // the common length of 10 and 4 values
    const double ys[] = {1, 3, 2, 5};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(p[k].x, k / 9.0, 1e-9) << k;
        EXPECT_NEAR(p[k].y, ys[k] / 5.0, 1e-9) << k;
    }
    // The other way round the same common length.
    pseudo(kShort, kRamp, true);
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 50 * 3);
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->title(), "ramp (short) (Spline)");
}

TEST_F(PseudoPhasePortrait, RecordsAndSaveProject)
{
    find<UpDown>(obj(w), "UpDown1")->setPosition(5);
    // The handler is called by hand because setting the position in code involves no mouse event.
    view<PseudoPhaseView>(w)->UpDown1MouseDown();
    pseudo(kSineOnePeriod, kRamp, false, Draw::AtOnce, 5);
    EXPECT_TRUE(state(w).Project.pseudoPhaseBuilt);
    EXPECT_EQ(state(w).Project.pseudoXColumn, kSineOnePeriod);
    EXPECT_EQ(state(w).Project.pseudoYColumn, kRamp);
    EXPECT_EQ(state(w).Project.pseudoSmoothing, 1);
    EXPECT_EQ(state(w).Project.pseudoDegree, 5);
    EXPECT_TRUE(w->SaveProjectAction->isEnabled());
    // A second build has to replace the record of the first: the smoothing goes from 1 for the fit
    // to 2 for the spline, and the x column from the sine to the ramp.
    pseudo(kRamp, kShort, true, Draw::AtOnce, 5);
    EXPECT_EQ(state(w).Project.pseudoSmoothing, 2);
    EXPECT_EQ(state(w).Project.pseudoXColumn, kRamp);
}

TEST_F(PseudoPhasePortrait, AnimationTakesAStepAPointOrAnIntervalAndEndsLikeTheDrawingAtOnce)
{
    struct Case {
        int x, y;
        bool spline;
        int steps, points, progressMax;
    };
    // With n common samples the fit takes n steps of one point, and the spline n - 1 steps of 50
    // points, while the progress maximum is n for both. Ten ramp values under the spline therefore
    // give 9 steps, 450 points and a maximum of 10; the short column against the ramp has n = 4,
    // so 3 steps and 150 points.
    const Case cases[] = {
        {kShort, kShort, false, 4, 4, 4},
        {kRamp, kShort, false, 4, 4, 4},
        {kSineOnePeriod, kSineOnePeriod, false, 101, 101, 101},
        {kRamp, kRamp, true, 9, 450, 10},
        {kShort, kRamp, true, 3, 150, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 100 + c.y * 10 + c.spline);
        pseudo(c.x, c.y, c.spline);
        // The reference points are taken before the animated build, which draws into the same
        // series.
        const auto atOnce = points(find<LineSeries>(obj(w), "LineSeries1"));
        pseudo(c.x, c.y, c.spline, Draw::Animated);
        ASSERT_TRUE(view<PseudoPhaseView>(w)->animating());
        EXPECT_TRUE(find<QTimer>(obj(w), "Timer3")->isActive());
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar3")->maximum(), c.progressMax);
        int lastProgress = 0;
        const int steps = stepToEnd(
            [&] {
                view<PseudoPhaseView>(w)->Timer3Timer();
                // The bar is read only while the run goes on, so the value kept is that of the
                // last step but one. Four steps leave 3 here, not the 0 that follows the end.
                if (view<PseudoPhaseView>(w)->animating())
                    lastProgress = find<QProgressBar>(obj(w), "ProgressBar3")->value();
            },
            [&] { return view<PseudoPhaseView>(w)->animating(); });
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(lastProgress, c.steps - 1);  // one a step; the last step resets it
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar3")->value(), 0);
        EXPECT_EQ(state(w).PointCount, c.points);
        const auto animated = points(find<LineSeries>(obj(w), "LineSeries1"));
        ASSERT_EQ(static_cast<int>(animated.size()), c.points);
        // The loop below indexes both lists with one counter, so a difference in length has to
        // stop the test first.
        ASSERT_EQ(animated.size(), atOnce.size());
        for (std::size_t i = 0; i < animated.size(); ++i) {
            EXPECT_DOUBLE_EQ(animated[i].x, atOnce[i].x) << i;
            EXPECT_DOUBLE_EQ(animated[i].y, atOnce[i].y) << i;
        }
    }
}

TEST_F(PseudoPhasePortrait, WhileAnimatingTheTabAndTheOtherConstructsAreClosedAndReopenAtTheEnd)
{
    pseudo(kRamp, kShort, false, Draw::Animated, 2);
    // These controls would change the smoothing or the look of the tab during a run, so they are
    // closed together with the construct buttons. Button7 (abort) and Button8 (pause and resume)
    // are the reverse: open during the run and closed outside it.
    const std::vector<QWidget*> tab{find<QRadioButton>(obj(w), "RadioButton6"), find<QRadioButton>(obj(w), "RadioButton7"), find<UpDown>(obj(w), "UpDown1"), find<QCheckBox>(obj(w), "CheckBox3")};
    for (QWidget* c : constructButtons(*w))
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* c : tab)
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button7")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button8")->isEnabled());
    stepToEnd([&] { view<PseudoPhaseView>(w)->Timer3Timer(); }, [&] { return view<PseudoPhaseView>(w)->animating(); });
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* c : tab)
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button7")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button8")->isEnabled());
}

TEST_F(PseudoPhasePortrait, TheTimerTakesTheSliderAtItsNextStep)
{
    pseudo(kSineOnePeriod, kRamp, false, Draw::Animated);
    EXPECT_EQ(find<QTimer>(obj(w), "Timer3")->interval(), 100);
    // Moving the slider changes the label at once but not the running timer. The new interval is
    // taken over inside Timer3Timer, so it stays 100 until the call below has made a step.
    find<QSlider>(obj(w), "TrackBar3")->setValue(1);
    EXPECT_EQ(find<QLabel>(obj(w), "Label16")->text(), "1 ms/p");
    EXPECT_EQ(find<QTimer>(obj(w), "Timer3")->interval(), 100);
    view<PseudoPhaseView>(w)->Timer3Timer();
    EXPECT_EQ(find<QTimer>(obj(w), "Timer3")->interval(), 1);
    // From here the real timer finishes the run at 1 ms a step. The ten points expected afterwards
    // are the common length of the 101 sine values and the 10 ramp values.
    ASSERT_TRUE(waitFor([&] { return !view<PseudoPhaseView>(w)->animating(); }));
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 10);
}

TEST_F(PseudoPhasePortrait, PauseResumeAndAbort)
{
    for (bool spline : {false, true}) {
        SCOPED_TRACE(spline);
        pseudo(kSineOnePeriod, kSineOnePeriod, spline, Draw::Animated);
        // One step is made first so that the series holds something for the abort to clear.
        view<PseudoPhaseView>(w)->Timer3Timer();
        find<QPushButton>(obj(w), "Button8")->click();
        EXPECT_EQ(find<QPushButton>(obj(w), "Button8")->text(), "Start");
        EXPECT_FALSE(find<QTimer>(obj(w), "Timer3")->isActive());
        find<QPushButton>(obj(w), "Button8")->click();
        EXPECT_EQ(find<QPushButton>(obj(w), "Button8")->text(), "Stop");
        EXPECT_TRUE(find<QTimer>(obj(w), "Timer3")->isActive());
        // The abort is given from the paused state, when Button8 reads "Start". It must put the
        // caption back to "Stop" as well, or the next run would begin with the wrong one.
        find<QPushButton>(obj(w), "Button8")->click();
        find<QPushButton>(obj(w), "Button7")->click();
        EXPECT_EQ(find<QPushButton>(obj(w), "Button8")->text(), "Stop");
        EXPECT_FALSE(view<PseudoPhaseView>(w)->animating());
        EXPECT_FALSE(find<QTimer>(obj(w), "Timer3")->isActive());
        EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 0);
        EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->title(), " ");
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar3")->value(), 0);
        // The degree comes back with "LSM" only.
        EXPECT_EQ(find<UpDown>(obj(w), "UpDown1")->isEnabled(), !spline);
        for (QWidget* c : constructButtons(*w))
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    }
}

TEST_F(PseudoPhasePortrait, ConstantAndOneValueColumns)
{
    // A constant column divided by its own maximum is 1 everywhere, so all 12 points fall on one
    // spot. The tolerance leaves room for rounding in the fit.
    pseudo(kConstant, kConstant, false);
    ASSERT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 12);
    for (const Point& q : points(find<LineSeries>(obj(w), "LineSeries1"))) {
        EXPECT_NEAR(q.x, 1.0, 1e-12);
        EXPECT_NEAR(q.y, 1.0, 1e-12);
    }
    // One sample has no interval, so the spline has nothing to draw: 0 times 50 points.
    pseudo(kSingle, kSingle, true);
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 0);
    pseudo(kSingle, kSingle, true, Draw::Animated);
    // Even an empty run starts as an animation and needs one tick to end, so the closed controls
    // are released by the ordinary path.
    ASSERT_TRUE(view<PseudoPhaseView>(w)->animating());
    view<PseudoPhaseView>(w)->Timer3Timer();
    EXPECT_FALSE(view<PseudoPhaseView>(w)->animating());
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 0);
    // One value against many meets over one sample.
    pseudo(kSingle, kRamp, false);
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 1);
}

TEST_F(PseudoPhasePortrait, ColumnWithoutANumberLeavesTheSeriesEmptyWithItsNewTitle)
{
    pseudo(kRamp, kShort, false);
    // The empty column is tried on each side in turn, as either one alone must stop the build. The
    // good build before the loop supplies the records that have to survive.
    for (auto [x, y] : {std::pair{kEmpty, kShort}, std::pair{kShort, kEmpty}}) {
        dialogs.messages.clear();
        pseudo(x, y, false, Draw::Animated);
        EXPECT_EQ(dialogs.messages, QStringList{"There is no number in column!"});
        EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 0);
        EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->title(), find<QComboBox>(obj(w), "ComboBox4")->itemText(y) + " (" + find<QComboBox>(obj(w), "ComboBox3")->itemText(x) + ")");
        EXPECT_FALSE(view<PseudoPhaseView>(w)->animating());
        // Neither failing request has the ramp as x, so a record overwritten by one of them would
        // show here.
        EXPECT_EQ(state(w).Project.pseudoXColumn, kRamp);  // the records stay
        for (QWidget* c : constructButtons(*w))
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton6")->isEnabled());
        EXPECT_TRUE(find<QCheckBox>(obj(w), "CheckBox3")->isEnabled());
    }
}

TEST_F(PseudoPhasePortrait, CellThatIsNoNumberNamesItselfAndTheViewGoesBackToIdle)
{
    openBadCellTable();
    pseudo(0, 0, true, Draw::Animated);
    expectBadCellNamed();
    EXPECT_FALSE(view<PseudoPhaseView>(w)->animating());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer3")->isActive());
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 0);
    EXPECT_FALSE(state(w).Project.pseudoPhaseBuilt);
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    // UpDown1 is left out of this list: with the spline chosen it is disabled in the idle state
    // too.
    for (QWidget* c : std::initializer_list<QWidget*>{find<QRadioButton>(obj(w), "RadioButton6"), find<QRadioButton>(obj(w), "RadioButton7"), find<QCheckBox>(obj(w), "CheckBox3")})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button7")->isEnabled());
}

TEST_F(PseudoPhasePortrait, TypedTextThatIsNoColumnIsRefused)
{
    pseudo(kRamp, kShort, false);
    find<QComboBox>(obj(w), "ComboBox4")->setEditText("humidity");
    find<QPushButton>(obj(w), "Button6")->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.front().contains("pick a column from the list Y"))
        << dialogs.messages.front().toStdString();
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->title(), "short (ramp) (LSM 7)");
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries1")->count(), 4);
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button6")->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton6")->isEnabled());
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
}

TEST_F(PseudoPhasePortrait, ZoomHidesTheAxesAndConstructUndoesIt)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->PageControl1->setCurrentWidget(w->TabSheet4);
    Chart* c = find<Chart>(obj(w), "Chart3");
    // The replot lays the chart out at its shown size, so that the axis rectangle used for the
    // zoom in the next line is up to date.
    c->replot();
    c->zoomToPixels(QRect(c->axisRect()->rect().topLeft() + QPoint(10, 10), QSize(80, 60)));
    EXPECT_FALSE(c->bottomAxisVisible());
    EXPECT_FALSE(c->leftAxisVisible());
    pseudo(kRamp, kShort, false);
    EXPECT_FALSE(c->isZoomed());
    EXPECT_TRUE(c->bottomAxisVisible());
    EXPECT_TRUE(c->leftAxisVisible());
}

TEST_F(PseudoPhasePortrait, SmallHandlers)
{
    find<QCheckBox>(obj(w), "CheckBox3")->setChecked(true);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox4")->height(), 138);
    find<QCheckBox>(obj(w), "CheckBox3")->setChecked(false);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox4")->height(), 93);
    find<QRadioButton>(obj(w), "RadioButton7")->setChecked(true);
    EXPECT_FALSE(find<UpDown>(obj(w), "UpDown1")->isEnabled());
    EXPECT_EQ(find<QLabel>(obj(w), "Label8")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(find<QLabel>(obj(w), "Label15")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    find<QRadioButton>(obj(w), "RadioButton6")->setChecked(true);
    EXPECT_TRUE(find<UpDown>(obj(w), "UpDown1")->isEnabled());
    EXPECT_EQ(find<QLabel>(obj(w), "Label15")->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A real click on the upper half goes through the control's own signals, so this also covers
    // their connection to the label.
    QTest::mouseClick(find<UpDown>(obj(w), "UpDown1")->upButton(), Qt::LeftButton);
    EXPECT_EQ(find<QLabel>(obj(w), "Label15")->text(), "8");
}
