#include "sceneaccessibility.h"

#include <QEvent>

#include "core/resourcetypes.h"
#include "resources/resource.h"
#include "scene/int32math.h"
#include "scene/veltranedoc.h"
#include "veltraneview.h"

namespace {

QString text(int id) {
    const char* s = fw::findString(id);
    return QString::fromUtf8(s ? s : "");
}

// A colour component as the Properties dialog shows it: 0 to 255.
QString component(double value) { return QString::number(truncateToInt32(value * 255.0)); }

}  // namespace

SceneAccessibility::SceneAccessibility(CVeltraneView& view) : QObject(&view), view_(view) {
    view.setAccessibleName(text(IDS_VIEW_NAME));
    view.installEventFilter(this);
}

QString SceneAccessibility::Describe(const CVeltraneDoc* doc, const CSphere* selected, std::size_t selectedIndex) {
    if (!doc) return {};
    const QString count = QString::number(doc->m_sphereList.GetCount());
    if (!selected) return text(IDS_VIEW_DESCRIPTION).arg(count, text(IDS_VIEW_NO_PICK));
    const QString pick = text(IDS_VIEW_PICK)
                             .arg(QString::number(selectedIndex + 1), component(selected->m_red),
                                  component(selected->m_green), component(selected->m_blue),
                                  QString::number(selected->m_radius));
    return text(IDS_VIEW_DESCRIPTION).arg(count, pick);
}

void SceneAccessibility::Refresh() {
    const CVeltraneDoc* doc = view_.GetDocument();
    const CSphere* pick = view_.m_pSelected;
    const QString words = Describe(doc, pick, doc && pick ? indexOfPick(*doc, pick) : 0);
    if (words != view_.accessibleDescription()) view_.setAccessibleDescription(words);
}

std::size_t SceneAccessibility::indexOfPick(const CVeltraneDoc& doc, const CSphere* selected) {
    if (selected == indexedPick_ && doc.Generation() == indexedGeneration_) return pickIndex_;
    std::size_t index = 0;
    for (const CSphere* sphere : doc.m_sphereList) {
        if (sphere == selected) break;
        ++index;
    }
    indexedPick_ = selected;
    indexedGeneration_ = doc.Generation();
    pickIndex_ = index;
    return index;
}

bool SceneAccessibility::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && (event->type() == QEvent::Paint || event->type() == QEvent::FocusIn)) Refresh();
    return false;
}
