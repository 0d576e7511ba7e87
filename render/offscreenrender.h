#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headlessgl.h"
#include "scenedrawing.h"
#include "render/scenesnapshot.h"

class CVeltraneDoc;
class InstancedSpheres;

/// Draws a scene off-screen exactly as a view of the same size paints it,
/// in the calling thread: the view's fixed state, projection and camera,
/// then the document's spheres, whose window positions and hit rectangles
/// the frame's projection then gives.
class OffscreenRenderer {
public:
    /// How the spheres are drawn: as a view's frame is drawn (one instanced
    /// draw for a large scene where a GPU offers it, else from the display
    /// list), from the display list one by one, or instanced whatever the
    /// size (where offered).
    enum class SpherePath { AsView, DisplayList, Instanced };

    /// A renderer whose context makes its EGL calls through `calls`.
    explicit OffscreenRenderer(EglCalls calls = EglCalls::current());
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    bool create(int width, int height, std::string* error, SpherePath path = SpherePath::AsView);
    /// Whether frames may draw the spheres with one instanced draw.
    bool instanced() const { return instanced_ != nullptr; }
    /// Whether the instanced draw is ready: made by a frame that used it.
    bool instancedDrawBuilt() const;
    /// One frame with the document's camera; the pixels stay in the buffer.
    void drawFrame(CVeltraneDoc& doc);
    /// One thumbnail frame with the document's camera
    /// (`thumbnaildrawing::DrawFrame`: small spheres as points); the
    /// document's spheres keep their positions and rectangles.
    void drawThumbnail(CVeltraneDoc& doc);
    /// The last frame as RGBA bytes, rows from the top.
    std::vector<std::uint8_t> pixels() const { return gl_.readPixels(); }
    HeadlessGl& gl() { return gl_; }

private:
    scenedrawing::FrameInput inputOf(CVeltraneDoc& doc, const std::vector<SelectionSquare>& squares);

    HeadlessGl gl_;
    std::unique_ptr<InstancedSpheres> instanced_;
    std::shared_ptr<const SceneSnapshot> scene_;   // of the last frame's document generation
};
