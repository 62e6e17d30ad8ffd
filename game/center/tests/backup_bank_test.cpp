// The bank ring of the backup system: version words, the bank CRC, the
// choice of the bank to restore, sealing and the order of the saves.

#include <gtest/gtest.h>

#include "backup_test_support.h"

using namespace backup_test;
using platform::BackupMedium;

namespace {

// The messages the tests provoke are checked where they matter; the rest stay off the output.
class QuietBackupLog : public testing::Environment {
public:
    // googletest calls this once before the first test runs, so the quiet sink is in place by the
    // time a test starts a backup on a bad image.
    void SetUp() override { platform::setBackupLogSink(&quietLog); }
};
// The initialiser registers the environment before main runs the tests; the pointer itself has no
// further use. googletest owns the object and deletes it, so nothing here may.
const testing::Environment* const sQuietBackupLog = testing::AddGlobalTestEnvironment(new QuietBackupLog);

// The medium is shared because it has to outlive the backup: several tests destroy the backup and
// then read from the medium what reached the store.
std::shared_ptr<BackupMedium> mediumWith(const std::vector<u8>& image) { return std::make_shared<BackupMedium>(image); }

}  // namespace

// A name fills the version word from the top hex digit down, and digits it lacks stay 0: "0923"
// gives 0x09230000. A ninth character is dropped. A character that is no hex digit still takes its
// place, as 0, so "12x4" reads as 1, 2, 0, 4. Null and empty names both give 0.
TEST(BackupVersion, ParsesLayoutNames) {
    struct Case {
        const char* text;
        u32 version;
    };
    const Case cases[] = {
        {"170116", 0x17011600}, {"0923", 0x09230000},
        {"0406", 0x04060000},   {"0329", 0x03290000},
        {"12x4", 0x12040000},   {"123456789", 0x12345678},
        {"abcDEF", 0xABCDEF00}, {"", 0},
        {nullptr, 0},           {"g", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(sBackup::parseVersion(c.text), c.version);
    }
}

TEST(BackupCrc, IsTheReflectedCrcStartedAtTheVersionWord) {
    std::vector<u8> bank(sBackup::kBankSize);
    // Without the shift term the pattern would repeat every 256 bytes. With it, byte 0 is 0 and
    // byte 256 is 8, so a CRC taken over the wrong stretch of the bank does not match by accident.
    for (u32 i = 0; i < bank.size(); ++i) bank[i] = static_cast<u8>(i * 37 + (i >> 5));
    for (u32 version : {kLayoutNew, kLayoutOld, 0x12345678u}) {
        // The word goes in before the CRC is taken because the covered bytes begin with it: 0 to
        // 8183, with the version as the start value.
        storeU32(bank.data(), version);
        EXPECT_EQ(sBackup::computeBankCrc(bank.data(), version), referenceCrc(bank.data(), 8184, version));
    }
    // Started at the version word, the word itself drops out: a changed
    // version word keeps the CRC. This is why only known layouts are chosen.
    storeU32(bank.data(), kLayoutNew);
    const u32 crc = sBackup::computeBankCrc(bank.data(), kLayoutNew);
    // A reflected CRC combines its register with the incoming data by XOR. A register that starts
    // equal to the first word therefore cancels to 0, whatever that word is, and flipping a bit in
    // both places changes nothing.
    storeU32(bank.data(), kLayoutNew ^ 0x00000100);
    EXPECT_EQ(sBackup::computeBankCrc(bank.data(), kLayoutNew ^ 0x00000100), crc);
    // Bytes past the CRC are not covered; every other byte is.
    bank[8190] ^= 0xFF;
    EXPECT_EQ(sBackup::computeBankCrc(bank.data(), kLayoutNew ^ 0x00000100), crc);
    // 8183 is the last covered byte, so a length one byte short would show here.
    bank[8183] ^= 0x01;
    EXPECT_NE(sBackup::computeBankCrc(bank.data(), kLayoutNew ^ 0x00000100), crc);
}

TEST(BackupBankChoice, NewestValidBankOfAKnownLayoutWins) {
    struct BankSpec {
        // 0 leaves the bank as the empty image has it; the stamp and counter beside it are then
        // ignored.
        u32 version;
        s64 stamp;
        u8 counter;
        // One data bit is flipped after the bank was sealed, so its CRC no longer fits.
        bool damaged;
    };
    struct Case {
        const char* name;
        BankSpec banks[4];
        s32 chosen;  // -1: none
    };
    // Each row gives the four banks and the one that must win. In the first, banks 1 and 2 share
    // the newest stamp, 300, and counter 5 beats 2; bank 3 has the highest counter, 9, but its
    // stamp of 200 has already lost. The row on the year 9999 pins the limit as inclusive:
    // kMaxStamp itself is chosen, one more is refused.
    const Case cases[] = {
        {"stamp, then counter",
         {{kLayoutNew, 100, 0, false},
          {kLayoutNew, 300, 2, false},
          {kLayoutNew, 300, 5, false},
          {kLayoutNew, 200, 9, false}},
         2},
        {"ties go to the lower bank",
         {{0, 0, 0, false}, {kLayoutNew, 500, 3, false}, {kLayoutNew, 400, 0, false}, {kLayoutNew, 500, 3, false}},
         1},
        {"damaged bank 0, older layout newest",
         {{kLayoutNew, 900, 0, true}, {kLayoutNew, 100, 0, false}, {0, 0, 0, false}, {kLayoutOld, 200, 0, false}},
         3},
        {"an unknown layout is never chosen",
         {{kLayoutNew, 100, 0, false}, {0x12345678, 900, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}},
         0},
        // Stamp 0 with counter 0 is a bank cut off after its version word.
        {"a lone valid bank at stamp 0 and counter 0 is never chosen",
         {{0, 0, 0, false}, {0, 0, 0, false}, {kLayoutNew, 0, 0, false}, {0, 0, 0, false}},
         -1},
        // Sealed again within second 0: it holds a record.
        {"one at stamp 0 with a counter is",
         {{kLayoutNew, 0, 1, false}, {0, 0, 0, false}, {kLayoutNew, 0, 0, false}, {0, 0, 0, false}},
         0},
        {"the higher counter at stamp 0 wins",
         {{kLayoutNew, 0, 1, false}, {kLayoutNew, 0, 7, false}, {0, 0, 0, false}, {0, 0, 0, false}},
         1},
        {"and any later stamp beats it",
         {{kLayoutNew, 0, 255, false}, {0, 0, 0, false}, {kLayoutNew, 1, 0, false}, {0, 0, 0, false}},
         2},
        {"one at a negative stamp is never chosen, whatever its counter",
         {{kLayoutNew, -5, 200, false}, {0, 0, 0, false}, {kLayoutOld, INT64_MIN, 0, false}, {0, 0, 0, false}},
         -1},
        {"a negative stamp loses to a positive one",
         {{kLayoutNew, -5, 200, false}, {kLayoutNew, 1, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}},
         1},
        {"a stamp past the year 9999 is damage",
         {{kLayoutNew, 100, 0, false},
          {kLayoutNew, INT64_MAX, 255, false},
          {kLayoutNew, sBackup::kMaxStamp + 1, 0, false},
          {kLayoutNew, sBackup::kMaxStamp, 0, false}},
         3},
        {"fresh memory", {{0, 0, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}, {0, 0, 0, false}}, -1},
        {"every bank damaged",
         {{kLayoutNew, 1, 0, true}, {kLayoutNew, 2, 0, true}, {kLayoutOld, 3, 0, true}, {kLayoutNew, 4, 0, true}},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> image = emptyImage();
        for (u32 b = 0; b < 4; ++b) {
            const BankSpec& s = c.banks[b];
            if (s.version == 0) continue;
            // The data pattern is numbered 10 + b, so the loaded data tells which bank it came
            // from.
            makeBank(image, b, s.version, s.stamp, s.counter, 10 + b);
            // Byte 4000 lies well inside the bytes the CRC covers; the header stays intact, so the
            // CRC alone can give the damage away.
            if (s.damaged) image[b * sBackup::kBankSize + 4000] ^= 0x10;
        }
        auto backup = startOn(mediumWith(image));
        // The choice is asked for directly on the image, and the state the start left behind is
        // then checked against the same answer.
        EXPECT_EQ(backup->chooseBank(image.data()), c.chosen);
        // This has to stop the test on a mismatch, since the lines below read the loaded data.
        ASSERT_EQ(backup->isLoaded(), c.chosen >= 0);
        if (c.chosen >= 0) {
            EXPECT_EQ(backup->getLoadedVersion(), c.banks[c.chosen].version);
            ASSERT_NE(backup->getLoadedData(), nullptr);
            EXPECT_TRUE(dataIs(backup->getLoadedData(), 10 + c.chosen));
            // The next save goes to the following bank, which holds its own bytes.
            const s32 next = (c.chosen + 1) % 4;
            EXPECT_EQ(backup->getCurrentBank(), next);
            EXPECT_EQ(std::memcmp(backup->getImage() + next * sBackup::kBankSize,
                                  image.data() + next * sBackup::kBankSize, sBackup::kBankSize),
                      0);
        } else {
            // With nothing to restore there is no version and no data, and the ring begins at bank
            // 0.
            EXPECT_EQ(backup->getLoadedVersion(), 0u);
            EXPECT_EQ(backup->getLoadedData(), nullptr);
            EXPECT_EQ(backup->getCurrentBank(), 0);
        }
    }
}

// Three of the four banks are each unusable for a different reason: a bad CRC, an unknown layout,
// and stamp 0 with counter 0. The total of 3 messages also shows that the restored bank 0 is not
// reported.
TEST(BackupBankChoice, SkippedBanksAreLogged) {
    std::vector<u8> image = emptyImage();
    makeBank(image, 0, kLayoutNew, 10, 0, 1);
    makeBank(image, 1, kLayoutNew, 20, 0, 2);
    image[sBackup::kBankSize + 100] ^= 1;
    makeBank(image, 2, 0x12345678, 30, 0, 3);
    makeBank(image, 3, kLayoutNew, 0, 0, 4);
    {
        // The capture is made before the backup so that it catches the messages of the start,
        // which is where the banks are examined.
        LogCapture log;
        auto backup = startOn(mediumWith(image));
        EXPECT_TRUE(backup->isLoaded());
        EXPECT_EQ(log.countContaining("bank 1 is damaged"), 1u);
        EXPECT_EQ(log.countContaining("bank 2 holds the unknown layout 0x12345678"), 1u);
        EXPECT_EQ(log.countContaining("bank 3 was never sealed"), 1u);
        EXPECT_EQ(log.count(), 3u);
    }
    for (bool damaged : {false, true}) {
        LogCapture log;
        std::vector<u8> none = emptyImage();
        // This bank has a sound CRC but an unknown layout. That is enough to tell a store with
        // nothing usable in it from one that is empty, and the two get different messages.
        if (damaged) makeBank(none, 3, 0x12345678, 30, 0, 3);
        auto backup = startOn(mediumWith(none));
        EXPECT_FALSE(backup->isLoaded());
        EXPECT_EQ(log.countContaining(damaged ? "no valid bank" : "the store is empty"), 1u);
    }
}

// The first save goes to the bank after the restored one, so the state just restored is the last
// to be overwritten: with bank 2 restored the order is 3, 0, 1, 2. On fresh memory the saves begin
// at bank 0.
TEST(BackupRing, SavesCycleThroughTheBanksFromTheOneAfterTheRestoredBank) {
    struct Case {
        s32 restored;  // -1: fresh memory
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {-1, {0, 1, 2, 3, 0, 1}},
        {2, {3, 0, 1, 2, 3, 0}},
        {3, {0, 1, 2, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restored);
        std::vector<u8> image = emptyImage();
        // The restored bank carries the current second, and the clock does not move during the
        // saves. The saves therefore outrank it, and each other, by counter alone.
        if (c.restored >= 0) makeBank(image, c.restored, kLayoutNew, gNow.load(), 0, 77);
        auto medium = mediumWith(image);
        auto backup = startOn(medium);
        backup->enableSave();
        for (u32 i = 0; i < c.order.size(); ++i) {
            ASSERT_EQ(saveNow(*backup, 100 + i), static_cast<s32>(c.order[i]));
            // Waiting for each flush leaves the writer free for the next save; a busy writer would
            // postpone the hand-over.
            ASSERT_TRUE(medium->waitForFlushes(i + 1, testing_wait::kPatienceMs));
        }
        // Exactly one write per save is expected, each starting at the first byte of its bank.
        std::vector<size_t> expected;
        for (size_t b : c.order) expected.push_back(b * sBackup::kBankSize);
        EXPECT_EQ(medium->writeOffsets(), expected);
        backup.reset();

        // Every save was flushed with its bank: a restart finds the last one.
        auto again = startOn(mediumWith(medium->durable()));
        ASSERT_TRUE(again->isLoaded());
        // Save i is filled with pattern 100 + i, so after six saves the restart must find 105.
        EXPECT_TRUE(dataIs(again->getLoadedData(), 100 + static_cast<u32>(c.order.size()) - 1));
    }
}

// Saving is not enabled and update is not called, so nothing is handed over and every seal lands
// in the same bank. The pairs show the rule: a later clock takes the new second with counter 0,
// otherwise the stamp stays and the counter rises. Each pair is thus greater than the one before,
// which the choice of the newest bank relies on.
TEST(BackupSeal, StampsAndCountersKeepGrowing) {
    auto medium = std::make_shared<BackupMedium>();
    auto backup = startOn(medium);
    const u8* image = backup->getImage();
    backup->setVersion(kLayoutNew);
    auto sealHere = [&](s64 now) {
        gNow = now;
        backup->seal();
        const BankHeader h = headerOf(image, static_cast<u32>(backup->getCurrentBank()));
        EXPECT_EQ(h.version, kLayoutNew);
        // The CRC is checked after every seal because stamp and counter lie within the covered
        // bytes, so a resealed bank needs a new one.
        EXPECT_EQ(loadU32(image + backup->getCurrentBank() * sBackup::kBankSize + sBackup::kCrcOffset),
                  referenceCrc(image + backup->getCurrentBank() * sBackup::kBankSize, 8184, kLayoutNew));
        return std::pair<s64, u8>(h.stamp, h.counter);
    };
    using P = std::pair<s64, u8>;
    EXPECT_EQ(sealHere(1000), P(1000, 0));
    EXPECT_EQ(sealHere(1000), P(1000, 1));
    EXPECT_EQ(sealHere(1000), P(1000, 2));
    EXPECT_EQ(sealHere(1001), P(1001, 0));
    // The wall clock set back: the stamp stays, the counter goes on.
    EXPECT_EQ(sealHere(900), P(1001, 1));
    EXPECT_EQ(sealHere(1001), P(1001, 2));
    // A full counter moves the stamp on rather than wrapping to 0.
    for (int i = 3; i <= 255; ++i) sealHere(1001);
    // The loop above has brought the counter to 255. Wrapping to (1001, 0) would make this seal
    // look older than the one before, so the stamp runs one second ahead of the clock instead.
    EXPECT_EQ(sealHere(1001), P(1002, 0));
    // The clock still says 1001, now behind the stamp of 1002, so this counts on just as it does
    // for a clock set back.
    EXPECT_EQ(sealHere(1001), P(1002, 1));
    EXPECT_EQ(sealHere(5000), P(5000, 0));
    // The clock is shared by the tests of this program, so it is put back for those that follow.
    gNow = 1500000000;
}

// A bank with stamp 0 and counter 0 counts as never sealed, and one with a negative stamp is
// refused. Taking such a clock as it is would make the save impossible to restore, so the first
// seal uses stamp 1.
TEST(BackupSeal, AClockAtOrBefore1970StillStampsABankThatIsRestored) {
    for (s64 clock : {s64{0}, s64{-86400}}) {
        SCOPED_TRACE(clock);
        auto medium = std::make_shared<BackupMedium>();
        auto backup = startOn(medium);
        backup->enableSave();
        gNow = clock;
        ASSERT_EQ(saveNow(*backup, 8), 0);
        EXPECT_EQ(headerOf(backup->getImage(), 0).stamp, 1);
        EXPECT_EQ(headerOf(backup->getImage(), 0).counter, 0);
        ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
        backup.reset();
        auto again = startOn(mediumWith(medium->durable()));
        ASSERT_TRUE(again->isLoaded());
        EXPECT_TRUE(dataIs(again->getLoadedData(), 8));
    }
    gNow = 1500000000;
}

// Bank 0 is restored with (2000, 5) and the save goes to bank 1, which holds (1999, 9). The new
// pair must be (2000, 6), counted on from the restored bank and not from the old content of bank
// 1. With the clock at 1500, a plain (1500, 0) would lose to bank 0 and the next start would bring
// back the older data.
TEST(BackupSeal, ARestartCountsOnFromTheRestoredBank) {
    for (s64 clock : {s64{2000}, s64{1500}}) {  // the same second, and a clock set back
        SCOPED_TRACE(clock);
        std::vector<u8> image = emptyImage();
        makeBank(image, 0, kLayoutNew, 2000, 5, 1);
        makeBank(image, 1, kLayoutNew, 1999, 9, 2);
        auto medium = mediumWith(image);
        auto backup = startOn(medium);
        ASSERT_TRUE(dataIs(backup->getLoadedData(), 1));
        backup->enableSave();
        gNow = clock;
        ASSERT_EQ(saveNow(*backup, 3), 1);
        const BankHeader h = headerOf(backup->getImage(), 1);
        EXPECT_EQ(h.stamp, 2000);
        EXPECT_EQ(h.counter, 6);
        ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
        backup.reset();
        auto again = startOn(mediumWith(medium->durable()));
        EXPECT_TRUE(dataIs(again->getLoadedData(), 3));
    }
    gNow = 1500000000;
}

TEST(BackupSeal, ASaveWritesOnlyTheFieldsOfTheBankFormatAndTheLayout) {
    // A layout that writes the first 100 data bytes; the rest of the data
    // area, the reserved bytes 5-7 and the bytes past the CRC are the bank's.
    constexpr u32 kWritten = 100;
    // Gives the bytes that no layout writes a recognisable content. Bytes 5 to 7 are covered by
    // the CRC, so it is computed again afterwards; otherwise the bank would be skipped as damaged.
    // The bytes behind the CRC are not covered.
    auto reserve = [](std::vector<u8>& image, u32 bank, u8 fill) {
        u8* b = image.data() + bank * sBackup::kBankSize;
        for (u32 i = 5; i < 8; ++i) b[i] = static_cast<u8>(fill + i);
        for (u32 i = sBackup::kCrcOffset + 4; i < sBackup::kBankSize; ++i) b[i] = static_cast<u8>(fill ^ i);
        storeU32(b + sBackup::kCrcOffset, referenceCrc(b, sBackup::kCrcOffset, loadU32(b)));
    };
    struct Case {
        const char* name;
        u32 nextVersion;  // what the bank after the restored one holds
        bool keepsData;  // its data bytes the layout leaves alone stay
    };
    const Case cases[] = {
        {"an older copy of the same layout", kLayoutNew, true},
        {"an older copy of another layout", kLayoutOld, false},
        {"a bank never written", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> image = emptyImage();
        makeBank(image, 0, kLayoutNew, 200, 0, 1);
        reserve(image, 0, 0xA0);
        if (c.nextVersion) {
            makeBank(image, 1, c.nextVersion, 100, 0, 2);
        } else {
            // Whatever the board held, with no version word.
            fillData(image.data() + sBackup::kBankSize + sBackup::kDataOffset, 2);
        }
        // The fill differs from that of bank 0, so reserved bytes copied over from the restored
        // bank would show: byte 5 is 0x35 here and 0xA5 there.
        reserve(image, 1, 0x30);
        const std::vector<u8> before = image;

        auto medium = mediumWith(image);
        auto backup = startOn(medium);
        ASSERT_TRUE(dataIs(backup->getLoadedData(), 1));
        backup->enableSave();
        gNow = 300;
        backup->setVersion(kLayoutNew);
        // Only the first 100 bytes are written, as a layout shorter than the data area would do.
        // What the others hold afterwards is decided by setVersion.
        for (u32 i = 0; i < kWritten; ++i) backup->getData()[i] = static_cast<u8>(0xE0 ^ i);
        backup->seal();
        ASSERT_TRUE(waitUntil([&] {
            // The update hands bank 1 to the writer and moves on to bank 2. It is repeated because
            // an update that finds the writer busy leaves the bank for a later one.
            backup->update();
            return backup->getCurrentBank() == 2;
        }));
        ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
        backup.reset();
        gNow = 1500000000;

        const std::vector<u8> after = medium->durable();
        const u8* was = before.data() + sBackup::kBankSize;
        const u8* now = after.data() + sBackup::kBankSize;
        EXPECT_EQ(loadU32(now), kLayoutNew);
        EXPECT_EQ(headerOf(after.data(), 1).stamp, 300);
        EXPECT_EQ(loadU32(now + sBackup::kCrcOffset), referenceCrc(now, sBackup::kCrcOffset, kLayoutNew));
        for (u32 i = 5; i < 8; ++i) EXPECT_EQ(now[i], was[i]) << "reserved byte " << i;
        for (u32 i = sBackup::kCrcOffset + 4; i < sBackup::kBankSize; ++i) EXPECT_EQ(now[i], was[i]) << "byte " << i;
        for (u32 i = 0; i < kWritten; ++i) ASSERT_EQ(now[sBackup::kDataOffset + i], 0xE0 ^ i) << i;
        // The old bytes survive only where the bank already held the same layout. With another
        // layout or no version word they must be 0, so that stale bytes are not sealed as data of
        // the new layout.
        for (u32 i = kWritten; i < sBackup::kDataSize; ++i)
            ASSERT_EQ(now[sBackup::kDataOffset + i], c.keepsData ? was[sBackup::kDataOffset + i] : 0) << "data " << i;
        // The restored bank is left as it was.
        EXPECT_EQ(std::memcmp(after.data(), before.data(), sBackup::kBankSize), 0);
    }
}

// Bank 0 wins by its stamp, 100 against 50, although its layout is the older one. The current bank
// is then bank 1, which holds the new layout, so a single image serves both the matching and the
// differing setVersion.
TEST(BackupSeal, AnotherLayoutClearsTheDataAreaFirst) {
    std::vector<u8> image = emptyImage();
    makeBank(image, 0, kLayoutOld, 100, 0, 4);
    makeBank(image, 1, kLayoutNew, 50, 0, 5);
    auto backup = startOn(mediumWith(image));
    ASSERT_EQ(backup->getLoadedVersion(), kLayoutOld);
    ASSERT_TRUE(dataIs(backup->getLoadedData(), 4));
    ASSERT_EQ(backup->getCurrentBank(), 1);
    // The same layout keeps every byte the bank holds.
    backup->setVersion(kLayoutNew);
    EXPECT_TRUE(dataIs(backup->getData(), 5));
    // Another layout starts from a cleared data area.
    backup->setVersion(kLayoutOld);
    const u8* data = backup->getData();
    for (u32 i = 0; i < sBackup::kDataSize; ++i) ASSERT_EQ(data[i], 0) << i;
    // The restored bank is not touched.
    EXPECT_TRUE(dataIs(backup->getLoadedData(), 4));
}

TEST(BackupUpdate, DoesNothingWhileSavingIsDisabled) {
    auto medium = std::make_shared<BackupMedium>();
    // The backup is put together by hand, with a device but no call to initialize, because the
    // test is about which update does the initialising.
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::make_unique<platform::FakeBackupDevice>(medium));
    backup->update();
    EXPECT_FALSE(backup->isInitialized());
    EXPECT_FALSE(backup->isDeviceReady());

    // Enabled, the first update initialises; without a seal nothing is handed over.
    backup->enableSave();
    backup->update();
    EXPECT_TRUE(backup->isInitialized());
    EXPECT_TRUE(backup->isDeviceReady());
    EXPECT_EQ(backup->getCurrentBank(), 0);

    // A sealed bank is not handed over once saving is disabled again.
    backup->setVersion(kLayoutNew);
    backup->seal();
    backup->disableSave();
    backup->update();
    EXPECT_EQ(backup->getCurrentBank(), 0);
    // Destruction finishes a bank that is being written, so after it a wrong hand-over could no
    // longer be missed by looking too early.
    backup.reset();
    EXPECT_TRUE(medium->writeOffsets().empty());
}

TEST(BackupUpdate, ABusyWriterOnlyPostponesTheHandOver) {
    auto medium = std::make_shared<BackupMedium>();
    auto device = std::make_unique<platform::FakeBackupDevice>(medium);
    // Ownership of the device moves into the backup below, so the hook is set through this
    // pointer.
    platform::FakeBackupDevice* fake = device.get();
    // The events are declared before the backup and so outlive it, as the write hook refers to
    // them. Release is set once but waited for by the writes of both banks, so it has to stay set.
    platform::Event entered(true), release(true);
    fake->setWriteHook([&](size_t, size_t) {
        entered.set();
        release.wait(platform::kInfinite);
    });
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::move(device));
    backup->initialize();
    backup->enableSave();

    // Bank 0 goes to the writer, which then stops in the hook, and the current bank becomes 1.
    ASSERT_EQ(saveNow(*backup, 1), 0);
    ASSERT_TRUE(entered.wait(testing_wait::kPatienceMs));
    // The writer is held inside bank 0: frames go on, the same bank is
    // refilled and resealed, nothing is handed over and nothing waits.
    for (u32 frame = 2; frame < 50; ++frame) {
        backup->setVersion(kLayoutNew);
        fillData(backup->getData(), frame);
        backup->seal();
        backup->update();
        ASSERT_EQ(backup->getCurrentBank(), 1);
    }
    release.set();
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    // The next hand-over carries the latest state.
    ASSERT_TRUE(waitUntil([&] {
        // No further seal is made here: the one from the last frame is still pending and goes out
        // once the writer is free.
        backup->update();
        return backup->getCurrentBank() == 2;
    }));
    ASSERT_TRUE(medium->waitForFlushes(2, testing_wait::kPatienceMs));
    EXPECT_TRUE(dataIs(medium->durable().data() + sBackup::kBankSize + sBackup::kDataOffset, 49));
}

TEST(BackupUpdate, DestructionFinishesTheBankBeingWritten) {
    auto medium = std::make_shared<BackupMedium>();
    auto device = std::make_unique<platform::FakeBackupDevice>(medium);
    platform::Event entered(true), release(true);
    device->setWriteHook([&](size_t, size_t) {
        entered.set();
        release.wait(platform::kInfinite);
    });
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::move(device));
    backup->initialize();
    backup->enableSave();
    ASSERT_EQ(saveNow(*backup, 42), 0);
    ASSERT_TRUE(entered.wait(testing_wait::kPatienceMs));

    std::atomic<bool> destroyed{false};
    // The destructor waits for the writer, and the writer waits for release, which this thread
    // sets. Destroying the backup on this thread would therefore never return.
    std::thread destroyer([&] {
        backup.reset();
        destroyed = true;
    });
    // The writer is held inside the bank, so the destructor cannot be done.
    EXPECT_FALSE(destroyed.load());
    release.set();
    destroyer.join();
    // No wait is needed, unlike in the other tests: once the destructor has returned, the flush
    // must already have happened.
    EXPECT_EQ(medium->flushCount(), 1u);
    auto again = startOn(mediumWith(medium->durable()));
    ASSERT_TRUE(again->isLoaded());
    EXPECT_TRUE(dataIs(again->getLoadedData(), 42));
}
