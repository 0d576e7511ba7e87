#pragma once

#include <cstdint>
#include <vector>

#include "core/document.h"
#include "core/typedptrlist.h"
#include "projectioncapture.h"
#include "sphere.h"

class InstancedSpheres;

/// A scene: the spheres it owns, in order, and the camera state saved with it.
class CVeltraneDoc : public fw::Document {
    FW_DECLARE_CLASS(CVeltraneDoc)
public:
    CVeltraneDoc();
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
    QString OtherKindReason(const fw::ArchiveError& error) const override;

    /// The values of a new scene and the default camera.
    void SetDefaults();
    /// Projects and draws every sphere into the current GL context, each
    /// from the display list of the sphere's edges.
    void DrawSpheres();
    /// The same with the context's instanced draw, when it has one and wants
    /// the scene (null: as DrawSpheres()): the spheres are projected in one tight loop, to
    /// the same values, and drawn by as many instanced calls as there are
    /// selected spheres, plus one, each selection square in its place.
    void DrawSpheres(InstancedSpheres* instanced);
    /// Tells the document that spheres' values changed outside opening and
    /// New (the Properties command), so that buffers made from them are
    /// made again.
    void SpheresChanged();
    /// Names the spheres' current values: it changes with every open, New,
    /// emptying and SpheresChanged(), and no two documents share one.
    std::uint64_t Generation() const { return m_generation; }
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
    void projectAndDrawEach();
    void projectAllThenDraw(InstancedSpheres& instanced);
    CSphere* selectByWalkingSpheres(Point point);
    CSphere* sphereAt(std::size_t index) const { return *(m_sphereList.begin() + static_cast<std::ptrdiff_t>(index)); }

    ProjectionCapture m_capture;   // what the spheres of the last paint captured
    std::uint64_t m_generation;
    // The last paint's hit rectangles in list order, and the spheres whose
    // flags were set then or by picks since: what a pick walks, as long as
    // the list and every rectangle and flag are as that paint left them.
    std::vector<Rect> m_hitRects;
    std::vector<std::size_t> m_flagged;
    bool m_hitRectsValid = false;
    std::uint64_t m_hitGeneration = 0;
    std::uint64_t m_hitWrites = 0;
};
