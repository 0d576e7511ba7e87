#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "core/runtimeclass.h"

namespace fw {

class AppServices;
class ChildWindowHost;
class Document;
class MdiChild;

/// A document type: its strings (from the resource of its id) and the
/// records of its document, frame and view classes. Makes documents and
/// their windows, and keeps the open documents of its type. The application
/// attaches it to its services and its main frame, where the windows go.
class DocTemplate {
public:
    /// The fields of the document type string, split at its line breaks.
    enum Field { WindowTitle, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId, RegFileTypeName };

    DocTemplate(int resourceId, const RuntimeClass* docClass, const RuntimeClass* frameClass,
                const RuntimeClass* viewClass);
    ~DocTemplate();

    /// Called by the application that keeps the template; `mainFrame` may be
    /// null until the main window is made.
    void attach(AppServices& services, ChildWindowHost* mainFrame);
    AppServices* services() const { return services_; }

    int resourceId() const { return resourceId_; }
    QString GetDocString(Field field) const;
    /// The filter name with its pattern, "Notebook Files (*.nbk)" say, for
    /// the file dialogs.
    QString fileDialogFilter() const;

    /// A new document through its record, kept in the list; null if the record
    /// cannot make one.
    Document* CreateNewDocument();
    /// A frame and its view through their records, attached to the document
    /// and put into the main frame; null without a main frame. `viewClass`
    /// names another kind of view of the document for this window (a list
    /// beside a picture, say); null takes the template's own.
    MdiChild* CreateNewFrame(Document* doc, const RuntimeClass* viewClass = nullptr);
    /// The view's initial update; then the frame is shown.
    void InitialUpdateFrame(MdiChild* frame);

    /// Makes a new untitled document (empty path) or opens a file in a new
    /// document, with its first window. On failure nothing is left behind and
    /// `error` says why.
    Document* OpenDocumentFile(const QString& path, QString* error);
    void RemoveDocument(Document* doc);
    /// An untitled document given its title elsewhere (a recovered one):
    /// later untitled documents are numbered past it.
    void noteUntitledTitle(const QString& title);
    const std::vector<Document*>& documents() const { return documents_; }
    Document* findByPath(const QString& path) const;

private:
    int resourceId_;
    const RuntimeClass* docClass_;
    const RuntimeClass* frameClass_;
    const RuntimeClass* viewClass_;
    AppServices* services_ = nullptr;
    ChildWindowHost* mainFrame_ = nullptr;
    QStringList fields_;
    std::vector<Document*> documents_;
    int untitledCount_ = 0;
};

}  // namespace fw
