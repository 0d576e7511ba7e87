#pragma once

#include <QStatusBar>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QLabel;

namespace fw {

class LockKeyReader;
class MdiFrame;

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
    bool Create(MdiFrame* frame, std::uint32_t style, int id);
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
    /// Reads the lock keys and shows or blanks their panes.
    void updateIndicators();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pane {
        int id = 0;
        QString text;
        QLabel* label = nullptr;
    };

    std::vector<Pane> panes_;
    QLabel* messagePane_ = nullptr;
    std::unique_ptr<LockKeyReader> lockKeys_;
    QTimer poll_;
};

}  // namespace fw
