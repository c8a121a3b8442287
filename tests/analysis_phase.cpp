// The phase portrait tab driven through its controls: the smoothed column
// against its own derivative, drawn at once and animated, pause, resume, abort,
// zoom, the project records and the errors of a column.
#include "analysis_phase_support.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace analysis_test;

namespace {

// Checks the portrait that plots a smoothed column on x against its slope on y, both by its points
// and by the state of the controls around it. The inherited set-up gives each test a fresh window
// with seven known columns and slow timers. Tests then build with phase(), which sets column,
// smoothing, animation and degree before it clicks Button5, because the click is what starts the
// construction. An animated portrait starts with no points, and the tests mostly push it on by
// calling Timer2Timer themselves. Results are read back from Series6, the labels, and the counters
// and project records in state(w).
class PhasePortrait : public ViewWindow {};

// Distance from the origin. A sine and its slope, each scaled to a largest magnitude of 1, satisfy
// sin² + cos² = 1, so a correct portrait keeps this at 1.
double radius(const Point& p)
{
    return std::hypot(p.x, p.y);
}

}  // namespace

TEST_F(PhasePortrait, LeastSquaresSineOfOnePeriodLiesOnTheUnitCircle)
{
    // Least squares of degree 10 instead of the helper's default 7.
    phase(kSineOnePeriod, false, Draw::AtOnce, 10);
    const auto p = points(find<LineSeries>(obj(w), "Series6"));
    // Least squares draws one point for each value, so 101 values give 101 points. The assertion
    // stops the test here on a shorter series, since the loop below indexes up to p[90].
    ASSERT_EQ(p.size(), 101u);
    // Away from the ends the fit follows the sine: x = sin, y = cos.
    for (int k = 10; k <= 90; ++k) {
        EXPECT_NEAR(radius(p[k]), 1.0, 0.01) << k;
        // At k = 25 the angle is pi/2, so the point is expected near (1, 0); at k = 50 it is near
        // (0, -1).
        EXPECT_NEAR(p[k].x, std::sin(2 * std::numbers::pi * k / 100), 0.01) << k;
        EXPECT_NEAR(p[k].y, std::cos(2 * std::numbers::pi * k / 100), 0.01) << k;
    }
    // The points stand in sample order, not sorted by x: the loop turns back.
    std::vector<double> xs;
    for (const Point& q : p)
        xs.push_back(q.x);
    EXPECT_FALSE(std::is_sorted(xs.begin(), xs.end()));
    // The sine peaks at sample 25 with x near 1 and is back near 0 at sample 50, so x falls
    // between them while the index rises.
    EXPECT_GT(p[25].x, p[50].x);
    // The counter ends at the number of points even when no timer step was taken.
    EXPECT_EQ(state(w).PointIndex, 101);
}

TEST_F(PhasePortrait, SplineSineOfFivePeriodsHasFiftyPointsAnIntervalOnTheUnitCircle)
{
    phase(kSineFivePeriods, true);
    const auto p = points(find<LineSeries>(obj(w), "Series6"));
    // 201 values have 200 intervals between them, and the spline draws 50 points in each: 10000 in
    // all.
    ASSERT_EQ(p.size(), 50u * 200);
    EXPECT_EQ(state(w).SplineCount, 50 * 200);
    // Only the largest deviation is kept, so a bad curve gives one failure and not thousands.
    double worst = 0;
    for (const Point& q : p)
        worst = std::max(worst, std::abs(radius(q) - 1.0));
    EXPECT_LT(worst, 0.005);
    // The last point is the last value, sin(10 pi) = 0, where the slope is largest.
    EXPECT_NEAR(p.back().x, 0.0, 1e-9);
    // The tolerance is far wider than for x: the spline passes through the value itself, while the
    // slope there is only approximated.
    EXPECT_NEAR(p.back().y, 1.0, 1e-3);
    EXPECT_FALSE(find<UpDown>(obj(w), "UpDown3")->isEnabled());  // "Spline" keeps the degree off
}

TEST_F(PhasePortrait, TitleCaptionsRecordsAndSaveProject)
{
    find<QRadioButton>(obj(w), "RadioButton4")->setChecked(true);
    find<UpDown>(obj(w), "UpDown3")->setPosition(4);
    view<PhaseView>(w)->UpDown3MouseDown();  // the user's click shows the degree
    phase(kShort, false, Draw::AtOnce, 4);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->title(), "short (LSM 4)");
    EXPECT_EQ(find<QLabel>(obj(w), "Label1")->text(), "d(short)");
    EXPECT_EQ(find<QLabel>(obj(w), "Label2")->text(), "short");
    EXPECT_TRUE(state(w).Project.phaseBuilt);
    EXPECT_EQ(state(w).Project.phaseColumn, kShort);
    EXPECT_EQ(state(w).Project.phaseSmoothing, 1);
    EXPECT_EQ(state(w).Project.phaseDegree, 4);
    EXPECT_TRUE(w->SaveProjectAction->isEnabled());

    phase(kSineFivePeriods, true, Draw::Animated);  // an animation records when it starts
    EXPECT_EQ(state(w).Project.phaseColumn, kSineFivePeriods);
    EXPECT_EQ(state(w).Project.phaseSmoothing, 2);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    EXPECT_EQ(find<QLabel>(obj(w), "Label1")->text(), "d(waves)");
}

TEST_F(PhasePortrait, AnimationTakesAStepAPointOrAnIntervalAndEndsLikeTheDrawingAtOnce)
{
    // One animated construction and the figures it has to end with; the drawing at once of the
    // same column is the reference for the points themselves.
    struct Case {
        int column;
        bool spline;
        int steps;        // timer steps to the end
        int points;       // points drawn in all
        int pointCount;   // PointCount afterwards
        int pointIndex;   // PointIndex afterwards
    };
    // Least squares takes a step for each value, the spline a step for each interval of 50 points.
    // The four values of kShort therefore need 4 steps for 4 points, or 3 steps for 3 * 50 = 150
    // points.
    const Case cases[] = {
        {kShort, false, 4, 4, 4, 4},
        {kSineOnePeriod, false, 101, 101, 101, 101},
        {kShort, true, 3, 150, 150, 150},
        {kSineFivePeriods, true, 200, 10000, 10000, 10000},
    };
    for (const Case& c : cases) {
        // Makes one number of column and smoothing: kShort is 5, so its cases read 50 for least
        // squares and 51 for the spline.
        SCOPED_TRACE(c.column * 10 + c.spline);
        phase(c.column, c.spline);
        // Read before the animated construction, which draws into the same Series6.
        const auto atOnce = points(find<LineSeries>(obj(w), "Series6"));
        phase(c.column, c.spline, Draw::Animated);
        ASSERT_TRUE(view<PhaseView>(w)->animating());
        EXPECT_TRUE(find<QTimer>(obj(w), "Timer2")->isActive());
        // The set-up moved TrackBar2 to 100, which gives an interval of 100 ms; the steps below
        // come from direct calls and not from the timer.
        EXPECT_EQ(find<QTimer>(obj(w), "Timer2")->interval(), 100);
        // The bar is scaled in points, not in steps: 150 for the spline of kShort, although it
        // takes 3 steps.
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar2")->maximum(), c.points);
        view<PhaseView>(w)->Timer2Timer();
        EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), c.spline ? 50 : 1);
        // After the first least-squares step the bar is still at 0 with one point drawn, whereas
        // the spline's first step already shows its 50 points.
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar2")->value(), c.spline ? 50 : 0);
        // The 1 counts the step taken by hand above. The step that draws the last point also ends
        // the animation: kShort with least squares gives 1 + 3 = 4, with no extra closing step.
        const int steps = 1 + stepToEnd([&] { view<PhaseView>(w)->Timer2Timer(); }, [&] { return view<PhaseView>(w)->animating(); });
        EXPECT_EQ(steps, c.steps);
        EXPECT_FALSE(find<QTimer>(obj(w), "Timer2")->isActive());
        EXPECT_EQ(state(w).PointCount, c.pointCount);
        EXPECT_EQ(state(w).PointIndex, c.pointIndex);
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar2")->value(), 0);
        const auto animated = points(find<LineSeries>(obj(w), "Series6"));
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(animated.size(), atOnce.size());
        ASSERT_EQ(static_cast<int>(animated.size()), c.points);
        for (std::size_t i = 0; i < animated.size(); ++i) {
            // Compared to within a few units in the last place, so both ways of drawing must
            // arrive at practically the same numbers.
            EXPECT_DOUBLE_EQ(animated[i].x, atOnce[i].x) << i;
            EXPECT_DOUBLE_EQ(animated[i].y, atOnce[i].y) << i;
        }
    }
}

TEST_F(PhasePortrait, WhileAnimatingTheTabAndTheOtherConstructsAreClosedAndReopenAtTheEnd)
{
    phase(kShort, false, Draw::Animated);
    // Covers the construct buttons of the other views as well as Button5, because only one
    // construction may run at a time.
    for (QWidget* c : constructButtons(*w))
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* c : std::initializer_list<QWidget*>{find<UpDown>(obj(w), "UpDown3"), find<QCheckBox>(obj(w), "CheckBox2"), find<QRadioButton>(obj(w), "RadioButton4"), find<QRadioButton>(obj(w), "RadioButton5")})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    // Pause (Button3) and abort (Button4) work the other way round from the rest: enabled while
    // the animation runs, disabled after it.
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button3")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button4")->isEnabled());
    // Opening another file is barred as well while the animation is under way.
    EXPECT_FALSE(w->OpenAction->isEnabled());

    // The helper gives up after 100000 steps, so an animation that never ends makes the checks
    // below fail and does not hang the test.
    stepToEnd([&] { view<PhaseView>(w)->Timer2Timer(); }, [&] { return view<PhaseView>(w)->animating(); });
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* c : std::initializer_list<QWidget*>{find<UpDown>(obj(w), "UpDown3"), find<QCheckBox>(obj(w), "CheckBox2"), find<QRadioButton>(obj(w), "RadioButton4"), find<QRadioButton>(obj(w), "RadioButton5")})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button3")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button4")->isEnabled());
    EXPECT_TRUE(w->OpenAction->isEnabled());
}

TEST_F(PhasePortrait, TheTimerDrawsTheAnimationByItself)
{
    // Shortens the interval to 1 ms. The 100 steps of this curve would take about ten seconds at
    // the 100 ms of the set-up.
    find<QSlider>(obj(w), "TrackBar2")->setValue(1);
    phase(kSineOnePeriod, true, Draw::Animated);
    // Nothing here calls Timer2Timer, so only real ticks of Timer2 can bring the animation to its
    // end.
    ASSERT_TRUE(waitFor([&] { return !view<PhaseView>(w)->animating(); }));
    // 101 values make 100 intervals of 50 points.
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 50 * 100);
}

TEST_F(PhasePortrait, PauseResumeAndAbortCaptions)
{
    phase(kSineOnePeriod, false, Draw::Animated);
    // One step is drawn before the pause, so that the abort has a point to remove and PointIndex
    // stands at 1 for the check further down.
    view<PhaseView>(w)->Timer2Timer();
    // Button3 is one button for both actions: a click pauses and offers "Start", the next click
    // resumes and offers "Stop".
    find<QPushButton>(obj(w), "Button3")->click();
    EXPECT_EQ(find<QPushButton>(obj(w), "Button3")->text(), "Start");
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer2")->isActive());
    // A paused animation still counts as running, although its timer is stopped; code that asks
    // animating() must not take false for "no ticks".
    EXPECT_TRUE(view<PhaseView>(w)->animating());
    find<QPushButton>(obj(w), "Button3")->click();
    EXPECT_EQ(find<QPushButton>(obj(w), "Button3")->text(), "Stop");
    EXPECT_TRUE(find<QTimer>(obj(w), "Timer2")->isActive());
    // Paused, then aborted: the caption reads "Stop" again.
    find<QPushButton>(obj(w), "Button3")->click();
    find<QPushButton>(obj(w), "Button4")->click();
    EXPECT_EQ(find<QPushButton>(obj(w), "Button3")->text(), "Stop");
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer2")->isActive());
    EXPECT_FALSE(view<PhaseView>(w)->animating());
    // An abort discards the part already drawn, along with the captions, and leaves a single blank
    // as the title.
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->title(), " ");
    EXPECT_TRUE(find<QLabel>(obj(w), "Label1")->text().isEmpty());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label2")->text().isEmpty());
    EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar2")->value(), 0);
    EXPECT_EQ(state(w).PointIndex, 1);  // the abort keeps the counters
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button3")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button4")->isEnabled());
    // The abort and the end give the degree back whatever the smoothing.
    phase(kShort, true, Draw::Animated);
    find<QPushButton>(obj(w), "Button4")->click();
    // UpDown3 is enabled here with the spline still selected, unlike after a spline drawn at once,
    // which leaves it disabled.
    EXPECT_TRUE(find<UpDown>(obj(w), "UpDown3")->isEnabled());
}

TEST_F(PhasePortrait, ConstantAndOneValueColumns)
{
    // A constant column has no slope: every point on the horizontal axis, no NaN.
    for (bool spline : {false, true}) {
        SCOPED_TRACE(spline);
        phase(kConstant, spline);
        const auto p = points(find<LineSeries>(obj(w), "Series6"));
        // Twelve values give 12 points with least squares, or 11 intervals * 50 = 550 with the
        // spline.
        ASSERT_EQ(p.size(), spline ? 550u : 12u);
        for (const Point& q : p) {
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
            // Values are scaled by the largest one, so 3.7 lands on 1. The largest slope is 0
            // here, and dividing by it in the same way would give NaN, hence the check for finite
            // numbers.
            EXPECT_NEAR(q.x, 1.0, 1e-12);
            EXPECT_EQ(q.y, 0.0);
        }
    }
    // One value: one point with least squares; the spline has no point, and
    // animated its first step ends the animation.
    phase(kSingle, false);
    // The assertion guards the reads of point 0 that follow. The only value, 2.5, scales to 1 and
    // its slope is 0.
    ASSERT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 1);
    EXPECT_DOUBLE_EQ(find<LineSeries>(obj(w), "Series6")->x(0), 1.0);
    EXPECT_DOUBLE_EQ(find<LineSeries>(obj(w), "Series6")->y(0), 0.0);
    phase(kSingle, true);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    phase(kSingle, true, Draw::Animated);
    // The animation does start with nothing to draw, and it is the first timer step that notices
    // and ends it.
    ASSERT_TRUE(view<PhaseView>(w)->animating());
    view<PhaseView>(w)->Timer2Timer();
    EXPECT_FALSE(view<PhaseView>(w)->animating());
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    phase(kSingle, false, Draw::Animated);
    view<PhaseView>(w)->Timer2Timer();
    EXPECT_FALSE(view<PhaseView>(w)->animating());
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 1);
}

TEST_F(PhasePortrait, ColumnWithoutANumberKeepsThePreviousPortrait)
{
    phase(kShort, false, Draw::AtOnce, 2);
    phase(kEmpty, true);
    EXPECT_EQ(dialogs.messages, QStringList{"There is no number in column!"});
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 4);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->title(), "short (LSM 2)");
    EXPECT_EQ(state(w).Project.phaseColumn, kShort);
    EXPECT_EQ(state(w).Project.phaseSmoothing, 1);
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton4")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button5")->isEnabled());
}

TEST_F(PhasePortrait, CellThatIsNoNumberNamesItselfAndTheViewGoesBackToIdle)
{
    // Replaces the table, so column 0 is now "pressure", whose third value is "1,5x".
    openBadCellTable();
    phase(0, false, Draw::Animated);
    expectBadCellNamed();
    EXPECT_FALSE(view<PhaseView>(w)->animating());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer2")->isActive());
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    // The failure comes before anything is recorded, so a saved project would not claim a portrait
    // that was not built.
    EXPECT_FALSE(state(w).Project.phaseBuilt);
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* c : std::initializer_list<QWidget*>{find<QRadioButton>(obj(w), "RadioButton4"), find<QRadioButton>(obj(w), "RadioButton5"), find<QCheckBox>(obj(w), "CheckBox2"), find<UpDown>(obj(w), "UpDown3")})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button3")->isEnabled());
}

TEST_F(PhasePortrait, TypedTextThatIsNoColumnIsRefusedAndAHeaderIsTaken)
{
    phase(kShort, false);
    QComboBox* list = find<QComboBox>(obj(w), "ComboBox2");
    list->setEditText("no such column");
    find<QPushButton>(obj(w), "Button5")->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.front().contains("pick a column")) << dialogs.messages.front().toStdString();
    EXPECT_TRUE(dialogs.messages.front().contains("no such column"));
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->title(), "short (LSM 7)");  // nothing changed
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 4);
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button5")->isEnabled());
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
    // No item selected and nothing typed (a project naming a column beyond the
    // list leaves it so): the column holds no number.
    list->setCurrentIndex(-1);
    find<QPushButton>(obj(w), "Button5")->click();
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages.back(), "There is no number in column!");
    EXPECT_TRUE(find<QPushButton>(obj(w), "Button5")->isEnabled());
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
    // A header typed in full chooses its column.
    list->setCurrentIndex(kShort);
    list->setEditText("ramp");
    find<QPushButton>(obj(w), "Button5")->click();
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(list->currentIndex(), kRamp);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->title(), "ramp (LSM 7)");
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 10);
}

TEST_F(PhasePortrait, ZoomHidesAxesAndCaptionsAndConstructUndoesIt)
{
    // The labels report isVisible() only when the window is shown and their tab is the current
    // one, so both are arranged before the portrait is built.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    phase(kShort, false);
    Chart* c = find<Chart>(obj(w), "Chart2");
    // Brings the chart's layout up to date before its axis rectangle is used to place the zoom.
    c->replot();
    c->zoomToPixels(QRect(c->axisRect()->rect().topLeft() + QPoint(10, 10), QSize(80, 60)));
    EXPECT_FALSE(c->bottomAxisVisible());
    EXPECT_FALSE(c->leftAxisVisible());
    EXPECT_FALSE(find<QLabel>(obj(w), "Label1")->isVisible());
    EXPECT_FALSE(find<QLabel>(obj(w), "Label2")->isVisible());
    // The same construction again: only the zoom differs, so whatever changes back is the work of
    // constructing.
    phase(kShort, false);
    EXPECT_FALSE(c->isZoomed());
    EXPECT_TRUE(c->bottomAxisVisible());
    EXPECT_TRUE(c->leftAxisVisible());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label1")->isVisible());
    EXPECT_TRUE(find<QLabel>(obj(w), "Label2")->isVisible());
    // The scaled data lies within -1 to 1, and each of these limits adds a margin of 0.01.
    EXPECT_DOUBLE_EQ(c->xAxis->range().lower, -1.01);
    EXPECT_DOUBLE_EQ(c->yAxis->range().upper, 1.01);
}

TEST_F(PhasePortrait, CaptionsFollowTheWindowSize)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    for (QSize size : {QSize(934, 657), QSize(1100, 800)}) {
        w->resize(size);
        // Lets the resize events reach the window before positions are read.
        QCoreApplication::processEvents();
        // The captions are placed by the outer size, frame included. With a frame that adds
        // nothing, a width of 1100 puts Label1 at 1100 / 2 - 60 = 490.
        const QSize outer = w->frameGeometry().size();
        EXPECT_EQ(find<QLabel>(obj(w), "Label1")->x(), outer.width() / 2 - 60);
        EXPECT_EQ(find<QLabel>(obj(w), "Label2")->y(), outer.height() / 2 - 60);
        EXPECT_EQ(find<Chart>(obj(w), "Chart2")->width(), w->TabSheet3->width() - 139);
    }
}

// At the design's size the portraits' controls run past the tab's bottom:
// the column scrolls, every control can be brought into the tab, and a tab
// tall enough shows them all without a scroll bar, the chart where it was.
TEST_F(PhasePortrait, TheColumnOfControlsScrollsWhenTheTabIsShorterThanIt)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    struct Tab {
        QWidget* sheet;
        const char* exportButton;
        const char* chart;
    };
    for (const Tab& t : {Tab{w->TabSheet3, "SectionExport2", "Chart2"}, Tab{w->TabSheet4, "SectionExport3", "Chart3"}}) {
        SCOPED_TRACE(t.exportButton);
        w->PageControl1->setCurrentWidget(t.sheet);
        for (QSize size : {QSize(934, 657), QSize(1100, 1000)}) {
            w->resize(size);
            QCoreApplication::processEvents();
            auto* column = t.sheet->findChild<QScrollArea*>("ControlColumn");
            ASSERT_NE(column, nullptr);
            QPushButton* button = find<QPushButton>(obj(w), t.exportButton);
            column->ensureWidgetVisible(button, 0, 0);
            QCoreApplication::processEvents();
            const QRect inTab(button->mapTo(t.sheet, QPoint(0, 0)), button->size());
            EXPECT_GE(inTab.top(), 0) << size.height();
            EXPECT_LE(inTab.bottom(), t.sheet->height()) << size.height();
            EXPECT_EQ(column->verticalScrollBar()->isVisible(), size.height() < 800) << size.height();
            EXPECT_EQ(find<Chart>(obj(w), t.chart)->x(), 139);
        }
    }
}

TEST_F(PhasePortrait, SmallHandlers)
{
    find<QCheckBox>(obj(w), "CheckBox2")->setChecked(true);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox1")->height(), 142);
    find<QCheckBox>(obj(w), "CheckBox2")->setChecked(false);
    EXPECT_EQ(find<QGroupBox>(obj(w), "GroupBox1")->height(), 94);

    find<QRadioButton>(obj(w), "RadioButton5")->setChecked(true);
    EXPECT_FALSE(find<UpDown>(obj(w), "UpDown3")->isEnabled());
    EXPECT_EQ(find<QLabel>(obj(w), "Label3")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(find<QLabel>(obj(w), "Label13")->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // Least squares is restored before the mouse click below, since a disabled UpDown3 would
    // ignore it.
    find<QRadioButton>(obj(w), "RadioButton4")->setChecked(true);
    EXPECT_TRUE(find<UpDown>(obj(w), "UpDown3")->isEnabled());
    EXPECT_EQ(find<QLabel>(obj(w), "Label13")->palette().color(QPalette::WindowText), QColor(Qt::black));

    // A real click on the arrow, so the handler that copies the position into Label13 runs as it
    // does for a user.
    QTest::mouseClick(find<UpDown>(obj(w), "UpDown3")->downButton(), Qt::LeftButton);
    EXPECT_EQ(find<UpDown>(obj(w), "UpDown3")->position(), 6);
    EXPECT_EQ(find<QLabel>(obj(w), "Label13")->text(), "6");

    find<QSlider>(obj(w), "TrackBar2")->setValue(37);
    EXPECT_EQ(find<QLabel>(obj(w), "Label14")->text(), "37 ms/p");
    EXPECT_EQ(find<QTimer>(obj(w), "Timer2")->interval(), 37);
}

// In the Russian interface the views' messages of a column are Russian: a
// column without a number, nothing chosen in a list, typed text that is no
// column (each list named as its message names it).
TEST_F(PhasePortrait, MessagesOfAColumnAreSaidInTheInterfacesLanguage)
{
    w->setLanguage(lang::Language::Russian);
    phase(kEmpty, true);
    EXPECT_EQ(dialogs.messages, QStringList{"В столбце нет ни одного числа!"});

    QComboBox* list = find<QComboBox>(obj(w), "ComboBox2");
    list->setCurrentIndex(kShort);
    list->setEditText("no such column");
    find<QPushButton>(obj(w), "Button5")->click();
    list->setCurrentIndex(kShort);
    list->setEditText("");
    find<QPushButton>(obj(w), "Button5")->click();
    QComboBox* y = find<QComboBox>(obj(w), "ComboBox4");
    y->setCurrentIndex(kRamp);
    y->setEditText("humidity");
    find<QPushButton>(obj(w), "Button6")->click();
    QComboBox* third = find<QComboBox>(obj(w), "ComboBox7");
    third->setCurrentIndex(kRamp);
    third->setEditText("");
    find<QPushButton>(obj(w), "Button9")->click();
    EXPECT_EQ(dialogs.messages.mid(1),
              (QStringList{"«no such column» — не столбец таблицы: выберите столбец из списка фазового портрета.",
                           "Выберите столбец из списка фазового портрета.",
                           "«humidity» — не столбец таблицы: выберите столбец из списка Y псевдо-фазового портрета.",
                           "Выберите столбец из списка графика 3."}));

    // English again.
    dialogs.messages.clear();
    w->setLanguage(lang::Language::English);
    phase(kEmpty, true);
    list->setCurrentIndex(kShort);
    list->setEditText("");
    find<QPushButton>(obj(w), "Button5")->click();
    EXPECT_EQ(dialogs.messages, (QStringList{"There is no number in column!",
                                             "Pick a column from the list of the phase portrait."}));
}
