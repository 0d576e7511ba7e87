#pragma once

#include "scene/sphereprojection.h"

/// The current context's viewport, modelview and projection, read back from
/// GL: what the spheres of the frame being drawn are projected with.
Projection CaptureProjection();
