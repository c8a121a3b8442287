/*
 * Describes the About box as data and hands it to the shared box: design() fills in sizes, fonts
 * and text lines and takes the picture that aboutPicture() paints in code.
 */
#include "sketch/About.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>


namespace {

// The box's picture: a red curve sketched over a sheet of graph paper.
QPixmap aboutPicture()
{
    QPixmap pixmap(128, 128);
    // A new pixmap has undefined content, so it is cleared before painting; the corners outside
    // the rounded sheet stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 140, 80), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 8, 8);
    p.setPen(QPen(QColor(200, 225, 195), 1));
    // Nine grid lines each way, at 18, 30 and so on up to 114, inside the sheet that spans 6 to
    // 122.
    for (int i = 18; i < 120; i += 12) {
        p.drawLine(QPointF(10, i), QPointF(118, i));
        p.drawLine(QPointF(i, 10), QPointF(i, 118));
    }
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(18, 110), QPointF(18, 16));
    p.drawLine(QPointF(18, 110), QPointF(116, 110));
    QPainterPath curve(QPointF(20, 96));
    curve.cubicTo(QPointF(44, 20), QPointF(66, 118), QPointF(112, 30));
    p.setPen(QPen(QColor(255, 0, 0), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    // The digitizing cross-hair on the curve.
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    // Circle and cross share the centre (66, 71): the radius is 7 and the arms reach 13 each way.
    p.drawEllipse(QPointF(66, 71), 7, 7);
    p.drawLine(QPointF(66, 58), QPointF(66, 84));
    p.drawLine(QPointF(53, 71), QPointF(79, 71));
    return pixmap;
}

ui::AboutBoxDesign design()
{
    ui::AboutBoxDesign d;
    d.size = QSize(331, 182);
    d.background = QColor(209, 254, 197);
    d.font = QFont(QStringLiteral("MS Sans Serif"));
    d.font.setPixelSize(11);
    d.picture = aboutPicture();  // at its own size
    d.productName = QStringLiteral("Skorvel");
    d.productNameGeometry = QRect(142, 15, 175, 25);
    d.productNameFont = QFont(QStringLiteral("Verdana"));
    d.productNameFont.setPixelSize(21);
    d.productNameFont.setBold(true);
    const QString texts[] = {
        QStringLiteral("Idea: QUORVEX team"),
        QStringLiteral("Code: QUORVEX team"),
        QStringLiteral("Digitizing: QUORVEX team"),
        QStringLiteral("Tests: QUORVEX team"),
        QStringLiteral("www.quorvex.example"),
        QStringLiteral("mail@quorvex.example"),
    };
    const int tops[] = {46, 65, 84, 103, 122, 141};
    // Texts and tops are paired by index, so a new line needs an entry in both arrays and a higher
    // bound here.
    for (int i = 0; i < 6; ++i)
        d.lines.push_back({QStringLiteral("Label%1").arg(i + 1), texts[i], tops[i]});
    d.linesLeft = 152;
    d.okPosition = QPoint(35, 150);
    return d;
}

}  // namespace

// The design paints a pixmap, so the application object must exist before a box is created.
TAboutBox::TAboutBox(QWidget* parent) : ui::AboutBox(design(), parent) {}
