#pragma once

#include <QString>
#include <string>
#include <vector>

class CVeltraneDoc;

// Scenes whose numbers are anything but ordinary: NaNs, infinities, -0.0,
// the largest values and denormals, in the camera or in the spheres.
namespace hostile {

/// One value that is not an ordinary number, as a float and as a double.
struct Value {
    const char* name;
    float asFloat;
    double asDouble;
};
const std::vector<Value>& values();

/// Where the value goes.
enum class Place {
    Camera,    // every camera float, the speeds included; ordinary spheres
    Spheres,   // a default camera; in a row above the middle, one red sphere
               // per field holds the value and one holds it in all seven; an
               // ordinary blue sphere sits in the middle of the picture, drawn
               // before and after them
};

struct Scene {
    Value value;
    Place place;
    std::string name() const;
};
/// Every value in every place.
std::vector<Scene> scenes();

/// Fills an empty document with the scene.
void fill(CVeltraneDoc& doc, const Scene& scene);

/// What differs first between two documents' cameras and spheres, bit for
/// bit; empty when nothing does.
std::string differenceBetween(const CVeltraneDoc& a, const CVeltraneDoc& b);

/// Writes the scene to a file through the program's own writer.
QString writeFile(const Scene& scene, const QString& folder);

}  // namespace hostile
