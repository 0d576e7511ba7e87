#include "toolbar.h"

#include <QAction>
#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "childwindowstyles.h"
#include "commandactions.h"
#include "controlbarstyles.h"
#include "core/resourcetypes.h"
#include "styles/windowstyles.h"
#include "toolbarhost.h"

namespace fw {

// The bits the program names through childwindowstyles.h are the style table's.
static_assert(childws::Child == ws::Child && childws::Visible == ws::Visible &&
              childws::ClipSiblings == ws::ClipSiblings && childws::ClipChildren == ws::ClipChildren);

namespace {
// How near the right edge of a floating bar a press takes hold of that edge.
constexpr int kReshapeEdge = 5;
// The colour the images of a toolbar resource use for the button face: it
// becomes see-through so the bar shows its own face there.
constexpr QRgb kButtonFace = qRgb(192, 192, 192);
// What a screen reader calls a button that shows an image only: its tooltip,
// else its command's prompt, else the name the toolbar resource gives it.
QString spokenName(const ToolBarResource& resource, int id) {
    QString tip = CommandActions::tooltipOf(id);
    if (!tip.isEmpty()) return tip;
    QString prompt = CommandActions::promptOf(id);
    if (!prompt.isEmpty()) return prompt;
    for (const ButtonName& named : resource.spokenNames)
        if (named.command == id) return QString::fromUtf8(named.name);
    return {};
}
}  // namespace

Qt::ToolBarAreas toolBarAreas(std::uint32_t sides) {
    Qt::ToolBarAreas areas;
    if (sides & cbrs::AlignLeft) areas |= Qt::LeftToolBarArea;
    if (sides & cbrs::AlignTop) areas |= Qt::TopToolBarArea;
    if (sides & cbrs::AlignRight) areas |= Qt::RightToolBarArea;
    if (sides & cbrs::AlignBottom) areas |= Qt::BottomToolBarArea;
    return areas;
}

bool ToolBar::CreateEx(ToolBarHost* frame, std::uint32_t controlStyle, std::uint32_t style, QMargins borders, int id) {
    if (!frame) return false;
    frame_ = frame;
    style_ = style;
    setParent(frame->barWindow());
    setProperty(ControlBarIdProperty, id);
    setObjectName(QStringLiteral("ToolBar%1").arg(id));
    controlStyle_ = controlStyle;
    setContentsMargins(borders);
    setMovable(style & cbrs::Gripper);
    setFloatable(style & cbrs::Gripper);
    setAllowedAreas(toolBarAreas(style & cbrs::AlignAny));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setVisible(style & ws::Visible);
    connect(this, &QToolBar::topLevelChanged, this, &ToolBar::floatingChanged);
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
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
            button->setAutoRaise(controlStyle_ & tbstyle::Flat);
            button->setAccessibleName(spokenName(*resource, id));
        }
    }
    frame_->commandActions()->updateStates();
    return true;
}

bool ToolBar::event(QEvent* event) {
    // Floating, the bar is a window of its own and its buttons' prompts stop
    // here: they go on to the frame's message pane.
    if (event->type() == QEvent::StatusTip && isWindow() && frame_)
        return QCoreApplication::sendEvent(frame_->barWindow(), event);
    if (reshapeByEdge(event)) return true;
    const bool handled = QToolBar::event(event);
    // Qt's own layout lays a floating bar out in one line; the rows go on top.
    if (event->type() == QEvent::LayoutRequest) arrangeFloatingRows();
    return handled;
}

void ToolBar::resizeEvent(QResizeEvent* event) {
    QToolBar::resizeEvent(event);
    arrangeFloatingRows();
}

bool ToolBar::reshapeByEdge(QEvent* event) {
    if (!(style_ & cbrs::SizeDynamic) || !isFloating()) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int x = int(mouse->position().x());
    const bool onEdge = x >= width() - kReshapeEdge;
    switch (type) {
    case QEvent::MouseButtonPress:
        if (!onEdge || mouse->button() != Qt::LeftButton || !layout()) return false;
        edgeGrab_ = width() - x;
        if (!reshaped_) startReshaping();
        return true;
    case QEvent::MouseMove:
        if (!edgeGrab_) {
            // The edge shows that it can be dragged.
            if (onEdge) setCursor(Qt::SizeHorCursor);
            else unsetCursor();
            return false;
        }
        resize(std::max(minimumWidth(), x + *edgeGrab_), height());
        return true;
    default:
        if (!edgeGrab_) return false;
        edgeGrab_.reset();
        return true;
    }
}

bool ToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        for (const auto& [widget, place] : rowPlaces_)
            if (widget == watched && widget->geometry() != place) widget->setGeometry(place);
    }
    return QToolBar::eventFilter(watched, event);
}

void ToolBar::floatingChanged(bool floating) {
    if (!(style_ & cbrs::SizeDynamic)) return;
    if (!floating) {
        for (const auto& entry : rowPlaces_)
            if (entry.first) entry.first->removeEventFilter(this);
        rowPlaces_.clear();
        // Docked, Qt's layout decides again.
        reshaped_ = false;
        setMinimumSize(0, 0);
        setMouseTracking(false);
        unsetCursor();
        edgeGrab_.reset();
        return;
    }
    // Floating, the bar keeps Qt's one line until the user takes its edge
    // (the frame's docking follows the bar's own shape while it is dragged).
    setMouseTracking(true);
}

void ToolBar::startReshaping() {
    reshaped_ = true;
    // The narrowest shape is one column of buttons.
    int widest = 0;
    for (QAction* action : actions())
        if (QWidget* w = widgetForAction(action)) widest = std::max(widest, w->sizeHint().width());
    const QRect room = layout()->contentsRect();
    setMinimumWidth(widest + width() - room.width());
    setMinimumHeight(0);
}

void ToolBar::arrangeFloatingRows() {
    if (!reshaped_ || !isFloating() || !layout()) return;
    for (const auto& entry : rowPlaces_)
        if (entry.first) entry.first->removeEventFilter(this);
    rowPlaces_.clear();
    const QRect room = layout()->contentsRect();
    const int spacing = layout()->spacing();
    int x = room.left(), y = room.top(), rowHeight = 0;
    bool rowEmpty = true;
    for (QAction* action : actions()) {
        QWidget* w = widgetForAction(action);
        if (!w) continue;
        QSize size = w->sizeHint();
        if (action->isSeparator()) {
            // A separator divides buttons within a row; at a row's start it
            // has nothing to divide.
            if (rowEmpty) {
                w->hide();
                continue;
            }
            size.setHeight(rowHeight);
        }
        if (!rowEmpty && x + size.width() > room.right() + 1) {
            x = room.left();
            y += rowHeight + spacing;
            rowHeight = 0;
            rowEmpty = true;
            if (action->isSeparator()) {
                w->hide();
                continue;
            }
        }
        const QRect place(QPoint(x, y), size);
        w->setGeometry(place);
        w->show();
        rowPlaces_.emplace_back(w, place);
        w->installEventFilter(this);
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
        rowEmpty = false;
    }
    // Qt's overflow button has nothing to offer: every button is shown.
    for (QWidget* extension : findChildren<QWidget*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
        extension->hide();
    // The new height lays the bar out once more, in the same rows.
    const int needed = y + rowHeight - room.top() + (height() - room.height());
    if (needed != height()) resize(width(), needed);
}

void ToolBar::EnableDocking(std::uint32_t sides) {
    dockingSides_ = sides & cbrs::AlignAny;
    setAllowedAreas(toolBarAreas(dockingSides_));
}

}  // namespace fw
