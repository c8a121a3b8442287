// The heights file that both tabs of Skorvel write: a header line, then for each
// pixel column that holds the traced colour, from left to right, the height of
// its topmost pixel of that colour counted from the bottom edge (bottom row 1).
// The tracing itself is the toolset's one (core/digitize.h), which the
// command-line tool's digitize uses too.
#pragma once

#include "core/digitize.h"
#include "io/ioerror.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace sketch {

// A file that cannot be read or written; the text is shown to the user as it
// stands. Both tabs write the heights file with the toolset's one text writer,
// io::writeLines (CR LF after every line, plain bytes for ASCII, UTF-8 with a
// byte-order mark otherwise, the old file kept whole when the save fails),
// whose errors are these.
using FileError = io::IoError;

// The image in 32-bit pixels, as the tracing reads them (a copy when it is
// stored otherwise); pixels() views what it holds.
class TracedPixels {
public:
    explicit TracedPixels(const QImage& image);
    // The top-left width x height part (clamped to the image).
    core::PixelView pixels(int width, int height) const;
    core::PixelView pixels() const { return pixels(image_.width(), image_.height()); }

private:
    QImage image_;
};

// For each column x of the image (only its top-left width x height part when the
// sizes are smaller than the image), scans from the top and records height - y
// of the first pixel whose red, green and blue are within tolerance x 4.41 of
// colour's (0: equal exactly; alpha is ignored). Columns without such a pixel
// give nothing.
std::vector<int> traceHeights(const QImage& image, QRgb colour, int width, int height, double tolerance = 0);
std::vector<int> traceHeights(const QImage& image, QRgb colour, double tolerance = 0);

// The header followed by one decimal integer per height.
QStringList heightsFileLines(const QString& header, const std::vector<int>& heights);
// Lines made by the core's tracing, as text.
QStringList toLines(const std::vector<std::string>& lines);

}  // namespace sketch
