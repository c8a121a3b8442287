// The chart layer: series order, legend, zoom by dragging, scrolling with the
// middle button, the 3D look and pictures.
#include "charts/chart.h"
#include "picture_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

class ChartLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 400);
        chart.setFixedRanges(0, 1, -1.01, 1.01);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.replot();
    }
    Chart chart{"Chart1"};
};

}  // namespace

TEST_F(ChartLayer, SortedSeriesKeepTimeOrderAndPortraitsKeepInsertionOrder)
{
    LineSeries* sorted = chart.addSeries("s", Qt::red);
    LineSeries* portrait = chart.addSeries("p", Qt::blue, LineSeries::Order::Insertion);
    for (double x : {0.0, 0.5, 1.0, 0.25})
        portrait->addXY(x, x * 2);
    ASSERT_EQ(portrait->count(), 4);
    EXPECT_DOUBLE_EQ(portrait->x(3), 0.25);
    EXPECT_DOUBLE_EQ(portrait->y(3), 0.5);
    sorted->addPoints({0, 0.5}, {1, 2});
    sorted->addY(3);  // at x = number of points so far
    ASSERT_EQ(sorted->count(), 3);
    EXPECT_DOUBLE_EQ(sorted->x(2), 2);
    EXPECT_DOUBLE_EQ(sorted->y(2), 3);
    sorted->clear();
    EXPECT_EQ(sorted->count(), 0);
    sorted->setLineWidth(2);
    EXPECT_EQ(sorted->lineWidth(), 2);
}

TEST_F(ChartLayer, LegendListsTitledSeriesInSeriesOrder)
{
    LineSeries* a = chart.addSeries("a", Qt::red);
    LineSeries* b = chart.addSeries("b", Qt::green);
    LineSeries* c = chart.addSeries("c", Qt::blue);
    chart.setLegendVisible(true);
    EXPECT_EQ(chart.legend->itemCount(), 0);
    c->setTitle("third");
    a->setTitle("first");
    ASSERT_EQ(chart.legend->itemCount(), 2);
    EXPECT_EQ(chart.legend->itemWithPlottable(a->plottable()), chart.legend->item(0));
    EXPECT_EQ(chart.legend->itemWithPlottable(c->plottable()), chart.legend->item(1));
    c->setTitle(" ");
    EXPECT_EQ(chart.legend->itemCount(), 1);
    (void)b;
}

TEST_F(ChartLayer, DraggingARectangleZoomsAndDraggingBackUndoes)
{
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy undone(&chart, &Chart::undoZoomed);
    const QRect plot = chart.axisRect()->rect();
    const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
    const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() / 2);
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_TRUE(chart.isZoomed());
    EXPECT_NEAR(chart.xAxis->range().lower, 0.25, 0.02);
    EXPECT_NEAR(chart.xAxis->range().upper, 0.5, 0.02);
    EXPECT_NEAR(chart.yAxis->range().upper, 0.505, 0.03);
    EXPECT_NEAR(chart.yAxis->range().lower, 0.0, 0.03);

    // Up and to the left: back to the fixed ranges.
    QTest::mousePress(&chart, Qt::LeftButton, {}, to);
    QTest::mouseMove(&chart, from);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, from);
    EXPECT_EQ(undone.count(), 1);
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 1.01);

    // A click is no zoom.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, from);
    EXPECT_EQ(zoomed.count(), 1);
}

TEST_F(ChartLayer, MiddleButtonScrolls)
{
    const QRect plot = chart.axisRect()->rect();
    const QPoint from = plot.center();
    const QPoint to = from + QPoint(plot.width() / 10, 0);
    QTest::mousePress(&chart, Qt::MiddleButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), chart.mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &move);
    QTest::mouseRelease(&chart, Qt::MiddleButton, {}, to);
    // Dragging right moves the view to earlier times.
    EXPECT_NEAR(chart.xAxis->range().lower, -0.1, 0.01);
    EXPECT_NEAR(chart.xAxis->range().upper, 0.9, 0.01);
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, -1.01);
    chart.undoZoom();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0);
}

TEST_F(ChartLayer, ThreeDLookTakesDepthAndSwitchesOff)
{
    const QRect flat = chart.axisRect()->rect();
    chart.set3D(true);
    chart.replot();
    EXPECT_TRUE(chart.is3D());
    EXPECT_EQ(chart.depthPixels(), 30);  // 5 % of 600
    const QRect deep = chart.axisRect()->rect();
    EXPECT_LT(deep.width(), flat.width());
    EXPECT_GE(deep.top(), 30);
    EXPECT_LE(deep.right(), chart.width() - 30);
    chart.set3D(false);
    chart.replot();
    EXPECT_EQ(chart.depthPixels(), 0);
    EXPECT_EQ(chart.axisRect()->rect(), flat);
}

TEST_F(ChartLayer, PictureShowsTheCurve)
{
    LineSeries* s = chart.addSeries("s", Qt::red);
    s->setLineWidth(3);
    s->addPoints({0, 1}, {0, 0});
    QTemporaryDir dir;
    const QString file = dir.filePath("c.bmp");
    ASSERT_TRUE(chart.saveBitmap(file));
    const QImage image(file);
    ASSERT_EQ(image.size(), chart.size());
    // The horizontal line at y = 0 crosses the middle of the plot in red.
    const QRect plot = chart.axisRect()->rect();
    const QPoint mid(plot.center().x(), chart.yAxis->coordToPixel(0));
    const QColor c = image.pixelColor(mid);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 80);
}

// A long time curve (many samples a pixel column: the spline's 50 points per
// sample) looks like the plain stroke of all its points, as thin falling as
// rising, kept with its X or as Y alone: against the library's stroke of every
// point (its thinning off), the pixels that differ by more than a quarter of
// the scale are as few where the curve falls as where it rises.
TEST(LongCurves, LookLikeTheStrokeOfAllTheirPointsRisingAndFalling)
{
    struct Case {
        int n;
        int width;
        double most;  // differing pixels allowed, a part of the reference's inked ones
    } cases[] = {{2'000, 1, 0.005}, {5'000, 1, 0.005}, {20'000, 1, 0.03}, {2'000, 2, 0.005}, {100'000, 2, 0.005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + " points, pen " + std::to_string(c.width));
        const int n = c.n;
        constexpr double periods = 5;
        auto y = [n](int i) { return std::sin(2 * std::numbers::pi * periods * i / (n - 1)); };
        auto withX = [&](int i) { return std::pair{double(i) / (n - 1), y(i)}; };
        Chart reference("Reference"), plain("Plain"), even("Even");
        LineSeries* r = reference.addSeries("r", Qt::red);
        LineSeries* p = plain.addSeries("p", Qt::red);
        LineSeries* e = even.addSeries("e", Qt::red);
        r->addPointsFrom(n, withX);
        p->addPointsFrom(n, withX);
        e->addReady(LineSeries::readyEven(n, n - 1, y));
        qobject_cast<QCPGraph*>(r->plottable())->setAdaptiveSampling(false);
        for (Chart* chart : {&reference, &plain, &even}) {
            chart->resize(903, 500);
            chart->setFixedRanges(0, 1, -1.02, 1.02);
            chart->series(0)->setLineWidth(c.width);
        }
        auto shown = [](Chart& chart) {
            chart.replot(QCustomPlot::rpImmediateRefresh);
            return chart.toPixmap(903, 500).toImage();
        };
        const QImage want = shown(reference);
        for (Chart* chart : {&plain, &even}) {
            SCOPED_TRACE(chart->objectName().toStdString());
            const QImage got = shown(*chart);
            // Pixel columns where the curve rises or falls steeply enough to
            // tell (the turns left out), and what differs in each.
            long differs[2] = {}, inked[2] = {};
            for (int x = 0; x < want.width(); ++x) {
                const double t = reference.xAxis->pixelToCoord(x + 0.5);
                const double slope = std::cos(2 * std::numbers::pi * periods * t);
                if (t < 0 || t > 1 || std::abs(slope) < 0.3)
                    continue;
                const int falling = slope < 0 ? 1 : 0;
                for (int row = 0; row < want.height(); ++row) {
                    differs[falling] += picture_test::differsBy(want.pixelColor(x, row), got.pixelColor(x, row), 64);
                    inked[falling] += picture_test::seriesColour(want.pixelColor(x, row)) == 0;
                }
            }
            ASSERT_GT(inked[0], 2000);
            ASSERT_GT(inked[1], 2000);
            EXPECT_LE(differs[0], c.most * inked[0]) << "rising: " << differs[0] << " of " << inked[0];
            EXPECT_LE(differs[1], c.most * inked[1]) << "falling: " << differs[1] << " of " << inked[1];
        }
        EXPECT_EQ(picture_test::differing(shown(plain), shown(even)), 0);
    }
}
