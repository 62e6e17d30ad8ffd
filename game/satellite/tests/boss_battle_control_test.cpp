// The boss battle control: its mode prepared over frames, the pocket handed
// to it, suspension and the end that leaves no pocket behind.

#include <gtest/gtest.h>

#include <vector>

#include "game/satellite/modes/cQelBossBattleControlSatellite2.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

namespace {

// Drives the boss battle control frame by frame with a mode that only records what it is told. The
// mode comes from the creator registered for MODE_BOSS_BATTLE, so the control builds it the usual
// way, and its counters separate frames spent preparing from frames of play. The creator is static
// state shared with other tests, which is why the old one is kept and put back at the end.
struct Boss : cQelGameBaseSatellite {
    explicit Boss(s32 station) : cQelGameBaseSatellite(station) {}
    // Fails on the first call and succeeds on the second, so the mode needs two control updates to
    // become ready.
    bool init() override { return ++mInits >= 2; }
    void update() override { ++mUpdates; }
    void suspend() override { mSuspended = true; }
    void setAttack(s32 pocket) override { mAttacks.push_back(pocket); }
    int mInits = 0;
    int mUpdates = 0;
    bool mSuspended = false;
    std::vector<s32> mAttacks;
};

TEST(BossBattleControl, PreparesItsModeAndHandsItThePockets) {
    using B = cQelGameBaseSatellite;
    B::Creator old =
        B::setCreator(B::MODE_BOSS_BATTLE, [](const B::cCreateArgs& a) -> B* { return new Boss(a.mStation); });
    cQelBossBattleControlSatellite2 control(1, nullptr);
    control.update();  // no mode: nothing
    control.createMode();
    auto* boss = static_cast<Boss*>(control.getMode());
    ASSERT_NE(boss, nullptr);
    control.update();
    EXPECT_FALSE(control.isModeReady());
    control.update();
    EXPECT_TRUE(control.isModeReady());
    // The frame whose init succeeds does not update the mode as well; its first update comes one
    // frame later.
    EXPECT_EQ(boss->mUpdates, 0);
    control.update();
    EXPECT_EQ(boss->mUpdates, 1);
    control.setPocket(3);
    EXPECT_EQ(boss->mAttacks, (std::vector<s32>{3}));
    EXPECT_EQ(control.getLastPocket(), 3);
    control.suspend();
    EXPECT_TRUE(boss->mSuspended);
    EXPECT_TRUE(control.isSuspendRequest());
    control.destroyMode();
    EXPECT_EQ(control.getMode(), nullptr);
    // -1 stands for no pocket; the 3 handed over above must not outlive its mode.
    EXPECT_EQ(control.getLastPocket(), -1);
    EXPECT_FALSE(control.isPrepared());
    B::setCreator(B::MODE_BOSS_BATTLE, old);
}

}  // namespace
