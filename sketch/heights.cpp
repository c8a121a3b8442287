#include "sketch/heights.h"


#include <algorithm>

namespace sketch {

std::vector<int> traceHeights(const QImage& image, QRgb colour, int width, int height)
{
    std::vector<int> heights;
    if (image.isNull())
        return heights;
    width = std::clamp(width, 0, image.width());
    height = std::clamp(height, 0, image.height());
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    const QRgb wanted = colour & RGB_MASK;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            if ((row[x] & RGB_MASK) == wanted) {
                heights.push_back(height - y);
                break;
            }
        }
    }
    return heights;
}

std::vector<int> traceHeights(const QImage& image, QRgb colour)
{
    return traceHeights(image, colour, image.width(), image.height());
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

}  // namespace sketch
