#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace fw {

class DocTemplate;

/// What the desktop needs to know of the program and its one document type.
struct DesktopRegistration {
    QString baseName;      // names the desktop entry and the MIME package ("veltrane")
    QString program;       // absolute path of the program that opens the documents
    QString extension;     // ".vlt"
    QString typeId;        // the document type's identifier ("Veltrane.Document")
    QString typeName;      // its readable name
    QString desktopEntry;  // resource path of the desktop entry; its Exec line is set to `program`
    QString iconRoot;      // resource folder laid out as icons/ under the data directory
};

/// The registration from a document template's strings (fields 5 to 7).
DesktopRegistration registrationFor(const DocTemplate& docTemplate, const QString& baseName, const QString& program,
                                    const QString& desktopEntry, const QString& iconRoot);

/// The shared-mime-info type name of a document type identifier:
/// "Veltrane.Document" is "application/x-veltrane-document".
QString mimeTypeFor(const QString& typeId);
/// The MIME package that declares the type: its name, readable name, icon
/// and file-name pattern.
QByteArray mimePackage(const DesktopRegistration& registration);
/// The desktop entry: the resource's entry with the Exec line running the
/// program on one file and the MIME type listed.
QByteArray desktopEntry(const DesktopRegistration& registration);

/// Registers the document type with the desktop under `dataDir` (the user's
/// $XDG_DATA_HOME): mime/packages/, applications/ and icons/. Each file is
/// written only when it is missing or different; then the desktop's caches
/// are brought up to date where their tools exist. Returns the files written;
/// a file that cannot be written is reported on standard error and start-up
/// goes on.
QStringList registerDocumentType(const DesktopRegistration& registration, const QString& dataDir);

/// The user's data directory: $XDG_DATA_HOME, or ~/.local/share.
QString userDataDir();

}  // namespace fw
