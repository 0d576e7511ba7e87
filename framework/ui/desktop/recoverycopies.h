#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>

#include "core/notice.h"
#include "core/recoverystore.h"

class QSettings;

namespace fw {

class Document;
class RecoveryHost;

/// Keeps recovery copies of the modified documents while the program runs,
/// and offers at start-up the copies that a run which died left behind. A
/// quiet timer writes, at most once per interval, the copy of each document
/// changed since its last copy, but never while a modal dialog is open or a
/// mouse button is held in a view; a failed copy is said once in the status
/// bar and changes nothing else.
class RecoveryCopies : public QObject {
    Q_OBJECT
public:
    /// The interval comes from the setting Recovery/IntervalSeconds (0 turns
    /// the copies off); `root` is the folder of the copies, which are files
    /// of the application's first document type.
    RecoveryCopies(RecoveryHost& app, const QString& root);
    /// A clean end: this run's copies go.
    ~RecoveryCopies() override;

    /// The interval in seconds that `settings` asks for (a value that is not a
    /// whole number of at least 0 means the default).
    static int intervalSetting(const QSettings& settings);

    /// Offers the copies left by runs that died in one question (recover all,
    /// discard all, or later) and opens those recovered; damaged copies are
    /// reported and set aside first. Returns the number of documents opened.
    int offerLeftOvers();
    /// Writes the copy of each document changed since its last copy.
    void copyChanged();
    /// What the timer runs: the copies now when nothing stands in the way,
    /// else a look again shortly; then the next look in an interval.
    void tick();
    /// Milliseconds to the timer's next look; -1 while copies are off.
    int msUntilNextLook() const { return timer_.isActive() ? timer_.remainingTime() : -1; }
    /// The document was saved or is closing: its copy goes.
    void forget(Document* doc);
    /// The program ends: documents still modified keep fresh copies for the
    /// next start, and the copies of the others go.
    void finish();

    /// False while a modal dialog is open or a mouse button is held in a view:
    /// a copy then waits, so that it never stalls a drag or a dialog.
    bool canCopyNow() const;

    RecoveryStore& store() { return store_; }
    /// The documents whose copies are looked after: the modified ones with a
    /// copy, never one saved or closed since.
    std::size_t trackedDocuments() const { return tracked_.size(); }
    int intervalSeconds() const { return intervalSeconds_; }

private:
    struct Tracked {
        int key = 0;
        std::uint64_t copiedChange = 0;
        bool failureShown = false;
        /// The document's state notice: saved (no longer modified), its copy goes.
        Notice::Subscription stateChanged;
    };
    enum class Choice { Recover, Discard, Later };

    Choice ask(const std::vector<RecoveryCopy>& copies) const;
    bool openRecovered(const RecoveryCopy& copy, Document* doc);
    void dropDocument(Document* doc);
    Tracked& track(Document* doc, std::uint64_t copiedChange);
    void showStatus(const QString& text);

    RecoveryHost& app_;
    RecoveryStore store_;
    int intervalSeconds_ = 0;
    QTimer timer_;
    std::map<const Document*, Tracked> tracked_;
    int nextKey_ = 1;
    bool finished_ = false;
};

}  // namespace fw
