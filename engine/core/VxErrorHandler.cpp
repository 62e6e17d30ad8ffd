#include "engine/core/VxErrorHandler.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
void emptyCallback(const char*, uintptr_t) {}

// The first fatal error ends the process; one raised meanwhile on another
// thread waits for that end, so the first message (and its box) is the one
// shown.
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
    if (!tEnding) {
        if (sEnding.exchange(true)) {
            // Another thread is ending the process: this one waits for it.
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        tEnding = true;
        sCallback.load()(message, sUser.load());
    }
    // The program's other threads (frame, rendering, loaders, job workers)
    // are still running. exit() would run the static destructors under them
    // (the heaps, the objects they wait on), and a thread that then touches
    // freed memory or a destroyed mutex crashes the end into an abort. The
    // streams are flushed and the process ends at once, with code 1.
    std::fflush(nullptr);
    std::_Exit(1);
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
