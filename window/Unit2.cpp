#include "window/Unit2.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>


namespace {

QPainterPath dampedWave(const QRectF& r, double cycles, double damping, double phase = 0)
{
    QPainterPath path;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double y = std::exp(-damping * t) * std::sin(2 * M_PI * cycles * t + phase);
        const QPointF p(r.left() + t * r.width(), r.center().y() - y * r.height() / 2);
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

QPixmap mainPicture()
{
    QPixmap pm(833, 262);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, 262);
    bg.setColorAt(0, QColor(18, 52, 110));
    bg.setColorAt(1, QColor(60, 130, 200));
    p.fillRect(pm.rect(), bg);

    // A phase spiral on the right.
    QPainterPath spiral;
    const QPointF c(690, 175);
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 600.0 * 5 * 2 * M_PI;
        const double r = 78 * std::exp(-0.07 * t);
        const QPointF q(c.x() + r * std::cos(t), c.y() - r * 0.8 * std::sin(t));
        if (i == 0)
            spiral.moveTo(q);
        else
            spiral.lineTo(q);
    }
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawLine(QPointF(590, 175), QPointF(790, 175));
    p.drawLine(QPointF(690, 110), QPointF(690, 252));
    p.setPen(QPen(QColor(255, 200, 80), 2));
    p.drawPath(spiral);

    // Curves along the foot.
    p.setPen(QPen(QColor(255, 90, 70), 2));
    p.drawPath(dampedWave(QRectF(30, 150, 520, 90), 5, 1.5));
    p.setPen(QPen(QColor(120, 230, 140), 1.5));
    p.drawPath(dampedWave(QRectF(30, 150, 520, 90), 5, 1.5, 1.2));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setBold(true);
    title.setPixelSize(50);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(30, 20, 780, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\"QUORVEX\" system"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(16);
    p.setFont(sub);
    p.setPen(QColor(210, 230, 255));
    p.drawText(QRectF(32, 88, 780, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("curves, smoothing and phase portraits of measured time series"));
    return pm;
}

QPixmap slidingPicture()
{
    QPixmap pm(137, 53);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(18, 52, 110), 1));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawRoundedRect(QRectF(1, 6, 135, 41), 8, 8);
    p.setPen(QPen(QColor(220, 0, 0), 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(dampedWave(QRectF(10, 10, 117, 33), 3, 1.2));
    return pm;
}

ui::SplashDesign design()
{
    ui::SplashDesign d;
    d.size = QSize(831, 313);
    d.picture = mainPicture();
    d.pictureGeometry = QRect(0, 0, 833, 262);
    d.background = QColor(224, 242, 254);
    d.centre = ui::SplashDesign::Centre::Screen;
    d.slider = slidingPicture();
    d.sliderStart = QPoint(0, 260);
    d.slideStep = 3;
    d.slideWrap = 800;
    d.tickMilliseconds = 1;
    d.slideMilliseconds = 5000;
    return d;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : ui::Splash(design(), parent) {}
