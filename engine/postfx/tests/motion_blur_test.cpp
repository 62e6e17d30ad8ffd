// The motion blur filter: its work textures per method and resolution, the
// iteration weights, and the passes it records on the null device with a
// unit that draws velocities.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uMotionBlurFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/scene/sUnit.h"

namespace {

// A unit that draws velocities: it keeps what the context offers it.
class VelocityUnit : public cUnit {
public:
    void draw(cDraw* d) override {
        ++mDraws;
        const auto block = [&](u32 index) {
            // The low four bits are not part of the address and are cleared. A binding with
            // nothing above them gives null, and its copy below is skipped.
            return reinterpret_cast<const f32*>(d->getBinding(index).mValue & ~uintptr_t{15});
        };
        // Values are copied during the draw, because the filter puts state such as the options
        // back before the tests look. 24 floats are six planes, 16 are a 4 x 4 matrix.
        if (const f32* b = block(uMotionBlurFilter::OBJ_MOTION)) mMotion.assign(b, b + 4);
        if (const f32* b = block(uMotionBlurFilter::OBJ_CULL)) mCull.assign(b, b + 24);
        if (const f32* b = block(uMotionBlurFilter::OBJ_MOTION_REFERENCE)) mReference.assign(b, b + 16);
        mOptions = d->getState().shaderOptions;
        mSortSet = d->mSortWord & 0x1F;
    }
    u32 mDraws = 0;
    std::vector<f32> mMotion, mCull, mReference;
    u32 mOptions = 0;
    u32 mSortSet = 0;
};

// A unit manager with one velocity-drawing unit, active.
struct UnitRig {
    sUnit units{4, 32};
    VelocityUnit* unit = new VelocityUnit;
    UnitRig() {
        unit->mDrawMode = 0x20;
        units.addUnit(1, unit, 0);
        units.update();
    }
};

class MotionBlurTest : public filtertest::FilterFixture {
protected:
    // Readable depth and the reduction flag come with every scene made here; passing 0 drops only
    // the light mask, without which the filter draws nothing.
    void sceneOf(u32 w, u32 h, u32 flags = nDraw::Scene::FLAG_LIGHT_MASK) {
        sceneView(w, h, nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_REDUCTION | flags);
    }
    // Sets the value through its registered property. A name that is not found ends only this
    // helper, since ASSERT_NE returns from the function it stands in, and the test runs on.
    static void write(uMotionBlurFilter& f, const char* name, bool value) {
        VxPropertyList list;
        f.registerProperties(&list);
        VxProperty* p = list.findByName(name);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->setU8(value ? 1 : 0));
    }
    struct Run {
        u32 draws = 0, copies = 0;
    };
    // Finishes the frame, plays its tags on the null device and counts the calls. Draws inside
    // branches count too, which drawTags does not show. Record everything before calling it.
    Run run() {
        Run r;
        for (const platform::gpu::CallRecord& c : execute(draw->getTags(), draw->finish())) {
            r.draws += c.call == platform::gpu::Call::Draw;
            r.copies +=
                c.call == platform::gpu::Call::CopyResource || c.call == platform::gpu::Call::CopySubresourceRegion;
        }
        return r;
    }
};

}  // namespace

TEST_F(MotionBlurTest, WorkTexturesPerMethodAndResolution) {
    // Set before the filter is built, since a new filter already has its width from here.
    render->mScreenSize = {1280, 720};
    uMotionBlurFilter blur;
    EXPECT_EQ(blur.mPriority, 2u);
    EXPECT_EQ(blur.mWidth, 1280u);
    blur.movePassC();
    ASSERT_NE(blur.mpVelocityMap, nullptr);
    ASSERT_NE(blur.mpTileMax, nullptr);
    ASSERT_NE(blur.mpNeighborMax, nullptr);
    EXPECT_EQ(blur.mpVelocityMap->getWidth(), 1280u);
    // A tile is 20 pixels each way: 1280 / 20 = 64 and 720 / 20 = 36.
    EXPECT_EQ(blur.mpTileMax->getWidth(), 64u);
    EXPECT_EQ(blur.mpNeighborMax->getHeight(), 36u);
    EXPECT_EQ(blur.mpTempTexture, nullptr);
    EXPECT_EQ(blur.mpBlurTempTexture, nullptr);
    EXPECT_EQ(blur.mpVelocityDepth, nullptr);

    struct Case {
        // Resolution 1 is three quarters and 2 is two thirds, rounded down: 1280 * 2 / 3 gives
        // 853. Velocity 1 is a half and 3 a quarter: 1280 / 4 = 320.
        s32 resolution, velocity;
        u32 tempW, tempH, velocityW, velocityH;
        bool tmp2, depth;
    };
    const Case cases[] = {
        {2, 3, 853, 480, 320, 180, true, true},
        {0, 0, 1280, 720, 1280, 720, false, false},
        {1, 1, 960, 540, 640, 360, true, true},
        // Outside 0-3: full size, but the reduced branch's textures come.
        {-1, 7, 1280, 720, 1280, 720, true, true},
    };
    write(blur, "mReconstructBlur", false);
    // One filter runs through the cases, so each movePassC has to replace what the case before
    // made; the second case also checks that the first one's two extra textures are dropped.
    for (const Case& c : cases) {
        blur.mResolution = c.resolution, blur.mVelocityResolution = c.velocity;
        blur.movePassC();
        ASSERT_NE(blur.mpTempTexture, nullptr) << c.resolution;
        EXPECT_EQ(blur.mpTempTexture->getWidth(), c.tempW) << c.resolution;
        EXPECT_EQ(blur.mpTempTexture->getHeight(), c.tempH) << c.resolution;
        EXPECT_EQ(blur.mpVelocityMap->getWidth(), c.velocityW) << c.resolution;
        EXPECT_EQ(blur.mpVelocityMap->getHeight(), c.velocityH) << c.resolution;
        EXPECT_EQ(blur.mpBlurTempTexture != nullptr, c.tmp2) << c.resolution;
        EXPECT_EQ(blur.mpVelocityDepth != nullptr, c.depth) << c.resolution;
        EXPECT_EQ(blur.mpTileMax, nullptr);
        if (c.depth) {
            EXPECT_EQ(blur.mpVelocityDepth->getFormat(), 15u);
        }
    }
    // Unchanged properties keep the textures.
    const nDraw::Texture* kept = blur.mpTempTexture;
    blur.movePassC();
    EXPECT_EQ(blur.mpTempTexture, kept);
}

TEST_F(MotionBlurTest, IterationWeightsAndScaledViewports) {
    EXPECT_EQ(uMotionBlurFilter::iterationWeight(0, 0), 0.25f);
    // The second argument is the last index, not the count. Weights go as 1 / (i + 1), scaled to
    // add up to 0.25: for last index 2 the sum is 11 / 6, so they are 0.25 times 6/11, 3/11 and
    // 2/11.
    EXPECT_FLOAT_EQ(uMotionBlurFilter::iterationWeight(0, 2), 0.13636364f);
    EXPECT_FLOAT_EQ(uMotionBlurFilter::iterationWeight(1, 2), 0.06818182f);
    EXPECT_FLOAT_EQ(uMotionBlurFilter::iterationWeight(2, 2), 0.04545455f);
    f32 sum = 0.0f;
    for (u32 i = 0; i < 8; ++i) sum += uMotionBlurFilter::iterationWeight(i, 7);
    EXPECT_NEAR(sum, 0.25f, 1e-6f);
    const s32 v[4] = {10, 20, 1280, 719};
    s32 out[4];
    // Each value is scaled and cut to a whole number: 10 * 853 / 1280 = 6.66 gives 6, and 719 *
    // 480 / 720 = 479.3 gives 479.
    uMotionBlurFilter::scaleRect(v, 1280, 720, 853, 480, out);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 13);
    EXPECT_EQ(out[2], 853);
    EXPECT_EQ(out[3], 479);
}

TEST_F(MotionBlurTest, ReconstructionPassesAndTheUnitVelocityDraw) {
    UnitRig rig;
    VelocityUnit* unit = rig.unit;
    sceneOf(240, 120);
    uMotionBlurFilter blur;
    blur.mFeedbackNum = 1;
    blur.mDepthLimit = 50.0f;
    blur.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no textures yet";
    blur.movePassC();
    // The light-mask target (entry 131) is required too.
    sceneOf(240, 120, 0);
    blur.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u) << "no light-mask target";
    sceneOf(240, 120);
    blur.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    // One unit draw after three calls of blur.draw: the two that recorded nothing did not reach
    // the unit either.
    ASSERT_EQ(unit->mDraws, 1u);
    // The unit draw's block: 1 / limit, bias / limit, 20 / width, half the
    // reconstruction scale; bit 10 of the options; the far plane at the
    // limit (the view looks along -z, so its plane holds z = -50).
    ASSERT_EQ(unit->mMotion.size(), 4u);
    EXPECT_FLOAT_EQ(unit->mMotion[0], 1.0f / 50.0f);
    EXPECT_FLOAT_EQ(unit->mMotion[1], 20.0f / 50.0f);
    EXPECT_FLOAT_EQ(unit->mMotion[2], 20.0f / 240.0f);
    EXPECT_FLOAT_EQ(unit->mMotion[3], 0.25f);
    EXPECT_EQ(unit->mOptions & uMotionBlurFilter::kVelocityOption, uMotionBlurFilter::kVelocityOption);
    EXPECT_EQ(unit->mSortSet, 1u) << "the camera pass's set, until a unit picks its own";
    ASSERT_EQ(unit->mCull.size(), 24u);
    // The fifth of six planes, four floats each. Only sizes are compared, since a plane's sign
    // depends on the side it faces.
    const f32* far = &unit->mCull[16];
    EXPECT_NEAR(std::fabs(far[2]), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(far[3]), 50.0f, 1e-2f);
    EXPECT_EQ(draw->getState().shaderOptions & uMotionBlurFilter::kVelocityOption, 0u) << "restored";
    // Camera pass, tile max, neighbour max and two reconstructions.
    EXPECT_EQ(run().draws, 5u);

    draw->setScene(nullptr);
}

TEST_F(MotionBlurTest, StretchMethodAtReducedResolution) {
    UnitRig rig;
    VelocityUnit* unit = rig.unit;
    sceneOf(240, 120);
    uMotionBlurFilter blur;
    write(blur, "mReconstructBlur", false);
    blur.mResolution = 3;
    blur.mFeedbackNum = 2;
    blur.mCameraBlur = true;
    blur.movePassC();
    blur.draw(draw.get());
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    ASSERT_EQ(unit->mDraws, 1u);
    EXPECT_FLOAT_EQ(unit->mMotion[2], 0.1f);
    EXPECT_FLOAT_EQ(unit->mMotion[3], 0.5f);
    EXPECT_EQ(unit->mOptions & uMotionBlurFilter::kVelocityOption, 0u);
    // The camera blur: the reference is the current view.
    ASSERT_EQ(unit->mReference.size(), 16u);
    // Element 10 is row 2, column 2. The value is what far / (near - far) gives for planes at 1
    // and 100.
    EXPECT_FLOAT_EQ(unit->mReference[10], -100.0f / 99.0f);
    // Source, camera velocity, three iterations and the composite.
    EXPECT_EQ(run().draws, 6u);

    // Without unit velocities the camera pass still runs.
    blur.mStretchBlur = false;
    unit->mDraws = 0;
    // run() has finished the earlier frame, so a new one is begun and the scene set again. The tag
    // count starts from 0, which drawTags(0) relies on.
    render->beginFrame();
    draw->beginFrame(tags.data(), kTags);
    sceneOf(240, 120);
    blur.draw(draw.get());
    EXPECT_EQ(unit->mDraws, 0u);
    EXPECT_EQ(draw->getBranchNum(), 2u) << "the source and velocity sections";
    EXPECT_EQ(drawTags(0).size(), 4u) << "three iterations and the composite";

    // A method switched by the field alone has no textures: nothing drawn.
    blur.mReconstructBlur = true;
    render->beginFrame();
    draw->beginFrame(tags.data(), kTags);
    sceneOf(240, 120);
    // With no movePassC since the switch, the tile textures of this method are still missing.
    blur.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), 0u);
    draw->setScene(nullptr);
}
