#include "veltranedoc.h"

#include <algorithm>

#include "core/archive.h"
#include "core/debug.h"
#include "core/objectlistarchive.h"
#include "sphereprojection.h"
#include "int32math.h"

FW_IMPLEMENT_DYNCREATE(CVeltraneDoc, fw::Document)

namespace {
constexpr int kNewSceneSpheres = 50;
constexpr int kPickPrefetchAhead = 16;   // spheres fetched ahead of the pick walk
constexpr double kFirstX = -100.0;
constexpr double kSpacing = 5.0;
const char* const kFileKind = "Veltrane scene";

// Generations come from one counter, so that no two documents (one made
// where another was) ever name their spheres alike.
std::uint64_t nextGeneration() {
    static std::uint64_t last = 0;
    return ++last;
}
}  // namespace

CVeltraneDoc::CVeltraneDoc() : m_generation(nextGeneration()), m_layoutGeneration(m_generation) {}

void CVeltraneDoc::SpheresChanged() {
    // The frame's rectangles and the flagged list are of the old generation:
    // both are read anew.
    m_generation = nextGeneration();
    m_layoutGeneration = m_generation;
    ++m_projectionStamp;
}

void CVeltraneDoc::SphereValuesChanged() { m_generation = nextGeneration(); }

void CVeltraneDoc::SetDefaults() {
    m_defRed = 0.0;
    m_defGreen = 0.0;
    m_defBlue = 1.0;
    m_defRadius = 1.0;
    m_rotX = m_rotY = m_rotZ = 0.0f;
    m_bAxisY = 1;
    m_transX = m_transY = 0.0f;
    m_transZ = -15.0f;
    m_transSpeed = 0.02f;
    m_rotSpeed = 1.0f / 3.0f;
}

bool CVeltraneDoc::OnNewDocument() {
    if (!fw::Document::OnNewDocument()) return false;
    SetDefaults();
    m_nSpheres = kNewSceneSpheres;
    double x = kFirstX;
    for (int i = 1; i <= m_nSpheres; ++i) {
        m_pCurSphere = new CSphere(x, 0.0, 0.0, m_defRed, m_defGreen, m_defBlue, m_defRadius);
        m_sphereList.AddTail(m_pCurSphere);
        x += kSpacing;
    }
    SpheresChanged();
    return true;
}

void CVeltraneDoc::DeleteContents() {
    while (!m_sphereList.IsEmpty()) delete m_sphereList.RemoveHead();
    m_pCurSphere = nullptr;
    SpheresChanged();
    m_hitRects.reset();
    m_hitRectsValid = false;
    m_flagged = {};
    fw::Document::DeleteContents();
}

bool CVeltraneDoc::OnOpenDocument(const QString& path) { return fw::Document::OnOpenDocument(path); }

void CVeltraneDoc::Serialize(fw::Archive& ar) {
    // The speeds come first in the file, unlike in the camera state.
    if (ar.IsStoring()) {
        ar << m_transSpeed << m_rotSpeed << m_rotX << m_rotY << m_rotZ << m_bAxisY << m_transX << m_transY << m_transZ;
    } else {
        ar >> m_transSpeed >> m_rotSpeed >> m_rotX >> m_rotY >> m_rotZ >> m_bAxisY >> m_transX >> m_transY >> m_transZ;
    }
    fw::SerializeObjectList(ar, m_sphereList);
    if (!ar.IsStoring()) SpheresChanged();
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

void CVeltraneDoc::ProjectSpheres(const Projection& projection, GLUquadric* quadric) {
    const std::size_t count = m_sphereList.GetCount();
    ++m_projectionStamp;
    m_projection = projection;
    if (!m_hitRects || m_hitRects.use_count() > 1) m_hitRects = std::make_shared<std::vector<Rect>>();
    m_hitRects->resize(count);
    Rect* rect = m_hitRects->data();
    WindowPlace place;
    for (CSphere* sphere : m_sphereList) {
        m_pCurSphere = sphere;
        sphere->m_capture = &m_projection;
        sphere->m_pQuadric = quadric;
        place.winX = sphere->m_winX;
        place.winZ = sphere->m_winZ;
        sphereprojection::ProjectCentre(sphere->m_x, sphere->m_y, sphere->m_z, m_projection, place, m_projWinY);
        sphere->m_winX = place.winX;
        sphere->m_winY = place.winY;
        sphere->m_winZ = place.winZ;
        sphere->m_rect = place.rect;
        *rect++ = place.rect;
    }
    m_hitRectsValid = true;
    m_hitGeneration = m_layoutGeneration;
}

CVeltraneDoc::HitRects CVeltraneDoc::ShownHitRects() const {
    if (!m_hitRectsValid) return {};
    return {m_hitRects, m_hitGeneration, m_rectEdition};
}

void CVeltraneDoc::SetHitRect(CSphere* sphere, const Rect& rect) {
    sphere->m_rect = rect;
    // The pick walks the spheres themselves until the next frame, in every view.
    m_hitRectsValid = false;
    ++m_rectEdition;
    ++m_projectionStamp;
}

void CVeltraneDoc::SetSelected(CSphere* sphere, std::int32_t selected) {
    if (sphere->m_bSelected == selected) return;
    // A list of another generation is read anew from the flags when next
    // read: what is done to it here is then dropped.
    sphere->m_bSelected = selected;
    if (selected == 0) {
        // Rare enough (a press clearing the view's own pick) to find by walking.
        std::size_t index = 0;
        for (std::size_t i : m_flagged) {
            if (sphereAt(i) == sphere) break;
            ++index;
        }
        if (index < m_flagged.size()) m_flagged.erase(m_flagged.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
    std::size_t index = 0;
    for (const CSphere* s : m_sphereList) {
        if (s == sphere) break;
        ++index;
    }
    m_flagged.insert(std::lower_bound(m_flagged.begin(), m_flagged.end(), index), index);
}

const std::vector<std::size_t>& CVeltraneDoc::SelectedIndices() {
    refreshFlagged();
    return m_flagged;
}

void CVeltraneDoc::refreshFlagged() {
    const std::size_t count = m_sphereList.GetCount();
    if (m_flaggedGeneration == m_generation && m_flaggedCount == count) return;
    m_flagged.clear();
    std::size_t index = 0;
    for (const CSphere* sphere : m_sphereList) {
        if (sphere->m_bSelected != 0) m_flagged.push_back(index);
        ++index;
    }
    m_flaggedGeneration = m_generation;
    m_flaggedCount = count;
}

CSphere* CVeltraneDoc::SelectSphereAt(Point point, const HitRects* given) {
    refreshFlagged();
    const std::size_t count = m_sphereList.GetCount();
    CSphere* picked = nullptr;
    std::size_t hit = count;
    const HitRects shown = ShownHitRects();
    const HitRects& walked = given && given->rects ? *given : shown;
    if (walked.rects && walked.layout == m_layoutGeneration && walked.edition == m_rectEdition &&
        walked.rects->size() == count) {
        // A frame's rectangles, side by side: the first that holds the point wins.
        const Rect* rects = walked.rects->data();
        hit = 0;
        while (hit < count && !rects[hit].contains(point)) ++hit;
        if (hit < count) picked = sphereAt(hit);
    } else {
        picked = selectByWalkingSpheres(point, hit);
    }
    // The walk clears every flag it passes, the picked sphere's too; the
    // flags after it stay.
    std::size_t kept = 0;
    for (std::size_t index : m_flagged) {
        if (index <= hit && index < count) sphereAt(index)->m_bSelected = 0;
        else m_flagged[kept++] = index;
    }
    m_flagged.resize(kept);
    if (!picked) return nullptr;
    picked->m_bSelected = 1;
    m_flagged.insert(std::lower_bound(m_flagged.begin(), m_flagged.end(), hit), hit);
    return picked;
}

CSphere* CVeltraneDoc::selectByWalkingSpheres(Point point, std::size_t& hit) {
    // A press on empty space reads every sphere: fetch a few ahead of the
    // walk, so that it reads memory at full speed.
    auto ahead = m_sphereList.begin();
    const auto end = m_sphereList.end();
    for (int i = 0; i < kPickPrefetchAhead && ahead != end; ++i) ++ahead;
    hit = 0;
    for (CSphere* sphere : m_sphereList) {
        if (ahead != end) {
            __builtin_prefetch(*ahead);
            ++ahead;
        }
        if (sphere->GetRect().contains(point)) return sphere;
        ++hit;
    }
    return nullptr;
}
