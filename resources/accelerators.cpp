#include "resource.h"
#include "resources.h"

std::span<const fw::AcceleratorResource> veltrane_resources::accelerators() { return {}; }
