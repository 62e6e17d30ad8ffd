/*
 * Plays small generated motions on a unit and checks frames, states, joint poses and travel.
 * load() puts a motion list into list slot 0, setMotion starts one of its motions in a playback
 * slot, and updateMotion first decodes the slot's current frame and then steps it. The first
 * update after a start therefore only sets the reference for root travel, and a frame reached by a
 * step shows in the pose one update later. With a delta time of 1, a speed is the number of frames
 * per update.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/VxPropertyList.h"
#include "engine/model/uModel.h"
#include "testing/AnimFixture.h"

using namespace animtest;

namespace {

constexpr u32 kFade = uModel::STATE_FADE;

// A unit over a chain of four joints (numbers 0-3) with one motion list.
struct Motions : ::testing::Test {
    // The list pointer is simply overwritten, so a test that loads twice must first take the old
    // list out of the unit and release it. The extras are paired with the index of the motion they
    // belong to.
    void load(const std::vector<MotionDesc>& motions, const std::vector<std::pair<u32, Extras>>& extras = {}) {
        list = loadList(motions, extras);
        unit.setMotionList(0, list);
    }
    void SetUp() override {
        resource = chainModel(4);
        unit.setModel(resource);
        unit.mDeltaTime = 1.0f;
    }
    // The unit lets go of list and model before the test's references are released. The list is
    // null if a test never loaded one or has already released it.
    void TearDown() override {
        unit.setMotionList(0, nullptr);
        unit.setModel(nullptr);
        if (list) list->release();
        resource->release();
    }
    uModel::Motion& slot(u32 i) { return unit.getMotionSlot(i); }
    uModel::Joint& joint(u32 i) { return *unit.getJoint(i); }

    // Frames 0-20 (last frame 20).
    static MotionDesc motion(s32 loop, std::vector<Track> tracks = {}) {
        MotionDesc m;
        m.mFrameNum = 21;
        // The frame a wrap goes back to. With -1 the motion ends instead, and with the last frame
        // itself the loop has no length.
        m.mLoopFrame = loop;
        m.mTracks = std::move(tracks);
        return m;
    }

    rModel* resource = nullptr;
    rMotionList* list = nullptr;
    uModel unit;
};

}  // namespace

// ---- Slots ----

TEST_F(Motions, FirstMotionOfSlotZeroStartsWithoutFade) {
    load({motion(0), motion(0)});
    // A fade of 10 frames is asked for, but the slot has no earlier motion to fade from, so the
    // request is dropped.
    ASSERT_TRUE(unit.setMotion(0, 0, 10.0f, 0.0f, 1.0f, 0));
    EXPECT_EQ(slot(0).mState, uModel::STATE_RELOAD);
    EXPECT_EQ(slot(0).mInterCount, 0.0f);
    unit.updateMotion();
    EXPECT_EQ(slot(0).mState & kFade, 0u);

    ASSERT_TRUE(unit.setMotion(0, 1, 10.0f, 0.0f, 1.0f, 0));
    EXPECT_EQ(slot(0).mState, kFade | uModel::STATE_RELOAD);
    EXPECT_EQ(slot(0).mInterCount, 10.0f);
    // The weight must already be below 1 after the first update and fall with each further one.
    // Nine updates stay inside the fade and the tenth ends it.
    f32 last = 1.0f;
    for (int i = 1; i < 10; ++i) {
        unit.updateMotion();
        EXPECT_NE(slot(0).mState & kFade, 0u) << i;
        EXPECT_LT(slot(0).mFadeWeight, last) << i;
        last = slot(0).mFadeWeight;
    }
    unit.updateMotion();
    EXPECT_EQ(slot(0).mState & kFade, 0u);
    EXPECT_EQ(slot(0).mFadeWeight, 0.0f);
    // A slot of -1 means that the joint's stored pose is no longer in use by a fade.
    for (u32 j = 0; j < unit.getJointNum(); ++j) EXPECT_EQ(unit.getFadePoses()[j].mSlot, -1);
}

TEST_F(Motions, SlotLimitsAndMotionsWithoutFrames) {
    MotionDesc empty = motion(0);
    empty.mFrameNum = 0;
    load({motion(0), empty});
    // Slots run from 0 to 7, so 8 is refused.
    EXPECT_FALSE(unit.setMotion(8, 0, 0, 0, 1, 0));
    EXPECT_FALSE(unit.setMotion(0, 1, 0, 0, 1, 0));
    EXPECT_EQ(slot(0).mMotionNo, uModel::kNoMotion);
    // The part of the number above its low byte picks the list slot: 0x105 is motion 5 of list 1.
    EXPECT_FALSE(unit.setMotion(0, 0x105, 0, 0, 1, 0));  // no list in slot 1
    EXPECT_FALSE(unit.setMotion(0, 7, 0, 0, 1, 0));  // past the list
    unit.updateMotion();
    // The refused calls left slot 0 empty, and an empty slot reports itself as ended.
    EXPECT_EQ(slot(0).mState & (uModel::STATE_END_NEXT | uModel::STATE_END), 5u);
    // Cut down to the limit of 8 instead of being refused.
    unit.setBlendNum(12);
    EXPECT_EQ(unit.getBlendNum(), 8u);
    // The new slots can bind and play.
    ASSERT_TRUE(unit.setMotion(7, 0, 0, 3, 1, 0));
    unit.updateMotion();
    // Started at 3 and stepped once at speed 1.
    EXPECT_EQ(slot(7).mFrame, 4.0f);
    EXPECT_EQ(slot(7).mFrameMax, 20.0f);
}

TEST_F(Motions, StartFramesAreClampedToTheMotion) {
    load({motion(0)});
    // A start beyond the end is cut at once, from 35 to 20. A negative one is kept in mFrame and
    // becomes 0 only when it is decoded.
    unit.setMotion(0, 0, 0, 35.0f, 1, 0);
    EXPECT_EQ(slot(0).mFrame, 20.0f);
    unit.setMotion(0, 0, 0, -4.0f, 1, 0);
    EXPECT_EQ(slot(0).mFrame, -4.0f);
    unit.updateMotion();  // decoded at 0
    EXPECT_EQ(slot(0).mEvalFrame, 0.0f);
}

TEST_F(Motions, KeyFrameChannels) {
    Extras x;
    // A key gives its interpolation (0 step, 1 linear, 2 Hermite), its frame and its value,
    // followed by tangents for Hermite. The number in front of the keys tells whether the channel
    // holds floats (1) or integers (0).
    x.channels = {
        {1, {{1, 0, floatBits(0.0f)}, {1, 10, floatBits(5.0f)}}},
        {0, {{1, 0, 0}, {1, 10, 100}}},
        // Two keys on one frame, then a step key.
        {1, {{1, 4, floatBits(1.0f)}, {1, 4, floatBits(3.0f)}, {0, 8, floatBits(7.0f)}, {0, 12, floatBits(9.0f)}}},
        {1, {{2, 0, floatBits(0.0f), 0.0f, 0.0f}, {2, 10, floatBits(10.0f)}}}};
    load({motion(0)}, {{0, x}});
    // The channels are evaluated by setMotion itself, at the start frame 5, without an update.
    ASSERT_TRUE(unit.setMotion(0, 0, 0, 5.0f, 1, 0));
    ASSERT_EQ(slot(0).getKeyFrameNum(), 4u);
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(0), 2.5f);
    EXPECT_EQ(slot(0).getKeyFrameValue(1), 50u);
    // Frame 5 lies a quarter of the way from the second key on frame 4 (3.0) to the key on frame 8
    // (7.0): 3 + 4 / 4 = 4.
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(2), 4.0f);
    // Hermite with flat tangents: smoothstep, 5 at the middle.
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(3), 5.0f);
    slot(0).evaluateKeyFrames(2.0f);  // back before the first key
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(2), 1.0f);
    // Keys on one frame hold the first of them instead of dividing by 0.
    slot(0).evaluateKeyFrames(4.0f);
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(2), 1.0f);
    slot(0).evaluateKeyFrames(9.0f);
    // The step key on frame 8 holds its 7 until frame 12 and does not run toward 9.
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(2), 7.0f);
    slot(0).evaluateKeyFrames(15.0f);
    // Past the last key its value stays.
    EXPECT_FLOAT_EQ(slot(0).getKeyFrameFloat(2), 9.0f);
    // Channels beyond the model's limit of 4 are not there.
    EXPECT_EQ(slot(0).getKeyFrameValue(4), 0u);
}

TEST_F(Motions, KeyFrameChannelsShowAsProperties) {
    Extras first;
    // The last word of a channel is its work value. The second channel has such a word but no
    // keys.
    first.channels = {{0, {{0, 0, 7}}, 0x1234}, {1, {}, 0x55}};
    Extras second;
    second.channels = {{0, {{0, 0, 9}}}};
    load({motion(0), motion(0)}, {{0, first}, {1, second}});
    ASSERT_TRUE(unit.setMotion(0, 0, 0, 0, 1, 0));
    // Starting the second motion turns the first one's value, 7, into the previous value.
    ASSERT_TRUE(unit.setMotion(0, 1, 0, 0, 1, 0));
    VxPropertyList props;
    slot(0).registerProperties(&props);
    VxProperty* has = props.findByName("HasKeyFrame");
    VxProperty* value = props.findByName("KeyFrame");
    VxProperty* prev = props.findByName("PrevKeyFrame");
    VxProperty* work = props.findByName("KeyFrameWork");
    ASSERT_TRUE(has && value && prev && work);
    ASSERT_NE(props.findByName("mInterCurve"), nullptr);
    EXPECT_EQ(props.findByName("mInterCurve")->getType(), u32{VX_TYPE_EASECURVE});
    struct Case {
        u32 channel;
        u8 has;
        u32 value, prev;
        // Channel 0 has both values but no work word in the second motion. Channel 1 exists only
        // in the first motion and channel 3 in neither, so both read as 0.
        u16 work;
    } cases[] = {{0, 1, 9, 7, 0}, {1, 0, 0, 0, 0}, {3, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        for (VxProperty* p : {has, value, prev, work}) p->setIndex(c.channel);
        EXPECT_EQ(has->getU8(), c.has) << c.channel;
        EXPECT_EQ(value->getU32(), c.value) << c.channel;
        EXPECT_EQ(prev->getU32(), c.prev) << c.channel;
        EXPECT_EQ(work->getU16(), c.work) << c.channel;
    }
    // The first motion's channel words, read while it plays.
    ASSERT_TRUE(unit.setMotion(0, 0, 0, 0, 1, 0));
    for (u32 c = 0; c < 2; ++c) {
        work->setIndex(c);
        has->setIndex(c);
        EXPECT_EQ(work->getU16(), c == 0 ? 0x1234 : 0x55) << c;
        // Channel 1 has a work word but no keys, so it does not count as having a key frame.
        EXPECT_EQ(has->getU8(), c == 0 ? 1 : 0) << c;
    }
}

TEST_F(Motions, SequenceFlagsOverFrameRanges) {
    Extras x;
    // Each pair is a bit mask and a number of frames: bit 1 covers frames 0-4 and bit 2 frames
    // 5-9.
    x.sequence[0] = {{1, 5}, {2, 5}};
    load({motion(0)}, {{0, x}});
    ASSERT_TRUE(unit.setMotion(0, 0, 0, 0, 1, 0));
    struct Case {
        s32 from, to;
        u32 bits;
    } cases[] = {{3, 7, 3}, {6, 7, 2}, {0, 0, 1}, {5, 5, 2}, {20, 30, 0}};
    // Both ends of a range are included and the masks it touches are joined: 3-7 reaches into both
    // segments, 1 | 2 = 3. Beyond the last segment there are no bits.
    for (const Case& c : cases) EXPECT_EQ(slot(0).getSequenceFlags(0, c.from, c.to), c.bits) << c.from << "-" << c.to;
    EXPECT_EQ(slot(0).getSequenceFlags(1, 0, 9), 0u);
}

// ---- Stepping ----

TEST_F(Motions, LoopPastItsEndWrapsAndReBasesPerWrap) {
    load({motion(0, {linear(4, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 20)})});
    // A step of 45 on a loop of 20 frames goes 45, 25, 5, which makes two wraps in one update.
    ASSERT_TRUE(unit.setMotion(0, 0, 0, 0, 45.0f, 0));
    unit.updateMotion();
    EXPECT_FLOAT_EQ(slot(0).mFrame, 5.0f);
    EXPECT_NE(slot(0).mState & uModel::STATE_END, 0u);
    // Two wraps: the previous root moved back two loop lengths.
    EXPECT_FLOAT_EQ(slot(0).mPrevTrans.z, -2.0f);
    // With no speed the next update decodes frame 5 and stays there.
    slot(0).mSpeed = 0.0f;
    unit.updateMotion();
    // The root is at 5 / 20 = 0.25 and the previous one at -2, so the travel is 2.25, the same as
    // 45 frames at 1 / 20.
    EXPECT_NEAR(unit.mPos.z, 2.25f, 1e-5f);
}

TEST_F(Motions, FramesJustBelowAWholeFrameSnapUp) {
    load({motion(0)});
    // At speed 0 the step adds nothing, so the change from 9.9996 to 10 can come only from the
    // snapping.
    unit.setMotion(0, 0, 0, 0, 0.0f, 0);
    unit.updateMotion();
    slot(0).setFrame(9.9996f);
    unit.updateMotion();
    EXPECT_EQ(slot(0).mFrame, 10.0f);
}

TEST_F(Motions, UnloopedEndsHoldTheirLastFrame) {
    load({motion(-1)});
    struct Case {
        // 15 + 30 runs past the last frame and holds at 20, while 10 - 30 runs below the first and
        // holds at 0.
        f32 start, speed, frame;
    } cases[] = {{15, 30, 20}, {10, -30, 0}};
    for (const Case& c : cases) {
        unit.setMotion(0, 0, 0, c.start, c.speed, 0);
        unit.updateMotion();
        EXPECT_EQ(slot(0).mFrame, c.frame) << c.speed;
        EXPECT_NE(slot(0).mState & uModel::STATE_END, 0u) << c.speed;
        // The caller passed no attributes; the flag comes from the motion's loop frame of -1.
        EXPECT_NE(slot(0).mAttr & uModel::ATTR_NO_LOOP, 0u);
        unit.updateMotion();
        EXPECT_EQ(slot(0).mFrame, c.frame) << c.speed;
    }
}

TEST_F(Motions, StandingStillKeepsTheFrameAndItsSequenceBits) {
    Extras x;
    // Frames 0-4, 5-9 and 10-20, so frame 7 lies in the second segment.
    x.sequence[2] = {{1, 5}, {2, 5}, {4, 11}};
    load({motion(0)}, {{0, x}});
    unit.setMotion(0, 0, 0, 7.0f, 0.0f, 0);
    for (int i = 0; i < 3; ++i) unit.updateMotion();
    EXPECT_EQ(slot(0).mFrame, 7.0f);
    EXPECT_EQ(slot(0).mSequence[2], 2u);
    // Moving on collects every segment passed.
    slot(0).mSpeed = 8.0f;
    unit.updateMotion();
    // The step goes from 7 to 15 and touches the second and third segments: 2 | 4 = 6.
    EXPECT_EQ(slot(0).mSequence[2], 6u);
    EXPECT_EQ(slot(0).mPrevSequence[2], 2u);
}

TEST_F(Motions, MotionNumberWithoutFadeLengthReloadsWithoutFade) {
    load({motion(0, {constant(0, 1, axisAngle(1, 0, 0, 90))}), motion(0)});
    unit.setMotion(0, 0, 0, 0, 1, 0);
    unit.updateMotion();
    // setMotionNo takes no fade length of its own but uses the slot's, so 0 here means a direct
    // switch.
    slot(0).mInterFrame = 0.0f;
    slot(0).setMotionNo(1);
    EXPECT_EQ(slot(0).mState & kFade, 0u);
    unit.updateMotion();
    EXPECT_EQ(slot(0).mState & kFade, 0u);
    for (u32 j = 0; j < unit.getJointNum(); ++j) EXPECT_EQ(unit.getFadePoses()[j].mSlot, -1);
    // The second motion has no track on joint 1: it is in its rest pose.
    expectNear4(joint(1).mQuat, {0, 0, 0, 1});
}

TEST_F(Motions, ChainKindFromTheFirstTrack) {
    // The last two arguments are the track's weight and the kind for its joint.
    Track t = constant(0, 1, {0, 0, 0, 1}, 0.5f, 29);
    load({motion(0, {t})});
    unit.setMotion(0, 0, 0, 0, 1, 0);
    unit.updateMotion();
    EXPECT_NE(unit.mMotionCalcFlag & uModel::CALC_SOLVER_KINDS, 0u);
    EXPECT_EQ(joint(1).mType, 29);
    // The kind goes to the tracked joint, and the joints after it in the chain get the kinds that
    // belong to it. The root, which comes before it, stays at 0.
    EXPECT_EQ(joint(2).mType, 2);
    EXPECT_EQ(joint(3).mType, 19);
    EXPECT_EQ(joint(0).mType, 0);
    const uModel::Motion::JointTracks* tr = slot(0).mpJointTracks;
    // These joints have no tracks of their own. The chain gives them full weight, not the 0.5 of
    // the track that started it.
    for (u32 j : {2u, 3u}) {
        EXPECT_EQ(tr[j].mRot.mWeight, 1.0f) << j;
        EXPECT_EQ(tr[j].mTrans.mWeight, 1.0f) << j;
        EXPECT_NE(tr[j].mFlags & uModel::Motion::JointTracks::CHAIN, 0u) << j;
    }
    EXPECT_EQ(tr[0].mFlags, 0u);
}

TEST_F(Motions, ChainJointsTheModelLacksAreSkipped) {
    // Joint 3 of 4 asks for n+1 .. n+3 (numbers 4-6 do not exist).
    load({motion(0, {constant(0, 3, {0, 0, 0, 1}, 1.0f, 3)})});
    unit.setMotion(0, 0, 0, 0, 1, 0);
    unit.updateMotion();
    // The joint still gets its kind, although none of its followers exists.
    EXPECT_EQ(joint(3).mType, 3);
}

TEST_F(Motions, HostileStepsEndAndHoldFiniteFrames) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    MotionDesc stuck = motion(20);  // loop frame = last frame: a loop of no length
    load({motion(0, {linear(4, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 20)}), stuck, motion(3)});
    struct Case {
        u32 motion;
        // Wrapping by repeated subtraction would fail here: 1e30f - 20 is still 1e30f, 3e6f would
        // take 150000 rounds, and a loop of length 0 would never get shorter.
        f32 speed;
    } cases[] = {{0, nan}, {0, inf}, {0, 1e30f}, {0, 3e6f}, {0, -1e30f}, {0, -3e6f}, {1, -5.0f}, {1, 5.0f}, {2, -1e9f}};
    for (const Case& c : cases) {
        // The cases share one unit, so travel from an earlier case must not carry over into the
        // check on mPos.
        unit.mPos = {};
        unit.setMotion(0, c.motion, 0, 4.0f, c.speed, 0);
        unit.updateMotion();
        // The second update decodes the frame to which the first one stepped.
        unit.updateMotion();
        const f32 f = slot(0).mFrame;
        EXPECT_TRUE(std::isfinite(f)) << c.speed;
        EXPECT_GE(f, 0.0f) << c.speed;
        EXPECT_LE(f, 20.0f) << c.speed;
        EXPECT_TRUE(std::isfinite(unit.mPos.z)) << c.speed;
    }
}

// ---- Decoding ----

TEST_F(Motions, SecondSlotBlendsToTheMidpoint) {
    const VxVector4 q0 = axisAngle(0, 1, 0, 0), q1 = axisAngle(0, 1, 0, 90);
    // The second motion holds the negated quaternion, which is the same rotation. Without a sign
    // flip in the blend, the result would not be the 45 degrees half way.
    load({motion(0, {constant(0, 1, q0), constant(1, 1, {0, 0, 0, 0})}),
          motion(0, {constant(0, 1, vxScale(q1, -1.0f)), constant(1, 1, {2, 4, 0, 0})})});
    unit.setMotion(0, 0, 0, 0, 1, 0);
    unit.setMotion(1, 1, 0, 0, 1, 0);
    slot(1).mBlend = 0.5f;
    unit.updateMotion();
    expectNear4(joint(1).mQuat, axisAngle(0, 1, 0, 45));
    // Half way from (0, 0, 0) to (2, 4, 0); the rest translation plays no part because both slots
    // have a track for it.
    expectNear4(joint(1).mTrans, {1, 2, 0, 0});
    // Untracked joints keep their rest pose from the first slot.
    expectNear4(joint(2).mTrans, {0, 1, 0, 0});
}

TEST_F(Motions, AdditiveSlotTurnsFromTheLeft) {
    const VxVector4 base = axisAngle(1, 0, 0, 40), add = axisAngle(0, 0, 1, 90);
    // Weight 0 must leave the base pose alone, and weight 1 must apply the whole addition.
    for (f32 w : {0.0f, 1.0f}) {
        load({motion(0, {constant(0, 1, base)}), motion(0, {constant(0, 1, add, w), constant(1, 1, {1, 0, 0, 0}, w)})});
        unit.setMotion(0, 0, 0, 0, 1, 0);
        unit.setMotion(1, 1, 0, 0, 1, uModel::ATTR_ADDITIVE);
        unit.updateMotion();
        // At full weight this is the quaternion product add * base, written out. The order
        // matters, since the two turn about different axes.
        const VxVector4 expect = w == 0.0f
            ? base
            : VxVector4{add.w * base.x + base.w * add.x + (add.y * base.z - add.z * base.y),
                        add.w * base.y + base.w * add.y + (add.z * base.x - add.x * base.z),
                        add.w * base.z + base.w * add.z + (add.x * base.y - add.y * base.x),
                        add.w * base.w - (add.x * base.x + add.y * base.y + add.z * base.z)};
        expectNear4(joint(1).mQuat, expect);
        // The first motion has no translation track on joint 1, so the addition w goes on top of
        // the rest translation (0, 1, 0).
        expectNear4(joint(1).mTrans, {w, 1, 0, 0});
        // Makes room for the next load(). The null pointer keeps TearDown from releasing the list
        // a second time.
        unit.setMotionList(0, nullptr);
        list->release();
        list = nullptr;
    }
}

TEST_F(Motions, ReplacingFirstSlotKeepsUntrackedJoints) {
    load({motion(0, {constant(0, 1, axisAngle(1, 0, 0, 30))})});
    // Set by hand and not tracked by the motion. Without ATTR_REPLACE the first slot would put
    // this joint back into its rest pose.
    joint(2).mQuat = axisAngle(0, 0, 1, 10);
    joint(2).mTrans = {7, 7, 7, 0};
    unit.setMotion(0, 0, 0, 0, 1, uModel::ATTR_REPLACE);
    unit.updateMotion();
    expectNear4(joint(1).mQuat, axisAngle(1, 0, 0, 30));
    expectNear4(joint(2).mQuat, axisAngle(0, 0, 1, 10));
    expectNear4(joint(2).mTrans, {7, 7, 7, 0});
}

TEST_F(Motions, IdentityRestGivesIdentityAndZero) {
    load({motion(0, {constant(0, 1, axisAngle(1, 0, 0, 30))})});
    // Untracked joints then start from identity and zero instead of their bind pose, here (0, 1,
    // 0).
    unit.mMotionCalcFlag |= uModel::CALC_IDENTITY_REST;
    unit.setMotion(0, 0, 0, 0, 1, 0);
    unit.updateMotion();
    expectNear4(joint(2).mQuat, {0, 0, 0, 1});
    expectNear4(joint(2).mTrans, {0, 0, 0, 0});
    // The flag is read at each update, so clearing it brings the bind pose back without a new
    // start.
    unit.mMotionCalcFlag &= ~uModel::CALC_IDENTITY_REST;
    unit.updateMotion();
    expectNear4(joint(2).mTrans, {0, 1, 0, 0});
}

TEST_F(Motions, DirectionJointOnTheAnchorIsAZeroVector) {
    // Joint 1 of kind 5: joint 2 gets kind 2, joint 3 kind 20 (its target).
    // The anchor is joint 0's world position: the model's own, (5, 0, 0).
    unit.mPos = {5, 0, 0, 0};
    struct Case {
        VxVector4 target, trans;
        f32 length;
    } cases[] = {{{0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f}, {{0, 0, 2, 0}, {0, 0, 1, 0}, 2.0f}};
    for (const Case& c : cases) {
        load({motion(0, {constant(0, 1, {0, 0, 0, 1}, 1.0f, 5), constant(1, 3, c.target)})});
        // The still root keeps the unit, and with it the anchor, at (5, 0, 0).
        unit.setMotion(0, 0, 0, 0, 0, uModel::ATTR_ROOT_STILL);
        unit.updateMotion();
        EXPECT_EQ(joint(3).mType, 20);
        expectNear4(joint(3).mTrans, c.trans);
        EXPECT_FLOAT_EQ(joint(3).mLength, c.length);
        EXPECT_EQ(unit.mSolverJoints, 1);
        unit.setMotionList(0, nullptr);
        list->release();
        list = nullptr;
    }
}

TEST_F(Motions, BothDecodersAgreeWhereBothApply) {
    MotionDesc a = motion(0, {linear(1, 1, {0, 0, 0, 0}, {1, 2, 3, 0}, 20), constant(0, 2, axisAngle(1, 1, 0, 50))});
    Track rot;
    rot.mFormat = nMotion::FORMAT_QUAT_F32_FRAMES;
    rot.mUsage = 0;
    rot.mJointNo = 1;
    rot.mKeys = {{0, axisAngle(0, 1, 0, 0)}, {20, axisAngle(0, 1, 0, 120)}};
    a.mTracks.push_back(rot);
    MotionDesc b =
        motion(0, {constant(0, 1, axisAngle(1, 0, 0, 70), 0.7f), linear(1, 2, {1, 0, 0, 0}, {0, 0, 4, 0}, 20)});
    load({a, b});
    // A second unit on the same model and list; both get the same slots, speeds and blend and are
    // stepped together.
    uModel full;
    full.setModel(resource);
    full.setMotionList(0, list);
    full.mDeltaTime = 1.0f;
    full.mLatchedAttr = 0;
    for (uModel* u : {&unit, &full}) {
        u->setMotion(0, 0, 0, 3, 1.5f, 0);
        u->setMotion(1, 1, 0, 2, 1, 0);
        u->getMotionSlot(1).mBlend = 0.6f;
    }
    full.mMotionCalcFlag |= 0x80000000u;
    for (int f = 0; f < 12; ++f) {
        unit.updateMotion();
        full.updateMotion();
        for (u32 j = 0; j < unit.getJointNum(); ++j) {
            // Compared within a tolerance; the test on the eleven joints asks for equal bits.
            expectNear4(unit.getJoint(j)->mQuat, full.getJoint(j)->mQuat);
            expectNear4(unit.getJoint(j)->mTrans, full.getJoint(j)->mTrans);
        }
    }
    full.setMotionList(0, nullptr);
    full.setModel(nullptr);
}

// Eleven joints, so that the fast decoder's rotation blends run in whole
// groups of four and in a group left part-filled. The second and third
// slots turn some joints the far way round (the blend flips them), toward a
// rotation of no length (the blend keeps the first one's) and by their own
// weights; both decoders must give the same bits.
TEST(MotionDecoders, FastAndFullDecodersGiveTheSameBits) {
    constexpr u32 kJoints = 11;
    rModel* resource = chainModel(kJoints);
    std::vector<MotionDesc> motions(3);
    for (u32 n = 0; n < 3; ++n) {
        motions[n].mFrameNum = 25;
        motions[n].mLoopFrame = 0;
        for (u32 j = 1; j < kJoints; ++j) {
            Track rot;
            rot.mFormat = nMotion::FORMAT_QUAT11;
            rot.mUsage = 0;
            rot.mJointNo = static_cast<u8>(j);
            // The third motion's weights run from 0.3 on joint 1 to 0.75 on joint 10, so the
            // joints of one group blend by different amounts.
            rot.mWeight = n == 2 ? 0.25f + 0.05f * static_cast<f32>(j) : 1.0f;
            for (u32 f = 0; f < 25; f += 6) {
                // Spreads the angles over 0 to 169 degrees: frame 6 of joint 3 in the second
                // motion gets 42 + 69 + 41 = 152.
                const f32 a = static_cast<f32>((f * 7 + j * 23 + n * 41) % 170);
                VxVector4 q = axisAngle(1.0f, 0.2f * static_cast<f32>(n), 0.3f, a);
                // Joints 3, 6 and 9 get the opposite sign, the same rotation reached the far way
                // round.
                if (n == 1 && j % 3 == 0) q = vxScale(q, -1.0f);
                rot.mKeys.push_back({f, q});
            }
            // Replaces the whole track, so joint 5 blends toward a quaternion of length 0 on each
            // frame.
            if (n == 1 && j == 5) rot = constant(0, 5, {0, 0, 0, 0});
            motions[n].mTracks.push_back(rot);
            motions[n].mTracks.push_back(linear(1, static_cast<u8>(j), {0, 1, 0, 0},
                                                {0.1f * static_cast<f32>(n), 1, static_cast<f32>(j), 0}, 24));
        }
    }
    rMotionList* list = loadList(motions);
    uModel fast, full;
    for (uModel* u : {&fast, &full}) {
        u->setModel(resource);
        u->setMotionList(0, list);
        u->mDeltaTime = 1.0f;
        u->setBlendNum(3);
        for (u32 s = 0; s < 3; ++s) {
            u->setMotion(s, s, 0, static_cast<f32>(s * 5), 0.7f, 0);
            // Slot 0 is the base for the other two and keeps its own blend value.
            if (s > 0) u->getMotionSlot(s).mBlend = s == 1 ? 0.6f : 1.0f;
        }
    }
    // The only setting in which the two units differ, so a difference in the results comes from
    // the decoder.
    full.mMotionCalcFlag |= 0x80000000u;
    // Compares the stored bits, because == on floats would let 0 and -0 pass as equal.
    auto bits = [](const VxVector4& v) {
        std::array<u32, 4> b;
        std::memcpy(b.data(), &v, sizeof(b));
        return b;
    };
    for (int f = 0; f < 20; ++f) {
        fast.updateMotion();
        full.updateMotion();
        for (u32 j = 0; j < kJoints; ++j) {
            EXPECT_EQ(bits(fast.getJoint(j)->mQuat), bits(full.getJoint(j)->mQuat)) << "frame " << f << " joint " << j;
            EXPECT_EQ(bits(fast.getJoint(j)->mTrans), bits(full.getJoint(j)->mTrans))
                << "frame " << f << " joint " << j;
        }
    }
    // Both units must have let go of the shared list and model before the last references are
    // released below.
    for (uModel* u : {&fast, &full}) {
        u->setMotionList(0, nullptr);
        u->setModel(nullptr);
    }
    list->release();
    resource->release();
}

// ---- Root motion ----

TEST_F(Motions, TurnedWalkTravelsAlongItsOwnAxisThroughTheWrap) {
    load({motion(0, {linear(4, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 20)})});
    unit.mQuat = axisAngle(0, 1, 0, 90);
    unit.setMotion(0, 0, 0, 0, 1.0f, 0);
    // Decodes frame 0, which gives the root a previous value but no travel yet.
    unit.updateMotion();
    // 45 steps cross the wrap at frame 20 twice, and travel must go on evenly there. The walk runs
    // along the model's Z at 1 / 20 per frame, which the turn of 90 degrees about Y makes the
    // world's X.
    for (int i = 1; i <= 45; ++i) {
        const VxVector4 before = unit.mPos;
        unit.updateMotion();
        EXPECT_NEAR(unit.mPos.x - before.x, 0.05f, 1e-5f) << i;
        EXPECT_NEAR(unit.mPos.z - before.z, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(unit.mDeltaPos.x, 0.05f, 1e-5f);
    }
    EXPECT_NEAR(unit.mPos.x, 45 * 0.05f, 1e-4f);
    expectNear4(unit.mQuat, axisAngle(0, 1, 0, 90));
}

TEST_F(Motions, NullTransScaleCancelsTravelInTheModelsAxes) {
    load({motion(0, {linear(4, 0, {0, 0, 0, 0}, {0, 1, 1, 0}, 20)})});
    unit.mQuat = axisAngle(0, 1, 0, 90);
    // A factor for each of the model's axes: 0 takes the rise along Y out and 1 leaves the walk
    // along Z.
    unit.mNullTransScale = {1, 0, 1, 0};
    unit.setMotion(0, 0, 0, 0, 1.0f, 0);
    for (int i = 0; i < 11; ++i) unit.updateMotion();
    EXPECT_NEAR(unit.mPos.y, 0.0f, 1e-6f);
    // Eleven updates decode frames 0 to 10, and 10 / 20 of the walk is 0.5, along X because of the
    // turn.
    EXPECT_NEAR(unit.mPos.x, 0.5f, 1e-5f);
}

TEST_F(Motions, StillRootDoesNotMoveTheModel) {
    load({motion(0, {linear(4, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 20), constant(3, 0, axisAngle(0, 1, 0, 30))})});
    unit.setMotion(0, 0, 0, 0, 1.0f, uModel::ATTR_ROOT_STILL);
    for (int i = 0; i < 5; ++i) unit.updateMotion();
    expectNear4(unit.mPos, {0, 0, 0, 0});
    expectNear4(unit.mDeltaPos, {0, 0, 0, 0});
    expectNear4(unit.mDeltaQuat, {0, 0, 0, 1});
    // The slot's own root values still follow the motion.
    EXPECT_NEAR(slot(0).mPrevTrans.z, 4.0f / 20.0f, 1e-5f);
}

TEST_F(Motions, AbsoluteScaledRootSetsThePosition) {
    load({motion(0, {linear(4, 0, {0, 0, 0, 0}, {2, 4, 6, 0}, 20)})});
    unit.mScale = {2, 2, 2, 0};
    unit.mPos = {9, 9, 9, 0};
    // Frame 10 of 20 is half of the track, (1, 2, 3), and the scale of 2 makes it (2, 4, 6). The
    // old position is replaced, not added to.
    unit.setMotion(0, 0, 0, 10.0f, 0.0f, uModel::ATTR_ROOT_ABSOLUTE_SCALED);
    unit.updateMotion();
    expectNear4(unit.mPos, {2, 4, 6, 0});
    // Setting a position is not travel, so no movement is reported.
    expectNear4(unit.mDeltaPos, {0, 0, 0, 0});
}

TEST_F(Motions, ZeroLengthRotationsKeepThePreviousOne) {
    const VxVector4 zero{0, 0, 0, 0}, q = axisAngle(1, 0, 0, 40);
    // A blend toward a zero quaternion, and a root whose rotation has no
    // inverse.
    load({motion(0, {constant(0, 1, q), constant(3, 0, zero), linear(4, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, 20)}),
          motion(0, {constant(0, 1, zero)})});
    unit.mQuat = axisAngle(0, 1, 0, 30);
    unit.setMotion(0, 0, 0, 0, 1, 0);
    unit.setMotion(1, 1, 0, 0, 1, 0);
    for (int i = 0; i < 4; ++i) unit.updateMotion();
    expectNear4(joint(1).mQuat, q);
    expectNear4(unit.mQuat, axisAngle(0, 1, 0, 30));
    EXPECT_TRUE(std::isfinite(unit.mPos.x) && std::isfinite(unit.mPos.z));
    // Four updates decode frames 0 to 3, a walk of 3 / 20 = 0.15, so the bad root rotation must
    // not swallow the travel.
    EXPECT_GT(vxLength3(unit.mPos), 0.1f);
}
