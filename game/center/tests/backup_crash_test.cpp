// Crash safety of the bank ring: power cuts at every sector of a bank, torn
// sectors and single bit flips on a fake board, and a writer process killed
// at random moments on the file store.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "backup_test_support.h"
#include "platform/backup/BackupStore.h"

using namespace backup_test;
using platform::BackupMedium;
using platform::FakeBackupDevice;

namespace {

// Saves `earlier` banks and flushes them, then writes one more bank and
// holds it before its flush; returns the medium at that moment.
struct HeldSave {
    std::shared_ptr<BackupMedium> medium;
    std::unique_ptr<TestBackup> backup;
    platform::Event release{true};
};

void holdNextSave(HeldSave& h, u32 earlier) {
    h.medium = std::make_shared<BackupMedium>();
    auto device = std::make_unique<FakeBackupDevice>(h.medium);
    FakeBackupDevice* fake = device.get();
    h.backup = std::make_unique<TestBackup>();
    h.backup->attachDevice(std::move(device));
    h.backup->initialize();
    h.backup->enableSave();
    for (u32 i = 1; i <= earlier; ++i) {
        ASSERT_GE(saveNow(*h.backup, i), 0);
        ASSERT_TRUE(h.medium->waitForFlushes(i, testing_wait::kPatienceMs));
    }
    fake->setFlushHook([&h] { h.release.wait(platform::kInfinite); });
    ASSERT_GE(saveNow(*h.backup, earlier + 1), 0);
    ASSERT_TRUE(waitUntil([&] { return h.medium->pendingSectors() == 16; }));
}

void finish(HeldSave& h) {
    h.release.set();
    h.backup.reset();
}

}  // namespace

TEST(BackupPowerCut, EverySectorBoundaryOfABankFallsBackToThePreviousSave) {
    for (u32 earlier : {3u, 6u}) {  // into a never-written bank, and over an older copy
        HeldSave held;
        holdNextSave(held, earlier);
        for (bool torn : {false, true}) {
            for (size_t keep = 0; keep <= 16; ++keep) {
                SCOPED_TRACE(testing::Message() << "earlier " << earlier << " torn " << torn << " sectors " << keep);
                const std::vector<u8> image =
                    held.medium->afterPowerCut(keep, torn, static_cast<u32>(keep * 31 + earlier));
                auto again = startOn(std::make_shared<BackupMedium>(image));
                ASSERT_TRUE(again->isLoaded());
                const bool complete = keep == 16 && !torn;
                EXPECT_TRUE(dataIs(again->getLoadedData(), complete ? earlier + 1 : earlier));
            }
        }
        finish(held);
    }
}

TEST(BackupPowerCut, AFirstBankCutOffAtAnyWordOfAFreshBoardIsNeverRestored) {
    // The board takes a bank word by word in ascending order. Cut off right
    // after its version word, a bank on a fresh board passes the CRC (which
    // the version word drops out of, over zeros): it must still give the
    // defaults, not an all-zero record.
    std::vector<u8> sealed = emptyImage();
    makeBank(sealed, 0, kLayoutNew, gNow.load(), 0, 9);
    TestBackup backup;
    for (u32 words = 1; words <= sBackup::kBankSize / 4; ++words) {
        std::vector<u8> image = emptyImage();
        std::memcpy(image.data(), sealed.data(), words * 4);
        // Complete once its CRC is in; the last word is not covered.
        const bool complete = words * 4 > sBackup::kCrcOffset;
        ASSERT_EQ(backup.chooseBank(image.data()), complete ? 0 : -1) << words << " words";
    }
    std::vector<u8> torn = emptyImage();
    storeU32(torn.data(), kLayoutNew);
    ASSERT_EQ(sBackup::computeBankCrc(torn.data(), kLayoutNew), 0u);  // passes the check
    auto medium = std::make_shared<BackupMedium>(torn);
    auto again = startOn(medium);
    EXPECT_FALSE(again->isLoaded());
    EXPECT_EQ(again->getLoadedVersion(), 0u);
    EXPECT_EQ(again->getLoadedData(), nullptr);
    // The first save goes to bank 0 and is what the next start restores.
    again->enableSave();
    ASSERT_EQ(saveNow(*again, 10), 0);
    ASSERT_TRUE(medium->waitForFlushes(1, testing_wait::kPatienceMs));
    again.reset();
    auto restarted = startOn(std::make_shared<BackupMedium>(medium->durable()));
    ASSERT_TRUE(restarted->isLoaded());
    EXPECT_TRUE(dataIs(restarted->getLoadedData(), 10));
}

TEST(BackupPowerCut, SingleBitFlipsInTheNewestBankFallBackToThePreviousSave) {
    std::vector<u8> image = emptyImage();
    for (u32 b = 0; b < 4; ++b) makeBank(image, b, kLayoutNew, 1000 + b, 0, b);
    TestBackup backup;
    ASSERT_EQ(backup.chooseBank(image.data()), 3);

    std::vector<u32> bits;
    for (u32 bit = 0; bit < 16 * 8; ++bit) bits.push_back(bit);  // header, version word included
    for (u32 bit = 8184 * 8; bit < 8192 * 8; ++bit) bits.push_back(bit);  // CRC and the tail
    std::mt19937 rng(1234);
    for (int i = 0; i < 4000; ++i) bits.push_back(16 * 8 + rng() % (8168 * 8));  // data area
    u8* newest = image.data() + 3 * sBackup::kBankSize;
    for (u32 bit : bits) {
        newest[bit / 8] ^= static_cast<u8>(1u << (bit % 8));
        // The last four bytes are outside the CRC: they do not choose the bank.
        const s32 expected = bit >= 8188 * 8 ? 3 : 2;
        ASSERT_EQ(backup.chooseBank(image.data()), expected) << "bit " << bit;
        newest[bit / 8] ^= static_cast<u8>(1u << (bit % 8));
    }

    // A flipped version word passes the CRC; the unknown layout is still refused.
    newest[1] ^= 0x04;
    auto again = startOn(std::make_shared<BackupMedium>(image));
    ASSERT_TRUE(again->isLoaded());
    EXPECT_TRUE(dataIs(again->getLoadedData(), 2));
}

namespace {

// The child's messages on the pipe: 'S' and the counter of a sealed record
// before its hand-over; 'D' and the counter of a record known to be durable;
// 'C' once a bank write has been cut short.
void sendMessage(int fd, char kind, u32 counter) {
    u8 m[5] = {static_cast<u8>(kind)};
    storeU32(m + 1, counter);
    (void)!write(fd, m, sizeof(m));
}

u8 patternByte(u32 counter, u32 i) { return static_cast<u8>((counter * 2654435761u) >> 24 ^ i * 13u); }

void writeRecord(u8* data, u32 counter) {
    storeU32(data, counter);
    for (u32 i = 4; i < sBackup::kDataSize; ++i) data[i] = patternByte(counter, i);
}

bool recordIntact(const u8* data) {
    const u32 counter = loadU32(data);
    for (u32 i = 4; i < sBackup::kDataSize; ++i)
        if (data[i] != patternByte(counter, i)) return false;
    return true;
}

platform::BackupSettings storeSettings(const std::string& path) {
    platform::BackupSettings s;
    s.path = path;
    return s;
}

// A file store that, once armed, writes only the first bytes of its next
// write (a bank), tells the parent and waits to be killed: a kill that
// lands inside a bank, at a point the test chose.
class CuttingStore : public platform::BackupStore {
public:
    CuttingStore(const platform::BackupSettings& settings, int fd) : BackupStore(settings, false), mFd(fd) {}
    void arm(u32 cut) { mCut.store(cut); }

protected:
    bool writeBytes(size_t offset, const void* data, size_t size) override {
        const u32 cut = mCut.load();
        if (cut == 0 || cut >= size) return BackupStore::writeBytes(offset, data, size);
        BackupStore::writeBytes(offset, data, cut);
        sendMessage(mFd, 'C', cut);
        for (;;) pause();
    }

private:
    int mFd;
    std::atomic<u32> mCut{0};
};

// The child: saves a counter-derived record every quarter millisecond
// until it is killed. With a cut, the first bank written after the first
// durable save is cut short after that many bytes.
[[noreturn]] void saveForever(const std::string& path, int fd, u32 cut) {
    platform::setBackupLogSink([](const char*) {});
    auto store = std::make_unique<CuttingStore>(storeSettings(path), fd);
    CuttingStore* cutter = store.get();
    TestBackup backup;
    backup.setTimeSource(nullptr);
    backup.attachDevice(std::move(store));
    backup.initialize();
    if (!backup.isDeviceReady()) _exit(3);
    u32 counter = backup.isLoaded() ? loadU32(backup.getLoadedData()) : 0;
    backup.enableSave();
    bool handed = false;
    u32 lastHanded = 0;
    for (;;) {
        ++counter;
        backup.setVersion(kLayoutNew);
        writeRecord(backup.getData(), counter);
        backup.seal();
        sendMessage(fd, 'S', counter);
        const s32 bank = backup.getCurrentBank();
        backup.update();
        if (backup.getCurrentBank() != bank) {
            // The writer was idle: the bank handed over before is on the disk.
            if (handed) {
                sendMessage(fd, 'D', lastHanded);
                if (cut != 0) cutter->arm(cut);  // the next bank write is cut short
            }
            handed = true;
            lastHanded = counter;
        }
        usleep(250);
    }
}

struct ChildReport {
    bool gotDurable = false;
    u32 durable = 0;
    u32 sealed = 0;
    bool cut = false;
    bool eof = false;
};

// Reads what is on the pipe within timeoutMs.
void readMessages(int fd, ChildReport& r, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    u8 buffer[5 * 256];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) {
        r.eof = true;
        return;
    }
    // Messages are 5 bytes and written whole (well under PIPE_BUF).
    for (ssize_t i = 0; i + 5 <= n; i += 5) {
        const u32 counter = loadU32(buffer + i + 1);
        if (buffer[i] == 'S') r.sealed = counter;
        if (buffer[i] == 'D') {
            r.durable = counter;
            r.gotDurable = true;
        }
        if (buffer[i] == 'C') r.cut = true;
    }
}

}  // namespace

TEST(BackupKill, AKilledWriterLeavesTheNewestDurableSaveOrANewerOne) {
    u32 seed = 20240517;
    if (const char* s = getenv("QEL_BACKUP_KILL_SEED")) seed = static_cast<u32>(strtoul(s, nullptr, 0));
    std::printf("backup kill test seed %u (set QEL_BACKUP_KILL_SEED to repeat another)\n", seed);
    std::mt19937 rng(seed);

    char folder[] = "/tmp/qel_backup_kill_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/backup.bin";
    struct Cleanup {
        const char* folder;
        std::string path;
        ~Cleanup() {
            unlink(path.c_str());
            rmdir(folder);
        }
    } cleanup{folder, path};

    u32 previous = 0;
    u32 tornBanks = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Every other round cuts a bank write short at a seeded point (past
        // the bank's header, before its check word); the others are killed
        // at a seeded moment, wherever the writer is then.
        const bool cutting = round % 2 == 1;
        const u32 cut = cutting ? 16 + rng() % (sBackup::kBankSize - 32) : 0;
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        fflush(stdout);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            saveForever(path, fds[1], cut);
        }
        close(fds[1]);

        // Handshake: the first durable save, then a seeded moment.
        ChildReport report;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing_wait::kPatienceMs);
        while (!report.gotDurable && !report.eof && std::chrono::steady_clock::now() < giveUp)
            readMessages(fds[0], report, 50);
        if (!report.gotDurable) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            close(fds[0]);
            FAIL() << "the child made no durable save";
        }
        if (cutting) {
            const testing_wait::Deadline giveUpCut;
            while (!report.cut && !report.eof && !giveUpCut.passed()) readMessages(fds[0], report, 50);
            EXPECT_TRUE(report.cut) << "no bank write was cut short";
        } else {
            const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 8000);
            while (std::chrono::steady_clock::now() < killAt) readMessages(fds[0], report, 1);
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        while (!report.eof) readMessages(fds[0], report, 1000);
        close(fds[0]);

        LogCapture quiet;
        auto store = std::make_unique<platform::BackupStore>(storeSettings(path), false);
        ASSERT_TRUE(store->isReady());
        // Count the banks a kill cut short, as the store holds them.
        std::vector<u8> raw(sBackup::kImageSize);
        ASSERT_TRUE(store->read(0, raw.data(), raw.size()));
        for (u32 b = 0; b < 4; ++b) {
            const u8* bank = raw.data() + b * sBackup::kBankSize;
            if (loadU32(bank) != 0 &&
                sBackup::computeBankCrc(bank, loadU32(bank)) != loadU32(bank + sBackup::kCrcOffset))
                ++tornBanks;
        }
        TestBackup backup;
        backup.attachDevice(std::move(store));
        backup.initialize();
        ASSERT_TRUE(backup.isLoaded());
        const u32 counter = loadU32(backup.getLoadedData());
        EXPECT_TRUE(recordIntact(backup.getLoadedData()));
        EXPECT_GE(counter, report.durable);
        EXPECT_LE(counter, report.sealed);
        EXPECT_GE(counter, previous);
        previous = counter;
        if (HasFailure()) break;
    }
    // The cut writes make sure some kills land inside a bank.
    std::printf("backup kill test: %u torn banks skipped over 200 kills\n", tornBanks);
    EXPECT_GT(tornBanks, 0u);
}
