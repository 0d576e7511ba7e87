#include "menubuilder.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QMenu>

#include "commandactions.h"
#include "core/commandids.h"

namespace fw {

namespace {
bool isWindowCommand(int id) {
    return id == cmd::WindowNew || id == cmd::WindowArrange || id == cmd::WindowCascade || id == cmd::WindowTileHorz;
}

/// "&1 /home/me/notes.nbk": a mnemonic for the first nine, ampersands in the
/// path kept as they are.
QString recentFileText(int index, const QString& path) {
    QString shown = QDir::toNativeSeparators(path);
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
}  // namespace

MenuSet::MenuSet(const MenuResource& resource, CommandActions& actions, QWidget* parent)
    : QObject(parent), resourceId_(resource.id), actions_(actions) {
    std::vector<QMenu*> open;
    for (const MenuEntry& entry : resource.entries) {
        switch (entry.kind) {
        case MenuEntryKind::Popup: {
            QMenu* menu = newPopup(QString::fromUtf8(entry.text), parent);
            if (open.empty())
                popups_.push_back(menu);
            else
                open.back()->addMenu(menu);
            open.push_back(menu);
            break;
        }
        case MenuEntryKind::EndPopup:
            if (!open.empty()) open.pop_back();
            break;
        case MenuEntryKind::Separator:
            if (!open.empty()) open.back()->addSeparator();
            break;
        case MenuEntryKind::Item: {
            if (open.empty()) break;
            QMenu* menu = open.back();
            QAction* action = addItem(entry.id, QString::fromUtf8(entry.text), menu);
            action->setEnabled(!entry.grayed);
            menu->addAction(action);
            if (entry.id == cmd::FileMru1 && !recentPlaceHolder_) {
                recentMenu_ = menu;
                recentPlaceHolder_ = action;
            }
            if (isWindowCommand(entry.id) && !windowMenu_) windowMenu_ = menu;
            break;
        }
        }
    }
}

QAction* MenuSet::addItem(int id, const QString& text, QMenu* menu) {
    // "&New\tCtrl+N": the item is called "&New" and its key is Ctrl+N, which
    // the menu shows in its column of keys and a screen reader hears as the
    // item's key binding. The key itself works through the accelerator table:
    // the item's own shortcut is bound to the focus of its menu, which never
    // takes part in the keys of the window.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    QAction* action = actions_.add(id, tab < 0 ? text : text.left(tab), menu);
    if (tab >= 0) {
        action->setShortcut(QKeySequence(text.mid(tab + 1), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    return action;
}

QMenu* MenuSet::newPopup(const QString& title, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        if (onAboutToShow) onAboutToShow(menu);
    });
    return menu;
}

void MenuSet::setRecentFiles(const QStringList& paths) {
    if (!recentPlaceHolder_) return;
    for (QAction* action : recentActions_) delete action;
    recentActions_.clear();
    const int count = static_cast<int>(std::min<qsizetype>(paths.size(), cmd::FileMruLast - cmd::FileMru1 + 1));
    for (int i = 0; i < count; ++i) {
        QAction* action = actions_.add(cmd::FileMru1 + i, recentFileText(i, paths[i]), recentMenu_);
        recentMenu_->insertAction(recentPlaceHolder_, action);
        recentActions_.push_back(action);
    }
    recentPlaceHolder_->setVisible(count == 0);
}

}  // namespace fw
