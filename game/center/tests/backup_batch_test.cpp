// The stations' medal and coin batch numbers in the backup memory: their
// codes in the station words (medals) and the today's ten-day games words
// (coins) of each bank's data area, and the number the memory holds for
// good (what a satellite may echo to its board).

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>

#include "backup_test_support.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/sQelBackup.h"
#include "game/common/cQelSatelliteErrorData.h"

using namespace backup_test;

namespace backup_batch_test {

constexpr u32 kUnknown = cQelCenterRecord::kBatchUnknown;

class Backup : public sQelBackup {
public:
    Backup() { setTimeSource(&testNow); }
};

std::unique_ptr<cQelCenterRecord> record() {
    auto r = std::make_unique<cQelCenterRecord>();
    memset(static_cast<void*>(r.get()), 0, sizeof(*r));
    r->reset(1700000000);
    return r;
}

// A flush hook that holds the writer until the test lets it go.
struct HeldFlush {
    std::promise<void> release;
    std::shared_future<void> released{release.get_future().share()};
    void hook(platform::FakeBackupDevice& device) {
        std::shared_future<void> f = released;
        device.setFlushHook([f] { f.wait(); });
    }
};

std::unique_ptr<Backup> start(const std::shared_ptr<platform::BackupMedium>& medium,
                              platform::FakeBackupDevice** device = nullptr) {
    auto backup = std::make_unique<Backup>();
    auto d = std::make_unique<platform::FakeBackupDevice>(medium);
    if (device) *device = d.get();
    backup->attachDevice(std::move(d));
    backup->initialize();
    backup->enableSave();
    return backup;
}

// storeRecord and the hand-over (the writer may still be busy afterwards).
void store(Backup& backup, cQelCenterRecord& r) {
    const s32 bank = backup.getCurrentBank();
    ASSERT_TRUE(waitUntil([&] {
        backup.storeRecord(&r);
        backup.update();
        return backup.getCurrentBank() != bank;
    }));
}

TEST(BackupBatch, TheNumbersComeBackWithTheBankInsideItsCheckAndOnlyWithIt) {
    auto medium = std::make_shared<platform::BackupMedium>();
    auto backup = start(medium);
    auto r = record();
    // 0-30 come back exactly; a larger number as its code's number (31
    // gives 0, 99 gives 6), none as none.
    const u32 numbers[6] = {0, 9, 30, 31, 99, kUnknown};
    const u32 kept[6] = {0, 9, 30, 0, 6, kUnknown};
    std::copy(numbers, numbers + 6, r->mMedalBatch);
    // The coins' numbers the other way round.
    std::reverse_copy(numbers, numbers + 6, r->mCoinBatch);
    // Settings in the station words the codes share, and games in the
    // ten-day words.
    r->mSettings.mStationFlagA[1] = 1;
    r->mSettings.mStationFlagC[5] = 1;
    for (u32 s = 0; s < 6; ++s) r->mTenDayGames[s][0] = static_cast<u16>(0xFFFF - s);
    store(*backup, *r);
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    // While running, the memory holds the whole numbers of its last save.
    ASSERT_TRUE(waitUntil([&] { return backup->getStoredMedalBatch(1) == 9; }));
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(backup->getStoredMedalBatch(s), numbers[s]) << s;
        EXPECT_EQ(backup->getStoredCoinBatch(s), numbers[5 - s]) << s;
    }
    backup.reset();

    const std::vector<u8> image = medium->durable();
    // Nothing beyond the rows: the bank's reserved header bytes, the data
    // area from 7988 and the word after the CRC stay as the memory held them.
    for (u32 b = 0; b < sBackup::kBankCount; ++b) {
        const u8* bank = image.data() + static_cast<size_t>(b) * sBackup::kBankSize;
        for (u32 at : {5u, 6u, 7u}) EXPECT_EQ(bank[at], 0) << "bank " << b << " byte " << at;
        for (u32 at = sBackup::kDataOffset + 7988; at < sBackup::kCrcOffset; ++at)
            ASSERT_EQ(bank[at], 0) << "bank " << b << " byte " << at;
        for (u32 at = sBackup::kCrcOffset + 4; at < sBackup::kBankSize; ++at)
            ASSERT_EQ(bank[at], 0) << "bank " << b << " byte " << at;
    }
    auto again = start(std::make_shared<platform::BackupMedium>(image));
    auto restored = record();
    again->restoreRecord(restored.get());
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(restored->mMedalBatch[s], kept[s]) << s;
        EXPECT_EQ(again->getStoredMedalBatch(s), kept[s]) << s;
        EXPECT_EQ(restored->mCoinBatch[s], kept[5 - s]) << s;
        EXPECT_EQ(again->getStoredCoinBatch(s), kept[5 - s]) << s;
        EXPECT_EQ(restored->mTenDayGames[s][0], 0xFFFF - s) << s;
    }
    EXPECT_EQ(restored->mSettings.mStationFlagA[1], 1);
    EXPECT_EQ(restored->mSettings.mStationFlagC[5], 1);

    // The codes are under the bank's CRC: a bit of one flipped spoils the
    // bank, and the one before it is restored.
    std::vector<u8> spoilt = image;
    const s32 newest = again->getCurrentBank() == 0 ? 3 : again->getCurrentBank() - 1;
    spoilt[static_cast<size_t>(newest) * sBackup::kBankSize + sBackup::kDataOffset + sQelBackup::kBatchCodeOffset +
           3] ^= 0x10;
    auto third = start(std::make_shared<platform::BackupMedium>(spoilt));
    EXPECT_FALSE(third->isLoaded()) << "the only bank was spoilt";

    // A bank an older program wrote holds no codes: nothing is known.
    auto older = record();
    std::vector<u8> plain(sBackup::kImageSize, 0);
    u8* bank = plain.data();
    storeU32(bank, kLayoutNew);
    sQelBackup::packRecord(*older, bank + sBackup::kDataOffset, 1700000000);
    for (u32 s = 0; s < 6; ++s) bank[sBackup::kDataOffset + sQelBackup::kBatchCodeOffset + 2 * s + 1] &= 0x07;
    bank[sBackup::kStampOffset] = 1;
    storeU32(bank + sBackup::kCrcOffset, referenceCrc(bank, sBackup::kCrcOffset, kLayoutNew));
    auto fourth = start(std::make_shared<platform::BackupMedium>(plain));
    ASSERT_TRUE(fourth->isLoaded());
    auto back = record();
    fourth->restoreRecord(back.get());
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(back->mMedalBatch[s], kUnknown) << s;
        EXPECT_EQ(fourth->getStoredMedalBatch(s), kUnknown) << s;
        EXPECT_EQ(back->mCoinBatch[s], kUnknown) << s;
        EXPECT_EQ(fourth->getStoredCoinBatch(s), kUnknown) << s;
    }
}

TEST(BackupBatch, ANumberCountsAsStoredOnlyOnceItsBankIsFlushed) {
    auto medium = std::make_shared<platform::BackupMedium>();
    platform::FakeBackupDevice* device = nullptr;
    auto backup = start(medium, &device);
    auto r = record();
    EXPECT_EQ(backup->getStoredMedalBatch(0), kUnknown) << "an empty memory holds nothing";

    r->mMedalBatch[0] = 4;
    store(*backup, *r);
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return backup->getStoredMedalBatch(0) == 4; }));

    // The next save's flush is held: the memory holds 4 until it is done.
    HeldFlush held;
    held.hook(*device);
    r->mMedalBatch[0] = 7;
    store(*backup, *r);
    backup->storeRecord(r.get());
    backup->update();
    EXPECT_EQ(backup->getStoredMedalBatch(0), 4u);
    held.release.set_value();
    ASSERT_TRUE(medium->waitForFlushes(2, testing_wait::kPatienceMs));
    EXPECT_TRUE(waitUntil([&] { return backup->getStoredMedalBatch(0) == 7; }));
}

TEST(BackupBatch, FailedWritesNeverLeaveTheSavesWritingIntoTheBankCountedAsStored) {
    auto medium = std::make_shared<platform::BackupMedium>();
    platform::FakeBackupDevice* device = nullptr;
    auto backup = start(medium, &device);
    auto r = record();
    r->mMedalBatch[2] = 3;
    store(*backup, *r);
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    ASSERT_TRUE(waitUntil([&] { return backup->getStoredMedalBatch(2) == 3; }));
    device->failWrites(true);
    // Round the four banks: the saves come back to the bank last flushed.
    for (u32 n = 5; n < 10; ++n) {
        r->mMedalBatch[2] = n;
        store(*backup, *r);
        const u32 stored = backup->getStoredMedalBatch(2);
        EXPECT_TRUE(stored == 3 || stored == kUnknown) << "save " << n << ": " << stored;
    }
}

}  // namespace backup_batch_test

namespace backup_fault_test {

using backup_batch_test::Backup;

constexpr u32 kStoreRow = cQelSatelliteErrorData::kRowBackupStore;
constexpr u32 kDataRow = cQelSatelliteErrorData::kRowBackupData;

// A restored credit past belief is refused, station by station; the others
// keep theirs.
TEST(BackupFault, ACreditAboveTheCreditLimitIsRefusedNotRestored) {
    struct Case {
        const char* why;
        u32 credit, waiting;
        bool refused;
    };
    const Case cases[] = {
        {"at the limit", 10000, 0, false},
        {"credit and hopper medals at the limit", 9000, 1000, false},
        {"one above with the hopper's medals", 9000, 1001, true},
        {"the wrapped word of a spoilt bank", 0xFFFFFFF0u, 0, true},
        {"both words huge (no wrap in the sum)", 0x80000000u, 0x80000000u, true},
    };
    auto medium = std::make_shared<platform::BackupMedium>();
    {
        auto backup = backup_batch_test::start(medium);
        auto r = backup_batch_test::record();
        ASSERT_EQ(r->mSettings.mMaxCredits, 10000);
        for (u32 s = 0; s < 5; ++s) {
            r->mAttendantA[s] = cases[s].credit;
            r->mAttendantA[6 + s] = cases[s].waiting;
            r->mMedalBatch[s] = 4;
            // Counters that allow any credit: only the limit refuses here.
            r->mIncomeTotalA[0][s] = 0xFFFFFFFFu;
        }
        r->mAttendantA[5] = 19;
        r->mIncomeTotalA[0][5] = 19;
        backup_batch_test::store(*backup, *r);
        ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
        EXPECT_EQ(backup->getFaultRow(), 0u);
    }
    backup_test::LogCapture capture;
    auto backup = backup_batch_test::start(std::make_shared<platform::BackupMedium>(medium->durable()));
    ASSERT_TRUE(backup->isLoaded());
    auto r = backup_batch_test::record();
    backup->restoreRecord(r.get());
    for (u32 s = 0; s < 5; ++s) {
        const Case& c = cases[s];
        EXPECT_EQ(r->mAttendantA[s], c.refused ? 0u : c.credit) << c.why;
        EXPECT_EQ(r->mAttendantA[6 + s], c.refused ? 0u : c.waiting) << c.why;
        EXPECT_EQ(r->mMedalBatch[s], c.refused ? cQelCenterRecord::kBatchUnknown : 4u) << c.why;
    }
    EXPECT_EQ(r->mAttendantA[5], 19u);
    EXPECT_EQ(backup->getFaultRow(), kDataRow);
    EXPECT_EQ(capture.countContaining("ST4: the restored credit 4294967280"), 1u) << "the refused value is logged";
}

// Below the credit limit, a credit is refused when the station's income
// totals could not have given it: half the limit (what the test mode's
// service credit reaches), the medals in, the medals won and the coins at
// the most medals a coin buys. Bets and payouts lower no bound.
TEST(BackupFault, ACreditAboveWhatTheStationsCountersAllowIsRefused) {
    struct Case {
        const char* why;
        u32 credit, waiting, medalsIn, won, coins;
        u32 bet, paidOut;
        bool refused;
    };
    // The default settings: limit 10000, 20 medals a coin, 100 for a bulk
    // exchange.
    const Case cases[] = {
        {"19 medals in and a credit of 19", 19, 0, 19, 0, 0, 0, 0, false},
        {"19 medals in and a spoilt credit of 9000", 9000, 0, 19, 0, 0, 0, 0, true},
        {"half the limit and the medals in, with the hopper's", 5000, 19, 19, 0, 0, 0, 0, false},
        {"one past them", 5000, 20, 19, 0, 0, 0, 0, true},
        {"wins and coins allow it", 9000, 0, 100, 3000, 9, 2000, 400, false},
        {"bets and payouts are not taken off", 6000, 0, 1000, 0, 0, 9000, 9000, false},
    };
    constexpr u32 kCases = sizeof(cases) / sizeof(cases[0]);
    static_assert(kCases <= 6);
    auto medium = std::make_shared<platform::BackupMedium>();
    {
        auto backup = backup_batch_test::start(medium);
        auto r = backup_batch_test::record();
        ASSERT_EQ(r->mSettings.mMaxCredits, 10000);
        ASSERT_EQ(r->mSettings.mExchangeCredits, 20);
        ASSERT_EQ(r->mSettings.mBonusCredits, 100);
        for (u32 s = 0; s < kCases; ++s) {
            const Case& c = cases[s];
            r->mAttendantA[s] = c.credit;
            r->mAttendantA[6 + s] = c.waiting;
            r->mIncomeTotalA[0][s] = c.medalsIn;
            r->mIncomeTotalA[1][s] = c.paidOut;
            r->mIncomeTotalA[2][s] = c.bet;
            r->mIncomeTotalA[3][s] = c.won;
            r->mIncomeTotalB[0][s] = static_cast<u16>(c.coins);
        }
        backup_batch_test::store(*backup, *r);
        ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    }
    backup_test::LogCapture capture;
    auto backup = backup_batch_test::start(std::make_shared<platform::BackupMedium>(medium->durable()));
    ASSERT_TRUE(backup->isLoaded());
    auto r = backup_batch_test::record();
    backup->restoreRecord(r.get());
    for (u32 s = 0; s < kCases; ++s) {
        const Case& c = cases[s];
        EXPECT_EQ(r->mAttendantA[s], c.refused ? 0u : c.credit) << c.why;
        EXPECT_EQ(r->mAttendantA[6 + s], c.refused ? 0u : c.waiting) << c.why;
        // The counters stay as they were: they are the station's history.
        EXPECT_EQ(r->mIncomeTotalA[0][s], c.medalsIn) << c.why;
    }
    EXPECT_EQ(backup->getFaultRow(), kDataRow);
    EXPECT_EQ(capture.countContaining("ST2: the restored credit 9000 (and 0 waiting for the hopper) is above the "
                                      "5019 its counters allow"),
              1u);
}

TEST(BackupFault, AStoreThatCannotKeepTheRecordsRaisesItsRow) {
    struct Case {
        const char* why;
        bool present, failWrites;
        u32 row;
    };
    const Case cases[] = {
        {"a working store", true, false, 0},
        {"no store", false, false, kStoreRow},
        {"writes that fail", true, true, kStoreRow},
    };
    for (const Case& c : cases) {
        auto medium = std::make_shared<platform::BackupMedium>();
        auto backup = std::make_unique<Backup>();
        auto device = std::make_unique<platform::FakeBackupDevice>(medium, c.present);
        device->failWrites(c.failWrites);
        backup->attachDevice(std::move(device));
        backup->initialize();
        backup->enableSave();
        auto r = backup_batch_test::record();
        // Saves go on; a failed write shows at a later one.
        if (c.row != 0) {
            EXPECT_TRUE(backup_test::waitUntil([&] {
                backup->storeRecord(r.get());
                backup->update();
                return backup->getFaultRow() != 0;
            })) << c.why;
        }
        for (int i = 0; i < 3; ++i) {
            backup->storeRecord(r.get());
            backup->update();
        }
        EXPECT_EQ(backup->getFaultRow(), c.row) << c.why;
    }
}

TEST(BackupFault, AStoreWhoseBanksAreAllDamagedRaisesTheDataRowAnEmptyOneDoesNot) {
    auto medium = std::make_shared<platform::BackupMedium>();
    {
        auto backup = backup_batch_test::start(medium);
        EXPECT_EQ(backup->getFaultRow(), 0u) << "an empty store";
        auto r = backup_batch_test::record();
        backup_batch_test::store(*backup, *r);
        ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    }
    std::vector<u8> image = medium->durable();
    for (u32 b = 0; b < sBackup::kBankCount; ++b) {
        if (backup_test::loadU32(image.data() + b * sBackup::kBankSize) != 0)
            image[b * sBackup::kBankSize + sBackup::kDataOffset + 10] ^= 0x40;
    }
    auto backup = backup_batch_test::start(std::make_shared<platform::BackupMedium>(image));
    EXPECT_FALSE(backup->isLoaded());
    EXPECT_EQ(backup->getFaultRow(), kDataRow);
}

}  // namespace backup_fault_test
