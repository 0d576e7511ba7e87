#include "spherekeyselection.h"

#include <cstddef>

#include "scene/veltranedoc.h"

namespace spherekeys {

namespace {

// Where `sphere` stands in the list, or `count` when it is not there.
std::size_t indexOf(const CVeltraneDoc& doc, const CSphere* sphere, std::size_t count) {
    std::size_t index = 0;
    for (const CSphere* s : doc.m_sphereList) {
        if (s == sphere) return index;
        ++index;
    }
    return count;
}

std::size_t target(Step step, std::size_t current, std::size_t count) {
    const bool none = current == count;
    switch (step) {
    case Step::Next:
        return none || current + 1 == count ? 0 : current + 1;
    case Step::Previous:
        return none || current == 0 ? count - 1 : current - 1;
    case Step::First:
        return 0;
    case Step::Last:
    case Step::None:
        break;
    }
    return count - 1;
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

CSphere* SelectByStep(CVeltraneDoc& doc, CSphere* selected, Step step) {
    if (step == Step::None) return selected;
    // In a scene without spheres the index wanted is none the walk reaches.
    const std::size_t count = doc.m_sphereList.GetCount();
    const std::size_t wanted = target(step, indexOf(doc, selected, count), count);
    // What a left press does: the old pick goes first, then the walk from the
    // head clears each flag up to the sphere it stops at.
    if (selected) doc.SetSelected(selected, 0);
    std::size_t index = 0;
    for (CSphere* sphere : doc.m_sphereList) {
        doc.SetSelected(sphere, 0);
        if (index++ == wanted) {
            doc.SetSelected(sphere, 1);
            return sphere;
        }
    }
    return nullptr;
}

}  // namespace spherekeys
