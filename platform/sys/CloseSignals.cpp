#include "platform/sys/CloseSignals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace platform {

namespace {

sigset_t closeSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void blockCloseSignals() {
    // A program started in the background of a script has SIGINT ignored,
    // and an ignored signal is never queued for the watcher.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    const sigset_t set = closeSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

CloseSignalWatcher::~CloseSignalWatcher() { stop(); }

bool CloseSignalWatcher::start(Callback callback, void* user) {
    if (mThread.joinable() || !callback) return false;
    mpCallback = callback;
    mpUser = user;
    mStop.store(false, std::memory_order_release);
    mThread = std::thread([this] { run(); });
    return true;
}

void CloseSignalWatcher::stop() {
    if (!mThread.joinable()) return;
    mStop.store(true, std::memory_order_release);
    mThread.join();
}

void CloseSignalWatcher::run() {
    const sigset_t set = closeSignals();
    // Woken every 100 ms to see whether it is to end; a signal ends the
    // wait at once.
    const timespec step{0, 100 * 1000 * 1000};
    while (!mStop.load(std::memory_order_acquire)) {
        siginfo_t info{};
        const int sig = sigtimedwait(&set, &info, &step);
        if (sig <= 0) continue;
        const bool sent = info.si_code == SI_USER || info.si_code == SI_QUEUE;
        mpCallback(sig, sent ? static_cast<int>(info.si_pid) : 0, mpUser);
    }
}

}  // namespace platform
