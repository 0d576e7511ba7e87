#include "documentio.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <new>

#include "archive.h"
#include "filekind.h"
#include "object.h"
#include "safesavefile.h"

namespace fw {

namespace {
const char* const kCannotOpen = "The file \"%1\" could not be opened: %2.";
// One sentence that names the file, then on a line of its own why.
const char* const kNotOfKind = "The file \"%1\" is not a %2.\n%3";
// A save that failed says what is on disk now: the old file as it was, or,
// where there was none, no file at all.
const char* const kCannotSave = "The file \"%1\" could not be saved: %2. The file on disk was left as it was.";
const char* const kCannotSaveNew = "The file \"%1\" could not be saved: %2. No file was made.";
const char* const kOldKeptIn =
    "The file \"%1\" could not be saved: %2. Its old contents could not be put back either: they are kept in \"%3\".";
const char* const kMissingFile = "it does not exist";
const char* const kIsFolder = "it is a folder, not a file";
const char* const kMissingFolder = "the folder \"%1\" does not exist";
const char* const kOutOfMemory = "there is not enough memory to hold it";

QString cannotOpen(const QString& path, const QString& reason) { return QString(kCannotOpen).arg(path, reason); }
QString cannotSave(const QString& path, const QString& reason, bool fileWasThere) {
    return QString(fileWasThere ? kCannotSave : kCannotSaveNew).arg(path, reason);
}

}  // namespace

bool loadDocumentFile(Object& doc, const FileKind& kind, const QString& path, QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = cannotOpen(path, kMissingFile);
        return false;
    }
    // Tested here because Linux lets a folder be opened for reading; the failure would otherwise
    // come only with the first read.
    if (info.isDir()) {
        *error = cannotOpen(path, kIsFolder);
        return false;
    }
    // A named pipe that nothing writes to would hold the open for ever: open
    // without waiting for a writer (such a pipe then reads as empty), and read
    // with waiting as usual.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = cannotOpen(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The archive reads in large chunks of its own: no second buffer.
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it on every return; until then
    // it must be closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        *error = cannotOpen(path, file.errorString());
        ::close(fd);
        return false;
    }
    try {
        Archive ar(Archive::Mode::Load, file);
        doc.Serialize(ar);
    } catch (const ArchiveError& e) {
        const QString reason = QString::fromStdString(e.what());
        // A kind without a name, which is FileKind's default, gets the plain "could not be opened"
        // message even if it calls the file another kind.
        const QString kindName = kind.FileKindName();
        *error = !kindName.isEmpty() && kind.IsOtherKindOfFile(e)
                     ? QString(kNotOfKind).arg(path, kindName, kind.OtherKindReason(e))
                     : cannotOpen(path, reason);
        return false;
    } catch (const std::bad_alloc&) {
        *error = cannotOpen(path, kOutOfMemory);
        return false;
    }
    return true;
}

bool saveDocumentFile(Object& doc, const QString& path, QString* error) {
    return saveDocumentFile(doc, path, error, SaveCalls::system());
}

bool saveDocumentFile(Object& doc, const QString& path, QString* error, const SaveCalls& calls, mode_t newFileMode) {
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = cannotSave(path, kIsFolder, false);
        return false;
    }
    if (!info.absoluteDir().exists()) {
        *error = cannotSave(path, QString(kMissingFolder).arg(info.absolutePath()), false);
        return false;
    }
    const bool fileWasThere = info.exists();
    SafeSaveFile file(path, calls, newFileMode);
    // The save undone first, so that the message says what is on disk now.
    const auto failed = [&](const QString& reason) {
        *error = file.cancel() && file.keptCopy().isEmpty() ? cannotSave(path, reason, fileWasThere)
                                                            : QString(kOldKeptIn).arg(path, reason, file.keptCopy());
        return false;
    };
    if (!file.open()) return failed(file.errorString());
    try {
        Archive ar(Archive::Mode::Store, file);
        doc.Serialize(ar);
        ar.Flush();
    } catch (const ArchiveError& e) {
        return failed(QString::fromStdString(e.what()));
    } catch (const std::bad_alloc&) {
        return failed(kOutOfMemory);
    }
    if (!file.commit()) return failed(file.errorString());
    return true;
}

}  // namespace fw
