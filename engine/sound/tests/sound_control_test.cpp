// The sound control unit: the master volumes it holds every frame and its
// one-shot pause and resume requests.

#include <gtest/gtest.h>

#include "engine/sound/sSoundRing.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundControl.h"

namespace sound_control_test {

namespace {

// Needs the sound system from make(2), because the unit under test has no output of its own: it
// sets master gains there and posts into the two rings.
class SoundControl : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
    }
    // Drains either ring and returns its commands in order. It is a template with a generic lambda
    // so that one body serves the sound effect ring and the stream ring.
    template <class Ring>
    std::vector<u32> commands(Ring* ring) {
        std::vector<u32> out;
        platform::ScopedLock hold(ring->mWriteLock);
        ring->forEachQueued([&](const auto& e) { out.push_back(e.mCommand); });
        ring->discard();
        return out;
    }
};

TEST_F(SoundControl, VolumesAreLinearPercentagesWithinTheSystemsRange) {
    // Starts away from the default, so the gain of 1 below can only come from the unit's move,
    // which turns its untouched percentages into full volume.
    mSound->setSeMasterVolume(0.3f, false);
    mSound->setBgmMasterVolume(0.3f, false);
    uSoundControl unit;
    unit.move();
    EXPECT_FLOAT_EQ(mSound->getCategoryMasterGain(0), 1.0f);
    EXPECT_FLOAT_EQ(mSound->getCategoryMasterGain(1), 1.0f);
    // 250 percent would be a gain of 2.5 and is cut to 1.9953, about +6 dB; -10 percent is raised
    // to 0.
    unit.mSeVolumeParcent = 250.0f;
    unit.mStreamVolumeParcent = -10.0f;
    unit.move();
    EXPECT_FLOAT_EQ(mSound->getCategoryMasterGain(0), 1.9953f);
    EXPECT_FLOAT_EQ(mSound->getCategoryMasterGain(1), 0.0f);
    // Set directly, without the unit, a gain of 10 meets the same ceiling, so the limit holds in
    // the system itself.
    mSound->setSeMasterVolume(10.0f, true);
    EXPECT_FLOAT_EQ(mSound->getCategoryMasterGain(0), 1.9953f);
}

TEST_F(SoundControl, RequestsRunOnceAndUnknownOnesStay) {
    uSoundControl unit;
    unit.mAllSeState = 1;
    unit.mAllStreamState = 1;
    unit.move();
    // The whole list is compared, so this also shows that holding the volumes posts nothing into
    // the ring.
    EXPECT_EQ(commands(mSound->getSeRing()), (std::vector<u32>{4}));
    EXPECT_EQ(commands(mSound->getStreamRing()), (std::vector<u32>{4}));
    EXPECT_EQ(unit.mAllSeState, 0);
    // State 1 posts command 4 and state 2 posts command 5. move() sets the state back to 0 once it
    // has posted, so a repeat has to be asked for again.
    unit.mAllStreamState = 1;  // again in the next frame: a second pause
    unit.mAllSeState = 2;
    unit.move();
    EXPECT_EQ(commands(mSound->getSeRing()), (std::vector<u32>{5}));
    EXPECT_EQ(commands(mSound->getStreamRing()), (std::vector<u32>{4}));
    // An unknown state posts nothing and is not reset, so it is still 3 after the move.
    unit.mAllSeState = 3;
    unit.move();
    EXPECT_TRUE(commands(mSound->getSeRing()).empty());
    EXPECT_EQ(unit.mAllSeState, 3);
}

}  // namespace

}  // namespace sound_control_test
