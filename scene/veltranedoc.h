#pragma once

#include "core/document.h"
#include "core/typedptrlist.h"
#include "projectioncapture.h"
#include "sphere.h"

/// A scene: the spheres it owns, in order, and the camera state saved with it.
class CVeltraneDoc : public fw::Document {
    FW_DECLARE_CLASS(CVeltraneDoc)
public:
    CVeltraneDoc() = default;
    ~CVeltraneDoc() override = default;   // the spheres are gone by now: DeleteContents ran

    bool OnNewDocument() override;
    void DeleteContents() override;
    bool OnOpenDocument(const QString& path) override;
    void Serialize(fw::Archive& ar) override;
    void AssertValid() const override;
    QString FileKindName() const override;
    /// A file that cannot be a scene at all: it ends before the camera and
    /// the count, or its first object is not a sphere's class record. A
    /// scene damaged later on (cut off, a wrong count, a bad sphere) is not.
    bool IsOtherKindOfFile(const fw::ArchiveError& error) const override;

    /// The values of a new scene and the default camera.
    void SetDefaults();
    /// Projects and draws every sphere into the current GL context.
    void DrawSpheres();
    /// The pick of a left press at `point` (window pixels, rows from the
    /// top): walks the spheres in list order, clearing each one's selection
    /// flag, up to the first whose hit rectangle holds the point, which it
    /// marks selected and returns. Null, every flag cleared, when none does.
    CSphere* SelectSphereAt(Point point);

    double m_defRed = 0.0;
    double m_defGreen = 0.0;
    double m_defBlue = 0.0;
    double m_defRadius = 0.0;
    CSphere* m_pCurSphere = nullptr;
    fw::TypedPtrList<CSphere> m_sphereList;
    std::int32_t m_nSpheres = 0;
    float m_rotX = 0.0f, m_rotY = 0.0f, m_rotZ = 0.0f;
    std::int32_t m_bAxisY = 0;
    float m_transX = 0.0f, m_transY = 0.0f, m_transZ = 0.0f;
    float m_transSpeed = 0.0f;
    float m_rotSpeed = 0.0f;
    double m_projWinY = 0.0;

private:
    ProjectionCapture m_capture;   // what the spheres of the last paint captured
};
