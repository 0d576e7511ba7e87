#include "sceneaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>
#include <utility>

#include "core/resourcetypes.h"
#include "resources/resource.h"
#include "scene/veltranedoc.h"
#include "spherecolour.h"

namespace {

QString text(int id) {
    const char* s = fw::findString(id);
    return QString::fromUtf8(s ? s : "");
}

// A colour component as the Properties dialog shows it: 0 to 255.
QString component(double value) { return QString::number(spherecolour::ToByte(value)); }

// A scene view as assistive technology meets it: a picture, which a screen
// reader announces as one, where a plain widget would be a mere filler.
// Name, description and help are the widget's own.
class ScenePicture : public QAccessibleWidget {
public:
    explicit ScenePicture(QWidget* view) : QAccessibleWidget(view, QAccessible::Graphic) {}
};

QAccessibleInterface* scenePictures(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (!object->findChild<SceneAccessibility*>(QString(), Qt::FindDirectChildrenOnly)) return nullptr;
    return new ScenePicture(static_cast<QWidget*>(object));
}

}  // namespace

SceneAccessibility::SceneAccessibility(QWidget& view, std::function<Shown()> shown)
    : QObject(&view), view_(view), shown_(std::move(shown)) {
    // Once for the program: every view that has one of these is a picture.
    static const bool installed = (QAccessible::installFactory(&scenePictures), true);
    (void)installed;
    view.setAccessibleName(text(IDS_VIEW_NAME));
    // What Qt offers screen readers as the widget's help, and Shift+F1 shows.
    view.setWhatsThis(text(IDS_VIEW_HELP));
    view.installEventFilter(this);
}

QString SceneAccessibility::Describe(const CVeltraneDoc* doc, const CSphere* selected) {
    if (!doc) return {};
    const QString count = QString::number(doc->m_sphereList.GetCount());
    if (!selected) return text(IDS_VIEW_DESCRIPTION).arg(count, text(IDS_VIEW_NO_PICK));
    const QString pick = text(IDS_VIEW_PICK)
                             .arg(QString::number(selected->Index() + 1), component(selected->m_red),
                                  component(selected->m_green), component(selected->m_blue),
                                  QString::number(selected->m_radius));
    return text(IDS_VIEW_DESCRIPTION).arg(count, pick);
}

void SceneAccessibility::Refresh() {
    const auto [doc, pick] = shown_();
    if (!doc) return;
    const QString words = Describe(doc, pick);
    if (words != view_.accessibleDescription()) view_.setAccessibleDescription(words);
}

bool SceneAccessibility::eventFilter(QObject*, QEvent* event) {
    // Whatever changes the scene or the pick repaints the view.
    if (event->type() == QEvent::Paint) Refresh();
    // Returning true would swallow the paint, leaving the view undrawn.
    return false;
}
