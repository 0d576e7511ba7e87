#pragma once

#include <QMargins>
#include <QPointer>
#include <QToolBar>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace fw {

class ToolBarHost;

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
    bool CreateEx(ToolBarHost* frame, std::uint32_t controlStyle, std::uint32_t style, QMargins borders, int id);
    /// Loads the buttons and images of toolbar resource `resourceId`; false
    /// when the resource or its image strip is missing.
    bool LoadToolBar(int resourceId);
    /// The edges (cbrs::Align... bits) it may dock on.
    void EnableDocking(std::uint32_t sides);

    std::uint32_t barStyle() const { return style_; }
    std::uint32_t dockingSides() const { return dockingSides_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// With the dynamic-size style, a floating bar's window may be made
    /// narrower than its row of buttons: the buttons then wrap into as many
    /// rows as the width needs, in their order, and the window's height
    /// follows.
    void arrangeFloatingRows();
    void floatingChanged(bool floating);
    /// Lets the user drag the right edge of the floating bar to reshape it;
    /// true when the mouse event was for that.
    bool reshapeByEdge(QEvent* event);
    void startReshaping();

    ToolBarHost* frame_ = nullptr;
    std::uint32_t controlStyle_ = 0;
    std::uint32_t style_ = 0;
    std::uint32_t dockingSides_ = 0;
    // Where the rows put each button while the bar floats in rows; Qt's own
    // layout moves them back into its line now and then.
    std::vector<std::pair<QPointer<QWidget>, QRect>> rowPlaces_;
    // While the user drags the floating bar's right edge: the grab's x
    // distance from that edge.
    std::optional<int> edgeGrab_;
    bool reshaped_ = false;   // floating in the user's own shape
};

/// Qt's toolbar areas for cbrs::Align... bits.
Qt::ToolBarAreas toolBarAreas(std::uint32_t sides);

}  // namespace fw
