// The center's backup store in a running cabinet (the center's boards and a
// satellite's simulated in the test, the programs as processes): a center
// whose store cannot keep its records takes no medal at any station and
// says why, and a credit the store holds past belief is refused at the
// restart, with the error on the center's log and the stations' screens.

#include <gtest/gtest.h>

#include <stdio.h>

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

TEST(CabinetStore, ACenterWhoseStoreCannotBeUsedTakesNoMedalAndShowsItsError) {
    soak::SoakCabinetOptions options;
    options.seed = 41;
    options.satellites = 1;
    options.backupPath = "missing/backup.bin";  // a folder that does not exist
    SoakCabinet cabinet(options);
    std::string reason;
    ASSERT_TRUE(cabinet.start(&reason)) << reason;
    ProgramRun& center = cabinet.current(SoakCabinet::kCenter);
    ProgramRun& satellite = cabinet.current(1);
    EXPECT_TRUE(center.waitForText("error 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(center);
    // Both stations show it.
    EXPECT_TRUE(satellite.waitForText("error screen: ST1: 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(satellite);
    EXPECT_TRUE(satellite.waitForText("error screen: ST2: 5200 BACKUP MEMORY ERROR", kBoundMs)) << why(satellite);
    // No medal is taken at either seat: the board gives them back.
    EXPECT_EQ(insert(cabinet, 0, 15), 0u);
    EXPECT_EQ(insert(cabinet, 1, 15), 0u);
    EXPECT_EQ(cabinet.boards().counts(1, 0).medalsRejected, 15u);
    satellite.takeOutput();
    EXPECT_EQ(satellite.text().find("medals in"), std::string::npos) << why(satellite);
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

TEST(CabinetStore, ARestoredCreditPastBeliefIsRefusedAndShown) {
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
    ASSERT_TRUE(spoilCredit(store, 0xFFFFFFF0u, &reason)) << reason;
    ASSERT_TRUE(cabinet.startAgain(SoakCabinet::kCenter));
    ASSERT_TRUE(cabinet.startAgain(1));
    ProgramRun& center = cabinet.current(SoakCabinet::kCenter);
    ProgramRun& satellite = cabinet.current(1);
    EXPECT_TRUE(center.waitForText("ST1: the restored credit 4294967280", kBoundMs)) << why(center);
    EXPECT_TRUE(center.waitForText("error 5201 BACKUP MEMORY DATA ERROR", kBoundMs)) << why(center);
    // The station is given no such credit, and shows the error.
    EXPECT_TRUE(satellite.waitForText("seat 0: credit 0 from the center", kBoundMs)) << why(satellite);
    EXPECT_TRUE(satellite.waitForText("error screen: ST1: 5201 BACKUP MEMORY DATA ERROR", kBoundMs)) << why(satellite);
    satellite.takeOutput();
    EXPECT_EQ(satellite.text().find("credit 4294967280"), std::string::npos) << why(satellite);
    EXPECT_EQ(insert(cabinet, 0, 5), 0u) << "a medal taken while the records are refused";
    cabinet.close();
}

}  // namespace cabinet_store_test
