#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framerequest.h"

class HeadlessGl;
class RenderContext;
class RenderService;
struct RunPicture;

/// What one view (or one job of the tool) asks the render service for: it
/// submits requests and takes finished frames. Nothing here waits for a
/// frame: every call only hands values over under a short lock.
class RenderClient {
public:
    /// Asks for a frame and returns its serial. A request not yet begun is
    /// replaced: camera changes fold into one next frame of the newest
    /// camera. A frame in flight of other spheres (another generation) is
    /// cancelled: it would only be dropped.
    std::uint64_t submit(FrameRequest request);
    /// The newest finished frame not taken yet, if any (an older unshown one
    /// is dropped when a newer one finishes); one with an error where it
    /// could not be drawn.
    std::unique_ptr<Frame> takeFinished();
    /// Whether no GL context can be had at all: frames come only with errors.
    bool failed() const;
    /// Whether nothing is waiting, being drawn or finished and not taken.
    bool idle() const;
    /// Whether a frame is being drawn now.
    bool drawing() const;
    /// The active view's frames are begun before the others'.
    void setActive(bool active);
    /// Returns at once: the frame in flight is cancelled, and nothing the
    /// render threads finish later reaches the client (its `ready` is not
    /// called once this has returned).
    ~RenderClient();
    RenderClient(const RenderClient&) = delete;
    RenderClient& operator=(const RenderClient&) = delete;

private:
    friend class RenderService;
    struct State;
    RenderClient(RenderService& service, std::shared_ptr<State> state);
    RenderService& service_;
    std::shared_ptr<State> state_;
};

/// The program's render threads: one pool of threads, each with a headless
/// GL context of its own (HeadlessGl, Mesa's surfaceless EGL), drawing the
/// frames of every client. A free thread first helps with a frame already
/// begun, then begins the next request: the active client's first, then the
/// others' in turn. A large frame on a software rasteriser is split into
/// contiguous runs of the list (splitRuns), drawn by as many threads and
/// composed by depth in list order (ComposeByDepth): one context's picture.
/// Each run also works out its spheres' hit rectangles.
///
/// Contexts are made on their own threads at first need and ended there,
/// when their thread has had nothing to do for a while or the service ends.
/// A thread or a context that cannot be had, or a size GL cannot hold,
/// costs the frame that needed it (Frame::error, said once on standard
/// error), never the next one.
class RenderService {
public:
    /// Makes a render thread's context of a first size (HeadlessGl::create by
    /// default).
    using ContextMaker = std::function<bool(HeadlessGl& gl, int width, int height, std::string* error)>;
    /// Starts a render thread running `body` (std::thread by default); may
    /// throw std::system_error when no thread can be had.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    /// On a software rasteriser each context bins its run for the display's
    /// own rasteriser threads, which every context shares: beyond about six
    /// contexts the binned work queued for them costs hundreds of megabytes
    /// a context and gains no speed (measured with 1,000,000 spheres).
    static constexpr int kMaxAutomaticContexts = 6;
    static constexpr int kMaxContexts = 16;
    /// The fewest spheres a run of a split frame draws.
    static constexpr std::size_t kMinSpheresPerRun = 1000;
    /// How long a render thread keeps its context with nothing to draw. The
    /// software rasteriser keeps what it binned for a context until the
    /// context ends (about 350 MB a context after a frame of a million
    /// spheres), so a context idle for a second goes; making it again costs
    /// the next frame well under a tenth of a second.
    static constexpr std::chrono::milliseconds kIdleRelease{1000};
    /// How long a thread whose context could not be made leaves the frames
    /// to threads that have one.
    static constexpr std::chrono::milliseconds kRetryContextAfter{2000};

    struct Options {
        int contexts = 0;   // as the Render/Threads setting: 0 chooses from the cores
        ContextMaker make;
        ThreadStarter startThread;
        std::chrono::milliseconds idleRelease = kIdleRelease;
    };
    explicit RenderService(Options options);
    RenderService() : RenderService(Options{}) {}
    /// Cancels every frame and ends the threads, each ending its own
    /// context. Every client must have gone before.
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    /// The program's one service, made on first use; at the program's exit
    /// its threads stop and end their contexts before EGL is gone.
    static RenderService& shared();
    /// How many contexts may draw one frame of the shared service (the
    /// Render/Threads setting, 0 choosing from the cores): before its first
    /// use, or at any time for the frames begun after.
    static void configure(int contexts);
    /// The same for this service.
    void setContexts(int contexts);

    /// A new client; `ready` is called on a render thread, with no lock
    /// held, whenever a frame of that client is finished (drawn or not), or
    /// on the caller's thread within submit() when no render thread could be
    /// started at all.
    std::unique_ptr<RenderClient> connect(std::function<void()> ready);
    /// Draws one frame and waits for it, on every core as any frame: for the
    /// command-line tool and the thumbnailer. A frame with an error when it
    /// could not be drawn (or there is nothing to draw).
    std::unique_ptr<Frame> drawNow(const FrameRequest& request);

    /// The runs a frame of `count` spheres is drawn in on `contexts`
    /// contexts: contiguous, in list order, of at least kMinSpheresPerRun
    /// spheres each (one run for fewer), sizes differing by one at most.
    static std::vector<SphereRun> splitRuns(std::size_t count, int contexts);
    /// How many contexts a setting of `setting` gives (0 or less, or more than
    /// kMaxContexts: chosen automatically: every core up to
    /// kMaxAutomaticContexts on a software rasteriser, one on a GPU).
    static int contextsFor(int setting, bool software, unsigned cores);

    /// What the service holds now, for tests and measures.
    struct Stats {
        int threads = 0;            // render threads started and not ended
        int contexts = 0;           // contexts held
        int lastRuns = 0;           // runs of the last frame drawn
        std::uint64_t frames = 0;   // frames finished (drawn or not)
    };
    Stats stats() const;

private:
    friend class RenderClient;
    struct Job;
    struct Worker;
    struct Task;
    using Client = RenderClient::State;

    void work(Worker& self);
    bool nextTask(Worker& self, Task& task);
    bool mayTakeTasks(const Worker& self) const;
    bool hasWork() const;
    /// This thread's context ready for the job (its failures noted); false
    /// with `error` said when it cannot draw it.
    bool prepare(RenderContext& context, Worker& self, const Job& job, std::string* error);
    void begin(RenderContext& context, Worker& self, const std::shared_ptr<Job>& job);
    void drawRun(RenderContext& context, Worker& self, const std::shared_ptr<Job>& job, std::size_t index,
                 bool prepared);
    void finishRun(const std::shared_ptr<Job>& job, std::size_t index, RunPicture picture, bool whole,
                   const std::string& error);
    void deliver(const std::shared_ptr<Job>& job);
    void callReady(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Client>& client);
    int contextsForFrames() const;
    void startThreads(std::size_t wanted);
    bool startThread();
    void sayOnce(const std::string& what);
    void stopThreads();
    static void endSharedAtExit();
    static void endSharedAtExitEarly();

    // The client's calls.
    std::uint64_t submit(const std::shared_ptr<Client>& client, FrameRequest request);
    void end(const std::shared_ptr<Client>& client);

    const ContextMaker make_;
    const ThreadStarter startThread_;
    const std::chrono::milliseconds idleRelease_;
    const int niceness_;   // the render threads'
    mutable std::mutex mutex_;
    std::condition_variable work_;        // a task, or the end
    std::condition_variable readyDone_;   // a client's ready() returned
    int setting_;
    bool softwareKnown_ = false;
    bool software_ = true;
    bool stop_ = false;
    bool abandonContexts_ = false;   // the program ends, EGL may be gone
    bool noContext_ = false;   // the last context tried could not be made
    int waiting_ = 0;          // threads waiting for a task
    std::vector<std::shared_ptr<Client>> clients_;
    std::vector<std::shared_ptr<Client>> ending_;   // ended with a frame still in flight
    std::vector<std::shared_ptr<Job>> jobs_;   // begun, with runs not handed out yet
    std::vector<std::unique_ptr<Worker>> workers_;
    std::uint64_t begun_ = 0;   // the last job's turn
    std::set<std::string> said_;
    Stats stats_;
};
