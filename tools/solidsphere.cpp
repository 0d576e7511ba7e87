#include "solidsphere.h"

#include <array>
#include <cmath>

namespace solidsphere {

namespace {

constexpr int kSlices = 12;
constexpr int kStacks = 12;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 1.0;

// GLU keeps each angle as a float and its sine and cosine, worked out in
// double precision, as floats; a vertex is the float product of two of them
// and, for radius 1, its normal the very same product.
GLfloat sinOf(double angle) { return static_cast<GLfloat>(std::sin(static_cast<double>(static_cast<GLfloat>(angle)))); }
GLfloat cosOf(double angle) { return static_cast<GLfloat>(std::cos(static_cast<double>(static_cast<GLfloat>(angle)))); }

Mesh makeSphere() {
    Mesh mesh;
    auto vertex = [&mesh](GLfloat x, GLfloat y, GLfloat z, GLfloat nx, GLfloat ny, GLfloat nz) {
        mesh.positions.insert(mesh.positions.end(), {x, y, z});
        mesh.normals.insert(mesh.normals.end(), {nx, ny, nz});
    };
    // The poles sit at +-radius; their normals are those of slice 0 at the
    // stack angles 0 and pi, whose float sine is not quite 0 at pi.
    const auto poleNormal = [](double down) {
        return std::array<GLfloat, 3>{sinOf(0.0) * sinOf(down), cosOf(0.0) * sinOf(down), cosOf(down)};
    };
    const auto northNormal = poleNormal(0.0), southNormal = poleNormal(kPi);
    vertex(0.0f, 0.0f, static_cast<GLfloat>(kRadius), northNormal[0], northNormal[1], northNormal[2]);
    for (int j = 1; j < kStacks; ++j) {
        const double down = kPi * j / kStacks;
        const GLfloat s = static_cast<GLfloat>(kRadius * sinOf(down)), c = static_cast<GLfloat>(kRadius * cosOf(down));
        const GLfloat ns = sinOf(down), nc = cosOf(down);
        for (int i = 0; i < kSlices; ++i) {
            const double around = 2 * kPi * i / kSlices;
            vertex(s * sinOf(around), s * cosOf(around), c, sinOf(around) * ns, cosOf(around) * ns, nc);
        }
    }
    vertex(0.0f, 0.0f, static_cast<GLfloat>(-kRadius), southNormal[0], southNormal[1], southNormal[2]);

    const auto north = std::uint16_t{0};
    const auto south = static_cast<std::uint16_t>(1 + (kStacks - 1) * kSlices);
    // Slice i of ring j (1 to kStacks - 1); slice kSlices is slice 0 again.
    auto ring = [](int j, int i) { return static_cast<std::uint16_t>(1 + (j - 1) * kSlices + i % kSlices); };
    auto triangle = [&mesh](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
    };
    // The fan round the north pole runs from slice 12 down to 0, the one
    // round the south pole from 0 up to 12.
    for (int i = kSlices; i > 0; --i) triangle(north, ring(1, i), ring(1, i - 1));
    for (int i = 0; i < kSlices; ++i) triangle(south, ring(kStacks - 1, i), ring(kStacks - 1, i + 1));
    // Each band's quad strip takes the lower ring's vertex, then the upper's,
    // slice by slice; each quad is split along its diagonal from its first
    // vertex.
    for (int j = 1; j < kStacks - 1; ++j) {
        for (int i = 0; i < kSlices; ++i) {
            const auto a = ring(j + 1, i), b = ring(j, i), c = ring(j, i + 1), d = ring(j + 1, i + 1);
            triangle(a, b, c);
            triangle(a, c, d);
        }
    }
    return mesh;
}

}  // namespace

const Mesh& UnitSphere() {
    static const Mesh mesh = makeSphere();
    return mesh;
}

}  // namespace solidsphere
