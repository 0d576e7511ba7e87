// The main window's frame: its creation, the command route, the document
// windows and the window commands; the menus that follow the active window,
// the recent files and the window list in them, the control bars and their
// docking, status prompts, and files dropped on the window.
#include "mdiframe.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStatusTipEvent>
#include <QUrl>

#include "coverwatch.h"
#include "decorationrepaint.h"
#include "documentwindowkeys.h"
#include "windowarranger.h"
#include "core/commandids.h"
#include "core/document.h"
#include "core/resourcetypes.h"
#include "styles/windowstyles.h"
#include "ui/commands/commandactions.h"
#include "ui/commands/controlbarstyles.h"
#include "ui/commands/menubuilder.h"
#include "ui/commands/resourceicons.h"
#include "ui/commands/statusbar.h"
#include "ui/commands/toolbar.h"
#include "ui/dialogs/dialogplacement.h"
#include "ui/documents/appservices.h"
#include "ui/documents/doctemplate.h"
#include "ui/documents/documentview.h"
#include "ui/documents/mdichild.h"
#include "ui/documents/recentfiles.h"
#include "ui/documents/view.h"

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

const RuntimeClass MdiFrame::classRecord{"MdiFrame", RuntimeClass::kNotStored, nullptr, &Object::classRecord};

/// The standard commands of the active document: save, save as, close.
class MdiFrame::DocumentCommands : public CommandTarget {
public:
    DocumentCommands(MdiFrame* frame, AppServices& services) {
        commands.on(cmd::FileSave, [frame, &services] { services.saveDocument(frame->activeDocument(), false); });
        commands.on(cmd::FileSaveAs, [frame, &services] { services.saveDocument(frame->activeDocument(), true); });
        commands.on(cmd::FileClose, [frame, &services] { services.closeDocument(frame->activeDocument()); });
    }
};

MdiFrame::MdiFrame(AppServices& services)
    : services_(services), documentCommands_(new DocumentCommands(this, services)),
      commandActions_(new CommandActions(*this, this)) {
    mdiArea_ = new QMdiArea(this);
    coverWatch_ = new CoverWatch(mdiArea_);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    arranger_ = new WindowArranger(*mdiArea_);
    windowKeys_ = new DocumentWindowKeys(*this, *mdiArea_);
    // Dialogs open over this window, whoever asks for them.
    new DialogPlacement(*this);
    // Under Wayland the title bar is drawn by this program, into the GL surface.
    new DecorationRepaint(*this);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MdiFrame::onSubWindowActivated);

    commands.on(cmd::WindowNew, &MdiFrame::OnWindowNew);
    commands.on(cmd::WindowCascade, &MdiFrame::OnWindowCascade);
    commands.on(cmd::WindowTileHorz, &MdiFrame::OnWindowTile);
    commands.on(cmd::WindowArrange, &MdiFrame::OnWindowArrange);
    // The window commands need a document window to act on.
    for (int id : {cmd::WindowNew, cmd::WindowCascade, cmd::WindowTileHorz, cmd::WindowArrange})
        commands.onUpdate(id, [this](CommandState& s) { s.enabled = activeChild() != nullptr; });

    // View > Toolbar and View > Status Bar: the bar whose child id is the
    // command, checked while it shows.
    for (int id : {cmd::ViewToolbar, cmd::ViewStatusBar}) {
        commands.on(id, [this, id] { OnBarCheck(id); });
        commands.onUpdate(id, [this, id](CommandState& s) {
            QWidget* bar = controlBar(id);
            s.enabled = bar != nullptr;
            s.checkable = true;
            s.checked = bar && !bar->isHidden();
        });
    }
}

MdiFrame::~MdiFrame() {
    // The MDI area announces its last activation while it is torn down, when
    // this frame is already half gone.
    disconnect(mdiArea_, nullptr, this, nullptr);
    // So do its windows, hidden as the area goes (their state changes).
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) disconnect(window, nullptr, this, nullptr);
    delete documentCommands_;
}

bool MdiFrame::PreCreateWindow(std::uint32_t&) { return true; }

bool MdiFrame::LoadFrame(int resourceId, std::uint32_t style) {
    if (!PreCreateWindow(style)) return false;
    resourceId_ = resourceId;
    style_ = style;
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & ws::MinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
    if (style & ws::MaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    // A new main window takes three quarters of the screen, as desktop
    // programs open theirs; its document windows are sized from it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) resize(screen->availableSize() * 3 / 4);
    updateFrameTitle();
    setWindowIcon(loadIcon(resourceId));
    if (const AcceleratorResource* keys = findAccelerators(resourceId)) commandActions_->addAccelerators(*keys, this);
    recentFilesNotice_ = services_.recentFilesChanged().listen([this] { refreshRecentFiles(); });
    refreshMenus();
    if (OnCreate() == -1) return false;
    return true;
}

std::vector<CommandTarget*> MdiFrame::commandRoute() {
    std::vector<CommandTarget*> route;
    MdiChild* child = activeChild();
    if (child) {
        if (child->documentView()) route.push_back(child->documentView());
        if (child->document()) {
            route.push_back(child->document());
            route.push_back(documentCommands_);
        }
        route.push_back(child);
    }
    route.push_back(this);
    route.push_back(&services_.commandTarget());
    return route;
}

bool MdiFrame::routeCommand(int id) {
    for (CommandTarget* target : commandRoute())
        if (target->OnCommand(id)) return true;
    return false;
}

CommandState MdiFrame::commandState(int id) {
    for (CommandTarget* target : commandRoute()) {
        CommandState state;
        if (target->OnUpdateCommand(id, state)) return state;
    }
    CommandState none;
    none.enabled = false;
    return none;
}

MdiChild* MdiFrame::activeChild() const {
    // QMdiArea forgets its active window while the main window is inactive;
    // the last activated one is still the one commands are meant for.
    if (auto* child = qobject_cast<MdiChild*>(mdiArea_->activeSubWindow())) return child;
    if (lastActive_ && mdiArea_->subWindowList().contains(lastActive_)) return lastActive_;
    return nullptr;
}

View* MdiFrame::activeView() const {
    MdiChild* child = activeChild();
    return child ? child->view() : nullptr;
}

Document* MdiFrame::activeDocument() const {
    MdiChild* child = activeChild();
    return child ? child->document() : nullptr;
}

std::vector<MdiChild*> MdiFrame::children() const {
    std::vector<MdiChild*> list;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* child = qobject_cast<MdiChild*>(w)) list.push_back(child);
    return list;
}

std::vector<MdiChild*> MdiFrame::childrenOf(const Document* doc) const {
    std::vector<MdiChild*> list;
    for (MdiChild* child : children())
        if (child->document() == doc) list.push_back(child);
    return list;
}

void MdiFrame::addChild(MdiChild* child) {
    mdiArea_->addSubWindow(child);
    coverWatch_->watch(child);
    windowKeys_->addToWindowMenu(*child);
    child->setWindowIcon(loadIcon(menuResourceOf(child)));
    connect(child, &MdiChild::documentStateChanged, this, [this, child] { updateTitles(child->document()); });
    // Maximised or restored, the window's name moves into this title or out of it.
    connect(child, &QMdiSubWindow::windowStateChanged, this, [this] { updateFrameTitle(); });
    // Once the last window is gone the frame's own menu comes back.
    connect(child, &QObject::destroyed, this, [this] { refreshMenus(); }, Qt::QueuedConnection);
}

void MdiFrame::showChild(MdiChild* child) {
    updateTitles(child->document());
    if (!child->isVisible()) arranger_->placeNewWindow(*child);
    child->show();
    mdiArea_->setActiveSubWindow(child);
    child->documentView()->widget().setFocus();
}

void MdiFrame::updateTitles(const Document* doc) {
    const auto list = childrenOf(doc);
    int number = list.size() > 1 ? 1 : 0;
    for (MdiChild* child : list) child->updateTitle(number ? number++ : 0);
    updateFrameTitle();
}

void MdiFrame::updateFrameTitle() {
    const char* name = findString(resourceId_);
    QString title = QString::fromUtf8(name ? name : "");
    if (style_ & fws::AddToTitle) {
        if (MdiChild* child = activeChild()) {
            // A maximised document window whose buttons went into the menu
            // bar has Qt add its title to this one, as "name - [child]":
            // the name comes once, in that form.
            if (!child->maximizedButtonsWidget()) title += QStringLiteral(" - ") + child->caption();
        }
    }
    setWindowTitle(title);
}

void MdiFrame::onSubWindowActivated(QMdiSubWindow* window) {
    auto* child = qobject_cast<MdiChild*>(window);
    if (child && child != lastActive_) {
        DocumentView* deactivated =
            lastActive_ && mdiArea_->subWindowList().contains(lastActive_) ? lastActive_->documentView() : nullptr;
        DocumentView* activated = child->documentView();
        if (deactivated) deactivated->activationChanged(false, activated, deactivated);
        if (activated) activated->activationChanged(true, activated, deactivated);
        lastActive_ = child;
    }
    updateFrameTitle();
    refreshMenus();
    OnActiveChildChanged();
}

void MdiFrame::OnWindowNew() {
    MdiChild* active = activeChild();
    if (!active || !active->document()) return;
    services_.openNewWindow(active->document());
}

void MdiFrame::OnWindowCascade() { arranger_->cascade(); }

void MdiFrame::OnWindowTile() { arranger_->tile(); }

void MdiFrame::OnWindowArrange() { arranger_->arrangeIcons(); }

void MdiFrame::closeEvent(QCloseEvent* event) {
    if (!services_.canCloseAll()) {
        event->ignore();
        return;
    }
    services_.closeAllDocuments();
    event->accept();
}

// The shell: menus, bars, docking, status prompts and dropped files.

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
