#include "sketch/PictureView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sketch {

PictureView::PictureView(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
}

void PictureView::setImage(const QImage& image)
{
    image_ = image;
    dragFrom_.reset();
    dragTo_.reset();
    setZoom(zoom_);
    update();
}

void PictureView::setMarks(const std::vector<Mark>& marks)
{
    marks_ = marks;
    update();
}

void PictureView::setArea(const std::optional<core::PlotArea>& area)
{
    area_ = area;
    update();
}

void PictureView::setZoom(double zoom)
{
    zoom_ = std::clamp(zoom, kSmallestZoom, kLargestZoom);
    const QSize size(std::max(1, static_cast<int>(std::ceil(image_.width() * zoom_ - 1e-9))),
                     std::max(1, static_cast<int>(std::ceil(image_.height() * zoom_ - 1e-9))));
    setFixedSize(size);
    update();
}

QPoint PictureView::pixelAt(QPointF widgetPos) const
{
    return {static_cast<int>(std::floor(widgetPos.x() / zoom_)), static_cast<int>(std::floor(widgetPos.y() / zoom_))};
}

QPointF PictureView::widgetPoint(QPointF pixel) const
{
    return {(pixel.x() + 0.5) * zoom_, (pixel.y() + 0.5) * zoom_};
}

void PictureView::setMarkingArea(bool on)
{
    marking_ = on;
    dragFrom_.reset();
    dragTo_.reset();
    setCursor(on ? Qt::SizeFDiagCursor : Qt::CrossCursor);
    update();
}

QPoint PictureView::clamped(QPoint pixel) const
{
    return {std::clamp(pixel.x(), 0, std::max(0, image_.width() - 1)),
            std::clamp(pixel.y(), 0, std::max(0, image_.height() - 1))};
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Enlarged, each pixel a sharp square (so a pixel can be aimed at);
    // reduced, smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 1.0);
    painter.drawImage(QRectF(0, 0, image_.width() * zoom_, image_.height() * zoom_), image_);
    painter.setRenderHint(QPainter::Antialiasing);
    // The plot area: a dashed outline through the centres of its corner pixels.
    if (area_) {
        double c[4][2];
        area_->corners(c);
        QPolygonF outline;
        for (const auto& p : c)
            outline << widgetPoint(QPointF(p[0], p[1]));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 200), 3));
        painter.drawPolygon(outline);
        QPen dashed(QColor(230, 120, 0), 1.5, Qt::DashLine);
        painter.setPen(dashed);
        painter.drawPolygon(outline);
    }
    if (dragFrom_ && dragTo_) {
        const QPointF a = widgetPoint(*dragFrom_), b = widgetPoint(*dragTo_);
        painter.setPen(QPen(QColor(230, 120, 0), 1.5, Qt::SolidLine));
        painter.setBrush(QColor(230, 120, 0, 40));
        painter.drawRect(QRectF(a, b).normalized());
        painter.setBrush(Qt::NoBrush);
    }
    // Each mark: a cross through the pixel's centre, white under magenta so it
    // shows on dark and light pictures, and its label beside it (the labels of
    // marks on one pixel together).
    std::vector<std::pair<QPoint, QString>> places;
    for (const Mark& m : marks_) {
        auto same = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == m.pixel; });
        if (same == places.end())
            places.emplace_back(m.pixel, m.label);
        else
            same->second += QStringLiteral(", ") + m.label;
    }
    const QFontMetrics metrics(painter.font());
    for (const auto& [pixel, text] : places) {
        const QPointF c = widgetPoint(pixel);
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.0}, {QColor(220, 0, 180), 1.0}}) {
            painter.setPen(QPen(colour, width));
            painter.drawLine(c - QPointF(7, 0), c - QPointF(2, 0));
            painter.drawLine(c + QPointF(2, 0), c + QPointF(7, 0));
            painter.drawLine(c - QPointF(0, 7), c - QPointF(0, 2));
            painter.drawLine(c + QPointF(0, 2), c + QPointF(0, 7));
        }
        const QRectF label(c + QPointF(6, -20), QSizeF(metrics.horizontalAdvance(text) + 6, metrics.height() + 2));
        painter.fillRect(label, QColor(255, 255, 255, 210));
        painter.setPen(QColor(220, 0, 180));
        painter.drawText(label, Qt::AlignCenter, text);
    }
}

// The picture pixel under the screen pixel of a mouse position (its centre).
static QPointF centreOf(const QPointF& position)
{
    return position + QPointF(0.5, 0.5);
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pixel = pixelAt(centreOf(event->position()));
    if (!image_.rect().contains(pixel))
        return;
    if (marking_) {
        dragFrom_ = dragTo_ = pixel;
        update();
        return;
    }
    emit pixelPressed(pixel);
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (!marking_ || !dragFrom_)
        return;
    dragTo_ = clamped(pixelAt(centreOf(event->position())));
    update();
}

void PictureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!marking_ || !dragFrom_)
        return;
    dragTo_ = clamped(pixelAt(centreOf(event->position())));
    const QPoint a = *dragFrom_, b = *dragTo_;
    const QRect pixels(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                       QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    dragFrom_.reset();
    dragTo_.reset();
    update();
    emit areaMarked(pixels);
}

void PictureView::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    emit zoomRequested(std::pow(1.25, steps), event->position());
    event->accept();
}

// ---- The scroll area ----

PictureScroller::PictureScroller(PictureView* view, QWidget* parent) : QScrollArea(parent), view_(view)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(view);
    connect(view, &PictureView::zoomRequested, this, &PictureScroller::zoomAbout);
}

double PictureScroller::fitZoom() const
{
    const QImage& image = view_->image();
    if (image.isNull())
        return 1.0;
    const QSize room = maximumViewportSize();
    const double z = std::min({1.0, double(room.width()) / image.width(), double(room.height()) / image.height()});
    return std::max(PictureView::kSmallestZoom, z);
}

void PictureScroller::zoomToFit()
{
    fitting_ = true;
    view_->setZoom(fitZoom());
}

void PictureScroller::setZoom(double zoom)
{
    fitting_ = false;
    view_->setZoom(zoom);
}

void PictureScroller::zoomAbout(double factor, QPointF widgetPos)
{
    // The picture point under the pointer, and where the pointer is in the
    // visible part.
    const double before = view_->zoom();
    const QPointF picturePoint = widgetPos / before;
    const QPointF onScreen = widgetPos - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    setZoom(before * factor);
    const QPointF after = picturePoint * view_->zoom();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(after.x() - onScreen.x())));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(after.y() - onScreen.y())));
}

void PictureScroller::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (fitting_)
        view_->setZoom(fitZoom());
}

}  // namespace sketch
