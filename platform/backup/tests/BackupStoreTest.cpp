/*
 * Runs BackupStore against real files in a temporary folder and checks both what the store returns
 * and what the file holds. The tests go from opening (missing, whole, short, oversized, unusable
 * or already held files) through writes and refused ranges to failure and recovery. Cases that
 * need a second process or a file size limit run in a forked child, which reports through its exit
 * status. The last test covers the settings, where process-wide environment variables and the
 * settings folder are changed and must be put back.
 */
#include "platform/backup/BackupStore.h"
#include "platform/ini/PlatformSettings.h"

#include "BackupTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using backup_test::LogCapture;
using backup_test::TempFolder;
using platform::BackupSettings;
using platform::BackupStore;
using platform::kBackupMemorySize;

namespace {

BackupSettings settingsFor(const std::string& path) {
    BackupSettings s;
    s.path = path;
    return s;
}

// Bytes that differ from their neighbours, so shifted or missing data shows up. Values wrap at
// 256: with seed 3 they start 3, 10, 17, and byte 37 is 262 - 256 = 6.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

// A folder that cannot be opened gives an empty list, just as an empty one does.
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Tells a file written in place from one replaced under the same name. 0 stands for a failed
// stat().
ino_t inodeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(BackupStore, MissingStoreIsCreatedZeroFilledWithNothingElseLeft) {
    TempFolder dir;
    LogCapture log;
    BackupStore store(settingsFor(dir.path("backup.bin")));
    ASSERT_TRUE(store.isReady());
    // readFile() gives no bytes for a missing file, so this comparison also proves that the file
    // exists and has its full size.
    EXPECT_EQ(dir.readFile("backup.bin"), std::vector<uint8_t>(kBackupMemorySize, 0));
    EXPECT_EQ(folderEntries(dir.root()), std::vector<std::string>{"backup.bin"});
    // The log tells a new store from one that was there empty.
    EXPECT_EQ(log.count(), 1u);
    EXPECT_EQ(log.countContaining("did not exist: a new store"), 1u);
    // Filled with 0xEE first, so the zeros checked below must have come from read().
    std::vector<uint8_t> read(kBackupMemorySize, 0xEE);
    EXPECT_TRUE(store.read(0, read.data(), read.size()));
    EXPECT_EQ(read, std::vector<uint8_t>(kBackupMemorySize, 0));
}

TEST(BackupStore, ExistingStoreIsKeptAndWrittenInPlace) {
    TempFolder dir;
    const std::vector<uint8_t> before = pattern(kBackupMemorySize, 3);
    ASSERT_TRUE(dir.writeFile("s.bin", before));
    // Taken before the store opens the file and compared after the sync: a new file renamed over
    // the old one would have another inode.
    const ino_t inode = inodeOf(dir.path("s.bin"));
    BackupStore store(settingsFor(dir.path("s.bin")));
    ASSERT_TRUE(store.isReady());

    std::vector<uint8_t> read(kBackupMemorySize);
    ASSERT_TRUE(store.read(0, read.data(), read.size()));
    EXPECT_EQ(read, before);

    // A write is in the file at once, before any flush; only its bytes change.
    const std::vector<uint8_t> bank = pattern(8192, 99);
    ASSERT_TRUE(store.write(8192, bank.data(), bank.size()));
    std::vector<uint8_t> expected = before;
    // The bank covers bytes 8192 to 16383; the comparison of the whole file also catches changes
    // on either side of it.
    std::copy(bank.begin(), bank.end(), expected.begin() + 8192);
    EXPECT_EQ(dir.readFile("s.bin"), expected);
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(inodeOf(dir.path("s.bin")), inode);
    EXPECT_TRUE(store.isReady());
}

TEST(BackupStore, SlowWritesGiveTheSameBytes) {
    TempFolder dir;
    BackupStore store(settingsFor(dir.path("s.bin")));
    ASSERT_TRUE(store.isReady());
    store.setWriteDelay(50);
    const std::vector<uint8_t> bytes = pattern(1300, 5);  // pieces of 512, 512, 276
    // The range runs from byte 100 to 1399, so the pieces start at 100, 612 and 1124, none of them
    // on a 512-byte boundary.
    ASSERT_TRUE(store.write(100, bytes.data(), bytes.size()));
    std::vector<uint8_t> read(bytes.size());
    ASSERT_TRUE(store.read(100, read.data(), read.size()));
    EXPECT_EQ(read, bytes);
}

TEST(BackupStore, ShortOrOversizedFilesKeepTheirBytes) {
    struct Case {
        size_t size;
        const char* logText;
    };
    // An empty file, a short one, one that lacks a single byte, and one that is 1000 bytes too
    // long. Each must open with exactly one message.
    const Case cases[] = {
        {0, "extended"},
        {100, "extended"},
        {kBackupMemorySize - 1, "extended"},
        {kBackupMemorySize + 1000, "only the first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempFolder dir;
        LogCapture log;
        const std::vector<uint8_t> original = pattern(c.size, 11);
        ASSERT_TRUE(dir.writeFile("s.bin", original));
        {
            // The inner scope destroys the store before the file is read back below, so the check
            // sees what is left after closing.
            BackupStore store(settingsFor(dir.path("s.bin")));
            ASSERT_TRUE(store.isReady());
            EXPECT_EQ(log.count(), 1u);
            EXPECT_EQ(log.countContaining(c.logText), 1u);

            std::vector<uint8_t> read(kBackupMemorySize);
            EXPECT_TRUE(store.read(0, read.data(), read.size()));
            // Bytes beyond the old end of a short file must read as zero.
            for (size_t i = 0; i < kBackupMemorySize; ++i) ASSERT_EQ(read[i], i < c.size ? original[i] : 0) << i;
            // Four equal bytes, so the check on the file does not depend on byte order.
            const uint32_t word = 0xA5A5A5A5;
            EXPECT_TRUE(store.write(kBackupMemorySize - 4, &word, 4));
            EXPECT_TRUE(store.sync());
        }
        const std::vector<uint8_t> after = dir.readFile("s.bin");
        // A short file grows to the memory size, while the oversized one keeps its extra 1000
        // bytes and is not truncated.
        ASSERT_EQ(after.size(), std::max(c.size, kBackupMemorySize));
        for (size_t i = 0; i < after.size(); ++i) {
            // Only the last four bytes of the memory were written. In the file that lacked one
            // byte, they replace three original bytes and the one that was added.
            if (i >= kBackupMemorySize - 4 && i < kBackupMemorySize)
                ASSERT_EQ(after[i], 0xA5) << i;
            else
                ASSERT_EQ(after[i], i < c.size ? original[i] : 0) << i;
        }
    }
}

TEST(BackupStore, UnusableStoresGiveNoDeviceAndOneMessage) {
    TempFolder dir;
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    // Opening one end of a FIFO can block until the other end is opened, so this case also
    // requires the constructor to return.
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* logText;
    };
    const Case cases[] = {
        {dir.path("folder"), "cannot open"},
        {dir.path("fifo"), "not a regular file"},
        {dir.path("missing/s.bin"), "cannot create"},
        {"", "path is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        BackupStore store(settingsFor(c.path));
        EXPECT_FALSE(store.isReady());
        EXPECT_EQ(log.count(), 1u);
        EXPECT_EQ(log.countContaining(c.logText), 1u);
        uint8_t bytes[16];
        memset(bytes, 0xEE, sizeof(bytes));
        EXPECT_FALSE(store.read(0, bytes, sizeof(bytes)));
        // A refused read still clears the caller's buffer: the first byte goes from 0xEE to 0.
        EXPECT_EQ(bytes[0], 0);
        EXPECT_FALSE(store.write(0, bytes, sizeof(bytes)));
        EXPECT_FALSE(store.sync());
        // The refused read, write and sync add no messages to the one from the opening.
        EXPECT_EQ(log.count(), 1u);
    }
    // The failed opening must not have left anything inside the folder either.
    EXPECT_TRUE(folderEntries(dir.path("folder")).empty());
}

TEST(BackupStore, ASecondHolderSeesNoDevice) {
    TempFolder dir;
    LogCapture log;
    const std::string path = dir.path("s.bin");
    {
        BackupStore first(settingsFor(path));
        ASSERT_TRUE(first.isReady());
        // The same process opens the file twice, so the lock has to conflict between two openings.
        // POSIX record locks belong to the process and would let the second one in.
        BackupStore second(settingsFor(path));
        EXPECT_FALSE(second.isReady());
        EXPECT_EQ(log.countContaining("in use by another process"), 1u);

        // Another process as well.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::setBackupLogSink([](const char*) {});
            BackupStore other(settingsFor(path));
            // Exit status 0 means that the store was refused. _exit() runs no destructors, so the
            // child's copy of dir does not delete the folder the parent still uses.
            _exit(other.isReady() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The first holder went out of scope above, and its lock must have gone with it.
    BackupStore again(settingsFor(path));
    EXPECT_TRUE(again.isReady());
}

// A store whose room cannot be had (here under a file size limit, as on a
// disk without room) is refused at the opening, not at a save; a store that
// was opened and whose writes then fail is failed until a write and its sync
// go through again. Each in a child process, which sets its own limit.
TEST(BackupStore, AStoreWithoutRoomIsRefusedAtTheOpeningAndAFailedOneRecovers) {
    TempFolder dir;
    ASSERT_TRUE(dir.writeFile("short.bin", pattern(100, 3)));
    ASSERT_TRUE(dir.writeFile("whole.bin", std::vector<uint8_t>(kBackupMemorySize, 0)));
    // Runs body in a forked child and returns its exit status, 100 plus the signal number if a
    // signal killed it (SIGKILL, 9, gives 109), or -1 if fork or wait failed. In the bodies below
    // 0 is success, and each other number names the step that went wrong.
    const auto inChild = [](auto body) {
        const pid_t child = fork();
        if (child == 0) _exit(body());
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    };
    // Lowers only the soft limit, since an unprivileged process may raise that again up to the
    // hard limit. Lifting it to RLIM_INFINITY later needs an unlimited hard limit; otherwise the
    // second child returns 5.
    const auto limitTo = [](rlim_t bytes) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    // Static, so the lambdas reach it without a capture and keepLines can convert to a plain
    // function pointer. Each child adds to its own copy; the parent's stays empty, so the second
    // child starts with no lines.
    static std::vector<std::string> lines;
    const auto keepLines = [](const char* line) { lines.push_back(line); };
    const auto logged = [](const char* text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };

    // The short store cannot grow to its 32 KB: no device; its bytes stay.
    EXPECT_EQ(inChild([&] {
                  platform::setBackupLogSink(keepLines);
                  // 4096 leaves room for the 100 bytes already there but not for the full memory.
                  if (!limitTo(4096)) return 2;
                  BackupStore store(settingsFor(dir.path("short.bin")));
                  if (store.isReady()) return 3;
                  return logged("cannot reserve") ? 0 : 4;
              }),
              0);
    // Read in the parent after the child has ended: the refused opening neither changed nor
    // lengthened the file.
    EXPECT_EQ(dir.readFile("short.bin"), pattern(100, 3));

    // The whole store opens; a write past the limit fails and is reported
    // (the program goes on); once the limit is lifted, a write and its
    // sync make the store work again.
    const std::vector<uint8_t> bytes = pattern(8192, 9);
    EXPECT_EQ(inChild([&] {
                  platform::setBackupLogSink(keepLines);
                  BackupStore store(settingsFor(dir.path("whole.bin")));
                  // The limit comes after the opening, so the store starts out ready and only the
                  // write meets the limit.
                  if (!store.isReady() || !limitTo(4096)) return 2;
                  // The write starts at 8192, wholly beyond the limit of 4096. Such a write raises
                  // SIGXFSZ, which kills a process by default; a result of 0 therefore also shows
                  // that the child survived it.
                  if (store.write(8192, bytes.data(), bytes.size()) || store.isReady()) return 3;
                  if (!logged("write of the store failed")) return 4;
                  if (!limitTo(RLIM_INFINITY)) return 5;
                  if (store.sync() || store.isReady()) return 6;  // the failed write is not in
                  // The same data is written again, because a sync alone did not bring the store
                  // back.
                  if (!store.write(8192, bytes.data(), bytes.size()) || !store.sync() || !store.isReady()) return 7;
                  return logged("takes writes again") ? 0 : 8;
              }),
              0);
    std::vector<uint8_t> expected(kBackupMemorySize, 0);
    std::copy(bytes.begin(), bytes.end(), expected.begin() + 8192);
    EXPECT_EQ(dir.readFile("whole.bin"), expected);
}

TEST(BackupStore, RangesOutsideTheMemoryAreRefusedWhole) {
    TempFolder dir;
    BackupStore store(settingsFor(dir.path("s.bin")));
    ASSERT_TRUE(store.isReady());
    const std::vector<uint8_t> bytes(16, 0x77);
    // Starts inside the memory, but its last 8 bytes fall outside.
    EXPECT_FALSE(store.write(kBackupMemorySize - 8, bytes.data(), bytes.size()));
    // Offset plus size wraps round to 11 here, so a check on the plain sum would accept it.
    EXPECT_FALSE(store.write(SIZE_MAX - 4, bytes.data(), bytes.size()));
    uint8_t out[16];
    EXPECT_FALSE(store.read(kBackupMemorySize, out, 1));
    // The same wrap through the size: 8 + (SIZE_MAX - 4) comes to 3.
    EXPECT_FALSE(store.read(8, out, SIZE_MAX - 4));
    // Not even the 8 bytes that would have fitted were stored.
    EXPECT_EQ(dir.readFile("s.bin"), std::vector<uint8_t>(kBackupMemorySize, 0));
    // A refused range is the caller's mistake and does not mark the store as failed.
    EXPECT_TRUE(store.isReady());
}

TEST(BackupStore, SettingsComeFromPlatformIniWithTheEnvironmentOverIt) {
    TempFolder dir;
    LogCapture log;
    const char* vars[] = {"QEL_BACKUP_PATH", "QEL_BACKUP_DIPSW", "QEL_BACKUP_VERSION", "QEL_BACKUP_WATCHDOG_TIMEOUT_MS",
                          "QEL_BACKUP_WATCHDOG_EXPIRY"};
    // Variables set outside the test would hide the defaults and the ini values.
    for (const char* v : vars) unsetenv(v);
    platform::ini::setPlatformSettingsFolder(dir.root().c_str());

    // Nothing set: the defaults.
    BackupSettings s = BackupSettings::fromPlatformSettings();
    EXPECT_EQ(s.path, "backup.bin");
    EXPECT_EQ(s.dipSwitches, 0u);
    EXPECT_EQ(s.firmwareVersion, "1.00");
    EXPECT_EQ(s.watchdogTimeoutMs, 5000u);
    EXPECT_EQ(s.watchdogExpiry, platform::BackupWatchdog::Expiry::Log);

    const std::string ini = "[backup]\npath=" + dir.path("from_ini.bin") +
        "\ndipsw=0x5A\nversion=BD 2.10\nwatchdog_timeout_ms=750\nwatchdog_expiry=Abort\n";
    // Written after the settings were first read, so the next call has to pick up the new file.
    ASSERT_TRUE(dir.writeFile("platform.ini", std::vector<uint8_t>(ini.begin(), ini.end())));
    s = BackupSettings::fromPlatformSettings();
    EXPECT_EQ(s.path, dir.path("from_ini.bin"));
    EXPECT_EQ(s.dipSwitches, 0x5Au);
    EXPECT_EQ(s.firmwareVersion, "BD 2.10");
    EXPECT_EQ(s.watchdogTimeoutMs, 750u);
    EXPECT_EQ(s.watchdogExpiry, platform::BackupWatchdog::Expiry::Abort);
    EXPECT_EQ(log.count(), 0u);

    // Only three variables are set; the version and the time-out still come from the ini file.
    setenv("QEL_BACKUP_PATH", dir.path("from_env.bin").c_str(), 1);
    setenv("QEL_BACKUP_DIPSW", "17", 1);
    setenv("QEL_BACKUP_WATCHDOG_EXPIRY", "log", 1);
    s = BackupSettings::fromPlatformSettings();
    EXPECT_EQ(s.path, dir.path("from_env.bin"));
    EXPECT_EQ(s.dipSwitches, 17u);
    EXPECT_EQ(s.watchdogExpiry, platform::BackupWatchdog::Expiry::Log);

    // Values that cannot be read: logged once, the default used, the other settings kept.
    struct Bad {
        const char* var;
        const char* value;
        uint32_t dipSwitches;
        uint32_t timeoutMs;
        const char* restore;  // the variable's value afterwards; null: unset
    };
    // A bad value falls back to the built-in default, not to the ini file: the switches become 0,
    // not 0x5A, and the time-out 5000, not 750. 0x100000000 is one more than 32 bits can hold.
    const Bad bad[] = {
        {"QEL_BACKUP_DIPSW", "switches", 0, 750, "17"},
        {"QEL_BACKUP_DIPSW", "0x100000000", 0, 750, "17"},
        {"QEL_BACKUP_DIPSW", "-1", 0, 750, "17"},
        {"QEL_BACKUP_WATCHDOG_TIMEOUT_MS", "0", 17, 5000, nullptr},
        {"QEL_BACKUP_WATCHDOG_TIMEOUT_MS", "3600001", 17, 5000, nullptr},
        {"QEL_BACKUP_WATCHDOG_TIMEOUT_MS", "10s", 17, 5000, nullptr},
        {"QEL_BACKUP_WATCHDOG_EXPIRY", "reboot", 17, 750, "log"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(std::string(b.var) + "=" + b.value);
        setenv(b.var, b.value, 1);
        // The capture spans the whole loop, so each case counts from where the last one ended.
        const size_t before = log.count();
        s = BackupSettings::fromPlatformSettings();
        EXPECT_EQ(log.count(), before + 1);
        EXPECT_EQ(s.dipSwitches, b.dipSwitches);
        EXPECT_EQ(s.watchdogTimeoutMs, b.timeoutMs);
        EXPECT_EQ(s.watchdogExpiry, platform::BackupWatchdog::Expiry::Log);
        if (b.restore)
            setenv(b.var, b.restore, 1);
        else
            unsetenv(b.var);
    }

    // openBackupDevice opens the store the settings name.
    auto device = platform::openBackupDevice();
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isReady());
    EXPECT_EQ(device->dipSwitches(), 17u);
    EXPECT_STREQ(device->firmwareVersion(), "BD 2.10");
    EXPECT_EQ(device->watchdog().timeoutMs(), 750u);
    EXPECT_EQ(dir.readFile("from_env.bin").size(), kBackupMemorySize);
    device.reset();

    // The environment and the settings folder belong to the whole process, and later tests would
    // otherwise see them.
    for (const char* v : vars) unsetenv(v);
    platform::ini::setPlatformSettingsFolder(nullptr);
}
