#include "widgetview.h"

namespace fw {

const RuntimeClass WidgetView::classRecord{"WidgetView", RuntimeClass::kNotStored, nullptr,
                                           &DocumentView::classRecord};

WidgetView::WidgetView() {
    // Reached by Tab as by a click, as a GL view is.
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace fw
