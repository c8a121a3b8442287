#include "analysis/Unit2.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cmath>

TForm2* Form2 = nullptr;

namespace {

// With damping of zero or more the curve stays inside r, since the sine is scaled to half the
// height about the centre line. For height 90 and damping 1.5 the envelope shrinks from 45 px to
// about 10 px at the right edge.
QPainterPath dampedWave(const QRectF& r, double cycles, double damping, double phase = 0)
{
    QPainterPath path;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double y = std::exp(-damping * t) * std::sin(2 * M_PI * cycles * t + phase);
        // Screen y grows downwards, so the value is subtracted to draw positive values above the
        // centre.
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
        // Five full turns: the angle ends near 31.4, where the radius has decayed from 78 px to
        // about 8.7 px.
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
    // The same wave shifted by 1.2 radians, so the two curves run side by side under one envelope.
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
    // A new pixmap's contents are undefined; clearing it to transparent also lets the background
    // show around the rounded corners.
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

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("Form2");
    setFixedSize(831, 313);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(224, 242, 254));
    setPalette(pal);
    setAutoFillBackground(true);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(0, 0, 833, 262);
    Image1->setPixmap(mainPicture());
    Image2 = new QLabel(this);
    Image2->setObjectName("Image2");
    Image2->setGeometry(0, 260, 137, 53);
    Image2->setPixmap(slidingPicture());
    Image2->setAttribute(Qt::WA_TranslucentBackground);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm2::Timer2Timer);
    Timer1->start();
    Timer2->start();
}

void TForm2::Timer1Timer()
{
    int x = Image2->x() + 3;
    if (x >= 800)
        x = 0;
    Image2->move(x, Image2->y());
}

void TForm2::Timer2Timer()
{
    Timer1->stop();
}
