// The center killed at points of its mechanics cycle and started again on
// the same boards, which run on meanwhile: the fresh serial system must get
// through the title's mechanics wait (identified boards, a turntable ready
// for the lucky device, then aligned), stay out of error and play its games.

#include "game/center/tests/BoardLink.h"

#include <functional>
#include <memory>
#include <string>

#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/mechanics/sQelSerial.h"

namespace center_mecha_restart_test {

using Io = sQelCenterSerialInterface;
using Mecha = sQelCenterMecha;

class MechaRestart : public testing::Test {
public:
    void SetUp() override { platform::installClock(&clock); }

    // New boards, as at power on.
    void powerOn() {
        serial.reset();
        board = std::make_unique<tools::BoardSim>(7);
        ASSERT_TRUE(board->open());
        setenv("QEL_SERIAL_COM1", board->devicePath(1).c_str(), 1);
        setenv("QEL_SERIAL_COM2", board->devicePath(2).c_str(), 1);
    }

    void TearDown() override {
        serial.reset();
        centertest::closeBoardPorts();
        platform::installClock(nullptr);
    }

    // The program started: the serial system opens the boards.
    void start() {
        serial = std::make_unique<sQelSerial>();
        serial->open();
        ASSERT_TRUE(serial->isBoardOpen(1));
        ASSERT_TRUE(serial->isBoardOpen(2));
        serial->startLinks();
        for (int port = 1; port <= 2; ++port) {
            sent[port] = 0;
            base[port] = board->receivedCount(port);
        }
    }

    // The program gone at once: nothing more said, its ports closed.
    void kill() {
        serial.reset();
        cQelCenterRs232cBase::close(1);
        cQelCenterRs232cBase::close(2);
    }

    // One frame of the center around one of the boards', each direction
    // waited for (bounded).
    void frame() {
        serial->readPhase();
        serial->update();
        serial->writePhase();
        for (int port = 1; port <= 2; ++port) {
            if (cQelCenterRs232cBase::isOpen(port) && !cQelCenterRs232cBase::isWritable(port))
                sent[port] += cQelCenterRs232cBase::getWrittenCount(port);
            const uint64_t want = base[port] + sent[port];
            ASSERT_TRUE(board->receivedCount(port) >= want || board->waitReceived(port, want, centertest::kWaitMs));
        }
        board->step();
        ASSERT_TRUE(board->waitDelivered(centertest::kWaitMs));
        while (Mecha::nextPocketEvent() != 255) {}
    }

    template <class F>
    bool runUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frame();
            if (testing::Test::HasFatalFailure()) return false;
        }
        return done();
    }

    void frames(int n) {
        runUntil([] { return false; }, n);
    }

    // The title's mechanics wait as the flow runs it; "" once aligned.
    std::string bootToAligned() {
        if (!runUntil([] { return Io::areBoardsIdentified(); }, 2000)) return "the boards are not identified";
        Io::enableWatch();
        if (!runUntil([] { return Io::isReadyForLucky(); }, 3000))
            return "never ready for the lucky device: " + state();
        Io::getKurun()->armLaunch();
        if (!runUntil([] { return Io::getKurun()->isAligned(); }, 3000)) return "never aligned: " + state();
        return "";
    }

    std::string state() {
        const Io::cKurun& k = *Io::getKurun();
        return "lucky busy " + std::to_string(Mecha::isLuckyBusy()) + ", watch ran " + std::to_string(k.mWatchRan) +
            ", stop requested " + std::to_string(k.mStopRequested) + ", launch ready " +
            std::to_string(Mecha::isLaunchReady()) + ", status " + std::to_string(s32(Mecha::getStatus())) +
            ", board state " + std::to_string(board->playfield().turntableState) + ", balls in pockets " +
            std::to_string(Mecha::getBallsInPockets());
    }

    platform::ManualClock clock;
    std::unique_ptr<tools::BoardSim> board;
    std::unique_ptr<sQelSerial> serial;
    uint64_t sent[3] = {};
    uint64_t base[3] = {};
};

struct KillPoint {
    const char* name;
    std::function<void(MechaRestart&)> reach;
};

TEST_F(MechaRestart, TheTitlesMechanicsWaitEndsWhereverTheCenterWasKilled) {
    const auto aligned = [](MechaRestart& t) { ASSERT_EQ(t.bootToAligned(), ""); };
    const KillPoint points[] = {
        {"before the boards answer", [](MechaRestart& t) { t.frames(5); }},
        {"while the boards settle", [](MechaRestart& t) { t.frames(200); }},
        {"with the watch on",
         [](MechaRestart& t) {
             t.runUntil([] { return Io::areBoardsIdentified(); }, 2000);
             Io::enableWatch();
             t.frames(60);
         }},
        {"armed, not yet aligned",
         [](MechaRestart& t) {
             t.runUntil([] { return Io::areBoardsIdentified(); }, 2000);
             Io::enableWatch();
             t.runUntil([] { return Io::isReadyForLucky(); }, 3000);
             Io::getKurun()->armLaunch();
             t.frames(3);
         }},
        // The board finishes this launch alone: every ball lands before the
        // new program watches the turntable.
        {"at the first ball of a launch",
         [&](MechaRestart& t) {
             aligned(t);
             Io::getKurun()->launchUpTo(5);
             t.frames(20);
         }},
        {"with balls of a launch falling",
         [&](MechaRestart& t) {
             aligned(t);
             Io::getKurun()->launchUpTo(5);
             t.frames(120);
         }},
        {"once a launch has arrived",
         [&](MechaRestart& t) {
             aligned(t);
             Io::getKurun()->launchUpTo(3);
             t.runUntil([] { return Io::isKurunArrived(); }, 3000);
             t.frames(30);
         }},
        {"in the stop sequence",
         [&](MechaRestart& t) {
             aligned(t);
             Io::getKurun()->launchUpTo(3);
             t.runUntil([] { return Io::isKurunArrived(); }, 3000);
             Io::getKurun()->requestStopSequence();
             t.frames(100);
         }},
        {"with the lucky cover lowered",
         [&](MechaRestart& t) {
             aligned(t);
             Io::getLucky()->start();
             t.frames(60);
         }},
    };
    for (const KillPoint& p : points) {
        SCOPED_TRACE(p.name);
        powerOn();
        if (HasFatalFailure()) return;
        start();
        p.reach(*this);
        if (HasFatalFailure()) return;
        kill();
        start();
        EXPECT_EQ(bootToAligned(), "");
        // Out of error, and the turntable ready to launch for the next game.
        EXPECT_FALSE(runUntil([] { return Mecha::getErrorCode() != 0; }, 300)) << Mecha::getErrorCode();
        EXPECT_TRUE(Mecha::isLaunchReady()) << state();
        // Two games of three balls, each ball arriving, each game stopped.
        frames(60);
        for (int game = 0; game < 2; ++game) {
            for (int n = 1; n <= 3; ++n) {
                Io::getKurun()->launchUpTo(n);
                EXPECT_TRUE(runUntil([] { return Io::isKurunArrived(); }, 3000))
                    << "game " << game << " ball " << n << ": " << state() << ", launched " << Mecha::getLaunchedCount()
                    << ", the board's count " << board->playfield().launched;
                frames(30);
            }
            Io::getKurun()->requestStopSequence();
            EXPECT_TRUE(runUntil([] { return !Io::getKurun()->mStopRequested; }, 3000)) << state();
            frames(60);
        }
        EXPECT_EQ(Mecha::getErrorCode(), 0u);
        kill();
    }
}

}  // namespace center_mecha_restart_test

namespace center_mecha_restart_test {

// The board keeps the launch count of the last game across a restart of
// the center; the new program has none of those balls in its pockets. It
// must wait for its first game as long as that takes, then play it.
TEST_F(MechaRestart, TheLastGamesLaunchCountOfTheProgramBeforeIsNoStuckBall) {
    powerOn();
    start();
    ASSERT_EQ(bootToAligned(), "");
    for (int n = 1; n <= 2; ++n) {
        Io::getKurun()->launchUpTo(n);
        ASSERT_TRUE(runUntil([] { return Io::isKurunArrived(); }, 3000)) << state();
    }
    frames(30);
    kill();
    start();
    ASSERT_EQ(bootToAligned(), "");
    ASSERT_EQ(board->playfield().launched, 2u);
    EXPECT_FALSE(runUntil([] { return Mecha::getErrorCode() != 0; }, int(Mecha::kStuckUpdates) + 120))
        << Mecha::getErrorCode() << ": " << state();

    // The first game of the new program launches and its ball arrives.
    Io::getKurun()->launchUpTo(1);
    EXPECT_TRUE(runUntil([] { return Io::isKurunArrived(); }, 3000)) << state();
    EXPECT_EQ(Mecha::getLaunchedCount(), 1u);
    EXPECT_EQ(Mecha::getBallsInPockets(), 1u);
    EXPECT_EQ(Mecha::getErrorCode(), 0u);
}

}  // namespace center_mecha_restart_test
