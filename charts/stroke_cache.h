// The pixels of a long curve's last stroke, put back when the same stroke is
// asked for onto the same pixels, and what a stroke depends on besides the
// pixels under it. Both kinds of series keep one (a curve of millions of
// points strokes in seconds; putting its pixels back takes milliseconds).
#pragma once

#include <qcustomplot.h>

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QRect>

namespace charts {

// What a curve's stroke depends on besides the pixels under it.
struct StrokeInputs {
    QCPRange x, y;
    QRect axisRect;
    int count = 0;
    const void* data = nullptr;
    quint64 version = 0;
    QPen pen;
    QBrush brush;
    int hints = 0;
    int antialiased = 0;
    int notAntialiased = 0;
    double dx = 0, dy = 0, opacity = 1;  // the painter's shift and opacity
    int composition = 0;
    bool operator==(const StrokeInputs& o) const;
};

// The inputs of plottable p's stroke of count points held at data (changed
// version times) with painter.
StrokeInputs strokeInputs(const QCPAbstractPlottable& p, const QCPPainter* painter, int count, const void* data,
                          quint64 version);

// What a stroke makes is decided by what it draws and what lies under it, so
// the pixels put back are those stroking again would make. Only on a raster
// device at one device pixel a pixel, with an untransformed painter clipped to
// at most one rectangle, and not for pictures and prints; otherwise the curve
// strokes.
class StrokeCache {
public:
    static constexpr int kFromPoints = 1 << 16;  // shorter curves stroke fast enough

    // True when the pixels were put back; otherwise the caller strokes and
    // then calls made().
    bool reuse(QCPPainter* painter, const StrokeInputs& inputs);
    void made(QCPPainter* painter);
    void drop();

    // The stroke the last reuse() found missing: what it depends on, the
    // device pixels it may change and the pixels under it there.
    bool missing() const { return pending_; }
    const StrokeInputs& inputs() const { return inputs_; }
    QRect rect() const { return rect_; }
    const QImage& before() const { return before_; }
    // The pixels of the device the painter draws on, all of them, as a copy.
    static QImage canvas(const QCPPainter* painter);
    // A stroke made elsewhere: kept as if made here, put back by the next
    // reuse() of the same inputs onto the same pixels.
    void take(const StrokeInputs& inputs, const QRect& rect, const QImage& before, const QImage& after);

    // The device pixels the painter may change, when it draws onto a pixmap
    // or an image at one device pixel a pixel, clipped to at most one
    // rectangle on whole pixels. The painter may be moved by half a pixel
    // (antialiased drawing) but not scaled.
    static bool rasterRect(const QCPPainter* painter, QRect& rect);

private:
    static QImage pixels(const QCPPainter* painter, const QRect& rect);

    StrokeInputs inputs_;
    QRect rect_;
    QImage before_, after_;
    bool pending_ = false;
};

}  // namespace charts
