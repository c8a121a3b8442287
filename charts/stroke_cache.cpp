#include "charts/stroke_cache.h"

#include <QPixmap>

#include <malloc.h>

namespace charts {

bool StrokeInputs::operator==(const StrokeInputs& o) const
{
    return x == o.x && y == o.y && axisRect == o.axisRect && count == o.count && data == o.data &&
           version == o.version && pen == o.pen && brush == o.brush && hints == o.hints &&
           antialiased == o.antialiased && notAntialiased == o.notAntialiased && dx == o.dx && dy == o.dy &&
           opacity == o.opacity && composition == o.composition;
}

StrokeInputs strokeInputs(const QCPAbstractPlottable& p, const QCPPainter* painter, int count, const void* data,
                          quint64 version)
{
    StrokeInputs in;
    in.x = p.keyAxis()->range();
    in.y = p.valueAxis()->range();
    in.axisRect = p.keyAxis()->axisRect()->rect();
    in.count = count;
    in.data = data;
    in.version = version;
    in.pen = p.pen();
    in.brush = p.brush();
    in.hints = static_cast<int>(painter->renderHints());
    in.antialiased = static_cast<int>(p.parentPlot()->antialiasedElements());
    in.notAntialiased = static_cast<int>(p.parentPlot()->notAntialiasedElements());
    in.dx = painter->worldTransform().dx();
    in.dy = painter->worldTransform().dy();
    in.opacity = painter->opacity();
    in.composition = static_cast<int>(painter->compositionMode());
    return in;
}

bool StrokeCache::reuse(QCPPainter* painter, const StrokeInputs& inputs)
{
    pending_ = false;
    if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized))
        return false;
    QRect rect;
    QImage under;
    if (!rasterRect(painter, rect) || (under = pixels(painter, rect)).isNull()) {
        drop();
        return false;
    }
    if (!after_.isNull() && inputs == inputs_ && rect == rect_ && under == before_) {
        painter->save();
        painter->resetTransform();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(rect.topLeft(), after_);
        painter->restore();
        return true;
    }
    inputs_ = inputs;
    rect_ = rect;
    before_ = std::move(under);
    after_ = QImage();
    pending_ = true;
    return false;
}

void StrokeCache::made(QCPPainter* painter)
{
    if (!pending_)
        return;
    pending_ = false;
    after_ = pixels(painter, rect_);
    if (after_.isNull())
        drop();
}

void StrokeCache::drop()
{
    const bool held = !before_.isNull() || !after_.isNull();
    before_ = QImage();
    after_ = QImage();
    pending_ = false;
    if (held)
        malloc_trim(0);  // the pictures' memory goes back to the system with the curve's
}

bool StrokeCache::rasterRect(const QCPPainter* painter, QRect& rect)
{
    QPaintDevice* device = painter->device();
    if (!device || device->devicePixelRatioF() != 1.0 || painter->worldTransform().type() > QTransform::TxTranslate)
        return false;
    if (!dynamic_cast<QPixmap*>(device) && !dynamic_cast<QImage*>(device))
        return false;
    const QRect whole(0, 0, device->width(), device->height());
    if (painter->hasClipping()) {
        if (painter->clipRegion().rectCount() != 1)
            return false;
        const QRectF r = painter->worldTransform().mapRect(painter->clipBoundingRect());
        rect = r.toRect();
        if (QRectF(rect) != r)
            return false;  // not on whole pixels
        rect &= whole;
    } else {
        rect = whole;
    }
    return !rect.isEmpty();
}

QImage StrokeCache::pixels(const QCPPainter* painter, const QRect& rect)
{
    QPaintDevice* device = painter->device();
    if (auto* image = dynamic_cast<QImage*>(device))
        return image->copy(rect);
    if (auto* pixmap = dynamic_cast<QPixmap*>(device))
        return pixmap->toImage().copy(rect);  // a copy also while the painter works on it
    return {};
}

QImage StrokeCache::canvas(const QCPPainter* painter)
{
    QPaintDevice* device = painter->device();
    if (auto* image = dynamic_cast<QImage*>(device))
        return image->copy();
    if (auto* pixmap = dynamic_cast<QPixmap*>(device))
        return pixmap->toImage();  // a copy while the painter works on it
    return {};
}

void StrokeCache::take(const StrokeInputs& inputs, const QRect& rect, const QImage& before, const QImage& after)
{
    inputs_ = inputs;
    rect_ = rect;
    before_ = before;
    after_ = after;
    pending_ = false;
}

}  // namespace charts
