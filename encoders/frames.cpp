// What every encoder checks of what it is given, and the delays of GIF's
// hundredths of a second. Built into the program (the clock) and into the
// encoders' module (all of it).
#include "encoders/encoders_inner.h"

#include <algorithm>
#include <stdexcept>

namespace encoders {

int CentisecondClock::next(int delayMs)
{
    ms_ += std::max(0, delayMs);
    const long long due = (ms_ + 5) / 10;
    const int delay = static_cast<int>(due - cs_);
    cs_ = due;
    return delay;
}

void checkBegin(const QSize& size, int fps)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide)
        throw EncodeError(QStringLiteral("An animation of %1 x %2 pixels cannot be made: each side is from 1 to %3 "
                                         "pixels.")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(kMaxSide)
                              .toStdString());
    if (fps < 1 || fps > kMaxFps)
        throw EncodeError(QStringLiteral("An animation of %1 frames a second cannot be made: from 1 to %2.")
                              .arg(fps)
                              .arg(kMaxFps)
                              .toStdString());
}

QImage checkedFrame(const QImage& frame, const QSize& size, bool begun, QImage::Format format)
{
    if (!begun)
        throw std::logic_error("a frame was added to an animation that was not begun or was finished");
    if (frame.size() != size)
        throw std::logic_error("a frame of another size than the animation's");
    if (frame.format() == format)
        return frame;
    // Anything not opaque is drawn over black, as a player shows it.
    if (frame.hasAlphaChannel()) {
        QImage premultiplied = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::black);
        for (int y = 0; y < size.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                dst[x] = src[x] | 0xff000000u;  // premultiplied over black: the colour as it is
        }
        return out.convertToFormat(format);
    }
    return frame.convertToFormat(format);
}

}  // namespace encoders
