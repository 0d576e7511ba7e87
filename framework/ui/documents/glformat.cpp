#include "glformat.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>
#include <mutex>
#include <vector>

namespace fw {

namespace {

QSurfaceFormat baseFormat() {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    return f;
}

// Guards the formats and the trials: a FormatTrial fills them from a thread
// of its own.
std::mutex& formatsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Formats handed out so far; index 1 is always the platform default.
std::vector<QSurfaceFormat>& formats() {
    static std::vector<QSurfaceFormat> list{QSurfaceFormat(), baseFormat()};
    return list;
}

// A trial context made for a format, and what it got.
struct Trial {
    QSurfaceFormat asked;
    bool made = false;
    QSurfaceFormat got;
};

// Every trial so far. A context is costly to make (tens of milliseconds with
// a software rasteriser), and one made for a deep depth buffer tells what a
// shallower one gets too: each kind of request makes one context, once.
std::vector<Trial>& trials() {
    static std::vector<Trial> list;
    return list;
}

bool meets(const QSurfaceFormat& got, const QSurfaceFormat& format) {
    return got.depthBufferSize() >= format.depthBufferSize() && got.redBufferSize() >= format.redBufferSize();
}

// Whether the system makes a context with at least the format's depth and
// colour bits.
bool canCreate(const QSurfaceFormat& format) {
    for (const Trial& t : trials()) {
        QSurfaceFormat asked = t.asked;
        asked.setDepthBufferSize(format.depthBufferSize());
        if (asked != format || t.asked.depthBufferSize() < format.depthBufferSize()) continue;
        // A context of a deeper request that could not be made says nothing
        // of this one; one that was made says what this one would get.
        if (t.made) return meets(t.got, format);
        if (t.asked == format) return false;
    }
    QOpenGLContext context;
    context.setFormat(format);
    Trial trial{format, context.create(), {}};
    if (trial.made) trial.got = context.format();
    // A context refused on another thread may still be made on the
    // application's own: that trial is not kept.
    if (trial.made || QThread::currentThread() == QCoreApplication::instance()->thread()) trials().push_back(trial);
    return trial.made && meets(trial.got, format);
}

}  // namespace

int ChoosePixelFormat(const PixelFormatRequest& request) {
    const std::lock_guard<std::mutex> lock(formatsMutex());
    if (!(request.flags & PixelFormatRequest::kSupportOpenGl) || request.pixelType != 0) return 0;
    QSurfaceFormat f = baseFormat();
    f.setSwapBehavior((request.flags & PixelFormatRequest::kDoubleBuffer) ? QSurfaceFormat::DoubleBuffer
                                                                          : QSurfaceFormat::SingleBuffer);
    f.setRedBufferSize(request.redBits);
    f.setGreenBufferSize(request.greenBits);
    f.setBlueBufferSize(request.blueBits);
    f.setAlphaBufferSize(request.alphaBits);
    f.setStencilBufferSize(request.stencilBits);
    // Accumulation buffers are not offered by Qt surfaces; nothing draws with them.
    for (int depth : {32, 24, 16}) {
        if (depth > request.depthBits) continue;
        f.setDepthBufferSize(depth);
        auto& list = formats();
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i] == f) return static_cast<int>(i);
        if (canCreate(f)) {
            list.push_back(f);
            return static_cast<int>(list.size() - 1);
        }
    }
    return 0;
}

FormatTrial::FormatTrial(const PixelFormatRequest& request) : thread_([request] { ChoosePixelFormat(request); }) {}

FormatTrial::~FormatTrial() { wait(); }

void FormatTrial::wait() {
    if (thread_.joinable()) thread_.join();
}

QSurfaceFormat SurfaceFormatOf(int index) {
    const std::lock_guard<std::mutex> lock(formatsMutex());
    const auto& list = formats();
    if (index < 1 || index >= static_cast<int>(list.size())) return baseFormat();
    return list[static_cast<std::size_t>(index)];
}

bool DescribePixelFormat(int index, PixelFormatRequest* request) {
    const std::lock_guard<std::mutex> lock(formatsMutex());
    const auto& list = formats();
    if (index < 1 || index >= static_cast<int>(list.size())) return false;
    const QSurfaceFormat& f = list[static_cast<std::size_t>(index)];
    PixelFormatRequest d;
    d.flags = PixelFormatRequest::kDrawToWindow | PixelFormatRequest::kSupportOpenGl |
              (f.swapBehavior() == QSurfaceFormat::SingleBuffer ? 0u : PixelFormatRequest::kDoubleBuffer);
    auto bits = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v); };
    d.redBits = bits(f.redBufferSize());
    d.greenBits = bits(f.greenBufferSize());
    d.blueBits = bits(f.blueBufferSize());
    d.alphaBits = bits(f.alphaBufferSize());
    d.colorBits = static_cast<std::uint8_t>(d.redBits + d.greenBits + d.blueBits);
    d.depthBits = bits(f.depthBufferSize());
    d.stencilBits = bits(f.stencilBufferSize());
    *request = d;
    return true;
}

}  // namespace fw
