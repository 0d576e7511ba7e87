#pragma once

#include <sys/types.h>

#include <QIODevice>
#include <QString>
#include <cstddef>
#include <functional>

namespace fw {

/// The system calls a save makes once its temporary file is open. Each can be
/// replaced, so that a test can make one fail as a full disk or a broken
/// device does: a replacement sets errno and returns what the call would.
struct SaveCalls {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> sync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;

    /// The calls of the system itself.
    static SaveCalls system();
};

/// A file written beside its final place under a temporary name and put in
/// its place (synced, then renamed over the old one) only once it is whole,
/// so that a failed save leaves the old file as it was. Every failure keeps
/// the system's own reason of the call that failed, as errorString(); a
/// write the device takes only part of counts as failed. The temporary file
/// goes away with the object unless commit() succeeded.
class SafeSaveFile : public QIODevice {
public:
    explicit SafeSaveFile(const QString& path, SaveCalls calls = SaveCalls::system());
    ~SafeSaveFile() override;
    SafeSaveFile(const SafeSaveFile&) = delete;
    SafeSaveFile& operator=(const SafeSaveFile&) = delete;

    /// Creates the temporary file beside the final one (beside a link's
    /// target, for a symbolic link); false if the final file may not be
    /// written or the folder refuses a new file.
    bool open();
    /// Syncs the temporary file to the device, closes it and renames it over
    /// the final file; false, with the temporary file removed, if any write
    /// or any of these steps failed.
    bool commit();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    void failWith(int error);
    void discard();

    QString path_;
    SaveCalls calls_;
    QByteArray finalName_;  // the file to replace, links followed
    QByteArray tempName_;
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace fw
