// The Graph tab driven through its controls: curves drawn at once and animated,
// pause, resume, abort, and the errors of a column.
#include "analysis_window.h"

#include "qvx/qvx.h"

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

// Each test gets a new window with the same six columns open. chooseGraph sets the controls,
// construct() clicks the button, and the curve goes into the next free slot: Series1 is the first
// and Series7 the second. GraphIndex is the number of slots filled. Animated curves are either
// left to the timer with waitFor or stepped by calling Timer1Timer.
class GraphTab : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on the six
    // columns being there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        // Columns: 0 "five", 1 "line", 2 "bump", 3 "empty" (no number), 4 "long",
        // 5 "single".
        QStringList longColumn{"long"};
        // Forty values are enough to pause or abort an animation partway, and they give 39 spline
        // intervals.
        for (int i = 0; i < 40; ++i)
            longColumn << QString::number(std::sin(i * 0.3) * 10, 'f', 3);
        const QString db = writeDataBase(dir, "columns.qsdb",
                                         {{"five", "1", "2", "3", "4", "-2"},
                                          {"line", "1", "3", "5", "7"},
                                          {"bump", "0", "1", "0"},
                                          {"empty"},
                                          longColumn,
                                          {"single", "2,5"}});
        openFile(*w, dialogs, db, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        ASSERT_EQ(find<QComboBox>(obj(w), "ComboBox1")->count(), 6);
        // At 1 ms a step, animations that run by themselves end quickly. Tests that need one to
        // stay unfinished raise this to 100.
        find<QSlider>(obj(w), "TrackBar1")->setValue(1);
    }

    // In Qt, click() does nothing on a disabled button, so a construction started here obeys the
    // state the view left its button in.
    void construct() { find<QPushButton>(obj(w), "consGraph")->click(); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // Members are destroyed from last to first, so the window goes while the dialogs and the
    // folder still exist.
    std::unique_ptr<TForm1> w;
};

}  // namespace

TEST_F(GraphTab, RawColumnIsScaledByItsLargestAbsoluteValueOnTimeFromZeroToOne)
{
    chooseGraph(*w, 0, Smooth::None);
    construct();
    const auto p = points(find<LineSeries>(obj(w), "Series1"));
    ASSERT_EQ(p.size(), 5u);
    const double xs[] = {0, 0.25, 0.5, 0.75, 1};
    // The largest absolute value is 4, so 1 becomes 1 / 4 = 0.25 and -2 becomes -0.5. The sign is
    // kept and zero stays at zero, unlike the five charts, which stretch each column from -1 to 1.
    const double ys[] = {0.25, 0.5, 0.75, 1, -0.5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(p[i].x, xs[i]) << i;
        EXPECT_DOUBLE_EQ(p[i].y, ys[i]) << i;
    }
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->title(), "five");
    // The values are half a second apart, so five of them span 4 * 0.5 = 2 s.
    EXPECT_EQ(find<QLabel>(obj(w), "Label5")->text(), "T= 2 s.");
    EXPECT_EQ(find<QLabel>(obj(w), "Label4")->text(), "five max= 4");
    EXPECT_EQ(state(w).GraphIndex, 1);
    EXPECT_EQ(state(w).PointCount, 5);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), 0);
    // An unused slot has a single space as its title, not an empty text.
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->title(), " ");
    EXPECT_TRUE(w->ClearAction->isEnabled());
    EXPECT_TRUE(w->UndoAction->isEnabled());
    EXPECT_TRUE(w->SaveProjectAction->isEnabled());
    EXPECT_FALSE(w->RedoAction->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
}

TEST_F(GraphTab, LeastSquaresCurveAndItsDerivative)
{
    // 1, 3, 5, 7 lie on a line: degree 1 returns them, the slope is 2 everywhere.
    chooseGraph(*w, 1, Smooth::Lsm, false, false, 1);
    construct();
    // The derivative is a curve of its own and takes the second slot, beside the curve it belongs
    // to.
    chooseGraph(*w, 1, Smooth::Lsm, true, false, 1);
    construct();
    const auto curve = points(find<LineSeries>(obj(w), "Series1"));
    const auto deriv = points(find<LineSeries>(obj(w), "Series7"));
    ASSERT_EQ(curve.size(), 4u);
    ASSERT_EQ(deriv.size(), 4u);
    // Each curve is divided by its own largest value: the line by 7, giving 1/7, 3/7, 5/7 and 1,
    // and the constant slope by itself, 2 / 2 = 1.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(curve[i].x, i / 3.0);
        EXPECT_NEAR(curve[i].y, (1 + 2 * i) / 7.0, 1e-12) << i;
        EXPECT_NEAR(deriv[i].y, 1.0, 1e-12) << i;
    }
    // "Graph info" shows the raw column's maximum whatever the smoothing.
    EXPECT_EQ(find<QLabel>(obj(w), "Label4")->text(), "line max= 7");
    EXPECT_TRUE(find<UpDown>(obj(w), "UpDown2")->isEnabled());
    EXPECT_TRUE(find<QCheckBox>(obj(w), "CheckBox5")->isEnabled());
}

TEST_F(GraphTab, SplineOfThreeValuesHasAHundredSamplesAtKOverAHundred)
{
    chooseGraph(*w, 2, Smooth::Spline);
    construct();
    const auto p = points(find<LineSeries>(obj(w), "Series1"));
    // Three values have two intervals of 50 samples. Sample k stands at u = (k + 1) / 50, so the
    // first knot, u = 0, is left out and the last one, u = 2, is included.
    ASSERT_EQ(p.size(), 100u);
    for (int k = 0; k < 100; ++k)
        EXPECT_DOUBLE_EQ(p[k].x, k / 100.0) << k;
    // With second derivatives of zero at both ends, the first piece through 0, 1, 0 is 1.5u -
    // 0.5u^3. At u = 0.5 that is 0.75 - 0.0625 = 0.6875.
    EXPECT_NEAR(p[24].y, 0.6875, 1e-12);  // u = 0.5
    EXPECT_NEAR(p[49].y, 1.0, 1e-12);     // the knot u = 1
    EXPECT_NEAR(p[99].y, 0.0, 1e-12);     // the last knot
    EXPECT_EQ(state(w).SplineCount, 100);
    // A spline has no degree, so that control stays disabled after the drawing too.
    EXPECT_FALSE(find<UpDown>(obj(w), "UpDown2")->isEnabled());
}

TEST_F(GraphTab, SplineOfOneValueDrawsNothingAtOnceOrAnimated)
{
    chooseGraph(*w, 5, Smooth::Spline);
    construct();
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    // The empty curve still takes a slot, here and in the animated case below.
    EXPECT_EQ(state(w).GraphIndex, 1);
    chooseGraph(*w, 5, Smooth::Spline, false, true);
    construct();
    // With no interval to draw, the animation must still end by itself, or the view would stay
    // locked.
    ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), 0);
    EXPECT_EQ(state(w).GraphIndex, 2);
}

TEST_F(GraphTab, OneRawValueStandsAtTheStart)
{
    chooseGraph(*w, 5, Smooth::None);
    construct();
    ASSERT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 1);
    // Time is the index divided by n - 1, which is zero for one value; the point must stand at 0
    // and not at the result of 0 / 0.
    EXPECT_DOUBLE_EQ(find<LineSeries>(obj(w), "Series1")->x(0), 0.0);
    // The value is divided by itself, 2.5 / 2.5 = 1.
    EXPECT_DOUBLE_EQ(find<LineSeries>(obj(w), "Series1")->y(0), 1.0);
}

TEST_F(GraphTab, SixCurvesFillTheChartAndDisableConstruct)
{
    // A colour belongs to the slot and not to the column: the loop draws each of three columns
    // twice, and all six colours differ.
    const QColor colours[6] = {Qt::red, QColor(255, 128, 0), QColor(0, 128, 0), Qt::black, Qt::blue,
                               QColor(255, 0, 255)};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled()) << i;
        chooseGraph(*w, i % 3, Smooth::None);
        construct();
        EXPECT_EQ(view<GraphView>(w)->graphSeries(i)->color(), colours[i]);
        EXPECT_GT(view<GraphView>(w)->graphSeries(i)->count(), 0);
    }
    EXPECT_EQ(state(w).GraphIndex, 6);
    // The sixth curve fills the last slot, so the button stays disabled after the construction
    // ends.
    EXPECT_FALSE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_FALSE(w->RedoAction->isEnabled());
    // Clicking from code is refused too: nothing is drawn past the sixth slot.
    construct();
    EXPECT_EQ(state(w).GraphIndex, 6);
}

TEST_F(GraphTab, EveryConstructionIsRecordedInTheHistory)
{
    // Degree 3 is set here and the step down makes it 2, the value the history must hold.
    chooseGraph(*w, 1, Smooth::Lsm, true, false, 3);
    find<UpDown>(obj(w), "UpDown2")->stepDown();  // the user's click shows the degree
    construct();
    chooseGraph(*w, 2, Smooth::Spline);
    construct();
    chooseGraph(*w, 0, Smooth::None);
    construct();
    // Each construction adds four entries: the column, the smoothing (1 none, 2 least squares, 3
    // spline), the derivative (0 or 1) and the degree. The first four read column 1, least
    // squares, derivative on, degree 2. The degree is recorded even where the smoothing does not
    // use it.
    EXPECT_EQ(state(w).GraphHistory, (QStringList{"1", "2", "1", "2", "2", "3", "0", "2", "0", "1", "0", "2"}));
}

TEST_F(GraphTab, AnimationEndsWithTheSamePointsAsDrawingAtOnce)
{
    for (Smooth smooth : {Smooth::None, Smooth::Lsm, Smooth::Spline}) {
        SCOPED_TRACE(static_cast<int>(smooth));
        // Clearing frees the slots, so in each pass the curve drawn at once is in Series1 and the
        // animated one in Series7.
        execute(w->ClearAction);
        chooseGraph(*w, 4, smooth);
        construct();
        const auto atOnce = points(find<LineSeries>(obj(w), "Series1"));
        chooseGraph(*w, 4, smooth, false, true);
        construct();
        EXPECT_TRUE(animating(*w));
        // The curve being animated is not counted until it is complete; only then does GraphIndex
        // go to 2.
        EXPECT_EQ(state(w).GraphIndex, 1);
        ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
        const auto animated = points(find<LineSeries>(obj(w), "Series7"));
        ASSERT_EQ(animated.size(), atOnce.size());
        for (std::size_t i = 0; i < animated.size(); ++i) {
            EXPECT_DOUBLE_EQ(animated[i].x, atOnce[i].x) << i;
            EXPECT_DOUBLE_EQ(animated[i].y, atOnce[i].y) << i;
        }
        EXPECT_EQ(state(w).GraphIndex, 2);
    }
}

TEST_F(GraphTab, SplineAnimationOfThreeValuesTakesTwoStepsOfFiftySamples)
{
    chooseGraph(*w, 2, Smooth::Spline, false, true);
    // Replaces the 1 ms from SetUp, as the two steps are made by hand below.
    find<QSlider>(obj(w), "TrackBar1")->setValue(100);
    construct();
    ASSERT_TRUE(animating(*w));
    EXPECT_EQ(state(w).PointCount, 100);  // the animation counts spline samples
    view<GraphView>(w)->Timer1Timer();
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 50);
    EXPECT_TRUE(animating(*w));
    view<GraphView>(w)->Timer1Timer();
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 100);
    // The second step draws the last 50 samples and ends the animation in the same call.
    EXPECT_FALSE(animating(*w));
    // The label comes from the index of the last interval, 1, and 1 / 2 is 0 in whole seconds.
    EXPECT_EQ(find<QLabel>(obj(w), "Label5")->text(), "T= 0 s.");
}

TEST_F(GraphTab, WhileAnimatingOnlyStopAndAbortAreOpen)
{
    chooseGraph(*w, 0, Smooth::None);
    construct();  // one curve before, so Undo and Clear had been enabled
    chooseGraph(*w, 4, Smooth::Lsm, false, true);
    // Slow enough that the animation cannot finish while the controls are being checked.
    find<QSlider>(obj(w), "TrackBar1")->setValue(100);
    construct();
    ASSERT_TRUE(animating(*w));
    // The Construct buttons of all four views are in this list, as are the graph's own choices and
    // the language group: one animation locks them all.
    for (QWidget* c : std::initializer_list<QWidget*>{find<QPushButton>(obj(w), "consGraph"), find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9"), find<QCheckBox>(obj(w), "CheckBox1"),
                                                      find<QRadioButton>(obj(w), "RadioButton1"), find<QRadioButton>(obj(w), "RadioButton2"), find<QRadioButton>(obj(w), "RadioButton3"),
                                                      find<QCheckBox>(obj(w), "CheckBox5"), find<UpDown>(obj(w), "UpDown2"), optionsOf(w)->GroupBox3})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    for (QAction* a : {w->ClearAction, w->UndoAction, w->RedoAction, w->OpenAction, w->OpenProjectAction})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(w->SSAction->isEnabled());
    EXPECT_TRUE(w->AbortAction->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "BStartStop")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button1")->isEnabled());
    // Undo from code is refused as well: the slot being drawn stays put.
    view<GraphView>(w)->UndoActionExecute();
    // The animated curve would go into slot 1. Had Undo lowered the index to 0, the first curve
    // and the one being drawn would have been mixed up.
    EXPECT_EQ(state(w).GraphIndex, 1);

    // The slider also acts on a running animation, so the rest of the 40 points now come at 1 ms
    // each.
    find<QSlider>(obj(w), "TrackBar1")->setValue(1);
    ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
    for (QWidget* c : std::initializer_list<QWidget*>{find<QPushButton>(obj(w), "consGraph"), find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9"), find<QCheckBox>(obj(w), "CheckBox1"),
                                                      find<QRadioButton>(obj(w), "RadioButton1"), find<QRadioButton>(obj(w), "RadioButton2"), find<QRadioButton>(obj(w), "RadioButton3"),
                                                      find<QCheckBox>(obj(w), "CheckBox5"), find<UpDown>(obj(w), "UpDown2"), optionsOf(w)->GroupBox3})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QAction* a : {w->ClearAction, w->UndoAction, w->RedoAction, w->OpenAction, w->OpenProjectAction})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(w->SSAction->isEnabled());
    EXPECT_FALSE(w->AbortAction->isEnabled());
    EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar1")->value(), 0);
}

TEST_F(GraphTab, PauseAndResumeLoseAndRepeatNoPoint)
{
    chooseGraph(*w, 4, Smooth::None);
    construct();
    const auto atOnce = points(find<LineSeries>(obj(w), "Series1"));
    chooseGraph(*w, 4, Smooth::None, false, true);
    construct();
    // Waiting for five of the 40 points makes the pause fall in the middle of the curve.
    ASSERT_TRUE(waitFor([&] { return find<LineSeries>(obj(w), "Series7")->count() >= 5; }));
    execute(w->SSAction);
    EXPECT_EQ(w->SSAction->text(), "Start");
    EXPECT_EQ(find<QPushButton>(obj(w), "BStartStop")->text(), "Start");
    const int paused = find<LineSeries>(obj(w), "Series7")->count();
    // At 1 ms a step, 50 ms would be enough for many of the remaining points, so a timer that was
    // still running would show in the count.
    QTest::qWait(50);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), paused);
    EXPECT_TRUE(animating(*w));
    execute(w->SSAction);
    EXPECT_EQ(w->SSAction->text(), "Stop");
    ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
    const auto animated = points(find<LineSeries>(obj(w), "Series7"));
    // An equal count rules out a lost or added point, and the equal x values below rule out one
    // point repeated in place of another.
    ASSERT_EQ(animated.size(), atOnce.size());
    for (std::size_t i = 0; i < animated.size(); ++i)
        EXPECT_DOUBLE_EQ(animated[i].x, atOnce[i].x) << i;
}

TEST_F(GraphTab, AbortOfTheFirstAnimationLeavesNothing)
{
    chooseGraph(*w, 4, Smooth::Spline, false, true);
    find<QSlider>(obj(w), "TrackBar1")->setValue(100);
    construct();
    // One step draws the first 50 samples, so the abort has a partial curve to remove.
    view<GraphView>(w)->Timer1Timer();
    ASSERT_GT(find<LineSeries>(obj(w), "Series1")->count(), 0);
    execute(w->SSAction);  // paused, then aborted
    execute(w->AbortAction);
    EXPECT_FALSE(animating(*w));
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer1")->isActive());
    // The aborted curve was never counted, so the first slot is free again.
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->title(), " ");
    EXPECT_EQ(w->SSAction->text(), "Stop");
    EXPECT_FALSE(w->ClearAction->isEnabled());
    EXPECT_FALSE(w->UndoAction->isEnabled());
    // The aborted construction stays available to Redo, although nothing of it is left on the
    // chart.
    EXPECT_TRUE(w->RedoAction->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label4")->text().isEmpty());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label5")->text().isEmpty());
    // Redo draws the aborted curve in full, at once.
    execute(w->RedoAction);
    // The 40 values have 39 intervals of 50 samples, 1950 points in all.
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 39 * 50);
    EXPECT_EQ(state(w).GraphIndex, 1);
}

TEST_F(GraphTab, AbortAfterCurvesKeepsThemAndReusesTheSlot)
{
    chooseGraph(*w, 0, Smooth::None);
    construct();
    chooseGraph(*w, 4, Smooth::None, false, true);
    find<QSlider>(obj(w), "TrackBar1")->setValue(100);
    construct();
    view<GraphView>(w)->Timer1Timer();
    execute(w->AbortAction);
    // The index still points at the second slot, which the abort has emptied, so the next curve
    // goes there.
    EXPECT_EQ(state(w).GraphIndex, 1);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 5);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series7")->count(), 0);
    EXPECT_TRUE(w->UndoAction->isEnabled());
    EXPECT_TRUE(w->ClearAction->isEnabled());
}

TEST_F(GraphTab, ColumnWithoutANumberShowsTheMessageAndLeavesTheViewIdle)
{
    chooseGraph(*w, 3, Smooth::Lsm);
    construct();
    EXPECT_EQ(dialogs.messages, QStringList{"There is no number in column!"});
    EXPECT_TRUE(state(w).NoNumber);
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->title(), " ");
    EXPECT_TRUE(w->ClearAction->isEnabled());
    EXPECT_FALSE(w->UndoAction->isEnabled());
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton1")->isEnabled());
    EXPECT_TRUE(find<UpDown>(obj(w), "UpDown2")->isEnabled());
    // A column that could not be drawn is not recorded, so Redo has no failed construction to
    // repeat.
    EXPECT_TRUE(state(w).GraphHistory.isEmpty());
    // The next column draws normally.
    chooseGraph(*w, 0, Smooth::None);
    construct();
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 5);
}

TEST_F(GraphTab, CellThatIsNoNumberNamesItselfAndTheViewGoesBackToIdle)
{
    // The first line is the heading, which makes the bad cell the third value of the column.
    const QString txt = writeLines(dir, "bad.txt", {"pressure", "1", "2", "1,5x", "4"});
    openFile(*w, dialogs, txt, 2);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    // An animated spline is chosen, so the error must also leave no animation running behind it.
    chooseGraph(*w, 0, Smooth::Spline, false, true);
    construct();
    ASSERT_EQ(dialogs.errors.size(), 1);
    const QString e = dialogs.errors.front();
    EXPECT_TRUE(e.contains("1,5x")) << e.toStdString();
    EXPECT_TRUE(e.contains("pressure")) << e.toStdString();
    EXPECT_TRUE(e.contains("3")) << e.toStdString();
    EXPECT_FALSE(animating(*w));
    EXPECT_EQ(state(w).GraphIndex, 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 0);
    EXPECT_TRUE(state(w).GraphHistory.isEmpty());
    for (QWidget* c : std::initializer_list<QWidget*>{find<QPushButton>(obj(w), "consGraph"), find<QRadioButton>(obj(w), "RadioButton1"), find<QRadioButton>(obj(w), "RadioButton2"),
                                                      find<QRadioButton>(obj(w), "RadioButton3"), find<QCheckBox>(obj(w), "CheckBox5"), find<QCheckBox>(obj(w), "CheckBox1"),
                                                      optionsOf(w)->GroupBox3})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w->SSAction->isEnabled());
}

TEST_F(GraphTab, SmoothingChoiceSetsDerivativeAndDegree)
{
    struct Case {
        QRadioButton* radio;
        // These say whether the derivative box and the degree control are open for the choice.
        bool derivative, degree;
        QColor label;
    };
    // The derivative is offered with either smoothing but not for raw values, and the degree with
    // least squares alone.
    const Case cases[] = {
        {find<QRadioButton>(obj(w), "RadioButton1"), true, true, Qt::black},
        {find<QRadioButton>(obj(w), "RadioButton2"), true, false, QColor(128, 128, 128)},
        {find<QRadioButton>(obj(w), "RadioButton3"), false, false, QColor(128, 128, 128)},
    };
    // Each pass first makes a different choice, so that the click is a real change, and ticks the
    // derivative box, so that there is a tick for the raw choice to remove.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio->objectName().toStdString());
        (c.radio == find<QRadioButton>(obj(w), "RadioButton1") ? find<QRadioButton>(obj(w), "RadioButton3") : find<QRadioButton>(obj(w), "RadioButton1"))->setChecked(true);
        find<QCheckBox>(obj(w), "CheckBox5")->setChecked(true);
        c.radio->click();
        EXPECT_TRUE(c.radio->isChecked());
        EXPECT_EQ(find<QCheckBox>(obj(w), "CheckBox5")->isEnabled(), c.derivative);
        EXPECT_EQ(find<UpDown>(obj(w), "UpDown2")->isEnabled(), c.degree);
        EXPECT_EQ(find<QLabel>(obj(w), "Label11")->palette().color(QPalette::WindowText), c.label);
        // Disabling the box is not enough: a tick left in it would still ask for a derivative of
        // raw values.
        if (!c.derivative)
            EXPECT_FALSE(find<QCheckBox>(obj(w), "CheckBox5")->isChecked());
    }
}

TEST_F(GraphTab, DegreeSpeedAndAnimateControls)
{
    find<QRadioButton>(obj(w), "RadioButton1")->setChecked(true);
    QTest::mouseClick(find<UpDown>(obj(w), "UpDown2")->upButton(), Qt::LeftButton);
    EXPECT_EQ(find<UpDown>(obj(w), "UpDown2")->position(), 8);
    EXPECT_EQ(find<QLabel>(obj(w), "Label11")->text(), "8");
    // Five steps up from 8 would give 13, but the position stops at its upper limit of 10.
    for (int i = 0; i < 5; ++i)
        find<UpDown>(obj(w), "UpDown2")->stepUp();
    EXPECT_EQ(find<UpDown>(obj(w), "UpDown2")->position(), 10);
    EXPECT_EQ(find<QLabel>(obj(w), "Label11")->text(), "10");

    find<QSlider>(obj(w), "TrackBar1")->setValue(33);
    EXPECT_EQ(find<QLabel>(obj(w), "Label12")->text(), "33 ms/p");
    // The slider's value is the timer's interval in milliseconds, with no conversion between them.
    EXPECT_EQ(find<QTimer>(obj(w), "Timer1")->interval(), 33);

    // The place is read before the change, because the group must later return to exactly this
    // height, without drifting each time the box is ticked.
    const int top = find<QGroupBox>(obj(w), "GroupBox3")->y();
    find<QCheckBox>(obj(w), "CheckBox1")->setChecked(true);
    // The group grows by 47 pixels, from 102 to 149, to make room for the animation controls, and
    // the group below it moves down by 48.
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox2")->height(), 149);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox3")->y(), top + 48);
    find<QCheckBox>(obj(w), "CheckBox1")->setChecked(false);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox2")->height(), 102);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox3")->y(), top);
}

TEST_F(GraphTab, ZoomHidesTheTimeAxisAndConstructUndoesIt)
{
    // A fixed size makes sure that the 100 by 80 pixel rectangle below lies inside the plot.
    w->resize(934, 657);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    Chart* c = find<Chart>(obj(w), "Chart1");
    c->replot();
    const QRect plot = c->axisRect()->rect();
    c->zoomToPixels(QRect(plot.left() + 10, plot.top() + 10, 100, 80));
    EXPECT_TRUE(c->isZoomed());
    EXPECT_FALSE(c->bottomAxisVisible());
    // The full axis runs from -1.01 to 1.01, a length of 2.02, so anything shorter shows that the
    // zoom took effect.
    EXPECT_LT(c->yAxis->range().size(), 2.02);
    chooseGraph(*w, 0, Smooth::None);
    construct();
    // A construction on this tab undoes the zoom, while the five charts keep theirs.
    EXPECT_FALSE(c->isZoomed());
    EXPECT_TRUE(c->bottomAxisVisible());
    EXPECT_DOUBLE_EQ(c->yAxis->range().lower, -1.01);
    EXPECT_DOUBLE_EQ(c->yAxis->range().upper, 1.01);
    // Zooming one of the five charts hides the Graph chart's time axis too.
    find<Chart>(obj(w), "Chart6")->zoomToPixels(QRect(2, 2, 30, 10));
    // The hidden axis belongs to this chart although the zoom was made in another one, so undoing
    // that zoom has to bring it back.
    EXPECT_FALSE(c->bottomAxisVisible());
    find<Chart>(obj(w), "Chart6")->undoZoom();
    EXPECT_TRUE(c->bottomAxisVisible());
}
