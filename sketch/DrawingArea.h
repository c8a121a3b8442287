// The drawing area of the "Drawing" tab. The drawing lives in an image behind
// the widget, so strokes survive a repaint and a change of size: the image grows
// with the area and never shrinks, and the widget shows its top-left part.
// Mouse events are passed on as signals; the window decides what they draw.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

namespace sketch {

class DrawingArea : public QWidget {
    Q_OBJECT
public:
    explicit DrawingArea(QWidget* parent = nullptr);

    void setPenColor(const QColor& color) { penColor_ = color; }
    void setPenWidth(int width) { penWidth_ = width; }
    QColor penColor() const { return penColor_; }
    int penWidth() const { return penWidth_; }

    // The pen's position, as on a canvas: moveTo sets it, lineTo draws from it.
    void moveTo(QPoint p) { penPos_ = p; }
    void lineTo(QPoint p);

    // Fills the whole drawing with the background colour.
    void clear();

    // What the area shows now: the drawing's part of the area's current size.
    QImage visibleImage() const;
    QColor background() const { return background_; }

signals:
    void mousePressed(QPoint pos);
    void mouseMoved(QPoint pos);
    void mouseReleased(QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void growTo(QSize size);

    QImage image_;
    QColor background_ = Qt::white;
    QColor penColor_ = Qt::black;
    int penWidth_ = 1;
    QPoint penPos_;
};

}  // namespace sketch
