/*
 * Pushes the wait cursor onto Qt's override stack and pops it again, so these objects can nest.
 */
#include "waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace fw {

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace fw
