// A small sunken panel filled with one colour (the "Graph color" swatch). It
// paints the colour itself: a tool bar does not fill its widgets' backgrounds.
#pragma once

#include <QColor>
#include <QFrame>

namespace sketch {

class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = Qt::white;
};

}  // namespace sketch
