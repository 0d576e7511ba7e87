#include "resource.h"
#include "resources.h"

namespace {

// The main frame's keys; they serve whether or not a document is open.
// Undo, cut, copy, paste and the pane keys have no handler: pressing them
// changes nothing.
const fw::AcceleratorEntry kMainFrameKeys[] = {
    {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+O", ID_FILE_OPEN},
    {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+Z", ID_EDIT_UNDO},
    {"Ctrl+X", ID_EDIT_CUT},
    {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+V", ID_EDIT_PASTE},
    {"Alt+Backspace", ID_EDIT_UNDO},
    {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+Ins", ID_EDIT_COPY},
    {"Shift+Ins", ID_EDIT_PASTE},
    {"F6", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},
};

const fw::AcceleratorResource kAccelerators[] = {
    {IDR_MAINFRAME, kMainFrameKeys},
};

}  // namespace

std::span<const fw::AcceleratorResource> veltrane_resources::accelerators() { return kAccelerators; }
