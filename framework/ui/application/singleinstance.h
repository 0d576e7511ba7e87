#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace fw {

class Application;
struct CommandLineInfo;

/// One running instance per user takes the documents that later starts are
/// asked to open: it listens on a local socket in the user's runtime folder
/// ($XDG_RUNTIME_DIR) that only this user can reach, and a later start with a
/// file hands the file's path to it instead of opening a window of its own.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// `key` names the socket (the application's name).
    SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The socket's full path for a key.
    static QString socketPath(const QString& key);
    /// Hands a file to the instance that runs for this user; true when it
    /// took it, false when none runs (or it did not answer).
    static bool handOver(const QString& key, const QString& path);

    /// Starts taking requests, unless another instance of this user already
    /// does; true when this one listens.
    bool listen();
    bool isListening() const;

    /// Told of every path handed over.
    std::function<void(const QString& path)> onOpenRequest;

private:
    void acceptConnection();
    void readRequest(QLocalSocket* socket);

    QString key_;
    QLocalServer* server_ = nullptr;
};

/// Open requests from the desktop. A start with a file while an instance of
/// this user runs hands the file over and returns false: the start ends.
/// Otherwise this instance takes the requests from then on (opening each
/// file and raising its main window) and true comes back.
bool EnableShellOpen(Application& app, const CommandLineInfo& info);

}  // namespace fw
