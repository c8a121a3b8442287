#include "analysis/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <functional>

namespace icons {

namespace {

// Draws a picture on a 32 x 32 canvas, and once more on 16 x 16 for menus.
QIcon draw(const std::function<void(QPainter&)>& paint)
{
    QIcon icon;
    for (int size : {32, 16}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        paint(p);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void folder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(240, 196, 80));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(14, 11);
    back.lineTo(28, 11);
    back.lineTo(28, 26);
    back.lineTo(3, 26);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(252, 220, 120));
    QPainterPath front;
    front.moveTo(3, 26);
    front.lineTo(7, 15);
    front.lineTo(31, 15);
    front.lineTo(28, 26);
    front.closeSubpath();
    p.drawPath(front);
}

void sheet(QPainter& p, const QRectF& r, const QColor& colour)
{
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(colour, 1.5));
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void wave(QPainter& p, const QRectF& r, const QColor& colour, double width)
{
    QPainterPath path;
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        const double x = r.left() + t * r.width();
        const double y = r.center().y() - std::sin(t * 2 * M_PI) * std::exp(-1.2 * t) * r.height() / 2;
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

}  // namespace

QIcon openData()
{
    return draw([](QPainter& p) {
        folder(p);
        p.setPen(QPen(QColor(0, 90, 170), 1));
        p.setBrush(QColor(210, 235, 255));
        p.drawRect(QRectF(14, 2, 14, 10));
        p.drawLine(QPointF(14, 5.5), QPointF(28, 5.5));
        p.drawLine(QPointF(14, 9), QPointF(28, 9));
        p.drawLine(QPointF(19, 2), QPointF(19, 12));
    });
}

QIcon openProject()
{
    return draw([](QPainter& p) {
        folder(p);
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(15, 1, 13, 12));
        wave(p, QRectF(16, 3, 11, 8), QColor(200, 0, 0), 1.5);
    });
}

QIcon saveProject()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(20, 40, 90), 1.2));
        p.setBrush(QColor(50, 90, 170));
        QPainterPath disk;
        disk.moveTo(4, 4);
        disk.lineTo(25, 4);
        disk.lineTo(28, 7);
        disk.lineTo(28, 28);
        disk.lineTo(4, 28);
        disk.closeSubpath();
        p.drawPath(disk);
        p.setBrush(QColor(225, 225, 225));
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(50, 90, 170));
        p.drawRect(QRectF(18, 5.5, 3, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 17, 16, 11));
        wave(p, QRectF(9, 18, 14, 9), QColor(200, 0, 0), 1.5);
    });
}

QIcon savePicture()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(90, 60, 20), 2));
        p.setBrush(QColor(190, 225, 250));
        p.drawRect(QRectF(3, 5, 26, 22));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 210, 40));
        p.drawEllipse(QPointF(22, 11), 3, 3);
        p.setBrush(QColor(60, 150, 60));
        QPainterPath hills;
        hills.moveTo(4, 26);
        hills.lineTo(11, 14);
        hills.lineTo(17, 22);
        hills.lineTo(21, 18);
        hills.lineTo(28, 26);
        hills.closeSubpath();
        p.drawPath(hills);
    });
}

QIcon print()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(6, 19, 20, 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(8, 21, 16, 9));
        wave(p, QRectF(9, 22, 14, 7), QColor(0, 0, 200), 1.2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 170, 0));
        p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
    });
}

QIcon options()
{
    return draw([](QPainter& p) {
        p.translate(16, 16);
        p.setPen(QPen(QColor(60, 60, 70), 1));
        p.setBrush(QColor(150, 155, 170));
        QPainterPath gear;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double a = i * M_PI / teeth;
            const double r = (i % 2 == 0) ? 13.5 : 10;
            const QPointF pt(r * std::cos(a - 0.18), r * std::sin(a - 0.18));
            const QPointF pt2(r * std::cos(a + 0.18), r * std::sin(a + 0.18));
            if (i == 0)
                gear.moveTo(pt);
            else
                gear.lineTo(pt);
            gear.lineTo(pt2);
        }
        gear.closeSubpath();
        gear.addEllipse(QPointF(0, 0), 4.5, 4.5);
        gear.setFillRule(Qt::OddEvenFill);
        p.drawPath(gear);
    });
}

QIcon help()
{
    return draw([](QPainter& p) {
        p.setPen(QPen(QColor(0, 60, 140), 1.2));
        p.setBrush(QColor(40, 120, 220));
        p.drawEllipse(QRectF(2, 2, 28, 28));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QIcon application()
{
    // The program's icon file, the one the desktop's menu shows, at the menu
    // and tool bar sizes and at the sizes a window manager asks for.
    QSvgRenderer svg(QStringLiteral(":/icons/example.quorvex.System.svg"));
    QIcon icon;
    for (int size : {32, 16, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace icons
