#include "watchdog.h"

#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZER_STACKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_SANITIZER_STACKS 1
#endif
#ifdef SOAK_SANITIZER_STACKS
#include <sanitizer/common_interface_defs.h>
#endif

namespace soak {

namespace {

constexpr int kBeatMs = 20;
constexpr auto kLook = std::chrono::milliseconds(100);
// How long the stuck thread is given to print its own stack.
constexpr auto kStackPatience = std::chrono::seconds(10);
std::atomic<bool> stackPrinted = false;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long the calling thread has stood ready to run while the system ran
// other work (the second figure of its schedstat, in nanoseconds); 0 where
// the system does not say.
std::int64_t readyMs() {
    std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (!f) return 0;
    unsigned long long running = 0, ready = 0;
    const int read = std::fscanf(f, "%llu %llu", &running, &ready);
    std::fclose(f);
    return read == 2 ? static_cast<std::int64_t>(ready / 1000000) : 0;
}

// Runs on the stuck thread, interrupted wherever it is stuck.
void printOwnStack(int) {
#ifdef SOAK_SANITIZER_STACKS
    __sanitizer_print_stack_trace();
#else
    void* frames[128];
    const int n = backtrace(frames, 128);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
#endif
    stackPrinted = true;
}

}  // namespace

Watchdog::Watchdog(std::chrono::milliseconds patience)
    : patience_(patience), watched_(pthread_self()), beat_(new QTimer(this)), lastBeatMs_(nowMs()) {
    // The first backtrace loads its unwinder, which a signal handler must not.
    void* warm[1];
    backtrace(warm, 1);
    std::signal(SIGUSR2, printOwnStack);
    connect(beat_, &QTimer::timeout, this, &Watchdog::beat);
    beat_->start(kBeatMs);
    thread_ = std::thread([this] { watch(); });
}

Watchdog::~Watchdog() {
    stop_ = true;
    thread_.join();
    std::signal(SIGUSR2, SIG_DFL);
}

void Watchdog::beat() {
    const std::int64_t now = nowMs();
    lastBeatMs_ = now;
    if (ownWork_) return;
    const std::int64_t ready = readyMs();
    if (lastLoopMs_ >= 0) {
        const std::int64_t wall = now - lastLoopMs_;
        const std::int64_t own = wall - (ready - lastReadyMs_);
        if (own > longest_.ms) {
            std::lock_guard lock(activityLock_);
            longest_ = {own, wall, activity_};
        }
    }
    lastLoopMs_ = now;
    lastReadyMs_ = ready;
}

Watchdog::Pause Watchdog::takeLongestPause() {
    beat();
    return std::exchange(longest_, Pause{});
}

void Watchdog::setActivity(const std::string& text) {
    std::lock_guard lock(activityLock_);
    activity_ = text;
    lastBeatMs_ = nowMs();   // a new step starts the count again
}

void Watchdog::watch() {
    while (!stop_) {
        std::this_thread::sleep_for(kLook);
        const std::int64_t silent = nowMs() - lastBeatMs_;
        if (silent < patience_.count()) continue;
        {
            std::lock_guard lock(activityLock_);
            std::fprintf(stderr, "\nsoak: the program has not answered for %lld ms, during: %s\n"
                                 "soak: the stack of the user-interface thread:\n",
                         static_cast<long long>(silent), activity_.c_str());
        }
        std::fflush(stderr);
        pthread_kill(watched_, SIGUSR2);
        const auto until = std::chrono::steady_clock::now() + kStackPatience;
        while (!stackPrinted && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kLook);
        std::fprintf(stderr, "soak: FAILED: the program hangs\n");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

}  // namespace soak
