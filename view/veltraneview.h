#pragma once

#include <cstdint>
#include <memory>

#include "ui/view.h"

class QOpenGLContext;
class CSphere;
class CVeltraneDoc;
class InstancedSpheres;
class SceneAccessibility;

namespace fw {
struct PixelFormatRequest;
}

/// The window a scene is shown in: its own GL context, the live camera that
/// mouse drags change, the picked sphere and the Properties command.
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
    void OnDraw();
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
    /// The keys that pick a sphere without the mouse (spherekeyselection.h).
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers) override;

    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;
    void OnPaint() override;
    int OnEraseBkgnd() override;

    /// The surface the view asks for: double-buffered RGBA 8/8/8, depth 32, stencil 8.
    static fw::PixelFormatRequest pixelFormatRequest();
    int InitPixelFormat();
    int InitRenderContext();

    CSphere* m_pSelected = nullptr;
    QOpenGLContext* m_hRenderContext = nullptr;
    std::int32_t m_nPixelFormat = 0;
    std::int32_t m_bLeftDown = 0;
    std::int32_t m_bRightDown = 0;
    fw::ClientPoint m_ptLastLeft;
    fw::ClientPoint m_ptLastRight;
    float m_rotX = 0.0f, m_rotY = 0.0f, m_rotZ = 0.0f;
    std::int32_t m_bAxisY = 0;
    float m_transX = 0.0f, m_transY = 0.0f, m_transZ = 0.0f;
    float m_transSpeed = 0.0f;
    float m_rotSpeed = 0.0f;

    /// Whether this view's context draws its spheres with one instanced draw.
    bool drawsInstanced() const { return m_instanced != nullptr; }

private:
    /// What either button's release does: every drag ends and the mouse is let go.
    void EndDrags();
    std::unique_ptr<InstancedSpheres> m_instanced;   // chosen once, when the context is made
    SceneAccessibility* m_accessibility;             // what a screen reader hears of the view
};
