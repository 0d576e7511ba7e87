#pragma once

#include <QColor>
#include <QPainter>
#include <cstdint>

#include "dialogrect.h"
#include "dialogwindow.h"

namespace fw {

/// A colour as the program computes with it: red in the low byte, then
/// green, then blue.
using ColorValue = std::uint32_t;

namespace colorvalue {
inline constexpr ColorValue ComponentMask = 0xFF;
inline constexpr int GreenShift = 8;
inline constexpr int BlueShift = 16;
}  // namespace colorvalue

/// The colour value of three components; each contributes its low 8 bits.
constexpr ColorValue rgbValue(std::int32_t red, std::int32_t green, std::int32_t blue) {
    using namespace colorvalue;
    return (static_cast<ColorValue>(red) & ComponentMask) |
           ((static_cast<ColorValue>(green) & ComponentMask) << GreenShift) |
           ((static_cast<ColorValue>(blue) & ComponentMask) << BlueShift);
}

/// The colour of a colour value, to paint with.
QColor toQColor(ColorValue value);

/// Painting a dialog, for the length of its paint handler: made in OnPaint
/// (or handed to OnEraseBkgnd), it paints into the dialog's client area.
/// Qt paints a window only while it handles a paint event, so a context
/// made at any other time paints nothing.
class DialogPaintContext {
public:
    explicit DialogPaintContext(DialogWindow& dialog);
    DialogPaintContext(const DialogPaintContext&) = delete;
    DialogPaintContext& operator=(const DialogPaintContext&) = delete;

    /// Whether painting is possible (inside the dialog's paint event).
    bool isActive() const { return painter_.isActive(); }
    QPainter& painter() { return painter_; }
    /// The part of the client area that this paint covers.
    QRect paintRect() const { return paintRect_; }
    void fillSolidRect(const DialogRect& rect, ColorValue color);
    void fillSolidRect(const DialogRect& rect, const QColor& color);

private:
    QPainter painter_;
    QRect paintRect_;
};

}  // namespace fw
