#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <optional>

#include "apptestsupport.h"
#include "faultinjection.h"
#include "filenameanswers.h"
#include "testsupport.h"
#include "core/documentio.h"
#include "resources/resource.h"
#include "ui/documents/doctemplate.h"

namespace {

using testsupport::readAll;

/// A scene file written by the program's own writer: one red sphere at the
/// origin and a camera moved from the default.
QString writeScene(const QString& path, float transX = 0.5f) {
    CVeltraneDoc doc;
    doc.OnNewDocument();
    for (std::size_t i = 0; i < doc.m_sphereList.GetCount(); ++i)
        doc.ChangeSphere(i, [](SphereValues& v) { v.y = 100.0; });   // out of sight
    doc.ChangeSphere(0, [](SphereValues& v) {
        v.x = v.y = 0.0;
        v.red = 1.0, v.blue = 0.0;
    });
    doc.ChangeCamera([&](Camera& c) { c.transX = transX; });
    doc.ChangeCamera([&](Camera& c) { c.rotSpeed = 0.25f; });
    QString error;
    EXPECT_TRUE(fw::saveDocumentFile(doc, path, &error)) << error.toStdString();
    doc.DeleteContents();
    return path;
}

class Files : public RunningApp {
protected:
    void TearDown() override {
        guitest::answerFileNames(theApp, nullptr);
        RunningApp::TearDown();
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    CVeltraneDoc* activeDoc() { return static_cast<CVeltraneDoc*>(frame()->activeDocument()); }
    QTemporaryDir dir;
};

bool isRed(QRgb c) { return qRed(c) > 100 && qGreen(c) == 0 && qBlue(c) == 0; }

TEST_F(Files, AFileOnTheCommandLineOpensInAWindowWithItsCameraAndSpheres) {
    const QString file = writeScene(path("red.vlt"));
    start({file});
    ASSERT_EQ(children().size(), 1u) << "no new document besides the file";
    CVeltraneDoc* doc = docOf(children().front());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("red.vlt"));
    EXPECT_FALSE(doc->IsModified());
    CVeltraneView* view = viewOf(children().front());
    EXPECT_EQ(view->m_transX, 0.5f);
    EXPECT_EQ(view->m_rotSpeed, 0.25f);
    // On screen once the window has painted by itself. The camera moved
    // right by half a unit: the red sphere sits right of centre.
    auto redRightOfCentre = [](const QImage& i) {
        return countPixels(i, around({i.width() / 2 + 10, i.height() / 2}, 40), isRed);
    };
    const QImage image = guitest::waitForScreen(view, [&](const QImage& i) { return redRightOfCentre(i) > 30; });
    EXPECT_GT(redRightOfCentre(image), 30);
    EXPECT_EQ(countPixels(image, image.rect(), isBlue), 0);
}

TEST_F(Files, WindowsOpenedWhileTheMainWindowIsUpStartFromTheDocumentsCamera) {
    start();
    const QString file = writeScene(path("camera.vlt"), 0.75f);
    ASSERT_TRUE(theApp.OpenDocumentFile(file));
    settle();
    CVeltraneView* opened = activeView();
    EXPECT_EQ(opened->m_transX, 0.75f);
    EXPECT_EQ(opened->m_transZ, -15.0f);
    EXPECT_EQ(static_cast<CVeltraneDoc*>(opened->GetDocument())->m_transX, 0.75f);

    opened->m_camera.transX = 2.0f;
    picture(opened);   // the document takes the camera of the view painted last
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    settle();
    EXPECT_EQ(activeView()->m_transX, 2.0f);
    EXPECT_EQ(activeView()->m_rotSpeed, 0.25f);

    theApp.OnFileNew();
    settle();
    EXPECT_EQ(activeView()->m_transZ, -15.0f);
    EXPECT_EQ(activeView()->m_rotSpeed, 1.0f / 3.0f);
}

TEST_F(Files, SaveAsThroughTheDialogAddsTheExtensionAndClearsTheModifiedMark) {
    start();
    CVeltraneDoc* doc = activeDoc();
    doc->SetModifiedFlag(true);
    const QString typed = path("scene");
    whenModalAppears([typed](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->nameFilters().join(";").contains("Veltrane Files (*.vlt)"));
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    EXPECT_TRUE(QFile::exists(typed + ".vlt"));
    EXPECT_EQ(readAll(typed + ".vlt").size(), 2949);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("scene.vlt"));
    EXPECT_EQ(theApp.recentFiles().files().value(0), QFileInfo(typed + ".vlt").canonicalFilePath());
}

// The file dialogs: Save As asks for any name in save mode and offers the
// document's file, Open asks for an existing file; both add ".vlt", and a
// cancelled dialog saves or opens nothing.
TEST_F(Files, TheFileDialogsAskForWhatTheyNeedAndCancelDoesNothing) {
    start();
    const QString file = writeScene(path("offered.vlt"));
    const QByteArray before = readAll(file);
    ASSERT_TRUE(theApp.OpenDocumentFile(file));
    CVeltraneDoc* doc = activeDoc();
    doc->ChangeSphere(0, [](SphereValues& v) { v.radius = 3.0; });
    doc->SetModifiedFlag(true);
    const std::size_t windows = children().size();
    const struct {
        const char* name;
        int command;
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode files;
    } cases[] = {
        {"save as", ID_FILE_SAVE_AS, QFileDialog::AcceptSave, QFileDialog::AnyFile},
        {"open", ID_FILE_OPEN, QFileDialog::AcceptOpen, QFileDialog::ExistingFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        whenModalAppears([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog) {
                seen = true;
                EXPECT_EQ(dialog->acceptMode(), c.mode);
                EXPECT_EQ(dialog->fileMode(), c.files);
                EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("vlt"));
                if (c.mode == QFileDialog::AcceptSave) {
                    EXPECT_EQ(dialog->selectedFiles().value(0), QFileInfo(file).absoluteFilePath());
                }
                // Opened on the scene's folder, its columns show their
                // headings and the files' sizes and types whole.
                dialog->setDirectory(dir.path());
                auto* files = dialog->findChild<QTreeView*>("treeView");
                ASSERT_NE(files, nullptr);
                ASSERT_TRUE(files->isVisible()) << "the files in detail";
                EXPECT_TRUE(guitest::waitUntil([&] { return files->model()->rowCount(files->rootIndex()) > 0; }));
                settle();
                // A cell's text fits with the style's margins on both sides
                // (and the name's icon beside it).
                const int margins = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, files) + 1);
                const QAbstractItemModel* model = files->model();
                for (int column = 0; column < files->header()->count(); ++column) {
                    if (files->header()->isSectionHidden(column)) continue;
                    const QString heading = model->headerData(column, Qt::Horizontal).toString();
                    SCOPED_TRACE(heading.toStdString());
                    EXPECT_GE(files->columnWidth(column), files->header()->sectionSizeHint(column)) << "the heading";
                    for (int row = 0; row < model->rowCount(files->rootIndex()); ++row) {
                        const QModelIndex cell = model->index(row, column, files->rootIndex());
                        const QString text = cell.data().toString();
                        const int icon = column == 0 ? files->iconSize().width() + margins : 0;
                        EXPECT_GE(files->columnWidth(column), files->fontMetrics().horizontalAdvance(text) + margins + icon)
                            << text.toStdString();
                    }
                }
            }
            w->close();  // cancelled
        });
        frame()->routeCommand(c.command);
        settle();
        EXPECT_TRUE(seen);
        EXPECT_EQ(readAll(file), before);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(children().size(), windows);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"offered.vlt"});
}

// File > Save (Ctrl+S) or Save As over an old file when the file system
// refuses the new one, for real: a file-size limit and a full tmpfs (each
// cuts a write short part way, then refuses), a read-only folder with root's
// override dropped, a folder removed between the dialog and the save. The
// report names the file and the system's reason, the document keeps its
// changes and its modified mark, the old file stays byte for byte, and no
// temporary file is left beside it.
TEST_F(Files, AFailedSaveSaysWhyKeepsTheOldFileAndTheModifiedMark) {
    constexpr std::size_t kLimit = 4096;
    constexpr std::size_t kFileSystemSize = 2 * 4096;  // the old file takes one page of it
    constexpr int kAddedSpheres = 150;                 // 11,600 bytes: past both
    start();
    const testsupport::SmallFileSystem small(kFileSystemSize);
    const auto readOnly = [](const QString& f) { QFile::setPermissions(f, QFile::ReadOwner | QFile::ExeOwner); };
    const struct {
        const char* name;
        QString folder;
        std::function<void(const QString& folder)> before;  // once the document is changed
        bool limitSize, dropOverride;
        QString goneFolder;  // for Save As: the folder the dialog names, removed before the save
        QString reason;
    } cases[] = {
        {"a file-size limit", path("limit"), nullptr, true, false, {}, QString("File too large at byte %1").arg(kLimit)},
        {"a full file system", small.whyNot().isEmpty() ? small.path() + "/gui" : QString(), nullptr, false, false, {},
         "No space left on device at byte 4096"},
        // The save goes into the file itself; the limit cuts it short and
        // the old bytes come back.
        {"a read-only folder and a file-size limit", path("read-only"), readOnly, true, true, {},
         QString("File too large at byte %1").arg(kLimit)},
        {"a read-only folder and file", path("read-only-file"),
         [&](const QString& f) {
             QFile::setPermissions(f + "/scene.vlt", QFile::ReadOwner);
             readOnly(f);
         },
         false, true, {}, "Permission denied"},
        {"a folder removed between the dialog and the save", path("kept"), nullptr, false, false, path("gone"),
         QString("the folder \"%1\" does not exist").arg(path("gone"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder.isEmpty()) {
            std::cout << "skipped: " << c.name << ": " << small.whyNot().toStdString() << "\n";
            continue;
        }
        QDir().mkpath(c.folder);
        const QString file = writeScene(c.folder + "/scene.vlt");
        const QByteArray before = readAll(file);
        ASSERT_TRUE(theApp.OpenDocumentFile(file));
        settle();
        CVeltraneDoc* doc = activeDoc();
        for (int i = 0; i < kAddedSpheres; ++i) doc->AddSphere(0, 100, 0, 0, 0, 1, 1);
        doc->SetModifiedFlag(true);
        if (c.before) c.before(c.folder);

        QString report;
        answerMessageBox(QMessageBox::Ok, &report);
        QString target = file;
        if (!c.goneFolder.isEmpty()) {
            QDir().mkpath(c.goneFolder);
            target = c.goneFolder + "/scene.vlt";
            guitest::answerFileNames(theApp, [&](bool save, const QString&) {
                EXPECT_TRUE(save);
                QDir(c.goneFolder).removeRecursively();
                return target;
            });
            ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
        } else {
            std::optional<testsupport::FileSizeLimit> limit;
            std::optional<testsupport::WithoutPermissionOverride> unprivileged;
            if (c.limitSize) limit.emplace(kLimit);
            if (c.dropOverride) unprivileged.emplace();
            // Ctrl+S as a user presses it, to the active window.
            frame()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame()));
            activeView()->setFocus();
            QTest::keyClick(activeView(), Qt::Key_S, Qt::ControlModifier);
        }
        settle();
        cancelModalAnswer();
        QFile::setPermissions(c.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        EXPECT_TRUE(report.contains(QString("The file \"%1\" could not be saved: %2").arg(target, c.reason)))
            << report.toStdString();
        EXPECT_FALSE(report.contains("Unknown error")) << report.toStdString();
        // It says what is on disk: the old file, or, for a new name, nothing.
        EXPECT_TRUE(report.endsWith(c.goneFolder.isEmpty() ? "The file on disk was left as it was." : "No file was made."))
            << report.toStdString();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->m_sphereList.GetCount(), 50u + kAddedSpheres);
        EXPECT_EQ(readAll(file), before);
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"scene.vlt"});
        if (!c.goneFolder.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.goneFolder));
        }

        guitest::answerFileNames(theApp, nullptr);
        doc->SetModifiedFlag(false);
        frame()->routeCommand(ID_FILE_CLOSE);
        settle();
    }
}

// Save As to a new name that cannot be written (a folder the user may not
// write in) speaks of no old file, since there was none, and leaves none.
TEST_F(Files, AFailedSaveAsToANewNameSaysNoFileWasMade) {
    start();
    const QString folder = path("closed");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const QString target = folder + "/new.vlt";
    guitest::answerFileNames(theApp, [&](bool, const QString&) { return target; });
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    {
        testsupport::WithoutPermissionOverride unprivileged;
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
        settle();
    }
    cancelModalAnswer();
    guitest::answerFileNames(theApp, nullptr);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(report.toStdString(),
              QString("The file \"%1\" could not be saved: Permission denied. No file was made.").arg(target).toStdString());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

TEST_F(Files, OpeningAFileThatIsOpenAlreadyShowsItsWindow) {
    start();
    const QString file = writeScene(path("twice.vlt"));
    fw::Document* first = theApp.OpenDocumentFile(file);
    ASSERT_NE(first, nullptr);
    frame()->mdiArea()->setActiveSubWindow(children().front());
    EXPECT_EQ(theApp.OpenDocumentFile(file), first);
    EXPECT_EQ(children().size(), 2u);
    EXPECT_EQ(frame()->activeDocument(), first);
}

// A document whose file has gone (removed by another program) is not taken
// for another file that does not exist either: opening such a name says the
// file is not there, and a save under it is no save over an open document.
TEST_F(Files, ADocumentWhoseFileWasRemovedIsNoOtherMissingFile) {
    start();
    CVeltraneDoc* untitled = activeDoc();
    const QString gone = writeScene(path("gone.vlt"));
    fw::Document* open = theApp.OpenDocumentFile(gone);
    ASSERT_NE(open, nullptr);
    settle();
    ASSERT_TRUE(QFile::remove(gone));

    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    EXPECT_EQ(theApp.OpenDocumentFile(path("never-there.vlt")), nullptr);
    settle();
    cancelModalAnswer();
    EXPECT_TRUE(report.contains("never-there.vlt")) << report.toStdString();
    EXPECT_EQ(children().size(), 2u);

    report.clear();
    answerMessageBox(QMessageBox::Ok, &report);
    guitest::answerFileNames(theApp, [&](bool, const QString&) { return path("new.vlt"); });
    EXPECT_TRUE(theApp.saveDocument(untitled, true));
    settle();
    cancelModalAnswer();
    EXPECT_TRUE(report.isEmpty()) << report.toStdString();
    EXPECT_TRUE(QFile::exists(path("new.vlt")));
    EXPECT_EQ(QFileInfo(untitled->GetPathName()).fileName(), QStringLiteral("new.vlt"));
    // The document whose file went still answers to its own name.
    EXPECT_EQ(theApp.OpenDocumentFile(gone), open);
}

TEST_F(Files, AFailedOpenLeavesNoWindowAndTouchesNoOtherDocument) {
    start();
    CVeltraneDoc* other = activeDoc();
    other->SetModifiedFlag(true);
    QByteArray bytes = readAll(writeScene(path("whole.vlt")));
    const QString bad = testsupport::writeTempFile("cut.vlt", bytes.left(1000));
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    EXPECT_EQ(theApp.OpenDocumentFile(bad), nullptr);
    EXPECT_TRUE(report.contains("cut.vlt")) << report.toStdString();
    EXPECT_TRUE(report.contains("end of file")) << report.toStdString();
    EXPECT_EQ(children().size(), 1u);
    EXPECT_EQ(theApp.docTemplates().front()->documents().size(), 1u);
    EXPECT_TRUE(other->IsModified());
    EXPECT_EQ(other->m_sphereList.GetCount(), 50u);
}

// Through File > Open, as the user does: a picture renamed to .vlt is said to
// be no scene; a scene damaged later on is said to be damaged.
TEST_F(Files, AFileThatIsNoSceneIsReportedAsNoneAndADamagedOneAsDamaged) {
    start();
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000467414d410000b18f0bfc6105"
        "0000000c49444154789c63606060000000040001f61738550000000049454e44ae426082");
    const QString picture = testsupport::writeTempFile("picture.vlt", png);
    QByteArray scene = readAll(writeScene(path("whole.vlt")));
    scene.replace(36 + 2 + 69, 2, QByteArray::fromHex("0200"));  // the second sphere refers back to the first
    const QString damaged = testsupport::writeTempFile("damaged.vlt", scene);
    const struct {
        QString file;
        QString report;
    } cases[] = {
        {picture, QString("The file \"%1\" is not a Veltrane scene.\nAt byte 38, where a scene's first sphere begins, "
                          "it holds something else.").arg(picture)},
        {damaged, QString("The file \"%1\" could not be opened: reference to earlier object 2 where a new CSphere was "
                          "expected at byte 107.").arg(damaged)},
    };
    for (const auto& c : cases) {
        guitest::answerFileNames(theApp, [&c](bool, const QString&) { return c.file; });
        QString report;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        answerMessageBox(QMessageBox::Ok, &report, &icon);
        ASSERT_TRUE(frame()->routeCommand(ID_FILE_OPEN));
        settle();
        cancelModalAnswer();
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_EQ(children().size(), 1u);
    }
    guitest::answerFileNames(theApp, nullptr);
}

TEST_F(Files, RecentFilesKeepTheNewestFourAndDropAMissingOne) {
    start();
    QStringList files;
    for (int i = 0; i < 5; ++i) files << writeScene(path(QStringLiteral("r%1.vlt").arg(i)));
    for (const QString& f : files) ASSERT_TRUE(theApp.OpenDocumentFile(f));
    const QStringList expected{files[4], files[3], files[2], files[1]};
    EXPECT_EQ(theApp.recentFiles().files(), expected);
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Veltrane");
    EXPECT_EQ(stored.value("Recent File List/File1").toString(), files[4]);
    EXPECT_FALSE(stored.contains("Recent File List/File5"));

    QFile::remove(files[3]);
    QString report;
    answerMessageBox(QMessageBox::Ok, &report);
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_MRU_FILE1 + 1));
    EXPECT_TRUE(report.contains("r3.vlt")) << report.toStdString();
    EXPECT_EQ(theApp.recentFiles().files(), (QStringList{files[4], files[2], files[1]}));
}

// Each of the four recent-file items opens its own file.
TEST_F(Files, EachRecentFileItemOpensItsFile) {
    start();
    QStringList files;
    for (int i = 0; i < 4; ++i) files << writeScene(path(QStringLiteral("m%1.vlt").arg(i)));
    for (const QString& f : files) ASSERT_TRUE(theApp.OpenDocumentFile(f));
    const QStringList newestFirst{files[3], files[2], files[1], files[0]};
    ASSERT_EQ(theApp.recentFiles().files(), newestFirst);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        theApp.closeAllDocuments();
        settle();
        ASSERT_TRUE(children().empty());
        EXPECT_TRUE(frame()->routeCommand(ID_FILE_MRU_FILE1 + k));
        settle();
        ASSERT_EQ(children().size(), 1u);
        EXPECT_EQ(docOf(children().front())->GetPathName(), newestFirst[k]);
        // Opened again, it moves to the front; the items after it keep their places.
        EXPECT_EQ(theApp.recentFiles().files().front(), newestFirst[k]);
    }
}

// Items past the end of a short list open nothing; a file found gone is
// dropped from the stored list too, so the next start does not offer it.
TEST_F(Files, AShortRecentFileListOffersOnlyWhatItHolds) {
    start();
    QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Local AppWizard-Generated Applications", "Veltrane");
    stored.remove("Recent File List");
    stored.sync();
    theApp.LoadStdProfileSettings(4);
    ASSERT_TRUE(theApp.recentFiles().files().isEmpty());
    const QString kept = writeScene(path("kept.vlt"));
    const QString gone = writeScene(path("gone.vlt"));
    ASSERT_TRUE(theApp.OpenDocumentFile(kept));
    ASSERT_TRUE(theApp.OpenDocumentFile(gone));
    theApp.closeAllDocuments();
    settle();

    QFile::remove(gone);
    answerMessageBox(QMessageBox::Ok);
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_MRU_FILE1));  // gone.vlt, the newest
    settle();
    EXPECT_EQ(theApp.recentFiles().files(), QStringList{kept});
    stored.sync();
    EXPECT_EQ(stored.value("Recent File List/File1").toString(), kept);
    EXPECT_FALSE(stored.contains("Recent File List/File2"));

    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        frame()->routeCommand(ID_FILE_MRU_FILE1 + k);
        settle();
        EXPECT_TRUE(children().empty());
    }
    EXPECT_EQ(theApp.recentFiles().files(), QStringList{kept});
}

TEST_F(Files, ClosingAModifiedDocumentHonoursTheAnswer) {
    start();
    struct Case {
        QMessageBox::StandardButton answer;
        bool closed;
        bool saved;
    } cases[] = {{QMessageBox::Cancel, false, false}, {QMessageBox::Discard, true, false}, {QMessageBox::Save, true, true}};
    for (const Case& c : cases) {
        if (children().empty()) theApp.OnFileNew();
        settle();
        fw::Document* doc = frame()->activeDocument();
        doc->SetModifiedFlag(true);
        const QString target = path(QStringLiteral("closed-%1.vlt").arg(int(c.answer)));
        guitest::answerFileNames(theApp, [target](bool, const QString&) { return target; });
        answerMessageBox(c.answer);
        frame()->routeCommand(ID_FILE_CLOSE);
        settle();
        EXPECT_EQ(children().empty(), c.closed) << int(c.answer);
        EXPECT_EQ(QFile::exists(target), c.saved) << int(c.answer);
    }
}

// The question answers from the keyboard as the recovery question does:
// Alt+S saves, Alt+D discards, Escape cancels; the buttons underline the keys.
TEST_F(Files, TheSaveQuestionAnswersToItsKeys) {
    start();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool closed;
        bool saved;
    } cases[] = {{Qt::Key_Escape, Qt::NoModifier, false, false},
                 {Qt::Key_D, Qt::AltModifier, true, false},
                 {Qt::Key_S, Qt::AltModifier, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        if (children().empty()) theApp.OnFileNew();
        settle();
        frame()->activeDocument()->SetModifiedFlag(true);
        const QString target = path(QStringLiteral("keyed-%1.vlt").arg(int(c.key)));
        guitest::answerFileNames(theApp, [target](bool, const QString&) { return target; });
        QStringList buttons;
        whenModalAppears([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            // A button's key works in the active window, as a user's box is.
            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box, guitest::kPatienceMs));
            QTest::keyClick(box, c.key, c.modifiers);
            // A button's key clicks it as a short press does, which takes a moment.
            QPointer<QMessageBox> open(box);
            if (!guitest::waitUntil([&] { return !open || !open->isVisible(); })) open->done(QMessageBox::Cancel);
        });
        frame()->routeCommand(ID_FILE_CLOSE);
        settle();
        cancelModalAnswer();
        EXPECT_TRUE(buttons.contains("&Save")) << buttons.join(' ').toStdString();
        EXPECT_TRUE(buttons.contains("&Discard")) << buttons.join(' ').toStdString();
        EXPECT_EQ(children().empty(), c.closed);
        EXPECT_EQ(QFile::exists(target), c.saved);
    }
    guitest::answerFileNames(theApp, nullptr);
}

// Answered Save, closing ends the document only once it is saved: a
// cancelled file dialog or a failed save keeps it open and modified.
TEST_F(Files, ClosingKeepsTheDocumentWhenTheSaveDoesNotHappen) {
    start();
    const struct {
        const char* name;
        QString target;  // what the file dialog gives
        bool reported;
    } cases[] = {
        {"dialog cancelled", QString(), false},
        {"save failed", path("missing-folder/scene.vlt"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(children().size(), 1u);
        fw::Document* doc = frame()->activeDocument();
        doc->SetModifiedFlag(true);
        QString report;
        guitest::answerFileNames(theApp, [&](bool, const QString&) {
            answerMessageBox(QMessageBox::Ok, &report);  // the report of a failed save, if one comes
            return c.target;
        });
        answerMessageBox(QMessageBox::Save);
        frame()->routeCommand(ID_FILE_CLOSE);
        settle();
        cancelModalAnswer();
        ASSERT_EQ(children().size(), 1u);
        EXPECT_EQ(frame()->activeDocument(), doc);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(report.contains("could not be saved"), c.reported) << report.toStdString();
    }
}

// Saving a document under the name of a file that another open document
// shows would leave that one unmodified and unlike its file: Save As and
// the Save question of a close both refuse it, naming the file, whatever
// spelling of its name is given; nothing changes on disk or in either
// document, and the closing window stays. The document's own file takes
// its Save As.
TEST_F(Files, ASaveOverTheFileOfAnotherOpenDocumentIsRefused) {
    start();
    CVeltraneDoc* untitled = activeDoc();
    fw::MdiChild* untitledWindow = frame()->activeChild();
    const QString file = writeScene(path("open.vlt"));
    const QByteArray before = readAll(file);
    CVeltraneDoc* open = static_cast<CVeltraneDoc*>(theApp.OpenDocumentFile(file));
    ASSERT_NE(open, nullptr);
    settle();
    ASSERT_TRUE(QFile::link(dir.path(), path("link")));
    untitled->ChangeSphere(0, [](SphereValues& v) { v.radius = 7.0; });
    untitled->SetModifiedFlag(true);
    const struct {
        const char* name;
        QString given;
        bool byClosing;
    } cases[] = {
        {"Save As", file, false},
        {"Save As, through a link to the folder", path("link/open.vlt"), false},
        {"Save As, a path with a dot", dir.path() + "/./open.vlt", false},
        {"the Save question of a close", file, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame()->mdiArea()->setActiveSubWindow(untitledWindow);
        settle();
        ASSERT_EQ(activeDoc(), untitled);
        QString report;
        guitest::answerFileNames(theApp, [&](bool save, const QString&) {
            EXPECT_TRUE(save);
            answerMessageBox(QMessageBox::Ok, &report);
            return c.given;
        });
        if (c.byClosing) {
            answerMessageBox(QMessageBox::Save);
            untitledWindow->close();
        } else {
            ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
        }
        settle();
        cancelModalAnswer();
        const QString named = QFileInfo(c.given).absoluteFilePath();
        EXPECT_TRUE(report.contains(QString("The file \"%1\" is open in another window").arg(named)))
            << report.toStdString();
        EXPECT_TRUE(readAll(file) == before) << "the file on disk changed";
        EXPECT_EQ(children().size(), 2u);
        EXPECT_TRUE(untitled->IsModified());
        EXPECT_TRUE(untitled->GetPathName().isEmpty());
        EXPECT_FALSE(open->IsModified());
    }

    open->ChangeSphere(0, [](SphereValues& v) { v.radius = 5.0; });
    open->SetModifiedFlag(true);
    frame()->mdiArea()->setActiveSubWindow(frame()->childrenOf(open).front());
    guitest::answerFileNames(theApp, [&](bool, const QString&) { return file; });
    ASSERT_TRUE(frame()->routeCommand(ID_FILE_SAVE_AS));
    settle();
    EXPECT_FALSE(open->IsModified());
    EXPECT_TRUE(readAll(file) != before) << "the document's own file took its Save As";
    guitest::answerFileNames(theApp, nullptr);
    untitled->SetModifiedFlag(false);
}

// A document that has a file is saved into it from the close prompt, with no
// file dialog.
TEST_F(Files, ClosingAModifiedFileSavesItWhereItCameFrom) {
    start();
    const QString file = writeScene(path("from-file.vlt"));
    CVeltraneDoc* doc = static_cast<CVeltraneDoc*>(theApp.OpenDocumentFile(file));
    ASSERT_NE(doc, nullptr);
    settle();
    doc->ChangeSphere(0, [](SphereValues& v) { v.radius = 42.0; });
    doc->SetModifiedFlag(true);
    int dialogs = 0;
    guitest::answerFileNames(theApp, [&](bool, const QString&) {
        ++dialogs;
        return QString();
    });
    answerMessageBox(QMessageBox::Save);
    theApp.closeDocument(doc);
    settle();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(children().size(), 1u);  // the window the test started with
    CVeltraneDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(file)) << reread.LastError().toStdString();
    EXPECT_EQ(reread.m_sphereList.GetHead()->m_radius, 42.0);
    reread.DeleteContents();
}

// A document window closed by its close box: another window of a modified
// document closes without asking; the last one asks, keeps everything on
// Cancel, and on Discard closes and takes its document along.
TEST_F(Files, ClosingAWindowOfAModifiedDocumentAsksOnlyForTheLast) {
    start();
    ASSERT_TRUE(frame()->routeCommand(ID_WINDOW_NEW));
    settle();
    ASSERT_EQ(children().size(), 2u);
    fw::Document* doc = frame()->activeDocument();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(true);
    const std::vector<fw::Document*>& documents = theApp.docTemplates().front()->documents();

    QString asked;
    answerMessageBox(QMessageBox::Cancel, &asked);
    children().back()->close();
    settle();
    cancelModalAnswer();
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    ASSERT_EQ(children().size(), 1u);

    answerMessageBox(QMessageBox::Cancel, &asked);
    children().front()->close();
    settle();
    EXPECT_EQ(asked.toStdString(), "Save changes to " + doc->GetTitle().toStdString() + "?");
    ASSERT_EQ(children().size(), 1u) << "Cancel keeps the window";
    EXPECT_EQ(documents.size(), 1u);
    EXPECT_TRUE(doc->IsModified());

    answerMessageBox(QMessageBox::Discard);
    children().front()->close();
    settle();
    EXPECT_TRUE(children().empty());
    EXPECT_TRUE(documents.empty()) << "the last window takes its document along";
}

// Closing the main window asks about each modified document; Cancel keeps
// the program and every document as they were.
TEST_F(Files, CancelledWhenClosingTheMainWindowKeepsEverything) {
    start();
    fw::Document* doc = docOf(children().front());
    doc->SetModifiedFlag(true);
    QString asked;
    answerMessageBox(QMessageBox::Cancel, &asked);
    frame()->close();
    settle();
    EXPECT_TRUE(asked.startsWith("Save changes to")) << asked.toStdString();
    EXPECT_TRUE(frame()->isVisible());
    ASSERT_EQ(children().size(), 1u);
    EXPECT_EQ(docOf(children().front()), doc);
    EXPECT_TRUE(doc->IsModified());

    // Discard: asked once, the windows close without asking again.
    asked.clear();
    answerMessageBox(QMessageBox::Discard, &asked);
    frame()->close();
    settle();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_FALSE(frame()->isVisible());
    EXPECT_TRUE(children().empty());
}

// The real program, as a user starts it with a damaged file.
TEST(ProgramFiles, ABadFileOnTheCommandLineEndsTheProgramNonZero) {
    const QString bad = testsupport::writeTempFile("bad.vlt", QByteArray(40, '\x01'));
    QProcess program;
    program.start(VELTRANE_BINARY, {bad});
    ASSERT_TRUE(program.waitForStarted());
    // Dismiss the report as soon as it shows.
    ASSERT_TRUE(guitest::waitUntil([&] {
        if (program.state() == QProcess::NotRunning) return true;
        for (const QString& id : visibleWindowsOf(program).mid(0, 1)) {
            QProcess key;
            key.start("xdotool", {"key", "--window", id, "Return"});
            key.waitForFinished(guitest::kPatienceMs);
            releaseReturnKey();
        }
        return false;
    })) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardError().contains("bad.vlt"));
}

}  // namespace
