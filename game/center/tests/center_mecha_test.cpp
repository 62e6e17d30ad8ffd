// The mechanics state over two board objects fed with report lines: the
// turntable status, the operations it lets out, the automatic stop, the
// watch for stuck and unexpected balls, the settle time, the boards'
// identification and the first commands.

#include "game/center/tests/CenterMechaFixture.h"

using namespace centertest;

namespace {

// Feeds hand-made reports to the board objects b1 and b2 and checks, after a counted number of
// updates, which commands are requested and which status or error code results. No simulator takes
// part, so the tests write the pocket data directly where they need a certain number of balls.
// Requested commands are compared as decimal argument strings, for instance 9,5 for a launch up to
// five balls. Tests that need settled mechanics first call settle, or send the names, switches and
// KX report themselves and let the settle time run out.
class CenterMecha : public MechaFixture {};

TEST_F(CenterMecha, StatusFollowsTheStateCodeAndTheEchoedArgument) {
    struct Case {
        u32 state, arg, pockets, error;
        Mecha::Status status;
    };
    using S = Mecha::Status;
    // State 9 depends on the pockets: argument 3 with three balls in them is ExtraBalls, while
    // argument 4 still lacks one and stays Launched. Argument 0 stays Launched although it equals
    // the empty pockets. An error code outranks the state, so 8 with 2000 is BoardError and not
    // ReadyToLaunch.
    const Case cases[] = {
        {0, 0, 0, 0, S::Idle},      {1, 0, 0, 0, S::Idle},     {3, 0, 0, 0, S::Starting},
        {5, 0, 0, 0, S::Stirring},  {7, 0, 0, 0, S::Stopping}, {8, 0, 0, 0, S::ReadyToLaunch},
        {10, 0, 0, 0, S::Launched}, {9, 0, 0, 0, S::Launched}, {9, 3, 3, 0, S::ExtraBalls},
        {9, 4, 3, 0, S::Launched},  {11, 0, 0, 0, S::Unknown}, {8, 0, 0, 2000, S::BoardError},
    };
    for (const Case& c : cases) {
        b2.getPocketData().mBallsInPockets = c.pockets;
        kr(c.state, c.arg, 0, c.error);
        frame();
        EXPECT_EQ(Mecha::getStatus(), c.status) << "state " << c.state << " argument " << c.arg;
    }
}

TEST_F(CenterMecha, OperationsGoOutOnlyWhenTheStatusAllowsAndNeverBackwards) {
    identify();
    switches();
    report(b2, "KX:1,100,100\n");
    kr(0);
    // Requested only once: the request is held through the settle time and goes out after it.
    Mecha::requestStart();
    frames(3);
    EXPECT_FALSE(cmd(b1, App::CMD_KR).mPending) << "no start while settling";
    frames(Mecha::kSettleDone);
    EXPECT_EQ(requested(b1, App::CMD_KR), "5,0");
    EXPECT_TRUE(b2.getPocketData().mExtraBallMode);

    kr(8);  // ready to launch
    Mecha::requestLaunch(5);
    frame();
    EXPECT_EQ(requested(b1, App::CMD_KR), "9,5");
    kr(9, 5);
    // Five is already commanded and echoed, so a target of 3 would go backwards. It stays as the
    // target without a command until 8 replaces it.
    Mecha::requestLaunch(3);
    frames(3);
    EXPECT_EQ(requested(b1, App::CMD_KR), "9,5");
    EXPECT_EQ(Mecha::getLaunchTarget(), 3) << "the request waits";
    Mecha::requestLaunch(8);
    frame();
    EXPECT_EQ(requested(b1, App::CMD_KR), "9,8");
    EXPECT_EQ(Mecha::getLaunchTarget(), 8);
    // A stop is not held back by the rule against lower targets: during a launch it goes out as
    // argument 0.
    Mecha::requestStop();
    frame();
    EXPECT_EQ(requested(b1, App::CMD_KR), "9,0");
}

TEST_F(CenterMecha, TheCollectingTurntableStopsAfter360UpdatesWithFiveBalls) {
    settle();
    kr(5);
    b2.getPocketData().mExtraBallMode = true;
    b2.getPocketData().mBallsInPockets = 4;
    // 400 updates are more than the 360 needed, so this shows that time spent with four balls does
    // not count. The count starts with the fifth ball.
    frames(400);
    EXPECT_FALSE(cmd(b1, App::CMD_KR).mPending);
    b2.getPocketData().mBallsInPockets = 5;
    frames(359);
    EXPECT_FALSE(cmd(b1, App::CMD_KR).mPending);
    frame();
    EXPECT_EQ(requested(b1, App::CMD_KR), "8,0");
    EXPECT_FALSE(b2.getPocketData().mExtraBallMode);
}

TEST_F(CenterMecha, BallsLaunchedButNotArrivedRaise2400OnThe10800thUpdate) {
    settle();
    kr(9, 3, 3);
    b2.getPocketData().mBallsInPockets = 2;
    // Three balls launched and two in pockets leave one missing. The code must still be 0 one
    // update before the limit and appear exactly on it.
    frames(Mecha::kStuckUpdates - 1);
    EXPECT_EQ(Mecha::getErrorCode(), 0u);
    frame();
    EXPECT_EQ(Mecha::getErrorCode(), Mecha::kStackError);
}

TEST_F(CenterMecha, ALaunchCountFromBeforeTheStartIsWatchedOnlyOnceItStartsAgain) {
    // The first report already counts three balls: the launch of a program
    // that ran before, whose balls are in none of this program's pockets.
    identify();
    kr(10, 0, 3);
    switches();
    report(b2, "KX:1,100,100\n");
    // Long enough for the settle time and a full stuck watch, so three launched balls against
    // empty pockets would have raised the error by now.
    frames(Mecha::kSettleDone + Mecha::kStuckUpdates + 2);
    EXPECT_EQ(Mecha::getErrorCode(), 0u);

    // This program's launch starts the count at 0: its balls are watched.
    kr(9, 1, 0);
    // An update has to see the count at 0 before the next report overwrites it with 1.
    frame();
    kr(9, 1, 1);
    frames(Mecha::kStuckUpdates - 1);
    EXPECT_EQ(Mecha::getErrorCode(), 0u);
    frame();
    EXPECT_EQ(Mecha::getErrorCode(), Mecha::kStackError);
}

TEST_F(CenterMecha, UnexpectedBallsRaiseTheirPocketsCode) {
    settle();
    struct Case {
        u8 pocket;
        u32 code;
    };
    // Pockets 0 and 17 fit 2101 plus the pocket number (2101 + 17 = 2118); 19 and 20 have codes
    // outside that run.
    for (const Case c : {Case{19, 2220u}, Case{0, 2101u}, Case{17, 2118u}, Case{20, 2230u}}) {
        Mecha::resetAll();  // starts the checks again
        frame();
        // The reset begins a new settle time, which has to run out before the ball is put in.
        frames(Mecha::kSettleDone + 2);
        kr(8);
        b2.getPocketData().mUnexpected = true;
        b2.getPocketData().mUnexpectedPocket = c.pocket;
        frame();
        EXPECT_EQ(Mecha::getErrorCode(), c.code) << int(c.pocket);
    }
}

TEST_F(CenterMecha, TheSettleTimeHidesABoardCodeButNotAFailedLink) {
    identify();
    switches();
    // Report fields are hexadecimal: 7d0 is the 2000 expected once settling ends.
    report(b1, "E1:0,0,7d0\n");
    for (u32 i = 0; i < 5 * Mecha::kSettleDone; ++i) {
        frame();
        if (!Mecha::isSettling()) break;
        ASSERT_EQ(Mecha::getErrorCode(), 0u) << i;
    }
    EXPECT_FALSE(Mecha::isSettling());
    EXPECT_EQ(Mecha::getErrorCode(), 2000u);

    // A board that never answers: its link fails and is reported at once.
    Mecha::resetAll();
    frame();
    b2.startLink();
    // Each pass sends one frame and lets its whole reply time go by unanswered, until the link
    // gives up.
    while (!b2.hasNoLink()) {
        b2.composeFrame();  // no port: the frame goes nowhere
        for (u32 i = 0; i < App::kReplyWaitUpdates; ++i) b2.parseFrame();
    }
    frame();
    EXPECT_EQ(Mecha::getErrorCode(), Mecha::kCom2Error);
    // The failed link of board 2 sends this command to both boards, not only to the one that is
    // lost.
    EXPECT_EQ(requested(b1, App::CMD_E1), "30000,0");
    EXPECT_EQ(requested(b2, App::CMD_E2), "30000,0");
}

TEST_F(CenterMecha, AWrongBoardIsReportedOnceBothHaveNamedThemselves) {
    // The same name is right for board 1 and wrong for board 2, hence the code of the second port.
    identify("QELA", "QELA");
    switches();
    frames(Mecha::kSettleDone + 50);
    EXPECT_TRUE(Mecha::isSettling()) << "a wrong board never settles";
    EXPECT_EQ(Mecha::getErrorCode(), Mecha::kCom2Error);

    // A faulty board 2 (status bit 31 clear) the same.
    Mecha::resetAll();
    // Cleared by hand so that the second half does not start with the verdict on the wrong name.
    mecha->mBoard2Wrong = 0;
    switches(0, kFullLevelMotor, kGoodWord5 & ~(1u << 31));
    frames(20);
    EXPECT_TRUE(Mecha::isSettling());
    EXPECT_EQ(Mecha::getErrorCode(), Mecha::kCom2Error);
}

TEST_F(CenterMecha, TheFirstStepSendsTheLuckyValueAndTheLamps) {
    frame();
    EXPECT_TRUE(cmd(b2, App::CMD_KX).mPending);
    EXPECT_EQ(requested(b2, App::CMD_KX), "1,256");
    EXPECT_TRUE(cmd(b2, App::CMD_LX).mPending);
    EXPECT_EQ(requested(b2, App::CMD_LX), "1,0,0");
    EXPECT_TRUE(cmd(b1, App::CMD_KS).mPending);
    EXPECT_EQ(requested(b1, App::CMD_KS), "1,12");
}

TEST_F(CenterMecha, ANewLampPatternGoesOutWithItsParameters) {
    frame();
    Mecha::setLampPattern(55, 1, 2, 0);
    frame();
    EXPECT_EQ(requested(b2, App::CMD_LX), "1,55,33");  // "LX:1,37,21"
    Mecha::setLampPattern(55, 3, 2, 1);
    frame();
    // The last three arguments are packed four bits apart: 3, 2, 1 give 3 + 2 * 16 + 1 * 256 =
    // 291, as 1, 2, 0 gave 33 above.
    EXPECT_EQ(requested(b2, App::CMD_LX), "1,55,291");
}

TEST_F(CenterMecha, HaltStopsTheTurntableAndLuckyCommandsButNotTheLamps) {
    settle();
    kr(0);
    report(b2, "KX:1,100,100\n");
    frame();
    Mecha::halt();
    Mecha::requestOperation1();
    Mecha::raiseCover();
    Mecha::setLampPattern(3, 0, 0, 0);
    frames(3);
    EXPECT_FALSE(cmd(b1, App::CMD_KR).mPending);
    // Still the value from the first step: raising the cover after the halt changed nothing.
    EXPECT_EQ(requested(b2, App::CMD_KX), "1,256");
    EXPECT_EQ(requested(b2, App::CMD_LX), "1,3,0");
    EXPECT_EQ(requested(b1, App::CMD_E1), "30000,0");
}

TEST_F(CenterMecha, ServicesAnswerNeutrallyWithoutInstanceOrBoards) {
    mecha->setBoards(nullptr, nullptr);
    frame();
    EXPECT_EQ(Mecha::getTurntableLevel(), 0);
    EXPECT_EQ(Mecha::getPocketAt(0), -1);
    EXPECT_EQ(Mecha::nextPocketEvent(), 255);
    EXPECT_FALSE(Mecha::isCoverRaised());
    delete mecha;
    // Set to null at once, so that nothing uses or deletes the destroyed object through this
    // pointer.
    mecha = nullptr;
    // Without an instance the mechanics count as settling, so a caller that waits for them keeps
    // waiting.
    EXPECT_TRUE(Mecha::isSettling());
    EXPECT_EQ(Mecha::getErrorCode(), 0u);
    EXPECT_FALSE(Mecha::isLuckyBusy());
    Mecha::requestLaunch(3);
    Mecha::halt();
    // The request for 3 found no instance to hold it, so the target reads 0.
    EXPECT_EQ(Mecha::getLaunchTarget(), 0);
    EXPECT_EQ(Io::getErrorRow(), 0u);
    EXPECT_FALSE(Io::isKurunArrived());
    EXPECT_EQ(Io::getBoard1Version(), nullptr);
}

}  // namespace
