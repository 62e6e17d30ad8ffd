// A minigame slot's bet panel: the bets it takes from the seat's credit
// into the slot's stock, which buttons it enables within the limits, the
// award queue that the block character plays, the dice it hands over and
// the flying medals of accepted bets.

#include <gtest/gtest.h>

#include <set>

#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cExtGUIVariable.h"
#include "game/satellite/minigames/uQelMinigameBetTime3.h"
#include "game/satellite/minigames/uQelMinigameButton.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

class Effect : public cUnit {};

class MinigameBetTimePanel : public uQelMinigameBetTime3 {
public:
    using uQelMinigameBetTime3::uQelMinigameBetTime3;
    bool isTouched(u32 area) const override { return mTouched.count(area) != 0; }
    bool isMainButton() const override { return false; }
    void playSe(s32 id) override { mSe.push_back(id); }
    void registerTouchArea(u32 set) override { mAreas.push_back(set); }
    cUnit* createMedalEffect(s32 kind) override {
        mMedals.push_back(kind);
        auto* e = new Effect();
        sUnit::getInstance()->addUnit(14, e, 1);
        return e;
    }
    cUnit* createBonusEffect(s32 value) override {
        mBonus.push_back(value);
        return nullptr;
    }
    std::set<u32> mTouched;
    std::vector<s32> mSe, mMedals, mBonus;
    std::vector<u32> mAreas;
};

class BetTime : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        sResources = new Resources();
        LayoutDesc d;
        d.mParts = {"insmlt", "insanm", "insnum_1", "insnum_2", "insnum_3", "insnum_4"};
        d.mVars = {{"figure", &cExtGUIVarFigure::DTI}};
        for (const char* name :
             {"minibet_base", "minibet_btn_nom", "minibet_btn_one", "minibet_btn_re", "minibet_btn_win",
              "minibet_btn_lock", "minibet_tobin", "minibet_mini6", "minibet_dice"})
            sResources->put(std::string("st\\mini\\cmn\\gui\\") + name, d);
        sResources->put("st\\beginner\\gui\\bln_bet", d);
        // The award notice of a win bet.
        LayoutDesc n;
        n.mParts = {"insanm",   "insmlt",   "fig_win",  "fig_num1", "fig_num2",
                    "fig_num3", "fig_num4", "fig_num5", "fig_num6"};
        n.mItems = {"num", "setmlt"};
        n.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}, {"figure", &cExtGUIVarFigure::DTI}};
        for (const char* name : {"get_mdl_nm", "get_mdl_sp", "get_mdl_base1", "get_mdl_base2", "get_mdl_base3",
                                 "get_dim", "get_dice", "get_dice_x"})
            sResources->put(std::string("st\\cmn\\gui\\") + name, n);
    }
    static void TearDownTestSuite() {
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        setCap(1000);
        mData.reset();
    }
    void setCap(u16 cap) { mData.setCap(cap); }
    MinigameBetTimePanel* open(u32 credit, bool second = false, u32 threshold = 1000) {
        mSeat->addCredit(credit);
        auto* p = new MinigameBetTimePanel(0, 1, nullptr, false);
        p->setSeatData(mSeat.get(), &mCommon);
        p->setStationValues(second, threshold);
        p->setDrawView(0x8);
        mUnits.addUnit(8, p, 1ull << 20);
        for (u32 n = 0; n < 50 && p->getState() != 10; ++n) frame();
        EXPECT_EQ(p->getState(), 10);
        frame();  // the first frame of taking bets sets the buttons
        return p;
    }
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    void touch(MinigameBetTimePanel* p, u32 area) {
        p->mTouched = {area};
        frame();
        p->mTouched.clear();
    }
    u32 stock() const { return mSeat->getUnitBet(1); }

    static inline sGUI* sGui = nullptr;
    static inline Resources* sResources = nullptr;
    sUnit mUnits{16, 64};
    MinigameSeat mData;
    cQelDataCommonSatellite& mCommon = mData.mCommon;
    std::unique_ptr<cQelDataSatellite>& mSeat = mData.mSeat;
};

}  // namespace

TEST_F(BetTime, NomAndTheOneButtonMoveCreditIntoTheSlotsStock) {
    MinigameBetTimePanel* p = open(100);
    // No rebet amount: the second button is offered from the start.
    EXPECT_TRUE(p->isSecondMode());
    EXPECT_EQ(p->mAreas, (std::vector<u32>{2}));
    EXPECT_TRUE(p->isShown());
    EXPECT_EQ(p->getSecondAmount(), 1);
    ASSERT_TRUE(p->isNomEnabled());
    EXPECT_FALSE(p->isSecondEnabled());  // stock below the station's bet step

    touch(p, 1);
    EXPECT_EQ(stock(), 10u);
    EXPECT_EQ(mSeat->getCredit(), 90u);
    EXPECT_EQ(p->mSe, (std::vector<s32>{6}));
    EXPECT_EQ(p->getNom()->getPhase(), uExtGUIButton::PHASE_PRESSED);
    frame();
    EXPECT_TRUE(p->isSecondEnabled());
    touch(p, 2);
    EXPECT_EQ(stock(), 11u);
    EXPECT_EQ(mSeat->getCredit(), 89u);
    EXPECT_TRUE(p->mMedals.empty());  // below the threshold
}

TEST_F(BetTime, ButtonsFollowTheCapAndTheCreditRoom) {
    struct Case {
        u32 credit;
        u16 cap;
        u32 preStock;
        bool nom, second;
    };
    const Case cases[] = {
        {100, 1000, 0, true, false},  // second waits for a stock of the bet step
        {100, 1000, 10, true, true},  //
        {5, 1000, 10, false, true},  // room below the bet amount
        {0, 1000, 10, false, false},  // no room at all
        {100, 20, 20, false, false},  // stock at the cap: nothing, even with credit
        {100, 20, 30, false, false},  //
    };
    for (const Case& c : cases) {
        SetUp();
        setCap(c.cap);
        if (c.preStock != 0) {
            setCap(1000);
            mSeat->addCredit(c.preStock);
            ASSERT_TRUE(mSeat->addUnitBet(1, c.preStock));
            setCap(c.cap);
        }
        MinigameBetTimePanel* p = open(c.credit);
        frame();
        EXPECT_EQ(p->isNomEnabled(), c.nom) << c.credit << " " << c.cap << " " << c.preStock;
        EXPECT_EQ(p->isSecondEnabled(), c.second) << c.credit << " " << c.cap << " " << c.preStock;
        EXPECT_FALSE(p->isWinEnabled());
        p->kill();
        frame();
    }
}

TEST_F(BetTime, NomLooksByAmount) {
    const std::pair<s32, s32> looks[] = {{5, 10020},   {10, 10021},  {20, 10022},  {50, 10023},  {100, 10024},
                                         {200, 10025}, {300, 10026}, {400, 10027}, {500, 10028}, {7, 0}};
    for (auto [amount, look] : looks) EXPECT_EQ(uQelMinigameBetTime3::nomLookOf(amount), look) << amount;
    const std::pair<s32, s32> blocks[] = {{9, 10020},  {10, 10021},  {19, 10021}, {49, 10022},
                                          {99, 10023}, {499, 10024}, {500, 10025}};
    for (auto [count, look] : blocks)
        EXPECT_EQ(uQelMinigameBetTime3::uQelMiniGameTobinBlock::lookOf(count), look) << count;
}

TEST_F(BetTime, QueueDropsSmallStockOnceStoppedAndPlaysTheBlockForTen) {
    MinigameBetTimePanel* p = open(100);
    p->addAward(5, 0, 0);
    frame(3);
    EXPECT_EQ(p->getAward(0).mStock, 5);  // waits while bets are open
    p->stopBets();
    EXPECT_EQ(p->mAreas.back(), 0u);
    frame(2);
    EXPECT_EQ(p->getAward(0).mStock, 0);
    EXPECT_TRUE(std::find(p->mSe.begin(), p->mSe.end(), 83) == p->mSe.end());
    // The first panel goes before the seat it points at is made again.
    p->kill();
    frame();

    SetUp();
    p = open(100);
    p->addAward(10, 0, 7);
    frame();
    EXPECT_EQ(p->getAward(0).mStock, 0);
    EXPECT_TRUE(p->getBlock()->isShowing());
    for (u32 n = 0; n < 20 && std::find(p->mSe.begin(), p->mSe.end(), 84) == p->mSe.end(); ++n) frame();
    EXPECT_EQ(p->mSe, (std::vector<s32>{83, 84, 87}));
    EXPECT_EQ(p->mBonus, (std::vector<s32>{7}));
    // Stopped with nothing left: the panel closes.
    p->stopBets();
    for (u32 n = 0; n < 100 && !p->isFinished(); ++n) frame();
    EXPECT_TRUE(p->isFinished());
}

TEST_F(BetTime, AwardsJoinTheFirstEntryBelowElevenOrTheLast) {
    MinigameBetTimePanel* p = open(0);
    p->stopBets();  // keeps the queue from playing while it is filled
    p->addAward(5, 0, 0);
    p->addAward(5, 1, 0);
    p->addAward(11, 0, 0);
    p->addAward(3, 0, 0);
    EXPECT_EQ(p->getAward(0).mStock, 21);  // 10 was still below 11
    EXPECT_EQ(p->getAward(0).mDice, 1);
    EXPECT_EQ(p->getAward(1).mStock, 3);
    for (s32 i = 0; i < 6; ++i) p->addAward(20, 0, 0);
    EXPECT_EQ(p->getAward(1).mStock, 23);
    EXPECT_EQ(p->getAward(4).mStock, 60);  // the last entry takes what no other can
}

TEST_F(BetTime, AFifthDiceAwardAddsToTheFourthIcon) {
    MinigameBetTimePanel* p = open(0);
    for (s32 i = 1; i <= 5; ++i) {
        p->addAward(10, i, 0);
        // One award per block show.
        for (u32 n = 0; n < 40 && p->getAward(0).mStock != 0; ++n) frame();
        for (u32 n = 0; n < 40 && p->getBlock()->isShowing(); ++n) frame();
    }
    for (u32 i = 0; i < 4; ++i) EXPECT_NE(p->getDiceIcon(i), nullptr) << i;
    EXPECT_EQ(p->getDiceCount(0), 1);
    EXPECT_EQ(p->getDiceCount(3), 4 + 5);
    // The cockpit takes them in order.
    for (u32 n = 0; n < 40 && !p->hasDiceToHand(); ++n) frame();
    ASSERT_TRUE(p->hasDiceToHand());
    EXPECT_EQ(p->getDiceToHand(), 1);
    p->consumeDice();
    EXPECT_EQ(p->getDiceToHand(), 2);
    EXPECT_EQ(p->getDiceCount(3), 0);
}

TEST_F(BetTime, AnEleventhMedalReplacesTheFirst) {
    MinigameBetTimePanel* p = open(1000, false, 0);
    cUnit* first = nullptr;
    for (u32 i = 0; i < 11; ++i) {
        touch(p, 1);
        if (i == 0) first = p->getMedalEffect(0);
        frame(3);  // the pressed look returns
    }
    EXPECT_EQ(stock(), 110u);
    EXPECT_EQ(p->mMedals.size(), 11u);
    EXPECT_NE(p->getMedalEffect(0), first);
    for (u32 i = 0; i < 10; ++i) EXPECT_NE(p->getMedalEffect(i), nullptr) << i;
}

TEST_F(BetTime, AWinBetAddsADiceAndWaitsForItsNotice) {
    // A large win of the slot's last game is offered again.
    mSeat->settleMinigame(1, 150, 0, 0);
    ASSERT_EQ(mSeat->getUnitLargeWin(1), 150u);
    MinigameBetTimePanel* p = open(200);
    const u32 creditBefore = mSeat->getCredit();
    ASSERT_TRUE(p->isWinEnabled());
    const u8 dice = mSeat->getDiceStock();
    touch(p, 4);
    EXPECT_EQ(stock(), 150u);
    EXPECT_EQ(mSeat->getCredit(), creditBefore - 150);
    EXPECT_EQ(mSeat->getDiceStock(), dice + 1);
    EXPECT_EQ(mSeat->getUnitLargeWin(1), 0u);
    // No more touches while the notice is up.
    touch(p, 1);
    EXPECT_EQ(stock(), 150u);
    // Closing waits for the notice to finish.
    p->stopBets();
    frame(3);
    EXPECT_EQ(p->getState(), 20);
    for (u32 n = 0; n < 1000 && !p->isFinished(); ++n) frame();
    EXPECT_TRUE(p->isFinished());
}

// Bet time may close while the panel is still opening: a stopped panel must
// not hand its slot's touch area back to the touch system when its block
// has opened, and it closes as usual.
TEST_F(BetTime, BetsStoppedWhileOpeningLeaveTheTouchAreaOff) {
    for (const s32 stopIn : {0, 1, 2}) {
        SCOPED_TRACE(stopIn);
        SetUp();
        mSeat->addCredit(100);
        auto* p = new MinigameBetTimePanel(0, 1, nullptr, false);
        p->setSeatData(mSeat.get(), &mCommon);
        p->setStationValues(false, 1000);
        p->setDrawView(0x8);
        mUnits.addUnit(8, p, 1ull << 20);
        for (u32 n = 0; n < 50 && p->getState() != stopIn; ++n) frame();
        ASSERT_EQ(p->getState(), stopIn);
        p->stopBets();
        for (u32 n = 0; n < 200 && !p->isFinished(); ++n) frame();
        EXPECT_TRUE(p->isFinished());
        EXPECT_EQ(p->mAreas, (std::vector<u32>{0}));
        EXPECT_EQ(stock(), 0u);
        p->kill();
        frame();
    }
}
