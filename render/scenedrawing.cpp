#include "scenedrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "frustum.h"
#include "glscene.h"
#include "instancedspheres.h"
#include "pointspheres.h"
#include "projectioncapture.h"
#include "spheremesh.h"

namespace scenedrawing {

namespace {
bool cancelled(const FrameInput& input) { return input.cancel && input.cancel->load(std::memory_order_relaxed); }

void drawSquare(const SelectionSquare& square) {
    // The mark lies in the plane z = 0, drawn before the sphere is placed.
    glColor3d(1.0, 1.0, 0.0);
    glRectd(square.left, square.bottom, square.right, square.top);
}

// The squares of the run, in list order.
std::pair<const SelectionSquare*, const SelectionSquare*> squaresOf(const FrameInput& input) {
    if (!input.squares || input.squares->empty()) return {nullptr, nullptr};
    const auto& all = *input.squares;
    auto from = std::lower_bound(all.begin(), all.end(), input.run.first,
                                 [](const SelectionSquare& s, std::size_t i) { return s.index < i; });
    auto to = std::lower_bound(from, all.end(), input.run.first + input.run.count,
                               [](const SelectionSquare& s, std::size_t i) { return s.index < i; });
    return {all.data() + (from - all.begin()), all.data() + (to - all.begin())};
}

// How far outside a square's edge its line may light a pixel: half a
// line's width and the rasteriser's snapping, with a pixel to spare.
constexpr double kSquareEdgeMarginPixels = 2.0;
// Up to this many squares (a view or four of one document, each with its
// pick), the spheres drawn again under them are those about each square;
// past it, those of the box around them all, which costs fewer looks.
constexpr std::size_t kMostSquaresApart = 4;

// The box around `boxes`, which are not empty; `into` grows to hold them.
PixelBox around(const std::vector<PixelBox>& boxes, PixelBox into) {
    for (const PixelBox& box : boxes) {
        if (into.isEmpty()) {
            into = box;
            continue;
        }
        const int right = std::max(into.x + into.width, box.x + box.width);
        const int top = std::max(into.y + into.height, box.y + box.height);
        into.x = std::min(into.x, box.x);
        into.y = std::min(into.y, box.y);
        into.width = right - into.x;
        into.height = top - into.y;
    }
    return into;
}

// The smallest box of whole pixels within the viewport that holds every
// pixel within the margin of the window points from (x0, y0) to (x1, y1);
// empty where none lies in the viewport.
PixelBox boxAbout(double x0, double y0, double x1, double y1, const Projection& p) {
    const double fromX = p.viewport[0], fromY = p.viewport[1];
    const double toX = fromX + p.viewport[2], toY = fromY + p.viewport[3];
    const double left = std::max(std::floor(std::min(x0, x1) - kSquareEdgeMarginPixels), fromX);
    const double bottom = std::max(std::floor(std::min(y0, y1) - kSquareEdgeMarginPixels), fromY);
    const double right = std::min(std::ceil(std::max(x0, x1) + kSquareEdgeMarginPixels), toX);
    const double top = std::min(std::ceil(std::max(y0, y1) + kSquareEdgeMarginPixels), toY);
    if (!(right > left && top > bottom)) return {};
    return {static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(right - left),
            static_cast<int>(top - bottom)};
}

// The wire-frame spheres of one step, in list order, as the instanced draw
// reads them (seven floats each): read in place while they are neighbours
// in the scene, the usual case, else copied side by side into a scratch
// buffer, which costs far less than drawing a sphere.
class WireBatch {
public:
    explicit WireBatch(const SceneSnapshot& scene) : scene_(scene.values.data()) {}

    void add(std::size_t index) {
        constexpr std::size_t n = SceneSnapshot::kFloatsPerSphere;
        if (count_ == 0) {
            from_ = index;
            inPlace_ = true;
        } else if (inPlace_ && index != from_ + count_) {
            if (scratch_.capacity() == 0) scratch_.reserve(kSpheresPerStep * n);
            scratch_.assign(scene_ + from_ * n, scene_ + (from_ + count_) * n);
            inPlace_ = false;
        }
        if (!inPlace_) scratch_.insert(scratch_.end(), scene_ + index * n, scene_ + (index + 1) * n);
        ++count_;
    }
    std::size_t count() const { return count_; }
    const float* values() const {
        return inPlace_ ? scene_ + from_ * SceneSnapshot::kFloatsPerSphere : scratch_.data();
    }
    void clear() {
        count_ = 0;
        scratch_.clear();
    }

private:
    const float* scene_;
    std::size_t from_ = 0;
    std::size_t count_ = 0;
    bool inPlace_ = true;
    std::vector<float> scratch_;
};
}  // namespace

void DrawSphere(const float* sphere, const SelectionSquare* square, unsigned sphereList) {
    glPushMatrix();
    if (square) drawSquare(*square);
    glTranslatef(sphere[0], sphere[1], sphere[2]);
    glColor3f(sphere[4], sphere[5], sphere[6]);
    spheremesh::DrawSphere(sphereList, sphere[3]);
    glPopMatrix();
}

bool DrawSpheres(const FrameInput& input, const Projection& drawnWith) {
    const SceneSnapshot& scene = *input.scene;
    InstancedSpheres* instanced = input.instanced;
    if (instanced && !(instanced->wants(scene.count()) && instanced->build())) instanced = nullptr;
    // The sphere geometry is made once per context; asking for it once per
    // frame is enough.
    const GLuint list = instanced ? 0 : spheremesh::UnitSphereList();
    std::optional<Frustum> frustum;
    std::vector<Frustum> boxes;
    if (input.cull && input.within)
        for (const PixelBox& box : *input.within) boxes.emplace_back(drawnWith, box);
    else if (input.cull)
        frustum.emplace(drawnWith);
    const bool inBoxes = input.cull && input.within;

    WireBatch wires(scene);
    pointspheres::Points points;
    // How far the step has come. An exact frame's step ends after so many
    // wire frames drawn; where it ends changes nothing, the spheres going in
    // list order. A quick frame draws a step's points before its wire
    // frames, so its steps end where the cull cannot move them: after so
    // many spheres of either kind, in view or not.
    std::size_t wiresInStep = 0;
    std::size_t pointsInStep = 0;
    // What the step gathered, unless the frame is stale: the points, then
    // the wire frames in list order.
    auto drawStep = [&] {
        if (cancelled(input)) return false;
        points.drawAndClear(scene);
        if (instanced) {
            instanced->draw(wires.values(), 0, wires.count());
        } else {
            const float* values = wires.values();
            for (std::size_t k = 0; k < wires.count(); ++k)
                DrawSphere(values + k * SceneSnapshot::kFloatsPerSphere, nullptr, list);
        }
        wires.clear();
        wiresInStep = pointsInStep = 0;
        // A software rasteriser keeps every queued primitive of a frame until
        // it draws them: handed over a step at a time, a large frame holds
        // a step's worth, not the whole scene's.
        glFlush();
        return true;
    };

    auto [square, squaresEnd] = squaresOf(input);
    const std::size_t end = input.run.first + input.run.count;
    for (std::size_t i = input.run.first; i < end; ++i) {
        // A square goes after every sphere before its own and before it,
        // whether or not the sphere is in view: it lies elsewhere.
        if (square != squaresEnd && square->index == i) {
            if (!drawStep()) return false;
            for (; square != squaresEnd && square->index == i; ++square) drawSquare(*square);
        }
        const float* sphere = scene.sphere(i);
        const int width = input.quick ? pointspheres::PointWidth(sphere, drawnWith) : 0;
        const bool shows = inBoxes ? std::any_of(boxes.begin(), boxes.end(),
                                                 [sphere](const Frustum& f) { return f.mayShow(sphere); })
                                   : !frustum || frustum->mayShow(sphere);
        if (width > 0) {
            if (shows) points.add(i, width);
            if (++pointsInStep == kPointsPerStep && !drawStep()) return false;
            continue;
        }
        if (shows) wires.add(i);
        if (shows || input.quick) ++wiresInStep;
        if (wiresInStep == kSpheresPerStep && !drawStep()) return false;
    }
    return drawStep();
}

std::vector<PixelBox> SquareBoxes(const SelectionSquare& square, const Projection& drawnWith) {
    const Projection& p = drawnWith;
    if (p.viewport[2] <= 0 || p.viewport[3] <= 0) return {};
    const PixelBox whole{p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]};
    // The corners in the order glRectd draws them, in the plane z = 0,
    // through the modelview and the projection (column-major) to the window.
    const double corners[4][2] = {
        {square.left, square.bottom}, {square.right, square.bottom}, {square.right, square.top}, {square.left, square.top}};
    double window[4][2];
    int nearer = 0, farther = 0;   // corners before the near plane, beyond the far one
    bool cut = false;
    for (int k = 0; k < 4; ++k) {
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r)
            eye[r] = p.modelview[r] * corners[k][0] + p.modelview[4 + r] * corners[k][1] + p.modelview[12 + r];
        for (int r = 0; r < 4; ++r)
            clip[r] = p.projection[r] * eye[0] + p.projection[4 + r] * eye[1] + p.projection[8 + r] * eye[2] +
                      p.projection[12 + r] * eye[3];
        const double w = clip[3];
        if (!std::isfinite(w) || !std::isfinite(clip[0]) || !std::isfinite(clip[1]) || !std::isfinite(clip[2]))
            return {whole};
        nearer += clip[2] < -w ? 1 : 0;
        farther += clip[2] > w ? 1 : 0;
        // Behind the eye, or cut by the near or far plane, which gives the
        // outline edges of its own.
        if (!(w > 0.0) || !(std::fabs(clip[2]) <= w)) {
            cut = true;
            continue;
        }
        window[k][0] = p.viewport[0] + (clip[0] / w + 1.0) * p.viewport[2] / 2.0;
        window[k][1] = p.viewport[1] + (clip[1] / w + 1.0) * p.viewport[3] / 2.0;
    }
    // Wholly before the near plane (behind the eye too) or beyond the far
    // one, it shows nowhere; cut by either, it may show anywhere.
    if (nearer == 4 || farther == 4) return {};
    if (cut) return {whole};
    std::vector<PixelBox> boxes;
    for (int k = 0; k < 4; ++k) {
        const double* from = window[k];
        const double* to = window[(k + 1) % 4];
        const PixelBox box = boxAbout(from[0], from[1], to[0], to[1], p);
        if (!box.isEmpty()) boxes.push_back(box);
    }
    return boxes;
}

bool DrawUnderSquares(const FrameInput& input, const Projection& drawnWith, std::vector<SquarePatch>* patches) {
    patches->clear();
    if (!input.squares || input.squares->empty()) return true;
    // The box around each square's boxes, and the one around them all.
    std::vector<PixelBox> apart;
    PixelBox all;
    for (const SelectionSquare& square : *input.squares) {
        SquarePatch patch;
        patch.square = square;
        patch.boxes = SquareBoxes(square, drawnWith);
        if (!patch.boxes.empty()) apart.push_back(around(patch.boxes, {}));
        all = around(patch.boxes, all);
        patches->push_back(std::move(patch));
    }
    if (all.isEmpty()) return true;
    const std::vector<PixelBox> together{all};
    // Only the boxes' pixels are drawn again, in one pass over the list:
    // each box cleared and marked in the stencil buffer, then every sphere
    // that may light the box around them all drawn where the marks are.
    glEnable(GL_SCISSOR_TEST);
    glScissor(all.x, all.y, all.width, all.height);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(1);
    for (const SquarePatch& patch : *patches)
        for (const PixelBox& box : patch.boxes) {
            glScissor(box.x, box.y, box.width, box.height);
            glscene::ClearFrame();
            glClear(GL_STENCIL_BUFFER_BIT);
        }
    glClearStencil(0);
    glScissor(all.x, all.y, all.width, all.height);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    FrameInput bare = input;
    bare.squares = nullptr;
    bare.run = {0, input.scene->count()};
    bare.within = apart.size() <= kMostSquaresApart ? &apart : &together;
    glPushMatrix();
    glscene::ApplyCamera(input.camera);
    const bool whole = DrawSpheres(bare, drawnWith);
    glPopMatrix();
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    // The stencil goes back to zero, as a frame's depths are read with it.
    glScissor(all.x, all.y, all.width, all.height);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    if (!whole) return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (SquarePatch& patch : *patches)
        for (const PixelBox& box : patch.boxes) {
            const std::size_t at = patch.rgba.size();
            patch.rgba.resize(at + static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 4);
            glReadPixels(box.x, box.y, box.width, box.height, GL_RGBA, GL_UNSIGNED_BYTE, patch.rgba.data() + at);
        }
    return true;
}

std::vector<Run> SplitIntoRuns(const SceneSnapshot& scene, const Camera& camera, bool quick, std::size_t runs) {
    // What a sphere costs to draw, roughly, on the software rasteriser: a
    // wire frame's 528 vertices against a point's one, and a look at the
    // planes for one out of view.
    constexpr double kWireWork = 1024.0, kPointWork = 16.0, kOutOfViewWork = 1.0;
    constexpr std::size_t kSamples = 65536;
    const std::size_t count = scene.count();
    std::vector<Run> parts(std::max<std::size_t>(runs, 1));
    glPushMatrix();
    glscene::ApplyCamera(camera);
    const Projection drawnWith = CaptureProjection();
    glPopMatrix();
    const Frustum frustum(drawnWith);
    // The work up to the end of each block of `stride` spheres, from the
    // block's first.
    const std::size_t stride = std::max<std::size_t>(1, count / kSamples);
    std::vector<double> workTo;
    workTo.reserve(count / stride + 1);
    double total = 0.0;
    for (std::size_t i = 0; i < count; i += stride) {
        const float* sphere = scene.sphere(i);
        double work = kOutOfViewWork;
        if (frustum.mayShow(sphere))
            work = quick && pointspheres::PointWidth(sphere, drawnWith) > 0 ? kPointWork : kWireWork;
        total += work;
        workTo.push_back(total);
    }
    std::size_t from = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::size_t to = count;
        if (k + 1 < parts.size()) {
            const double share = total * static_cast<double>(k + 1) / static_cast<double>(parts.size());
            const auto block = std::lower_bound(workTo.begin(), workTo.end(), share) - workTo.begin();
            to = std::clamp<std::size_t>((static_cast<std::size_t>(block) + 1) * stride, from, count);
        }
        parts[k] = {from, to - from};
        from = to;
    }
    return parts;
}

bool DrawFrame(const FrameInput& input, Projection* projection) {
    glscene::ClearFrame();
    glPushMatrix();
    const Camera& c = input.camera;
    glscene::ApplyCamera(c);
    const Projection drawnWith = CaptureProjection();
    if (projection) *projection = drawnWith;
    const bool whole = DrawSpheres(input, drawnWith);
    glPopMatrix();
    glFlush();
    return whole;
}

}  // namespace scenedrawing
