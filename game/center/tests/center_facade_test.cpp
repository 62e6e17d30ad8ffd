// The device facade over the mechanics state: launching up to a count, the
// stirring schedule, the position corrections and the angle, the error rows
// and their release, and the stop sequence.

#include <math.h>

#include <vector>

#include "game/center/stage/cQelCenterGameServices.h"
#include "game/center/tests/CenterMechaFixture.h"

using namespace centertest;

namespace {

class CenterFacade : public MechaFixture {
protected:
    void SetUp() override {
        MechaFixture::SetUp();
        withFacade();
    }
    Io::cKurun& kurun() { return *Io::getKurun(); }
};

TEST_F(CenterFacade, LaunchingNeverGoesBackAndCountsEachStep) {
    Io::cKurun& k = kurun();
    k.launchUpTo(8);
    EXPECT_EQ(Mecha::getLaunchTarget(), 8);
    EXPECT_EQ(k.mLaunchCount, 1);
    EXPECT_EQ(k.mLaunchedTotal, 8);
    k.launchUpTo(5);
    EXPECT_EQ(k.mLaunchTarget, 8);
    EXPECT_EQ(k.mLaunchCount, 1);
    k.launchUpTo(8);
    EXPECT_EQ(k.mLaunchCount, 2);
    EXPECT_EQ(k.mLaunchedTotal, 8) << "a launch of 0 balls";
}

TEST_F(CenterFacade, ATenBallStepStirsWhileHeldAndStopsAfterTheLaunch) {
    settle();
    kurun().enableWatch();
    kr(8);
    frames(20);
    ASSERT_EQ(kurun().mPhase, 2);
    kurun().launchUpTo(10);
    EXPECT_TRUE(kurun().mHoldA);
    EXPECT_EQ(kurun().mStirCountdown, 540u);
    EXPECT_TRUE(Mecha::isStirring());
    kr(9, 10);
    frames(1000);
    EXPECT_EQ(kurun().mStirCountdown, 540u) << "held";
    EXPECT_TRUE(Mecha::isStirring());
    b2.getPocketData().mBallsInPockets = 10;
    frame();
    ASSERT_EQ(kurun().mPhase, 4);
    EXPECT_FALSE(kurun().mHoldA);
    frames(538);
    EXPECT_TRUE(Mecha::isStirring());
    frame();
    EXPECT_FALSE(Mecha::isStirring());
}

TEST_F(CenterFacade, SensorBCorrectsThePositionStepByStepBesideTheAdvance) {
    Io::cKurun& k = kurun();
    k.mPhase = 3;
    k.mSync = 1;
    k.mPosition = 995;  // 1,000 once this update's advance is made
    switches(1u << 9);
    Mecha::updateBoards();
    std::vector<u32> gaps;
    u32 since = 0;
    s32 last = -1;
    for (u32 i = 0; i < 1000 && (last != 0); ++i) {
        io->update();
        ++since;
        if (k.mCorrection != last) {
            if (last >= 0) gaps.push_back(since);
            since = 0;
            last = k.mCorrection;
        }
    }
    ASSERT_EQ(last, 0);
    ASSERT_EQ(gaps.size(), 279u);  // after the first step, in the update the sensor was taken
    for (u32 i = 0; i < gaps.size(); ++i) {
        const s32 left = 279 - s32(i);  // before the step
        const u32 want = left > 30 ? 1 : left > 20 ? 2 : left > 10 ? 3 : 4;
        ASSERT_EQ(gaps[i], want) << "step to " << left - 1;
    }
    u32 updates = 1;
    for (u32 g : gaps) updates += g;
    EXPECT_EQ(k.mPosition, (995 + 5 * s32(updates) - 280) % 2160);
}

TEST_F(CenterFacade, TheAngleAtPositionZeroIs101Degrees) {
    EXPECT_FLOAT_EQ(kurun().getAngle(), f32(101.0 * M_PI / 180.0));
    kurun().mAngle = 300.0f;
    EXPECT_FLOAT_EQ(kurun().getAngle(), f32(41.0 * M_PI / 180.0));
}

TEST_F(CenterFacade, ErrorRowsAndTheirRelease) {
    EXPECT_EQ(Io::getErrorRowOf(0), 0u);
    EXPECT_EQ(Io::getErrorRowOf(30000), 0u);
    EXPECT_EQ(Io::getErrorRowOf(1234), 0u);
    EXPECT_EQ(Io::getErrorRowOf(2400), 50u);
    EXPECT_EQ(Io::getErrorRowOf(2220), 39u);
    EXPECT_EQ(Io::getErrorRowOf(5103), 63u);

    struct Case {
        u32 row;
        u32 levels, word5;  // board 1 word 1 and board 2 word 5
        bool released;
    };
    const u32 lifter1Both = (1u << 20) | (1u << 21);
    const Case cases[] = {
        {0, 0, 0, true},
        {12, 1u << 2, 0, false},
        {12, 0, 0, true},
        {17, 0, 1u << 0, false},
        {31, 0, 1u << 14, false},
        {31, 0, 1u << 15, true},
        {32, 0, 1u << 16, false},
        {34, 0, 1u << 18, false},
        {38, 0, lifter1Both, false},
        {38, 0, 1u << 20, true},
        {42, 0, (1u << 23) | (1u << 24), false},
        {46, 0, (1u << 26) | (1u << 27), false},
        {49, 0, (1u << 28) | (1u << 29), false},
        {49, 0, 1u << 29, true},
        {62, 0, 0, false},
        {63, 0, kGoodWord5, false},
        {50, 0, 0, true},
    };
    for (const Case& c : cases) {
        switches(c.levels, 0, c.word5);
        io->mErrorRow = c.row;
        EXPECT_EQ(Io::isErrorReleased(), c.released) << "row " << c.row;
    }
}

TEST_F(CenterFacade, TheErrorRowWaitsTenUpdatesAfterAReset) {
    identify();
    switches();
    b1.startLink();
    while (!b1.hasNoLink()) {
        b1.composeFrame();
        for (u32 i = 0; i < App::kReplyWaitUpdates; ++i) b1.parseFrame();
    }
    frame();
    EXPECT_EQ(Io::getErrorRow(), 62u);
    io->reset();
    for (u32 i = 0; i < Io::kErrorDelay; ++i) {
        frame();
        EXPECT_EQ(Io::getErrorRow(), 0u) << i;
    }
    frame();
    EXPECT_EQ(Io::getErrorRow(), 62u) << "a failed link stays";
    EXPECT_FALSE(Io::isErrorReleased());
}

// The stop sequence: the balls still wanted launched and all in main
// pockets, the lifters lowered, the wheel stopped. A lucky device that held
// something (its cover raised, or a ball on a lifter) is raised to give its
// balls back and reported done, and the wheel stops only once the game has
// started it again; a device at rest (the board reports 0x100, its bit 8
// standing in every value) holds nothing, no game takes it, and the
// sequence ends by itself.
TEST_F(CenterFacade, TheStopSequenceWaitsForTheGameOnlyWhenTheLuckyDeviceHeldSomething) {
    using Step = sQelCenterSerialInterface::StopStep;
    constexpr u32 kCoverUp = (kGoodWord5 & ~(1u << 29)) | (1u << 28);
    constexpr u32 kBallOnLifter2 = 1u << 22;
    struct Case {
        const char* name;
        u32 value;  // the lucky value the board reports
        u32 word5;
        bool held;
    };
    const Case cases[] = {
        {"at rest", 0x100, kGoodWord5, false},
        {"its cover raised", 0x108, kCoverUp, true},
        {"a ball on lifter 2", 0x100, kGoodWord5 | kBallOnLifter2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete io;
        delete mecha;
        mecha = new Mecha();
        mecha->setBoards(&b1, &b2);
        withFacade();
        settle();
        kr(9, 2);
        Mecha::getInstance()->mLuckyWanted = c.value;
        report(b2, hex("KX:1,%x,%x\n", c.value, c.value));
        report(b2, hex("SX:%x,0,0\n", c.word5));
        frame();
        ASSERT_EQ(Mecha::hasLuckyValue(), c.held);
        // One ball in a main pocket, the other in lucky pocket 2 (which does
        // not count) when a ball lies on that lifter, else still to come.
        const bool onLifter = (c.word5 & kBallOnLifter2) != 0;
        App::cPocketData& pockets = b2.getPocketData();
        pockets.mHistory[0] = 3;
        pockets.mHistory[1] = onLifter ? 19 : 0xFF;
        pockets.mBallsInPockets = onLifter ? 2 : 1;
        kurun().requestStopSequence();
        std::vector<Step> steps;
        bool done = false, liftersUp = false;
        u32 starts = 0;
        for (u32 i = 0; i < 2000 && (io->mStopRunning || steps.empty()); ++i) {
            frame();
            if (steps.empty() || steps.back() != io->mStopStep) steps.push_back(io->mStopStep);
            // The lucky device reports what it was asked once a few updates
            // went by; a raised lifter gives its ball to a main pocket.
            const u32 wanted = Mecha::getInstance()->mLuckyWanted;
            liftersUp = liftersUp || (wanted & 7u) == 7u;
            if (i % 5 == 4) {
                report(b2, hex("KX:1,%x,%x\n", wanted, wanted));
                if (onLifter && (wanted & 2u) && pockets.mBallsInPockets == 2) {
                    report(b2, hex("SX:%x,0,0\n", c.word5 & ~kBallOnLifter2));
                    pockets.mHistory[2] = 7, pockets.mBallsInPockets = 3;
                }
            }
            if (!onLifter && io->mStopStep == Step::WaitBallsIn && i == 300)
                pockets.mHistory[1] = 7, pockets.mBallsInPockets = 2;
            if (io->mpLucky->isDone()) {
                done = true;
                io->mpLucky->start();  // the game takes the lucky result
                ++starts;
            }
        }
        EXPECT_FALSE(io->mStopRunning);
        EXPECT_EQ(steps,
                  (std::vector<Step>{Step::WaitLuckyIdle, Step::WaitBallsIn, Step::LowerLifters, Step::WaitLuckyTaken,
                                     Step::StopWheel, Step::WaitStopped, Step::LaunchRest}));
        EXPECT_FALSE(kurun().mStopRequested);
        EXPECT_EQ(done, c.held) << "done only for what the device held";
        EXPECT_EQ(starts, c.held ? 1u : 0u);
        EXPECT_EQ(liftersUp, c.held) << "the lifters raised only to give balls back";
        EXPECT_EQ(Mecha::getInstance()->mLuckyWanted & 7u, 0u) << "lifters lowered again";
        if (c.held) {
            EXPECT_EQ(Mecha::getInstance()->mLuckyWanted & 8u, 0u) << "the game's start lowers the cover";
        }
    }
}

// A game whose center pocket stopped the lucky device (its cover raised)
// waits at its results, and a ball in a lucky pocket waits before it is
// played again, until the device reports done; the game's calibration of
// the wheel is the stop sequence, which reports it once the balls are in.
TEST_F(CenterFacade, TheGamesCalibrationOfTheWheelReportsAStoppedLuckyDeviceDone) {
    settle();
    kr(9, 1);
    cQelCenterGameServices* game = cQelCenterGameServices::get();
    game->stopLucky();
    bool done = false;
    for (u32 i = 0; i < 2000 && !done; ++i) {
        frame();
        if (i % 5 == 4)
            report(b2, hex("KX:1,%x,%x\n", Mecha::getInstance()->mLuckyWanted, Mecha::getInstance()->mLuckyWanted));
        if (i == 20) {
            ASSERT_TRUE(Mecha::hasLuckyValue());
            EXPECT_FALSE(game->isLuckyDone());
            App::cPocketData& pockets = b2.getPocketData();
            pockets.mHistory[0] = 3;
            pockets.mBallsInPockets = 1;
            game->calibrateWheel();
        }
        done = game->isLuckyDone();
    }
    EXPECT_TRUE(done) << "the lucky device never reported done";
    game->startLucky();
    for (u32 i = 0; i < 200; ++i) {
        frame();
        if (i % 5 == 4)
            report(b2, hex("KX:1,%x,%x\n", Mecha::getInstance()->mLuckyWanted, Mecha::getInstance()->mLuckyWanted));
    }
    EXPECT_FALSE(io->mStopRunning) << "the stop sequence ends once the game has started the device again";
}

// A ball that lay on a lucky lifter unknown to the round that ended (one
// from before the center's start): the round's stop gives it back and
// reports the device done, and no game that stopped the device is there to
// start it again, so the wheel is held. The next game, waiting for the
// wheel, releases the left result and the stop ends; with nothing left the
// release changes nothing.
TEST_F(CenterFacade, ALuckyResultNoGameTakesHoldsTheWheelUntilTheNextGameReleasesIt) {
    constexpr u32 kBallOnLifter2 = 1u << 22;
    settle();
    kr(9, 1);
    report(b2, hex("SX:%x,0,0\n", kGoodWord5 | kBallOnLifter2));
    frame();
    cQelCenterGameServices* game = cQelCenterGameServices::get();
    ASSERT_TRUE(Mecha::hasLuckyValue());
    App::cPocketData& pockets = b2.getPocketData();
    pockets.mHistory[0] = 3;
    pockets.mBallsInPockets = 1;
    game->calibrateWheel();
    // The lucky device reports what it was asked; the raised lifter gives
    // its ball to a main pocket.
    const auto step = [&](u32 i) {
        frame();
        if (i % 5 != 4) return;
        const u32 wanted = Mecha::getInstance()->mLuckyWanted;
        report(b2, hex("KX:1,%x,%x\n", wanted, wanted));
        if ((wanted & 2u) && pockets.mBallsInPockets == 1) {
            report(b2, hex("SX:%x,0,0\n", kGoodWord5));
            pockets.mHistory[1] = 7, pockets.mBallsInPockets = 2;
        }
    };
    u32 i = 0;
    for (; i < 2000 && !io->mpLucky->isDone(); ++i) step(i);
    ASSERT_TRUE(io->mpLucky->isDone()) << "the stop sequence never reported the ball given back";
    EXPECT_EQ(pockets.mBallsInPockets, 2u);
    for (const u32 end = i + 1200; i < end; ++i) step(i);
    EXPECT_TRUE(io->mStopRunning) << "held by the result no game took";
    EXPECT_TRUE(kurun().mStopRequested) << "the wheel is not ready while its stop runs";

    game->releaseLeftLucky();
    EXPECT_FALSE(io->mpLucky->isDone());
    for (const u32 end = i + 1200; i < end && io->mStopRunning; ++i) step(i);
    EXPECT_FALSE(io->mStopRunning) << "the stop sequence ends once the left result is released";
    EXPECT_FALSE(kurun().mStopRequested);
    EXPECT_EQ(Mecha::getInstance()->mLuckyWanted & 0xFu, 0u) << "lifters and cover lowered";

    const u32 wanted = Mecha::getInstance()->mLuckyWanted;
    game->releaseLeftLucky();
    EXPECT_EQ(Mecha::getInstance()->mLuckyWanted, wanted);
    EXPECT_FALSE(Mecha::isLuckyBusy()) << "nothing left: nothing asked of the device";
}

}  // namespace
