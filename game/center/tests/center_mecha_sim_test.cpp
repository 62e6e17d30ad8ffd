// The center's serial system (boards, mechanics state and facade) against
// the board simulator through real pseudo-terminals, frame by frame: the
// boot to identified, settled and aligned boards, an idle meter, and
// launches that end in pocket events and an arrived turntable.

#include "game/center/tests/BoardLink.h"

#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/mechanics/sQelSerial.h"
#include "game/center/system/sQelErrorSystem.h"

using Io = sQelCenterSerialInterface;
using Mecha = sQelCenterMecha;

namespace {

// Runs sQelSerial and a BoardSim in lock step, so the tests count frames instead of elapsed time.
// SetUp names the simulator's devices in the environment before the serial system opens its ports.
// Each frame reads, updates and writes, waits until the simulator holds what was sent, steps it
// and waits for its answers to be delivered. The tests drive the static services of Io and Mecha
// on top of this, and use runUntil to wait for a condition within a frame limit.
class MechaSim : public testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&clock);
        ASSERT_TRUE(sim.open());
        setenv("QEL_SERIAL_COM1", sim.devicePath(1).c_str(), 1);
        setenv("QEL_SERIAL_COM2", sim.devicePath(2).c_str(), 1);
        serial = new sQelSerial();
        serial->open();
        ASSERT_TRUE(serial->isBoardOpen(1));
        ASSERT_TRUE(serial->isBoardOpen(2));
        serial->startLinks();
    }

    void TearDown() override {
        // Still null if the simulator did not open: TearDown runs even after a fatal failure in
        // SetUp, and deleting null does nothing.
        delete serial;
        centertest::closeBoardPorts();
        // The installed clock is a member of this fixture, so it has to be taken out before the
        // fixture is destroyed.
        platform::installClock(nullptr);
    }

    // One frame of the center around one of the simulator's, each direction
    // waited for (bounded).
    void frame() {
        serial->readPhase();
        serial->update();
        serial->writePhase();
        for (int port = 1; port <= 2; ++port) {
            // An open port that is not writable has output under way, and its count joins the
            // running total. Otherwise the total stays as it was and the wait below is already
            // met.
            if (cQelCenterRs232cBase::isOpen(port) && !cQelCenterRs232cBase::isWritable(port))
                sent[port] += cQelCenterRs232cBase::getWrittenCount(port);
            ASSERT_TRUE(sim.receivedCount(port) >= sent[port] ||
                        sim.waitReceived(port, sent[port], centertest::kWaitMs));
        }
        sim.step();
        ASSERT_TRUE(sim.waitDelivered(centertest::kWaitMs));
        // 255 means that no event is left, so each frame empties the queue and keeps the pockets
        // in order.
        for (u8 p; (p = Mecha::nextPocketEvent()) != 255;) events.push_back(p);
    }

    template <class F>
    bool runUntil(F done, int maxFrames) {
        // The condition is asked before the first frame, so one that already holds costs no frame.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frame();
            // A failed ASSERT inside frame() returns from frame() alone; without this check the
            // loop would run on after it.
            if (testing::Test::HasFatalFailure()) return false;
        }
        // Asked once more so that a condition met by the last allowed frame counts. It may
        // therefore be called again after it was true and must not have side effects.
        return done();
    }

    platform::ManualClock clock;
    tools::BoardSim sim{7};
    sQelSerial* serial = nullptr;
    // Indexed by port number, 1 and 2; entry 0 stays at zero.
    uint64_t sent[3] = {};
    std::vector<u8> events;
};

TEST_F(MechaSim, BootsToAlignedAndEachLaunchEndsInArrival) {
    ASSERT_TRUE(runUntil([] { return Io::areBoardsIdentified(); }, 2000));
    EXPECT_STREQ(Io::getBoard1Version(), "1.00");
    EXPECT_STREQ(Io::getBoard2Version(), "1.00");
    EXPECT_EQ(Mecha::getErrorCode(), 0u);

    Io::enableWatch();
    ASSERT_TRUE(runUntil([] { return Io::isReadyForLucky(); }, 2000)) << static_cast<s32>(Mecha::getStatus());
    EXPECT_EQ(sim.playfield().turntableState, 8u);
    EXPECT_EQ(sim.playfield().level, 12u);
    Io::cKurun& kurun = *Io::getKurun();
    kurun.armLaunch();
    ASSERT_TRUE(runUntil([&] { return kurun.isAligned(); }, 2000));

    // The meter: idle, one pulse, idle again once the board has driven it.
    Io::cMeter& meter = *Io::getMeter();
    ASSERT_TRUE(runUntil([&] { return meter.isIdle(); }, 200));
    ASSERT_TRUE(meter.addPulse());
    // The first pulse is still outstanding, so a second one is refused and not queued.
    EXPECT_FALSE(meter.addPulse());
    // A count of exactly 1 shows that the refused pulse never reached the board.
    ASSERT_TRUE(runUntil([&] { return sim.playfield().meterCount == 1 && meter.isIdle(); }, 200));

    // Targets are running totals: after 3, a target of 5 asks for two more balls, and the launched
    // count then reads 5.
    for (s32 target : {3, 5}) {
        kurun.launchUpTo(target);
        ASSERT_TRUE(runUntil([] { return Io::isKurunArrived(); }, 3000)) << "target " << target;
        // events is not cleared between the rounds, so its size is measured against the total as
        // well.
        EXPECT_GE(events.size(), size_t(target));
        EXPECT_EQ(Mecha::getLaunchedCount(), u32(target));
        EXPECT_GE(Mecha::getBallsInPockets(), u32(target));
    }
    for (u8 p : events) EXPECT_LE(p, 20);
    EXPECT_EQ(Mecha::getErrorCode(), 0u);
    EXPECT_EQ(Io::getErrorRow(), 0u);
}

TEST_F(MechaSim, ABoardThatNamesItselfWronglyIsReported) {
    // No frame has run yet, so the center has not heard the right name first.
    sim.setBoardName(2, "QELA");
    ASSERT_TRUE(runUntil([] { return Mecha::getErrorCode() != 0; }, 200));
    EXPECT_EQ(Mecha::getErrorCode(), Mecha::kCom2Error);
    // The wrong board is reported although the settle time is not over.
    EXPECT_TRUE(Mecha::isSettling());
    frame();
    EXPECT_EQ(Io::getErrorRow(), 63u);
    EXPECT_FALSE(Io::isErrorReleased());
}

}  // namespace

namespace {

TEST_F(MechaSim, TheErrorSystemClearsABoardErrorOnlyOnceItsCauseHasGone) {
    sQelErrorSystem::cPorts ports;
    sim.setBoardName(2, "QELA");
    ASSERT_TRUE(runUntil([] { return Io::getErrorRow() == 63u; }, 200));
    EXPECT_FALSE(ports.clearMechanicsError(63));  // a wrong board stays wrong
    EXPECT_EQ(Io::getErrorRow(), 63u);
    EXPECT_FALSE(ports.clearMechanicsError(0));
}

}  // namespace

namespace {

TEST_F(MechaSim, AClearedBoardErrorStartsTheMechanicsOver) {
    sQelErrorSystem::cPorts ports;
    ASSERT_TRUE(runUntil([] { return Io::areBoardsIdentified(); }, 2000));
    sim.setErrorCode(1, 2000);
    ASSERT_TRUE(runUntil([] { return Io::getErrorRow() == 7u; }, 200));
    // The cause goes first: the test before shows that a clear is refused while the cause stands.
    sim.setErrorCode(1, 0);
    EXPECT_TRUE(ports.clearMechanicsError(7));
    // The row need not fall at once; the mechanics start over and get up to 400 frames for it.
    EXPECT_TRUE(runUntil([] { return Io::getErrorRow() == 0u; }, 400));
}

}  // namespace
