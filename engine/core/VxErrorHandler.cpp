#include "engine/core/VxErrorHandler.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
void emptyCallback(const char*, uintptr_t) {}

// The first fatal error ends the process; the ones after it must not start
// a second exit() beside it (exit handlers and static destructors running on
// two threads abort the process instead of ending it with code 1).
std::atomic<bool> sEnding{false};
thread_local bool tEnding = false;

std::atomic<VxErrorHandler::Callback> sCallback{&emptyCallback};
std::atomic<uintptr_t> sUser{0};
}  // namespace

void VxErrorHandler::fatal(const char* format, ...) {
    char message[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (n < 0) message[0] = '\0';
    message[kMaxMessageLength] = '\0';
    std::fprintf(stderr, "%s\n", message);
    if (tEnding) {
        // Raised by an exit handler or a static destructor of this very end:
        // the process ends here, with the same code.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (sEnding.exchange(true)) {
        // Another thread is ending the process, and may be destroying what
        // this thread was using (a mutex of a static object, say): this
        // thread waits for the end.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    tEnding = true;
    sCallback.load()(message, sUser.load());
    std::exit(1);
}

void VxErrorHandler::setCallback(Callback callback, uintptr_t user) {
    if (!callback) {
        sCallback.store(&emptyCallback);
        sUser.store(0);
    } else {
        sCallback.store(callback);
        sUser.store(user);
    }
}
