// Hit particles: invisible spheres whose radius grows or shrinks by a
// fixed step up to a maximum.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorHit.h"
#include "engine/effect/tests/particle_family_support.h"

namespace gen_hit_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorHit;

// The range is added to the start to give the maximum: start 1, range 3 and step 2 go from 1 to 3,
// then stop at 4 instead of 5.
Bytes hitBlock(f32 start, f32 range, f32 step) {
    Bytes p(G::kParamBytes);
    putF(p, 0x28, 1.0f);
    putF(p, 0x40, start);
    putF(p, 0x44, range);
    putF(p, 0x48, step);
    return p;
}

class HitTest : public FamilyFixture {
protected:
    uEffect* playHits(const Bytes& p) {
        FamilyEntry s;
        // Kind 11 is what makes the unchecked cast in gen valid; the result is null when the
        // effect refuses to start.
        s.kind = 11;
        s.run = 1;
        s.repeat = 1;
        return play(s, p);
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
};

TEST_F(HitTest, RadiusStepsUpToItsMaximum) {
    struct Case {
        f32 start, range, step;
        // Takes the particle's age and gives the radius before the size scale.
        f32 (*expect)(u32 age);  // below 0: the particle is gone
    } cases[] = {
        // A step of 0 keeps the start radius.
        {2.0f, 5.0f, 0.0f, [](u32) { return 2.0f; }},
        // 1, 3, 4, 4 ...
        {1.0f, 3.0f, 2.0f, [](u32 a) { return a == 0 ? 1.0f
                                           : a == 1  ? 3.0f
                                                     : 4.0f; }},
        // 1, 0.5, 0, then released.
        {1.0f, 0.0f, -0.5f, [](u32 a) { return a < 3 ? 1.0f - 0.5f * static_cast<f32>(a) : -1.0f; }},
        // A negative range clamps a growing radius to a maximum below the start.
        {5.0f, -2.0f, 1.0f, [](u32 a) { return a == 0 ? 5.0f : 3.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.range << " " << c.step);
        uEffect* e = playHits(hitBlock(c.start, c.range, c.step));
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        G* g = gen(e);
        // The particle exists only once a frame has run, so the pointer is taken after this.
        frame(e);
        ASSERT_NE(g->mpFirst, nullptr);
        EXPECT_EQ(g->mDrawType, 54);
        const auto* p = static_cast<const G::Particle*>(g->mpFirst);
        for (int f = 0; f < 6; ++f) {
            // Looking up by the particle's own age, not by the loop counter, keeps the table
            // independent of how far the first frame has already taken it.
            const u32 age = p->mAge;
            const f32 want = c.expect(age);
            if (want < 0.0f) {
                EXPECT_EQ(g->mpFirst, nullptr) << age;
                break;
            }
            ASSERT_EQ(g->mpFirst, p);
            EXPECT_FLOAT_EQ(p->mHitRadius[p->current()], want * g->mSizeScale) << age;
            frame(e);
            // Once the list is empty p must not be read again, so the check uses the saved age:
            // for start 1 and step -0.5, age 2 has radius 0 and age 3 expects -1.
            if (!g->mpFirst) {
                EXPECT_LT(c.expect(age + 1), 0.0f) << age;
                break;
            }
        }
        e->kill();
        mUnits->update();
    }
}

// Tells the two radii apart: mBaseHitRadius holds the unscaled value, which stops at 2 + 1 = 3,
// and mHitRadius is that value times mSizeScale.
TEST_F(HitTest, DrawnRadiusFollowsTheSizeMultiplier) {
    uEffect* e = playHits(hitBlock(2.0f, 1.0f, 1.0f));
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    for (int f = 0; f < 3; ++f) frame(e);
    const auto* p = static_cast<const G::Particle*>(g->mpFirst);
    ASSERT_NE(p, nullptr);
    // Growth has stopped at 3; the multiplier still applies at every step.
    const f32 before = g->mSizeScale;
    // Set between frames, so the following frame has to pick it up; the old scale must be read
    // before it.
    e->mParticleScale = 2.5f;
    frame(e);
    EXPECT_FLOAT_EQ(g->mSizeScale, before * 2.5f);
    EXPECT_FLOAT_EQ(p->mBaseHitRadius, 3.0f);
    EXPECT_FLOAT_EQ(p->mHitRadius[p->current()], 3.0f * g->mSizeScale);
}

// Four bytes short is enough for a refusal here, whereas a block of only kHeadBytes is accepted
// when the motion block names a mode record that supplies the radii.
TEST_F(HitTest, BlockWithoutTheRadiusFieldsIsRefused) {
    Bytes cut = hitBlock(1.0f, 1.0f, 1.0f);
    cut.resize(G::kParamBytes - 4);
    EXPECT_EQ(playHits(cut), nullptr);
}

}  // namespace

}  // namespace gen_hit_test
