/*
 * Draws a document's frames into an off-screen buffer through a context the renderer owns.
 * Creation makes the context, sets its state and chooses whether spheres may be instanced; each
 * frame then gathers its input from the document and passes it to the shared drawing code.
 * Creation has to succeed before a frame is drawn.
 */
#include "offscreenrender.h"

#include <utility>

#include "glscene.h"
#include "instancedspheres.h"
#include "scene/veltranedoc.h"
#include "spheremesh.h"
#include "thumbnaildrawing.h"

OffscreenRenderer::OffscreenRenderer(EglCalls calls) : gl_(std::move(calls)) {}

// This body runs before gl_ is destroyed, so the context still exists here.
OffscreenRenderer::~OffscreenRenderer() {
    // The instanced draw's GL objects go in their own context.
    if (instanced_ && gl_.makeCurrent()) instanced_->release();
}

bool OffscreenRenderer::create(int width, int height, std::string* error, SpherePath path) {
    if (!gl_.create(width, height, error)) return false;
    glscene::InitState();
    glscene::SetProjection(width, height);
    // The forced instanced path draws every scene so, however small; a view's
    // frame is instanced only on a GPU, as the render service draws it.
    if (path == SpherePath::Instanced) instanced_ = InstancedSpheres::create(1);
    else if (path != SpherePath::DisplayList && !HeadlessGl::currentIsSoftware())
        instanced_ = InstancedSpheres::create();
    return true;
}

bool OffscreenRenderer::instancedDrawBuilt() const { return instanced_ && instanced_->built(); }

// The input points at the caller's squares and at scene_ without owning them, so it must be used
// before either changes.
scenedrawing::FrameInput OffscreenRenderer::inputOf(CVeltraneDoc& doc, const std::vector<SelectionSquare>& squares) {
    gl_.makeCurrent();
    // The snapshot is taken again only when the document's generation differs from the one it
    // holds; the camera is read for every frame.
    if (!scene_ || scene_->generation != doc.Generation()) scene_ = SceneSnapshot::of(doc);
    scenedrawing::FrameInput input;
    input.scene = scene_.get();
    input.squares = &squares;
    input.camera = doc.GetCamera();
    input.run = {0, scene_->count()};
    input.instanced = instanced_.get();
    return input;
}

void OffscreenRenderer::drawFrame(CVeltraneDoc& doc) {
    const std::vector<SelectionSquare> squares = SelectionSquaresOf(doc);
    Projection projection;
    scenedrawing::DrawFrame(inputOf(doc, squares), &projection);
    doc.ProjectSpheres(projection, spheremesh::SharedQuadric());
}

void OffscreenRenderer::drawThumbnail(CVeltraneDoc& doc) {
    const std::vector<SelectionSquare> squares = SelectionSquaresOf(doc);
    thumbnaildrawing::DrawFrame(inputOf(doc, squares), nullptr);
}
