#include "veltranedoc.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "core/archive.h"
#include "core/debug.h"
#include "sphereprojection.h"

FW_IMPLEMENT_DYNCREATE(CVeltraneDoc, fw::Document)

namespace {
constexpr int kNewSceneSpheres = 50;
constexpr double kFirstX = -100.0;
constexpr double kSpacing = 5.0;
const char* const kFileKind = "Veltrane scene";

// Generations come from one counter, so that no two documents (one made
// where another was) ever name their spheres alike.
std::uint64_t nextGeneration() {
    static std::uint64_t last = 0;
    return ++last;
}

bool sameCentre(const CSphere& s, const SphereValues& v) {
    // Bit for bit: a centre written again as it was (a NaN too) moves nothing.
    const double now[] = {s.m_x, s.m_y, s.m_z};
    const double then[] = {v.x, v.y, v.z};
    return std::equal(std::begin(now), std::end(now), std::begin(then), [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    });
}
}  // namespace

CVeltraneDoc::CVeltraneDoc() : m_generation(nextGeneration()), m_layoutGeneration(m_generation) {}

void CVeltraneDoc::layoutChanged() {
    // The frame's rectangles are of the old layout: a view's own are no
    // longer what a press in it picks by.
    m_generation = nextGeneration();
    m_layoutGeneration = m_generation;
    ++m_projectionStamp;
}

void CVeltraneDoc::tell(Change change) {
    m_lastChange = change;
    contentChanged.notify();
}

void CVeltraneDoc::SetDefaults() {
    m_defRed = 0.0;
    m_defGreen = 0.0;
    m_defBlue = 1.0;
    m_defRadius = 1.0;
    m_camera = Camera::Default();
}

CSphere* CVeltraneDoc::append(CSphere* sphere) {
    FW_ASSERT(m_spheres.GetCount() < std::numeric_limits<std::uint32_t>::max());
    sphere->m_index = static_cast<std::uint32_t>(m_spheres.GetCount());
    sphere->m_shown = &m_shown;
    m_spheres.AddTail(sphere);
    return sphere;
}

bool CVeltraneDoc::OnNewDocument() {
    if (!fw::Document::OnNewDocument()) return false;
    SetDefaults();
    m_newSceneSpheres = kNewSceneSpheres;
    double x = kFirstX;
    for (int i = 1; i <= m_nSpheres; ++i) {
        m_pCurSphere = append(new CSphere(x, 0.0, 0.0, m_defRed, m_defGreen, m_defBlue, m_defRadius));
        x += kSpacing;
    }
    layoutChanged();
    tell(Change::Spheres);
    return true;
}

void CVeltraneDoc::DeleteContents() {
    while (!m_spheres.IsEmpty()) delete m_spheres.RemoveHead();
    m_pCurSphere = nullptr;
    layoutChanged();
    // No sphere is left to be placed or picked; a window y stays for the next frame.
    m_shown = ShownFrame{FramePlaces{{}, {}, {}, m_shown.places.projWinY}, nullptr};
    m_flagged = {};
    fw::Document::DeleteContents();
    tell(Change::Spheres);
}

bool CVeltraneDoc::OnOpenDocument(const QString& path) { return fw::Document::OnOpenDocument(path); }

void CVeltraneDoc::Serialize(fw::Archive& ar) {
    Camera& c = m_camera;
    // The speeds come first in the file, unlike in the camera state.
    if (ar.IsStoring()) {
        ar << c.transSpeed << c.rotSpeed << c.rotX << c.rotY << c.rotZ << c.axisY << c.transX << c.transY << c.transZ;
    } else {
        ar >> c.transSpeed >> c.rotSpeed >> c.rotX >> c.rotY >> c.rotZ >> c.axisY >> c.transX >> c.transY >> c.transZ;
    }
    // The list: its count, then each sphere head first as a run-time-typed
    // object. Loading appends each sphere at the tail as soon as it is read,
    // so that the emptying after a failure finds every sphere made so far;
    // nothing is sized from the count, which a damaged file may overstate.
    if (ar.IsStoring()) {
        if (m_spheres.GetCount() > std::numeric_limits<std::uint32_t>::max())
            throw fw::ArchiveError(ar.Position(),
                                   "too many objects in one list (" + std::to_string(m_spheres.GetCount()) + ")");
        ar.WriteCount(static_cast<std::uint32_t>(m_spheres.GetCount()));
        for (std::size_t i = 0; i < m_spheres.GetCount(); ++i) ar.WriteObject(sphereAt(i));
    } else {
        const std::uint32_t count = ar.ReadCount();
        for (std::uint32_t i = 0; i < count; ++i)
            append(static_cast<CSphere*>(ar.ReadObject(&CSphere::classRecord)));
        layoutChanged();
        tell(Change::Spheres);
    }
}

void CVeltraneDoc::AssertValid() const { fw::Document::AssertValid(); }

QString CVeltraneDoc::FileKindName() const { return QString::fromUtf8(kFileKind); }

bool CVeltraneDoc::IsOtherKindOfFile(const fw::ArchiveError& error) const {
    // The first object read is the first sphere; before it come the camera and the count.
    using Kind = fw::ArchiveError::Kind;
    const bool beforeTheSpheres = error.kind() == Kind::EndOfFile && error.objectNumber() == 0;
    const bool firstIsNoSphere = error.kind() == Kind::Unexpected && error.objectNumber() == 1;
    return beforeTheSpheres || firstIsNoSphere;
}

QString CVeltraneDoc::OtherKindReason(const fw::ArchiveError& error) const {
    if (error.kind() == fw::ArchiveError::Kind::EndOfFile)
        return QStringLiteral("It ends at byte %1, too soon for the camera and the sphere count that every scene "
                              "begins with.")
            .arg(error.offset());
    return QStringLiteral("At byte %1, where a scene's first sphere begins, it holds something else.")
        .arg(error.offset());
}

// The edits.

const CSphere* CVeltraneDoc::AddSphere(const SphereValues& values) {
    const CSphere* sphere = append(new CSphere(values));
    // A new sphere has no place on screen until the next frame, and no flag.
    layoutChanged();
    tell(Change::Spheres);
    return sphere;
}

void CVeltraneDoc::SetSphere(std::size_t index, const SphereValues& values) {
    FW_ASSERT(index < m_spheres.GetCount());
    CSphere& s = sphereAt(index);
    const bool moved = !sameCentre(s, values);
    s.setValues(values);
    // Its place on screen stays until the next frame either way; a view's
    // own rectangles are of the old centres once one moved.
    if (moved) layoutChanged();
    else m_generation = nextGeneration();
    SetModifiedFlag(true);
    tell(moved ? Change::Spheres : Change::Values);
}

namespace {
// Bit for bit, so that a NaN written again is no change either, and -0 is
// one from 0.
bool sameBits(const Camera& a, const Camera& b) {
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    return bits(a.transX) == bits(b.transX) && bits(a.transY) == bits(b.transY) && bits(a.transZ) == bits(b.transZ) &&
           bits(a.rotX) == bits(b.rotX) && bits(a.rotY) == bits(b.rotY) && bits(a.rotZ) == bits(b.rotZ) &&
           bits(a.transSpeed) == bits(b.transSpeed) && bits(a.rotSpeed) == bits(b.rotSpeed) && a.axisY == b.axisY;
}
}  // namespace

void CVeltraneDoc::SetCamera(const Camera& camera) {
    if (sameBits(camera, m_camera)) return;
    m_camera = camera;
    tell(Change::Camera);
}

// The pick.

void CVeltraneDoc::SetSelected(const CSphere* sphere, std::int32_t selected) {
    if (sphere->m_bSelected == selected) return;
    const std::size_t index = sphere->Index();
    FW_ASSERT(index < m_spheres.GetCount() && &sphereAt(index) == sphere);
    sphereAt(index).m_bSelected = selected;
    const auto at = std::lower_bound(m_flagged.begin(), m_flagged.end(), index);
    // Only flags of 0 and 1 are written: one set means listed.
    if (selected == 0) {
        if (at != m_flagged.end() && *at == index) m_flagged.erase(at);
    } else if (at == m_flagged.end() || *at != index) {
        m_flagged.insert(at, index);
    }
    tell(Change::Pick);
}

const CSphere* CVeltraneDoc::Press(const CSphere* previous, std::size_t index) {
    if (previous && previous->m_bSelected != 0) {
        const std::size_t at = previous->Index();
        sphereAt(at).m_bSelected = 0;
        const auto listed = std::lower_bound(m_flagged.begin(), m_flagged.end(), at);
        if (listed != m_flagged.end() && *listed == at) m_flagged.erase(listed);
    }
    // The walk clears every flag it passes, the picked sphere's too; the
    // flags after it stay.
    const std::size_t count = m_spheres.GetCount();
    std::size_t kept = 0;
    for (std::size_t flagged : m_flagged) {
        if (flagged <= index) sphereAt(flagged).m_bSelected = 0;
        else m_flagged[kept++] = flagged;
    }
    m_flagged.resize(kept);
    const CSphere* picked = nullptr;
    if (index < count) {
        CSphere& sphere = sphereAt(index);
        sphere.m_bSelected = 1;
        m_flagged.insert(m_flagged.begin(), index);
        picked = &sphere;
    }
    tell(Change::Pick);
    return picked;
}

std::size_t CVeltraneDoc::SphereAt(Point point, const HitRects* given) const {
    const std::size_t count = m_spheres.GetCount();
    // The pressed view's own rectangles while they describe the spheres as
    // they are; else those of the frame shown last, which are every sphere's.
    const bool givenHolds = given && given->rects && given->layout == m_layoutGeneration &&
                            given->edition == m_rectEdition && given->rects->size() == count;
    const std::vector<Rect>* rects = givenHolds ? given->rects.get() : m_shown.places.rects.get();
    if (!rects) return count;
    // Side by side: the first that holds the point wins. A sphere added
    // since the frame has no rectangle yet.
    const Rect* r = rects->data();
    const std::size_t placed = std::min(count, rects->size());
    std::size_t hit = 0;
    while (hit < placed && !r[hit].contains(point)) ++hit;
    return hit < placed ? hit : count;
}

const CSphere* CVeltraneDoc::SelectSphereAt(Point point, const HitRects* rects) {
    return Press(nullptr, SphereAt(point, rects));
}

// The places of the frame on screen.

void CVeltraneDoc::ShowFrame(const FramePlaces& places, GLUquadric* quadric) {
    FW_ASSERT(places.count() == m_spheres.GetCount() && places.positions && places.positions->size() == places.count());
    ++m_projectionStamp;
    const double projWinY = m_shown.places.projWinY;
    m_shown.places = places;
    // A frame of no spheres projected none: the last window y stays.
    if (places.count() == 0) m_shown.places.projWinY = projWinY;
    m_shown.quadric = quadric;
    m_placesLayout = m_layoutGeneration;
}

void CVeltraneDoc::ProjectSpheres(const Projection& projection, GLUquadric* quadric) {
    const std::size_t count = m_spheres.GetCount();
    FramePlaces& last = m_shown.places;
    std::shared_ptr<std::vector<WindowPosition>> positions;
    std::shared_ptr<std::vector<Rect>> rects;
    if (last.positions.use_count() == 1 && last.rects.use_count() == 1 && last.count() == count) {
        // Nobody else holds the last arrays (every one was made writable):
        // they are written again in place, each position where it was.
        positions = std::const_pointer_cast<std::vector<WindowPosition>>(last.positions);
        rects = std::const_pointer_cast<std::vector<Rect>>(last.rects);
    } else {
        positions = std::make_shared<std::vector<WindowPosition>>(count);
        rects = std::make_shared<std::vector<Rect>>(count);
        // A centre that cannot be projected keeps its last x and depth.
        if (last.positions) std::copy_n(last.positions->begin(), std::min(count, last.positions->size()), positions->begin());
    }
    double projWinY = m_shown.places.projWinY;
    WindowPlace place;
    std::size_t i = 0;
    for (const CSphere* sphere : m_spheres) {
        m_pCurSphere = sphere;
        WindowPosition& p = (*positions)[i];
        place.winX = p.winX;
        place.winZ = p.winZ;
        sphereprojection::ProjectCentre(sphere->m_x, sphere->m_y, sphere->m_z, projection, place, projWinY);
        p = {place.winX, place.winY, place.winZ};
        (*rects)[i] = place.rect;
        ++i;
    }
    ShowFrame(FramePlaces{projection, std::move(positions), std::move(rects), projWinY}, quadric);
}

void CVeltraneDoc::SetHitRect(const CSphere* sphere, const Rect& rect) {
    const std::size_t count = m_spheres.GetCount();
    FW_ASSERT(sphere->Index() < count);
    // The rectangles views hold stay as they are: the document's become a
    // copy, with a place for every sphere.
    auto rects = std::make_shared<std::vector<Rect>>(count);
    auto positions = std::make_shared<std::vector<WindowPosition>>(count);
    if (const auto& last = m_shown.places.rects) std::copy_n(last->begin(), std::min(count, last->size()), rects->begin());
    if (const auto& last = m_shown.places.positions)
        std::copy_n(last->begin(), std::min(count, last->size()), positions->begin());
    (*rects)[sphere->Index()] = rect;
    m_shown.places.rects = std::move(rects);
    m_shown.places.positions = std::move(positions);
    // A press in any view picks by these until the next frame.
    ++m_rectEdition;
    ++m_projectionStamp;
}
