// Document files at the edges of the process: memory running out while a
// file is read or written, and a file opened while standard input is closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <new>

#include "core/documentio.h"
#include "testitems.h"
#include "testsupport.h"

namespace {

// A document whose contents are too large for the memory left.
class HugeDoc : public TestItemDoc {
public:
    void Serialize(fw::Archive&) override { throw std::bad_alloc(); }
};

using testsupport::readAll;

TEST(DocumentMemory, RunningOutWhileReadingOrWritingFailsWithAMessageAndKeepsTheFile) {
    const QString folder = testsupport::tempDir() + "/memory";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + "/scene.vlt";
    TestItemDoc small;
    small.fill(3);
    ASSERT_TRUE(small.OnSaveDocument(path));
    const QByteArray before = readAll(path);

    HugeDoc doc;
    QString error;
    EXPECT_FALSE(fw::loadDocumentFile(doc, doc, path, &error));
    EXPECT_EQ(error, QString("The file \"%1\" could not be opened: there is not enough memory to hold it.").arg(path));

    error.clear();
    EXPECT_FALSE(fw::saveDocumentFile(doc, path, &error));
    EXPECT_EQ(error, QString("The file \"%1\" could not be saved: there is not enough memory to hold it. "
                             "The file on disk was left as it was.")
                         .arg(path));
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"scene.vlt"});

    // Through the document: the open fails and leaves it empty and unmodified.
    doc.fill(2);
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_TRUE(doc.items.IsEmpty());
    EXPECT_TRUE(doc.LastError().contains("not enough memory")) << doc.LastError().toStdString();
}

// A program started with standard input closed gets descriptor 0 for the
// first file it opens: that is a file like any other.
TEST(DocumentFiles, AFileOpensOnDescriptorZeroWhenStandardInputIsClosed) {
    TestItemDoc saved;
    saved.fill(4);
    const QString path = testsupport::tempDir() + "/on-fd-zero.vlt";
    ASSERT_TRUE(saved.OnSaveDocument(path));

    const int input = ::dup(STDIN_FILENO);
    ASSERT_GE(input, 0);
    ::close(STDIN_FILENO);
    TestItemDoc doc;
    QString error;
    const bool opened = fw::loadDocumentFile(doc, doc, path, &error);
    ::dup2(input, STDIN_FILENO);
    ::close(input);

    EXPECT_TRUE(opened) << error.toStdString();
    ASSERT_EQ(doc.items.GetCount(), 4u);
    EXPECT_EQ(doc.items.GetTail()->value, 3);
}

}  // namespace
