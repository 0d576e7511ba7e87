#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "scene/camera.h"
#include "render/framerequest.h"
#include "render/scenesnapshot.h"
#include "scene/sphereprojection.h"

class InstancedSpheres;

/// How one frame, or one run of it, draws a scene into the current GL
/// context: the steps of a view's paint, shared by the window, its render
/// threads and headless rendering, so that all of them draw one picture.
namespace scenedrawing {

/// Which spheres a drawing covers (framerequest.h).
using Run = SphereRun;

/// A frame is drawn in steps, each ending with a look at the cancel flag:
/// up to this many wire frames a step, so that a stale frame stops within a
/// few milliseconds of the software rasteriser's vertex work, or this many
/// points, each one vertex against a wire frame's 528.
constexpr std::size_t kSpheresPerStep = 2048;
constexpr std::size_t kPointsPerStep = 32768;

/// What a frame draws: the spheres (always given), the selection squares
/// among them (none when null), the camera. Null `cancel`, or one that
/// stays false, draws the whole run.
///
/// An exact frame draws every sphere as its wire frame; a quick one draws a
/// sphere of at most `pointspheres::kPointRadius` pixels as a point of its
/// colour (`pointspheres`), the rest exactly. Either leaves out the spheres
/// that lie wholly outside the view (`Frustum`), which changes no pixel;
/// `cull` false draws them all, as a reference for that.
struct FrameInput {
    const SceneSnapshot* scene = nullptr;
    const std::vector<SelectionSquare>* squares = nullptr;
    Camera camera;
    Run run;
    InstancedSpheres* instanced = nullptr;   // null: every sphere from the display list
    const std::atomic<bool>* cancel = nullptr;
    bool cull = true;
    bool quick = false;
    /// The only pixels the drawing must give, those of these boxes (null:
    /// the whole viewport): the cull then leaves out every sphere that can
    /// light none of them too.
    const std::vector<PixelBox>* within = nullptr;
};

/// One frame into the current context, whose viewport, projection and fixed
/// state a view's set-up left: clears, applies the camera, reads back the
/// projection the spheres are drawn with (into `projection`), draws the run
/// and restores the modelview. False when `cancel` stopped it part way.
bool DrawFrame(const FrameInput& input, Projection* projection);

/// The spheres of a run in list order, each selected one's yellow square
/// just before its place (drawn whether or not its sphere is in view): with
/// the instanced draw when it is given and wants a scene of this size, else
/// each from the unit sphere's display list. `drawnWith` is the viewport and
/// matrices current in GL, which the cull and the points are worked out
/// from. False when `cancel` stopped it part way.
bool DrawSpheres(const FrameInput& input, const Projection& drawnWith);

/// A frame of `scene` seen by `camera` split into `runs` contiguous runs of
/// its list, in order, of about equal drawing work: a sphere out of view
/// costs next to nothing, a point (in a quick frame) little, a wire frame
/// most. The current context holds the view's viewport and projection, as
/// for DrawFrame. Large scenes are weighed from a sample of their spheres.
std::vector<Run> SplitIntoRuns(const SceneSnapshot& scene, const Camera& camera, bool quick, std::size_t runs);

/// The pixels under each of `input.squares` (SquarePatch): for each, the
/// boxes its outline may light (the squares are drawn in the wire-frame
/// polygon mode), with what the frame of `input` shows there when drawn
/// without any square: the boxes cleared, marked in the stencil buffer and
/// drawn again in one pass over the whole list (the spheres that may light
/// the box around a square's boxes, or, for many squares, around them all),
/// and read back. Drawn into the current context
/// after the frame (`drawnWith` is what DrawFrame gave), whose pixels in
/// the boxes it changes. False when `cancel` stopped it.
bool DrawUnderSquares(const FrameInput& input, const Projection& drawnWith, std::vector<SquarePatch>* patches);

/// The boxes of a picture drawn with `drawnWith` that a square's outline
/// may light: one about each of its four edges, or the whole picture where
/// the near or the far plane cuts it (clipping makes edges of its own);
/// none where it lies wholly outside the picture.
std::vector<PixelBox> SquareBoxes(const SelectionSquare& square, const Projection& drawnWith);

/// One sphere (seven snapshot floats) from the display list `sphereList`,
/// with its square first when it has one.
void DrawSphere(const float* sphere, const SelectionSquare* square, unsigned sphereList);

}  // namespace scenedrawing
