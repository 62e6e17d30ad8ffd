#pragma once
// Fatal failures: the message goes to standard error and the installed
// callback, then the streams are flushed and the process ends with exit code
// 1 at once (no exit handlers or static destructors run under the threads
// still at work). Callable from any thread; the first caller ends the process.

#include "engine/base/VxTypes.h"

class VxErrorHandler {
public:
    using Callback = void (*)(const char* message, uintptr_t user);

    static constexpr size_t kMessageBufferSize = 1024;
    static constexpr size_t kMaxMessageLength = 1022;

    [[noreturn]] static void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // A null callback installs the empty one and user value 0.
    static void setCallback(Callback callback, uintptr_t user);
};
