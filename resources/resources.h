#pragma once

#include "core/resourcetypes.h"

/// Veltrane's resource tables: strings, menus, accelerators, toolbar,
/// dialog templates and the version block.
const fw::ResourceTables& veltraneResources();
