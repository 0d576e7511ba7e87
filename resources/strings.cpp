#include "resource.h"
#include "resources.h"

namespace {

// The string table.
const fw::StringResource kStrings[] = {
    {IDR_MAINFRAME, "Veltrane"},
    {IDR_VELTRANETYPE, "\nVeltrane\nVeltrane\nVeltrane Files (*.vlt)\n.vlt\nVeltrane.Document\nVeltrane.Document"},
    {ID_EDIT_PROPERTIES, "Change Sphere Properties"},
    {IDS_APP_TITLE, "Veltrane"},
    {IDS_IDLEMESSAGE, "Ready"},
};

}  // namespace

std::span<const fw::StringResource> veltrane_resources::strings() { return kStrings; }
