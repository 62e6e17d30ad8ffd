// The premiere game as the unit control drives it: the intro, three rounds
// with the fit rules of the results, the prizes won through the cockpit,
// the settlement into the seat and the result display, on a seat with a
// premiere stock of the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/common/QelLinkCodec.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/minigames/cQelPremieregame1.h"
#include "game/satellite/minigames/cQelPremieregame1Stage.h"
#include "game/satellite/minigames/cQelPremieregame1UI.h"
#include "game/satellite/minigames/uQelPremieregame1Camera.h"
#include "game/satellite/minigames/uQelPremieregame1Notice.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

class Premiere : public cQelPremieregame1 {
public:
    explicit Premiere(cQelDataSatellite* seat) : cQelPremieregame1(0, 1), mpTestSeat(seat) {}
    cQelPayoutPremiergame1* createPayout() override {
        auto* p = new cQelPayoutPremiergame1();
        rQelPayoutMinigameCommon table;
        p->setupFrom(0, table.getBlock());
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};

class PremiereGame : public SlotGameFixture<Premiere> {
protected:
    static void SetUpTestSuite() {
        SlotGameFixture<Premiere>::SetUpTestSuite();
        widget_test::LayoutDesc d;
        d.mParts = {"insanm", "insmlt", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
        d.mItems = {"setnum", "setmlt"};
        sResources->put("st\\cmn\\gui\\startend_end", d);
        for (const char* n : {"bnswin_nm", "bnswin_sp"}) sResources->put(std::string("st\\mini\\cash1\\gui\\") + n, d);
    }
    void SetUp() override {
        mData.reset();
        qelLink::wr16(mData.mBlock, qelLink::blk::kPremiereStake, mStake);
        mGame = std::make_unique<Premiere>(mSeat.get());
        ASSERT_TRUE(mGame->init());
        mGame->getUI()->setSeatData(mSeat.get(), &mCommon);
    }
    cQelPremieregame1Stage* stage() const { return mGame->getStage(); }
    // The seat's premiere stock when a game is set up.
    u16 mStake = 100;
    // Frames until the request has ended (in the frame it ends); false when
    // it never does.
    bool runUntilEnd(s32 limit = 3000) {
        for (s32 n = 0; n < limit; ++n) {
            frame();
            if (mGame->getState() == 0) return true;
        }
        return false;
    }
    bool intro() {
        EXPECT_TRUE(mGame->requestStep(24));
        return runUntilEnd();
    }
    // One round: the result arrives once the round waits for it.
    bool round(s32 index, s32 result) {
        mGame->clearResult();
        EXPECT_TRUE(mGame->requestStep(26 + index));
        for (s32 n = 0; n < 200 && stage()->getState() != cQelPremieregame1Stage::STATE_RESULT_WAIT; ++n) frame();
        EXPECT_EQ(stage()->getState(), cQelPremieregame1Stage::STATE_RESULT_WAIT);
        mGame->setResult(result);
        return runUntilEnd();
    }
    // The rounds the unit control would send, then the result request.
    void play(const std::vector<s32>& results) {
        ASSERT_TRUE(intro());
        for (s32 i = 0; i < static_cast<s32>(results.size()) && !mGame->isGameOver(); ++i)
            ASSERT_TRUE(round(i, results[static_cast<size_t>(i)])) << i;
    }
};

}  // namespace

TEST_F(PremiereGame, ThePrizesComeFromThePremiereStockAndTheIntroDropsTheBoxes) {
    EXPECT_EQ(stage()->mPrize[0], 20);
    EXPECT_EQ(stage()->mPrize[1], 180);
    EXPECT_EQ(stage()->mPrize[2], 800);
    EXPECT_EQ(mGame->getPayout()->mBet, 100u);
    EXPECT_TRUE(mGame->getPayout()->mStarted);
    EXPECT_TRUE(mGame->isBetShown());
    EXPECT_EQ(mGame->getUI()->getBetCounterValue(), 100u);
    EXPECT_EQ(mGame->getUI()->getPayoutCounterValue(), 800u);

    ASSERT_TRUE(mGame->requestStep(24));
    frame();  // the intro starts
    s32 drop = 0;
    do {
        frame();  // state 1 passes on to the drop in the same frame
        ++drop;
    } while (stage()->getState() == 2 && drop < 100);
    EXPECT_EQ(drop, 28);
    EXPECT_EQ(stage()->mBoxHeight, 10.0f);
    EXPECT_EQ(stage()->getPosition(5).y, 10.0f);
    EXPECT_EQ(stage()->getPosition(8).y, 0.0f);
    EXPECT_FALSE(mGame->hasWaitDisplay());
    ASSERT_TRUE(runUntilEnd());
    EXPECT_EQ(stage()->getState(), cQelPremieregame1Stage::STATE_WAIT);
}

TEST_F(PremiereGame, FitRulesOfTheRounds) {
    struct Case {
        std::vector<s32> results;
        s32 boxes;  // boxes won
        s32 onlyChara;  // the one character left in, -1 for all four
    } cases[] = {{{5, 5, 5}, 3, -1}, {{2, 5, 2}, 3, 2}, {{5, 3, 3}, 3, 3}, {{2, 3}, 1, 2},
                 {{2, 5, 3}, 2, 2},  {{4}, 0, -1},      {{1, 1, 1}, 3, 1}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        play(c.results);
        EXPECT_TRUE(mGame->isGameOver()) << c.results.size();
        EXPECT_EQ(stage()->mRound, c.boxes == 3 ? 3 : c.boxes) << c.results[0];
        for (s32 i = 0; i < 4; ++i)
            EXPECT_EQ(stage()->mCharacterOn[i] != 0, c.onlyChara < 0 || c.onlyChara == i) << c.results[0] << i;
        s32 won = 0;
        for (s32 b = 0; b < c.boxes; ++b) won += stage()->mPrize[b];
        EXPECT_EQ(mGame->getUI()->getStockCounterValue(), static_cast<u32>(won)) << c.results[0];
    }
}

TEST_F(PremiereGame, ThreeFitsWinAllBoxesAndTheResultIsSettled) {
    play({5, 5, 5});
    ASSERT_TRUE(mGame->isGameOver());
    EXPECT_EQ(stage()->mWipes, 0);
    EXPECT_EQ(stage()->mChains, 1);  // only the second fit in a row
    EXPECT_EQ(mGame->getUI()->mNaviKind, 2);  // before the final round
    EXPECT_EQ(mGame->getPayout()->mCounter[0], 3);
    EXPECT_EQ(mGame->getPayout()->mCounter[6], 3);

    ASSERT_TRUE(mGame->requestStep(29));
    s32 n = 0, announcedAt = -1;
    while (mGame->getState() != 0 && n < 1000) {
        frame();
        ++n;
        if (announcedAt < 0 && mGame->isAnnounced()) announcedAt = n;
    }
    EXPECT_EQ(announcedAt, 90);
    EXPECT_EQ(mGame->getPayout()->mBaseWin, 1000u);
    EXPECT_EQ(mGame->getPayout()->mFinalWin, 1000u);
    EXPECT_TRUE(mGame->getPayout()->mEnded);
    EXPECT_EQ(mGame->getNotice()->getShownAmount(), 1000u);
}

TEST_F(PremiereGame, APickedCharacterIsWipedInAfterAnEarlyRoundOnly) {
    play({2, 5, 2});
    EXPECT_EQ(stage()->mWipes, 1);
    for (s32 c = 0; c < 4; ++c) EXPECT_EQ(stage()->isDrawn(c), c == 2) << c;
    EXPECT_EQ(stage()->getPosition(2).x, 30.0f);
    EXPECT_EQ(mGame->getUI()->mNaviKind, 3);

    TearDown();
    SetUp();
    play({5, 5, 3});
    EXPECT_EQ(stage()->mWipes, 0);
    for (s32 c = 0; c < 4; ++c) EXPECT_TRUE(stage()->isDrawn(c)) << c;
    EXPECT_EQ(stage()->mCharacterOn[3], 1);
    EXPECT_EQ(stage()->mCharacterOn[0], 0);
}

TEST_F(PremiereGame, AMissAtOnceEndsWithoutAWin) {
    play({4});
    ASSERT_TRUE(mGame->isGameOver());
    EXPECT_EQ(mGame->getUI()->mLastJudgement, cQelPremieregame1UI::JUDGE_MISS);
    EXPECT_EQ(stage()->getMotion(4), 1);  // no box opened since the intro
    ASSERT_TRUE(mGame->requestStep(29));
    frame();
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_FALSE(mGame->isAnnounced());
    EXPECT_TRUE(mGame->getPayout()->mEnded);
    EXPECT_EQ(mGame->getPayout()->mBaseWin, 0u);
}

TEST_F(PremiereGame, TheFirstRoundWaitsLongerBeforeItsBanner) {
    ASSERT_TRUE(intro());
    std::vector<s32> waits;
    for (s32 r = 0; r < 2; ++r) {
        mGame->clearResult();
        ASSERT_TRUE(mGame->requestStep(26 + r));
        s32 n = 0;
        while (stage()->getState() != cQelPremieregame1Stage::STATE_RESULT_WAIT && n < 200) {
            frame();
            ++n;
        }
        waits.push_back(n);
        // A cleared result is never handed to the stage.
        for (s32 k = 0; k < 5; ++k) frame();
        EXPECT_FALSE(stage()->isDecided());
        mGame->setResult(5);
        ASSERT_TRUE(runUntilEnd());
    }
    // The request's first frame starts the round; then 61 (1) frames of
    // waiting and the banner in the next.
    EXPECT_EQ(waits[0], 63);
    EXPECT_EQ(waits[1], 3);
}

TEST(PremiereCamera, FliesToABoxAndBack) {
    uQelPremieregame1Camera camera;
    camera.setHome();
    camera.zoomTo(1);
    for (s32 n = 0; n < 30; ++n) camera.stepZoom();
    EXPECT_EQ(camera.mZoomMode, 0);
    EXPECT_FLOAT_EQ(camera.mCameraPos.x, 135.0f);
    EXPECT_FLOAT_EQ(camera.mCameraPos.y, 85.0f);
    EXPECT_FLOAT_EQ(camera.mTargetPos.z, 0.0f);
    camera.zoomTo(2);
    for (s32 n = 0; n < 30; ++n) camera.stepZoom();
    EXPECT_FLOAT_EQ(camera.mTargetPos.z, -25.0f);
    camera.zoomBack();
    EXPECT_EQ(camera.mZoomBox, 2);
    for (s32 n = 0; n < 19; ++n) camera.stepZoom();
    EXPECT_EQ(camera.mZoomMode, uQelPremieregame1Camera::ZOOM_BACK);
    camera.stepZoom();
    EXPECT_EQ(camera.mZoomMode, 0);
    EXPECT_FLOAT_EQ(camera.mCameraPos.x, 228.0f);
    EXPECT_FLOAT_EQ(camera.mCameraPos.y, 138.0f);
    EXPECT_FLOAT_EQ(camera.mTargetPos.y, 6.0f);
    EXPECT_NEAR(camera.mTargetPos.z, 0.0f, 1e-5f);
}

TEST(PremiereCockpit, DigitStylesFollowTheValue) {
    struct Case {
        s32 value;
        s32 a, b;
    } cases[] = {{0, 1, 11}, {9, 1, 11}, {10, 2, 12}, {99999, 5, 15}, {100000, 6, 16}, {5000000, 6, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(cQelPremieregame1UI::digitStyleOf(c.value, false), c.a) << c.value;
        EXPECT_EQ(cQelPremieregame1UI::digitStyleOf(c.value, true), c.b) << c.value;
    }
}

// Whole games from the intro to the payout: the requests end in order,
// the rounds fit by the rule (4 never, 5 always, a character when none or
// the same one was named before), the boxes hold 0.2, 1.8 and 8 times the
// stock cut to whole medals (the first at least 1), the win is the sum of
// the boxes won, and the payout record takes the stock and the win.
TEST_F(PremiereGame, AGameFromTheIntroToThePayout) {
    struct Case {
        u16 stake;
        std::vector<s32> results;
        s32 prizes[3];
        s32 boxes;
        u32 win;
    };
    const Case cases[] = {
        {100, {5, 5, 5}, {20, 180, 800}, 3, 1000}, {37, {2, 5, 2}, {7, 66, 296}, 3, 369},
        {37, {3, 2}, {7, 66, 296}, 1, 7},  // a second character misses
        {3, {5, 1, 4}, {1, 5, 24}, 2, 6},  // 0.6 medals make the first box 1
        {100, {4}, {20, 180, 800}, 0, 0},  // a miss at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stake);
        SCOPED_TRACE(c.results.size());
        TearDown();
        mStake = c.stake;
        SetUp();
        cQelPayoutPremiergame1* p = mGame->getPayout();
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        for (s32 b = 0; b < 3; ++b) EXPECT_EQ(stage()->mPrize[b], c.prizes[b]) << b;
        EXPECT_EQ(p->mBet, c.stake);

        std::vector<s32> ended, expected;
        expected.push_back(24);
        ASSERT_TRUE(intro());
        ended.push_back(24);
        s32 rounds = 0;
        for (s32 r : c.results) {
            ASSERT_FALSE(mGame->isGameOver());
            expected.push_back(26 + rounds);
            if (round(rounds, r)) ended.push_back(26 + rounds);
            ++rounds;
        }
        EXPECT_TRUE(mGame->isGameOver());
        EXPECT_EQ(stage()->mRound, c.boxes);
        EXPECT_EQ(mGame->getUI()->getStockCounterValue(), c.win);
        expected.push_back(29);
        ASSERT_TRUE(mGame->requestStep(29));
        if (runUntilEnd()) ended.push_back(29);
        EXPECT_EQ(ended, expected);

        EXPECT_EQ(p->mCounter[0], rounds);
        for (s32 v = 0; v < 6; ++v)
            EXPECT_EQ(p->mCounter[1 + v], std::count(c.results.begin(), c.results.end(), v)) << v;
        EXPECT_TRUE(p->mEnded);
        EXPECT_EQ(p->mBaseWin, c.win);
        EXPECT_EQ(p->mFinalWin, c.win);
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.stake);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, c.win);
        // Settled into the seat: the stake taken off, the win on the credit.
        EXPECT_EQ(mSeat->getPremiereStake(), 0u);
        EXPECT_EQ(mSeat->getCredit(), c.win);
        EXPECT_EQ(mSeat->lastGame().premiereWin, c.win);
    }
}
