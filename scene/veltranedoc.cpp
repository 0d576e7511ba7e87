#include "veltranedoc.h"

#include <algorithm>

#include <GL/glu.h>

#include "core/archive.h"
#include "core/debug.h"
#include "core/objectlistarchive.h"
#include "gluprojection.h"
#include "instancedspheres.h"
#include "int32math.h"
#include "spheremesh.h"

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

CVeltraneDoc::CVeltraneDoc() : m_generation(nextGeneration()) {}

void CVeltraneDoc::SpheresChanged() {
    m_generation = nextGeneration();
    m_hitRectsValid = false;
}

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
    m_hitRects = {};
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

void CVeltraneDoc::DrawSpheres() { DrawSpheres(nullptr); }

void CVeltraneDoc::DrawSpheres(InstancedSpheres* instanced) {
    // Every sphere of this paint sees the same viewport and matrices: read
    // them once and let each sphere refer to them.
    if (m_sphereList.IsEmpty()) return;
    m_capture.readFromGl();
    m_hitRects.resize(m_sphereList.GetCount());
    m_flagged.clear();
    if (instanced && instanced->wants(m_sphereList.GetCount()) && instanced->update(m_generation, m_sphereList))
        projectAllThenDraw(*instanced);
    else projectAndDrawEach();
    m_hitRectsValid = true;
    m_hitGeneration = m_generation;
    m_hitWrites = hitfields::outsideWrites;
}

void CVeltraneDoc::projectAndDrawEach() {
    // The sphere geometry is made once per context; asking for it once per
    // paint is enough.
    const GLuint sphereList = spheremesh::UnitSphereList();
    std::size_t i = 0;
    for (CSphere* sphere : m_sphereList) {
        m_pCurSphere = sphere;
        sphere->setCapture(&m_capture);
        gluProject(sphere->m_x, sphere->m_y, sphere->m_z, m_capture.modelview, m_capture.projection,
                   m_capture.viewport, &sphere->m_winX, &m_projWinY, &sphere->m_winZ);
        const std::int32_t height = m_capture.viewport[3];
        sphere->m_winY = static_cast<double>(wrapSub(wrapSub(height, truncateToInt32(m_projWinY)), 1));
        sphere->Draw(sphereList);
        m_hitRects[i] = sphere->m_rect;
        if (sphere->m_bSelected != 0) m_flagged.push_back(i);
        ++i;
    }
}

void CVeltraneDoc::projectAllThenDraw(InstancedSpheres& instanced) {
    // The per-sphere steps of projectAndDrawEach() and CSphere::Draw(), with
    // the same values to the bit, but no GL call per sphere.
    GLUquadric* const quadric = spheremesh::SharedQuadric();
    const std::int32_t height = m_capture.viewport[3];
    double projWinY = m_projWinY;
    Rect* rect = m_hitRects.data();
    std::size_t i = 0;
    for (CSphere* sphere : m_sphereList) {
        sphere->setCapture(&m_capture);
        sphere->m_pQuadric = quadric;
        ProjectAsGlu(sphere->m_x, sphere->m_y, sphere->m_z, m_capture.modelview, m_capture.projection,
                     m_capture.viewport, &sphere->m_winX, &projWinY, &sphere->m_winZ);
        sphere->m_winY = static_cast<double>(wrapSub(wrapSub(height, truncateToInt32(projWinY)), 1));
        *rect = CSphere::HitRectAt(sphere->m_winX, sphere->m_winY);
        sphere->m_rect.setByPaint(*rect);
        if (sphere->m_bSelected != 0) m_flagged.push_back(i);
        ++rect;
        ++i;
    }
    m_projWinY = projWinY;
    m_pCurSphere = m_sphereList.GetTail();

    // The spheres in list order, each selected one's square drawn just
    // before it, as the per-sphere path draws them.
    std::size_t drawn = 0;
    for (std::size_t index : m_flagged) {
        const CSphere* sphere = sphereAt(index);
        if (sphere->m_bSelected != 1) continue;
        instanced.draw(drawn, index - drawn);
        glColor3d(1.0, 1.0, 0.0);
        glRectd(sphere->m_x - sphere->m_radius, sphere->m_y - sphere->m_radius, sphere->m_x + sphere->m_radius,
                sphere->m_y + sphere->m_radius);
        drawn = index;
    }
    instanced.draw(drawn, m_sphereList.GetCount() - drawn);
}

CSphere* CVeltraneDoc::SelectSphereAt(Point point) {
    const std::size_t count = m_sphereList.GetCount();
    if (!m_hitRectsValid || m_hitGeneration != m_generation || m_hitWrites != hitfields::outsideWrites ||
        m_hitRects.size() != count)
        return selectByWalkingSpheres(point);
    // The last paint's rectangles, side by side: the first that holds the
    // point wins. Then only the flags that may be set are cleared.
    std::size_t hit = 0;
    const Rect* rects = m_hitRects.data();
    while (hit < count && !rects[hit].contains(point)) ++hit;
    std::size_t kept = 0;
    for (std::size_t index : m_flagged) {
        if (index < hit) {
            CSphere* sphere = sphereAt(index);
            if (sphere->m_bSelected != 0) sphere->m_bSelected.setByPick(0);
        } else if (index != hit) {
            m_flagged[kept++] = index;
        }
    }
    m_flagged.resize(kept);
    if (hit == count) return nullptr;
    CSphere* picked = sphereAt(hit);
    picked->m_bSelected.setByPick(1);
    m_flagged.insert(std::lower_bound(m_flagged.begin(), m_flagged.end(), hit), hit);
    return picked;
}

CSphere* CVeltraneDoc::selectByWalkingSpheres(Point point) {
    // A press on empty space reads every sphere: fetch a few ahead of the
    // walk, and write a flag only where one is set, so that the walk reads
    // memory at full speed and writes none.
    auto ahead = m_sphereList.begin();
    const auto end = m_sphereList.end();
    for (int i = 0; i < kPickPrefetchAhead && ahead != end; ++i) ++ahead;
    for (CSphere* sphere : m_sphereList) {
        if (ahead != end) {
            __builtin_prefetch(*ahead);
            ++ahead;
        }
        if (sphere->m_bSelected != 0) sphere->m_bSelected.setByPick(0);
        if (sphere->GetRect().contains(point)) {
            sphere->m_bSelected.setByPick(1);
            return sphere;
        }
    }
    return nullptr;
}
