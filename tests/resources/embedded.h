#pragma once

#include <QByteArray>

// Access to the files embedded in the resources library.
namespace embedded {

/// The bytes of a Qt resource path; registers the library's resources first.
/// An empty array when the path is not there.
QByteArray read(const char* path);

}  // namespace embedded
