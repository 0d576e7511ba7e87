#include "resource.h"
#include "resources.h"

std::span<const fw::DialogTemplate> veltrane_resources::dialogs() { return {}; }
