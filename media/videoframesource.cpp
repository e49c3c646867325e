/*
 * Turns mpv's frames into pictures that renderers can show, on a thread of its own, drawn either
 * into OpenGL framebuffers shared with the renderers' contexts or into plain memory for QImage.
 * mpv's update callback queues draw() onto a receiver object living on this thread. draw() fills a
 * free slot and makes it the newest frame. Renderers acquire() the newest slot, which counts them
 * as a holder, and release() it when they take the next one, so a slot is never rewritten while
 * shown. A mutex guards the slots, the newest index, the target size and the counters. The source
 * must be connected to setUp() before start() is called.
 */
#include "videoframesource.h"

#include "logcategories.h"

#include <mpv/render.h>
#include <mpv/render_gl.h>

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QtDebug>

namespace OrvaneAV {

namespace {

// Small enough to cost nothing, for players that no renderer shows: mpv still
// needs its frames drawn to keep time.
const QSize hiddenSize(64, 36);

// The software frames in the byte order of the window's own surface (blue,
// green, red, unused on little-endian machines: QImage::Format_RGB32), so that
// painting one is a plain copy rather than a conversion of every pixel.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
const char *const swFormat = "bgr0";
#else
const char *const swFormat = "0rgb";
#endif
// Renderers hold one frame each; beyond this many slots, frames are skipped.
const int maxSlots = 8;

// mpv resolves OpenGL functions through this; the context is the QOpenGLContext that run() passes
// in glInit.
void *procAddress(void *context, const char *name)
{
    auto *gl = static_cast<QOpenGLContext *>(context);
    return reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name)));
}

// Milliseconds from the first call on; the values are only compared with each other, for the
// one-second window of draw times.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The environment variable overrides the probe; otherwise a renderer string naming a known
// software rasteriser selects Software drawing.
VideoFrameSource::Drawing probeDrawing()
{
    const QByteArray forced = qgetenv("ORVANE_VIDEO_DRAWING");
    if (forced == "opengl")
        return VideoFrameSource::Drawing::OpenGL;
    if (forced == "software")
        return VideoFrameSource::Drawing::Software;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return VideoFrameSource::Drawing::Software; // no OpenGL at all
    const QByteArray renderer
        = QByteArray(reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER))).toLower();
    // Released before the context and surface go out of scope.
    context.doneCurrent();
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (renderer.contains(software))
            return VideoFrameSource::Drawing::Software;
    return VideoFrameSource::Drawing::OpenGL;
}

} // namespace

// The memory is allocated 64 bytes larger than the rows need, so rounding up stays inside it; a
// base of 0x1010 becomes 0x1040, 48 bytes in.
uchar *VideoFrameSource::Slot::pixels()
{
    // Rows start 64-byte aligned, for mpv's SIMD paths.
    const quintptr base = reinterpret_cast<quintptr>(memory.data());
    return reinterpret_cast<uchar *>((base + 63) / 64 * 64);
}

// Probed once per process on first use, so every source draws the same way.
VideoFrameSource::Drawing VideoFrameSource::machineDrawing()
{
    static const Drawing drawing = [] {
        const Drawing d = probeDrawing();
        qCInfo(lcVideo, "drawn with %s", d == Drawing::OpenGL ? "OpenGL" : "the software renderer");
        return d;
    }();
    return drawing;
}

VideoFrameSource::VideoFrameSource(mpv_handle *mpv)
    : m_mpv(mpv)
    , m_drawing(machineDrawing())
{
    if (m_drawing == Drawing::OpenGL) {
        // An offscreen surface must be made on the GUI thread.
        m_surface = new QOffscreenSurface;
        // The surface takes the shared context's format, so the context made on it in run() can
        // share textures with the renderers.
        if (QOpenGLContext *shared = QOpenGLContext::globalShareContext())
            m_surface->setFormat(shared->format());
        else
            qCWarning(lcVideo,
                      "contexts do not share textures; call OrvaneAV::prepareApplication() "
                      "before creating the application, or video stays black");
        m_surface->create();
    }
    setObjectName(QStringLiteral("video draw"));
    // Not started here: setUp() is emitted once, so whoever waits for it
    // connects first and then calls start().
}

// quit() ends exec() in run(), which frees the render context and the framebuffers while its own
// context is current, and wait() lets that finish before the slots are deleted.
VideoFrameSource::~VideoFrameSource()
{
    quit();
    wait();
    qDeleteAll(m_slots);
    delete m_surface;
}

void VideoFrameSource::run()
{
    QOpenGLContext context;
    // Created here, so it lives on this thread: draws queued onto it run where the context is
    // current.
    QObject receiver;
    bool ok = true;
    if (m_drawing == Drawing::OpenGL) {
        if (QOpenGLContext *shared = QOpenGLContext::globalShareContext()) {
            context.setShareContext(shared);
            context.setFormat(shared->format());
        }
        // The context stays current on this thread until run() ends; drawInto() and the
        // framebuffer teardown depend on that.
        ok = context.create() && context.makeCurrent(m_surface);
        if (ok) {
            mpv_opengl_init_params glInit{&procAddress, &context};
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            ok = mpv_render_context_create(&m_render, m_mpv, params) >= 0;
        } else {
            qCWarning(lcVideo, "no OpenGL context for drawing");
        }
    } else {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        ok = mpv_render_context_create(&m_render, m_mpv, params) >= 0;
    }
    if (!ok)
        qCWarning(lcVideo, "mpv could not set up drawing; sound plays without pictures");
    {
        QMutexLocker lock(&m_mutex);
        // These point at run()'s locals, so they are set only while run() is alive and cleared
        // before it returns.
        m_context = ok && m_drawing == Drawing::OpenGL ? &context : nullptr;
        m_receiver = ok ? &receiver : nullptr;
    }
    // Emitted once, before the event loop; on failure the thread ends here and no frame is ever
    // drawn.
    emit setUp(ok);
    if (!ok)
        return;

    // Installed only after m_receiver is set, so the first callback finds a receiver to queue
    // onto.
    mpv_render_context_set_update_callback(m_render, &VideoFrameSource::onUpdate, this);
    exec();

    // The callback is never called once the render context is freed.
    mpv_render_context_free(m_render);
    m_render = nullptr;
    QMutexLocker lock(&m_mutex);
    m_receiver = nullptr;
    // Framebuffers are freed here with the context still current; the destructor then deletes only
    // the slot objects.
    for (Slot *slot : qAsConst(m_slots))
        slot->fbo.reset();
    m_context = nullptr;
    if (m_drawing == Drawing::OpenGL)
        context.doneCurrent();
}

// Called by mpv on any of its threads: only queue a draw, once.
void VideoFrameSource::onUpdate(void *context)
{
    auto *self = static_cast<VideoFrameSource *>(context);
    // At most one draw is outstanding: three callbacks before it runs give one draw. The flag is
    // cleared before draw(), so an update arriving during a draw queues another.
    if (self->m_updateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        self->m_receiver,
        [self] {
            self->m_updateQueued = false;
            self->draw();
        },
        Qt::QueuedConnection);
}

// Called under m_mutex. Skips the newest slot (it can still be acquired), held slots and a slot
// being written. With four slots busy, a fifth is appended, up to maxSlots; beyond that it returns
// -1.
int VideoFrameSource::reserveSlot()
{
    for (int i = 0; i < m_slots.size(); ++i) {
        Slot *slot = m_slots[i];
        if (i != m_newest && slot->holders == 0 && !slot->writing) {
            slot->writing = true;
            return i;
        }
    }
    if (m_slots.size() >= maxSlots)
        return -1;
    m_slots.append(new Slot);
    m_slots.last()->writing = true;
    return m_slots.size() - 1;
}

// Draws mpv's current frame into the slot; false when mpv could not.
bool VideoFrameSource::drawInto(Slot *slot, const QSize &size)
{
    if (m_drawing == Drawing::OpenGL) {
        // The framebuffer is remade only when the size changes.
        if (!slot->fbo || slot->fbo->size() != size)
            slot->fbo = std::make_unique<QOpenGLFramebufferObject>(size);
        slot->size = size;
        mpv_opengl_fbo target{static_cast<int>(slot->fbo->handle()), size.width(), size.height(), 0};
        int flip = 1; // GL's bottom-left origin, as the renderers sample it
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const bool ok = mpv_render_context_render(m_render, params) >= 0;
        // The renderers' contexts read this texture next; it must be complete.
        m_context->functions()->glFinish();
        return ok;
    }

    // Rows of whole 64-byte blocks.
    const int stride = (size.width() * 4 + 63) / 64 * 64;
    // For the hidden 64x36 size: a stride of 256, 256*36 = 9216 bytes, plus 64 of slack for the
    // alignment in pixels().
    const int needed = stride * size.height() + 64;
    // The buffer only grows; smaller frames reuse it.
    if (slot->memory.size() < needed)
        slot->memory.resize(needed);
    slot->size = size;
    slot->stride = stride;
    int dimensions[2] = {size.width(), size.height()};
    size_t strideBytes = size_t(stride);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, dimensions},     {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(swFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &strideBytes}, {MPV_RENDER_PARAM_SW_POINTER, slot->pixels()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(m_render, params) >= 0;
}

void VideoFrameSource::draw()
{
    // Returns without touching the slots unless mpv has a new frame.
    if (!(mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME))
        return;

    int index;
    QSize size;
    Slot *slot = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // An empty target size means no renderer asked for one, so a tiny frame still keeps mpv's
        // timing running.
        size = m_targetSize.isEmpty() ? hiddenSize : m_targetSize;
        index = reserveSlot();
        if (index >= 0)
            slot = m_slots[index];
    }
    if (!slot)
        return; // every slot is held: mpv skips this frame rather than stall

    // Drawn outside the mutex so renderers can acquire and release meanwhile; the writing flag
    // keeps this slot reserved.
    const bool drawn = drawInto(slot, size);
    // Reported even when drawing failed, so mpv's frame timing carries on.
    mpv_render_context_report_swap(m_render);

    bool first = false;
    {
        QMutexLocker lock(&m_mutex);
        slot->writing = false;
        if (!drawn)
            return;
        // A newest frame that no acquire() took before it is replaced counts as unseen.
        if (m_newest >= 0 && !m_newestTaken)
            ++m_unseen;
        m_newest = index;
        m_newestTaken = false;
        ++m_drawn;
        const qint64 now = monotonicMs();
        m_drawTimes.push_back(now);
        // Keeps only the last second of draw times: at now = 2000, entries at or before 1000 go.
        while (!m_drawTimes.empty() && m_drawTimes.front() <= now - 1000)
            m_drawTimes.pop_front();
        first = !m_firstDrawn;
        m_firstDrawn = true;
    }
    if (first)
        emit firstFrameDrawn();
    // One frameReady until the next acquire() clears the flag, so a busy GUI thread gets one
    // queued signal, not a backlog.
    if (!m_notified.exchange(true))
        emit frameReady();
}

void VideoFrameSource::setTargetSize(const QSize &size)
{
    QMutexLocker lock(&m_mutex);
    m_targetSize = size;
}

// Each successful call adds a holder, even when the same newest slot is taken again, so each must
// be matched by release(). Returns false before the first draw and after clear().
bool VideoFrameSource::acquire(Frame *frame)
{
    QMutexLocker lock(&m_mutex);
    m_notified = false;
    if (m_newest < 0)
        return false;
    Slot *slot = m_slots[m_newest];
    ++slot->holders;
    m_newestTaken = true;
    frame->slot = m_newest;
    frame->size = slot->size;
    if (m_drawing == Drawing::OpenGL) {
        frame->texture = slot->fbo ? slot->fbo->texture() : 0;
    } else {
        // The image only wraps the slot's memory, which is not written while held.
        frame->image = QImage(slot->pixels(), slot->size.width(), slot->size.height(), slot->stride,
                              QImage::Format_RGB32);
    }
    return true;
}

// A frame with no slot is ignored, and the frame is reset afterwards, so releasing it twice does
// nothing.
void VideoFrameSource::release(Frame *frame)
{
    if (frame->slot < 0)
        return;
    QMutexLocker lock(&m_mutex);
    if (frame->slot < m_slots.size() && m_slots[frame->slot]->holders > 0)
        --m_slots[frame->slot]->holders;
    *frame = Frame();
}

// With no newest frame, acquire() fails and renderers of a stopped player release their frame and
// paint black. Setting the flag keeps draw() from emitting again until an acquire().
void VideoFrameSource::clear()
{
    {
        QMutexLocker lock(&m_mutex);
        m_newest = -1;
        m_drawTimes.clear();
    }
    m_notified = true;
    emit frameReady();
}

// Counted against now rather than trusted as stored, since draw() trims the list only when it
// draws; once drawing stops, the count falls to zero within a second.
double VideoFrameSource::displayFps() const
{
    QMutexLocker lock(&m_mutex);
    const qint64 now = monotonicMs();
    int count = 0;
    for (qint64 t : m_drawTimes)
        if (t > now - 1000)
            ++count;
    return count;
}

qint64 VideoFrameSource::drawnFrames() const
{
    QMutexLocker lock(&m_mutex);
    return m_drawn;
}

qint64 VideoFrameSource::unseenFrames() const
{
    QMutexLocker lock(&m_mutex);
    return m_unseen;
}

// Clearing m_firstDrawn lets firstFrameDrawn fire again for the next frame; the newest slot and
// the holders are kept.
void VideoFrameSource::resetCounters()
{
    QMutexLocker lock(&m_mutex);
    m_drawn = 0;
    m_unseen = 0;
    m_drawTimes.clear();
    m_firstDrawn = false;
}

} // namespace OrvaneAV
