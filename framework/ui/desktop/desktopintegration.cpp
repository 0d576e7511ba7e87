#include "desktopintegration.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

#include "core/commandids.h"
#include "core/resourcetypes.h"
#include "core/safesavefile.h"
#include "ui/documents/doctemplate.h"

namespace fw {

namespace {
// The desktop's cache tools get this long before start-up goes on without them.
constexpr int kToolTimeoutMs = 10000;

QByteArray readAll(const QString& path) {
    // A regular file only: a named pipe would hold the start-up until
    // something wrote into it.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes `bytes` to `path` unless it holds them already; true when written.
/// A device or a named pipe in a file's place (an entry linked to /dev/null
/// to keep it away) is the user's, left as it is: a pipe would hold the
/// start-up until something read from it.
bool writeIfDifferent(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    struct stat named = {};
    const bool held = ::stat(QFile::encodeName(path).constData(), &named) == 0;
    if (held && (S_ISCHR(named.st_mode) || S_ISFIFO(named.st_mode))) return false;
    if (info.exists() && readAll(path) == bytes) return false;
    QDir().mkpath(info.absolutePath());
    SafeSaveFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "The desktop file %s could not be written: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    return true;
}

/// Runs a cache tool of the desktop if it is installed; its absence or
/// failure is no error of ours.
void runIfPresent(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {folder});
    if (process.waitForStarted()) process.waitForFinished(kToolTimeoutMs);
}

QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

/// A desktop entry argument: quoted when it holds characters the Exec key
/// reserves.
QString execArgument(QString path) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    path.replace(QLatin1String("%"), QLatin1String("%%"));  // field codes start with %
    bool quote = false;
    for (QChar c : path) quote = quote || reserved.contains(c);
    if (!quote) return path;
    QString escaped;
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Inside the quotes a backslash is itself escaped once more by the key's
    // string rules.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
}  // namespace

DesktopRegistration registrationFor(const DocTemplate& docTemplate, const QString& baseName,
                                    const QString& desktopId, const QString& program, const QString& desktopEntryPath,
                                    const QString& iconRoot) {
    DesktopRegistration r;
    r.baseName = baseName;
    r.desktopId = desktopId;
    r.program = program;
    r.extension = docTemplate.GetDocString(DocTemplate::FilterExt);
    r.typeId = docTemplate.GetDocString(DocTemplate::RegFileTypeId);
    r.typeName = docTemplate.GetDocString(DocTemplate::RegFileTypeName);
    // The registered name is an identifier ("Notebook.Document"); people see the comment.
    if (const char* comment = findString(cmd::DocumentTypeCommentString)) r.comment = QString::fromUtf8(comment);
    r.desktopEntry = desktopEntryPath;
    r.iconRoot = iconRoot;
    return r;
}

QString mimeTypeFor(const QString& typeId) {
    QString name = typeId.toLower();
    name.replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("application/x-") + name;
}

QByteArray mimePackage(const DesktopRegistration& r) {
    const QString type = mimeTypeFor(r.typeId);
    QString icon = type;
    icon.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString text = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"%1\">\n"
                             "    <comment>%2</comment>\n"
                             "    <icon name=\"%3\"/>\n"
                             "    <glob pattern=\"*%4\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n")
                             .arg(xmlEscaped(type), xmlEscaped(r.comment.isEmpty() ? r.typeName : r.comment),
                                  xmlEscaped(icon), xmlEscaped(r.extension));
    return text.toUtf8();
}

QByteArray desktopEntry(const DesktopRegistration& r) {
    const QString type = mimeTypeFor(r.typeId);
    QStringList lines = QString::fromUtf8(readAll(r.desktopEntry)).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) lines << QStringLiteral("[Desktop Entry]") << QStringLiteral("Type=Application");
    // The program takes one document on its command line.
    const QString exec = QStringLiteral("Exec=%1 %f").arg(execArgument(r.program));
    const QString mime = QStringLiteral("MimeType=%1;").arg(type);  // when the entry lists none
    bool hasExec = false, hasMime = false;
    for (QString& line : lines) {
        if (line.startsWith(QLatin1String("Exec="))) {
            line = exec;
            hasExec = true;
        } else if (line.startsWith(QLatin1String("MimeType="))) {
            if (!line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(';')).contains(type)) {
                if (!line.endsWith(QLatin1Char(';')) && !line.endsWith(QLatin1Char('='))) line += QLatin1Char(';');
                line += type + QLatin1Char(';');
            }
            hasMime = true;
        }
    }
    if (!hasExec) lines << exec;
    if (!hasMime) lines << mime;
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QString execProgram(const QString& execValue) {
    // First the key's string escapes, then the Exec quoting: words apart at
    // spaces, double quotes around a word with reserved characters, in which
    // a backslash escapes the next character.
    QString value;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        const QChar c = execValue[i];
        if (c != QLatin1Char('\\') || i + 1 == execValue.size()) {
            value += c;
            continue;
        }
        const QChar next = execValue[++i];
        value += next == QLatin1Char('s')   ? QChar(' ')
                 : next == QLatin1Char('t') ? QChar('\t')
                 : next == QLatin1Char('n') ? QChar('\n')
                 : next == QLatin1Char('r') ? QChar('\r')
                                            : next;
    }
    QString program;
    qsizetype i = 0;
    while (i < value.size() && value[i].isSpace()) ++i;
    if (i < value.size() && value[i] == QLatin1Char('"')) {
        for (++i; i < value.size() && value[i] != QLatin1Char('"'); ++i) {
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
            program += value[i];
        }
    } else {
        for (; i < value.size() && !value[i].isSpace(); ++i) program += value[i];
    }
    program.replace(QLatin1String("%%"), QLatin1String("%"));
    return program;
}

namespace {
/// The keys of a desktop entry file's [Desktop Entry] group.
QHash<QString, QString> entryKeys(const QString& path) {
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QString& raw : QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0).trimmed(), line.section(QLatin1Char('='), 1).trimmed());
    }
    return keys;
}

/// The file a program name stands for, symbolic links resolved; empty when
/// there is none.
QString resolvedProgram(const QString& program) {
    if (program.isEmpty()) return {};
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

QString entryFileOf(const DesktopRegistration& r, const QString& dataDir) {
    return dataDir + QStringLiteral("/applications/%1.desktop").arg(r.desktopId);
}

/// Removes the user-level desktop entry that an earlier start wrote, when it
/// is still as that start wrote it; true when removed.
bool removeOwnEntry(const DesktopRegistration& r, const QString& dataDir) {
    const QString path = entryFileOf(r, dataDir);
    DesktopRegistration earlier = r;
    earlier.program = execProgram(entryKeys(path).value(QStringLiteral("Exec")));
    return readAll(path) == desktopEntry(earlier) && QFile::remove(path);
}
}  // namespace

QString installedEntry(const DesktopRegistration& r, const QStringList& systemDirs) {
    const QString type = mimeTypeFor(r.typeId);
    const QString self = resolvedProgram(r.program);
    for (const QString& dir : systemDirs) {
        const QString applications = dir + QStringLiteral("/applications");
        QDirIterator entries(applications, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            QString path = entries.next();
            const QHash<QString, QString> keys = entryKeys(path);
            if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true")) continue;
            if (!keys.value(QStringLiteral("MimeType")).split(QLatin1Char(';')).contains(type)) continue;
            // The desktop id of applications/a/b.desktop is a-b.desktop.
            QString id = QDir(applications).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            const QString program = resolvedProgram(execProgram(keys.value(QStringLiteral("Exec"))));
            if (id == r.desktopId + QStringLiteral(".desktop") || (!self.isEmpty() && program == self)) return path;
        }
    }
    return {};
}

QStringList registerDocumentType(const DesktopRegistration& r, const QString& dataDir, const QStringList& systemDirs) {
    QStringList written;
    const QString entryFile = entryFileOf(r, dataDir);
    if (!installedEntry(r, systemDirs).isEmpty()) {
        if (removeOwnEntry(r, dataDir))
            runIfPresent(QStringLiteral("update-desktop-database"), dataDir + "/applications");
        return written;
    }
    const QString mimeFile = dataDir + QStringLiteral("/mime/packages/%1.xml").arg(r.baseName);
    if (writeIfDifferent(mimeFile, mimePackage(r))) written << mimeFile;
    if (writeIfDifferent(entryFile, desktopEntry(r))) written << entryFile;
    if (!r.iconRoot.isEmpty()) {
        QDirIterator icons(r.iconRoot, QDir::Files, QDirIterator::Subdirectories);
        while (icons.hasNext()) {
            const QString source = icons.next();
            const QString target = dataDir + QStringLiteral("/icons/") + QDir(r.iconRoot).relativeFilePath(source);
            if (writeIfDifferent(target, readAll(source))) written << target;
        }
    }
    if (written.contains(mimeFile)) runIfPresent(QStringLiteral("update-mime-database"), dataDir + "/mime");
    if (written.contains(entryFile)) runIfPresent(QStringLiteral("update-desktop-database"), dataDir + "/applications");
    return written;
}

QString userDataDir() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

QStringList systemDataDirs() {
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    return (dirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dirs).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace fw
