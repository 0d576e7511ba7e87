#pragma once

#include <memory>
#include <vector>

#include "scene/camera.h"
#include "framepresenter.h"
#include "scene/sphereprojection.h"
#include "scenesnapshot.h"

class InstancedSpheres;
struct GLUquadric;

/// What a scene view draws in its own GL context, in terms that hold no GL:
/// the context's fixed state and the view's projection, a small scene drawn
/// in the paint as every frame of the render service is drawn, and the frame
/// on screen shown (framepresenter). It belongs to one context: every call
/// is made with that context current.
class ViewDrawing {
public:
    ViewDrawing();
    ~ViewDrawing();
    ViewDrawing(const ViewDrawing&) = delete;
    ViewDrawing& operator=(const ViewDrawing&) = delete;

    /// The new context's fixed state, and the instanced draw of large scenes
    /// where the context offers it.
    void Create();
    /// The viewport and perspective of a client area of cx by cy device pixels.
    void SetSize(int cx, int cy);
    /// The whole frame of `scene` seen by `camera`, with `squares`, drawn now;
    /// the viewport and matrices the spheres were drawn with go to `projection`.
    void DrawScene(const SceneSnapshot& scene, const std::vector<SelectionSquare>& squares, const Camera& camera,
                   Projection* projection);
    /// The frame on screen over the client area with `squares` as the view
    /// shows them (framepresenter::Present), handed to GL at once.
    void Present(const framepresenter::Shown& frame, int cx, int cy, const std::vector<SelectionSquare>& squares);
    /// Deletes what was made in the context, which is current and about to go.
    void Release();

    /// The quadric every sphere is drawn with, which a projection names.
    static GLUquadric* Quadric();

private:
    std::unique_ptr<InstancedSpheres> instanced_;
};
