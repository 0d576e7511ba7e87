#include "render/renderservice.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "headlessgl.h"
#include "rendercontext.h"

/// A client's side of the service, under the service's mutex.
struct RenderClient::State {
    std::function<void()> ready;
    std::unique_ptr<FrameRequest> pending;
    std::uint64_t pendingSerial = 0;
    std::uint64_t lastSerial = 0;
    std::shared_ptr<RenderService::Job> inFlight;
    std::unique_ptr<Frame> finished;
    bool active = false;
    bool ended = false;
    std::uint64_t lastTurn = 0;   // when its last frame was begun
    int callingReady = 0;
    std::thread::id readyThread;
    bool reportsItself = false;   // a caller of drawNow says why a frame could not be drawn
};

/// One frame being drawn: its request, its runs and their pictures.
struct RenderService::Job {
    std::shared_ptr<Client> client;
    FrameRequest request;
    std::uint64_t serial = 0;
    std::atomic<bool> cancel{false};
    // Under the service's mutex, once the first run's thread planned them:
    std::vector<scenedrawing::Run> runs;
    std::size_t handedOut = 0;
    std::size_t finished = 0;
    std::vector<RunPicture> pictures;
    std::string error;
    // Each run writes its own range of the places and its own flag; the run
    // of the last sphere the window y the next frame goes on from.
    std::unique_ptr<Frame> frame;
    std::shared_ptr<std::vector<Rect>> rects;
    std::shared_ptr<std::vector<WindowPosition>> positions;
    double projWinY = 0.0;
    std::atomic<bool> rectsMissed{false};
};

struct RenderService::Worker {
    std::thread thread;
    bool hasContext = false;
    // When its context last could not be made (none before): it then
    // leaves the frames to threads that have one, for a while.
    std::chrono::steady_clock::time_point failedAt{};
    bool failed = false;
};

struct RenderService::Task {
    std::shared_ptr<Job> job;
    std::size_t run = 0;   // 0: the job is begun by this thread
};

namespace {
// Render threads yield to the rest of the program: on a software rasteriser
// the window's own drawing runs on the same cores.
constexpr int kRenderThreadNiceness = 5;
constexpr int kLeastPriority = 19;
// Allocations of at least this many bytes are mapped on their own.
constexpr int kMappedFrom = 1 << 20;

int nicenessOfThisThread() {
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? now : 0;
}

void setThisThreadsNiceness(int niceness) {
    if (nicenessOfThisThread() < niceness) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
}

RenderService* sharedService = nullptr;
int sharedSetting = 0;
std::mutex sharedMutex;
std::once_flag exitHandlerOnce;

std::unique_ptr<Frame> undrawnFrame(const FrameRequest& request, std::uint64_t serial, std::string error) {
    auto frame = std::make_unique<Frame>();
    frame->serial = serial;
    frame->generation = request.scene ? request.scene->generation : 0;
    frame->camera = request.camera;
    frame->width = request.width;
    frame->height = request.height;
    frame->quick = request.quick;
    frame->rectsExact = false;
    frame->error = std::move(error);
    return frame;
}
}   // namespace

// The client.

RenderClient::RenderClient(RenderService& service, std::shared_ptr<State> state)
    : service_(service), state_(std::move(state)) {}

RenderClient::~RenderClient() { service_.end(state_); }

std::uint64_t RenderClient::submit(FrameRequest request) { return service_.submit(state_, std::move(request)); }

std::unique_ptr<Frame> RenderClient::takeFinished() {
    std::lock_guard lock(service_.mutex_);
    return std::move(state_->finished);
}

bool RenderClient::failed() const {
    std::lock_guard lock(service_.mutex_);
    return service_.noContext_ && service_.stats_.contexts == 0;
}

bool RenderClient::idle() const {
    std::lock_guard lock(service_.mutex_);
    return !state_->pending && !state_->inFlight && !state_->finished;
}

bool RenderClient::drawing() const {
    std::lock_guard lock(service_.mutex_);
    return state_->inFlight != nullptr;
}

void RenderClient::setActive(bool active) {
    std::lock_guard lock(service_.mutex_);
    state_->active = active;
}

// The service.

int RenderService::contextsFor(int setting, bool software, unsigned cores) {
    if (setting > 0 && setting <= kMaxContexts) return setting;
    if (!software) return 1;
    return static_cast<int>(std::clamp<unsigned>(cores, 1, kMaxAutomaticContexts));
}

std::vector<scenedrawing::Run> RenderService::splitRuns(std::size_t count, int contexts) {
    const std::size_t runs =
        std::clamp<std::size_t>(count / kMinSpheresPerRun, 1, static_cast<std::size_t>(std::max(contexts, 1)));
    std::vector<scenedrawing::Run> out(runs);
    for (std::size_t k = 0; k < runs; ++k) out[k] = {count * k / runs, count * (k + 1) / runs - count * k / runs};
    return out;
}

RenderService::RenderService(Options options)
    : make_(options.make ? std::move(options.make)
                         : [](HeadlessGl& gl, int width, int height,
                              std::string* error) { return gl.create(width, height, error); }),
      startThread_(options.startThread ? std::move(options.startThread)
                                       : [](std::function<void()> body) { return std::thread(std::move(body)); }),
      idleRelease_(options.idleRelease),
      niceness_(std::min(nicenessOfThisThread() + kRenderThreadNiceness, kLeastPriority)),
      setting_(options.contexts) {}

RenderService::~RenderService() { stopThreads(); }

RenderService& RenderService::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedService) {
        Options options;
        options.contexts = sharedSetting;
        // A frame's buffers (each run's picture and depths, the rectangles)
        // are megabytes, made and freed on several threads each frame: mapped
        // on their own and unmapped when freed, they go back to the system
        // instead of staying in each thread's heap, as they would once the
        // allocator raised its mapping threshold by itself.
        mallopt(M_MMAP_THRESHOLD, kMappedFrom);
        // Never deleted: it ends its threads at exit (endSharedAtExit), and
        // is then left for the process to take down.
        sharedService = new RenderService(std::move(options));
        std::atexit(endSharedAtExitEarly);
    }
    return *sharedService;
}

void RenderService::configure(int contexts) {
    std::lock_guard lock(sharedMutex);
    sharedSetting = contexts;
    if (sharedService) sharedService->setContexts(contexts);
}

void RenderService::setContexts(int contexts) {
    std::lock_guard lock(mutex_);
    setting_ = contexts;
    work_.notify_all();
}

void RenderService::endSharedAtExit() {
    // Registered once the first context was made, after EGL registered its
    // own end: this runs first, while EGL still stands, and the threads end
    // their contexts.
    if (sharedService) sharedService->stopThreads();
}

void RenderService::endSharedAtExitEarly() {
    // Registered before any EGL call, this runs after EGL's own end: it
    // finds threads only when the program ends while the first context is
    // being made. They stop before the libraries go, and leave their
    // contexts alone.
    if (!sharedService) return;
    {
        std::lock_guard lock(sharedService->mutex_);
        sharedService->abandonContexts_ = true;
    }
    sharedService->stopThreads();
}

RenderService::Stats RenderService::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

std::unique_ptr<RenderClient> RenderService::connect(std::function<void()> ready) {
    auto state = std::make_shared<Client>();
    state->ready = std::move(ready);
    std::lock_guard lock(mutex_);
    clients_.push_back(state);
    return std::unique_ptr<RenderClient>(new RenderClient(*this, std::move(state)));
}

std::unique_ptr<Frame> RenderService::drawNow(const FrameRequest& request) {
    if (!request.scene || request.width <= 0 || request.height <= 0)
        return undrawnFrame(request, 0, "there is nothing to draw");
    std::mutex mutex;
    std::condition_variable cv;
    bool news = false;
    const std::unique_ptr<RenderClient> client = connect([&] {
        std::lock_guard lock(mutex);
        news = true;
        cv.notify_all();
    });
    client->setActive(true);
    client->state_->reportsItself = true;
    client->submit(request);
    for (;;) {
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return news; });
            news = false;
        }
        // Every request with something to draw ends in a frame, drawn or not.
        if (std::unique_ptr<Frame> frame = client->takeFinished()) return frame;
    }
}

std::uint64_t RenderService::submit(const std::shared_ptr<Client>& client, FrameRequest request) {
    std::unique_lock lock(mutex_);
    Client& c = *client;
    const std::shared_ptr<Job>& flying = c.inFlight;
    if (flying && request.scene && flying->request.scene &&
        request.scene->generation != flying->request.scene->generation)
        flying->cancel = true;
    const std::uint64_t serial = ++c.lastSerial;
    if (stop_) {
        // The program is ending: nothing is drawn any more.
        c.finished = undrawnFrame(request, serial, "the render service has ended");
        callReady(lock, client);
        return serial;
    }
    // Another client's frame may hold every thread: one more, up to the
    // contexts a frame may use, lets this one begin.
    if (waiting_ == 0 && !workers_.empty() && static_cast<int>(workers_.size()) < contextsForFrames()) startThread();
    if (workers_.empty() && !startThread()) {
        // No thread to draw it: the frame is lost, not the program.
        c.finished = undrawnFrame(request, serial, "no render thread could be started");
        c.pending.reset();
        ++stats_.frames;
        callReady(lock, client);
        return serial;
    }
    c.pending = std::make_unique<FrameRequest>(std::move(request));
    c.pendingSerial = serial;
    work_.notify_all();
    return serial;
}

void RenderService::end(const std::shared_ptr<Client>& client) {
    std::unique_lock lock(mutex_);
    Client& c = *client;
    c.ended = true;
    if (c.inFlight) {
        c.inFlight->cancel = true;
        // The frame and the client hold each other until the frame is let
        // go: kept here, so that a service ending first lets go of both.
        ending_.push_back(client);
    }
    c.pending.reset();
    c.finished.reset();
    std::erase(clients_, client);
    // A ready() under way on a render thread ends first (it only hands the
    // news on); one under way on this very thread is the caller itself.
    readyDone_.wait(lock, [&] { return c.callingReady == 0 || c.readyThread == std::this_thread::get_id(); });
}

void RenderService::callReady(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Client>& client) {
    ++client->callingReady;
    client->readyThread = std::this_thread::get_id();
    lock.unlock();
    client->ready();
    lock.lock();
    --client->callingReady;
    readyDone_.notify_all();
}

void RenderService::sayOnce(const std::string& what) {
    // Under the mutex.
    if (!said_.insert(what).second) return;
    std::fprintf(stderr, "veltrane: %s\n", what.c_str());
    std::fflush(stderr);
}

int RenderService::contextsForFrames() const {
    // Under the mutex. Before any context tells, a software rasteriser is
    // assumed (the threads are started for it); threads whose context could
    // not be made lately are left out.
    const int wanted = contextsFor(setting_, !softwareKnown_ || software_, std::thread::hardware_concurrency());
    const auto now = std::chrono::steady_clock::now();
    int failing = 0;
    for (const auto& w : workers_) failing += w->failed && now - w->failedAt < kRetryContextAfter ? 1 : 0;
    return std::max(1, wanted - failing);
}

bool RenderService::startThread() {
    // Under the mutex: the new thread waits for it before it looks for work.
    auto worker = std::make_unique<Worker>();
    Worker* self = worker.get();
    try {
        worker->thread = startThread_([this, self] { work(*self); });
    } catch (const std::system_error& e) {
        sayOnce(std::string("a render thread could not be started: ") + e.what());
        return false;
    }
    workers_.push_back(std::move(worker));
    ++stats_.threads;
    return true;
}

void RenderService::startThreads(std::size_t wanted) {
    // Under the mutex.
    while (workers_.size() < wanted && !stop_)
        if (!startThread()) return;
}

bool RenderService::mayTakeTasks(const Worker& self) const {
    // Under the mutex. A thread whose context could not be made lately
    // leaves the frames to the others, unless none of them can draw.
    if (!self.failed || std::chrono::steady_clock::now() - self.failedAt >= kRetryContextAfter) return true;
    return std::none_of(workers_.begin(), workers_.end(), [&](const auto& w) {
        return w.get() != &self && (!w->failed || std::chrono::steady_clock::now() - w->failedAt >= kRetryContextAfter);
    });
}

bool RenderService::hasWork() const {
    // Under the mutex.
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return j->handedOut < j->runs.size(); }) ||
           std::any_of(clients_.begin(), clients_.end(), [](const auto& c) { return c->pending && !c->inFlight; });
}

bool RenderService::prepare(RenderContext& context, Worker& self, const Job& job, std::string* error) {
    const RenderContext::Ready ready = context.prepare(job.request, error);
    std::lock_guard lock(mutex_);
    const bool had = self.hasContext;
    self.hasContext = context.held();
    stats_.contexts += (self.hasContext ? 1 : 0) - (had ? 1 : 0);
    if (ready == RenderContext::Ready::NoContext) {
        self.failed = true;
        self.failedAt = std::chrono::steady_clock::now();
        noContext_ = true;
        *error = "no GL context for a render thread: " + *error;
        return false;
    }
    self.failed = false;
    noContext_ = false;
    if (!softwareKnown_) {
        softwareKnown_ = true;
        software_ = context.software();
    }
    // Once a context was made, EGL has registered its own end at exit:
    // the shared service's, registered after it, runs before it.
    if (this == sharedService) std::call_once(exitHandlerOnce, [] { std::atexit(endSharedAtExit); });
    if (ready == RenderContext::Ready::TooLarge) {
        *error = "a frame of " + std::to_string(job.frame->drawWidth) + "x" + std::to_string(job.frame->drawHeight) +
                 " pixels is too large for GL: " + *error;
        return false;
    }
    return true;
}

bool RenderService::nextTask(Worker& self, Task& task) {
    // Under the mutex. A frame already begun first, the active client's
    // before the others; then the next request: the active client's, else
    // the one whose last frame began longest ago.
    if (stop_ || !mayTakeTasks(self)) return false;
    std::shared_ptr<Job> best;
    for (const auto& job : jobs_) {
        if (job->handedOut >= job->runs.size()) continue;
        if (!best || (job->client->active && !best->client->active)) best = job;
    }
    if (best) {
        task.job = best;
        task.run = best->handedOut++;
        if (best->handedOut == best->runs.size()) std::erase(jobs_, best);
        return true;
    }
    std::shared_ptr<Client> next;
    for (const auto& c : clients_) {
        if (!c->pending || c->inFlight) continue;
        if (!next || (c->active && !next->active) || (c->active == next->active && c->lastTurn < next->lastTurn))
            next = c;
    }
    if (!next) return false;
    auto job = std::make_shared<Job>();
    job->client = next;
    job->request = std::move(*next->pending);
    job->serial = next->pendingSerial;
    next->pending.reset();
    next->inFlight = job;
    next->lastTurn = ++begun_;
    task.job = std::move(job);
    task.run = 0;
    return true;
}

void RenderService::work(Worker& self) {
    pthread_setname_np(pthread_self(), "veltrane-render");
    setThisThreadsNiceness(niceness_);
    RenderContext context(make_);
    std::unique_lock lock(mutex_);
    for (;;) {
        Task task;
        if (nextTask(self, task)) {
            lock.unlock();
            if (task.run == 0 && task.job->runs.empty())
                begin(context, self, task.job);
            else
                drawRun(context, self, task.job, task.run, false);
            lock.lock();
            continue;
        }
        if (stop_) break;
        auto wake = [&] { return stop_ || (mayTakeTasks(self) && hasWork()); };
        ++waiting_;
        bool woken = true;
        if (!mayTakeTasks(self))
            work_.wait_for(lock, kRetryContextAfter, wake);
        else if (!context.held())
            work_.wait(lock, wake);
        else
            woken = work_.wait_for(lock, idleRelease_, wake);
        --waiting_;
        if (!woken) {
            // Nothing to draw for a while: the context and its memory go back.
            lock.unlock();
            context.release();
            lock.lock();
            self.hasContext = false;
            // Once the last one is gone, what the threads' heaps hold free
            // goes back too.
            if (--stats_.contexts == 0) malloc_trim(0);
        }
    }
    const bool abandon = abandonContexts_;
    lock.unlock();
    if (abandon) {
        context.abandon();
    } else if (context.held()) {
        context.release();
        lock.lock();
        self.hasContext = false;
        --stats_.contexts;
    }
}

void RenderService::begin(RenderContext& context, Worker& self, const std::shared_ptr<Job>& job) {
    const FrameRequest& request = job->request;
    if (!request.scene || request.width <= 0 || request.height <= 0) {
        // Nothing to draw: no frame, and the client's next request may begin.
        std::lock_guard lock(mutex_);
        if (job->client->inFlight == job) job->client->inFlight = nullptr;
        work_.notify_all();
        return;
    }
    auto frame = std::make_unique<Frame>();
    frame->serial = job->serial;
    frame->generation = request.scene->generation;
    frame->camera = request.camera;
    frame->width = request.width;
    frame->height = request.height;
    frame->drawWidth = RenderContext::drawWidthOf(request);
    frame->drawHeight = RenderContext::drawHeightOf(request);
    frame->quick = request.quick;
    job->rects = std::make_shared<std::vector<Rect>>(request.scene->count());
    job->positions = std::make_shared<std::vector<WindowPosition>>(request.scene->count());
    frame->rects = job->rects;
    frame->positions = job->positions;
    job->frame = std::move(frame);

    // This thread's context tells the rasteriser, which tells the split.
    std::string error;
    const bool prepared = !job->cancel.load() && prepare(context, self, *job, &error);
    int contexts = 1;
    if (prepared && !request.thumbnail) {
        std::lock_guard lock(mutex_);
        contexts = contextsForFrames();
    }
    std::vector<scenedrawing::Run> runs = splitRuns(request.scene->count(), contexts);
    // Runs of equal work after the cull, weighed in this context, whose
    // projection is the frame's: a zoomed-in view keeps every thread busy.
    if (runs.size() > 1)
        runs = scenedrawing::SplitIntoRuns(*request.scene, request.camera, request.quick, runs.size());
    {
        std::lock_guard lock(mutex_);
        job->runs = std::move(runs);
        job->pictures.resize(job->runs.size());
        job->handedOut = 1;
        if (job->runs.size() > 1) {
            jobs_.push_back(job);
            startThreads(job->runs.size());
            work_.notify_all();
        }
    }
    if (!prepared) {
        finishRun(job, 0, {}, false, error);
        return;
    }
    drawRun(context, self, job, 0, true);
}

void RenderService::drawRun(RenderContext& context, Worker& self, const std::shared_ptr<Job>& job, std::size_t index,
                            bool prepared) {
    const FrameRequest& request = job->request;
    RunPicture picture;
    std::string error;
    bool whole = false;
    if (!job->cancel.load()) {
        if (!prepared) prepared = prepare(context, self, *job, &error);
        if (prepared) {
            const scenedrawing::Run run = job->runs[index];
            Projection projection;
            // The first run's thread also keeps what the picture shows under
            // each square, for the view to put back when the pick is cleared.
            std::vector<SquarePatch> under;
            whole = context.drawRun(request, run, job->cancel, &projection, picture, job->runs.size() > 1,
                                    index == 0 ? &under : nullptr);
            if (whole) {
                // The rectangles are of the view's size, whatever the picture's.
                projection.viewport[0] = 0;
                projection.viewport[1] = 0;
                projection.viewport[2] = request.width;
                projection.viewport[3] = request.height;
                Frame& frame = *job->frame;
                if (index == 0) {
                    frame.projection = projection;
                    frame.under = std::move(under);
                }
                // The places as the document would project them, from its
                // own double centres where the snapshot has them.
                double projWinY = 0.0;
                const SceneSnapshot& scene = *request.scene;
                const bool exact = scene.hasCentres();
                WindowPosition* positions = job->positions->data() + run.first;
                Rect* rects = job->rects->data() + run.first;
                const bool projected =
                    exact ? sphereprojection::ProjectRun(scene.centres.data() + run.first * 3, 3, run.count,
                                                         projection, positions, rects, projWinY)
                          : sphereprojection::ProjectRun(scene.sphere(run.first), SceneSnapshot::kFloatsPerSphere,
                                                         run.count, projection, positions, rects, projWinY);
                if (!projected || !exact) job->rectsMissed = true;
                if (run.first + run.count == scene.count()) job->projWinY = projWinY;
            }
        }
    }
    finishRun(job, index, std::move(picture), whole, error);
}

void RenderService::finishRun(const std::shared_ptr<Job>& job, std::size_t index, RunPicture picture, bool whole,
                              const std::string& error) {
    {
        std::lock_guard lock(mutex_);
        job->pictures[index] = std::move(picture);
        if (!whole && !error.empty() && job->error.empty()) job->error = error;
        if (!whole && error.empty()) job->cancel = true;   // stopped part way: not a frame
        if (++job->finished < job->runs.size()) return;
    }
    // The last run to finish puts the picture together.
    if (!job->cancel.load() && job->error.empty()) {
        if (job->pictures.size() > 1) ComposeByDepth(job->pictures);
        job->frame->rgba = std::move(job->pictures[0].rgba);
        job->frame->contexts = static_cast<int>(job->runs.size());
        job->frame->rectsExact = !job->rectsMissed.load();
        job->frame->projWinY = job->projWinY;
    }
    job->pictures.clear();
    deliver(job);
}

void RenderService::deliver(const std::shared_ptr<Job>& job) {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Client>& client = job->client;
    if (client->inFlight == job) client->inFlight = nullptr;
    if (client->ended) std::erase(ending_, client);
    ++stats_.frames;
    stats_.lastRuns = static_cast<int>(job->runs.size());
    work_.notify_all();   // the client's next request may begin
    if (client->ended || job->cancel.load()) return;
    if (!job->error.empty()) {
        if (!client->reportsItself) sayOnce("a frame could not be drawn: " + job->error);
        std::unique_ptr<Frame> undrawn = undrawnFrame(job->request, job->serial, job->error);
        job->frame = std::move(undrawn);
    }
    client->finished = std::move(job->frame);
    callReady(lock, client);
}

void RenderService::stopThreads() {
    std::vector<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        for (const auto& job : jobs_) job->cancel = true;
        for (const auto& c : clients_)
            if (c->inFlight) c->inFlight->cancel = true;
        workers = std::move(workers_);
        workers_.clear();
    }
    work_.notify_all();
    // Each thread ends within a drawing step, ending its own context.
    for (auto& w : workers) {
        if (w->thread.get_id() == std::this_thread::get_id())
            w->thread.detach();
        else if (w->thread.joinable())
            w->thread.join();
    }
    std::lock_guard lock(mutex_);
    stats_.threads = 0;
    // Frames no thread will finish now: each lets go of its client.
    for (const auto& c : clients_) c->inFlight.reset();
    for (const auto& c : ending_) c->inFlight.reset();
    ending_.clear();
    jobs_.clear();
}
