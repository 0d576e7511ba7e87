#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

class QTimer;

namespace soak {

/// Watches the user-interface thread from a thread of its own. A timer on
/// the user-interface thread beats whenever its event loop turns (nested
/// loops of modal windows included); when no beat came for `patience`, the
/// program is stuck in a handler: the watchdog prints what the soak was
/// doing and the stack of the stuck thread, and ends the process with
/// status 1, since nothing on that thread can report any more.
///
/// The beats also measure how long the event loop went without turning: the
/// longest pause between two beats, and the activity it fell in, is kept
/// until it is taken. A pause counts the time the thread ran or waited for
/// anything but a processor: the time it stood ready while the system ran
/// other work (a loaded machine) is the system's, not the program's. Work
/// of the soak's own that holds up the loop (a child process awaited, files
/// read back) is left out.
class Watchdog : public QObject {
public:
    explicit Watchdog(std::chrono::milliseconds patience);
    ~Watchdog() override;

    /// What the soak does now, printed if the program stops answering.
    void setActivity(const std::string& text);

    struct Pause {
        std::int64_t ms = 0;       // the program's own part
        std::int64_t wallMs = 0;   // with the time it waited for a processor
        std::string during;
        bool operator<(const Pause& other) const { return ms < other.ms; }
    };
    /// The longest pause of the event loop since the last call.
    Pause takeLongestPause();

    /// Marks the soak's own work for as long as it lives.
    class OwnWork {
    public:
        explicit OwnWork(Watchdog& w) : w_(w) { w_.ownWork_ = true; }
        ~OwnWork() {
            w_.ownWork_ = false;
            w_.lastLoopMs_ = -1;
        }

    private:
        Watchdog& w_;
    };

private:
    void watch();
    void beat();

    const std::chrono::milliseconds patience_;
    const pthread_t watched_;
    QTimer* beat_;
    std::atomic<std::int64_t> lastBeatMs_;
    std::atomic<bool> stop_ = false;
    std::mutex activityLock_;
    std::string activity_;
    // The user-interface thread's own: the loop's last turn (-1: none to
    // count from), the longest pause.
    bool ownWork_ = false;
    std::int64_t lastLoopMs_ = -1;
    std::int64_t lastReadyMs_ = 0;   // the thread's time ready to run, at that turn
    Pause longest_;
    std::thread thread_;
};

}  // namespace soak
