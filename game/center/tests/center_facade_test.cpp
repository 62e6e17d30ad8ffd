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

TEST_F(CenterFacade, TheStopSequenceRunsItsSevenSteps) {
    settle();
    kr(9, 2);
    report(b2, "KX:1,100,100\n");
    frame();
    ASSERT_TRUE(Mecha::hasLuckyValue());
    App::cPocketData& pockets = b2.getPocketData();
    pockets.mHistory[0] = 3;
    pockets.mHistory[1] = 18;  // a lucky pocket does not count
    pockets.mBallsInPockets = 2;
    kurun().requestStopSequence();
    std::vector<sQelCenterSerialInterface::StopStep> steps;
    for (u32 i = 0; i < 2000 && (io->mStopRunning || steps.empty()); ++i) {
        frame();
        if (steps.empty() || steps.back() != io->mStopStep) steps.push_back(io->mStopStep);
        // The lucky device reports what it was asked once a few updates went by.
        if (i % 5 == 4)
            report(b2, hex("KX:1,%x,%x\n", Mecha::getInstance()->mLuckyWanted, Mecha::getInstance()->mLuckyWanted));
        if (io->mStopStep == sQelCenterSerialInterface::StopStep::WaitBallsIn && i == 300)
            pockets.mHistory[2] = 7, pockets.mBallsInPockets = 3;
        if (io->mStopStep == sQelCenterSerialInterface::StopStep::WaitLuckyTaken && io->mpLucky->isDone())
            io->mpLucky->start();  // the game takes the lucky result
    }
    EXPECT_FALSE(io->mStopRunning);
    EXPECT_EQ(steps,
              (std::vector<sQelCenterSerialInterface::StopStep>{
                  sQelCenterSerialInterface::StopStep::WaitLuckyIdle, sQelCenterSerialInterface::StopStep::WaitBallsIn,
                  sQelCenterSerialInterface::StopStep::LowerLifters,
                  sQelCenterSerialInterface::StopStep::WaitLuckyTaken, sQelCenterSerialInterface::StopStep::StopWheel,
                  sQelCenterSerialInterface::StopStep::WaitStopped, sQelCenterSerialInterface::StopStep::LaunchRest}));
    EXPECT_FALSE(kurun().mStopRequested);
    EXPECT_EQ(Mecha::getInstance()->mLuckyWanted & 7u, 0u) << "lifters lowered again";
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

}  // namespace
