#include "displaycheck.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstring>

namespace fw {

namespace {

// A Qt option's value from the command line ("-platform xcb"), or empty.
QString optionValue(const QStringList& arguments, const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

// Errors of the connection itself, before any X server took part. Others
// (no such file, say) are left behind as well by reading the cookies, after a
// server has answered: those are no reason of their own.
bool isConnectError(int error) {
    return error == ECONNREFUSED || error == ETIMEDOUT || error == EHOSTUNREACH || error == ENETUNREACH;
}

}  // namespace

QString displayConnectReason(int xcbError, int connectErrno) {
    switch (xcbError) {
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("it is not the name of a display");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("the display has no such screen");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return QStringLiteral("there is not enough memory");
    default:
        break;
    }
    if (isConnectError(connectErrno)) return QString::fromLocal8Bit(std::strerror(connectErrno));
    return QStringLiteral("the X server refused the connection (not authorized?)");
}

bool displayAnswers(const QStringList& arguments, QString* why) {
    QString platform = optionValue(arguments, QStringLiteral("-platform"));
    if (platform.isEmpty()) platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))) return true;
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;

    QString display = optionValue(arguments, QStringLiteral("-display"));
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        *why = QStringLiteral("cannot open the display \"\": no display is named (DISPLAY is not set)");
        return false;
    }
    errno = 0;
    const QByteArray name = display.toLocal8Bit();
    // With a screen to fill in, as Qt asks, a screen the server lacks fails too.
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screen);
    const int connectErrno = errno;
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0) return true;
    *why = QStringLiteral("cannot open the display \"%1\": %2").arg(display, displayConnectReason(error, connectErrno));
    return false;
}

}  // namespace fw
