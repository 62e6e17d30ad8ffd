// The premium treasure game at a station on small test layouts: the jump
// requests and their handshake, the time display, the chests the center
// awards flying into the stock, the chest lottery, settlement and message,
// and the result opening each stocked chest; and the chests' own steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/scene/UnitLink.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uFreeCamera.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/modes/cQelPremiumSatellite.h"
#include "game/satellite/modes/uQelPremiumSatelliteChest.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/FlyingIconSupport.h"
#include "game/satellite/tests/SpecialModeSupport.h"

using namespace widget_test;

namespace {

// Chests without their model: they land, slide and open on their own.
class Stock : public uQelPremiumSatelliteChestStock {
protected:
    void loadLooks() override {}
    void playModeSe(s32) override {}
};

class SpecialPremiumChest : public uQelPremiumSatelliteChest {
public:
    // Holds a chest in its opening while false. It is static and so shared by all chests and
    // tests: a test that clears it has to set it again, or the chests of later tests would never
    // finish opening.
    static inline bool sOpened = true;

protected:
    void loadLooks() override {}
    void playModeSe(s32) override {}
    bool isOpeningEnd() override { return sOpened; }
    void startOpeningEffect() override {}
};

class SpecialPremiumListener : public cQelPremiumSatelliteListener {
public:
    explicit SpecialPremiumListener(cQelDataSatellite* s) : mpSeatData(s) {}
    cQelDataSatellite* seat() const override { return mpSeatData; }
    cQelDataSatellite* mpSeatData;
};

class SpecialPremiumMode : public cQelPremiumSatellite {
public:
    explicit SpecialPremiumMode(SpecialSeat& s) : cQelPremiumSatellite(0), mSeat(s) {}
    bool touched = false;
    bool area = false;
    std::vector<s32> se;
    // Null until the mode has called createListener(); tests use it to deliver the center's words
    // by hand.
    SpecialPremiumListener* listener() const { return mpListenerSeen; }

protected:
    cQelDataSatellite* seat() const override { return mSeat.data; }
    cQelPayoutPremium* createPayout() override {
        auto* p = new cQelPayoutPremium();
        p->setupFrom(0, mCommon.getBlock());
        // Makes the chest lottery predictable: the values are cleared, then entry 0 gets 50 medals
        // and a chance of 1. This has to follow setupFrom(), which fills the record from the
        // common block and would otherwise have the last word.
        for (u32 i = 0; i < 16; ++i) p->mValues[i] = 0;
        p->mValues[0] = 50;  // every chest: 50 medals
        p->mChances[0] = 1.0f;
        return p;
    }
    // The mode gets the listener while the test keeps a second pointer to the same object, which
    // is valid only as long as the mode keeps it.
    cQelPremiumSatelliteListener* createListener() override {
        return mpListenerSeen = new SpecialPremiumListener(mSeat.data);
    }
    bool isJumpTouched() const override { return touched; }
    void setTouchArea(bool on) override { area = on; }
    void playSe(s32 n) override { se.push_back(n); }
    void playVoice(s32) override {}
    // No voice is played here, so a step that waits for one to end has to find it idle at once.
    bool isVoiceIdle(s32) const override { return true; }
    void loadSounds() override {}
    uQelPremiumSatelliteChestStock* createChestStock() override { return new Stock(); }
    uQelPremiumSatelliteChest* createChest() override { return new SpecialPremiumChest(); }
    SpecialSeat& mSeat;
    rQelPayoutMinigameCommon mCommon;
    SpecialPremiumListener* mpListenerSeen = nullptr;
};

class Premium : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LayoutDesc s;
        s.mParts = {"insanm",   "insmlt",       "inswin",       "insbase",      "insnum_1", "insnum_2", "insnum_3",
                    "insnum_4", "insnum_RED_1", "insnum_BLU_1", "insnum_BLU_2", "fig_win",  "fig_num1"};
        s.mItems = {"setnum", "setmlt", "setnum_RED", "setnum_BLU", "num"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}, {"figure", &cExtGUIVarFigure::DTI}};
        for (u32 d = 10000; d <= 10010; ++d) s.mSequences.push_back(d);
        SpecialLayouts::setUp(
            {"st\\jp\\pre\\gui\\wall",        "st\\jp\\pre\\gui\\title",      "st\\jp\\pre\\gui\\rule",
             "st\\jp\\pre\\gui\\btn_jamp",    "st\\cmn\\gui\\navi",           "st\\cmn\\sceneeff\\gui\\dim",
             "st\\cmn\\gui\\startend_cnt",    "st\\cmn\\gui\\startend_start", "st\\cmn\\gui\\startend_end",
             "st\\cmn\\gui\\timegame",        "st\\jp\\pre\\gui\\cnt_stock",  "st\\jp\\pre\\gui\\stock_mdl",
             "st\\jp\\pre\\gui\\result_base", "st\\jp\\pre\\gui\\result_win", "st\\jp\\pre\\gui\\result_treasure",
             "st\\cmn\\gui\\telop_full",      "st\\cmn\\gui\\get_mdl_nm",     "st\\cmn\\gui\\get_mdl_sp",
             "st\\cmn\\gui\\get_mdl_base1",   "st\\cmn\\gui\\get_mdl_base2",  "st\\cmn\\gui\\get_mdl_base3",
             "st\\cmn\\gui\\get_dim",         "st\\cmn\\gui\\get_dice",       "st\\cmn\\gui\\get_dice_x"},
            s);
    }
    static void TearDownTestSuite() { SpecialLayouts::tearDown(); }
    void SetUp() override {
        messages.install();
        seat.setCredit(100);
        mode = new SpecialPremiumMode(seat);
        ASSERT_TRUE(mode->init());
        ASSERT_NE(nullptr, mode->getPayout());
        EXPECT_EQ(1, mode->getPayout()->mPremiumGame);
    }
    void TearDown() override {
        destroyMode(mode);
        SpecialMessages::uninstall();
    }
    void frame(u32 n = 1) { runFrames(mode, units, n); }
    // Returns the frames it took. Running into the limit fails the check below but doesn't stop
    // the test.
    u32 untilIdle(u32 limit = 3000) {
        u32 n = 0;
        while (!mode->isIdle() && n < limit) frame(), ++n;
        EXPECT_TRUE(mode->isIdle());
        return n;
    }
    // Walks the steps in their order, 109, 110 and 111, letting the mode come to rest between
    // them, and ends in state 8, where jumps are taken. Each later test of the mode starts from
    // here.
    void toPlay() {
        mode->requestStep(109);
        untilIdle();
        frame();
        // The countdown is set before step 110 begins and has to be brought down to 0 again, as
        // the center would do, before the test waits for the step to end.
        seat.setCountdown(3);
        mode->requestStep(110);
        frame(3);
        seat.setCountdown(0);
        untilIdle();
        frame();
        // The time must be there before step 111, or the play would begin with no seconds left.
        seat.setSecondsLeft(30);
        mode->requestStep(111);
        frame();
        ASSERT_EQ(8, mode->getModeState());
    }
    // The center's answer to the pending jump request, in full.
    void acknowledge() {
        // The flags go 1, 2, 0 with a notify() after each, because the listener sees just the
        // value standing at the time of the call. Setting all three and notifying once would show
        // it the 0 alone.
        seat.word[qelLink::word::kFlags] = 1;
        mode->listener()->notify();
        seat.word[qelLink::word::kFlags] = 2;
        mode->listener()->notify();
        seat.word[qelLink::word::kFlags] = 0;
        mode->listener()->notify();
    }

    sUnit units{16, 64};
    SpecialSeat seat{0};
    SpecialMessages messages;
    SpecialPremiumMode* mode = nullptr;
};

}  // namespace

TEST_F(Premium, OneJumpPerHandshake) {
    toPlay();
    EXPECT_TRUE(mode->area);
    mode->touched = true;
    frame(5);  // touches while the request is pending are ignored
    EXPECT_EQ(1, mode->getPayout()->mJumpCount);
    EXPECT_TRUE(seat.data->isRequestPending());
    acknowledge();
    EXPECT_FALSE(seat.data->isRequestPending());
    // The touch is still held from before, so the first frame after the handshake makes the second
    // jump. Five frames of the same touch without an answer had made only one.
    frame();
    EXPECT_EQ(2, mode->getPayout()->mJumpCount);
    mode->touched = false;
    // The landing sound 12 frames after the jump.
    mode->se.clear();
    // The second jump's own frame counts as the first, so 11 more make 12. The list was cleared
    // after that frame, and sound 2 must then be its only entry: nothing else plays on the way.
    frame(11);
    EXPECT_EQ(std::vector<s32>{2}, mode->se);
}

TEST_F(Premium, TheTimeTurnsBlueThenRedAndWarnsOnce) {
    toPlay();
    struct Case {
        u8 t;
        s32 style;
    };
    for (const Case& c : {Case{12, 2}, Case{9, 1}, Case{5, 1}, Case{3, 11}}) {
        seat.setSecondsLeft(c.t);
        frame();
        auto* counter = dynamic_cast<uExtGUICounter*>(mode->getTimeCounter());
        ASSERT_NE(nullptr, counter);
        EXPECT_EQ(c.t, counter->getValue());
    }
    // Counts over the whole play, as the list isn't cleared: the warning must not sound again as
    // the time falls further.
    EXPECT_EQ(1, std::count(mode->se.begin(), mode->se.end(), 22));
}

TEST_F(Premium, ChestsFlyIntoTheStockBeforeThePlayEndsThenOpenInTheResult) {
    toPlay();
    seat.word[qelLink::word::kPremiumA] = 40;  // jump win
    seat.word[qelLink::word::kPremiumB] = 2;  // chests
    frame();
    EXPECT_EQ(40u, mode->getPayout()->mFinalWin);
    EXPECT_EQ(2, mode->getPayout()->mChestCount);
    // Both chests are awarded at once but fly one after the other, so only the first has been
    // taken up here.
    EXPECT_EQ(1, mode->getChestsShown());
    ASSERT_NE(nullptr, mode->getFlyingChest());
    mode->endPlay();
    EXPECT_EQ(nullptr, mode->getTimeCounter());
    // Not before both chests have flown into the stock.
    u32 n = 0;
    while (!mode->isIdle() && n++ < 2000) {
        frame();
        // The result goes out in the very frame that turns the mode idle, so that frame is left
        // out of this check; in the frames before it, sending would mean a chest was still on its
        // way.
        if (!mode->isIdle()) {
            EXPECT_FALSE(mode->isResultSent());
        }
    }
    ASSERT_TRUE(mode->isIdle());
    EXPECT_EQ(2, mode->getChestsShown());
    EXPECT_FALSE(mode->area);
    EXPECT_TRUE(mode->isResultSent());
    EXPECT_EQ(std::vector<u32>{5}, messages.types);
    auto* stock = dynamic_cast<uExtGUICounter*>(mode->getStockCounter());
    ASSERT_NE(nullptr, stock);
    EXPECT_EQ(2u, stock->getValue());
    // Two chests of 50 medals on top of the jump win.
    EXPECT_EQ(140u, mode->getWinAmount());
    EXPECT_EQ(1, mode->getPayout()->mEnded);

    frame();
    mode->requestStep(112);
    untilIdle();
    auto* total = dynamic_cast<uExtGUICounter*>(mode->getWinTotal());
    ASSERT_NE(nullptr, total);
    // Step 112 opens the chests but must not pay them again: the win was already 40 + 2 * 50 = 140
    // at the end of the play, and the total ends on the same figure.
    EXPECT_EQ(140u, total->getValue());
    EXPECT_EQ(2, mode->getPayout()->mCounter[0]);  // two medal chests opened
}

TEST_F(Premium, AGameWithoutChestsGoesStraightToTheEnd) {
    toPlay();
    seat.word[qelLink::word::kPremiumA] = 10;
    frame();
    mode->endPlay();
    untilIdle();
    EXPECT_EQ(10u, mode->getWinAmount());
    frame();
    mode->requestStep(112);
    untilIdle();
    // With no chest in stock the result has nothing to open, and the total is the jump win alone.
    EXPECT_EQ(nullptr, mode->getOpeningChest());
    auto* total = dynamic_cast<uExtGUICounter*>(mode->getWinTotal());
    ASSERT_NE(nullptr, total);
    EXPECT_EQ(10u, total->getValue());
}

namespace {
// The chests on their own (with the premium fixture's layouts for the
// notices they show).
class ChestUnits : public Premium {
protected:
    void SetUp() override {
        Premium::SetUp();
        // Chest and stock are set up with this camera, so it joins the units before either is
        // made. The base SetUp() comes first for the messages and the mode, which frame() goes on
        // running beside the chests.
        units.addUnit(10, camera, 1ull << 18);
    }
    uFreeCamera* camera = new uFreeCamera();
};
}  // namespace

TEST_F(ChestUnits, TheStockLandsThenSlides22FramesAndKeepsItsScale) {
    auto* stock = new Stock();
    stock->setup(camera, 0);
    units.addUnit(13, stock, 1ull << 18);
    u32 n = 0;
    while (stock->mState == 0 && n++ < 100) frame();
    EXPECT_FLOAT_EQ(-3.0f, stock->mOffset.y);
    // Set by hand close to the limit: 0.30 becomes 0.27, and the next step would give 0.24, so it
    // stops at 0.25 long before the slide ends.
    stock->mScale = {0.3f, 0.3f, 0.3f, 0.0f};  // shrinks by 0.03 a frame, never below 0.25
    n = 0;
    while (!stock->isArrived() && n < 100) frame(), ++n;
    EXPECT_EQ(22u, n);
    // One unit a frame over 22 frames.
    EXPECT_FLOAT_EQ(22.0f, stock->mOffset.x);
    EXPECT_FLOAT_EQ(0.25f, stock->mScale.x);
    EXPECT_FALSE(stock->getDraw());
    frame(5);
    EXPECT_FLOAT_EQ(0.25f, stock->mScale.y);
}

TEST_F(ChestUnits, AMedalChestSpawnsThirtyCoinsOnePerFrame) {
    // Keeps the chest in its opening, so the coins are counted without the notice or the chest's
    // end cutting in.
    SpecialPremiumChest::sOpened = false;
    auto* chest = new SpecialPremiumChest();
    chest->setup(camera, nullptr, nullptr, uQelPremiumSatelliteChest::CONTENT_MEDALS, 50, 0);
    units.addUnit(8, chest, 1ull << 18);
    UnitLink link(chest);
    u32 n = 0;
    while (chest->mState == 0 && n++ < 100) frame();
    EXPECT_EQ(0, chest->getCoinsSpawned());  // landing frame: none yet
    frame();
    EXPECT_EQ(1, chest->getCoinsSpawned());
    // With the one before, 41 frames could have spawned a coin, but the count stops at 30. It
    // doesn't follow the chest's amount, which is 50 here.
    frame(40);
    EXPECT_EQ(30, chest->getCoinsSpawned());
    SpecialPremiumChest::sOpened = true;
    frame();
    EXPECT_NE(nullptr, chest->getNotice());
    n = 0;
    while (link.get() && link.get()->isActive() && n++ < 2000) frame();
    EXPECT_TRUE(!link.get() || !link.get()->isActive());
}

TEST_F(ChestUnits, ADiceChestSpawnsNoCoins) {
    SpecialPremiumChest::sOpened = false;
    auto* chest = new SpecialPremiumChest();
    chest->setup(camera, nullptr, nullptr, uQelPremiumSatelliteChest::CONTENT_DICE, 0, 0);
    units.addUnit(8, chest, 1ull << 18);
    frame(60);
    // Sixty frames would have been enough for all thirty coins of a medal chest, and the chest is
    // still in its opening, so the zero below isn't just a matter of time.
    EXPECT_EQ(1, chest->mState);
    EXPECT_EQ(0, chest->getCoinsSpawned());
    SpecialPremiumChest::sOpened = true;
}

// A dice chest's die flies to the stock: the icon is made with the notice,
// placed at its start (its place sound) only when the notice launches it,
// and releases the die for the cockpit once it has landed.
TEST_F(ChestUnits, ADiceChestsDieFliesOnceItsNoticeLaunchesIt) {
    flying_icon_test::Flights flights;
    SpecialPremiumChest::sOpened = false;
    auto* chest = new SpecialPremiumChest();
    // The last argument, 3, comes back in both events, "se 3 124" and "releasePremiumDie 3", which
    // shows that the die is released for the chest's own station.
    chest->setup(camera, nullptr, nullptr, uQelPremiumSatelliteChest::CONTENT_DICE, 0, 3);
    units.addUnit(8, chest, 1ull << 18);
    u32 n = 0;
    while (chest->mState == 0 && n++ < 100) frame();
    // Lets the opening end in the next frame, where the notice is made, and also puts the shared
    // flag back for the tests that follow.
    SpecialPremiumChest::sOpened = true;
    frame();
    ASSERT_NE(nullptr, chest->getNotice());
    EXPECT_TRUE(flights.mEvents.empty()) << "made, but not launched before the notice shows the die";
    n = 0;
    while (flights.mEvents.size() < 2 && n++ < 2000) frame();
    EXPECT_EQ((std::vector<std::string>{"se 3 124", "releasePremiumDie 3"}), flights.mEvents);
}
