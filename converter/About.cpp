/*
 * Fills the shared About box's design with the converter's texts and positions and with a picture
 * painted in code. The constructor passes design() to the base class, and design() calls
 * picture(). Both run before the TAboutBox object is built, so picture() is static and neither
 * uses a member. Positions and font sizes are in pixels and have to be changed together.
 */
#include "converter/About.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>


namespace {

ui::AboutBoxDesign design()
{
    ui::AboutBoxDesign d;
    d.size = QSize(366, 175);
    d.background = QColor(254, 213, 126);
    d.font = QFont(QStringLiteral("MS Sans Serif"));
    d.font.setPixelSize(11);
    // Sized to the picture, which is drawn stretched into that size.
    d.picture = TAboutBox::picture();
    d.stretchPicture = true;
    d.productName = QStringLiteral("\"QUORVEX\"  Converter");
    d.productNameGeometry = QRect(142, 8, 210, 23);
    d.productNameFont = QFont(QStringLiteral("Verdana"));
    d.productNameFont.setPixelSize(19);
    const QString texts[] = {
        QStringLiteral("Idea: QUORVEX team"),
        QStringLiteral("Code: QUORVEX team"),
        QStringLiteral("File formats: QUORVEX team"),
        QStringLiteral("Tests: QUORVEX team"),
        QStringLiteral("www.quorvex.example"),
        QStringLiteral("mail@quorvex.example"),
    };
    const int tops[] = {37, 57, 76, 95, 114, 133};
    // texts and tops are read side by side, so another line needs an entry in both and a higher
    // count here. The first turn gives Label1 at top 37.
    for (int i = 0; i < 6; ++i)
        d.lines.push_back({QStringLiteral("Label%1").arg(i + 1), texts[i], tops[i]});
    d.linesLeft = 150;
    d.okPosition = QPoint(32, 142);
    return d;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : ui::AboutBox(design(), parent) {}

QPixmap TAboutBox::picture()
{
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 70, 10), 2));
    p.setBrush(QColor(255, 240, 205));
    p.drawRoundedRect(QRectF(4, 4, 120, 120), 12, 12);
    // The white body goes first because the head and the rules are painted over it. A sheet with
    // its top at 20 gets rules at 29, 37 and so on to 69, the first along the lower edge of the
    // 8-pixel head.
    auto sheet = [&p](QRectF r, const QColor& head) {
        p.setPen(QPen(QColor(90, 60, 20), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.fillRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, 8), head);
        p.setPen(QPen(QColor(200, 180, 150), 1));
        for (qreal y = r.top() + 9; y < r.bottom(); y += 8)
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        for (qreal x = r.left() + 12; x < r.right(); x += 12)
            p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    };
    sheet(QRectF(14, 20, 40, 56), QColor(250, 190, 90));
    sheet(QRectF(74, 52, 40, 56), QColor(120, 190, 110));
    QPainterPath arrow;
    arrow.moveTo(38, 84);
    arrow.cubicTo(40, 104, 54, 108, 66, 100);
    p.setPen(QPen(QColor(180, 60, 0), 4, Qt::SolidLine, Qt::RoundCap));
    // drawPath would also fill the area under the open curve, so the brush is off here and set
    // again for the solid arrowhead.
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setBrush(QColor(180, 60, 0));
    p.setPen(Qt::NoPen);
    const QPointF head[] = {{72, 96}, {60, 92}, {64, 106}};
    p.drawPolygon(head, 3);
    return pixmap;
}
