#pragma once

#include <QString>

namespace fw {

/// The framework's message box: the application's name as caption, one OK
/// button for type 0. Returns the id of the button that ended it (1: OK).
int MessageBox(const QString& text, int type = 0, int helpContext = 0);

}  // namespace fw
