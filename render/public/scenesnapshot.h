#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CVeltraneDoc;

/// The spheres of a scene as a frame draws them, copied so that a render
/// thread can draw while the document goes on changing: for each sphere in
/// list order its centre, radius and colour as the floats GL narrows them to
/// (GL takes the document's doubles and keeps floats), 28 bytes a sphere.
/// The same layout is the instanced draw's per-sphere input. Beside them the
/// centres as the document holds them (doubles), which the hit rectangles
/// are projected from.
struct SceneSnapshot {
    static constexpr std::size_t kFloatsPerSphere = 7;   // x, y, z, radius, red, green, blue

    /// The document's generation the values were copied at.
    std::uint64_t generation = 0;
    std::vector<float> values;
    /// x, y, z of each sphere in list order; empty in a snapshot made by hand,
    /// whose rectangles are then not exact.
    std::vector<double> centres;

    std::size_t count() const { return values.size() / kFloatsPerSphere; }
    const float* sphere(std::size_t i) const { return values.data() + i * kFloatsPerSphere; }
    bool hasCentres() const { return centres.size() == count() * 3; }

    /// A snapshot of the document's spheres as they are now.
    static std::shared_ptr<const SceneSnapshot> of(const CVeltraneDoc& doc);
    /// The same, made once per change of the document (its Generation()) and
    /// shared by everyone who asks while one of them still holds it: the
    /// views of one document copy its spheres once, not once each.
    static std::shared_ptr<const SceneSnapshot> sharedOf(const CVeltraneDoc& doc);
};

/// A selected sphere's yellow square: its list position and its corners in
/// the plane z = 0, worked out in double precision as the square is drawn.
struct SelectionSquare {
    std::size_t index = 0;
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
    friend bool operator==(const SelectionSquare&, const SelectionSquare&) = default;
};

/// The squares of the document's selected spheres, in list order.
std::vector<SelectionSquare> SelectionSquaresOf(const CVeltraneDoc& doc);
