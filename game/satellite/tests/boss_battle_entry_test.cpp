// A station at the dice board's goal that the center takes into the boss
// battle: the station control changes into the battle while the center
// already starts the battle's round, and the battle's own screens come up
// on the station (the battle's mode with its real screen on small test
// layouts; the rest of the station has no resources and skips its
// screens).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/gui/rGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/scene/sUnit.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/cQelArchive.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/modes/cQelBossBattleControlSatellite2.h"
#include "game/satellite/modes/cQelBossBattleSatellite2.h"
#include "game/satellite/modes/cQelBossBattleSatelliteUI2.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/station/cQelMainGameControlSatellite.h"
#include "game/satellite/tests/SpecialModeSupport.h"
#include "game/satellite/tests/StationSeat.h"

namespace boss_battle_entry_test {

using namespace qelLink;

constexpr u32 kStation = 1;  // ST2, the right seat of the first PC

StationSeat* gSeat = nullptr;

class NoList : public cQelArchive {
public:
    void makeList() override {}
    u32 getCount() const override { return 0; }
};

class Station : public cQelGameControlSatellite {
public:
    explicit Station(s32 station) : cQelGameControlSatellite(station) {}
    cQelArchive* createArchive(const char*) override { return new NoList(); }
};

class Screen : public cQelBossBattleSatelliteUI2 {
public:
    Screen(s32 station, cQelPayoutBossBattle* payout) : cQelBossBattleSatelliteUI2(station, payout) {}

protected:
    cQelDataSatellite* seat() const override { return gSeat ? &gSeat->seat : nullptr; }
};

class Boss : public cQelBossBattleSatellite2 {
public:
    explicit Boss(s32 station) : cQelBossBattleSatellite2(station, nullptr) {}

protected:
    cQelDataSatellite* seat() const override { return gSeat ? &gSeat->seat : nullptr; }
    cQelBossBattleSatelliteUI2* createScreen() override {
        auto* screen = new Screen(mStation, getPayout());
        screen->loadLayouts();
        return screen;
    }
    cQelPayoutBossBattle* createPayout() override {
        auto* p = new cQelPayoutBossBattle();
        p->setupFrom(mStation, mTable.getBlock());
        return p;
    }
    rQelPayoutMinigameCommon mTable;
};

class BossBattleEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        widget_test::LayoutDesc s;
        s.mParts = {"insanm", "insmlt",         "base",           "bar",          "plus",
                    "gauge",  "insnum_white_1", "insnum_white_2", "insnum_red_1", "insnum_red_2"};
        s.mItems = {"setnum", "setmlt", "setnum_white", "setnum_red", "setbar"};
        SpecialLayouts::setUp(
            {"st\\boss\\gui\\gauge",        "st\\boss\\gui\\gauge_num",      "st\\boss\\gui\\gauge_sub",
             "st\\boss\\gui\\wall",         "st\\boss\\gui\\atkpoint",       "st\\boss\\gui\\cha_icon",
             "st\\boss\\gui\\result_base",  "st\\boss\\gui\\result_win",     "st\\boss\\gui\\result_point",
             "st\\boss\\gui\\result_total", "st\\boss\\gui\\titlecall_rule", "st\\boss\\gui\\wait_rule",
             "st\\boss\\gui\\titlecall",    "st\\boss\\gui\\titlemini",      "st\\boss\\gui\\navi",
             "st\\boss\\gui\\boss_result",  "st\\boss\\gui\\attack_pk",      "st\\boss\\gui\\attack_1",
             "st\\boss\\gui\\attack_4_1",   "st\\boss\\gui\\attack_4_2",     "st\\boss\\gui\\attack_4_3"},
            s);
    }
    static void TearDownTestSuite() { SpecialLayouts::tearDown(); }

    void SetUp() override {
        using B = cQelGameBaseSatellite;
        mCreator =
            B::setCreator(B::MODE_BOSS_BATTLE, [](const B::cCreateArgs& a) -> B* { return new Boss(a.mStation); });
        gSeat = &mSeat;
        mpControl = new Station(kStation);
        mpControl->setDataSources(&mSeat.seat, &mSeat.commonData);
        mpControl->init();
        mpControl->start();
    }
    void TearDown() override {
        mpControl->end();
        delete mpControl;
        gSeat = nullptr;
        cQelGameBaseSatellite::setCreator(cQelGameBaseSatellite::MODE_BOSS_BATTLE, mCreator);
    }
    // Frames as the game runs them: the station, then the unit passes.
    bool until(const std::function<bool()>& done, u32 max = 2000) {
        for (u32 i = 0; i < max && !done(); ++i) {
            mpControl->update();
            mUnits.update();
            mUnits.updatePassB();
        }
        return done();
    }
    void code(u8 c) { mSeat.common[com::kPhases + kStation] = c; }
    u8 phase() const { return mSeat.block[blk::kPhase]; }
    cQelBossBattleSatelliteUI2* screen() const {
        cQelGameBaseSatellite* mode = mpControl->getBossBattleControl()->getMode();
        auto* boss = dynamic_cast<cQelBossBattleSatellite2*>(mode);
        return boss ? boss->getScreen() : nullptr;
    }
    std::string shown(cQelBossBattleSatelliteUI2::eLink which) const {
        cQelBossBattleSatelliteUI2* s = screen();
        auto* gui = dynamic_cast<uGUI*>(s ? s->getDisplay(which) : nullptr);
        return gui && gui->getResource() ? gui->getResource()->getPath() : "";
    }

    sUnit mUnits{16, 64};
    StationSeat mSeat{kStation};
    Station* mpControl = nullptr;
    cQelGameBaseSatellite::Creator mCreator = nullptr;
};

// The center starts the battle's round (code 7) as soon as every station
// has answered the battle's start (phase 4), which this station does before
// it has built the battle's mode: the round waits for the mode and then
// opens with the battle's title and its screen.
TEST_F(BossBattleEntry, TheRoundThatStartsDuringTheChangeOpensWithTheBattlesTitle) {
    using U = cQelBossBattleSatelliteUI2;
    ASSERT_TRUE(until([&] { return mpControl->isFirstChangeDone(); }));
    mSeat.seat.addCredit(100);
    // The operator's goal move, then the center's announcement of the
    // battle with this station and its start.
    mSeat.seat.setBoardPosition(99);
    mSeat.seat.setSeatRequest();
    mSeat.seat.setSeatFlag();
    mSeat.seat.markSeatFlag();
    mSeat.common[com::kMode] = 1;
    mSeat.common[com::kParticipants] = 1u << kStation;
    code(1);
    ASSERT_TRUE(until([&] { return mpControl->getState() == 2 && mpControl->getSubState() == 18; }));
    // The center starts the battle's round as soon as the station has
    // answered its start.
    testing::internal::CaptureStdout();
    code(4);
    const bool answered = until([&] { return phase() == 4; });
    const s32 stateAtAnswer = mpControl->getState();
    code(7);
    // (The title comes up as the change's wipe uncovers the screen.)
    const bool titled = until([&] { return !shown(U::L_TITLE_CALL).empty() && mpControl->getState() == 3; });
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(answered);
    EXPECT_EQ(stateAtAnswer, 1) << "the station still changes into the battle";
    ASSERT_TRUE(titled) << mpControl->getState() << "." << mpControl->getSubState() << ", type "
                        << mpControl->getCurrentGameType() << ", phase " << int(phase());
    EXPECT_EQ(shown(U::L_TITLE_CALL), "st\\boss\\gui\\titlecall");
    EXPECT_EQ(mpControl->getCurrentGameType(), 4);
    EXPECT_TRUE(mpControl->isBossHere());
    EXPECT_EQ(phase(), 4) << "no bet time before the battle's intro";
    // The operator's log tells of the battle the station has changed into.
    EXPECT_NE(log.find("station ST2: game main\nstation ST2: boss battle\n"), std::string::npos) << log;

    // After the title the battle's screen with the boss's gauge, then the
    // round's bet time.
    ASSERT_TRUE(until([&] { return !shown(U::L_GAUGE).empty(); }));
    EXPECT_EQ(shown(U::L_GAUGE), "st\\boss\\gui\\gauge");
    EXPECT_EQ(shown(U::L_TITLE_MINI), "st\\boss\\gui\\titlemini");
    EXPECT_EQ(shown(U::L_NAVI), "st\\boss\\gui\\navi");
    ASSERT_TRUE(until([&] { return phase() == 7; }));
    EXPECT_FALSE(shown(U::L_GAUGE).empty()) << "the gauge stays through the round";
    // The bets closed and their result bring the characters' portraits.
    code(8);
    ASSERT_TRUE(until([&] { return phase() == 8; }));
    code(9);
    ASSERT_TRUE(until([&] { return phase() == 9; }));
    for (u32 type = 0; type < 4; ++type)
        EXPECT_EQ(shown(static_cast<U::eLink>(U::L_PORTRAIT + type)), "st\\boss\\gui\\cha_icon") << type;
    EXPECT_FALSE(shown(U::L_GAUGE).empty());
}

}  // namespace boss_battle_entry_test
