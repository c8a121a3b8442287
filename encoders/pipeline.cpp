#include "encoders/pipeline.h"

#include <exception>
#include <new>

namespace encoders {

Pipeline::Pipeline(std::unique_ptr<Encoder> encoder, const QSize& size, int fps, const QString& fileName, int capacity,
                   Notify notify)
    : encoder_(std::move(encoder)), fileName_(fileName), capacity_(std::max(1, capacity)), notify_(std::move(notify))
{
    worker_ = std::thread([this, size, fps] { run(size, fps); });
}

Pipeline::~Pipeline()
{
    abort();
    if (worker_.joinable())
        worker_.join();
}

bool Pipeline::offer(const QImage& frame, int delayMs)
{
    {
        std::lock_guard lock(mutex_);
        if (ended_ || aborted_ || closed_ || static_cast<int>(queue_.size()) >= capacity_)
            return false;
        queue_.push_back({frame, delayMs});
    }
    work_.notify_one();
    return true;
}

void Pipeline::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    work_.notify_one();
}

void Pipeline::abort()
{
    {
        std::lock_guard lock(mutex_);
        if (ended_)
            return;
        aborted_ = true;
        queue_.clear();
    }
    work_.notify_one();
}

void Pipeline::wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return ended_; });
}

bool Pipeline::ended() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

bool Pipeline::saved() const
{
    std::lock_guard lock(mutex_);
    return saved_;
}

std::optional<std::string> Pipeline::error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

int Pipeline::encoded() const
{
    std::lock_guard lock(mutex_);
    return encoded_;
}

void Pipeline::run(QSize size, int fps)
{
    std::optional<std::string> failure;
    bool saved = false;
    try {
        encoder_->begin(size, fps);
        for (;;) {
            Frame frame;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return aborted_ || closed_ || !queue_.empty(); });
                if (aborted_)
                    break;
                if (queue_.empty()) {
                    lock.unlock();
                    // Every frame is in: the file is ended and saved, unless
                    // an abort comes first.
                    const QByteArray bytes = encoder_->finish();
                    {
                        std::lock_guard again(mutex_);
                        if (aborted_)
                            break;
                    }
                    saveAnimation(fileName_, bytes);
                    saved = true;
                    break;
                }
                frame = std::move(queue_.front());
                queue_.pop_front();
            }
            encoder_->addFrame(frame.image, frame.delayMs);
            {
                std::lock_guard lock(mutex_);
                ++encoded_;
            }
            if (notify_)
                notify_();
        }
    } catch (const std::bad_alloc&) {
        failure = "Not enough memory to make the animation.";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "The animation could not be made.";
    }
    encoder_.reset();  // the library's memory goes now, on this thread
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        saved_ = saved;
        if (!aborted_ || saved)
            error_ = failure;
        queue_.clear();
    }
    done_.notify_all();
    if (notify_)
        notify_();
}

}  // namespace encoders
