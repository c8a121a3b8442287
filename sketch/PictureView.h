// The picture control of the "Digiting" tab: shows a picture at its natural size
// from its top-left corner; a press on the picture reports the pixel's position,
// a press on the area beside or below it reports nothing. Calibration points are
// marked over the picture (the picture itself is not changed).
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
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

signals:
    void pixelPressed(QPoint pos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage image_;
    std::vector<Mark> marks_;
};

}  // namespace sketch
