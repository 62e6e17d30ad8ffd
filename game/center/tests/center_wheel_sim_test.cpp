// The center's director and its ball games on the wheel of the simulated
// boards, through real pseudo-terminals: the game's calls on the wheel and
// the lucky device go through the serial system as in the program, and the
// boards launch the balls into the pockets the test gives them. A game that
// ends early (a ball in a boss pocket, before the centre pocket of ball 7
// has stopped the lucky device) calibrates the wheel with the device at
// rest; the next game's balls must launch. A lucky challenge's stop
// sequence ends whether or not one of its balls rests on a lucky lifter.

#include "game/center/tests/BoardLink.h"

#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/center/control/cQelCommonGameControlCenter.h"
#include "game/center/control/cQelGameControlCenter.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"
#include "game/center/mechanics/sQelSerial.h"
#include "game/center/modes/cQelLuckyChallengeControlCenter.h"
#include "game/center/screens/QelCenterTimers.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/tests/CenterGameHarness.h"
#include "testing/WidgetLayout.h"

namespace center_wheel_sim_test {

using Io = sQelCenterSerialInterface;
using Mecha = sQelCenterMecha;
using Common = cQelCommonGameControlCenter;
using namespace center_game_test;

// The program's wheel and lucky device; pocket kinds 0 to 3 in turn and no
// special game drawn, as the payout system would give them.
class BoardServices : public cQelCenterGameServices {
public:
    BoardServices() { mPrevious = install(this); }
    ~BoardServices() override { install(mPrevious); }
    bool getNormalPocketKinds(s32 out[kPockets]) override {
        for (u32 i = 0; i < kPockets; ++i) out[i] = static_cast<s32>(i % 4);
        return true;
    }
    s32 drawStage() override { return 1; }
    s32 drawProduction() override { return -1; }
    bool drawEmergency(const bool*) override { return false; }
    bool drawLuckyDevice(u32) override { return false; }

private:
    cQelCenterGameServices* mPrevious = nullptr;
};

class WheelSim : public testing::Test {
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
        widget_test::LayoutDesc desc;
        desc.mParts = {"insanm"};
        resources.put(cQelGameControlCenter::kCoverLayout, desc);
        resources.put(cQelGameControlCenter::kTitleLogoLayout, desc);
        resources.put(qelCenterTimerSettings().mLayout[uQelCommonTimerBase::LAYOUT_GAME], desc);
        cQelGameControlCenter::setRouletteFactory(makeBareRoulette);
        b.record().mSettingsCopy.mTodayBetTime = 3;  // today's bet time
        control.init();
    }
    void TearDown() override {
        control.end();
        cQelGameControlCenter::setRouletteFactory(nullptr);
        units.deleteAllUnits();
        delete serial;
        centertest::closeBoardPorts();
        platform::installClock(nullptr);
    }

    // One frame of the center (its serial system around the director) and
    // one of the boards, each direction waited for (bounded).
    void frame() {
        serial->readPhase();
        serial->update();
        stations.step();
        control.update();
        if (lucky) {
            lucky->update();
            manager.update();
            roulette.update();
        }
        units.update();
        units.updatePassB();
        getUnitLinkList().refreshAll();
        serial->writePhase();
        for (int port = 1; port <= 2; ++port) {
            if (cQelCenterRs232cBase::isOpen(port) && !cQelCenterRs232cBase::isWritable(port))
                sent[port] += cQelCenterRs232cBase::getWrittenCount(port);
            ASSERT_TRUE(sim.receivedCount(port) >= sent[port] ||
                        sim.waitReceived(port, sent[port], centertest::kWaitMs));
        }
        sim.step();
        ASSERT_TRUE(sim.waitDelivered(centertest::kWaitMs));
    }
    template <class F>
    bool runUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            frame();
            if (testing::Test::HasFatalFailure()) return false;
        }
        return done();
    }

    Common* game() const {
        cQelGameControlBase* c = control.getControl();
        return c && c->isKindOf(&Common::DTI) ? static_cast<Common*>(c) : nullptr;
    }
    // The next ball the boards launch falls into the pocket.
    void nextBallInto(u32 pocket) {
        std::string reply;
        ASSERT_TRUE(sim.command("balls " + std::to_string(pocket), &reply)) << reply;
    }
    // A main pocket whose kind is `kind` (4: a boss pocket) or, with -1,
    // one that is not a boss pocket.
    u32 pocketOfKind(s32 kind) const {
        for (u32 p = 0; p < 18; ++p) {
            const s32 k = static_cast<s32>(b.data.getPrevPocketValue(p));
            if (kind < 0 ? k != 4 : k == kind) return p;
        }
        return 0;
    }
    bool atLaunch(const Common* g) const {
        return g && g->mPhase == Common::Phase::Ball && g->mStep == Common::Step::LaunchBall;
    }
    std::string state() const {
        const Io::cKurun& k = *Io::getKurun();
        const Common* g = game();
        return "stop requested " + std::to_string(k.mStopRequested) + ", stop step " +
            std::to_string(static_cast<s32>(Io::getInstance()->mStopStep)) + ", lucky done " +
            std::to_string(Io::getLucky()->isDone()) + ", lucky value " + std::to_string(Mecha::hasLuckyValue()) +
            ", status " + std::to_string(static_cast<s32>(Mecha::getStatus())) + ", game step " +
            std::to_string(g ? static_cast<s32>(g->mStep) : -1);
    }

    platform::ManualClock clock;
    tools::BoardSim sim{7};
    sQelSerial* serial = nullptr;
    uint64_t sent[3] = {};
    sUnit units{16, 32};
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    Blocks b;
    Stations stations{b};
    BoardServices services;
    cQelSoundCenter sound;
    cQelGameControlCenter control{nullptr, &b.data};
    // A lucky challenge the test runs by itself, without the director.
    cQelSatelliteGameManager manager{&b.data};
    BareRoulette roulette{&b.data};
    cQelLuckyChallengeControlCenter* lucky = nullptr;
};

TEST_F(WheelSim, AGameThatEndsBeforeItsCentrePocketLetsTheNextGamesBallsLaunch) {
    // The flow's mechanics wait before the title.
    ASSERT_TRUE(runUntil([] { return Io::areBoardsIdentified(); }, 3000));
    Io::enableWatch();
    ASSERT_TRUE(runUntil([] { return Io::isReadyForLucky(); }, 3000)) << state();
    control.allowStart();
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal; }, 40000)) << state();

    // Each ball into a boss pocket once there is one (a ball from the second
    // on makes its pocket one), else into another: the game ends at its
    // second or third ball.
    Common* first = game();
    ASSERT_NE(first, nullptr);
    bool scripted = false;
    ASSERT_TRUE(runUntil(
        [&] {
            if (!atLaunch(first)) {
                scripted = false;
            } else if (!scripted) {
                const u32 boss = pocketOfKind(4);
                nextBallInto(static_cast<s32>(b.data.getPrevPocketValue(boss)) == 4 ? boss : pocketOfKind(-1));
                scripted = true;
            }
            return first->mPhase == Common::Phase::Results;
        },
        40000))
        << state();
    EXPECT_LT(first->mBall, 7u);
    EXPECT_EQ(first->mLottery.mLuckyStopped, 0) << "the centre pocket never came";

    // The next game: its bet time, then its first ball on the wheel.
    ASSERT_TRUE(runUntil([&] { return control.mState == cQelGameControlCenter::State::Change; }, 40000)) << state();
    ASSERT_TRUE(
        runUntil([&] { return control.mState == cQelGameControlCenter::State::Normal && atLaunch(game()); }, 40000))
        << state();
    Common* next = game();
    nextBallInto(pocketOfKind(-1));
    ASSERT_TRUE(runUntil([&] { return next->mBall == 1u; }, 40000)) << state();
    EXPECT_FALSE(Io::getKurun()->mStopRequested);
    EXPECT_FALSE(Io::getLucky()->isDone());
    EXPECT_EQ(Mecha::getErrorCode(), 0u);
}

// The second lucky challenge plays three balls on the wheel; a ball that
// falls into a lucky pocket stays on its lifter until the challenge ends.
// The wheel's stop sequence then gives it back and waits for the game to
// start the lucky device again, which the challenge's results do; with no
// ball there the device holds nothing and nothing waits for it. The
// challenge's balls are the three the turntable launched, a lucky pocket's
// among them with the lucky kind (7, no character's); the ball given back
// lands after the third and is none of them.
TEST_F(WheelSim, ALuckyChallengesStopSequenceEndsWhereverItsBallsFell) {
    struct Case {
        const char* name;
        u32 pockets[3];
        bool held;
    };
    const Case cases[] = {
        {"the last ball in lucky pocket 19", {3, 5, 19}, true},
        {"the first ball in lucky pocket 18", {18, 5, 7}, true},
        {"every ball in a main pocket", {3, 5, 7}, false},
    };
    ASSERT_TRUE(runUntil([] { return Io::areBoardsIdentified(); }, 3000));
    Io::enableWatch();
    ASSERT_TRUE(runUntil([] { return Io::isReadyForLucky(); }, 3000)) << state();
    struct Landing {
        u32 pocket;
        bool launched;
        u32 ballsTaken;  // the challenge's balls by then
    };
    std::vector<Landing> landings;
    sim.setBallLanded([&](uint8_t pocket, bool launched) {
        landings.push_back({pocket, launched, lucky ? lucky->mBall : 3u});
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        landings.clear();
        const u8 everyone[6] = {1, 1, 1, 1, 1, 1};
        const bool present[6] = {true, true, true, true, true, true};
        b.data.pushPendingEvent(2, everyone);
        b.data.startGame(3, present);
        for (u32 p = 0; p < 18; ++p) b.data.setPocketValue(p, 1);  // no boss pocket ends it early
        b.blocks[0x88] = 2;  // ST1 holds a lucky count: the balls are played
        std::string balls = "balls";
        for (u32 p : c.pockets) balls += " " + std::to_string(p);
        std::string reply;
        ASSERT_TRUE(sim.command(balls, &reply)) << reply;

        cQelLuckyChallengeControlCenter challenge(&roulette, &manager, nullptr);
        lucky = &challenge;
        challenge.init();
        ASSERT_EQ(challenge.mVersion, 2);
        challenge.setEndRequest(true);
        bool sawHeld = false;
        std::vector<u32> kinds;  // the kind of each ball as the challenge takes it
        const bool ended = runUntil(
            [&] {
                sawHeld = sawHeld || Mecha::hasLuckyValue();
                if (challenge.mBall > kinds.size()) kinds.push_back(static_cast<u32>(challenge.mPocketKind));
                return challenge.isEnded();
            },
            40000);
        lucky = nullptr;
        ASSERT_TRUE(ended) << state();
        EXPECT_EQ(challenge.mBall, 3u);
        EXPECT_EQ(sawHeld, c.held);
        ASSERT_TRUE(runUntil([] { return !Io::getInstance()->mStopRunning; }, 3000)) << state();
        EXPECT_FALSE(Io::getLucky()->isDone());
        EXPECT_FALSE(Mecha::hasLuckyValue());
        EXPECT_EQ(Mecha::getErrorCode(), 0u);
        std::vector<u32> launched, given;
        for (const Landing& l : landings) (l.launched ? launched : given).push_back(l.pocket);
        EXPECT_EQ(launched, (std::vector<u32>{c.pockets[0], c.pockets[1], c.pockets[2]}));
        std::vector<u32> expected;
        for (u32 p : c.pockets) expected.push_back(p >= 18 ? 7u : 1u);
        EXPECT_EQ(kinds, expected);
        ASSERT_EQ(given.size(), c.held ? 1u : 0u);
        for (const Landing& l : landings) {
            if (l.launched) continue;
            EXPECT_LT(l.pocket, 18u);
            EXPECT_EQ(l.ballsTaken, 3u) << "given back after the challenge's last ball";
        }
        b.data.popPendingEvent();
    }
}

}  // namespace center_wheel_sim_test
