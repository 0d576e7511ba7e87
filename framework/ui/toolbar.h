#pragma once

#include <QMargins>
#include <QToolBar>
#include <cstdint>

namespace fw {

class MdiFrame;

/// The frame's dockable toolbar, filled from a toolbar resource: its buttons
/// carry commands through the frame's command actions, their images cut from
/// the resource's image strip. With a gripper the user drags it to any edge
/// it may dock on or lets it float.
class ToolBar : public QToolBar {
    Q_OBJECT
public:
    ToolBar() = default;

    /// Makes the bar a child of `frame` with the button style, the bar style
    /// (gripper, alignment, fly-by prompts, tooltips, dynamic size), the
    /// border insets and its child id; false when it cannot be made.
    bool CreateEx(MdiFrame* frame, std::uint32_t controlStyle, std::uint32_t style, QMargins borders, int id);
    /// Loads the buttons and images of toolbar resource `resourceId`; false
    /// when the resource or its image strip is missing.
    bool LoadToolBar(int resourceId);
    /// The edges (cbrs::Align... bits) it may dock on.
    void EnableDocking(std::uint32_t sides);

    std::uint32_t barStyle() const { return style_; }
    std::uint32_t dockingSides() const { return dockingSides_; }

protected:
    bool event(QEvent* event) override;

private:
    MdiFrame* frame_ = nullptr;
    std::uint32_t controlStyle_ = 0;
    std::uint32_t style_ = 0;
    std::uint32_t dockingSides_ = 0;
};

/// Qt's toolbar areas for cbrs::Align... bits.
Qt::ToolBarAreas toolBarAreas(std::uint32_t sides);

}  // namespace fw
