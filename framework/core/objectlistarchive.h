#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "archive.h"
#include "typedptrlist.h"

namespace fw {

/// Stores or loads a list of objects of class T through an archive: the count,
/// then each element head first as a run-time-typed object. Loading appends
/// each new object at the tail as soon as it is read, so that whoever empties
/// the list after a failure finds every object made so far; nothing is sized
/// from the count, which a damaged file may overstate.
template <class T>
void SerializeObjectList(Archive& ar, TypedPtrList<T>& list) {
    if (ar.IsStoring()) {
        if (list.GetCount() > std::numeric_limits<std::uint32_t>::max())
            throw ArchiveError(ar.Position(), "too many objects in one list (" + std::to_string(list.GetCount()) + ")");
        ar.WriteCount(static_cast<std::uint32_t>(list.GetCount()));
        for (T* element : list) ar.WriteObject(*element);
    } else {
        const std::uint32_t count = ar.ReadCount();
        for (std::uint32_t i = 0; i < count; ++i) list.AddTail(static_cast<T*>(ar.ReadObject(&T::classRecord)));
    }
}

}  // namespace fw
