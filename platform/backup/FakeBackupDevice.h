#pragma once
// A backup device in memory for tests, with a model of what a power cut
// leaves behind.
//
// BackupMedium holds the bytes that have been made durable and a journal of
// the 512-byte sectors written since the last flush, in the order they were
// written. A running system reads the durable bytes with the journal
// applied. A power cut keeps a prefix of the journal, sector by sector,
// optionally garbling the last sector kept (a sector torn while it was
// written), and drops the rest.
//
// FakeBackupDevice runs over a shared medium, so a test can destroy the
// system, cut the power and start a new device on what is left. Tests can
// hold the device's writes and flushes (hooks, called before the medium is
// touched), make it absent, or make its writes fail. Its watchdog has no
// monitor thread: the test polls it.

#include "platform/backup/BackupDevice.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class BackupMedium {
public:
    static constexpr size_t kSectorSize = 512;
    static constexpr size_t kSectorCount = kBackupMemorySize / kSectorSize;

    // Zero-filled, or a copy of a 32 KB image (all durable).
    BackupMedium();
    explicit BackupMedium(const std::vector<uint8_t>& image);

    // What a running system sees: the durable bytes with the journal applied.
    std::vector<uint8_t> current() const;
    std::vector<uint8_t> durable() const;
    void read(size_t offset, void* out, size_t size) const;
    // Journals the sectors the range touches (ranges are the caller's to check).
    void write(size_t offset, const void* data, size_t size);
    // Makes the journal durable.
    void flush();

    // Sector writes in the journal.
    size_t pendingSectors() const;
    // The durable bytes after a power cut now: the first `keep` sector writes
    // of the journal applied; with `garbleLast`, the last of them holds
    // seeded noise that differs from what was written. The medium itself is
    // left as it is.
    std::vector<uint8_t> afterPowerCut(size_t keep, bool garbleLast, uint32_t seed) const;

    // Flushes so far, and a bounded wait until there have been `count`.
    uint64_t flushCount() const;
    bool waitForFlushes(uint64_t count, uint32_t timeoutMs) const;
    // Offsets of the writes so far, in order.
    std::vector<size_t> writeOffsets() const;

private:
    struct SectorWrite {
        size_t sector;
        std::vector<uint8_t> bytes;
    };

    mutable std::mutex mMutex;
    mutable std::condition_variable mFlushed;
    std::vector<uint8_t> mDurable;
    std::vector<uint8_t> mCurrent;
    std::vector<SectorWrite> mJournal;
    std::vector<size_t> mWriteOffsets;
    uint64_t mFlushCount = 0;
};

class FakeBackupDevice : public BackupDevice {
public:
    // Called with the range before a write reaches the medium, and before a
    // flush; a test may block in them.
    using WriteHook = std::function<void(size_t offset, size_t size)>;
    using FlushHook = std::function<void()>;

    // present false: a device that is not ready (no board).
    FakeBackupDevice(std::shared_ptr<BackupMedium> medium, bool present = true,
                     std::string firmwareVersion = "fake 1.00", uint32_t dipSwitches = 0,
                     uint32_t watchdogTimeoutMs = 1000);

    BackupMedium& medium() { return *mMedium; }
    void setWriteHook(WriteHook hook);
    void setFlushHook(FlushHook hook);
    // From now on writes and flushes fail with EIO (the medium is not touched).
    void failWrites(bool fail) { mFail.store(fail, std::memory_order_release); }

protected:
    bool readBytes(size_t offset, void* out, size_t size) override;
    bool writeBytes(size_t offset, const void* data, size_t size) override;
    bool flush() override;

private:
    std::shared_ptr<BackupMedium> mMedium;
    std::mutex mHookMutex;
    WriteHook mWriteHook;
    FlushHook mFlushHook;
    std::atomic<bool> mFail{false};
};

}  // namespace platform
