#pragma once

#include <QMainWindow>
#include <cstdint>
#include <vector>

#include "core/commandtarget.h"
#include "core/object.h"

class QMdiArea;
class QMdiSubWindow;

namespace fw {

class Document;
class MdiChild;
class View;

/// The main window of the multiple-document interface: the document windows
/// live in its MDI area. It routes commands to the active view, its document,
/// its frame, itself and the application, and answers the window commands.
class MdiFrame : public QMainWindow, public Object, public CommandTarget {
    Q_OBJECT
public:
    static const RuntimeClass classRecord;
    const RuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    MdiFrame();
    ~MdiFrame() override;

    /// Makes the window from the resources of `resourceId` (title, icon,
    /// menus, keys) with the given style; false when its creation fails.
    bool LoadFrame(int resourceId, std::uint32_t style);
    virtual bool PreCreateWindow(std::uint32_t& style);

    // The command route, in order: view, document, document commands, child
    // frame, this frame, the application.
    std::vector<CommandTarget*> commandRoute();
    bool routeCommand(int id);
    /// The state of a command: enabled only while some target answers it.
    CommandState commandState(int id);

    QMdiArea* mdiArea() const { return mdiArea_; }
    MdiChild* activeChild() const;
    View* activeView() const;
    Document* activeDocument() const;
    std::vector<MdiChild*> children() const;
    std::vector<MdiChild*> childrenOf(const Document* doc) const;

    void addChild(MdiChild* child);
    void showChild(MdiChild* child);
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

protected:
    /// Runs while the window is made; 0 to go on, -1 to abandon it.
    virtual int OnCreate() { return 0; }
    void closeEvent(QCloseEvent* event) override;

private:
    void onSubWindowActivated(QMdiSubWindow* window);

    QMdiArea* mdiArea_ = nullptr;
    int resourceId_ = 0;
    std::uint32_t style_ = 0;
    MdiChild* lastActive_ = nullptr;
    class DocumentCommands;
    DocumentCommands* documentCommands_ = nullptr;
};

}  // namespace fw
