/*
 * Describes the converter's splash to the shared splash class and paints its picture in code. The
 * constructor passes design() to the base class before the TForm2 object is built, which is why
 * picture() is static.
 */
#include "converter/Unit2.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

ui::SplashDesign design()
{
    ui::SplashDesign d;
    d.size = QSize(837, 269);
    d.picture = TForm2::picture();
    // The picture keeps its full size in a slightly smaller window, so its last two columns and
    // its last row fall outside and are not seen.
    d.pictureGeometry = QRect(0, 0, 839, 270);
    d.centre = ui::SplashDesign::Centre::WorkArea;
    d.stillMilliseconds = kSplashMilliseconds;
    return d;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : ui::Splash(design(), parent) {}

QPixmap TForm2::picture()
{
    QPixmap pixmap(839, 270);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 839, 270);
    back.setColorAt(0, QColor(254, 213, 126));
    back.setColorAt(1, QColor(232, 150, 40));
    // The gradient covers the whole pixmap, which starts with undefined contents, so no separate
    // fill is needed.
    p.fillRect(pixmap.rect(), back);
    p.setPen(QPen(QColor(120, 70, 10), 3));
    p.setBrush(Qt::NoBrush);
    // Half of the 3-pixel pen lies outside the rectangle, so the frame reaches from 0 to 837
    // across and from 0 to 269 down, which is exactly the visible part.
    p.drawRect(QRectF(1.5, 1.5, 834, 266));

    // A table turning into a workbook sheet.
    auto drawSheet = [&p](QRectF r, const QColor& head) {
        p.setPen(QPen(QColor(90, 60, 20), 2));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.fillRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, 22), head);
        p.setPen(QPen(QColor(200, 180, 150), 1));
        // For a sheet from 60 to 210 the rules fall at 83, 105 and so on to 193; the first closes
        // the 22-pixel head.
        for (qreal y = r.top() + 23; y < r.bottom(); y += 22)
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        for (qreal x = r.left() + 40; x < r.right(); x += 40)
            p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    };
    drawSheet(QRectF(40, 60, 160, 150), QColor(250, 190, 90));
    drawSheet(QRectF(330, 60, 160, 150), QColor(120, 190, 110));
    QPainterPath arrow;
    // The arrow fills the gap between the sheets, which runs from 200 to 330. Its tip is at height
    // 135, the middle of both.
    arrow.moveTo(222, 120);
    arrow.lineTo(280, 120);
    arrow.lineTo(280, 100);
    arrow.lineTo(312, 135);
    arrow.lineTo(280, 170);
    arrow.lineTo(280, 150);
    arrow.lineTo(222, 150);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(90, 60, 20), 2));
    p.setBrush(QColor(255, 245, 220));
    p.drawPath(arrow);

    QFont title(QStringLiteral("Verdana"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(80, 40, 0));
    p.drawText(QRectF(520, 60, 300, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QUORVEX"));
    title.setPixelSize(40);
    title.setBold(false);
    // The painter keeps its own copy of the font, so the changed title has to be set again.
    p.setFont(title);
    p.drawText(QRectF(520, 130, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Converter"));
    QFont small(QStringLiteral("Verdana"));
    small.setPixelSize(14);
    p.setFont(small);
    p.drawText(QRectF(520, 200, 300, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Workbooks, text files and data bases"));
    return pixmap;
}
