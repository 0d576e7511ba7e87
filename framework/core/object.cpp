/*
 * Ends the chain of class records: the root has no base, and its Serialize stores and loads
 * nothing.
 */
#include "object.h"

#include <cstdio>

namespace fw {

const RuntimeClass Object::classRecord{"Object", RuntimeClass::kNotStored, nullptr, nullptr};

void Object::Serialize(Archive&) {}

void Object::Dump() const {
    std::fprintf(stderr, "a %s at %p\n", GetRuntimeClass()->name, static_cast<const void*>(this));
}

}  // namespace fw
