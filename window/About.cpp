#include "window/About.h"

#include "window/Languages.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QtMath>


namespace {

ui::AboutBoxDesign design()
{
    ui::AboutBoxDesign d;
    d.size = QSize(348, 181);
    d.background = QColor(223, 244, 253);
    d.font = QFont("MS Sans Serif", 8);
    d.windowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    d.picture = TAboutBox::picture();
    d.pictureSize = QSize(128, 128);
    d.stretchPicture = true;
    d.productName = QStringLiteral("QUORVEX system");
    d.productNameGeometry = QRect(142, 8, 194, 28);
    d.productNameFont = QFont(QStringLiteral("Verdana"));
    d.productNameFont.setPixelSize(23);

    // The six lines with their design texts from the language table.
    const char* names[] = {"Lab10", "Label2", "Label1", "Label5", "Label3", "Label4"};
    const int tops[] = {42, 62, 81, 100, 119, 138};
    for (int i = 0; i < 6; ++i) {
        QString text;
        for (const lang::Row& row : lang::table())
            if (row.window == lang::Window::About && row.objects.contains(QLatin1String(names[i])))
                text = row.design;
        d.lines.push_back({QLatin1String(names[i]), text, tops[i]});
    }
    d.linesLeft = 150;
    d.lineHeight = 17;
    // A narrow sans serif, as the box is laid out for one; 13-pixel text.
    QFont lineFont = d.font;
    lineFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    lineFont.setPixelSize(13);
    d.lineFont = lineFont;
    d.okPosition = QPoint(35, 148);
    return d;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : ui::AboutBox(design(), parent)
{
    QLabel** lines[] = {&Lab10, &Label2, &Label1, &Label5, &Label3, &Label4};
    for (int i = 0; i < 6; ++i)
        *lines[i] = ui::AboutBox::lines().at(i);
}

QPixmap TAboutBox::picture()
{
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A rounded tile with a light gradient, fixed axes through its middle.
    QLinearGradient back(0, 0, 0, 128);
    back.setColorAt(0, Qt::white);
    back.setColorAt(1, QColor(224, 242, 254));
    p.setPen(QPen(QColor(40, 90, 150), 2));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(3, 3, 122, 122), 16, 16);
    p.setPen(QPen(QColor(150, 170, 190), 1, Qt::DashLine));
    p.drawLine(14, 64, 114, 64);
    p.drawLine(64, 14, 64, 114);

    // A damped oscillation drawn against its own derivative: the spiral of a
    // phase portrait.
    QPainterPath spiral;
    for (int i = 0; i <= 400; ++i) {
        const double t = i / 400.0 * 6 * M_PI;
        const double a = 44 * qExp(-0.12 * t);
        const QPointF pt(64 + a * qCos(t), 64 - a * qSin(t));
        if (i == 0)
            spiral.moveTo(pt);
        else
            spiral.lineTo(pt);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(64, 0, 0), 2.5));
    p.drawPath(spiral);

    // The measured curve it came from, across the tile.
    QPainterPath curve;
    for (int x = 12; x <= 116; ++x) {
        const double t = (x - 12) / 104.0 * 4 * M_PI;
        const QPointF pt(x, 100 - 14 * qExp(-0.15 * t) * qCos(t));
        if (x == 12)
            curve.moveTo(pt);
        else
            curve.lineTo(pt);
    }
    p.setPen(QPen(QColor(0, 120, 200), 2));
    p.drawPath(curve);
    p.end();
    return QPixmap::fromImage(image);
}
