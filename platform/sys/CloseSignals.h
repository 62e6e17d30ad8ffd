#pragma once
// SIGINT and SIGTERM as a request to close, taken on a thread of their own
// so that the handler may do anything a thread may do.
//
// blockCloseSignals() must run before any other thread is created: every
// thread inherits the mask, so the signals stay pending until the watcher
// takes them. The watcher calls its function once per signal, with the
// process number of its sender (0 when the kernel raised it, as for a
// terminal's Ctrl-C); a signal that came before the watcher started is taken
// as soon as it starts.

#include <atomic>
#include <thread>

namespace platform {

void blockCloseSignals();

class CloseSignalWatcher {
public:
    using Callback = void (*)(int signal, int sender, void* user);

    CloseSignalWatcher() = default;
    ~CloseSignalWatcher();
    CloseSignalWatcher(const CloseSignalWatcher&) = delete;
    CloseSignalWatcher& operator=(const CloseSignalWatcher&) = delete;

    // Starts the watcher thread; false when it runs already or cannot start.
    bool start(Callback callback, void* user);
    // Ends the watcher thread (the destructor does too).
    void stop();

private:
    void run();

    Callback mpCallback = nullptr;
    void* mpUser = nullptr;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace platform
