// The center's test system: the projector pattern and the speaker test as
// the stations' test records ask for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/scene/sUnit.h"
#include "game/center/testmode/sQelTestCenter.h"
#include "game/center/testmode/uQelTestCenterGuiBase.h"
#include "testing/WidgetLayout.h"

namespace {

// Replaces the system's inputs and sound outputs: the read overrides answer from public fields,
// and the sound calls are appended to mCalls as text, so a test can compare what was called and in
// which order.
class Steered : public sQelTestCenter {
public:
    bool readProjector(bool* colorBar, bool* allWhite, bool* position) override {
        *colorBar = mColorBar;
        *allWhite = mAllWhite;
        *position = mPosition;
        return true;
    }
    // The default holder of -1 stands for no station holding the right.
    s32 getSpeakerHolder() override { return mHolder; }
    void readSpeaker(bool* noise, bool* tone) override {
        *noise = mNoise;
        *tone = mTone;
    }
    void setSoundTestMode(bool on) override { mCalls.push_back(on ? "mute" : "unmute"); }
    void playSe(s32 n) override { mCalls.push_back("play " + std::to_string(n)); }
    void stopSe(s32 n) override { mCalls.push_back("stop " + std::to_string(n)); }

    bool mColorBar = false, mAllWhite = false, mPosition = false;
    s32 mHolder = -1;
    bool mNoise = false, mTone = false;
    std::vector<std::string> mCalls;
};

}  // namespace

TEST(TestCenter, ThePatternFollowsTheProjectorFlagsInOrderAndKeepsItsLookUntilTheTestEnds) {
    sUnit units(16, 32);
    Steered test;
    test.mColorBar = true;
    test.update();
    EXPECT_EQ(test.getGui(), nullptr);  // idle until set up

    test.setSetup(true);
    test.mAllWhite = true;
    test.mPosition = true;
    // All three flags are set here, so the colour bar being chosen shows that it comes before all
    // white and position.
    test.update();  // nobody holds the projector right: shown all the same
    ASSERT_NE(test.getGui(), nullptr);
    EXPECT_TRUE(test.isTestActive());
    EXPECT_EQ(test.getTestKind(), sQelTestCenter::KIND_COLOR_BAR);
    EXPECT_EQ(test.getGui()->getPattern(), 2);
    EXPECT_EQ(test.getGui()->getLayer(), 63u);
    EXPECT_EQ(test.getGui()->getMoveLine(), 13u);
    // Kept for two later checks: that a change of kind reuses the same unit, and that the end of
    // the test leaves that unit dying.
    uQelTestCenterGuiBase* first = test.getGui();

    // The kind moves on to the next flag still set, while the unit keeps the pattern it was opened
    // with.
    test.mColorBar = false;
    test.update();
    EXPECT_EQ(test.getTestKind(), sQelTestCenter::KIND_ALL_WHITE);
    EXPECT_EQ(test.getGui(), first);
    EXPECT_EQ(first->getPattern(), 2);  // the colour bar stays until the test ends

    test.mAllWhite = false;
    test.update();
    EXPECT_EQ(test.getTestKind(), sQelTestCenter::KIND_POSITION);
    // With the last flag cleared the system lets go of its unit. The unit itself can still be read
    // through first, since it is only marked as dying.
    test.mPosition = false;
    test.update();
    EXPECT_FALSE(test.isTestActive());
    EXPECT_EQ(test.getGui(), nullptr);
    EXPECT_EQ(first->getState(), cUnit::STATE_DYING);
    EXPECT_EQ(test.getTestKind(), sQelTestCenter::KIND_POSITION);  // the last kind is kept

    // A test begun after the end opens with its own pattern, 3 for all white. The 2 seen above
    // under the same kind was therefore carried over from the colour bar.
    test.mAllWhite = true;
    test.update();
    ASSERT_NE(test.getGui(), nullptr);
    EXPECT_EQ(test.getGui()->getPattern(), 3);
}

TEST(TestCenter, TheSpeakerTestMutesWhileARightIsHeldAndSwitchesNoiseAndToneOnChange) {
    Steered test;
    test.setSetup(true);
    test.mNoise = true;
    test.update();  // no holder: nothing
    EXPECT_TRUE(test.mCalls.empty());

    // The mute has to come before the first sound. Noise is sound 28 and tone is sound 29.
    test.mHolder = 4;
    test.update();
    EXPECT_EQ(test.mCalls, (std::vector<std::string>{"mute", "play 28"}));
    EXPECT_TRUE(test.isMuted());
    // An update with unchanged flags adds no call, so the sounds are switched on a change and not
    // restarted each frame.
    test.update();
    EXPECT_EQ(test.mCalls.size(), 2u);
    test.mTone = true;
    test.update();
    EXPECT_EQ(test.mCalls.back(), "play 29");

    // Releasing the right restores the sound but leaves the noise playing.
    test.mHolder = -1;
    // The noise flag falls in the same update as the right, yet no stop is sent. It follows only
    // once station 1 takes the right, because changes are applied only while a right is held; the
    // tone, still set, is not played again.
    test.mNoise = false;
    test.update();
    EXPECT_EQ(test.mCalls.back(), "unmute");
    EXPECT_FALSE(test.isMuted());
    test.mHolder = 1;
    test.update();
    EXPECT_EQ(test.mCalls, (std::vector<std::string>{"mute", "play 28", "play 29", "unmute", "mute", "stop 28"}));
}

TEST(TestCenter, ThePatternUnitShowsItsSequenceCentredOnTheMainView) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    widget_test::Resources resources;
    widget_test::LayoutDesc d;
    // The layout needs this part, because the unit's animation is looked up under that name below.
    d.mParts = {"insanm"};
    resources.put(uQelTestCenterGuiBase::kLayout, d);
    uQelTestCenterGuiBase u;
    // The 63 comes back as the view mask, and pattern 3 selects sequence 10023.
    u.setup(63, 3);
    u.startup();
    EXPECT_EQ(u.findAnimationPart("insanm")->getSequence(), 10023);
    EXPECT_EQ(u.getPriority(), 800u);
    EXPECT_EQ(u.getScreenLayer(), 50u);
    EXPECT_EQ(u.getViewMask(), 63u);
}
