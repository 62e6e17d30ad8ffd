#pragma once
// The backup memory as a 32 KB file.
//
// Opening: a missing file is created zero-filled beside its final name
// (temporary file, fsync, rename that never replaces an existing file,
// fsync of the folder). An existing file is never truncated or rewritten
// whole: a short one is extended with zeros to 32 KB (its bytes stay), of a
// longer one only the first 32 KB are used and the rest is left alone. The
// disk room of the 32 KB is reserved (posix_fallocate): a store that cannot
// have it (a full disk) gives a device that is not ready, and writes in
// place never need more. The process ignores SIGXFSZ from then on, so that
// a file size limit gives a failed write, not the end of the program.
// The file is locked exclusively (flock); a store that another process
// holds, one that is not a regular file, or one that cannot be opened gives
// a device that is not ready. Each of these is logged once.
//
// Writing: bytes go in place with pwrite and reach the page cache at once
// (a killed process loses nothing written); sync() is fdatasync.
//
// Settings (platform.ini, section [backup]; environment QEL_BACKUP_<KEY>):
//   path                 the store file (default "backup.bin"; backslashes
//                        and other letter cases of existing names work)
//   dipsw                the DIP-switch word, decimal or 0x-hexadecimal (0)
//   version              the board's version text ("1.00")
//   watchdog_timeout_ms  the watchdog's time-out, 1 to 3,600,000 (5000)
//   watchdog_expiry      "log" or "abort" (log)
// A value that cannot be read is logged and its default used.

#include "platform/backup/BackupDevice.h"

#include <string>

namespace platform {

struct BackupSettings {
    std::string path = "backup.bin";
    uint32_t dipSwitches = 0;
    std::string firmwareVersion = "1.00";
    uint32_t watchdogTimeoutMs = 5000;
    BackupWatchdog::Expiry watchdogExpiry = BackupWatchdog::Expiry::Log;

    // The settings from platform.ini with the environment over it.
    static BackupSettings fromPlatformSettings();
};

class BackupStore : public BackupDevice {
public:
    // watchdogMonitor false leaves polling the watchdog to the owner.
    explicit BackupStore(const BackupSettings& settings, bool watchdogMonitor = true);
    ~BackupStore() override;

    const std::string& path() const { return mPath; }

    // Slow writes, for crash tests: every write goes out in pieces of 512
    // bytes with this pause (microseconds) between them. 0: one pwrite.
    void setWriteDelay(uint32_t microseconds) { mWriteDelayUs.store(microseconds, std::memory_order_relaxed); }

protected:
    bool readBytes(size_t offset, void* out, size_t size) override;
    bool writeBytes(size_t offset, const void* data, size_t size) override;
    bool flush() override;

private:
    bool open();

    std::string mPath;
    int mFd = -1;
    std::atomic<uint32_t> mWriteDelayUs{0};
};

}  // namespace platform
