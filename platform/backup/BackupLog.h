#pragma once
// Messages of the backup store and its watchdog: a store that cannot be
// opened or written, a damaged bank, a watchdog that was not cleared in
// time. They go to standard error unless a sink is installed.

namespace platform {

// Receives one message (no trailing line break). Any thread may call it.
using BackupLogSink = void (*)(const char* message);

// Installs the sink; null restores standard error.
void setBackupLogSink(BackupLogSink sink);

// Formats one message (at most 511 characters) and hands it to the sink.
void backupLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
