/*
 * Gathers the separately defined resource parts into one table, built on the first call and
 * returned by reference from then on.
 */
#include "resources.h"

const fw::ResourceTables& veltraneResources() {
    static const fw::ResourceTables tables{
        .strings = veltrane_resources::strings(),
        .menus = veltrane_resources::menus(),
        .accelerators = veltrane_resources::accelerators(),
        .toolbars = veltrane_resources::toolbars(),
        .dialogs = veltrane_resources::dialogs(),
        .version = veltrane_resources::version(),
    };
    return tables;
}
