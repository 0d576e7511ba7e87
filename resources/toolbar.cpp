#include "resource.h"
#include "resources.h"

namespace {

// Buttons in order; ID_SEPARATOR is a gap. The images in the bitmap follow the
// buttons, separators taking none: New, Open, Save, Properties, Print, About.
const int kMainFrameButtons[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_PROPERTIES, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT,
};

// The printer's command has no string at all: what a screen reader calls its button.
const fw::ButtonName kMainFrameButtonNames[] = {
    {ID_FILE_PRINT, "Print"},
};

const fw::ToolBarResource kToolBars[] = {
    {IDR_MAINFRAME, TOOLBAR_VERSION, TOOLBAR_BUTTON_WIDTH, TOOLBAR_BUTTON_HEIGHT, veltrane_resources::ToolBarBitmapPath,
     kMainFrameButtons, kMainFrameButtonNames},
};

}  // namespace

std::span<const fw::ToolBarResource> veltrane_resources::toolbars() { return kToolBars; }
