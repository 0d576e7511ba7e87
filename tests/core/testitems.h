#pragma once

#include "core/archive.h"
#include "core/document.h"
#include "core/object.h"
#include "core/objectlistarchive.h"
#include "core/typedptrlist.h"

// Small stored classes and a document of the core tests' own.

/// A stored object holding one int.
class TestItem : public fw::Object {
    FW_DECLARE_CLASS(TestItem)
public:
    void Serialize(fw::Archive& ar) override;
    std::int32_t value = 0;
};

/// A second stored class, to mix classes in one archive.
class TestOther : public TestItem {
    FW_DECLARE_CLASS(TestOther)
};

/// A document owning a list of items.
class TestItemDoc : public fw::Document {
public:
    ~TestItemDoc() override { DeleteContents(); }
    void Serialize(fw::Archive& ar) override { fw::SerializeObjectList(ar, items); }
    void DeleteContents() override {
        while (!items.IsEmpty()) delete items.RemoveHead();
    }
    /// Replaces the contents with `count` items numbered from 0.
    void fill(int count);

    fw::TypedPtrList<TestItem> items;
};
