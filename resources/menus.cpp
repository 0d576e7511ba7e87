#include "resource.h"
#include "resources.h"

std::span<const fw::MenuResource> veltrane_resources::menus() { return {}; }
