#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "depthcompose.h"
#include "render/framerequest.h"
#include "scenedrawing.h"

class HeadlessGl;
class InstancedSpheres;

/// One render thread's GL context: made on that thread at its first run,
/// given a buffer of each run's size, ended on that thread when the thread
/// gives it back. Nothing here is shared between threads.
class RenderContext {
public:
    /// Makes a context of a first size: by default HeadlessGl::create.
    using Maker = std::function<bool(HeadlessGl& gl, int width, int height, std::string* error)>;

    explicit RenderContext(Maker make);
    /// Ends the context, if any: call on its own thread.
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    enum class Ready { Yes, NoContext, TooLarge };
    /// Current, with a buffer of the picture's size and the view's projection
    /// of `request`. NoContext when no context could be made (none is kept),
    /// TooLarge when GL cannot hold a buffer of that size (the context stays).
    Ready prepare(const FrameRequest& request, std::string* error);
    /// Whether a context is held.
    bool held() const { return gl_ != nullptr; }
    /// Whether the held context draws in software.
    bool software() const { return software_; }
    /// Ends the context and everything made in it.
    void release();
    /// Lets go of the context without a call to GL or EGL, which may be gone
    /// already: for a thread that stops while the program ends.
    void abandon();

    /// Draws one run of `request` into the prepared context and reads it back
    /// (with the depths when `withDepth`); the projection the spheres were
    /// drawn with goes to `projection`. Where `under` is given, the pixels
    /// under the request's squares follow (scenedrawing::DrawUnderSquares,
    /// from the whole list). False when `cancel` stopped it.
    bool drawRun(const FrameRequest& request, scenedrawing::Run run, const std::atomic<bool>& cancel,
                 Projection* projection, RunPicture& picture, bool withDepth,
                 std::vector<SquarePatch>* under = nullptr);

    /// The picture's size of a request: its draw size where that is given
    /// and smaller, else the view's.
    static int drawWidthOf(const FrameRequest& request);
    static int drawHeightOf(const FrameRequest& request);

private:
    Maker make_;
    std::unique_ptr<HeadlessGl> gl_;
    std::unique_ptr<InstancedSpheres> instanced_;
    bool software_ = false;
};
