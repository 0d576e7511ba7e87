#include "resource.h"
#include "resources.h"

namespace {

// The string table. A command prompt is the status-bar text, a line break and
// the tooltip; a prompt without a line break has no tooltip.
const fw::StringResource kStrings[] = {
    // The program's own
    {IDR_MAINFRAME, "Veltrane"},
    {IDR_VELTRANETYPE, "\nVeltrane\nVeltrane\nVeltrane Files (*.vlt)\n.vlt\nVeltrane.Document\nVeltrane.Document"},
    {ID_EDIT_PROPERTIES, "Change Sphere Properties"},
    {IDS_APP_TITLE, "Veltrane"},
    {IDS_IDLEMESSAGE, "Ready"},
    // The file type as file managers and file dialogs name it
    {IDS_DOCUMENT_TYPE_COMMENT, "Veltrane scene"},
    // A scene view's accessible name and description: %1 the number of
    // spheres, %2 the pick; a pick's number, red, green, blue (0 to 255), radius
    {IDS_VIEW_NAME, "Scene"},
    {IDS_VIEW_DESCRIPTION, "Spheres: %1. %2"},
    {IDS_VIEW_NO_PICK, "No sphere picked."},
    {IDS_VIEW_PICK, "Picked: sphere %1, red %2, green %3, blue %4, radius %5."},
    // Its help (what a screen reader offers as help, Shift+F1 shows): the keys
    {IDS_VIEW_HELP,
     "Right or Down picks the next sphere on screen, Left or Up the one before, Home the first and End the "
     "last on screen. Ctrl+Left, Ctrl+Right, Ctrl+Up and Ctrl+Down pan; Page Up brings the scene nearer and "
     "Page Down takes it away; Shift+Left and Shift+Right turn it about its Y or Z axis, Shift+Up and "
     "Shift+Down about the X axis; A switches the sideways axis between Y and Z. Edit > Properties edits "
     "the picked sphere."},

    // Recovery copies: %1 the program's name, %2 the scenes, one line each
    {IDS_RECOVERY_QUESTION,
     "%1 ended without closing these scenes. Their unsaved changes were kept in recovery copies:\n\n%2\n\n"
     "Recover them now? Later keeps the copies for the next start."},
    {IDS_RECOVERY_SAVED_LINE, "%1 (%2), last copied %3"},        // title, file, time
    {IDS_RECOVERY_UNTITLED_LINE, "%1 (never saved), last copied %2"},   // title, time
    {IDS_RECOVERY_RECOVER, "&Recover"},
    {IDS_RECOVERY_DISCARD, "&Discard"},
    {IDS_RECOVERY_LATER, "&Later"},
    // %1 the folder they were moved to, %2 the copies, one line each
    {IDS_RECOVERY_DAMAGED, "These recovery copies could not be read and were set aside in %1:\n\n%2"},
    {IDS_RECOVERY_DAMAGED_LINE, "%1: %2"},   // title, reason
    {IDS_RECOVERY_WRITE_FAILED, "The recovery copy of %1 could not be written: %2"},
    {IDS_RECOVERY_NO_RECORD, "its record of the scene's title and path is missing or unreadable"},
    // The file argument of the command line, in the help
    {IDS_FILE_ARGUMENT, "FILE.vlt"},
    {IDS_FILE_ARGUMENT_HELP, "The scene to open; without it the program starts with a new one."},
    // A document window's own menu: the items to the next and previous window
    {IDS_WINDOW_NEXT_ITEM, "Nex&t"},
    {IDS_WINDOW_PREV_ITEM, "&Previous"},

    // Command prompts
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_MRU_FILE1 + 0, "Open this document"},
    {ID_FILE_MRU_FILE1 + 1, "Open this document"},
    {ID_FILE_MRU_FILE1 + 2, "Open this document"},
    {ID_FILE_MRU_FILE1 + 3, "Open this document"},
    {ID_FILE_MRU_FILE1 + 4, "Open this document"},
    {ID_FILE_MRU_FILE1 + 5, "Open this document"},
    {ID_FILE_MRU_FILE1 + 6, "Open this document"},
    {ID_FILE_MRU_FILE1 + 7, "Open this document"},
    {ID_FILE_MRU_FILE1 + 8, "Open this document"},
    {ID_FILE_MRU_FILE1 + 9, "Open this document"},
    {ID_FILE_MRU_FILE1 + 10, "Open this document"},
    {ID_FILE_MRU_FILE1 + 11, "Open this document"},
    {ID_FILE_MRU_FILE1 + 12, "Open this document"},
    {ID_FILE_MRU_FILE1 + 13, "Open this document"},
    {ID_FILE_MRU_FILE1 + 14, "Open this document"},
    {ID_FILE_MRU_LAST, "Open this document"},
    {ID_EDIT_CLEAR, "Erase the selection\nErase"},
    {ID_EDIT_CLEAR_ALL, "Erase everything\nErase All"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_FIND, "Find the specified text\nFind"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_EDIT_REPEAT, "Repeat the last action\nRepeat"},
    {ID_EDIT_REPLACE, "Replace specific text with different text\nReplace"},
    {ID_EDIT_SELECT_ALL, "Select the entire document\nSelect All"},
    {ID_EDIT_UNDO, "Undo the last action\nUndo"},
    {ID_EDIT_REDO, "Redo the previously undone action\nRedo"},
    {ID_WINDOW_NEW, "Open another window for the active document\nNew Window"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_WINDOW_TILE_VERT, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_WINDOW_SPLIT, "Split the active window into panes\nSplit"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},

    // Indicator texts; only CAP, NUM and SCRL are shown as panes
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAP"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},

    // Window-menu prompts
    {IDS_WINDOW_SIZE, "Change the window size"},
    {IDS_WINDOW_MOVE, "Change the window position"},
    {IDS_WINDOW_MINIMIZE, "Reduce the window to an icon"},
    {IDS_WINDOW_MAXIMIZE, "Enlarge the window to full size"},
    {IDS_WINDOW_NEXT, "Switch to the next document window"},
    {IDS_WINDOW_PREV, "Switch to the previous document window"},
    {IDS_WINDOW_CLOSE, "Close the active window and prompts to save the documents"},
    {IDS_WINDOW_RESTORE, "Restore the window to normal size"},
    {IDS_WINDOW_TASKLIST, "Activate Task List"},
    {IDS_WINDOW_LIST, "Activate this window"},
};

}  // namespace

std::span<const fw::StringResource> veltrane_resources::strings() { return kStrings; }
