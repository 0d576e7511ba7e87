#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

#include "apptestsupport.h"
#include "resources/resource.h"
#include "ui/commands/commandactions.h"
#include "ui/commands/statusbar.h"

/// The running application with handles on its menus and bars.
class ShellApp : public RunningApp {
protected:
    /// Starts with an empty recent-file list, so the menus are as a first start has them.
    void startFresh(const QStringList& args = {}) {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Veltrane")
            .remove("Recent File List");
        start(args);
    }

    /// Makes the main window the active one, as the user's click would: keys
    /// reach the frame's shortcuts only then.
    static void activate() {
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame(), guitest::kPatienceMs));
        if (frame()->activeView()) frame()->activeView()->setFocus();
        settle();
    }

    static QMenuBar* menuBar() { return frame()->menuBar(); }
    static std::vector<QMenu*> popups() {
        std::vector<QMenu*> list;
        for (QAction* a : menuBar()->actions())
            if (a->menu()) list.push_back(a->menu());
        return list;
    }
    static QMenu* popupTitled(const QString& title) {
        for (QMenu* m : popups())
            if (m->title() == title) return m;
        return nullptr;
    }
    /// The visible entries of a popup (separators included), in order.
    static std::vector<QAction*> entries(QMenu* menu) {
        std::vector<QAction*> list;
        for (QAction* a : menu->actions())
            if (a->isVisible()) list.push_back(a);
        return list;
    }
    static QAction* itemOf(QMenu* menu, int id) {
        for (QAction* a : entries(menu))
            if (fw::CommandActions::commandOf(a) == id) return a;
        return nullptr;
    }

    /// Opens a popup of the menu bar with a real click on its title.
    static void openPopup(QMenu* menu) {
        QTest::mouseClick(menuBar(), Qt::LeftButton, {}, menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(guitest::waitUntil([menu] { return menu->isVisible(); })) << menu->title().toStdString();
        settle();
    }
    static void closePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        settle();
    }
    /// Chooses an item with a real click, its popup opened from the menu bar.
    static void choose(QMenu* menu, QAction* item) {
        openPopup(menu);
        ASSERT_TRUE(item->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        settle();
    }

    static QToolBar* toolBar() { return qobject_cast<QToolBar*>(frame()->controlBar(ID_VIEW_TOOLBAR)); }
    static fw::StatusBar* statusBar() { return qobject_cast<fw::StatusBar*>(frame()->controlBar(ID_VIEW_STATUS_BAR)); }
    static QAction* buttonAction(int id) {
        for (QAction* a : toolBar()->actions())
            if (fw::CommandActions::commandOf(a) == id) return a;
        return nullptr;
    }
    static QToolButton* button(int id) {
        return qobject_cast<QToolButton*>(toolBar()->widgetForAction(buttonAction(id)));
    }
    static QString messagePane() { return statusBar()->paneText(0); }

    /// Closes every document window (none is modified) and waits for the frame's own menu.
    static void closeAllWindows() {
        for (fw::MdiChild* child : children()) child->close();
        settle();
    }
};
