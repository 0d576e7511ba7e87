#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera.h"
#include "scene/sphereprojection.h"
#include "scenesnapshot.h"

/// What a frame is asked for with: a snapshot of the spheres, the selection
/// squares, the camera and the size in device pixels; quick or exact
/// (scenedrawing::FrameInput::quick).
struct FrameRequest {
    std::shared_ptr<const SceneSnapshot> scene;
    std::vector<SelectionSquare> squares;
    Camera camera;
    int width = 0;
    int height = 0;
    /// A quick frame while the camera moves: small spheres as points.
    bool quick = false;
    /// Where smaller than the size, the picture is drawn at this size (and
    /// shown scaled up); 0: the size itself.
    int drawWidth = 0;
    int drawHeight = 0;
};

/// A finished frame: everything needed to show it and to pick in it.
class HeadlessGl;

struct Frame {
    std::uint64_t serial = 0;       // of its request: later requests have larger ones
    std::uint64_t generation = 0;   // of the spheres it drew
    Camera camera;
    Projection projection;          // the viewport and matrices it was drawn with
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;   // rows from the bottom, as GL reads and draws pixels
    int contexts = 1;                 // how many contexts drew a run of it
    bool quick = false;               // a quick frame (FrameRequest::quick)
    int drawWidth = 0, drawHeight = 0;   // the picture's own size, where smaller; 0: width by height
};

/// Draws a view's frames off the user-interface thread: a render thread with
/// a GL context of its own (headless, Mesa's surfaceless EGL) takes the
/// newest request, draws it and reads the picture back, and the view shows
/// the last finished frame. A large frame on a software rasteriser is split
/// over several contexts, each on a thread of its own drawing a contiguous
/// run of the list, composed by depth in list order (ComposeByDepth).
///
/// Nothing here waits for a frame on the caller's side: submit() and
/// takeFinished() only hand values over under a short lock.
class FrameRenderer {
public:
    /// `contexts`: how many contexts may draw one frame; 0 chooses (every
    /// core up to kMaxAutomaticContexts on a software rasteriser, one on a
    /// GPU). `ready` is called on a render thread whenever a frame is
    /// finished, or when headless GL cannot be had (failed()): the owner
    /// hands the news to its own thread and takes the frame there. It is
    /// called with no lock held, so it may call the renderer itself.
    ///
    /// `make` makes a render thread's context of a frame's size (the
    /// coordinator's first, then each helper's as it starts); by default
    /// HeadlessGl::create, which a caller replaces to give its contexts other
    /// limits. False leaves that thread without GL: the coordinator's fails
    /// the renderer, a helper's has the renderer draw in one context.
    using ContextMaker = std::function<bool(HeadlessGl& gl, int width, int height, std::string* error)>;
    FrameRenderer(int contexts, std::function<void()> ready, ContextMaker make = {});
    /// Cancels the frame in flight and waits for the threads, which stop
    /// within one drawing step.
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    /// Asks for a frame and returns its serial. A request not yet begun is
    /// replaced: camera changes fold into one next frame of the newest
    /// camera. A frame in flight of other spheres (another generation) is
    /// cancelled: it would only be dropped.
    std::uint64_t submit(FrameRequest request);
    /// The newest finished frame not taken yet, if any; an older unshown one
    /// is dropped when a newer one finishes.
    std::unique_ptr<Frame> takeFinished();
    /// Whether no GL could be had for the render threads: no frame will come.
    bool failed() const { return failed_.load(); }
    /// Whether nothing is waiting, being drawn or finished and not taken.
    bool idle() const;
    /// Whether a frame is being drawn now.
    bool drawing() const;

    static constexpr int kMaxAutomaticContexts = 16;
    static constexpr int kMaxContexts = 16;
    /// The fewest spheres a run of a split frame draws.
    static constexpr std::size_t kMinSpheresPerRun = 1000;
    /// How many contexts a setting of `setting` gives on this renderer (0 or
    /// less, or more than kMaxContexts: chosen automatically).
    static int contextsFor(int setting, bool software, unsigned cores);

private:
    struct Context;
    struct Helper;
    void coordinate();
    void help(Helper& helper);
    std::unique_ptr<Frame> draw(Context& own, const FrameRequest& request, std::uint64_t serial);

    const int setting_;
    const std::function<void()> ready_;
    const ContextMaker make_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;      // a request came, or the end
    std::condition_variable runDone_;   // a helper finished its run
    std::condition_variable work_;      // a helper has a run to draw, or the end
    std::unique_ptr<FrameRequest> pending_;
    std::uint64_t pendingSerial_ = 0;
    std::uint64_t lastSerial_ = 0;
    bool inFlight_ = false;
    std::uint64_t inFlightGeneration_ = 0;
    std::unique_ptr<Frame> finished_;
    bool stop_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> failed_{false};
    // The coordinator's alone: how many contexts a frame may use (0 until its
    // context tells the renderer), and the helpers it made, joined by the
    // destructor once the coordinator has ended.
    int contexts_ = 0;
    std::vector<std::unique_ptr<Helper>> helpers_;
    std::thread coordinator_;
};
