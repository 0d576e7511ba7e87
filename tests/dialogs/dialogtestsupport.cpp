/*
 * Drives real dialogs from inside their own modal event loop. runModal queues the test's steps
 * before DoModal blocks, and the steps then send mouse and key events to controls found by
 * template id. Message boxes opened meanwhile reach the watcher that MessageBoxRecorder installs,
 * which notes their properties and closes them so that the blocked call can return.
 * useProgramResources has to run before a dialog is made from a program template.
 */
#include "dialogtestsupport.h"

#include <QStyleOptionSlider>

#include <QStyle>

#include <QAbstractSlider>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "guitestsupport.h"
#include "resources/resource.h"
#include "resources/resources.h"

void PrintTo(const QString& text, std::ostream* out) {
    const QByteArray utf8 = text.toUtf8();
    *out << '"' << (utf8.size() > 80 ? utf8.left(80).toStdString() + "..." : utf8.toStdString()) << '"';
}

void PrintTo(const QColor& colour, std::ostream* out) {
    *out << "rgb(" << colour.red() << ", " << colour.green() << ", " << colour.blue() << ")";
}

void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

namespace dialogtest {

void useProgramResources() {
    // Static, so the images are registered once per process although each test's SetUp comes
    // through here. The comma expression gives the void call a value to store.
    static const bool imagesRegistered = (initVeltraneResources(), true);
    (void)imagesRegistered;
    fw::setResources(&veltraneResources());
    const QString name = QString::fromUtf8(fw::findString(IDS_APP_TITLE));
    QApplication::setApplicationName(name);
    QApplication::setApplicationDisplayName(name);
}

MessageBoxRecorder::MessageBoxRecorder() {
    // The watcher captures this, so the recorder must stay where it is while installed. The former
    // watcher is kept and put back by the destructor, which lets recorders nest if they end in
    // reverse order.
    previous_ = fw::setMessageBoxWatcher([this](QMessageBox& box) {
        texts << box.text();
        captions << box.windowTitle();
        if (!box.isVisible() || !box.isModal()) ++notModalOrNotShown;
        if (box.buttons().size() != 1 || !box.button(QMessageBox::Ok)) ++notOneOkButton;
        if (box.icon() != QMessageBox::NoIcon) ++withIcon;
        // The box blocks its caller until it closes, so one without an OK button is closed
        // directly instead of hanging the test.
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box.close();
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { fw::setMessageBoxWatcher(std::move(previous_)); }

int runModal(fw::Dialog& dialog, const std::function<void()>& whileOpen) {
    bool ran = false;
    // Queued before DoModal, because that call returns only after the dialog has ended. The timer
    // fires once the modal loop is running.
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, guitest::kPatienceMs));
        whileOpen();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog is still open after the steps";
            dialog.EndDialog(kLeftOpen);
        }
    });
    const int result = dialog.DoModal();
    EXPECT_TRUE(ran) << "the dialog never ran";
    return result;
}

QAbstractSlider* sliderOf(const fw::Dialog& dialog, int id) {
    return qobject_cast<QAbstractSlider*>(dialog.GetDlgItem(id));
}

QLineEdit* editOf(const fw::Dialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }

void typeInto(QLineEdit* edit, const QString& text) {
    // The click gives the field the focus, as a user would, before the keys arrive.
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void pasteInto(QLineEdit* edit, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void clickButton(const fw::Dialog& dialog, int id) {
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    // A failure returns from this helper only; the caller's steps go on.
    ASSERT_NE(button, nullptr) << "no push button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

void pressCloseBox(fw::Dialog& dialog) {
    ASSERT_NE(dialog.windowHandle(), nullptr);
    dialog.windowHandle()->close();
}

QImage grabClient(QWidget& window) {
    // The picture is taken from the screen, not rendered anew, so it shows what was really
    // painted. Without a screen it is empty.
    QScreen* screen = window.screen();
    if (!screen) return {};
    return screen->grabWindow(window.winId()).toImage();
}

QRect sliderHandleRect(QAbstractSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // Built from the slider's current value, so the rectangle has to be fetched again after a
    // move.
    option.sliderPosition = option.sliderValue = slider->value();
    option.orientation = Qt::Horizontal;
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

}  // namespace dialogtest
