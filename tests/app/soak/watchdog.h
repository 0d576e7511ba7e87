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
class Watchdog : public QObject {
public:
    explicit Watchdog(std::chrono::milliseconds patience);
    ~Watchdog() override;

    /// What the soak does now, printed if the program stops answering.
    void setActivity(const std::string& text);

private:
    void watch();

    const std::chrono::milliseconds patience_;
    const pthread_t watched_;
    QTimer* beat_;
    std::atomic<std::int64_t> lastBeatMs_;
    std::atomic<bool> stop_ = false;
    std::mutex activityLock_;
    std::string activity_;
    std::thread thread_;
};

}  // namespace soak
