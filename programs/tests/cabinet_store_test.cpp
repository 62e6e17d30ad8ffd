// The center's backup store in a running cabinet (the center's boards and a
// satellite's simulated in the test, the programs as processes): a center
// whose store cannot keep its records takes no medal at any station and
// says why, and a credit the store holds past belief is refused at the
// restart, with the error on the center's log and the stations' screens.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/VxCrc.h"
#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "programs/tests/SoakCenterRecord.h"
#include "testing/Eventually.h"

namespace cabinet_store_test {

using programtest::ProgramRun;
using soak::SoakCabinet;

// Each wait is for something the cabinet must do; the bound only ends a run
// that has the fault, and is long for a loaded machine.
constexpr int kBoundMs = 600000;
// Board frames (60 a second) for inserted medals to pass the chute and be
// reported: the simulated chute takes a few frames, a report a poll.
constexpr uint64_t kSettleFrames = 600;

std::string why(ProgramRun& run) {
    run.takeOutput();
    return programtest::tailOf(run.text(), 30);
}

// Medals at a seat of satellite 1; what the board took of them.
uint64_t insert(SoakCabinet& cabinet, uint32_t seat, uint32_t n) {
    const uint64_t before = cabinet.boards().counts(1, seat).medalsAccepted;
    cabinet.boards().command("medal 1 " + std::to_string(seat) + " " + std::to_string(n));
    cabinet.boards().waitFrames(kSettleFrames);
    return cabinet.boards().counts(1, seat).medalsAccepted - before;
}

// The center shows the store's error, both stations of satellite 1 show
// it, and neither seat takes a medal: the board gives them back.
void expectNoMedalTaken(SoakCabinet& cabinet) {
    ProgramRun& center = cabinet.current(SoakCabinet::kCenter);
    ProgramRun& satellite = cabinet.current(1);
    EXPECT_TRUE(center.waitForText("error 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(center);
    EXPECT_TRUE(satellite.waitForText("error screen: ST1: 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(satellite);
    EXPECT_TRUE(satellite.waitForText("error screen: ST2: 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(satellite);
    // The screen is drawn in the frame that closes the selectors, and the
    // board hears of it at its next poll: a slow frame (a sanitizer build on
    // a loaded machine) leaves it open a moment after the line is written.
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            return !cabinet.boards().counts(1, 0).medalSelectorOpen && !cabinet.boards().counts(1, 1).medalSelectorOpen;
        },
        kBoundMs))
        << "a seat's medal selector stays open under the store's error\n"
        << why(satellite);
    EXPECT_EQ(insert(cabinet, 0, 15), 0u);
    EXPECT_EQ(insert(cabinet, 1, 15), 0u);
    EXPECT_EQ(cabinet.boards().counts(1, 0).medalsRejected, 15u);
    satellite.takeOutput();
    EXPECT_EQ(satellite.text().find("medals in"), std::string::npos) << why(satellite);
}

TEST(CabinetStore, ACenterWhoseStoreCannotBeUsedTakesNoMedalAndShowsItsError) {
    soak::SoakCabinetOptions options;
    options.seed = 41;
    options.satellites = 1;
    options.backupPath = "missing/backup.bin";  // a folder that does not exist
    SoakCabinet cabinet(options);
    std::string reason;
    ASSERT_TRUE(cabinet.start(&reason)) << reason;
    expectNoMedalTaken(cabinet);
    cabinet.close();
}

// A small file system of the test's own at the center's folder
// resource/store (tmpfs, for root), gone with the test.
class StoreMount {
public:
    explicit StoreMount(const std::string& at) : mAt(at) {}
    ~StoreMount() {
        if (mMounted) umount2(mAt.c_str(), MNT_DETACH);
    }
    bool mount(const char* size, std::string* why) {
        if (::mount("tmpfs", mAt.c_str(), "tmpfs", 0, size) != 0)
            return *why = std::string("cannot mount a tmpfs: ") + strerror(errno), false;
        return mMounted = true;
    }
    bool readOnly(const char* size) {
        return ::mount("tmpfs", mAt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, size) == 0;
    }
    // Fills what room is left with a file of its own.
    void fill() const {
        const int fd = open((mAt + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::vector<char> block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {}
        if (fd >= 0) ::close(fd);
    }
    bool put(const std::string& name, size_t bytes) const {
        FILE* f = fopen((mAt + "/" + name).c_str(), "wb");
        if (!f) return false;
        const std::vector<uint8_t> zeros(bytes, 0);
        const bool ok = fwrite(zeros.data(), 1, zeros.size(), f) == zeros.size();
        return fclose(f) == 0 && ok;
    }

private:
    std::string mAt;
    bool mMounted = false;
};

// The store as it can fail under an operator: on a file system that is
// read-only, on one with no room for the store, and a short store (an
// older one) on one with no room for it to grow. The center behaves as
// with no store at all, and says why.
enum class Unusable { ReadOnly, Full, FullShortStore };

void expectUnusableStoreTakesNoMedal(Unusable kind) {
    soak::SoakCabinetOptions options;
    options.seed = 43;
    options.satellites = 1;
    options.backupPath = "store/backup.bin";
    SoakCabinet cabinet(options);
    // The center's store paths start at its resource folder.
    const std::string store = cabinet.dir().path("center/resource/store");
    for (const char* folder : {"center", "center/resource", "center/resource/store"})
        ASSERT_EQ(mkdir(cabinet.dir().path(folder).c_str(), 0755), 0) << folder;
    StoreMount mount(store);
    std::string reason;
    const char* logged = "";
    switch (kind) {
        case Unusable::ReadOnly:
            // A store the center had, on a file system that takes no write
            // (root writes any file whatever its mode).
            if (geteuid() == 0) {
                if (!mount.mount("size=64k", &reason)) GTEST_SKIP() << reason;
                ASSERT_TRUE(mount.put("backup.bin", 32768));
                ASSERT_TRUE(mount.readOnly("size=64k"));
            } else {
                ASSERT_TRUE(mount.put("backup.bin", 32768));
                ASSERT_EQ(chmod((store + "/backup.bin").c_str(), 0444), 0);
                ASSERT_EQ(chmod(store.c_str(), 0555), 0);
            }
            logged = "no store: cannot open";
            break;
        case Unusable::Full:
            if (!mount.mount("size=16k", &reason)) GTEST_SKIP() << reason;
            logged = "no store: cannot create";
            break;
        case Unusable::FullShortStore:
            if (!mount.mount("size=16k", &reason)) GTEST_SKIP() << reason;
            ASSERT_TRUE(mount.put("backup.bin", 4096));
            mount.fill();
            logged = "no store: cannot reserve";
            break;
    }
    ASSERT_TRUE(cabinet.start(&reason)) << reason;
    ProgramRun& center = cabinet.current(SoakCabinet::kCenter);
    EXPECT_TRUE(center.waitForText(logged, kBoundMs)) << why(center);
    expectNoMedalTaken(cabinet);
    cabinet.close();
    if (kind == Unusable::ReadOnly && geteuid() != 0) chmod(store.c_str(), 0755);
}

TEST(CabinetStore, AStoreOnAReadOnlyFileSystemTakesNoMedal) { expectUnusableStoreTakesNoMedal(Unusable::ReadOnly); }

TEST(CabinetStore, AStoreWithNoRoomOnItsDiskTakesNoMedal) { expectUnusableStoreTakesNoMedal(Unusable::Full); }

TEST(CabinetStore, AShortStoreThatCannotGrowOnAFullDiskTakesNoMedal) {
    expectUnusableStoreTakesNoMedal(Unusable::FullShortStore);
}

// The store's file may no longer grow or be written past its first bytes
// while the cabinet plays (the center's file size limit, set from outside,
// as a disk may stop taking writes): the center shows its error and every
// selector closes; once the store takes writes again, the error goes and
// the medals are taken again, every one of them in the store.
TEST(CabinetStore, AStoreThatFailsInTheRunClosesTheSelectorsUntilItWorksAgain) {
    soak::SoakCabinetOptions options;
    options.seed = 44;
    options.satellites = 1;
    SoakCabinet cabinet(options);
    std::string reason;
    ASSERT_TRUE(cabinet.start(&reason)) << reason;
    ProgramRun& center = cabinet.current(SoakCabinet::kCenter);
    ProgramRun& satellite = cabinet.current(1);
    ASSERT_TRUE(satellite.waitForText("sQelSystem: stations 0 and 1 running", kBoundMs)) << why(satellite);
    // What each seat's board took, all told.
    uint64_t taken[2] = {};
    const auto until = [&](uint32_t seat, bool takes) {
        return testing_wait::eventually(
            [&] {
                const uint64_t n = insert(cabinet, seat, 1);
                taken[seat] += n;
                return (n == 1) == takes;
            },
            kBoundMs);
    };
    ASSERT_TRUE(until(0, true)) << why(satellite);
    ASSERT_TRUE(until(1, true)) << why(satellite);
    const std::string store = cabinet.dir().path("center/resource/backup.bin");
    // Until the store holds each seat's credit and medals in as its board took them.
    const auto stored = [&] {
        return testing_wait::eventually(
            [&] {
                soak::CenterCredits credits;
                if (!soak::SoakCenterRecord::read(store, &credits, &reason)) return false;
                for (uint32_t s = 0; s < 2; ++s)
                    if (credits.credit[s] != taken[s] || credits.medalsIn[s] != taken[s]) return false;
                return true;
            },
            kBoundMs);
    };
    ASSERT_TRUE(stored()) << reason;

    const pid_t pid = center.pid();
    ASSERT_GT(pid, 0);
    rlimit limit{};
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0);
    rlimit none = limit;
    none.rlim_cur = 0;
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &none, nullptr), 0);
    EXPECT_TRUE(center.waitForText("a write to the store failed", kBoundMs)) << why(center);
    EXPECT_TRUE(center.waitForText("error 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(center);
    EXPECT_TRUE(satellite.waitForText("error screen: ST1: 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(satellite);
    EXPECT_TRUE(satellite.waitForText("error screen: ST2: 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(satellite);
    // The selectors close (a medal that passed them on the way is taken,
    // and kept in the center's record); then they take nothing.
    EXPECT_TRUE(until(0, false)) << why(satellite);
    EXPECT_TRUE(until(1, false)) << why(satellite);
    EXPECT_EQ(insert(cabinet, 0, 5), 0u) << "a medal taken while the store keeps nothing";
    EXPECT_EQ(insert(cabinet, 1, 5), 0u) << "a medal taken while the store keeps nothing";

    // The store takes writes again: the error goes, the selectors open and
    // every medal taken is in the store.
    ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
    EXPECT_TRUE(center.waitForText("the store keeps the records again", kBoundMs)) << why(center);
    EXPECT_TRUE(satellite.waitForText("station ST1: error 5200 no longer shown", kBoundMs)) << why(satellite);
    EXPECT_TRUE(satellite.waitForText("station ST2: error 5200 no longer shown", kBoundMs)) << why(satellite);
    EXPECT_TRUE(until(0, true)) << why(satellite);
    EXPECT_TRUE(until(1, true)) << why(satellite);
    for (uint32_t s = 0; s < 2; ++s) EXPECT_EQ(cabinet.boards().counts(1, s).medalsAccepted, taken[s]) << s;
    EXPECT_TRUE(stored()) << reason;
    cabinet.close();
}

// Every bank of the store in the center's layout, sealed again with ST1's
// credit word set to the value.
bool spoilCredit(const std::string& path, uint32_t value, std::string* reason) {
    using R = soak::SoakCenterRecord;
    std::vector<uint8_t> image(R::kBanks * R::kBankSize);
    FILE* f = fopen(path.c_str(), "r+b");
    if (!f) return *reason = "no store at " + path, false;
    const bool read = fread(image.data(), 1, image.size(), f) == image.size();
    uint32_t spoilt = 0;
    for (uint32_t b = 0; read && b < R::kBanks; ++b) {
        uint8_t* bank = image.data() + b * R::kBankSize;
        const uint32_t version =
            uint32_t(bank[0]) | uint32_t(bank[1]) << 8 | uint32_t(bank[2]) << 16 | uint32_t(bank[3]) << 24;
        if (version != R::kLayout) continue;
        uint8_t* credit = bank + R::kDataOffset + R::kCreditWords;
        for (uint32_t i = 0; i < 4; ++i) credit[i] = uint8_t(value >> (8 * i));
        const uint32_t crc = crc32(bank, R::kCrcOffset, version);
        for (uint32_t i = 0; i < 4; ++i) bank[R::kCrcOffset + i] = uint8_t(crc >> (8 * i));
        ++spoilt;
    }
    const bool written =
        read && spoilt > 0 && fseek(f, 0, SEEK_SET) == 0 && fwrite(image.data(), 1, image.size(), f) == image.size();
    fclose(f);
    if (!written) *reason = "cannot reseal the banks of " + path;
    return written;
}

// The credit word's spoilt value, and the line the center logs of it.
struct Spoilt {
    uint32_t credit;
    const char* logged;
};

void expectSpoiltCreditRefused(const Spoilt& spoilt) {
    soak::SoakCabinetOptions options;
    options.seed = 42;
    options.satellites = 1;
    SoakCabinet cabinet(options);
    std::string reason;
    ASSERT_TRUE(cabinet.start(&reason)) << reason;
    ProgramRun& first = cabinet.current(1);
    ASSERT_TRUE(first.waitForText("sQelSystem: stations 0 and 1 running", kBoundMs)) << why(first);
    // 19 medals in at ST1, kept by the center's store: one once the
    // selector is open, then the rest.
    uint64_t taken = 0;
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            taken += insert(cabinet, 0, 1);
            return taken == 1;
        },
        kBoundMs))
        << why(first);
    ASSERT_EQ(insert(cabinet, 0, 18), 18u) << why(first);
    ASSERT_TRUE(first.waitForText("credit 19", kBoundMs)) << why(first);
    const std::string store = cabinet.dir().path("center/resource/backup.bin");
    ASSERT_TRUE(testing_wait::eventually(
        [&] {
            soak::CenterCredits credits;
            return soak::SoakCenterRecord::read(store, &credits, &reason) && credits.credit[0] == 19;
        },
        kBoundMs))
        << reason;

    // The center and the satellite go; the store's banks are sealed again
    // with ST1's credit word spoilt; both start again.
    ASSERT_TRUE(cabinet.kill(SoakCabinet::kCenter));
    ASSERT_TRUE(cabinet.kill(1));
    ASSERT_TRUE(spoilCredit(store, spoilt.credit, &reason)) << reason;
    ASSERT_TRUE(cabinet.startAgain(SoakCabinet::kCenter));
    ASSERT_TRUE(cabinet.startAgain(1));
    ProgramRun& center = cabinet.current(SoakCabinet::kCenter);
    ProgramRun& satellite = cabinet.current(1);
    EXPECT_TRUE(center.waitForText(spoilt.logged, kBoundMs)) << why(center);
    EXPECT_TRUE(center.waitForText("error 5201 BACKUP MEMORY DATA ERROR", kBoundMs)) << why(center);
    // The station is given no such credit, and shows the error.
    EXPECT_TRUE(satellite.waitForText("seat 0: credit 0 from the center", kBoundMs)) << why(satellite);
    EXPECT_TRUE(satellite.waitForText("error screen: ST1: 5201 BACKUP MEMORY DATA ERROR", kBoundMs)) << why(satellite);
    satellite.takeOutput();
    EXPECT_EQ(satellite.text().find("credit " + std::to_string(spoilt.credit)), std::string::npos) << why(satellite);
    EXPECT_EQ(insert(cabinet, 0, 5), 0u) << "a medal taken while the records are refused";
    cabinet.close();
}

// Above the credit limit.
TEST(CabinetStore, ARestoredCreditPastBeliefIsRefusedAndShown) {
    expectSpoiltCreditRefused({0xFFFFFFF0u, "ST1: the restored credit 4294967280"});
}

// Below the credit limit, but above what ST1's counters (19 medals in, no
// win, no coin) allow.
TEST(CabinetStore, ARestoredCreditAboveWhatItsCountersAllowIsRefusedAndShown) {
    expectSpoiltCreditRefused(
        {9000u, "ST1: the restored credit 9000 (and 0 waiting for the hopper) is above the 5019 its counters allow"});
}

}  // namespace cabinet_store_test
