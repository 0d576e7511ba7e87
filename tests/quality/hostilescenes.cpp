/*
 * Builds the test scenes that carry NaNs, infinities, negative zero and extreme magnitudes, and
 * compares documents holding them. The value table is crossed with the two places to give the
 * parameter list, and one filling routine turns an entry into a document, either for drawing
 * directly or for saving to disk. The comparison works on bit patterns, since ordinary equality
 * would call two identical NaNs different and the two zeros the same.
 */
#include "hostilescenes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <limits>

#include "core/documentio.h"
#include "scene/veltranedoc.h"

namespace hostile {

namespace {
using F = std::numeric_limits<float>;
using D = std::numeric_limits<double>;

// The spheres that hold the value: a row above the middle of the picture,
// far enough apart that their hit rectangles do not meet, small and red.
constexpr double kRowStart = -6.0;
// Neighbours sit 1.5 apart with radius 0.5, which leaves a gap of 0.5 between them: field 2 is at
// x = -3.0, field 3 at -1.5.
constexpr double kRowStep = 1.5;
constexpr double kRowY = 3.0;
constexpr double kRowRadius = 0.5;
// Must match the number of values passed to AddSphere: x, y, z, red, green, blue, radius.
constexpr int kSphereFields = 7;
}  // namespace

const std::vector<Value>& values() {
    static const std::vector<Value> list = {
        {"quiet NaN", F::quiet_NaN(), D::quiet_NaN()},
        {"signalling NaN with a payload", std::bit_cast<float>(0xFFA00001u),
         std::bit_cast<double>(0xFFF0000000000001ull)},
        {"plus infinity", F::infinity(), D::infinity()},
        {"minus infinity", -F::infinity(), -D::infinity()},
        {"minus zero", -0.0f, -0.0},
        {"largest", F::max(), 1e308},
        {"most negative", -F::max(), -1e308},
        {"smallest denormal", F::denorm_min(), D::denorm_min()},
        {"denormal", 1e-40f, -1e-310},
    };
    return list;
}

// Keeps letters and digits and turns the rest into underscores, because GoogleTest accepts no
// spaces in a parameter name; "camera minus zero" becomes "camera_minus_zero". writeFile uses it
// as the file name too, so it has to differ between scenes.
std::string Scene::name() const {
    std::string n = std::string(place == Place::Camera ? "camera " : "spheres ") + value.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

std::vector<Scene> scenes() {
    std::vector<Scene> list;
    for (const Value& v : values())
        for (const Place p : {Place::Camera, Place::Spheres}) list.push_back({v, p});
    return list;
}

void fill(CVeltraneDoc& doc, const Scene& scene) {
    doc.SetDefaults();
    const double v = scene.value.asDouble;
    if (scene.place == Place::Camera) {
        // The camera holds floats, so it takes the float form: a double such as 1e308 has no
        // finite float.
        const float f = scene.value.asFloat;
        doc.ChangeCamera([&](Camera& c) { c.transSpeed = c.rotSpeed = f; });
        doc.ChangeCamera([&](Camera& c) { c.rotX = c.rotY = c.rotZ = f; });
        doc.ChangeCamera([&](Camera& c) { c.transX = c.transY = c.transZ = f; });
        doc.AddSphere(0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
        // Has to stay the last sphere added: HostileCamera compares the last hit rectangle with
        // the zero camera's, and the sphere at the origin lies at that camera's eye.
        doc.AddSphere(2.0, 1.0, -3.0, 0.0, 0.0, 1.0, 1.0);
        return;
    }
    doc.AddSphere(0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
    // The bound is inclusive: passes 0 to 6 spoil one field each, and pass 7 spoils all seven.
    for (int field = 0; field <= kSphereFields; ++field) {
        // The value in field `field` (kSphereFields: in all of them).
        double values[kSphereFields] = {kRowStart + kRowStep * field, kRowY, 0.0, 1.0, 0.0, 0.0, kRowRadius};
        for (int k = 0; k < kSphereFields; ++k)
            if (k == field || field == kSphereFields) values[k] = v;
        doc.AddSphere(values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
    }
    doc.AddSphere(0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
}

std::string differenceBetween(const CVeltraneDoc& a, const CVeltraneDoc& b) {
    const float Camera::*const camera[] = {&Camera::transSpeed, &Camera::rotSpeed, &Camera::rotX,   &Camera::rotY,
                                           &Camera::rotZ,       &Camera::transX,   &Camera::transY, &Camera::transZ};
    for (std::size_t k = 0; k < std::size(camera); ++k)
        if (std::bit_cast<std::uint32_t>(a.GetCamera().*camera[k]) != std::bit_cast<std::uint32_t>(b.GetCamera().*camera[k]))
            return "camera value " + std::to_string(k) + " (in file order)";
    if (a.m_bAxisY != b.m_bAxisY) return "the axis toggle";
    // Equal counts are required before the loop below, which advances through b's list without
    // checking for its end.
    if (a.m_sphereList.GetCount() != b.m_sphereList.GetCount()) return "the number of spheres";
    const double CSphere::*const values[] = {&CSphere::m_x,   &CSphere::m_y,     &CSphere::m_z,     &CSphere::m_red,
                                             &CSphere::m_green, &CSphere::m_blue, &CSphere::m_radius};
    auto other = b.m_sphereList.begin();
    int index = 0;
    for (const CSphere* s : a.m_sphereList) {
        const CSphere* t = *other++;
        for (std::size_t k = 0; k < std::size(values); ++k)
            if (std::bit_cast<std::uint64_t>(s->*values[k]) != std::bit_cast<std::uint64_t>(t->*values[k]))
                return "value " + std::to_string(k) + " of sphere " + std::to_string(index);
        ++index;
    }
    return {};
}

QString writeFile(const Scene& scene, const QString& folder) {
    CVeltraneDoc doc;
    fill(doc, scene);
    const QString path = folder + "/" + QString::fromStdString(scene.name()) + ".vlt";
    QString error;
    // A failed save is recorded without returning, so the contents are still deleted and the path
    // still handed back.
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    doc.DeleteContents();
    return path;
}

}  // namespace hostile
