#pragma once

#include <QString>
#include <functional>

class QMessageBox;

namespace fw {

// The type of a message box: one set of buttons, optionally with an icon.
namespace mb {
inline constexpr int Ok = 0x00;
inline constexpr int OkCancel = 0x01;
inline constexpr int AbortRetryIgnore = 0x02;
inline constexpr int YesNoCancel = 0x03;
inline constexpr int YesNo = 0x04;
inline constexpr int RetryCancel = 0x05;
inline constexpr int IconError = 0x10;
inline constexpr int IconQuestion = 0x20;
inline constexpr int IconWarning = 0x30;
inline constexpr int IconInformation = 0x40;
}  // namespace mb

/// The framework's message box: a modal box with the application's name as
/// caption and the buttons of its type (one OK button for type 0). Returns
/// the id of the button that ended it (fw::button::Ok for OK). There is no
/// help system, so the help context is accepted and not used.
int MessageBox(const QString& text, int type = mb::Ok, int helpContext = 0);

/// Makes a box at least wide enough for a window manager's title bar to
/// show its whole caption beside the frame's icon and buttons: a short
/// message ("Select sphere!") would otherwise make a box so narrow that the
/// caption is cut to its first letter. Every message box of the framework
/// goes through it.
void fitCaption(QMessageBox& box);

/// Someone who wants to see every message box once it is up, inside its
/// modal run (an automated check of the program, for one). The watcher may
/// read the box and close it.
using MessageBoxWatcher = std::function<void(QMessageBox& box)>;
/// Installs a watcher (an empty one removes it); returns the one before.
MessageBoxWatcher setMessageBoxWatcher(MessageBoxWatcher watcher);

}  // namespace fw
