#include "gltfscene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <vector>

#include "render/sphereedges.h"
#include "scene/camera.h"
#include "scene/veltranedoc.h"
#include "solidsphere.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const char* const kUnlit = "KHR_materials_unlit";
const char* const kInstancing = "EXT_mesh_gpu_instancing";

double radians(double degrees) { return degrees * kPi / 180.0; }

[[noreturn]] void notFinite(const std::string& what) {
    throw GltfSceneError(what + " is not a finite number, and glTF holds only finite numbers");
}

void finiteOrThrow(double value, const char* what) {
    if (!std::isfinite(value)) notFinite(what);
}

/// A colour value as GL draws it: clamped to 0..1 (and no -0).
double drawnComponent(double c) { return std::clamp(c, 0.0, 1.0) + 0.0; }

using DrawnColour = std::array<double, 3>;

struct DrawnColourHash {
    std::size_t operator()(const DrawnColour& c) const {
        std::uint64_t h = 0;
        for (double v : c) h = (h ^ std::bit_cast<std::uint64_t>(v)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

/// A drawn colour value as a glTF base colour, which is linear: the sRGB
/// value the view writes, decoded, so that a viewer that encodes its output
/// for the screen shows the same value.
double linearFromDrawn(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct Quaternion {
    double x = 0, y = 0, z = 0, w = 1;
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Quaternion conjugate() const { return {-x, -y, -z, w}; }
    std::array<double, 3> rotate(const std::array<double, 3>& v) const {
        const Quaternion r = *this * Quaternion{v[0], v[1], v[2], 0} * conjugate();
        return {r.x, r.y, r.z};
    }
    static Quaternion about(int axis, double degrees) {
        const double half = radians(degrees) / 2;
        Quaternion q{0, 0, 0, std::cos(half)};
        (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(half);
        return q;
    }
};

/// Appends `size` bytes to the buffer, 4-byte aligned, as a new buffer view:
/// a copy of `bytes`, or zeros to be written in place when that is null.
int addView(tinygltf::Model& model, const void* bytes, std::size_t size, int target) {
    std::vector<unsigned char>& data = model.buffers.front().data;
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = (data.size() + 3) & ~std::size_t{3};
    view.byteLength = size;
    view.target = target;
    data.resize(view.byteOffset + size);
    if (bytes) std::memcpy(data.data() + view.byteOffset, bytes, size);
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

int addAccessor(tinygltf::Model& model, int view, std::size_t offset, std::size_t count, int componentType,
                int type) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.byteOffset = offset;
    accessor.count = count;
    accessor.componentType = componentType;
    accessor.type = type;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
}

int addVec3Accessor(tinygltf::Model& model, const std::vector<float>& xyz, bool withBounds) {
    const int view = addView(model, xyz.data(), xyz.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    const int index =
        addAccessor(model, view, 0, xyz.size() / 3, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3);
    if (withBounds) {
        tinygltf::Accessor& a = model.accessors[index];
        a.minValues.assign(3, std::numeric_limits<double>::infinity());
        a.maxValues.assign(3, -std::numeric_limits<double>::infinity());
        // Checked reads: a few hundred values, made once.
        for (std::size_t i = 0; i < xyz.size(); ++i) {
            a.minValues.at(i % 3) = std::min<double>(a.minValues.at(i % 3), xyz.at(i));
            a.maxValues.at(i % 3) = std::max<double>(a.maxValues.at(i % 3), xyz.at(i));
        }
    }
    return index;
}

/// The unit sphere as the program draws it: GLU's vertices, each of its
/// edges once, as indexed lines.
tinygltf::Primitive wireSphere(tinygltf::Model& model) {
    const std::vector<float>& ends = spheremesh::UnitSphereEdges();
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    std::map<std::array<std::uint32_t, 3>, std::uint16_t> known;
    for (std::size_t i = 0; i < ends.size(); i += 3) {
        const std::array<std::uint32_t, 3> bits{std::bit_cast<std::uint32_t>(ends[i]),
                                                std::bit_cast<std::uint32_t>(ends[i + 1]),
                                                std::bit_cast<std::uint32_t>(ends[i + 2])};
        const auto [at, added] = known.try_emplace(bits, static_cast<std::uint16_t>(vertices.size() / 3));
        if (added) vertices.insert(vertices.end(), {ends[i], ends[i + 1], ends[i + 2]});
        indices.push_back(at->second);
    }
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_LINE;
    p.attributes["POSITION"] = addVec3Accessor(model, vertices, true);
    const int view = addView(model, indices.data(), indices.size() * sizeof(std::uint16_t),
                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    p.indices = addAccessor(model, view, 0, indices.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                            TINYGLTF_TYPE_SCALAR);
    return p;
}

/// The same sphere filled, as GLU fills it: triangles with GLU's normals.
tinygltf::Primitive solidSphere(tinygltf::Model& model) {
    const solidsphere::Mesh& mesh = solidsphere::UnitSphere();
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.attributes["POSITION"] = addVec3Accessor(model, mesh.positions, true);
    p.attributes["NORMAL"] = addVec3Accessor(model, mesh.normals, false);
    const int view = addView(model, mesh.triangles.data(), mesh.triangles.size() * sizeof(std::uint16_t),
                             TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    p.indices = addAccessor(model, view, 0, mesh.triangles.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                            TINYGLTF_TYPE_SCALAR);
    return p;
}

std::string sphereName(std::size_t index) { return "sphere " + std::to_string(index); }

/// The colours of the drawn spheres, each once in the order they first
/// appear, and the colour of every sphere (-1 for one not drawn); for the
/// instanced form also each drawn sphere's centre and radius as floats, in
/// the file's order, so that the spheres are walked once.
struct Palette {
    std::vector<std::array<double, 3>> colours;
    std::vector<int> ofSphere;
    std::vector<std::array<float, 4>> placements;
};

float asFloat(double value, const char* what, std::size_t sphere) {
    const auto f = static_cast<float>(value);
    if (!std::isfinite(f))
        throw GltfSceneError(std::string("the ") + what + " of " + sphereName(sphere) +
                             " is too large for the instanced form, whose values are 32-bit floats");
    return f;
}

bool drawn(const CSphere& s) { return s.m_radius > 0.0; }

Palette paletteOf(const CVeltraneDoc& doc, bool withPlacements) {
    Palette palette;
    if (withPlacements) palette.placements.reserve(static_cast<std::size_t>(doc.m_sphereList.GetCount()));
    std::unordered_map<DrawnColour, int, DrawnColourHash> known;
    std::pair<DrawnColour, int> last{{-1, -1, -1}, -1};   // the last sphere's, which the next often shares
    palette.ofSphere.reserve(static_cast<std::size_t>(doc.m_sphereList.GetCount()));
    std::size_t index = 0;
    for (const CSphere* s : doc.m_sphereList) {
        // The message is made only for a value that fails: a million
        // spheres are checked.
        const std::pair<double, const char*> values[] = {{s->m_x, "x"},         {s->m_y, "y"},
                                                         {s->m_z, "z"},         {s->m_red, "red"},
                                                         {s->m_green, "green"}, {s->m_blue, "blue"},
                                                         {s->m_radius, "radius"}};
        for (const auto& [value, name] : values)
            if (!std::isfinite(value)) notFinite(std::string("the ") + name + " of " + sphereName(index));
        if (!drawn(*s)) {
            palette.ofSphere.push_back(-1);
            ++index;
            continue;
        }
        if (withPlacements)
            palette.placements.push_back({asFloat(s->m_x, "x", index), asFloat(s->m_y, "y", index),
                                          asFloat(s->m_z, "z", index), asFloat(s->m_radius, "radius", index)});
        ++index;
        // Spheres drawn in the same colour share one, whatever their values
        // before clamping: the key is the colour as drawn.
        const DrawnColour drawnColour{drawnComponent(s->m_red), drawnComponent(s->m_green),
                                      drawnComponent(s->m_blue)};
        if (drawnColour != last.first) {
            const auto [at, added] = known.try_emplace(drawnColour, static_cast<int>(palette.colours.size()));
            if (added)
                palette.colours.push_back({linearFromDrawn(drawnColour[0]), linearFromDrawn(drawnColour[1]),
                                           linearFromDrawn(drawnColour[2])});
            last = {drawnColour, at->second};
        }
        palette.ofSphere.push_back(last.second);
    }
    return palette;
}

/// A material and a mesh for each colour, all meshes over one geometry.
void addColours(tinygltf::Model& model, const Palette& palette, const tinygltf::Primitive& sphere, bool solid) {
    for (std::size_t k = 0; k < palette.colours.size(); ++k) {
        tinygltf::Material m;
        m.name = "colour " + std::to_string(k);
        const auto& c = palette.colours[k];
        m.pbrMetallicRoughness.baseColorFactor = {c[0], c[1], c[2], 1.0};
        m.pbrMetallicRoughness.metallicFactor = 0.0;
        m.pbrMetallicRoughness.roughnessFactor = 1.0;
        if (!solid) m.extensions[kUnlit] = tinygltf::Value(tinygltf::Value::Object{});
        model.materials.push_back(m);

        tinygltf::Mesh mesh;
        mesh.name = "sphere of colour " + std::to_string(k);
        mesh.primitives.push_back(sphere);
        mesh.primitives.back().material = static_cast<int>(k);
        model.meshes.push_back(mesh);
    }
}

void addSphereNodes(tinygltf::Model& model, const CVeltraneDoc& doc, const Palette& palette) {
    model.nodes.reserve(palette.ofSphere.size() + 1);
    std::size_t index = 0;
    for (const CSphere* s : doc.m_sphereList) {
        tinygltf::Node node;
        node.name = sphereName(index);
        node.translation = {s->m_x, s->m_y, s->m_z};
        const int colour = palette.ofSphere[index++];
        if (colour >= 0) {
            node.mesh = colour;
            if (s->m_radius != 1.0) node.scale = {s->m_radius, s->m_radius, s->m_radius};
        }
        model.nodes.push_back(std::move(node));
    }
}

/// One node per colour, its spheres as the instances of its mesh in file order.
void addInstancedNodes(tinygltf::Model& model, const Palette& palette) {
    const std::size_t colours = palette.colours.size();
    std::vector<std::size_t> count(colours, 0);
    for (int c : palette.ofSphere)
        if (c >= 0) ++count[static_cast<std::size_t>(c)];
    std::vector<std::size_t> first(colours, 0);
    for (std::size_t k = 1; k < colours; ++k) first.at(k) = first.at(k - 1) + count.at(k - 1);
    const std::size_t total = colours ? first.back() + count.back() : 0;
    if (total == 0) return;
    // Instance values are no vertex data: their views name no target. They
    // are written in place in the buffer: a million spheres are 24 MB.
    const std::size_t bytes = 3 * total * sizeof(float);
    const int tView = addView(model, nullptr, bytes, 0);
    const int sView = addView(model, nullptr, bytes, 0);
    unsigned char* data = model.buffers.front().data.data();
    auto* translations = reinterpret_cast<float*>(data + model.bufferViews[tView].byteOffset);
    auto* scales = reinterpret_cast<float*>(data + model.bufferViews[sView].byteOffset);
    std::vector<std::size_t> next = first;
    auto placement = palette.placements.begin();
    for (int c : palette.ofSphere) {
        if (c < 0) continue;
        const std::size_t at = 3 * next[static_cast<std::size_t>(c)]++;
        const auto& [x, y, z, radius] = *placement++;
        translations[at] = x;
        translations[at + 1] = y;
        translations[at + 2] = z;
        scales[at] = scales[at + 1] = scales[at + 2] = radius;
    }
    for (std::size_t k = 0; k < colours; ++k) {
        const std::size_t offset = first[k] * 3 * sizeof(float);
        tinygltf::Value::Object attributes;
        attributes["TRANSLATION"] = tinygltf::Value(
            addAccessor(model, tView, offset, count[k], TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3));
        attributes["SCALE"] = tinygltf::Value(
            addAccessor(model, sView, offset, count[k], TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3));
        tinygltf::Value::Object instancing;
        instancing["attributes"] = tinygltf::Value(attributes);
        tinygltf::Node node;
        node.name = "spheres of colour " + std::to_string(k);
        node.mesh = static_cast<int>(k);
        node.extensions[kInstancing] = tinygltf::Value(instancing);
        model.nodes.push_back(std::move(node));
    }
}

/// The view's camera as a glTF camera node. The view moves the scene by its
/// translation after turning it about X, then Y, then Z (in that order of the
/// matrices, so Z applies first); the eye sits at the origin looking down -Z,
/// as a glTF camera does. The node is that transform's inverse: the eye placed
/// in the scene.
void addCamera(tinygltf::Model& model, const CVeltraneDoc& doc, double aspect) {
    const Camera& c = doc.GetCamera();
    finiteOrThrow(c.rotX, "the camera's rotation about X");
    finiteOrThrow(c.rotY, "the camera's rotation about Y");
    finiteOrThrow(c.rotZ, "the camera's rotation about Z");
    finiteOrThrow(c.transX, "the camera's x translation");
    finiteOrThrow(c.transY, "the camera's y translation");
    finiteOrThrow(c.transZ, "the camera's z translation");
    tinygltf::Camera camera;
    camera.name = "view";
    camera.type = "perspective";
    camera.perspective.yfov = radians(viewprojection::kFieldOfView);
    camera.perspective.aspectRatio = aspect;
    camera.perspective.znear = viewprojection::kNearPlane;
    camera.perspective.zfar = viewprojection::kFarPlane;
    model.cameras.push_back(camera);

    const Quaternion turn =
        Quaternion::about(0, c.rotX) * Quaternion::about(1, c.rotY) * Quaternion::about(2, c.rotZ);
    const Quaternion back = turn.conjugate();
    const std::array<double, 3> eye = back.rotate({-double{c.transX}, -double{c.transY}, -double{c.transZ}});
    tinygltf::Node node;
    node.name = "camera";
    node.camera = 0;
    node.translation = {eye[0] + 0.0, eye[1] + 0.0, eye[2] + 0.0};
    if (back.x != 0 || back.y != 0 || back.z != 0) node.rotation = {back.x, back.y, back.z, back.w};
    model.nodes.push_back(std::move(node));
}

}  // namespace

tinygltf::Model SceneToGltf(const CVeltraneDoc& doc, const GltfOptions& options) {
    const Palette palette = paletteOf(doc, options.instanced);
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = options.generator;
    if (!palette.colours.empty()) {
        model.buffers.emplace_back();
        const tinygltf::Primitive sphere = options.solid ? solidSphere(model) : wireSphere(model);
        addColours(model, palette, sphere, options.solid);
        if (!options.solid) model.extensionsUsed.emplace_back(kUnlit);
    }
    if (options.instanced) {
        addInstancedNodes(model, palette);
        if (!palette.colours.empty()) {
            model.extensionsUsed.emplace_back(kInstancing);
            model.extensionsRequired.emplace_back(kInstancing);
        }
    } else {
        addSphereNodes(model, doc, palette);
    }
    addCamera(model, doc, options.aspect);
    tinygltf::Scene scene;
    scene.name = "scene";
    scene.nodes.resize(model.nodes.size());
    for (std::size_t i = 0; i < scene.nodes.size(); ++i) scene.nodes[i] = static_cast<int>(i);
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return model;
}
