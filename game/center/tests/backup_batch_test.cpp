// The stations' medal batch numbers in the backup memory: the word after
// each bank's CRC, its check, and the number the memory holds for good
// (what a satellite may echo to its board).

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "backup_test_support.h"
#include "game/center/records/cQelCenterRecord.h"
#include "game/center/records/sQelBackup.h"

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

TEST(BackupBatch, TheNumbersComeBackWithTheBankAndOnlyWithIt) {
    auto medium = std::make_shared<platform::BackupMedium>();
    auto backup = start(medium);
    auto r = record();
    // 0-14 fit the word; larger numbers and none come back unknown.
    const u32 numbers[6] = {0, 9, 14, 15, 99, kUnknown};
    const u32 kept[6] = {0, 9, 14, kUnknown, kUnknown, kUnknown};
    std::copy(numbers, numbers + 6, r->mMedalBatch);
    store(*backup, *r);
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    // While running, the memory holds the whole numbers of its last save.
    ASSERT_TRUE(waitUntil([&] { return backup->getStoredMedalBatch(1) == 9; }));
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(backup->getStoredMedalBatch(s), numbers[s]) << s;
    backup.reset();

    const std::vector<u8> image = medium->durable();
    auto again = start(std::make_shared<platform::BackupMedium>(image));
    auto restored = record();
    again->restoreRecord(restored.get());
    for (u32 s = 0; s < 6; ++s) {
        EXPECT_EQ(restored->mMedalBatch[s], kept[s]) << s;
        EXPECT_EQ(again->getStoredMedalBatch(s), kept[s]) << s;
    }

    // The same bank sealed again by a program that leaves the word alone,
    // or a word that was spoilt: nothing is known.
    struct Case {
        const char* why;
        void (*spoil)(u8* bank);
    };
    const Case cases[] = {
        {"sealed again without the word",
         [](u8* bank) {
             bank[sBackup::kDataOffset + 100] ^= 1;
             storeU32(bank + sBackup::kCrcOffset, referenceCrc(bank, sBackup::kCrcOffset, kLayoutNew));
         }},
        {"a bit of the word flipped", [](u8* bank) { bank[sQelBackup::kBatchWordOffset] ^= 2; }},
    };
    for (const Case& c : cases) {
        std::vector<u8> spoilt = image;
        const s32 newest = again->getCurrentBank() == 0 ? 3 : again->getCurrentBank() - 1;
        c.spoil(spoilt.data() + static_cast<size_t>(newest) * sBackup::kBankSize);
        auto third = start(std::make_shared<platform::BackupMedium>(spoilt));
        ASSERT_TRUE(third->isLoaded()) << c.why;
        auto back = record();
        third->restoreRecord(back.get());
        for (u32 s = 0; s < 6; ++s) {
            EXPECT_EQ(back->mMedalBatch[s], kUnknown) << c.why << ", station " << s;
            EXPECT_EQ(third->getStoredMedalBatch(s), kUnknown) << c.why << ", station " << s;
        }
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
