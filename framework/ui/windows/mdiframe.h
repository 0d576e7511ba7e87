#pragma once

#include <QMainWindow>
#include <cstdint>
#include <map>
#include <vector>

#include "core/commandtarget.h"
#include "core/notice.h"
#include "core/object.h"
#include "ui/commands/commandrouter.h"
#include "ui/commands/toolbarhost.h"
#include "ui/documents/childwindowhost.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMdiArea;
class QMenu;
class QMdiSubWindow;

namespace fw {

class CoverWatch;

class AppServices;
class CommandActions;
class DocumentWindowKeys;
class Document;
class MdiChild;
class MenuSet;
class ToolBar;
class View;
class WindowArranger;

/// The main window of the multiple-document interface: the document windows
/// live in its MDI area. It routes commands to the active view, its document,
/// its frame, itself and the application, and answers the window commands.
/// It is made with the application's services, which it passes the file
/// commands and the closing of documents to.
class MdiFrame : public QMainWindow,
                 public Object,
                 public CommandTarget,
                 public CommandRouter,
                 public ChildWindowHost,
                 public ToolBarHost {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    explicit MdiFrame(AppServices& services);
    ~MdiFrame() override;

    /// Makes the window from the resources of `resourceId` (title, icon,
    /// menus, keys) with the given style; false when its creation fails.
    bool LoadFrame(int resourceId, std::uint32_t style);
    virtual bool PreCreateWindow(std::uint32_t& style);

    // The command route, in order: view, document, document commands, child
    // frame, this frame, the application.
    std::vector<CommandTarget*> commandRoute();
    bool routeCommand(int id) override;
    CommandState commandState(int id) override;

    QMdiArea* mdiArea() const { return mdiArea_; }
    MdiChild* activeChild() const;
    /// The active window's view when it is a GL view.
    View* activeView() const;
    Document* activeDocument() const;
    std::vector<MdiChild*> children() const;
    std::vector<MdiChild*> childrenOf(const Document* doc) const;

    /// Takes in a new document window (made by its template); its caption
    /// follows its document from now on.
    void addChild(MdiChild* child) override;
    void showChild(MdiChild* child) override;
    /// Captions of a document's windows and of this frame.
    void updateTitles(const Document* doc);
    void updateFrameTitle();

    /// Told when the set of windows or the active one changes, to refresh
    /// menus and bars.
    virtual void OnActiveChildChanged() {}

    // The standard window commands.
    void OnWindowNew();
    void OnWindowCascade();
    void OnWindowTile();
    void OnWindowArrange();

    // Menus, keys, bars and the desktop.
    CommandActions* commandActions() const override { return commandActions_; }
    QMainWindow* barWindow() override { return this; }
    /// Brings every menu item's and button's enabled and checked state up to
    /// date with the command route.
    void updateCommandStates();
    /// The menu shown now: the document menu while a document window is
    /// active, the frame's own otherwise.
    MenuSet* currentMenu() const { return currentMenu_; }
    /// The control bar whose child id is `id`, or null.
    QWidget* controlBar(int id) const;
    /// The standard View command of a bar: shows it when hidden, hides it when shown.
    void OnBarCheck(int id);
    /// The edges (cbrs::Align... bits) on which bars may dock.
    void EnableDocking(std::uint32_t sides);
    /// Docks a toolbar at its default place: the edge its style aligns it to.
    void DockControlBar(ToolBar* bar);
    /// Files dropped on the window open as documents.
    void DragAcceptFiles(bool accept = true);

protected:
    /// Runs while the window is made: -1 abandons it (LoadFrame fails), any
    /// other result goes on.
    virtual int OnCreate() { return 0; }
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    QMenu* createPopupMenu() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onSubWindowActivated(QMdiSubWindow* window);
    int menuResourceOf(const MdiChild* child) const;
    MenuSet* menuSet(int resourceId);
    /// Shows the menu that fits the active window and refreshes the states.
    void refreshMenus();
    void refreshRecentFiles();
    void menuAboutToShow(QMenu* menu);
    void fillWindowList(QMenu* menu);

    AppServices& services_;
    Notice::Subscription recentFilesNotice_;
    QMdiArea* mdiArea_ = nullptr;
    CoverWatch* coverWatch_ = nullptr;   // views uncovered on screen paint again
    WindowArranger* arranger_ = nullptr;
    DocumentWindowKeys* windowKeys_ = nullptr;
    int resourceId_ = 0;
    std::uint32_t style_ = 0;
    MdiChild* lastActive_ = nullptr;
    class DocumentCommands;
    DocumentCommands* documentCommands_ = nullptr;
    CommandActions* commandActions_ = nullptr;
    std::map<int, MenuSet*> menuSets_;
    MenuSet* currentMenu_ = nullptr;
    std::vector<QAction*> windowListActions_;
    std::uint32_t dockingSides_ = 0;
};

}  // namespace fw
