// Renders an SVG icon into PNG files of the icon theme's sizes, at build time:
//   quorvex_render_icon ICON.svg OUTPUT-FOLDER SIZE...
// writes OUTPUT-FOLDER/SIZExSIZE/apps/<ICON>.png for each size.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Must exist before arguments() is called and before any text in the icon is drawn.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fputs("usage: quorvex_render_icon ICON.svg OUTPUT-FOLDER SIZE...\n", stderr);
        // Exit code 2 stands for wrong arguments, 1 for a file that cannot be read or written.
        return 2;
    }
    QSvgRenderer renderer(args.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "quorvex_render_icon: cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    // Only the last suffix is dropped, so a.b.svg becomes a.b.png.
    const QString name = QFileInfo(args.at(1)).completeBaseName() + QStringLiteral(".png");
    for (int i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        // A bad size stops the run, but images of the sizes before it are already written.
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "quorvex_render_icon: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would show wherever the icon draws nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        // Finishes the drawing before the image is saved.
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        // mkpath also succeeds when the folder exists.
        if (!QDir().mkpath(folder) || !image.save(folder + QLatin1Char('/') + name, "PNG")) {
            std::fprintf(stderr, "quorvex_render_icon: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
