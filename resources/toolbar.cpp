#include "resource.h"
#include "resources.h"

std::span<const fw::ToolBarResource> veltrane_resources::toolbars() { return {}; }
