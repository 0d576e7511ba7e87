/*
 * Writes copies of modified documents on a timer and, at start-up, turns copies left by dead runs
 * back into open documents. Both paths meet in the map of tracked documents: an entry ties a
 * document to its key in the store and to the change count last copied, so unchanged documents
 * cost no write. An entry goes, with its copy, once the document is found unmodified. finish()
 * closes the store and decides whether copies survive; the destructor closes it only if finish()
 * never ran.
 */
#include "recoverycopies.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <climits>
#include <cstdio>

#include "recoveryhost.h"
#include "core/commandids.h"
#include "core/document.h"
#include "core/resourcetypes.h"
#include "ui/commands/statusbar.h"
#include "ui/dialogs/messagebox.h"
#include "ui/documents/doctemplate.h"
#include "ui/documents/mdichild.h"
#include "ui/documents/view.h"
#include "ui/windows/mdiframe.h"

namespace fw {

namespace {
const char* const kIntervalKey = "Recovery/IntervalSeconds";
constexpr int kDefaultIntervalSeconds = 30;
// Longer than any interval anyone means; keeps the milliseconds in an int.
constexpr int kLongestIntervalSeconds = INT_MAX / 1000;
// While a dialog is open or a drag goes on, the copy waits this long and looks again.
constexpr int kBusyRetryMs = 1000;
const char* const kNoWindow = "The document window could not be made.";

// An id without a string gives an empty text, never a null pointer to fromUtf8.
QString text(int id) {
    const char* s = findString(id);
    return QString::fromUtf8(s ? s : "");
}

/// The copies are files of the type the first template opens them with.
QString copySuffixOf(const RecoveryHost& app) {
    return app.docTemplates().empty() ? QString() : app.docTemplates().front()->GetDocString(DocTemplate::FilterExt);
}

QString copiedAt(const RecoveryCopy& copy) { return QLocale().toString(copy.copiedAt, QLocale::ShortFormat); }
}  // namespace

// The store's file suffix is read from the first template here, so the templates must be in place
// before this object is made.
RecoveryCopies::RecoveryCopies(RecoveryHost& app, const QString& root)
    : app_(app), store_(root, copySuffixOf(app)), intervalSeconds_(app.settings() ? intervalSetting(*app.settings()) : kDefaultIntervalSeconds) {
    // Single shot, because tick() picks the next delay itself: a full interval after copying, or
    // the short retry while busy. Restarting after the writes also keeps a slow copy from eating
    // into the next interval.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryCopies::tick);
    if (intervalSeconds_ > 0) timer_.start(intervalSeconds_ * 1000);
}

RecoveryCopies::~RecoveryCopies() {
    // After finish() the store may be holding copies for the next start, which a second close must
    // not touch.
    if (!finished_) store_.close();
}

int RecoveryCopies::intervalSetting(const QSettings& settings) {
    bool ok = false;
    const int seconds = settings.value(kIntervalKey, kDefaultIntervalSeconds).toString().trimmed().toInt(&ok);
    // Text such as "abc" or "-5" gives 30, while " 45 " is trimmed to 45 and 0 passes through to
    // turn copies off.
    if (!ok || seconds < 0) return kDefaultIntervalSeconds;
    // 3000000 seconds becomes 2147483, which times 1000 still fits the timer's int.
    return std::min(seconds, kLongestIntervalSeconds);
}

void RecoveryCopies::tick() {
    if (intervalSeconds_ <= 0) return;  // copies are off
    if (!canCopyNow()) {
        timer_.start(kBusyRetryMs);
        return;
    }
    copyChanged();
    timer_.start(intervalSeconds_ * 1000);
}

bool RecoveryCopies::canCopyNow() const {
    if (QApplication::activeModalWidget()) return false;
    if (MdiFrame* frame = app_.mainFrame())
        for (MdiChild* child : frame->children())
            if (child->view() && child->view()->mouseButtonHeld()) return false;
    return true;
}

void RecoveryCopies::copyChanged() {
    // Off means no copy at all, at the end of the event loop too.
    if (intervalSeconds_ <= 0) return;
    for (DocTemplate* t : app_.docTemplates()) {
        for (Document* doc : t->documents()) {
            auto it = tracked_.find(doc);
            // Catches documents that became unmodified without their state notice having removed
            // the entry; for the rest forget() has already run.
            if (!doc->IsModified()) {
                if (it != tracked_.end()) forget(doc);
                continue;
            }
            // A new entry starts at change count 0, meaning nothing copied yet.
            Tracked& tracked = it == tracked_.end() ? track(doc, 0) : it->second;
            // With a copy written at count 7, the document is skipped while the count stays 7 and
            // written again at 8.
            if (tracked.copiedChange == doc->changeCount()) continue;
            QString error;
            if (store_.writeCopy(tracked.key, *doc, doc->GetTitle(), doc->GetPathName(), &error)) {
                tracked.copiedChange = doc->changeCount();
                tracked.failureShown = false;
            } else if (!tracked.failureShown) {
                // Said once; the next success lets a later failure be said again.
                showStatus(text(cmd::RecoveryWriteFailedString).arg(doc->GetTitle(), error));
                // copiedChange stays as it was, so the write is tried again at each later look,
                // only without the message.
                tracked.failureShown = true;
            }
        }
    }
}

void RecoveryCopies::forget(Document* doc) {
    const auto it = tracked_.find(doc);
    if (it == tracked_.end()) return;
    // The key lives in the entry, so the copy is removed before the entry is erased.
    store_.removeCopy(it->second.key);
    tracked_.erase(it);
}

void RecoveryCopies::finish() {
    timer_.stop();
    bool kept = false;
    for (DocTemplate* t : app_.docTemplates())
        for (Document* doc : t->documents()) kept = kept || doc->IsModified();
    // One modified document is enough to keep the store's copies; copyChanged() first refreshes
    // the stale ones and drops those of unmodified documents.
    if (kept) {
        copyChanged();
        store_.closeKeepingCopies();
    } else {
        store_.close();
    }
    finished_ = true;
}

void RecoveryCopies::showStatus(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(app_.appName()), qPrintable(message));
    if (MdiFrame* frame = app_.mainFrame())
        if (auto* bar = frame->findChild<StatusBar*>(QString(), Qt::FindDirectChildrenOnly)) bar->SetMessageText(message);
}

int RecoveryCopies::offerLeftOvers() {
    const std::vector<RecoveryCopy> found = store_.claimLeftOvers();
    DocTemplate* t = app_.docTemplates().empty() ? nullptr : app_.docTemplates().front();
    if (found.empty() || !t) {
        store_.releaseClaimed();
        return 0;
    }
    // Each copy is read before the question, so that only readable ones are offered.
    std::vector<RecoveryCopy> readable;
    // Runs parallel to readable: documents[i] holds the content of readable[i], so both grow
    // together or not at all.
    std::vector<Document*> documents;
    QStringList damaged;
    for (const RecoveryCopy& copy : found) {
        QString problem = copy.recordMissing ? text(cmd::RecoveryNoRecordString) : QString();
        Document* doc = nullptr;
        if (problem.isEmpty()) {
            // The document has no window yet; openRecovered() gives it one, or dropDocument()
            // deletes it.
            doc = t->CreateNewDocument();
            if (!doc) {
                problem = QString::fromUtf8(kNoWindow);
            } else if (!doc->OnOpenDocument(copy.copyPath)) {
                problem = doc->LastError();
                dropDocument(doc);
                doc = nullptr;
            }
        }
        // Any problem, be it a missing record, no document or a failed read, takes the copy out of
        // the question and into the damaged folder.
        if (!problem.isEmpty()) {
            const QString aside = store_.setAside(copy);
            damaged << text(cmd::RecoveryDamagedLineString).arg(copy.title, problem);
            std::fprintf(stderr, "%s: recovery copy %s set aside as %s\n", qPrintable(app_.appName()),
                         qPrintable(copy.copyPath), qPrintable(aside));
            continue;
        }
        readable.push_back(copy);
        documents.push_back(doc);
    }
    if (!damaged.isEmpty()) {
        const QString folder = QDir::toNativeSeparators(store_.root() + QLatin1Char('/') + RecoveryStore::kDamagedFolder);
        app_.reportError(text(cmd::RecoveryDamagedString).arg(folder, damaged.join(QLatin1Char('\n'))));
    }
    if (readable.empty()) {
        store_.releaseClaimed();
        return 0;
    }

    const Choice choice = ask(readable);
    int opened = 0;
    for (std::size_t i = 0; i < readable.size(); ++i) {
        // If recovering fails for one copy, its document is dropped but the copy is not discarded.
        // With three copies and the second failing, the result is 2 and the second copy stays in
        // the store.
        if (choice == Choice::Recover && openRecovered(readable[i], documents[i])) {
            ++opened;
            continue;
        }
        dropDocument(documents[i]);
        if (choice == Choice::Discard) store_.discard(readable[i]);
    }
    // Copies left for later stay claimed by this run until it ends, so that
    // no other start offers them meanwhile.
    if (choice != Choice::Later) store_.releaseClaimed();
    return opened;
}

RecoveryCopies::Choice RecoveryCopies::ask(const std::vector<RecoveryCopy>& copies) const {
    QStringList lines;
    for (const RecoveryCopy& copy : copies) {
        // All values go into one arg() call, so a title containing "%2" is not taken for a
        // placeholder.
        lines << (copy.documentPath.isEmpty()
                      ? text(cmd::RecoveryUntitledLineString).arg(copy.title, copiedAt(copy))
                      : text(cmd::RecoverySavedLineString)
                            .arg(copy.title, QDir::toNativeSeparators(copy.documentPath), copiedAt(copy)));
    }
    // A hidden main window is no use as parent, as at start-up before it is shown; the box then
    // stands alone.
    QWidget* parent = app_.mainFrame() && app_.mainFrame()->isVisible() ? app_.mainFrame() : nullptr;
    QMessageBox box(QMessageBox::Question, app_.appName(),
                    text(cmd::RecoveryQuestionString).arg(app_.appName(), lines.join(QLatin1Char('\n'))),
                    QMessageBox::NoButton, parent);
    QPushButton* recover = box.addButton(text(cmd::RecoverButtonString), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(text(cmd::RecoveryDiscardButtonString), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(text(cmd::RecoveryLaterButtonString), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    // Closing the question decides nothing: the copies wait.
    box.setEscapeButton(later);
    fitCaption(box);
    box.exec();
    if (box.clickedButton() == recover) return Choice::Recover;
    if (box.clickedButton() == discard) return Choice::Discard;
    return Choice::Later;
}

// Expects doc to hold the copy's content already. On false the document still belongs to the
// caller, which must drop it.
bool RecoveryCopies::openRecovered(const RecoveryCopy& copy, Document* doc) {
    DocTemplate* t = app_.docTemplates().front();
    // The title and path as they were: Save writes to the document's own file.
    if (!copy.documentPath.isEmpty()) doc->SetPathName(copy.documentPath);
    else t->noteUntitledTitle(copy.title);
    doc->SetTitle(copy.title);
    MdiChild* frame = t->CreateNewFrame(doc);
    if (!frame) {
        app_.reportError(QString::fromUtf8(kNoWindow));
        return false;
    }
    t->InitialUpdateFrame(frame);
    // Recovered content is not in the document's own file, so it must count as unsaved. This comes
    // before track(), so that the count passed there includes any change the flag makes.
    doc->SetModifiedFlag(true);
    // The copy becomes this run's copy of the document, with nothing to write
    // until the document changes again.
    Tracked& tracked = track(doc, doc->changeCount());
    // When the store cannot take the copy over, count 0 makes the next copyChanged() write a fresh
    // one.
    if (!store_.adopt(copy, tracked.key)) tracked.copiedChange = 0;
    return true;
}

// Keys only count up, so no two documents of a run share a copy. The returned reference stays
// valid while other entries are added, as std::map does not move its elements, but not past
// forget() for this document.
RecoveryCopies::Tracked& RecoveryCopies::track(Document* doc, std::uint64_t copiedChange) {
    Tracked& tracked = tracked_[doc];
    tracked.key = nextKey_++;
    tracked.copiedChange = copiedChange;
    // Saved, or closed with its changes given up: the copy goes at once.
    tracked.stateChanged = doc->stateChanged.listen([this, doc] {
        if (!doc->IsModified()) forget(doc);
    });
    return tracked;
}

void RecoveryCopies::dropDocument(Document* doc) {
    if (!doc) return;
    // Taken off the templates' lists before deletion, since copyChanged() and finish() walk those
    // lists and would meet a dangling pointer.
    for (DocTemplate* t : app_.docTemplates()) t->RemoveDocument(doc);
    doc->DeleteContents();
    delete doc;
}

}  // namespace fw
