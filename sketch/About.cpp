#include "sketch/About.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

TAboutBox* AboutBox = nullptr;

namespace {

// The box's picture: a red curve sketched over a sheet of graph paper.
QPixmap aboutPicture()
{
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 140, 80), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6, 6, 116, 116), 8, 8);
    p.setPen(QPen(QColor(200, 225, 195), 1));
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
    p.drawEllipse(QPointF(66, 71), 7, 7);
    p.drawLine(QPointF(66, 58), QPointF(66, 84));
    p.drawLine(QPointF(53, 71), QPointF(79, 71));
    return pixmap;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(331, 182);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(209, 254, 197));
    setPalette(pal);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setPixelSize(11);
    setFont(base);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    const QPixmap picture = aboutPicture();
    ProgramIcon->setPixmap(picture);
    ProgramIcon->setGeometry(8, 8, picture.width(), picture.height());

    ProductName = new QLabel(QStringLiteral("Skorvel"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont(QStringLiteral("Verdana"));
    nameFont.setPixelSize(21);
    nameFont.setBold(true);
    ProductName->setFont(nameFont);
    ProductName->setGeometry(142, 15, 175, 25);

    const QString lines[] = {
        QStringLiteral("Idea: QUORVEX team"),
        QStringLiteral("Code: QUORVEX team"),
        QStringLiteral("Digitizing: QUORVEX team"),
        QStringLiteral("Tests: QUORVEX team"),
        QStringLiteral("www.quorvex.example"),
        QStringLiteral("mail@quorvex.example"),
    };
    const int tops[] = {46, 65, 84, 103, 122, 141};
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(lines[i], this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setGeometry(152, tops[i], width() - 152 - 4, 13);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(35, 150, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::OKButtonClick()
{
    accept();
}
