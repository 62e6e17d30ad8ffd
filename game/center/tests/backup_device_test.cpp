// The backup system and its board: the property page, the watchdog kicks,
// a missing board, a board whose writes fail, and the store from the
// platform settings.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "backup_test_support.h"
#include "engine/core/VxPropertyList.h"
#include "platform/backup/BackupStore.h"
#include "platform/ini/PlatformSettings.h"
#include "platform/time/Clock.h"

using namespace backup_test;
using platform::BackupMedium;
using platform::BackupWatchdog;
using platform::FakeBackupDevice;

namespace {

// Holds copies of the property values, because the VxPropertyList that owns them is local to
// propertyPage and gone when that function returns.
struct PropertyRow {
    std::string name;
    u32 type;
    std::string text;  // string values
    u64 value;  // numbers
    bool readOnly;
};

// Registers the system's properties in a fresh list and reads them back in registration order. The
// values are a snapshot, so a test that changes the device state must call this again.
std::vector<PropertyRow> propertyPage(sBackup& backup) {
    VxPropertyList list;
    backup.registerProperties(&list);
    std::vector<PropertyRow> rows;
    for (u32 i = 0; i < list.getCount(); ++i) {
        VxProperty* p = list.getAt(i);
        PropertyRow row{p->getName(), p->getType(), "", 0, p->hasAttr(VxProperty::ATTR_READONLY)};
        // A property is read through the getter of its type. A 16-bit value goes through s16 first
        // so that its sign survives the widening: 0xFFFF becomes -1 and then a u64 of all ones,
        // which equals a negative constant cast to u64.
        if (row.type == VX_TYPE_STRING)
            row.text = p->getString();
        else if (row.type == VX_TYPE_S16)
            row.value = static_cast<u64>(static_cast<s16>(p->getU16()));
        else
            row.value = p->getU32();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(BackupDevice, WithoutABoardTheTestPageSaysSoAndTheWatchdogIsNeverKicked) {
    auto medium = std::make_shared<BackupMedium>();
    auto device = std::make_unique<FakeBackupDevice>(medium, false);
    // attachDevice takes over the device, so this raw pointer is the way to look at the fake
    // later. It is valid until the backup system is destroyed.
    FakeBackupDevice* fake = device.get();
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::move(device));
    backup->initialize();
    EXPECT_FALSE(backup->isLoaded());
    EXPECT_FALSE(backup->isDeviceReady());

    const std::vector<PropertyRow> rows = propertyPage(*backup);
    // Stops the test here on a wrong count, since the lines below index rows 0 to 4 directly.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].name, "デバイス状態");
    EXPECT_EQ(rows[0].text, "利用不可");
    EXPECT_EQ(rows[1].name, "ファームウェアバージョン");
    EXPECT_EQ(rows[1].text, "not use");
    EXPECT_EQ(rows[2].name, "ステータス");
    EXPECT_EQ(rows[2].type, static_cast<u32>(VX_TYPE_S16));
    EXPECT_EQ(rows[3].name, "起動時のDIPスイッチ");
    EXPECT_EQ(rows[4].name, "現在のDIPスイッチ");
    for (const PropertyRow& r : rows) EXPECT_TRUE(r.readOnly) << r.name;

    // Saves are sealed and handed over, but nothing is written; no kicks.
    backup->enableSave();
    for (u32 i = 0; i < 6; ++i) {
        // The bank number advances even without a board: six saves go to banks 0, 1, 2, 3, 0, 1.
        ASSERT_EQ(saveNow(*backup, i), static_cast<s32>(i % 4));
        backup->kickWatchdog();
    }
    EXPECT_EQ(fake->watchdog().status(), 0);
    EXPECT_EQ(fake->watchdog().clearCount(), 0u);
    // The medium is shared, so it outlives the system and its device and can still be inspected.
    // The fake pointer dangles from here on.
    backup.reset();
    EXPECT_TRUE(medium->writeOffsets().empty());
}

TEST(BackupDevice, WithABoardTheTestPageShowsItAndEveryKickClearsTheWatchdog) {
    platform::ManualClock clock;
    platform::installClock(&clock);
    auto medium = std::make_shared<BackupMedium>();
    // The last argument is the watchdog's period in milliseconds: the steps below expire it at 50
    // + 49 + 1 = 100. 0x81 is what both DIP switch rows must show.
    auto device = std::make_unique<FakeBackupDevice>(medium, true, "BD 3.01", 0x81, 100);
    FakeBackupDevice* fake = device.get();
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::move(device));
    backup->initialize();
    ASSERT_TRUE(backup->isDeviceReady());

    std::vector<PropertyRow> rows = propertyPage(*backup);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].text, "利用可能");
    EXPECT_EQ(rows[1].text, "BD 3.01");
    EXPECT_EQ(rows[2].value, 0u);
    EXPECT_EQ(rows[3].value, 0x81u);
    EXPECT_EQ(rows[4].value, 0x81u);

    // Not armed before the first kick.
    clock.advanceMs(1000);
    // 1000 ms is ten periods, yet nothing expires, because the period starts with a kick.
    EXPECT_FALSE(fake->watchdog().poll());
    backup->kickWatchdog();
    // The kick takes effect some time after the call returns, so the status is polled with a
    // bound.
    ASSERT_TRUE(waitUntil([&] { return backup->getWatchdogStatus() == BackupWatchdog::kStatusRunning; }));
    EXPECT_EQ(propertyPage(*backup)[2].value, static_cast<u64>(BackupWatchdog::kStatusRunning));

    // Kicked once per frame, it never expires; when the frames stop, it does.
    LogCapture log;
    for (int frame = 0; frame < 20; ++frame) {
        // Taken before the kick, so the wait below sees exactly this kick arrive. Moving the clock
        // before the clear had happened would add to the old period: 99 + 50 = 149 ms, which is
        // past the limit.
        const u64 clears = fake->watchdog().clearCount();
        backup->kickWatchdog();
        ASSERT_TRUE(waitUntil([&] { return fake->watchdog().clearCount() == clears + 1; }));
        clock.advanceMs(50);
        ASSERT_FALSE(fake->watchdog().poll());
        // 50 + 49 = 99 ms since the clear, one short of expiry.
        clock.advanceMs(49);
        ASSERT_FALSE(fake->watchdog().poll());
    }
    // The last pass of the loop left 99 ms on the watchdog, so one more completes the 100.
    clock.advanceMs(1);
    EXPECT_TRUE(fake->watchdog().poll());
    EXPECT_EQ(log.countContaining("watchdog expired"), 1u);
    // The system goes first, while the manual clock is still installed. The clock is then
    // uninstalled before this local object ends, or the process would keep a pointer to it.
    backup.reset();
    platform::installClock(nullptr);
}

TEST(BackupDevice, AStoreThatStopsWritingIsLoggedOnceAndShown) {
    LogCapture log;
    auto medium = std::make_shared<BackupMedium>();
    auto device = std::make_unique<FakeBackupDevice>(medium);
    FakeBackupDevice* fake = device.get();
    auto backup = std::make_unique<TestBackup>();
    backup->attachDevice(std::move(device));
    backup->initialize();
    backup->enableSave();
    ASSERT_EQ(saveNow(*backup, 1), 0);
    // saveNow returns at the hand-over, not when the bank is on the medium. Without this wait the
    // failure set below could also hit save 1.
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));

    fake->failWrites(true);
    // A failing board does not hold up the saves: the bank still moves on, where saveNow would
    // give -1 if it did not.
    for (u32 i = 2; i < 8; ++i) ASSERT_GE(saveNow(*backup, i), 0);
    backup->kickWatchdog();
    EXPECT_EQ(log.countContaining("failed"), 1u);
    EXPECT_EQ(propertyPage(*backup)[0].text, "利用不可");
    EXPECT_FALSE(fake->isReady());
    backup.reset();

    // What was saved before the failure is still there.
    auto again = startOn(std::make_shared<BackupMedium>(medium->durable()));
    ASSERT_TRUE(again->isLoaded());
    // Pattern 1 must come back, not one of the patterns 2 to 7 handed over after the writes began
    // to fail.
    EXPECT_TRUE(dataIs(again->getLoadedData(), 1));
}

TEST(BackupDevice, WithoutADeviceGivenTheStoreOfThePlatformSettingsIsUsed) {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/qel_backup_center_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/backup.bin";
    setenv("QEL_BACKUP_PATH", path.c_str(), 1);
    setenv("QEL_BACKUP_VERSION", "file 9.99", 1);
    {
        // No device is attached, so initialize takes the store named by the environment, which
        // must be set by now. The block destroys the system and so releases the file for the next
        // one.
        TestBackup backup;
        backup.initialize();
        ASSERT_TRUE(backup.isDeviceReady());
        EXPECT_STREQ(backup.getFirmwareVersion(), "file 9.99");
        backup.enableSave();
        ASSERT_EQ(saveNow(backup, 5), 0);
        ASSERT_EQ(saveNow(backup, 6), 1);  // the writer was idle again: bank 0 is durable
    }
    {
        TestBackup backup;
        backup.initialize();
        ASSERT_TRUE(backup.isLoaded());
        // Both banks hold a save; the later one, pattern 6, is loaded.
        EXPECT_TRUE(dataIs(backup.getLoadedData(), 6));

        // While it holds the store, a second system sees no board.
        LogCapture log;
        TestBackup second;
        second.initialize();
        EXPECT_FALSE(second.isDeviceReady());
        EXPECT_FALSE(second.isLoaded());
        EXPECT_STREQ(second.getDeviceStateText(), "利用不可");
        EXPECT_EQ(log.countContaining("in use by another process"), 1u);
    }
    {
        // A store that cannot be made: logged once, no board.
        LogCapture log;
        // The folder "missing" does not exist, so the file cannot be created in it.
        setenv("QEL_BACKUP_PATH", (std::string(folder) + "/missing/backup.bin").c_str(), 1);
        TestBackup backup;
        backup.initialize();
        EXPECT_FALSE(backup.isDeviceReady());
        EXPECT_EQ(log.count(), 1u);
    }
    // The environment belongs to the whole process, so later tests would otherwise pick up this
    // store.
    unsetenv("QEL_BACKUP_PATH");
    unsetenv("QEL_BACKUP_VERSION");
    // rmdir removes only an empty folder, so the file goes first.
    unlink(path.c_str());
    rmdir(folder);
}

TEST(BackupClass, IsRegisteredUnderTheSystemBaseAndCannotBeMadeByName) {
    VxDTI* dti = VxDTI::findByName("sBackup");
    ASSERT_NE(dti, nullptr);
    EXPECT_EQ(dti, &sBackup::DTI);
    EXPECT_EQ(dti->getParent(), &cSystem::DTI);
    EXPECT_EQ(dti->getSize(), sizeof(sBackup));
    // Lookup by name finds the type, but creating from it gives null. The tests use TestBackup,
    // which supplies isKnownVersion.
    EXPECT_EQ(dti->newInstance(), nullptr);
}

TEST(BackupClass, TheLiveSystemIsNamedProcessWide) {
    // Holds only if no earlier test left a backup system alive.
    EXPECT_EQ(sBackup::getInstance(), nullptr);
    {
        TestBackup backup;
        EXPECT_EQ(sBackup::getInstance(), &backup);
    }
    EXPECT_EQ(sBackup::getInstance(), nullptr);
}
