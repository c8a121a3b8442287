// Reading values off the charts: the units and statistics arithmetic, the
// wheel, pan and reset on a real chart, the readout and the cursors A and B,
// and on the main window the status bar, the views' units, the sampling rate
// of the Options dialog and its stored value.
#include "charts/chart.h"
#include "window/Languages.h"
#include "charts/readout.h"
#include "window/Settings.h"
#include "analysis_options_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using analysis_test::execute;

namespace {

const std::vector<double> kColumn = {2, -4, 1, 3, 0.5};  // the largest absolute value is 4

QPointF pixelOf(const Chart* chart, const LineSeries* s, int i)
{
    return {chart->xAxis->coordToPixel(s->drawnX(i)), chart->yAxis->coordToPixel(s->drawnY(i))};
}

void hover(Chart* chart, const QPointF& at)
{
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
}

void drag(Chart* chart, const QPointF& to, Qt::MouseButton button)
{
    QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
}

void wheel(Chart* chart, const QPointF& at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart, &e);
}

QPoint point(const QPointF& p)
{
    return p.toPoint();
}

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
        const QCPRange xBefore = chart.xAxis->range(), yBefore = chart.yAxis->range();
        wheel(&chart, at, c.delta, c.modifiers);
        EXPECT_EQ(zoomed.count(), 1);
        EXPECT_TRUE(chart.isZoomed());
        const double factor = std::pow(Chart::kWheelFactor, c.delta / 120.0);
        EXPECT_NEAR(chart.xAxis->range().size(), c.x ? xBefore.size() * factor : xBefore.size(), 1e-12);
        EXPECT_NEAR(chart.yAxis->range().size(), c.y ? yBefore.size() * factor : yBefore.size(), 1e-12);
        EXPECT_NEAR(chart.xAxis->coordToPixel(x), at.x(), 1.0);
        EXPECT_NEAR(chart.yAxis->coordToPixel(y), at.y(), 1.0);
    }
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
                                 "B - A=1", "Time B - A, s=1.5", "samples=4", "min=-4", "max=3", "mean=0.5",
                                 "RMS=" + readout::formatValue(std::sqrt(7.5))}));
    QApplication::clipboard()->clear();
    dialog->findChild<QPushButton*>("CopyButton")->click();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Quantity\tValue\nCurve\tu\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("\nmin\t-4\nmax\t3\nmean\t0.5\n")) << copied.toStdString();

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
    EXPECT_EQ(tableRow("mean"), "-0.5");
    s->clear();
    QApplication::processEvents();
    EXPECT_EQ(tableRow("mean"), "");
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

namespace {

class WindowReadout : public AnalysisWindowTest {
protected:
    TForm1* start()
    {
        TForm1* m = makeWindow();
        const QString db = analysis_test::writeDataBase(
            dir, "u.qsdb",
            {{"u", "2", "-4", "1", "3", "0,5"}, {"ramp", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}});
        answerFileDialog(db, 1);
        execute(m->OpenAction);
        EXPECT_TRUE(errors().empty());
        m->resize(1000, 700);
        m->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m));
        return m;
    }

    void showTab(TForm1* m, QWidget* tab, Chart* chart)
    {
        m->PageControl1->setCurrentWidget(tab);
        QCoreApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
    }

    QString readout(TForm1* m) { return find<QLabel>(obj(m), "ReadoutLabel")->text(); }

    void setRate(const QString& text)
    {
        Form4->SamplesPerSecondEdit->setText(text);
        emit Form4->SamplesPerSecondEdit->editingFinished();
    }
};

}  // namespace

TEST_F(WindowReadout, TheGraphViewReadsTheColumnInItsUnitsInTheStatusBar)
{
    TForm1* m = start();
    ASSERT_NE(m->findChild<QStatusBar*>("StatusBar1"), nullptr);
    EXPECT_EQ(m->statusBar(), m->StatusBar1);
    EXPECT_EQ(m->ReadoutLabel->parent(), m->StatusBar1);
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
    g->consGraph->click();
    showTab(m, m->TabSheet2, g->Chart1);
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 1));
    EXPECT_EQ(readout(m), "u: t = 0.5 s, -4");
    EXPECT_EQ(g->Label5->text(), "T= 2 s.");

    // 10 samples per second: the readout at once, the label at the next Construct.
    setRate("10");
    EXPECT_TRUE(errors().empty());
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 3));
    EXPECT_EQ(readout(m), "u: t = 0.3 s, 3");
    execute(m->UndoAction);
    g->consGraph->click();
    EXPECT_EQ(g->Label5->text(), "T= 0 s.");

    // A least-squares curve and its derivative read as the smoothing gave them.
    for (bool derivative : {false, true}) {
        analysis_test::chooseGraph(*m, 1, analysis_test::Smooth::Lsm, derivative, false, 2);
        g->consGraph->click();
        LineSeries* s = g->graphSeries(state(m).GraphIndex - 1);
        const TArray& expected = derivative ? state(m).LsmDerivs : state(m).LsmValues;
        g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
        hover(g->Chart1, pixelOf(g->Chart1, s, 7));
        ASSERT_TRUE(g->Chart1->marked());
        EXPECT_EQ(g->Chart1->marked()->series, s);
        EXPECT_NEAR(g->Chart1->reading(*g->Chart1->marked()).y, expected[7], 1e-12);
        EXPECT_EQ(g->Chart1->reading(*g->Chart1->marked()).time, 0.7);
    }

    // A spline: 50 drawn points per sample.
    setRate("2");
    execute(m->ClearAction);
    analysis_test::chooseGraph(*m, 1, analysis_test::Smooth::Spline);
    g->consGraph->click();
    g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 150));
    ASSERT_TRUE(g->Chart1->marked());
    const int k = g->Chart1->marked()->index;
    EXPECT_NEAR(g->Chart1->reading(*g->Chart1->marked()).y, state(m).SplineValues[static_cast<std::size_t>(k)], 1e-12);
    EXPECT_EQ(g->Chart1->reading(*g->Chart1->marked()).time, k / 100.0);

    // The pop-up menu's "Statistics" is Chart1's.
    ASSERT_NE(m->Statistics1, nullptr);
    m->Statistics1->trigger();
    EXPECT_NE(g->Chart1->statisticsDialog(), nullptr);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(g->Chart1, &leave);
    EXPECT_EQ(readout(m), "");
}

TEST_F(WindowReadout, EachViewReadsInItsOwnUnits)
{
    TForm1* m = start();
    // Five graphs: [min, max] back from -1..1; cursors on each chart.
    auto* f = view<FiveGraphsView>(m);
    for (QComboBox* c : {f->ComboBox5, f->ComboBox6, f->ComboBox7, f->ComboBox8, f->ComboBox9})
        c->setCurrentIndex(0);
    f->RadioButton8->setChecked(true);
    f->Button9->click();
    for (int i = 0; i < 100 && f->animating(); ++i)
        f->Timer4Timer();
    ASSERT_FALSE(f->animating());
    EXPECT_EQ(f->Label20->text(), "T= 2 s.");
    showTab(m, m->TabSheet5, f->Chart6);
    hover(f->Chart6, pixelOf(f->Chart6, f->fiveSeries(2), 1));
    EXPECT_EQ(readout(m), "u: t = 0.5 s, -4");
    hover(f->Chart6, pixelOf(f->Chart6, f->fiveSeries(2), 4));
    EXPECT_EQ(readout(m), "u: t = 2 s, 0.5");
    QTest::mouseClick(f->Chart6, Qt::LeftButton, Qt::ShiftModifier, point(pixelOf(f->Chart6, f->fiveSeries(2), 0)));
    QTest::mouseClick(f->Chart6, Qt::LeftButton, Qt::ControlModifier, point(pixelOf(f->Chart6, f->fiveSeries(2), 4)));
    const std::optional<readout::Span> span = f->Chart6->cursorSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->stats.min, -4);
    EXPECT_EQ(span->stats.max, 3);
    EXPECT_NEAR(span->stats.mean, 0.5, 1e-15);
    EXPECT_NEAR(span->stats.rms, std::sqrt(6.05), 1e-15);
    EXPECT_EQ(span->timeB - span->timeA, 2);
    // The pop-up menu of a five chart gives that chart's statistics.
    emit f->Chart6->customContextMenuRequested(f->Chart6->axisRect()->rect().center());
    ASSERT_TRUE(m->PopupMenu2->isVisible());
    EXPECT_TRUE(m->Statistics2->isVisible());
    m->Statistics2->trigger();
    m->PopupMenu2->hide();
    ASSERT_NE(f->Chart6->statisticsDialog(), nullptr);
    EXPECT_TRUE(f->Chart6->statisticsDialog()->isVisible());
    EXPECT_EQ(f->Chart7->statisticsDialog(), nullptr);

    // The phase portrait: the smoothed value against its derivative.
    auto* p = view<PhaseView>(m);
    p->ComboBox2->setCurrentIndex(1);
    p->RadioButton4->setChecked(true);
    p->UpDown3->setPosition(2);
    p->Button5->click();
    showTab(m, m->TabSheet3, p->Chart2);
    hover(p->Chart2, pixelOf(p->Chart2, p->Series6, 6));
    ASSERT_TRUE(p->Chart2->marked());
    const int k = p->Chart2->marked()->index;
    const readout::Reading r = p->Chart2->reading(*p->Chart2->marked());
    EXPECT_NEAR(r.x, state(m).LsmValues[static_cast<std::size_t>(k)], 1e-12);
    EXPECT_NEAR(r.y, state(m).LsmDerivs[static_cast<std::size_t>(k)], 1e-12);
    EXPECT_EQ(readout(m), "ramp: x = " + readout::formatShort(r.x) + ", y = " + readout::formatShort(r.y));
    // The wheel zoom hides the captions as the rectangle zoom does; Home shows them.
    wheel(p->Chart2, p->Chart2->axisRect()->rect().center(), 240);
    EXPECT_TRUE(p->Label1->isHidden());
    EXPECT_TRUE(p->Label2->isHidden());
    p->Chart2->setFocus();
    QTest::keyClick(p->Chart2, Qt::Key_Home);
    EXPECT_FALSE(p->Label1->isHidden());
    // So does a pan, which moves the axes through the origin away from the
    // captions that stand by them.
    const QPoint middle = p->Chart2->axisRect()->rect().center();
    QTest::mousePress(p->Chart2, Qt::MiddleButton, {}, middle);
    drag(p->Chart2, middle + QPoint(50, 40), Qt::MiddleButton);
    QTest::mouseRelease(p->Chart2, Qt::MiddleButton, {}, middle + QPoint(50, 40));
    EXPECT_TRUE(p->Label1->isHidden());
    EXPECT_TRUE(p->Label2->isHidden());
    QTest::keyClick(p->Chart2, Qt::Key_Home);
    EXPECT_FALSE(p->Label1->isHidden());
    EXPECT_FALSE(p->Label2->isHidden());

    // The pseudo-phase portrait: one column against the other, u against ramp.
    auto* q = view<PseudoPhaseView>(m);
    q->ComboBox3->setCurrentIndex(1);
    q->ComboBox4->setCurrentIndex(0);
    q->RadioButton6->setChecked(true);
    q->UpDown1->setPosition(3);
    q->Button6->click();
    showTab(m, m->TabSheet4, q->Chart3);
    hover(q->Chart3, pixelOf(q->Chart3, q->LineSeries1, 2));
    ASSERT_TRUE(q->Chart3->marked());
    const readout::Reading rq = q->Chart3->reading(*q->Chart3->marked());
    const int kq = q->Chart3->marked()->index;
    // The Y column was read last, so the shared LSM values are its own.
    EXPECT_NEAR(rq.y, state(m).LsmValues[static_cast<std::size_t>(kq)], 1e-12);
    EXPECT_FALSE(q->Chart3->cursorsEnabled());
    emit q->Chart3->customContextMenuRequested(q->Chart3->axisRect()->rect().center());
    EXPECT_FALSE(m->Statistics2->isVisible());
    m->PopupMenu2->hide();
}

TEST_F(WindowReadout, ReadoutWordsFollowTheInterfaceLanguage)
{
    installStore();
    TForm1* m = start();
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
    g->consGraph->click();
    showTab(m, m->TabSheet2, g->Chart1);
    Form4->RadioButton4->click();
    ASSERT_EQ(Form4->Lang, "Rus");
    EXPECT_EQ(Form4->SamplesPerSecondLabel->text(), QString::fromUtf8("Отсчётов в секунду:"));
    EXPECT_EQ(m->Statistics1->text(), QString::fromUtf8("Статистика"));
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 1));
    EXPECT_EQ(readout(m), QString::fromUtf8("u: t = 0.5 с, -4"));
    QTest::mouseClick(g->Chart1, Qt::LeftButton, Qt::ShiftModifier, point(pixelOf(g->Chart1, g->Series1, 1)));
    QTest::mouseClick(g->Chart1, Qt::LeftButton, Qt::ControlModifier, point(pixelOf(g->Chart1, g->Series1, 3)));
    EXPECT_TRUE(readout(m).contains(QString::fromUtf8("мин -4   макс 3   среднее 0   СКЗ"))) << readout(m).toStdString();
    Form4->RadioButton3->click();
    EXPECT_EQ(m->Statistics1->text(), "Statistics");
    EXPECT_EQ(Form4->SamplesPerSecondLabel->text(), "Samples per second:");
    EXPECT_NE(lang::readoutWords(lang::Language::Russian).rms, lang::readoutWords(lang::Language::English).rms);
}

// ============================================================ the sampling rate

TEST_F(WindowReadout, TheOptionsDialogRefusesARateThatIsNotAboveZero)
{
    TForm1* m = start();
    setRate("10");
    EXPECT_EQ(state(m).SamplesPerSecond, 10);
    for (const char* bad : {"0", "-2", "abc", ""}) {
        SCOPED_TRACE(bad);
        messages.clear();
        setRate(bad);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors().front().contains("samples per second must be a number above 0")) << errors().front().toStdString();
        EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "10");
        EXPECT_EQ(Form4->samplesPerSecond(), 10);
        EXPECT_EQ(state(m).SamplesPerSecond, 10);
        EXPECT_EQ(find<Chart>(obj(m), "Chart4")->samplesPerSecond(), 10);
    }
    setRate("0,5");
    EXPECT_EQ(state(m).SamplesPerSecond, 0.5);
    EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "0.5");
}

TEST_F(WindowReadout, TheRateIsStoredAsSamplesPerSecond)
{
    // No store: the default, and nothing is created.
    {
        TForm1* m = start();
        EXPECT_EQ(state(m).SamplesPerSecond, 2);
        setRate("5");
        m->close();
        EXPECT_FALSE(storeExists());
        window.reset();
    }
    // A store without the value: 2, and an unchanged rate is not written, so
    // the file keeps its bytes.
    installStore();
    const std::string installed = storeText();
    {
        TForm1* m = start();
        EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "2");
        EXPECT_EQ(state(m).SamplesPerSecond, 2);
        m->close();
        EXPECT_EQ(storeText(), installed);
        window.reset();
    }
    // Changed: stored as text, read back at the next start.
    {
        TForm1* m = start();
        setRate("12,5");
        m->close();
        EXPECT_EQ(settings::Store::open(storeName())->readString("SamplesPerSecond"), "12.5");
        window.reset();
    }
    {
        TForm1* m = start();
        EXPECT_EQ(state(m).SamplesPerSecond, 12.5);
        EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "12.5");
        EXPECT_EQ(view<GraphView>(m)->Chart1->samplesPerSecond(), 12.5);
        window.reset();
    }
    // A 32-bit number is taken and kept a number.
    {
        auto store = settings::Store::open(storeName());
        store->writeNumber("samplespersecond", 10);
        store->save();
        TForm1* m = start();
        EXPECT_EQ(state(m).SamplesPerSecond, 10);
        m->close();
        EXPECT_EQ(settings::Store::open(storeName())->readNumber("SamplesPerSecond"), 10u);
        window.reset();
    }
}

TEST_F(WindowReadout, AStoredRateThatIsNoRateIsSaidAndTheRestStillApplies)
{
    for (const char* stored : {"abc", "0", "-3", "dword:ffffffff"}) {
        SCOPED_TRACE(stored);
        messages.clear();
        installStore();
        auto store = settings::Store::open(storeName());
        store->writeString("Languages", "Rus");
        store->writeNumber("GraphLegend", 0);
        if (std::string(stored).rfind("dword:", 0) == 0)
            store->writeNumber("SamplesPerSecond", 0xffffffffu);
        else
            store->writeString("SamplesPerSecond", stored);
        store->save();
        TForm1* m = start();
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors().front().contains("\"SamplesPerSecond\"")) << errors().front().toStdString();
        EXPECT_EQ(state(m).SamplesPerSecond, 2);
        // The other options and the language were applied.
        EXPECT_FALSE(Form4->CheckBox2->isChecked());
        EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), lang::russianConstructCaption());
        window.reset();
        QFile::remove(storeName());
    }
}

TEST_F(WindowReadout, TheChartsKeepTheirSizeWhenTheReadoutComesAndGoes)
{
    TForm1* m = start();
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
    g->consGraph->click();
    showTab(m, m->TabSheet2, g->Chart1);
    QCoreApplication::processEvents();
    const QSize before = g->Chart1->size();
    const int bar = m->StatusBar1->height();
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 1));
    ASSERT_FALSE(readout(m).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(m->StatusBar1->height(), bar);
    EXPECT_EQ(g->Chart1->size(), before) << "a picture as on screen would change with the pointer";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(g->Chart1, &leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->Chart1->size(), before);
}
