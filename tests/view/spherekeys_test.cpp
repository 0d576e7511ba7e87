// Picking by step, with no window: the flags and the pick it leaves, in
// small scenes, at the ends, among spheres on and off screen, and in the
// cases a key press never asks for.
#include <gtest/gtest.h>

#include <vector>

#include "scene/veltranedoc.h"
#include "view/spherekeyselection.h"

namespace {

using spherekeys::SelectByStep;
using spherekeys::Step;

// The client area of the view the keys are pressed in.
const Rect kClient{0, 0, 200, 100};

struct Scene {
    /// Spheres side by side on screen, as a frame leaves them.
    explicit Scene(int spheres) {
        for (int i = 0; i < spheres; ++i) doc.AddSphere(i, 0, 0, 0, 0, 1, 1);
        for (const CSphere* s : doc.m_sphereList) all.push_back(s);
        for (int i = 0; i < spheres; ++i) doc.SetHitRect(all[i], Rect{10 * i, 40, 10 * i + 20, 60});
    }
    ~Scene() { doc.DeleteContents(); }
    std::vector<int> flags() const {
        std::vector<int> f;
        for (const CSphere* s : all) f.push_back(s->IsSelected());
        return f;
    }
    CVeltraneDoc doc;
    std::vector<const CSphere*> all;
};

TEST(SphereKeys, StepsPickAsAPressWouldAndGoRoundTheEnds) {
    const struct {
        const char* name;
        int spheres;
        std::vector<int> marked;
        int picked;
        Step step;
        int expected;            // -1: no pick
        std::vector<int> flags;  // afterwards
    } cases[] = {
        {"next from none", 4, {2}, -1, Step::Next, 0, {1, 0, 1, 0}},
        {"previous from none", 4, {1}, -1, Step::Previous, 3, {0, 0, 0, 1}},
        {"next past a later mark", 4, {1, 3}, 1, Step::Next, 2, {0, 0, 1, 1}},
        {"previous", 4, {3}, 3, Step::Previous, 2, {0, 0, 1, 0}},
        {"next from the last", 4, {1, 3}, 3, Step::Next, 0, {1, 1, 0, 0}},
        {"previous from the first", 4, {0, 2}, 0, Step::Previous, 3, {0, 0, 0, 1}},
        {"first", 4, {3}, 3, Step::First, 0, {1, 0, 0, 0}},
        {"last", 4, {0}, 0, Step::Last, 3, {0, 0, 0, 1}},
        {"one sphere, next", 1, {}, 0, Step::Next, 0, {1}},
        {"one sphere, previous", 1, {}, -1, Step::Previous, 0, {1}},
        {"none: nothing changes", 4, {1, 2}, 2, Step::None, 2, {0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.spheres);
        for (int i : c.marked) s.doc.SetSelected(s.all[i], 1);
        const CSphere* picked = c.picked < 0 ? nullptr : s.all[c.picked];
        const CSphere* now = SelectByStep(s.doc, picked, c.step, kClient);
        EXPECT_EQ(now, c.expected < 0 ? nullptr : s.all[c.expected]);
        EXPECT_EQ(s.flags(), c.flags);
    }
}

TEST(SphereKeys, AnEmptySceneHasNothingToPick) {
    Scene s(0);
    for (Step step : {Step::Next, Step::Previous, Step::First, Step::Last})
        EXPECT_EQ(SelectByStep(s.doc, nullptr, step, kClient), nullptr);
}

// Only what the view shows is stepped through: a sphere counts when some
// pixel of its rectangle lies in the client area, where a click reaches it.
TEST(SphereKeys, StepsGoThroughTheSpheresOnScreenOnly) {
    // 0 left of the view, 1 over its left edge, 2 and 3 inside, 4 never
    // drawn (an empty rectangle), 5 touching the right edge from outside,
    // 6 inside, 7 below the view, 8 over its bottom edge.
    const Rect places[] = {{-30, 40, -10, 60}, {-19, 40, 1, 60}, {20, 40, 40, 60},  {50, 0, 70, 20},   {0, 0, 0, 0},
                           {200, 40, 220, 60}, {180, 80, 200, 100}, {60, 100, 80, 120}, {90, 99, 110, 119}};
    const struct {
        const char* name;
        int picked;
        Step step;
        int expected;
    } cases[] = {
        {"next from none: the first on screen", -1, Step::Next, 1},
        {"previous from none: the last on screen", -1, Step::Previous, 8},
        {"home", 6, Step::First, 1},
        {"end", 2, Step::Last, 8},
        {"next skips the unseen", 3, Step::Next, 6},
        {"previous skips the unseen", 6, Step::Previous, 3},
        {"next from the last on screen goes round", 8, Step::Next, 1},
        {"previous from the first on screen goes round", 1, Step::Previous, 8},
        {"next from a pick moved off screen", 4, Step::Next, 6},
        {"previous from a pick moved off screen", 0, Step::Previous, 8},
        {"next from one before the first on screen", 0, Step::Next, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(9);
        for (int i = 0; i < 9; ++i) s.doc.SetHitRect(s.all[i], places[i]);
        const CSphere* picked = c.picked < 0 ? nullptr : s.all[c.picked];
        if (picked) s.doc.SetSelected(picked, 1);
        EXPECT_EQ(SelectByStep(s.doc, picked, c.step, kClient), s.all[c.expected]);
    }
}

// With every sphere off screen there is nothing a user sees to pick: the
// pick and every flag stay.
TEST(SphereKeys, NothingOnScreenChangesNothing) {
    Scene s(3);
    for (const CSphere* sphere : s.all) s.doc.SetHitRect(sphere, Rect{300, 40, 320, 60});
    s.doc.SetSelected(s.all[2], 1);
    for (Step step : {Step::Next, Step::Previous, Step::First, Step::Last}) {
        EXPECT_EQ(SelectByStep(s.doc, s.all[1], step, kClient), s.all[1]);
        EXPECT_EQ(s.flags(), (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(SelectByStep(s.doc, nullptr, step, kClient), nullptr);
    }
}

TEST(SphereKeys, OnlyThePlainArrowsHomeAndEndStep) {
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Right, Qt::NoModifier), Step::Next);
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Down, Qt::KeypadModifier), Step::Next);
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Left, Qt::NoModifier), Step::Previous);
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Up, Qt::NoModifier), Step::Previous);
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Home, Qt::NoModifier), Step::First);
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_End, Qt::NoModifier), Step::Last);
    // Held with Shift or Ctrl the arrows are the camera's.
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Right, held), Step::None) << held;
        EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Home, held | Qt::KeypadModifier), Step::None) << held;
    }
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_Tab, Qt::NoModifier), Step::None);
    EXPECT_EQ(spherekeys::StepForKey(Qt::Key_PageDown, Qt::NoModifier), Step::None);
}

}  // namespace
