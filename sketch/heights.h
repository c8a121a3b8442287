// The heights file that both tabs of Skorvel write: a header line, then for each
// pixel column that holds the traced colour, from left to right, the height of
// its topmost pixel of that colour counted from the bottom edge (bottom row 1).
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace sketch {

// A file that cannot be read or written; the text is shown to the user as it stands.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// For each column x of the image (only its top-left width x height part when the
// sizes are smaller than the image), scans from the top and records height - y
// of the first pixel whose red, green and blue equal colour's exactly (alpha is
// ignored). Columns without such a pixel give nothing.
std::vector<int> traceHeights(const QImage& image, QRgb colour, int width, int height);
std::vector<int> traceHeights(const QImage& image, QRgb colour);

// The header followed by one decimal integer per height.
QStringList heightsFileLines(const QString& header, const std::vector<int>& heights);

// Writes the lines with CR LF after each, the last included, through a temporary
// file renamed over the target, so a failed write leaves an existing file whole.
// ASCII text is written as plain bytes, anything else as UTF-8 with a byte-order
// mark. Throws FileError naming the file.
void writeTextFile(const QStringList& lines, const QString& fileName);

}  // namespace sketch
