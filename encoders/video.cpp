// MP4 and WebM videos through libavcodec and libavformat: H.264 (libx264) in
// MP4 when the library has that encoder, else MPEG-4 part 2; VP9 in WebM,
// else VP8. Frames go from Qt's RGB to 4:2:0 YUV through libswscale, at a
// constant rate; the file is put together in memory (the MP4 muxer goes back
// to fill in sizes, and writes its index at the end).
// The libraries' own messages are not printed: a failure is said as an
// EncodeError.
#include "encoders/encoders_inner.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>

namespace encoders {

namespace {

std::string avText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback([](void*, int, const char*, va_list) {}); });
}

// The codec a format is written with: the first the library has.
const AVCodec* codecFor(Format format)
{
    const char* const mp4[] = {"libx264", "mpeg4"};
    const char* const webm[] = {"libvpx-vp9", "libvpx"};
    for (const char* name : format == Format::Mp4 ? std::span<const char* const>(mp4) : std::span<const char* const>(webm))
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name))
            return codec;
    if (format == Format::Mp4)
        return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    return nullptr;
}

// libavformat's write callback takes its data as const from version 61 on.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenData = const uint8_t*;
#else
using WrittenData = uint8_t*;
#endif

// The file being made, in memory, as libavformat writes, reads back and seeks.
struct MemoryFile {
    QByteArray bytes;
    qint64 position = 0;

    static int write(void* opaque, WrittenData data, int length)
    {
        auto* f = static_cast<MemoryFile*>(opaque);
        const qint64 end = f->position + length;
        if (end > f->bytes.size())
            f->bytes.resize(end);
        std::memcpy(f->bytes.data() + f->position, data, static_cast<std::size_t>(length));
        f->position = end;
        return length;
    }
    static int read(void* opaque, uint8_t* data, int length)
    {
        auto* f = static_cast<MemoryFile*>(opaque);
        const qint64 left = f->bytes.size() - f->position;
        if (left <= 0)
            return AVERROR_EOF;
        const int n = static_cast<int>(std::min<qint64>(left, length));
        std::memcpy(data, f->bytes.constData() + f->position, static_cast<std::size_t>(n));
        f->position += n;
        return n;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence)
    {
        auto* f = static_cast<MemoryFile*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return f->bytes.size();
        const qint64 base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->bytes.size() : 0;
        if (base + offset < 0)
            return AVERROR(EINVAL);
        f->position = base + offset;
        return f->position;
    }
};

class VideoEncoder : public Encoder {
public:
    explicit VideoEncoder(Format format) : format_(format) { quietLibraries(); }
    ~VideoEncoder() override { release(); }

    void begin(const QSize& size, int fps) override
    {
        checkBegin(size, fps);
        if (size != frameSize(format_, size))
            throw std::logic_error("a video's frames have even sides");
        size_ = size;
        fps_ = fps;
        const AVCodec* codec = codecFor(format_);
        if (!codec)
            throw EncodeError(format_ == Format::Mp4 ? "This system's video library has no MP4 encoder."
                                                     : "This system's video library has no WebM encoder (VP9 or VP8).");
        const char* muxer = format_ == Format::Mp4 ? "mp4" : "webm";
        check(avformat_alloc_output_context2(&container_, nullptr, muxer, nullptr), "the container");
        stream_ = avformat_new_stream(container_, nullptr);
        codec_ = avcodec_alloc_context3(codec);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!stream_ || !codec_ || !frame_ || !packet_)
            throw EncodeError("Not enough memory to start the video.");

        codec_->width = size.width();
        codec_->height = size.height();
        codec_->pix_fmt = AV_PIX_FMT_YUV420P;
        codec_->time_base = AVRational{1, fps};
        codec_->framerate = AVRational{fps, 1};
        codec_->gop_size = std::max(1, fps * 2);
        codec_->max_b_frames = codec->id == AV_CODEC_ID_MPEG4 ? 0 : codec_->max_b_frames;
        // Studio range with the BT.601 matrix, as libswscale converts by default.
        codec_->color_range = AVCOL_RANGE_MPEG;
        codec_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_->color_primaries = AVCOL_PRI_SMPTE170M;
        codec_->color_trc = AVCOL_TRC_SMPTE170M;
        if (container_->oformat->flags & AVFMT_GLOBALHEADER)
            codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        const QByteArray name(codec->name);
        if (name == "libx264") {
            // Charts: flat colours and thin lines, kept sharp.
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "tune", "animation", 0);
            av_dict_set(&options, "crf", "16", 0);
        } else if (name == "libvpx-vp9") {
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "row-mt", "1", 0);
            av_dict_set(&options, "crf", "12", 0);
            codec_->bit_rate = 0;
        } else if (name == "libvpx") {
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            av_dict_set(&options, "crf", "8", 0);
            codec_->bit_rate = 20000000;
        } else {
            // MPEG-4 part 2 at a fixed fine quantiser.
            codec_->flags |= AV_CODEC_FLAG_QSCALE;
            codec_->global_quality = FF_QP2LAMBDA * 2;
        }
        codec_->thread_count = 0;  // as many as the library finds good
        const int opened = avcodec_open2(codec_, codec, &options);
        av_dict_free(&options);
        check(opened, "the video encoder");
        check(avcodec_parameters_from_context(stream_->codecpar, codec_), "the video stream");
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;

        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        if (!buffer)
            throw EncodeError("Not enough memory to start the video.");
        io_ = avio_alloc_context(buffer, kBuffer, 1, &file_, MemoryFile::read, MemoryFile::write, MemoryFile::seek);
        if (!io_) {
            av_free(buffer);
            throw EncodeError("Not enough memory to start the video.");
        }
        container_->pb = io_;
        container_->flags |= AVFMT_FLAG_CUSTOM_IO;
        check(avformat_write_header(container_, nullptr), "the video's header");

        frame_->format = codec_->pix_fmt;
        frame_->width = size.width();
        frame_->height = size.height();
        check(av_frame_get_buffer(frame_, 0), "a video frame");
        scaler_ = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
                                 nullptr, nullptr);
        if (!scaler_)
            throw EncodeError("The video's colour conversion could not be started.");
        begun_ = true;
    }

    void addFrame(const QImage& frame, int delayMs) override
    {
        // Qt's 32-bit pixels are 0xAARRGGBB words: B, G, R, A bytes in memory
        // on this (little-endian) machine, libswscale's BGRA.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the frames' bytes are read as BGRA");
        const QImage image = checkedFrame(frame, size_, begun_, QImage::Format_RGB32);
        check(av_frame_make_writable(frame_), "a video frame");
        const uint8_t* source[1] = {image.constBits()};
        const int strides[1] = {static_cast<int>(image.bytesPerLine())};
        sws_scale(scaler_, source, strides, 0, size_.height(), frame_->data, frame_->linesize);
        // Each frame at the rate's tick nearest to its time; never two on one tick.
        long long pts = (elapsedMs_ * fps_ + 500) / 1000;
        if (pts <= lastPts_)
            pts = lastPts_ + 1;
        lastPts_ = pts;
        frame_->pts = pts;
        elapsedMs_ += std::max(0, delayMs);
        send(frame_);
        ++frames_;
    }

    QByteArray finish() override
    {
        if (!begun_)
            throw std::logic_error("an animation was finished that was not begun");
        if (frames_ == 0)
            throw std::logic_error("an animation of no frame");
        send(nullptr);
        check(av_write_trailer(container_), "the video's end");
        avio_flush(io_);
        begun_ = false;
        QByteArray bytes = std::move(file_.bytes);
        release();
        return bytes;
    }

private:
    void check(int result, const char* what)
    {
        if (result < 0) {
            const std::string text = "The video could not be made (" + std::string(what) + "): " + avText(result) + ".";
            release();
            begun_ = false;
            throw EncodeError(text);
        }
    }

    // Gives the encoder a frame (null: no more) and writes what it has ready.
    void send(AVFrame* frame)
    {
        check(avcodec_send_frame(codec_, frame), "encoding a frame");
        for (;;) {
            const int received = avcodec_receive_packet(codec_, packet_);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return;
            check(received, "encoding a frame");
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            check(av_interleaved_write_frame(container_, packet_), "writing a frame");
        }
    }

    void release()
    {
        if (scaler_)
            sws_freeContext(scaler_);
        scaler_ = nullptr;
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        if (container_) {
            avformat_free_context(container_);
            container_ = nullptr;
        }
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        stream_ = nullptr;
    }

    Format format_;
    QSize size_;
    int fps_ = 25;
    bool begun_ = false;
    AVFormatContext* container_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVIOContext* io_ = nullptr;
    SwsContext* scaler_ = nullptr;
    MemoryFile file_;
    long long elapsedMs_ = 0;
    long long lastPts_ = -1;
    int frames_ = 0;
};

}  // namespace

std::unique_ptr<Encoder> makeVideoEncoder(Format format)
{
    return std::make_unique<VideoEncoder>(format);
}

QString moduleVideoCodec(Format format)
{
    if (format != Format::Mp4 && format != Format::Webm)
        return {};
    const AVCodec* codec = codecFor(format);
    return codec ? QString::fromLatin1(codec->name) : QString();
}

}  // namespace encoders
