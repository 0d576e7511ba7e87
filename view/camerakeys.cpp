#include "camerakeys.h"

namespace camerakeys {

namespace {

using Kind = Action::Kind;
using cameradrag::Mode;

struct Binding {
    int key;
    Qt::KeyboardModifiers modifiers;
    Action action;
};

constexpr std::int32_t px = kStepPixels;

// A drag's direction is the mouse's: Ctrl+Right moves the mouse right with
// the left button held, so the scene pans right.
const Binding kBindings[] = {
    {Qt::Key_Left, Qt::ControlModifier, {Kind::Drag, Mode::Pan, -px, 0}},
    {Qt::Key_Right, Qt::ControlModifier, {Kind::Drag, Mode::Pan, px, 0}},
    {Qt::Key_Up, Qt::ControlModifier, {Kind::Drag, Mode::Pan, 0, -px}},
    {Qt::Key_Down, Qt::ControlModifier, {Kind::Drag, Mode::Pan, 0, px}},
    {Qt::Key_PageUp, Qt::NoModifier, {Kind::Drag, Mode::Dolly, 0, -px}},
    {Qt::Key_PageDown, Qt::NoModifier, {Kind::Drag, Mode::Dolly, 0, px}},
    {Qt::Key_Left, Qt::ShiftModifier, {Kind::Drag, Mode::Rotate, -px, 0}},
    {Qt::Key_Right, Qt::ShiftModifier, {Kind::Drag, Mode::Rotate, px, 0}},
    {Qt::Key_Up, Qt::ShiftModifier, {Kind::Drag, Mode::Rotate, 0, -px}},
    {Qt::Key_Down, Qt::ShiftModifier, {Kind::Drag, Mode::Rotate, 0, px}},
    {Qt::Key_A, Qt::NoModifier, {Kind::ToggleAxis, Mode::None, 0, 0}},
};

}  // namespace

Action ActionForKey(int key, Qt::KeyboardModifiers modifiers) {
    // The arrows and pages of the number pad are the same keys.
    modifiers &= ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    for (const Binding& b : kBindings)
        if (b.key == key && b.modifiers == modifiers) return b.action;
    return {};
}

bool Press(int key, Qt::KeyboardModifiers modifiers, Camera& camera) {
    const Action a = ActionForKey(key, modifiers);
    switch (a.kind) {
    case Kind::Drag:
        // The difference a mouse move gives: the last point minus the new one.
        return cameradrag::Apply(a.mode, {-a.mouseX, -a.mouseY}, camera);
    case Kind::ToggleAxis:
        camera.ToggleAxis();
        return true;
    case Kind::None:
        break;
    }
    return false;
}

}  // namespace camerakeys
