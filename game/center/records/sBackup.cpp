#include "game/center/records/sBackup.h"

#include <cstring>
#include <ctime>

#include "engine/base/VxBytes.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxPropertyList.h"
#include "platform/backup/BackupDevice.h"
#include "platform/backup/BackupLog.h"

VX_DTI_DEFINE(sBackup, cSystem, VxDTI::ATTR_ABSTRACT);

std::atomic<sBackup*> sBackup::sInstance{nullptr};

namespace {

s64 wallClock() { return static_cast<s64>(std::time(nullptr)); }

// A negative stamp is no time a seal writes; stamp 0 with counter 0 is what a
// bank cut off after its version word holds.
bool isUnsealed(s64 stamp, u8 counter) { return stamp < 0 || (stamp == 0 && counter == 0); }

}  // namespace

sBackup::sBackup() : mpCurrentBank(mImage) {
    std::memset(mImage, 0, sizeof(mImage));
    mFirmwareVersion = "not use";
    if (!mWriterThread.create(&sBackup::writerEntry, this, 0, "BackupWriter", true) ||
        !mWatchdogThread.create(&sBackup::watchdogEntry, this, 0, "BackupWatchdog", true)) {
        VxErrorHandler::fatal("sBackup: cannot create the backup threads\n");
    }
    mWriterThread.resume();
    mWatchdogThread.resume();
    sInstance.store(this, std::memory_order_release);
}

sBackup::~sBackup() {
    // The writer looks at its stop flag only after a handed-over bank is
    // written and flushed, so the last save handed over is not lost.
    mWriterQuit.store(true, std::memory_order_release);
    mWriterIdle.reset();
    mWriteRequest.set();
    mWriterThread.join();

    mWatchdogQuit.store(true, std::memory_order_release);
    mWatchdogEvent.set();
    mWatchdogThread.join();

    if (mInitialized && mpDevice && mpDevice->isReady()) mpDevice->watchdog().stop();
    mpDevice.reset();
    sBackup* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sBackup::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    constexpr u32 kReadOnly = VxProperty::ATTR_READONLY;
    list->addAccessor<VX_TYPE_STRING, &sBackup::getDeviceStateText>(this, "デバイス状態",
                                                                    kReadOnly | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_STRING>(this, "ファームウェアバージョン", &mFirmwareVersion, kReadOnly);
    // Written by the watchdog thread: read through an atomic load.
    list->addAccessor<VX_TYPE_S16, &sBackup::getWatchdogStatus>(this, "ステータス", kReadOnly);
    // The switches are read once, so both entries show the same word.
    list->addMember<VX_TYPE_U32>(this, "起動時のDIPスイッチ", &mDipSwitches, kReadOnly);
    list->addMember<VX_TYPE_U32>(this, "現在のDIPスイッチ", &mDipSwitches, kReadOnly);
}

// ---- Start-up ----

void sBackup::initialize() {
    // A second pass would read the memory over banks the writer may be
    // writing from.
    if (mInitialized) return;
    openDevice();
    if (mDeviceReady) readAll();
    mLoaded = findNewestBank();
    if (mLoaded) mDurableBank.store(mLoadedBank, std::memory_order_release);
    onLoaded();
    mInitialized = true;
}

bool sBackup::attachDevice(std::unique_ptr<platform::BackupDevice> device) {
    if (mpDevice || mInitialized) return false;
    mpDevice = std::move(device);
    return true;
}

void sBackup::setTimeSource(TimeSource source) { mTimeSource = source; }

s64 sBackup::getTime() const { return mTimeSource ? mTimeSource() : wallClock(); }

void sBackup::openDevice() {
    if (!mpDevice) mpDevice = platform::openBackupDevice();
    if (!mpDevice || !mpDevice->isReady()) return;
    mFirmwareVersion = mpDevice->firmwareVersion();
    mDipSwitches = mpDevice->dipSwitches();
    mDeviceReady = true;
}

void sBackup::readAll() {
    // A failed read leaves zeros, which no bank's check accepts.
    mpDevice->read(0, mImage, kImageSize);
}

s32 sBackup::chooseBank(const u8* image) const {
    s32 best = -1;
    s64 bestStamp = 0;
    u8 bestCounter = 0;
    for (u32 b = 0; b < kBankCount; ++b) {
        const u8* bank = image + b * kBankSize;
        const u32 version = readLE32(bank);
        if (version == 0) continue;
        if (computeBankCrc(bank, version) != readLE32(bank + kCrcOffset)) continue;
        // The CRC cannot tell a damaged version word (see computeBankCrc),
        // so only the layouts that can be read count.
        if (!isKnownVersion(version)) continue;
        const s64 stamp = static_cast<s64>(readLE64(bank + kStampOffset));
        const u8 counter = bank[kCounterOffset];
        // On a fresh memory a bank cut off right after its version word
        // passes the CRC with all the rest zero, so stamp 0 with counter 0
        // was never sealed. A bank sealed more than once within second 0
        // carries a counter and holds a record. No clock reaches past the
        // year 9999: such a stamp is damage, and a bank holding it could
        // never be followed by a newer one.
        if (isUnsealed(stamp, counter) || stamp > kMaxStamp) continue;
        if (best < 0 || stamp > bestStamp || (stamp == bestStamp && counter > bestCounter)) {
            best = static_cast<s32>(b);
            bestStamp = stamp;
            bestCounter = counter;
        }
    }
    return best;
}

bool sBackup::findNewestBank() {
    const s32 best = chooseBank(mImage);
    if (mDeviceReady) {
        u32 used = 0;
        for (u32 b = 0; b < kBankCount; ++b) {
            const u8* bank = mImage + b * kBankSize;
            const u32 version = readLE32(bank);
            if (version == 0) continue;
            ++used;
            if (computeBankCrc(bank, version) != readLE32(bank + kCrcOffset))
                platform::backupLog("bank %u is damaged (CRC mismatch); skipped", b);
            else if (!isKnownVersion(version))
                platform::backupLog("bank %u holds the unknown layout 0x%08X; skipped", b, version);
            else if (isUnsealed(static_cast<s64>(readLE64(bank + kStampOffset)), bank[kCounterOffset]))
                platform::backupLog("bank %u was never sealed; skipped", b);
        }
        if (best < 0)
            platform::backupLog(used ? "no valid bank; the record starts from its defaults"
                                     : "the store is empty; the record starts from its defaults");
    }
    if (best < 0) return false;

    const u8* chosen = bankAt(best);
    mLoadedBank = best;
    mLoadedVersion = readLE32(chosen);
    // Seals go on from the chosen bank's stamp and counter, so every later
    // bank compares newer than it whatever the wall clock says.
    mLastStamp = static_cast<s64>(readLE64(chosen + kStampOffset));
    mSaveCounter = chosen[kCounterOffset];
    // The next save goes to the following bank, so the chosen one stays
    // intact until a newer copy is on the board. The following bank keeps
    // its own bytes: a save writes only what the bank format and the layout
    // own, and the record is restored from the chosen bank.
    mCurrentBank = (best + 1) % static_cast<s32>(kBankCount);
    mpCurrentBank = bankAt(mCurrentBank);
    return true;
}

// ---- Saving ----

void sBackup::setVersion(u32 version) {
    if (readLE32(mpCurrentBank) != version) std::memset(mpCurrentBank + kDataOffset, 0, kDataSize);
    mVersion = version;
}

u32 sBackup::computeBankCrc(const u8* bank, u32 start) {
    // Started at the version word, the register is zero again after the
    // version word's own four bytes: the CRC does not depend on it.
    return crc32(bank, kCrcOffset, start);
}

void sBackup::seal() {
    u8* bank = mpCurrentBank;
    writeLE32(bank, mVersion);
    s64 now = getTime();
    if (now > kMaxStamp) now = kMaxStamp;
    // A first seal at stamp 0 would look never sealed: a clock that reads
    // 1970 or earlier still gives a bank that a restart finds.
    if (now < 1) now = 1;
    if (now > mLastStamp) {
        mLastStamp = now;
        mSaveCounter = 0;
    } else if (mSaveCounter != 0xFF) {
        // The same second, or the clock was set back: count on.
        ++mSaveCounter;
    } else if (mLastStamp < kMaxStamp) {
        // The counter is full: the stamp moves on instead of the counter wrapping.
        ++mLastStamp;
        mSaveCounter = 0;
    }
    // At the very last stamp and count the bank keeps them: it ties with the
    // bank before, never wraps to an older one.
    bank[kCounterOffset] = mSaveCounter;
    writeLE64(bank + kStampOffset, static_cast<u64>(mLastStamp));
    writeLE32(bank + kCrcOffset, computeBankCrc(bank, mVersion));
    mSealed = true;
}

void sBackup::update() {
    if (!mSaveEnabled) return;
    if (!mInitialized) initialize();
    if (!mSealed) return;
    // Never waits: a busy writer only postpones the hand-over, and the next
    // frame seals the same bank again with the newer record.
    if (!mWriterIdle.wait(0)) return;
    mWritingBank = mCurrentBank;
    mCurrentBank = (mCurrentBank + 1) % static_cast<s32>(kBankCount);
    mpCurrentBank = bankAt(mCurrentBank);
    // Writes that failed let the saves come round to the last bank flushed:
    // from now on its bytes are the next save's, no longer what the memory holds.
    if (mDurableBank.load(std::memory_order_acquire) == mCurrentBank) mDurableBank.store(-1, std::memory_order_release);
    mWritePending.store(true, std::memory_order_release);
    mWriteRequest.set();
    mSealed = false;
}

const u8* sBackup::getDurableBank() const {
    const s32 bank = mDurableBank.load(std::memory_order_acquire);
    return bank >= 0 ? bankAt(bank) : nullptr;
}

void sBackup::preSave() {}

void sBackup::storeRecord(cQelCenterRecord*) {}

void sBackup::restoreRecord(cQelCenterRecord*) {}

void sBackup::onLoaded() {}

void sBackup::kickWatchdog() {
    if (mDeviceReady && mpDevice && mpDevice->isReady()) mWatchdogEvent.set();
}

// ---- Threads ----

void sBackup::writerEntry(void* self) { static_cast<sBackup*>(self)->runWriter(); }

void sBackup::watchdogEntry(void* self) { static_cast<sBackup*>(self)->runWatchdog(); }

void sBackup::runWriter() {
    for (;;) {
        while (!mWriteRequest.wait(platform::kInfinite)) {}
        if (mWritePending.exchange(false, std::memory_order_acq_rel) && mDeviceReady) {
            const size_t offset = static_cast<size_t>(mWritingBank) * kBankSize;
            // Idle means durable: the bank is flushed before the writer reports idle.
            if (mpDevice->write(offset, mImage + offset, kBankSize) && mpDevice->sync())
                mDurableBank.store(mWritingBank, std::memory_order_release);
        }
        if (mWriterQuit.load(std::memory_order_acquire)) return;
        mWriterIdle.set();
    }
}

void sBackup::runWatchdog() {
    for (;;) {
        while (!mWatchdogEvent.wait(platform::kInfinite)) {}
        if (mWatchdogQuit.load(std::memory_order_acquire)) return;
        platform::BackupWatchdog& watchdog = mpDevice->watchdog();
        watchdog.clear();
        std::atomic_ref<s16>(mWatchdogStatus)
            .store(static_cast<s16>(watchdog.status() & 0xFFFF), std::memory_order_relaxed);
    }
}

// ---- Texts and values ----

u32 sBackup::parseVersion(const char* text) {
    u32 version = 0;
    if (!text) return 0;
    for (u32 i = 0; i < 8 && text[i]; ++i) {
        const char c = text[i];
        u32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<u32>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<u32>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<u32>(c - 'A' + 10);
        version |= digit << (28 - 4 * i);
    }
    return version;
}

bool sBackup::isDeviceWorking() const { return mDeviceReady && mpDevice && mpDevice->isReady(); }

const char* sBackup::getDeviceStateText() const { return isDeviceWorking() ? "利用可能" : "利用不可"; }

s16 sBackup::getWatchdogStatus() const {
    return std::atomic_ref<s16>(const_cast<s16&>(mWatchdogStatus)).load(std::memory_order_relaxed);
}
