// A candidate way of drawing live tiles, measured beside the real dashboard.
//
// The viewer's tiles play through mpv, whose software renderer hands out only
// packed RGB: every frame is scaled and converted by zimg or swscale at a cost
// the tiles cannot go below. This program is the floor of the alternative: per
// stream, FFmpeg demuxes and decodes on a thread of its own (one decoding
// thread, as the tiles), libyuv halves the picture with a box filter while it
// stays at least the tile's size, converts it to the window's pixel format and
// scales the rest of the way bilinearly, and a plain widget paints the result.
// Sound is decoded and dropped (the peers' sound goes to a null output); there
// is no pacing, statistics or reconnection.
//
//   orvane-bench-livepath [--warmup S] [--seconds S] URL...
//
// Prints one JSON object like the multiview player's: CPU seconds over the
// measured span, frames painted, frames converted but replaced before a paint,
// peak memory and each stream's time to its first painted frame.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}
#include <libyuv.h>

#include "processusage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Planes
{
    std::vector<uint8_t> y, u, v;
    int width = 0, height = 0;
    void resize(int w, int h)
    {
        width = w;
        height = h;
        y.resize(size_t(w) * h);
        u.resize(size_t((w + 1) / 2) * ((h + 1) / 2));
        v.resize(u.size());
    }
    int chromaStride() const { return (width + 1) / 2; }
};

// Decoded 4:2:0 picture to an RGB32 image of exactly the target's size.
class TileConverter
{
public:
    void convert(const AVFrame *frame, QImage *target)
    {
        const libyuv::YuvConstants *matrix = frame->color_range == AVCOL_RANGE_JPEG
            ? (frame->colorspace == AVCOL_SPC_BT709 ? &libyuv::kYuvF709Constants : &libyuv::kYuvJPEGConstants)
            : (frame->colorspace == AVCOL_SPC_BT470BG || frame->colorspace == AVCOL_SPC_SMPTE170M
                   ? &libyuv::kYuvI601Constants
                   : &libyuv::kYuvH709Constants);
        const uint8_t *y = frame->data[0], *u = frame->data[1], *v = frame->data[2];
        int yStride = frame->linesize[0], uStride = frame->linesize[1], vStride = frame->linesize[2];
        int w = frame->width, h = frame->height;
        const int tw = target->width(), th = target->height();
        // Exact halvings with a box filter are cheap and keep every source pixel's weight.
        int level = 0;
        while (w / 2 >= tw && h / 2 >= th) {
            Planes &half = m_halves[level++ % 2];
            half.resize(w / 2, h / 2);
            libyuv::I420Scale(y, yStride, u, uStride, v, vStride, w, h, half.y.data(), half.width, half.u.data(),
                              half.chromaStride(), half.v.data(), half.chromaStride(), half.width, half.height,
                              libyuv::kFilterBox);
            y = half.y.data();
            u = half.u.data();
            v = half.v.data();
            yStride = half.width;
            uStride = vStride = half.chromaStride();
            w = half.width;
            h = half.height;
        }
        if (w == tw && h == th) {
            libyuv::I420ToARGBMatrix(y, yStride, u, uStride, v, vStride, target->bits(), target->bytesPerLine(),
                                     matrix, tw, th);
            return;
        }
        m_rgb.resize(size_t(w) * h * 4);
        libyuv::I420ToARGBMatrix(y, yStride, u, uStride, v, vStride, m_rgb.data(), w * 4, matrix, w, h);
        libyuv::ARGBScale(m_rgb.data(), w * 4, w, h, target->bits(), target->bytesPerLine(), tw, th,
                          libyuv::kFilterBilinear);
    }

private:
    Planes m_halves[2];
    std::vector<uint8_t> m_rgb;
};

class Tile : public QWidget
{
public:
    explicit Tile(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The size frames are converted to, in device pixels; read by the decoding thread.
    QSize targetSize() const
    {
        QMutexLocker lock(&m_mutex);
        return m_target;
    }

    // Called on the decoding thread with a converted frame; swaps it in.
    void publish(QImage *frame)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_pendingUnpainted)
                ++m_unseen;
            std::swap(m_pending, *frame);
            m_pendingUnpainted = true;
        }
        if (!m_updateQueued.exchange(true))
            QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }

    qint64 painted() const { return m_painted; }
    qint64 unseen() const
    {
        QMutexLocker lock(&m_mutex);
        return m_unseen;
    }
    qint64 firstFrameMs = -1;
    QElapsedTimer *clock = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        QMutexLocker lock(&m_mutex);
        m_target = size() * devicePixelRatioF();
    }

    void paintEvent(QPaintEvent *) override
    {
        m_updateQueued = false;
        {
            QMutexLocker lock(&m_mutex);
            if (m_pendingUnpainted) {
                std::swap(m_shown, m_pending);
                m_pendingUnpainted = false;
                ++m_painted;
                if (firstFrameMs < 0)
                    firstFrameMs = clock->elapsed();
            }
        }
        QPainter painter(this);
        if (m_shown.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), m_shown);
    }

private:
    mutable QMutex m_mutex;
    QSize m_target;
    QImage m_pending, m_shown;
    bool m_pendingUnpainted = false;
    qint64 m_unseen = 0;
    qint64 m_painted = 0;
    std::atomic<bool> m_updateQueued{false};
};

int interruptIfStopping(void *opaque)
{
    return static_cast<std::atomic<bool> *>(opaque)->load() ? 1 : 0;
}

void playInto(const QByteArray url, Tile *tile, std::atomic<bool> *stopping)
{
    AVFormatContext *format = avformat_alloc_context();
    format->interrupt_callback = {&interruptIfStopping, stopping};
    if (avformat_open_input(&format, url.constData(), nullptr, nullptr) < 0) {
        std::fprintf(stderr, "cannot open %s\n", url.constData());
        return;
    }
    avformat_find_stream_info(format, nullptr);
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    auto openDecoder = [&](int index) -> AVCodecContext * {
        if (index < 0)
            return nullptr;
        const AVCodec *codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        AVCodecContext *context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, format->streams[index]->codecpar);
        context->thread_count = 1;
        if (avcodec_open2(context, codec, nullptr) < 0)
            avcodec_free_context(&context);
        return context;
    };
    AVCodecContext *video = openDecoder(videoIndex);
    AVCodecContext *audio = openDecoder(audioIndex);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    TileConverter converter;
    QImage converted;
    bool warnedFormat = false;
    while (!stopping->load() && av_read_frame(format, packet) >= 0) {
        AVCodecContext *decoder = packet->stream_index == videoIndex ? video
            : packet->stream_index == audioIndex                     ? audio
                                                                     : nullptr;
        if (decoder && avcodec_send_packet(decoder, packet) >= 0) {
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                if (decoder != video)
                    continue;
                // The converter reads 8-bit 4:2:0 planes, as the deployment's
                // encoders send; other pictures are not shown.
                if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) {
                    if (!warnedFormat)
                        std::fprintf(stderr, "%s: pictures in %s are not shown\n", url.constData(),
                                     av_get_pix_fmt_name(AVPixelFormat(frame->format)));
                    warnedFormat = true;
                    continue;
                }
                const QSize target = tile->targetSize();
                if (target.isEmpty())
                    continue;
                if (converted.size() != target)
                    converted = QImage(target, QImage::Format_RGB32);
                converter.convert(frame, &converted);
                tile->publish(&converted);
            }
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("warmup"), QStringLiteral("Seconds before measuring."), QStringLiteral("s"),
                      QStringLiteral("5")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds measured."), QStringLiteral("s"),
                      QStringLiteral("20")});
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("Live streams, up to four."));
    parser.process(app);
    const QStringList urls = parser.positionalArguments();
    if (urls.isEmpty() || urls.size() > 4)
        parser.showHelp(2);
    avformat_network_init();

    QElapsedTimer clock;
    clock.start();
    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    std::vector<Tile *> tiles;
    for (int i = 0; i < urls.size(); ++i) {
        auto *tile = new Tile(&window);
        tile->clock = &clock;
        grid->addWidget(tile, i / 2, i % 2);
        tiles.push_back(tile);
    }
    // The dashboard's tiles share the window with its header and strip; these
    // are a little smaller than half the screen for the same reason.
    window.resize(1920, 1080);
    window.show();

    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < urls.size(); ++i)
        threads.emplace_back(playInto, urls[i].toUtf8(), tiles[size_t(i)], &stopping);

    const int warmupMs = int(parser.value(QStringLiteral("warmup")).toDouble() * 1000);
    const int measuredMs = int(parser.value(QStringLiteral("seconds")).toDouble() * 1000);
    double cpuAtStart = 0;
    qint64 paintedAtStart = 0, unseenAtStart = 0;
    QTimer::singleShot(warmupMs, [&] {
        cpuAtStart = processCpuSeconds();
        for (Tile *tile : tiles) {
            paintedAtStart += tile->painted();
            unseenAtStart += tile->unseen();
        }
    });
    QTimer::singleShot(warmupMs + measuredMs, [&] {
        const double cpu = processCpuSeconds() - cpuAtStart;
        qint64 painted = 0, unseen = 0;
        QJsonArray firsts;
        for (Tile *tile : tiles) {
            painted += tile->painted();
            unseen += tile->unseen();
            firsts.append(tile->firstFrameMs);
        }
        const QJsonObject result{
            {QStringLiteral("cpu_seconds"), cpu},
            {QStringLiteral("displayed_frames"), painted - paintedAtStart},
            {QStringLiteral("dropped_frames"), 0},
            {QStringLiteral("unseen_frames"), unseen - unseenAtStart},
            {QStringLiteral("peak_rss_kib"), qint64(processPeakKiB())},
            {QStringLiteral("first_frame_ms"), firsts},
        };
        std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
        app.quit();
    });
    const int status = app.exec();
    stopping = true;
    for (std::thread &thread : threads)
        thread.join();
    return status;
}
