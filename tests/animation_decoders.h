// Reading animation files back with the libraries' own decoders, for the
// tests: a GIF with giflib (every frame put together as a player shows it,
// with the palette each pixel was last drawn with), a WebP with libwebp's
// animation decoder, an MP4 or WebM video with libavformat and libavcodec.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <gif_lib.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace animation_test {

struct Gif {
    QSize size;
    QList<QImage> frames;          // as shown, one per image of the file
    QList<int> delaysCs;           // each frame's delay, hundredths of a second
    QList<QRect> rects;            // the part each frame draws
    std::vector<std::vector<QRgb>> palettes;  // each frame's colours
    std::vector<int> lastWriter;   // per pixel of the last frame: the frame that drew it
    bool loops = false;            // the NETSCAPE2.0 loop block is there
};

inline Gif decodeGif(const QByteArray& bytes)
{
    struct Source {
        const QByteArray* bytes;
        int at = 0;
    } source{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, [](GifFileType* g, GifByteType* out, int n) {
        auto* s = static_cast<Source*>(g->UserData);
        const int take = std::min(n, static_cast<int>(s->bytes->size()) - s->at);
        std::memcpy(out, s->bytes->constData() + s->at, static_cast<std::size_t>(std::max(0, take)));
        s->at += std::max(0, take);
        return std::max(0, take);
    }, &error);
    if (!gif)
        throw std::runtime_error(std::string("giflib cannot open: ") + GifErrorString(error));
    if (DGifSlurp(gif) == GIF_ERROR) {
        const std::string text = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        throw std::runtime_error("giflib cannot read: " + text);
    }
    Gif out;
    out.size = QSize(gif->SWidth, gif->SHeight);
    QImage canvas(out.size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    out.lastWriter.assign(static_cast<std::size_t>(gif->SWidth) * static_cast<std::size_t>(gif->SHeight), -1);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        control.DelayTime = 0;
        DGifSavedExtensionToGCB(gif, i, &control);
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                out.loops = true;
        }
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        std::vector<QRgb> palette;
        for (int c = 0; map && c < map->ColorCount; ++c)
            palette.push_back(qRgb(map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue));
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor)
                    continue;
                canvas.setPixel(d.Left + x, d.Top + y, palette.at(static_cast<std::size_t>(index)));
                out.lastWriter[static_cast<std::size_t>(d.Top + y) * static_cast<std::size_t>(gif->SWidth) +
                               static_cast<std::size_t>(d.Left + x)] = i;
            }
        out.frames << canvas.copy();
        out.delaysCs << control.DelayTime;
        out.rects << QRect(d.Left, d.Top, d.Width, d.Height);
        out.palettes.push_back(std::move(palette));
    }
    DGifCloseFile(gif, &error);
    return out;
}

inline int squaredDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// The pixels of the GIF's last frame that are not the nearest colour to the
// picture's pixel among the palette they were drawn with: 0 when the GIF is
// the picture, exact to its palette.
inline qsizetype offPalette(const Gif& gif, const QImage& picture)
{
    const QImage want = picture.convertToFormat(QImage::Format_RGB32);
    if (want.size() != gif.size || gif.frames.isEmpty())
        return -1;
    const QImage& last = gif.frames.back();
    qsizetype off = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const int writer =
                gif.lastWriter[static_cast<std::size_t>(y) * static_cast<std::size_t>(want.width()) + static_cast<std::size_t>(x)];
            if (writer < 0) {
                ++off;
                continue;
            }
            const QRgb c = want.pixel(x, y);
            int best = 1 << 30;
            for (QRgb p : gif.palettes[static_cast<std::size_t>(writer)])
                best = std::min(best, squaredDistance(c, p));
            off += squaredDistance(c, last.pixel(x, y)) != best ? 1 : 0;
        }
    return off;
}

struct Webp {
    QSize size;
    QList<QImage> frames;       // as shown
    QList<int> timestampsMs;    // each frame's end, as the decoder gives it
    int loopCount = -1;
};

inline Webp decodeWebp(const QByteArray& bytes)
{
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        throw std::runtime_error("libwebp cannot read the animation");
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    Webp out;
    out.size = QSize(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
    out.loopCount = static_cast<int>(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
            WebPAnimDecoderDelete(decoder);
            throw std::runtime_error("libwebp cannot decode a frame");
        }
        QImage frame(pixels, out.size.width(), out.size.height(), out.size.width() * 4, QImage::Format_ARGB32);
        out.frames << frame.convertToFormat(QImage::Format_RGB32);
        out.timestampsMs << timestamp;
    }
    WebPAnimDecoderDelete(decoder);
    return out;
}

struct Video {
    QString container;  // the demuxer's name
    QString codec;      // the decoder's name
    QSize size;
    double fps = 0;
    double durationS = 0;
    QList<QImage> frames;  // as RGB
};

inline Video decodeVideo(const QString& fileName)
{
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* container = nullptr;
    if (avformat_open_input(&container, fileName.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        throw std::runtime_error("libavformat cannot open the video");
    avformat_find_stream_info(container, nullptr);
    const int index = av_find_best_stream(container, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        avformat_close_input(&container);
        throw std::runtime_error("no video stream");
    }
    AVStream* stream = container->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0)
        throw std::runtime_error("libavcodec cannot open the decoder");
    Video out;
    out.container = QString::fromLatin1(container->iformat->name);
    out.codec = QString::fromLatin1(codec->name);
    out.size = QSize(context->width, context->height);
    out.fps = av_q2d(stream->avg_frame_rate);
    out.durationS = container->duration > 0 ? container->duration / double(AV_TIME_BASE) : 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC | SWS_ACCURATE_RND,
                                          nullptr, nullptr, nullptr);
            QImage image(frame->width, frame->height, QImage::Format_RGB32);
            uint8_t* dst[1] = {image.bits()};
            const int strides[1] = {static_cast<int>(image.bytesPerLine())};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, strides);
            out.frames << image;
        }
    };
    while (av_read_frame(container, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&container);
    return out;
}

// How far two pictures of one size are apart: the mean absolute difference
// per channel (0 to 255), and the share of pixels off by more than a limit
// on some channel.
struct Difference {
    double mean = 0;
    double shareOver = 0;
};

inline Difference difference(const QImage& a, const QImage& b, int limit)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return {1e9, 1};
    double sum = 0;
    qsizetype over = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q));
            sum += dr + dg + db;
            over += std::max({dr, dg, db}) > limit ? 1 : 0;
        }
    const double pixels = double(x.width()) * x.height();
    return {sum / (3 * pixels), over / pixels};
}

}  // namespace animation_test
