/*
 * Runs one sound effect unit or one stream unit frame by frame and checks the records it queues
 * for the sound system. Each step sets the unit's public fields, calls move() for one frame, then
 * drains the matching ring and compares record count, order and payload. Draining is what
 * separates the steps: records left unread are counted in the next check. A frame's records are
 * the level updates, plus one more when a play is triggered.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundSe.h"
#include "engine/sound/uSoundStream.h"

namespace sound_unit_test {

namespace {

// What a unit asked of the sound system in one frame: the queued records
// of a ring, in order.
struct Posted {
    u32 command, kind;
    s32 number;
    intptr_t object;
    // Raw words whose meaning depends on the kind: a gain is float bits, to be read through
    // asFloat, while cents are a signed integer.
    u32 data[5];
    cResource* request;
};

// Copies the bits, since a plain cast would convert the integer's value instead of reinterpreting
// it.
f32 asFloat(u32 w) {
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}

class SoundUnits : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mSe = new rSoundRequest;
        mStream = new rSoundStreamRequest;
    }
    void TearDown() override {
        mSe->release();
        mStream->release();
        SoundTest::TearDown();
    }
    // Reads and discards under a single hold of the write lock, so a record queued from another
    // thread can't fall between the two and be lost unseen.
    template <class Ring>
    std::vector<Posted> take(Ring* ring) {
        std::vector<Posted> out;
        platform::ScopedLock hold(ring->mWriteLock);
        ring->forEachQueued([&](const auto& e) {
            Posted p{e.mCommand, e.mKind, e.mNumber, e.mObject, {}, e.mRequest};
            std::memcpy(p.data, e.mData, sizeof p.data);
            out.push_back(p);
        });
        ring->discard();
        return out;
    }
    std::vector<Posted> se() { return take(mSound->getSeRing()); }
    std::vector<Posted> stream() { return take(mSound->getStreamRing()); }

    rSoundRequest* mSe = nullptr;
    rSoundStreamRequest* mStream = nullptr;
};

}  // namespace

TEST_F(SoundUnits, SeUnitPlaysOncePerRisingEdgeAndSendsLevelsEveryFrame) {
    uSoundSe u;
    u.mSeId = 7;
    cResource* r = mSe;
    u.move();
    std::vector<Posted> p = se();
    ASSERT_EQ(p.size(), 2u) << "without a resource: levels only";
    EXPECT_EQ(p[0].command, 6u);
    EXPECT_EQ(p[0].kind, 38u);
    EXPECT_FLOAT_EQ(asFloat(p[0].data[0]), 1.0f);
    EXPECT_EQ(p[1].kind, 11u);
    EXPECT_EQ(p[0].object, reinterpret_cast<intptr_t>(&u));

    nSoundUnit::hold(&u.mpSe, r);
    // Gain is 10^(dB/20), so 6 dB gives 1.9953, but -96 dB gives exactly 0 while -95.9 still gives
    // 1.6e-5. Pitch drops its fraction toward zero: -2.9 becomes -2, not -3.
    struct Case {
        f32 volume, pitch;
        f32 gain;
        s32 cents;
    } cases[] = {{-96.0f, 2.9f, 0.0f, 2}, {-95.9f, -2.9f, 1.6e-5f, -2}, {6.0f, 0.0f, 1.9953f, 0}};
    for (const Case& c : cases) {
        u.mSeVolume = c.volume;
        u.mSePitch = c.pitch;
        u.move();
        p = se();
        ASSERT_EQ(p.size(), 2u);
        // The tolerance is one percent of the gain; the added 1e-9 keeps it above zero for the
        // silent case.
        EXPECT_NEAR(asFloat(p[0].data[0]), c.gain, c.gain * 1e-2 + 1e-9);
        EXPECT_EQ(static_cast<s32>(p[1].data[0]), c.cents);
    }

    // Frame n: the flag rises, one play; frame n+1: raised again, swallowed.
    u.mSeVolume = u.mSePitch = 0.0f;
    u.mSeCallFlag = true;
    u.move();
    p = se();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2].command, 1u);
    EXPECT_EQ(p[2].kind, 0u);
    EXPECT_EQ(p[2].number, 7);
    EXPECT_FALSE(u.mSeCallFlag);
    u.mSeCallFlag = true;
    u.move();
    EXPECT_EQ(se().size(), 2u);
    EXPECT_TRUE(u.mSeCallFlag) << "left set";
    // A frame has to pass with the flag down before the unit accepts another rise.
    u.mSeCallFlag = false;
    u.move();
    u.mSeCallFlag = true;
    u.move();
    // Nothing was drained after the lowered frame, so this counts two frames: 2 levels, then 2
    // levels and 1 play.
    EXPECT_EQ(se().size(), 5u) << "lowered and raised again: plays";

    // Modes: 0 position, 1 model, 3 joint; 5 nothing. Without an owner id
    // the records carry -1.
    uSoundSe model;
    u.mpTgtModel = &model;
    u.mIsUseThisID = false;
    u.mSePos = {1.0f, 2.0f, 3.0f, 0.0f};
    struct ModeCase {
        u32 mode;
        u32 kind;
        bool plays;
    } modes[] = {{0, 1, true}, {1, 2, true}, {3, 2, true}, {2, 0, false}, {5, 0, false}};
    for (const ModeCase& m : modes) {
        u.mSeCallMode = m.mode;
        // Each mode starts with a lowered frame, drained, so that the play below is a fresh rising
        // edge whatever the previous mode left behind.
        u.mSeCallFlag = false;
        u.move();
        se();
        u.mSeCallFlag = true;
        u.move();
        p = se();
        ASSERT_EQ(p.size(), m.plays ? 3u : 2u) << m.mode;
        // The request is used up even in modes that play nothing.
        EXPECT_FALSE(u.mSeCallFlag);
        EXPECT_EQ(p[0].object, -1);
        if (!m.plays) continue;
        EXPECT_EQ(p[2].kind, m.kind) << m.mode;
        if (m.mode == 0) {
            EXPECT_FLOAT_EQ(asFloat(p[2].data[2]), 3.0f);
        }
    }
}

TEST_F(SoundUnits, StreamUnitLatchModesAndLevels) {
    uSoundStream u;
    u.move();
    EXPECT_TRUE(stream().empty()) << "a fresh unit sends nothing without a resource";
    nSoundUnit::hold(&u.mpStream, mStream);
    u.mStreamId = 3;
    u.mStreamVolume = -96.0f;
    u.move();
    std::vector<Posted> p = stream();
    ASSERT_EQ(p.size(), 2u) << "the latch starts closed";
    EXPECT_EQ(p[0].kind, 38u);
    EXPECT_FLOAT_EQ(asFloat(p[0].data[0]), 0.0f);

    u.mStreamCallFlag = true;
    u.move();
    p = stream();
    ASSERT_EQ(p.size(), 3u);
    // Here the play precedes the levels, whereas the effect unit queues it after them.
    EXPECT_EQ(p[0].command, 1u);
    EXPECT_EQ(p[0].kind, 0u) << "mode 2: no position";
    EXPECT_EQ(p[0].number, 3);
    EXPECT_EQ(u.getLatch(), 1u);

    // Writing 0 into the latch asks for one play as well.
    u.setLatch(0);
    u.mStreamMode = uSoundStream::MODE_POSITION;
    u.move();
    p = stream();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].kind, 1u);

    // Mode 1 without a model, and joint mode without the joint, play nothing.
    u.mStreamMode = uSoundStream::MODE_JOINT;
    u.setLatch(0);
    u.move();
    EXPECT_EQ(stream().size(), 2u);
    uSoundStream notAModel;
    // With a target now set, only the missing joint attachment can hold the play back.
    u.mpTgtModel = &notAModel;
    u.mStreamJointAttach = false;
    u.mJointId = 300;
    u.setLatch(0);
    u.move();
    EXPECT_EQ(stream().size(), 2u);
    u.mStreamJointAttach = true;
    u.setLatch(0);
    u.move();
    p = stream();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].kind, 2u);
    // 300 doesn't fit in a byte, so this also shows that the joint number arrives untruncated.
    EXPECT_EQ(p[0].data[4], 300u);
    EXPECT_EQ(u.mpTimeline, nullptr) << "no timeline holds it";
}

}  // namespace sound_unit_test
