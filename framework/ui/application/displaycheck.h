#pragma once

#include <QString>
#include <QStringList>

namespace fw {

/// Whether the X display that Qt is about to open answers, checked before Qt
/// tries: Qt ends the process with an abort and a hint to reinstall it when
/// it cannot. False with the reason, in a user's words, naming the display:
/// `cannot open the display ":5": Connection refused`. Only the X11 platform
/// is checked; another platform, named or chosen by a Wayland session, is
/// left to Qt.
bool displayAnswers(const QStringList& arguments, QString* why);

/// Why a connection to an X display failed, from xcb's error and the errno
/// its connect left: the system's words where no server answered at all.
QString displayConnectReason(int xcbError, int connectErrno);

}  // namespace fw
