#pragma once

#include <Qt>

class CSphere;
class CVeltraneDoc;

/// Picking a sphere from the keyboard, so that a scene can be edited without
/// a mouse. The keys are ones the accelerator table leaves free: Right and
/// Down pick the next sphere in list order, Left and Up the one before,
/// Home the first and End the last.
namespace spherekeys {

enum class Step { None, Next, Previous, First, Last };

/// The step a key press asks for; None for every other key, and for the keys
/// above held with Shift, Ctrl, Alt or Meta (those of the number pad count).
Step StepForKey(int key, Qt::KeyboardModifiers modifiers);

/// Picks the sphere that `step` leads to from `selected` (the view's pick,
/// or null) exactly as a left press on it would: the old pick's flag and
/// the flags of every sphere before the new one in list order are cleared,
/// the new one's is set, and those after it stay as they are. From no pick
/// Next starts at the first sphere and Previous at the last; past either end
/// the walk goes round. Returns the new pick, null for a scene without
/// spheres; Step::None changes nothing and returns `selected`.
CSphere* SelectByStep(CVeltraneDoc& doc, CSphere* selected, Step step);

}  // namespace spherekeys
