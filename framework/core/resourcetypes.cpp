/*
 * Finds resources by id in whichever set of tables is current, an empty set until the program
 * installs its own.
 */
#include "resourcetypes.h"

namespace fw {

namespace {
const ResourceTables kEmpty{};
const ResourceTables* current = &kEmpty;

// Scans in order, so the first of duplicate ids wins; the result points into the table itself.
template <class T>
const T* findById(std::span<const T> items, int id) {
    for (const T& item : items)
        if (item.id == id) return &item;
    return nullptr;
}
}  // namespace

// Keeps the pointer, not a copy: the tables must outlive every lookup and result.
void setResources(const ResourceTables* tables) { current = tables ? tables : &kEmpty; }
const ResourceTables& resources() { return *current; }

const char* findString(int id) {
    const StringResource* s = findById(current->strings, id);
    return s ? s->text : nullptr;
}
const MenuResource* findMenu(int id) { return findById(current->menus, id); }
const AcceleratorResource* findAccelerators(int id) { return findById(current->accelerators, id); }
const ToolBarResource* findToolBar(int id) { return findById(current->toolbars, id); }
const DialogTemplate* findDialog(int id) { return findById(current->dialogs, id); }

}  // namespace fw
