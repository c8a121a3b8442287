/*
 * Links Qt images and strings to the core tracing: an image becomes a view of raw 32-bit pixels,
 * and results become lines of text.
 */
#include "sketch/heights.h"

#include <algorithm>

namespace sketch {

TracedPixels::TracedPixels(const QImage& image)
    : image_(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                 ? image
                 : image.convertToFormat(QImage::Format_ARGB32))
{
}

core::PixelView TracedPixels::pixels(int width, int height) const
{
    if (image_.isNull())
        return {};
    // The stride is the full row in pixels, so a clipped width still steps correctly to the next
    // row; asking for 500 columns of a 300-pixel-wide image gives 300.
    return {reinterpret_cast<const std::uint32_t*>(image_.constBits()), std::clamp(width, 0, image_.width()),
            std::clamp(height, 0, image_.height()), image_.bytesPerLine() / 4};
}

std::vector<int> traceHeights(const QImage& image, QRgb colour, int width, int height, double tolerance)
{
    // Must stay alive until the tracing returns, because the view points into its pixels.
    const TracedPixels traced(image);
    return core::traceHeights(traced.pixels(width, height), core::ColourMatch(colour & RGB_MASK, tolerance));
}

std::vector<int> traceHeights(const QImage& image, QRgb colour, double tolerance)
{
    return traceHeights(image, colour, image.width(), image.height(), tolerance);
}

QStringList heightsFileLines(const QString& header, const std::vector<int>& heights)
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(heights.size()) + 1);
    lines << header;
    for (int h : heights)
        lines << QString::number(h);
    return lines;
}

QStringList toLines(const std::vector<std::string>& lines)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines)
        out << QString::fromStdString(line);
    return out;
}

}  // namespace sketch
