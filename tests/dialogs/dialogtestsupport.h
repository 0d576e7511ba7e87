#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

#include "ui/dialogs/dialog.h"
#include "ui/dialogs/messagebox.h"

class QAbstractSlider;
class QLineEdit;
class QWidget;

// Readable values in failure messages.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QColor& colour, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);

namespace dialogtest {

/// The program's resource tables and name, as the application sets them.
void useProgramResources();

/// Sees every message box of the program while it lives: what it said, in
/// which caption and whether it was a real modal box with one OK button,
/// and closes it with a click on its OK button.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    int count() const { return static_cast<int>(texts.size()); }

    QStringList texts;
    QStringList captions;
    int notModalOrNotShown = 0;
    int notOneOkButton = 0;
    int withIcon = 0;

private:
    fw::MessageBoxWatcher previous_;
};

/// The result a run gets when the steps left the dialog open.
inline constexpr int kLeftOpen = -100;

/// Runs the dialog modally; once it is up and exposed the steps run inside
/// the modal run. The steps must end the dialog; if they do not, the test
/// fails and the run ends with kLeftOpen.
int runModal(fw::Dialog& dialog, const std::function<void()>& whileOpen);

QAbstractSlider* sliderOf(const fw::Dialog& dialog, int id);
/// Where the slider's thumb is drawn, in the slider's own coordinates.
QRect sliderHandleRect(QAbstractSlider* slider);
QLineEdit* editOf(const fw::Dialog& dialog, int id);

/// Replaces an edit's text with real key presses: select all, delete, type.
void typeInto(QLineEdit* edit, const QString& text);
/// Replaces an edit's text by pasting it from the clipboard with Ctrl+V.
void pasteInto(QLineEdit* edit, const QString& text);
/// A click on a push button of the dialog.
void clickButton(const fw::Dialog& dialog, int id);
/// The close box: the window system asks the window to close.
void pressCloseBox(fw::Dialog& dialog);

/// The dialog's client area as the screen shows it.
QImage grabClient(QWidget& window);

}  // namespace dialogtest
