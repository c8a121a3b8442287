#include "charts/pictures.h"

#include "charts/chart.h"
#include "charts/drawn_curves.h"
#include "core/parallel.h"
#include "io/savefile.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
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

// The long polylines of the full-detail picture being drawn on this thread.
struct LongCurves {
    QPaintDevice* device = nullptr;
    bool svg = false;
    struct Curve {
        QVector<QPointF> points;
        QColor colour;   // the pen's
        QString marker;  // the stand-in's colour as the SVG writes it
    };
    std::vector<Curve> curves;
};
thread_local LongCurves* longCurves = nullptr;

// Polylines of fewer points are the engine's to write.
constexpr int kLongFrom = 4096;

struct Collecting {
    LongCurves curves;
    Collecting(QPaintDevice* device, bool svg, bool on)
    {
        curves.device = device;
        curves.svg = svg;
        if (on)
            longCurves = &curves;
    }
    ~Collecting() { longCurves = nullptr; }
};

// The stand-in colours: a colour no chart draws with, one for each curve.
QColor markerColour(std::size_t k)
{
    return QColor(0xFE, 0x01 + static_cast<int>(k / 250 % 250), 0x02 + static_cast<int>(k % 250));
}

// The points of a polyline as an SVG writes them: "x,y " each, with two
// decimals, formatted on the worker threads.
std::string svgPoints(const QVector<QPointF>& points)
{
    const std::size_t n = static_cast<std::size_t>(points.size());
    const std::size_t parts = static_cast<std::size_t>(core::workerThreads(n / 65536 + 1));
    std::vector<std::string> texts(parts);
    core::forEachPiece(parts, [&](std::size_t t) {
        const std::size_t from = n * t / parts, to = n * (t + 1) / parts;
        std::string& text = texts[t];
        text.reserve((to - from) * 20);
        char buf[64];
        for (std::size_t i = from; i < to; ++i) {
            char* p = std::to_chars(buf, buf + 30, points[qsizetype(i)].x(), std::chars_format::fixed, 2).ptr;
            *p++ = ',';
            p = std::to_chars(p, p + 30, points[qsizetype(i)].y(), std::chars_format::fixed, 2).ptr;
            *p++ = ' ';
            text.append(buf, static_cast<std::size_t>(p - buf));
        }
    });
    std::string all;
    std::size_t size = 0;
    for (const std::string& t : texts)
        size += t.size();
    all.reserve(size);
    for (const std::string& t : texts)
        all += t;
    return all;
}

// Puts every long curve's points into the SVG in place of its stand-in's,
// and its colour in place of the stand-in's; false when a stand-in is not
// found once and once only (the picture is then drawn again without them).
bool putLongCurves(QByteArray& svg, const LongCurves& curves)
{
    for (const LongCurves::Curve& c : curves.curves) {
        const QByteArray marker = QByteArrayLiteral("stroke=\"") + c.marker.toLatin1() + '"';
        const qsizetype at = svg.indexOf(marker);
        if (at < 0 || svg.indexOf(marker, at + 1) >= 0)
            return false;
        const QByteArray colour = QByteArrayLiteral("stroke=\"") + c.colour.name(QColor::HexRgb).toLatin1() + '"';
        svg.replace(at, marker.size(), colour);
        static const QByteArray kPoints = QByteArrayLiteral("points=\"");
        const qsizetype from = svg.indexOf(kPoints, at);
        const qsizetype to = from < 0 ? -1 : svg.indexOf('"', from + kPoints.size());
        const qsizetype next = svg.indexOf("<g", at + colour.size());
        if (from < 0 || to < 0 || (next >= 0 && next < from))
            return false;
        const std::string points = svgPoints(c.points);
        svg.replace(from + kPoints.size(), to - from - kPoints.size(), QByteArray(points.data(), qsizetype(points.size())));
    }
    return true;
}

}  // namespace

bool drawLongPolyline(QCPPainter* painter, const QPointF* points, int count)
{
    LongCurves* curves = longCurves;
    if (!curves || count < kLongFrom || painter->device() != curves->device)
        return false;
    const QPen pen = painter->pen();
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern)
        return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()))
            return false;  // gaps: the library's polyline breaks there
    if (!curves->svg) {
        // On a grid of 1/8 of a pixel the PDF's numbers are short.
        QVector<QPointF> grid(count);
        for (int i = 0; i < count; ++i)
            grid[i] = QPointF(std::round(points[i].x() * 8) / 8, std::round(points[i].y() * 8) / 8);
        painter->drawPolyline(grid.constData(), count);
        return true;
    }
    // A stand-in of the first and last point in a colour of its own, the
    // pen's alpha kept (the SVG says it apart from the colour).
    LongCurves::Curve c;
    c.points = QVector<QPointF>(points, points + count);
    c.colour = pen.color();
    QColor marker = markerColour(curves->curves.size());
    marker.setAlpha(pen.color().alpha());
    c.marker = marker.name(QColor::HexRgb);
    QPen stand = pen;
    stand.setColor(marker);
    painter->setPen(stand);
    const QPointF ends[2] = {points[0], points[count - 1]};
    painter->drawPolyline(ends, 2);
    painter->setPen(pen);
    curves->curves.push_back(std::move(c));
    return true;
}

namespace {

QByteArray svgPicture(const std::vector<Panel>& panels, const Geometry& g, const QString& title, Detail detail)
{
    // Drawn in the layout's units at the screen's resolution, so texts sized
    // in points keep their proportions; the drawing's physical size is that
    // of the pixels at the chosen resolution. Long curves of a full-detail
    // drawing put in afterwards (charts/drawn_curves.h), or, should that
    // fail, drawn by the engine.
    auto draw = [&](bool longCurvesAside) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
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
        const Collecting collecting(&generator, true, longCurvesAside);
        paintPanels(painter, panels, 1.0, 1.0, true, detail);
        painter.end();
        if (!collecting.curves.curves.empty() && !putLongCurves(bytes, collecting.curves))
            return std::optional<QByteArray>();
        return std::optional<QByteArray>(std::move(bytes));
    };
    if (std::optional<QByteArray> bytes = draw(detail == Detail::Full))
        return *bytes;
    return *draw(false);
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
    const Collecting collecting(&writer, false, detail == Detail::Full);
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
