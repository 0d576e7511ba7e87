#pragma once

#include <QSize>
#include <cstdint>

#include "core/commandtarget.h"
#include "core/document.h"
#include "core/object.h"

class QWidget;

namespace fw {

/// A view of a document, whatever widget shows it: what its window, its
/// template and the frame need of it. It counts itself among its document's
/// views while it shows it. A window holds one; a GL view (View) and a view
/// made of plain widgets (WidgetView) are its kinds.
class DocumentView : public Object, public CommandTarget {
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    DocumentView() = default;
    ~DocumentView() override;
    DocumentView(const DocumentView&) = delete;
    DocumentView& operator=(const DocumentView&) = delete;

    /// The widget that shows the view: the one its window holds.
    virtual QWidget& widget() = 0;
    /// The size a view asks for, which cascading gives a new window.
    static constexpr QSize kPreferredSize{480, 360};

    Document* GetDocument() const { return document_; }
    /// Shows `doc` (null: none) from now on, counted among its views.
    void attachDocument(Document* doc);

    /// Runs once the view is attached to its document, before it is first shown.
    virtual void OnInitialUpdate() {}
    /// The framework's initial update: OnInitialUpdate, after which the view shows its document.
    virtual void initialUpdate() { OnInitialUpdate(); }
    /// Told when its window becomes (`activate`) or stops being the active
    /// document window; `activated` and `deactivated` are the views of the
    /// two windows, either of them possibly null.
    virtual void activationChanged(bool activate, DocumentView* activated, DocumentView* deactivated);
    /// The window goes away: the last chance to release what the view holds.
    virtual void OnDestroy() {}
    /// May adjust the window style before the window is made; false abandons it.
    virtual bool PreCreateWindow(std::uint32_t& style);

    /// The window goes away: runs OnDestroy once, then lets go of the
    /// document. The frame calls it before the widget is deleted, while the
    /// derived view still exists.
    void notifyDestroy();

private:
    Document* document_ = nullptr;
    bool destroyed_ = false;
};

}  // namespace fw
