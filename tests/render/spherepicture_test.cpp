// The spheres are drawn as the unique edges of GLU's sphere, from one display
// list per GL context scaled to their radius, or all with one instanced draw
// where the context offers it. The picture must stay the one of a fresh
// gluSphere per sphere: the same pixels where it can be, the same within
// rounding elsewhere (an edge drawn once rather than twice can leave out a
// line's end pixel or lose a depth tie); and the hit rectangles must stay
// those of reading the viewport and matrices back for every sphere.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "render/glscene.h"
#include "render/scenedrawing.h"
#include "scene/int32math.h"
#include "render/offscreenrender.h"
#include "render/spheremesh.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kHitHalfSize = 10;
// Rounding may move a line by a pixel here and there: at most one lit pixel
// in a thousand may differ.
constexpr double kRoundingShare = 1e-3;

// A document emptied at the end of the test, as the framework does.
struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// The straightforward way, as a view drew before the sphere list existed:
// every sphere reads the viewport and both matrices back, projects its centre
// and is drawn by gluSphere through a quadric made for it alone.
std::vector<Rect> drawWithGluSphere(const CVeltraneDoc& doc) {
    std::vector<Rect> rects;
    glscene::ClearFrame();
    glPushMatrix();
    glscene::ApplyCamera(doc.GetCamera());
    for (const CSphere* s : doc.m_sphereList) {
        GLint viewport[4];
        GLdouble modelview[16], projection[16];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        double winX = 0.0, winY = 0.0, winZ = 0.0;
        gluProject(s->m_x, s->m_y, s->m_z, modelview, projection, viewport, &winX, &winY, &winZ);
        const std::int32_t x = truncateToInt32(winX);
        const std::int32_t y = truncateToInt32(static_cast<double>(wrapSub(wrapSub(viewport[3], truncateToInt32(winY)), 1)));
        rects.push_back(Rect{wrapSub(x, kHitHalfSize), wrapSub(y, kHitHalfSize), wrapAdd(x, kHitHalfSize),
                             wrapAdd(y, kHitHalfSize)});

        GLUquadric* quadric = gluNewQuadric();
        glPushMatrix();
        if (s->IsSelected() == 1) {
            glColor3d(1.0, 1.0, 0.0);
            glRectd(s->m_x - s->m_radius, s->m_y - s->m_radius, s->m_x + s->m_radius, s->m_y + s->m_radius);
        }
        glTranslated(s->m_x, s->m_y, s->m_z);
        glColor3d(s->m_red, s->m_green, s->m_blue);
        gluSphere(quadric, s->m_radius, spheremesh::kSlices, spheremesh::kStacks);
        glPopMatrix();
        gluDeleteQuadric(quadric);
    }
    glPopMatrix();
    glFlush();
    return rects;
}

// Spheres on a grid in front of the default camera, one radius for all (or
// the radius picked by the index), colours varying.
void addGrid(CVeltraneDoc& doc, int columns, int rows, int layers, const std::function<double(int)>& radius) {
    int i = 0;
    for (int l = 0; l < layers; ++l)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c, ++i)
                doc.AddSphere(-6.0 + 12.0 * c / (columns - 1), 4.5 - 9.0 * r / (rows - 1),
                              2.0 - 4.0 * l / std::max(1, layers - 1), (c % 5) / 4.0,
                              (r % 3) / 2.0, 1.0 - (l % 2) * 0.5, radius(i));
}

// The default scene with every radius replaced.
void newSceneOfRadius(CVeltraneDoc& doc, double radius) {
    doc.OnNewDocument();
    for (std::size_t i = 0; i < doc.m_sphereList.GetCount(); ++i)
        doc.ChangeSphere(i, [radius](SphereValues& v) { v.radius = radius; });
}

struct PictureCase {
    const char* name;
    void (*make)(CVeltraneDoc&);
    bool exact;   // the display list gives the very same pixels
};

const PictureCase kCases[] = {
    {"new document", [](CVeltraneDoc& d) { d.OnNewDocument(); }, true},
    {"new document, camera turned, one sphere selected",
     [](CVeltraneDoc& d) {
         d.OnNewDocument();
         d.ChangeCamera([&](Camera& c) { c.rotX = 30.0f, c.rotY = -40.0f, c.rotZ = 10.0f, c.transZ = -12.0f; });
         for (const CSphere* s : d.m_sphereList)
             if (s->m_x == 0.0) d.SetSelected(s, 1);
     },
     false},
    {"crowd of radius 1",
     [](CVeltraneDoc& d) {
         d.SetDefaults();
         addGrid(d, 20, 15, 4, [](int) { return 1.0; });
     },
     false},
    {"no radius, negative radius, one ordinary sphere",
     [](CVeltraneDoc& d) {
         newSceneOfRadius(d, 0.0);
         d.ChangeSphere(0, [](SphereValues& v) { v.radius = -2.0; });   // which gluSphere refuses to draw
         // Something both ways must draw, so that two empty pictures cannot pass.
         d.AddSphere(0.0, 3.0, 0.0, 0.0, 1.0, 0.0, 1.0);
     },
     false},   // one end pixel of the ordinary sphere's edges may differ
    {"a negative radius in sight",
     [](CVeltraneDoc& d) {
         newSceneOfRadius(d, 1.0);
         for (const CSphere* s : d.m_sphereList)   // nothing drawn: the spheres beside it show
             if (s->m_x == 0.0) d.ChangeSphere(s->Index(), [](SphereValues& v) { v.radius = -2.0; });
     },
     true},
    {"row of radius 0.4", [](CVeltraneDoc& d) { newSceneOfRadius(d, 0.4); }, false},
    {"row of radius 2.5", [](CVeltraneDoc& d) { newSceneOfRadius(d, 2.5); }, false},
    {"grid of mixed radii",
     [](CVeltraneDoc& d) {
         d.SetDefaults();
         d.ChangeCamera([&](Camera& c) { c.rotY = 25.0f; });
         const double radii[] = {0.05, 0.3, 1.0, 1.7, 4.0};
         addGrid(d, 12, 9, 3, [&radii](int i) { return radii[i % 5]; });
     },
     false},
    {"a sphere around the eye",
     [](CVeltraneDoc& d) {
         newSceneOfRadius(d, 1.0);
         d.ChangeSphere(0, [](SphereValues& v) { v.x = 0.0, v.radius = 1000.0; });
     },
     false},
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

using Path = OffscreenRenderer::SpherePath;
using PathCase = std::tuple<PictureCase, Path>;

class SpherePicture : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(renderer.create(kWidth, kHeight, &error, path())) << error;
        // Mesa's contexts offer OpenGL 3.3.
        ASSERT_EQ(renderer.instanced(), path() == Path::Instanced);
    }
    const PictureCase& picture() const { return std::get<0>(GetParam()); }
    Path path() const { return std::get<1>(GetParam()); }
    OffscreenRenderer renderer;
};

TEST_P(SpherePicture, IsGluSpheresPictureWithTheSameHitRectangles) {
    ScopedDoc s;
    picture().make(s.doc);
    renderer.drawFrame(s.doc);
    EXPECT_EQ(renderer.instancedDrawBuilt(), path() == Path::Instanced) << "the path asked for drew";
    const std::vector<std::uint8_t> drawn = renderer.pixels();
    const std::vector<Rect> expectedRects = drawWithGluSphere(s.doc);
    const std::vector<std::uint8_t> expected = renderer.pixels();

    std::size_t lit = 0, differing = 0, missing = 0, added = 0;
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        const bool isLit = expected[i] || expected[i + 1] || expected[i + 2];
        const bool drawnLit = drawn[i] || drawn[i + 1] || drawn[i + 2];
        lit += isLit ? 1 : 0;
        const bool differs =
            expected[i] != drawn[i] || expected[i + 1] != drawn[i + 1] || expected[i + 2] != drawn[i + 2];
        differing += differs;
        missing += isLit && !drawnLit;
        added += drawnLit && !isLit;
    }
    std::ostringstream counts;
    counts << "of " << lit << " lit pixels (" << missing << " left out, " << added << " added)";
    if (picture().exact && path() == Path::DisplayList) {
        EXPECT_EQ(differing, 0u) << counts.str();
    } else {
        EXPECT_LE(static_cast<double>(differing), kRoundingShare * static_cast<double>(lit)) << counts.str();
    }
    EXPECT_GT(lit, 0u) << "every scene shows something";

    std::size_t i = 0;
    for (const CSphere* sphere : s.doc.m_sphereList) {
        ASSERT_EQ(sphere->GetRect(), expectedRects[i]) << "sphere " << i;
        ++i;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SpherePicture,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Path::DisplayList, Path::Instanced)),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = std::get<0>(info.param).name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name + (std::get<1>(info.param) == Path::Instanced ? "_instanced" : "_list");
                         });

// An empty scene is black on either path, and even the forced instanced
// path builds no shader for it: a context that never draws a sphere keeps
// the shader's cost.
TEST(SpherePictureOfNoSpheres, IsBlackAndBuildsNoShader) {
    for (const Path path : {Path::DisplayList, Path::Instanced}) {
        SCOPED_TRACE(path == Path::Instanced ? "instanced" : "display list");
        OffscreenRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.create(kWidth, kHeight, &error, path)) << error;
        ScopedDoc s;
        s.doc.SetDefaults();
        renderer.drawFrame(s.doc);
        const std::vector<std::uint8_t> px = renderer.pixels();
        std::size_t lit = 0;
        for (std::size_t i = 0; i < px.size(); i += 4) lit += px[i] || px[i + 1] || px[i + 2];
        EXPECT_EQ(lit, 0u);
        EXPECT_FALSE(renderer.instancedDrawBuilt());
    }
}

// A sphere of no radius or of a negative one adds nothing to the picture:
// exactly the picture of the ordinary spheres alone, which is not empty.
TEST(SpherePictureOfNoRadius, AddsNothingToThePicture) {
    OffscreenRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.create(kWidth, kHeight, &error)) << error;
    // The ordinary spheres, with spheres of the given radius among them (in
    // the middle, before the others, and in front of one of them) or none.
    auto scene = [](CVeltraneDoc& d, const double* radius) {
        d.SetDefaults();
        if (radius) d.AddSphere(0.0, 0.0, 0.0, 1.0, 1.0, 1.0, *radius);
        d.AddSphere(-4.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
        d.AddSphere(4.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0);
        if (radius) d.AddSphere(4.0, 0.0, 2.0, 1.0, 1.0, 1.0, *radius);
    };
    ScopedDoc alone;
    scene(alone.doc, nullptr);
    renderer.drawFrame(alone.doc);
    const std::vector<std::uint8_t> reference = renderer.pixels();
    std::size_t lit = 0;
    for (std::size_t i = 0; i < reference.size(); i += 4) lit += reference[i] || reference[i + 1] || reference[i + 2];
    ASSERT_GT(lit, 0u);

    for (const double radius : {0.0, -2.0, -0.0}) {
        SCOPED_TRACE(radius);
        ScopedDoc with;
        scene(with.doc, &radius);
        renderer.drawFrame(with.doc);
        EXPECT_TRUE(renderer.pixels() == reference);
    }
}

// Display lists belong to a context: each context, a new one made after
// another went away included, draws the same picture, and a single Draw in
// a context that has not painted yet makes the list it needs.
TEST(SphereList, EveryContextDrawsTheSamePicture) {
    ScopedDoc s;
    s.doc.OnNewDocument();
    s.doc.ChangeCamera([&](Camera& c) { c.rotY = 20.0f; });
    auto first = std::make_unique<OffscreenRenderer>();
    std::string error;
    ASSERT_TRUE(first->create(kWidth, kHeight, &error)) << error;
    first->drawFrame(s.doc);
    const std::vector<std::uint8_t> picture = first->pixels();

    OffscreenRenderer second;
    ASSERT_TRUE(second.create(kWidth, kHeight, &error)) << error;
    second.drawFrame(s.doc);
    EXPECT_EQ(second.pixels(), picture) << "a second context";
    first->drawFrame(s.doc);
    EXPECT_EQ(first->pixels(), picture) << "the first context again";

    first.reset();
    OffscreenRenderer third;
    ASSERT_TRUE(third.create(kWidth, kHeight, &error)) << error;
    third.drawFrame(s.doc);
    EXPECT_EQ(third.pixels(), picture) << "a context made after one went away";

    // One sphere drawn on its own in a fresh context, straight in front of the eye.
    OffscreenRenderer fourth;
    ASSERT_TRUE(fourth.create(kWidth, kHeight, &error)) << error;
    glscene::ClearFrame();
    glTranslated(0.0, 0.0, -5.0);
    const float alone[] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    scenedrawing::DrawSphere(alone, nullptr, spheremesh::UnitSphereList());
    glLoadIdentity();
    const std::vector<std::uint8_t> px = fourth.pixels();
    const std::uint8_t* centreRow = &px[(static_cast<std::size_t>(kHeight) / 2 * kWidth) * 4];
    int green = 0;
    for (int x = 0; x < kWidth; ++x) green += centreRow[x * 4 + 1] > 100 ? 1 : 0;
    EXPECT_GT(green, 0) << "the sphere drawn alone shows";
}

}  // namespace
