// Pictures of charts as files: charts stacked top to bottom in equal bands
// (one chart: the whole picture) drawn as BMP or PNG pixels or as SVG or PDF
// drawings at a given size, and a chart's bitmap as it is shown. The picture
// formats are one table (extension, image writer, the save dialog's filter in
// both interface languages), from which the filters and their indexes follow.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <cstddef>
#include <iterator>
#include <optional>

class Chart;

namespace pictures {

// A new format: an enumerator and its row in kFormats, in the same place.
enum class Format { Bmp, Png, Svg, Pdf };
constexpr Format kLastFormat = Format::Pdf;

struct FormatRow {
    Format format;
    const char* extension;      // without the point
    const char* encoder;        // Qt's image writer; nullptr for a drawing
    const char* filter;         // the save dialog's filter in English
    const char* filterRussian;  // and in Russian (UTF-8)
};

// The formats in the order the save dialog lists them: a filter's index is
// its row. The bitmap filter keeps its English text as it always has in this
// program; the Russian interface says it in Russian as the others.
inline constexpr FormatRow kFormats[] = {
    {Format::Bmp, "bmp", "BMP", "bitmap file(*.bmp)", "Точечный рисунок (*.bmp)"},
    {Format::Png, "png", "PNG", "PNG image (*.png)", "Рисунок PNG (*.png)"},
    {Format::Svg, "svg", nullptr, "SVG drawing (*.svg)", "Рисунок SVG (*.svg)"},
    {Format::Pdf, "pdf", nullptr, "PDF document (*.pdf)", "Документ PDF (*.pdf)"},
};

constexpr bool rowsFollowTheEnum()
{
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
        if (kFormats[i].format != static_cast<Format>(i))
            return false;
    return std::size(kFormats) == static_cast<std::size_t>(kLastFormat) + 1;
}
static_assert(rowsFollowTheEnum(), "kFormats has one row per Format, in the enum's order");

const FormatRow& rowOf(Format format);
// The file extension of a format, without the point ("png").
QString extension(Format format);
// The format of a file name's extension (any case); none for anything else.
std::optional<Format> formatOfName(const QString& fileName);
// The format of the save dialog's filter at index (its row); none outside.
std::optional<Format> formatOfFilter(int index);

// The largest side of a picture in pixels.
constexpr int kMaxPixels = 20000;
// The resolution the screen's pixels stand for.
constexpr int kScreenDpi = 96;

// The size a picture is laid out at (logical pixels, as on screen) and the
// factor from those to the picture's own pixels.
struct Geometry {
    QSize layout;
    QSize pixels;
    int dpi = kScreenDpi;
    double scaleX() const { return layout.width() > 0 ? double(pixels.width()) / layout.width() : 1.0; }
    double scaleY() const { return layout.height() > 0 ? double(pixels.height()) / layout.height() : 1.0; }
};
// pixels drawn for dpi: laid out at the size they make at the screen's
// resolution, so texts and lines keep their size on paper.
Geometry geometryForPixels(const QSize& pixels, int dpi);
// Whether a size in pixels can be made (1 to kMaxPixels on each side).
bool validPixels(const QSize& size);

// What an SVG or PDF picture keeps of a long curve. Decimated: a time
// curve's lowest and highest point (and its first and last) in each pixel
// column of the picture, a portrait's points on pixels with a point on the
// pixel of the one before left out, which draws every pixel as every point
// would at the picture's size and keeps the file small; zoomed into, the
// drawing shows no more. Full: every point at its place, as a path.
// Bitmaps are made of pixels either way.
enum class Detail { Decimated, Full };

// The charts' picture as an image (white under the charts, the geometry's
// resolution), and as a file's bytes in format; name is the file the errors
// speak of, title what an SVG or PDF picture is titled (empty: the chart's
// own name, or the program's for several charts). Both throw
// std::runtime_error when the picture cannot be made.
QImage chartsImage(const QList<Chart*>& charts, const Geometry& g);
QByteArray chartsPicture(Format format, const QList<Chart*>& charts, const Geometry& g, const QString& name,
                         const QString& title = {}, Detail detail = Detail::Decimated);
// One picture file of the charts in format at geometry g; whole or not at all.
void writeChartsPicture(const QString& fileName, Format format, const QList<Chart*>& charts, const Geometry& g,
                        const QString& title = {}, Detail detail = Detail::Decimated);
// Whether a format is drawn as a vector picture (SVG, PDF), where the detail
// of long curves is chosen.
bool isDrawing(Format format);
// The size the charts take on screen, stacked.
QSize shownSize(const QList<Chart*>& charts);

// A chart as shown, at its current size, on white, as a Windows bitmap file.
void writeShownBitmap(Chart* chart, const QString& fileName);

}  // namespace pictures
