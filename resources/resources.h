#pragma once

#include <span>

#include "core/resourcetypes.h"

/// Veltrane's resource tables: strings, menus, accelerators, toolbar,
/// dialog templates and the version block.
const fw::ResourceTables& veltraneResources();

// The parts, each defined in a file of its own.
namespace veltrane_resources {
std::span<const fw::StringResource> strings();            // strings.cpp
std::span<const fw::MenuResource> menus();                // menus.cpp
std::span<const fw::AcceleratorResource> accelerators();  // accelerators.cpp
std::span<const fw::ToolBarResource> toolbars();          // toolbar.cpp
std::span<const fw::DialogTemplate> dialogs();            // dialogs.cpp
const fw::VersionResource* version();                     // version.cpp
}  // namespace veltrane_resources
