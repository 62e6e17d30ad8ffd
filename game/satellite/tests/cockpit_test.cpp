// The seat's cockpit: its request words and presets, the credit, win and
// payout displays, the bet buttons with the beginner overlays, and its six
// parts (dice stock, ball counter, jackpot gauge and stock, map, help), on
// small layouts and a seat data of the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/sGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/uExtGUICounter.h"
#include "game/common/uQelGUIMultiDisp.h"
#include "game/common/uQelGUISize.h"
#include "game/satellite/seat/cQelCockpitSatellite.h"
#include "game/satellite/seat/cQelCockpitSatelliteJp.h"
#include "game/satellite/seat/cQelCockpitSatelliteMap.h"
#include "game/satellite/seat/cQelCockpitSatelliteStock.h"
#include "game/satellite/seat/uQelGUIBetButtonEx.h"
#include "game/satellite/state/cQelDataCommonSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/SeatTestSupport.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace {

// The layout paths of the cockpit, all served by one test layout.
const char* const kPaths[] = {
    "st\\cmn\\gui\\mdlcredit",         "st\\cmn\\gui\\mdlwin",          "st\\cmn\\gui\\mdlcredit_pay",
    "st\\cmn\\gui\\betchange",         "st\\cmn\\gui\\betallrebet",     "st\\cmn\\gui\\betbase",
    "st\\beginner\\gui\\hide_bk",      "st\\beginner\\gui\\bln_mdl",    "st\\cmn\\gui\\stkdice_dice",
    "st\\cmn\\gui\\stkdice_num",       "st\\cmn\\gui\\stkdice_deme",    "st\\cmn\\gui\\cntball",
    "st\\cmn\\gui\\history",           "st\\cmn\\gui\\jplv_gauge",      "st\\cmn\\gui\\jplv_up",
    "st\\cmn\\gui\\jplv_mdl",          "st\\cmn\\gui\\jplvboard_3",     "st\\cmn\\gui\\jplvboard_4",
    "st\\cmn\\gui\\jplvboard_5",       "st\\cmn\\gui\\jplvboard_6",     "st\\cmn\\gui\\stkjp",
    "st\\sugo\\gui\\cntgoal",          "st\\sugo\\gui\\minimap",        "st\\sugo\\gui\\minimap_boss_ic",
    "st\\sugo\\gui\\minimap_boss_cnt", "st\\sugo\\gui\\minimap_nokori", "st\\cmn\\gui\\rule_mini1",
    "st\\cmn\\gui\\rule_mini2",        "st\\cmn\\gui\\rule_mini3",      "st\\cmn\\gui\\rule_mini4",
    "st\\cmn\\gui\\rule_mini5",        "st\\cmn\\gui\\rule_mini6",      "st\\cmn\\gui\\rule_100",
    "st\\cmn\\gui\\rule_pre"};

// One layout serves every path in kPaths, so it holds the union of the instance, item and variable
// names the tested units look up. The plain fixtures further down take this description and erase
// names from it, so a name added here also reaches them.
LayoutDesc cockpitLayout() {
    LayoutDesc d;
    d.mParts = {"insanm",       "insmlt",      "insnum_1",    "insnum_2",     "insnum_3",     "insnum_4",
                "insnum_5",     "insnum_6",    "insmlt_1",    "insmlt_3",     "insmlt_4",     "insmlt_5",
                "insmlt_6",     "insanm_base", "base",        "name",         "bar",          "plus",
                "star",         "insanm_txt0", "insanm_txt1", "insnum_RED_1", "insnum_RED_2", "insnum_BLU_1",
                "insnum_BLU_2", "text_ato",    "text_masu"};
    d.mItems = {"setnum", "setmlt", "setnum_RED", "setnum_BLU"};
    d.mVars = {{"figure", &cExtGUIVarFigure::DTI},
               {"gauge", &cGUIVarFloat::DTI},
               {"flow", &cGUIVarInt::DTI},
               {"move", &cGUIVarFloat::DTI}};
    // Appends 10026 to 10029. The pictures for bet steps 300 to 500 are 10026 to 10028, and 10029
    // is the picture for eight extra map squares.
    for (u32 s = 10026; s <= 10029; ++s) d.mSequences.push_back(s);
    return d;
}

// Replaces the seat hooks of the cockpit with plain members a test can set or read: the data
// pointers, the slot views, the pause, and records of sounds and touch areas. The base class still
// does all the work, so what a test sees is the cockpit's own order of calls.
class TestCockpit : public cQelCockpitSatellite {
public:
    using cQelCockpitSatellite::applyRequests;

    cQelDataSatellite* getData() const override { return mpData; }
    cQelDataCommonSatellite* getCommon() const override { return mpCommon; }
    // Sounds are only recorded. Nothing empties mSe during a test, so every count of a sound is a
    // running total since the test began.
    void requestSe(s32 number) override { mSe.push_back(number); }
    // The table holds three slots; a higher slot number reads as 0 instead of running past its
    // end.
    s32 getSlotView(u32 slot) const override { return slot < 3 ? mViews[slot] : 0; }
    // Keeps two records of the same calls. mAreas holds the rows registered now, while mAreaLog
    // keeps each call in order and so also shows a removal and a new registration that cancel out
    // in the set.
    void setTouchArea(u32 row, bool on) override {
        mAreaLog.push_back({row, on});
        if (on)
            mAreas.insert(row);
        else
            mAreas.erase(row);
    }
    // A touch counts only on a row that is registered at that moment, so a test may leave a row in
    // mTouched and still see no touch once the cockpit has removed its area. The second argument
    // is ignored.
    bool isTouched(u32 row, u32) const override { return mAreas.count(row) && mTouched.count(row); }
    bool isFramePaused() const override { return mPaused; }

    // Null until the fixture's SetUp fills it in, which has to happen before anything builds or
    // updates the cockpit.
    cQelDataSatellite* mpData = nullptr;
    cQelDataCommonSatellite* mpCommon = nullptr;
    std::vector<s32> mSe;
    std::vector<std::pair<u32, bool>> mAreaLog;
    std::set<u32> mAreas;
    std::set<u32> mTouched;
    s32 mViews[3] = {0, 1, 2};
    bool mPaused = false;
};

// Ties the cockpit to a seat's data and to a unit manager, and drives both one frame at a time.
// Tests change the data, call frame or until, and then read phases, pictures and sounds.
class Cockpit : public ::testing::Test {
protected:
    // Runs once for the whole suite. A derived fixture that declares its own SetUpTestSuite hides
    // this one and must then prepare its layouts itself.
    static void SetUpTestSuite() { sLayouts.open(cockpitLayout(), {std::begin(kPaths), std::end(kPaths)}); }
    static void TearDownTestSuite() { sLayouts.close(); }
    // The data pointers go in first, and the ball list is emptied so that a test starts with no
    // balls unless it sets some.
    void SetUp() override {
        mCockpit.mpData = mpData;
        mCockpit.mpCommon = &mCommon;
        mCockpit.setSeat(1);
        setHistory(0);
    }
    void TearDown() override {
        // Release only marks the units to go. The frame after it lets the unit manager remove them
        // while the cockpit, the seat and the manager all still exist.
        mCockpit.release();
        frame();  // the killed units go
    }
    // The cockpit updates before the units, so a picture or close it asks for reaches the units in
    // the same frame. The exact frame counts in the tests rest on this order.
    void frame(u32 n = 1) {
        for (u32 i = 0; i < n; ++i) {
            mCockpit.update();
            mUnits.update();
            mUnits.updatePassB();
        }
    }
    // Runs frames until the condition holds and returns how many it took, 0 if it held already.
    // Reaching the limit is not a failure by itself, so a caller that depends on the condition
    // checks it again afterwards.
    template <class F>
    u32 until(F done, u32 limit = 400) {
        u32 n = 0;
        while (!done() && n < limit) {
            frame();
            ++n;
        }
        return n;
    }
    // The jackpot gauge built at rank 0 and asked for: it has come to rest
    // (phase 10, or the frame limit ran out) and its notice is taken.
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* openGauge() {
        // Adding 0 must come before the build, so that the gauge is built on a prepared value. It
        // stands at 350 then, which the tests take as the lower end of rank 0.
        mpData->addGaugeLevel(0);
        mCockpit.build();
        cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = mCockpit.getJpGauge();
        mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 1);
        until([&] { return gauge->getPhase() == 10; });
        // With the first notice gone, a later phase 20 can only come from a change the test itself
        // makes.
        mpData->clearJpGaugeNotice();
        return gauge;
    }
    // Writes straight into the link block, as the tests have no station to report a payout that is
    // still on its way.
    void setPending(u32 v) { qelLink::wr32(mBlock, qelLink::blk::kPayoutPending, v); }
    // Writes the ball list as two kinds to a byte, the earlier ball in the low half, with 15
    // marking a free place. With n 3 and kind 4 the kinds are 4, 5 and 6, and the first two bytes
    // become 0x54 and 0xF6. Kinds wrap after 7, and at most 20 balls fit in the ten bytes.
    void setHistory(u32 n, u32 kind = 1) {
        u8* list = mCommon.getCommonBlock() + qelLink::com::kEntryList;
        // All places are freed first, so a list shorter than the one before leaves none of its
        // balls behind.
        for (u32 i = 0; i < 10; ++i) list[i] = 0xFF;
        for (u32 i = 0; i < n && i < 20; ++i) {
            const u32 k = (kind + i) % 8;
            // Clears just the half of the byte that belongs to ball i and puts its kind there; the
            // other half keeps its ball or its free mark.
            list[i / 2] = static_cast<u8>((list[i / 2] & ~(15u << (4 * (i & 1)))) | (k << (4 * (i & 1))));
        }
    }
    // Bets as the minigames leave them: the last bet of each slot.
    void setBets(u32 a, u32 b, u32 c) {
        // Each bet is first paid in as credit and then placed, so the credit ends where it began.
        // After setBets(0, 30, 0) slot 1 has a last bet of 30 and there is still no credit to
        // repeat it with.
        const u32 bets[3] = {a, b, c};
        for (u32 slot = 0; slot < 3; ++slot) {
            mpData->addCredit(bets[slot]);
            mpData->addUnitBet(slot, bets[slot]);
            mpData->settleMinigame(slot, 0, 0, 0);
        }
    }
    // Gives -2 when the unit or the part is missing. That differs from every sequence the tests
    // expect, so a lost unit fails a comparison instead of crashing the test.
    static s32 seqOf(uExtGUI* unit, const char* part) {
        cGUIInstAnimation* p = unit ? unit->findAnimationPart(part) : nullptr;
        return p ? p->getSequence() : -2;
    }
    // Reads one level deeper than seqOf: the sequence of the child shown by an item inside the
    // part, which is where digits and swapped pictures appear. A missing unit, part or item gives
    // -2.
    static s32 itemOf(uExtGUI* unit, const char* part, const char* item) {
        cGUIInstAnimation* p = unit ? unit->findAnimationPart(part) : nullptr;
        cGUIObjChildAnimationRoot* it = uExtGUI::findItem(p, item);
        return it ? static_cast<s32>(it->getChildSequenceId()) : -2;
    }
    // Each comparison adds 0 or 1, so the sum is the number of times the sound was asked for so
    // far.
    u32 count(s32 se) const {
        u32 n = 0;
        for (s32 s : mCockpit.mSe) n += s == se;
        return n;
    }

    // Static, and shared with the fixtures derived from this one. Each suite that opens it relies
    // on the suite before having closed it.
    static inline seat_test::Layouts sLayouts;
    // Members are destroyed from the last to the first, so the unit manager, declared ahead of the
    // seat and the cockpit, outlives both.
    sUnit mUnits{16, 256};
    seat_test::Seat mSeat;
    // This and the next two members refer into mSeat, so mSeat has to be declared before them.
    cQelDataCommonSatellite& mCommon = mSeat.mCommon;
    u8* mBlock = mSeat.mBlock;
    cQelDataSatellite* mpData = mSeat.mpData;
    TestCockpit mCockpit;
};

// ---- Requests and presets ----

TEST_F(Cockpit, RequestsApplyFromRestOrShownAndWaitThroughTransitions) {
    mCockpit.build();
    // One row puts a part in a phase, gives it a request code and names the phase that must
    // follow. Pending tells whether the code is still stored afterwards: a request that already
    // holds or cannot apply is dropped, while one that meets a transition is kept for later.
    struct Case {
        cQelCockpitSatellite::ePart part;
        u32 phase;
        u32 code;
        u32 expectPhase;
        bool pending;
    };
    // Codes 1 and 3 open, 2 and 4 close, and the phase they lead to depends on the part. Code 3
    // takes the dice to 5 but the balls to 1. The gauge goes from 10 to 60 on code 2 and to 63 on
    // code 4, but from 100, where its board is shown, to 80 and 83.
    const Case cases[] = {
        {cQelCockpitSatellite::PART_BALLS, 0, 1, 1, false},
        {cQelCockpitSatellite::PART_BALLS, 0, 3, 1, false},
        {cQelCockpitSatellite::PART_BALLS, 10, 1, 10, false},  // already shown: dropped
        {cQelCockpitSatellite::PART_BALLS, 10, 2, 60, false},
        {cQelCockpitSatellite::PART_BALLS, 0, 4, 0, false},  // absent: dropped
        {cQelCockpitSatellite::PART_BALLS, 33, 2, 33, true},
        {cQelCockpitSatellite::PART_DICE, 0, 1, 1, false},
        {cQelCockpitSatellite::PART_DICE, 0, 3, 5, false},
        {cQelCockpitSatellite::PART_DICE, 10, 2, 60, false},
        {cQelCockpitSatellite::PART_DICE, 10, 4, 62, false},
        {cQelCockpitSatellite::PART_DICE, 11, 1, 11, true},
        {cQelCockpitSatellite::PART_DICE, 11, 2, 11, true},
        {cQelCockpitSatellite::PART_JP_GAUGE, 0, 1, 1, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 0, 3, 5, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 100, 1, 100, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 10, 2, 60, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 100, 2, 80, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 10, 4, 63, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 100, 4, 83, false},
        {cQelCockpitSatellite::PART_JP_GAUGE, 20, 2, 20, true},
        {cQelCockpitSatellite::PART_MAP, 0, 3, 1, false},
        {cQelCockpitSatellite::PART_MAP, 10, 2, 62, false},
        {cQelCockpitSatellite::PART_MAP, 30, 4, 30, true},
        {cQelCockpitSatellite::PART_HELP, 0, 1, 1, false},
        {cQelCockpitSatellite::PART_HELP, 10, 4, 62, false},
        {cQelCockpitSatellite::PART_HELP, 0, 2, 0, false},
        {cQelCockpitSatellite::PART_HELP, 2, 1, 2, true},
    };
    for (const Case& c : cases) {
        // The list is indexed by c.part, so its order must stay that of the ePart values.
        cQelCockpitSatellitePart* parts[] = {mCockpit.getGameBalls(), mCockpit.getDiceStock(), mCockpit.getJpGauge(),
                                             mCockpit.getMap(), mCockpit.getHelp()};
        cQelCockpitSatellitePart* part = parts[c.part];
        part->setPhase(c.phase);
        mCockpit.setRequest(c.part, c.code);
        // Called directly instead of through a frame, because a part's own update could move its
        // phase on before it is compared.
        mCockpit.applyRequests();
        SCOPED_TRACE(testing::Message() << "part " << c.part << " phase " << c.phase << " code " << c.code);
        EXPECT_EQ(part->getPhase(), c.expectPhase);
        EXPECT_EQ(mCockpit.getRequest(c.part) != 0, c.pending);
        EXPECT_EQ(mCockpit.isRequestIdle(), !c.pending);
        // Both the phase and the request are reset, since isRequestIdle looks at the whole cockpit
        // and a code left pending here would spoil the following rows.
        part->setPhase(0);
        mCockpit.setRequest(c.part, 0);
    }
}

TEST_F(Cockpit, HelpPremiumRequestsSwitchTheRules) {
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteHelp* help = mCockpit.getHelp();
    // From rest, code 5 opens the help with the card rule_pre. The same code sent later, while the
    // help is already shown, gives rule_100 instead.
    mCockpit.setRequest(cQelCockpitSatellite::PART_HELP, 5);
    frame(3);
    ASSERT_EQ(help->getPhase(), 10u);
    ASSERT_NE(help->getShownRule(), nullptr);
    EXPECT_STREQ(help->getShownRule()->getPath(), "st\\cmn\\gui\\rule_pre");
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_HELP), 1u);
    // A plain open request while shown clears the premium flag and rebuilds.
    mCockpit.setRequest(cQelCockpitSatellite::PART_HELP, 1);
    frame();
    EXPECT_FALSE(help->isPremium());
    EXPECT_STREQ(help->getShownRule()->getPath(),
                 "st\\cmn\\gui\\rule_mini3");  // no minigame on the main screen: the third
    // The premium request while shown rebuilds with the extra rules' card.
    mCockpit.setRequest(cQelCockpitSatellite::PART_HELP, 5);
    frame();
    EXPECT_TRUE(help->isPremium());
    EXPECT_STREQ(help->getShownRule()->getPath(), "st\\cmn\\gui\\rule_100");
    // Closing the help takes a single frame and also removes its touch area, so the row cannot be
    // touched while nothing is shown there.
    mCockpit.setRequest(cQelCockpitSatellite::PART_HELP, 2);
    frame();
    EXPECT_EQ(help->getPhase(), 0u);
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_HELP), 0u);
}

TEST_F(Cockpit, PresetsSetTheRequestsAndOpenTheCountersOnce) {
    mCockpit.build();
    // The codes stand in ePart order: balls, dice, gauge, map, help. The lucky challenge row {2,
    // 1, 1, 1, 2} therefore closes the ball counter and the help and keeps the three others open.
    struct Case {
        void (cQelCockpitSatellite::*preset)();
        u32 codes[5];
    };
    const Case cases[] = {
        {&cQelCockpitSatellite::setupForMainGame, {1, 1, 1, 1, 1}},
        {&cQelCockpitSatellite::setupForLuckyChallenge, {2, 1, 1, 1, 2}},
        {&cQelCockpitSatellite::setupForBossBattle, {1, 1, 1, 2, 1}},
        {&cQelCockpitSatellite::setupForJpChallenge, {2, 1, 2, 2, 2}},
        {&cQelCockpitSatellite::setupForJpWait, {2, 1, 1, 2, 2}},
    };
    // Building alone leaves the counters hidden; it takes a first preset to open them.
    EXPECT_FALSE(mCockpit.isOpened());
    EXPECT_EQ(mCockpit.getCreditCounter()->getPhase(), uExtGUIInstantDisp::PHASE_HIDDEN);
    // No frame runs between the presets, so the codes can be read before they are applied, and
    // each preset has to overwrite all five codes of the one before.
    for (const Case& c : cases) {
        (mCockpit.*c.preset)();
        for (u32 p = 0; p < 5; ++p)
            EXPECT_EQ(mCockpit.getRequest(static_cast<cQelCockpitSatellite::ePart>(p)), c.codes[p]);
    }
    EXPECT_TRUE(mCockpit.isOpened());
    EXPECT_EQ(mCockpit.getJpStock()->getPhase(), 1u);
    EXPECT_EQ(mCockpit.getCreditCounter()->getPhase(), uExtGUIInstantDisp::PHASE_OPENING);
    until([&] { return mCockpit.getCreditCounter()->isOpen(); });
    // A later preset does not open them again.
    mCockpit.getCreditCounter()->close();
    until([&] { return mCockpit.getCreditCounter()->isClosed(); });
    mCockpit.setupForMainGame();
    EXPECT_TRUE(mCockpit.getCreditCounter()->isClosed());
}

TEST_F(Cockpit, PausedFramesChangeNothing) {
    mCockpit.build();
    mCockpit.setupForMainGame();
    mCockpit.mPaused = true;
    // The credit changes during the pause, so an update that slipped through would show up as a
    // sound or as a value other than 0.
    mpData->addCredit(50);
    frame(3);
    EXPECT_EQ(mCockpit.getGameBalls()->getPhase(), 0u);
    EXPECT_EQ(mCockpit.getRequest(cQelCockpitSatellite::PART_BALLS), 1u);
    EXPECT_TRUE(mCockpit.mSe.empty());
    EXPECT_EQ(mCockpit.getCreditCounter()->getShownValue(), 0u);
    mCockpit.mPaused = false;
    // One frame after the pause is enough to catch up: the 50 credits appear and the kept request
    // is taken.
    frame();
    EXPECT_EQ(mCockpit.getCreditCounter()->getShownValue(), 50u);
    EXPECT_EQ(mCockpit.getRequest(cQelCockpitSatellite::PART_BALLS), 0u);
}

// ---- Credit, win and payout ----

TEST_F(Cockpit, CreditRisesWithASoundFallsWithoutAndCountsThePendingPayout) {
    // Credit that is there before the build is simply the starting value. It adds no sound, which
    // is why the count below is 2, for the rises by 95 and by 1.
    mpData->addCredit(5);
    mCockpit.build();
    uExtGUISimpleCounter* credit = mCockpit.getCreditCounter();
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->getShownValue(), 5u);
    mpData->addCredit(95);
    frame();
    EXPECT_EQ(credit->getShownValue(), 100u);
    mpData->addCredit(1);
    // Two frames for one rise show that the sound belongs to the change and does not repeat while
    // the value stands still.
    frame(2);  // the second frame does not rise
    EXPECT_EQ(count(8), 2u);
    // 101 less the bet of 50 gives the 51 expected below, and the sound count must stay at 2.
    ASSERT_TRUE(mpData->addUnitBet(0, 50));  // a bet lowers the credit room
    frame();
    EXPECT_EQ(credit->getShownValue(), 51u);
    EXPECT_EQ(count(8), 2u);

    auto* payout = static_cast<uQelGUIMultiDisp*>(mCockpit.getPayoutDisplay());
    EXPECT_FALSE(payout->isPlaying());
    // The display adds what is still to be paid to the credit: 51 and 30 make 81. The payout
    // display plays for as long as this amount is not zero.
    setPending(30);
    frame();
    EXPECT_TRUE(payout->isPlaying());
    EXPECT_EQ(credit->getShownValue(), 81u);
    setPending(0);
    frame();
    EXPECT_FALSE(payout->isPlaying());
}

TEST_F(Cockpit, DigitCountsAndWinCountDown) {
    // The values sit on both sides of the steps from one digit count to the next. Zero still takes
    // one digit.
    const std::pair<u32, s32> digits[] = {{0, 1},    {9, 1},     {10, 2},     {999, 3},
                                          {1000, 4}, {99999, 5}, {100000, 6}, {999999, 6}};
    for (auto [value, n] : digits) EXPECT_EQ(cQelCockpitSatellite::digitCount(value), n) << value;

    mCockpit.build();
    mpData->addBoardWin(120);  // count-up of 120: 20 frames delay, step 3
    frame();
    EXPECT_EQ(mCockpit.getWinCounter()->getShownValue(), 120u);
    frame(20);
    EXPECT_EQ(mCockpit.getWinCounter()->getShownValue(), 117u);
    // The first step of 3 has left 117, which takes 39 more steps to reach 0. Sixty frames cover
    // them and also show that the counter stops at 0.
    frame(60);
    EXPECT_EQ(mCockpit.getWinCounter()->getShownValue(), 0u);
}

// ---- Bet buttons ----

TEST_F(Cockpit, BetChangeStepsThePictureAndRearmsItsArea) {
    // The steps from 5 to 500 run through 10020 to 10028 in order. A step outside the list, such
    // as 7, falls back to the first picture.
    const std::pair<u32, s32> pictures[] = {{5, 10020},   {10, 10021},  {20, 10022},  {50, 10023},  {100, 10024},
                                            {200, 10025}, {300, 10026}, {400, 10027}, {500, 10028}, {7, 10020}};
    for (auto [step, seq] : pictures) EXPECT_EQ(cQelCockpitSatellite::betStepSequence(step), seq) << step;

    mCockpit.build();
    mCockpit.showBetButtons();
    frame();
    EXPECT_EQ(mCockpit.getBetButtonPhase(), 11u);
    cQelCockpitSatellite::uQelGUIBetButtonEx* change = mCockpit.getBetChangeButton();
    ASSERT_NE(change, nullptr);
    // The bet change button is usable from its first frame and has its touch area at once, while
    // the button for repeating all bets waits for armAllRebet.
    EXPECT_TRUE(change->isArmed());
    EXPECT_FALSE(mCockpit.getAllRebetButton()->isArmed());
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_BET_CHANGE), 1u);
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_ALL_REBET), 0u);
    until([&] { return change->isOpen(); });
    EXPECT_EQ(mCockpit.getBetButtonPhase(), 20u);
    EXPECT_EQ(seqOf(change, "insanm"), 1);
    EXPECT_EQ(seqOf(mCockpit.getAllRebetButton(), "insanm"), 7);  // grey until armed

    const u32 before = mpData->getBetStep();
    // Empties the log so that it holds just the calls made in the frame of the touch.
    mCockpit.mAreaLog.clear();
    // The touch lasts one frame, so the step can advance only once.
    mCockpit.mTouched = {cQelCockpitSatellite::ROW_BET_CHANGE};
    frame();
    mCockpit.mTouched.clear();
    // Resetting and advancing once puts the data one step past its starting value, without a fixed
    // number in the test. The step the cockpit reports must agree with it.
    mpData->resetBetStep();
    mpData->advanceBetStep();
    EXPECT_NE(before, mpData->getBetStep());
    EXPECT_EQ(mCockpit.getBetStep(), mpData->getBetStep());
    EXPECT_EQ(itemOf(change, "insmlt", "setmlt"), cQelCockpitSatellite::betStepSequence(mCockpit.getBetStep()));
    // The button plays 10012 as its answer to the touch and goes back to its resting sequence 1
    // once that has run, which the end of the test waits for.
    EXPECT_EQ(seqOf(change, "insanm"), 10012);
    EXPECT_EQ(count(13), 1u);
    // Removed and registered again in the same frame.
    const std::vector<std::pair<u32, bool>> log = {{cQelCockpitSatellite::ROW_BET_CHANGE, false},
                                                   {cQelCockpitSatellite::ROW_BET_CHANGE, true}};
    EXPECT_EQ(mCockpit.mAreaLog, log);
    EXPECT_FALSE(mCockpit.isBetChangeLocked());
    until([&] { return !change->isOpenRestart(); });
    EXPECT_EQ(seqOf(change, "insanm"), 1);
}

TEST_F(Cockpit, HideClosesTheButtonsAndAnEarlyHideWaitsForTheNextShow) {
    mCockpit.build();
    mCockpit.showBetButtons();
    frame();
    // Still opening: the close is ignored, state 31 keeps waiting.
    mCockpit.hideBetButtons();
    frame(20);
    EXPECT_EQ(mCockpit.getBetButtonPhase(), 31u);
    EXPECT_NE(mCockpit.getBetChangeButton(), nullptr);
    // Showing the buttons again leads out of the waiting state, and this time the test lets the
    // opening finish before it hides them.
    mCockpit.showBetButtons();
    frame();
    until([&] { return mCockpit.getBetChangeButton()->isOpen(); });
    mCockpit.hideBetButtons();
    frame();
    // The touch area goes with the first frame of the hide, before the closing animation has
    // ended, so a button on its way out takes no touch.
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_BET_CHANGE), 0u);
    // Phase 0 is reached while the unit pointers may still be set; they become null only after the
    // two further frames below.
    until([&] { return mCockpit.getBetButtonPhase() == 0; });
    EXPECT_EQ(mCockpit.getBetButtonPhase(), 0u);
    frame(2);  // the closed buttons kill themselves
    EXPECT_EQ(mCockpit.getBetChangeButton(), nullptr);
    EXPECT_EQ(mCockpit.getAllRebetButton(), nullptr);
    EXPECT_EQ(mCockpit.getBetBase(), nullptr);
}

TEST_F(Cockpit, AllRebetArmsWithBetsAndGreysWhenNoSlotCanRebetOrOnATouch) {
    mCockpit.build();
    mCockpit.showBetButtons();
    // Both conditions are needed: phase 20 belongs to the button group, while the rebet button has
    // an opening of its own to finish.
    until([&] { return mCockpit.getBetButtonPhase() == 20 && mCockpit.getAllRebetButton()->isOpen(); });
    cQelCockpitSatellite::uQelGUIBetButtonEx* rebet = mCockpit.getAllRebetButton();
    mCockpit.armAllRebet();  // no bets: stays grey
    EXPECT_FALSE(rebet->isArmed());
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_ALL_REBET), 0u);

    setBets(0, 30, 0);
    mpData->setUnitKind(1, 3);
    // With 40 credits the last bet of 30 in slot 1 can be repeated, so arming now works and the
    // button changes from its grey sequence 7 to 1.
    mpData->addCredit(40);
    mCockpit.armAllRebet();
    EXPECT_TRUE(rebet->isArmed());
    EXPECT_EQ(seqOf(rebet, "insanm"), 1);
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_ALL_REBET), 1u);
    frame();
    EXPECT_TRUE(rebet->isArmed());  // slot 1 can be re-bet
    // The credit room falls below every bet.
    ASSERT_TRUE(mpData->addUnitBet(0, 15));
    frame();
    EXPECT_FALSE(rebet->isArmed());
    EXPECT_EQ(seqOf(rebet, "insanm"), 7);
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_ALL_REBET), 0u);

    // A touch disarms it in the frame of the touch.
    mpData->addCredit(100);
    mCockpit.armAllRebet();
    // A frame without a touch comes first. It shows that the button stays armed by itself, so the
    // change in the next frame is due to the touch.
    frame();
    EXPECT_TRUE(rebet->isArmed());
    mCockpit.mTouched = {cQelCockpitSatellite::ROW_ALL_REBET};
    frame();
    EXPECT_FALSE(rebet->isArmed());
    EXPECT_EQ(mCockpit.mAreas.count(cQelCockpitSatellite::ROW_ALL_REBET), 0u);
}

TEST_F(Cockpit, BeginnerCoverAlwaysBalloonOnlyWhileCreditIsShort) {
    // The limit is read from the settings, so the test holds for whatever value they carry. It
    // must be above 0, or no credit could ever be below it.
    const u32 threshold = mCommon.getSettingValue(1);
    ASSERT_GT(threshold, 0u);
    // This flag turns the beginner overlays on. Clearing it at the end takes down both the cover
    // and the balloon within one frame.
    mpData->setLinkFlag(0x80, true);
    // Credit equal to the limit still counts as enough; the bet of 1 further down makes it one too
    // few and brings up the balloon.
    mpData->addCredit(threshold);  // enough credit
    mCockpit.build();
    mCockpit.showBetButtons();
    until([&] { return mCockpit.getBetButtonPhase() == 20; });
    // The cover depends on the flag and not on the credit, so it is there while the balloon is
    // not.
    EXPECT_NE(mCockpit.getBeginnerCover(), nullptr);
    EXPECT_EQ(mCockpit.getBeginnerBalloon(), nullptr);
    ASSERT_TRUE(mpData->addUnitBet(0, 1));  // now short
    frame();
    EXPECT_NE(mCockpit.getBeginnerBalloon(), nullptr);
    // The extra game on the main screen needs no hint.
    mpData->setLoadedKind(0, 8);
    frame();
    EXPECT_EQ(mCockpit.getBeginnerBalloon(), nullptr);
    // Any change of the game on the main screen is looked at again in the following frame, so the
    // balloon comes back while the credit is still short.
    mpData->setLoadedKind(0, 2);
    frame();
    EXPECT_NE(mCockpit.getBeginnerBalloon(), nullptr);
    mpData->setLinkFlag(0x80, false);
    frame();
    EXPECT_EQ(mCockpit.getBeginnerBalloon(), nullptr);
    EXPECT_EQ(mCockpit.getBeginnerCover(), nullptr);
}

// ---- Dice stock ----

TEST_F(Cockpit, DiceInFlightAreShownOnceTheLastIconHasLanded) {
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteDiceStock* dice = mCockpit.getDiceStock();
    mCockpit.setRequest(cQelCockpitSatellite::PART_DICE, 1);
    until([&] { return dice->getPhase() == 10; });
    EXPECT_EQ(seqOf(dice->getDiceUnit(), "insanm"), 10024);  // empty stock
    // A die added this way counts as on its way: the stock has it, but the display waits for
    // releaseDice to say that it has arrived.
    mpData->addDie();
    mpData->addDie();
    frame(3);
    EXPECT_EQ(dice->getPhase(), 10u);  // still flying
    // Both dice are released together, so the display takes them in one step and the count goes
    // from 0 to 2.
    mpData->releaseDice(2);
    frame();
    EXPECT_EQ(dice->getPhase(), 11u);
    EXPECT_EQ(dice->getDiceCount(), 2u);
    EXPECT_EQ(seqOf(dice->getDiceUnit(), "insanm"), 10020);
    EXPECT_EQ(seqOf(dice->getCountUnit(), "insnum_1"), 10020);
    // Digit n is shown by sequence 10000 + n, so two dice give 10002.
    EXPECT_EQ(itemOf(dice->getCountUnit(), "insnum_1", "setnum"), 10002);
    // Sound 58 belongs to the start of the addition; sound 27 has been asked for by the time the
    // display rests again.
    EXPECT_EQ(count(58), 1u);
    until([&] { return dice->getPhase() == 10; });
    EXPECT_EQ(count(27), 1u);
    EXPECT_EQ(mpData->getDiceToShow(), 0u);
    // A stock with dice rests on sequence 1, while an empty one rests on 10024.
    EXPECT_EQ(seqOf(dice->getDiceUnit(), "insanm"), 1);
}

TEST_F(Cockpit, DiceUseAndRollDisplay) {
    // Put in before the build, so the display starts with these two dice and has no addition left
    // to play.
    mpData->addDice();
    mpData->addDice();
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteDiceStock* dice = mCockpit.getDiceStock();
    // Code 3 shows the part without its opening, so a single frame is enough to reach phase 10.
    mCockpit.setRequest(cQelCockpitSatellite::PART_DICE, 3);
    frame();
    ASSERT_EQ(dice->getPhase(), 10u);
    EXPECT_EQ(dice->getDiceCount(), 2u);  // built from the stock, additions taken at once
    EXPECT_EQ(mpData->getDiceToShow(), 0u);

    struct Use {
        s32 sequence;
        u32 left;
    };
    // The picture of a use depends on what is left: 10022 while a die remains, 10023 when the last
    // one goes.
    for (const Use& u : {Use{10022, 1}, Use{10023, 0}}) {
        ASSERT_EQ(mpData->beginDiceUse(), 0);
        frame();
        EXPECT_EQ(dice->getPhase(), 30u);
        EXPECT_EQ(seqOf(dice->getDiceUnit(), "insanm"), u.sequence);
        EXPECT_EQ(dice->getDiceCount(), u.left);
        until([&] { return dice->getPhase() == 10; });
        // The seat flag has to be clear once the animation is over. Only then does the test end
        // this use, before the next round begins another.
        EXPECT_EQ(mpData->getSeatFlagByte(), 0u);
        mpData->finishDiceUse();
    }
    EXPECT_EQ(seqOf(dice->getDiceUnit(), "insanm"), 10024);

    // Roll display: a changed face changes the picture only.
    mpData->setDiceRemaining(3);
    mpData->setDiceMoveFlag(1);
    frame();
    EXPECT_EQ(dice->getPhase(), 20u);
    EXPECT_EQ(itemOf(dice->getFaceUnit(), "insmlt", "setmlt"), 10023);
    until([&] { return dice->getPhase() == 21; });
    // The number changes after the display has come to rest in phase 21. The picture must follow
    // without going back through phase 20.
    mpData->setDiceRemaining(5);
    frame();
    EXPECT_EQ(dice->getPhase(), 21u);
    EXPECT_EQ(itemOf(dice->getFaceUnit(), "insmlt", "setmlt"), 10025);
    // Clearing the move flag ends the roll display in one frame, and the face unit stops playing.
    mpData->setDiceMoveFlag(0);
    frame();
    EXPECT_EQ(dice->getPhase(), 10u);
    EXPECT_FALSE(dice->getFaceUnit()->isPlaying());

    // A use request with no die shown waits.
    mpData->addDice();
    ASSERT_EQ(mpData->beginDiceUse(), 0);
    // The use has already begun when the parts are reset, so the request is there before the
    // display has shown the die. After one frame the count must still be 1, not 0.
    mCockpit.resetParts();
    mCockpit.setRequest(cQelCockpitSatellite::PART_DICE, 3);
    frame();
    EXPECT_EQ(dice->getDiceCount(), 1u);
}

// ---- Ball counter ----

TEST_F(Cockpit, BallCounterStripShowsTheLatestTenAndTakesBallsOneByOne) {
    // Eleven balls of kinds 0 to 7, 0, 1 and 2, one more than the strip has room for. The number
    // still says 11 while the oldest ball has no icon.
    setHistory(11, 0);
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteGameBalls* balls = mCockpit.getGameBalls();
    mCockpit.requestBallCounterOpen(false);
    until([&] { return balls->getPhase() == 10; });
    EXPECT_EQ(balls->getCounter()->getValue(), 11u);
    ASSERT_EQ(balls->getIconCount(), 10u);
    // Entries 1 to 10: kinds 1 ... 7, 0, 1, 2.
    EXPECT_EQ(itemOf(balls->getIcon(0), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(1));
    EXPECT_EQ(itemOf(balls->getIcon(9), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(2));
    // Icons stand 24 apart. The first of ten sits at -9 * 24 = -216 and the tenth at 0.
    EXPECT_FLOAT_EQ(balls->getIconOffset(0), -216.0f);
    EXPECT_FLOAT_EQ(balls->getIconOffset(9), 0.0f);
    // The drawing priority is 6100 plus the position in the strip, so icons have to be renumbered
    // whenever the strip moves on.
    EXPECT_EQ(balls->getIcon(3)->getPriority(), 6103u);

    // The twelfth ball has kind 3. It pushes out the ball of kind 1, so the strip now runs from
    // kind 2 to kind 3, with places and priorities as before.
    setHistory(12, 0);
    until([&] { return balls->getBallCount() == 12; });
    EXPECT_EQ(balls->getCounter()->getValue(), 12u);
    ASSERT_EQ(balls->getIconCount(), 10u);
    EXPECT_EQ(itemOf(balls->getIcon(0), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(2));
    EXPECT_EQ(itemOf(balls->getIcon(9), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(3));
    EXPECT_FLOAT_EQ(balls->getIconOffset(0), -216.0f);
    EXPECT_FLOAT_EQ(balls->getIconOffset(9), 0.0f);
    EXPECT_EQ(balls->getIcon(9)->getPriority(), 6109u);

    // A new playfield game clears the strip at once.
    setHistory(0);
    frame();
    EXPECT_EQ(balls->getIconCount(), 0u);
    EXPECT_EQ(balls->getBallCount(), 0u);
    EXPECT_EQ(balls->getCounter()->getValue(), 0u);

    // Three balls at once: three one-ball cycles, each icon sliding to its slot.
    setHistory(3, 4);
    frame();
    EXPECT_EQ(balls->getPhase(), 11u);
    until([&] { return balls->getBallCount() == 1; });
    EXPECT_EQ(balls->getIconCount(), 1u);
    EXPECT_FLOAT_EQ(balls->getIconOffset(0), -216.0f);
    until([&] { return balls->getBallCount() == 3 && balls->getPhase() == 10; });
    EXPECT_EQ(balls->getIconCount(), 3u);
    // The third icon stands two places after the first: -216 + 2 * 24 = -168.
    EXPECT_FLOAT_EQ(balls->getIconOffset(2), -168.0f);
    EXPECT_EQ(itemOf(balls->getIcon(0), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(4));
    EXPECT_EQ(itemOf(balls->getIcon(2), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(6));

    // A new game whose empty list the seat missed (3 balls, then 1 of the
    // next game): the strip starts again and shows that one ball.
    setHistory(1, 5);
    until([&] { return balls->getPhase() == 10 && balls->getBallCount() == 1; });
    // Thirty idle frames after the ball has settled would reveal a ball that is taken twice or a
    // second restart.
    frame(30);
    EXPECT_EQ(balls->getBallCount(), 1u);
    EXPECT_EQ(balls->getCounter()->getValue(), 1u);
    ASSERT_EQ(balls->getIconCount(), 1u);
    EXPECT_EQ(itemOf(balls->getIcon(0), "insmlt", "setmlt"),
              cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(5));
}

TEST_F(Cockpit, BallKindPictures) {
    // The table does not simply follow the kind: 4 gives 10025, 6 gives 10024, and kinds 5 and 7
    // share 10026. A kind outside 0 to 7 gives -1.
    const s32 expected[] = {10020, 10021, 10022, 10023, 10025, 10026, 10024, 10026};
    for (s32 k = 0; k < 8; ++k)
        EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(k), expected[k]) << k;
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(8), -1);
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteGameBalls::kindPicture(-1), -1);
}

// ---- Jackpot gauge and stock ----

TEST_F(Cockpit, GaugeFillWithinTheRankBand) {
    struct Case {
        s32 rank;
        u32 value;
        f32 fill;
    };
    // The fill runs from 50 at the bottom of a rank to 100 at its top. Rank 0 covers 350 to 1000,
    // so 675 is half way: 50 + 50 * 325 / 650 = 75. Values above the band stay at 100, as 90000 in
    // rank 4 does.
    const Case cases[] = {{0, 350, 50.0f},   {0, 1000, 100.0f}, {0, 675, 75.0f},    {1, 1500, 75.0f},
                          {3, 4000, 100.0f}, {4, 17000, 75.0f}, {4, 90000, 100.0f}, {7, 30000, 100.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteJpGauge::fillOf(c.rank, c.value), c.fill);
}

TEST_F(Cockpit, GaugeRankRiseWaitsElevenFramesAndFallSwitchesAtOnce) {
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = openGauge();  // rank 0
    EXPECT_EQ(seqOf(gauge->getGaugeUnit(), "base"), 10020);

    // A level counts for four on the display, so 250 levels add 1000. This takes the value past
    // 1000, where rank 1 begins.
    mpData->addGaugeLevel(250);  // 350 + 1000: rank 1
    frame();
    EXPECT_EQ(gauge->getPhase(), 20u);
    EXPECT_TRUE(gauge->isRankUp());
    EXPECT_NE(gauge->getRankUpUnit(), nullptr);
    EXPECT_EQ(count(55), 1u);
    EXPECT_EQ(count(62), 1u);
    EXPECT_EQ(count(54), 1u);
    EXPECT_EQ(count(61), 0u);  // a quiet fill while ranking up
    EXPECT_EQ(gauge->getCounter()->getValue(), 1350u);
    // style 4 and part insmlt_4 from 1000 on
    EXPECT_EQ(gauge->getCounter()->getPart(), gauge->getCounter()->findAnimationPart("insmlt_4"));
    // The number has already jumped to 1350, but the name still shows rank 0 after these ten
    // frames and changes in the one that follows.
    frame(10);
    EXPECT_EQ(seqOf(gauge->getGaugeUnit(), "name"), 10020);
    frame();
    EXPECT_FALSE(gauge->isRankUp());
    EXPECT_EQ(seqOf(gauge->getGaugeUnit(), "name"), 10021);
    until([&] { return gauge->getPhase() == 10; });

    // A fall: the pictures at once.
    ASSERT_EQ(mpData->testClearGauge(), 0u);  // not in test mode: refused
    // The gauge can be cleared only while this flag is set. It is taken back before the frame, so
    // the cockpit sees the fall without the test mode.
    mpData->setLinkFlag(4, true);
    ASSERT_GT(mpData->testClearGauge(), 0u);
    mpData->setLinkFlag(4, false);
    frame();
    EXPECT_FALSE(gauge->isRankUp());
    EXPECT_EQ(seqOf(gauge->getGaugeUnit(), "name"), 10020);
    // The cleared gauge is back at 350, the bottom of rank 0, and so at a fill of 50.
    EXPECT_FLOAT_EQ(gauge->getFill(), 50.0f);
}

// A gauge layout without the "plus" and "star" instances (a plain panel)
// still comes back to shown after a change: its station's next change of
// game waits for the cockpit.
class PlainGaugeCockpit : public Cockpit {
protected:
    // Replaces the base fixture's set-up but opens the same sLayouts, so the inherited tear-down
    // closes it.
    static void SetUpTestSuite() {
        LayoutDesc d = cockpitLayout();
        d.mParts.erase(std::remove_if(d.mParts.begin(), d.mParts.end(),
                                      [](const std::string& p) { return p == "plus" || p == "star"; }),
                       d.mParts.end());
        sLayouts.open(d, {std::begin(kPaths), std::end(kPaths)});
    }
};

TEST_F(PlainGaugeCockpit, AGaugeChangeEndsWithoutThePartsItWouldWaitFor) {
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = openGauge();
    ASSERT_EQ(gauge->getPhase(), 10u);
    // Makes sure the layout really lacks the part; otherwise the test would pass without trying
    // the case it is meant for.
    ASSERT_EQ(gauge->getGaugeUnit()->findAnimationPart("plus"), nullptr);

    // Ten levels add 40 and give 390, still well inside rank 0, so no rank change takes part in
    // this.
    mpData->addGaugeLevel(10);  // the value rises within the rank
    frame();
    EXPECT_EQ(gauge->getPhase(), 20u);
    // A gauge that waited for the missing marks would use up the frame limit here and fail on the
    // next line.
    until([&] { return gauge->getPhase() == 10; });
    EXPECT_EQ(gauge->getPhase(), 10u);
    EXPECT_TRUE(mCockpit.isRequestIdle());
}

// The gauge and the board on the layouts the content build makes: every
// instance and variable the gauge looks up is there, a rise plays the
// "plus" and "star" marks, and a close ends through the layouts' own flows
// (the gauge's "flow" 1, the board's 3) with the units gone.
class BuiltGaugeCockpit : public Cockpit {
protected:
    static void SetUpTestSuite() {
        // The GUI and resource managers have to exist before any archive is loaded. The tear-down
        // goes the other way: archives first, then the managers.
        sGui = new sGUI(sGUI::Values{256, 16384, 16384, 1});
        sResources = new sResource();
        sResources->setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        // The archives are requested with REQ_LOAD_NOW, so the result of each load is known here,
        // and a failed one is kept as null for SetUp to report.
        for (const char* name : {"arch\\st\\cmn_cockpit", "arch\\st\\cmn_attendant", "arch\\st\\dice_cmn"})
            sArchives.push_back(sResources->getResource(&rArchive::DTI, name, sResource::REQ_LOAD_NOW));
    }
    static void TearDownTestSuite() {
        for (cResource* archive : sArchives)
            if (archive) sResources->releaseResource(archive);
        sArchives.clear();
        delete sResources;
        delete sGui;
    }
    void SetUp() override {
        // A missing archive ends the set-up with a fatal failure, so the test body does not run on
        // null layouts.
        for (cResource* archive : sArchives) ASSERT_NE(archive, nullptr);
        Cockpit::SetUp();
    }
    static inline sGUI* sGui = nullptr;
    static inline sResource* sResources = nullptr;
    static inline std::vector<cResource*> sArchives;
};

TEST_F(BuiltGaugeCockpit, TheGaugeShowsARiseAndClosesThroughItsLayout) {
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = openGauge();
    ASSERT_EQ(gauge->getPhase(), 10u);
    uQelGUIMultiDisp* unit = gauge->getGaugeUnit();
    ASSERT_NE(unit, nullptr);
    // Missing names would not stop the gauge, as the plain fixture shows, so their presence is
    // checked here one by one.
    for (const char* part : {"base", "name", "bar", "plus", "star"})
        EXPECT_NE(unit->findAnimationPart(part), nullptr) << part;
    // The cast checks the kind of the variable as well as its name, since the gauge writes a float
    // into it.
    auto* fill = dynamic_cast<cGUIVarFloat*>(unit->findVariableByName("gauge"));
    ASSERT_NE(fill, nullptr);
    EXPECT_NE(dynamic_cast<cGUIVarInt*>(unit->findVariableByName("flow")), nullptr);
    EXPECT_FLOAT_EQ(fill->mValue, 50.0f);
    EXPECT_EQ(seqOf(unit, "base"), 10020);
    EXPECT_EQ(seqOf(unit, "bar"), 10020);

    // A rise within the rank: the marks play and settle on their shown
    // sequence, and the gauge is shown again.
    mpData->addGaugeLevel(80);  // 350 + 320
    frame();
    EXPECT_EQ(gauge->getPhase(), 20u);
    EXPECT_EQ(seqOf(unit, "plus"), uExtGUI::kSeqReplay);
    // The short limit of 20 frames is part of the check: the marks must settle soon, not just at
    // some time within the usual 400 frames.
    until([&] { return gauge->getPhase() == 10; }, 20);
    EXPECT_EQ(gauge->getPhase(), 10u);
    EXPECT_EQ(seqOf(unit, "plus"), 1);
    EXPECT_EQ(seqOf(unit, "star"), 1);
    EXPECT_NEAR(fill->mValue, gauge->getFill(), 1e-4);
    EXPECT_GT(fill->mValue, 70.0f);

    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 2);
    frame();
    EXPECT_GE(gauge->getPhase(), 60u);
    // Nothing in the test stops the unit, so phase 0 is reached only if the layout's own closing
    // flow comes to an end.
    until([&] { return gauge->getPhase() == 0; }, 60);
    EXPECT_EQ(gauge->getPhase(), 0u) << "the gauge's flow did not end";
    EXPECT_EQ(gauge->getGaugeUnit(), nullptr);
    EXPECT_EQ(gauge->getCounter(), nullptr);

    // Closed again as soon as it is shown, while it still slides in.
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 1);
    until([&] { return gauge->getPhase() == 10; });
    // Phase 10 is reached before the layout has finished coming in, so this close meets a unit
    // that is still playing its opening.
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 2);
    until([&] { return gauge->getPhase() == 0; }, 60);
    EXPECT_EQ(gauge->getPhase(), 0u) << "a close while the gauge came in was missed";
}

// The counters find the digit parts and items of the built layouts: the
// credit's digits show its value with the leading ones blank, and the
// gauge's medal count shows as many digits as its style names.
TEST_F(BuiltGaugeCockpit, TheCountersShowTheirDigitsOnTheBuiltLayouts) {
    mpData->addCredit(1234);
    mpData->addGaugeLevel(0);
    mCockpit.build();
    mCockpit.setupForMainGame();
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = mCockpit.getJpGauge();
    until([&] { return gauge->getPhase() == 10; });
    ASSERT_EQ(gauge->getPhase(), 10u);
    frame(5);
    // Reads the digit in place k, as 10000 plus the digit. A part without the item, or an item
    // that shows nothing, gives -1.
    const auto digitOf = [](uExtGUI* unit, u32 k) -> s32 {
        cGUIInstAnimation* part = unit->findAnimationPart(("insnum_" + std::to_string(k)).c_str());
        cGUIObjChildAnimationRoot* item = uExtGUI::findItem(part, "setnum");
        if (!item || !item->mpChildRoot) return -1;
        return static_cast<s32>(item->getChildSequenceId());
    };
    uExtGUISimpleCounter* credit = mCockpit.getCreditCounter();
    ASSERT_NE(credit, nullptr);
    EXPECT_EQ(credit->getShownValue(), 1234u);
    // Place 1 is the units digit, so 1234 reads 4, 3, 2, 1. The two places left over show the
    // blank picture 10010.
    const s32 shown[6] = {10004, 10003, 10002, 10001, 10010, 10010};
    for (u32 k = 1; k <= 6; ++k) EXPECT_EQ(digitOf(credit, k), shown[k - 1]) << "credit digit " << k;

    uExtGUICounter* medals = gauge->getCounter();
    ASSERT_NE(medals, nullptr);
    ASSERT_EQ(medals->getValue(), 350u);
    auto* figure = dynamic_cast<cGUIVarInt*>(medals->findVariableByClass(&cExtGUIVarFigure::DTI));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->mValue, 3);
    // 350 from the units up: 0, 5, 3. The value has three digits, so the style is 3, and places 4
    // to 6 must be hidden, not blank.
    const s32 medalDigits[3] = {10000, 10005, 10003};
    for (u32 k = 1; k <= 6; ++k) {
        cGUIInstAnimation* part = medals->findAnimationPart(("insnum_" + std::to_string(k)).c_str());
        ASSERT_NE(part, nullptr) << k;
        EXPECT_EQ((part->mFlags & cGUIInstance::FLAG_VISIBLE) != 0, k <= 3) << "medal digit " << k;
        if (k <= 3) {
            EXPECT_EQ(digitOf(medals, k), medalDigits[k - 1]) << "medal digit " << k;
        }
    }
    // Each digit style shows its units digit's count of digits from the
    // units up (the tens a variation); 0 and styles past the parts show all.
    const struct {
        // Style 12 ends in 2 and shows two digits. Style 99 ends in 9, more than the six places
        // there are, so all six are shown.
        s32 style;
        u32 shown;
    } kStyles[] = {{1, 1}, {5, 5}, {12, 2}, {6, 6}, {0, 6}, {99, 6}, {4, 4}};
    for (const auto& c : kStyles) {
        medals->setDigitStyle(c.style);
        // The style reaches the parts through the layout's variable, so a few frames run before
        // their visibility is read.
        frame(3);
        EXPECT_EQ(figure->mValue, c.style);
        for (u32 k = 1; k <= 6; ++k) {
            cGUIInstAnimation* part = medals->findAnimationPart(("insnum_" + std::to_string(k)).c_str());
            EXPECT_EQ((part->mFlags & cGUIInstance::FLAG_VISIBLE) != 0, k <= c.shown)
                << "style " << c.style << ", digit " << k;
        }
    }
}

// The notices and the navigation that the sized displays put up carry the
// "size" variable they are placed by: the large ones stand in the middle
// of the screen, the others at their size's place.
TEST_F(BuiltGaugeCockpit, TheSizedScreensArePlacedByTheirSize) {
    for (const char* path : {"st\\cmn\\gui\\navi", "st\\cmn\\gui\\startend_start", "st\\cmn\\gui\\startend_end",
                             "st\\cmn\\gui\\startend_goal", "st\\cmn\\gui\\get_boss", "st\\cmn\\gui\\get_jp"})
        for (s32 size = 0; size <= 3; ++size) {
            SCOPED_TRACE(std::string(path) + " size " + std::to_string(size));
            uQelGUIInstantDispSize display;
            // The size is set before the layout, and the position is compared right after
            // setResource, without a frame in between.
            display.setSize(size);
            rGUI* layout = uExtGUI::loadGuiResource(path);
            display.setResource(layout);
            // Gives up the reference the loader returned. The display goes on with the layout
            // until it is set to null at the end of the round.
            layout->release();
            const QelGUISizePlace place = qelGUISizePlace(size, true);
            EXPECT_FLOAT_EQ(display.mPos.x, place.mX);
            EXPECT_FLOAT_EQ(display.mPos.y, place.mY);
            display.setResource(nullptr);
        }
}

TEST_F(BuiltGaugeCockpit, TheBoardClosesThroughItsLayout) {
    // The entry exists before the build, so the open request ends in phase 100 with the board
    // instead of phase 10 with the gauge.
    mpData->registerRight(3, 12345, 0);
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = mCockpit.getJpGauge();
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 1);
    until([&] { return gauge->getPhase() == 100; });
    ASSERT_EQ(gauge->getPhase(), 100u);
    ASSERT_NE(gauge->getBoard(), nullptr);
    EXPECT_EQ(seqOf(gauge->getBoard(), "insanm_base"), 10023);
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 2);
    until([&] { return gauge->getPhase() == 0; }, 60);
    EXPECT_EQ(gauge->getPhase(), 0u) << "the board's flow did not end";
    EXPECT_EQ(gauge->getBoard(), nullptr);
}

TEST_F(Cockpit, ReservedEntryTurnsTheGaugeIntoTheBoard) {
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = mCockpit.getJpGauge();
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 3);
    until([&] { return gauge->getPhase() == 10; });
    // This time the entry arrives while the gauge is shown, so the gauge has to close through
    // phase 90 before the board can take its place.
    mpData->registerRight(3, 12345, 0);
    frame();
    EXPECT_EQ(gauge->getPhase(), 90u);
    until([&] { return gauge->getPhase() == 100; });
    EXPECT_EQ(gauge->getGaugeUnit(), nullptr);
    EXPECT_EQ(gauge->getCounter(), nullptr);
    ASSERT_NE(gauge->getBoard(), nullptr);
    // The board's layout is chosen by the number of digits: 12345 has five and takes jplvboard_5.
    // Its places count from the units, so insnum_1 shows 5 and insnum_5 shows 1.
    EXPECT_STREQ(gauge->getBoard()->getResource()->getPath(), "st\\cmn\\gui\\jplvboard_5");
    // The base picture follows the kind of the entry, here 10020 + 3.
    EXPECT_EQ(seqOf(gauge->getBoard(), "insanm_base"), 10023);
    EXPECT_EQ(itemOf(gauge->getBoard(), "insnum_1", "setnum"), 10005);
    EXPECT_EQ(itemOf(gauge->getBoard(), "insnum_5", "setnum"), 10001);
    frame(5);
    EXPECT_EQ(gauge->getPhase(), 100u);  // stays until a close request
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 2);
    frame();
    EXPECT_EQ(gauge->getPhase(), 81u);
    // The test layout never ends its play by itself, so the test stops it, and phase 81 can then
    // finish and drop the board.
    gauge->getBoard()->setPlay(0);  // the layout's flow ends
    until([&] { return gauge->getPhase() == 0; });
    EXPECT_EQ(gauge->getBoard(), nullptr);
}

// A jackpot board on a layout without its "flow" variable (a plain panel)
// has no close to play: a close request takes it down at once rather than
// waiting for a play that never ends, and the station's change of game
// into the premium game after a won jackpot, which waits for the cockpit,
// goes on.
class PlainBoardCockpit : public Cockpit {
protected:
    static void SetUpTestSuite() {
        LayoutDesc d = cockpitLayout();
        // Only "flow" goes; the other variables stay, so the gauge itself still opens and closes
        // as usual.
        d.mVars.erase(std::remove_if(d.mVars.begin(), d.mVars.end(),
                                     [](const Var& v) { return std::string(v.mpName) == "flow"; }),
                      d.mVars.end());
        sLayouts.open(d, {std::begin(kPaths), std::end(kPaths)});
    }
};

TEST_F(PlainBoardCockpit, ACloseRequestTakesTheBoardDownAtOnce) {
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteJpGauge* gauge = mCockpit.getJpGauge();
    mCockpit.setRequest(cQelCockpitSatellite::PART_JP_GAUGE, 3);
    until([&] { return gauge->getPhase() == 10; });
    mpData->registerRight(3, 12345, 0);
    until([&] { return gauge->getPhase() == 100; });
    ASSERT_NE(gauge->getBoard(), nullptr);
    // The board counts as playing although it has no closing flow, which is exactly the state in
    // which waiting for the end of the play would not finish.
    ASSERT_TRUE(gauge->getBoard()->isPlaying());
    // The preset asks the gauge part to close with code 2, the same request the game sends at this
    // point.
    mCockpit.setupForJpChallenge();
    until([&] { return gauge->getPhase() == 0; });
    EXPECT_EQ(gauge->getPhase(), 0u);
    EXPECT_EQ(gauge->getBoard(), nullptr);
    // The gauge is at rest by now, so its second close request must be dropped. If it stayed
    // pending, the cockpit would never report itself idle.
    mCockpit.setupForJpChallenge();  // the premium game's preset after the jackpot
    until([&] { return mCockpit.isRequestIdle(); });
    EXPECT_TRUE(mCockpit.isRequestIdle());
}

TEST_F(Cockpit, JackpotStockAddsAndUsesEntries) {
    mpData->registerRight(1, 500, 0);
    // Without its notice the first entry belongs to the stock from the start and is not played as
    // an addition.
    mpData->clearReservedAddedNotice();
    mCockpit.build();
    mCockpit.setupForMainGame();
    frame();
    cQelCockpitSatellite::cQelCockpitSatelliteJpStock* stock = mCockpit.getJpStock();
    ASSERT_EQ(stock->getPhase(), 10u);
    EXPECT_EQ(stock->getCount(), 1u);
    // The pictures follow the stock: 10021 rests with one entry, 10022 adds the second, 10023
    // rests with two and 10024 uses one of two.
    EXPECT_EQ(seqOf(stock->getStockUnit(), "insanm"), 10021);

    mpData->registerRight(2, 800, 0);
    frame();
    EXPECT_EQ(stock->getPhase(), 22u);
    EXPECT_EQ(seqOf(stock->getStockUnit(), "insanm"), 10022);
    EXPECT_EQ(count(57), 1u);
    until([&] { return stock->getPhase() == 10; });
    EXPECT_EQ(seqOf(stock->getStockUnit(), "insanm"), 10023);
    EXPECT_EQ(stock->getCount(), 2u);
    EXPECT_EQ(stock->getEntryValue(1), 800u);

    // Accepting takes the entry at the front. The second one moves up, so kind 2 with its value of
    // 800 must now be found in place 0, and place 1 reads -1.
    mpData->acceptReservedEntry();
    frame(2);
    EXPECT_EQ(stock->getPhase(), 32u);
    EXPECT_EQ(seqOf(stock->getStockUnit(), "insanm"), 10024);
    until([&] { return stock->getPhase() == 10; });
    EXPECT_EQ(seqOf(stock->getStockUnit(), "insanm"), 10021);
    EXPECT_EQ(stock->getCount(), 1u);
    EXPECT_EQ(stock->getEntryKind(0), 2);
    EXPECT_EQ(stock->getEntryKind(1), -1);
    // The notice must be taken by the time the display rests, or the same use would be played
    // again.
    EXPECT_FALSE(mpData->isReservedUsed());
    EXPECT_EQ(mpData->getReservedValue(0), 800u);
}

// ---- Map and help ----

TEST_F(Cockpit, MapDigitsAndExtraSquares) {
    struct Case {
        u32 lastMile;
        bool red;
        u32 extra;
    };
    // The digits are red from 10 squares down. Extra squares count from the 63rd on, so 63 gives 1
    // and 70 gives 70 - 62 = 8.
    const Case cases[] = {{11, false, 0}, {10, true, 0}, {9, true, 0}, {62, false, 0}, {63, false, 1}, {70, false, 8}};
    for (const Case& c : cases) {
        mpData->setMapValue(c.lastMile);
        mCockpit.build();
        cQelCockpitSatellite::cQelCockpitSatelliteMap* map = mCockpit.getMap();
        mCockpit.setRequest(cQelCockpitSatellite::PART_MAP, 1);
        until([&] { return map->getPhase() == 10; });
        SCOPED_TRACE(c.lastMile);
        EXPECT_EQ(map->isRed(), c.red);
        EXPECT_EQ(map->getExtendLastMile(), c.extra);
        EXPECT_EQ(map->getSquares()->getValue(), c.lastMile);
        // Each round needs a new build, because the value was set before it. The frame after the
        // release lets the old units go first.
        mCockpit.release();
        frame();
    }
    // The picture is 10021 plus the number of extra squares, up to 8. Nine keeps the picture of 8,
    // and 10 falls back to that of 0.
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(0), 10021);
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(1), 10022);
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(7), 10028);
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(8), 10029);
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(9), 10029);
    EXPECT_EQ(cQelCockpitSatellite::cQelCockpitSatelliteMap::extraCountPicture(10), 10021);
}

TEST_F(Cockpit, MapSwitchesDigitSetsOnceAcrossTenAndHides) {
    mpData->setMapValue(11);
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteMap* map = mCockpit.getMap();
    mCockpit.setRequest(cQelCockpitSatellite::PART_MAP, 1);
    until([&] { return map->getPhase() == 10; });
    EXPECT_FALSE(map->isRed());
    // 11 to 10 crosses the border where the digits turn red; the later change to 9 stays below it
    // and must leave them red.
    mpData->setMapValue(10);
    frame();
    EXPECT_TRUE(map->isRed());
    // The marker follows the squares (the test layout's float range is
    // raw bits: give it a real one).
    auto* move = static_cast<cGUIVarFloat*>(map->getMinimap()->findVariableByName("move"));
    ASSERT_NE(move, nullptr);
    move->mMinValue = 0.0f;
    move->mMaxValue = 1000.0f;
    mpData->setMapValue(9);
    frame();
    // Nine squares put the marker at 90, well inside the range set above, so the value is not cut
    // off at either end.
    EXPECT_FLOAT_EQ(move->mValue, 90.0f);
    EXPECT_TRUE(map->isRed());
    EXPECT_EQ(map->getSquares()->getValue(), 9u);
    EXPECT_TRUE(map->getMinimap()->isActiveAndDrawOn());
    // Hiding switches the units off but keeps them, which is why they can still be read here and
    // phase and value are not lost.
    mCockpit.setMapVisible(false);
    frame();
    EXPECT_FALSE(map->getMinimap()->isActiveAndDrawOn());
    EXPECT_FALSE(map->getSquares()->isActiveAndDrawOn());
}

TEST_F(Cockpit, ExtraBoardEntryAcceptedAndFailed) {
    // 70 squares mean 8 extra ones, so the map has an extra board that the entry can be played on.
    mpData->setMapValue(70);
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteMap* map = mCockpit.getMap();
    mCockpit.setRequest(cQelCockpitSatellite::PART_MAP, 1);
    until([&] { return map->getPhase() == 10; });
    // Open the entry: bonus active with a board bonus granted.
    mBlock[qelLink::blk::kFlags] |= 0x10;
    mBlock[qelLink::blk::kBonusCounter] = 0x03;
    mCockpit.startMapExtendEntry();
    frame();
    EXPECT_EQ(map->getPhase(), 30u);
    EXPECT_EQ(count(119), 1u);
    until([&] { return map->getPhase() == 10; });
    EXPECT_TRUE(map->isExtendEntryEnd());
    EXPECT_EQ(mpData->getCombinedFlag(), 1u);
    EXPECT_EQ(itemOf(map->getBoard(), "insmlt", "setmlt"), 10024);
    EXPECT_EQ(map->getExtendLastMile(), 8u);

    // The entry closes unsealed: 150 frames, then the fail animation.
    mBlock[qelLink::blk::kFlags] &= static_cast<u8>(~0x10);
    frame();
    EXPECT_EQ(map->getPhase(), 20u);
    EXPECT_EQ(count(118), 1u);
    // Together with the frame that noticed the closing this makes 150, and the fail sound 117 must
    // still be missing. It comes with the next frame.
    frame(149);
    EXPECT_EQ(count(117), 0u);
    frame();
    EXPECT_EQ(count(117), 1u);
    EXPECT_EQ(map->getPhase(), 21u);
    until([&] { return map->getPhase() == 10; });
    // The bonus bit stays clear during these frames, so a display that looked only at the bit
    // would start the failure again.
    frame(5);
    EXPECT_EQ(count(118), 1u);  // the closed entry is not failed again
}

TEST_F(Cockpit, HelpPagesFlipAtMostOnceInTenFrames) {
    // The loaded kind is one higher than the number of the minigame, so kind 5 opens the card
    // rule_mini4.
    mpData->setLoadedKind(0, 5);  // minigame 4 on the main screen
    mCockpit.build();
    cQelCockpitSatellite::cQelCockpitSatelliteHelp* help = mCockpit.getHelp();
    mCockpit.setRequest(cQelCockpitSatellite::PART_HELP, 1);
    frame(2);
    ASSERT_EQ(help->getPhase(), 10u);
    EXPECT_STREQ(help->getShownRule()->getPath(), "st\\cmn\\gui\\rule_mini4");
    EXPECT_EQ(seqOf(help->getUnit(), "insanm"), 10022);
    // The touch is held for the rest of the test, so the time between flips is set by the help
    // alone.
    mCockpit.mTouched = {cQelCockpitSatellite::ROW_HELP};
    // Page 99 stands for no page turned yet. Ten held frames change nothing, and the eleventh
    // turns to page 0; the same spacing then leads to page 1.
    frame(10);
    EXPECT_EQ(help->getPage(), 99u);
    frame();
    EXPECT_EQ(help->getPage(), 0u);  // first flip: page 0
    EXPECT_EQ(seqOf(help->getUnit(), "insanm"), 10020);
    frame(10);
    EXPECT_EQ(help->getPage(), 0u);
    frame();
    EXPECT_EQ(help->getPage(), 1u);
    EXPECT_EQ(seqOf(help->getUnit(), "insanm"), 10021);
    // Another game on the main screen rebuilds the page.
    mpData->setLoadedKind(0, 8);
    frame(2);
    EXPECT_TRUE(help->isExtra());
    EXPECT_STREQ(help->getShownRule()->getPath(), "st\\cmn\\gui\\rule_100");
    EXPECT_EQ(help->getPage(), 99u);
}

}  // namespace
