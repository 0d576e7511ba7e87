#pragma once

#include <QString>

#include "core/resourcetypes.h"

namespace fw {

/// The version block as `program --version` prints it: the product and its
/// version on the first line, then each field of the block on a line of its own.
QString versionText(const VersionResource& version);

}  // namespace fw
