#include "resource.h"
#include "resources.h"

#include <QtCore/qglobal.h>

// The registration function that rcc generates for images.qrc; Q_INIT_RESOURCE
// must name it outside any namespace.
void initVeltraneResources() { Q_INIT_RESOURCE(veltrane_images); }

namespace {
// The PNG renderings that also serve the desktop, see images.qrc.
const char* const kMainFrameImages[] = {
    ":/desktop/icons/hicolor/16x16/apps/veltrane.png",
    ":/desktop/icons/hicolor/32x32/apps/veltrane.png",
    ":/desktop/icons/hicolor/48x48/apps/veltrane.png",
};
const char* const kDocumentImages[] = {
    ":/desktop/icons/hicolor/16x16/mimetypes/application-x-veltrane-document.png",
    ":/desktop/icons/hicolor/32x32/mimetypes/application-x-veltrane-document.png",
};
}  // namespace

const char* veltrane_resources::iconPath(int id) {
    switch (id) {
    case IDR_MAINFRAME: return MainFrameIconPath;
    case IDR_VELTRANETYPE: return DocumentIconPath;
    default: return nullptr;
    }
}

std::span<const char* const> veltrane_resources::iconImagePaths(int id) {
    switch (id) {
    case IDR_MAINFRAME: return kMainFrameImages;
    case IDR_VELTRANETYPE: return kDocumentImages;
    default: return {};
    }
}
