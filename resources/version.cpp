#include "resources.h"

const fw::VersionResource* veltrane_resources::version() { return nullptr; }
