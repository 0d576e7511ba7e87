/*
 * Stores an item as one bare int, and fills a document with heap items that its DeleteContents
 * frees.
 */
#include "testitems.h"

FW_IMPLEMENT_SERIAL(TestItem, fw::Object, 4)
FW_IMPLEMENT_SERIAL(TestOther, TestItem, 9)

void TestItem::Serialize(fw::Archive& ar) {
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void TestItemDoc::fill(int count) {
    DeleteContents();
    for (int k = 0; k < count; ++k) {
        auto* item = new TestItem;
        item->value = k;
        items.AddTail(item);
    }
}
