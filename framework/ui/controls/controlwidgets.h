#pragma once

#include <QPointer>
#include <QSlider>
#include <QWidget>
#include <vector>

class QToolButton;

namespace fw {

/// The horizontal slider of a dialog. Clicks in its channel move it by the
/// page size whatever the desktop style does, and besides evenly spaced tick
/// marks it draws tick marks at single positions (when ticks are shown).
class SliderWidget : public QSlider {
    Q_OBJECT
public:
    explicit SliderWidget(QWidget* parent = nullptr);

    void addTic(int position);
    const std::vector<int>& tics() const { return tics_; }

    /// The program's own settings, which are no movement of the user's.
    void setValueQuietly(int value);
    void setRangeQuietly(int minimum, int maximum);
    /// The position last told as a movement; a value set to it is no news.
    void noteReported(int position) { reported_ = position; }

signals:
    /// The value was set neither by a movement of the user's (those come as
    /// actions) nor by the program: by an assistive technology, for one.
    void valueSetFromOutside();

protected:
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    void drawFocus();

    std::vector<int> tics_;
    int reported_ = 0;
    int quiet_ = 0;
};

/// A group box: an etched frame with its title at the top left. Unlike a
/// QGroupBox under some styles it lays no tint over what the dialog paints
/// inside it.
class GroupBoxWidget : public QWidget {
    Q_OBJECT
public:
    explicit GroupBoxWidget(const QString& title, QWidget* parent = nullptr);
    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

/// An up-down control: a pair of arrow buttons holding a position within a
/// range. With a buddy and the integer style every change of the position is
/// written as a decimal number into the buddy.
class UpDownWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpDownWidget(QWidget* parent = nullptr);

    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    /// Sets the position, clamped to the range, and shows it in the buddy.
    void setPosition(int position);
    int position() const { return position_; }

    void setBuddy(QWidget* buddy) { buddy_ = buddy; }
    QWidget* buddy() const { return buddy_; }
    void setBuddyInteger(bool on) { buddyInteger_ = on; }
    bool buddyInteger() const { return buddyInteger_; }

signals:
    void positionChanged(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int direction);
    int clamped(int position) const;
    void writeBuddy();

    // A fresh up-down control counts from 0 to 100.
    int lower_ = 0;
    int upper_ = 100;
    int position_ = 0;
    QPointer<QWidget> buddy_;
    bool buddyInteger_ = false;
    QToolButton* upButton_ = nullptr;
    QToolButton* downButton_ = nullptr;
};

}  // namespace fw
