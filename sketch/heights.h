// The heights file that both tabs of Skorvel write: a header line, then for each
// pixel column that holds the traced colour, from left to right, the height of
// its topmost pixel of that colour counted from the bottom edge (bottom row 1).
#pragma once

#include "io/ioerror.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <vector>

namespace sketch {

// A file that cannot be read or written; the text is shown to the user as it
// stands. Both tabs write the heights file with the toolset's one text writer,
// io::writeLines (CR LF after every line, plain bytes for ASCII, UTF-8 with a
// byte-order mark otherwise, the old file kept whole when the save fails),
// whose errors are these.
using FileError = io::IoError;

// For each column x of the image (only its top-left width x height part when the
// sizes are smaller than the image), scans from the top and records height - y
// of the first pixel whose red, green and blue equal colour's exactly (alpha is
// ignored). Columns without such a pixel give nothing.
std::vector<int> traceHeights(const QImage& image, QRgb colour, int width, int height);
std::vector<int> traceHeights(const QImage& image, QRgb colour);

// The header followed by one decimal integer per height.
QStringList heightsFileLines(const QString& header, const std::vector<int>& heights);

}  // namespace sketch
