#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/camera.h"
#include "scene/rect.h"
#include "scene/sphereprojection.h"
#include "scenesnapshot.h"

/// Which spheres a drawing covers: a contiguous run of the list (all of it
/// for a frame drawn in one context).
struct SphereRun {
    std::size_t first = 0;
    std::size_t count = 0;
};

/// A box of a picture's pixels: its lower left corner (rows counted from
/// the bottom, as GL counts them) and its size.
struct PixelBox {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

/// What a frame's picture shows where one of its squares lies, without the
/// square: the view puts these pixels back over the frame on screen the
/// moment the pick is cleared, before the next frame comes.
struct SquarePatch {
    SelectionSquare square;
    /// The pixels the square's outline may light, a box for each of its
    /// edges, in the picture's pixels; none where it lies outside the picture.
    std::vector<PixelBox> boxes;
    /// Each box's pixels in turn, rows from the bottom, as GL reads them.
    std::vector<std::uint8_t> rgba;
};

/// What a frame is asked for with: a snapshot of the spheres, the selection
/// squares, the camera and the view's size in device pixels.
struct FrameRequest {
    std::shared_ptr<const SceneSnapshot> scene;
    std::vector<SelectionSquare> squares;
    Camera camera;
    /// The view's size: the projection and the hit rectangles are of it.
    int width = 0;
    int height = 0;
    /// A quick frame while the camera moves (scenedrawing::FrameInput::quick).
    bool quick = false;
    /// The picture's own size, when smaller than the view's (0: the view's):
    /// drawn with the view's projection into fewer pixels, for the view to
    /// scale up; the rectangles stay of the view's size.
    int drawWidth = 0;
    int drawHeight = 0;
    /// A file manager's thumbnail (thumbnaildrawing), drawn in one context.
    bool thumbnail = false;
};

/// A finished frame: everything needed to show it and to pick in it.
struct Frame {
    std::uint64_t serial = 0;       // of its request: later requests of a client have larger ones
    std::uint64_t generation = 0;   // of the spheres it drew
    Camera camera;
    /// The viewport (the view's size) and matrices the spheres are projected with.
    Projection projection;
    int width = 0;   // the view's size it was asked for
    int height = 0;
    int drawWidth = 0;   // the picture's own size
    int drawHeight = 0;
    bool quick = false;
    /// drawWidth x drawHeight pixels, rows from the bottom, as GL reads them.
    std::vector<std::uint8_t> rgba;
    int contexts = 1;   // how many contexts drew a run of it
    /// Every sphere's hit rectangle and window position in list order, in
    /// the view's pixels, projected as the document projects
    /// (sphereprojection::ProjectCentre), and the window y of the last:
    /// handed to the document whole when the frame is shown (places()).
    std::shared_ptr<const std::vector<Rect>> rects;
    std::shared_ptr<const std::vector<WindowPosition>> positions;
    double projWinY = 0.0;
    /// False when some centre could not be projected (it lies in the plane
    /// of the eye): its place depends on the frame before, and the document
    /// must project the spheres itself.
    bool rectsExact = true;
    /// For each of the request's squares in turn, the pixels the picture
    /// shows there without any square (empty for a thumbnail).
    std::vector<SquarePatch> under;

    /// The places of its spheres, as the document takes them.
    FramePlaces places() const { return {projection, positions, rects, projWinY}; }
    /// Why the frame could not be drawn (no thread, no context, a size GL
    /// cannot hold); empty for a drawn frame. An undrawn frame has no pixels.
    std::string error;
};

/// Whether two requests ask for the same picture: the same spheres (their
/// generation), squares, camera, sizes and kind. A view asks for a new
/// frame only when this changes.
inline bool SamePicture(const FrameRequest& a, const FrameRequest& b) {
    const auto generation = [](const FrameRequest& r) { return r.scene ? r.scene->generation : 0; };
    return generation(a) == generation(b) && (a.scene != nullptr) == (b.scene != nullptr) && a.squares == b.squares &&
           a.camera == b.camera && a.width == b.width && a.height == b.height && a.quick == b.quick &&
           a.drawWidth == b.drawWidth && a.drawHeight == b.drawHeight && a.thumbnail == b.thumbnail;
}
