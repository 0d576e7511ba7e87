// The main window's shell: the menus that follow the active window, the
// recent files and the window list in them, the control bars and their
// docking, status prompts, and files dropped on the window.
#include "mdiframe.h"

#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QStatusTipEvent>
#include <QUrl>

#include "appservices.h"
#include "commandactions.h"
#include "controlbarstyles.h"
#include "core/commandids.h"
#include "core/resourcetypes.h"
#include "doctemplate.h"
#include "mdichild.h"
#include "menubuilder.h"
#include "recentfiles.h"
#include "statusbar.h"
#include "toolbar.h"

namespace fw {

namespace {
// The window list of the Window menu gives mnemonics 1 to 9.
constexpr int kWindowMnemonics = 9;

std::vector<QString> localFiles(const QMimeData* data) {
    std::vector<QString> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile());
    return files;
}
}  // namespace

void MdiFrame::updateCommandStates() { commandActions_->updateStates(); }

int MdiFrame::menuResourceOf(const MdiChild* child) const {
    const DocTemplate* t = child ? child->docTemplate() : nullptr;
    return t ? t->resourceId() : resourceId_;
}

MenuSet* MdiFrame::menuSet(int resourceId) {
    auto it = menuSets_.find(resourceId);
    if (it != menuSets_.end()) return it->second;
    const MenuResource* resource = findMenu(resourceId);
    if (!resource) return nullptr;
    auto* set = new MenuSet(*resource, *commandActions_, this);
    set->onAboutToShow = [this](QMenu* menu) { menuAboutToShow(menu); };
    set->setRecentFiles(services_.recentFiles().files());
    menuSets_[resourceId] = set;
    return set;
}

void MdiFrame::refreshMenus() {
    MdiChild* child = activeChild();
    MenuSet* wanted = child ? menuSet(menuResourceOf(child)) : nullptr;
    if (!wanted) wanted = menuSet(resourceId_);
    if (wanted != currentMenu_) {
        QMenuBar* bar = menuBar();
        for (QAction* action : bar->actions()) bar->removeAction(action);
        if (wanted)
            for (QMenu* popup : wanted->popups()) bar->addMenu(popup);
        currentMenu_ = wanted;
    }
    updateCommandStates();
}

void MdiFrame::refreshRecentFiles() {
    for (auto& [id, set] : menuSets_) set->setRecentFiles(services_.recentFiles().files());
    updateCommandStates();
}

void MdiFrame::menuAboutToShow(QMenu* menu) {
    if (currentMenu_ && menu == currentMenu_->windowMenu()) fillWindowList(menu);
    updateCommandStates();
}

void MdiFrame::fillWindowList(QMenu* menu) {
    for (QAction* action : windowListActions_) delete action;
    windowListActions_.clear();
    const auto list = children();
    if (list.empty()) return;
    windowListActions_.push_back(menu->addSeparator());
    const char* prompt = findString(cmd::WindowListPrompt);
    MdiChild* active = activeChild();
    int number = 0;
    for (MdiChild* child : list) {
        ++number;
        QString title = child->caption();
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        const QString text = number <= kWindowMnemonics ? QStringLiteral("&%1 %2").arg(number).arg(title)
                                                        : QStringLiteral("%1 %2").arg(number).arg(title);
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setChecked(child == active);
        action->setStatusTip(QString::fromUtf8(prompt ? prompt : ""));
        QPointer<MdiChild> target(child);
        connect(action, &QAction::triggered, this, [this, target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            showChild(target);
        });
        windowListActions_.push_back(action);
    }
}

QWidget* MdiFrame::controlBar(int id) const {
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget->property(ControlBarIdProperty).toInt() == id) return widget;
    return nullptr;
}

void MdiFrame::OnBarCheck(int id) {
    if (QWidget* bar = controlBar(id)) bar->setVisible(bar->isHidden());
}

void MdiFrame::EnableDocking(std::uint32_t sides) { dockingSides_ = sides & cbrs::AlignAny; }

void MdiFrame::DockControlBar(ToolBar* bar) {
    // The bar may dock where both it and the frame allow; it starts on the
    // edge its style aligns it to, the top when that allows no edge.
    bar->setAllowedAreas(toolBarAreas(bar->dockingSides() & dockingSides_));
    const std::uint32_t align = bar->barStyle() & cbrs::AlignAny;
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    if (align & cbrs::AlignTop)
        area = Qt::TopToolBarArea;
    else if (align & cbrs::AlignBottom)
        area = Qt::BottomToolBarArea;
    else if (align & cbrs::AlignLeft)
        area = Qt::LeftToolBarArea;
    else if (align & cbrs::AlignRight)
        area = Qt::RightToolBarArea;
    addToolBar(area, bar);
}

void MdiFrame::DragAcceptFiles(bool accept) { setAcceptDrops(accept); }

QMenu* MdiFrame::createPopupMenu() {
    // The View menu shows and hides the bars; a right click on them offers nothing.
    return nullptr;
}

bool MdiFrame::event(QEvent* event) {
    // Prompts of menu items and buttons go to the message pane of our status
    // bar; an empty prompt brings back its idle text.
    if (event->type() == QEvent::StatusTip) {
        if (auto* bar = findChild<StatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
            bar->SetMessageText(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
    }
    return QMainWindow::event(event);
}

void MdiFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void MdiFrame::dropEvent(QDropEvent* event) {
    const auto files = localFiles(event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    activateWindow();
    for (const QString& path : files) services_.OpenDocumentFile(path);
}

}  // namespace fw
