#pragma once

class QMdiSubWindow;

namespace fw {

/// Gives the items of a document window's own menu (the one behind its
/// title bar icon) the prompts of the string table, so the status bar shows
/// what each does while the mouse is on it, as for every other menu.
void addWindowMenuPrompts(QMdiSubWindow* window);

}  // namespace fw
