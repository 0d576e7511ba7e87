#include "veltraneview.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <QOpenGLContext>
#include <QSettings>
#include <vector>

#include "core/debug.h"
#include "core/resourcetypes.h"
#include "dialogs/spherepropdlg.h"
#include "resources/resource.h"
#include "render/framepresenter.h"
#include "render/framerequest.h"
#include "render/renderservice.h"
#include "render/scenesnapshot.h"
#include "render/viewdrawing.h"
#include "scene/int32math.h"
#include "scene/veltranedoc.h"
#include "cameradrag.h"
#include "camerakeys.h"
#include "sceneaccessibility.h"
#include "spherecolour.h"
#include "spherekeyselection.h"
#include "ui/commands/childwindowstyles.h"
#include "ui/documents/glformat.h"
#include "ui/dialogs/dialogids.h"
#include "ui/dialogs/messagebox.h"
#include "ui/application/waitcursor.h"

FW_IMPLEMENT_DYNCREATE(CVeltraneView, fw::View)

namespace {
const char* const kSelectSphere = "Select sphere!";
constexpr std::uint32_t kClipStyles = fw::childws::ClipSiblings | fw::childws::ClipChildren;

// How many GL contexts draw one large frame (0: chosen from the cores).
const char* const kRenderThreadsKey = "Render/Threads";

int renderThreadsSetting() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                             QCoreApplication::applicationName());
    bool ok = false;
    const int value = settings.value(QString::fromLatin1(kRenderThreadsKey), 0).toInt(&ok);
    return ok ? value : 0;
}

// Milliseconds on a clock that only goes forward.
std::int64_t monotonicMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
}  // namespace

/// A request whose frame may still come: what it will show, and when it was asked for.
struct CVeltraneView::Asked {
    std::uint64_t serial = 0;
    std::vector<SelectionSquare> squares;
    QElapsedTimer since;
};

/// What the off-thread path keeps of its requests and of the squares on screen.
struct CVeltraneView::FrameBook {
    std::vector<Asked> asked;                      // the requests whose frames may still come
    std::vector<SelectionSquare> shownSquares;     // the squares the frame on screen holds
    std::vector<SelectionSquare> paintedSquares;   // the squares the last owed paint showed
};

CVeltraneView::CVeltraneView()
    : m_frames(std::make_unique<FrameBook>()),
      m_accessibility(new SceneAccessibility(
          *this, [this] { return SceneAccessibility::Shown{GetDocument(), m_pSelected}; })) {
    // The surface format must be fixed before the widget makes its context.
    setFormat(fw::SurfaceFormatOf(fw::ChoosePixelFormat(pixelFormatRequest())));
    commands.on(ID_EDIT_PROPERTIES, &CVeltraneView::OnEditProperties);
    m_restTimer = new QTimer(this);
    m_restTimer->setSingleShot(true);
    m_restTimer->setInterval(kRestingAfterMs);
    connect(m_restTimer, &QTimer::timeout, this, [this] { OnCameraResting(); });
}

CVeltraneView::~CVeltraneView() {
    // The render threads stop before anything they report to goes.
    m_renderer.reset();
    // What the view and its GL widget held goes back to the system once
    // they are gone, not only to the heap: closing a view gives its memory
    // back.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { malloc_trim(0); });
}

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
    if (fw::View::OnCreate() == -1) return -1;
    if (!InitPixelFormat()) return 0;
    if (!InitRenderContext()) return 0;
    m_drawing = std::make_unique<ViewDrawing>();
    m_drawing->Create();
    return 1;
}

int CVeltraneView::OnEraseBkgnd() { return 1; }

void CVeltraneView::OnSize(int, int cx, int cy) {
    if (!m_hRenderContext) return;
    makeCurrent();
    m_cx = cx;
    m_cy = cy;
    if (m_drawing) m_drawing->SetSize(cx, cy);
    // Qt draws the widget into its own framebuffer object, whose colour
    // attachment is already the draw buffer: there is no back buffer to select.
}

void CVeltraneView::OnActivateView(bool activate, fw::View* activated, fw::View* deactivated) {
    if (m_hRenderContext) makeCurrent();
    if (m_renderer) m_renderer->setActive(activate);
    fw::View::OnActivateView(activate, activated, deactivated);
}

void CVeltraneView::OnPaint() {
    CVeltraneDoc* doc = GetDocument();
    if (!doc || !m_hRenderContext) return;
    doc->AssertValid();
    makeCurrent();
    // A redraw Qt makes for its own reasons shows the same picture and
    // leaves the document as it is.
    const bool owed = paintIsOwed();
    if (DrawsOffThread(*doc)) PaintFromRenderer(*doc, owed);
    else PaintHere(*doc, owed);
}

bool CVeltraneView::DrawsOffThread(const CVeltraneDoc& doc) const {
    // Without headless GL for the render threads every frame is drawn here.
    return doc.m_sphereList.GetCount() >= kDrawnOffThreadFrom && !(m_renderer && m_renderer->failed());
}

const std::shared_ptr<const SceneSnapshot>& CVeltraneView::Snapshot(const CVeltraneDoc& doc) {
    if (!m_scene || m_scene->generation != doc.Generation()) m_scene = SceneSnapshot::sharedOf(doc);
    return m_scene;
}

void CVeltraneView::PaintHere(CVeltraneDoc& doc, bool owed) {
    // A redraw with no reason of the view's own shows the picture of its
    // last paint: not the marks or the colours another view gave since.
    if (owed || !m_scene) {
        StoreCameraToDocument();
        m_frames->paintedSquares = SelectionSquaresOf(doc);
        Snapshot(doc);
    }
    fw::WaitCursor wait;
    Projection projection;
    // The widget presents its framebuffer after this returns.
    m_drawing->DrawScene(*m_scene, m_frames->paintedSquares, m_camera, &projection);
    if (owed) {
        doc.ProjectSpheres(projection, ViewDrawing::Quadric());
        m_shownRects = doc.ShownHitRects();
    }
    // A scene that grew past the render threads' size and back leaves no
    // frame of its own to show.
    m_shownFrame.reset();
    m_frames->asked.clear();
    if (m_lastRequest) unsetCursor();
    m_lastRequest.reset();
}

void CVeltraneView::PaintFromRenderer(CVeltraneDoc& doc, bool owed) {
    if (!m_renderer) {
        RenderService::configure(renderThreadsSetting());
        m_renderer = RenderService::shared().connect([this] {
            // On a render thread: the news goes to the view's own thread.
            QMetaObject::invokeMethod(this, [this] { OnFrameReady(); }, Qt::QueuedConnection);
        });
        m_renderer->setActive(true);
    }
    // A finished frame arrives with a paint of its own (OnFrameReady), owed:
    // the picture on screen changes only where the document learns of it,
    // and a redraw with no reason of the view's own shows the same picture.
    if (owed) {
        TakeFinishedFrame(doc);
        if (m_drawHere) {
            m_drawHere = false;
            PaintHere(doc, owed);
            return;
        }
        HandShownFrameToDocument(doc);
        m_frames->paintedSquares = SelectionSquaresOf(doc);
    }
    // The squares as they are now over the frame on screen: a new pick
    // drawn over it, a cleared one taken away with the pixels it kept.
    framepresenter::Shown shown;
    if (m_shownFrame) {
        shown.rgba = m_shownFrame->rgba.data();
        shown.width = m_shownFrame->drawWidth > 0 ? m_shownFrame->drawWidth : m_shownFrame->width;
        shown.height = m_shownFrame->drawHeight > 0 ? m_shownFrame->drawHeight : m_shownFrame->height;
        shown.projection = &m_shownFrame->projection;
        shown.held = &m_frames->shownSquares;
        shown.under = &m_shownFrame->under;
    }
    m_drawing->Present(shown, m_cx, m_cy, m_frames->paintedSquares);
    if (owed) RequestFrame(doc);
}

void CVeltraneView::RequestFrame(CVeltraneDoc& doc) {
    if (!m_renderer || m_cx <= 0 || m_cy <= 0) return;
    auto wanted = std::make_unique<FrameRequest>();
    wanted->scene = Snapshot(doc);
    // The placement alone: the speeds and the axis draw nothing.
    wanted->camera = Camera{}.PlacedAs(m_camera);
    wanted->width = m_cx;
    wanted->height = m_cy;
    wanted->squares = SelectionSquaresOf(doc);
    // Coarse while the hand moves, exact once it rests.
    if (CameraMoving() && m_exactFrameMs > kQuickFramesAfterMs) {
        wanted->quick = true;
        if (m_quickFrameMs > kQuickFramesAfterMs) {
            wanted->drawWidth = std::max(1, m_cx / 2);
            wanted->drawHeight = std::max(1, m_cy / 2);
        }
    }
    if (m_lastRequest && SamePicture(*m_lastRequest, *wanted)) return;
    m_requestedSerial = m_renderer->submit(*wanted);
    Asked asked;
    asked.serial = m_requestedSerial;
    asked.squares = wanted->squares;
    asked.since.start();
    m_frames->asked.push_back(std::move(asked));
    m_lastRequest = std::move(wanted);
    // The view shows it is drawing; the rest of the program stays as it is.
    setCursor(Qt::BusyCursor);
}

void CVeltraneView::TakeFinishedFrame(CVeltraneDoc& doc) {
    std::unique_ptr<Frame> frame = m_renderer->takeFinished();
    if (!frame) return;
    // A frame that could not be drawn (no thread or context could be had, a
    // size GL cannot hold) is drawn in this paint instead.
    if (!frame->error.empty()) {
        if (frame->serial == m_requestedSerial) m_drawHere = true;
        return;
    }
    // A frame of spheres since changed is stale, and none is shown after a
    // newer one, nor at a size the view no longer has.
    if (frame->generation != doc.Generation()) return;
    if (m_shownFrame && frame->serial < m_shownFrame->serial) return;
    if (frame->width != m_cx || frame->height != m_cy) return;
    const auto asked = std::find_if(m_frames->asked.begin(), m_frames->asked.end(),
                                    [&](const Asked& a) { return a.serial == frame->serial; });
    if (asked == m_frames->asked.end()) return;
    const double took = static_cast<double>(asked->since.nsecsElapsed()) / 1e6;
    (frame->quick ? m_quickFrameMs : m_exactFrameMs) = took;
    m_frames->shownSquares = asked->squares;
    m_frames->asked.erase(m_frames->asked.begin(), asked + 1);
    m_shownFrame = std::move(frame);
    if (m_shownFrame->serial == m_requestedSerial) unsetCursor();
}

void CVeltraneView::HandShownFrameToDocument(CVeltraneDoc& doc) {
    // What no frame shows (the speeds, the axis) reaches the document at
    // every paint, as it does when the paint draws.
    if (!m_shownFrame) {
        doc.SetCamera(m_camera.PlacedAs(doc.GetCamera()));
        return;
    }
    // The camera of the frame on screen is the one a save writes, and its
    // places the spheres' own: its rectangles the ones a press in this view
    // picks by. The same frame shown again, with nothing projected since,
    // hands nothing over.
    if (doc.ProjectionStamp() != m_projectedStamp || m_projectedSerial != m_shownFrame->serial) {
        // Worked out with the frame; only a centre that could not be
        // projected (its place depends on the frame before) has the
        // document project them.
        if (m_shownFrame->rectsExact) doc.ShowFrame(m_shownFrame->places(), ViewDrawing::Quadric());
        else doc.ProjectSpheres(m_shownFrame->projection, ViewDrawing::Quadric());
        m_shownRects = doc.ShownHitRects();
        m_projectedStamp = doc.ProjectionStamp();
        m_projectedSerial = m_shownFrame->serial;
    }
    doc.SetCamera(m_camera.PlacedAs(m_shownFrame->camera));
}

void CVeltraneView::OnFrameReady() {
    // A frame, or the news that the render threads have no GL: either way
    // the next paint knows what to do.
    Invalidate(true);
}

bool CVeltraneView::CameraMoving() const {
    if (!(m_bLeftDown || m_bRightDown) || m_lastMoveMs < 0) return false;
    return monotonicMs() - m_lastMoveMs < kRestingAfterMs;
}

void CVeltraneView::OnCameraResting() {
    CVeltraneDoc* doc = GetDocument();
    if (!doc || !m_renderer || !DrawsOffThread(*doc)) return;
    // The exact frame replaces the quick one the moment it is finished; a
    // rest after an exact frame asks for nothing (a click is no paint).
    if (m_lastRequest && m_lastRequest->quick) RequestFrame(*doc);
}

void CVeltraneView::OnDestroy() {
    m_restTimer->stop();
    m_renderer.reset();
    m_shownFrame.reset();
    if (m_drawing && m_hRenderContext) {
        makeCurrent();
        m_drawing->Release();
    }
    m_drawing.reset();
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    // The context itself belongs to the widget and goes with it.
    m_hRenderContext = nullptr;
}

void CVeltraneView::OnInitialUpdate() {
    fw::View::OnInitialUpdate();
    LoadCameraFromDocument();
}

void CVeltraneView::LoadCameraFromDocument() { m_camera = GetDocument()->GetCamera(); }

void CVeltraneView::StoreCameraToDocument() { GetDocument()->SetCamera(m_camera); }

void CVeltraneView::OnLButtonDown(unsigned flags, fw::ClientPoint point) {
    m_bLeftDown = 1;
    m_ptLastLeft = point;
    SetCapture();

    CVeltraneDoc* doc = GetDocument();
    FW_ASSERT(doc != nullptr);
    // The old pick goes, and the press picks by the picture on screen in
    // this view, whatever another view of the document painted since.
    m_pSelected = doc->Press(m_pSelected, doc->SphereAt(Point{point.x, point.y}, &m_shownRects));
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
    const bool dragged = m_bLeftDown || m_bRightDown;
    m_bRightDown = 0;
    m_bLeftDown = 0;
    ReleaseCapture();
    if (dragged) OnCameraResting();
}

void CVeltraneView::OnRButtonDblClk(unsigned flags, fw::ClientPoint point) {
    m_camera.ToggleAxis();
    fw::View::OnRButtonDblClk(flags, point);
}

void CVeltraneView::OnMouseMove(unsigned flags, fw::ClientPoint point) {
    const cameradrag::Mode mode = cameradrag::ModeOf(m_bLeftDown, m_bRightDown);
    // The rotate and pan modes read the left point, the dolly the right one.
    const fw::ClientPoint last = mode == cameradrag::Mode::Dolly ? m_ptLastRight : m_ptLastLeft;
    const bool moved = cameradrag::Apply(mode, {wrapSub(last.x, point.x), wrapSub(last.y, point.y)}, m_camera);
    if (mode == cameradrag::Mode::Rotate || mode == cameradrag::Mode::Pan) m_ptLastLeft = point;
    if (mode == cameradrag::Mode::Rotate || mode == cameradrag::Mode::Dolly) m_ptLastRight = point;
    // Repaints are coalesced by the widget: a fast drag over a large scene
    // draws once per frame, not once per mouse event.
    if (moved) {
        Invalidate(true);
        m_lastMoveMs = monotonicMs();
        m_restTimer->start();
    }
    fw::View::OnMouseMove(flags, point);
}

bool CVeltraneView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The camera keys: one step of a drag each, as the mouse's moves.
    if (camerakeys::Press(key, modifiers, m_camera)) {
        Invalidate(true);
        return true;
    }
    const spherekeys::Step step = spherekeys::StepForKey(key, modifiers);
    CVeltraneDoc* doc = GetDocument();
    if (step == spherekeys::Step::None || !doc) return false;
    m_pSelected = spherekeys::SelectByStep(*doc, m_pSelected, step, Rect{0, 0, m_cx, m_cy});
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
    dlg.SetProperties(spherecolour::PropertiesOf(*m_pSelected));
    if (dlg.DoModal() != fw::button::Ok) return;
    const SphereProperties chosen = dlg.Properties();
    SphereValues values = m_pSelected->Values();
    values.red = spherecolour::FromByte(chosen.red);
    values.green = spherecolour::FromByte(chosen.green);
    values.blue = spherecolour::FromByte(chosen.blue);
    values.radius = chosen.radius;
    // The document marks itself modified.
    doc->SetSphere(m_pSelected->Index(), values);
    Invalidate(true);
}
