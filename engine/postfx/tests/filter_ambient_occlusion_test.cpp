// The ambient occlusion filter on the null device: its work scales and
// shared maps, the kernel, the sampling and blur blocks, and the passes of
// a frame with and without the bounce.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/postfx/tests/FilterFixture.h"
#include "engine/postfx/uAmbientOcclusionFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/draw/ScreenPass.h"

namespace filter_ambient_occlusion_test {

namespace {

// Follows the ambient occlusion filter from its settings to the commands of a frame. The
// resolution, bounce and back-face setters remake the work maps, the occluder count remakes the
// kernel, and draw turns them into passes over a local and a global scale. The frame tests need a
// scene with both of these flags, then compare the number of draws, their sort keys, targets and
// bound constants. Several expected counts are sums over the two scales, so a pass added to one
// scale changes them.
constexpr u32 kSceneFlags = nDraw::Scene::FLAG_READABLE_DEPTH | nDraw::Scene::FLAG_AMBIENT_MASK;

class AmbientOcclusionTest : public filtertest::FilterFixture {
protected:
    // The set fills the top 5 bits of the key and the value the low 27: 22 << 27 | 1000 splits
    // into 22 and 1000.
    static u32 setOf(const nDraw::CommandTag* t) { return t->key >> 27; }
    static u32 valueOf(const nDraw::CommandTag* t) { return t->key & 0x7FFFFFF; }
    // The cast is unchecked, so the tag must belong to a plain draw, such as those drawTags
    // returns.
    static const nDraw::DrawRecord* rec(const nDraw::CommandTag* t) {
        return static_cast<const nDraw::DrawRecord*>(t->record);
    }
    static const nDraw::Texture* targetOf(const nDraw::CommandTag* t) {
        const nDraw::RenderTargetView* v = rec(t)->renderState->colour[0];
        // A draw may have no first colour target; null then stands for it.
        return v ? v->getTexture() : nullptr;
    }
};

struct Size {
    u32 w, h;
};
// A missing texture counts as 0 x 0, which lets the tables below expect absence with a plain size.
Size sizeOf(const nDraw::Texture* t) { return t ? Size{t->getWidth(), t->getHeight()} : Size{0, 0}; }

}  // namespace

TEST_F(AmbientOcclusionTest, WorkScalesAndSharedMaps) {
    render->mScreenSize = {1280, 720};
    uAmbientOcclusionFilter ao;
    EXPECT_EQ(ao.mPriority, 1000u);
    EXPECT_EQ(ao.mPass, 5u);
    // The defaults: local half, global quarter, the global depth its own.
    EXPECT_EQ(sizeOf(ao.mpLocalSpaceMap).w, 640u);
    EXPECT_EQ(sizeOf(ao.mpLocalDepthMap).h, 360u);
    EXPECT_EQ(sizeOf(ao.mpGlobalSpaceMap).w, 320u);
    EXPECT_EQ(sizeOf(ao.mpGlobalDepthMap).h, 180u);
    ASSERT_NE(ao.mpLocalDepthMap, nullptr);
    // The pooled maps are the ones a second filter can share; the local space map holds this
    // filter's own result and is not pooled.
    EXPECT_TRUE(ao.mpLocalDepthMap->isPooled() && ao.mpLocalNormalMap->isPooled() && ao.mpLocalTempMap->isPooled());
    EXPECT_FALSE(ao.mpLocalSpaceMap->isPooled());
    EXPECT_EQ(ao.mpLocalDepthMap->getFormat(), 14u);
    // All bits of the mask must be set; further flags are allowed.
    EXPECT_EQ(ao.mpLocalNormalMap->getMiscFlags() & 0xB0F002u, 0xB0F002u);
    EXPECT_NE(ao.mpLocalBackDepthMap, nullptr);
    EXPECT_NE(ao.mpGlobalBackDepthMap, nullptr);
    EXPECT_EQ(ao.mpTempDepthMap, nullptr);
    EXPECT_EQ(ao.mpLocalHalfNormalMap, nullptr);
    EXPECT_EQ(sizeOf(ao.mpIntensityTable).w, 256u);
    {
        // A second filter shares the named local maps.
        uAmbientOcclusionFilter other;
        // Handles are compared, not Texture pointers, so the check also holds if each filter keeps
        // a Texture object of its own.
        EXPECT_EQ(other.mpLocalDepthMap->getHandle(), ao.mpLocalDepthMap->getHandle());
        EXPECT_NE(other.mpLocalSpaceMap->getHandle(), ao.mpLocalSpaceMap->getHandle());
    }

    struct Case {
        u32 resolution;
        bool bounce;
        Size local, global, temp;
        bool ownGlobal, pooledLocal;
    };
    // Scales 0 to 4 give local and global sizes of full and full, full and half, half and half,
    // half and quarter, quarter and quarter. The global scale has its own depth and blur maps only
    // where its size differs, at 1 and 3; otherwise it uses the local ones. Scale 4 alone has a
    // half-size step between, 640 x 360. The local maps are pooled when they are reduced and the
    // bounce is off.
    for (const Case& c : {Case{4, false, {320, 180}, {320, 180}, {640, 360}, false, true},
                          Case{0, false, {1280, 720}, {1280, 720}, {0, 0}, false, false},
                          Case{1, false, {1280, 720}, {640, 360}, {0, 0}, true, false},
                          Case{2, false, {640, 360}, {640, 360}, {0, 0}, false, true},
                          Case{3, true, {640, 360}, {320, 180}, {0, 0}, true, false}}) {
        // The same filter goes through all rows, so each step also tests that maps of the previous
        // scale are dropped when not needed.
        ao.setResolution(c.resolution);
        ao.setIndirectBounce(c.bounce);
        EXPECT_EQ(sizeOf(ao.mpLocalSpaceMap).w, c.local.w) << c.resolution;
        EXPECT_EQ(sizeOf(ao.mpLocalDepthMap).h, c.local.h) << c.resolution;
        EXPECT_EQ(sizeOf(ao.mpGlobalSpaceMap).w, c.global.w) << c.resolution;
        EXPECT_EQ(sizeOf(ao.mpTempDepthMap).w, c.temp.w) << c.resolution;
        EXPECT_EQ(ao.mpGlobalDepthMap != nullptr, c.ownGlobal) << c.resolution;
        EXPECT_EQ(ao.mpGlobalTempMap != nullptr, c.ownGlobal) << c.resolution;
        EXPECT_EQ(ao.mpLocalDepthMap->isPooled(), c.pooledLocal) << c.resolution;
        EXPECT_EQ(ao.mpLocalTempMap->isPooled(), c.pooledLocal) << c.resolution;
        EXPECT_EQ(ao.mpLocalHalfNormalMap != nullptr, c.bounce) << c.resolution;
        EXPECT_EQ(ao.mpGlobalHalfNormalMap != nullptr, c.bounce && c.ownGlobal) << c.resolution;
    }
    // Half of the 640 wide local map left by the last case.
    EXPECT_EQ(sizeOf(ao.mpLocalHalfNormalMap).w, 320u);

    // An unchanged value keeps the textures; a new one makes them again.
    const nDraw::Texture* kept = ao.mpLocalSpaceMap;
    // Scale 3 with the bounce on is already in force from the last case, so both setters must
    // return without remaking a texture.
    ao.setResolution(3);
    ao.setIndirectBounce(true);
    EXPECT_EQ(ao.mpLocalSpaceMap, kept);
    ao.setUseBackFace(false);
    EXPECT_EQ(ao.mpLocalBackDepthMap, nullptr);
    EXPECT_EQ(ao.mpGlobalBackDepthMap, nullptr);
    // A scale past the table stands as the last one.
    ao.setResolution(9);
    // The stored value is itself cut to 4, so the getter does not give back 9.
    EXPECT_EQ(ao.getResolution(), 4u);
}

TEST_F(AmbientOcclusionTest, KernelSpiral) {
    uAmbientOcclusionFilter ao;
    // Eight rows: row 4 at elevation 60 degrees, azimuth 2.5 pi.
    EXPECT_NEAR(ao.mKernel[4].x, 0.0f, 1e-5f);
    // y is sin 60 = 0.8660254. The azimuth of 2.5 pi is a quarter turn past a full one, so x is 0
    // and z is cos 60 = 0.5.
    EXPECT_NEAR(ao.mKernel[4].y, 0.8660254f, 1e-5f);
    EXPECT_NEAR(ao.mKernel[4].z, 0.5f, 1e-5f);
    // w tells used rows from unused ones: with the default count of 8, row 8 is the first unused
    // one.
    EXPECT_EQ(ao.mKernel[8].w, 0.0f);
    ao.setOccluderNum(40);
    // The kernel has 32 rows, so a larger count is cut to that.
    EXPECT_EQ(ao.getOccluderNum(), 32u);
    // The spiral starts at elevation 30 degrees and azimuth 0: x is cos 30, y is sin 30 and z is
    // 0.
    EXPECT_NEAR(ao.mKernel[0].x, 0.8660254f, 1e-6f);
    EXPECT_NEAR(ao.mKernel[0].y, 0.5f, 1e-6f);
    EXPECT_EQ(ao.mKernel[0].z, 0.0f);
    EXPECT_EQ(ao.mKernel[31].w, 1.0f);
    for (const VxVector4& row : ao.mKernel) EXPECT_NEAR(row.x * row.x + row.y * row.y + row.z * row.z, 1.0f, 1e-5f);
    ao.setOccluderNum(0);
    // With no occluders each row is switched off through w, including those the count of 32 had
    // set.
    for (const VxVector4& row : ao.mKernel) EXPECT_EQ(row.w, 0.0f);
}

TEST_F(AmbientOcclusionTest, SamplingBlock) {
    sceneView(1280, 720, kSceneFlags);
    uAmbientOcclusionFilter ao;
    const s32 r[4] = {0, 0, 640, 360};
    // The last two arguments are 10 and 4; elements 156 to 161 below are derived from them, the
    // occluder count and kx.
    ao.setSamplingParams(draw.get(), r, 640, 360, 10.0f, 4.0f);
    const f32* clamp = block(uAmbientOcclusionFilter::OBJ_CLAMP);
    ASSERT_NE(clamp, nullptr);
    EXPECT_FLOAT_EQ(clamp[0], 1.0f / 640.0f);
    // The clamp lies one whole texel inside the map: 1 / 640 on the left, 359 / 360 at the bottom.
    EXPECT_FLOAT_EQ(clamp[3], 359.0f / 360.0f);
    const f32* b = block(uAmbientOcclusionFilter::OBJ_SAMPLING);
    ASSERT_NE(b, nullptr);
    // The kernel opens the block with four floats a row, so row 4 starts at element 16 and its y
    // is element 17.
    EXPECT_EQ(b[4 * 4 + 1], ao.mKernel[4].y);
    // The inverse of the test projection maps (1, 1, 0, 1) to kx = ky = -1/1.
    const VxMatrix& m4 = *draw->getViewMatrix4();
    // Row-vector product of (1, 1, 0, 1) with the matrix: rows 0, 1 and 3 are added, then x is
    // divided by z.
    const f32 kx = (m4.m[0][0] + m4.m[1][0] + m4.m[3][0]) / (m4.m[0][2] + m4.m[1][2] + m4.m[3][2]);
    EXPECT_FLOAT_EQ(b[132], kx);
    // The width of the view at unit depth, 2 kx, spread over 640 pixels.
    EXPECT_FLOAT_EQ(b[134], kx * 2.0f / 640.0f);
    EXPECT_EQ(b[156], 10.0f);
    EXPECT_EQ(b[157], 2.0f);
    // 1 / 4, the reciprocal of the last argument; the next element is 1 / 8 for the eight default
    // occluders.
    EXPECT_EQ(b[158], 0.25f);
    EXPECT_EQ(b[159], 0.125f);
    EXPECT_FLOAT_EQ(b[160], kx * 0.1f);
    EXPECT_FLOAT_EQ(b[161], 0.1f / b[134]);
    ao.setOccluderNum(0);
    ao.setSamplingParams(draw.get(), r, 640, 360, 10.0f, 4.0f);
    // A count of 0 is not replaced by another number: its reciprocal goes into the block as
    // infinity.
    EXPECT_TRUE(std::isinf(block(uAmbientOcclusionFilter::OBJ_SAMPLING)[159]));
}

TEST_F(AmbientOcclusionTest, NothingWithoutDepthOrMask) {
    uAmbientOcclusionFilter ao;
    const u32 start = draw->getTagNum();
    // The first call has no scene at all; the next two each lack one of the two flags. All three
    // are compared with the same start.
    ao.draw(draw.get());
    sceneView(64, 32, nDraw::Scene::FLAG_READABLE_DEPTH);  // no ambient mask
    ao.draw(draw.get());
    sceneView(64, 32, nDraw::Scene::FLAG_AMBIENT_MASK);  // no readable depth
    ao.draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);
}

TEST_F(AmbientOcclusionTest, FramePassesAtTheAmbientSet) {
    struct Case {
        u32 sceneFlags;
        u32 resolution;
        f32 intensityDispersion;
        u32 draws;
    };
    // The default scales: table, six passes a scale (back-face depth,
    // depth, normals, occlusion, two blurs), composite; without back faces
    // two fewer. Scale 4 halves the depths twice; at scales 0, 2 and 4 the
    // global pass is occlusion and blur over the local maps.
    const u32 back = kSceneFlags | nDraw::Scene::FLAG_BACK_FACE_DEPTH;
    u32 total = 0;
    // Scale 3 with back faces: 1 + 6 + 6 + 1 = 14, and 12 without them. Scales 0 and 2: 1 + 6 + 3
    // + 1 = 11, as the global pass has just occlusion and two blurs. Scale 4 adds two halving
    // passes to that, 13.
    for (const Case& c : {Case{back, 3, 5.0f, 14}, Case{kSceneFlags, 3, 0.0f, 12}, Case{back, 4, 0.5f, 13},
                          Case{back, 2, 0.5f, 11}, Case{back, 0, 0.5f, 11}}) {
        sceneView(256, 128, c.sceneFlags);
        // A new filter for each case, so its intensity table has to be drawn again and is counted
        // each time.
        uAmbientOcclusionFilter ao;
        ao.setResolution(c.resolution);
        ao.mIntensityDispersion = c.intensityDispersion;
        const u32 before = draw->getTagNum();
        ao.draw(draw.get());
        const auto d = drawTags(before);
        ASSERT_EQ(d.size(), c.draws) << c.resolution;
        for (const nDraw::CommandTag* t : d) {
            EXPECT_EQ(setOf(t), 10u);
            EXPECT_EQ(valueOf(t), 1u);
        }
        // The table comes first because later passes read it; the composite comes last and writes
        // the scene's own ambient texture.
        EXPECT_EQ(targetOf(d.front()), ao.mpIntensityTable);
        EXPECT_EQ(targetOf(d.back()), draw->getScene()->getSetTexture(10, 0));
        const f32* composite = block(uAmbientOcclusionFilter::OBJ_COMPOSITE);
        ASSERT_NE(composite, nullptr);
        EXPECT_EQ(composite[0], 1.0f);
        // The last blur's stage and variant follow the intensity spread.
        const bool weighted = c.intensityDispersion > 0.0f;
        EXPECT_EQ(draw->getBinding(uAmbientOcclusionFilter::OBJ_BLUR_STAGE).mKey, weighted ? 0xA021E76Au : 0x3D2A0768u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u) << c.resolution;
        total += c.draws;
        draw->setScene(nullptr);
    }
    // The draws of all five cases run together: 14 + 12 + 13 + 11 + 11 = 61.
    EXPECT_EQ(executedDraws(), total);
}

TEST_F(AmbientOcclusionTest, BlurKernelOfTheMapWidth) {
    render->mScreenSize = {1280, 720};
    sceneView(1280, 720, kSceneFlags);
    uAmbientOcclusionFilter ao;
    ao.setResolution(1);  // the local maps at full size, the global ones at 640 x 360
    // With no spread the last blur takes the plain variant, whose kernel is the one compared
    // below.
    ao.mIntensityDispersion = 0.0f;
    ao.draw(draw.get());
    // The last blur is the global one's vertical pass: taps of its height.
    const f32* b = block(uAmbientOcclusionFilter::OBJ_CLAMP);
    ASSERT_NE(b, nullptr);
    f32 offsets[5], weights[5];
    nScreenPass::buildGaussianKernel(5, offsets, weights, 360, 1.0f, 2.0f);
    for (u32 i = 0; i < 5; ++i) {
        // Offsets start at row 1 and weights at row 12, four floats to a row, with the value in
        // the first.
        EXPECT_FLOAT_EQ(b[4 * (i + 1)], offsets[i]) << i;
        EXPECT_FLOAT_EQ(b[4 * (i + 12)], weights[i]) << i;
    }
    // Row 2 holds the second of five taps, one texel before the centre; the map is 360 high.
    EXPECT_FLOAT_EQ(b[8], -1.0f / 360.0f);
    // The rows just after the fifth offset and the fifth weight are zero, so no value of a longer
    // kernel is left there.
    EXPECT_EQ(b[4 * 6], 0.0f);
    EXPECT_EQ(b[4 * 17], 0.0f);
    EXPECT_EQ(draw->getBinding(nScreenPass::kPresetSlot).mKey, nScreenPass::presetKey(5));
    draw->setScene(nullptr);
}

TEST_F(AmbientOcclusionTest, BounceAfterTheComposite) {
    render->mScreenSize = {256, 128};
    sceneView(256, 128, kSceneFlags | nDraw::Scene::FLAG_BLOOM);
    uAmbientOcclusionFilter ao;
    // Set before the draw, as it is this setter that makes the halved normal maps the bounce
    // reads.
    ao.setIndirectBounce(true);
    const u32 before = draw->getTagNum();
    ao.draw(draw.get());
    const auto d = drawTags(before);
    // Occlusion: table, 5 + 1 per scale (halved normals), composite; the
    // bounce: a sampling pass and two blurs a scale, then the composite.
    ASSERT_EQ(d.size(), 1u + 2 * 6 + 1 + 2 * 3 + 1);
    u32 inSet20 = 0;
    for (const nDraw::CommandTag* t : d) inSet20 += setOf(t) == 20 ? 1 : 0;
    // The three bounce passes of each scale are sorted in set 20; the closing composite is in set
    // 22 at the filter's priority.
    EXPECT_EQ(inSet20, 6u);
    EXPECT_EQ(setOf(d.back()), 22u);
    EXPECT_EQ(valueOf(d.back()), 1000u);
    // The global scale is blurred last, so the draw before the composite ends in its space map.
    EXPECT_EQ(targetOf(d[d.size() - 2]), ao.mpGlobalSpaceMap);
    // The 256 wide screen gives a local map of 128 at the default scale, and the halved normals
    // are half of that.
    EXPECT_EQ(sizeOf(ao.mpLocalHalfNormalMap).w, 64u);
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    EXPECT_EQ(executedDraws(), d.size());
    draw->setScene(nullptr);
}

}  // namespace filter_ambient_occlusion_test
