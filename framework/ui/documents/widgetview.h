#pragma once

#include <QWidget>

#include "documentview.h"

namespace fw {

/// A document's view made of plain widgets (a list, a form, a text) rather
/// than GL: no context of its own, painted by Qt as any widget is. The
/// program puts its widgets into it, fills them in OnInitialUpdate and
/// follows its document's notices from there.
class WidgetView : public QWidget, public DocumentView {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    WidgetView();

    QWidget& widget() override { return *this; }
    QSize sizeHint() const override { return kPreferredSize; }
};

}  // namespace fw
