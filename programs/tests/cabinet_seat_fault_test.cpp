// A seat's own devices at fault, on a cabinet of the center and one
// satellite against the simulated boards: the board reports the fault of
// the left seat's hopper or selector (the simulator's hopper and selector
// commands), the station shows the error screen with its code, and once
// the device is mended the attendant releases it with CANCEL and the
// station plays on.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "programs/tests/ProgramRun.h"
#include "programs/tests/SoakCabinet.h"
#include "testing/Eventually.h"

namespace cabinet_seat_fault_test {

using programtest::ProgramRun;

constexpr int kBoundMs = 600000;

class CabinetSeatFault : public testing::Test {
protected:
    void SetUp() override {
        soak::SoakCabinetOptions options;
        options.seed = 11;
        options.satellites = 1;
        mCabinet = std::make_unique<soak::SoakCabinet>(options);
        std::string why;
        ASSERT_TRUE(mCabinet->start(&why)) << why;
        ASSERT_TRUE(satellite().waitForText("sQelSystem: stations 0 and 1 running", kBoundMs)) << satellite().text();
    }
    void TearDown() override {
        if (!mCabinet) return;
        for (int code : mCabinet->close()) EXPECT_EQ(code, 0);
    }

    ProgramRun& satellite() { return mCabinet->current(1); }

    std::string command(const std::string& line) { return mCabinet->boards().command(line); }

    // Until the satellite's output, from `from` on, holds the line.
    bool says(const std::string& line, size_t from, int boundMs = kBoundMs) {
        return testing_wait::eventually(
            [&] {
                satellite().takeOutput();
                return satellite().text().find(line, from) != std::string::npos;
            },
            boundMs);
    }

    std::unique_ptr<soak::SoakCabinet> mCabinet;
};

// Each fault the seat's board reports, the code and text its error screen
// shows, and the line that mends the device. A hopper that runs away or
// whose sensor fails is taken at fault only while the seat's hopper may run
// (its payouts allowed, or the test mode), and the medal selector's fault
// bit only when the seat asks for its medal check (the test mode does): the
// operator's test mode brings both, TEST opens it, CANCEL leaves it, and
// the error screen follows.
TEST_F(CabinetSeatFault, EachFaultOfTheSeatsDevicesShowsItsErrorScreenUntilMendedAndReleased) {
    struct Case {
        const char* fault;
        const char* shown;
        const char* mend;
        bool testMode = false;
    };
    const Case cases[] = {
        {"hopper 1 0 empty", "station ST1: error 1103 shown (HOPPER EMPTY OR JAM ERROR)", "hopper 1 0 clear"},
        {"hopper 1 0 runaway", "station ST1: error 1101 shown (HOPPER RUNAWAY ERROR)", "hopper 1 0 clear", true},
        {"hopper 1 0 overpaid", "station ST1: error 1102 shown (HOPPER OVERPAID ERROR)", "hopper 1 0 clear"},
        {"hopper 1 0 sensor", "station ST1: error 1100 shown (HOPPER SENSOR ERROR)", "hopper 1 0 clear", true},
        {"selector 1 0 coin jam", "station ST1: error 1200 shown (100YEN SELECTOR ERROR)", "selector 1 0 coin clear"},
        {"selector 1 0 medal jam", "station ST1: error 1000 shown (MEDAL SELECTOR ERROR)", "selector 1 0 medal clear",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        satellite().takeOutput();
        const size_t from = satellite().text().size();
        ASSERT_EQ(command(c.fault).rfind("ok: ", 0), 0u);
        if (c.testMode) {
            ASSERT_EQ(command("button 1 0 test").rfind("ok: ", 0), 0u);
            ASSERT_TRUE(testing_wait::eventually(
                [&] {
                    command("button 1 0 cancel");
                    return says(c.shown, from, 2000);
                },
                kBoundMs))
                << satellite().text().substr(from);
        }
        ASSERT_TRUE(says(c.shown, from)) << satellite().text().substr(from);
        // The other seat plays on.
        EXPECT_EQ(satellite().text().find("station ST2: error ", from), std::string::npos)
            << satellite().text().substr(from);
        const std::string code = std::string(c.shown).substr(std::string("station ST1: error ").size(), 4);
        ASSERT_EQ(command(c.mend).rfind("ok: ", 0), 0u);
        // Mended, the error stays until the attendant's CANCEL.
        const std::string gone = "station ST1: error " + code + " no longer shown";
        EXPECT_FALSE(says(gone, from, 3000)) << satellite().text().substr(from);
        ASSERT_TRUE(testing_wait::eventually(
            [&] {
                command("button 1 0 cancel");
                return says(gone, from, 1000);
            },
            kBoundMs))
            << satellite().text().substr(from);
    }
    // Every fault mended and released: the seat takes medals again.
    satellite().takeOutput();
    const size_t from = satellite().text().size();
    EXPECT_TRUE(testing_wait::eventually(
        [&] {
            command("medal 1 0 3");
            return says("mechanics board: seat 0: 3 medals in, credit ", from, 1000);
        },
        kBoundMs))
        << satellite().text().substr(from);
}

}  // namespace cabinet_seat_fault_test
