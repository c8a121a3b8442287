// A long portrait's stroke drawn as coverage. Each segment between the pixels
// of two consecutive points is drawn as a line one pixel wide with
// antialiased edges into a byte a pixel, a pixel keeping the most that any
// segment covers it, and the pen's colour is then put down once through that
// coverage. A pixel is covered as much as the nearest segment covers it,
// however many segments cross it (a polyline stroked segment by segment
// darkens its crossings with every pass), so the segments may be drawn in any
// order, in parts on several threads put together afterwards, a segment
// drawn twice is drawn once, and what a stroke costs is its segments' pixels,
// a few nanoseconds each: 50 million points stroke in a fraction of the
// seconds the library's polyline takes (bench_analysis_scale's Million).
#pragma once

#include "charts/placing.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCPPainter;

namespace portrait {

// How much a stroke covers each pixel of a rectangle of device pixels
// (0 to 255). A segment between the centres of two pixels covers, along its
// longer direction, one pixel or two neighbours across it, shared by their
// distance from the segment; its two ends wholly.
class Coverage {
public:
    explicit Coverage(const QRect& rect);
    QRect rect() const { return rect_; }
    // The segment between the centres of pixels (x0, y0) and (x1, y1), whole
    // numbers of any size: what lies outside the rectangle is left out.
    void line(double x0, double y0, double x1, double y1);
    // Pixel (x, y) wholly.
    void dot(double x, double y);
    // The most of this and other (of the same rectangle) at each pixel.
    void add(const Coverage& other);
    // Looks again for tiles of pixels wholly covered: a segment that lies
    // on such tiles alone changes nothing and is passed over.
    void findCovered();
    // Shares other's record of wholly covered tiles (of the same rectangle):
    // parts of one stroke, whose coverages are added up, pass over what any
    // of them has covered wholly (the sum covers it wholly). The parts may
    // then draw on several threads at once.
    void shareCoveredTiles(const Coverage& other);
    // Draws the segments that end on points from .. to-1 (the one from the
    // point before `from` too), point i at device pixel floor(x0 + ax *
    // keyOf(i)), floor(y0 + ay * valueOf(i)); the points drawn (those not on
    // the pixel of the point before), or -1 when going, asked now and then,
    // said to stop or stopped was set (which it then sets).
    template <class KeyOf, class ValueOf>
    int drawPoints(KeyOf keyOf, ValueOf valueOf, double x0, double ax, double y0, double ay, int from, int to,
                   const std::function<bool()>& going, std::atomic<bool>& stopped);
    // The coverage of pixel (x, y); 0 outside the rectangle.
    int at(int x, int y) const;
    // The colour put down through the coverage: the rectangle's pixels,
    // premultiplied, each the colour at its coverage (times its alpha).
    QImage image(const QColor& colour) const;

private:
    // Two pixels of margin all round: a line's ends may lie on the pixel
    // beside the rectangle, and its second pixel across one further.
    static constexpr int kMargin = 2;
    unsigned char* byte(int bx, int by) { return bytes_.data() + static_cast<std::size_t>(by) * stride_ + bx; }
    void fastLine(int x0, int y0, int x1, int y1);
    void clippedLine(double x0, double y0, double x1, double y1);

    QRect rect_;
    int stride_ = 0, rows_ = 0;
    int ox_ = 0, oy_ = 0;  // the device pixel of byte (0, 0)
    std::vector<unsigned char> bytes_;
    // Tiles of 16 x 16 bytes, 1 when every byte is 255 in any coverage that
    // shares the record.
    static constexpr int kTileBits = 4;
    int tilesX_ = 0, tilesY_ = 0;
    std::shared_ptr<std::vector<std::atomic<unsigned char>>> covered_;
};

// Whether a stroke with this painter and pen can be drawn as coverage: onto
// a pixmap or an image at one device pixel a pixel, by a painter that is
// moved but not scaled and clipped to at most one rectangle, with a solid pen
// of one colour one pixel wide, in no vector picture.
bool coverable(const QCPPainter& painter, const QPen& pen);

// Strokes the points (pixel = origin + scale * coordinate, in the painter's
// coordinates; each point on the device pixel that holds it) as coverage onto
// the painter's device within its clip, with its pen's colour, composition
// and opacity, in `parts` parts (0: by the length and the worker threads, as
// placing does). Returns the points drawn (a point on the pixel of the one
// before it is no new point), or -1 when going, asked now and then by every
// part, said to stop (nothing is drawn then).
int strokeAsCoverage(QCPPainter& painter, const Points& points, const PixelMap& map, int parts,
                     const std::function<bool()>& going = {});

}  // namespace portrait
