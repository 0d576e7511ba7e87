#pragma once

#include <QMdiSubWindow>

#include "core/commandtarget.h"
#include "core/notice.h"
#include "core/object.h"

namespace fw {

class AppServices;
class DocTemplate;
class Document;
class DocumentView;
class View;

/// The frame of one document window inside the main window; its view (of
/// any kind: a GL view or one of plain widgets) fills it. It knows the
/// template that made it and the application's services, which decide
/// whether it may close. While its view has the keyboard focus
/// the frame shows it: a ring in the highlight colour on the frame just
/// around the view, never on the view's own pixels (maximised, the frame
/// keeps a band that wide around the view for it).
class MdiChild : public QMdiSubWindow, public Object, public CommandTarget {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    MdiChild();
    ~MdiChild() override;

    /// May adjust the window style before the window is made; false abandons it.
    virtual bool PreCreateWindow(std::uint32_t& style);

    /// The window's template, the services that decide its closing (null:
    /// none), its document and view; from now on it passes on the document's
    /// change notices as documentStateChanged.
    void setContent(DocTemplate& docTemplate, AppServices* services, Document* doc, DocumentView* view);
    DocTemplate* docTemplate() const { return docTemplate_; }
    Document* document() const { return document_; }
    /// Its view, whatever its kind.
    DocumentView* documentView() const { return view_; }
    /// Its view when that is a GL view; null for a view of another kind.
    View* view() const { return glView_; }

    /// Sets the caption from the document's title (with ":n" when the
    /// document has several windows) and its modified mark.
    void updateTitle(int windowNumber);
    /// The caption without the modified mark, as the main window's title and
    /// the Window menu show it.
    QString caption() const { return caption_; }

    /// How wide the focus ring is, in pixels.
    static constexpr int kFocusRingWidth = 2;

signals:
    /// The document's title or modified flag changed.
    void documentStateChanged();

protected:
    /// A window that closes ends its view (and with it the view's renderer)
    /// and lets go of its document before the services hear of it: the
    /// document of the last window is deleted then, with nothing left to
    /// reach it.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void endView();

    DocTemplate* docTemplate_ = nullptr;
    AppServices* services_ = nullptr;
    Document* document_ = nullptr;
    Notice::Subscription documentNotice_;
    DocumentView* view_ = nullptr;
    View* glView_ = nullptr;   // view_ when it is a GL view
    QWidget* focusShown_ = nullptr;   // the widget whose focus the ring shows
    QString caption_;
};

}  // namespace fw
