#include "rendercontext.h"

#include <GL/gl.h>

#include "glscene.h"
#include "headlessgl.h"
#include "instancedspheres.h"
#include "thumbnaildrawing.h"

RenderContext::RenderContext(Maker make) : make_(std::move(make)) {}

RenderContext::~RenderContext() { release(); }

int RenderContext::drawWidthOf(const FrameRequest& request) {
    return request.drawWidth > 0 && request.drawWidth < request.width ? request.drawWidth : request.width;
}

int RenderContext::drawHeightOf(const FrameRequest& request) {
    return request.drawHeight > 0 && request.drawHeight < request.height ? request.drawHeight : request.height;
}

RenderContext::Ready RenderContext::prepare(const FrameRequest& request, std::string* error) {
    const int width = drawWidthOf(request);
    const int height = drawHeightOf(request);
    if (!gl_) {
        // Made at the smallest size first, so that a size GL cannot hold is
        // told apart from a context that cannot be had.
        auto gl = std::make_unique<HeadlessGl>();
        if (!make_(*gl, 1, 1, error)) return Ready::NoContext;
        gl_ = std::move(gl);
        glscene::InitState();
        software_ = HeadlessGl::currentIsSoftware();
        // On a software rasteriser the display list draws as fast as the
        // instanced draw, in about half the memory, and is GLU's own picture.
        if (!software_) instanced_ = InstancedSpheres::create();
    }
    if (gl_->width() != width || gl_->height() != height) {
        if (!gl_->resize(width, height, error)) return Ready::TooLarge;
    }
    // The view's projection, of the view's aspect, into the picture's pixels.
    glscene::SetProjection(request.width, request.height);
    if (width != request.width || height != request.height) glViewport(0, 0, width, height);
    return Ready::Yes;
}

void RenderContext::abandon() {
    // Kept where nothing frees it: the process's end takes it.
    static std::vector<std::unique_ptr<HeadlessGl>>* const abandoned = new std::vector<std::unique_ptr<HeadlessGl>>;
    if (gl_) abandoned->push_back(std::move(gl_));
    (void)instanced_.release();
}

void RenderContext::release() {
    if (!gl_) return;
    // The instanced draw's GL objects go in their own context.
    if (instanced_ && gl_->makeCurrent()) instanced_->release();
    instanced_.reset();
    gl_.reset();
}

bool RenderContext::drawRun(const FrameRequest& request, scenedrawing::Run run, const std::atomic<bool>& cancel,
                            Projection* projection, RunPicture& picture, bool withDepth,
                            std::vector<SquarePatch>* under) {
    scenedrawing::FrameInput input;
    input.scene = request.scene.get();
    input.squares = &request.squares;
    input.camera = request.camera;
    input.run = run;
    input.instanced = instanced_.get();
    input.cancel = &cancel;
    input.quick = request.quick;
    // A run stopped part way saw the flag, which stays up for good: one look
    // after the draw covers it, and a cancel that came after the last step.
    Projection drawnWith;
    if (request.thumbnail)
        thumbnaildrawing::DrawFrame(input, &drawnWith);
    else
        scenedrawing::DrawFrame(input, &drawnWith);
    if (projection) *projection = drawnWith;
    if (cancel.load()) return false;
    gl_->readFrame(picture.rgba, withDepth ? &picture.depth : nullptr);
    if (under && !request.thumbnail && !scenedrawing::DrawUnderSquares(input, drawnWith, under)) return false;
    return true;
}
