// The glTF form of a scene, read back with tinygltf's own loader: the nodes
// in the file's order, the geometry the view draws, a material per colour as
// drawn, the camera that sees what the view sees, and the writes that leave
// the files on disk as they were when they fail.
#include "tools/gltfscene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <GL/gl.h>

#include <QDir>
#include <QFile>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "faultinjection.h"
#include "render/sphereedges.h"
#include "scene/veltranedoc.h"
#include "testsupport.h"
#include "tools/gltfwriter.h"
#include "tools/scenegrid.h"
#include "tools/solidsphere.h"

namespace {

// The constructor loads the default scene and the destructor empties the document again, so a test
// that leaves early through an ASSERT still clears its spheres. Tests that want a scene of their
// own call DeleteContents first and then add, which makes their first sphere number 0.
struct ScopedDoc {
    CVeltraneDoc doc;
    ScopedDoc() { doc.OnNewDocument(); }
    ~ScopedDoc() { doc.DeleteContents(); }
    void add(double x, double y, double z, double r, double g, double b, double radius) {
        doc.AddSphere(x, y, z, r, g, b, radius);
    }
};

/// The model as a viewer gets it: written as a .glb and read back.
tinygltf::Model readBack(const tinygltf::Model& model) {
    // Going through the bytes means the tests check what survives the writing: numbers have been
    // through JSON text and geometry through the binary chunk. Defaults left out by the writer
    // come back as tinygltf's empty vectors or -1.
    const std::string bytes = GltfBytes(model, GltfForm::Binary);
    tinygltf::TinyGLTF loader;
    tinygltf::Model back;
    std::string err, warn;
    EXPECT_TRUE(loader.LoadBinaryFromMemory(&back, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<unsigned>(bytes.size())))
        << err;
    // A warning fails the test as an error does, even where the model loaded.
    EXPECT_EQ(warn, "");
    return back;
}

// With both switches off this is the default form: one node per sphere, drawn as lines.
tinygltf::Model exported(const CVeltraneDoc& doc, bool solid = false, bool instanced = false) {
    GltfOptions options;
    options.solid = solid;
    options.instanced = instanced;
    return readBack(SceneToGltf(doc, options));
}

// Copies an accessor's values out of buffer 0 as one flat list: 134 VEC3 positions become 402
// floats, 552 scalar indices stay 552 values. T must match the accessor's component type, since
// the bytes are copied unconverted, and the values must lie next to each other, since no stride is
// read. An index of -1 becomes a huge size_t, so at() throws instead of reading elsewhere.
template <class T>
std::vector<T> accessorValues(const tinygltf::Model& m, int index) {
    const tinygltf::Accessor& a = m.accessors.at(static_cast<std::size_t>(index));
    const tinygltf::BufferView& v = m.bufferViews.at(static_cast<std::size_t>(a.bufferView));
    const std::size_t per = a.type == TINYGLTF_TYPE_VEC3 ? 3 : 1;
    std::vector<T> values(a.count * per);
    std::memcpy(values.data(), m.buffers.at(0).data.data() + v.byteOffset + a.byteOffset, values.size() * sizeof(T));
    return values;
}

// Gives the first node of that name, or nullptr. The pointer leads into the model's own node list,
// so the model must outlive it and its nodes must not be changed meanwhile.
const tinygltf::Node* nodeNamed(const tinygltf::Model& m, const std::string& name) {
    for (const tinygltf::Node& n : m.nodes)
        if (n.name == name) return &n;
    return nullptr;
}

TEST(GltfScene, DefaultSceneIsOneNodePerSphereInOrderOverTheDrawnEdges) {
    ScopedDoc s;
    const tinygltf::Model m = exported(s.doc);
    ASSERT_EQ(m.nodes.size(), 51u) << "50 spheres and the camera";
    ASSERT_EQ(m.scenes.size(), 1u);
    EXPECT_EQ(m.scenes[0].nodes.size(), 51u);
    std::size_t i = 0;
    for (const CSphere* sphere : s.doc.m_sphereList) {
        SCOPED_TRACE(i);
        const tinygltf::Node& n = m.nodes[i];
        EXPECT_EQ(n.name, "sphere " + std::to_string(i));
        // Compared exactly, without a tolerance: the centres must come through the JSON text as
        // the same doubles.
        EXPECT_EQ(n.translation, (std::vector<double>{sphere->m_x, sphere->m_y, sphere->m_z}));
        EXPECT_TRUE(n.scale.empty()) << "radius 1";
        // The whole default scene has one colour, so every sphere shares mesh 0.
        EXPECT_EQ(n.mesh, 0);
        ++i;
    }
    EXPECT_EQ(m.nodes[50].name, "camera");
    ASSERT_EQ(m.materials.size(), 1u);
    // Blue at full strength. 0 and 1 are the same in sRGB and in linear light, so the conversion
    // does not show here; the colour test below covers the values between.
    EXPECT_EQ(m.materials[0].pbrMetallicRoughness.baseColorFactor, (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(m.materials[0].extensions.count("KHR_materials_unlit"), 1u);
    EXPECT_EQ(m.extensionsUsed, std::vector<std::string>{"KHR_materials_unlit"});
    // The unlit extension is used but not required, so a viewer that does not know it may still
    // open the file and fall back on the ordinary material.
    EXPECT_TRUE(m.extensionsRequired.empty());

    // The lines, followed end to end, are the view's own edges, to the bit.
    ASSERT_EQ(m.meshes.size(), 1u);
    const tinygltf::Primitive& p = m.meshes[0].primitives.at(0);
    EXPECT_EQ(p.mode, TINYGLTF_MODE_LINE);
    const auto positions = accessorValues<float>(m, p.attributes.at("POSITION"));
    const auto indices = accessorValues<std::uint16_t>(m, p.indices);
    const std::vector<GLfloat>& edges = spheremesh::UnitSphereEdges();
    // An index names one end of a line and an end has three coordinates: 552 indices stand for 276
    // lines and 1656 floats in the view's list.
    ASSERT_EQ(indices.size() * 3, edges.size());
    EXPECT_EQ(positions.size(), 3u * 134u) << "each vertex once";
    // Index k picks a shared vertex, which must be the k-th end in the view's unshared list.
    // Comparing the bit patterns is stricter than comparing floats: 0 and -0 are equal as floats
    // but differ here.
    for (std::size_t k = 0; k < indices.size(); ++k)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(positions[3 * indices[k] + c]),
                      std::bit_cast<std::uint32_t>(edges[3 * k + c]))
                << "end " << k;
    // 1608 bytes of positions (three 4-byte floats a vertex) and 1104 bytes of 2-byte indices,
    // 2712 in all. The sum would show padding, normals or a second copy of the geometry.
    EXPECT_EQ(m.buffers.at(0).data.size(), 134u * 12 + 552u * 2) << "the vertices and the indices, nothing else";
    // glTF requires the least and greatest values on a POSITION accessor. For a unit sphere round
    // the origin they are -1 and 1 on all three axes.
    const tinygltf::Accessor& a = m.accessors.at(static_cast<std::size_t>(p.attributes.at("POSITION")));
    EXPECT_EQ(a.minValues, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(a.maxValues, (std::vector<double>{1, 1, 1}));
}

// Colours become linear base colours of what GL draws (clamped to 0..1):
// one material for each drawn colour, shared by the spheres that draw alike;
// a sphere GLU does not draw keeps its node, with nothing in it.
TEST(GltfScene, OneMaterialPerDrawnColourLinearAndUndrawnSpheresEmpty) {
    ScopedDoc s;
    // Without this the 50 default spheres would come first and shift the numbers the test relies
    // on.
    s.doc.DeleteContents();
    s.add(1, 2, 3, 0.5, 0.25, 1, 2);       // 0: colour 0, scaled
    s.add(0, 0, 0, 0.5, 0.25, 7, 1);       // 1: draws as colour 0
    s.add(0, 0, 0, 1, -3, 0.04, 0.5);      // 2: colour 1
    s.add(4, 5, 6, 0.3, 0.3, 0.3, 0);      // 3: radius 0, not drawn
    s.add(4, 5, 6, 0.3, 0.3, 0.3, -1);     // 4: not drawn
    s.add(0, 0, 0, -0.0, 0, 1, 1);         // 5: -0 draws as 0: blue
    s.add(0, 0, 0, 0.04045, 0, 1, 1);      // 6: where sRGB's curve meets its straight part
    const tinygltf::Model m = exported(s.doc);
    ASSERT_EQ(m.materials.size(), 4u);
    ASSERT_EQ(m.meshes.size(), 4u);
    // Compared exactly because this value lies on the border: up to and including 0.04045 the
    // channel is divided by 12.92, and above it the power curve applies. A tolerance could hide
    // the wrong branch, as the two nearly meet here.
    EXPECT_EQ(m.materials[3].pbrMetallicRoughness.baseColorFactor.at(0), 0.04045 / 12.92);
    // The sRGB decoding above the border: 0.5 becomes about 0.214 and 0.25 about 0.0509.
    const double linearHalf = std::pow((0.5 + 0.055) / 1.055, 2.4);
    const double linearQuarter = std::pow((0.25 + 0.055) / 1.055, 2.4);
    // Sphere 2 shows both clamping and the straight part: its green of -3 is drawn as 0, and its
    // blue of 0.04 becomes 0.04 / 12.92, about 0.0031. The fourth material's red was checked
    // above.
    const std::vector<double> expected[] = {
        {linearHalf, linearQuarter, 1, 1}, {1, 0, 0.04 / 12.92, 1}, {0, 0, 1, 1}};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto& f = m.materials[k].pbrMetallicRoughness.baseColorFactor;
        ASSERT_EQ(f.size(), 4u);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(f[c], expected[k][c], 1e-12);
        // EXPECT_NEAR takes -0 for 0, so the sign needs its own check. It matters for material 2,
        // which comes from sphere 5 and its red of -0.
        EXPECT_FALSE(std::signbit(f[0])) << "no -0";
        EXPECT_EQ(m.meshes[k].primitives.at(0).material, static_cast<int>(k));
        // Meshes differ in their material only: all of them point to the same index accessor, so
        // the geometry is stored once however many colours there are.
        EXPECT_EQ(m.meshes[k].primitives.at(0).indices, m.meshes[0].primitives.at(0).indices) << "one geometry";
    }
    // Meshes are numbered by the first drawn sphere of their colour. The undrawn spheres 3 and 4
    // have -1, tinygltf's value for no mesh, and use up no number: their grey makes no material,
    // and sphere 5 gets number 2.
    const int meshOf[] = {0, 0, 1, -1, -1, 2, 3};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.nodes.at(static_cast<std::size_t>(i)).mesh, meshOf[i]);
        EXPECT_EQ(m.nodes.at(static_cast<std::size_t>(i)).name, "sphere " + std::to_string(i));
    }
    // The radius becomes an equal scale on the three axes over the shared unit sphere, and is left
    // out where it is 1.
    EXPECT_EQ(m.nodes[0].scale, (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(m.nodes[0].translation, (std::vector<double>{1, 2, 3}));
    // A radius of 0 is not written as a zero scale: the node has no scale at all.
    EXPECT_TRUE(m.nodes[3].scale.empty());
}

// The view's matrix, as GL builds it from the camera: the translation, then
// the rotations about X, Y and Z (degrees), multiplied in that order.
using Matrix = std::array<double, 16>;   // column-major, as GL keeps it

// The product a * b, which applied to a column vector does b first and then a. The element at a
// row and column is kept at col * 4 + row, and r must start at zero because the terms are summed
// into it.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) r[col * 4 + row] += a[k * 4 + row] * b[col * 4 + k];
    return r;
}

// The offsets stand in elements 12 to 14, the last column. With zeros this is the identity, which
// rotation() starts from.
Matrix translation(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// A right-handed turn about axis 0, 1 or 2 for X, Y or Z. u and v are the two axes that follow it
// in cyclic order, and the turn carries u towards v. About X, u is Y and v is Z, so 90 degrees
// takes +Y to +Z; about Y, u is Z and v is X, which puts the signs right without a special case.
Matrix rotation(double degrees, int axis) {
    const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    Matrix m = translation(0, 0, 0);
    m[u * 4 + u] = c;
    m[v * 4 + v] = c;
    m[u * 4 + v] = s;
    m[v * 4 + u] = -s;
    return m;
}

/// A glTF node's matrix: translation, rotation (a quaternion), scale.
Matrix nodeMatrix(const tinygltf::Node& n) {
    // glTF keeps a quaternion as x, y, z, w. A node without one is unturned, which is 0, 0, 0, 1.
    const double x = n.rotation.empty() ? 0 : n.rotation[0], y = n.rotation.empty() ? 0 : n.rotation[1];
    const double z = n.rotation.empty() ? 0 : n.rotation[2], w = n.rotation.empty() ? 1 : n.rotation[3];
    // Each source row here is a column of the matrix. With z and w both the square root of one
    // half, the first column comes out as 0, 1, 0: +X goes to +Y, a quarter turn about Z.
    const Matrix r = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                      0, 0, 0, 1};
    const std::vector<double> t = n.translation.empty() ? std::vector<double>{0, 0, 0} : n.translation;
    // The node is turned about its own origin first and moved afterwards, the order glTF
    // prescribes.
    return multiply(translation(t[0], t[1], t[2]), r);
}

TEST(GltfScene, CameraNodeIsTheInverseOfTheViewsTransformWithItsPerspective) {
    // The single quarter turns show a wrong sign or axis on their own; the mixed cases also show a
    // wrong order. Negative angles and those beyond 180 degrees take the quaternion through other
    // signs.
    struct Case {
        float rotX, rotY, rotZ, transX, transY, transZ;
    } cases[] = {
        {0, 0, 0, 0, 0, -15},          // the default camera: 15 units back
        {90, 0, 0, 0, 0, 0},
        {0, 90, 0, 1, 0, 0},
        {0, 0, 90, 0, 2, 0},
        {30, -20, 10, 1, -2, -20},     // the order of the rotations matters here
        {-170.5f, 45, 300, 3.25f, 7, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotX << " " << c.rotY << " " << c.rotZ);
        ScopedDoc s;
        s.doc.ChangeCamera([&](Camera& to) {
            to.rotX = c.rotX, to.rotY = c.rotY, to.rotZ = c.rotZ;
            to.transX = c.transX, to.transY = c.transY, to.transZ = c.transZ;
        });
        const tinygltf::Model m = exported(s.doc);
        const tinygltf::Node* camera = nodeNamed(m, "camera");
        // ASSERT and not EXPECT, because the pointer is used straight after.
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->camera, 0);
        // Built from the case's own numbers with the helpers above, so the expected transform does
        // not depend on the exporter's arithmetic.
        const Matrix view = multiply(
            multiply(multiply(translation(c.transX, c.transY, c.transZ), rotation(c.rotX, 0)), rotation(c.rotY, 1)),
            rotation(c.rotZ, 2));
        // The camera placed by its node, then seen through the view, is at
        // the eye, unturned: the product is the identity.
        const Matrix eye = multiply(view, nodeMatrix(*camera));
        // In a 4 by 4 matrix kept flat, the diagonal is elements 0, 5, 10 and 15, those divisible
        // by 5. The tolerance leaves room for rounding in the sines, the quaternion and the
        // products.
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(eye[k], k % 5 == 0 ? 1.0 : 0.0, 1e-9) << "element " << k;
        // The unturned camera carries no rotation. Where there is one, glTF requires a unit
        // quaternion, and the matrix formula above holds only for those.
        if (!camera->rotation.empty()) {
            const auto& q = camera->rotation;
            EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-12);
        }
    }
    // A fresh document with the default camera, for the lens values, which do not depend on where
    // the camera stands.
    ScopedDoc s;
    const tinygltf::Model m = exported(s.doc);
    ASSERT_EQ(m.cameras.size(), 1u);
    EXPECT_EQ(m.cameras[0].type, "perspective");
    // glTF gives the vertical angle in radians: 45 degrees is about 0.785.
    EXPECT_DOUBLE_EQ(m.cameras[0].perspective.yfov, 45 * 3.14159265358979323846 / 180);
    EXPECT_DOUBLE_EQ(m.cameras[0].perspective.aspectRatio, 800.0 / 600.0);
    EXPECT_DOUBLE_EQ(m.cameras[0].perspective.znear, 0.1);
    EXPECT_DOUBLE_EQ(m.cameras[0].perspective.zfar, 170.0);
    // The sign turns round: the view pushes the scene 15 units away along -Z, so the camera that
    // sees the same stands at +15.
    EXPECT_EQ(nodeNamed(m, "camera")->translation, (std::vector<double>{0, 0, 15}));
    EXPECT_TRUE(nodeNamed(m, "camera")->rotation.empty());
}

TEST(GltfScene, SolidFormIsGlusFilledSphereLit) {
    ScopedDoc s;
    const tinygltf::Model m = exported(s.doc, true);
    ASSERT_EQ(m.meshes.size(), 1u);
    const tinygltf::Primitive& p = m.meshes[0].primitives.at(0);
    EXPECT_EQ(p.mode, TINYGLTF_MODE_TRIANGLES);
    const solidsphere::Mesh& sphere = solidsphere::UnitSphere();
    // Exact equality of whole lists: the order of the vertices counts as well as their values,
    // because the triangles refer to them by position.
    EXPECT_EQ(accessorValues<float>(m, p.attributes.at("POSITION")), sphere.positions);
    EXPECT_EQ(accessorValues<float>(m, p.attributes.at("NORMAL")), sphere.normals);
    EXPECT_TRUE(m.accessors.at(static_cast<std::size_t>(p.attributes.at("NORMAL"))).minValues.empty())
        << "bounds are for positions";
    EXPECT_EQ(accessorValues<std::uint16_t>(m, p.indices), sphere.triangles);
    // Positions and normals take 1608 bytes each and the 792 indices of 264 triangles take 1584,
    // 4800 in all.
    EXPECT_EQ(m.buffers.at(0).data.size(), 2 * 134u * 12 + 792u * 2);
    EXPECT_TRUE(m.materials.at(0).extensions.empty()) << "lit";
    // The solid form leaves out the unlit extension, so the list of used extensions must be empty
    // as well and not still name it.
    EXPECT_TRUE(m.extensionsUsed.empty());
    EXPECT_EQ(m.nodes.size(), 51u);
}

// Instanced: a node per colour, its spheres' centres and radii as instance
// values in the file's order; spheres not drawn are left out.
TEST(GltfScene, InstancedFormIsOneNodePerColourWithItsSpheresInOrder) {
    ScopedDoc s;
    s.doc.DeleteContents();
    s.add(1, 2, 3, 1, 0, 0, 0.5);
    s.add(4, 5, 6, 0, 1, 0, 1);
    s.add(7, 8, 9, 1, 0, 0, 2);
    // Shares its colour with two drawn spheres, so it would appear as a third instance of colour 0
    // if it were not left out for its radius.
    s.add(0, 0, 0, 1, 0, 0, -1);
    s.add(-1, -2, -3, 0, 1, 0, 3);
    const tinygltf::Model m = exported(s.doc, false, true);
    ASSERT_EQ(m.nodes.size(), 3u) << "two colours and the camera";
    // The lists are compared in order, so the unlit extension must be named first.
    EXPECT_EQ(m.extensionsUsed, (std::vector<std::string>{"KHR_materials_unlit", "EXT_mesh_gpu_instancing"}));
    // Required here, unlike the unlit extension: a viewer that ignored the instances would draw
    // one unit sphere per colour at the origin instead of the scene.
    EXPECT_EQ(m.extensionsRequired, std::vector<std::string>{"EXT_mesh_gpu_instancing"});
    // Flat x, y, z triples grouped by colour. The first and third spheres added are red, giving 1,
    // 2, 3, 7, 8, 9; the second and fifth are green.
    const std::vector<float> translations[] = {{1, 2, 3, 7, 8, 9}, {4, 5, 6, -1, -2, -3}};
    // A radius is repeated for the three axes: 0.5 and 2 for the red pair, 1 and 3 for the green.
    // Unlike a node's scale, a radius of 1 is written out, since an instance attribute needs a
    // value for each instance.
    const std::vector<float> scales[] = {{0.5, 0.5, 0.5, 2, 2, 2}, {1, 1, 1, 3, 3, 3}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(k)];
        EXPECT_EQ(n.name, "spheres of colour " + std::to_string(k));
        EXPECT_EQ(n.mesh, k);
        // The extension's attributes hold accessor numbers, not values, so the numbers are read
        // from here and then looked up like those of a mesh.
        const tinygltf::Value& attributes = n.extensions.at("EXT_mesh_gpu_instancing").Get("attributes");
        EXPECT_EQ(accessorValues<float>(m, attributes.Get("TRANSLATION").GetNumberAsInt()), translations[k]);
        EXPECT_EQ(accessorValues<float>(m, attributes.Get("SCALE").GetNumberAsInt()), scales[k]);
    }
    EXPECT_EQ(m.nodes[2].name, "camera");
    // The instance data adds two lists of four VEC3 floats, 96 bytes, to the 2712 of the line
    // geometry: 2808 in all.
    EXPECT_EQ(m.buffers.at(0).data.size(), 134u * 12 + 552u * 2 + 2 * 4u * 12)
        << "the geometry, then the centres and the radii of the four drawn spheres";
}

TEST(GltfScene, EmptySceneIsItsCameraAlone) {
    ScopedDoc s;
    s.doc.DeleteContents();
    // Both forms must agree here: with nothing to draw there is no geometry, no instance list and
    // no extension to declare. The buffer is absent and not merely empty, as glTF allows no buffer
    // of zero bytes.
    for (bool instanced : {false, true}) {
        const tinygltf::Model m = exported(s.doc, false, instanced);
        EXPECT_EQ(m.nodes.size(), 1u);
        EXPECT_TRUE(m.buffers.empty());
        EXPECT_TRUE(m.meshes.empty());
        EXPECT_TRUE(m.materials.empty());
        EXPECT_TRUE(m.extensionsUsed.empty());
    }
}

// glTF holds finite numbers only: such a scene is refused, naming the value.
TEST(GltfScene, RefusesValuesThatAreNotFiniteNumbers) {
    // Checks the whole message, so a refusal for another reason, or one that names the wrong
    // value, fails too.
    const auto expectRefused = [](const CVeltraneDoc& doc, const char* named) {
        try {
            SceneToGltf(doc, {});
            ADD_FAILURE() << "exported";
        } catch (const GltfSceneError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string(named) + " is not a finite number, and glTF holds only finite numbers");
        }
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::array<double, 7> sphere;   // x, y, z, red, green, blue, radius
        const char* named;
    } cases[] = {
        {{nan, 0, 0, 0, 0, 1, 1}, "the x of sphere 1"},
        {{0, inf, 0, 0, 0, 1, 1}, "the y of sphere 1"},
        {{0, 0, -inf, 0, 0, 1, 1}, "the z of sphere 1"},
        {{0, 0, 0, nan, 0, 1, 1}, "the red of sphere 1"},
        {{0, 0, 0, 0, nan, 1, 1}, "the green of sphere 1"},
        {{0, 0, 0, 0, 0, -nan, 1}, "the blue of sphere 1"},
        {{0, 0, 0, 0, 0, 1, inf}, "the radius of sphere 1"},
        {{0, 0, 0, 0, 0, 1, -inf}, "the radius of sphere 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        ScopedDoc s;
        s.doc.DeleteContents();
        // An ordinary sphere goes first, so the bad one is number 1. That shows the message counts
        // from 0, as the node names do, and names the bad sphere and not simply the first.
        s.add(0, 0, 0, 0, 0, 1, 1);
        const auto& v = c.sphere;
        s.add(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        expectRefused(s.doc, c.named);
    }
    // Each of the camera's values.
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    // Pointers to members let one loop put the bad value into each field of the camera in turn.
    const struct {
        float Camera::*value;
        const char* named;
    } camera[] = {
        {&Camera::rotX, "the camera's rotation about X"},   {&Camera::rotY, "the camera's rotation about Y"},
        {&Camera::rotZ, "the camera's rotation about Z"},   {&Camera::transX, "the camera's x translation"},
        {&Camera::transY, "the camera's y translation"},   {&Camera::transZ, "the camera's z translation"},
    };
    for (const auto& c : camera) {
        SCOPED_TRACE(c.named);
        ScopedDoc s;
        // The default spheres are all finite, so the camera's value is the sole reason for the
        // refusal.
        s.doc.ChangeCamera([&](Camera& to) { to.*c.value = fnan; });
        expectRefused(s.doc, c.named);
    }
    // A double beyond a float's range fits a node but not an instance.
    ScopedDoc s;
    s.doc.DeleteContents();
    // The largest float is about 3.4e38. A node's translation is a JSON number and keeps 1e300 as
    // a double, but instance values are stored as floats, where it would become infinite.
    s.add(1e300, 0, 0, 0, 0, 1, 1);
    EXPECT_NO_THROW(SceneToGltf(s.doc, {}));
    GltfOptions instanced;
    instanced.instanced = true;
    EXPECT_THROW(SceneToGltf(s.doc, instanced), GltfSceneError);
}

using testsupport::freshFolder;

// Hidden files are listed too, so a leftover temporary whose name starts with a dot is noticed.
// Sorting by name lets the tests compare with a fixed list. Folders are not listed.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// The side-car form is two files that tinygltf reads back from disk, the
// .bin named after the .gltf and its name written as a URI.
TEST(GltfWrite, SideCarIsAPairThatReadsBackWithItsNameAsAUri) {
    ScopedDoc s;
    const QString folder = freshFolder("gltf-side-car");
    // A space and a percent sign are legal in a file name but must be escaped in a URI: the space
    // becomes %20 and the percent sign itself %25.
    const QString path = folder + "/my scene%.gltf";
    tinygltf::Model model = SceneToGltf(s.doc, {});
    WriteGltf(model, path, GltfForm::SideCar);
    EXPECT_EQ(filesIn(folder), (QStringList{"my scene%.bin", "my scene%.gltf"}));
    EXPECT_TRUE(testsupport::readAll(path).contains("\"uri\":\"my%20scene%25.bin\""));
    tinygltf::TinyGLTF loader;
    tinygltf::Model back;
    std::string err, warn;
    // Reading from disk makes the loader decode the URI and find the .bin beside the .gltf, so a
    // wrongly escaped name would fail here.
    ASSERT_TRUE(loader.LoadASCIIFromFile(&back, &err, &warn, QFile::encodeName(path).toStdString())) << err;
    // Compared with a fresh conversion of the scene rather than with the model that was handed to
    // the writer.
    EXPECT_EQ(back.buffers.at(0).data, SceneToGltf(s.doc, {}).buffers.at(0).data);
    EXPECT_EQ(back.nodes.size(), 51u);

    // The one-file forms are the bytes tinygltf makes of the model.
    for (GltfForm form : {GltfForm::Embedded, GltfForm::Binary}) {
        // Two names, so neither form overwrites the other's result.
        const QString one = folder + (form == GltfForm::Binary ? "/one.glb" : "/one.gltf");
        WriteGltf(model, one, form);
        EXPECT_EQ(testsupport::readAll(one), QByteArray::fromStdString(GltfBytes(model, form)));
    }
    // An empty scene has no buffer, so no side-car.
    ScopedDoc empty;
    empty.doc.DeleteContents();
    tinygltf::Model none = SceneToGltf(empty.doc, {});
    WriteGltf(none, folder + "/empty.gltf", GltfForm::SideCar);
    EXPECT_FALSE(QFile::exists(folder + "/empty.bin"));
    EXPECT_TRUE(QFile::exists(folder + "/empty.gltf"));
}

// A failure at any step leaves both old files as they were, and nothing else.
TEST(GltfWrite, AFailedSideCarLeavesBothOldFiles) {
    ScopedDoc s;
    tinygltf::Model model = SceneToGltf(s.doc, {});
    struct Case {
        const char* name;
        const char* failing;   // the final file whose call fails
        const char* call;
        bool oldFiles;
    } cases[] = {
        {"the .bin's write", ".bin", "write", true},
        {"the .gltf's write", ".gltf", "write", true},
        {"the .bin's sync", ".bin", "sync", true},
        {"the .gltf's rename, after the .bin's", ".gltf", "rename", true},
        {"the .gltf's rename, with no old files", ".gltf", "rename", false},
        {"the .gltf's rename, the first second name taken", ".gltf", "rename", true},
    };
    // The name the old .bin is tried under first: the process number and a count from 0, so for
    // process 1234 it is scene.bin.previous-1234-0. The test must build the same text as the
    // writer for the clash to happen.
    const QString takenName = QString(".bin.previous-%1-0").arg(::getpid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = freshFolder("gltf-side-car-fails");
        const QString path = folder + "/scene.gltf";
        if (c.oldFiles) {
            testsupport::writeTempFile("gltf-side-car-fails/scene.gltf", "old json");
            testsupport::writeTempFile("gltf-side-car-fails/scene.bin", "old bin");
        }
        // Someone else's file under the name the old .bin would be kept as
        // first: it stays, and the old .bin is kept under the next name.
        const bool nameTaken = std::string(c.name).ends_with("taken");
        // Chosen by the case's name ending in "taken", so rewording that name turns this step off.
        if (nameTaken) testsupport::writeTempFile("gltf-side-car-fails/scene" + takenName, "not ours");
        // Each temporary file is named after its final one; the failing
        // call fails for that file's temporary only.
        fw::SaveCalls calls = fw::SaveCalls::system();
        // A second, untouched set of calls: the replacements below copy it and hand on whatever
        // they do not fail.
        const fw::SaveCalls system = fw::SaveCalls::system();
        const std::string failing = c.failing, call = c.call;
        // Finds a descriptor's path through Linux's /proc/self/fd. It searches within the path and
        // does not compare its end, because a temporary's name may go on after the final one.
        // readlink adds no terminating zero, so the buffer starts zeroed and its last byte is kept
        // back.
        auto isFailing = [failing](int fd) {
            char link[64], name[4096] = {};
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            const ssize_t n = ::readlink(link, name, sizeof name - 1);
            return n > 0 && std::string(name).find("/scene" + failing) != std::string::npos;
        };
        // The .bin's device takes one byte, the .gltf's none.
        auto taken = std::make_shared<std::size_t>(0);
        // The count is held through a shared pointer because the replacement is copied into the
        // set of calls, and all copies must add to one total. The limit is also the byte the
        // message must name: 1 for the .bin, 0 for the .gltf.
        const std::size_t limit = failing == ".bin" ? 1 : 0;
        if (call == "write")
            calls.write = [=](int fd, const void* d, std::size_t n) -> ssize_t {
                if (!isFailing(fd)) return system.write(fd, d, n);
                // The comma sets errno first and then returns -1, as the system call reports a
                // failure.
                if (*taken >= limit) return errno = ENOSPC, -1;
                // A short write: the first call takes one byte and succeeds, so the writer has to
                // come back with the rest and meets the error on that second call. With a limit of
                // 0 this line is never reached.
                const ssize_t done = system.write(fd, d, limit - *taken);
                if (done > 0) *taken += static_cast<std::size_t>(done);
                return done;
            };
        if (call == "sync")
            calls.sync = [=](int fd) {
                if (isFailing(fd)) return errno = EIO, -1;
                return system.sync(fd);
            };
        if (call == "rename")
            calls.rename = [=](const char* from, const char* to) {
                // Matched by the destination's exact end, so renaming the .bin, setting the old
                // one aside and putting it back still go through. Only the step that would finish
                // the .gltf fails, when the new .bin may already be in place and has to be undone.
                if (std::string(to).ends_with("/scene" + failing)) return errno = EXDEV, -1;
                return system.rename(from, to);
            };
        try {
            WriteGltf(model, path, GltfForm::SideCar, calls);
            ADD_FAILURE() << "saved";
        } catch (const GltfWriteError& e) {
            const std::string message = e.what();
            // The message names both files even when one call failed, because the pair is saved or
            // kept as a whole.
            EXPECT_TRUE(message.starts_with("The files \"" + path.toStdString() + "\" and \"" + folder.toStdString() +
                                            "/scene.bin\" could not be saved: "))
                << message;
            EXPECT_TRUE(message.ends_with(". The files on disk were left as they were.")) << message;
            // A byte is named for a failed write only; a sync or a rename has no position. The
            // .bin's write gives the system's text and " at byte 1.".
            const std::string reason = call == "write" ? std::string(std::strerror(ENOSPC)) + " at byte " +
                                                             std::to_string(limit) + "."
                                       : std::string(std::strerror(call == "sync" ? EIO : EXDEV)) + ".";
            EXPECT_NE(message.find(": " + reason + " The files"), std::string::npos) << message;
        }
        // The other file must have survived with its content. It is then removed so that the
        // listing below can expect the same two names in every case with old files.
        if (nameTaken) {
            EXPECT_EQ(testsupport::readAll(folder + "/scene" + takenName), "not ours");
            QFile::remove(folder + "/scene" + takenName);
        }
        if (c.oldFiles) {
            EXPECT_EQ(filesIn(folder), (QStringList{"scene.bin", "scene.gltf"}));
            EXPECT_EQ(testsupport::readAll(path), "old json");
            EXPECT_EQ(testsupport::readAll(folder + "/scene.bin"), "old bin");
        } else {
            // With no old files to restore, undoing means deleting: the new .bin that was already
            // renamed into place must be gone too.
            EXPECT_EQ(filesIn(folder), QStringList{});
        }
    }
}

// The one-file forms: a write or a rename the system refuses keeps the old
// file, says why and, for a write, at which byte.
TEST(GltfWrite, AFailedOneFileFormLeavesTheOldFile) {
    ScopedDoc s;
    tinygltf::Model model = SceneToGltf(s.doc, {});
    std::size_t taken = 0;   // what the full disk takes
    const fw::SaveCalls system = fw::SaveCalls::system();
    fw::SaveCalls fullDisk = system, noRename = system;
    std::size_t written = 0;
    // Takes bytes up to the limit in force, across however many calls the writer makes, and
    // refuses the rest. With a limit of 1000 and 990 already written, a call with 50 bytes writes
    // 10, and the next one fails. Both counters are captured by reference, so the loop can set
    // them anew for each case.
    fullDisk.write = [&](int fd, const void* d, std::size_t n) -> ssize_t {
        if (written >= taken) return errno = ENOSPC, -1;
        const ssize_t done = system.write(fd, d, std::min(n, taken - written));
        if (done > 0) written += static_cast<std::size_t>(done);
        return done;
    };
    // Everything is written normally and only the last step fails, so a complete temporary file
    // has to be cleaned away.
    noRename.rename = [](const char*, const char*) { return errno = EXDEV, -1; };
    const struct {
        const char* name;
        const fw::SaveCalls& calls;
        std::size_t taken;
        std::string reason;
    } cases[] = {
        {"a full disk", fullDisk, 1000, std::string(std::strerror(ENOSPC)) + " at byte 1000"},
        {"a disk that takes one byte", fullDisk, 1, std::string(std::strerror(ENOSPC)) + " at byte 1"},
        {"a disk that takes nothing", fullDisk, 0, std::string(std::strerror(ENOSPC)) + " at byte 0"},
        {"a refused rename", noRename, 0, std::strerror(EXDEV)},
    };
    // The form is passed in, so the embedded form can be written under a .glb name as well:
    // WriteGltf goes by the argument and not by the ending.
    for (GltfForm form : {GltfForm::Embedded, GltfForm::Binary}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Reset for each run; otherwise the bytes of the case before would count against this
            // one's limit.
            written = 0;
            taken = c.taken;
            const QString folder = freshFolder("gltf-one-file-fails");
            const QString path = folder + "/scene.glb";
            testsupport::writeTempFile("gltf-one-file-fails/scene.glb", "old");
            try {
                WriteGltf(model, path, form, c.calls);
                ADD_FAILURE() << "saved";
            } catch (const GltfWriteError& e) {
                EXPECT_EQ(e.what(), "The file \"" + path.toStdString() + "\" could not be saved: " + c.reason +
                                        ". The file on disk was left as it was.");
            }
            EXPECT_EQ(testsupport::readAll(path), "old");
            // The temporary file must be gone as well, not only the old content kept.
            EXPECT_EQ(filesIn(folder), QStringList{"scene.glb"});
        }
    }
}

// The byte named is where the file stopped, counting the one-byte padding
// that the binary form writes after a JSON chunk three bytes past a multiple
// of four.
TEST(GltfWrite, NamesTheByteWhereTheBinaryFormStopped) {
    ScopedDoc s;
    tinygltf::Model model;
    std::string bytes;
    // Searches for a scene whose JSON chunk needs exactly one byte of padding. Dividing by 7 gives
    // the camera's x translation varying digits, which changes the length of the JSON text from
    // one step to the next.
    for (int x = 1; x < 100; ++x) {
        s.doc.ChangeCamera([&](Camera& c) { c.transX = static_cast<float>(x) / 7; });
        model = SceneToGltf(s.doc, {});
        bytes = GltfBytes(model, GltfForm::Binary);
        std::uint32_t chunk = 0;
        // A .glb starts with a 12-byte header, then the JSON chunk's length (4 bytes) and type (4
        // bytes), so the text starts at byte 20.
        std::memcpy(&chunk, bytes.data() + 12, 4);
        // The JSON chunk is padded with spaces to a multiple of four. A space in its last place
        // and none before it means one byte of padding.
        if (bytes[20 + chunk - 1] == ' ' && bytes[20 + chunk - 2] != ' ') break;
    }
    const std::size_t taken = bytes.size() - 8;   // inside the binary chunk, after the padding
    const fw::SaveCalls system = fw::SaveCalls::system();
    fw::SaveCalls fillsUp = system;
    std::size_t written = 0;
    // The same filling disk as in the test above, with one fixed limit.
    fillsUp.write = [&](int fd, const void* d, std::size_t n) -> ssize_t {
        if (written >= taken) return errno = ENOSPC, -1;
        const ssize_t done = system.write(fd, d, std::min(n, taken - written));
        if (done > 0) written += static_cast<std::size_t>(done);
        return done;
    };
    const QString path = freshFolder("gltf-padding") + "/scene.glb";
    try {
        WriteGltf(model, path, GltfForm::Binary, fillsUp);
        ADD_FAILURE() << "saved";
    } catch (const GltfWriteError& e) {
        // A count that missed the padding would name the byte before. The full stop in the
        // searched text keeps a longer number from matching.
        EXPECT_NE(std::string(e.what()).find(" at byte " + std::to_string(taken) + "."), std::string::npos)
            << e.what();
    }
}

// tinygltf writes the side-car form into a private folder first: when none
// can be made there, the export says so and writes nothing.
TEST(GltfWrite, SideCarNeedsAPrivateFolderForTheLibrary) {
    ScopedDoc s;
    tinygltf::Model model = SceneToGltf(s.doc, {});
    const QString folder = freshFolder("gltf-no-staging");
    const QByteArray saved = qgetenv("TMPDIR");
    // A file where the folder for temporary files should be.
    const QString notAFolder = testsupport::writeTempFile("gltf-not-a-folder", "a file");
    // The variable holds for the whole process, so it is set after the test's own folder and file
    // are made and put back below, before later tests need temporary folders.
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    try {
        WriteGltf(model, folder + "/scene.gltf", GltfForm::SideCar);
        ADD_FAILURE() << "saved";
    } catch (const GltfWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(": a private folder for the glTF library could not be made: "),
                  std::string::npos)
            << e.what();
    }
    qputenv("TMPDIR", saved);
    EXPECT_EQ(filesIn(folder), QStringList{});
}

// tinygltf says nothing when its own writes fail: a copy it left empty or
// cut short (a limit on file size here, a full disk for a user) is found
// out, and nothing is written.
TEST(GltfWrite, ACopyTheLibraryLeftEmptyOrCutShortIsRefused) {
    ScopedDoc s;
    tinygltf::Model model = SceneToGltf(s.doc, {});
    // A limit of 0 leaves the library's copy empty and 100 cuts it within its first bytes, so both
    // a missing and a partial content must be noticed.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{100}}) {
        SCOPED_TRACE(limit);
        const QString folder = freshFolder("gltf-staging-cut");
        try {
            // Declared inside the try block so that it ends with it: when the exception is thrown
            // the object is destroyed before the handler runs, and the checks that follow are not
            // under the limit.
            const testsupport::FileSizeLimit small(limit);
            WriteGltf(model, folder + "/scene.gltf", GltfForm::SideCar);
            ADD_FAILURE() << "saved";
        } catch (const GltfWriteError& e) {
            // Checked in two pieces because the path between them is that of the private folder,
            // whose name the test does not know.
            EXPECT_NE(std::string(e.what()).find("could not be saved: the copy that the glTF library wrote in \""),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("\" is not whole (is that disk full?). The files on disk were left "
                                                 "as they were."),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(filesIn(folder), QStringList{});
    }
}

TEST(GltfWrite, NamesWhatStandsInTheWay) {
    ScopedDoc s;
    tinygltf::Model model = SceneToGltf(s.doc, {});
    const QString folder = freshFolder("gltf-in-the-way");
    // A folder stands where the side-car would go, while the .gltf's own name is free: both names
    // have to be looked at before either file is written.
    QDir().mkpath(folder + "/taken.bin");
    struct Case {
        QString path;
        GltfForm form;
        std::string message;
    } cases[] = {
        {folder + "/gone/scene.glb", GltfForm::Binary,
         "The file \"" + folder.toStdString() + "/gone/scene.glb\" could not be saved: the folder \"" +
             folder.toStdString() + "/gone\" does not exist. The file on disk was left as it was."},
        {folder + "/taken.gltf", GltfForm::SideCar,
         "The files \"" + folder.toStdString() + "/taken.gltf\" and \"" + folder.toStdString() +
             "/taken.bin\" could not be saved: it is a folder, not a file. The files on disk were left as they were."},
    };
    // The whole message is compared, including which of the two wordings is used: one file for the
    // binary form, the pair for the side-car.
    for (const Case& c : cases) {
        try {
            WriteGltf(model, c.path, c.form);
            ADD_FAILURE() << "saved";
        } catch (const GltfWriteError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // The folder taken.bin is still there but does not count, as only files are listed. No
    // taken.gltf may have been left beside it.
    EXPECT_EQ(filesIn(folder), QStringList{});

    // A folder that takes no new file, as a user meets it (root's override
    // dropped): the system's reason, before anything is written.
    const QString readOnly = freshFolder("gltf-read-only");
    // Reading and entering stay allowed, so the folder can be found and listed; only making a new
    // file in it is refused.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    for (GltfForm form : {GltfForm::Binary, GltfForm::Embedded}) {
        // Root is not bound by the permission bits, so without this the write would succeed where
        // the tests run as root. It lasts for one pass of the loop.
        const testsupport::WithoutPermissionOverride asAUser;
        try {
            WriteGltf(model, readOnly + "/scene.glb", form);
            ADD_FAILURE() << "saved";
        } catch (const GltfWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "The file \"" + readOnly.toStdString() +
                                                 "/scene.glb\" could not be saved: Permission denied. The file on "
                                                 "disk was left as it was.");
        }
    }
    // Writing is allowed again so that the folder can be emptied or removed afterwards.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(filesIn(readOnly), QStringList{});
}

}  // namespace
