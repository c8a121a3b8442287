// The picture control of the "Digiting" tab: shows a picture from its
// top-left corner at a zoom (1: its natural size), inside a scroll area that
// gives it scroll bars when it is larger than the tab. A press on the picture
// reports the pixel under the pointer, whatever the zoom; a press beside or
// below it reports nothing. The wheel zooms about the pointer, keeping the
// pixel under it in place. Calibration points and the plot area are marked
// over the picture (the picture itself is not changed); while an area is
// being marked, a drag draws a rectangle and reports it in pixels.
#pragma once

#include "core/digitize.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace sketch {

class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    // A marked pixel and its label ("x1", "y2", ...).
    struct Mark {
        QPoint pixel;
        QString label;
        bool operator==(const Mark&) const = default;
    };
    void setMarks(const std::vector<Mark>& marks);
    const std::vector<Mark>& marks() const { return marks_; }

    // The plot area outlined over the picture; nothing: no outline.
    void setArea(const std::optional<core::PlotArea>& area);
    const std::optional<core::PlotArea>& area() const { return area_; }

    // Screen pixels per picture pixel. The widget's size follows it.
    static constexpr double kSmallestZoom = 1.0 / 32;
    static constexpr double kLargestZoom = 16.0;
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // The picture pixel under a point of the widget (it may lie outside the
    // picture), and the widget point of a pixel's centre.
    QPoint pixelAt(QPointF widgetPos) const;
    QPointF widgetPoint(QPointF pixel) const;

    // While on, a drag on the picture marks a rectangle (areaMarked) instead
    // of a press reporting a pixel.
    void setMarkingArea(bool on);
    bool markingArea() const { return marking_; }

signals:
    void pixelPressed(QPoint pixel);
    // A rectangle of pixels dragged while marking (both corners included).
    void areaMarked(QRect pixels);
    // A wheel turn asks for the zoom to change by factor about widgetPos.
    void zoomRequested(double factor, QPointF widgetPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPoint clamped(QPoint pixel) const;

    QImage image_;
    std::vector<Mark> marks_;
    std::optional<core::PlotArea> area_;
    double zoom_ = 1.0;
    bool marking_ = false;
    std::optional<QPoint> dragFrom_, dragTo_;
};

// The scroll area round the picture: scroll bars when the picture is larger
// than the tab, zoom to fit (never above the natural size) kept while the
// area is resized, and wheel zoom about the pointer.
class PictureScroller : public QScrollArea {
    Q_OBJECT
public:
    explicit PictureScroller(PictureView* view, QWidget* parent = nullptr);

    PictureView* view() const { return view_; }
    // The zoom that shows the whole picture in the visible part, at most 1.
    double fitZoom() const;
    // Fit: the whole picture, and again whenever the area is resized, until
    // a zoom is chosen.
    void zoomToFit();
    void setZoom(double zoom);
    // Zooms by factor keeping the picture point under widgetPos (of the
    // picture widget) where it is on screen.
    void zoomAbout(double factor, QPointF widgetPos);
    bool fitting() const { return fitting_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PictureView* view_;
    bool fitting_ = false;
};

}  // namespace sketch
