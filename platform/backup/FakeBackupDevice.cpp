/*
 * Simulates backup memory that loses unflushed sectors when the power goes. A write changes the
 * current image and appends whole sectors to a journal; a flush copies the current image over the
 * durable one and empties the journal. afterPowerCut() builds its result from the durable image
 * and the journal. The device passes its calls on to the medium, running the test's hook and then
 * the failure check before a write or flush.
 */
#include "platform/backup/FakeBackupDevice.h"

#include <errno.h>
#include <string.h>

#include <chrono>

namespace platform {

BackupMedium::BackupMedium() : mDurable(kBackupMemorySize, 0), mCurrent(kBackupMemorySize, 0) {}

BackupMedium::BackupMedium(const std::vector<uint8_t>& image) : BackupMedium() {
    // A shorter image leaves the rest zero; a longer one is cut off.
    memcpy(mDurable.data(), image.data(), image.size() < kBackupMemorySize ? image.size() : kBackupMemorySize);
    mCurrent = mDurable;
}

std::vector<uint8_t> BackupMedium::current() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCurrent;
}

std::vector<uint8_t> BackupMedium::durable() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDurable;
}

void BackupMedium::read(size_t offset, void* out, size_t size) const {
    std::lock_guard<std::mutex> lock(mMutex);
    memcpy(out, mCurrent.data() + offset, size);
}

void BackupMedium::write(size_t offset, const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWriteOffsets.push_back(offset);
    memcpy(mCurrent.data() + offset, data, size);
    // An empty write has its offset recorded but journals nothing; at offset 0 the last-sector sum
    // below would wrap.
    if (size == 0) return;
    // 600 bytes at offset 500 end at byte 1099, so sectors 0, 1 and 2 are journaled. Each entry is
    // the full sector after the write, and a sector written twice gets two entries.
    for (size_t s = offset / kSectorSize; s <= (offset + size - 1) / kSectorSize; ++s) {
        const uint8_t* sector = mCurrent.data() + s * kSectorSize;
        mJournal.push_back({s, std::vector<uint8_t>(sector, sector + kSectorSize)});
    }
}

void BackupMedium::flush() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDurable = mCurrent;
        mJournal.clear();
        ++mFlushCount;
    }
    mFlushed.notify_all();
}

size_t BackupMedium::pendingSectors() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mJournal.size();
}

std::vector<uint8_t> BackupMedium::afterPowerCut(size_t keep, bool garbleLast, uint32_t seed) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint8_t> image = mDurable;
    if (keep > mJournal.size()) keep = mJournal.size();
    // Applied oldest first, so a later entry for the same sector wins.
    for (size_t i = 0; i < keep; ++i)
        memcpy(image.data() + mJournal[i].sector * kSectorSize, mJournal[i].bytes.data(), kSectorSize);
    if (garbleLast && keep > 0) {
        const SectorWrite& last = mJournal[keep - 1];
        uint8_t* sector = image.data() + last.sector * kSectorSize;
        // The sector was torn at a seeded byte: noise from there on.
        uint32_t x = seed * 2654435761u + 0x9E3779B9u;
        // A xorshift generator: the same seed gives the same tear and noise, so a failing case can
        // be repeated.
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        const size_t tear = next() % kSectorSize;
        for (size_t b = tear; b < kSectorSize; ++b) sector[b] = static_cast<uint8_t>(next());
        // The noise may happen to equal the written bytes, most easily when only the last byte is
        // torn. The XOR with a nonzero value then forces a difference.
        if (memcmp(sector, last.bytes.data(), kSectorSize) == 0) sector[kSectorSize - 1] ^= 0x5A;
    }
    return image;
}

uint64_t BackupMedium::flushCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFlushCount;
}

bool BackupMedium::waitForFlushes(uint64_t count, uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(mMutex);
    // The wait releases mMutex, which flush() needs to raise the count. A count already reached
    // returns at once.
    return mFlushed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mFlushCount >= count; });
}

std::vector<size_t> BackupMedium::writeOffsets() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mWriteOffsets;
}

FakeBackupDevice::FakeBackupDevice(std::shared_ptr<BackupMedium> medium, bool present, std::string firmwareVersion,
                                   uint32_t dipSwitches, uint32_t watchdogTimeoutMs)
    : BackupDevice(std::move(firmwareVersion), dipSwitches, watchdogTimeoutMs, BackupWatchdog::Expiry::Log, false),
      mMedium(std::move(medium)) {
    if (present && mMedium) setOpen();
}

void FakeBackupDevice::setWriteHook(WriteHook hook) {
    std::lock_guard<std::mutex> lock(mHookMutex);
    mWriteHook = std::move(hook);
}

void FakeBackupDevice::setFlushHook(FlushHook hook) {
    std::lock_guard<std::mutex> lock(mHookMutex);
    mFlushHook = std::move(hook);
}

bool FakeBackupDevice::readBytes(size_t offset, void* out, size_t size) {
    mMedium->read(offset, out, size);
    return true;
}

bool FakeBackupDevice::writeBytes(size_t offset, const void* data, size_t size) {
    WriteHook hook;
    {
        std::lock_guard<std::mutex> lock(mHookMutex);
        // Copied under the lock but called outside it, so a hook that blocks does not stop a test
        // from setting another.
        hook = mWriteHook;
    }
    if (hook) hook(offset, size);
    // Read after the hook, so a test can hold a write, call failWrites(true) and see that same
    // write fail.
    if (mFail.load(std::memory_order_acquire)) {
        errno = EIO;
        return false;
    }
    mMedium->write(offset, data, size);
    return true;
}

bool FakeBackupDevice::flush() {
    FlushHook hook;
    {
        std::lock_guard<std::mutex> lock(mHookMutex);
        hook = mFlushHook;
    }
    if (hook) hook();
    if (mFail.load(std::memory_order_acquire)) {
        errno = EIO;
        return false;
    }
    mMedium->flush();
    return true;
}

}  // namespace platform
