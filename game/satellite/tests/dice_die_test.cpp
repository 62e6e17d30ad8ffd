// The die: its motions by kind and value, its throw-to-counter sequence,
// the counter of a move carried into a new stage, and where the counter
// stands on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/satellite/dice/uQelDiceDice.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Runs the die frame by frame without models, sounds or effects and checks the order in which it
// asks for them. The test die writes these requests to a log, and the test decides when a motion
// is over, so each state can be held as long as needed. Starting a motion clears that mark, so one
// motion's end cannot also end the next. No counter unit is made; the number shown is read back
// from the seat's die face instead.
class TestDie : public uQelDiceDice {
public:
    std::vector<std::string> mLog;
    bool mMotionOver = false;

protected:
    void loadModel(s32 kind) override { mLog.push_back("model " + std::to_string(kind)); }
    void playMotion(u32 motion) override {
        mLog.push_back("motion " + std::to_string(motion));
        mMotionOver = false;
    }
    bool isMotionOver() override { return mMotionOver; }
    void playSound(u32 id) override { mLog.push_back("sound " + std::to_string(id)); }
    void stopSound(u32 id) override { mLog.push_back("stop " + std::to_string(id)); }
    cUnit* createEffect(const char* path, const VxVector4& p) override {
        mLog.push_back(std::string(path) + " " + std::to_string(static_cast<int>(p.y)));
        return nullptr;
    }
    uExtGUICounter* createCounter() override { return nullptr; }
};

class DiceDie : public ::testing::Test, public DiceSeatFixture {
protected:
    // The die is set up before it joins the units, so its first frame already has its kind, value
    // and count.
    TestDie* add(s32 kind, s32 value, s32 count, bool counterOnly) {
        auto* d = new TestDie();
        d->setup({1, 0, value, kind, vxVector(0, 30, 0), count, counterOnly, nullptr});
        mUnits.addUnit(12, d, QelDiceSeat::groupsOf(0));
        return d;
    }
    static bool has(const TestDie* d, const std::string& event) {
        return std::find(d->mLog.begin(), d->mLog.end(), event) != d->mLog.end();
    }
};

}  // namespace

TEST_F(DiceDie, ResultMotionsByKindAndValue) {
    struct Case {
        s32 kind, value;
        u32 motion;
    };
    // Kinds 0 and 2 play value + 1, kinds 1 and 3 play value + 7. Numbers repeat between kinds: 11
    // is a 4 on kind 1 and a 10 on kind 2.
    const Case cases[] = {{0, 1, 2}, {0, 6, 7},   {1, 4, 11}, {1, 5, 12}, {1, 6, 13},
                          {2, 1, 2}, {2, 10, 11}, {3, 1, 8},  {3, 3, 10}};
    // The second argument is the value plus one, because 0 and 1 stand for the throw and the spin,
    // as checked below.
    for (const Case& c : cases) EXPECT_EQ(uQelDiceDice::motionOf(c.kind, c.value + 1), c.motion) << c.kind;
    EXPECT_EQ(uQelDiceDice::motionOf(2, 0), 0u);
    EXPECT_EQ(uQelDiceDice::motionOf(2, 1), 1u);
    EXPECT_EQ(uQelDiceDice::partMaskOf(0), 0x9u);
    EXPECT_EQ(uQelDiceDice::partMaskOf(2), 0x6u);
}

TEST_F(DiceDie, FromTheThrowToTheCounter) {
    TestDie* die = add(uQelDiceDice::KIND_D456, 5, 5, false);
    frame();
    EXPECT_TRUE(has(die, "model 1"));
    EXPECT_TRUE(has(die, "motion 0"));
    EXPECT_TRUE(has(die, "sound " + std::to_string(uQelDiceDice::kLoopSound)));
    EXPECT_TRUE(has(die, "eff\\sugo\\efl\\ef_sugo_dice_loop 30"));
    EXPECT_EQ(die->getState(), 0);
    // The throw lasts until its motion is over; without this the die would stay in state 0.
    die->mMotionOver = true;
    frame();
    EXPECT_EQ(die->mLog.back(), "motion 1") << "spins";
    frame(3);
    EXPECT_EQ(die->getState(), 1) << "spins until hit";
    die->hit();
    frame();
    EXPECT_TRUE(has(die, "stop " + std::to_string(uQelDiceDice::kLoopSound)));
    // A 5 on the 4-5-6 die: 5 + 7 = 12.
    EXPECT_TRUE(has(die, "motion 12"));
    EXPECT_TRUE(has(die, "eff\\cmn\\efl\\ef_c_bk01_hit00 26"));
    die->mMotionOver = true;
    frame();
    EXPECT_EQ(die->mLog.back(), "sound " + std::to_string(uQelDiceDice::kResultSound));
    // The result counts as shown on the 15th frame after its sound, so 14 frames must not be
    // enough.
    frame(14);
    EXPECT_FALSE(die->isResultShown());
    frame();
    EXPECT_TRUE(die->isResultShown());
    frame(5);
    EXPECT_EQ(die->getState(), 4) << "waits for the piece";
    die->goOn();
    die->setCount(5);
    frame(2);
    EXPECT_FALSE(die->getFlags() & cUnit::FLAG_DISPLAY) << "the die gives way to its counter";
    // The effect's height is cut to a whole number in the log: 22 is 8 below the die's 30, and the
    // hit effect's 26 was 4 below.
    EXPECT_TRUE(has(die, "eff\\sugo\\efl\\ef_sugo_dice_end 22"));
    EXPECT_EQ(mSeat.getDiceMoveFlag(), 1);
    EXPECT_EQ(mSeat.getDieFace(), 5u);
    frame(14);
    EXPECT_FALSE(die->isFinished());
    frame();
    EXPECT_TRUE(die->isFinished());
    // Each step of the piece counts down with its sound.
    die->mLog.clear();
    die->setCount(4);
    frame();
    EXPECT_EQ(mSeat.getDieFace(), 4u);
    EXPECT_EQ(die->mLog, (std::vector<std::string>{"sound " + std::to_string(uQelDiceDice::kCountSound)}));
    frame();
    EXPECT_EQ(die->mLog.size(), 1u) << "once per change";
}

TEST_F(DiceDie, ACounterCarriedIntoANewStageShowsOneMoreUntilTheFirstStep) {
    TestDie* die = add(uQelDiceDice::KIND_D6, 6, 1, true);
    frame();
    EXPECT_FALSE(has(die, "model 0")) << "no die model";
    // The count handed over is 1, and 1 more is shown until the piece takes its first step.
    EXPECT_EQ(die->getShownCount(), 2);
    frame(3);
    EXPECT_EQ(mSeat.getDieFace(), 2u);
    die->setCount(0);
    frame();
    EXPECT_EQ(die->getShownCount(), 0);
    // The count is already 0, but this frame's face still has the extra added: 0 + 1 = 1. The next
    // frame writes 0.
    EXPECT_EQ(mSeat.getDieFace(), 1u) << "the frame of the change still shows the old extra";
    frame();
    EXPECT_EQ(mSeat.getDieFace(), 0u);
}

TEST_F(DiceDie, TheCounterStandsWhereTheAnchorIsSeen) {
    const VxMatrix id = vxIdentity();
    struct Case {
        VxVector4 p;
        f32 x, y;
    };
    // -1 to 1 is spread over the width, and over the height with y turned round: x = (0 + 1) / 2 *
    // 1280 = 640, and y = 1 lands on row 0.
    const Case cases[] = {{vxVector(0, 0, 0), 640, 276}, {vxVector(1, 1, 0), 1280, 0}, {vxVector(-1, -1, 0), 0, 552}};
    for (const Case& c : cases) {
        f32 x = 0, y = 0;
        uQelDiceDice::project(c.p, id, id, 1280, 552, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
    // A perspective divide by w, and no division by a w of 0.
    VxMatrix persp = id;
    // With identity elsewhere this makes w 2, so x = 1 / 2 = 0.5 and (0.5 + 1) / 2 * 100 = 75.
    persp.m[3][3] = 2.0f;
    f32 x = 0, y = 0;
    uQelDiceDice::project(vxVector(1, 0, 0), id, persp, 100, 100, &x, &y);
    EXPECT_FLOAT_EQ(x, 75.0f);
    // Dividing 0 by this w would give NaN, which equals nothing; the point has to come out in the
    // middle, at 50.
    persp.m[3][3] = 0.0f;
    uQelDiceDice::project(vxVector(0, 0, 0), id, persp, 100, 100, &x, &y);
    EXPECT_FLOAT_EQ(x, 50.0f);
}
