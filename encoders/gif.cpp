// Animated GIF through giflib. Each frame after the first is only the
// rectangle that changed since the frame before (the rest stays on the
// screen), with a palette of its own: the rectangle's colours themselves when
// there are 256 or fewer, else the 256 that giflib's median cut picks, every
// pixel then shown as the nearest of them. Delays are in hundredths of a
// second, kept to the frames' time (CentisecondClock). The animation loops.
#include "encoders/encoders_inner.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace encoders {

namespace {

QRgb rgbOf(const GifColorType& c)
{
    return qRgb(c.Red, c.Green, c.Blue);
}

int squaredDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// The rectangle where two frames of one size differ; empty when they do not.
QRect changedRect(const QImage& before, const QImage& after)
{
    const int w = after.width(), h = after.height();
    int top = -1, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        if (std::memcmp(a, b, sizeof(QRgb) * static_cast<std::size_t>(w)) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x0 = 0;
        while (x0 < w && a[x0] == b[x0])
            ++x0;
        int x1 = w - 1;
        while (x1 > x0 && a[x1] == b[x1])
            --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (top < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A frame's rectangle as palette indexes, and its palette.
struct Indexed {
    std::vector<GifColorType> palette;
    std::vector<GifByteType> pixels;  // row by row
};

Indexed indexed(const QImage& frame, const QRect& rect)
{
    const int w = rect.width(), h = rect.height();
    Indexed out;
    out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::unordered_map<QRgb, int> index;
    index.reserve(512);
    bool exact = true;
    for (int y = 0; y < h && exact; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(rect.top() + y)) + rect.left();
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x] & 0xffffffu;
            if (index.size() <= 256 && !index.count(c)) {
                if (index.size() == 256) {
                    exact = false;
                    break;
                }
                index.emplace(c, static_cast<int>(index.size()));
            }
        }
    }
    if (exact) {
        out.palette.resize(index.size());
        for (const auto& [c, i] : index)
            out.palette[static_cast<std::size_t>(i)] = GifColorType{static_cast<GifByteType>(qRed(c)),
                                                                    static_cast<GifByteType>(qGreen(c)),
                                                                    static_cast<GifByteType>(qBlue(c))};
    } else {
        // giflib's median cut over the rectangle picks the palette.
        const std::size_t n = out.pixels.size();
        std::vector<GifByteType> r(n), g(n), b(n);
        std::size_t k = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(rect.top() + y)) + rect.left();
            for (int x = 0; x < w; ++x, ++k) {
                r[k] = static_cast<GifByteType>(qRed(row[x]));
                g[k] = static_cast<GifByteType>(qGreen(row[x]));
                b[k] = static_cast<GifByteType>(qBlue(row[x]));
            }
        }
        int size = 256;
        std::vector<GifColorType> map(256);
        if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &size, r.data(), g.data(), b.data(),
                              out.pixels.data(), map.data()) == GIF_ERROR)
            throw EncodeError("Not enough memory to choose the colours of a GIF frame.");
        map.resize(static_cast<std::size_t>(std::clamp(size, 1, 256)));
        out.palette = std::move(map);
        index.clear();
    }
    // Every pixel as its colour's index (exact), or the nearest colour's.
    std::vector<QRgb> colours;
    for (const GifColorType& c : out.palette)
        colours.push_back(rgbOf(c));
    QRgb last = 0;
    int lastIndex = -1;
    std::size_t k = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(rect.top() + y)) + rect.left();
        for (int x = 0; x < w; ++x, ++k) {
            const QRgb c = row[x] & 0xffffffu;
            if (lastIndex < 0 || c != last) {
                auto found = index.find(c);
                if (found == index.end()) {
                    int best = 0, bestDistance = squaredDistance(c | 0xff000000u, colours[0]);
                    for (std::size_t i = 1; i < colours.size() && bestDistance > 0; ++i) {
                        const int d = squaredDistance(c | 0xff000000u, colours[i]);
                        if (d < bestDistance) {
                            bestDistance = d;
                            best = static_cast<int>(i);
                        }
                    }
                    found = index.emplace(c, best).first;
                }
                last = c;
                lastIndex = found->second;
            }
            out.pixels[k] = static_cast<GifByteType>(lastIndex);
        }
    }
    return out;
}

int writeToBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

class GifEncoder : public Encoder {
public:
    ~GifEncoder() override { close(); }

    void begin(const QSize& size, int fps) override
    {
        checkBegin(size, fps);
        size_ = size;
        int error = 0;
        gif_ = EGifOpen(&bytes_, writeToBytes, &error);
        if (!gif_)
            fail(error);
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, size.width(), size.height(), 8, 0, nullptr) == GIF_ERROR)
            fail(gif_->Error);
        // Played in a loop, without end.
        const GifByteType loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            fail(gif_->Error);
    }

    void addFrame(const QImage& frame, int delayMs) override
    {
        const QImage image = checkedFrame(frame, size_, gif_ != nullptr, QImage::Format_RGB32);
        QRect rect = previous_.isNull() ? image.rect() : changedRect(previous_, image);
        // A frame like the one before still counts: one pixel of it.
        if (rect.isEmpty())
            rect = QRect(0, 0, 1, 1);
        const Indexed frameColours = indexed(image, rect);

        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = std::min(clock_.next(delayMs), 65535);
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR)
            fail(gif_->Error);

        // A palette of a power of two entries, the rest black.
        const int colours = static_cast<int>(frameColours.palette.size());
        int bits = 1;
        while ((1 << bits) < colours)
            ++bits;
        std::vector<GifColorType> palette(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
        std::copy(frameColours.palette.begin(), frameColours.palette.end(), palette.begin());
        ColorMapObject* map = GifMakeMapObject(1 << bits, palette.data());
        if (!map)
            throw EncodeError("Not enough memory for a GIF frame's colours.");
        const int put = EGifPutImageDesc(gif_, rect.left(), rect.top(), rect.width(), rect.height(), false, map);
        GifFreeMapObject(map);
        if (put == GIF_ERROR)
            fail(gif_->Error);
        for (int y = 0; y < rect.height(); ++y)
            if (EGifPutLine(gif_, const_cast<GifByteType*>(frameColours.pixels.data()) +
                                      static_cast<std::size_t>(y) * static_cast<std::size_t>(rect.width()),
                            rect.width()) == GIF_ERROR)
                fail(gif_->Error);
        previous_ = image;
        ++frames_;
    }

    QByteArray finish() override
    {
        if (!gif_)
            throw std::logic_error("an animation was finished that was not begun");
        if (frames_ == 0)
            throw std::logic_error("an animation of no frame");
        int error = 0;
        const int closed = EGifCloseFile(gif_, &error);
        gif_ = nullptr;
        if (closed == GIF_ERROR)
            fail(error);
        return std::move(bytes_);
    }

private:
    [[noreturn]] void fail(int error)
    {
        const char* text = GifErrorString(error);
        close();
        throw EncodeError(std::string("The GIF file could not be made: ") + (text ? text : "unknown error") + ".");
    }
    void close()
    {
        if (gif_) {
            int error = 0;
            EGifCloseFile(gif_, &error);
            gif_ = nullptr;
        }
    }

    GifFileType* gif_ = nullptr;
    QByteArray bytes_;
    QSize size_;
    QImage previous_;
    CentisecondClock clock_;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<Encoder> makeGifEncoder()
{
    return std::make_unique<GifEncoder>();
}

}  // namespace encoders
