#pragma once

#include <stdexcept>
#include <string>
#include <tiny_gltf.h>

class CVeltraneDoc;

/// How a scene becomes glTF: as the program draws it (lines, unlit colours)
/// or as a solid that a viewer can light, one node per sphere or one
/// instanced node per colour.
struct GltfOptions {
    bool solid = false;
    bool instanced = false;
    /// The width over the height of the view whose picture the camera shows.
    double aspect = 4.0 / 3.0;
    std::string generator;
};

/// A scene that glTF cannot hold: a value that is not a finite number.
class GltfSceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The scene as a glTF model: the unit sphere's geometry once, a material
/// per distinct colour (each with a mesh over the same geometry), the spheres
/// as nodes in the file's order ("sphere 0", ...) or, instanced, one node per
/// colour, and a perspective camera node that sees what the view sees.
/// Spheres the program does not draw (radius 0 or less) keep their node, with
/// no mesh. Throws GltfSceneError for a value glTF cannot hold.
tinygltf::Model SceneToGltf(const CVeltraneDoc& doc, const GltfOptions& options);
