#pragma once

#include "core/commandids.h"

// Resource and command numbers of Veltrane, named once.

// Frame and document resources
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_VELTRANETYPE = 129;

// Dialog templates
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SPHEREPROP = 131;

// Strings
inline constexpr int IDS_APP_TITLE = fw::cmd::AppTitleString;   // the application's name
inline constexpr int IDS_IDLEMESSAGE = fw::cmd::IdleMessageString; // "Ready"
inline constexpr int IDS_RECOVERY_QUESTION = fw::cmd::RecoveryQuestionString;
inline constexpr int IDS_RECOVERY_SAVED_LINE = fw::cmd::RecoverySavedLineString;
inline constexpr int IDS_RECOVERY_UNTITLED_LINE = fw::cmd::RecoveryUntitledLineString;
inline constexpr int IDS_RECOVERY_RECOVER = fw::cmd::RecoverButtonString;
inline constexpr int IDS_RECOVERY_DISCARD = fw::cmd::RecoveryDiscardButtonString;
inline constexpr int IDS_RECOVERY_LATER = fw::cmd::RecoveryLaterButtonString;
inline constexpr int IDS_RECOVERY_DAMAGED = fw::cmd::RecoveryDamagedString;
inline constexpr int IDS_RECOVERY_DAMAGED_LINE = fw::cmd::RecoveryDamagedLineString;
inline constexpr int IDS_RECOVERY_WRITE_FAILED = fw::cmd::RecoveryWriteFailedString;
inline constexpr int IDS_RECOVERY_NO_RECORD = fw::cmd::RecoveryNoRecordString;
inline constexpr int IDS_DOCUMENT_TYPE_COMMENT = fw::cmd::DocumentTypeCommentString;
inline constexpr int IDS_FILE_ARGUMENT = fw::cmd::FileArgumentString;
inline constexpr int IDS_FILE_ARGUMENT_HELP = fw::cmd::FileArgumentHelpString;
inline constexpr int IDS_WINDOW_NEXT_ITEM = fw::cmd::WindowNextItemString;
inline constexpr int IDS_WINDOW_PREV_ITEM = fw::cmd::WindowPrevItemString;
// What a screen reader hears of a scene view
inline constexpr int IDS_VIEW_NAME = 150;
inline constexpr int IDS_VIEW_DESCRIPTION = 151;
inline constexpr int IDS_VIEW_NO_PICK = 152;
inline constexpr int IDS_VIEW_PICK = 153;
inline constexpr int IDS_VIEW_HELP = 154;

// Commands
inline constexpr int ID_EDIT_PROPERTIES = 130;
inline constexpr int ID_FILE_NEW = fw::cmd::FileNew;
inline constexpr int ID_FILE_OPEN = fw::cmd::FileOpen;
inline constexpr int ID_FILE_CLOSE = fw::cmd::FileClose;
inline constexpr int ID_FILE_SAVE = fw::cmd::FileSave;
inline constexpr int ID_FILE_SAVE_AS = fw::cmd::FileSaveAs;
inline constexpr int ID_FILE_PRINT = fw::cmd::FilePrint;
inline constexpr int ID_FILE_MRU_FILE1 = fw::cmd::FileMru1;
inline constexpr int ID_FILE_MRU_LAST = fw::cmd::FileMruLast;
inline constexpr int ID_EDIT_COPY = fw::cmd::EditCopy;
inline constexpr int ID_EDIT_CUT = fw::cmd::EditCut;
inline constexpr int ID_EDIT_PASTE = fw::cmd::EditPaste;
inline constexpr int ID_EDIT_UNDO = fw::cmd::EditUndo;
inline constexpr int ID_WINDOW_NEW = fw::cmd::WindowNew;
inline constexpr int ID_WINDOW_ARRANGE = fw::cmd::WindowArrange;
inline constexpr int ID_WINDOW_CASCADE = fw::cmd::WindowCascade;
inline constexpr int ID_WINDOW_TILE_HORZ = fw::cmd::WindowTileHorz;
inline constexpr int ID_APP_ABOUT = fw::cmd::AppAbout;
inline constexpr int ID_APP_EXIT = fw::cmd::AppExit;
inline constexpr int ID_NEXT_PANE = fw::cmd::NextPane;
inline constexpr int ID_PREV_PANE = fw::cmd::PrevPane;
inline constexpr int ID_VIEW_TOOLBAR = fw::cmd::ViewToolbar;
inline constexpr int ID_VIEW_STATUS_BAR = fw::cmd::ViewStatusBar;

// Status bar indicators
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_INDICATOR_CAPS = fw::cmd::IndicatorCaps;
inline constexpr int ID_INDICATOR_NUM = fw::cmd::IndicatorNum;
inline constexpr int ID_INDICATOR_SCRL = fw::cmd::IndicatorScrl;

// Control bar child ids equal their View commands
inline constexpr int IDW_TOOLBAR = ID_VIEW_TOOLBAR;
inline constexpr int IDW_STATUS_BAR = ID_VIEW_STATUS_BAR;

// Controls of the sphere properties dialog
inline constexpr int IDOK_BUTTON = 1;
inline constexpr int IDCANCEL_BUTTON = 2;
inline constexpr int IDC_SWATCH = 102;
inline constexpr int IDC_SLIDER_RED = 1000;
inline constexpr int IDC_SLIDER_GREEN = 1001;
inline constexpr int IDC_SLIDER_BLUE = 1002;
inline constexpr int IDC_RADIUS = 1003;
inline constexpr int IDC_EDIT_RED = 1005;
inline constexpr int IDC_EDIT_GREEN = 1006;
inline constexpr int IDC_EDIT_BLUE = 1007;
inline constexpr int IDC_SPIN_RED = 1017;
inline constexpr int IDC_SPIN_GREEN = 1018;
inline constexpr int IDC_SPIN_BLUE = 1019;

// Styles handed to the framework: the main frame's is an overlapped window
// that adds the document's title to its own (dialogs.cpp checks the bits).
inline constexpr unsigned MAINFRAME_STYLE = 0x00CF8000;

// Commands that only the string table names: no menu item, key or button carries them
inline constexpr int ID_EDIT_CLEAR = 57632;
inline constexpr int ID_EDIT_CLEAR_ALL = 57633;
inline constexpr int ID_EDIT_FIND = 57636;
inline constexpr int ID_EDIT_REPEAT = 57640;
inline constexpr int ID_EDIT_REPLACE = 57641;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_EDIT_REDO = 57644;
inline constexpr int ID_WINDOW_TILE_VERT = 57652;
inline constexpr int ID_WINDOW_SPLIT = 57653;

// Indicators that have a text but no pane
inline constexpr int ID_INDICATOR_EXT = 59136;
inline constexpr int ID_INDICATOR_OVR = 59140;
inline constexpr int ID_INDICATOR_REC = 59141;

// Prompts shown while the user goes through a window's own menu or the list of
// open windows in the Window menu
inline constexpr int IDS_WINDOW_SIZE = 61184;
inline constexpr int IDS_WINDOW_MOVE = 61185;
inline constexpr int IDS_WINDOW_MINIMIZE = 61186;
inline constexpr int IDS_WINDOW_MAXIMIZE = 61187;
inline constexpr int IDS_WINDOW_NEXT = 61188;
inline constexpr int IDS_WINDOW_PREV = 61189;
inline constexpr int IDS_WINDOW_CLOSE = 61190;
inline constexpr int IDS_WINDOW_RESTORE = 61202;
inline constexpr int IDS_WINDOW_TASKLIST = 61203;
inline constexpr int IDS_WINDOW_LIST = 61215;

// Toolbar resource format and button size
inline constexpr int TOOLBAR_VERSION = 1;
inline constexpr int TOOLBAR_BUTTON_WIDTH = 16;
inline constexpr int TOOLBAR_BUTTON_HEIGHT = 15;
