/*
 * These tests build animation blocks in memory, load them through a material file and read back
 * the slot times and constants that result. A test chooses a set for a slot with play, places or
 * advances the slot time, and calls update, which evaluates the tracks into the material's own
 * constant data. Where a step was taken, a further update with step 0 brings the constants level
 * with the new time before they are read. The last tests follow those constants into the
 * per-parity copies and the draw bindings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/render/material/Animation.h"
#include "engine/render/material/CBuffer.h"
#include "testing/MaterialFixture.h"

namespace material_animation_test {

using namespace materialtest;
using W = rMaterialWriter;

namespace {

// Keys are stored as u32 words, so a float value travels as its bit pattern; memcpy takes the
// pattern without breaking the aliasing rules.
u32 bits(f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    return w;
}

// Builds a track that drives one float word. Keys are flattened into frame, value pairs while
// mKeyCount counts pairs: {10, 0} and {20, 1} give a count of 2 and four words.
W::Track scalar(u32 mode, std::vector<std::pair<u32, f32>> keys, u32 word = 0) {
    W::Track t;
    t.mTarget = "CBFixed508";
    t.mKind = 0;
    t.mMode = mode;
    // The word index starts at bit 12, so word 1 gives 0x1000; the zero bits below it ask for a
    // single element.
    t.mSelector = word << 12;
    t.mKeyCount = static_cast<u32>(keys.size());
    for (auto [frame, value] : keys) {
        t.mKeys.push_back(frame);
        t.mKeys.push_back(bits(value));
    }
    return t;
}

W::TrackSet set(const char* name, u32 length, bool loop, std::vector<W::Track> tracks) {
    W::TrackSet s;
    s.mName = name;
    s.mLength = length;
    s.mLoop = loop;
    s.mTracks = std::move(tracks);
    return s;
}

// The fixture keeps the loaded file as a member, so the material pointers the helpers return stay
// usable until the test ends.
class MaterialAnimation : public MaterialDrawFixture {
protected:
    // A material with the 16-word material constant block and the sets.
    nDraw::Material* load(const std::vector<W::TrackSet>& sets) { return loadBlock(W::animationBlock(sets)); }
    // EXPECT is used because ASSERT needs a function that returns void. A failed load therefore
    // carries on to the return, and the callers have to check the pointer for null.
    nDraw::Material* loadBlock(const std::vector<u8>& block) {
        W w = writer();
        w.add("m");
        // All 16 words start at 0, so a word that no track writes still reads 0; some tests rely
        // on that.
        w.mMaterials[0].mParameters = {constants("CBFixed508", std::vector<u32>(16, 0))};
        w.mMaterials[0].mAnimation = block;
        std::vector<u8> bytes;
        EXPECT_TRUE(w.build(&bytes));
        EXPECT_TRUE(loadInto(&file, bytes));
        return file.getMaterial(0);
    }
    // Reads from the material's own block without checking; n must be below 16 and the block must
    // be present.
    f32 word(nDraw::Material* m, u32 n) {
        f32 v;
        std::memcpy(&v, m->getConstantData(nDraw::Material::kMaterialConstantsId) + 4 * n, 4);
        return v;
    }
    // The value of word 0 after one update at slot time t.
    f32 at(nDraw::Material* m, f32 t) {
        m->setSlotTime(0, t);
        m->update(0.0f);
        return word(m, 0);
    }
    rMaterial file;
};

}  // namespace

TEST_F(MaterialAnimation, TimesHoldWrapAndRunBackwards) {
    // The sets have no tracks, because this test looks at slot times and not at values.
    nDraw::Material* m = load({set("once", 60, false, {}), set("loop", 60, true, {}), set("empty", 0, true, {})});
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->getAnimation(), nullptr);
    EXPECT_EQ(m->getAnimation()->findSet("loop"), 1);
    EXPECT_EQ(m->getAnimation()->findSet("walk"), -1);
    m->play(0, 0);
    // The 61st step would pass the length of 60; a set that does not loop stays at its end.
    for (u32 i = 0; i < 61; ++i) m->update(1.0f);
    EXPECT_EQ(m->getSlot(0).mTime, 60.0f);
    m->play(0, 1);
    m->setSlotTime(0, 59.5f);
    m->update(1.0f);
    // 59.5 + 1 = 60.5, which wraps by one length to 0.5.
    EXPECT_EQ(m->getSlot(0).mTime, 0.5f);
    // The speed scales the step, so an update of 1 now moves the time by -1: 0.5 becomes -0.5 and
    // wraps to 59.5.
    m->mAnimationSpeed = -1.0f;
    m->update(1.0f);
    EXPECT_EQ(m->getSlot(0).mTime, 59.5f);
    m->play(0, 0);
    m->setSlotTime(0, 0.5f);
    m->update(1.0f);
    // Running backwards without a loop, 0.5 - 1 stops at the start instead of wrapping.
    EXPECT_EQ(m->getSlot(0).mTime, 0.0f);
    // A loop of length 0, steps that are no number or huge: the time holds
    // or wraps in one step.
    m->mAnimationSpeed = 1.0f;
    m->play(1, 2);
    m->update(1.0f);
    EXPECT_EQ(m->getSlot(1).mTime, 0.0f);
    m->play(0, 1);
    m->update(std::numeric_limits<f32>::quiet_NaN());
    EXPECT_EQ(m->getSlot(0).mTime, 0.0f);
    // Floats near 6e9 are 512 apart, so taking off 60 again and again would round back to the same
    // number and never finish. The wrap has to be a single remainder.
    m->update(6.0e9f);
    EXPECT_GE(m->getSlot(0).mTime, 0.0f);
    EXPECT_LT(m->getSlot(0).mTime, 60.0f);
    m->play(2, 7);  // past the set count: nothing plays
    m->update(1.0f);
    EXPECT_EQ(m->getSlot(2).mTime, 0.0f);
}

TEST_F(MaterialAnimation, KeysInterpolateLinearlyAndCubically) {
    nDraw::Material* m = load({set("lin", 60, false, {scalar(1, {{10, 0.0f}, {20, 1.0f}})}),
                               set("wrap", 60, true, {scalar(4, {{0, 0.0f}, {30, 1.0f}})}),
                               set("hold", 60, true, {scalar(2, {{0, 0.0f}, {30, 1.0f}})}),
                               set("linwrap", 60, true, {scalar(3, {{0, 0.0f}, {30, 1.0f}})}),
                               set("step", 60, true, {scalar(0, {{0, 0.25f}, {30, 1.0f}})}),
                               set("same", 60, true, {scalar(2, {{10, 0.5f}, {10, 1.0f}})})});
    ASSERT_NE(m, nullptr);
    m->play(0, 0);
    EXPECT_FLOAT_EQ(at(m, 15.0f), 0.5f);
    // Before the first key, mode 1 extends the first segment: the slope is 0.1 a frame, and 5
    // frames ahead of key 10 that gives -0.5.
    EXPECT_FLOAT_EQ(at(m, 5.0f), -0.5f);
    EXPECT_FLOAT_EQ(at(m, 25.0f), 1.0f);  // past the last key: held
    m->play(0, 1);
    // Past the last key the next key is key 0 one length later, and the
    // key after it key 0 again: tangents 0 and -0.5.
    EXPECT_FLOAT_EQ(at(m, 45.0f), 0.5625f);
    EXPECT_FLOAT_EQ(at(m, 30.0f), 1.0f);
    m->play(0, 2);
    // The set loops, yet mode 2 keeps the last key's value past frame 30. Wrapping of the time and
    // wrapping of the keys are separate choices.
    EXPECT_FLOAT_EQ(at(m, 45.0f), 1.0f);
    EXPECT_FLOAT_EQ(at(m, 15.0f), 0.5f);
    m->play(0, 3);
    // Mode 3 runs in a straight line from 1 at frame 30 to key 0 at frame 60, so frame 45 is
    // halfway.
    EXPECT_FLOAT_EQ(at(m, 45.0f), 0.5f);
    m->play(0, 4);
    // Mode 0 does not blend: key 0 holds until frame 30 is reached.
    EXPECT_FLOAT_EQ(at(m, 29.0f), 0.25f);
    m->play(0, 5);  // equal key frames: no division by zero
    const f32 v = at(m, 10.0f);
    EXPECT_TRUE(std::isfinite(v));
}

// A track offset of 0 names no track: the set keeps the others.
TEST_F(MaterialAnimation, ATrackOffsetOfZeroIsNoTrack) {
    std::vector<u8> block =
        W::animationBlock({set("s", 60, false, {scalar(1, {{0, 5.0f}}), scalar(1, {{0, 2.0f}}, 1)})});
    u32 setAt;
    // Byte 4 of the block holds the offset of set 0, and byte 16 of that set the offset of its
    // first track. Clearing the latter drops the track that would write 5 into word 0.
    std::memcpy(&setAt, block.data() + 4, 4);
    std::memset(block.data() + setAt + 16, 0, 4);
    nDraw::Material* m = loadBlock(block);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->getAnimation(), nullptr);
    ASSERT_EQ(m->getAnimation()->getSet(0).mTracks.size(), 1u);
    m->play(0, 0);
    m->update(0.0f);
    EXPECT_EQ(word(m, 0), 0.0f);
    EXPECT_EQ(word(m, 1), 2.0f);
}

TEST_F(MaterialAnimation, GeneratorsAndLaterSlotsWin) {
    W::Track gen;
    gen.mTarget = "CBFixed508";
    gen.mKind = 4;
    gen.mKeyCount = 1;
    gen.mSelector = 1u << 12;
    // A generator key takes 20 words although mKeyCount is 1, so the count alone does not give the
    // size of the key data.
    gen.mKeys.assign(20, 0);
    gen.mKeys[0] = 1u | 1u << 4 | 10u << 8;  // line, phase mode 1, period 10
    gen.mKeys[1] = bits(0.0f);
    gen.mKeys[2] = bits(1.0f);
    W::Track shortPeriod = gen;
    // Same shape, but with phase mode 0 and a period of 1.
    shortPeriod.mKeys[0] = 1u | 1u << 8;
    nDraw::Material* m = load({set("gen", 60, true, {gen}), set("a", 60, true, {scalar(1, {{0, 2.0f}})}),
                               set("b", 60, true, {scalar(1, {{0, 3.0f}})}), set("short", 60, true, {shortPeriod})});
    ASSERT_NE(m, nullptr);
    m->play(0, 0);
    // The phase rises to 1 at half the period and falls back. It works on whole frames: 7.5 counts
    // as frame 7, and (10 - 7) / 5 = 0.6, where the fraction would have given 0.5.
    for (auto [t, phase] : {std::pair{0.0f, 0.0f}, {5.0f, 1.0f}, {10.0f, 0.0f}, {7.5f, 0.6f}}) {
        m->setSlotTime(0, t);
        m->update(0.0f);
        EXPECT_FLOAT_EQ(word(m, 1), phase) << t;
    }
    m->play(0, 3);  // a period below 2 gives the phase 0
    m->setSlotTime(0, 3.0f);
    m->update(0.0f);
    // The loop above left 0.6 in this word, so the 0 cannot be a leftover.
    EXPECT_EQ(word(m, 1), 0.0f);
    m->play(0, 1);
    m->play(1, 2);
    m->update(1.0f);
    // Both slots write word 0, slot 0 with 2 and slot 1 with 3; the higher slot is applied last.
    EXPECT_EQ(word(m, 0), 3.0f);
}

TEST_F(MaterialAnimation, ClonesShareTheAnimationAndPlayOnTheirOwn) {
    // The value equals the frame, so word 0 reads directly as the evaluated time.
    W::TrackSet s = set("auto", 60, true, {scalar(1, {{0, 0.0f}, {60, 60.0f}})});
    s.mAutoPlay = true;
    nDraw::Material* m = load({s});
    ASSERT_NE(m, nullptr);
    // An auto-play set occupies slot 0 after the load, without a call to play.
    EXPECT_EQ(m->getSlot(0).mSet, 0);
    nDraw::Animation* a = m->getAnimation();
    EXPECT_EQ(a->getRefCount(), 1);
    nDraw::Material* copy = m->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAnimation(), a);
    EXPECT_EQ(a->getRefCount(), 2);
    copy->update(10.0f);
    // Step 0 leaves the time at 10 and evaluates the track there.
    copy->update(0.0f);
    EXPECT_FLOAT_EQ(word(copy, 0), 10.0f);
    // The clone shares the animation data but has its own slots, so advancing it leaves the
    // original at 0.
    EXPECT_EQ(m->getSlot(0).mTime, 0.0f);
    copy->release();
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(MaterialAnimation, StoreWritesOnlyTheCurrentParity) {
    W::TrackSet s = set("auto", 60, true, {scalar(1, {{0, 0.0f}, {60, 60.0f}})});
    s.mAutoPlay = true;
    s.mListed = {"CBFixed508", "CBFixed508", "NoSuchBlock"};
    nDraw::Material* m = load({s});
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->hasAnimatedConstants());
    nDraw::CBuffer* list = m->getAnimatedConstants()->getAnimated();
    // The repeated name is listed once and the unknown name is skipped without failing the load.
    EXPECT_EQ(list->getCount(), 1u);
    m->update(6.0f);
    m->update(0.0f);
    m->storeAnimatedConstants();
    const u32 parity = nDraw::CBuffer::currentParity();
    f32 stored, other;
    std::memcpy(&stored, list->getCopy(nDraw::Material::kMaterialConstantsId, parity), 4);
    // Parity is 0 or 1, so the xor picks the other copy, which still holds the initial 0.
    std::memcpy(&other, list->getCopy(nDraw::Material::kMaterialConstantsId, parity ^ 1u), 4);
    EXPECT_FLOAT_EQ(stored, 6.0f);
    EXPECT_EQ(other, 0.0f);
}

TEST_F(MaterialAnimation, DrawsBindASnapshotOrTheParityCopy) {
    W::TrackSet s = set("auto", 60, true, {scalar(1, {{0, 0.0f}, {60, 60.0f}})});
    s.mAutoPlay = true;
    s.mListed = {"CBFixed508"};
    nDraw::Material* m = load({s});
    ASSERT_NE(m, nullptr);
    m->update(6.0f);
    m->update(0.0f);
    // Snapshot (the default): a copy made in frame memory at the draw, which
    // later evaluation leaves alone.
    m->applyState(draw.get(), 0);
    const uintptr_t snapshot = draw->getBinding(kConstants).mValue;
    ASSERT_TRUE(render->isFrameMemory(reinterpret_cast<const void*>(snapshot)));
    EXPECT_FLOAT_EQ(*reinterpret_cast<const f32*>(snapshot), 6.0f);
    m->update(10.0f);
    m->update(0.0f);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const f32*>(snapshot), 6.0f);
    // Parity copies: the stored copy of this frame, id word 0.
    m->mSnapshotConstants = 0;
    // The store must come before applyState here, because the binding points at the stored copy
    // and not at the live constants. The time is now 6 + 10 = 16.
    m->storeAnimatedConstants();
    m->applyState(draw.get(), 0);
    const nDraw::CBuffer* list = m->getAnimatedConstants()->getAnimated();
    EXPECT_EQ(draw->getBinding(kConstants).mValue,
              reinterpret_cast<uintptr_t>(
                  list->getCopy(nDraw::Material::kMaterialConstantsId, nDraw::CBuffer::currentParity())));
    EXPECT_EQ(draw->getBinding(kConstants).mKey, 0u);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const f32*>(draw->getBinding(kConstants).mValue), 16.0f);
}

}  // namespace material_animation_test
