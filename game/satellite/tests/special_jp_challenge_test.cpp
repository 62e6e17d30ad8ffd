// The jackpot challenge at a station: its steps posted as the control
// posts them, with screens that answer as the test says, the center's
// counts steered through the common block, and the result messages caught
// at the seat services.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/modes/cQelJpSatellite.h"
#include "game/satellite/modes/uQelJpSatelliteNotice.h"
#include "game/satellite/modes/uQelJpSatelliteStage.h"
#include "game/satellite/modes/uQelJpSatelliteUI.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/SpecialModeSupport.h"

namespace {

using SpecialJpChallengeLog = std::vector<std::string>;

// Records the order of the show calls in the shared log and answers the mode's questions from
// plain fields, so a test decides when a step may go on. It draws nothing itself.
class SpecialJpChallengeNotice : public uQelJpSatelliteNotice {
public:
    // The log is borrowed, not owned: the fixture holds it as a member and must keep it alive
    // until the mode is destroyed.
    explicit SpecialJpChallengeNotice(SpecialJpChallengeLog* log) : mpLog(log) {}
    void startup() override {}
    void move() override {}
    void showTitle() override { note("title"); }
    void showSpeech() override { note("speech"); }
    void showRule() override { note("rule"); }
    void closeRule() override { note("close rule"); }
    void showGameStart() override { note("start"); }
    void showNavi() override { note("navi"); }
    void showBallNotice() override { note("ball"); }
    void showFinish() override { note("finish"); }
    // The three numbers go into one entry, so a single search checks them all: 3 hits at 40 each
    // appear as "tally 3 40 120".
    void showResult(u32 p, u32 u, u32 t) override {
        note("tally " + std::to_string(p) + " " + std::to_string(u) + " " + std::to_string(t));
    }
    void showJackpotResult(s32) override { note("jp result"); }
    void closeJackpotResult() override { note("close jp result"); }
    bool isTitleGone() override { return gone; }
    bool isSpeechGone() override { return gone; }
    bool isGameStartGone() override { return gone; }
    bool isNaviGone() override { return gone; }
    bool isBallNoticeOpen() override { return ballOpen; }
    bool isBallNoticeGone() override { return gone; }
    bool isFinishGone() override { return gone; }
    bool isTallyComplete() const override { return tallyComplete; }
    bool isTallyRemoved() const override { return tallyRemoved; }
    void note(const std::string& s) { mpLog->push_back(s); }
    // With these defaults the title, speech and similar waits pass at once, while the tally waits
    // hold until a test sets their flags.
    bool gone = true, ballOpen = true, tallyComplete = false, tallyRemoved = false;
    SpecialJpChallengeLog* mpLog;
};

// Show calls go into the log, but the setters only keep the latest value. The counters can
// therefore be refreshed often without disturbing the exact log comparisons.
class SpecialJpChallengeUI : public uQelJpSatelliteUI {
public:
    explicit SpecialJpChallengeUI(SpecialJpChallengeLog* log) : mpLog(log) {}
    void startup() override {}
    void move() override {}
    void startLevelBoard() override { note("board"); }
    bool isLevelBoardDone() const override { return boardDone; }
    void playLevelBoardSequence3() override { note("board 3"); }
    void showWin() override { note("win shown"); }
    void showPocketCounter() override { note("pockets shown"); }
    void showBallCounter(u32 n) override { note("balls shown " + std::to_string(n)); }
    void setPockets(u32 n) override { pockets = n; }
    void setBalls(u32 n) override { balls = n; }
    void setAddedBalls(s32 n) override { added = n; }
    void setWin(u32 n) override { win = n; }
    // Returns what setWin() stored last, so a win written through this class reads back unchanged.
    u32 getWin() const override { return win; }
    // This is the one close call that is counted; the pocket test uses it to see that closing
    // happens in each frame.
    void closePocketCounter() override { ++closes; }
    void closeBallCounter() override {}
    void closeWin() override {}
    void closeAddedBalls() override {}
    void note(const std::string& s) { mpLog->push_back(s); }
    bool boardDone = false;
    u32 pockets = 0, balls = 0, win = 0;
    s32 added = 0;
    int closes = 0;
    SpecialJpChallengeLog* mpLog;
};

// A cut is logged when it starts but ends only when the test sets cutEnd, which keeps a step that
// waits for a cut open as long as needed.
class Stage : public uQelJpSatelliteStage {
public:
    explicit Stage(SpecialJpChallengeLog* log) : mpLog(log) {}
    void startup() override {}
    void move() override {}
    void playCut(s32 i) override { mpLog->push_back("cut " + std::to_string(i)); }
    bool isCutEnd() const override { return cutEnd; }
    void showCloudScene() override { mpLog->push_back("cloud"); }
    void removeCloudScene() override { mpLog->push_back("no cloud"); }
    void showFinalAttackScene() override { mpLog->push_back("final"); }
    bool cutEnd = false;
    SpecialJpChallengeLog* mpLog;
};

// Runs the real step logic with the screens, sounds, seat and payout replaced through the
// protected virtuals. The common block member has to exist before createPayout() reads it, so
// creation belongs in init() and not in the base constructor, where these overrides would not be
// reached.
class SpecialJpChallengeMode : public cQelJpSatellite {
public:
    SpecialJpChallengeMode(SpecialSeat& s, SpecialJpChallengeLog* log) : cQelJpSatellite(0), mSeat(s), mpLog(log) {
        // The table's rate is 0: the unit value is the entry of the rank.
        mCommon.getBlock();
    }
    // The unchecked cast relies on createNotice() below returning this very type; change the two
    // together. The same holds for ui() and stage() with their create functions.
    SpecialJpChallengeNotice* notice() const {
        return static_cast<SpecialJpChallengeNotice*>(cQelJpSatellite::notice());
    }
    SpecialJpChallengeUI* ui() const { return static_cast<SpecialJpChallengeUI*>(cQelJpSatellite::ui()); }
    Stage* stage() const { return static_cast<Stage*>(cQelJpSatellite::stage()); }
    int payouts = 0;

protected:
    cQelDataSatellite* seat() const override { return mSeat.data; }
    cQelPayoutJpChallenge* createPayout() override {
        // Counted so that SetUp can prove that a second init() creates no second payout.
        ++payouts;
        auto* p = new cQelPayoutJpChallenge();
        p->setupFrom(0, mCommon.getBlock());
        // Entry 2 belongs to the right that SetUp registers with 2. With the ratio at zero the
        // unit value comes out as 40, the factor behind the expected wins.
        p->mRankTable[2] = 40;
        p->mRatio = 0.0f;
        return p;
    }
    uQelJpSatelliteNotice* createNotice() override { return new SpecialJpChallengeNotice(mpLog); }
    uQelJpSatelliteUI* createUI() override { return new SpecialJpChallengeUI(mpLog); }
    uQelJpSatelliteStage* createStage() override { return new Stage(mpLog); }
    // Bare units are enough for these three displays: the steps that wait for one go on when the
    // test kills it.
    cUnit* createTitleRule() override { return new cUnit(); }
    cUnit* createJackPot() override { return new cUnit(); }
    cUnit* createPremiumGame() override { return new cUnit(); }
    void playSe(s32 n) override { mpLog->push_back("se " + std::to_string(n)); }
    void stopSe(s32) override {}
    void loadSounds() override {}
    SpecialSeat& mSeat;
    SpecialJpChallengeLog* mpLog;
    rQelPayoutMinigameCommon mCommon;
};

class JpChallenge : public ::testing::Test {
protected:
    void SetUp() override {
        messages.install();
        // The seat gets its right, with a value of 800, before init(), because the unit value is
        // already expected when SetUp ends. The jackpot test is later paid this same 800.
        seat.data->registerRight(2, 800, 0);
        seat.data->acceptReservedEntry();
        mode = new SpecialJpChallengeMode(seat, &log);
        ASSERT_TRUE(mode->init());
        // The repeated call is deliberate: init() must cope with it and leave the one payout in
        // place.
        ASSERT_TRUE(mode->init());
        EXPECT_EQ(1, mode->payouts);
        ASSERT_NE(nullptr, mode->notice());
        ASSERT_NE(nullptr, mode->ui());
        ASSERT_NE(nullptr, mode->stage());
        EXPECT_EQ(40, mode->getPayout()->mUnitValue);
    }
    void TearDown() override {
        // The mode goes first, while the message hook and the seat, units and log it refers to
        // still exist.
        destroyMode(mode);
        SpecialMessages::uninstall();
    }
    void frame(u32 n = 1) { runFrames(mode, units, n); }
    // Posts the step; the frames until the mode is idle (at most 1000).
    u32 run(s32 step) {
        EXPECT_TRUE(mode->requestStep(step)) << step;
        // The limit turns a step that never ends into a failed expectation instead of a hanging
        // test run.
        u32 n = 0;
        while (!mode->isIdle() && n < 1000) frame(), ++n;
        EXPECT_TRUE(mode->isIdle()) << step;
        // This frame is not part of the returned count, so a step that finishes in its first frame
        // gives 1.
        frame();  // the idle frame
        return n;
    }
    // Writes the center's three counts straight into the common block; the mode picks them up in
    // the next frame it runs.
    void setCenter(u8 pockets, u8 balls, u8 added) {
        seat.common[qelLink::com::kByteD] = pockets;
        seat.common[qelLink::com::kByteE] = balls;
        seat.common[qelLink::com::kByteC] = added;
    }

    sUnit units{16, 64};
    SpecialSeat seat{0};
    SpecialMessages messages;
    SpecialJpChallengeLog log;
    SpecialJpChallengeMode* mode = nullptr;
};

}  // namespace

TEST_F(JpChallenge, StepsWithoutWorkEndInTheirFirstFrame) {
    // 42 lies far outside the steps from 89 to 105 used elsewhere here, and must still end in one
    // frame instead of blocking the station.
    for (s32 step : {93, 96, 97, 99, 104, 42}) EXPECT_EQ(1u, run(step)) << step;
    // 96 and 99 count ten each in the payout's first logged counter.
    EXPECT_EQ(20, mode->getPayout()->mCounter[0]);
    // A step posted again runs its entry again.
    run(89);
    run(89);
    // Two entries show that the second request was not dropped as a repeat of the current step.
    EXPECT_EQ(2, std::count(log.begin(), log.end(), "title"));
}

TEST_F(JpChallenge, TheIntroWaitsForBoardSpeechAndCut) {
    mode->requestStep(90);
    frame(20);
    EXPECT_FALSE(mode->isIdle());
    mode->ui()->boardDone = true;
    frame();
    EXPECT_TRUE(mode->isIdle());
    frame();

    // Set before the step is posted, since with the default of true the speech would count as gone
    // from the start.
    mode->notice()->gone = false;
    mode->requestStep(91);
    // The first part lasts 120 frames and the sub-step changes on the 121st, even though the
    // speech has not gone yet.
    frame(120);
    EXPECT_EQ(0, mode->getSubStep());
    frame();
    EXPECT_EQ(1, mode->getSubStep());
    mode->notice()->gone = true;
    // With the speech gone the step moves on to its last wait, which only the end of the cut
    // releases.
    frame(5);
    EXPECT_EQ(2, mode->getSubStep());
    EXPECT_FALSE(mode->isIdle());
    mode->stage()->cutEnd = true;
    frame();
    EXPECT_TRUE(mode->isIdle());
    // Comparing the whole log checks the order over both steps and also catches any extra call.
    EXPECT_EQ((SpecialJpChallengeLog{"board", "cut 1", "se 13", "speech", "cut 2"}), log);

    // The title rule: the step ends when its display has died.
    log.clear();
    mode->requestStep(92);
    frame(3);
    ASSERT_NE(nullptr, mode->getTitleRuleDisplay());
    EXPECT_FALSE(mode->isIdle());
    mode->getTitleRuleDisplay()->kill();
    frame(2);
    EXPECT_TRUE(mode->isIdle());
    EXPECT_EQ((SpecialJpChallengeLog{"se 13", "cloud", "se 16", "rule"}), log);
}

TEST_F(JpChallenge, PocketsFollowTheCenterAndThePocketAwardIsPaidOnce) {
    run(95);
    EXPECT_EQ(10, mode->getPayout()->mCounter[0]);
    setCenter(15, 7, 2);  // 3 pockets left of 18 have been hit
    frame();
    EXPECT_EQ(15u, mode->ui()->pockets);
    EXPECT_EQ(7u, mode->ui()->balls);
    EXPECT_EQ(2, mode->ui()->added);
    EXPECT_EQ(3, mode->getPayout()->mHits);
    // 18 - 15 = 3 hits, and 3 * 40 = 120.
    EXPECT_EQ(120u, mode->ui()->win);
    // A zero pocket count closes the counters and keeps the last hits.
    setCenter(0, 0, 0);
    // Cleared first so that only the three frames below count; one close per frame is expected
    // while the pocket count stays zero.
    mode->ui()->closes = 0;
    frame(3);
    EXPECT_EQ(3, mode->ui()->closes);
    EXPECT_EQ(3, mode->getPayout()->mHits);

    // This step fixes the amount from the hits kept above, but the result message must wait for
    // step 101.
    run(100);
    EXPECT_EQ(120u, mode->getWinAmount());
    EXPECT_EQ(120u, mode->getPayout()->mFinalWin);
    EXPECT_FALSE(mode->isResultSent());

    mode->requestStep(101);
    frame(5);
    // The result goes out while the tally is still on screen, so the payment does not depend on
    // the display finishing.
    EXPECT_TRUE(mode->isResultSent());
    EXPECT_EQ(std::vector<u32>{4}, messages.types);
    EXPECT_EQ(1, mode->getPayout()->mEnded);
    EXPECT_EQ(0, mode->getSubStep());  // waits for the tally
    mode->notice()->tallyComplete = true;
    frame();
    EXPECT_EQ(1, mode->getSubStep());
    EXPECT_FALSE(mode->isIdle());
    mode->notice()->tallyRemoved = true;
    frame();
    EXPECT_TRUE(mode->isIdle());
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "tally 3 40 120"));
    // Still a single message after all the waiting frames: the result must not be sent again while
    // the step stays open.
    EXPECT_EQ(std::vector<u32>{4}, messages.types);
}

TEST_F(JpChallenge, AWonJackpotPaysTheHeldValue) {
    EXPECT_EQ(1u, run(102));
    ASSERT_NE(nullptr, mode->getJackPotDisplay());
    mode->requestStep(103);
    // The display is still alive, so neither the end of the step nor the result message may come
    // yet.
    frame(10);
    EXPECT_FALSE(mode->isResultSent());
    mode->getJackPotDisplay()->kill();
    frame(3);
    EXPECT_TRUE(mode->isIdle());
    EXPECT_TRUE(mode->isResultSent());
    // No pockets were hit here, so the 800 can only be the value of the right registered in SetUp.
    EXPECT_EQ(800u, mode->getWinAmount());
    EXPECT_EQ(800u, mode->getPayout()->mFinalWin);
    EXPECT_TRUE(mode->getPayout()->mJackpot);
    EXPECT_EQ(std::vector<u32>{4}, messages.types);
    EXPECT_EQ(1u, run(104));
    EXPECT_EQ(1u, run(105));
    EXPECT_NE(nullptr, mode->getPremiumGameDisplay());
    // Only the presence of these entries is checked, not their order.
    for (const char* s : {"no cloud", "cut 3", "jp result", "board 3", "close jp result"})
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), s)) << s;
}
