#pragma once

// Resource and command numbers of Veltrane, named once.

// Frame and document resources
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_VELTRANETYPE = 129;

// Dialog templates
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_SPHEREPROP = 131;

// Strings
inline constexpr int IDS_APP_TITLE = 57344;   // the application's name
inline constexpr int IDS_IDLEMESSAGE = 57345; // "Ready"

// Commands
inline constexpr int ID_EDIT_PROPERTIES = 130;
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_CLOSE = 57602;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_MRU_FILE1 = 57616;
inline constexpr int ID_FILE_MRU_LAST = 57631;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_WINDOW_NEW = 57648;
inline constexpr int ID_WINDOW_ARRANGE = 57649;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE_HORZ = 57651;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;

// Status bar indicators
inline constexpr int ID_SEPARATOR = 0;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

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

// Styles handed to the framework
inline constexpr unsigned MAINFRAME_STYLE = 0x00CF8000;   // overlapped window, title shows the document
inline constexpr unsigned FRAME_ADD_TO_TITLE = 0x00008000;
