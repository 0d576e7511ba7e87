#include "gltfwriter.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <cerrno>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>

namespace {

const char* const kCannotSave = "The file \"%1\" could not be saved: %2. The file on disk was left as it was.";
const char* const kCannotSavePair =
    "The files \"%1\" and \"%2\" could not be saved: %3. The files on disk were left as they were.";
const char* const kIsFolder = "it is a folder, not a file";
const char* const kMissingFolder = "the folder \"%1\" does not exist";
const char* const kStagingCut = "the copy that the glTF library wrote in \"%1\" is not whole (is that disk full?)";

[[noreturn]] void fail(const QString& message) { throw GltfWriteError(message.toStdString()); }

/// Why a file cannot be written there at all, before anything is written;
/// empty when nothing stands in the way.
QString obstacle(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return kIsFolder;
    if (!info.absoluteDir().exists()) return QString(kMissingFolder).arg(info.absolutePath());
    return {};
}

/// Writes the bytes into a save file that is left open for its commit; why
/// not, with the byte where writing stopped, as a scene's save says it.
QString writeWhole(fw::SafeSaveFile& file, const char* data, std::size_t size) {
    if (!file.open()) return file.errorString();
    const qint64 written = file.write(data, static_cast<qint64>(size));
    if (written == static_cast<qint64>(size)) return {};
    return file.errorString() + " at byte " + QString::number(written > 0 ? written : 0);
}

/// An output stream's buffer that hands every write straight to a device,
/// and remembers how many bytes it took and whether one was refused.
class DeviceBuffer : public std::streambuf {
public:
    explicit DeviceBuffer(QIODevice& device) : device_(device) {}
    qint64 written() const { return written_; }
    bool failed() const { return failed_; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        if (failed_) return 0;
        const qint64 n = device_.write(data, size);
        if (n > 0) written_ += n;
        if (n != size) failed_ = true;
        return n > 0 ? n : 0;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    QIODevice& device_;
    qint64 written_ = 0;
    bool failed_ = false;
};

/// The JSON of the side-car form as tinygltf writes it: it writes that form
/// only to files of its own choosing, so it writes them into a private
/// folder, and the JSON is read back from there. Compact JSON holds one line
/// break, its last byte: a copy cut short by a full disk has none.
/// Empty, with the reason, when it cannot be had.
QByteArray sideCarJson(const tinygltf::Model& model, QString* reason) {
    QTemporaryDir staging(QDir::tempPath() + "/veltrane-export-XXXXXX");
    if (!staging.isValid()) {
        *reason = "a private folder for the glTF library could not be made: " + staging.errorString();
        return {};
    }
    const QString json = staging.filePath("scene.gltf");
    // What tinygltf says is only whether it could open its files; what it
    // wrote is checked instead (a file it could not write reads as empty).
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToFile(&model, QFile::encodeName(json).toStdString(), false, false, false, false);
    QFile file(json);
    QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (text.isEmpty() || text.indexOf('\n') != text.size() - 1) {
        *reason = QString(kStagingCut).arg(staging.path());
        return {};
    }
    return text;
}

/// The old file a save replaces, kept under a second name (a hard link
/// beside it) until the save is done, so that it can be put back.
struct KeptFile {
    QByteArray path;   // the file itself, links followed; empty if there is none
    QByteArray kept;   // its second name; empty if none could be made

    explicit KeptFile(const QString& file) {
        const QString target = QFileInfo(file).canonicalFilePath();
        if (target.isEmpty()) return;
        path = QFile::encodeName(target);
        for (int attempt = 0; attempt < 100 && kept.isEmpty(); ++attempt) {
            const QByteArray name = path + ".previous-" + QByteArray::number(::getpid()) + "-" +
                                    QByteArray::number(attempt);
            if (::link(path.constData(), name.constData()) == 0) kept = name;
            else if (errno != EEXIST) break;
        }
    }
    ~KeptFile() {
        if (!kept.isEmpty()) ::unlink(kept.constData());
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    /// Puts the old file back in place of the new one at `now` (its second
    /// name goes with the rename), or removes the new one if there was no
    /// old file.
    void restore(const QString& now) {
        if (path.isEmpty()) ::unlink(QFile::encodeName(now).constData());
        else if (!kept.isEmpty()) ::rename(kept.constData(), path.constData());
    }
};

void writeSideCar(tinygltf::Model& model, const QString& path, const fw::SaveCalls& calls) {
    const QString binPath = SideCarPath(path);
    const auto failPair = [&](const QString& reason) {
        fail(QString(kCannotSavePair).arg(path, binPath, reason));
    };
    for (const QString& p : {path, binPath})
        if (const QString why = obstacle(p); !why.isEmpty()) failPair(why);
    tinygltf::Buffer& buffer = model.buffers.front();
    buffer.uri = QUrl::toPercentEncoding(QFileInfo(binPath).fileName()).toStdString();
    QString why;
    const QByteArray json = sideCarJson(model, &why);
    if (json.isEmpty()) failPair(why);

    fw::SafeSaveFile jsonFile(path, calls), binFile(binPath, calls);
    const auto& bin = buffer.data;
    if (const QString why = writeWhole(binFile, reinterpret_cast<const char*>(bin.data()), bin.size()); !why.isEmpty())
        failPair(why);
    if (const QString why = writeWhole(jsonFile, json.constData(), static_cast<std::size_t>(json.size()));
        !why.isEmpty())
        failPair(why);
    // A device or a pipe has taken the buffer's bytes as they came: no old
    // file of it to keep, and none to put back.
    std::optional<KeptFile> oldBin;
    if (!binFile.writesDirectly()) oldBin.emplace(binPath);
    if (!binFile.commit()) failPair(binFile.errorString());
    if (!jsonFile.commit()) {
        if (oldBin) oldBin->restore(binPath);
        failPair(jsonFile.errorString());
    }
}

}  // namespace

std::string GltfBytes(const tinygltf::Model& model, GltfForm form) {
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, out, false, form == GltfForm::Binary);
    return std::move(out).str();
}

QString SideCarPath(const QString& gltfPath) {
    const QString suffix = QFileInfo(gltfPath).suffix();
    return gltfPath.chopped(suffix.size()) + "bin";
}

void WriteGltf(tinygltf::Model& model, const QString& path, GltfForm form, const fw::SaveCalls& calls) {
    if (form == GltfForm::SideCar && !model.buffers.empty()) return writeSideCar(model, path, calls);
    if (const QString why = obstacle(path); !why.isEmpty()) fail(QString(kCannotSave).arg(path, why));
    fw::SafeSaveFile file(path, calls);
    if (!file.open()) fail(QString(kCannotSave).arg(path, file.errorString()));
    // Straight into the file, with no copy of a large buffer in between.
    DeviceBuffer buffer(file);
    std::ostream out(&buffer);
    tinygltf::TinyGLTF writer;
    writer.WriteGltfSceneToStream(&model, out, false, form == GltfForm::Binary);
    if (buffer.failed())
        fail(QString(kCannotSave).arg(path, file.errorString() + " at byte " + QString::number(buffer.written())));
    if (!file.commit()) fail(QString(kCannotSave).arg(path, file.errorString()));
}
