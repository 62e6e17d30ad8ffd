// The lucky challenge, jackpot challenge and premium game controls over
// frames, with six stations answering: the lucky challenge without lucky
// counts ends after its bet time, version 2 ends after three balls, the
// jackpot challenge settles only present stations that stayed in and skips
// its late steps once cleared, and the premium game runs its timer.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/sUnit.h"
#include "game/center/control/cQelCommonGameControlCenter.h"
#include "game/center/modes/cQelBossBattleCenter.h"
#include "game/center/modes/cQelJpChallengeControlCenter.h"
#include "game/center/modes/cQelLuckyChallengeControlCenter.h"
#include "game/center/modes/cQelPremiumGameControlCenter.h"
#include "game/center/screens/QelCenterTimers.h"
#include "game/center/screens/QelCenterUnits.h"
#include "game/center/screens/cQelViewControl.h"
#include "game/center/screens/uQelCenterNotice.h"
#include "game/center/stage/cQelSatelliteGameManager.h"
#include "game/center/tests/CenterGameHarness.h"
#include "game/center/tests/JpWheelFake.h"
#include "testing/WidgetLayout.h"

using namespace center_game_test;

namespace {

struct Settled {
    u32 station;
    s32 rank;
    bool full;
    u32 win;
};
std::vector<Settled> gSettled;
void logSettled(u32 s, s32 rank, bool full, u32 win) { gSettled.push_back({s, rank, full, win}); }

struct ControlFixture : ::testing::Test {
    // The bet and play timers are units of the center's timer layout.
    sUnit units{16, 32};
    sGUI gui{sGUI::Values{64, 4096, 4096, 1}};
    widget_test::Resources resources;
    Blocks b;
    Stations stations{b};
    ScriptedDevices devices;
    cQelSatelliteGameManager manager{&b.data};
    BareRoulette roulette{&b.data};

    void SetUp() override {
        widget_test::LayoutDesc timer;
        timer.mParts = {"insanm"};
        resources.put(qelCenterTimerSettings().mLayout[uQelCommonTimerBase::LAYOUT_GAME], timer);
        b.record().mSettingsCopy.mTodayBetTime = 3;
        b.common[1] = 0x3F;  // all six have entered
    }
    template <class Control, class Pred>
    bool run(Control& c, Pred pred, int limit = 20000) {
        for (int f = 0; f < limit; ++f) {
            if (pred()) return true;
            stations.step();
            c.update();
            manager.update();
            roulette.update();
            units.update();
            units.updatePassB();
            getUnitLinkList().refreshAll();
        }
        return pred();
    }
    void TearDown() override { units.deleteAllUnits(); }
    void setLuckyCount(u32 s, u16 v) {
        b.blocks[152 * s + 0x88] = static_cast<u8>(v);
        b.blocks[152 * s + 0x89] = static_cast<u8>(v >> 8);
    }
    void setReserved(u32 s, u32 kind, u32 amount) {
        const u32 v = kind << 20 | amount;
        for (u32 i = 0; i < 4; ++i) b.blocks[152 * s + 60 + i] = static_cast<u8>(v >> (8 * i));
    }
};

TEST_F(ControlFixture, LuckyChallengeWithoutLuckyCountsEndsAfterItsBetTime) {
    const u8 flags[6] = {1, 1, 1, 1, 1, 1};
    b.data.pushPendingEvent(1, flags);
    cQelLuckyChallengeControlCenter lucky(&roulette, &manager, nullptr);
    lucky.init();
    EXPECT_TRUE(lucky.isReady());
    EXPECT_EQ(lucky.mVersion, 1);
    lucky.setEndRequest(true);
    ASSERT_TRUE(run(lucky, [&] { return lucky.isEnded(); }));
    EXPECT_TRUE(lucky.isEnding());
    EXPECT_EQ(lucky.mBall, 0u);
    EXPECT_EQ(b.common[2], 0x48);
    EXPECT_EQ(devices.mLuckyStarts, 1);  // version 1 restarts the lucky device
    EXPECT_EQ(lucky.mPhase, cQelLuckyChallengeControlCenter::Phase::WaitingForGo);
}

TEST_F(ControlFixture, LuckyChallengeVersion2EndsAfterThreeBalls) {
    const u8 flags[6] = {1, 1, 1, 1, 1, 1};
    b.data.pushPendingEvent(2, flags);
    for (u32 p = 0; p < 18; ++p) b.data.setPrevPocketValue(p, 1);
    setLuckyCount(0, 2);
    devices.mPockets = {3, 19, 5, 7};
    cQelLuckyChallengeControlCenter lucky(&roulette, &manager, nullptr);
    lucky.init();
    lucky.setEndRequest(true);
    ASSERT_TRUE(run(lucky, [&] { return lucky.isEnded(); }));
    EXPECT_EQ(lucky.mBall, 3u);
    EXPECT_EQ(devices.mMove, 3u);
    EXPECT_EQ(b.common[2], 0x47);
}

TEST_F(ControlFixture, LuckyLedPatternsFollowTheHitsAndTheLastOne) {
    struct Case {
        u8 hit[3];
        s32 last;
        s32 led;
    } cases[] = {{{1, 0, 0}, 18, 35}, {{0, 1, 0}, 19, 36}, {{0, 0, 1}, 20, 39}, {{1, 1, 0}, 18, 37},
                 {{1, 1, 0}, 19, 38}, {{1, 0, 1}, 18, 40}, {{1, 0, 1}, 20, 41}, {{0, 1, 1}, 19, 42},
                 {{0, 1, 1}, 20, 43}, {{1, 1, 1}, 18, 44}, {{1, 1, 1}, 19, 45}, {{1, 1, 1}, 20, 46}};
    for (const Case& c : cases)
        EXPECT_EQ(cQelLuckyChallengeControlCenter::ledPatternOf(c.hit, c.last), c.led) << c.last;
}

TEST_F(ControlFixture, JackpotSettlesPresentStationsThatStayedAndSkipsLateStepsWhenCleared) {
    gSettled.clear();
    cQelJpChallengeControlCenter::setJackpotLogger(logSettled);
    for (u32 s = 0; s < 6; ++s) setReserved(s, 2, 1000 + s);
    b.common[1] = 0x3F & ~(1u << 4);  // ST5 has not entered
    cQelJpChallengeControlCenter jp(&roulette, &manager, nullptr);
    jp.init();
    jp_test::JpWheelFake wheel(jp.mpMode);  // every pocket lit in the first chance
    jp.mpMode->setDevices(&wheel);
    jp.setEndRequest(true);
    int frames = 0;
    ASSERT_TRUE(run(jp, [&] {
        if (++frames == 20) b.setLinkFlags(1, 0);  // ST2 is busy for a while
        if (frames == 21) b.setLinkFlags(1, 1);
        return jp.isEnded();
    }));
    cQelJpChallengeControlCenter::setJackpotLogger(nullptr);
    EXPECT_TRUE(jp.isDropped(1));
    std::vector<u32> settled;
    for (const Settled& s : gSettled) {
        settled.push_back(s.station);
        EXPECT_TRUE(s.full);
        EXPECT_EQ(s.win, 1000 + s.station);
        EXPECT_EQ(s.rank, 2);
    }
    EXPECT_EQ(settled, std::vector<u32>({0, 2, 3, 5}));
    EXPECT_EQ(b.common[2], 0x34);  // the cleared ending ran, 0x2C-0x2F were skipped
}

TEST_F(ControlFixture, JackpotNotClearedSettlesConsolationAmounts) {
    gSettled.clear();
    cQelJpChallengeControlCenter::setJackpotLogger(logSettled);
    setReserved(0, 1, 500);
    b.common[1] = 1;  // ST1 alone has entered
    cQelJpChallengeControlCenter jp(&roulette, &manager, nullptr);
    jp.init();
    jp_test::JpWheelFake wheel(jp.mpMode);
    wheel.mKeepLeft = 4;  // four pockets stay dark
    jp.mpMode->setDevices(&wheel);
    jp.setEndRequest(true);
    ASSERT_TRUE(run(jp, [&] { return jp.isEnded(); }));
    cQelJpChallengeControlCenter::setJackpotLogger(nullptr);
    ASSERT_EQ(gSettled.size(), 1u);
    EXPECT_FALSE(gSettled[0].full);
    EXPECT_EQ(gSettled[0].win, 50u);
    EXPECT_EQ(b.common[2], 0x31);
}

TEST_F(ControlFixture, BossBattleStartsOnItsViewAndEndsOnABossPocket) {
    cQelViewControl view;
    cQelCommonGameControlCenter boss(cQelCommonGameControlCenter::kBoss, &roulette, &manager, &view);
    boss.init();
    EXPECT_EQ(view.mRequestedView, 2u);
    EXPECT_EQ(b.common[28], 24);  // the boss parameter
    for (int f = 0; f < 10; ++f) boss.update();
    EXPECT_FALSE(boss.isReady());  // waits for its view
    view.mView = 2;
    boss.update();
    EXPECT_TRUE(boss.isReady());
    boss.setEndRequest(true);
    // Ball 1 arms the take-over; ball 2 makes a boss pocket; ball 3 hits it.
    devices.mPockets = {0, 1};
    ASSERT_TRUE(run(
        boss,
        [&] {
            return boss.mBall == 2 && boss.mPhase == cQelCommonGameControlCenter::Phase::Ball &&
                boss.mStep == cQelCommonGameControlCenter::Step::LaunchBall;
        },
        200000));
    EXPECT_EQ(b.data.getCenterCount0(), 1u);  // the payout's boss counts
    devices.mPockets = {boss.mHitPocket};
    const bool ended = run(
        boss, [&] { return boss.isEnded(); }, 200000);
    ASSERT_TRUE(ended) << static_cast<u32>(boss.mPhase) << " " << static_cast<u32>(boss.mStep) << " ball " << boss.mBall
                       << " kind " << boss.mLottery.mPocketKind << " counts " << int(b.ballCount(0));
    EXPECT_EQ(boss.mBall, 3u);
    EXPECT_EQ(static_cast<cQelBossBattleCenter*>(boss.getMode())->mResultsEnded, 1);
    for (u32 s = 0; s < 6; ++s) EXPECT_EQ(boss.mEntry[s], 1);  // every present station has entered
}

TEST_F(ControlFixture, PremiumGameCountsItsTwentySecondsIntoTheCommonBlock) {
    cQelPremiumGameControlCenter premium(&roulette, &manager, nullptr);
    premium.init();
    EXPECT_TRUE(premium.isReady());
    premium.setEndRequest(true);
    std::vector<u8> shown;
    ASSERT_TRUE(run(premium, [&] {
        if (shown.empty() || shown.back() != b.common[37]) shown.push_back(b.common[37]);
        return premium.isEnded();
    }));
    // Every second of the play timer, from 20 down to 0.
    std::vector<u8> seconds = {0};
    for (int n = 20; n >= 0; --n) seconds.push_back(static_cast<u8>(n));
    EXPECT_EQ(shown, seconds);
    EXPECT_EQ(b.common[2], 0x3B);
}

// A game held (the center's forced stop) holds its units where they are:
// the premium game's title, held while it is up, stays up and counts no
// further frames, and counts on once the game's group runs again.
TEST_F(ControlFixture, AHeldPremiumGameHoldsItsUnits) {
    widget_test::LayoutDesc title;
    title.mParts = {"insanm"};
    resources.put("ct\\jp\\pre\\ntc\\gui\\title", title);
    cQelPremiumGameControlCenter premium(&roulette, &manager, nullptr);
    premium.init();
    premium.setEndRequest(true);
    auto shownTitle = [&]() -> uQelCenterNoticeTitle* {
        for (u32 line = 0; line < units.getLineCount(); ++line)
            for (cUnit* u = units.getLine(line)->getTop(); u; u = u->getNext())
                if (auto* t = u->isActive() ? u->as<uQelCenterNoticeTitle>() : nullptr; t && t->bothOpen()) return t;
        return nullptr;
    };
    ASSERT_TRUE(run(
        premium, [&] { return shownTitle() && shownTitle()->mShownFrames >= 10; }, 2000));
    uQelCenterNoticeTitle* shown = shownTitle();
    UnitLink link(shown);
    const s32 frames = shown->mShownFrames;
    premium.suspend();
    run(
        premium, [] { return false; }, 300);
    ASSERT_EQ(link.get(), shown);
    EXPECT_EQ(shown->mShownFrames, frames);
    units.setGroupEnable(qelCenterUnits::kGroupPremium, true);
    units.setGroupEnable(18, true);
    run(
        premium, [] { return false; }, 5);
    ASSERT_EQ(link.get(), shown);
    EXPECT_EQ(shown->mShownFrames, frames + 5);
}

}  // namespace
