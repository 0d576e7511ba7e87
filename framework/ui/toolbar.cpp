#include "toolbar.h"

#include <QAction>
#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include "commandactions.h"
#include "controlbarstyles.h"
#include "core/resourcetypes.h"
#include "mdiframe.h"

namespace fw {

namespace {
// The colour the images of a toolbar resource use for the button face: it
// becomes see-through so the bar shows its own face there.
constexpr QRgb kButtonFace = qRgb(192, 192, 192);
}  // namespace

Qt::ToolBarAreas toolBarAreas(std::uint32_t sides) {
    Qt::ToolBarAreas areas;
    if (sides & cbrs::AlignLeft) areas |= Qt::LeftToolBarArea;
    if (sides & cbrs::AlignTop) areas |= Qt::TopToolBarArea;
    if (sides & cbrs::AlignRight) areas |= Qt::RightToolBarArea;
    if (sides & cbrs::AlignBottom) areas |= Qt::BottomToolBarArea;
    return areas;
}

bool ToolBar::CreateEx(MdiFrame* frame, std::uint32_t controlStyle, std::uint32_t style, QMargins borders, int id) {
    if (!frame) return false;
    frame_ = frame;
    style_ = style;
    setParent(frame);
    setProperty(ControlBarIdProperty, id);
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
    controlStyle_ = controlStyle;
    setContentsMargins(borders);
    setMovable(style & cbrs::Gripper);
    setFloatable(style & cbrs::Gripper);
    setAllowedAreas(toolBarAreas(style & cbrs::AlignAny));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setVisible(style & ws::Visible);
    return true;
}

bool ToolBar::LoadToolBar(int resourceId) {
    const ToolBarResource* resource = findToolBar(resourceId);
    if (!frame_ || !resource || !resource->bitmap) return false;
    const QImage strip = QImage(QString::fromUtf8(resource->bitmap)).convertToFormat(QImage::Format_ARGB32);
    int images = 0;
    for (int id : resource->commands) images += id != 0 ? 1 : 0;
    if (strip.isNull() || strip.width() < images * resource->buttonWidth || strip.height() < resource->buttonHeight)
        return false;

    clear();
    setIconSize(QSize(resource->buttonWidth, resource->buttonHeight));
    int image = 0;
    for (int id : resource->commands) {
        if (id == 0) {
            addSeparator();
            continue;
        }
        QPixmap pixmap = QPixmap::fromImage(
            strip.copy(image++ * resource->buttonWidth, 0, resource->buttonWidth, resource->buttonHeight));
        pixmap.setMask(pixmap.createMaskFromColor(QColor(kButtonFace)));
        // The tooltip is the part of the command's string after the line break
        // (the button's text, which the tool button shows as its tip).
        const QString tip = (style_ & cbrs::Tooltips) ? CommandActions::tooltipOf(id) : QString();
        QAction* action = frame_->commandActions()->add(id, tip, this);
        action->setIcon(QIcon(pixmap));
        if (!(style_ & cbrs::FlyBy)) action->setStatusTip(QString());
        addAction(action);
        // Flat buttons are Qt's tool buttons that rise under the mouse.
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action)))
            button->setAutoRaise(controlStyle_ & tbstyle::Flat);
    }
    frame_->commandActions()->updateStates();
    return true;
}

bool ToolBar::event(QEvent* event) {
    // Floating, the bar is a window of its own and its buttons' prompts stop
    // here: they go on to the frame's message pane.
    if (event->type() == QEvent::StatusTip && isWindow() && frame_) return QCoreApplication::sendEvent(frame_, event);
    return QToolBar::event(event);
}

void ToolBar::EnableDocking(std::uint32_t sides) {
    dockingSides_ = sides & cbrs::AlignAny;
    setAllowedAreas(toolBarAreas(dockingSides_));
}

}  // namespace fw
