#pragma once

#include <Qt>

#include "scene/rect.h"

class CSphere;
class CVeltraneDoc;

/// Picking a sphere from the keyboard, so that a scene can be edited without
/// a mouse. The keys are ones the accelerator table leaves free: Right and
/// Down pick the next sphere on screen in list order, Left and Up the one
/// before, Home the first and End the last on screen. A sphere is on screen
/// when some pixel of its hit rectangle (the shown frame's) lies in the
/// view's client area, where a click could reach it.
namespace spherekeys {

enum class Step { None, Next, Previous, First, Last };

/// The step a key press asks for; None for every other key, and for the keys
/// above held with Shift, Ctrl, Alt or Meta (those of the number pad count).
Step StepForKey(int key, Qt::KeyboardModifiers modifiers);

/// Picks the sphere on screen in `client` (the view's client area, device
/// pixels) that `step` leads to from `selected` (the view's pick, or null)
/// exactly as a left press on it would (CVeltraneDoc::Press): the old pick's
/// flag and the flags of every sphere before the new one in list order are
/// cleared, the new one's is set, and those after it stay as they are. Next picks the first sphere
/// on screen after the pick in list order and Previous the last one before
/// it; from no pick, or past either end, Next starts at the first on screen
/// and Previous at the last. Returns the new pick; with no sphere on screen,
/// or for Step::None, nothing changes and `selected` is returned.
const CSphere* SelectByStep(CVeltraneDoc& doc, const CSphere* selected, Step step, const Rect& client);

}  // namespace spherekeys
