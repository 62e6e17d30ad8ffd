// Filter particles: one screen-filter request per particle and frame,
// handed to the multi-filter unit of the filter's kind for every layer of
// the effect, with the particle's centre, colour and strength.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorFilter.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/postfx/uBloomFilter.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/postfx/uGodRaysFilter.h"
#include "engine/postfx/uMultiFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"
#include "engine/scene/sUnit.h"

namespace gen_filter_requests_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorFilter;

// Makes the parameter block the tests start from. Only two fields are set here, and the tests
// write the others at raw byte offsets. From 0x61 up the meaning of an offset depends on the kind:
// 0x70 is a gamma target for colour correction, the left mask edge for blur and the dispersion for
// bloom.
Bytes filterBlock(u8 kind) {
    Bytes p(G::kParamBytes);
    putF(p, 0x28, 1.0f);
    p[0x40] = kind;
    return p;
}

// Plays a filter effect with one particle, then reads back what its generator handed to the
// multi-filter units. The usual path is playFilter, frame to emit the particle, setParticle to
// plant known values, postMove to make a new request, and lastParam to read it.
class FilterGenTest : public FamilyFixture {
protected:
    // The result must be checked before use, because a refused block gives null. With appear left
    // at 0 there is no envelope, so the request carries -1 as its remaining frames.
    uEffect* playFilter(const Bytes& p, u32 appear = 0) {
        FamilyEntry s;
        s.kind = 9;
        s.appear = appear;
        s.run = 1;
        s.repeat = 1;
        s.motion = 0;
        return play(s, p);
    }
    // The cast is unchecked. It holds because playFilter plays a single entry, so the first
    // generator is the filter generator.
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    // The pointer is null until a request of that kind has been made for the view, and several
    // tests use this to show that nothing was requested.
    uMultiFilter* unit(u32 kind, u32 view = 0) { return mFx->getFilterGroup(kind).mpUnits[view]; }
    // The newest entry of the kind's unit for view 0.
    template <class P>
    const P* lastParam(u32 kind) {
        // Requests are appended, so the newest sits at mEntry - 1. Both a missing unit and one
        // without entries give null. P must be the parameter type that belongs to the kind, since
        // nothing here checks the cast.
        uMultiFilter* u = unit(kind);
        if (!u || u->mEntry == 0) return nullptr;
        return static_cast<const P*>(u->getParam(u->mEntry - 1));
    }
    const uMultiFilter::EntryHeader* lastHeader(u32 kind) {
        uMultiFilter* u = unit(kind);
        return u && u->mEntry ? u->getEntry(u->mEntry - 1) : nullptr;
    }
    // The one particle, set to the given colour, strength and place in both
    // copies.
    static G::Particle* setParticle(G* g, const VxVector4& colour, f32 strength, const VxVector4& at) {
        // Only the first particle is changed. Null means that none is alive, so a frame has to run
        // before this is called.
        auto* p = static_cast<G::Particle*>(g->mpFirst);
        if (!p) return nullptr;
        // A particle keeps a current and a previous copy of these values. Writing both makes the
        // result independent of the slot, or blend of slots, that postMove reads.
        for (u32 k = 0; k < 2; ++k) {
            p->mFilterColor[k] = colour;
            p->mFilterFade[k] = strength;
            p->mPos[k] = at;
        }
        return p;
    }
};

TEST_F(FilterGenTest, ColourCorrectionStepsFollowTheBlendAmountAndStrength) {
    // The amount byte counts as a fraction of 255 and is multiplied by the strength. In the last
    // row 51 / 255 = 0.2, times 0.5 gives 0.1, so step 0 gets 1 - 0.1 = 0.9 in its channels and
    // step 1 the colour times 0.1, for example 0.2 * 0.1 = 0.02 in x.
    struct Case {
        u8 amount;
        f32 strength;
        u32 type0;
        f32 v0;  // step 0's vector (all channels) when the colour is not in it
        bool colourInStep0;
        f32 colourScale1;  // step 1 carries the colour times this
    } cases[] = {
        // Blend amount 0: the colour goes in as step 0 with the block's kind.
        {0, 1.0f, 5, 0.0f, true, 0.0f},
        {0, 0.3f, 5, 0.0f, true, 0.0f},
        // 255 at strength 1: step 0 kind 8 with (0, 0, 0), step 1 the full colour.
        {255, 1.0f, 8, 0.0f, false, 1.0f},
        // 255 at strength 0: step 0 (1, 1, 1), step 1 nothing.
        {255, 0.0f, 8, 1.0f, false, 0.0f},
        {51, 0.5f, 8, 0.9f, false, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.amount} << " " << c.strength);
        Bytes block = filterBlock(G::COLOR_CORRECT);
        block[0x80] = 5;
        block[0x81] = c.amount;
        // The gamma targets are 3, 1 and 0, so one channel rises, one stays and one falls. At
        // strength 0.3 they give 1.6, 1 and 0.7.
        putF(block, 0x70, 3.0f);
        putF(block, 0x74, 1.0f);
        putF(block, 0x78, 0.0f);
        uEffect* e = playFilter(block);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        G* g = gen(e);
        frame(e);
        ASSERT_NE(setParticle(g, {0.2f, 0.4f, 0.6f, 1.0f}, c.strength, {1, 2, 3, 0}), nullptr);
        // This postMove makes a request from the planted values, and lastParam then picks it as
        // the newest entry.
        g->postMove();
        const auto* q = lastParam<uColorCorrectFilter::Param>(sEffect::FilterGroup::COLOR_CORRECT);
        ASSERT_NE(q, nullptr);
        const auto& s0 = q->mCorrectorParam[0];
        const auto& s1 = q->mCorrectorParam[1];
        EXPECT_EQ(s0.mType, c.type0);
        if (c.colourInStep0) {
            EXPECT_FLOAT_EQ(s0.mFactor.x, 0.2f);
            EXPECT_FLOAT_EQ(s0.mFactor.z, 0.6f);
            // Step 1 keeps the defaults.
            EXPECT_EQ(s1.mType, 0u);
            EXPECT_FLOAT_EQ(s1.mFactor.x, 0.5f);
        } else {
            EXPECT_NEAR(s0.mFactor.x, c.v0, 1e-6f);
            EXPECT_NEAR(s0.mFactor.y, c.v0, 1e-6f);
            EXPECT_EQ(s1.mType, 5u);
            EXPECT_NEAR(s1.mFactor.x, 0.2f * c.colourScale1, 1e-6f);
            EXPECT_NEAR(s1.mFactor.z, 0.6f * c.colourScale1, 1e-6f);
        }
        // The gamma goes from 1 toward the target with the strength.
        EXPECT_NEAR(q->mGamma.x, 1.0f + 2.0f * c.strength, 1e-6f);
        EXPECT_NEAR(q->mGamma.y, 1.0f, 1e-6f);
        EXPECT_NEAR(q->mGamma.z, 1.0f - c.strength, 1e-6f);
        EXPECT_FLOAT_EQ(q->mPos.y, 2.0f);
        // Each case plays its own effect, so the old one is killed and the unit list updated
        // before the next starts.
        e->kill();
        mUnits->update();
    }
}

TEST_F(FilterGenTest, BlurCentreFollowsTheParticleOnlyInWorldModes) {
    // Modes 1 and 2 are the world modes. Modes 0 and 3 take a fixed centre and a mask rectangle
    // from the block.
    for (u8 mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(int{mode});
        Bytes block = filterBlock(G::BLUR);
        block[0x62] = mode;
        block[0x61] = 12;
        // The block's centre differs from the range planted in the particle below, so mCenter
        // shows which of the two was used.
        putF(block, 0x90, 0.25f);
        putF(block, 0x94, 0.75f);
        putF(block, 0x70, 0.1f);
        putF(block, 0x7C, 0.9f);
        putF(block, 0x64, 2.0f);
        putF(block, 0x68, -0.5f);
        uEffect* e = playFilter(block);
        ASSERT_NE(e, nullptr);
        G* g = gen(e);
        frame(e);
        auto* p = setParticle(g, {1, 0.5f, 0.25f, 1}, 1.0f, {5, 6, 7, 0});
        ASSERT_NE(p, nullptr);
        for (auto& r : p->mFilterRange) r[0] = 0.3f, r[1] = 0.4f;
        g->postMove();
        const auto* q = lastParam<uRadialBlurFilter::Param>(sEffect::FilterGroup::BLUR);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->mMode, mode);
        EXPECT_FLOAT_EQ(q->mBlurStart, 2.0f);
        EXPECT_FLOAT_EQ(q->mBlurWidth, -0.5f);
        EXPECT_FLOAT_EQ(q->mColor.y, 0.5f);
        // In the fixed modes the particle's place must not leak into the request, so mWPos stays 0
        // although the particle stands at x = 5.
        if (mode == 0 || mode == 3) {
            EXPECT_FLOAT_EQ(q->mCenter.x, 0.25f);
            EXPECT_FLOAT_EQ(q->mCenter.y, 0.75f);
            EXPECT_FLOAT_EQ(q->mWPos.x, 0.0f);
            EXPECT_FLOAT_EQ(q->mMaskLT[0], 0.1f);
            EXPECT_FLOAT_EQ(q->mMaskRB[1], 0.9f);
        } else {
            // In the world modes mWPos carries the particle's place, and mCenter takes the first
            // two range values of the particle instead of the block's centre.
            EXPECT_FLOAT_EQ(q->mWPos.x, 5.0f);
            EXPECT_FLOAT_EQ(q->mWPos.z, 7.0f);
            EXPECT_FLOAT_EQ(q->mCenter.x, 0.3f);
            EXPECT_FLOAT_EQ(q->mCenter.y, 0.4f);
        }
        e->kill();
        mUnits->update();
    }
}

TEST_F(FilterGenTest, BlurSamplesByFilterQuality) {
    // Quality 2 keeps the sample count, 1 and 3 halve it and 0 quarters it, rounding up. So 5 at
    // quality 0 gives 2, and 3 at quality 1 gives 2 as well.
    struct Case {
        u32 samples, quality, want;
    } cases[] = {{5, 0, 2}, {16, 0, 4}, {16, 1, 8}, {16, 2, 16}, {16, 3, 8}, {3, 1, 2}, {1, 2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(G::blurSamples(c.samples, c.quality), c.want) << c.samples << " " << c.quality;

    Bytes block = filterBlock(G::BLUR);
    block[0x61] = 5;
    uEffect* e = playFilter(block);
    ASSERT_NE(e, nullptr);
    // The volume must be set before the frame, because the request made in that frame already
    // carries the reduced count. Volume 0 acts as quality 0, which turns the block's 5 samples
    // into 2.
    e->setFilterVolume(0);
    frame(e);
    const auto* q = lastParam<uRadialBlurFilter::Param>(sEffect::FilterGroup::BLUR);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->mSamples, 2);
}

TEST_F(FilterGenTest, RequestHeaderNamesLayersSourceAndTransparency) {
    Bytes block = filterBlock(G::BLOOM);
    put16(block, 0x42, 77);
    putF(block, 0x70, 6.0f);
    block[0x78] = 0;
    uEffect* e = playFilter(block);
    ASSERT_NE(e, nullptr);
    // Bits 0 and 2 select layers 0 and 2. The mask and the transparency are set before the first
    // frame so that the first request already carries them.
    e->setDrawView(0x5);
    e->mTransparency[2] = 0.25f;
    G* g = gen(e);
    frame(e);
    // Layers 0 and 2 get a unit each, the others none.
    ASSERT_NE(unit(sEffect::FilterGroup::BLOOM, 0), nullptr);
    ASSERT_NE(unit(sEffect::FilterGroup::BLOOM, 2), nullptr);
    EXPECT_EQ(unit(sEffect::FilterGroup::BLOOM, 1), nullptr);
    const auto* h = lastHeader(sEffect::FilterGroup::BLOOM);
    ASSERT_NE(h, nullptr);
    // The entry read from view 0's unit names both layers in its mask, and its intensities are
    // indexed by layer: 0.25 for layer 2, and 1 for layer 0.
    EXPECT_EQ(h->mViewMask, 0x5u);
    EXPECT_EQ(h->mRankKey1, 77u);
    EXPECT_EQ(h->mRankKey2, 0xFFFFFFFFu);  // no appear envelope: -1
    // The source key tells requests apart by generator ordinal and particle index.
    EXPECT_EQ(h->mSourceKey[1], g->mOrdinal);
    EXPECT_EQ(h->mSourceKey[2], g->mpFirst->mIndex);
    EXPECT_FLOAT_EQ(h->mIntensity[2], 0.25f);
    EXPECT_FLOAT_EQ(h->mIntensity[0], 1.0f);
    // Bloom: the colour premultiplied by its alpha, the particle as centre.
    setParticle(g, {1.0f, 0.5f, 0.2f, 0.5f}, 1.0f, {4, 0, 0, 0});
    g->postMove();
    const auto* q = lastParam<uBloomFilter::Param>(sEffect::FilterGroup::BLOOM);
    ASSERT_NE(q, nullptr);
    // With alpha 0.5 the red 1.0 becomes 0.5 and the green 0.5 becomes 0.25. The alpha itself is
    // not passed on, so w is 0.
    EXPECT_FLOAT_EQ(q->mBloomColor.x, 0.5f);
    EXPECT_FLOAT_EQ(q->mBloomColor.y, 0.25f);
    EXPECT_FLOAT_EQ(q->mBloomColor.w, 0.0f);
    EXPECT_FLOAT_EQ(q->mPos.x, 4.0f);
    EXPECT_FLOAT_EQ(q->mBloomDispersion, 6.0f);
    EXPECT_FALSE(q->mConeFilter);
}

TEST_F(FilterGenTest, RemainingFramesCountDownTheAppearHold) {
    // Appear kind 1 with no fade in or out and a hold of 100 frames.
    uEffect* e = playFilter(filterBlock(G::BLOOM), 1);
    ASSERT_NE(e, nullptr);
    frame(e);
    const auto* h = lastHeader(sEffect::FilterGroup::BLOOM);
    ASSERT_NE(h, nullptr);
    // The key is stored unsigned. Read as signed, the "no envelope" value 0xFFFFFFFF becomes -1
    // and would fail the check for a positive count.
    const s32 first = static_cast<s32>(h->mRankKey2);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 100);
    frame(e);
    h = lastHeader(sEffect::FilterGroup::BLOOM);
    ASSERT_NE(h, nullptr);
    // Only the difference between two frames is exact here; the first count is merely bounded by
    // the hold of 100.
    EXPECT_EQ(static_cast<s32>(h->mRankKey2), first - 1);
}

TEST_F(FilterGenTest, GodRaysFlagsAndStrengthScaledValues) {
    Bytes block = filterBlock(G::GOD_RAYS);
    block[0xA0] = 0x10;  // mode nibble 0 -> 2, quality nibble 1 -> 0x10
    block[0xA1] = 0x1 | 0x4 | 0x20;  // follow, decay x strength, gray
    block[0xA2] = 3;
    block[0x41] = 0x1 | 0x4;  // edge fade, occlusion without a range
    put16(block, 0x46, 40);
    putF(block, 0x48, 0.2f);
    putF(block, 0x4C, 9.0f);
    // Bit 0x4 of the byte at 0xA1 scales the decay by the particle's strength: 0.8 * 0.5 = 0.4.
    putF(block, 0x68, 0.8f);
    putF(block, 0x74, 2.0f);
    uEffect* e = playFilter(block);
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    frame(e);
    auto* p = setParticle(g, {1, 1, 1, 1}, 0.5f, {0, 3, 0, 0});
    ASSERT_NE(p, nullptr);
    for (f32& s : p->mSize) s = 4.0f;
    g->postMove();
    const auto* q = lastParam<uGodRaysFilter::Param>(sEffect::FilterGroup::GOD_RAYS);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->mode(), 2u);
    EXPECT_EQ(q->quality(), 1u);
    EXPECT_EQ(q->iterativeNum(), 3u);
    EXPECT_TRUE(q->has(uGodRaysFilter::FLAG_USE_POINT));
    EXPECT_TRUE(q->has(uGodRaysFilter::FLAG_USE_GRAY));
    EXPECT_FALSE(q->has(uGodRaysFilter::FLAG_USE_SHADOW));
    EXPECT_TRUE(q->has(uGodRaysFilter::FLAG_EDGE_FADE));
    EXPECT_TRUE(q->has(uGodRaysFilter::FLAG_OCCLUSION_ALPHA));
    // Occlusion is on but its range bit is not, so the blur width flag stays clear and the width
    // scale is 1. In the same way the shadow factor is 1 while the shadow flag is clear.
    EXPECT_FALSE(q->has(uGodRaysFilter::FLAG_OCCLUSION_BLUR_WIDTH));
    EXPECT_FLOAT_EQ(q->mEdgeFadeMargin, 40.0f);
    EXPECT_FLOAT_EQ(q->mOcclusionSphereRadius, 9.0f);
    EXPECT_FLOAT_EQ(q->mOcclusionBlurWidthScale, 1.0f);
    EXPECT_FLOAT_EQ(q->mDecay, 0.4f);
    EXPECT_FLOAT_EQ(q->mShadowFactor, 1.0f);
    EXPECT_FLOAT_EQ(q->mScale, 1.0f);  // clamped
    EXPECT_FLOAT_EQ(q->mPoint.y, 3.0f);
}

TEST_F(FilterGenTest, NoRequestsWhileTheEffectIsNotDrawnOrTheKindIsUnknown) {
    uEffect* e = playFilter(filterBlock(G::BLOOM));
    ASSERT_NE(e, nullptr);
    G* g = gen(e);
    // Drawing is switched off before the first frame because a unit, once made, stays visible to
    // this test. A null unit proves that no request has been made so far.
    e->setDraw(false);
    frame(e);
    ASSERT_NE(g->mpFirst, nullptr);  // the particles keep living
    EXPECT_EQ(unit(sEffect::FilterGroup::BLOOM), nullptr);
    e->setDraw(true);
    // The effect itself is drawn again, but its move line is hidden, and that alone must also hold
    // back the requests.
    mUnits->getLine(e->getMoveLine())->setDraw(false);
    frame(e);
    EXPECT_EQ(unit(sEffect::FilterGroup::BLOOM), nullptr);
    mUnits->getLine(e->getMoveLine())->setDraw(true);
    frame(e);
    ASSERT_NE(unit(sEffect::FilterGroup::BLOOM), nullptr);
    e->kill();
    mUnits->update();

    // Kind 4 has no filter group. The effect still starts and its particle lives, but no request
    // comes out of it.
    uEffect* other = playFilter(filterBlock(4));
    ASSERT_NE(other, nullptr);
    frame(other);
    EXPECT_NE(gen(other)->mpFirst, nullptr);
    // Bloom is left out because the first half of the test has already created its unit.
    for (u32 k = 0; k < 4; ++k)
        if (k != sEffect::FilterGroup::BLOOM) {
            EXPECT_EQ(unit(k), nullptr) << k;
        }
}

TEST_F(FilterGenTest, BlurEntryHoldsTheEntryTexture) {
    Bytes block = filterBlock(G::BLUR);
    // For a blur block the text at 0xA0 is the path of the mask texture; a god rays block keeps
    // its mode and flag bytes there.
    putText(block, 0xA0, "fx\\tex");
    uEffect* e = playFilter(block);
    ASSERT_NE(e, nullptr);
    frame(e);
    const auto* q = lastParam<uRadialBlurFilter::Param>(sEffect::FilterGroup::BLUR);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->mpMaskTexture, mTexture);
}

TEST_F(FilterGenTest, KernelSetsTheParticleColour) {
    // God rays take the first colour of the settings, faded by the appear
    // value (1 here): a bright colour keeps its brightness.
    Bytes block = filterBlock(G::GOD_RAYS);
    // The four floats from kSettings + 0x14 on are red, green, blue and alpha. Red is 2 on
    // purpose, to show that values above 1 are not clamped.
    putF(block, G::kSettings + 0x14, 2.0f);
    putF(block, G::kSettings + 0x18, 1.0f);
    putF(block, G::kSettings + 0x1C, 0.5f);
    putF(block, G::kSettings + 0x20, 1.0f);
    uEffect* e = playFilter(block);
    ASSERT_NE(e, nullptr);
    frame(e);
    const auto* p = static_cast<const G::Particle*>(gen(e)->mpFirst);
    ASSERT_NE(p, nullptr);
    // The kernel's result is read from the current copy, with no setParticle in between to
    // overwrite it.
    EXPECT_FLOAT_EQ(p->mFilterColor[p->current()].x, 2.0f);
    EXPECT_FLOAT_EQ(p->mFilterColor[p->current()].z, 0.5f);
    EXPECT_FLOAT_EQ(p->mFilterFade[p->current()], 1.0f);
    EXPECT_EQ(gen(e)->mDrawType, 52);
}

TEST_F(FilterGenTest, BlockWithoutTheFilterFieldsIsRefused) {
    Bytes cut = filterBlock(G::BLOOM);
    // A block four bytes short must make the start fail, so that the generator never reads fields
    // past its end.
    cut.resize(G::kParamBytes - 4);
    EXPECT_EQ(playFilter(cut), nullptr);
}

}  // namespace

}  // namespace gen_filter_requests_test
