// The bloom filter on the null device: its work levels, the kernel of each
// level, the glow colour by intensity and fades, and the passes of a bloom.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uBloomFilter.h"
#include "engine/postfx/uMultiBloomFilter.h"
#include "engine/render/device/Scene.h"

namespace {

class BloomTest : public filtertest::FilterFixture {
protected:
    nDraw::Scene* scene(u32 w, u32 h) { return FilterFixture::scene(w, h, nDraw::Scene::FLAG_BLOOM); }
    std::vector<std::pair<u32, u32>> levels(const uBloomFilter::Param& p) const {
        std::vector<std::pair<u32, u32>> out;
        for (const nDraw::Texture* t : p.mpRTBloom) out.emplace_back(t ? t->getWidth() : 0, t ? t->getHeight() : 0);
        return out;
    }
    const f32* bloomBlock() const { return block(uBloomFilter::OBJ_BLOOM); }
    // The keys of the draws recorded since `from`.
    std::vector<u32> drawKeys(u32 from) const {
        std::vector<u32> keys;
        for (const nDraw::CommandTag* t : drawTags(from)) keys.push_back(t->key);
        return keys;
    }
};

}  // namespace

TEST_F(BloomTest, LevelsFollowTheRenderSizeThenTheMainTarget) {
    render->mScreenSize = {1280, 720};
    uBloomFilter bloom;
    EXPECT_EQ(bloom.mPriority, 1000u);
    using Sizes = std::vector<std::pair<u32, u32>>;
    EXPECT_EQ(levels(bloom.mParam), (Sizes{{320, 180}, {160, 90}, {80, 45}, {40, 22}}));
    EXPECT_TRUE(bloom.mParam.hasTargets());
    // A main target of 1366 x 768: made once for it, kept while it holds.
    draw->setScene(scene(1366, 768));
    bloom.draw(draw.get());
    const nDraw::Texture* first = bloom.mParam.mpRTBloom[0];
    EXPECT_EQ(levels(bloom.mParam)[0], (std::pair<u32, u32>{341, 192}));
    bloom.draw(draw.get());
    EXPECT_EQ(bloom.mParam.mpRTBloom[0], first);
    draw->setScene(scene(1920, 1080));
    bloom.draw(draw.get());
    EXPECT_EQ(levels(bloom.mParam), (Sizes{{480, 270}, {240, 135}, {120, 67}, {60, 33}}));
    draw->setScene(nullptr);
}

TEST(BloomKernel, LevelWeightsSumToOneCountingTheSideTapsTwice) {
    f32 w[8];
    uBloomFilter::levelWeights(0, 8.0f, w);
    EXPECT_NEAR(w[1] / w[0], std::exp(-0.5f), 1e-6f);
    EXPECT_NEAR(w[7] / w[0], std::exp(-24.5f), 1e-12f);
    for (u32 level = 0; level < 4; ++level) {
        uBloomFilter::levelWeights(level, 8.0f, w);
        f32 sum = w[0];
        for (int j = 1; j < 8; ++j) sum += 2.0f * w[j];
        EXPECT_NEAR(sum, 1.0f, 1e-6f) << level;
    }
    // The coarsest level spreads least: u = 0.25.
    uBloomFilter::levelWeights(3, 8.0f, w);
    EXPECT_NEAR(w[1] / w[0], std::exp(-0.0625f / 8.0f), 1e-6f);
}

TEST_F(BloomTest, TheGlowColourByIntensityAndFades) {
    uBloomFilter bloom;
    draw->setScene(scene(256, 128));
    bloom.mParam.mBloomColor = {0.5f, 1.0f, 0.25f, 0.0f};
    bloom.mParam.mBloomThrethold = 0.75f;
    struct Case {
        const char* what;
        f32 intensity;
        bool edgeFade;
        f32 scale;
    };
    const Case cases[] = {
        {"half intensity halves it", 0.5f, false, 0.5f},
        {"above 1 without fades: unchanged", 2.0f, false, 1.0f},
        {"above 1 with a fade: scaled", 2.0f, true, 2.0f},
    };
    // The fade point in the middle of the view: an edge fade of 1.
    const VxMatrix identity = vxIdentity();
    const s32 viewport[4] = {0, 0, 256, 128};
    draw->setView(identity, identity, viewport, 1.0f);
    bloom.mParam.mPos = {0.0f, 0.0f, 0.5f, 0.0f};
    bloom.mParam.mEdgeFadeWidth = 10.0f;
    bloom.mParam.mEdgeFadeMin = 0.0f;
    for (const Case& c : cases) {
        bloom.mParam.mEdgeFadeEnable = c.edgeFade;
        uBloomFilter::drawBloom(draw.get(), bloom, bloom.mParam, c.intensity);
        ASSERT_NE(bloomBlock(), nullptr);
        EXPECT_FLOAT_EQ(bloomBlock()[0], 0.5f * c.scale) << c.what;
        EXPECT_FLOAT_EQ(bloomBlock()[1], 1.0f * c.scale) << c.what;
        EXPECT_FLOAT_EQ(bloomBlock()[3], 0.75f) << c.what;
    }
    // The distance fade: beyond the end nothing glows.
    bloom.mParam.mEdgeFadeEnable = 0;
    bloom.mParam.setFadeRange(1.0f, 2.0f);
    EXPECT_EQ(bloom.mParam.mAttenuationEnable, 1u);
    bloom.mParam.mPos = {0.0f, 0.0f, 50.0f, 0.0f};
    uBloomFilter::drawBloom(draw.get(), bloom, bloom.mParam, 1.0f);
    EXPECT_EQ(bloomBlock()[0], 0.0f);
    draw->setScene(nullptr);
}

TEST_F(BloomTest, TheChainRunsFirstAndTheCompositeInTheFiltersPlace) {
    uBloomFilter bloom;
    // Nothing without a scene, without its quarter-size target, or in stereo.
    const u32 start = draw->getTagNum();
    bloom.draw(draw.get());
    auto* plain = new nDraw::Scene(256, 128, 1, 0, 0, 0.0f, 0, 1, 1, 0);
    owned.push_back(plain);
    draw->setScene(plain);
    bloom.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);

    draw->setScene(scene(256, 128));
    const s32 viewport[4] = {0, 0, 256, 128};
    draw->setViewport(viewport);
    render->setStereo(true);
    bloom.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
    render->setStereo(false);

    bloom.draw(draw.get());
    const std::vector<u32> keys = drawKeys(start);
    // Bright pass, three reductions, four levels across and down, the
    // combine: in set 20 at sort value 1; then the composite.
    ASSERT_EQ(keys.size(), 14u);
    for (size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_EQ(keys[i], 20u << 27 | 1u) << i;
    EXPECT_EQ(keys.back(), 22u << 27 | 1000u);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);

    // With a stencil ID the chain runs in the filter's own place.
    bloom.mParam.mStencilID = 3;
    const u32 before = draw->getTagNum();
    bloom.draw(draw.get());
    for (const u32 key : drawKeys(before)) EXPECT_EQ(key, 22u << 27 | 1000u);

    // Every pass runs on the device.
    EXPECT_EQ(executedDraws(), 28u);
    draw->setScene(nullptr);
}

// The multi-bloom filter: each entry its own levels, the entries ranked by
// their distance fade and drawn as blooms.
TEST_F(BloomTest, MultiBloomEntriesKeepTheirLevelsAndDrawAsBlooms) {
    render->mScreenSize = {256, 128};
    uMultiBloomFilter multi;
    multi.setDrawView(0x1);
    ASSERT_TRUE(multi.setEntryCapacity(2));
    struct Source {
        uMultiFilter::EntryHeader header;
        uBloomFilter::Param param;
    };
    Source near{}, far{};
    for (Source* s : {&near, &far}) {
        s->header.mViewMask = 0x1;
        s->header.mSourceKey[0] = 5;
        for (f32& i : s->header.mIntensity) i = 1.0f;
        s->param.reset();
        s->param.mStartZ = 10.0f;
        s->param.mEndZ = 20.0f;
    }
    near.param.mPos = {0.0f, 0.0f, 5.0f, 0.0f};  // inside the fade's start
    far.param.mPos = {0.0f, 0.0f, 100.0f, 0.0f};  // beyond its end
    far.header.mRankKey1 = 9;  // would rank first if it were seen
    ASSERT_TRUE(multi.addEntry(&near));
    ASSERT_TRUE(multi.addEntry(&far));
    const auto* p0 = static_cast<const uBloomFilter::Param*>(multi.getParam(0));
    ASSERT_TRUE(p0->hasTargets());
    EXPECT_EQ(p0->mpRTBloom[0]->getWidth(), 64u);
    // The header and block were copied, the levels kept.
    EXPECT_EQ(p0->mPos.z, 5.0f);

    draw->setScene(scene(256, 128));
    const VxMatrix identity = vxIdentity();
    const s32 viewport[4] = {0, 0, 256, 128};
    draw->setView(identity, identity, viewport, 1.0f);
    const u32 start = draw->getTagNum();
    multi.draw(draw.get());
    EXPECT_EQ(multi.getRank(0).mIndex, 0);
    EXPECT_EQ(multi.getRank(1).mIndex, -1) << "the faded entry is not ranked";
    EXPECT_EQ(drawKeys(start).size(), 14u);
    draw->setScene(nullptr);
}
