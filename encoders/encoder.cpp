#include "encoders/encoder.h"

#include <algorithm>

namespace encoders {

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

std::optional<Format> formatOfIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kFormats)))
        return std::nullopt;
    return kFormats[index].format;
}

int cappedFps(Format format, int fps)
{
    return std::clamp(fps, 1, std::min(kMaxFps, rowOf(format).maxFps));
}

QSize frameSize(Format format, const QSize& wanted)
{
    if (!rowOf(format).evenSides)
        return wanted;
    return QSize(wanted.width() + (wanted.width() & 1), wanted.height() + (wanted.height() & 1));
}

}  // namespace encoders
