#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/resourcetypes.h"

class QAction;
class QMenu;
class QWidget;

namespace fw {

class CommandActions;

/// The popups of one menu resource, built item for item: texts with their
/// mnemonics and, after the tab, the shortcut text; separators; grayed items.
/// It keeps the recent-file list in place of the "Recent File" place holder
/// and knows the popup to which the frame appends its list of windows.
class MenuSet : public QObject {
    Q_OBJECT
public:
    MenuSet(const MenuResource& resource, CommandActions& actions, QWidget* parent);

    int resourceId() const { return resourceId_; }
    /// The top-level popups, in the order of the menu bar.
    const std::vector<QMenu*>& popups() const { return popups_; }
    /// The popup that holds the window commands, or null.
    QMenu* windowMenu() const { return windowMenu_; }

    /// Puts up to the list's capacity of entries "&1 path" ... in place of the
    /// place holder; with no file the grayed place holder comes back.
    void setRecentFiles(const QStringList& paths);
    /// The entries standing for the recent files, in order.
    const std::vector<QAction*>& recentFileActions() const { return recentActions_; }

    /// Told before any of its popups is shown.
    std::function<void(QMenu*)> onAboutToShow;

private:
    QMenu* newPopup(const QString& title, QWidget* parent);
    QAction* addItem(int id, const QString& text, QMenu* menu);

    int resourceId_;
    CommandActions& actions_;
    std::vector<QMenu*> popups_;
    QMenu* windowMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QAction* recentPlaceHolder_ = nullptr;
    std::vector<QAction*> recentActions_;
};

}  // namespace fw
