#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/camera.h"
#include "scene/veltranedoc.h"
#include "ui/documents/view.h"

class QOpenGLContext;
class QTimer;
class CSphere;
class RenderClient;
class ViewDrawing;
struct Frame;
struct FrameRequest;
struct SceneSnapshot;
struct SelectionSquare;
class SceneAccessibility;

namespace fw {
struct PixelFormatRequest;
}

/// The window a scene is shown in: its own GL context, the live camera that
/// mouse drags change, the picked sphere and the Properties command.
///
/// A small scene is drawn in the paint itself. A larger one is drawn by the
/// program's render service (RenderService, a client of it per view): the paint shows
/// the last finished frame and asks for one of the newest state, so that no
/// frame ever holds up the program; a frame's projection, rectangles and
/// camera become the document's when it is shown.
class CVeltraneView : public fw::View {
    Q_OBJECT
    FW_DECLARE_CLASS(CVeltraneView)
public:
    CVeltraneView();
    ~CVeltraneView() override;

    CVeltraneDoc* GetDocument() const;

    bool PreCreateWindow(std::uint32_t& style) override;
    void OnInitialUpdate() override;
    void OnActivateView(bool activate, fw::View* activated, fw::View* deactivated) override;
    void OnDestroy() override;
    /// Kept: the view's draw step, which only checks the document; OnPaint
    /// draws, and nothing calls it.
    void OnDraw();
    /// Kept: the view's validity check, which is the framework view's.
    void AssertValid() const override;

    void LoadCameraFromDocument();
    void StoreCameraToDocument();

    /// The Properties command: edits the picked sphere's colour and radius.
    void OnEditProperties();

    // The mouse: a left press picks and pans, a right drag dollies, both rotate.
    void OnLButtonDown(unsigned flags, fw::ClientPoint point) override;
    void OnLButtonUp(unsigned flags, fw::ClientPoint point) override;
    void OnRButtonDown(unsigned flags, fw::ClientPoint point) override;
    void OnRButtonUp(unsigned flags, fw::ClientPoint point) override;
    void OnRButtonDblClk(unsigned flags, fw::ClientPoint point) override;
    void OnMouseMove(unsigned flags, fw::ClientPoint point) override;
    /// The keys that move the camera (camerakeys.h) and pick a sphere
    /// (spherekeyselection.h) without the mouse.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;

    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;
    void OnPaint() override;
    /// Kept: the view's erase handler, which paints nothing and says the
    /// background is erased; a GL view has no erase step to call it, since
    /// the GL clear of each paint covers every pixel.
    int OnEraseBkgnd();

    /// The surface the view asks for: double-buffered RGBA 8/8/8, depth 32, stencil 8.
    static fw::PixelFormatRequest pixelFormatRequest();
    int InitPixelFormat();
    int InitRenderContext();

    const CSphere* m_pSelected = nullptr;
    QOpenGLContext* m_hRenderContext = nullptr;
    std::int32_t m_nPixelFormat = 0;
    std::int32_t m_bLeftDown = 0;
    std::int32_t m_bRightDown = 0;
    fw::ClientPoint m_ptLastLeft;
    fw::ClientPoint m_ptLastRight;
    /// The live camera, which drags and camera keys change.
    Camera m_camera;
    // Its values, under the names its readers look for.
    const float& m_rotX = m_camera.rotX;
    const float& m_rotY = m_camera.rotY;
    const float& m_rotZ = m_camera.rotZ;
    const std::int32_t& m_bAxisY = m_camera.axisY;
    const float& m_transX = m_camera.transX;
    const float& m_transY = m_camera.transY;
    const float& m_transZ = m_camera.transZ;
    const float& m_transSpeed = m_camera.transSpeed;
    const float& m_rotSpeed = m_camera.rotSpeed;

    /// Scenes of at least this many spheres are drawn off the user-interface thread.
    static constexpr std::size_t kDrawnOffThreadFrom = 500;
    /// While the camera moves, a scene whose exact frame takes longer than
    /// this is shown in quick frames; one whose quick frame takes longer
    /// still, at half the resolution.
    static constexpr double kQuickFramesAfterMs = 40.0;
    /// The camera rests this long after its last move, buttons held or not.
    static constexpr int kRestingAfterMs = 150;

private:
    /// What either button's release does: every drag ends and the mouse is let go.
    void EndDrags();
    bool DrawsOffThread(const CVeltraneDoc& doc) const;
    /// The paint of a small scene: the whole frame drawn here and now. A
    /// paint the view owes hands its camera and projection to the document.
    void PaintHere(CVeltraneDoc& doc, bool owed);
    /// The paint of a large scene: the last finished frame, and a request
    /// for a frame of the newest state when it differs from the last one.
    void PaintFromRenderer(CVeltraneDoc& doc, bool owed);
    /// Takes a finished frame from the renderer, if any, and makes it the
    /// one on screen.
    void TakeFinishedFrame(CVeltraneDoc& doc);
    /// The frame on screen's camera, rectangles and what no frame shows (the
    /// axis toggle, the speeds) become the document's.
    void HandShownFrameToDocument(CVeltraneDoc& doc);
    /// Asks for a frame of the newest state when it differs from the last
    /// request: a quick one while the camera moves in a slow scene.
    void RequestFrame(CVeltraneDoc& doc);
    void OnFrameReady();
    /// The camera came to rest: the exact frame is asked for.
    void OnCameraResting();
    /// Whether the camera is being dragged now (a button down and a move
    /// within the resting time).
    bool CameraMoving() const;
    /// The snapshot of the document's spheres, made again when they changed
    /// and shared with the document's other views.
    const std::shared_ptr<const SceneSnapshot>& Snapshot(const CVeltraneDoc& doc);

    std::unique_ptr<ViewDrawing> m_drawing;          // its GL, made with the context
    std::unique_ptr<RenderClient> m_renderer;        // made for the first large frame
    std::unique_ptr<Frame> m_shownFrame;             // the renderer's frame on screen
    std::shared_ptr<const SceneSnapshot> m_scene;
    std::uint64_t m_requestedSerial = 0;             // 0: nothing asked for yet
    bool m_drawHere = false;                         // the last frame asked for could not be drawn
    std::unique_ptr<FrameRequest> m_lastRequest;     // a paint asks for a frame only when it differs
    /// The requests whose frames may still come, and the squares on screen.
    struct Asked;
    struct FrameBook;
    std::unique_ptr<FrameBook> m_frames;
    double m_exactFrameMs = 0.0;                     // what the last exact frame took
    double m_quickFrameMs = 0.0;                     // and the last quick one
    std::int64_t m_lastMoveMs = -1;                  // when the camera last moved (a monotonic clock)
    QTimer* m_restTimer;                             // the camera rests after a short time without moves
    /// The hit rectangles of the picture this view shows, which a press in
    /// it picks by.
    CVeltraneDoc::HitRects m_shownRects;
    std::uint64_t m_projectedStamp = 0;              // the document's stamp after this view's last projection
    std::uint64_t m_projectedSerial = 0;             // of the frame it projected
    int m_cx = 0, m_cy = 0;                          // the client area, device pixels
    SceneAccessibility* m_accessibility;             // what a screen reader hears of the view
};
