// Animated WebP through libwebp's animation encoder, lossless, so every frame
// decodes to exactly the pixels it was given. The library keeps only what
// changed from frame to frame; a frame like the one before adds its time to
// that frame (WebP players show the same). The animation loops.
#include "encoders/encoders_inner.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <cstring>

namespace encoders {

namespace {

const char* pictureError(WebPEncodingError error)
{
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "not enough memory";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "the frame's size";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "the file would be too big";
    default: return "the library refused the frame";
    }
}

class WebpEncoder : public Encoder {
public:
    ~WebpEncoder() override
    {
        if (encoder_)
            WebPAnimEncoderDelete(encoder_);
    }

    void begin(const QSize& size, int fps) override
    {
        checkBegin(size, fps);
        size_ = size;
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options))
            throw EncodeError("The WebP library is not the one this program was built with.");
        options.anim_params.loop_count = 0;  // without end
        options.anim_params.bgcolor = 0xffffffffu;
        // A key frame only at the start: every later frame is what changed.
        options.kmax = 0;
        options.kmin = 0;
        options.allow_mixed = 0;
        options.minimize_size = 0;
        options.verbose = 0;
        encoder_ = WebPAnimEncoderNew(size.width(), size.height(), &options);
        if (!encoder_)
            throw EncodeError("Not enough memory to start the WebP animation.");
        if (!WebPConfigInit(&config_))
            throw EncodeError("The WebP library is not the one this program was built with.");
        config_.lossless = 1;
        config_.exact = 1;
        // The fastest lossless effort: charts are flat colours and lines.
        config_.method = 0;
        config_.quality = 10;
        config_.thread_level = 1;
        if (!WebPValidateConfig(&config_))
            throw EncodeError("The WebP encoder's settings were refused.");
    }

    void addFrame(const QImage& frame, int delayMs) override
    {
        const QImage image = checkedFrame(frame, size_, encoder_ != nullptr, QImage::Format_RGB32);
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            throw EncodeError("The WebP library is not the one this program was built with.");
        picture.use_argb = 1;
        picture.width = size_.width();
        picture.height = size_.height();
        if (!WebPPictureAlloc(&picture))
            throw EncodeError("Not enough memory for a WebP frame.");
        // Qt's 32-bit pixels are 0xffRRGGBB words, as WebP's ARGB ones.
        for (int y = 0; y < size_.height(); ++y)
            std::memcpy(picture.argb + static_cast<std::ptrdiff_t>(y) * picture.argb_stride, image.constScanLine(y),
                        sizeof(uint32_t) * static_cast<std::size_t>(size_.width()));
        const int added = WebPAnimEncoderAdd(encoder_, &picture, static_cast<int>(timestamp_), &config_);
        const WebPEncodingError error = picture.error_code;
        WebPPictureFree(&picture);
        if (!added)
            fail(pictureError(error));
        timestamp_ += std::max(0, delayMs);
        if (timestamp_ > INT_MAX)
            fail("the animation is too long");
        ++frames_;
    }

    QByteArray finish() override
    {
        if (!encoder_)
            throw std::logic_error("an animation was finished that was not begun");
        if (frames_ == 0)
            throw std::logic_error("an animation of no frame");
        if (!WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(timestamp_), nullptr))
            fail(WebPAnimEncoderGetError(encoder_));
        WebPData data;
        WebPDataInit(&data);
        if (!WebPAnimEncoderAssemble(encoder_, &data))
            fail(WebPAnimEncoderGetError(encoder_));
        QByteArray bytes(reinterpret_cast<const char*>(data.bytes), static_cast<qsizetype>(data.size));
        WebPDataClear(&data);
        WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
        return bytes;
    }

private:
    [[noreturn]] void fail(const char* reason)
    {
        const std::string text = std::string("The WebP file could not be made: ") +
                                 (reason && *reason ? reason : "the library refused") + ".";
        if (encoder_)
            WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
        throw EncodeError(text);
    }

    WebPAnimEncoder* encoder_ = nullptr;
    WebPConfig config_{};
    QSize size_;
    long long timestamp_ = 0;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<Encoder> makeWebpEncoder()
{
    return std::make_unique<WebpEncoder>();
}

}  // namespace encoders
