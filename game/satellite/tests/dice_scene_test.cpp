// The timelines of the dice board: an area's scenery and the goal scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/scene/sUnit.h"
#include "game/satellite/dice/uQelDiceSchStage.h"
#include "game/satellite/dice/uQelDiceSchStage05.h"
#include "game/satellite/tests/DiceTestSupport.h"

using namespace dice_test;

namespace {

// Replaces the sound and speech hooks of the goal scene with recorders. The speech is a bare unit
// that never ends by itself: the scene sees it as finished only once a test sets mSpeechDone.
class TestGoal : public uQelDiceSchStage05 {
public:
    std::vector<s32> mSounds;
    std::vector<s32> mStopped;
    bool mSpeechDone = false;
    s32 mSpeechFrame = -1;

protected:
    void playSound(s32 id) override { mSounds.push_back(id); }
    void stopSound(s32 id) override { mStopped.push_back(id); }
    cUnit* createSpeech() override {
        // The cast drops the fraction, so 112.5 is stored as 112. The starting value of -1 would
        // fail the range check if no speech were ever created.
        mSpeechFrame = static_cast<s32>(mFrame);
        auto* u = new cUnit();
        sUnit::getInstance()->addUnit(13, u, 0);
        return u;
    }
    bool isSpeechFinished(cUnit*) override { return mSpeechDone; }
};

class DiceScene : public ::testing::Test, public DiceSeatFixture {};

}  // namespace

TEST_F(DiceScene, TheAreaSceneryBindsItsTracksOnItsFirstStepThenRuns) {
    mBoard.putTimeline("st\\sugo\\map1\\area01\\sch\\area01_s01", 100);
    auto* s = new uQelDiceSchStage();
    s->setup({64, "st\\sugo\\map1\\area01\\sch\\area01_s01", 1});
    mUnits.addUnit(uQelDiceSchStage::kMoveLine, s, QelDiceSeat::groupsOf(1));
    frame();
    EXPECT_TRUE(s->areTracksBound());
    EXPECT_FALSE(s->isPaused());
    // An exact comparison is right here, because a single advance of the timeline would already
    // make the value differ from 0.
    EXPECT_EQ(s->mFrame, 0.0f) << "the first step runs paused";
    EXPECT_EQ(s->getDrawView(), 64u);
    EXPECT_FALSE(s->getFlags() & cUnit::FLAG_DISPLAY) << "hidden until its stage is shown";
    frame(5);
    EXPECT_GT(s->mFrame, 0.0f);
}

TEST_F(DiceScene, TheGoalSceneHoldsForItsSpeechThenLoopsItsTail) {
    mBoard.putTimeline(uQelDiceSchStage05::kPath, 400);
    auto* goal = new TestGoal();
    goal->setup({1, 0, nullptr});
    mUnits.addUnit(uQelDiceSchStage05::kMoveLine, goal, QelDiceSeat::groupsOf(0));
    frame();
    EXPECT_EQ(goal->mSounds, std::vector<s32>{uQelDiceSchStage05::kSceneSound});
    EXPECT_EQ(goal->getCamera(), nullptr) << "no camera track in this scene";
    // The speech opens at frame 112, with its sound.
    for (u32 i = 0; i < 200 && goal->getStep() < 3; ++i) frame();
    // The step reached and the frame stored belong together: the speech must not open before 112,
    // and may be at most two whole frames late.
    EXPECT_GE(goal->mSpeechFrame, 112);
    EXPECT_LE(goal->mSpeechFrame, 114);
    EXPECT_EQ(goal->mSounds.back(), uQelDiceSchStage05::kSpeechSound);
    // The scene holds between 112 and 242 while the speech is up.
    f32 highest = 0;
    // The peak is tracked over all 500 updates, since a look at the last frame alone could miss an
    // overrun that had already jumped back.
    for (u32 i = 0; i < 500; ++i) {
        frame();
        highest = std::max(highest, goal->mFrame);
    }
    EXPECT_LT(highest, 244.0f);
    EXPECT_FALSE(goal->isFinished());
    goal->mSpeechDone = true;
    // The loop also stops after 400 updates, so a scene that never finishes fails the next check
    // instead of hanging the test.
    for (u32 i = 0; i < 400 && !goal->isFinished(); ++i) frame();
    EXPECT_TRUE(goal->isFinished());
    EXPECT_GE(goal->mFrame, 315.0f);
    // From then on the tail loops from 316.
    f32 lowest = 1000;
    for (u32 i = 0; i < 300; ++i) {
        frame();
        lowest = std::min(lowest, goal->mFrame);
    }
    // The limit lies one below the loop start of 316, yet far above the hold range, so a jump back
    // to 112 would fail.
    EXPECT_GE(lowest, 315.0f);
    goal->release();
    // The whole list is compared, so release must stop the scene sound exactly once and must not
    // stop the speech sound.
    EXPECT_EQ(goal->mStopped, std::vector<s32>{uQelDiceSchStage05::kSceneSound});
}
