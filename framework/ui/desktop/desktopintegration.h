#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fw {

class DocTemplate;

/// What the desktop needs to know of the program and its one document type.
struct DesktopRegistration {
    QString baseName;      // names the MIME package ("notebook")
    QString desktopId;     // names the desktop entry, in reverse-domain form ("org.example.Notebook")
    QString program;       // absolute path of the program that opens the documents
    QString extension;     // the files' extension (".nbk")
    QString typeId;        // the document type's identifier ("Notebook.Document")
    QString typeName;      // its readable name
    QString comment;       // what file managers call it (the name above when empty)
    QString desktopEntry;  // resource path of the desktop entry; its Exec line is set to `program`
    QString iconRoot;      // resource folder laid out as icons/ under the data directory
};

/// The registration from a document template's strings (fields 5 to 7).
DesktopRegistration registrationFor(const DocTemplate& docTemplate, const QString& baseName,
                                    const QString& desktopId, const QString& program, const QString& desktopEntry,
                                    const QString& iconRoot);

/// The shared-mime-info type name of a document type identifier:
/// "Notebook.Document" is "application/x-notebook-document".
QString mimeTypeFor(const QString& typeId);
/// The MIME package that declares the type: its name, readable name, icon
/// and file-name pattern.
QByteArray mimePackage(const DesktopRegistration& registration);
/// The desktop entry: the resource's entry with the Exec line running the
/// program on one file and the MIME type listed.
QByteArray desktopEntry(const DesktopRegistration& registration);

/// The program a desktop entry's Exec value runs: its first word, unquoted
/// and unescaped as the desktop entry rules say; empty when there is none.
QString execProgram(const QString& execValue);

/// The desktop entry in `systemDirs` (each laid out as /usr/share) that stands
/// for an installed copy of this program, or empty. That is an entry for the
/// document's MIME type that either runs this same program -- its Exec's
/// program, looked up in $PATH when it is a bare name, is the same file as
/// `registration.program` once symbolic links are resolved -- or carries the
/// program's own desktop id, which a user-level entry of that id would hide.
QString installedEntry(const DesktopRegistration& registration, const QStringList& systemDirs);

/// Registers the document type with the desktop under `dataDir` (the user's
/// $XDG_DATA_HOME): mime/packages/, applications/ and icons/, unless an
/// installed copy has registered it in `systemDirs` ($XDG_DATA_DIRS): a
/// user-level registration would shadow that one. Each file is written only
/// when it is missing or different; then the desktop's caches are brought up
/// to date where their tools exist. With an installed copy nothing is
/// written, and a user-level desktop entry that an earlier start wrote (as it
/// was written: a user's edits keep it) is removed, as it would hide the
/// installed one. Returns the files written; a file that cannot be written is
/// reported on standard error and start-up goes on.
QStringList registerDocumentType(const DesktopRegistration& registration, const QString& dataDir,
                                 const QStringList& systemDirs);

/// The user's data directory: $XDG_DATA_HOME, or ~/.local/share.
QString userDataDir();
/// The system's data directories: $XDG_DATA_DIRS, or /usr/local/share and /usr/share.
QStringList systemDataDirs();

}  // namespace fw
