#include "charts/pictures.h"

#include "charts/chart.h"
#include "io/savefile.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace pictures {

namespace {

void writeBytes(const QString& fileName, const QByteArray& bytes)
{
    try {
        io::saveFile(fileName, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const io::SaveError& e) {
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: ").arg(fileName).toStdString() +
                                 e.reason());
    }
}

QByteArray encodeImage(const QImage& image, const char* format, const QString& fileName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: the picture cannot be encoded")
                                     .arg(fileName)
                                     .toStdString());
    return bytes;
}

// A chart and its place in the picture, in logical pixels.
struct Panel {
    Chart* chart;
    QRect place;
};

// The charts of a view in one picture: one chart over the whole picture, or
// the five graphs stacked in equal bands.
std::vector<Panel> panelsFor(const QList<Chart*>& charts, const QSize& layout)
{
    std::vector<Panel> panels;
    const int n = static_cast<int>(charts.size());
    for (int k = 0; k < n; ++k) {
        const int top = layout.height() * k / n;
        const int bottom = layout.height() * (k + 1) / n;
        panels.push_back({charts[k], QRect(0, top, layout.width(), std::max(1, bottom - top))});
    }
    return panels;
}

void paintPanels(QCPPainter& painter, const std::vector<Panel>& panels, double sx, double sy, bool vector,
                 Detail detail = Detail::Decimated)
{
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.setMode(QCPPainter::pmNoCaching);
    if (vector)
        painter.setMode(QCPPainter::pmVectorized);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(sx, sy);
    for (const Panel& panel : panels) {
        painter.save();
        painter.translate(panel.place.topLeft());
        painter.setClipRect(QRect(QPoint(0, 0), panel.place.size()));
        panel.chart->drawPicture(&painter, panel.place.size(), vector && detail == Detail::Full);
        painter.restore();
    }
}

QImage rasterPicture(const std::vector<Panel>& panels, const Geometry& g)
{
    QImage image(g.pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::runtime_error(QStringLiteral("There is not enough memory for a picture of %1 x %2 pixels.")
                                     .arg(g.pixels.width())
                                     .arg(g.pixels.height())
                                     .toStdString());
    image.fill(Qt::white);
    {
        QCPPainter painter(&image);
        paintPanels(painter, panels, g.scaleX(), g.scaleY(), false);
    }
    image.convertTo(QImage::Format_RGB32);
    const int dotsPerMetre = static_cast<int>(std::lround(g.dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

QByteArray svgPicture(const std::vector<Panel>& panels, const Geometry& g, const QString& title, Detail detail)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Drawn in the layout's units at the screen's resolution, so texts sized
    // in points keep their proportions; the drawing's physical size is that
    // of the pixels at the chosen resolution.
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(g.layout);
    generator.setViewBox(QRect(QPoint(0, 0), g.layout));
    generator.setResolution(kScreenDpi);
    generator.setTitle(title);
    generator.setDescription(QStringLiteral("QUORVEX system"));
    QCPPainter painter;
    if (!painter.begin(&generator))
        throw std::runtime_error("The SVG drawing could not be started.");
    paintPanels(painter, panels, 1.0, 1.0, true, detail);
    painter.end();
    return bytes;
}

QByteArray pdfPicture(const std::vector<Panel>& panels, const Geometry& g, const QString& title, Detail detail)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // As the SVG drawing: the layout's units at the screen's resolution on a
    // page of the picture's physical size.
    QPdfWriter writer(&buffer);
    writer.setResolution(kScreenDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("QUORVEX system"));
    const QSizeF points(g.pixels.width() * 72.0 / g.dpi, g.pixels.height() * 72.0 / g.dpi);
    writer.setPageLayout(QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QCPPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("The PDF document could not be started.");
    const double sx = double(writer.width()) / g.layout.width();
    const double sy = double(writer.height()) / g.layout.height();
    paintPanels(painter, panels, sx, sy, true, detail);
    if (!painter.end())
        throw std::runtime_error("The PDF document could not be finished.");
    return bytes;
}

}  // namespace

const FormatRow& rowOf(Format format)
{
    return kFormats[static_cast<std::size_t>(format)];
}

QString extension(Format format)
{
    return QString::fromLatin1(rowOf(format).extension);
}

std::optional<Format> formatOfName(const QString& fileName)
{
    for (const FormatRow& row : kFormats)
        if (fileName.endsWith(QLatin1Char('.') + QLatin1String(row.extension), Qt::CaseInsensitive))
            return row.format;
    return std::nullopt;
}

std::optional<Format> formatOfFilter(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kFormats)))
        return std::nullopt;
    return kFormats[index].format;
}

Geometry geometryForPixels(const QSize& pixels, int dpi)
{
    Geometry g;
    g.pixels = pixels;
    g.dpi = dpi > 0 ? dpi : kScreenDpi;
    g.layout = QSize(std::max(1, int(std::lround(pixels.width() * double(kScreenDpi) / g.dpi))),
                     std::max(1, int(std::lround(pixels.height() * double(kScreenDpi) / g.dpi))));
    return g;
}

bool validPixels(const QSize& size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxPixels && size.height() <= kMaxPixels;
}

QImage chartsImage(const QList<Chart*>& charts, const Geometry& g)
{
    return rasterPicture(panelsFor(charts, g.layout), g);
}

QByteArray chartsPicture(Format format, const QList<Chart*>& charts, const Geometry& g, const QString& name,
                         const QString& given, Detail detail)
{
    const std::vector<Panel> panels = panelsFor(charts, g.layout);
    const QString title = !given.isEmpty()       ? given
                          : charts.size() == 1 ? charts.front()->objectName()
                                               : QStringLiteral("QUORVEX system");
    switch (format) {
    case Format::Bmp:
    case Format::Png: return encodeImage(rasterPicture(panels, g), rowOf(format).encoder, name);
    case Format::Svg: return svgPicture(panels, g, title, detail);
    case Format::Pdf: return pdfPicture(panels, g, title, detail);
    }
    return {};
}

bool isDrawing(Format format)
{
    return rowOf(format).encoder == nullptr;
}

void writeChartsPicture(const QString& fileName, Format format, const QList<Chart*>& charts, const Geometry& g,
                        const QString& title, Detail detail)
{
    if (!validPixels(g.pixels))
        throw std::runtime_error(QStringLiteral("Cannot write the picture %1: a picture of %2 x %3 pixels cannot be "
                                                "made (each side from 1 to %4)")
                                     .arg(fileName)
                                     .arg(g.pixels.width())
                                     .arg(g.pixels.height())
                                     .arg(kMaxPixels)
                                     .toStdString());
    writeBytes(fileName, chartsPicture(format, charts, g, fileName, title, detail));
}

QSize shownSize(const QList<Chart*>& charts)
{
    QSize size(0, 0);
    for (Chart* c : charts)
        size = QSize(std::max(size.width(), c->width()), size.height() + c->height());
    return size.isEmpty() ? QSize(640, 480) : size;
}

void writeShownBitmap(Chart* chart, const QString& fileName)
{
    const QPixmap shown = chart->picture();
    QImage image(shown.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, shown);
    }
    writeBytes(fileName, encodeImage(image, rowOf(Format::Bmp).encoder, fileName));
}

}  // namespace pictures
