#pragma once

#include <QMdiSubWindow>

#include "core/commandtarget.h"
#include "core/object.h"

namespace fw {

class Document;
class View;

/// The frame of one document window inside the main window; its view fills it.
class MdiChild : public QMdiSubWindow, public Object, public CommandTarget {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    MdiChild();
    ~MdiChild() override;

    /// May adjust the window style before the window is made; false abandons it.
    virtual bool PreCreateWindow(std::uint32_t& style);

    void setContent(Document* doc, View* view);
    Document* document() const { return document_; }
    View* view() const { return view_; }

    /// Sets the caption from the document's title (with ":n" when the
    /// document has several windows) and its modified mark.
    void updateTitle(int windowNumber);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Document* document_ = nullptr;
    View* view_ = nullptr;
};

}  // namespace fw
