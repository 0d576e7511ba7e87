#pragma once

#include "runtimeclass.h"

namespace fw {

class Archive;

/// The root of the framework's classes: run-time type, storage and the debug
/// validity check and dump.
class Object {
public:
    static const RuntimeClass classRecord;

    virtual const RuntimeClass* GetRuntimeClass() const { return &classRecord; }
    virtual ~Object() = default;
    virtual void Serialize(Archive& ar);
    virtual void AssertValid() const {}
    virtual void Dump() const;

    bool IsKindOf(const RuntimeClass* c) const { return GetRuntimeClass()->isDerivedFrom(c); }
};

}  // namespace fw
