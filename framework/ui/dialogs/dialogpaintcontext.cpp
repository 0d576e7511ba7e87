/*
 * Unpacks colour values for Qt and opens a painter on a dialog only while it is painting;
 * otherwise the context stays inactive and its fills do nothing.
 */
#include "dialogpaintcontext.h"

#include <QWidget>

#include "core/debug.h"

namespace fw {

QColor toQColor(ColorValue value) {
    using namespace colorvalue;
    // 0x0A141E gives red 30, green 20, blue 10; bits above the third byte are ignored.
    return QColor(static_cast<int>(value & ComponentMask), static_cast<int>((value >> GreenShift) & ComponentMask),
                  static_cast<int>((value >> BlueShift) & ComponentMask));
}

DialogPaintContext::DialogPaintContext(DialogWindow& dialog) {
    FW_ASSERT(dialog.isPainting());
    if (!dialog.isPainting()) return;
    paintRect_ = dialog.paintRect();
    painter_.begin(dialog.paintTarget());
}

void DialogPaintContext::fillSolidRect(const DialogRect& rect, ColorValue color) {
    fillSolidRect(rect, toQColor(color));
}

void DialogPaintContext::fillSolidRect(const DialogRect& rect, const QColor& color) {
    if (isActive() && rect.width() > 0 && rect.height() > 0) painter_.fillRect(rect.toQRect(), color);
}

}  // namespace fw
