/*
 * By default a failed load means a damaged file, not one of another kind, and the reason gives the
 * error's byte offset.
 */
#include "filekind.h"

#include "archive.h"

namespace fw {

bool FileKind::IsOtherKindOfFile(const ArchiveError&) const { return false; }

QString FileKind::OtherKindReason(const ArchiveError& error) const {
    return QStringLiteral("Nothing in it can be read as one from byte %1 on.").arg(error.offset());
}

}  // namespace fw
