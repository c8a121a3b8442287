// A view's construction saved as an animation file, made offline: the view's
// curves are drawn again, all but the last at once and the last animated, its
// animation stepped by hand from the event loop (no timer runs), and when a
// step brings the next frame's time the charts are drawn as a picture at the
// chosen size (the pictures' own drawing, charts/pictures.h) and handed to
// the encoder, which works on a thread of its own (encoders/pipeline.h).
//
// The frames are spread over the duration: fps x duration of them, frame k
// (from 1) showing the construction as it stands at k / fps seconds, so the
// last frame is the construction ended, the view's picture. The duration is
// the animation's own pace (its steps x the view's ms a step) or a length in
// seconds.
//
// The work goes in slices of the event loop, so the window paints and takes
// its events meanwhile; when the encoder is behind, the slices wait for it
// rather than the window. Whatever ends it (the last frame saved, an abort, a
// failure), the view shows its curves as before, and the file is written
// whole or not at all.
#pragma once

#include "charts/pictures.h"
#include "encoders/encoder.h"
#include "window/Languages.h"
#include "window/View.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class Chart;

namespace encoders {
class Pipeline;
}

namespace animation {

struct Request {
    encoders::Format format = encoders::Format::Gif;
    QString fileName;
    // The charts drawn, stacked as in a picture; none: every chart of the view.
    QList<Chart*> charts;
    // The picture's geometry (pixels: an odd side of a video is made one
    // larger, encoders::frameSize).
    pictures::Geometry geometry;
    int fps = 25;
    // A length in seconds; none: the animation's own pace.
    std::optional<double> seconds;
    // The language of the messages.
    lang::Language language = lang::Language::English;
};

// The most frames one animation is made of (20 minutes at 25 frames a second).
constexpr int kMaxFrames = 30000;

// Frames of an animation of `steps` steps lasting durationS at fps: at least
// one; and the steps drawn when frame k (1 to frames) is taken.
int frameCount(double durationS, int fps);
int stepsAtFrame(int k, int frames, int steps);
// When frame k (0 to frames) ends, in ms from the start.
long long frameEndMs(int k, int fps);

class Export : public QObject {
    Q_OBJECT
public:
    enum class Outcome { NotStarted, Running, Saved, Aborted, Failed };

    // records: the curves the view shows when it is done (its records), the
    // last one animated.
    Export(View& view, QList<CurveRecord> records, Request request, QObject* parent = nullptr);
    ~Export() override;

    // Draws the view's curves up to the last one, starts its animation and
    // the frames. A construction that does not start (its column holds no
    // number: the view said so) fails at once, with no text of its own.
    void start();
    // Stops making frames; nothing is written. The view's animation is run
    // to its end at once.
    void abort();
    // start(), then the event loop until the end (the command line).
    Outcome run();

    Outcome outcome() const { return outcome_; }
    // A failure's text for the user (empty when the view has said it).
    const QString& error() const { return error_; }
    int frames() const { return frames_; }
    int steps() const { return steps_; }
    double durationS() const { return durationS_; }
    int framesDrawn() const { return drawn_; }
    int framesEncoded() const;
    // The longest the window went without its events while frames were made.
    qint64 longestSliceMs() const { return longestSliceMs_; }
    // The size the frames are made at.
    QSize frameSize() const { return geometry_.pixels; }

    // How long one slice of the event loop may make frames.
    static constexpr int kSliceMs = 25;

signals:
    // Frames encoded so far, of frames().
    void progress(int encoded, int frames);
    void finished(Outcome outcome);

private:
    void schedule();
    void slice();
    void encoded();
    void end(Outcome outcome, const QString& error = {});
    void finishAnimation();
    Animation* animation() const;

    QPointer<View> view_;
    QList<CurveRecord> records_;
    Request request_;
    QList<Chart*> charts_;
    pictures::Geometry geometry_;
    std::unique_ptr<encoders::Pipeline> pipeline_;
    Outcome outcome_ = Outcome::NotStarted;
    QString error_;
    int steps_ = 0;
    int frames_ = 0;
    double durationS_ = 0;
    int drawn_ = 0;  // frames drawn and handed over
    std::optional<QImage> pending_;  // drawn, not yet taken by the encoder
    bool waiting_ = false;   // for the encoder to take a frame
    bool scheduled_ = false;
    bool closed_ = false;    // every frame handed over
    qint64 longestSliceMs_ = 0;
};

}  // namespace animation
