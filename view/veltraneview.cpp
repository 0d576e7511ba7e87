#include "veltraneview.h"

#include <GL/gl.h>

#include <QOpenGLContext>

#include "core/debug.h"
#include "core/resourcetypes.h"
#include "styles/windowstyles.h"
#include "dialogs/spherepropdlg.h"
#include "resources/resource.h"
#include "scene/glscene.h"
#include "scene/instancedspheres.h"
#include "scene/int32math.h"
#include "scene/veltranedoc.h"
#include "sceneaccessibility.h"
#include "spherekeyselection.h"
#include "ui/glformat.h"
#include "ui/dialogids.h"
#include "ui/messagebox.h"
#include "ui/waitcursor.h"

FW_IMPLEMENT_DYNCREATE(CVeltraneView, fw::View)

namespace {
const char* const kSelectSphere = "Select sphere!";
constexpr std::uint32_t kClipStyles = fw::ws::ClipSiblings | fw::ws::ClipChildren;

// One navigation step: the pixel difference times the speed, added in double
// precision and stored back as a 32-bit float.
float step(float value, std::int32_t pixels, float speed, double sign) {
    return static_cast<float>(static_cast<double>(value) + sign * static_cast<double>(pixels) * speed);
}
}  // namespace

CVeltraneView::CVeltraneView() : m_accessibility(new SceneAccessibility(*this)) {
    // The surface format must be fixed before the widget makes its context.
    setFormat(fw::SurfaceFormatOf(fw::ChoosePixelFormat(pixelFormatRequest())));
    commands.on(ID_EDIT_PROPERTIES, &CVeltraneView::OnEditProperties);
}

CVeltraneView::~CVeltraneView() = default;

CVeltraneDoc* CVeltraneView::GetDocument() const {
    fw::Document* doc = fw::View::GetDocument();
    FW_ASSERT(doc == nullptr || doc->IsKindOf(&CVeltraneDoc::classRecord));
    return static_cast<CVeltraneDoc*>(doc);
}

bool CVeltraneView::PreCreateWindow(std::uint32_t& style) {
    style |= kClipStyles;
    return fw::View::PreCreateWindow(style);
}

void CVeltraneView::AssertValid() const { fw::View::AssertValid(); }

void CVeltraneView::OnDraw() {
    CVeltraneDoc* doc = GetDocument();
    if (doc) doc->AssertValid();
}

fw::PixelFormatRequest CVeltraneView::pixelFormatRequest() {
    fw::PixelFormatRequest pfd;
    pfd.size = 40;
    pfd.version = 1;
    pfd.flags = fw::PixelFormatRequest::kDrawToWindow | fw::PixelFormatRequest::kSupportOpenGl |
                fw::PixelFormatRequest::kDoubleBuffer | fw::PixelFormatRequest::kStereoDontCare;
    pfd.pixelType = 0;
    pfd.colorBits = 32;
    pfd.redBits = 8, pfd.redShift = 16;
    pfd.greenBits = 8, pfd.greenShift = 8;
    pfd.blueBits = 8, pfd.blueShift = 0;
    pfd.alphaBits = 0, pfd.alphaShift = 0;
    pfd.accumBits = 64;
    pfd.accumRedBits = 16, pfd.accumGreenBits = 16, pfd.accumBlueBits = 16, pfd.accumAlphaBits = 0;
    pfd.depthBits = 32;
    pfd.stencilBits = 8;
    return pfd;
}

int CVeltraneView::InitPixelFormat() {
    fw::PixelFormatRequest pfd = pixelFormatRequest();
    m_nPixelFormat = fw::ChoosePixelFormat(pfd);
    if (m_nPixelFormat == 0) {
        m_nPixelFormat = 1;
        if (!fw::DescribePixelFormat(m_nPixelFormat, &pfd)) return 0;
    }
    // The widget was made with this format; it holds if its context got one.
    return context() && context()->isValid() ? 1 : 0;
}

int CVeltraneView::InitRenderContext() {
    m_hRenderContext = context();
    if (!m_hRenderContext) return 0;
    makeCurrent();
    return QOpenGLContext::currentContext() == m_hRenderContext ? 1 : 0;
}

int CVeltraneView::OnCreate() {
    if (!InitPixelFormat()) return 0;
    if (!InitRenderContext()) return 0;
    glscene::InitState();
    m_instanced = InstancedSpheres::create();
    return 1;
}

int CVeltraneView::OnEraseBkgnd() { return 1; }

void CVeltraneView::OnSize(int, int cx, int cy) {
    if (!m_hRenderContext) return;
    makeCurrent();
    glscene::SetProjection(cx, cy);
    // Qt draws the widget into its own framebuffer object, whose colour
    // attachment is already the draw buffer: there is no back buffer to select.
}

void CVeltraneView::OnActivateView(bool activate, fw::View* activated, fw::View* deactivated) {
    if (m_hRenderContext) makeCurrent();
    fw::View::OnActivateView(activate, activated, deactivated);
}

void CVeltraneView::OnPaint() {
    CVeltraneDoc* doc = GetDocument();
    if (!doc || !m_hRenderContext) return;
    doc->AssertValid();
    makeCurrent();
    glscene::ClearFrame();
    glPushMatrix();
    glscene::ApplyCamera(m_transX, m_transY, m_transZ, m_rotX, m_rotY, m_rotZ);
    StoreCameraToDocument();
    {
        fw::WaitCursor wait;
        doc->DrawSpheres(m_instanced.get());
    }
    glPopMatrix();
    // The widget presents its framebuffer after this returns.
    glFlush();
}

void CVeltraneView::OnDestroy() {
    if (m_instanced && m_hRenderContext) {
        makeCurrent();
        m_instanced->release();
    }
    m_instanced.reset();
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    // The context itself belongs to the widget and goes with it.
    m_hRenderContext = nullptr;
}

void CVeltraneView::OnInitialUpdate() {
    fw::View::OnInitialUpdate();
    LoadCameraFromDocument();
}

void CVeltraneView::LoadCameraFromDocument() {
    const CVeltraneDoc* doc = GetDocument();
    m_rotX = doc->m_rotX;
    m_rotY = doc->m_rotY;
    m_rotZ = doc->m_rotZ;
    m_transX = doc->m_transX;
    m_transY = doc->m_transY;
    m_transZ = doc->m_transZ;
    m_rotSpeed = doc->m_rotSpeed;
    m_transSpeed = doc->m_transSpeed;
    m_bAxisY = doc->m_bAxisY;
}

void CVeltraneView::StoreCameraToDocument() {
    CVeltraneDoc* doc = GetDocument();
    doc->m_rotX = m_rotX;
    doc->m_rotY = m_rotY;
    doc->m_rotZ = m_rotZ;
    doc->m_transX = m_transX;
    doc->m_transY = m_transY;
    doc->m_transZ = m_transZ;
    doc->m_rotSpeed = m_rotSpeed;
    doc->m_transSpeed = m_transSpeed;
    doc->m_bAxisY = m_bAxisY;
}

void CVeltraneView::OnLButtonDown(unsigned flags, fw::ClientPoint point) {
    m_bLeftDown = 1;
    m_ptLastLeft = point;
    SetCapture();

    if (m_pSelected) m_pSelected->m_bSelected = 0;
    m_pSelected = nullptr;

    CVeltraneDoc* doc = GetDocument();
    FW_ASSERT(doc != nullptr);
    m_pSelected = doc->SelectSphereAt(Point{point.x, point.y});
    Invalidate(true);
    fw::View::OnLButtonDown(flags, point);
}

void CVeltraneView::OnLButtonUp(unsigned flags, fw::ClientPoint point) {
    EndDrags();
    fw::View::OnLButtonUp(flags, point);
}

void CVeltraneView::OnRButtonDown(unsigned flags, fw::ClientPoint point) {
    m_bRightDown = 1;
    m_ptLastRight = point;
    SetCapture();
    fw::View::OnRButtonDown(flags, point);
}

void CVeltraneView::OnRButtonUp(unsigned flags, fw::ClientPoint point) {
    EndDrags();
    fw::View::OnRButtonUp(flags, point);
}

void CVeltraneView::EndDrags() {
    // Either release ends every drag, the other button's too.
    m_bRightDown = 0;
    m_bLeftDown = 0;
    ReleaseCapture();
}

void CVeltraneView::OnRButtonDblClk(unsigned flags, fw::ClientPoint point) {
    m_bAxisY = m_bAxisY == 0 ? 1 : 0;
    fw::View::OnRButtonDblClk(flags, point);
}

void CVeltraneView::OnMouseMove(unsigned flags, fw::ClientPoint point) {
    const std::int32_t dxL = wrapSub(m_ptLastLeft.x, point.x);
    const std::int32_t dyL = wrapSub(m_ptLastLeft.y, point.y);
    const std::int32_t dyR = wrapSub(m_ptLastRight.y, point.y);
    bool moved = true;
    if (m_bLeftDown && m_bRightDown) {
        if (m_bAxisY) m_rotY = step(m_rotY, dxL, m_rotSpeed, -1.0);
        else m_rotZ = step(m_rotZ, dxL, m_rotSpeed, -1.0);
        m_rotX = step(m_rotX, dyL, m_rotSpeed, -1.0);
        m_ptLastLeft = point;
        m_ptLastRight = point;
    } else if (m_bLeftDown) {
        m_transX = step(m_transX, dxL, m_transSpeed, -1.0);
        m_transY = step(m_transY, dyL, m_transSpeed, +1.0);
        m_ptLastLeft = point;
    } else if (m_bRightDown) {
        m_transZ = step(m_transZ, dyR, m_transSpeed, +1.0);
        m_ptLastRight = point;
    } else {
        moved = false;
    }
    // Repaints are coalesced by the widget: a fast drag over a large scene
    // draws once per frame, not once per mouse event.
    if (moved) Invalidate(true);
    fw::View::OnMouseMove(flags, point);
}

bool CVeltraneView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const spherekeys::Step step = spherekeys::StepForKey(key, modifiers);
    CVeltraneDoc* doc = GetDocument();
    if (step == spherekeys::Step::None || !doc) return false;
    m_pSelected = spherekeys::SelectByStep(*doc, m_pSelected, step);
    m_accessibility->Refresh();
    Invalidate(true);
    return true;
}

void CVeltraneView::OnEditProperties() {
    CVeltraneDoc* doc = GetDocument();
    if (!m_pSelected) {
        fw::MessageBox(QString::fromUtf8(kSelectSphere), fw::mb::Ok, 0);
        return;
    }
    CSpherePropDlg dlg;
    // Truncated toward zero; a colour a file gave as NaN, an infinity or a
    // huge number saturates (NaN to 0) instead of being undefined.
    dlg.m_red = truncateToInt32(m_pSelected->m_red * 255.0);
    dlg.m_green = truncateToInt32(m_pSelected->m_green * 255.0);
    dlg.m_blue = truncateToInt32(m_pSelected->m_blue * 255.0);
    dlg.m_radius = m_pSelected->m_radius;
    if (dlg.DoModal() != fw::button::Ok) return;
    m_pSelected->m_red = dlg.m_red / 255.0;
    m_pSelected->m_green = dlg.m_green / 255.0;
    m_pSelected->m_blue = dlg.m_blue / 255.0;
    m_pSelected->m_radius = dlg.m_radius;
    doc->SpheresChanged();
    Invalidate(true);
    doc->SetModifiedFlag(true);
}
