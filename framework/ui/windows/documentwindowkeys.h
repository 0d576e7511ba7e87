#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

namespace fw {

/// The document windows' own keys, as a multiple-document frame offers
/// them: Ctrl+F4 closes the active document window (which asks about
/// unsaved changes as closing it any other way does), Ctrl+F6 activates the
/// next one and Ctrl+Shift+F6 the one before. The last two are also items
/// of every document window's own menu, beside its Close, with their prompts
/// from the string table.
class DocumentWindowKeys : public QObject {
public:
    DocumentWindowKeys(QMainWindow& frame, QMdiArea& area);

    /// Adds Next and Previous to a document window's own menu.
    void addToWindowMenu(QMdiSubWindow& window) const;

private:
    QAction* close_;
    QAction* next_;
    QAction* previous_;
};

}  // namespace fw
