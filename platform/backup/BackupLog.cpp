/*
 * Formats each message into a stack buffer, cutting long ones, and passes it to the installed sink
 * or standard error.
 */
#include "platform/backup/BackupLog.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<BackupLogSink> gSink{nullptr};

}  // namespace

void setBackupLogSink(BackupLogSink sink) { gSink.store(sink, std::memory_order_release); }

void backupLog(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Loaded once: a sink removed meanwhile cannot turn the call null.
    if (BackupLogSink sink = gSink.load(std::memory_order_acquire))
        sink(text);
    else
        fprintf(stderr, "backup: %s\n", text);
}

}  // namespace platform
