// The picture control of the "Digiting" tab: shows a picture at its natural size
// from its top-left corner; a press on the picture reports the pixel's position,
// a press on the area beside or below it reports nothing.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace sketch {

class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

signals:
    void pixelPressed(QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
};

}  // namespace sketch
