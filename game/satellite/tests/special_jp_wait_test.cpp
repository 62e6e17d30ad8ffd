// The station waiting through another's jackpot challenge, on small test
// layouts: the challengers' list, the 25-medal bet and its button, the
// closing of the betting, the outcome and the settled bet and message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/scene/sUnit.h"
#include "game/common/cExtGUIVariable.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/common/uExtGUIButton.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/modes/cQelJpWaitSatellite.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/tests/FlyingIconSupport.h"
#include "game/satellite/tests/SpecialModeSupport.h"

using namespace widget_test;

namespace {

// The waiting mode with its surroundings replaced: the test supplies the seat and the touch, and
// reads back the touch area and the started scenes. These overrides aren't in force while the base
// constructor runs, so the work that needs them has to wait for init().
class SpecialJpWaitMode : public cQelJpWaitSatellite {
public:
    explicit SpecialJpWaitMode(SpecialSeat& s, s32 station = 0) : cQelJpWaitSatellite(station), mSeat(s) {}
    // A level, not a single press: it counts as touched in every frame until the test clears it.
    bool touched = false;
    bool area = false;
    std::vector<std::string> scenes;

protected:
    cQelDataSatellite* seat() const override { return mSeat.data; }
    cQelPayoutPremium* createPayout() override {
        auto* p = new cQelPayoutPremium();
        p->setupFrom(mStation, mCommon.getBlock());
        return p;
    }
    bool isBetTouched() const override { return touched; }
    void setBetArea(bool on) override { area = on; }
    void playSatelliteSe(s32) override {}
    void playModeSe(s32) override {}
    void loadSounds() override {}
    void startScene(const char* path, eLink) override { scenes.push_back(path); }
    SpecialSeat& mSeat;
    rQelPayoutMinigameCommon mCommon;
};

class JpWait : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LayoutDesc s;
        s.mParts = {"insanm",  "insmlt",   "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5",
                    "fig_win", "fig_num1", "fig_num2", "fig_num3", "fig_num4", "fig_num5", "fig_num6"};
        s.mItems = {"setnum", "setmlt", "num"};
        s.mVars = {{"size", &cExtGUIVarMultiple::DTI, 9}, {"figure", &cExtGUIVarFigure::DTI}};
        for (u32 d = 10000; d <= 10010; ++d) s.mSequences.push_back(d);
        // The station list's insmlt part plays the sequence numbered like the count of stations
        // shown; the case with four stations reads back sequence 4.
        for (u32 n = 4; n <= 6; ++n) s.mSequences.push_back(n);
        SpecialLayouts::setUp({"st\\jp\\etc\\gui\\window_base", "st\\jp\\etc\\gui\\window_bln",
                               "st\\jp\\etc\\gui\\window_btn", "st\\jp\\etc\\gui\\telop_base",
                               "st\\jp\\etc\\gui\\telop", "st\\jp\\etc\\gui\\window_bet", "st\\cmn\\gui\\telop_full",
                               "st\\cmn\\gui\\result_bad", "st\\jp\\gui\\result_get", "st\\cmn\\gui\\get_mdl_nm",
                               "st\\cmn\\gui\\get_mdl_sp", "st\\cmn\\gui\\get_mdl_base1", "st\\cmn\\gui\\get_mdl_base2",
                               "st\\cmn\\gui\\get_mdl_base3", "st\\cmn\\gui\\get_dim", "st\\cmn\\gui\\get_dice",
                               "st\\cmn\\gui\\get_dice_x"},
                              s);
    }
    static void TearDownTestSuite() { SpecialLayouts::tearDown(); }
    void SetUp() override {
        messages.install();
        seat.setCredit(100);
        mode = new SpecialJpWaitMode(seat);
        ASSERT_TRUE(mode->init());
    }
    void TearDown() override {
        // The mode goes before the message recorder is uninstalled, the reverse of the order in
        // SetUp().
        destroyMode(mode);
        SpecialMessages::uninstall();
    }
    void frame(u32 n = 1) { runFrames(mode, units, n); }
    // Frames until idle (at most 2000).
    u32 untilIdle() {
        u32 n = 0;
        while (!mode->isIdle() && n < 2000) frame(), ++n;
        // The loop also ends at its limit, so this check is what turns a mode that never comes to
        // rest into a failure.
        EXPECT_TRUE(mode->isIdle());
        return n;
    }
    uExtGUIButton* button() const { return dynamic_cast<uExtGUIButton*>(mode->getButton()); }
    static s32 item(cUnit* u, const char* part, const char* name) {
        auto* g = dynamic_cast<uExtGUI*>(u);
        auto* it = g ? uExtGUI::findItem(g->findAnimationPart(part), name) : nullptr;
        return it ? static_cast<s32>(it->getChildSequenceId()) : -1;
    }
    static s32 seq(cUnit* u, const char* part) {
        auto* g = dynamic_cast<uExtGUI*>(u);
        cGUIInstAnimation* p = g ? g->findAnimationPart(part) : nullptr;
        return p ? static_cast<s32>(p->getSequence()) : -1;
    }
    // Takes the mode from idle to a placed bet with a touch of one frame; the seat needs 25
    // credits. A failed ASSERT in here leaves only this helper, and the calling test runs on.
    void bet() {
        mode->requestStep(106);
        frame(5);
        mode->touched = true;
        frame();
        mode->touched = false;
        ASSERT_TRUE(mode->isBetPlaced());
        frame(30);  // the press animation ends: the counter replaces the button
    }

    sUnit units{16, 64};
    SpecialSeat seat{0};
    SpecialMessages messages;
    SpecialJpWaitMode* mode = nullptr;
};

}  // namespace

// Bit n of the participants stands for station n + 1, shown as 10001 + n. 0x2B has bits 0, 1, 3
// and 5 set and so lists 10001, 10002, 10004 and 10006. With no bit set the list falls back to
// station one.
TEST_F(JpWait, TheStationListShowsTheOthersOrStationOne) {
    struct Case {
        s32 station;
        u8 bits;
        std::vector<s32> shown;
    };
    for (const Case& c :
         {Case{0, 0x01, {10001}}, Case{2, 0x2B, {10001, 10002, 10004, 10006}}, Case{0, 0x00, {10001}}}) {
        // The fixture has already made a mode for station 0, so it is destroyed first. That also
        // uninstalls the messages, which is why they are installed again below.
        TearDown();
        SpecialSeat s(static_cast<u32>(c.station));
        s.common[qelLink::com::kParticipants] = c.bits;
        messages.install();
        mode = new SpecialJpWaitMode(s, c.station);
        mode->init();
        mode->requestStep(106);
        frame();
        cUnit* telop = mode->getStationTelop();
        ASSERT_NE(nullptr, telop);
        EXPECT_EQ(static_cast<s32>(c.shown.size()), seq(telop, "insmlt")) << c.station;
        static const char* kParts[] = {"insnum_1", "insnum_2", "insnum_3", "insnum_4"};
        // kParts has four entries, so a case may list four stations at most.
        for (u32 i = 0; i < c.shown.size(); ++i) EXPECT_EQ(c.shown[i], item(telop, kParts[i], "setnum")) << i;
    }
}

TEST_F(JpWait, TheButtonFollowsTheFreeCreditAndABetCosts25) {
    seat.setCredit(24);
    mode->requestStep(106);
    frame(5);
    ASSERT_NE(nullptr, button());
    EXPECT_TRUE(mode->area);
    EXPECT_FALSE(button()->isEnabled());
    mode->touched = true;
    frame(3);
    EXPECT_FALSE(mode->isBetPlaced());
    // The touch from before is still held, so reaching 25 credits is enough to place the bet in
    // the next frame, without a new press. The whole credit goes: 25 - 25 = 0.
    seat.setCredit(25);
    frame();
    EXPECT_TRUE(mode->isBetPlaced());
    EXPECT_EQ(0u, seat.data->getCredit());
    EXPECT_FALSE(mode->area);
    mode->touched = false;
    frame(30);
    EXPECT_EQ(nullptr, mode->getButton());
    EXPECT_NE(nullptr, mode->getBetCounter());
    // Betting closes: the window stays (the counter shows the bet).
    mode->closeBetting();
    untilIdle();
    // The closed telop is for stations without a bet; here the bet was placed, so closing leaves
    // the counter in its place.
    EXPECT_EQ(nullptr, mode->getClosedTelop());
    EXPECT_NE(nullptr, mode->getBetCounter());
}

TEST_F(JpWait, NoBetShowsTheClosedTelopAndSettlesAZeroBet) {
    mode->requestStep(106);
    frame(5);
    mode->closeBetting();
    untilIdle();
    auto* telop = dynamic_cast<uExtGUIInstantDisp*>(mode->getClosedTelop());
    ASSERT_NE(nullptr, telop);
    EXPECT_NE(uExtGUIInstantDisp::PHASE_HIDDEN, telop->getPhase());
    frame();
    mode->requestStep(107);
    frame();
    // Without a bet there is no outcome to play, so steps 107 and 108 are each over after one
    // frame.
    EXPECT_TRUE(mode->isIdle());
    frame();
    mode->requestStep(108);
    frame();
    EXPECT_TRUE(mode->isIdle());
    EXPECT_TRUE(mode->isResultSent());
    EXPECT_EQ(std::vector<u32>{3}, messages.types);
    ASSERT_NE(nullptr, mode->getPayout());
    EXPECT_EQ(0u, mode->getPayout()->mBet);
    EXPECT_EQ(100u, seat.data->getCredit());
}

TEST_F(JpWait, ALostChallengeGivesADieAWonOneTheShare) {
    for (bool won : {false, true}) {
        SCOPED_TRACE(won);
        // Each pass needs a fresh mode, message list and credit, or the second would find the
        // first one's message and 25 credits fewer. The first pass rebuilds as well, which does no
        // harm.
        TearDown();
        SetUp();
        bet();
        mode->closeBetting();
        untilIdle();
        frame();
        // The win has to be known before step 107, which decides there whether the lost message is
        // made.
        if (won) mode->setJackpotWon();
        mode->requestStep(107);
        untilIdle();
        EXPECT_EQ(won, mode->getLostMessage() == nullptr);
        frame();
        mode->requestStep(108);
        frame();
        // Payout and message are settled in the first frame of step 108, while its display still
        // runs; untilIdle() comes only after these checks.
        EXPECT_TRUE(mode->isResultSent());
        EXPECT_EQ(std::vector<u32>{3}, messages.types);
        cQelPayoutPremium* p = mode->getPayout();
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(25u, p->mBet);
        EXPECT_EQ(won ? 1 : 0, p->mJackpotWon);
        EXPECT_EQ(won ? 0 : 1, p->mDice);
        EXPECT_EQ(won, mode->getWonDisplay() != nullptr);
        EXPECT_EQ(!won, mode->getDiceNotice() != nullptr);
        untilIdle();
        // Only the last scene counts, so scenes started earlier in the round don't matter. It is
        // read after the mode has come to rest.
        EXPECT_EQ(won ? "st\\jp\\sch\\cut003\\cut003" : "st\\jp\\bg\\grumm_colony\\grumm_colony", mode->scenes.back());
    }
}

// The die of a lost challenge flies to the stock: its icon waits unseen
// until the notice has shown the die, is placed at its start then (its
// place sound), and releases the die for the cockpit once it has landed.
TEST_F(JpWait, TheDieOfALostChallengeFliesOnceItsNoticeLaunchesIt) {
    // Stands before the bet so that an event coming too early is recorded too.
    flying_icon_test::Flights flights;
    bet();
    mode->closeBetting();
    untilIdle();
    frame();
    mode->requestStep(107);
    untilIdle();
    frame();
    mode->requestStep(108);
    frame();
    ASSERT_NE(nullptr, mode->getDiceNotice());
    EXPECT_TRUE(flights.mEvents.empty()) << "made, but not launched before the notice shows the die";
    u32 n = 0;
    while (flights.mEvents.size() < 2 && n++ < 2000) frame();
    // The order matters: the place sound first, the release second. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"se 0 124", "releaseGetDice 0"}), flights.mEvents);
}
