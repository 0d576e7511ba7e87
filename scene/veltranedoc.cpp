#include "veltranedoc.h"

#include <GL/glu.h>

#include "core/archive.h"
#include "core/debug.h"
#include "core/objectlistarchive.h"
#include "int32math.h"
#include "spheremesh.h"

FW_IMPLEMENT_DYNCREATE(CVeltraneDoc, fw::Document)

namespace {
constexpr int kNewSceneSpheres = 50;
constexpr int kPickPrefetchAhead = 16;   // spheres fetched ahead of the pick walk
constexpr double kFirstX = -100.0;
constexpr double kSpacing = 5.0;
const char* const kFileKind = "Veltrane scene";
}  // namespace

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
    return true;
}

void CVeltraneDoc::DeleteContents() {
    while (!m_sphereList.IsEmpty()) delete m_sphereList.RemoveHead();
    m_pCurSphere = nullptr;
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

void CVeltraneDoc::DrawSpheres() {
    // Every sphere of this paint sees the same viewport and matrices: read
    // them once and let each sphere refer to them.
    // The sphere geometry is made once per context; asking for it once per
    // paint is enough.
    if (m_sphereList.IsEmpty()) return;
    m_capture.readFromGl();
    const GLuint sphereList = spheremesh::UnitSphereList();
    for (CSphere* sphere : m_sphereList) {
        m_pCurSphere = sphere;
        sphere->setCapture(&m_capture);
        gluProject(sphere->m_x, sphere->m_y, sphere->m_z, m_capture.modelview, m_capture.projection,
                   m_capture.viewport, &sphere->m_winX, &m_projWinY, &sphere->m_winZ);
        const std::int32_t height = m_capture.viewport[3];
        sphere->m_winY = static_cast<double>(wrapSub(wrapSub(height, truncateToInt32(m_projWinY)), 1));
        sphere->Draw(sphereList);
    }
}

CSphere* CVeltraneDoc::SelectSphereAt(Point point) {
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
        if (sphere->m_bSelected != 0) sphere->m_bSelected = 0;
        if (sphere->GetRect().contains(point)) {
            sphere->m_bSelected = 1;
            return sphere;
        }
    }
    return nullptr;
}
