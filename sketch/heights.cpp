#include "sketch/heights.h"

#include <QSaveFile>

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

void writeTextFile(const QStringList& lines, const QString& fileName)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    QByteArray bytes = ascii ? text.toLatin1() : QByteArray("\xEF\xBB\xBF") + text.toUtf8();

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()).toStdString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()).toStdString());
}

}  // namespace sketch
