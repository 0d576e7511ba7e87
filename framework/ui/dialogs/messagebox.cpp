#include "messagebox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QTimer>
#include <utility>

#include "dialogids.h"

namespace fw {

namespace {

constexpr int kButtonsMask = 0x0F;
constexpr int kIconMask = 0xF0;
// Room a title bar takes beside its caption, in caption-line heights: the
// window's icon and up to three buttons, each about a line and a half wide,
// and the space around them.
constexpr int kTitleBarChromeLines = 8;

MessageBoxWatcher& watcher() {
    static MessageBoxWatcher current;
    return current;
}

QMessageBox::StandardButtons buttonsOf(int type) {
    switch (type & kButtonsMask) {
    case mb::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case mb::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case mb::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case mb::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case mb::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(int type) {
    switch (type & kIconMask) {
    case mb::IconError:
        return QMessageBox::Critical;
    case mb::IconQuestion:
        return QMessageBox::Question;
    case mb::IconWarning:
        return QMessageBox::Warning;
    case mb::IconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int idOf(int standardButton) {
    switch (standardButton) {
    case QMessageBox::Cancel:
        return button::Cancel;
    case QMessageBox::Abort:
        return button::Abort;
    case QMessageBox::Retry:
        return button::Retry;
    case QMessageBox::Ignore:
        return button::Ignore;
    case QMessageBox::Yes:
        return button::Yes;
    case QMessageBox::No:
        return button::No;
    default:
        return button::Ok;
    }
}

}  // namespace

void fitCaption(QMessageBox& box) {
    // A title bar's caption is usually bold; measure it so.
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const QFontMetrics metrics(captionFont);
    const int wanted = metrics.horizontalAdvance(box.windowTitle()) + kTitleBarChromeLines * metrics.height();
    // The box sizes itself from its layout when it is shown: a spacer as
    // wide as wanted across the whole grid holds it that wide.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int MessageBox(const QString& text, int type, int) {
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(iconOf(type), QApplication::applicationDisplayName(), text, buttonsOf(type), owner);
    // An error says what happened in its first line; why, on the next line,
    // is shown beneath it in the box's smaller text.
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    if ((type & kIconMask) == mb::IconError && lineBreak > 0) {
        box.setText(text.left(lineBreak));
        box.setInformativeText(text.mid(lineBreak + 1));
    }
    fitCaption(box);
    // The watcher runs from the box's own event loop, once the box is shown.
    QTimer::singleShot(0, &box, [&box] {
        if (watcher()) watcher()(box);
    });
    return idOf(box.exec());
}

MessageBoxWatcher setMessageBoxWatcher(MessageBoxWatcher newWatcher) {
    return std::exchange(watcher(), std::move(newWatcher));
}

}  // namespace fw
