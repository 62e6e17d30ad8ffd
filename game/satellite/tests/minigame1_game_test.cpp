// Minigame 1 as its unit control drives it: bet time, play start, a roll,
// the next roll and the end of the game, on small layouts and a seat of
// the test.

#include <gtest/gtest.h>

#include <cstdlib>

#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/common/uQelModel.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame1.h"
#include "game/satellite/minigames/cQelMinigame1Field.h"
#include "game/satellite/minigames/cQelMinigame1UI.h"
#include "game/satellite/minigames/uQelMinigame1.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

class Game : public cQelMinigame1 {
public:
    Game(cQelDataSatellite* seat) : cQelMinigame1(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame1* createPayout() override {
        auto* p = new cQelPayoutMinigame1();
        rQelPayoutMinigame1 table;
        p->setupWith(0, 1, table, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    cQelDataSatellite* mpTestSeat;
};

class Minigame1Game : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insmlt",   "insanm",  "inseff",   "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5",
                    "insnum_6", "fig_win", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6"};
        d.mItems = {"setnum", "setmlt", "num"};
        d.mVars = {{"figure", &cExtGUIVarFigure::DTI}, {"size", &cExtGUIVarMultiple::DTI, 9}};
        const char* cmn[] = {"btn_gamechange",  "bet_mdl",        "stock_mdl",       "dicemachine",
                             "baseflm",         "baseflmeff",     "baseflmeff2",     "win_x_ntc",
                             "win_x_bln",       "win_x_dim",      "minibet_base",    "minibet_btn_nom",
                             "minibet_btn_one", "minibet_btn_re", "minibet_btn_win", "minibet_btn_lock",
                             "minibet_tobin",   "minibet_mini6",  "minibet_dice",    "odds_base",
                             "odds_cursor",     "odds_num",       "odds_mdl",        "odds_item",
                             "dicemachine_in",  "dicestk"};
        for (const char* n : cmn) sResources->put(std::string("st\\mini\\cmn\\gui\\") + n, d);
        const char* mini1[] = {"total_chain",      "bnswin_nm",        "bnswin_sp",        "chance_start",
                               "chance_good",      "chance_end",       "sign_allclear",    "navi_allclear",
                               "navi_chance_base", "navi_chance_ic_0", "navi_chance_ic_1", "navi_chance_ic_2",
                               "cnt_ex",           "ntc_getcnt",       "help_ball",        "cnt_nm"};
        for (const char* n : mini1) sResources->put(std::string("st\\mini\\mini1\\gui\\") + n, d);
        const char* eff[] = {"eff_ball_van1", "eff_ball_van2",  "eff_ball_chance", "eff_ball_def",
                             "eff_dice_def",  "eff_ball_block", "eff_ball_bomb"};
        for (const char* n : eff) sResources->put(std::string("eff\\mini1\\gui\\") + n, d);
        for (const char* n : {"get_mdl_nm", "get_mdl_sp", "get_mdl_base1", "get_mdl_base2", "get_mdl_base3", "get_dim",
                              "get_dice", "get_dice_x"})
            sResources->put(std::string("st\\cmn\\gui\\") + n, d);
        sResources->put("st\\beginner\\gui\\bln_bet", d);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        mData.reset();
        mSeat->addCredit(1000);
        mGame = std::make_unique<Game>(mSeat.get());
        ASSERT_TRUE(mGame->init());
        mGame->getUI()->setSeatData(mSeat.get(), &mCommon);
    }
    void TearDown() override {
        mGame->release();
        mGame.reset();
        mUnits.update();
    }
    void frame() {
        mGame->update();
        mUnits.update();
        mUnits.updatePassB();
    }
    // Frames until the request has ended; false when it never does.
    bool run(s32 request, u32 limit = 3000) {
        EXPECT_TRUE(mGame->requestStep(request));
        for (u32 n = 0; n < limit; ++n) {
            frame();
            if (mGame->getState() == 0) return true;
        }
        return false;
    }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{24, 64};
    PayoutNoLink mLink;
    cQelPayoutSatellite mPayoutSystem{&mLink};
    MinigameSeat mData;
    cQelDataCommonSatellite& mCommon = mData.mCommon;
    std::unique_ptr<cQelDataSatellite>& mSeat = mData.mSeat;
    std::unique_ptr<Game> mGame;
};

}  // namespace

TEST_F(Minigame1Game, BetTimePlayARollAndTheEnd) {
    // Bet time: the stock reaches the payout object, bet time closes.
    ASSERT_TRUE(mGame->requestStep(2));
    for (u32 n = 0; n < 20; ++n) frame();
    EXPECT_TRUE(mGame->isBetShown());
    ASSERT_TRUE(mSeat->addUnitBet(1, 20));
    frame();
    EXPECT_EQ(mGame->getPayout()->mBet, 20u);
    mGame->setBetClosed();
    for (u32 n = 0; n < 600 && mGame->getState() != 0; ++n) frame();
    ASSERT_EQ(mGame->getState(), 0);
    EXPECT_TRUE(mGame->getPayout()->mStarted);

    // Play start: the field fills, a Mystro block drops in.
    ASSERT_TRUE(run(4));
    s32 balls = 0, mystro = 0;
    for (s32 r = 0; r < 16; ++r)
        for (s32 c = 0; c < 8; ++c)
            if (const cQelMinigame1Ball* b = mGame->getField()->getBall(c, r)) {
                ++balls;
                mystro += b->mKind == cQelMinigame1Ball::KIND_MYSTRO;
            }
    EXPECT_GE(balls, 64);
    EXPECT_GE(mystro, 1);

    // A roll.
    mGame->setResult(2);
    ASSERT_TRUE(run(8));
    EXPECT_TRUE(mGame->isResultAccepted());
    EXPECT_TRUE(mGame->isResultApplied());
    EXPECT_EQ(mGame->getPayout()->mRolls, 1u);
    EXPECT_EQ(mGame->getPayout()->mRollResults[2], 1u);
    EXPECT_TRUE(mGame->getField()->mTurnDone);

    // The next roll.
    ASSERT_TRUE(run(11));
    EXPECT_TRUE(mGame->isNextReady());
    EXPECT_EQ(mGame->getField()->mTurnPhase, 2);

    // A roll without a result value counts only the roll.
    mGame->clearStepFlags();
    mGame->clearResult();
    ASSERT_TRUE(run(8));
    EXPECT_EQ(mGame->getPayout()->mRolls, 2u);
    u32 perResult = 0;
    for (u32 c : mGame->getPayout()->mRollResults) perResult += c;
    EXPECT_EQ(perResult, 1u);

    // The end settles the payout once.
    ASSERT_TRUE(run(16, 2));
    EXPECT_TRUE(mGame->getPayout()->mEnded);
}

TEST_F(Minigame1Game, AGameWithoutStockPlaysWithoutBet) {
    ASSERT_TRUE(run(5));
    EXPECT_TRUE(mGame->getSound()->isWithoutBet());
    EXPECT_TRUE(mGame->getPayout()->mEnded);
}

TEST_F(Minigame1Game, AfterFinishNothingRunsAndUnhandledRequestsWait) {
    ASSERT_TRUE(mGame->requestStep(3));
    for (u32 n = 0; n < 5; ++n) frame();
    EXPECT_EQ(mGame->getState(), 3);  // no action, never ends by itself
    mGame->resetStep();
    mGame->requestFinish();
    ASSERT_TRUE(mGame->requestStep(1));
    for (u32 n = 0; n < 5; ++n) frame();
    EXPECT_EQ(mGame->getState(), 1);
}

TEST_F(Minigame1Game, WithoutItsPayoutTableTheFactoryLeavesTheSlotEmpty) {
    cQelGameBaseSatellite::cCreateArgs args;
    args.mStation = 0;
    args.mIndex = 1;
    EXPECT_EQ(cQelGameBaseSatellite::create(cQelGameBaseSatellite::MODE_MINIGAME_1, args), nullptr);
}

// The dice chance flies from the cockpit's dice display to each column that
// took a dice item, and the cockpit waits for the flights to arrive.
TEST_F(Minigame1Game, DiceFlyToTheColumnsThatTookADiceItem) {
    cQelMinigame1UI* ui = mGame->getUI();
    ui->setDiceColumns(0);
    ui->showDiceChanceEffect();
    for (s32 i = 0; i < 8; ++i) EXPECT_EQ(ui->getDiceLine(i), nullptr) << i;
    const bool idleAlone = ui->isDiceChanceIdle();
    ASSERT_TRUE(idleAlone);
    ui->setDiceColumns((1u << 0) | (1u << 7));
    ui->showDiceChanceEffect();
    EXPECT_EQ(ui->getDiceColumns(), 0u);
    ASSERT_NE(ui->getDiceLine(0), nullptr);
    ASSERT_NE(ui->getDiceLine(7), nullptr);
    for (s32 i = 1; i < 7; ++i) EXPECT_EQ(ui->getDiceLine(i), nullptr) << i;
    EXPECT_FLOAT_EQ(ui->getDiceLine(0)->mTo.x, 142.0f);
    EXPECT_FLOAT_EQ(ui->getDiceLine(7)->mTo.x, -138.0f);
    EXPECT_FLOAT_EQ(ui->getDiceLine(7)->mTo.y, 170.0f);
    EXPECT_EQ(ui->getDiceLine(0)->mSteps, 15);
    EXPECT_FALSE(ui->isDiceChanceIdle());
    u32 n = 0;
    for (; n < 100 && !ui->isDiceChanceIdle(); ++n) frame();
    EXPECT_EQ(ui->isDiceChanceIdle(), idleAlone);
    EXPECT_GE(n, 14u);
}

// The scene shows the normal background or the sky, Tobin alone in play
// and all four characters for the celebration, whose models walk in and
// out with the scene.
TEST_F(Minigame1Game, TheSceneShowsItsBackgroundAndCharacters) {
    uQelMinigame1* scene = nullptr;
    for (u32 n = 0; n < 10 && !scene; ++n) {
        frame();
        scene = mGame->getScene();
    }
    ASSERT_NE(scene, nullptr);
    frame();
    using C = uQelMinigame1::Character;
    ASSERT_NE(scene->getBackgroundModel(0), nullptr);
    ASSERT_NE(scene->getBackgroundModel(1), nullptr);
    EXPECT_TRUE(scene->getBackgroundModel(0)->getDraw());
    EXPECT_FALSE(scene->getBackgroundModel(1)->getDraw());
    scene->showBackground(1);
    EXPECT_FALSE(scene->getBackgroundModel(0)->getDraw());
    EXPECT_TRUE(scene->getBackgroundModel(1)->getDraw());
    auto shown = [&] {
        std::vector<bool> v;
        for (s32 c = 0; c < 4; ++c) {
            uQelModel* m = scene->getCharacterModel(static_cast<C>(c));
            v.push_back(m && m->getDraw());
        }
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    scene->requestMotion(uQelMinigame1::REQUEST_ALL_CLEAR_SCENE, 0);
    frame();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, true}));
    const f32 start = scene->getCharacterModel(C::GARVO)->mPos.x;
    for (u32 n = 0; n < 200 && !scene->isShowing(); ++n) frame();
    ASSERT_TRUE(scene->isShowing());
    EXPECT_FLOAT_EQ(start, 0.95f * 400.0f + 0.05f * 70.0f);  // one step of the walk in
    EXPECT_FLOAT_EQ(scene->getCharacterModel(C::GARVO)->mPos.x, 70.0f);
    EXPECT_FLOAT_EQ(scene->getCharacterModel(C::GARVO)->mPos.y, -182.0f);
    scene->goOn();
    for (u32 n = 0; n < 400 && !scene->isFinished(); ++n) frame();
    ASSERT_TRUE(scene->isFinished());
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    EXPECT_FLOAT_EQ(scene->getCharacterModel(C::TOBIN)->mPos.x, -280.0f);
}

// A whole game from bet time to the payout with fixed seeds: the requests
// end in order, each roll's chains are settled into the payout object, the
// win is the odds of the ladder's line for the game's chains (a line every
// five chains, whatever the bet), and the seat's payout record takes the
// bet and the win.
TEST_F(Minigame1Game, AGameFromBetTimeToThePayout) {
    struct Case {
        u32 seed;
        u32 bet;
        std::vector<s32> results;  // 4 ends the game
        u32 rolls;
        u32 chains;
        u32 win;
    };
    // 12 chains stand on line 2; 4 chains stay below line 1 and pay nothing.
    const Case cases[] = {
        {5, 50, {0, 1, 5, 3, 4}, 5, 12, 320},
        {13, 20, {2, 2, 2, 4}, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TearDown();
        // Seeded before the game is set up: its payout object draws the
        // mark targets there, from the payout system's generator, which the
        // system seeds from the clock. The scene seeds the shared generator
        // from the C library's.
        std::srand(c.seed);
        gRandom.seed(c.seed);
        mPayoutSystem.getRandom().seed(c.seed);
        SetUp();
        cQelPayoutMinigame1* p = mGame->getPayout();
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        std::vector<s32> ended, expected;
        auto step = [&](s32 request) {
            expected.push_back(request);
            mGame->clearStepFlags();
            const bool done = run(request);
            if (done) ended.push_back(request);
            return done;
        };
        ASSERT_TRUE(mGame->requestStep(2));
        expected.push_back(2);
        for (u32 n = 0; n < 20; ++n) frame();
        ASSERT_TRUE(mSeat->addUnitBet(1, static_cast<u16>(c.bet)));
        frame();
        mGame->setBetClosed();
        for (u32 n = 0; n < 600 && mGame->getState() != 0; ++n) frame();
        ASSERT_EQ(mGame->getState(), 0);
        ended.push_back(2);
        EXPECT_EQ(p->mBet, c.bet);
        ASSERT_TRUE(step(4));
        for (s32 r : c.results) {
            mGame->setResult(r);
            ASSERT_TRUE(step(8));
            if (r == 4) break;
            ASSERT_TRUE(step(11));
        }
        for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(step(request));
        EXPECT_EQ(ended, expected);
        EXPECT_TRUE(p->mEnded);
        EXPECT_EQ(p->mRolls, c.rolls);
        EXPECT_EQ(p->mChainTotal, c.chains);
        EXPECT_EQ(p->mBaseWin, static_cast<u32>(p->getTableValue(c.chains / 5)));
        EXPECT_EQ(p->mBaseWin, c.win);
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.bet);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, p->mFinalWin);
        EXPECT_EQ(p->mFinalWin, c.win);  // below the multiplier's threshold
        expectSlotSettled(*mSeat, 1, 1000u - c.bet, c.win);
    }
}
