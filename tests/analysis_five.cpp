// The "5 Graphs" tab driven through its controls: five columns animated together
// in five stacked charts, each on its own -1..1 scale and time axis.
#include "analysis_phase_support.h"

#include <QSignalSpy>

using namespace analysis_test;

namespace {

// Tests pick five columns and a smoothing with five(), which also starts the animation, and then
// mostly call the timer slots themselves. That way a test can count steps and look at the charts
// between two of them without waiting for real time. Indices k run from 0 to 4.
class FiveGraphs : public ViewWindow {
protected:
    // One step of the running animation, with the timer it runs on.
    void step()
    {
        // The tick of whichever of the two timers the animation runs on.
        view<FiveGraphsView>(w)->Timer4Timer();
        // Both slots are called at each step, so the one whose timer is not in use must draw
        // nothing. If both drew, the ten raw values of kRamp would take five steps, not the ten
        // that are counted below.
        view<FiveGraphsView>(w)->Timer5Timer();
    }
    int runToEnd()
    {
        // The result is the number of steps made until the view no longer animates, which tests
        // compare with the length of the longest column.
        return stepToEnd([&] { step(); }, [&] { return view<FiveGraphsView>(w)->animating(); });
    }
    Chart* chart(int k) { return view<FiveGraphsView>(w)->fiveChart(k); }
    LineSeries* series(int k) { return view<FiveGraphsView>(w)->fiveSeries(k); }
};

}  // namespace

TEST_F(FiveGraphs, FiveCopiesOfOneColumnGiveFiveIdenticalCurvesFromMinusOneToOne)
{
    struct Case {
        Five smoothing;
        int points;
    };
    // The sine has 101 values. Raw values and least squares give one point a value, while the
    // spline gives 50 samples for each of the 100 intervals: 100 * 50 = 5000.
    for (const Case& c : {Case{Five::None, 101}, Case{Five::Lsm, 101}, Case{Five::Spline, 5000}}) {
        SCOPED_TRACE(static_cast<int>(c.smoothing));
        five({kSineOnePeriod, kSineOnePeriod, kSineOnePeriod, kSineOnePeriod, kSineOnePeriod}, c.smoothing, 10);
        ASSERT_TRUE(view<FiveGraphsView>(w)->animating());
        runToEnd();
        const auto first = points(series(0));
        ASSERT_EQ(static_cast<int>(first.size()), c.points);
        // Both start outside the -1..1 scale, on the far side, so that the first point replaces
        // them.
        double top = -2, bottom = 2;
        for (std::size_t i = 0; i < first.size(); ++i) {
            // On these charts x is the index of the point, not a time scaled to 0..1 as on the
            // Graph tab.
            EXPECT_DOUBLE_EQ(first[i].x, static_cast<double>(i));
            top = std::max(top, first[i].y);
            bottom = std::min(bottom, first[i].y);
        }
        EXPECT_NEAR(top, 1.0, 1e-12);
        EXPECT_NEAR(bottom, -1.0, 1e-12);
        for (int k = 0; k < 5; ++k) {
            const auto other = points(series(k));
            ASSERT_EQ(other.size(), first.size()) << k;
            // Compared exactly, without a tolerance: the same input through the same calculation
            // must give the same bits in each chart.
            for (std::size_t i = 0; i < other.size(); ++i)
                EXPECT_EQ(other[i].y, first[i].y) << k << " " << i;
            // Chart k draws with its own series only.
            for (int j = 0; j < 6; ++j) {
                if (j != k)
                    EXPECT_EQ(view<FiveGraphsView>(w)->FiveSeries[k][j]->count(), 0) << k << " " << j;
            }
            // Without a spline the axis ends at the last index, 100 for 101 points. With a spline
            // it ends at the number of samples, 5000, one past the last point at 4999.
            EXPECT_EQ(chart(k)->xAxis->range().upper, c.smoothing == Five::Spline ? 5000 : 100) << k;
            // The axis reaches a little below -1, so a curve at its minimum does not lie on the
            // chart's edge.
            EXPECT_DOUBLE_EQ(chart(k)->yAxis->range().lower, -1.02);
        }
    }
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries9"), view<FiveGraphsView>(w)->FiveSeries[1][1]);
    EXPECT_EQ(find<LineSeries>(obj(w), "LineSeries30")->color(), QColor(Qt::blue));
}

TEST_F(FiveGraphs, RawValuesTakeOneStepASampleAndTheLabelCountsHalfSeconds)
{
    five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::None);
    // Raw values run on Timer4 and a spline on Timer5. The spline test below checks the opposite
    // pair.
    EXPECT_TRUE(find<QTimer>(obj(w), "Timer4")->isActive());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer5")->isActive());
    // A step comes every 100 ms but stands for half a second on the label, so the animation runs
    // five times faster than the time it shows.
    EXPECT_EQ(find<QTimer>(obj(w), "Timer4")->interval(), 100);
    EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar4")->maximum(), 10);
    QStringList times;
    QList<int> progress;
    // The label and the bar are read after each step, because their final values alone would not
    // show how they got there.
    const int steps = stepToEnd(
        [&] {
            step();
            times << find<QLabel>(obj(w), "Label20")->text();
            progress << find<QProgressBar>(obj(w), "ProgressBar4")->value();
        },
        [&] { return view<FiveGraphsView>(w)->animating(); });
    // The tenth step draws the last value and also ends the animation; there is no extra closing
    // step.
    EXPECT_EQ(steps, 10);
    // The label shows half the point's index, cut to whole seconds: index 3 is 1.5 s and reads 1,
    // index 9 is 4.5 s and reads 4.
    EXPECT_EQ(times, (QStringList{"T= 0 s.", "T= 0 s.", "T= 1 s.", "T= 1 s.", "T= 2 s.", "T= 2 s.", "T= 3 s.",
                                  "T= 3 s.", "T= 4 s.", "T= 4 s."}));
    // The bar shows the index of the point just drawn, 0 to 8. The last step would be 9, but
    // ending the animation sets the bar back to 0.
    EXPECT_EQ(progress, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    for (int k = 0; k < 5; ++k) {
        const auto p = points(series(k));
        ASSERT_EQ(p.size(), 10u);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(p[i].y, -1.0 + 2.0 * i / 9, 1e-12);
    }
    EXPECT_EQ(find<QLabel>(obj(w), "Label20")->text(), "T= 4 s.");  // the label keeps the last time
}

TEST_F(FiveGraphs, SplineStepsDrawEveryIntervalUpToTheLastSample)
{
    // kShort has four values, so three intervals of 50 samples each.
    five({kShort, kShort, kShort, kShort, kShort}, Five::Spline);
    EXPECT_TRUE(find<QTimer>(obj(w), "Timer5")->isActive());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer4")->isActive());
    QStringList times;
    QList<int> counts;
    const int steps = stepToEnd(
        [&] {
            step();
            times << find<QLabel>(obj(w), "Label20")->text();
            // The last of the five series is counted, which shows that one step reaches every
            // chart up to the fifth.
            counts << series(4)->count();
        },
        [&] { return view<FiveGraphsView>(w)->animating(); });
    EXPECT_EQ(steps, 3);
    // A spline step counts intervals: the third has index 2, and 2 / 2 = 1 s.
    EXPECT_EQ(times, (QStringList{"T= 0 s.", "T= 0 s.", "T= 1 s."}));
    EXPECT_EQ(counts, (QList<int>{50, 100, 150}));
    EXPECT_EQ(chart(0)->xAxis->range().upper, 150);
    // The last point is the last value, the column's maximum 5.
    EXPECT_DOUBLE_EQ(series(0)->y(149), 1.0);
    // One value has no spline point: the first step ends the animation.
    five({kSingle, kSingle, kSingle, kSingle, kSingle}, Five::Spline);
    // The animation starts even with nothing to draw, and it is the first step that finds the end.
    ASSERT_TRUE(view<FiveGraphsView>(w)->animating());
    step();
    EXPECT_FALSE(view<FiveGraphsView>(w)->animating());
    EXPECT_EQ(series(0)->count(), 0);
}

TEST_F(FiveGraphs, EachChartDrawsItsOwnColumnToItsOwnEnd)
{
    struct Case {
        Five smoothing;
        int steps;
        int counts[5];
        double axisMax[5];
    };
    // The values number 10, 4, 1, 101 and 4. A spline has (n - 1) * 50 samples, so the ramp gets 9
    // * 50 = 450 and the single value none. The axis of a single value ends at 1 instead of 0,
    // which would leave it without a width.
    const Case cases[] = {
        {Five::None, 101, {10, 4, 1, 101, 4}, {9, 3, 1, 100, 3}},
        {Five::Lsm, 101, {10, 4, 1, 101, 4}, {9, 3, 1, 100, 3}},
        {Five::Spline, 100, {450, 150, 0, 5000, 150}, {450, 150, 1, 5000, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.smoothing));
        five({kRamp, kShort, kSingle, kSineOnePeriod, kShort}, c.smoothing, 3);
        // The maximum is the number of values in the longest column, 101, even for the spline,
        // which takes only 100 steps.
        EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar4")->maximum(), 101);
        EXPECT_EQ(runToEnd(), c.steps);
        for (int k = 0; k < 5; ++k) {
            // A short column must stop growing at its own end while the longest one goes on.
            EXPECT_EQ(series(k)->count(), c.counts[k]) << k;
            EXPECT_EQ(chart(k)->xAxis->range().upper, c.axisMax[k]) << k;
            EXPECT_EQ(chart(k)->xAxis->range().lower, 0) << k;
        }
        // The shorter ones are whole: the ramp from -1 to 1.
        EXPECT_NEAR(series(0)->y(0), -1.0, 1e-9);
        EXPECT_NEAR(series(0)->y(series(0)->count() - 1), 1.0, 1e-9);
    }
}

// The largest and smallest values are equal here, so scaling by their difference would divide by
// zero. The curve has to lie at 0 instead.
TEST_F(FiveGraphs, ConstantColumnDrawsFlatOnTheAxis)
{
    for (Five smoothing : {Five::None, Five::Lsm, Five::Spline}) {
        SCOPED_TRACE(static_cast<int>(smoothing));
        five({kConstant, kConstant, kConstant, kConstant, kConstant}, smoothing);
        runToEnd();
        // Twelve values have 11 intervals, and 11 * 50 = 550.
        ASSERT_EQ(series(2)->count(), smoothing == Five::Spline ? 550 : 12);
        for (const Point& p : points(series(2)))
            EXPECT_EQ(p.y, 0.0);
    }
}

TEST_F(FiveGraphs, StopStartAndAbort)
{
    five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::None);
    step();
    step();
    step();
    find<QPushButton>(obj(w), "Button10")->click();
    EXPECT_EQ(find<QPushButton>(obj(w), "Button10")->text(), "Start");
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer4")->isActive());
    // A stopped animation still counts as animating; only its timer is off.
    EXPECT_TRUE(view<FiveGraphsView>(w)->animating());
    find<QPushButton>(obj(w), "Button10")->click();
    EXPECT_EQ(find<QPushButton>(obj(w), "Button10")->text(), "Stop");
    EXPECT_TRUE(find<QTimer>(obj(w), "Timer4")->isActive());
    // Stopped once more before the abort, so the abort also has to turn the button's text from
    // Start back to Stop.
    find<QPushButton>(obj(w), "Button10")->click();
    find<QPushButton>(obj(w), "Button11")->click();
    EXPECT_EQ(find<QPushButton>(obj(w), "Button10")->text(), "Stop");
    EXPECT_FALSE(view<FiveGraphsView>(w)->animating());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer4")->isActive());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(series(k)->count(), 0) << k;
    // The progress bar and the time keep their last state.
    EXPECT_EQ(find<QProgressBar>(obj(w), "ProgressBar4")->value(), 2);
    EXPECT_EQ(find<QLabel>(obj(w), "Label20")->text(), "T= 1 s.");
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    for (QWidget* c : std::initializer_list<QWidget*>{find<QRadioButton>(obj(w), "RadioButton8"), find<QRadioButton>(obj(w), "RadioButton9"), find<QRadioButton>(obj(w), "RadioButton10")})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button10")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button11")->isEnabled());

    // The spline's timer pauses the same way.
    five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::Spline);
    find<QPushButton>(obj(w), "Button10")->click();
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer5")->isActive());
    find<QPushButton>(obj(w), "Button10")->click();
    EXPECT_TRUE(find<QTimer>(obj(w), "Timer5")->isActive());
    // This abort meets a running timer, while the one above met a stopped one.
    find<QPushButton>(obj(w), "Button11")->click();
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer5")->isActive());
}

TEST_F(FiveGraphs, TheTimerDrawsTheAnimationByItself)
{
    // Set before the construction, so that the 101 steps of the longest column pass quickly.
    find<QSlider>(obj(w), "TrackBar4")->setValue(1);
    five({kRamp, kShort, kConstant, kSineOnePeriod, kRamp}, Five::Lsm);
    ASSERT_TRUE(waitFor([&] { return !view<FiveGraphsView>(w)->animating(); }));
    EXPECT_EQ(series(3)->count(), 101);
    EXPECT_EQ(series(1)->count(), 4);
}

TEST_F(FiveGraphs, ColumnWithoutANumberStopsWithTheChartsEmpty)
{
    // A full set of curves is drawn first, so the failing construction has something to clear.
    five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::None);
    runToEnd();
    // The empty column is the third, after two that can be drawn. Those two must not stay on the
    // screen either.
    five({kRamp, kShort, kEmpty, kRamp, kRamp}, Five::Lsm);
    EXPECT_EQ(dialogs.messages, QStringList{"There is no number in column!"});
    EXPECT_FALSE(view<FiveGraphsView>(w)->animating());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer4")->isActive());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer5")->isActive());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(series(k)->count(), 0) << k;
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton9")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button10")->isEnabled());
}

TEST_F(FiveGraphs, CellThatIsNoNumberNamesItselfAndTheViewGoesBackToIdle)
{
    openBadCellTable();
    five({0, 0, 0, 0, 0}, Five::Spline);
    expectBadCellNamed();
    EXPECT_FALSE(view<FiveGraphsView>(w)->animating());
    EXPECT_FALSE(find<QTimer>(obj(w), "Timer5")->isActive());
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton10")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(obj(w), "Button11")->isEnabled());
}

TEST_F(FiveGraphs, TypedTextThatIsNoColumnIsRefusedNamingTheChart)
{
    find<QComboBox>(obj(w), "ComboBox8")->setCurrentIndex(kRamp);
    // In Qt, setEditText leaves the current index where it was, at kRamp. A view that read the
    // index alone would draw the old column without a word.
    find<QComboBox>(obj(w), "ComboBox8")->setEditText("rampx");
    find<QPushButton>(obj(w), "Button9")->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.front().contains("pick a column from the list of chart 4"))
        << dialogs.messages.front().toStdString();
    EXPECT_FALSE(view<FiveGraphsView>(w)->animating());
    for (QWidget* c : constructButtons(*w))
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton8")->isEnabled());
}

TEST_F(FiveGraphs, ZoomGoesToTheGraphViewAndConstructKeepsIt)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The zoom is given in pixels, so the chart must be on the visible page and laid out before it
    // has a usable size.
    w->PageControl1->setCurrentWidget(w->TabSheet5);
    QCoreApplication::processEvents();
    Chart* c = chart(1);
    c->replot();
    // The spy counts undone zooms, so a construction that undid the zoom and set it again would
    // still be noticed.
    QSignalSpy undone(c, &Chart::undoZoomed);
    c->zoomToPixels(QRect(10, 5, 100, 40));
    const QCPRange zoomedX = c->xAxis->range();
    // A zoom in one of the five charts hides the time axis of the Graph tab's chart.
    EXPECT_FALSE(find<Chart>(obj(w), "Chart1")->bottomAxisVisible());
    five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::None);
    EXPECT_EQ(undone.count(), 0);
    EXPECT_EQ(c->xAxis->range(), zoomedX);
    EXPECT_FALSE(find<Chart>(obj(w), "Chart1")->bottomAxisVisible());
    // Undone, the zoomed chart shows its new time axis.
    c->undoZoom();
    EXPECT_TRUE(find<Chart>(obj(w), "Chart1")->bottomAxisVisible());
    // The ramp's axis, 0 to 9, was set while the chart was zoomed and shows only now.
    EXPECT_EQ(c->xAxis->range().upper, 9);
    EXPECT_EQ(chart(0)->xAxis->range().upper, 9);
}

TEST_F(FiveGraphs, SmoothingChoiceSetsTheDegree)
{
    struct Case {
        QRadioButton* radio;
        bool degree;
        QColor colour;
    };
    // The degree matters to least squares alone, so for the other two choices its control is
    // disabled and its labels are grey.
    for (const Case& c : {Case{find<QRadioButton>(obj(w), "RadioButton10"), false, QColor(128, 128, 128)},
                          Case{find<QRadioButton>(obj(w), "RadioButton9"), true, QColor(Qt::black)},
                          Case{find<QRadioButton>(obj(w), "RadioButton8"), false, QColor(128, 128, 128)}}) {
        SCOPED_TRACE(c.radio->objectName().toStdString());
        c.radio->click();
        EXPECT_EQ(find<UpDown>(obj(w), "UpDown4")->isEnabled(), c.degree);
        EXPECT_EQ(find<QLabel>(obj(w), "Label17")->palette().color(QPalette::WindowText), c.colour);
        EXPECT_EQ(find<QLabel>(obj(w), "Label19")->palette().color(QPalette::WindowText), c.colour);
    }
    find<QRadioButton>(obj(w), "RadioButton9")->click();
    // A real mouse click is used because the label follows the user's click; one step up takes the
    // degree from 7 to 8.
    QTest::mouseClick(find<UpDown>(obj(w), "UpDown4")->upButton(), Qt::LeftButton);
    EXPECT_EQ(find<QLabel>(obj(w), "Label19")->text(), "8");
}
