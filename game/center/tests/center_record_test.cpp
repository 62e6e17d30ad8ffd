// The center record in the backup memory: the reset, the pack of "170116"
// and its readers, the older layouts built by hand from their offsets, and
// the ten-day high bytes kept beside the low bytes older programs read.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <new>

#include "backup_test_support.h"
#include "game/center/records/QelCenterCodes.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/sQelBackup.h"

using namespace backup_test;

// Allocations of the calling thread, for the check that a save allocates
// nothing. The sanitizers keep their own books of new and delete: there the
// check is left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CENTER_RECORD_COUNTS_ALLOCATIONS 0
#else
// Always defined as 0 or 1, because it is read in two ways: by the preprocessor around the
// replaced operators, and as a plain condition inside StoringAllocatesNothing.
#define CENTER_RECORD_COUNTS_ALLOCATIONS 1
#endif
namespace {
// One counter per thread, so an allocation made on another thread cannot disturb a
// before-and-after comparison. It only ever grows; a check compares two readings and never resets
// it.
thread_local u64 tAllocations = 0;
}

#if CENTER_RECORD_COUNTS_ALLOCATIONS

// malloc(0) may return null, which would look like exhausted memory here, so a request for 0 bytes
// asks for 1. The default array form of new ends up here as well and is counted with the rest.
void* operator new(size_t size) {
    ++tAllocations;
    if (void* p = malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// aligned_alloc expects a size that is a multiple of the alignment, hence the rounding up: 20
// bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
void* operator new(size_t size, std::align_val_t align) {
    ++tAllocations;
    const size_t a = static_cast<size_t>(align);
    if (void* p = aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
// Both operators new above take their memory from the malloc family, so the plain, sized and
// aligned forms of delete must all end in free. Replacing one side without the other would mix two
// allocators.
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
#endif

namespace {

constexpr u32 k0923 = 0x09230000;
constexpr u32 k0406 = 0x04060000;
constexpr u32 k0329 = 0x03290000;
constexpr s64 kResetTime = 1700000000;
// Differs from kResetTime by 500 seconds, so a stamp found in a restored record tells whether the
// reset or the save wrote it.
constexpr s64 kSaveTime = 1700000500;

class CenterBackup : public sQelBackup {
public:
    CenterBackup() { setTimeSource(&testNow); }
};

// Builds a backup over the medium and loads from it; the device has to be attached before
// initialize. The medium is shared and outlives the backup, so a second call on the same medium
// plays a restart of the center.
std::unique_ptr<CenterBackup> startCenter(const std::shared_ptr<platform::BackupMedium>& medium) {
    auto backup = std::make_unique<CenterBackup>();
    backup->attachDevice(std::make_unique<platform::FakeBackupDevice>(medium));
    backup->initialize();
    return backup;
}

// storeRecord, then the hand-over to the writer and its flush.
bool saveRecord(CenterBackup& backup, cQelCenterRecord& record, const std::shared_ptr<platform::BackupMedium>& medium) {
    // Read before the store: if the writer flushed before the count was taken, the wait for
    // flushes + 1 below would be waiting for a flush that is not coming.
    const u64 flushes = medium->flushCount();
    backup.storeRecord(&record);
    backup.enableSave();
    const s32 bank = backup.getCurrentBank();
    // update has to be called repeatedly, and a change of the current bank is the sign that the
    // save was handed over. That alone does not put the bytes on the medium, so the flush is
    // awaited afterwards. Running out of patience in either wait gives false.
    if (!waitUntil([&] {
            backup.update();
            return backup.getCurrentBank() != bank;
        }))
        return false;
    return medium->waitForFlushes(flushes + 1, testing_wait::kPatienceMs);
}

std::unique_ptr<cQelCenterRecord> freshRecord() {
    auto record = std::make_unique<cQelCenterRecord>();
    // The zeroing gives the padding between fields a known value, since the restore test compares
    // whole records with memcmp. It also defines what reset leaves alone, such as
    // mPayoutControlByte.
    memset(static_cast<void*>(record.get()), 0, sizeof(*record));
    record->reset(kResetTime);
    return record;
}

// Writes the lowest byte first, whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
// Bits of the value above the given width are dropped, and the caller must keep offset + bytes
// inside the buffer.
void put(u8* data, u32 offset, u32 bytes, u32 value) {
    for (u32 i = 0; i < bytes; ++i) data[offset + i] = static_cast<u8>(value >> (8 * i));
}

// The inverse of put, for up to four bytes; the bytes not read leave the upper part of the result
// 0.
u32 get(const u8* data, u32 offset, u32 bytes) {
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(data[offset + i]) << (8 * i);
    return v;
}

class CenterRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setBackupLogSink(&quietLog);
        gNow = kSaveTime;
    }
};

// The second reset runs over a record whose mPayoutControlByte is 77, and the byte must survive
// it. The + 0 on some members hands the macro a temporary value instead of a reference to the
// member itself.
TEST_F(CenterRecordTest, ResetHoldsTheDefaults) {
    auto r = freshRecord();
    r->mPayoutControlByte = 77;
    r->reset(kResetTime);
    EXPECT_EQ(r->mPayoutControlByte, 77);
    EXPECT_EQ(r->mStamps[0], kResetTime);
    EXPECT_EQ(r->mStamps[9], kResetTime);
    EXPECT_EQ(r->mStamps[10], 0);
    EXPECT_EQ(r->mSystemFlag, 1);
    EXPECT_EQ(r->mPatternTable[9], 5);
    EXPECT_EQ(r->mPatternTable[13], 3);
    EXPECT_EQ(r->mSetupByte, 24);
    EXPECT_EQ(r->mIncomeRate[5], 90);
    EXPECT_EQ(r->mJackpotStation[0], -1);
    EXPECT_EQ(r->mJackpotRank[9], -1);
    EXPECT_EQ(r->mStationTable[2][4], 200u);
    EXPECT_EQ(r->mStationTable[2][5], 0u);
    EXPECT_EQ(r->mCenterPocketStamp, kResetTime);
    EXPECT_EQ(r->mMechaRightHolder, -1);
    const cQelCenterSettings& s = r->mSettings;
    EXPECT_EQ(s.mCenterVolumes[6], 6);
    EXPECT_EQ(s.mStationVolumes[7][5], 6);
    EXPECT_EQ(s.mPayoutPeriod[3] + 0, 5000);
    EXPECT_EQ(s.mMaxCredits + 0, 10000);
    EXPECT_EQ(s.mMaxPayout + 0, 1000);
    EXPECT_EQ(s.mMaxBet + 0, 1000);
    EXPECT_EQ(s.mWeekdayBetTimes[6], 20);
    EXPECT_EQ(s.mBonusCredits + 0, 100);
    EXPECT_EQ(s.mClosingLead, 30);
    EXPECT_EQ(s.mStationValueC[0] + 0, 500000);
    EXPECT_EQ(s.mStationValueB[5] + 0, 20);
    // The record holds its settings twice, and a reset must leave both copies equal; the line
    // below looks into the second copy directly.
    EXPECT_TRUE(r->settingsCopyMatches());
    EXPECT_EQ(r->mSettingsCopy.mMaxCredits + 0, 10000);
}

TEST_F(CenterRecordTest, AResetRecordComesBackFromTheMemory) {
    auto medium = std::make_shared<platform::BackupMedium>();
    auto record = freshRecord();
    {
        auto backup = startCenter(medium);
        ASSERT_TRUE(saveRecord(*backup, *record, medium));
    }
    EXPECT_EQ(headerOf(medium->durable().data(), 0).version, kLayoutNew);
    auto backup = startCenter(medium);
    ASSERT_TRUE(backup->isLoaded());
    auto restored = freshRecord();
    // A value that neither the reset nor the save produces, so the next check proves that the
    // restore really writes this slot.
    restored->mStamps[1] = 12345;
    backup->restoreRecord(restored.get());
    EXPECT_EQ(restored->mStamps[1], kSaveTime);
    // Slot 1 carries the time of the save in the packed form, while the record that was stored is
    // left without it. It is set by hand here, since the comparison below covers every byte of the
    // record.
    record->mStamps[1] = kSaveTime;
    EXPECT_EQ(memcmp(restored.get(), record.get(), sizeof(cQelCenterRecord)), 0);
    EXPECT_TRUE(restored->settingsCopyMatches());
}

// Restoring without a usable bank must overwrite the record with defaults, not leave it as it was:
// the 9 in mInspectionValue has to turn into 0, both before anything was loaded and after a start
// that refused its one bank.
TEST_F(CenterRecordTest, AnUnknownLayoutOrNoBankGivesTheDefaults) {
    CenterBackup backup;
    auto record = freshRecord();
    record->mInspectionValue = 9;
    backup.restoreRecord(record.get());  // nothing loaded
    EXPECT_EQ(record->mInspectionValue, 0u);
    EXPECT_FALSE(backup.isKnownVersion(0x12345678));
    for (u32 v : {kLayoutNew, k0923, k0406, k0329}) EXPECT_TRUE(backup.isKnownVersion(v));

    // A bank of an unknown layout is never chosen.
    auto image = emptyImage();
    makeBank(image, 0, 0x12345678, 1600000000, 0, 3);
    auto medium = std::make_shared<platform::BackupMedium>(image);
    auto started = startCenter(medium);
    EXPECT_FALSE(started->isLoaded());
    record->mInspectionValue = 9;
    started->restoreRecord(record.get());
    EXPECT_EQ(record->mInspectionValue, 0u);
}

// Packs one record into a bank buffer and reads it back through "170116".
struct PackedBank {
    // A whole bank and not just its data area, so that a test can also see whether packing wrote
    // into the bytes ahead of kDataOffset.
    std::vector<u8> bank = std::vector<u8>(sBackup::kBankSize, 0);
    u8* data() { return bank.data() + sBackup::kDataOffset; }
};

// Each case changes a fresh record, packs it, and reads the pack into a second fresh record. The
// check is given that second record, never the changed one, together with the packed bytes.
TEST_F(CenterRecordTest, ConversionsOfTheNewLayout) {
    CenterBackup backup;
    struct Case {
        const char* name;
        std::function<void(cQelCenterRecord&)> set;
        std::function<void(const cQelCenterRecord&, const u8* data)> check;
    };
    const Case cases[] = {
        {"time 0", [](cQelCenterRecord& r) { r.mStamps[3] = 0; },
         [](const cQelCenterRecord& r, const u8* d) {
             // Stamps lie four bytes apart from offset 0, with the save time in slot 1, so slot 3
             // is at 12.
             EXPECT_EQ(get(d, 8 + 4, 4), 0u);
             EXPECT_EQ(r.mStamps[3], 0);
         }},
        {"time at the epoch", [](cQelCenterRecord& r) { r.mStamps[3] = 946652400; },
         [](const cQelCenterRecord& r, const u8* d) {
             EXPECT_EQ(get(d, 12, 4), 0u);
             // Stored times count seconds from 946652400, and a stored 0 means no time. The epoch
             // itself therefore comes back as 0; one second later, in the next case, is stored as
             // 1 and survives.
             EXPECT_EQ(r.mStamps[3], 0);
         }},
        {"time after it", [](cQelCenterRecord& r) { r.mCenterErrorTimes[1] = 946652401; },
         [](const cQelCenterRecord& r, const u8* d) {
             EXPECT_EQ(get(d, 1896 + 4, 4), 1u);
             EXPECT_EQ(r.mCenterErrorTimes[1], 946652401);
         }},
        {"X Y Z at their widths",
         [](cQelCenterRecord& r) {
             r.mAttendantX[4] = 1023;
             r.mAttendantY[4] = 4095;
             r.mAttendantZ[4] = 1023;
             r.mAttendantX[5] = 0x155;
             r.mAttendantY[5] = 0xAAA;
             r.mAttendantZ[5] = 0x2AA;
         },
         [](const cQelCenterRecord& r, const u8* d) {
             EXPECT_EQ(r.mAttendantX[4], 1023);
             EXPECT_EQ(r.mAttendantY[4], 4095);
             EXPECT_EQ(r.mAttendantZ[4], 1023);
             EXPECT_EQ(r.mAttendantX[5], 0x155);
             EXPECT_EQ(r.mAttendantY[5], 0xAAA);
             EXPECT_EQ(r.mAttendantZ[5], 0x2AA);
             EXPECT_EQ(d[6656 + 5], 0x55);
             // The bits above the low bytes share one byte: X's top two in bits 0-1, Y's top four
             // in bits 2-5, Z's top two in bits 6-7. For 0x155, 0xAAA and 0x2AA that is 0x01 |
             // 0x28 | 0x80 = 0xA9.
             EXPECT_EQ(d[6710 + 5], 0x01 | (0xA << 2) | (0x2 << 6));
         }},
        {"X Y Z above their widths hold at the maximum",
         [](cQelCenterRecord& r) {
             // Cutting to the field's width would turn 1024 into 0 and 5000 into 904; holding at
             // the maximum keeps a large count large.
             r.mAttendantX[0] = 1024;
             r.mAttendantY[0] = 5000;
             r.mAttendantZ[0] = 65535;
         },
         [](const cQelCenterRecord& r, const u8*) {
             EXPECT_EQ(r.mAttendantX[0], 1023);
             EXPECT_EQ(r.mAttendantY[0], 4095);
             EXPECT_EQ(r.mAttendantZ[0], 1023);
         }},
        {"settings outside their lists take the fallback",
         [](cQelCenterRecord& r) {
             // 60 for a weekday and 10000 for the maximum payout are valid and must pass unchanged
             // beside the values that are replaced.
             r.mSettings.mBetTimeSetting = 33;
             r.mSettings.mWeekdayBetTimes[3] = 60;
             r.mSettings.mMaxCredits = 3000;
             r.mSettings.mClosingMinute = 59;
             r.mSettings.mMaxBet = 150;
             r.mSettings.mClosingLead = 20;
             r.mSettings.mStationValueC[2] = 45000;
             r.mSettings.mMaxPayout = 10000;
         },
         [](const cQelCenterRecord& r, const u8* d) {
             // The bet time takes the low four bits of this word. Code 0 stands for 20, so the
             // unlisted 33 is stored as 0 and read back as 20.
             EXPECT_EQ(get(d, 7208, 4) & 0xF, 0u);
             EXPECT_EQ(r.mSettings.mBetTimeSetting, 20);
             EXPECT_EQ(r.mSettings.mWeekdayBetTimes[3], 60);
             EXPECT_EQ(r.mSettings.mMaxCredits + 0, 10000);
             EXPECT_EQ(r.mSettings.mClosingMinute, 55);
             EXPECT_EQ(r.mSettings.mMaxBet + 0, 1000);
             EXPECT_EQ(r.mSettings.mClosingLead, 30);
             EXPECT_EQ(r.mSettings.mStationValueC[2] + 0, 500000);
             EXPECT_EQ(r.mSettings.mMaxPayout + 0, 10000);
         }},
        {"jackpot words",
         [](cQelCenterRecord& r) {
             r.mJackpotStation[2] = 3;
             r.mJackpotRank[2] = 5;
             r.mJackpotFlag[2] = 1;
             r.mJackpotWinValue[2] = 0x12345;
             r.mJackpotByteA[2] = 0x1F;
             r.mJackpotByteB[2] = 2;
             r.mJackpotValue[2] = 0xABCDE;
         },
         [](const cQelCenterRecord& r, const u8* d) {
             // Entry 2 of eight-byte entries. From bit 0 up: station 3 in three bits, rank 5 in
             // three, the flag in one, the win 0x12345 in twenty from bit 7, and 0x1F in the top
             // five.
             EXPECT_EQ(get(d, 6516 + 16, 4), 0xF891A2EBu);
             // mJackpotByteB takes the two lowest bits and the value starts at bit 2: 0xABCDE << 2
             // is 0x2AF378, and with the 2 it is 0x2AF37A.
             EXPECT_EQ(get(d, 6520 + 16, 4), 0x002AF37Au);
             EXPECT_EQ(r.mJackpotStation[2], 3);
             EXPECT_EQ(r.mJackpotRank[2], 5);
             EXPECT_EQ(r.mJackpotWinValue[2], 0x12345);
             EXPECT_EQ(r.mJackpotByteA[2], 0x1F);
             EXPECT_EQ(r.mJackpotValue[2], 0xABCDE);
             // No station and no rank: 7, and -1 again.
             EXPECT_EQ(get(d, 6516, 4) & 0x3F, 0x3Fu);
             EXPECT_EQ(r.mJackpotStation[0], -1);
             EXPECT_EQ(r.mJackpotRank[0], -1);
         }},
        {"a jackpot win above 20 bits holds at the maximum",
         [](cQelCenterRecord& r) { r.mJackpotWinValue[1] = 0x100000; },
         [](const cQelCenterRecord& r, const u8*) { EXPECT_EQ(r.mJackpotWinValue[1], 0xFFFFF); }},
        {"rental word",
         [](cQelCenterRecord& r) {
             r.mRentalA[1][2] = 5;
             r.mRentalB[1][2] = 700;
             r.mRentalC[1][2] = 3;
             r.mRentalB[0][0] = 1500;
             r.mRentalA[0][0] = 9;
         },
         [](const cQelCenterRecord& r, const u8* d) {
             // Two-byte words in rows of ten, so [1][2] is entry 12. A lies in bits 0-2, B in the
             // ten bits from 3, C from bit 13: 5 + 700 * 8 + 3 * 8192 = 0x75E5.
             EXPECT_EQ(get(d, 4016 + 2 * 12, 2), 0x75E5u);
             EXPECT_EQ(r.mRentalA[1][2], 5);
             EXPECT_EQ(r.mRentalB[1][2], 700);
             EXPECT_EQ(r.mRentalC[1][2], 3);
             EXPECT_EQ(r.mRentalB[0][0], 1023);  // a counter holds at the maximum
             // 9 is 1001 in binary and keeps its three low bits, giving 1. Holding at the maximum
             // would have given 7, a different code.
             EXPECT_EQ(r.mRentalA[0][0], 1);  // a code is cut
         }},
        {"credit words",
         [](cQelCenterRecord& r) {
             r.mCreditOperation[5][9] = 0x1234;
             r.mCreditBefore[5][9] = 0x56789A;
             r.mCreditAfter[5][9] = 0xBCDEF1;
             r.mCreditAfter[0][0] = 0x1000000;
             r.mCreditBefore[0][0] = -5;
         },
         [](const cQelCenterRecord& r, const u8* d) {
             // Eight-byte entries in rows of ten, so [5][9] is entry 59. The operation has 16 bits
             // and the two credit values 24 each; the middle value 0x56789A is split, with 789A on
             // top of this word and 56 at the bottom of the next.
             EXPECT_EQ(get(d, 4436 + 8 * 59, 4), 0x789A1234u);
             EXPECT_EQ(get(d, 4440 + 8 * 59, 4), 0xBCDEF156u);
             EXPECT_EQ(r.mCreditOperation[5][9], 0x1234);
             EXPECT_EQ(r.mCreditBefore[5][9], 0x56789A);
             EXPECT_EQ(r.mCreditAfter[5][9], 0xBCDEF1);
             EXPECT_EQ(r.mCreditAfter[0][0], 0xFFFFFF);
             // A negative credit value is held at 0 instead of wrapping into a large 24-bit
             // number.
             EXPECT_EQ(r.mCreditBefore[0][0], 0);
         }},
        {"event codes are cut to their low byte", [](cQelCenterRecord& r) { r.mEventCode[4] = 0x1FF; },
         [](const cQelCenterRecord& r, const u8*) { EXPECT_EQ(r.mEventCode[4], 0xFF); }},
        {"the centre pocket stamp keeps its low 32 bits",
         [](cQelCenterRecord& r) { r.mCenterPocketStamp = 0x100000005ll; },
         [](const cQelCenterRecord& r, const u8*) { EXPECT_EQ(r.mCenterPocketStamp, 5); }},
        {"flags and station modes",
         [](cQelCenterRecord& r) {
             r.mStationSwitches[7] = 9;
             r.mStationModes[1] = 2;
             r.mStationModes[0] = 1;
             r.mSystemFlag = 0;
             r.mSettings.mStationFlagC[4] = 1;
         },
         [](const cQelCenterRecord& r, const u8* d) {
             // Bit 1 is switch 7, where any nonzero value such as 9 counts as 1, and bit 7 is the
             // mode of station 1. A mode has a single bit that stands for 2, so the mode 1 of
             // station 0 comes back as 0.
             EXPECT_EQ(d[7071], 0x82);
             EXPECT_EQ(r.mStationSwitches[7], 1);
             EXPECT_EQ(r.mStationModes[1], 2);
             EXPECT_EQ(r.mStationModes[0], 0);
             EXPECT_EQ(r.mSystemFlag, 0);
             EXPECT_EQ(r.mSettings.mStationFlagC[4], 1);
             EXPECT_EQ(r.mSettingsCopy.mStationFlagC[4], 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = freshRecord();
        c.set(*record);
        PackedBank packed;
        sQelBackup::packRecord(*record, packed.data(), kSaveTime);
        auto restored = freshRecord();
        backup.readLayout170116(restored.get(), packed.data());
        c.check(*restored, packed.data());
        EXPECT_TRUE(restored->settingsCopyMatches());
    }
}

TEST_F(CenterRecordTest, TenDayWordsAreStoredByTheirLowBytesAndNothingPastTheRows) {
    CenterBackup backup;
    auto record = freshRecord();
    record->mTenDayIncomeWord[0][0][0] = 300;
    record->mTenDayIncomeWord[2][5][9] = 0xFFFF;
    PackedBank packed;
    // What the memory held past the rows stays.
    memset(packed.data() + 7988, 0x5A, sBackup::kDataSize - 7988);
    // The rows end at 7988. Packing must touch neither the 0x5A bytes after them nor the zero
    // bytes ahead of the data area, where the bank has its own fields.
    sQelBackup::packRecord(*record, packed.data(), kSaveTime);
    // 300 is 0x12C, and its low byte 0x2C is 44. The last word, [2][5][9], is entry 2 * 60 + 5 *
    // 10 + 9 = 179.
    EXPECT_EQ(packed.data()[1396], 44);
    EXPECT_EQ(packed.data()[1396 + 179], 0xFF);
    for (u32 at = 7988; at < sBackup::kDataSize; ++at) ASSERT_EQ(packed.data()[at], 0x5A) << at;
    for (u32 at = 0; at < sBackup::kDataOffset; ++at) ASSERT_EQ(packed.bank[at], 0) << at;

    auto restored = freshRecord();
    backup.readLayout170116(restored.get(), packed.data());
    EXPECT_EQ(restored->mTenDayIncomeWord[0][0][0], 44);
    EXPECT_EQ(restored->mTenDayIncomeWord[2][5][9], 0xFF);
}

TEST_F(CenterRecordTest, StoringAllocatesNothing) {
    // Without this skip the counter would stay at 0 under the sanitizers and the comparison would
    // pass without having checked anything.
    if (!CENTER_RECORD_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    CenterBackup backup;
    auto record = freshRecord();
    // The first store is left out of the count, so the test covers repeated saves and not what a
    // first one may set up.
    backup.storeRecord(record.get());
    const u64 before = tAllocations;
    for (int i = 0; i < 3; ++i) backup.storeRecord(record.get());
    EXPECT_EQ(tAllocations, before);
}

// ---- Older layouts, built by hand from their offsets ----

struct OldShape {
    u32 version;
    // mid is 180 because the 3 * 6 * 10 ten-day words take two bytes each here and one in
    // "170116". tail is 144: the attendant rows, 108 bytes from 6656 in the new layout, take 72
    // here, which gives back 36 of the 180.
    u32 mid, tail;  // added to the rows from 1576 and from 6764
    // fillOld picks these by position, so the order of the entries must stay as listed, although
    // the offsets themselves do not rise from one to the next.
    u32 settings[11];  // station volumes, centre volumes, rates, payout bytes, system, max bet, exchange, bonus,
        // station words, closing, bet time
    u32 table;  // added to the rows from the station table
    // Whether the layout has these fields at all. Where one is false, expectOld wants a 0 in the
    // record whatever the bytes hold.
    bool lastAttendant, stationFlagC;
};

// The first two layouts share all their offsets and differ in stationFlagC alone; the third has
// its own settings offsets, and its table lies four bytes lower.
const OldShape kOldShapes[] = {
    {k0923, 180, 144, {7296, 7290, 7320, 7326, 7332, 7334, 7335, 7336, 7340, 7338, 7352}, 144, true, true},
    {k0406, 180, 144, {7296, 7290, 7320, 7326, 7332, 7334, 7335, 7336, 7340, 7338, 7352}, 144, true, false},
    {k0329, 180, 144, {7284, 7308, 7314, 7320, 7326, 7328, 7329, 7330, 7332, 7344, 7348}, 140, false, false},
};

// Writes sample values at the places a layout keeps them. The caller clears the data area first,
// since expectOld also relies on zeros in what is not written here.
void fillOld(u8* d, const OldShape& s) {
    put(d, 0, 4, 1000);  // stamps[0]
    put(d, 8, 4, 2000);  // stamps[2]
    put(d, 4, 4, 3000);  // the save
    put(d, 76 + 4 * 7, 4, 0xCAFE0001);  // income totals A[1][1]
    put(d, 412 + 2 * 11, 2, 0xBEEF);  // payout D[1][5]
    put(d, 436 + 4 * 239, 4, 0x12345678);  // ten-day u32 [3][5][9]
    put(d, 1396, 2, 300);  // ten-day word [0][0][0], whole
    put(d, 1396 + 2 * 179, 2, 0x1234);  // [2][5][9]
    // Four bytes wide here but 16 bits in the record: 0x0001FFFF must come back as 0xFFFF.
    put(d, 1576 + s.mid, 4, 0x0001FFFF);  // games [0][0], widened
    put(d, 1816 + s.mid + 2, 2, 0x0102);  // centre error code [1]
    put(d, 2536 + s.mid + 4 * 239, 4, 77);  // station error time [5][39]
    put(d, 4016 + s.mid, 2, 0x75E5);  // rental [0][0]
    put(d, 6516 + s.mid, 4, 0xF891A2EB);  // jackpot [0]
    put(d, 6606 + s.mid, 1, 0x42);  // payout byte
    put(d, 6607 + s.mid, 1, 0x24);  // setup byte
    put(d, 6608 + s.mid + 44, 4, 0x0A0A);  // attendant A[11]: station 6's medals for the hopper, believable
    // Above the 1023 that the new layout can hold. The old rows store whole words, and reading
    // them must not apply the new limit.
    put(d, 6836 + 2 * 17, 2, 4000);  // X[17] whole
    put(d, 6872, 2, 3000);  // Y[0] whole
    put(d, 6764 + s.tail, 4, 0x0C0C0C0C);  // attendant C[0]
    put(d, 6986 + s.tail + 5, 1, 55);  // income rate [5]
    put(d, 7071 + s.tail, 1, 0x81);  // switches 6 and mode 1
    put(d, 7120 + s.tail, 2, 0x3333);  // first words [0]
    // Must stay ahead of the station volumes: with the tail of 0329 this offset is 7284, which is
    // also where that layout's volumes start, and the later write replaces the 9.
    put(d, 7140 + s.tail, 1, 9);  // last attendant byte [0]: none in 0329
    const u32* o = s.settings;
    // Four bits per volume, lowest first, so volume n of station 0 reads as n + 1.
    put(d, o[0], 4, 0x87654321);  // station volumes, station 0
    put(d, o[1], 2, 0x0321);  // centre volumes 0-2
    put(d, o[2], 1, 77);  // payout rate [0]
    put(d, o[3], 1, 0xD7);  // payout byte [0]
    put(d, o[4], 2, 0x017B);  // system word
    put(d, o[5], 1, 0x43);  // maximum-bet byte
    put(d, o[6], 1, 33);  // exchange credits
    // Bit 0 switches the bonus on, the medals 9 follow from bit 1 and the credits 500 from bit 5:
    // 1 + 9 * 2 + 500 * 32 = 0x3E93.
    put(d, o[7], 2, 0x3E93);  // bonus word
    put(d, o[8], 2, 0x0627);  // station word 0
    // Bit 0 is the announcement, bits 1-2 hold code 3 for a lead of 60, the hour 22 starts at bit
    // 3, and the minute is kept in steps of five from bit 8, where 6 means 30.
    put(d, o[9], 2, 0x06B7);  // closing word
    // Four bits per bet time: 2 reads as 30 for the setting, 8 as 60 for the first weekday, and 0
    // as 20 for the second.
    put(d, o[10], 4, 0x82);  // bet-time word
    put(d, 7212 + s.table + 4, 4, 0x51515151);  // station totals [0][1]
    put(d, 7260 + s.table, 4, 0x61616161);  // station table [0][0]
    put(d, 7548 + s.table, 1, 0x9A);  // pattern 0 and 1
    put(d, 7984 + s.table, 4, 0xDEADBEEF);  // inspection value
}

// The counterpart of fillOld: a value changed in one must be changed in the other. Times were
// written as seconds after kTime32Epoch, hence the sums with epoch.
void expectOld(const cQelCenterRecord& r, const OldShape& s) {
    const s64 epoch = QelCenterCodes::kTime32Epoch;
    EXPECT_EQ(r.mStamps[0], epoch + 1000);
    EXPECT_EQ(r.mStamps[1], epoch + 3000);
    EXPECT_EQ(r.mStamps[2], epoch + 2000);
    EXPECT_EQ(r.mIncomeTotalA[1][1], 0xCAFE0001u);
    EXPECT_EQ(r.mIncomePayoutD[1][5], 0xBEEF);
    EXPECT_EQ(r.mTenDayIncome[3][5][9], 0x12345678u);
    EXPECT_EQ(r.mTenDayIncomeWord[0][0][0], 300);
    EXPECT_EQ(r.mTenDayIncomeWord[2][5][9], 0x1234);
    EXPECT_EQ(r.mTenDayGames[0][0], 0xFFFF);
    EXPECT_EQ(r.mCenterErrorCodes[1], 0x0102);
    EXPECT_EQ(r.mStationErrorTimes[5][39], epoch + 77);
    EXPECT_EQ(r.mRentalB[0][0], 700);
    EXPECT_EQ(r.mJackpotWinValue[0], 0x12345);
    EXPECT_EQ(r.mPayoutByte, 0x42);
    EXPECT_EQ(r.mSetupByte, 0x24);
    EXPECT_EQ(r.mAttendantA[11], 0x0A0Au);
    EXPECT_EQ(r.mAttendantX[17], 4000);
    EXPECT_EQ(r.mAttendantY[0], 3000);
    for (u32 j = 0; j < 18; ++j) {
        // The older layouts have no rows for Z and W, so these must be 0 and not bytes taken from
        // a neighbouring row.
        EXPECT_EQ(r.mAttendantZ[j], 0);
        EXPECT_EQ(r.mAttendantW[j], 0);
    }
    EXPECT_EQ(r.mAttendantC[0], 0x0C0C0C0Cu);
    EXPECT_EQ(r.mIncomeRate[5], 55);
    EXPECT_EQ(r.mStationSwitches[6], 1);
    EXPECT_EQ(r.mStationModes[1], 2);
    EXPECT_EQ(r.mAttendantFirstWords[0], 0x3333);
    EXPECT_EQ(r.mAttendantLastBytes[0], s.lastAttendant ? 9 : 0);

    const cQelCenterSettings& t = r.mSettings;
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(t.mStationVolumes[n][0], n + 1);
    EXPECT_EQ(t.mCenterVolumes[0], 1);
    EXPECT_EQ(t.mCenterVolumes[2], 3);
    EXPECT_EQ(t.mPayoutRate[0], 77);
    EXPECT_EQ(t.mPayoutPeriod[0] + 0, 7000);
    EXPECT_EQ(t.mPayoutFlagA[0], 1);
    EXPECT_EQ(t.mPayoutTendency[0], 2);
    EXPECT_EQ(t.mPayoutBalance[0], 1);
    EXPECT_EQ(t.mEcoMode, 1);
    EXPECT_EQ(t.mMaxCredits + 0, 20000);
    EXPECT_EQ(t.mPayoutAttendant, 1);
    EXPECT_EQ(t.mMaxPayout + 0, 10000);
    EXPECT_EQ(t.mPayoutInterrupt, 0);
    EXPECT_EQ(t.mGameFlags3[0], 1);
    EXPECT_EQ(r.mSystemFlag, 0);
    EXPECT_EQ(t.mMaxBet + 0, 300);
    EXPECT_EQ(t.mWeekdayBetTimeOn, 0);
    EXPECT_EQ(t.mGameFlagC, 1);
    EXPECT_EQ(t.mExchangeCredits, 33);
    EXPECT_EQ(t.mBonusEnabled, 1);
    EXPECT_EQ(t.mBonusMedals, 9);
    EXPECT_EQ(t.mBonusCredits + 0, 500);
    EXPECT_EQ(t.mStationFlagA[0], 1);
    EXPECT_EQ(t.mStationValueA[0] + 0, 50);
    EXPECT_EQ(t.mStationFlagB[0], 0);
    EXPECT_EQ(t.mStationValueC[0] + 0, 20000);
    EXPECT_EQ(t.mStationValueB[0] + 0, 30);
    EXPECT_EQ(t.mStationFlagC[0], s.stationFlagC ? 1 : 0);
    EXPECT_EQ(t.mClosingAnnounce, 1);
    EXPECT_EQ(t.mClosingLead, 60);
    EXPECT_EQ(t.mClosingHour, 22);
    EXPECT_EQ(t.mClosingMinute, 30);
    EXPECT_EQ(t.mBetTimeSetting, 30);
    EXPECT_EQ(t.mWeekdayBetTimes[0], 60);
    EXPECT_EQ(t.mWeekdayBetTimes[1], 20);
    EXPECT_TRUE(r.settingsCopyMatches());

    EXPECT_EQ(r.mStationTotals[0][1], 0x51515151u);
    EXPECT_EQ(r.mStationTable[0][0], 0x61616161u);
    EXPECT_EQ(r.mPatternTable[0], 0xA);
    EXPECT_EQ(r.mPatternTable[1], 0x9);
    EXPECT_EQ(r.mInspectionValue, 0xDEADBEEFu);
}

TEST_F(CenterRecordTest, OlderLayoutsRestoreFromTheirOffsetsAndTheNextSaveIsNew) {
    for (const OldShape& shape : kOldShapes) {
        SCOPED_TRACE(testing::Message() << std::hex << shape.version);
        auto image = emptyImage();
        makeBank(image, 2, shape.version, 1600000000, 0, 0);
        u8* bank = image.data() + 2 * sBackup::kBankSize;
        u8* data = bank + sBackup::kDataOffset;
        // Clears whatever makeBank put into the data area, so that the bank holds nothing but the
        // values of fillOld.
        memset(data, 0, sBackup::kDataSize);
        fillOld(data, shape);
        // The checksum covers the data just written, so it has to be computed last; with a stale
        // one the bank could not be expected to load.
        put(bank, sBackup::kCrcOffset, 4, referenceCrc(bank, sBackup::kCrcOffset, shape.version));
        auto medium = std::make_shared<platform::BackupMedium>(image);
        auto backup = startCenter(medium);
        ASSERT_TRUE(backup->isLoaded());
        ASSERT_EQ(backup->getLoadedVersion(), shape.version);
        auto record = freshRecord();
        backup->restoreRecord(record.get());
        expectOld(*record, shape);

        ASSERT_TRUE(saveRecord(*backup, *record, medium));
        // Ends the first backup before another one is started on the same medium, so that the two
        // never work on it together.
        backup.reset();
        const auto after = medium->durable();
        // The old bank was put in slot 2, and the save goes to the slot after it, in the new
        // layout.
        EXPECT_EQ(headerOf(after.data(), 3).version, kLayoutNew);
        // The new layout keeps the ten-day words' low bytes alone.
        auto restarted = startCenter(medium);
        auto again = freshRecord();
        restarted->restoreRecord(again.get());
        // The old layout gave back the whole 300; after one save in the new layout only its low
        // byte, 44, is left.
        EXPECT_EQ(again->mTenDayIncomeWord[0][0][0], 44);
        EXPECT_EQ(again->mInspectionValue, 0xDEADBEEFu);
    }
}

}  // namespace
