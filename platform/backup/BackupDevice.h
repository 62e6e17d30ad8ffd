#pragma once
// The battery-backed memory board of the center PC: 32 KB that keep their
// bytes across a power cut, the board's version text and DIP switches, and
// its watchdog.
//
// Contract for every device:
//  - read() and write() address bytes 0 to 32,767; a range that leaves the
//    memory is refused whole (false, nothing moved).
//  - write() puts the bytes in place at once: a process that dies afterwards
//    does not lose them. sync() makes everything written so far durable
//    across a power cut; a bank that has been written and synced is safe.
//  - isReady() is false for a device that could not be opened (a missing
//    or unusable store, one held by another process), and from a failed
//    write or sync on until a sync succeeds with every write since the
//    last sync gone in (the store takes writes again: a disk that had no
//    room, a limit lifted). The failure and the recovery are logged once
//    each. Reads and writes are still attempted on a failed device.
//
// Two devices: BackupStore (a file, BackupStore.h) and FakeBackupDevice
// (memory with a power-cut model, for tests).

#include "platform/backup/BackupWatchdog.h"

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

namespace platform {

constexpr size_t kBackupMemorySize = 32768;

class BackupDevice {
public:
    virtual ~BackupDevice();
    BackupDevice(const BackupDevice&) = delete;
    BackupDevice& operator=(const BackupDevice&) = delete;

    bool isReady() const;
    const char* firmwareVersion() const { return mFirmwareVersion.c_str(); }
    uint32_t dipSwitches() const { return mDipSwitches; }
    BackupWatchdog& watchdog() { return mWatchdog; }

    // Bytes outside a readable store come back as zero.
    bool read(size_t offset, void* out, size_t size);
    bool write(size_t offset, const void* data, size_t size);
    bool sync();

protected:
    BackupDevice(std::string firmwareVersion, uint32_t dipSwitches, uint32_t watchdogTimeoutMs,
                 BackupWatchdog::Expiry expiry, bool watchdogMonitor);

    // The device's own means; ranges are checked before they are called.
    virtual bool readBytes(size_t offset, void* out, size_t size) = 0;
    virtual bool writeBytes(size_t offset, const void* data, size_t size) = 0;
    virtual bool flush() = 0;

    // Called by the derived constructor once the store is usable.
    void setOpen() { mOpen.store(true, std::memory_order_release); }
    // Marks the device as failed; the first failure (of each run of
    // failures) is logged with the error number's text. The device's means
    // leave errno set when they fail.
    void setFailed(const char* what, int error);

private:
    const std::string mFirmwareVersion;
    const uint32_t mDipSwitches;
    BackupWatchdog mWatchdog;
    std::atomic<bool> mOpen{false};
    std::atomic<bool> mFailed{false};
    // A write failed since the last sync: that sync cannot end a failure.
    std::atomic<bool> mFailedSinceSync{false};
};

// The device that platform.ini names (a BackupStore; BackupStore.h). Never
// null unless memory runs out; a store that cannot be opened gives a device
// that is not ready.
std::unique_ptr<BackupDevice> openBackupDevice();

}  // namespace platform
