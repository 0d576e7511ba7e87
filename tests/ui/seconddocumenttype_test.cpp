// A program of another kind on the framework alone: a notebook whose
// documents are ".nbk" files. Everything the framework says or writes for it
// (its help, its messages, its recovery copies and their records) comes from
// the notebook's own words, none from the program the framework grew up in;
// a window whose creation fails is not made; a document outlives the views
// of its windows, however they close; and a document shows in two kinds of
// view at once, a GL picture and a list of plain widgets, both following it.
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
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
#include "ui/documents/widgetview.h"

namespace {

constexpr int kNotebookFrame = 300;
constexpr int kNotebookType = 301;
// The notebook's own commands: a list window on the active notebook (its
// window answers it), and the deletion of the note picked in a list (the
// list view answers it).
constexpr int kNewListWindow = 302;
constexpr int kDeleteNote = 303;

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

// A notebook holds notes, and tells its views when they change.
class NotebookDoc : public fw::Document {
    FW_DECLARE_CLASS(NotebookDoc)
public:
    static inline std::vector<Deletion> deletions;
    ~NotebookDoc() override { deletions.push_back({viewCount(), notebookViewsAlive}); }

    const std::vector<QString>& notes() const { return notes_; }
    void addNote(const QString& text) {
        notes_.push_back(text);
        changed();
    }
    void setNote(std::size_t i, const QString& text) {
        notes_.at(i) = text;
        changed();
    }
    void removeNote(std::size_t i) {
        notes_.erase(notes_.begin() + static_cast<std::ptrdiff_t>(i));
        changed();
    }
    /// Told whenever a note comes, changes or goes.
    fw::Notice contentChanged;

    void DeleteContents() override {
        notes_.clear();
        contentChanged.notify();
    }
    void Serialize(fw::Archive& ar) override {
        if (ar.IsStoring()) {
            ar << static_cast<std::int32_t>(notes_.size());
            for (const QString& note : notes_) {
                ar << static_cast<std::int32_t>(note.size());
                for (QChar c : note) ar << static_cast<std::uint16_t>(c.unicode());
            }
            return;
        }
        std::int32_t count = 0;
        ar >> count;
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t length = 0;
            ar >> length;
            QString note;
            for (std::int32_t j = 0; j < length; ++j) {
                std::uint16_t unit = 0;
                ar >> unit;
                note += QChar(unit);
            }
            notes_.push_back(note);
        }
    }
    QString FileKindName() const override { return QStringLiteral("notebook"); }

private:
    void changed() {
        contentChanged.notify();
        SetModifiedFlag(true);
    }
    std::vector<QString> notes_;
};
FW_IMPLEMENT_DYNCREATE(NotebookDoc, fw::Document)

// A notebook's window; it opens a list window on its notebook beside it.
class NotebookFrame : public fw::MdiChild {
    FW_DECLARE_CLASS(NotebookFrame)
public:
    NotebookFrame() { commands.on(kNewListWindow, [this] { OnWindowNewList(); }); }

private:
    void OnWindowNewList();
};
FW_IMPLEMENT_DYNCREATE(NotebookFrame, fw::MdiChild)

// A GL view whose creation answers what the test says. It draws a white
// bar for each note, from the top, as long as the note's text
// (kPixelsPerChar a character).
class NotebookView : public fw::View {
    FW_DECLARE_CLASS(NotebookView)
public:
    static inline int createResult = 0;
    static inline int sizes = 0;
    static inline int destroys = 0;         // OnDestroy calls made on a whole NotebookView
    static inline bool refusesClose = false;
    static constexpr int kBarHeight = 8;
    static constexpr int kBarPitch = 16;    // from the top of a bar to the next
    static constexpr int kPixelsPerChar = 6;

    NotebookView() { ++notebookViewsAlive; }
    ~NotebookView() override { --notebookViewsAlive; }

protected:
    int OnCreate() override {
        if (fw::View::OnCreate() == -1) return -1;
        return createResult;
    }
    void OnSize(int, int cx, int cy) override {
        ++sizes;
        width_ = cx;
        height_ = cy;
    }
    void OnInitialUpdate() override {
        auto* doc = static_cast<NotebookDoc*>(GetDocument());
        notice_ = doc->contentChanged.listen([this] { Invalidate(); });
    }
    void OnPaint() override {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        const auto* doc = static_cast<const NotebookDoc*>(GetDocument());
        if (!doc) return;
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        int top = kBarHeight / 2;
        for (const QString& note : doc->notes()) {
            const int length = std::min(width_, static_cast<int>(note.size()) * kPixelsPerChar);
            if (length > 0) {
                gl->glScissor(0, height_ - top - kBarHeight, length, kBarHeight);   // GL's rows count from the bottom
                gl->glClear(GL_COLOR_BUFFER_BIT);
            }
            top += kBarPitch;
        }
        gl->glDisable(GL_SCISSOR_TEST);
    }
    // Runs while the view is still whole: the frame calls it before its
    // children go.
    void OnDestroy() override {
        if (dynamic_cast<NotebookView*>(static_cast<QObject*>(this))) ++destroys;
    }
    void closeEvent(QCloseEvent* event) override {
        if (refusesClose) event->ignore();
    }

private:
    int width_ = 0;
    int height_ = 0;
    fw::Notice::Subscription notice_;
};
FW_IMPLEMENT_DYNCREATE(NotebookView, fw::View)

// The second kind of view: the notes as a list of plain widgets, no GL. A
// note picked in it can be deleted (kDeleteNote, which only this view answers).
class NotebookListView : public fw::WidgetView {
    FW_DECLARE_CLASS(NotebookListView)
public:
    static inline int alive = 0;
    static inline int activations = 0;   // times its window became the active one

    NotebookListView() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&list_);
        setFocusProxy(&list_);
        commands.on(kDeleteNote, [this] { OnDeleteNote(); });
        ++alive;
    }
    ~NotebookListView() override { --alive; }

    QListWidget& list() { return list_; }
    QStringList shown() const {
        QStringList texts;
        for (int i = 0; i < list_.count(); ++i) texts << list_.item(i)->text();
        return texts;
    }

protected:
    void OnInitialUpdate() override {
        notice_ = document()->contentChanged.listen([this] { refill(); });
        refill();
    }
    void activationChanged(bool activate, fw::DocumentView* activated, fw::DocumentView*) override {
        if (activate && activated == this) ++activations;
    }

private:
    NotebookDoc* document() const { return static_cast<NotebookDoc*>(GetDocument()); }
    void refill() {
        const int row = list_.currentRow();
        list_.clear();
        for (const QString& note : document()->notes()) list_.addItem(note);
        list_.setCurrentRow(std::min(row, list_.count() - 1));
    }
    void OnDeleteNote() {
        if (list_.currentRow() >= 0) document()->removeNote(static_cast<std::size_t>(list_.currentRow()));
    }

    QListWidget list_;
    fw::Notice::Subscription notice_;
};
FW_IMPLEMENT_DYNCREATE(NotebookListView, fw::WidgetView)

void NotebookFrame::OnWindowNewList() {
    fw::MdiChild* window = docTemplate()->CreateNewFrame(document(), &NotebookListView::classRecord);
    if (window) docTemplate()->InitialUpdateFrame(window);
}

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
        NotebookListView::activations = 0;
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

// The bars a NotebookView shows, from the top: each one's length in pixels;
// the first place without one ends them.
std::vector<int> barsOf(const QImage& picture) {
    const auto white = [&](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
    };
    std::vector<int> bars;
    for (int y = NotebookView::kBarHeight; y < picture.height() && white(0, y); y += NotebookView::kBarPitch) {
        int length = 0;
        while (length < picture.width() && white(length, y)) ++length;
        bars.push_back(length);
    }
    return bars;
}

// What a NotebookView shows of notes of these lengths.
std::vector<int> barsFor(std::initializer_list<int> characters) {
    std::vector<int> bars;
    for (int n : characters) bars.push_back(n * NotebookView::kPixelsPerChar);
    return bars;
}

// A notebook shows in two kinds of view at once: its GL window and, beside
// it, a list window of plain widgets opened by the notebook's own command.
// Each follows the notebook's content notice on screen; the list, active,
// is on the command route; closing either window leaves the other showing,
// and following, the notebook.
TEST_F(SecondDocumentType, ASecondKindOfViewFollowsTheNotebookBesideTheFirst) {
    ASSERT_TRUE(app.start({}));
    fw::MdiFrame* frame = app.mainFrame();
    app.OnFileNew();
    ASSERT_EQ(frame->children().size(), 1u);
    fw::MdiChild* picture = frame->children().front();
    ASSERT_TRUE(guitest::waitUntil([&] { return picture->view()->contextCreated(); }));
    auto* doc = static_cast<NotebookDoc*>(picture->document());
    doc->addNote(QStringLiteral("Milk"));
    EXPECT_FALSE(frame->commandState(kDeleteNote).enabled) << "no list is active to answer it";

    ASSERT_TRUE(frame->routeCommand(kNewListWindow));
    ASSERT_EQ(frame->children().size(), 2u);
    fw::MdiChild* listWindow = frame->children().back();
    auto* list = dynamic_cast<NotebookListView*>(listWindow->documentView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listWindow->view(), nullptr) << "a list is no GL view";
    EXPECT_EQ(listWindow->document(), doc);
    EXPECT_EQ(doc->viewCount(), 2);
    EXPECT_EQ(list->shown(), QStringList{"Milk"}) << "the list starts from the notebook";
    EXPECT_EQ(frame->activeChild(), listWindow);
    EXPECT_GE(NotebookListView::activations, 1) << "its view heard its window become active";
    EXPECT_EQ(listWindow->focusWidget(), &list->list()) << "the keyboard goes to the new window's list";
    EXPECT_TRUE(frame->commandState(kDeleteNote).enabled) << "the active list is on the route";

    // Side by side, so that each shows whole on screen.
    ASSERT_TRUE(frame->routeCommand(fw::cmd::WindowTileHorz));
    const auto picturesBars = [&](const std::vector<int>& expected) {
        return barsOf(guitest::waitForScreen(picture->view(), [&](const QImage& i) { return barsOf(i) == expected; }));
    };
    EXPECT_EQ(picturesBars(barsFor({4})), barsFor({4}));

    doc->addNote(QStringLiteral("Bread"));
    EXPECT_EQ(list->shown(), (QStringList{"Milk", "Bread"}));
    EXPECT_EQ(picturesBars(barsFor({4, 5})), barsFor({4, 5}));
    doc->setNote(0, QStringLiteral("Oat milk"));
    EXPECT_EQ(list->shown(), (QStringList{"Oat milk", "Bread"}));
    EXPECT_EQ(picturesBars(barsFor({8, 5})), barsFor({8, 5}));

    // A note picked in the list with the mouse, and deleted there.
    QListWidget& items = list->list();
    QTest::mouseClick(items.viewport(), Qt::LeftButton, {}, items.visualItemRect(items.item(1)).center());
    ASSERT_EQ(items.currentRow(), 1);
    ASSERT_TRUE(frame->routeCommand(kDeleteNote));
    EXPECT_EQ(doc->notes(), std::vector<QString>{QStringLiteral("Oat milk")});
    EXPECT_EQ(list->shown(), QStringList{"Oat milk"});
    EXPECT_EQ(picturesBars(barsFor({8})), barsFor({8}));

    // The list closed: the picture goes on following the notebook.
    EXPECT_TRUE(listWindow->close());
    EXPECT_TRUE(guitest::becomes([&] { return NotebookListView::alive; }, 0));
    ASSERT_EQ(frame->children().size(), 1u);
    EXPECT_EQ(doc->viewCount(), 1);
    doc->addNote(QStringLiteral("Eggs"));
    EXPECT_EQ(picturesBars(barsFor({8, 4})), barsFor({8, 4}));

    // A list again, then the picture closed: the list goes on following it.
    ASSERT_TRUE(frame->routeCommand(kNewListWindow));
    ASSERT_EQ(frame->children().size(), 2u);
    list = dynamic_cast<NotebookListView*>(frame->children().back()->documentView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->shown(), (QStringList{"Oat milk", "Eggs"}));
    EXPECT_TRUE(picture->close());
    EXPECT_TRUE(guitest::becomes([] { return notebookViewsAlive; }, 0));
    ASSERT_EQ(frame->children().size(), 1u);
    EXPECT_EQ(app.docTemplates().front()->documents(), std::vector<fw::Document*>{doc});
    EXPECT_EQ(doc->viewCount(), 1);
    doc->addNote(QStringLiteral("Tea"));
    EXPECT_EQ(list->shown(), (QStringList{"Oat milk", "Eggs", "Tea"}));
    EXPECT_TRUE(guitest::waitUntil([&] { return list->isVisible() && !list->visibleRegion().isEmpty(); }));

    // The last window takes the notebook along.
    doc->SetModifiedFlag(false);
    EXPECT_TRUE(frame->children().front()->close());
    EXPECT_TRUE(guitest::becomes([&] { return NotebookDoc::deletions; }, std::vector<Deletion>{{0, 0}}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A list view that hands its keyboard focus to its list shows it as a GL
// view does: a ring in the highlight colour on its window's frame, around
// the view, read back from the screen.
TEST_F(SecondDocumentType, AListWindowShowsItsFocusRing) {
    ASSERT_TRUE(app.start({}));
    fw::MdiFrame* frame = app.mainFrame();
    app.OnFileNew();
    ASSERT_TRUE(frame->routeCommand(kNewListWindow));
    ASSERT_EQ(frame->children().size(), 2u);
    fw::MdiChild* window = frame->children().back();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, guitest::kPatienceMs));
    QWidget& view = window->documentView()->widget();
    ASSERT_TRUE(guitest::waitUntil([&] { return view.hasFocus(); }));

    // The band beside and below the view (the title bar above it is in the
    // highlight colour too while the window is active).
    const qreal ratio = window->devicePixelRatioF();   // the screen's pixels are device pixels
    const QRect inner(QPoint(int(view.x() * ratio), int(view.y() * ratio)), view.size() * ratio);
    const int w = int(fw::MdiChild::kFocusRingWidth * ratio);
    const QRegion band = QRegion(inner.adjusted(-w, 0, w, w)).subtracted(QRegion(inner));
    const QRgb highlight = window->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    const auto ringed = [&](const QImage& shown) {
        for (const QRect& r : band)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if ((shown.pixel(x, y) & 0xFFFFFF) != highlight) return false;
        return true;
    };
    EXPECT_TRUE(ringed(guitest::waitForScreen(window, ringed))) << "the ring shows the list's focus";
    view.clearFocus();
    EXPECT_FALSE(ringed(guitest::waitForScreen(window, [&](const QImage& i) { return !ringed(i); })))
        << "the ring goes with the focus";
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
