#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "camera.h"
#include "scene/sphereprojection.h"
#include "scenesnapshot.h"

class InstancedSpheres;

/// How one frame, or one run of it, draws a scene into the current GL
/// context: the steps of a view's paint, shared by the window, its render
/// threads and headless rendering, so that all of them draw one picture.
namespace scenedrawing {

/// Which spheres a drawing covers: a contiguous run of the list (all of it
/// for a frame drawn in one context).
struct Run {
    std::size_t first = 0;
    std::size_t count = 0;
};

/// What a frame draws: the spheres (always given), the selection squares
/// among them (none when null), the camera. Null `cancel`, or one that
/// stays false, draws the whole run.
struct FrameInput {
    const SceneSnapshot* scene = nullptr;
    const std::vector<SelectionSquare>* squares = nullptr;
    Camera camera;
    Run run;
    InstancedSpheres* instanced = nullptr;   // null: every sphere from the display list
    const std::atomic<bool>* cancel = nullptr;
    bool quick = false;   // a quick frame while the camera moves
};

/// One frame into the current context, whose viewport, projection and fixed
/// state a view's set-up left: clears, applies the camera, reads back the
/// projection the spheres are drawn with (into `projection`), draws the run
/// and restores the modelview. False when `cancel` stopped it part way.
bool DrawFrame(const FrameInput& input, Projection* projection);

/// The spheres of a run in list order, each selected one's yellow square
/// just before it: with the instanced draw when it is given and wants a
/// scene of this size, else each from the unit sphere's display list.
bool DrawSpheres(const FrameInput& input);

/// One sphere (seven snapshot floats) from the display list `sphereList`,
/// with its square first when it has one.
void DrawSphere(const float* sphere, const SelectionSquare* square, unsigned sphereList);

}  // namespace scenedrawing
