#include "spherekeyselection.h"

#include <algorithm>
#include <cstddef>

#include "scene/veltranedoc.h"

namespace spherekeys {

namespace {

// Some pixel of `r` lies in `area`: a click there could reach its sphere.
bool overlaps(const Rect& r, const Rect& area) {
    return std::max(r.left, area.left) < std::min(r.right, area.right) &&
           std::max(r.top, area.top) < std::min(r.bottom, area.bottom);
}

// Where the keys may lead from the pick: the spheres on screen that come
// first and last in the list, and those just before and after the pick.
struct OnScreen {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t first = kNone, last = kNone, before = kNone, after = kNone;
    bool picked = false;   // the pick is one of the scene's spheres
};

OnScreen onScreen(const CVeltraneDoc& doc, const CSphere* selected, const Rect& client) {
    OnScreen s;
    std::size_t index = 0;
    for (const CSphere* sphere : doc.m_sphereList) {
        const bool isPick = sphere == selected;
        if (overlaps(sphere->GetRect(), client)) {
            if (s.first == OnScreen::kNone) s.first = index;
            s.last = index;
            if (!s.picked && !isPick) s.before = index;
            if (s.picked && s.after == OnScreen::kNone) s.after = index;
        }
        s.picked = s.picked || isPick;
        ++index;
    }
    return s;
}

std::size_t target(Step step, const OnScreen& s) {
    switch (step) {
    case Step::Next:
        return s.picked && s.after != OnScreen::kNone ? s.after : s.first;
    case Step::Previous:
        return s.picked && s.before != OnScreen::kNone ? s.before : s.last;
    case Step::First:
        return s.first;
    case Step::Last:
        return s.last;
    case Step::None:
        break;
    }
    return OnScreen::kNone;
}

}  // namespace

Step StepForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Held with Shift or Ctrl the arrows move the camera (camerakeys.h).
    if (modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) return Step::None;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        return Step::Next;
    case Qt::Key_Left:
    case Qt::Key_Up:
        return Step::Previous;
    case Qt::Key_Home:
        return Step::First;
    case Qt::Key_End:
        return Step::Last;
    default:
        return Step::None;
    }
}

const CSphere* SelectByStep(CVeltraneDoc& doc, const CSphere* selected, Step step, const Rect& client) {
    if (step == Step::None) return selected;
    const std::size_t wanted = target(step, onScreen(doc, selected, client));
    // Nothing on screen: nothing a user could see to pick.
    if (wanted == OnScreen::kNone) return selected;
    return doc.Press(selected, wanted);
}

}  // namespace spherekeys
