#pragma once

#include <QStatusBar>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QLabel;
class QMainWindow;

namespace fw {

class LockKeyMonitor;

/// The frame's status bar: a message pane that stretches over the free width
/// (the idle text, or the prompt of the menu item or button under the mouse)
/// and indicator panes sized from their strings, each showing its text while
/// its lock key is on.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    StatusBar();
    ~StatusBar() override;

    /// Makes the bar a child of `frame` with its style and child id; false
    /// when it cannot be made.
    bool Create(QMainWindow* frame, std::uint32_t style, int id);
    /// The panes, by indicator id (0 is the message pane); false when the
    /// string of an indicator is missing.
    bool SetIndicators(std::span<const int> ids);

    int paneCount() const { return int(panes_.size()); }
    int paneId(int index) const { return panes_[index].id; }
    /// What a pane shows now.
    QString paneText(int index) const;
    QLabel* paneWidget(int index) const { return panes_[index].label; }

    /// Shows a prompt in the message pane; an empty one brings back the idle text.
    void SetMessageText(const QString& text);
    /// Shows or blanks the lock keys' panes from what the platform last told.
    void updateIndicators();

private:
    struct Pane {
        int id = 0;
        QString text;
        QLabel* label = nullptr;
    };

    std::vector<Pane> panes_;
    QLabel* messagePane_ = nullptr;
    std::unique_ptr<LockKeyMonitor> lockKeys_;
};

}  // namespace fw
