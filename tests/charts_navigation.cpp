// Reading values off a chart: the units and statistics arithmetic, the wheel,
// pan and reset on a real chart, the readout and the cursors A and B with
// their statistics table.
#include "chart_support.h"

#include "charts/chart.h"
#include "charts/readout.h"
#include "core/spline.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace chart_test;

namespace {

const std::vector<double> kColumn = {2, -4, 1, 3, 0.5};  // the largest absolute value is 4

}  // namespace

// ============================================================ the arithmetic

TEST(ReadoutArithmetic, DrawnValuesReadBackInTheColumnsUnits)
{
    // As the views draw: divided by the largest absolute value, or mapped
    // from [min, max] onto [-1, 1].
    const readout::AxisUnits divided = readout::dividedBy(-4);  // a negative scale divides by |scale|
    const readout::AxisUnits mapped = readout::mappedFrom(3, -4);
    for (double v : kColumn) {
        EXPECT_EQ(divided.toUnits(v / 4), v);
        EXPECT_EQ(mapped.toUnits(2 * (v + 4) / 7 - 1), v);
    }
    // A constant column draws 0 both ways and reads back as itself.
    EXPECT_EQ(readout::mappedFrom(3.7, 3.7).toUnits(0), 3.7);
    EXPECT_EQ(readout::dividedBy(0).toUnits(0), 0);
}

TEST(ReadoutArithmetic, TimesAndWholeSecondsFollowTheSamplingRate)
{
    const readout::SeriesUnits samples{{}, {}, 1};
    const readout::SeriesUnits spline{{}, {}, 50};
    EXPECT_EQ(readout::timeOf(1, samples, 2), 0.5);
    EXPECT_EQ(readout::timeOf(3, samples, 10), 0.3);
    EXPECT_EQ(readout::timeOf(100, spline, 2), 1);
    EXPECT_EQ(readout::timeOf(3, readout::SeriesUnits{}, 2), 0);  // a portrait has no time

    struct Case {
        double samples, rate;
        long long seconds;
    } cases[] = {{4, 2, 2}, {5, 2, 2}, {9, 10, 0}, {25, 10, 2}, {3, 0.3, 10}, {6, 0.3, 20}, {7, 0.5, 14},
                 {0, 2, 0}, {5, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(readout::wholeSeconds(c.samples, c.rate), c.seconds) << c.samples << " at " << c.rate;
    // At 2 per second (and 100 spline points per second) exactly the integer
    // division the labels always had.
    for (int i = 0; i < 200000; ++i) {
        ASSERT_EQ(readout::wholeSeconds(i, 2), i / 2) << i;
        ASSERT_EQ(readout::wholeSeconds(i, 100), i / 100) << i;
    }
}

TEST(ReadoutArithmetic, ASamplingRateIsANumberAboveZero)
{
    EXPECT_EQ(readout::parseSamplesPerSecond("2"), 2.0);
    EXPECT_EQ(readout::parseSamplesPerSecond("0,5"), 0.5);
    EXPECT_EQ(readout::parseSamplesPerSecond("0.25"), 0.25);
    EXPECT_EQ(readout::parseSamplesPerSecond("1e3"), 1000.0);
    EXPECT_EQ(readout::parseSamplesPerSecond(" 10 "), 10.0);
    for (const char* bad : {"0", "-1", "-0,5", "", "abc", "2 Hz", "inf", "nan", "1e400", "0x10"})
        EXPECT_FALSE(readout::parseSamplesPerSecond(bad)) << bad;
    EXPECT_EQ(readout::formatSamplesPerSecond(2), "2");
    EXPECT_EQ(readout::formatSamplesPerSecond(0.5), "0.5");
    // The status bar's line is short; the table keeps every digit.
    EXPECT_EQ(readout::formatShort(0.073349356223176), "0.07334936");
    EXPECT_EQ(readout::formatValue(0.073349356223176), "0.073349356223176");
}

TEST(ReadoutArithmetic, StatisticsOfASpanAreExact)
{
    const std::optional<readout::Statistics> s = readout::statistics(kColumn);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 5);
    EXPECT_EQ(s->min, -4);
    EXPECT_EQ(s->max, 3);
    EXPECT_EQ(s->mean, 0.5);
    EXPECT_EQ(s->rms, std::sqrt(30.25 / 5));
    EXPECT_FALSE(readout::statistics({}));
    // A plain sum loses the 1 between the two large values.
    const std::vector<double> cancelling = {1e16, 1, -1e16};
    EXPECT_EQ(readout::statistics(cancelling)->mean, 1.0 / 3);
}

// ============================================================ a real chart

namespace {

class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 400);
        chart.setFixedRanges(0, 1, -1.01, 1.01);
        chart.setCursorsEnabled(true);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.replot();
        plot = chart.axisRect()->rect();
    }

    // The column drawn as the Graph view draws raw values: x = i / (n - 1),
    // y = value / 4.
    LineSeries* drawColumn()
    {
        LineSeries* s = chart.addSeries("s", Qt::red);
        s->setTitle("u");
        for (std::size_t i = 0; i < kColumn.size(); ++i)
            s->addXY(i / 4.0, kColumn[i] / 4);
        s->setUnits({{}, readout::dividedBy(4), 1});
        chart.replot();
        return s;
    }

    Chart chart{"ChartT"};
    QRect plot;
};

}  // namespace

TEST_F(Navigation, TheWheelZoomsAtThePointerKeepingThatPointInPlace)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        int delta;
        bool x, y;  // which axes change
    } cases[] = {{Qt::NoModifier, 120, true, true},    {Qt::NoModifier, -120, true, true},
                 {Qt::NoModifier, 360, true, true},    {Qt::ShiftModifier, 120, true, false},
                 {Qt::ControlModifier, -240, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delta) + " modifiers " + std::to_string(c.modifiers.toInt()));
        chart.undoZoom();
        QSignalSpy zoomed(&chart, &Chart::zoomed);
        const QPointF at(plot.left() + plot.width() * 0.3, plot.top() + plot.height() * 0.7);
        const double x = chart.xAxis->pixelToCoord(at.x()), y = chart.yAxis->pixelToCoord(at.y());
        // The scales, in units a pixel (the plot gives room to wider value
        // labels by the strip they need, the scale unchanged by it).
        auto xScale = [this] { return chart.xAxis->range().size() / chart.axisRect()->width(); };
        auto yScale = [this] { return chart.yAxis->range().size() / chart.axisRect()->height(); };
        const double xBefore = xScale(), yBefore = yScale();
        wheel(&chart, at, c.delta, c.modifiers);
        EXPECT_EQ(zoomed.count(), 1);
        EXPECT_TRUE(chart.isZoomed());
        const double factor = std::pow(Chart::kWheelFactor, c.delta / 120.0);
        EXPECT_NEAR(xScale() / (c.x ? xBefore * factor : xBefore), 1, 1e-12);
        EXPECT_NEAR(yScale() / (c.y ? yBefore * factor : yBefore), 1, 1e-12);
        EXPECT_NEAR(chart.xAxis->coordToPixel(x), at.x(), 1.0);
        EXPECT_NEAR(chart.yAxis->coordToPixel(y), at.y(), 1.0);
    }
}

// The plot keeps its margins while the wheel zooms and the middle button
// pans, though the value axis's tick labels change width: after each notch
// and each drag, laid out and drawn again, what was under the pointer is
// still under it. Only labels grown wider than the margin widen it, the view
// losing as much on its left (every point shown keeps its pixel), so no
// label is cut; Home gives the margins back to the labels.
TEST_F(Navigation, WheelAndPanKeepThePlotsMarginsSoThePointStaysUnderThePointer)
{
    // Every tick label of the value axis fits left of the plot: the margin is
    // at least what a chart laid out afresh at those ranges takes.
    Chart twin("Twin");
    twin.resize(chart.size());
    auto labelsFit = [this, &twin] {
        twin.set3D(chart.is3D());
        twin.xAxis->setRange(chart.xAxis->range());
        twin.yAxis->setRange(chart.yAxis->range());
        twin.replot(QCustomPlot::rpImmediateRefresh);
        return twin.axisRect()->left() <= chart.axisRect()->left();
    };
    for (bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3D" : "flat");
        chart.set3D(threeD);
        chart.undoZoom();
        chart.replot(QCustomPlot::rpImmediateRefresh);
        const QRect home = chart.axisRect()->rect();
        const QPointF at(home.left() + home.width() * 0.3, home.top() + home.height() * 0.7);
        double worst = 0;
        int moved = 0, left = home.left();
        for (int notch = 0; notch < 40; ++notch) {
            const double x = chart.xAxis->pixelToCoord(at.x()), y = chart.yAxis->pixelToCoord(at.y());
            wheel(&chart, at, notch < 30 ? 120 : -120, notch % 3 == 2 ? Qt::ControlModifier : Qt::NoModifier);
            chart.replot(QCustomPlot::rpImmediateRefresh);
            worst = std::max({worst, std::abs(chart.xAxis->coordToPixel(x) - at.x()),
                              std::abs(chart.yAxis->coordToPixel(y) - at.y())});
            const QRect now = chart.axisRect()->rect();
            EXPECT_EQ(now.right(), home.right()) << "notch " << notch;
            EXPECT_EQ(now.top(), home.top()) << "notch " << notch;
            EXPECT_EQ(now.bottom(), home.bottom()) << "notch " << notch;
            EXPECT_GE(now.left(), left) << "notch " << notch;
            moved += now.left() != left;
            left = now.left();
            EXPECT_TRUE(labelsFit()) << "notch " << notch;
        }
        EXPECT_LE(worst, 0.01) << "pixels the point under the pointer moved";
        EXPECT_LE(moved, 6) << "times the plot's left edge moved for wider labels";
        // A middle drag: what was under the pointer where it began is under it
        // where it ended, drawn again.
        const QPoint from = at.toPoint(), to = from + QPoint(57, -83);
        const double x = chart.xAxis->pixelToCoord(from.x()), y = chart.yAxis->pixelToCoord(from.y());
        QTest::mousePress(&chart, Qt::MiddleButton, {}, from);
        for (int k = 1; k <= 4; ++k) {
            drag(&chart, from + (to - from) * k / 4, Qt::MiddleButton);
            chart.replot(QCustomPlot::rpImmediateRefresh);
            EXPECT_TRUE(labelsFit()) << "step " << k;
        }
        QTest::mouseRelease(&chart, Qt::MiddleButton, {}, to);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_NEAR(chart.xAxis->coordToPixel(x), to.x(), 0.01);
        EXPECT_NEAR(chart.yAxis->coordToPixel(y), to.y(), 0.01);
        // Home: the fixed ranges, their labels laid out as before.
        QTest::keyClick(&chart, Qt::Key_Home);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(rectText(chart.axisRect()->rect()), rectText(home));
    }
    chart.set3D(false);
}

TEST_F(Navigation, ZoomStopsAtTheSmallestAndTheLargestRange)
{
    const QPointF at = plot.center();
    for (int i = 0; i < 400; ++i)
        wheel(&chart, at, 120);
    EXPECT_NEAR(chart.xAxis->range().size(), 1 * Chart::kSmallestZoom, 1e-15);
    EXPECT_NEAR(chart.yAxis->range().size(), 2.02 * Chart::kSmallestZoom, 1e-15);
    EXPECT_TRUE(std::isfinite(chart.xAxis->range().lower));
    // The rectangle zoom stops there too.
    chart.zoomToPixels(QRect(at.toPoint(), QSize(5, 5)));
    // (The doubles near 0.5 lie 1.1e-16 apart.)
    EXPECT_NEAR(chart.xAxis->range().size(), 1 * Chart::kSmallestZoom, 1e-15);
    for (int i = 0; i < 800; ++i)
        wheel(&chart, at, -120);
    EXPECT_NEAR(chart.xAxis->range().size(), 1 * Chart::kLargestZoom, 1e-3);
    EXPECT_NEAR(chart.yAxis->range().size(), 2.02 * Chart::kLargestZoom, 1e-3);
}

TEST_F(Navigation, MiddleDragPansByTheDraggedDistance)
{
    for (bool zoomedFirst : {false, true}) {
        SCOPED_TRACE(zoomedFirst ? "zoomed first" : "at the fixed ranges");
        chart.undoZoom();
        if (zoomedFirst)
            wheel(&chart, plot.center(), 360);
        const QPoint from = plot.center() - QPoint(40, 30);
        const QPoint to = from + QPoint(97, -61);
        const double x = chart.xAxis->pixelToCoord(from.x()), y = chart.yAxis->pixelToCoord(from.y());
        QTest::mousePress(&chart, Qt::MiddleButton, {}, from);
        drag(&chart, from + QPoint(30, -20), Qt::MiddleButton);
        drag(&chart, to, Qt::MiddleButton);
        QTest::mouseRelease(&chart, Qt::MiddleButton, {}, to);
        // What was under the pointer where the drag began is under it where it ended.
        EXPECT_NEAR(chart.xAxis->coordToPixel(x), to.x(), 1.0);
        EXPECT_NEAR(chart.yAxis->coordToPixel(y), to.y(), 1.0);
    }
}

TEST_F(Navigation, HomeAndADoubleClickResetToTheFixedRanges)
{
    QSignalSpy undone(&chart, &Chart::undoZoomed);
    wheel(&chart, plot.center() + QPoint(50, 20), 240);
    ASSERT_TRUE(chart.isZoomed());
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_EQ(chart.xAxis->range(), chart.homeX());
    EXPECT_EQ(chart.yAxis->range(), chart.homeY());
    EXPECT_EQ(undone.count(), 1);

    chart.zoomToPixels(QRect(plot.center(), QSize(80, 60)));
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, plot.center());
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_EQ(chart.xAxis->range(), chart.homeX());
    EXPECT_EQ(chart.yAxis->range(), chart.homeY());
    EXPECT_EQ(undone.count(), 2);
}

TEST_F(Navigation, TheReadoutGivesTheNearestPointInUnitsAndMarksIt)
{
    LineSeries* s = drawColumn();
    QSignalSpy said(&chart, &Chart::readoutChanged);
    for (double rate : {2.0, 10.0}) {
        chart.setSamplesPerSecond(rate);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("point " + std::to_string(i) + " at " + std::to_string(rate) + " per second");
            // A little beside the point, inside the plot: the nearest one is read.
            hover(&chart, pixelOf(&chart, s, i) + QPointF(i < 2 ? 3 : -3, -4));
            ASSERT_TRUE(chart.marked());
            EXPECT_EQ(chart.marked()->index, i);
            const readout::Reading r = chart.reading(*chart.marked());
            EXPECT_EQ(r.y, kColumn[static_cast<std::size_t>(i)]);
            EXPECT_EQ(r.time, i / rate);
            EXPECT_EQ(chart.readoutText(), "u: t = " + readout::formatShort(i / rate) + " s, "
                                               + readout::formatShort(kColumn[static_cast<std::size_t>(i)]));
        }
    }
    EXPECT_TRUE(chart.readoutText().contains("t = 0.4 s, 0.5")) << chart.readoutText().toStdString();
    hover(&chart, pixelOf(&chart, s, 1));
    EXPECT_EQ(chart.readoutText(), "u: t = 0.1 s, -4");
    // Outside the plot, and when the pointer leaves: nothing.
    hover(&chart, QPointF(plot.left() - 5, plot.center().y()));
    EXPECT_FALSE(chart.marked());
    EXPECT_EQ(chart.readoutText(), "");
    hover(&chart, pixelOf(&chart, s, 2));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(chart.readoutText(), "");
    ASSERT_FALSE(said.isEmpty());
    EXPECT_EQ(said.last().at(0).toString(), "");
}

TEST_F(Navigation, ACurveOfOnePointAndAnEmptyChartShowNothing)
{
    chart.setSamplesPerSecond(2);
    hover(&chart, plot.center());
    EXPECT_FALSE(chart.marked());
    LineSeries* one = chart.addSeries("one", Qt::red);
    one->addXY(0, 0.5);
    chart.replot();
    hover(&chart, pixelOf(&chart, one, 0));
    EXPECT_FALSE(chart.marked());
    EXPECT_EQ(chart.readoutText(), "");
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::ShiftModifier, plot.center());
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::ControlModifier, plot.center() + QPoint(40, 0));
    EXPECT_TRUE(chart.cursorX(Chart::CursorName::A));
    EXPECT_FALSE(chart.cursorSpan());
    chart.statisticsAction()->trigger();
    ASSERT_NE(chart.statisticsDialog(), nullptr);
    auto* table = chart.statisticsDialog()->findChild<QTableWidget*>("StatisticsTable");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), readout::Words{}.noCursors);
}

TEST_F(Navigation, CursorsGiveTheExactStatisticsOfTheSamplesBetween)
{
    LineSeries* s = drawColumn();
    chart.setSamplesPerSecond(2);
    // Shift+click by sample 1, Ctrl+click by sample 3.
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::ShiftModifier, point(pixelOf(&chart, s, 1) + QPointF(2, -20)));
    QTest::mouseClick(&chart, Qt::LeftButton, Qt::ControlModifier, point(pixelOf(&chart, s, 3) - QPointF(2, 20)));
    EXPECT_FALSE(chart.isZoomed());  // a click with Shift or Ctrl is no rectangle
    std::optional<readout::Span> span = chart.cursorSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->valueA, -4);
    EXPECT_EQ(span->valueB, 3);
    EXPECT_EQ(span->timeA, 0.5);
    EXPECT_EQ(span->timeB, 1.5);
    EXPECT_EQ(span->stats.count, 3);
    EXPECT_EQ(span->stats.min, -4);
    EXPECT_EQ(span->stats.max, 3);
    EXPECT_EQ(span->stats.mean, 0);
    EXPECT_EQ(span->stats.rms, std::sqrt(26.0 / 3));
    EXPECT_TRUE(chart.readoutText().contains("A: -4 (0.5 s)")) << chart.readoutText().toStdString();
    EXPECT_TRUE(chart.readoutText().contains("B - A: 7 (1 s)")) << chart.readoutText().toStdString();
    EXPECT_TRUE(chart.readoutText().contains("min -4   max 3   mean 0")) << chart.readoutText().toStdString();

    // Cursor A dragged by its line to sample 0: the span covers four samples.
    const QPointF lineA(chart.xAxis->coordToPixel(*chart.cursorX(Chart::CursorName::A)), plot.center().y());
    QTest::mousePress(&chart, Qt::LeftButton, {}, point(lineA));
    drag(&chart, pixelOf(&chart, s, 0) + QPointF(1, 0), Qt::LeftButton);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, point(pixelOf(&chart, s, 0) + QPointF(1, 0)));
    EXPECT_FALSE(chart.isZoomed());
    span = chart.cursorSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->stats.count, 4);
    EXPECT_EQ(span->valueA, 2);
    EXPECT_EQ(span->stats.mean, 0.5);
    EXPECT_EQ(span->stats.rms, std::sqrt(30.0 / 4));

    // The same figures as a table to copy.
    chart.statisticsAction()->trigger();
    QDialog* dialog = chart.statisticsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    auto* table = dialog->findChild<QTableWidget*>("StatisticsTable");
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 0)->text() + "=" + table->item(r, 1)->text();
    EXPECT_EQ(rows, (QStringList{"Curve=u", "Time at A, s=0", "Value at A=2", "Time at B, s=1.5", "Value at B=3",
                                 "B - A=1", "Time B - A, s=1.5", "Samples=4", "Min=-4", "Max=3", "Mean=0.5",
                                 "RMS=" + readout::formatValue(std::sqrt(7.5))}));
    // Every quantity begins with a capital, in words of any language.
    for (const QString& row : rows)
        EXPECT_TRUE(row.front().isUpper()) << row.toStdString();
    readout::Words lower;
    lower.count = QString::fromUtf8("отсчётов");
    lower.min = QString::fromUtf8("мин");
    for (const auto& [quantity, value] : readout::spanTable(*span, lower))
        EXPECT_TRUE(quantity.front().isUpper()) << quantity.toStdString();
    QApplication::clipboard()->clear();
    dialog->findChild<QPushButton*>("CopyButton")->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Quantity\tValue\nCurve\tu\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("\nMin\t-4\nMax\t3\nMean\t0.5\n")) << copied.toStdString();

    // Other points in the same curve, as many as before: the span is read again.
    s->clear();
    for (std::size_t i = 0; i < kColumn.size(); ++i)
        s->addXY(i / 4.0, -kColumn[i] / 4);
    span = chart.cursorSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->stats.min, -3);
    EXPECT_EQ(span->stats.max, 4);
    EXPECT_EQ(span->stats.mean, -0.5);
    // The open table follows the curve: the new figures, and once the curve
    // is cleared, no span at all.
    auto tableRow = [table](const QString& quantity) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == quantity)
                return table->item(r, 1)->text();
        return QString();
    };
    QApplication::processEvents();
    EXPECT_EQ(tableRow("Mean"), "-0.5");
    s->clear();
    QApplication::processEvents();
    EXPECT_EQ(tableRow("Mean"), "");
    EXPECT_EQ(table->rowCount(), 1);
    for (std::size_t i = 0; i < kColumn.size(); ++i)
        s->addXY(i / 4.0, kColumn[i] / 4);

    // Escape removes both.
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Escape);
    EXPECT_FALSE(chart.cursorX(Chart::CursorName::A));
    EXPECT_FALSE(chart.cursorX(Chart::CursorName::B));
    EXPECT_FALSE(chart.cursorSpan());
}

// On the spline's curve (50 points per sample, the last of each interval on
// the interval's closing sample) the cursors count and average the column's
// samples between them, not the points drawn between samples.
TEST_F(Navigation, CursorsOnASplineCurveGiveTheStatisticsOfTheSamples)
{
    const TArray y = {1, 5, -2, 4, 0.5, 3, -6, 2, 7, -1, 2.5};
    const core::SplineResult spline = core::spline(y);
    const int n = static_cast<int>(spline.count());
    ASSERT_EQ(n, 50 * 10);
    LineSeries* s = chart.addSeries("s", Qt::red);
    s->setTitle("u");
    s->addPointsFrom(n, [&](int k) { return std::pair{static_cast<double>(k) / n, spline.values[k] / 8}; });
    s->setUnits({{}, readout::dividedBy(8), double(core::kSamplesPerInterval)});
    chart.setSamplesPerSecond(2);
    chart.replot();
    // The samples j = first .. last, as the column holds them.
    auto expected = [&](int first, int last) {
        readout::Accumulator a;
        for (int j = first; j <= last; ++j)
            a.add(y[static_cast<std::size_t>(j)]);
        return *a.result();
    };
    struct Case {
        const char* name;
        int a, b;               // the drawn points the cursors are put on
        int first, last;        // the samples between them (last < first: none)
    } cases[] = {
        {"the whole curve", 0, n - 1, 1, 10},
        {"from a sample to a sample", 49, 199, 1, 4},
        {"B before A", 199, 49, 1, 4},
        {"just past a sample to just before one", 50, 198, 2, 3},
        {"within one interval", 60, 90, 2, 1},
        {"on one sample", 149, 149, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.placeCursor(Chart::CursorName::A, s->x(c.a));
        chart.placeCursor(Chart::CursorName::B, s->x(c.b));
        const std::optional<readout::Span> span = chart.cursorSpan();
        ASSERT_TRUE(span);
        EXPECT_EQ(span->valueA, spline.values[static_cast<std::size_t>(c.a)]);
        EXPECT_EQ(span->valueB, spline.values[static_cast<std::size_t>(c.b)]);
        if (c.last < c.first) {
            EXPECT_EQ(span->stats.count, 0);
            const QString text = readout::spanText(*span, chart.words());
            EXPECT_TRUE(text.endsWith("samples 0")) << text.toStdString();
            EXPECT_EQ(readout::spanTable(*span, chart.words()).constLast(),
                      (QPair<QString, QString>{"Samples", "0"}));
            continue;
        }
        const readout::Statistics want = expected(c.first, c.last);
        EXPECT_EQ(span->stats.count, c.last - c.first + 1);
        EXPECT_EQ(span->stats.min, want.min);
        EXPECT_EQ(span->stats.max, want.max);
        EXPECT_NEAR(span->stats.mean, want.mean, 1e-14);
        EXPECT_NEAR(span->stats.rms, want.rms, 1e-14);
    }
}

TEST_F(Navigation, PortraitsTakeNoCursorsAndKeepTheRectangleZoom)
{
    Chart portrait("ChartP");
    portrait.resize(400, 400);
    portrait.setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    portrait.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&portrait));
    portrait.replot();
    const QRect r = portrait.axisRect()->rect();
    // A long portrait (a spiral of more points than the readout steps over)
    // is read at the point under the pointer, to a pixel.
    LineSeries* spiral = portrait.addSeries("spiral", Qt::red, LineSeries::Order::Insertion);
    constexpr int n = 3000000;
    spiral->addPointsFrom(n, [](int i) {
        const double t = static_cast<double>(i) / n, radius = 1 - 0.9 * t;
        return std::pair{radius * std::cos(12 * M_PI * t), radius * std::sin(12 * M_PI * t)};
    });
    spiral->setUnits({readout::dividedBy(2), readout::dividedBy(3)});
    portrait.replot();
    for (int i : {0, 1234567, 2999999}) {
        SCOPED_TRACE(i);
        const QPointF at = pixelOf(&portrait, spiral, i);
        portrait.readoutAt(at);
        ASSERT_TRUE(portrait.marked());
        EXPECT_LE(QLineF(pixelOf(&portrait, spiral, portrait.marked()->index), at).length(), 1.0);
        const readout::Reading reading = portrait.reading(*portrait.marked());
        EXPECT_FALSE(reading.hasTime);
        EXPECT_NEAR(reading.x, 2 * spiral->drawnX(i), 0.01);
        EXPECT_NEAR(reading.y, 3 * spiral->drawnY(i), 0.01);
    }
    spiral->clear();
    QTest::mouseClick(&portrait, Qt::LeftButton, Qt::ShiftModifier, r.center());
    EXPECT_FALSE(portrait.cursorX(Chart::CursorName::A));
    QSignalSpy zoomed(&portrait, &Chart::zoomed);
    QTest::mousePress(&portrait, Qt::LeftButton, {}, r.center());
    QTest::mouseMove(&portrait, r.center() + QPoint(60, 60));
    QTest::mouseRelease(&portrait, Qt::LeftButton, {}, r.center() + QPoint(60, 60));
    EXPECT_EQ(zoomed.count(), 1);
}

// ============================================================ the main window

