/*
 * Shows a modal box over the active window and returns 1 however it was closed; type and help
 * context are ignored.
 */
#include "messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace fw {

int MessageBox(const QString& text, int, int) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
    return 1;
}

}  // namespace fw
