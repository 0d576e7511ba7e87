#pragma once

#include <QIcon>

namespace fw {

/// Where the program keeps its icons: the Qt resource path of icon `id`, or
/// null when it has none.
using IconLocator = const char* (*)(int id);

/// The program tells the framework where its icons are, once at start-up.
void setIconLocator(IconLocator locator);
/// Icon `id` of the program's resources, with every image the file holds; a
/// null icon when there is none.
QIcon loadIcon(int id);
/// The Qt resource path of icon `id`, empty when there is none.
QString iconResourcePath(int id);

}  // namespace fw
