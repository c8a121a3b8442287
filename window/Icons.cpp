#include "window/Icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace icons {

namespace {

// Renders an icon file of the program's resources (drawn on a 32 x 32 canvas)
// at each size, the first one first.
QIcon render(const QString& file, std::initializer_list<int> sizes)
{
    QSvgRenderer svg(file);
    QIcon icon;
    for (int size : sizes) {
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

// A tool bar picture at 32 x 32, and once more at 16 x 16 for menus.
QIcon toolbar(const char* name)
{
    return render(QStringLiteral(":/icons/toolbar/%1.svg").arg(QLatin1String(name)), {32, 16});
}

}  // namespace

QIcon openData() { return toolbar("openData"); }
QIcon openProject() { return toolbar("openProject"); }
QIcon saveProject() { return toolbar("saveProject"); }
QIcon savePicture() { return toolbar("savePicture"); }
QIcon print() { return toolbar("print"); }
QIcon options() { return toolbar("options"); }
QIcon help() { return toolbar("help"); }

QIcon application()
{
    // The program's icon file, the one the desktop's menu shows, at the menu
    // and tool bar sizes and at the sizes a window manager asks for.
    return render(QStringLiteral(":/icons/example.quorvex.System.svg"), {32, 16, 48, 64, 128, 256});
}

}  // namespace icons
