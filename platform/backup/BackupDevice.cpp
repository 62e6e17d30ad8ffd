/*
 * Guards each access for the derived devices: the range, the pointer and the open state are
 * checked first, then the device's own readBytes(), writeBytes() or flush() does the work. A
 * failed write or flush sets the failure state behind isReady(), and only a later sync() clears
 * it; a failed read leaves it alone.
 */
#include "platform/backup/BackupDevice.h"

#include "platform/backup/BackupLog.h"

#include <errno.h>
#include <string.h>

namespace platform {

namespace {

// Subtracting from the memory size, not adding offset and size, keeps a huge size from wrapping
// round. Offset 32760 with size 8 fits; size 9 does not.
bool inRange(size_t offset, size_t size) { return offset <= kBackupMemorySize && size <= kBackupMemorySize - offset; }

}  // namespace

BackupDevice::BackupDevice(std::string firmwareVersion, uint32_t dipSwitches, uint32_t watchdogTimeoutMs,
                           BackupWatchdog::Expiry expiry, bool watchdogMonitor)
    : mFirmwareVersion(std::move(firmwareVersion)), mDipSwitches(dipSwitches),
      mWatchdog(watchdogTimeoutMs, expiry, watchdogMonitor) {}

BackupDevice::~BackupDevice() = default;

bool BackupDevice::isReady() const {
    return mOpen.load(std::memory_order_acquire) && !mFailed.load(std::memory_order_acquire);
}

bool BackupDevice::read(size_t offset, void* out, size_t size) {
    if (!inRange(offset, size) || (size && !out)) return false;
    if (!mOpen.load(std::memory_order_acquire)) {
        memset(out, 0, size);
        return false;
    }
    return readBytes(offset, out, size);
}

bool BackupDevice::write(size_t offset, const void* data, size_t size) {
    if (!inRange(offset, size) || (size && !data) || !mOpen.load(std::memory_order_acquire)) return false;
    if (writeBytes(offset, data, size)) return true;
    mFailedSinceSync.store(true, std::memory_order_release);
    setFailed("write", errno);
    return false;
}

bool BackupDevice::sync() {
    if (!mOpen.load(std::memory_order_acquire)) return false;
    // Taken before the flush, so a write that fails while the flush runs counts against the next
    // sync.
    const bool failedWrite = mFailedSinceSync.exchange(false, std::memory_order_acq_rel);
    if (!flush()) {
        setFailed("flush", errno);
        return false;
    }
    if (failedWrite) return false;
    // Every write since the last sync went in, and all of it is durable:
    // the store works again.
    if (mFailed.exchange(false, std::memory_order_acq_rel))
        backupLog("the store takes writes again: what is saved from now on is kept");
    return true;
}

void BackupDevice::setFailed(const char* what, int error) {
    // The exchange returns the old state, so of several threads failing together one logs.
    if (!mFailed.exchange(true, std::memory_order_acq_rel))
        backupLog("%s of the store failed (%s): what is saved from now on may be lost", what, strerror(error));
}

}  // namespace platform
