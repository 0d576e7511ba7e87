#include "framerenderer.h"

#include <GL/gl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "depthcompose.h"
#include "glscene.h"
#include "headlessgl.h"
#include "instancedspheres.h"
#include "scenedrawing.h"

// One GL context of a render thread, made and used on that thread only.
struct FrameRenderer::Context {
    const ContextMaker& make;
    HeadlessGl gl;
    std::unique_ptr<InstancedSpheres> instanced;
    bool made = false;
    bool broken = false;

    explicit Context(const ContextMaker& maker) : make(maker) {}
    ~Context() {
        if (instanced && gl.makeCurrent()) instanced->release();
    }

    /// Current, with a buffer of the frame's size and a view's fixed state;
    /// false, and broken, when GL cannot give that. The context is current
    /// on its thread from its first frame on: the thread makes no other one
    /// current.
    bool prepare(int width, int height) {
        if (made && gl.width() == width && gl.height() == height) return true;
        std::string error;
        if (!(made ? gl.resize(width, height, &error) : make(gl, width, height, &error))) {
            broken = true;
            return false;
        }
        if (!made) {
            glscene::InitState();
            instanced = InstancedSpheres::create();
            made = true;
        }
        glscene::SetProjection(width, height);
        return true;
    }

    /// Draws one run into the prepared context and reads it back; false when cancelled.
    bool drawRun(const FrameRequest& request, scenedrawing::Run run, const std::atomic<bool>& cancel,
                 Projection* projection, RunPicture& picture, bool withDepth) {
        scenedrawing::FrameInput input;
        input.scene = request.scene.get();
        input.squares = &request.squares;
        input.camera = request.camera;
        input.run = run;
        input.instanced = instanced.get();
        input.cancel = &cancel;
        input.quick = request.quick;
        // A run stopped part way saw the flag, which stays up until the next
        // request is taken: one look after the draw covers it, and a cancel
        // that came after the last step.
        scenedrawing::DrawFrame(input, projection);
        if (cancel.load()) return false;
        gl.readFrame(picture.rgba, withDepth ? &picture.depth : nullptr);
        return true;
    }
};

// A thread of its own with a context of its own, drawing the runs the
// coordinator hands it.
struct FrameRenderer::Helper {
    std::thread thread;
    // Under the renderer's mutex:
    const FrameRequest* request = nullptr;
    scenedrawing::Run run;
    bool busy = false;
    bool broken = false;
    RunPicture picture;
};

namespace {
// Render threads yield to the rest of the program: on a software rasteriser
// the window's own drawing (showing a frame, menus, dialogs) runs on the
// same cores. The rasteriser's threads of a render context are made by its
// thread, and take its priority.
constexpr int kRenderThreadNiceness = 5;

// Named, so that a debugger or `top -H` tells them from the rest (threads
// they start, the rasteriser's among them, take the name along).
void nameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

void lowerThisThreadsPriority() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, self);
    if (errno == 0) setpriority(PRIO_PROCESS, self, now + kRenderThreadNiceness);
}
}  // namespace

int FrameRenderer::contextsFor(int setting, bool software, unsigned cores) {
    if (setting > 0 && setting <= kMaxContexts) return setting;
    if (!software) return 1;
    return static_cast<int>(std::clamp<unsigned>(cores, 1, kMaxAutomaticContexts));
}

FrameRenderer::FrameRenderer(int contexts, std::function<void()> ready, ContextMaker make)
    : setting_(contexts),
      ready_(std::move(ready)),
      make_(make ? std::move(make) : [](HeadlessGl& gl, int width, int height, std::string* error) {
          return gl.create(width, height, error);
      }) {
    coordinator_ = std::thread([this] { coordinate(); });
}

FrameRenderer::~FrameRenderer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        cancel_ = true;
    }
    // The coordinator ends its helpers (they wait for work it hands them,
    // and it waits only for their runs).
    wake_.notify_all();
    coordinator_.join();
    // The helpers belong to the coordinator until it has ended.
    for (auto& helper : helpers_) helper->thread.join();
}

std::uint64_t FrameRenderer::submit(FrameRequest request) {
    std::lock_guard lock(mutex_);
    if (inFlight_ && request.scene && request.scene->generation != inFlightGeneration_) cancel_ = true;
    pending_ = std::make_unique<FrameRequest>(std::move(request));
    pendingSerial_ = ++lastSerial_;
    wake_.notify_one();
    return pendingSerial_;
}

std::unique_ptr<Frame> FrameRenderer::takeFinished() {
    std::lock_guard lock(mutex_);
    return std::move(finished_);
}

bool FrameRenderer::drawing() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

bool FrameRenderer::idle() const {
    std::lock_guard lock(mutex_);
    return !pending_ && !inFlight_ && !finished_;
}

void FrameRenderer::coordinate() {
    nameThisThread("veltrane-frame");
    lowerThisThreadsPriority();
    Context own(make_);
    for (;;) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) break;
        const std::unique_ptr<FrameRequest> request = std::move(pending_);
        const std::uint64_t serial = pendingSerial_;
        inFlight_ = true;
        inFlightGeneration_ = request->scene ? request->scene->generation : 0;
        cancel_ = false;
        lock.unlock();

        std::unique_ptr<Frame> frame;
        if (request->scene && request->width > 0 && request->height > 0) frame = draw(own, *request, serial);
        lock.lock();
        inFlight_ = false;
        const bool news = frame != nullptr || own.broken;
        if (frame) finished_ = std::move(frame);
        if (own.broken) failed_ = true;
        lock.unlock();
        if (news) ready_();
        if (own.broken) break;
    }
    // Every helper ends with the coordinator.
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
}

std::unique_ptr<Frame> FrameRenderer::draw(Context& own, const FrameRequest& request, std::uint64_t serial) {
    if (!own.prepare(request.width, request.height)) return nullptr;
    if (contexts_ == 0)
        contexts_ = contextsFor(setting_, HeadlessGl::currentIsSoftware(), std::thread::hardware_concurrency());
    const std::size_t count = request.scene->count();
    const std::size_t runs =
        std::clamp<std::size_t>(count / kMinSpheresPerRun, 1, static_cast<std::size_t>(contexts_));
    auto frame = std::make_unique<Frame>();
    frame->serial = serial;
    frame->generation = request.scene->generation;
    frame->camera = request.camera;
    frame->width = request.width;
    frame->height = request.height;
    frame->contexts = static_cast<int>(runs);
    frame->quick = request.quick;
    if (runs == 1) {
        RunPicture picture;
        if (!own.drawRun(request, {0, count}, cancel_, &frame->projection, picture, false)) return nullptr;
        frame->rgba = std::move(picture.rgba);
        return frame;
    }

    // Contiguous runs in list order, the first drawn here, the others by helpers.
    const auto parts = scenedrawing::SplitIntoRuns(*request.scene, request.camera, request.quick, runs);
    while (helpers_.size() < runs - 1) {
        auto helper = std::make_unique<Helper>();
        helper->thread = std::thread([this, h = helper.get()] { help(*h); });
        helpers_.push_back(std::move(helper));
    }
    {
        std::lock_guard lock(mutex_);
        // A renderer that is ending hands out no run: a helper that has just
        // started may have seen the end already and gone.
        if (stop_) return nullptr;
        for (std::size_t k = 1; k < runs; ++k) {
            Helper& helper = *helpers_[k - 1];
            helper.request = &request;
            helper.run = parts[k];
            helper.busy = true;
        }
    }
    work_.notify_all();
    std::vector<RunPicture> pictures(runs);
    // A run that stopped short was cancelled, which the flag still says
    // below, or its helper has no GL.
    own.drawRun(request, parts[0], cancel_, &frame->projection, pictures[0], true);
    bool helperBroken = false;
    {
        // Every helper finishes its run, cancelled or not, before the request goes.
        std::unique_lock lock(mutex_);
        runDone_.wait(lock, [&] {
            return std::none_of(helpers_.begin(), helpers_.begin() + static_cast<std::ptrdiff_t>(runs - 1),
                                [](const auto& h) { return h->busy; });
        });
        for (std::size_t k = 1; k < runs; ++k) {
            Helper& helper = *helpers_[k - 1];
            helperBroken = helperBroken || helper.broken;
            pictures[k] = std::move(helper.picture);
        }
    }
    if (helperBroken) {
        // A context that cannot be had: this renderer draws alone from now on.
        contexts_ = 1;
        return cancel_.load() ? nullptr : draw(own, request, serial);
    }
    if (cancel_.load()) return nullptr;
    ComposeByDepth(pictures);
    frame->rgba = std::move(pictures[0].rgba);
    return frame;
}

void FrameRenderer::help(Helper& helper) {
    // Started by the coordinator, a helper takes its lowered priority; lowered
    // again, its run would lag the coordinator's, and a frame waits for both.
    nameThisThread("veltrane-run");
    Context context(make_);
    std::unique_lock lock(mutex_);
    for (;;) {
        // A run handed over is always drawn (quickly, when cancelled): the
        // coordinator waits for it before its request goes.
        work_.wait(lock, [&] { return stop_ || helper.busy; });
        if (!helper.busy) break;
        const FrameRequest& request = *helper.request;
        const scenedrawing::Run run = helper.run;
        lock.unlock();
        RunPicture picture;
        if (context.prepare(request.width, request.height))
            context.drawRun(request, run, cancel_, nullptr, picture, true);
        lock.lock();
        helper.picture = std::move(picture);
        helper.broken = context.broken;
        helper.busy = false;
        runDone_.notify_all();
    }
}
