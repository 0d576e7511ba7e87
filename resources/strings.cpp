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

const fw::ResourceTables kTables{
    .strings = kStrings,
    .menus = {},
    .accelerators = {},
    .toolbars = {},
    .dialogs = {},
    .version = nullptr,
};

}  // namespace

const fw::ResourceTables& veltraneResources() { return kTables; }
