#pragma once

#include <cstdint>
#include <string_view>

namespace fw {

class Object;

/// Describes a class at run time: its name, its storage schema, how to make
/// one, and its base. Records are static; classes that can be loaded from a
/// file add theirs to the ClassRegistry during static initialisation.
struct RuntimeClass {
    const char* name;
    std::uint16_t schema;          // kNotStored for classes never written to an archive
    Object* (*create)();           // null when the class cannot be made by name
    const RuntimeClass* base;

    static constexpr std::uint16_t kNotStored = 0xFFFF;

    bool isDerivedFrom(const RuntimeClass* other) const;
    Object* createObject() const { return create ? create() : nullptr; }
};

/// The classes known by name, for making objects while a file is read.
class ClassRegistry {
public:
    static void add(const RuntimeClass* record);
    static const RuntimeClass* find(std::string_view name);
};

/// Registers a record when constructed; used as a static object.
struct ClassRegistration {
    explicit ClassRegistration(const RuntimeClass* record) { ClassRegistry::add(record); }
};

}  // namespace fw

// Declares the run-time class record of a class and its query.
#define FW_DECLARE_CLASS(cls)                                   \
public:                                                         \
    static const ::fw::RuntimeClass classRecord;                \
    const ::fw::RuntimeClass* GetRuntimeClass() const override { return &cls::classRecord; }

// A record for a class that the framework never creates by itself.
#define FW_IMPLEMENT_CLASS(cls, basecls)                        \
    const ::fw::RuntimeClass cls::classRecord{#cls, ::fw::RuntimeClass::kNotStored, nullptr, &basecls::classRecord};

// A record for a class that the framework creates (document, frame, view).
#define FW_IMPLEMENT_DYNCREATE(cls, basecls)                    \
    const ::fw::RuntimeClass cls::classRecord{#cls, ::fw::RuntimeClass::kNotStored, \
        []() -> ::fw::Object* { return new cls; /* NOLINT(bugprone-macro-parentheses): a class name */ }, \
        &basecls::classRecord};

// A record for a class stored in archives: made by name while loading.
#define FW_IMPLEMENT_SERIAL(cls, basecls, schemaNumber)         \
    const ::fw::RuntimeClass cls::classRecord{#cls, schemaNumber, \
        []() -> ::fw::Object* { return new cls; /* NOLINT(bugprone-macro-parentheses): a class name */ }, \
        &basecls::classRecord}; \
    static const ::fw::ClassRegistration cls##Registration{&cls::classRecord};
