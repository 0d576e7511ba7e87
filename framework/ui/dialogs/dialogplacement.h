#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace fw {

/// Every dialog of the program (message boxes and file dialogs too) opens
/// centred on the main window and wholly on the screen, whatever parent it was
/// given: this watcher moves each dialog as it is shown. While the main window
/// is not on the screen, dialogs open in the middle of the screen. A dialog
/// shown without a transient parent gets the main window for one, which is
/// all a Wayland compositor can be told of where it belongs.
class DialogPlacement : public QObject {
    Q_OBJECT
public:
    /// Places the dialogs over `owner` for as long as this lives (a child of it).
    explicit DialogPlacement(QWidget& owner);
    ~DialogPlacement() override;

    /// The top-left of a window of `size` centred on `owner`, moved as little
    /// as needed to lie wholly inside `screen` (at its top-left when larger).
    static QPoint centredOn(const QRect& owner, QSize size, const QRect& screen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void giveToOwner(QWidget& dialog) const;
    void place(QWidget& dialog) const;

    QWidget& owner_;
};

}  // namespace fw
