// A program of another kind on the framework alone: a notebook whose
// documents are ".nbk" files. Everything the framework says or writes for it
// (its help, its messages, its recovery copies and their records) comes from
// the notebook's own words, none from the program the framework grew up in;
// a window whose creation fails is not made; and a document outlives the
// views of its windows, however they close.
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <vector>

#include "core/archive.h"
#include "core/commandids.h"
#include "core/document.h"
#include "core/resourcetypes.h"
#include "guitestsupport.h"
#include "testsupport.h"
#include "ui/application/application.h"
#include "ui/application/commandline.h"
#include "ui/documents/doctemplate.h"
#include "ui/documents/mdichild.h"
#include "ui/windows/mdiframe.h"
#include "ui/dialogs/messagebox.h"
#include "ui/desktop/recoverycopies.h"
#include "ui/documents/view.h"

namespace {

constexpr int kNotebookFrame = 300;
constexpr int kNotebookType = 301;

const fw::StringResource kStrings[] = {
    {fw::cmd::AppTitleString, "Notebook"},
    {fw::cmd::IdleMessageString, "Ready"},
    {kNotebookFrame, "Notebook"},
    {kNotebookType, "\nNotes\nNotes\nNotebook Files (*.nbk)\n.nbk\nNotebook.Document\nNotebook.Document"},
    {fw::cmd::RecoveryDamagedString, "Set aside in %1:\n%2"},
    {fw::cmd::RecoveryDamagedLineString, "%1: %2"},
    {fw::cmd::RecoveryNoRecordString, "its record is gone"},
    {fw::cmd::RecoveryWriteFailedString, "No copy of %1: %2"},
    {fw::cmd::FileArgumentString, "FILE.nbk"},
    {fw::cmd::FileArgumentHelpString, "The notebook to open."},
};
const fw::ResourceTables kTables{
    .strings = kStrings, .menus = {}, .accelerators = {}, .toolbars = {}, .dialogs = {}};

// What a notebook saw of its views as it was deleted.
struct Deletion {
    int viewCount;    // the views it counted as attached
    int viewsAlive;   // the notebook views not yet destroyed
    friend bool operator==(const Deletion&, const Deletion&) = default;
};
void PrintTo(const Deletion& d, std::ostream* os) {
    *os << "{" << d.viewCount << " attached, " << d.viewsAlive << " alive}";
}
int notebookViewsAlive = 0;

// A notebook holds a page count.
class NotebookDoc : public fw::Document {
    FW_DECLARE_CLASS(NotebookDoc)
public:
    static inline std::vector<Deletion> deletions;
    ~NotebookDoc() override { deletions.push_back({viewCount(), notebookViewsAlive}); }
    void Serialize(fw::Archive& ar) override {
        if (ar.IsStoring()) ar << pages;
        else ar >> pages;
    }
    QString FileKindName() const override { return QStringLiteral("notebook"); }
    std::int32_t pages = 0;
};
FW_IMPLEMENT_DYNCREATE(NotebookDoc, fw::Document)

class NotebookFrame : public fw::MdiChild {
    FW_DECLARE_CLASS(NotebookFrame)
};
FW_IMPLEMENT_DYNCREATE(NotebookFrame, fw::MdiChild)

// A view whose creation answers what the test says.
class NotebookView : public fw::View {
    FW_DECLARE_CLASS(NotebookView)
public:
    static inline int createResult = 0;
    static inline int sizes = 0;
    static inline int destroys = 0;         // OnDestroy calls made on a whole NotebookView
    static inline bool refusesClose = false;

    NotebookView() { ++notebookViewsAlive; }
    ~NotebookView() override { --notebookViewsAlive; }

protected:
    int OnCreate() override {
        if (fw::View::OnCreate() == -1) return -1;
        return createResult;
    }
    void OnSize(int, int, int) override { ++sizes; }
    // Runs while the view is still whole: the frame calls it before its
    // children go.
    void OnDestroy() override {
        if (dynamic_cast<NotebookView*>(static_cast<QObject*>(this))) ++destroys;
    }
    void closeEvent(QCloseEvent* event) override {
        if (refusesClose) event->ignore();
    }
};
FW_IMPLEMENT_DYNCREATE(NotebookView, fw::View)

class NotebookMainFrame : public fw::MdiFrame {
public:
    using fw::MdiFrame::MdiFrame;
    static inline int createResult = 0;

protected:
    int OnCreate() override {
        if (fw::MdiFrame::OnCreate() == -1) return -1;
        return createResult;
    }
};

class NotebookApp : public fw::Application {
public:
    bool InitInstance() override {
        SetRegistryKey(QStringLiteral("Example"));
        LoadStdProfileSettings(4);
        AddDocTemplate(new fw::DocTemplate(kNotebookType, &NotebookDoc::classRecord, &NotebookFrame::classRecord,
                                           &NotebookView::classRecord));
        auto* frame = new NotebookMainFrame(*this);
        if (!frame->LoadFrame(kNotebookFrame, 0)) {
            delete frame;
            return false;
        }
        setMainFrame(frame);
        frame->show();
        return true;
    }
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The words of the program the framework was first written for.
const QRegularExpression kForeignWords(QStringLiteral("vlt|veltrane|scene|sphere"),
                                       QRegularExpression::CaseInsensitiveOption);

::testing::AssertionResult ownWordsOnly(const QString& what, const QString& text) {
    const QRegularExpressionMatch m = kForeignWords.match(text);
    if (!m.hasMatch()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what.toStdString() << " says \"" << m.captured().toStdString()
                                         << "\": " << text.toStdString();
}

class SecondDocumentType : public ::testing::Test {
protected:
    void SetUp() override {
        fw::setResources(&kTables);
        stateRoot = folder.path() + "/state";
        qputenv("XDG_STATE_HOME", stateRoot.toLocal8Bit());
        previous = fw::setMessageBoxWatcher([this](QMessageBox& box) {
            messages << box.text() + "\n" + box.informativeText();
            box.button(QMessageBox::Ok)->click();
        });
        NotebookView::createResult = 0;
        NotebookView::sizes = 0;
        NotebookView::destroys = 0;
        NotebookView::refusesClose = false;
        NotebookMainFrame::createResult = 0;
        NotebookDoc::deletions.clear();
    }
    void TearDown() override {
        app.shutdown();
        fw::setMessageBoxWatcher(previous);
        fw::setResources(nullptr);
    }
    QString recoveryRoot() const { return stateRoot + "/notebook/recovery"; }

    // Paths show in messages: this one names nothing of another program.
    QTemporaryDir folder{QDir::tempPath() + "/notebook-XXXXXX"};
    NotebookApp app;
    QString stateRoot;
    QStringList messages;
    fw::MessageBoxWatcher previous;
};

TEST_F(SecondDocumentType, ItsHelpNamesItsOwnFiles) {
    const fw::FileArgument file{QString::fromUtf8(fw::findString(fw::cmd::FileArgumentString)),
                                QString::fromUtf8(fw::findString(fw::cmd::FileArgumentHelpString))};
    const QString help = fw::CommandLineInfo::helpText("notebook", "Keeps notes.", file);
    EXPECT_TRUE(help.startsWith("Usage: notebook [options] [FILE.nbk]\n")) << help.toStdString();
    EXPECT_TRUE(help.contains("The notebook to open.")) << help.toStdString();
    EXPECT_TRUE(ownWordsOnly("the help", help));
    EXPECT_TRUE(ownWordsOnly("the usage", fw::CommandLineInfo::usageText("notebook", file)));
}

// A damaged file and a missing one are refused in the notebook's words; the
// copies a dead run left are set aside, and reported, in them too; a
// modified notebook gets a copy of its own kind with a record that names it.
TEST_F(SecondDocumentType, ItsMessagesAndRecoveryCopiesAreItsOwn) {
    // A run that died left two copies: one without its record, one cut short.
    const QString dead = recoveryRoot() + "/20260101-000000000-1";
    ASSERT_TRUE(QDir().mkpath(dead));
    writeFile(dead + "/lock", "1\n");
    NotebookDoc saved;
    ASSERT_TRUE(saved.OnSaveDocument(dead + "/1.nbk")) << saved.LastError().toStdString();
    writeFile(dead + "/2.nbk", QByteArray(2, '\0'));
    writeFile(dead + "/2.json", R"({"title":"Notes2","path":""})");

    ASSERT_TRUE(app.start({}));
    EXPECT_EQ(app.EnableRecovery(), 0);
    ASSERT_EQ(messages.size(), 1) << "both copies reported at once";
    EXPECT_TRUE(messages[0].contains("its record is gone")) << messages[0].toStdString();
    const QStringList aside = QDir(recoveryRoot() + "/damaged").entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(aside, (QStringList{"20260101-000000000-1-1.nbk", "20260101-000000000-1-2.json",
                                  "20260101-000000000-1-2.nbk"}));

    const QString cut = folder.path() + "/cut.nbk";
    writeFile(cut, QByteArray(1, '\0'));
    EXPECT_EQ(app.OpenDocumentFile(cut), nullptr);
    EXPECT_EQ(app.OpenDocumentFile(folder.path() + "/missing.nbk"), nullptr);
    EXPECT_EQ(messages.size(), 3) << "each refused file said";

    app.OnFileNew();
    ASSERT_EQ(app.docTemplates().front()->documents().size(), 1u);
    fw::Document* doc = app.docTemplates().front()->documents().front();
    EXPECT_EQ(doc->GetTitle(), "Notes1");
    doc->SetModifiedFlag(true);
    app.recovery()->copyChanged();
    const QString session = app.recovery()->store().sessionFolder();
    EXPECT_EQ(QDir(session).entryList(QDir::Files, QDir::Name), (QStringList{"1.json", "1.nbk", "lock"}));
    const QByteArray record = testsupport::readAll(session + "/1.json");
    EXPECT_TRUE(record.contains("Notes1")) << record.toStdString();

    for (const QString& m : messages) EXPECT_TRUE(ownWordsOnly("a message", m));
    EXPECT_TRUE(ownWordsOnly("the record", QString::fromUtf8(record)));
    QDirIterator files(stateRoot, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext())
        EXPECT_TRUE(ownWordsOnly("a recovery file", QDir(stateRoot).relativeFilePath(files.next())));
}

// -1 from a view's OnCreate abandons its window: the frame closes with it
// (and the document it alone showed), and the view hears nothing more.
TEST_F(SecondDocumentType, AViewWhoseCreationFailsTakesItsWindowWithIt) {
    ASSERT_TRUE(app.start({}));
    fw::MdiFrame* frame = app.mainFrame();
    ASSERT_TRUE(guitest::waitUntil([&] { return frame->isVisible(); }));

    NotebookView::createResult = 1;
    app.OnFileNew();
    ASSERT_EQ(frame->children().size(), 1u);
    EXPECT_TRUE(guitest::waitUntil([&] { return frame->children().front()->view()->contextCreated(); }));
    EXPECT_TRUE(guitest::waitUntil([] { return NotebookView::sizes > 0; })) << "a made window hears its size";

    NotebookView::createResult = -1;
    NotebookView::sizes = 0;
    app.OnFileNew();
    EXPECT_TRUE(guitest::becomes([&] { return frame->children().size(); }, std::size_t{1}));
    EXPECT_TRUE(guitest::becomes([&] { return app.docTemplates().front()->documents().size(); }, std::size_t{1}));
    EXPECT_EQ(NotebookView::sizes, 0);
    EXPECT_TRUE(messages.isEmpty()) << "a window not made says nothing";
}

// A closed window's view hears OnDestroy once, while it is still itself; a
// view that refuses to close keeps its window and its document open.
TEST_F(SecondDocumentType, AClosedWindowsViewHearsOnDestroyOnceAndARefusalKeepsItOpen) {
    ASSERT_TRUE(app.start({}));
    fw::MdiFrame* frame = app.mainFrame();
    app.OnFileNew();
    ASSERT_EQ(frame->children().size(), 1u);
    fw::MdiChild* window = frame->children().front();
    ASSERT_TRUE(guitest::waitUntil([&] { return window->view()->contextCreated(); }));

    NotebookView::refusesClose = true;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(frame->children().size(), 1u);
    EXPECT_EQ(app.docTemplates().front()->documents().size(), 1u) << "the document stays with its window";
    EXPECT_EQ(NotebookView::destroys, 0);

    NotebookView::refusesClose = false;
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(guitest::becomes([&] { return frame->children().size(); }, std::size_t{0}));
    EXPECT_TRUE(app.docTemplates().front()->documents().empty());
    const QPointer<fw::MdiChild> gone(window);
    EXPECT_TRUE(guitest::waitUntil([&] { return gone.isNull(); }));
    EXPECT_EQ(NotebookView::destroys, 1);
}

// A frame that shows no document yet has no caption to take from one.
TEST_F(SecondDocumentType, AFrameWithoutADocumentKeepsItsCaption) {
    NotebookFrame window;
    window.setWindowTitle(QStringLiteral("Untouched"));
    window.updateTitle(2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Untouched"));
    EXPECT_EQ(window.caption(), QString());
}

TEST_F(SecondDocumentType, AMainFrameWhoseCreationFailsIsNotMade) {
    NotebookMainFrame::createResult = -1;
    EXPECT_FALSE(app.start({}));
    EXPECT_EQ(app.mainFrame(), nullptr);
    NotebookMainFrame::createResult = 0;
    EXPECT_TRUE(app.start({}));
    EXPECT_NE(app.mainFrame(), nullptr);
}

// A document outlives its views: whichever way its windows close (one by
// one, File > Close on two windows of it, the main window closing, the
// program ending with them open), each window's view has gone, and the
// document counts none attached, when the document is deleted. The
// document's own check of it reports here instead of ending the test.
TEST_F(SecondDocumentType, ADocumentIsDeletedOnlyOnceEveryViewOfItIsGone) {
    qputenv("FW_ASSERT_CONTINUE", "1");
    const struct {
        const char* name;
        int windows;
        std::function<void(fw::MdiFrame*)> close;
    } cases[] = {
        {"its one window closed, twice before it goes", 1,
         [](fw::MdiFrame* f) {
             fw::MdiChild* window = f->children().front();
             EXPECT_TRUE(window->close());
             EXPECT_TRUE(window->close());
         }},
        {"its two windows closed one by one", 2,
         [](fw::MdiFrame* f) {
             for (fw::MdiChild* w : f->children()) w->close();
         }},
        {"File > Close on two windows", 2, [](fw::MdiFrame* f) { f->routeCommand(fw::cmd::FileClose); }},
        {"the main window closed", 2, [](fw::MdiFrame* f) { f->close(); }},
        {"the program ended with its windows open", 2, [this](fw::MdiFrame*) { app.shutdown(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotebookDoc::deletions.clear();
        ASSERT_TRUE(app.start({}));
        fw::MdiFrame* frame = app.mainFrame();
        app.OnFileNew();
        if (c.windows == 2) frame->routeCommand(fw::cmd::WindowNew);
        ASSERT_EQ(frame->children().size(), static_cast<std::size_t>(c.windows));
        ASSERT_TRUE(guitest::waitUntil([&] {
            for (fw::MdiChild* w : frame->children())
                if (!w->view()->contextCreated()) return false;
            return true;
        }));
        EXPECT_EQ(app.docTemplates().front()->documents().front()->viewCount(), c.windows);
        c.close(frame);
        EXPECT_EQ(NotebookDoc::deletions, (std::vector<Deletion>{{0, 0}}));
        app.shutdown();
        EXPECT_EQ(notebookViewsAlive, 0);
    }
    qunsetenv("FW_ASSERT_CONTINUE");
}

// A view lets go of its document when its window goes (its destroy step),
// or when it is deleted still attached, as a view outside a window may be.
TEST_F(SecondDocumentType, AViewCountsItselfOutOfItsDocument) {
    NotebookDoc doc;
    {
        NotebookView view;
        view.attachDocument(&doc);
        EXPECT_EQ(doc.viewCount(), 1);
        EXPECT_EQ(view.GetDocument(), &doc);
        view.notifyDestroy();
        EXPECT_EQ(doc.viewCount(), 0);
        EXPECT_EQ(view.GetDocument(), nullptr);
    }
    {
        NotebookView first, second;
        first.attachDocument(&doc);
        second.attachDocument(&doc);
        EXPECT_EQ(doc.viewCount(), 2);
        second.attachDocument(nullptr);
        EXPECT_EQ(doc.viewCount(), 1);
    }
    EXPECT_EQ(doc.viewCount(), 0);
}

}  // namespace
