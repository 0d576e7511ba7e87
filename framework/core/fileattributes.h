#pragma once

#include <QByteArray>

namespace fw {

/// Gives the open file `to` exactly the extended attributes of the file
/// `from` (its access lists among them, which Linux keeps as the attributes
/// system.posix_acl_*): each of `from`'s is set, and any `to` has beyond them
/// (a folder's default access list, inherited at creation) is removed. Best
/// effort, as a copy keeps what it can: an attribute the file system or the
/// user's rights refuse is left out.
void copyExtendedAttributes(const QByteArray& from, int to);

}  // namespace fw
