// An encoder at work on a thread of its own. Frames are handed to it as they
// are drawn, at most a few waiting; when the last is in, the same thread ends
// the file and saves it through the checked atomic writer. The caller never
// waits for the encoder: a full queue says so, and the caller offers the frame
// again later (the window meanwhile runs its events). An abort, a failure of
// the encoder or of the save leaves nothing written.
#pragma once

#include "encoders/encoder.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace encoders {

class Pipeline {
public:
    // Called on the worker thread after each frame is encoded and when the
    // work ends; it must only post a note to the caller's thread.
    using Notify = std::function<void()>;

    // Starts the worker: encoder.begin(size, fps) there, then the frames.
    Pipeline(std::unique_ptr<Encoder> encoder, const QSize& size, int fps, const QString& fileName, int capacity = 4,
             Notify notify = {});
    // Aborts the work if it still runs and waits for the thread.
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // Hands the next frame over; false when capacity frames wait already or
    // the work has ended (see ended()): nothing was taken.
    bool offer(const QImage& frame, int delayMs);
    // No more frames: the worker ends the file and saves it.
    void close();
    // Drops the frames that wait and stops; nothing is written.
    void abort();
    // Blocks until the worker has ended.
    void wait();

    // The worker has ended: saved, failed or aborted.
    bool ended() const;
    bool saved() const;
    // The failure's text for the user; none while it runs, when saved or aborted.
    std::optional<std::string> error() const;
    // Frames encoded so far.
    int encoded() const;

private:
    void run(QSize size, int fps);

    struct Frame {
        QImage image;
        int delayMs;
    };
    std::unique_ptr<Encoder> encoder_;
    QString fileName_;
    int capacity_;
    Notify notify_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  // a frame, the close or an abort for the worker
    std::condition_variable done_;  // the worker has ended
    std::deque<Frame> queue_;
    bool closed_ = false;
    bool aborted_ = false;
    bool ended_ = false;
    bool saved_ = false;
    std::optional<std::string> error_;
    int encoded_ = 0;
    std::thread worker_;
};

}  // namespace encoders
