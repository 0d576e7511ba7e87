// Picking by step, with no window: the flags and the pick it leaves, in
// small scenes, at the ends and in the cases a key press never asks for.
#include <gtest/gtest.h>

#include <vector>

#include "scene/veltranedoc.h"
#include "view/spherekeyselection.h"

namespace {

using spherekeys::SelectByStep;
using spherekeys::Step;

struct Scene {
    explicit Scene(int spheres) {
        for (int i = 0; i < spheres; ++i) doc.m_sphereList.AddTail(new CSphere(i, 0, 0, 0, 0, 1, 1));
        for (CSphere* s : doc.m_sphereList) all.push_back(s);
    }
    ~Scene() { doc.DeleteContents(); }
    std::vector<int> flags() const {
        std::vector<int> f;
        for (CSphere* s : all) f.push_back(s->IsSelected());
        return f;
    }
    CVeltraneDoc doc;
    std::vector<CSphere*> all;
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
        CSphere* picked = c.picked < 0 ? nullptr : s.all[c.picked];
        CSphere* now = SelectByStep(s.doc, picked, c.step);
        EXPECT_EQ(now, c.expected < 0 ? nullptr : s.all[c.expected]);
        EXPECT_EQ(s.flags(), c.flags);
    }
}

TEST(SphereKeys, AnEmptySceneHasNothingToPick) {
    Scene s(0);
    for (Step step : {Step::Next, Step::Previous, Step::First, Step::Last})
        EXPECT_EQ(SelectByStep(s.doc, nullptr, step), nullptr);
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
