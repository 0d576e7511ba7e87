#pragma once

#include <QFont>
#include <QRect>

namespace fw {

struct DialogTemplate;

/// The dialog base units of a font: its average character width and its
/// height in pixels. A horizontal dialog unit is a quarter of the width, a
/// vertical one an eighth of the height.
struct DialogBaseUnits {
    int averageWidth = 0;
    int height = 0;

    static DialogBaseUnits of(const QFont& font);

    int toPixelsX(int dialogUnits) const;
    int toPixelsY(int dialogUnits) const;
    /// A rectangle given in dialog units (x, y, width, height) in pixels.
    QRect toPixels(int x, int y, int cx, int cy) const;
};

/// The font a dialog template asks for. The Windows dialog fonts that the
/// templates name do not exist here and stand for the desktop's own UI font,
/// taken at the template's point size.
QFont dialogFont(const DialogTemplate& dialogTemplate);

}  // namespace fw
