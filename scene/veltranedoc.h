#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/document.h"
#include "core/typedptrlist.h"
#include "sphere.h"
#include "sphereprojection.h"

/// A scene: the spheres it owns, in order, and the camera state saved with it.
///
/// The document draws nothing: a view's renderer draws a frame of it, and
/// when that frame is shown its projection is handed back here
/// (ProjectSpheres), which gives every sphere its window position and hit
/// rectangle for the next pick.
class CVeltraneDoc : public fw::Document {
    FW_DECLARE_CLASS(CVeltraneDoc)
public:
    CVeltraneDoc();
    ~CVeltraneDoc() override = default;   // the spheres are gone by now: DeleteContents ran

    bool OnNewDocument() override;
    void DeleteContents() override;
    /// Kept: the scene's own open step, which adds nothing to the document's.
    bool OnOpenDocument(const QString& path) override;
    void Serialize(fw::Archive& ar) override;
    /// Kept: the scene's validity check, which is the document's.
    void AssertValid() const override;
    QString FileKindName() const override;
    /// A file that cannot be a scene at all: it ends before the camera and
    /// the count, or its first object is not a sphere's class record. A
    /// scene damaged later on (cut off, a wrong count, a bad sphere) is not.
    bool IsOtherKindOfFile(const fw::ArchiveError& error) const override;
    QString OtherKindReason(const fw::ArchiveError& error) const override;

    /// The values of a new scene and the default camera.
    void SetDefaults();
    /// The projection step of a frame, for every sphere in list order: its
    /// centre projected through `projection` gives its window position and
    /// hit rectangle; each sphere refers to that projection and names
    /// `quadric` as the one it was drawn with.
    void ProjectSpheres(const Projection& projection, GLUquadric* quadric);
    /// Tells the document that spheres' values changed outside opening and
    /// New (the Properties command, or a list changed by hand), so that
    /// copies made from them are made again.
    void SpheresChanged();
    /// Tells the document that spheres' colours or radii changed, and
    /// nothing else: their places on screen, and so the rectangles a view
    /// picks by, stay.
    void SphereValuesChanged();
    /// Names the spheres' current values: it changes with every open, New,
    /// emptying, SpheresChanged() and SphereValuesChanged(), and no two
    /// documents share one.
    std::uint64_t Generation() const { return m_generation; }
    /// Names the list and the spheres' centres: as Generation(), but kept by
    /// SphereValuesChanged().
    std::uint64_t LayoutGeneration() const { return m_layoutGeneration; }

    /// The hit rectangles of one frame, in list order, for the spheres of
    /// one layout generation.
    struct HitRects {
        std::shared_ptr<const std::vector<Rect>> rects;
        std::uint64_t layout = 0;
        std::uint64_t edition = 0;   // rectangles set by hand (SetHitRect) since make these stale
    };
    /// The rectangles of the last projection (ProjectSpheres), which stay as
    /// they are when the document projects again; empty when a rectangle
    /// was set since.
    HitRects ShownHitRects() const;
    /// Changes whenever the spheres' places may have changed (a projection,
    /// a rectangle set, the spheres changed): a view whose own projection is
    /// still the last need not project again.
    std::uint64_t ProjectionStamp() const { return m_projectionStamp; }

    /// The pick of a left press at `point` (window pixels, rows from the
    /// top): walks the spheres in list order, clearing each one's selection
    /// flag, up to the first whose hit rectangle holds the point, which it
    /// marks selected and returns. Null, every flag cleared, when none does.
    /// `rects`, where given and of the spheres as they are now, are the ones
    /// walked instead of the spheres' own: those of the frame on screen in
    /// the view that was pressed.
    CSphere* SelectSphereAt(Point point, const HitRects* rects = nullptr);
    /// Sets or clears one sphere's selection flag (0 or 1).
    void SetSelected(CSphere* sphere, std::int32_t selected);
    /// Sets one sphere's hit rectangle, as a frame would.
    void SetHitRect(CSphere* sphere, const Rect& rect);
    /// The list positions of the spheres whose flag is set, in list order.
    const std::vector<std::size_t>& SelectedIndices();

    double m_defRed = 0.0;
    double m_defGreen = 0.0;
    double m_defBlue = 0.0;
    double m_defRadius = 0.0;
    /// Kept: the sphere being made or projected, a scratch pointer that
    /// nothing reads.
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
    /// The first sphere whose own rectangle holds the point, and its position
    /// (the count when none does).
    CSphere* selectByWalkingSpheres(Point point, std::size_t& hit);
    CSphere* sphereAt(std::size_t index) const { return *(m_sphereList.begin() + static_cast<std::ptrdiff_t>(index)); }
    /// Whether the flagged list still describes the list (the same spheres in
    /// the same places), rebuilding it from the flags when it may not.
    void refreshFlagged();

    Projection m_projection;   // what the spheres of the frame on screen were projected with
    std::uint64_t m_generation;
    std::uint64_t m_layoutGeneration;
    // The shown frame's hit rectangles in list order: what a pick walks, as
    // long as the list and every rectangle are as that frame left them.
    // Views keep the rectangles of their own frames: a projection writes a
    // new array while the last one is still held.
    std::shared_ptr<std::vector<Rect>> m_hitRects;
    bool m_hitRectsValid = false;
    std::uint64_t m_hitGeneration = 0;   // the layout generation they are of
    std::uint64_t m_rectEdition = 0;
    std::uint64_t m_projectionStamp = 0;
    // The positions of the spheres whose flag is set, in list order, kept by
    // every write of a flag; valid for the list of m_flaggedGeneration.
    std::vector<std::size_t> m_flagged;
    std::uint64_t m_flaggedGeneration = 0;
    std::size_t m_flaggedCount = 0;
};
