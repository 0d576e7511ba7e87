/*
 * Passes a file's path from a newly started program to one already running for the same user, over
 * a local socket whose path both derive from the same key. The later start connects, writes the
 * absolute path as one line and waits for the accepted answer; the running instance answers each
 * non-empty line and then opens the file from its event loop. EnableShellOpen joins the two sides:
 * it tries the handover first and starts listening only when none took place.
 */
#include "singleinstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "application.h"
#include "commandline.h"
#include "ui/windows/mdiframe.h"

namespace fw {

namespace {
// A running instance answers within this time or is taken for gone.
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kConnectTimeoutMs = 1000;
constexpr char kAccepted[] = "OK\n";

/// Only a peer of the same user may talk to us: the socket's folder and
/// access mode keep others out, and the kernel's word on the peer confirms it.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}
}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::socketPath(const QString& key) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString name = key.toLower();
    // Without a usable runtime folder the socket goes to the temporary folder, which users share,
    // so the user id joins the name: key "Note" and user 1000 give "note-1000.socket" instead of
    // "note.socket".
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QDir::tempPath() + QStringLiteral("/%1-%2.socket").arg(name).arg(getuid());
    return folder + QStringLiteral("/%1.socket").arg(name);
}

bool SingleInstance::handOver(const QString& key, const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(socketPath(key));
    if (!socket.waitForConnected(kConnectTimeoutMs) || !peerIsThisUser(socket)) return false;
    // The running instance may have another working directory, where a relative path would name a
    // different file; the line break ends the request.
    socket.write(QFileInfo(path).absoluteFilePath().toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) return false;
    // The answer may come in pieces, so reading goes on until a line break; a timeout or a closed
    // connection leaves a text that does not match.
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerTimeoutMs)) answer += socket.readAll();
    return answer == kAccepted;
}

bool SingleInstance::listen() {
    if (server_) return server_->isListening();
    const QString path = socketPath(key_);
    {
        // Somebody answers already: that instance takes the requests.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kConnectTimeoutMs)) return false;
    }
    // Left over by an instance that ended without closing it.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (!server_->listen(path)) {
        delete server_;
        // Null again, so that a later listen() makes a new attempt instead of asking a deleted
        // server.
        server_ = nullptr;
        return false;
    }
    return true;
}

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Bytes that came before the connect above raise no signal for it, so they are read now.
        if (socket->bytesAvailable() > 0) readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    while (socket->canReadLine()) {
        // canReadLine() ensures the closing line break that chopped(1) drops; a partial line stays
        // buffered until more arrives.
        const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
        if (path.isEmpty()) continue;
        // Answer first: opening may show a report, and the other start should
        // not wait for the user.
        socket->write(kAccepted);
        socket->flush();
        if (onOpenRequest)
            QMetaObject::invokeMethod(
                this, [this, path] { onOpenRequest(path); }, Qt::QueuedConnection);
    }
}

bool EnableShellOpen(Application& app, const CommandLineInfo& info) {
    if (info.action == CommandLineInfo::FileOpen && SingleInstance::handOver(app.appName(), info.fileName))
        return false;
    MdiFrame* frame = app.mainFrame();
    // The frame owns the instance, so the main frame must be set before this call.
    auto* instance = new SingleInstance(app.appName(), frame);
    instance->onOpenRequest = [&app](const QString& path) {
        app.OpenDocumentFile(path);
        if (MdiFrame* main = app.mainFrame()) {
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
            main->show();
            main->raise();
            main->activateWindow();
        }
    };
    instance->listen();
    return true;
}

}  // namespace fw
