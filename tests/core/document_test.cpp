// The document base: what new, open and save do to its contents and its
// modified flag, and when it tells its windows that its state changed.
#include "core/document.h"

#include <gtest/gtest.h>

#include "testitems.h"
#include "testsupport.h"

namespace {

QString savedItems(const char* name, int count) {
    TestItemDoc doc;
    doc.fill(count);
    const QString path = testsupport::tempDir() + "/" + name;
    EXPECT_TRUE(doc.OnSaveDocument(path)) << doc.LastError().toStdString();
    return path;
}

// A document reused for new or for another file holds only what it was
// given, and starts unmodified.
TEST(DocumentStates, NewAndOpenReplaceTheContentsAndClearTheModifiedFlag) {
    const QString four = savedItems("four.vlt", 4);
    const struct {
        const char* name;
        bool open;  // else new
        std::size_t count;
    } cases[] = {
        {"new", false, 0},
        {"open", true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestItemDoc doc;
        doc.fill(7);
        doc.SetModifiedFlag(true);
        EXPECT_TRUE(c.open ? doc.OnOpenDocument(four) : doc.OnNewDocument()) << doc.LastError().toStdString();
        EXPECT_EQ(doc.items.GetCount(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(doc.items.GetHead()->value, 0);
        }
        EXPECT_FALSE(doc.IsModified());
    }

    TestItemDoc doc;
    doc.fill(2);
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(testsupport::tempDir() + "/two.vlt"));
    EXPECT_FALSE(doc.IsModified());
}

// Windows show the title and the modified mark: they are told of each change,
// once, and of nothing that is no change.
TEST(DocumentStates, WindowsAreToldOfEachChangeOfTitleOrModifiedFlagOnce) {
    TestItemDoc doc;
    int told = 0;
    const fw::Notice::Subscription hearing = doc.stateChanged.listen([&] { ++told; });
    const struct {
        const char* step;
        std::function<void()> act;
        int told;  // in all, after the step
    } steps[] = {
        {"modified", [&] { doc.SetModifiedFlag(true); }, 1},
        {"modified again", [&] { doc.SetModifiedFlag(true); }, 1},
        {"saved", [&] { doc.SetModifiedFlag(false); }, 2},
        {"unmodified again", [&] { doc.SetModifiedFlag(false); }, 2},
        {"title", [&] { doc.SetTitle("Scene"); }, 3},
        {"path", [&] { doc.SetPathName("/scenes/ball.vlt"); }, 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(told, s.told);
    }
    EXPECT_EQ(doc.GetTitle(), "ball.vlt");
    EXPECT_EQ(doc.GetPathName(), "/scenes/ball.vlt");
}

}  // namespace
