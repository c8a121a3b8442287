// What the chart tests do to a chart and read off it: a replot's picture, the
// pixel of a point, the pointer moved, dragged and wheeled over a chart, and a
// long scribbling portrait whose strokes are drawn aside, waited for until
// they are done.
#pragma once

#include "charts/chart.h"
#include "charts/probes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QThread>
#include <QThreadPool>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <numbers>
#include <utility>

namespace chart_test {

// The chart as a replot draws it now.
inline QImage shown(Chart* chart)
{
    chart->replot(QCustomPlot::rpImmediateRefresh);
    return chart->grab().toImage();
}

// The pixel point i of series s is drawn at.
inline QPointF pixelOf(const Chart* chart, const LineSeries* s, int i)
{
    return {chart->xAxis->coordToPixel(s->drawnX(i)), chart->yAxis->coordToPixel(s->drawnY(i))};
}

// The pointer moved over the chart to at, no button held.
inline void hover(Chart* chart, const QPointF& at)
{
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
}

// The pointer moved to to with button held.
inline void drag(Chart* chart, const QPointF& to, Qt::MouseButton button)
{
    QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
}

// The wheel turned by delta (120 a notch) with the pointer at at.
inline void wheel(Chart* chart, const QPointF& at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent e(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart, &e);
}

// A rectangle as "x,y WxH", to compare and print.
inline std::string rectText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// The whole pixel of a point.
inline QPoint point(const QPointF& p)
{
    return p.toPoint();
}

// The workers that stroke long curves aside.
inline QThreadPool* strokeWorkers()
{
    return qApp->findChild<QThreadPool*>(QStringLiteral("strokes"));
}

// Runs the window's events until no stroke of the chart is being drawn aside
// and the workers are idle (at most a few minutes, for the sanitizer build).
inline void untilStroked(Chart* chart)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThreadPool* workers = strokeWorkers();
        if (!chart->strokesPending() && (!workers || workers->activeThreadCount() == 0))
            break;
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

// A curve that scribbles over the plot: nearly every point on a new pixel,
// with lines leaving the view when zoomed.
inline std::pair<double, double> scribble(int i, int n)
{
    const double t = 2.0 * std::numbers::pi * i / n;
    unsigned s = 2654435761u * static_cast<unsigned>(i + 1);
    s ^= s >> 15;
    return {0.9 * std::sin(37 * t) + 0.08 * std::sin(i * 0.9) + (s % 64) * 2e-4,
            0.9 * std::cos(53 * t) * std::sin(3 * t + 0.5) + 0.05 * std::cos(i * 1.3)};
}

struct StrokeChart {
    std::unique_ptr<Chart> chart;
    LineSeries* series = nullptr;
};

// A shown chart of one curve of n points; aside: strokes of 1 kept point or
// more go aside, otherwise none does.
inline StrokeChart strokeChart(int n, bool aside, const QSize& size = QSize(380, 280))
{
    StrokeChart c{std::make_unique<Chart>("Chart"), nullptr};
    c.chart->resize(size);
    c.chart->show();
    c.chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    c.series = c.chart->addSeries("Curve", QColor(0, 0, 96), LineSeries::Order::Insertion);
    probes::setStrokeAsideFrom(c.series, aside ? 1 : std::numeric_limits<int>::max());
    c.series->addPointsFrom(n, [n](int i) { return scribble(i, n); });
    return c;
}

inline QImage grabbed(Chart* chart)
{
    return chart->grab().toImage();
}

// The pixels that differ outside the plot's lower left corner, where the
// drawing text stands.
inline int differingBesideTheNote(const QImage& a, const QImage& b, const QRect& plot)
{
    if (a.size() != b.size())
        return -1;
    const QRect note(plot.left(), plot.bottom() - 40, 200, 41);
    int n = 0;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += !note.contains(c, r) && x.pixel(c, r) != y.pixel(c, r);
    return n;
}

}  // namespace chart_test
