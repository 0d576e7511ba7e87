/*
 * Answers the modal windows and forgotten popup menus that turn up while a soak runs, with choices
 * drawn from a seeded generator. A timer drives it: a look finds the window on top, counts the
 * answer and queues it, and the queued call picks the routine for that kind of window. One answer
 * is pending at a time, yet looks go on while an answer runs, so a window opened by an answer gets
 * its own. The count of answers to the current window steers the file and Properties dialogs
 * towards a way out and finally turns into a failure, after which modal windows are rejected or
 * closed unanswered.
 */
#include "modalanswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "realinput.h"
#include "resources/resource.h"
#include "ui/dialogs/dialog.h"

namespace soak {

namespace {

constexpr int kLookMs = 25;
// A popup that no step has closed by then was left open by one.
constexpr int kPopupLeftOpenMs = 1500;
// After so many answers to one window only a way out is taken; after so many
// more, or so long, the window does not close, which is a fault.
constexpr int kAnswersBeforeWayOut = 12;
// Counted from the window's first answer: where a way out is enforced, answers 1 to 12 are free
// and 13 to 40 are ways out. The look after the 40th reports the failure.
constexpr int kAnswersBeforeFailure = 40;
constexpr int kOpenAtMostMs = 120000;

// What a user may type as a radius: good values, the ends, and text the
// dialog must refuse.
const char* const kRadii[] = {"0",     "1000", "1000.5", "-1",  "abc", "",         "2.5", "1e3",
                              "0.001", " 7 ",  "1,5",    "nan", "inf", "999.9999", "+3",  "1e-300",
                              "-0",    "0.5e1", "1000.0000001", "12345678901234567890"};
const Qt::Key kSliderKeys[] = {Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down,
                               Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

// A widget can be visible before its native window exists or is on screen, and a click sent then
// could miss it.
bool exposed(QWidget* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// Keeps a log entry to one line and at most 60 characters: 57 of the text and three dots.
QString shortText(QString text) {
    text.replace('\n', ' ');
    return text.size() > 60 ? text.left(57) + "..." : text;
}

/// Says whether the button's text has a mnemonic, and which key it is.
Qt::Key mnemonicOf(const QAbstractButton* button) {
    const QString t = button->text();
    const qsizetype at = t.indexOf('&');
    // The first ampersand alone decides. A doubled one, which shows as a plain "&", has no letter
    // after it and so counts as no mnemonic.
    if (at < 0 || at + 1 >= t.size() || !t[at + 1].isLetter()) return Qt::Key_unknown;
    // Qt's letter keys follow one another: "&Save" gives 'S' - 'A' = 18, and Key_A + 18 is Key_S.
    return static_cast<Qt::Key>(Qt::Key_A + (t[at + 1].toUpper().unicode() - 'A'));
}

}  // namespace

// The same seed gives the same row of random numbers. The timer belongs to this object and also
// fires inside a modal window's own event loop, which is how a window gets answered while the code
// that opened it still waits.
ModalAnswerer::ModalAnswerer(std::uint64_t seed, QString folder, Log log)
    : rng_(seed), folder_(std::move(folder)), log_(std::move(log)), timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, &ModalAnswerer::look);
    timer_->start(kLookMs);
}

void ModalAnswerer::give(const std::string& what) {
    // Counts by the part before the first colon: "properties: Tab" adds one under "properties".
    // Text with no colon is its own key.
    ++answers_[what.substr(0, what.find(':'))];
    log_("  answer: " + what);
}

void ModalAnswerer::look() {
    if (answering_) return;
    // Popups come first, since an open one takes the input that a modal window below it would get.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (popup != popup_) {
            popup_ = popup;
            popupSince_ = QDeadlineTimer(kPopupLeftOpenMs);
        }
        if (!popupSince_.hasExpired() || !exposed(popup)) return;
        answering_ = true;
        // Queued, so that look has returned before the answer runs: the chosen item may start a
        // modal loop, and looks must go on inside it. The QPointer covers a popup destroyed in
        // between.
        QMetaObject::invokeMethod(this, [this, p = QPointer(popup)] {
            answering_ = false;
            if (p) closePopup(p);
        }, Qt::QueuedConnection);
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        // Forgetting the window makes the next one start a fresh count, even if it is the same
        // object shown again.
        current_ = nullptr;
        return;
    }
    // A box opened over a dialog becomes current, and when it closes the dialog counts as new:
    // zero answers and the full time again.
    if (modal != current_) {
        current_ = modal;
        answersToCurrent_ = 0;
        currentSince_ = QDeadlineTimer(kOpenAtMostMs);
    }
    if (!failure_.isEmpty()) {
        // The soak ends: every modal window goes, answered or not.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
        else modal->close();
        return;
    }
    // Stands before the exposure test, so a window that never reaches the screen still runs into
    // the time limit.
    if (answersToCurrent_ >= kAnswersBeforeFailure || currentSince_.hasExpired()) {
        failure_ = QString("the modal window %1 \"%2\" is still open after %3 answers")
                       .arg(modal->metaObject()->className(), shortText(modal->windowTitle()))
                       .arg(answersToCurrent_);
        return;
    }
    if (!exposed(modal)) return;
    // Counted when queued, not when carried out, so answers that find nothing to press also lead
    // to the limit.
    ++answersToCurrent_;
    answering_ = true;
    QMetaObject::invokeMethod(this, [this, p = QPointer(modal)] { answer(p); }, Qt::QueuedConnection);
}

void ModalAnswerer::answer(QPointer<QWidget> modal) {
    // From here on a window this answer opens is answered in turn.
    answering_ = false;
    // Between queueing and now the window may have closed or another may have opened above it; the
    // next look deals with whatever is on top.
    if (!modal || modal != QApplication::activeModalWidget()) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal.data())) return answerMessageBox(box);
    if (auto* files = qobject_cast<QFileDialog*>(modal.data())) return answerFileDialog(files);
    if (auto* dialog = dynamic_cast<fw::Dialog*>(modal.data())) {
        if (dialog->templateId() == IDD_SPHEREPROP) return answerProperties(dialog, answersToCurrent_);
        if (dialog->templateId() == IDD_ABOUTBOX) return answerAbout(dialog);
    }
    give(std::string("other window: closed ") + modal->metaObject()->className());
    modal->close();
}

// Of six draws, three click a button, one tries a mnemonic and one sends Escape. The sixth, and a
// draw that finds no button or mnemonic, ends in Return or the close box.
void ModalAnswerer::answerMessageBox(QMessageBox* box) {
    const std::string text = shortText(box->text()).toStdString();
    const QList<QAbstractButton*> buttons = box->buttons();
    switch (below(6)) {
    case 0:
    case 1:
    case 2: {
        QAbstractButton* b = buttons.value(below(static_cast<int>(buttons.size())));
        if (!b) break;
        // Logged before the click, which may close the box and take its buttons with it; b is not
        // used afterwards. The other answers keep this order too.
        give("message box: \"" + text + "\": " + b->text().toStdString() + " (click)");
        input::click(b, Qt::LeftButton, b->rect().center());
        return;
    }
    case 3: {
        QAbstractButton* b = buttons.value(below(static_cast<int>(buttons.size())));
        const Qt::Key key = b ? mnemonicOf(b) : Qt::Key_unknown;
        if (key == Qt::Key_unknown) break;
        give("message box: \"" + text + "\": " + b->text().toStdString() + " (Alt key)");
        input::key(box, key, Qt::AltModifier);
        return;
    }
    // Qt ignores Escape and the close box when a message box has no button that stands for them;
    // the box then stays for a later look.
    case 4:
        give("message box: \"" + text + "\": Escape");
        input::key(box, Qt::Key_Escape);
        return;
    default:
        break;
    }
    if (chance(0.5)) {
        give("message box: \"" + text + "\": Return");
        input::key(box, Qt::Key_Return);
    } else {
        give("message box: \"" + text + "\": close box");
        box->close();
    }
}

void ModalAnswerer::answerFileDialog(QFileDialog* dialog) {
    const bool save = dialog->acceptMode() == QFileDialog::AcceptSave;
    const std::string kind = save ? "save dialog" : "open dialog";
    // These are the object names inside Qt's own file dialog. If either is not found, no name can
    // be entered and a way out is taken.
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QString name;
    // Used up by one open dialog, ahead of the random choice and the way-out limit; a save dialog
    // leaves it waiting.
    if (!save && !openNext_.isEmpty()) name = std::exchange(openNext_, QString());
    const bool wayOut = answersToCurrent_ > kAnswersBeforeWayOut;
    if (name.isEmpty() && !wayOut && !chance(0.2)) {
        const QStringList& names = save ? saveNames_ : openNames_;
        if (!names.isEmpty()) name = names[below(static_cast<int>(names.size()))];
    }
    if (name.isEmpty() || !edit || !box) {
        switch (below(3)) {
        case 0:
            give(kind + ": Escape");
            input::key(dialog, Qt::Key_Escape);
            break;
        case 1:
            if (QAbstractButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr) {
                give(kind + ": Cancel (click)");
                input::click(cancel, Qt::LeftButton, cancel->rect().center());
                break;
            }
            [[fallthrough]];
        default:
            give(kind + ": close box");
            dialog->close();
        }
        return;
    }
    // The user first goes to the soak's folder, as the dialog's side bar
    // would take them, and names a file there. A name is never typed from
    // the root: the dialog takes a "/" typed over its name as a move to the
    // root, keeps the old name, and the rest of the text lands after it.
    const QString path = name.startsWith('/') ? QDir(folder_).relativeFilePath(name) : name;
    // Set before typing, because the relative path counts from here: with the folder /tmp/s,
    // "/tmp/s/a.vlt" is typed as "a.vlt" and "/tmp/b.vlt" as "../b.vlt".
    dialog->setDirectory(folder_);
    // Typed, or pasted over what the field held.
    edit->setFocus();
    input::key(edit, Qt::Key_A, Qt::ControlModifier);
    if (chance(0.5)) {
        QGuiApplication::clipboard()->setText(path);
        input::key(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        input::type(edit, path);
    }
    QAbstractButton* accept = box->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    if (accept && accept->isEnabled() && chance(0.5)) {
        give(kind + ": \"" + path.toStdString() + "\" and " + accept->text().toStdString() + " (click)");
        input::click(accept, Qt::LeftButton, accept->rect().center());
    } else if (edit) {
        give(kind + ": \"" + path.toStdString() + "\" and Return");
        input::key(edit, Qt::Key_Return);
    }
}

void ModalAnswerer::answerProperties(fw::Dialog* dialog, int moves) {
    // Any input below may close and destroy the dialog, and its sliders and radius field with it.
    // Testing d between steps guards those child pointers as well.
    QPointer<fw::Dialog> d = dialog;
    const bool wayOut = moves > kAnswersBeforeWayOut;
    if (!wayOut && !chance(0.3)) {
        // Relies on the three slider ids being consecutive.
        QWidget* slider = dialog->GetDlgItem(IDC_SLIDER_RED + below(3));
        QWidget* radius = dialog->GetDlgItem(IDC_RADIUS);
        if (!slider || !radius) return;
        const int y = slider->height() / 2;
        switch (below(5)) {
        case 0: {
            const Qt::Key key = kSliderKeys[below(std::size(kSliderKeys))];
            give("properties: a slider's key " + QKeySequence(key).toString().toStdString());
            slider->setFocus();
            input::key(slider, key);
            return;
        }
        case 1:
            give("properties: a click in a slider");
            input::click(slider, Qt::LeftButton, QPoint(below(slider->width()), y));
            return;
        case 2: {
            give("properties: a slider dragged");
            input::press(slider, Qt::LeftButton, QPoint(below(slider->width()), y));
            // One to four moves: a draw of 3 runs i through 3, 2, 1 and 0.
            for (int i = below(4); i >= 0 && d; --i) input::move(slider, QPoint(below(slider->width()), y));
            if (d) input::release(slider, Qt::LeftButton, QPoint(below(slider->width()), y));
            return;
        }
        case 3: {
            const QString text = chance(0.2) ? QString::number(std::uniform_real_distribution<double>(0, 1200)(rng_), 'g', 12)
                                             : QString(kRadii[below(std::size(kRadii))]);
            give("properties: radius \"" + text.toStdString() + "\" typed");
            input::click(radius, Qt::LeftButton, radius->rect().center());
            if (d) input::key(radius, Qt::Key_A, Qt::ControlModifier);
            if (d) input::key(radius, Qt::Key_Delete);
            if (d) input::type(radius, text);
            return;
        }
        default:
            give("properties: Tab");
            input::key(dialog, Qt::Key_Tab);
            return;
        }
    }
    QWidget* ok = dialog->GetDlgItem(IDOK_BUTTON);
    QWidget* cancel = dialog->GetDlgItem(IDCANCEL_BUTTON);
    // Past the limit only Escape is sent, since OK and Return could be refused over a bad radius
    // and leave the dialog open.
    switch (wayOut ? 3 : below(5)) {
    case 0:
        give("properties: OK (click)");
        if (ok) input::click(ok, Qt::LeftButton, ok->rect().center());
        return;
    case 1:
        give("properties: Return");
        input::key(dialog, Qt::Key_Return);
        return;
    case 2:
        give("properties: Cancel (click)");
        if (cancel) input::click(cancel, Qt::LeftButton, cancel->rect().center());
        return;
    case 3:
        give("properties: Escape");
        input::key(dialog, Qt::Key_Escape);
        return;
    default:
        give("properties: close box");
        dialog->close();
    }
}

// Needs no way-out count, as each choice tries to close the box; without an OK button the click
// becomes Return.
void ModalAnswerer::answerAbout(fw::Dialog* dialog) {
    QWidget* ok = dialog->GetDlgItem(IDOK_BUTTON);
    switch (below(4)) {
    case 0:
        if (ok) {
            give("about: OK (click)");
            input::click(ok, Qt::LeftButton, ok->rect().center());
            return;
        }
        [[fallthrough]];
    case 1:
        give("about: Return");
        input::key(dialog, Qt::Key_Return);
        return;
    case 2:
        give("about: Escape");
        input::key(dialog, Qt::Key_Escape);
        return;
    default:
        give("about: close box");
        dialog->close();
    }
}

void ModalAnswerer::closePopup(QWidget* popup) {
    if (auto* menu = qobject_cast<QMenu*>(popup); menu && chance(0.5)) {
        std::vector<QAction*> items;
        // Hidden, disabled and separator entries are left out, as a click on them would choose
        // nothing. A chosen submenu opens as a new popup with its own waiting time.
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator() && a->isEnabled()) items.push_back(a);
        if (!items.empty()) {
            QAction* item = items[below(static_cast<int>(items.size()))];
            give("popup: \"" + item->text().toStdString() + "\" chosen");
            input::click(menu, Qt::LeftButton, menu->actionGeometry(item).center());
            return;
        }
    }
    give(std::string("popup: Escape to ") + popup->metaObject()->className());
    QPointer<QWidget> p = popup;
    input::key(popup, Qt::Key_Escape);
    // Escape may already have destroyed the popup, hence the guarded pointer; one that ignored the
    // key is closed directly.
    if (p && p->isVisible()) p->close();
}

}  // namespace soak
