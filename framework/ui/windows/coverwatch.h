#pragma once

#include <QObject>

class QMdiArea;

namespace fw {

/// Watches the document windows of one workspace for what can uncover a part
/// of another window's view (a window moved, resized, hidden, closed or
/// lowered) and has every view see whether a part of it came out from
/// under another window: Qt shows such a part again from the view's last
/// picture without painting it, and for the view it is a paint of its own.
class CoverWatch : public QObject {
    Q_OBJECT
public:
    explicit CoverWatch(QMdiArea* area);
    /// Watches one more window of the workspace.
    void watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkViews();

    QMdiArea* area_;
    bool checkPosted_ = false;
};

}  // namespace fw
