#pragma once

#include <vector>

/// The unit sphere every sphere is drawn with, as plain numbers: GLU's
/// 12 x 12 sphere of radius 1 as its unique edges (spheremesh draws them).
/// Needs no GL: the glTF export writes the same edges.
namespace spheremesh {

/// Slices and stacks of every sphere.
constexpr int kSlices = 12;
constexpr int kStacks = 12;
/// Edges of the mesh: 11 rings and 12 meridians of 12 segments each.
constexpr int kEdges = (kStacks - 1) * kSlices + kSlices * kStacks;

/// The unit sphere's unique edges as line end points, x, y, z each, in the
/// order and direction they are drawn: 2 * kEdges points.
const std::vector<float>& UnitSphereEdges();

}  // namespace spheremesh
