// Recovery copies in the real program: scenes edited with real input in a
// program that is then killed (SIGKILL) come back at the next start, and what
// the user answers decides what becomes of the copies.
//
// The program that is killed is this test program started again in a role
// (RecoveryRole.Edit): it runs the application as the tests do, edits, says
// so on its standard output and waits to be killed.
#include <signal.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <deque>

#include "apptestsupport.h"
#include "childprocess.h"
#include "filenameanswers.h"
#include "testsupport.h"
#include "core/documentio.h"
#include "core/recoverystore.h"
#include "resources/resource.h"
#include "ui/dialogs/dialog.h"
#include "ui/documents/doctemplate.h"
#include "ui/desktop/recoverycopies.h"
#include "ui/commands/statusbar.h"

namespace {

const char* const kRoleVariable = "VELTRANE_TEST_ROLE";
const char* const kRoleFiles = "VELTRANE_TEST_ROLE_FILES";     // files to open, one a line
const char* const kRoleNewScene = "VELTRANE_TEST_ROLE_NEW";     // also edit a new scene
const char* const kRoleState = "VELTRANE_TEST_ROLE_STATE";      // XDG_STATE_HOME to use
const char* const kRoleConfig = "VELTRANE_TEST_ROLE_CONFIG";    // XDG_CONFIG_HOME to use
const char* const kRoleRuntime = "VELTRANE_TEST_ROLE_RUNTIME";  // XDG_RUNTIME_DIR to use
const char* const kEdited = "edited";
// Generous upper bounds for conditions that come true far sooner.
constexpr int kWaitMs = 60000;

using testsupport::readAll;

/// Waits for a condition while this program's events run.
bool waitFor(const std::function<bool()>& condition, int ms = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

/// The recovery copies under a state folder (damaged ones set aside not included).
QStringList copiesUnder(const QString& state) {
    QStringList found;
    QDirIterator it(state + "/veltrane/recovery", {"*.vlt"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains("/damaged/")) found << path;
    }
    found.sort();
    return found;
}

/// The scene of a new document, saved as a file.
QString writeDefaultScene(const QString& path) {
    CVeltraneDoc doc;
    doc.OnNewDocument();
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    doc.DeleteContents();
    return path;
}

/// Answers the modal windows that come up, in order, each with its own answer;
/// a modal window with no answer left is counted and closed.
class ModalAnswers : public QObject {
public:
    ModalAnswers() {
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(20);
    }
    void then(std::function<void(QWidget*)> answer) { answers_.push_back(std::move(answer)); }
    int unexpected = 0;
    int answered = 0;

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_) return;
        last_ = modal;
        if (answers_.empty()) {
            ++unexpected;
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        ++answered;
        answer(modal);
    }
    QTimer timer_;
    QPointer<QWidget> last_;
    std::deque<std::function<void(QWidget*)>> answers_;
};

void settleEvents() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

bool isRed(QRgb c) { return qRed(c) > 100 && qGreen(c) == 0 && qBlue(c) == 0; }

QPushButton* buttonNamed(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

/// The edit every scene gets, all with real input into the real windows: a
/// camera move (a right-button drag up), a pick of the sphere in the middle,
/// and the Properties dialog, given red with its sliders' keys and accepted with Return.
void editScene(CVeltraneView* view) {
    fw::MdiChild* child = nullptr;
    for (fw::MdiChild* c : theApp.mainFrame()->children())
        if (c->view() == view) child = c;
    ASSERT_NE(child, nullptr);
    theApp.mainFrame()->showChild(child);
    view->grabFramebuffer();   // painted once: the spheres have their places on screen
    const QPoint centre(view->width() / 2, view->height() / 2);
    QTest::mousePress(view, Qt::RightButton, {}, centre + QPoint(0, 40));
    for (int dy = 30; dy >= 0; dy -= 10) QTest::mouseMove(view, centre + QPoint(0, dy));
    QTest::mouseRelease(view, Qt::RightButton, {}, centre);
    QTest::mouseClick(view, Qt::LeftButton, {}, centre);
    ASSERT_NE(view->m_pSelected, nullptr) << "the sphere in the middle is picked";

    bool accepted = false;
    whenModalAppears([&](QWidget* w) {
        auto* dialog = dynamic_cast<fw::Dialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Red all the way up, blue all the way down, with the sliders' own keys.
        const std::pair<int, Qt::Key> keys[] = {{IDC_SLIDER_RED, Qt::Key_End}, {IDC_SLIDER_BLUE, Qt::Key_Home}};
        QWidget* slider = nullptr;
        for (const auto& [id, key] : keys) {
            slider = dialog->GetDlgItem(id);
            ASSERT_NE(slider, nullptr);
            slider->setFocus();
            QTest::keyClick(slider, key);
        }
        // Return goes on to the dialog: its default button, OK.
        QTest::keyClick(slider, Qt::Key_Return);
        accepted = true;
    });
    ASSERT_TRUE(theApp.mainFrame()->routeCommand(ID_EDIT_PROPERTIES));
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(view->GetDocument()->IsModified());
    ASSERT_EQ(view->m_pSelected->m_red, 1.0);
    ASSERT_EQ(view->m_pSelected->m_blue, 0.0);
    settleEvents();
}


class Recovery : public RunningApp {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        state = dir.path() + "/state";
        previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state.toLocal8Bit());
        setInterval("1");
    }
    void TearDown() override {
        guitest::answerFileNames(theApp, nullptr);
        RunningApp::TearDown();
        if (editor) {
            testsupport::killChild(*editor);
        }
        qputenv("XDG_STATE_HOME", previousState);
    }

    /// Sets Recovery/IntervalSeconds in the program's settings file.
    static void setInterval(const QString& seconds) {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications",
                           "Veltrane");
        settings.setValue("Recovery/IntervalSeconds", seconds);
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    /// Starts the editing program: it opens `files` (and a new scene when
    /// `newScene`), edits each and waits; returns once `copies` copies are on disk.
    void startEditor(const QStringList& files, bool newScene, int copies) {
        editor = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kRoleVariable, "edit");
        env.insert(kRoleFiles, files.join('\n'));
        env.insert(kRoleNewScene, newScene ? "1" : "0");
        env.insert(kRoleState, state);
        env.insert(kRoleConfig, qEnvironmentVariable("XDG_CONFIG_HOME"));
        env.insert(kRoleRuntime, qEnvironmentVariable("XDG_RUNTIME_DIR"));
        editor->setProcessEnvironment(env);
        editor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecoveryRole.Edit"});
        ASSERT_TRUE(editor->waitForStarted());
        QByteArray out;
        ASSERT_TRUE(waitFor([&] {
            out += editor->readAllStandardOutput();
            return out.contains(kEdited) || editor->state() == QProcess::NotRunning;
        })) << "the editor did not finish its edit";
        ASSERT_TRUE(out.contains(kEdited)) << out.toStdString();
        ASSERT_TRUE(waitFor([&] { return copiesUnder(state).size() == copies; }))
            << "copies written: " << copiesUnder(state).size();
    }
    /// SIGKILL: the editor gets no chance to clean up.
    void killEditor() {
        ASSERT_TRUE(testsupport::killChild(*editor, kWaitMs)) << "the editor was no longer running";
        EXPECT_EQ(editor->exitStatus(), QProcess::CrashExit);
        editor.reset();
    }

    /// The question's text and buttons, then a click on `button`.
    void answerQuestion(ModalAnswers& answers, const QString& button, QString* text = nullptr,
                        QString* defaultButton = nullptr) {
        answers.then([=, this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            questionOwned = box->parentWidget() != nullptr;
            if (text) *text = box->text();
            if (defaultButton) *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (button == "Return") {
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            QPushButton* b = buttonNamed(box, button);
            ASSERT_NE(b, nullptr) << button.toStdString();
            b->click();
        });
    }

    /// Makes the main window the active one, as the user's click would: keys
    /// reach the frame's shortcuts only then.
    static void pressSave(CVeltraneView* view) {
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
        view->setFocus();
        settle();
        QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    }
    /// The documents the program holds: one per window, no hidden ones.
    static std::size_t documentCount() { return theApp.docTemplates().front()->documents().size(); }
    static fw::MdiChild* childTitled(const QString& title) {
        for (fw::MdiChild* c : children())
            if (c->document()->GetTitle() == title) return c;
        return nullptr;
    }
    /// The red the screen shows in the middle of the window's view, once it
    /// has painted itself there (in front, where nothing covers it).
    static int redAtCentre(fw::MdiChild* child) {
        theApp.mainFrame()->showChild(child);
        const auto red = [](const QImage& i) { return countPixels(i, around({i.width() / 2, i.height() / 2}, 40), isRed); };
        return red(guitest::waitForScreen(viewOf(child), [&](const QImage& i) { return red(i) > 30; }));
    }

    QTemporaryDir dir;
    QString state;
    QByteArray previousState;
    std::unique_ptr<QProcess> editor;
    bool questionOwned = true;  // the last question had a parent window
};

// The role run by the editing program, skipped in a normal run.
TEST(RecoveryRole, Edit) {
    if (qEnvironmentVariable(kRoleVariable) != "edit") GTEST_SKIP() << "run by the recovery tests";
    qputenv("XDG_STATE_HOME", qgetenv(kRoleState));
    qputenv("XDG_CONFIG_HOME", qgetenv(kRoleConfig));
    qputenv("XDG_RUNTIME_DIR", qgetenv(kRoleRuntime));
    const QStringList files = qEnvironmentVariable(kRoleFiles).split('\n', Qt::SkipEmptyParts);
    ASSERT_TRUE(theApp.start(files.isEmpty() ? QStringList() : QStringList{files.front()}));
    theApp.mainFrame()->resize(900, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(theApp.mainFrame()));
    for (const QString& file : files.mid(1)) ASSERT_TRUE(theApp.OpenDocumentFile(file));
    if (qEnvironmentVariable(kRoleNewScene) == "1" && !files.isEmpty()) theApp.OnFileNew();
    settleEvents();
    for (fw::MdiChild* child : theApp.mainFrame()->children()) {
        editScene(static_cast<CVeltraneView*>(child->view()));
        if (HasFatalFailure()) return;
    }
    std::fputs(kEdited, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    for (;;) QTest::qWait(100);   // until killed
}

TEST_F(Recovery, AKilledSceneComesBackModifiedAndSavesToItsOwnFileAsANormalSaveWould) {
    const QString file = writeDefaultScene(dir.path() + "/scene.vlt");
    const QByteArray original = readAll(file);
    // What a normal save of the same edit writes.
    const QString reference = writeDefaultScene(dir.path() + "/reference.vlt");
    start({reference});
    editScene(activeView());
    pressSave(activeView());
    ASSERT_TRUE(waitFor([] { return !frame()->activeDocument()->IsModified(); }));
    const QByteArray referenceBytes = readAll(reference);
    ASSERT_NE(referenceBytes, original);
    theApp.shutdown();
    ASSERT_TRUE(copiesUnder(state).isEmpty()) << "a saved scene keeps no copy";

    startEditor({file}, false, 1);
    killEditor();
    EXPECT_EQ(readAll(file), original) << "the copy never touches the scene's own file";

    ModalAnswers answers;
    QString question, defaultButton;
    answerQuestion(answers, "Return", &question, &defaultButton);
    start();
    EXPECT_EQ(answers.answered, 1);
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_TRUE(question.contains(QString("scene.vlt (%1), last copied ").arg(file))) << question.toStdString();
    EXPECT_EQ(defaultButton, "&Recover");
    EXPECT_FALSE(questionOwned) << "asked before the main window shows: a window of its own";

    ASSERT_EQ(children().size(), 1u) << "the recovered scene takes the place of a new one";
    fw::MdiChild* child = children().front();
    fw::Document* doc = child->document();
    EXPECT_EQ(doc->GetTitle(), "scene.vlt");
    EXPECT_EQ(doc->GetPathName(), QFileInfo(file).absoluteFilePath());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(child->isWindowModified());
    EXPECT_GT(redAtCentre(child), 30) << "the edited colour is in the view";
    EXPECT_EQ(readAll(file), original);

    pressSave(viewOf(child));
    ASSERT_TRUE(waitFor([&] { return !doc->IsModified(); }));
    EXPECT_EQ(readAll(file), referenceBytes);
    EXPECT_TRUE(copiesUnder(state).isEmpty()) << "saved, the scene's copy goes";
}

TEST_F(Recovery, DiscardRemovesTheCopiesAndLaterKeepsThemForTheNextStart) {
    startEditor({}, false, 1);   // a new, never saved scene
    killEditor();
    const QStringList left = copiesUnder(state);

    {
        ModalAnswers answers;
        QString question;
        answerQuestion(answers, "&Later", &question);
        start();
        EXPECT_EQ(answers.answered, 1);
        EXPECT_TRUE(question.contains("Veltrane1 (never saved), last copied ")) << question.toStdString();
        ASSERT_EQ(children().size(), 1u) << "a plain start goes on with its new scene";
        EXPECT_EQ(documentCount(), 1u) << "the scene read for the question is gone";
        EXPECT_FALSE(children().front()->document()->IsModified());
        EXPECT_EQ(copiesUnder(state), left) << "later: the copies stay";
        EXPECT_TRUE(fw::RecoveryStore(state + "/veltrane/recovery", ".vlt").claimLeftOvers().empty())
            << "no other start is offered them while this one runs";
        theApp.shutdown();
        EXPECT_EQ(copiesUnder(state), left);
    }
    {
        ModalAnswers answers;
        answerQuestion(answers, "&Discard");
        start();
        EXPECT_EQ(answers.answered, 1);
        EXPECT_TRUE(copiesUnder(state).isEmpty()) << "discarded: the copies go";
        EXPECT_TRUE(QDir(state + "/veltrane/recovery").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
            << "and the folder of the run that died, at once";
        ASSERT_EQ(children().size(), 1u);
        EXPECT_EQ(documentCount(), 1u);
        EXPECT_FALSE(children().front()->document()->IsModified());
        theApp.shutdown();
    }
    ModalAnswers none;
    start();
    EXPECT_EQ(none.unexpected, 0) << "nothing is offered any more";
}

TEST_F(Recovery, TwoScenesOneNeverSavedComeBackAndEachCopyGoesWithItsSaveOrClose) {
    const QString file = writeDefaultScene(dir.path() + "/scene.vlt");
    startEditor({file}, true, 2);
    killEditor();

    QString question;
    {
        ModalAnswers answers;
        answerQuestion(answers, "&Recover", &question);
        start();
    }
    EXPECT_TRUE(question.contains("scene.vlt (")) << question.toStdString();
    EXPECT_TRUE(question.contains("Veltrane1 (never saved)")) << question.toStdString();
    ASSERT_EQ(children().size(), 2u);
    fw::MdiChild* saved = childTitled("scene.vlt");
    fw::MdiChild* untitled = childTitled("Veltrane1");
    ASSERT_TRUE(saved && untitled);
    EXPECT_EQ(untitled->document()->GetPathName(), "");
    for (fw::MdiChild* c : {saved, untitled}) {
        EXPECT_TRUE(c->document()->IsModified());
        EXPECT_GT(redAtCentre(c), 30);
    }
    EXPECT_EQ(copiesUnder(state).size(), 2);
    // A new scene is numbered past the recovered one.
    theApp.OnFileNew();
    EXPECT_TRUE(childTitled("Veltrane2") != nullptr);
    childTitled("Veltrane2")->close();
    ASSERT_TRUE(waitFor([] { return children().size() == 2; }));

    // The never-saved scene asks for a name, as any does.
    const QString named = dir.path() + "/named.vlt";
    QString suggested;
    guitest::answerFileNames(theApp, [&](bool, const QString& suggestion) {
        suggested = suggestion;
        return named;
    });
    frame()->showChild(untitled);
    pressSave(viewOf(untitled));
    ASSERT_TRUE(waitFor([&] { return !untitled->document()->IsModified(); }));
    EXPECT_EQ(suggested, "Veltrane1");
    EXPECT_TRUE(QFileInfo::exists(named));
    EXPECT_EQ(copiesUnder(state).size(), 1);
    EXPECT_EQ(theApp.recovery()->trackedDocuments(), 1u) << "a saved scene is no longer looked after";

    // Closed with Discard, the other's copy goes too.
    ModalAnswers discard;
    discard.then([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Discard)->click(); });
    saved->close();
    ASSERT_TRUE(waitFor([] { return children().size() == 1; }));
    EXPECT_TRUE(copiesUnder(state).isEmpty());
    EXPECT_EQ(theApp.recovery()->trackedDocuments(), 0u);
}

// A recovered scene whose copy cannot be taken over (its record went while
// the question was up) gets a copy of this run's own at the next look.
TEST_F(Recovery, ARecoveredSceneWhoseCopyCannotBeTakenOverIsCopiedAgain) {
    startEditor({}, false, 1);
    killEditor();
    const QString copy = copiesUnder(state).front();
    ModalAnswers answers;
    answers.then([&](QWidget* w) {
        QFile::remove(copy.chopped(4) + ".json");
        QPushButton* recover = buttonNamed(qobject_cast<QMessageBox*>(w), "&Recover");
        ASSERT_NE(recover, nullptr);
        recover->click();
    });
    start();
    EXPECT_EQ(answers.answered, 1);
    ASSERT_EQ(children().size(), 1u);
    EXPECT_TRUE(children().front()->document()->IsModified());
    EXPECT_TRUE(waitFor([&] { return copiesUnder(state).size() == 2; }))
        << "copies: " << copiesUnder(state).join(' ').toStdString();
}

TEST_F(Recovery, ADamagedCopyIsReportedAndSetAsideAndTheOthersAreRecovered) {
    const QString file = writeDefaultScene(dir.path() + "/scene.vlt");
    startEditor({file}, true, 2);
    killEditor();
    // The never-saved scene's copy loses its end.
    QString damaged;
    for (const QString& copy : copiesUnder(state)) {
        QFile record(copy.chopped(4) + ".json");
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        if (record.readAll().contains("Veltrane1")) damaged = copy;
    }
    ASSERT_FALSE(damaged.isEmpty());
    const QByteArray cut = readAll(damaged).left(100);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cut);
    }

    ModalAnswers answers;
    QString report, question;
    answers.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        report = box->text() + "\n" + box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    answerQuestion(answers, "Return", &question);
    start();
    EXPECT_EQ(answers.answered, 2);
    EXPECT_TRUE(report.contains("could not be read and were set aside in " + state + "/veltrane/recovery/damaged"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Veltrane1: The file")) << report.toStdString();
    EXPECT_TRUE(report.contains("unexpected end of file at byte 100")) << report.toStdString();
    EXPECT_FALSE(question.contains("Veltrane1")) << question.toStdString();
    EXPECT_TRUE(question.contains("scene.vlt")) << question.toStdString();

    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(documentCount(), 1u) << "the damaged copy left no document behind";
    EXPECT_EQ(children().front()->document()->GetTitle(), "scene.vlt");
    EXPECT_TRUE(children().front()->document()->IsModified());
    EXPECT_FALSE(QFileInfo::exists(damaged));
    QDirIterator aside(state + "/veltrane/recovery/damaged", {"*.vlt"}, QDir::Files);
    ASSERT_TRUE(aside.hasNext()) << "set aside, not deleted";
    EXPECT_EQ(readAll(aside.next()), cut);
}

TEST_F(Recovery, WhenEveryCopyIsDamagedThePlainStartStillOpensItsNewScene) {
    startEditor({}, false, 1);
    killEditor();
    const QString copy = copiesUnder(state).front();
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a scene");
    }
    ModalAnswers answers;
    answers.then([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); });
    start();
    EXPECT_EQ(answers.answered, 1) << "the report, and no question";
    EXPECT_EQ(answers.unexpected, 0);
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(documentCount(), 1u);
    EXPECT_FALSE(children().front()->document()->IsModified());
}

TEST_F(Recovery, ASecondInstanceWhileTheFirstRunsSeesNoQuestionAndLeavesItsCopies) {
    const QString file = writeDefaultScene(dir.path() + "/scene.vlt");
    startEditor({file}, false, 1);   // the first instance, still running
    const QStringList copies = copiesUnder(state);
    const QByteArray bytes = readAll(copies.front());

    ModalAnswers none;
    start();
    EXPECT_EQ(none.unexpected, 0) << "the running instance's copies are not offered";
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(children().front()->document()->GetTitle(), "Veltrane1");
    theApp.shutdown();

    // A start with a file hands it to the running instance and touches nothing.
    QProcess second;
    second.start(VELTRANE_BINARY, {writeDefaultScene(dir.path() + "/other.vlt")});
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_EQ(copiesUnder(state), copies);
    EXPECT_EQ(readAll(copies.front()), bytes);
}

TEST_F(Recovery, ANormalExitLeavesNothingAndAnEndWithScenesStillOpenKeepsTheirCopies) {
    start();
    editScene(activeView());
    ASSERT_TRUE(waitFor([&] { return copiesUnder(state).size() == 1; }));
    // Exit, answering Discard to "Save changes?".
    {
        ModalAnswers answers;
        answers.then([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Discard)->click(); });
        frame()->close();
        ASSERT_TRUE(waitFor([] { return children().empty(); }));
        EXPECT_EQ(answers.answered, 1);
    }
    EXPECT_TRUE(copiesUnder(state).isEmpty());
    theApp.recovery()->finish();   // where the event loop ends
    theApp.shutdown();
    const QDir root(state + "/veltrane/recovery");
    EXPECT_TRUE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()) << "not even a session folder";
    // Ended without the event loop (as when start-up gives up), nothing
    // either: not even the copy of a scene changed meanwhile.
    start();
    frame()->activeDocument()->SetModifiedFlag(true);
    theApp.recovery()->copyChanged();
    ASSERT_EQ(copiesUnder(state).size(), 1);
    theApp.shutdown();
    EXPECT_TRUE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // The event loop ending with scenes still open (a session that quits the
    // program, say): a changed scene keeps a fresh copy, whether an unchanged
    // scene comes after it or before it.
    for (const bool changedFirst : {true, false}) {
        SCOPED_TRACE(changedFirst ? "changed, then unchanged" : "unchanged, then changed");
        start();
        CVeltraneView* first = activeView();
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_NEW));
        CVeltraneView* second = activeView();
        ASSERT_NE(first, second);
        editScene(changedFirst ? first : second);
        theApp.recovery()->finish();
        EXPECT_EQ(fw::RecoveryStore(state + "/veltrane/recovery", ".vlt").claimLeftOvers().size(), 1u)
            << "the next start may have it at once";
        theApp.shutdown();
        EXPECT_EQ(copiesUnder(state).size(), 1);
        ModalAnswers answers;
        answerQuestion(answers, "&Discard");
        start();
        EXPECT_EQ(answers.answered, 1);
        theApp.shutdown();
    }
}

TEST_F(Recovery, NoCopyIsWrittenWhileADialogIsOpenOrAMouseButtonIsHeldInAView) {
    start();
    fw::RecoveryCopies* recovery = theApp.recovery();
    ASSERT_NE(recovery, nullptr);
    CVeltraneView* view = activeView();
    EXPECT_TRUE(recovery->canCopyNow());
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_FALSE(recovery->canCopyNow()) << "a drag is under way";
    QTest::mouseRelease(view, Qt::RightButton, {}, QPoint(50, 60));
    EXPECT_TRUE(recovery->canCopyNow());

    bool seen = false;
    whenModalAppears([&](QWidget* w) {
        seen = true;
        EXPECT_FALSE(recovery->canCopyNow()) << "a modal dialog is open";
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    frame()->routeCommand(ID_EDIT_PROPERTIES);   // nothing picked: a message box
    EXPECT_TRUE(seen);
    EXPECT_TRUE(recovery->canCopyNow());
}

TEST_F(Recovery, ACopyDueWhileADialogIsOpenIsWrittenSoonAfterItCloses) {
    // The regular look is the longest interval away: weeks. A timer that
    // long may be rounded up to its next whole second.
    constexpr qint64 kLongestMs = 2147483 * 1000LL;
    const auto aWholeIntervalAway = [](int ms) { return ms < kLongestMs + 1000 && ms > kLongestMs - 600000; };
    setInterval("2147483");
    start();
    fw::RecoveryCopies* recovery = theApp.recovery();
    EXPECT_PRED1(aWholeIntervalAway, recovery->msUntilNextLook());
    int waitingFor = -1;
    qsizetype writtenMeanwhile = -1;
    whenModalAppears([&](QWidget* w) {
        frame()->activeDocument()->SetModifiedFlag(true);
        recovery->tick();   // the timer's look, while the box is up
        writtenMeanwhile = copiesUnder(state).size();
        waitingFor = recovery->msUntilNextLook();
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    frame()->routeCommand(ID_EDIT_PROPERTIES);   // nothing picked: a message box
    EXPECT_EQ(writtenMeanwhile, 0);
    EXPECT_GE(waitingFor, 0);
    // Shortly (a second, give or take the timer's slack), not in an hour.
    EXPECT_LT(waitingFor, 10000) << "it looks again shortly, not in weeks";
    ASSERT_TRUE(waitFor([&] { return copiesUnder(state).size() == 1; }));
    EXPECT_PRED1(aWholeIntervalAway, recovery->msUntilNextLook()) << "then the regular interval again";
}

// Off means off: a changed scene gets no copy, at no look and not at the
// end of the event loop either; a scene saved and closed leaves nothing.
TEST_F(Recovery, AnIntervalOfZeroWritesNoCopies) {
    setInterval("0");
    start();
    EXPECT_EQ(theApp.recovery()->intervalSeconds(), 0);
    EXPECT_EQ(theApp.recovery()->msUntilNextLook(), -1);
    {
        // Not even one look to begin with, before any event runs.
        const fw::RecoveryCopies off(theApp, dir.path() + "/off");
        EXPECT_EQ(off.msUntilNextLook(), -1);
    }
    editScene(activeView());
    ASSERT_TRUE(frame()->activeDocument()->IsModified());
    // A copy that is due would be written at once by a look of the timer.
    theApp.recovery()->tick();
    EXPECT_TRUE(copiesUnder(state).isEmpty());
    EXPECT_EQ(theApp.recovery()->msUntilNextLook(), -1) << "the look starts no timer";
    theApp.recovery()->finish();
    theApp.shutdown();
    EXPECT_TRUE(copiesUnder(state).isEmpty());
}

TEST_F(Recovery, ACopyThatCannotBeWrittenIsSaidOnceAndChangesNothingElse) {
    // The state folder is a file: no folder can be made under it.
    QFile blocker(state);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start();
    editScene(activeView());
    fw::Document* doc = frame()->activeDocument();
    auto* bar = frame()->findChild<fw::StatusBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(waitFor([&] { return bar->paneText(0).contains("could not be written"); }));
    EXPECT_TRUE(bar->paneText(0).startsWith("The recovery copy of Veltrane1 could not be written: "))
        << bar->paneText(0).toStdString();
    EXPECT_TRUE(doc->IsModified()) << "a failed copy never marks the scene saved";

    bar->SetMessageText(QString());
    doc->SetModifiedFlag(true);   // a later change, copied and failing again
    theApp.recovery()->copyChanged();
    EXPECT_EQ(bar->paneText(0), "Ready") << "said once";

    // Editing and saving go on as ever.
    const QString target = dir.path() + "/saved.vlt";
    guitest::answerFileNames(theApp, [&](bool, const QString&) { return target; });
    pressSave(activeView());
    ASSERT_TRUE(waitFor([&] { return !doc->IsModified(); }));
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST(RecoveryInterval, TheSettingIsWholeSecondsWithThirtyByDefaultAndZeroForOff) {
    const struct {
        const char* value;  // null: not set
        int seconds;
    } cases[] = {{nullptr, 30}, {"0", 0}, {"5", 5}, {" 12 ", 12}, {"-3", 30}, {"soon", 30}, {"2.5", 30},
                 // kept to what a timer can count in milliseconds
                 {"3000000", 2147483}, {"99999999999", 30}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        QSettings settings(dir.path() + "/s.ini", QSettings::IniFormat);
        settings.clear();
        if (c.value) settings.setValue("Recovery/IntervalSeconds", c.value);
        EXPECT_EQ(fw::RecoveryCopies::intervalSetting(settings), c.seconds);
    }
}

}  // namespace
