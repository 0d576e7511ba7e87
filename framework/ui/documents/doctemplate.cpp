/*
 * Makes documents and their windows from runtime class records and keeps the open documents of one
 * type. Opening a file runs through the whole path: a document is made and listed, loaded or
 * started empty, given a frame and view, then marked unmodified and shown. The document joins the
 * list before it is loaded, so a failure has to take it out again. A window needs the main frame,
 * so attach must have supplied one before a document can open.
 */
#include "doctemplate.h"

#include <QDir>
#include <QFileInfo>

#include "core/debug.h"
#include "core/document.h"
#include "core/resourcetypes.h"
#include "childwindowhost.h"
#include "documentview.h"
#include "mdichild.h"

namespace fw {

DocTemplate::DocTemplate(int resourceId, const RuntimeClass* docClass, const RuntimeClass* frameClass,
                         const RuntimeClass* viewClass)
    : resourceId_(resourceId), docClass_(docClass), frameClass_(frameClass), viewClass_(viewClass) {
    // A missing string gives a list of one empty field, so every later field lookup yields an
    // empty string.
    const char* text = findString(resourceId);
    fields_ = QString::fromUtf8(text ? text : "").split(QLatin1Char('\n'));
}

void DocTemplate::attach(AppServices& services, ChildWindowHost* mainFrame) {
    services_ = &services;
    mainFrame_ = mainFrame;
}

DocTemplate::~DocTemplate() {
    for (Document* doc : documents_) {
        doc->DeleteContents();
        delete doc;
    }
}

QString DocTemplate::GetDocString(Field field) const {
    return field < fields_.size() ? fields_[field] : QString();
}

QString DocTemplate::fileDialogFilter() const { return GetDocString(FilterName); }

Document* DocTemplate::CreateNewDocument() {
    Object* object = docClass_->createObject();
    auto* doc = dynamic_cast<Document*>(object);
    if (!doc) {
        delete object;
        return nullptr;
    }
    documents_.push_back(doc);
    return doc;
}

MdiChild* DocTemplate::CreateNewFrame(Document* doc, const RuntimeClass* viewClass) {
    Object* frameObject = frameClass_->createObject();
    auto* frame = dynamic_cast<MdiChild*>(frameObject);
    const RuntimeClass* shown = viewClass ? viewClass : viewClass_;
    // The view is made once the frame has proved to be of the right class; otherwise viewObject
    // stays null, and deleting it below does nothing.
    Object* viewObject = frame ? shown->createObject() : nullptr;
    auto* view = dynamic_cast<DocumentView*>(viewObject);
    std::uint32_t frameStyle = 0, viewStyle = 0;
    // The main frame and both casts are tested first, so PreCreateWindow never runs on a null
    // pointer. Nothing is attached yet, so deleting the two objects undoes everything.
    if (!mainFrame_ || !frame || !view || !frame->PreCreateWindow(frameStyle) || !view->PreCreateWindow(viewStyle)) {
        FW_TRACE("Warning: could not create a document window\n");
        delete viewObject;
        delete frameObject;
        return nullptr;
    }
    view->attachDocument(doc);
    frame->setContent(*this, services_, doc, view);
    mainFrame_->addChild(frame);
    return frame;
}

void DocTemplate::InitialUpdateFrame(MdiChild* frame) {
    frame->documentView()->initialUpdate();
    mainFrame_->showChild(frame);
}

Document* DocTemplate::OpenDocumentFile(const QString& path, QString* error) {
    Document* doc = CreateNewDocument();
    if (!doc) {
        *error = QStringLiteral("A new document could not be made.");
        return nullptr;
    }
    bool ok;
    if (path.isEmpty()) {
        // With the name "Part" and a count of 2, the title becomes "Part3".
        doc->SetTitle(GetDocString(DocName) + QString::number(++untitledCount_));
        ok = doc->OnNewDocument();
        if (!ok) *error = QStringLiteral("A new document could not be made.");
    } else {
        ok = doc->OnOpenDocument(path);
        if (ok) doc->SetPathName(QFileInfo(path).absoluteFilePath());
        else *error = doc->LastError();
    }
    MdiChild* frame = ok ? CreateNewFrame(doc) : nullptr;
    if (ok && !frame) *error = QStringLiteral("The document window could not be made.");
    if (!frame) {
        // Leaves the list before it is deleted, or the destructor would delete it a second time.
        RemoveDocument(doc);
        doc->DeleteContents();
        delete doc;
        return nullptr;
    }
    // Clears whatever loading or making the window marked as changed, before the view's initial
    // update runs.
    doc->SetModifiedFlag(false);
    InitialUpdateFrame(frame);
    return doc;
}

void DocTemplate::RemoveDocument(Document* doc) { std::erase(documents_, doc); }

void DocTemplate::noteUntitledTitle(const QString& title) {
    const QString name = GetDocString(DocName);
    if (!title.startsWith(name)) return;
    bool ok = false;
    const int number = title.mid(name.size()).toInt(&ok);
    // With the name "Part" and a count of 3, "Part7" raises the count to 7 and the next document
    // is "Part8"; "Part2" or "Part x" changes nothing.
    if (ok && number > untitledCount_) untitledCount_ = number;
}

Document* DocTemplate::findByPath(const QString& path) const {
    // By the name itself, then, where both files exist, by what the names
    // lead to (links, another spelling). QFileInfo's own comparison is not
    // used: it takes any two files that do not exist for the same.
    const QFileInfo wanted(path);
    const QString wantedName = QDir::cleanPath(wanted.absoluteFilePath());
    for (Document* doc : documents_) {
        if (doc->GetPathName().isEmpty()) continue;
        const QFileInfo have(doc->GetPathName());
        if (QDir::cleanPath(have.absoluteFilePath()) == wantedName) return doc;
        // A missing file has an empty canonical path, so without both checks two missing files
        // would match.
        if (wanted.exists() && have.exists() && have.canonicalFilePath() == wanted.canonicalFilePath()) return doc;
    }
    return nullptr;
}

}  // namespace fw
