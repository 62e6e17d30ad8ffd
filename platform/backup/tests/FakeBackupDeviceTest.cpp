/*
 * Checks a backup device double against the medium it shares with the test. The device takes the
 * writes and syncs; the medium is then asked for its current bytes, its durable bytes and the
 * image a power cut would leave. A write shows in the current bytes at once and in the durable
 * bytes after a sync. Failing and absent devices go through the same calls, and the count of log
 * lines shows which calls report something.
 */
#include "platform/backup/FakeBackupDevice.h"

#include "BackupTestSupport.h"

#include <string.h>

#include <gtest/gtest.h>

using backup_test::LogCapture;
using platform::BackupMedium;
using platform::FakeBackupDevice;
using platform::kBackupMemorySize;

namespace {

std::vector<uint8_t> filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

}  // namespace

TEST(FakeBackupDevice, PowerCutKeepsAPrefixOfTheSectorsWrittenSinceTheFlush) {
    auto medium = std::make_shared<BackupMedium>(filled(kBackupMemorySize, 0x11));
    FakeBackupDevice device(medium);
    ASSERT_TRUE(device.isReady());
    const std::vector<uint8_t> bank = filled(8192, 0x22);
    ASSERT_TRUE(device.write(8192, bank.data(), bank.size()));
    // 8192 bytes in sectors of 512 make 16 pending sectors, which is also the upper bound of the
    // loop below.
    ASSERT_EQ(medium->pendingSectors(), 16u);
    EXPECT_EQ(medium->current()[8192], 0x22);
    EXPECT_EQ(medium->durable()[8192], 0x11);

    for (size_t keep = 0; keep <= 16; ++keep) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> image = medium->afterPowerCut(keep, false, 1);
        for (size_t i = 0; i < kBackupMemorySize; ++i) {
            // The kept sectors count from the start of the write: keep = 3 gives 0x22 from 8192 to
            // 9727 and the old 0x11 everywhere else.
            const bool written = i >= 8192 && i < 8192 + keep * 512;
            ASSERT_EQ(image[i], written ? 0x22 : 0x11) << i;
        }
        if (keep > 0) {
            // A torn cut may spoil just the last kept sector. That sector must differ from what
            // was written, while the bytes before and after it must match the untorn image.
            const std::vector<uint8_t> torn = medium->afterPowerCut(keep, true, static_cast<uint32_t>(keep));
            const uint8_t* last = torn.data() + 8192 + (keep - 1) * 512;
            EXPECT_NE(memcmp(last, bank.data(), 512), 0);
            EXPECT_TRUE(std::equal(torn.begin(), torn.begin() + 8192 + (keep - 1) * 512, image.begin()));
            EXPECT_TRUE(std::equal(torn.begin() + 8192 + keep * 512, torn.end(), image.begin() + 8192 + keep * 512));
        }
    }

    ASSERT_TRUE(device.sync());
    EXPECT_EQ(medium->pendingSectors(), 0u);
    EXPECT_EQ(medium->durable(), medium->current());
    // With nothing pending, asking to keep 16 sectors and tear the last one changes nothing.
    EXPECT_EQ(medium->afterPowerCut(16, true, 3), medium->durable());
    EXPECT_EQ(medium->flushCount(), 1u);
    EXPECT_EQ(medium->writeOffsets(), std::vector<size_t>{8192});
}

TEST(FakeBackupDevice, UnalignedWritesJournalEverySectorTheyTouch) {
    auto medium = std::make_shared<BackupMedium>();
    FakeBackupDevice device(medium);
    const std::vector<uint8_t> bytes = filled(10, 0x33);
    // Ten bytes from 508 end at 517, so four fall in the first sector and six in the second.
    ASSERT_TRUE(device.write(508, bytes.data(), bytes.size()));
    EXPECT_EQ(medium->pendingSectors(), 2u);
    // Keeping one of the two sectors splits this single write: byte 511 is new and byte 512 is
    // still zero.
    const std::vector<uint8_t> half = medium->afterPowerCut(1, false, 0);
    EXPECT_EQ(half[511], 0x33);
    EXPECT_EQ(half[512], 0);
}

TEST(FakeBackupDevice, AFailedWriteIsLoggedOnceAndTheDeviceRecoversOnceWritesGoInAgain) {
    LogCapture log;
    auto medium = std::make_shared<BackupMedium>();
    FakeBackupDevice device(medium);
    device.failWrites(true);
    const std::vector<uint8_t> bytes = filled(16, 0x44);
    EXPECT_FALSE(device.write(0, bytes.data(), bytes.size()));
    EXPECT_FALSE(device.isReady());
    EXPECT_FALSE(device.sync());
    EXPECT_FALSE(device.write(0, bytes.data(), bytes.size()));
    // Two failed writes and a failed sync make one line between them.
    EXPECT_EQ(log.count(), 1u);
    EXPECT_EQ(medium->current()[0], 0);

    // Writes are still attempted. The sync after a failed write does not
    // end the failure (what that write held is not in the store); a write
    // and its sync that both go through do, once.
    device.failWrites(false);
    EXPECT_TRUE(device.write(0, bytes.data(), bytes.size()));
    EXPECT_FALSE(device.sync());
    EXPECT_FALSE(device.isReady());
    EXPECT_TRUE(device.write(0, bytes.data(), bytes.size()));
    EXPECT_TRUE(device.sync());
    EXPECT_TRUE(device.isReady());
    EXPECT_EQ(medium->durable()[0], 0x44);
    // The second line is the recovery; the sync that follows it succeeds without adding another.
    EXPECT_EQ(log.count(), 2u);
    EXPECT_EQ(log.countContaining("takes writes again"), 1u);
    EXPECT_TRUE(device.sync());
    EXPECT_EQ(log.count(), 2u);

    // A failure between two syncs keeps the device failed at the sync.
    device.failWrites(true);
    EXPECT_FALSE(device.write(0, bytes.data(), bytes.size()));
    device.failWrites(false);
    EXPECT_TRUE(device.write(0, bytes.data(), bytes.size()));
    EXPECT_FALSE(device.sync());
    EXPECT_FALSE(device.isReady());
    // The third line is the new failure. The sync that then reports false adds none.
    EXPECT_EQ(log.count(), 3u);
}

TEST(FakeBackupDevice, AnAbsentDeviceReadsZerosAndWritesNothing) {
    auto medium = std::make_shared<BackupMedium>(filled(kBackupMemorySize, 0x55));
    FakeBackupDevice device(medium, false);
    EXPECT_FALSE(device.isReady());
    // The values start nonzero so that a zero in out[0] shows the failed read cleared it.
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_FALSE(device.read(0, out, sizeof(out)));
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(device.write(0, out, sizeof(out)));
    EXPECT_FALSE(device.sync());
    EXPECT_EQ(medium->current(), filled(kBackupMemorySize, 0x55));
}
