// Skorvel's plot area and picture zoom: a calibration on ticks well inside
// the axes traces the whole curve in the axes' frame and says which columns
// it left out; a rectangle dragged over the picture is traced instead; a
// picture larger than the window is shown whole (reduced to fit), with
// scroll bars at its natural size, zoomed by the wheel about the pointer,
// and clicks land on the picture's own pixels at every zoom.
#include "sketch/PictureView.h"
#include "sketch/Unit1.h"
#include "sketch/ValueDialog.h"
#include "digitize_pictures.h"
#include "scripted_dialogs.h"
#include "test_support.h"

#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;

namespace {

QImage toImage(const digitize_test::Picture& p)
{
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c)
            image.setPixel(c, r, 0xff000000u | p.pixels[static_cast<std::size_t>(r) * p.width + c]);
    return image;
}

// 3 sin x + 5 on a 0..10 by 0..10 plot, and the pixel of a graph point.
digitize_test::Plot wave(int width = 720, int height = 480)
{
    digitize_test::Plot p;
    p.width = width;
    p.height = height;
    p.right = width - 60;
    p.bottom = height - 60;
    p.yHigh = 10;
    p.f = [](double x) { return 3 * std::sin(x) + 5; };
    return p;
}

class PlotArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sketch::valueDialogHook() = [this](const QString&, const QString&) -> std::optional<QString> {
            if (values.empty())
                return std::nullopt;
            const QString v = values.front();
            values.pop_front();
            return v;
        };
        form.resize(900, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.PageControl1->setCurrentWidget(form.TabSheet2);
        QTest::qWait(10);
    }
    void TearDown() override { sketch::valueDialogHook() = nullptr; }

    void open(const QImage& image)
    {
        const QString file = dir.filePath(QStringLiteral("plot%1.png").arg(opened++));
        ASSERT_TRUE(image.save(file));
        dialogs.answer(file, 1);
        form.ToolButton1->click();
        QTest::qWait(20);
    }
    // The screen pixel of the picture widget over a picture pixel's centre.
    QPoint screenPoint(QPoint pixel) const
    {
        const QPointF c = form.Image1->widgetPoint(pixel);
        return {int(std::floor(c.x())), int(std::floor(c.y()))};
    }
    // A click over a picture pixel, wherever the zoom puts it.
    void clickPixel(QPoint pixel) { QTest::mouseClick(form.Image1, Qt::LeftButton, {}, screenPoint(pixel)); }
    void pickPoint(QPoint pixel, double value)
    {
        values.push_back(QString::number(value));
        clickPixel(pixel);
    }
    // Calibrates on the ticks 2 and 8 of both axes.
    void calibrateOnTicks(const digitize_test::Plot& p)
    {
        form.ToolButton10->click();
        auto at = [](const core::AxisPoint& a) { return QPoint(int(a.column), int(a.row)); };
        pickPoint(at(p.point(p.column(2), p.bottom, 2)), 2);
        pickPoint(at(p.point(p.column(8), p.bottom, 8)), 8);
        pickPoint(at(p.point(p.left, p.row(2), 2)), 2);
        pickPoint(at(p.point(p.left, p.row(8), 8)), 8);
    }
    std::vector<core::GraphPoint> digitize(const QString& name)
    {
        dialogs.answer(dir.filePath(name), 0);
        form.ToolButton3->click();
        form.ToolButton4->click();
        std::vector<core::GraphPoint> points;
        const auto lines = splitLines(readFile(dir.filePath(name + ".tsv").toStdString()));
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto f = splitTabs(lines[i]);
            points.push_back({std::stod(f[0]), std::stod(f[1])});
        }
        return points;
    }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::deque<QString> values;
    int opened = 0;
    TForm1 form;
};

TEST_F(PlotArea, TicksInsideTheAxesTraceTheWholeCurveAndTheLeftOutColumnsAreNamed)
{
    // (Traced within the ticks' span, x came back from 2.0 to 7.6 only, with
    // a gap from 4.47 to 4.95 and the trough and the second peak lost.)
    const digitize_test::Plot p = wave();
    open(toImage(digitize_test::draw(p)));
    form.GraphColor = p.curve;
    form.TrackBar1->setValue(30);
    calibrateOnTicks(p);
    ASSERT_TRUE(form.GraphCalibration.has_value());
    EXPECT_TRUE(form.Label3->text().endsWith("; plot area: the axes' frame found in the picture"))
        << form.Label3->text().toStdString();
    // The frame is outlined over the picture.
    ASSERT_TRUE(form.Image1->area().has_value());
    double left, top, right, bottom;
    form.Image1->area()->bounds(left, top, right, bottom);
    EXPECT_NEAR(left, p.left, 3);
    EXPECT_NEAR(right, p.right, 3);
    EXPECT_NEAR(top, p.top, 3);
    EXPECT_NEAR(bottom, p.bottom, 3);

    const std::vector<core::GraphPoint> points = digitize("ticks");
    ASSERT_GE(points.size(), 590u);
    EXPECT_LT(points.front().x, 0.1);
    EXPECT_GT(points.back().x, 9.9);
    EXPECT_LE(digitize_test::deviation(p, points).y, 1.0);
    double low = 1e9, high = -1e9, gap = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        low = std::min(low, points[i].y);
        high = std::max(high, points[i].y);
        if (i)
            gap = std::max(gap, points[i].x - points[i - 1].x);
    }
    EXPECT_NEAR(low, 2, 0.1);
    EXPECT_NEAR(high, 8, 0.1);
    EXPECT_LT(gap, 2 * p.xPixel());
    EXPECT_EQ(dialogs.messages.last(),
              QString("Ready: %1 of 720 columns traced in the plot area (the axes' frame found in the picture). "
                      "Left out: columns 0\u201361, 661\u2013719 outside the plot area.")
                  .arg(points.size()));
}

TEST_F(PlotArea, ADraggedRectangleIsTracedInsteadAndAClickGoesBack)
{
    const digitize_test::Plot p = wave();
    open(toImage(digitize_test::draw(p)));
    form.GraphColor = p.curve;
    form.TrackBar1->setValue(30);
    calibrateOnTicks(p);
    ASSERT_TRUE(form.ToolButton11->isEnabled());
    form.ToolButton11->click();
    EXPECT_TRUE(form.Image1->markingArea());
    EXPECT_EQ(form.Label3->text(), "Drag a rectangle over the plot area (a click: the axes' frame again)");
    // A drag from (400, 450) up to (200, 30): the rectangle either way round,
    // and no colour is picked by it.
    const QRgb colour = form.GraphColor;
    QTest::mousePress(form.Image1, Qt::LeftButton, {}, QPoint(400, 450));
    QTest::mouseMove(form.Image1, QPoint(300, 200));
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, QPoint(200, 30));
    EXPECT_EQ(form.GraphColor, colour);
    EXPECT_FALSE(form.Image1->markingArea());
    EXPECT_FALSE(form.ToolButton11->isChecked());
    ASSERT_TRUE(form.MarkedArea.has_value());
    EXPECT_EQ(*form.MarkedArea, core::PlotArea::rectangle(200, 30, 400, 450));
    EXPECT_EQ(form.Image1->area(), form.MarkedArea);
    EXPECT_TRUE(form.Label3->text().endsWith("; plot area: the rectangle marked"));
    const std::vector<core::GraphPoint> points = digitize("part");
    EXPECT_EQ(points.size(), 201u);
    EXPECT_NEAR(points.front().x, (200 - p.left) * p.xPixel(), 1e-9);
    EXPECT_TRUE(dialogs.messages.last().startsWith("Ready: 201 of 720 columns traced in the plot area (the rectangle "
                                                   "marked). Left out: columns 0\u2013199, 401\u2013719 outside"))
        << dialogs.messages.last().toStdString();

    // After the trace the picture is cleared with its area; opened again,
    // marked again, a click without a drag goes back to the frame found.
    open(toImage(digitize_test::draw(p)));
    EXPECT_FALSE(form.MarkedArea.has_value());
    calibrateOnTicks(p);
    form.ToolButton11->click();
    QTest::mousePress(form.Image1, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(form.Image1, Qt::LeftButton, {}, QPoint(300, 300));
    ASSERT_TRUE(form.MarkedArea.has_value());
    form.ToolButton11->click();
    QTest::mouseClick(form.Image1, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_FALSE(form.MarkedArea.has_value());
    EXPECT_TRUE(form.Label3->text().endsWith("; plot area: the axes' frame found in the picture"));
}

TEST_F(PlotArea, APictureLargerThanTheWindowIsSeenWholeAndClicksMapToItsPixels)
{
    // 2000 x 1400, larger than the screen: reduced to fit the window, all of
    // it visible, no scroll bar.
    const digitize_test::Plot p = wave(2000, 1400);
    const QImage image = toImage(digitize_test::draw(p));
    open(image);
    const double fit = form.Image1->zoom();
    EXPECT_LT(fit, 0.6);
    EXPECT_TRUE(form.ScrollBox1->fitting());
    const QSize room = form.ScrollBox1->viewport()->size();
    EXPECT_LE(form.Image1->width(), room.width());
    EXPECT_LE(form.Image1->height(), room.height());
    EXPECT_TRUE(form.Image1->width() >= room.width() - 1 || form.Image1->height() >= room.height() - 1);
    EXPECT_EQ(form.ScrollBox1->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(form.ScrollBox1->verticalScrollBar()->maximum(), 0);
    // A click at the reduced size picks the pixel under it: the centre of
    // screen pixel s shows picture pixel (s + 1/2) / zoom.
    for (const QPoint s : {QPoint(10, 10), QPoint(300, 200), QPoint(form.Image1->width() - 2, form.Image1->height() - 2)}) {
        const QPoint pixel(int((s.x() + 0.5) / fit), int((s.y() + 0.5) / fit));
        ASSERT_EQ(form.Image1->pixelAt(QPointF(s) + QPointF(0.5, 0.5)), pixel);
        form.GraphColor = qRgb(1, 2, 3);
        QTest::mouseClick(form.Image1, Qt::LeftButton, {}, s);
        EXPECT_EQ(form.GraphColor, image.pixel(pixel) | 0xff000000u) << s.x() << "," << s.y();
    }

    // The natural size: scroll bars reach every pixel.
    form.ToolButton13->click();
    QTest::qWait(10);
    EXPECT_EQ(form.Image1->zoom(), 1.0);
    EXPECT_FALSE(form.ScrollBox1->fitting());
    EXPECT_EQ(form.Image1->size(), QSize(2000, 1400));
    EXPECT_EQ(form.ScrollBox1->horizontalScrollBar()->maximum(), 2000 - form.ScrollBox1->viewport()->width());
    EXPECT_EQ(form.ScrollBox1->verticalScrollBar()->maximum(), 1400 - form.ScrollBox1->viewport()->height());

    // The wheel zooms about the pointer: the pixel under it stays under it
    // (where the picture reaches beyond the visible part on every side).
    form.ScrollBox1->horizontalScrollBar()->setValue(600);
    form.ScrollBox1->verticalScrollBar()->setValue(400);
    const QPoint pointer(300, 250);  // in the visible part
    auto underPointer = [&] {
        const QPointF widgetPos = QPointF(pointer) + QPointF(form.ScrollBox1->horizontalScrollBar()->value(),
                                                             form.ScrollBox1->verticalScrollBar()->value());
        return widgetPos / form.Image1->zoom();
    };
    const QPointF before = underPointer();
    auto turn = [&](int notches) {
        const QPointF widgetPos = QPointF(pointer) + QPointF(form.ScrollBox1->horizontalScrollBar()->value(),
                                                             form.ScrollBox1->verticalScrollBar()->value());
        QWheelEvent wheel(widgetPos, form.Image1->mapToGlobal(widgetPos), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.Image1, &wheel);
    };
    for (const int notches : {1, 1, 1, -1, 1, 1}) {
        turn(notches);
        const QPointF now = underPointer();
        // (Scroll positions are whole screen pixels: each notch rounds.)
        EXPECT_NEAR(now.x(), before.x(), 2.0 / form.Image1->zoom()) << form.Image1->zoom();
        EXPECT_NEAR(now.y(), before.y(), 2.0 / form.Image1->zoom()) << form.Image1->zoom();
    }
    EXPECT_NEAR(form.Image1->zoom(), std::pow(1.25, 4), 1e-9);
    EXPECT_FALSE(form.ScrollBox1->fitting());
    // "Fit" shows it whole again.
    form.ToolButton12->click();
    EXPECT_EQ(form.Image1->zoom(), fit);
    EXPECT_TRUE(form.ScrollBox1->fitting());
    form.ToolButton13->click();
    turn(4);

    // Calibrated at a zoom above 2, the points are the picture's pixels, and
    // the trace finds the whole curve.
    ASSERT_GT(form.Image1->zoom(), 2.0);
    form.GraphColor = p.curve;
    form.TrackBar1->setValue(30);
    calibrateOnTicks(p);
    ASSERT_TRUE(form.GraphCalibration.has_value());
    const core::AxisPoint x2 = p.point(p.column(8), p.bottom, 8);
    EXPECT_EQ(form.GraphCalibration->x().second.column, x2.column);
    EXPECT_EQ(form.GraphCalibration->x().second.row, x2.row);
    const std::vector<core::GraphPoint> points = digitize("large");
    EXPECT_GE(points.size(), 1850u);
    EXPECT_LE(digitize_test::deviation(p, points).y, 1.0);
}

TEST_F(PlotArea, APlotLargerThanTheWindowButNotTheScreenShowsAtItsNaturalSize)
{
    // Larger than the window at start (an 800 x 500 plot opened clipped),
    // smaller than the screen (the offscreen platform's is 800 x 600): the
    // window grows and the picture shows at its natural size, whole.
    form.resize(671, 460);
    QTest::qWait(10);
    const digitize_test::Plot p = wave(760, 420);
    const QImage image = toImage(digitize_test::draw(p));
    open(image);
    QTest::qWait(10);
    EXPECT_EQ(form.Image1->zoom(), 1.0);
    EXPECT_EQ(form.Image1->size(), QSize(760, 420));
    const QSize room = form.ScrollBox1->viewport()->size();
    EXPECT_GE(room.width(), 760);
    EXPECT_GE(room.height(), 420);
    EXPECT_EQ(form.ScrollBox1->horizontalScrollBar()->maximum(), 0);
    const QPoint corner(759, 419);
    form.GraphColor = qRgb(1, 2, 3);
    clickPixel(corner);
    EXPECT_EQ(form.GraphColor, image.pixel(corner));
}

}  // namespace
