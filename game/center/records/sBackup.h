#pragma once
// The center's battery-backed memory: 32 KB in four banks of 8 KB, each
// holding one sealed copy of the center record.
//
// Bank layout (little-endian):
//   0-3        version word: layout of the data area; 0 marks a bank never written
//   4          save counter: earlier seals within the same time stamp
//   5-7        reserved (left as the memory holds them; covered by the CRC)
//   8-15       time stamp: seconds since 1970-01-01 00:00 UTC
//   16-8183    data area
//   8184-8187  CRC-32 (reflected 0xEDB88320) of bytes 0-8183, register
//              started at the version word, no final inversion
//   8188-8191  reserved (not covered by the CRC; never written)
//
// At start-up the newest intact bank of a layout the derived class can read
// is chosen and its record restored. A bank that was never sealed is never
// chosen: its time stamp is 0 (a fresh memory) or below, and that covers a
// bank cut off right after its version word, which the CRC cannot tell.
// Each save seals the current bank and, when the writer thread is idle, hands
// it over and moves on to the next bank; the writer writes the bank and
// flushes it before it reports idle again, so the memory always holds the
// older copies intact while one bank is written. The first bank written after
// start-up is the one after the restored one, and (time stamp, counter) keep
// growing from the restored bank on, so a restart always finds the newest
// save even after the wall clock was set back. A save writes only the header
// fields, the CRC and what the layout writes into the data area: the
// reserved bytes and the data bytes the layout leaves alone keep what the
// bank held (a bank of another layout has its data area cleared first).
//
// Threads: the frame thread calls every operation; the writer thread writes
// handed-over banks; the watchdog thread clears the board's watchdog once per
// kickWatchdog. The frame thread never waits for either.
//
// sBackup knows nothing of the record: a derived class fills the data area in
// storeRecord, reads it in restoreRecord and names the layouts it can read in
// isKnownVersion. sBackup itself cannot be made through the class registry.

#include <atomic>
#include <memory>

#include "engine/core/VxString.h"
#include "engine/core/cSystem.h"
#include "platform/sys/Event.h"
#include "platform/sys/Thread.h"

class cQelCenterRecord;

namespace platform {
class BackupDevice;
}

class sBackup : public cSystem {
    VX_DTI_DECLARE(sBackup)

public:
    static constexpr u32 kBankCount = 4;
    static constexpr u32 kBankSize = 8192;
    static constexpr u32 kImageSize = kBankCount * kBankSize;
    static constexpr u32 kCounterOffset = 4;
    static constexpr u32 kStampOffset = 8;
    // 9999-12-31 23:59:59 UTC: later stamps are damage.
    static constexpr s64 kMaxStamp = 253402300799;
    static constexpr u32 kDataOffset = 16;
    static constexpr u32 kDataSize = 8168;
    static constexpr u32 kCrcOffset = 8184;

    // Seconds since 1970-01-01 00:00 UTC; the wall clock unless set.
    using TimeSource = s64 (*)();

    // Starts the writer and watchdog threads; the board is not touched.
    sBackup();
    // Ends both threads (a bank handed over is written first), stops the
    // watchdog and closes the board.
    ~sBackup() override;

    // The live backup system, or null while none exists.
    static sBackup* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // The save hand-over, once per frame (after storeRecord and preSave).
    void update() override;

    // Opens the board, reads the memory and chooses the bank to restore
    // from. Only the first call does anything.
    virtual void initialize();
    // Called by the frame right before update; nothing here.
    virtual void preSave();
    // Lets the watchdog thread clear the board's watchdog.
    virtual void kickWatchdog();
    // Fills the current bank's data area from the record and seals it.
    virtual void storeRecord(cQelCenterRecord* record);
    // Fills the record from the data area of the bank chosen at start-up
    // (getLoadedData).
    virtual void restoreRecord(cQelCenterRecord* record);
    // Called by initialize after the bank choice; nothing here.
    virtual void onLoaded();
    // True for the version word of a layout the derived class can read. A
    // bank of any other layout is never chosen.
    virtual bool isKnownVersion(u32 version) const = 0;

    // Gives the system its board before initialize (tests, other back ends);
    // without one, initialize opens the store that platform.ini names. False,
    // and the device dropped, once the system has a board.
    bool attachDevice(std::unique_ptr<platform::BackupDevice> device);
    // The clock of the time stamps (null: the wall clock).
    void setTimeSource(TimeSource source);
    // The time of that clock now.
    s64 getTime() const;

    void openDevice();
    void readAll();
    // Chooses the newest valid bank of a known layout; true when there is one.
    bool findNewestBank();
    // The bank findNewestBank would choose in a 32 KB image, or -1.
    s32 chooseBank(const u8* image) const;

    // Stamps banks with this layout from now on; a current bank of another
    // layout has its data area cleared first.
    void setVersion(u32 version);
    // The current bank's data area (kDataSize bytes), which the next save
    // fills. It holds what that bank held before.
    u8* getData() { return mpCurrentBank + kDataOffset; }
    // The whole current bank (header included).
    u8* getCurrentBankBytes() { return mpCurrentBank; }
    // The data area of the bank chosen at start-up, null when none was. It
    // stays as read until the saves come round to that bank again.
    const u8* getLoadedData() const { return mLoaded ? bankAt(mLoadedBank) + kDataOffset : nullptr; }
    // The whole bank chosen at start-up (header included), null when none was.
    const u8* getLoadedBank() const { return mLoaded ? bankAt(mLoadedBank) : nullptr; }
    // The newest bank known to be in the memory for good: the last one the
    // writer wrote and flushed, or before any the one chosen at start-up;
    // null when there is none. Frame thread: the saves never write into it
    // while it is the newest.
    const u8* getDurableBank() const;
    u32 getLoadedVersion() const { return mLoadedVersion; }
    bool isLoaded() const { return mLoaded; }
    // Writes version, counter, time stamp and CRC into the current bank.
    void seal();
    void enableSave() { mSaveEnabled = true; }
    void disableSave() { mSaveEnabled = false; }

    // The version word of a layout name: up to eight hexadecimal digits,
    // left-aligned ("170116" gives 0x17011600); other characters count as 0.
    static u32 parseVersion(const char* text);
    // The CRC of a bank (bytes 0-8183) with the register started at `start`.
    static u32 computeBankCrc(const u8* bank, u32 start);

    // State for the property page and diagnostics.
    bool isInitialized() const { return mInitialized; }
    bool isSaveEnabled() const { return mSaveEnabled; }
    bool isDeviceReady() const { return mDeviceReady; }
    // The board was opened and no write to it has failed since.
    bool isDeviceWorking() const;
    // "利用可能" (available) while the board is open and working, else "利用不可".
    const char* getDeviceStateText() const;
    const char* getFirmwareVersion() const { return mFirmwareVersion.getText(); }
    u32 getDipSwitches() const { return mDipSwitches; }
    s16 getWatchdogStatus() const;
    s32 getCurrentBank() const { return mCurrentBank; }
    const u8* getImage() const { return mImage; }
    // The bank of a number from 0 to kBankCount - 1.
    u8* bankAt(s32 bank) { return mImage + static_cast<u32>(bank) * kBankSize; }
    const u8* bankAt(s32 bank) const { return mImage + static_cast<u32>(bank) * kBankSize; }

private:
    static void writerEntry(void* self);
    static void watchdogEntry(void* self);
    void runWriter();
    void runWatchdog();

    std::unique_ptr<platform::BackupDevice> mpDevice;
    bool mSaveEnabled = false;
    bool mInitialized = false;
    platform::Event mWriteRequest{false, false};
    platform::Event mWriterIdle{false, true};
    u8* mpCurrentBank;
    s32 mCurrentBank = 0;
    s32 mWritingBank = 0;
    bool mSealed = false;
    u32 mVersion = 0;
    u8 mSaveCounter = 0;
    s64 mLastStamp = 0;
    bool mLoaded = false;
    s32 mLoadedBank = 0;
    platform::Thread mWriterThread;
    std::atomic<bool> mWriterQuit{false};
    std::atomic<bool> mWritePending{false};
    std::atomic<s32> mDurableBank{-1};
    platform::Thread mWatchdogThread;
    std::atomic<bool> mWatchdogQuit{false};
    platform::Event mWatchdogEvent{false, false};
    bool mDeviceReady = false;
    VxString mFirmwareVersion;
    u32 mDipSwitches = 0;
    s16 mWatchdogStatus = 0;
    u32 mLoadedVersion = 0;
    TimeSource mTimeSource = nullptr;
    u8 mImage[kImageSize];

    static std::atomic<sBackup*> sInstance;
};
