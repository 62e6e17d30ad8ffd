#include "engine/core/VxErrorHandler.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
void emptyCallback(const char*, uintptr_t) {}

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
    sCallback.load()(message, sUser.load());
    // Other threads (frame, rendering, loaders, workers) are still running:
    // exit() would destroy static objects under them, and a mutex destroyed
    // that way turns this end into a second fatal error and an abort. The
    // streams are flushed and the process ends as it is.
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
