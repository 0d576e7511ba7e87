// How a frame draws its spheres, on both paths (each sphere from the display
// list, all in one instanced draw): each selection square just before its
// own sphere, as drawing the spheres one by one in list order gives, and in
// a scene where drawing it after its sphere gives other pixels; no squares
// given draws none. (A cancelled frame: quickframe_test.)
// How a frame is split into runs for several contexts: contiguous, in list
// order, of about equal work once the spheres out of view are left out.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "render/frustum.h"
#include "render/glscene.h"
#include "render/instancedspheres.h"
#include "render/offscreenrender.h"
#include "render/pointspheres.h"
#include "render/projectioncapture.h"
#include "render/scenedrawing.h"
#include "render/spheremesh.h"
#include "scene/veltranedoc.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;

struct ScopedDoc {
    CVeltraneDoc doc;
    ~ScopedDoc() { doc.DeleteContents(); }
};

// Spheres inside one another at the origin, the inner ones selected: their
// squares meet the outer spheres' lines at equal depths, where the order of
// drawing decides the pixel.
void makeNested(CVeltraneDoc& doc) {
    doc.SetDefaults();
    const double radii[] = {1.2, 1.0, 0.7, 1.5, 0.4};
    for (double r : radii) doc.AddSphere(0.0, 0.0, 0.0, r / 1.5, 0.3, 1.0 - r / 2, r);
    auto it = doc.m_sphereList.begin();
    doc.SetSelected(*(it + 1), 1);
    doc.SetSelected(*(it + 4), 1);
}

class SceneDrawing : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
        glscene::InitState();
        glscene::SetProjection(kWidth, kHeight);
        instanced = InstancedSpheres::create(1);   // this small scene drawn instanced too
        ASSERT_NE(instanced, nullptr) << "Mesa offers OpenGL 3.3";
        makeNested(s.doc);
        scene = SceneSnapshot::of(s.doc);
        squares = SelectionSquaresOf(s.doc);
    }
    void TearDown() override { instanced->release(); }
    bool viaInstanced() const { return GetParam(); }

    /// A frame of the scene through DrawFrame, on the path of the case.
    std::vector<std::uint8_t> frame(const std::vector<SelectionSquare>* withSquares, const std::atomic<bool>* cancel,
                                    bool* whole = nullptr) {
        scenedrawing::FrameInput input;
        input.scene = scene.get();
        input.squares = withSquares;
        input.camera = camera;
        input.run = {0, scene->count()};
        input.instanced = viaInstanced() ? instanced.get() : nullptr;
        input.cancel = cancel;
        const bool drawn = scenedrawing::DrawFrame(input, nullptr);
        if (whole) *whole = drawn;
        return gl.readPixels();
    }

    /// The scene drawn by hand, in list order, each square just before or
    /// just after its own sphere: the sphere's edges (which SphereMesh checks
    /// against GLU's own) as lines of its colour, scaled to its radius,
    /// through neither the display list nor the frame's drawing.
    std::vector<std::uint8_t> drawnByHand(bool squareFirst) {
        glscene::ClearFrame();
        glPushMatrix();
        glscene::ApplyCamera(camera);
        const std::vector<GLfloat>& edges = spheremesh::UnitSphereEdges();
        auto square = squares.begin();
        for (std::size_t i = 0; i < scene->count(); ++i) {
            const SelectionSquare* mark = square != squares.end() && square->index == i ? &*square++ : nullptr;
            const auto drawSquare = [mark] {
                if (!mark) return;
                glColor3d(1.0, 1.0, 0.0);
                glRectd(mark->left, mark->bottom, mark->right, mark->top);
            };
            const float* v = scene->sphere(i);
            if (squareFirst) drawSquare();
            glPushMatrix();
            glTranslatef(v[0], v[1], v[2]);
            glColor3f(v[4], v[5], v[6]);
            if (v[3] >= 0.0f) {   // GLU draws no sphere of a negative radius
                glScaled(v[3], v[3], v[3]);
                glBegin(GL_LINES);
                for (std::size_t k = 0; k < edges.size(); k += 3) glVertex3f(edges[k], edges[k + 1], edges[k + 2]);
                glEnd();
            }
            glPopMatrix();
            if (!squareFirst) drawSquare();
        }
        glPopMatrix();
        glFlush();
        return gl.readPixels();
    }

    HeadlessGl gl;
    std::unique_ptr<InstancedSpheres> instanced;
    ScopedDoc s;
    std::shared_ptr<const SceneSnapshot> scene;
    std::vector<SelectionSquare> squares;
    Camera camera{0.0f, 0.0f, -6.0f, 20.0f, 10.0f, 0.0f};
};

// Turned, and face on, where every square and every sphere's middle ring
// lie at one depth.
TEST_P(SceneDrawing, EachSquareComesJustBeforeItsSphere) {
    for (const Camera& turned : {camera, Camera{0.0f, 0.0f, -6.0f, 0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(turned.rotX);
        camera = turned;
        const std::vector<std::uint8_t> drawn = frame(&squares, nullptr);
        // The same spheres one by one, each with its own square, in list order.
        const std::vector<std::uint8_t> oneByOne = drawnByHand(true);
        EXPECT_EQ(drawn, oneByOne);
        std::size_t yellow = 0;
        for (std::size_t p = 0; p < drawn.size(); p += 4)
            yellow += drawn[p] > 200 && drawn[p + 1] > 200 && drawn[p + 2] < 60;
        EXPECT_GT(yellow, 40u) << "both squares show";
    }
}

TEST_P(SceneDrawing, NoSquaresGivenDrawsNone) {
    const std::vector<SelectionSquare> none;
    EXPECT_EQ(frame(nullptr, nullptr), frame(&none, nullptr));
    EXPECT_NE(frame(nullptr, nullptr), frame(&squares, nullptr)) << "the squares show when given";
}

// What a frame shows under its squares, which the view puts back when the
// pick is cleared: in every box of every square, the pixels of the same
// frame drawn without any square (culled to the box, the rest of the list
// drawn again), and the boxes hold every pixel the squares change. Turned,
// face on, with a square across the picture's edge, with the squares behind
// the eye (no box), and cut by the near plane (the whole picture); exact and
// quick.
TEST_P(SceneDrawing, ThePixelsUnderEachSquareAreThoseOfTheFrameWithoutSquares) {
    enum class Boxes { None, Edges, Whole };   // what the boxes of a case cover
    const struct {
        const char* what;
        Camera camera;
        Boxes boxes;
    } cases[] = {
        {"turned", camera, Boxes::Edges},
        {"face on", {0.0f, 0.0f, -6.0f, 0.0f, 0.0f, 0.0f}, Boxes::Edges},
        {"across the right edge", {3.9f, 0.0f, -6.0f, 0.0f, 30.0f, 0.0f}, Boxes::Edges},
        {"behind the eye", {0.0f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f}, Boxes::None},
        {"cut by the near plane", {0.0f, 0.3f, -0.3f, 80.0f, 0.0f, 0.0f}, Boxes::Whole},
    };
    for (const auto& c : cases)
        for (const bool quick : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quick ? ", quick" : ", exact"));
            scenedrawing::FrameInput input;
            input.scene = scene.get();
            input.camera = c.camera;
            input.run = {0, scene->count()};
            input.instanced = viaInstanced() ? instanced.get() : nullptr;
            input.quick = quick;
            scenedrawing::DrawFrame(input, nullptr);
            const std::vector<std::uint8_t> bare = gl.readPixels();   // rows from the top
            input.squares = &squares;
            Projection drawnWith;
            scenedrawing::DrawFrame(input, &drawnWith);
            const std::vector<std::uint8_t> marked = gl.readPixels();
            std::vector<SquarePatch> under;
            ASSERT_TRUE(scenedrawing::DrawUnderSquares(input, drawnWith, &under));
            ASSERT_EQ(under.size(), squares.size());
            std::vector<bool> inBox(static_cast<std::size_t>(kWidth) * kHeight, false);
            std::size_t compared = 0;
            for (std::size_t k = 0; k < under.size(); ++k) {
                const SquarePatch& patch = under[k];
                EXPECT_EQ(patch.square, squares[k]);
                std::size_t at = 0;
                for (const PixelBox& box : patch.boxes) {
                    ASSERT_FALSE(box.isEmpty());
                    ASSERT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= kWidth && box.y + box.height <= kHeight);
                    for (int y = box.y; y < box.y + box.height; ++y)
                        for (int x = box.x; x < box.x + box.width; ++x, at += 4) {
                            const std::size_t p = (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4;
                            ASSERT_LE(at + 4, patch.rgba.size());
                            for (int b = 0; b < 3; ++b)
                                ASSERT_EQ(patch.rgba[at + b], bare[p + b]) << "at " << x << "," << y << " of square " << k;
                            inBox[p / 4] = true;
                            ++compared;
                        }
                }
                EXPECT_EQ(at, patch.rgba.size());
            }
            std::size_t changed = 0;
            for (std::size_t p = 0; p < marked.size(); p += 4) {
                if (marked[p] == bare[p] && marked[p + 1] == bare[p + 1] && marked[p + 2] == bare[p + 2]) continue;
                ++changed;
                EXPECT_TRUE(inBox[p / 4]) << "a square changed pixel " << (p / 4) % kWidth << "," << (p / 4) / kWidth
                                          << " outside its boxes";
            }
            EXPECT_EQ(changed > 0, c.boxes != Boxes::None) << "the squares show";
            // None where no square shows; about the squares' edges, far less
            // than the picture; or all of it, once for each square.
            const std::size_t expected[] = {0, inBox.size() * squares.size()};
            if (c.boxes == Boxes::Edges) {
                EXPECT_LT(compared, inBox.size() / 2);
            } else {
                EXPECT_EQ(compared, expected[c.boxes == Boxes::Whole ? 1 : 0]);
            }
        }
}

// Selected spheres face on in the plane of their squares, each square meeting
// its own sphere's middle ring at equal depths where the two touch: with the
// depth test's "less", the first drawn keeps those pixels, so the order of a
// square and its sphere shows.
class SquareOrder : public SceneDrawing {
protected:
    void SetUp() override {
        SceneDrawing::SetUp();
        s.doc.DeleteContents();
        // Radii and centres of every fraction of a pixel, none on a pixel's edge.
        const double placed[][3] = {{-1.9, 1.1, 0.83}, {0.07, 1.23, 0.61}, {1.95, 0.97, 0.74}, {-2.03, -1.01, 0.69},
                                    {0.11, -0.93, 0.97}, {2.01, -1.13, 0.57}, {-0.93, 0.09, 0.41}, {1.02, 0.13, 0.46}};
        for (const auto& p : placed) s.doc.AddSphere(p[0], p[1], 0.0, 0.0, 0.4, 1.0, p[2]);
        for (const CSphere* sphere : s.doc.m_sphereList) s.doc.SetSelected(sphere, 1);
        scene = SceneSnapshot::of(s.doc);
        squares = SelectionSquaresOf(s.doc);
        camera = Camera{0.0f, 0.0f, -7.0f, 0.0f, 0.0f, 0.0f};
    }
};

TEST_P(SquareOrder, EachSquareIsDrawnBeforeItsSphereWhereTheOrderShows) {
    ASSERT_EQ(squares.size(), scene->count());
    const std::vector<std::uint8_t> before = drawnByHand(true), after = drawnByHand(false);
    std::size_t differ = 0;
    for (std::size_t p = 0; p < before.size(); p += 4) differ += before[p] != after[p] || before[p + 2] != after[p + 2];
    ASSERT_GT(differ, 0u) << "the scene tells a square drawn before its sphere from one drawn after";
    const std::vector<std::uint8_t> drawn = frame(&squares, nullptr);
    EXPECT_TRUE(drawn == before) << "the squares come before their spheres";
    EXPECT_FALSE(drawn == after);
}

INSTANTIATE_TEST_SUITE_P(Paths, SquareOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "instanced" : "list"; });

INSTANTIATE_TEST_SUITE_P(Paths, SceneDrawing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "instanced" : "list"; });


// Layers of spheres one behind the other, front first, as a grid scene is
// listed; close up, the view takes in few of the front layers' spheres and
// many of the back ones'.
SceneSnapshot layeredScene(int layers, int rows, int columns) {
    SceneSnapshot scene;
    for (int l = 0; l < layers; ++l)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const float x = -6.0f + 12.0f * c / (columns - 1), y = -4.5f + 9.0f * r / (rows - 1);
                const float z = 3.0f - 6.0f * l / (layers - 1);
                scene.values.insert(scene.values.end(), {x, y, z, 0.02f, 1.0f, 0.5f, 0.0f});
            }
    return scene;
}

// The spheres of each run that the frustum keeps.
std::vector<std::size_t> inViewPerRun(const SceneSnapshot& scene, const std::vector<scenedrawing::Run>& runs,
                                      const Camera& camera) {
    glPushMatrix();
    glscene::ApplyCamera(camera);
    const Frustum frustum(CaptureProjection());
    glPopMatrix();
    std::vector<std::size_t> inView;
    for (const scenedrawing::Run& run : runs) {
        std::size_t n = 0;
        for (std::size_t i = run.first; i < run.first + run.count; ++i) n += frustum.mayShow(scene.sphere(i));
        inView.push_back(n);
    }
    return inView;
}

// Whether the runs follow one another from the list's start to its end.
bool coverTheList(const std::vector<scenedrawing::Run>& runs, std::size_t count) {
    std::size_t next = 0;
    for (const scenedrawing::Run& run : runs) {
        if (run.first != next) return false;
        next += run.count;
    }
    return next == count;
}

TEST(SplitIntoRuns, RunsCoverTheListInOrderAndShareTheSpheresInView) {
    HeadlessGl gl;
    std::string error;
    ASSERT_TRUE(gl.create(kWidth, kHeight, &error)) << error;
    glscene::InitState();
    glscene::SetProjection(kWidth, kHeight);
    const Camera closeUp{0.0f, 0.0f, -4.0f, 0.0f, 0.0f, 0.0f};
    // Small enough for one sphere's weight each, and large enough to be
    // weighed from a sample.
    for (const auto& [layers, rows, columns] : {std::array{10, 30, 40}, std::array{40, 75, 100}}) {
        const SceneSnapshot scene = layeredScene(layers, rows, columns);
        SCOPED_TRACE(scene.count());
        for (std::size_t runs : {2u, 5u, 15u}) {
            SCOPED_TRACE(runs);
            const auto parts = scenedrawing::SplitIntoRuns(scene, closeUp, false, runs);
            ASSERT_EQ(parts.size(), runs);
            ASSERT_TRUE(coverTheList(parts, scene.count()));
            const std::vector<std::size_t> inView = inViewPerRun(scene, parts, closeUp);
            double total = 0;
            for (std::size_t n : inView) total += static_cast<double>(n);
            for (std::size_t n : inView) EXPECT_NEAR(static_cast<double>(n), total / runs, 0.05 * total / runs);
            // Runs of equal length would not share them so.
            std::vector<scenedrawing::Run> even;
            for (std::size_t k = 0; k < runs; ++k)
                even.push_back({scene.count() * k / runs, scene.count() * (k + 1) / runs - scene.count() * k / runs});
            const std::vector<std::size_t> evenInView = inViewPerRun(scene, even, closeUp);
            EXPECT_GT(static_cast<double>(evenInView.back()), 1.5 * total / runs);
        }
    }
    // A quick frame's points cost less than wire frames: with points first
    // in the list, the first run takes many more spheres than the last.
    SceneSnapshot mixed = layeredScene(2, 30, 40);
    for (std::size_t i = 0; i < 1200; ++i) mixed.values[i * SceneSnapshot::kFloatsPerSphere + 3] = 0.001f;
    for (std::size_t i = 1200; i < 2400; ++i) mixed.values[i * SceneSnapshot::kFloatsPerSphere + 3] = 0.2f;
    const Camera back{0.0f, 0.0f, -15.0f, 0.0f, 0.0f, 0.0f};
    Projection drawnWith;
    glPushMatrix();
    glscene::ApplyCamera(back);
    drawnWith = CaptureProjection();
    glPopMatrix();
    ASSERT_GT(pointspheres::PointWidth(mixed.sphere(0), drawnWith), 0);
    ASSERT_EQ(pointspheres::PointWidth(mixed.sphere(1200), drawnWith), 0);
    const auto quick = scenedrawing::SplitIntoRuns(mixed, back, true, 4);
    ASSERT_TRUE(coverTheList(quick, mixed.count()));
    EXPECT_GT(quick.front().count, 4 * quick.back().count);
    const auto exact = scenedrawing::SplitIntoRuns(mixed, back, false, 4);
    EXPECT_EQ(exact.front().count, exact.back().count) << "all wire frames in an exact frame";
    // However few the spheres, every one is in some run.
    for (std::size_t count : {0u, 1u, 3u}) {
        SceneSnapshot few;
        few.values.assign(mixed.values.begin(), mixed.values.begin() + count * SceneSnapshot::kFloatsPerSphere);
        EXPECT_TRUE(coverTheList(scenedrawing::SplitIntoRuns(few, back, false, 4), count)) << count;
    }
}

}  // namespace
