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

/// Registers the images and desktop files embedded in the resources library;
/// call once before the first of them is loaded (the library is static, so Qt
/// cannot do it by itself).
void initVeltraneResources();

// Qt resource paths of the embedded files; they do not change between builds.
namespace veltrane_resources {
inline constexpr char ToolBarBitmapPath[] = ":/veltrane/toolbar.bmp";    // toolbar 128's image strip
inline constexpr char MainFrameIconPath[] = ":/veltrane/veltrane.ico";   // icon 128
inline constexpr char DocumentIconPath[] = ":/veltrane/veltranedoc.ico"; // icon 129

/// The Qt resource path of icon `id` (IDR_MAINFRAME or IDR_VELTRANETYPE), or null.
const char* iconPath(int id);  // images.cpp

/// The same icon as one PNG per size, smallest first (empty for an unknown id).
/// Build a QIcon from these: given the icon file, QIcon shows its 24-bit images,
/// whose see-through mask Qt's reader drops.
std::span<const char* const> iconImagePaths(int id);  // images.cpp

// The desktop integration files, laid out under DesktopDataRoot as they go
// under the user's data directory ($XDG_DATA_HOME): applications/, mime/packages/
// and icons/hicolor/.
inline constexpr char DesktopDataRoot[] = ":/desktop";
// The application's id, in reverse-domain form: it names the desktop entry
// (DesktopId.desktop) and the AppStream metainfo.
inline constexpr char DesktopId[] = "io.github.veltrane.Veltrane";
inline constexpr char DesktopEntryPath[] = ":/desktop/applications/io.github.veltrane.Veltrane.desktop";
inline constexpr char MimePackagePath[] = ":/desktop/mime/packages/veltrane.xml";
inline constexpr char DocumentMimeType[] = "application/x-veltrane-document";
inline constexpr char AppIconName[] = "veltrane";
inline constexpr char DocumentIconName[] = "application-x-veltrane-document";
}  // namespace veltrane_resources
