#pragma once

// The framework's standard command ids: commands it answers itself (file,
// window and bar commands) and the ids of its bars and indicators.
namespace fw::cmd {
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FilePrint = 57607;
inline constexpr int FileMru1 = 57616;
inline constexpr int FileMruLast = 57631;
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int EditUndo = 57643;
inline constexpr int WindowNew = 57648;
inline constexpr int WindowArrange = 57649;
inline constexpr int WindowCascade = 57650;
inline constexpr int WindowTileHorz = 57651;
inline constexpr int AppAbout = 57664;
inline constexpr int AppExit = 57665;
inline constexpr int NextPane = 57680;
inline constexpr int PrevPane = 57681;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;
inline constexpr int IndicatorCaps = 59137;
inline constexpr int IndicatorNum = 59138;
inline constexpr int IndicatorScrl = 59139;
inline constexpr int AppTitleString = 57344;   // the application's name
inline constexpr int IdleMessageString = 57345;
inline constexpr int WindowListPrompt = 61215;
// Prompts of a document window's own menu (size, move, minimise, maximise,
// next and previous window, close, restore).
inline constexpr int WindowSizePrompt = 61184;
inline constexpr int WindowMovePrompt = 61185;
inline constexpr int WindowMinimizePrompt = 61186;
inline constexpr int WindowMaximizePrompt = 61187;
inline constexpr int WindowNextPrompt = 61188;
inline constexpr int WindowPrevPrompt = 61189;
inline constexpr int WindowClosePrompt = 61190;
inline constexpr int WindowRestorePrompt = 61202;
// The items of a document window's own menu that go to the next and the
// previous document window.
inline constexpr int WindowNextItemString = 57389;
inline constexpr int WindowPrevItemString = 57390;
// Texts of the recovery copies: the question at start, its lines and buttons,
// the report of damaged copies and the status-bar note of a failed copy.
inline constexpr int RecoveryQuestionString = 57376;
inline constexpr int RecoverySavedLineString = 57377;
inline constexpr int RecoveryUntitledLineString = 57378;
inline constexpr int RecoverButtonString = 57379;
inline constexpr int RecoveryDiscardButtonString = 57380;
inline constexpr int RecoveryLaterButtonString = 57381;
inline constexpr int RecoveryDamagedString = 57382;
inline constexpr int RecoveryDamagedLineString = 57383;
inline constexpr int RecoveryWriteFailedString = 57384;
// Why a left-over copy cannot be offered: its record is missing or unreadable.
inline constexpr int RecoveryNoRecordString = 57386;
// The readable name of the document type that file managers show.
inline constexpr int DocumentTypeCommentString = 57385;
// The command line's file argument in the help: its placeholder and what it is.
inline constexpr int FileArgumentString = 57387;
inline constexpr int FileArgumentHelpString = 57388;
}  // namespace fw::cmd
