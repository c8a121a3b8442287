// Pictures of the analysis program's views made without a window on screen:
// a main window is made (offscreen), the file opened as Open or Open project
// does, the view's controls set as a user sets them, its "Construct" run
// without animation, and the view's charts written as a picture. What the
// file holds is therefore drawn exactly as the view draws it, with the stored
// options (3D look, legends, line widths) or their design defaults.
//
// The view, the smoothing and the columns become the records the view
// constructs from, as a project's do.
//
// With animate, the view's construction is written as an animation file
// instead (GIF, WebP, MP4 or WebM, window/AnimationExport.h): its curves but
// the last drawn at once, the last one animated, frame by frame.
#pragma once

#include "window/View.h"
#include "core/smoother_list.h"
#include "io/timebase.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

namespace render {

struct Request {
    QString input;   // a table (any kind Open reads) or a project (.qsp)
    QString output;  // .png, .svg, .pdf or .bmp; with animate .gif, .webp, .mp4 or .webm
    ViewId view = ViewId::Graph;
    // One per curve in the view's slot order (a column's index from 0 or its
    // header). None: the table's first columns; a project rebuilds its own.
    QStringList columns;
    // Any method of the list of smoothers, with its settings (the degree is
    // the least-squares one).
    core::Method method = core::Method::None;
    bool methodGiven = false;
    core::SmootherSettings settings;
    bool degreeGiven = false;
    bool derivative = false;
    QSize size;      // pixels; not valid: the view's size on screen
    int dpi = 0;     // 0: the screen's (96)
    bool fullDetail = false;  // SVG and PDF: every point of long curves
    QString language;  // "eng", "rus", or empty for the stored one
    // An animation of the construction: fps frames a second, for a length
    // in seconds or (none) at the animation's own pace.
    bool animate = false;
    int fps = 25;
    bool fpsGiven = false;
    std::optional<double> seconds;
    // The delay of the delay view, in samples (--tau N).
    std::optional<int> tau;
    // The portraits' time cues (--colour-by-time, --trail N, --fade,
    // --markers): over a project's own when any is given.
    bool colourByTime = false;
    int trail = 0;
    bool fade = false;
    bool markers = false;
    bool timeCuesGiven() const { return colourByTime || trail > 0 || fade || markers; }
    // The axes in units (else as the view or project has them: normalised
    // by default).
    bool units = false;
    // The table's time base; a project's own when none is given.
    io::TimeBaseChoice timeBase;
    bool timeBaseGiven = false;
    // Named by the command line: resolved on the table once it is read
    // (a column's index or header, or "auto"); a rate or a zone as given.
    QString timeColumn;
    QString timeZone;
    // Runs added beside the input for comparison (any kind Open reads), in
    // order: runs 2, 3, ...; the columns then count every run's, the input's
    // first ("NAME: HEADER" names a run's column).
    QStringList runs;
    // Seconds each run's curves are drawn earlier: offsets[0] the input's,
    // offsets[k] run k + 1's; missing ones are 0 (a project's own kept).
    QList<std::optional<double>> offsets;
};

// Why a picture was not made. status 2: the request itself (an option, the
// output's extension, a size); 1: a file that cannot be read or written, a
// column that is not there or holds no number.
class Error : public std::runtime_error {
public:
    Error(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// The checks that need no file (Error with status 2).
void checkRequest(const Request& request);

// Makes the picture; needs the application object. Nothing is written but the
// output, whole or not at all.
void renderPicture(const Request& request);

// The whole command: checks the request, makes the application object (the
// offscreen platform unless QT_QPA_PLATFORM names one) and the picture.
// Returns the exit status; *message says what went wrong when it is not 0.
int run(const Request& request, std::string* message);

}  // namespace render
