#include "analysis/About.h"

#include "analysis/Languages.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QtMath>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(348, 181);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(223, 244, 253));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont("MS Sans Serif", 8));

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 128, 128);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(picture());

    ProductName = new QLabel("QUORVEX system", this);
    ProductName->setObjectName("ProductName");
    ProductName->setGeometry(142, 8, 194, 28);
    // Verdana 23 px; where another face stands in for Verdana and is wider, the
    // name takes the largest size that fits its place.
    QFont nameFont("Verdana");
    nameFont.setPixelSize(23);
    while (nameFont.pixelSize() > 12
           && QFontMetrics(nameFont).horizontalAdvance(ProductName->text()) > ProductName->width())
        nameFont.setPixelSize(nameFont.pixelSize() - 1);
    ProductName->setFont(nameFont);

    // The six lines in their order on the box, 13-pixel text; their texts come
    // from the language table.
    QLabel** lines[] = {&Lab10, &Label2, &Label1, &Label5, &Label3, &Label4};
    const char* names[] = {"Lab10", "Label2", "Label1", "Label5", "Label3", "Label4"};
    const int tops[] = {42, 62, 81, 100, 119, 138};
    // A narrow sans serif, as the box is laid out for one.
    QFont lineFont = font();
    lineFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed")});
    lineFont.setPixelSize(13);
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(names[i]);
        label->setGeometry(150, tops[i], 348 - 150 - 4, 17);
        label->setFont(lineFont);
        *lines[i] = label;
    }
    for (const lang::Row& row : lang::table())
        if (row.window == lang::Window::About)
            for (const QString& name : row.objects)
                if (QObject* control = lang::findControl(this, name))
                    lang::setCaption(control, row.design);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(35, 148, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::OKButtonClick()
{
    accept();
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
    // Three turns, the radius shrinking from 44 to about 4.6 pixels. The sine is subtracted
    // because y grows downwards in the image.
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
    // Two periods over 104 pixels: y starts at 86 for x = 12 and settles towards 100.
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
    // Painting has to end before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}
