#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camera.h"
#include "core/document.h"
#include "core/notice.h"
#include "core/typedptrlist.h"
#include "sphere.h"
#include "sphereprojection.h"

/// A scene: the spheres it owns, in order, the camera state saved with it,
/// the pick (the spheres' selection flags) and where the frame on screen
/// placed the spheres.
///
/// The document is the one door for its edits: every change of a sphere,
/// the list, the camera or the pick goes through its members, which keep
/// the generations, the list of set flags and the modified state right and
/// tell the listeners of contentChanged. Everyone else reads: the list hands
/// out const spheres. The document draws nothing: a view's renderer draws a
/// frame of it, and when that frame is shown its places (worked out with the
/// frame) are handed here whole (ShowFrame), or the document projects the
/// spheres itself (ProjectSpheres).
class CVeltraneDoc : public fw::Document {
    FW_DECLARE_CLASS(CVeltraneDoc)
public:
    CVeltraneDoc();
    ~CVeltraneDoc() override = default;   // the spheres are gone by now: DeleteContents ran

    bool OnNewDocument() override;
    /// Empties the scene: every sphere destroyed, and with them the pick and
    /// the places of the frame on screen.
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

    // The edits. Each tells contentChanged's listeners, once it is done,
    // what changed (LastChange).

    /// Appends a sphere at the tail of the list and returns it. Making a
    /// scene, as New and an open do: the modified state is the maker's.
    const CSphere* AddSphere(const SphereValues& values);
    /// The same with the seven values of CSphere's constructor, in its order.
    const CSphere* AddSphere(double x, double y, double z, double red, double green, double blue, double radius) {
        return AddSphere(SphereValues{x, y, z, red, green, blue, radius});
    }
    /// Gives the sphere at `index` new values and marks the document
    /// modified. A sphere that keeps its centre keeps its place on screen,
    /// and with it the rectangles a view picks by.
    void SetSphere(std::size_t index, const SphereValues& values);
    /// The camera a save writes. No camera move marks the document modified.
    void SetCamera(const Camera& camera);
    const Camera& GetCamera() const { return m_camera; }
    /// SetCamera with the camera as `change` leaves a copy of it.
    template <class Change>
    void ChangeCamera(Change&& change) {
        Camera camera = m_camera;
        change(camera);
        SetCamera(camera);
    }
    /// SetSphere with the sphere's values as `change` leaves a copy of them.
    template <class Change>
    void ChangeSphere(std::size_t index, Change&& change) {
        SphereValues values = sphereAt(index).Values();
        change(values);
        SetSphere(index, values);
    }

    /// What the last edit changed.
    enum class Change {
        Spheres,   // the list, or some sphere's centre: their places on screen
        Values,    // some sphere's colour or radius, and nothing else
        Camera,
        Pick,      // the selection flags
    };
    Change LastChange() const { return m_lastChange; }
    /// Told after every edit of the scene, the camera or the pick, beside
    /// stateChanged (the modified flag and the title).
    fw::Notice contentChanged;

    // The pick.

    /// The hit rectangles of one frame, in list order, for the spheres of
    /// one layout generation.
    struct HitRects {
        std::shared_ptr<const std::vector<Rect>> rects;
        std::uint64_t layout = 0;
        std::uint64_t edition = 0;   // rectangles set by hand (SetHitRect) since make these stale
    };
    /// What a press does, whatever chose the sphere (a left press, the
    /// keyboard's step): `previous` (the pressed view's own pick, or null)
    /// loses its flag; then the walk from the head clears every flag up to
    /// the sphere at `index` and sets that one's, which it returns; the flags
    /// after it stay. An index past the end (a press on nothing) clears every
    /// flag and returns null.
    const CSphere* Press(const CSphere* previous, std::size_t index);
    /// The list position of the first sphere whose hit rectangle holds
    /// `point` (window pixels, rows from the top), the count when none does.
    /// `rects`, where given and of the spheres as they are now, are the ones
    /// looked at instead of the document's own: those of the frame on screen
    /// in the view that was pressed.
    std::size_t SphereAt(Point point, const HitRects* rects = nullptr) const;
    /// The pick of a left press at `point` on no earlier pick:
    /// Press(nullptr, SphereAt(point, rects)).
    const CSphere* SelectSphereAt(Point point, const HitRects* rects = nullptr);
    /// Sets or clears one sphere's selection flag (0 or 1).
    void SetSelected(const CSphere* sphere, std::int32_t selected);
    /// The list positions of the spheres whose flag is set, in list order.
    const std::vector<std::size_t>& SelectedIndices() const { return m_flagged; }

    // The places of the frame on screen.

    /// The places a frame worked out for the spheres as they are now (a
    /// frame of this Generation()) become theirs, as they are: no sphere is
    /// walked. `quadric` is the one the spheres were drawn with.
    void ShowFrame(const FramePlaces& places, GLUquadric* quadric);
    /// The projection step of a frame, for every sphere in list order: its
    /// centre projected through `projection` gives its window position and
    /// hit rectangle (a centre that cannot be projected keeps its last x and
    /// depth), as a frame's own places are worked out.
    void ProjectSpheres(const Projection& projection, GLUquadric* quadric);
    /// Sets one sphere's hit rectangle, as a frame would.
    void SetHitRect(const CSphere* sphere, const Rect& rect);
    /// The places of the frame on screen.
    const FramePlaces& ShownPlaces() const { return m_shown.places; }

    /// Names the spheres' current values: it changes with every open, New,
    /// emptying and edit of a sphere, and no two documents share one.
    std::uint64_t Generation() const { return m_generation; }
    /// Names the list and the spheres' centres: as Generation(), but kept by
    /// an edit of colours and radii alone.
    std::uint64_t LayoutGeneration() const { return m_layoutGeneration; }

    /// The rectangles of the frame on screen, which stay as they are when
    /// the document is shown another frame.
    HitRects ShownHitRects() const { return {m_shown.places.rects, m_placesLayout, m_rectEdition}; }
    /// Changes whenever the spheres' places may have changed (a frame shown,
    /// a rectangle set, the spheres changed): a view whose own frame is still
    /// the last shown need not hand it over again.
    std::uint64_t ProjectionStamp() const { return m_projectionStamp; }

    // What the document holds, read only, under the names its readers look for.
    const fw::TypedPtrList<const CSphere>& m_sphereList = m_spheres;
    const std::int32_t& m_nSpheres = m_newSceneSpheres;   // how many spheres New makes
    const float& m_rotX = m_camera.rotX;
    const float& m_rotY = m_camera.rotY;
    const float& m_rotZ = m_camera.rotZ;
    const std::int32_t& m_bAxisY = m_camera.axisY;
    const float& m_transX = m_camera.transX;
    const float& m_transY = m_camera.transY;
    const float& m_transZ = m_camera.transZ;
    const float& m_transSpeed = m_camera.transSpeed;
    const float& m_rotSpeed = m_camera.rotSpeed;
    /// The window y the last projection that succeeded gave.
    const double& m_projWinY = m_shown.places.projWinY;

    double m_defRed = 0.0;
    double m_defGreen = 0.0;
    double m_defBlue = 0.0;
    double m_defRadius = 0.0;
    /// Kept: the sphere being made or projected, a scratch pointer that
    /// nothing reads.
    const CSphere* m_pCurSphere = nullptr;

private:
    CSphere* append(CSphere* sphere);
    CSphere& sphereAt(std::size_t index) const {
        // Every sphere of the list is the document's own, made writable here alone.
        return const_cast<CSphere&>(**(m_spheres.begin() + static_cast<std::ptrdiff_t>(index)));
    }
    /// The spheres' places on screen may have changed: copies made from them
    /// are made again.
    void layoutChanged();
    void tell(Change change);

    fw::TypedPtrList<const CSphere> m_spheres;
    Camera m_camera;
    std::int32_t m_newSceneSpheres = 0;
    ShownFrame m_shown;   // what every sphere reads its place from
    Change m_lastChange = Change::Spheres;
    std::uint64_t m_generation;
    std::uint64_t m_layoutGeneration;
    std::uint64_t m_placesLayout = 0;   // the layout generation the places are of
    std::uint64_t m_rectEdition = 0;
    std::uint64_t m_projectionStamp = 0;
    // The positions of the spheres whose flag is set, in list order, kept by
    // every write of a flag.
    std::vector<std::size_t> m_flagged;
};
