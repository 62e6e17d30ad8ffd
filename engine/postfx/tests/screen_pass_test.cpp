// The filter base's pass targets and sort values, and the screen-pass
// helpers, recorded on the null device with the engine's built package.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/scene/uFilter.h"
#include "testing/DrawFixture.h"

using namespace nScreenPass;

namespace {

constexpr u32 kScreenPassTechnique = 0x316ADA8Bu;
constexpr u32 kInputA = 790;

class ScreenPassTest : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the lines below could run on a context that was never made.
        if (HasFatalFailure()) return;
        target = colourTexture(64, 32);
        draw->setRenderTarget(0, target->getRenderTargetView(0));
        draw->setTargetSize(64, 32);
        draw->setTechnique(kScreenPassTechnique, 0);
        // Input A: the source every pass of the program reads.
        draw->bindTexture(kInputA, colourTexture(64, 32));
    }

    // The vertices of the last draw the recorder made.
    std::vector<f32> lastVertices(u32 stride) const {
        // Goes back from the newest tag and skips records that are not draws; i-- > 0 stops at 0
        // without wrapping. Call it before finish(), which sorts the tags, so that the last one
        // need not be the last recorded.
        for (u32 i = draw->getTagNum(); i-- > 0;) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (!r || nDraw::commandKind(r->header) != nDraw::CMD_DRAW) continue;
            const u8* base = render->getMappedVertices();
            if (!base || !r->vertices) return {};
            // Count times stride is in bytes, so it is divided by 4 for floats: a strip of 4
            // vertices of 16 bytes gives 16. Reading starts at the stream's offset plus start *
            // stride.
            std::vector<f32> v(r->count * stride / 4);
            std::memcpy(v.data(), base + r->vertices->offsets[0] + static_cast<size_t>(r->start) * stride,
                        v.size() * 4);
            return v;
        }
        return {};
    }

    u32 drawCount() const {
        u32 n = 0;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW) ++n;
        }
        return n;
    }

    nDraw::Texture* target = nullptr;
};

}  // namespace

// Where each filter's commands run: set by pass, then sort value; within
// one key in recording order.
TEST_F(ScreenPassTest, PassTargetsAndSortValuesOrderTheFilters) {
    // The value is the layer moved up 20 bits over the priority, cut to 27 bits: layer 1 with
    // priority 5 gives 0x100005, and 0x8000001 loses its top bit and leaves 1. With a layer set, a
    // priority over 20 bits would run into the layer's bits.
    struct Case {
        const char* what;
        u16 pass;
        u32 priority;
        u32 layer;
        u32 set;
        u32 value;
    };
    const Case cases[] = {
        {"bloom priority", 5, 1000, 0, 22, 1000},
        {"blur priority", 5, 4129, 0, 22, 4129},
        {"set 12 before set 22", 1, 0x7FFFFFF, 0, 12, 0x7FFFFFF},
        {"layer above the priority", 6, 5, 1, 23, 0x100005},
        {"layer 0, largest 20-bit priority", 6, 0xFFFFF, 0, 23, 0xFFFFF},
        {"priority past 27 bits", 5, 0x8000001, 0, 22, 1},
        {"passes 3 and 4 share set 17", 4, 7, 0, 17, 7},
    };
    uFilter filter;
    EXPECT_EQ(filter.mPass, 5u);
    EXPECT_EQ(filter.mPriority, 1u);
    EXPECT_EQ(filter.getDrawMode(), 1u);
    EXPECT_EQ(filter.getDefaultGroups(), 1u);
    const s32 rect[4] = {0, 0, 64, 32}, size[2] = {64, 32};
    for (const Case& c : cases) {
        filter.mPass = c.pass;
        filter.mPriority = c.priority;
        filter.mScreenLayer = c.layer;
        ASSERT_TRUE(filter.selectPassTarget(draw.get())) << c.what;
        // The sort word keeps the set in its low five bits with the value above. The tag's key has
        // the set in its top five bits instead, so a plain compare of keys puts the set first: set
        // 22 with value 1000 gives 0xB00003E8.
        EXPECT_EQ(draw->mSortWord & 0x1Fu, c.set) << c.what;
        EXPECT_EQ(draw->mSortWord >> 5, c.value) << c.what;
        const u32 before = draw->getTagNum();
        drawScreenQuad(draw.get(), rect, rect, size);
        ASSERT_EQ(draw->getTagNum(), before + 1) << c.what;
        EXPECT_EQ(draw->getTags()[before].key, c.set << 27 | c.value) << c.what;
    }
    // A pass past the table binds nothing and keeps the sort word.
    filter.mPass = 9;
    const u32 word = draw->mSortWord;
    EXPECT_FALSE(filter.selectPassTarget(draw.get()));
    EXPECT_EQ(draw->mSortWord, word);

    // Sorted: sets ascending, then values; equal keys keep their order.
    const u32 n = draw->finish();
    std::vector<u32> keys;
    for (u32 i = 0; i < n; ++i) keys.push_back(draw->getTags()[i].key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Set 12 was recorded third and now comes first.
    EXPECT_EQ(keys.front() >> 27, 12u);
}

TEST_F(ScreenPassTest, EqualKeysRunInRecordingOrder) {
    uFilter a, b;
    a.mPriority = b.mPriority = 300;
    const s32 rect[4] = {0, 0, 64, 32}, first[4] = {0, 0, 8, 8}, second[4] = {0, 0, 16, 16}, size[2] = {64, 32};
    a.selectPassTarget(draw.get());
    drawScreenQuad(draw.get(), rect, first, size);
    // The record's address identifies the draw: finish() may move the tags, but each still points
    // to its record. Both draws have the same key, so only the recording order can decide between
    // them.
    const void* recordA = draw->getTags()[draw->getTagNum() - 1].record;
    b.selectPassTarget(draw.get());
    drawScreenQuad(draw.get(), rect, second, size);
    const void* recordB = draw->getTags()[draw->getTagNum() - 1].record;
    const u32 n = draw->finish();
    std::vector<const void*> order;
    for (u32 i = 0; i < n; ++i)
        if (draw->getTags()[i].record == recordA || draw->getTags()[i].record == recordB)
            order.push_back(draw->getTags()[i].record);
    EXPECT_EQ(order, (std::vector<const void*>{recordA, recordB}));
}

TEST_F(ScreenPassTest, PresetsSelectTheirEntryOnceAndClampAt32) {
    const u32 slot = kPresetSlot;
    setPresetShader(draw.get(), 5);
    EXPECT_EQ(draw->getBinding(slot).mKey, 0xED62C48Eu);
    // Entry 1166 is 1161 + 5; preset 0 further down has the key 0x489, which is 1161 itself.
    EXPECT_EQ(draw->getBinding(slot).mValue, draw->getDefaultBinding(1166)->mValue);
    // The same preset again changes nothing: no new log entry or key bit.
    const cDraw::State before = draw->getState();
    setPresetShader(draw.get(), 5);
    EXPECT_EQ(draw->getState().shaderKey, before.shaderKey);
    setPresetShader(draw.get(), 40);
    // Copied, since the next call writes the same slot. Presets 40 and 32 have to agree in both
    // key and value.
    const cDraw::Binding forty = draw->getBinding(slot);
    setPresetShader(draw.get(), 32);
    EXPECT_EQ(draw->getBinding(slot).mKey, 0x7263C4A9u);
    EXPECT_EQ(forty.mKey, 0x7263C4A9u);
    EXPECT_EQ(forty.mValue, draw->getBinding(slot).mValue);
    setPresetShader(draw.get(), 0);
    EXPECT_EQ(draw->getBinding(slot).mKey, 0x489u);
    EXPECT_EQ(presetKey(17), 0xBB03149Au);
}

TEST_F(ScreenPassTest, QuadWritersFillTheStripFromTheSourceRectangle) {
    // Source (16, 8)-(48, 24) of a 64 x 32 texture.
    const s32 viewport[4] = {4, 2, 36, 18}, source[4] = {16, 8, 48, 24}, size[2] = {64, 32};
    // The viewport places the pass on the target, so the corners stay at -1 and 1 and only the
    // texture coordinates follow the source: 16 / 64 = 0.25 to 48 / 64 = 0.75 across, 8 / 32 to 24
    // / 32 down.
    drawScreenPass(draw.get(), viewport, source, size);
    EXPECT_EQ(draw->getState().formats[0], kQuadFormat);
    EXPECT_EQ((draw->getState().shaderKey >> 21) & 0xFFu, kTriangleStrip);
    const s32* vp = draw->getState().renderState.viewport[0];
    EXPECT_EQ(std::vector<s32>(vp, vp + 4), std::vector<s32>(viewport, viewport + 4));
    // Top left, bottom left, top right, bottom right, each as x, y, u, v. Quarters are exact in
    // binary, so the floats can be compared for equality.
    const std::vector<f32> quad = {-1, 1, 0.25f, 0.25f, -1, -1, 0.25f, 0.75f, 1, 1, 0.75f, 0.25f, 1, -1, 0.75f, 0.75f};
    EXPECT_EQ(lastVertices(kQuadStride), quad);

    // Each vertex grows to seven floats: a second coordinate pair, from 0.1, 0.2 at the top left
    // to 0.3, 0.4 at the bottom right, and then the 0.5.
    drawScreenPassEx(draw.get(), viewport, source, size, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(draw->getState().formats[0], kQuadFormatEx);
    const std::vector<f32> ex = {-1, 1, 0.25f, 0.25f, 0.1f, 0.2f, 0.5f, -1, -1, 0.25f, 0.75f, 0.1f, 0.4f, 0.5f,
                                 1,  1, 0.75f, 0.25f, 0.3f, 0.2f, 0.5f, 1,  -1, 0.75f, 0.75f, 0.3f, 0.4f, 0.5f};
    EXPECT_EQ(lastVertices(kQuadStrideEx), ex);

    // The shift goes left and up: x is -1 - 0.25 and 1 - 0.25, y is 1 + 0.5 and -1 + 0.5. The
    // first coordinate pair spans the whole texture.
    drawShiftedQuadEx(draw.get(), 0.25f, 0.5f, 2.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<f32> shifted = {-1.25f, 1.5f, 0, 0, 0, 0, 2, -1.25f, -0.5f, 0, 1, 0, 1, 2,
                                      0.75f,  1.5f, 1, 0, 1, 0, 2, 0.75f,  -0.5f, 1, 1, 1, 1, 2};
    EXPECT_EQ(lastVertices(kQuadStrideEx), shifted);
    EXPECT_EQ(drawCount(), 3u);
    EXPECT_EQ(draw->getStatus() & cDraw::STATUS_BATCH_FAILED, 0u);

    // Each draws on the device with the package's screen-pass program.
    u32 draws = 0;
    for (const platform::gpu::CallRecord& r : execute(draw->getTags(), draw->finish()))
        if (r.call == platform::gpu::Call::Draw) ++draws;
    EXPECT_EQ(draws, 3u);
}

// The package's screen-pass program sums the preset's taps of the kernel
// block across and down.
TEST_F(ScreenPassTest, BlurPassesOfThePresetsResolveInThePackage) {
    const s32 rect[4] = {0, 0, 64, 32}, size[2] = {64, 32};
    struct Pass {
        u32 variant, key;
    };
    for (const Pass p : {Pass{1893, 0xF83FF765u}, Pass{1894, 0x0BE9C766u}})
        for (const u32 taps : {3u, 5u, 7u, 9u, 11u}) {
            draw->setBinding(1196, draw->getDefaultBinding(p.variant)->mValue, p.key);
            setPresetShader(draw.get(), taps);
            const u32 before = draw->getTagNum();
            drawScreenQuad(draw.get(), rect, rect, size);
            // Checked inside the loops so that the message names the variant and tap count that
            // failed.
            EXPECT_EQ(draw->getTagNum(), before + 1) << p.variant << " " << taps;
        }
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
}

TEST_F(ScreenPassTest, AContextThatDoesNotRecordKeepsTheStateChanges) {
    // A context without a frame: no vertex memory is given.
    cDraw idle;
    const s32 rect[4] = {0, 0, 8, 8}, size[2] = {8, 8};
    drawScreenPass(&idle, rect, rect, size);
    // No tag is recorded, yet the quad format stays set, so the state alone does not tell whether
    // a pass was drawn.
    EXPECT_EQ(idle.getTagNum(), 0u);
    EXPECT_EQ(idle.getState().formats[0], kQuadFormat);
    // A zero texture size gives zero coordinates instead of infinities.
    const s32 none[2] = {0, 0};
    drawScreenQuad(draw.get(), rect, rect, none);
    for (const f32 v : lastVertices(kQuadStride)) EXPECT_TRUE(std::isfinite(v));
}

TEST(GaussianKernel, OffsetsByTapDistanceAndNormalisedWeights) {
    f32 offsets[5], weights[5];
    buildGaussianKernel(5, offsets, weights, 1280, 1.0f, 1.0f);
    f32 sum = 0.0f;
    for (int i = 0; i < 5; ++i) {
        // Tap i lies i - count / 2 texels from the centre: -2 to 2 for five taps, over the size of
        // 1280.
        EXPECT_FLOAT_EQ(offsets[i], static_cast<f32>(i - 2) / 1280.0f);
        sum += weights[i];
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(weights[0], weights[4]);
    EXPECT_FLOAT_EQ(weights[1], weights[3]);
    // Weights follow exp(-d * d / (2 * sigma * sigma)); at d = 1 and sigma = 1 that is exp(-0.5),
    // about 0.607. The normalising factor cancels out in the ratio.
    EXPECT_NEAR(weights[1] / weights[2], std::exp(-0.5f), 1e-6f);
    // The spread scales the offsets only.
    f32 wide[5], wideWeights[5];
    buildGaussianKernel(5, wide, wideWeights, 640, 1.79f, 1.0f);
    EXPECT_FLOAT_EQ(wide[4], 2.0f * 1.79f / 640.0f);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(wideWeights[i], weights[i]);
    // An even count runs from -count/2 to count/2 - 1.
    f32 four[4], fourWeights[4];
    buildGaussianKernel(4, four, fourWeights, 1, 1.0f, 1.0f);
    EXPECT_EQ(std::vector<f32>(four, four + 4), (std::vector<f32>{-2, -1, 0, 1}));
    // Count 0 leaves the arrays; sigma 0 puts the whole weight on the centre.
    f32 kept[1] = {7.0f}, keptWeights[1] = {8.0f};
    buildGaussianKernel(0, kept, keptWeights, 1, 1.0f, 1.0f);
    EXPECT_EQ(kept[0], 7.0f);
    EXPECT_EQ(keptWeights[0], 8.0f);
    // Put straight into the formula, sigma 0 would give 0 / 0 at the centre, which is NaN; the
    // weights have to come out as 0, 1, 0 instead.
    buildGaussianKernel(3, four, fourWeights, 1, 1.0f, 0.0f);
    EXPECT_EQ(std::vector<f32>(fourWeights, fourWeights + 3), (std::vector<f32>{0, 1, 0}));
}

TEST(AngleFade, FromOneInsideToTheMinimumOutside) {
    const VxVector4 view = {0, 0, 1, 0};
    // Angles are in radians. Between them the fade runs in a straight line from 1 to the minimum:
    // at 0.75, (1 - 0.75) / 0.5 = 0.5, so the fade is 0.25 + 0.75 * 0.5 = 0.625.
    const f32 inner = 0.5f, outer = 1.0f;
    struct Case {
        const char* what;
        VxVector4 direction;
        bool twoSided, smaller;
        f32 fade;
    };
    // A direction needs no unit length, as (0, 0, 5) shows. The zero direction has dot product 0
    // with the view, the same as a right angle, 1.57, which is beyond the outer angle. Two-sided
    // also measures the opposite direction, so (0, 0, -1) has fades 0.25 and 1 to choose from.
    const Case cases[] = {
        {"inside the inner angle", {0, 0, 5, 0}, false, false, 1.0f},
        {"beyond the outer angle", {1, 0, 0, 0}, false, false, 0.25f},
        {"half way", {std::sin(0.75f), 0, std::cos(0.75f), 0}, false, false, 0.25f + 0.75f * 0.5f},
        {"two-sided takes the larger", {0, 0, -1, 0}, true, false, 1.0f},
        {"two-sided, the smaller", {0, 0, -1, 0}, true, true, 0.25f},
        {"zero direction used as it is", {0, 0, 0, 0}, false, false, 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(computeAngleFade(0.25f, inner, outer, c.twoSided, c.smaller, view, c.direction), c.fade, 1e-5f)
            << c.what;
}

TEST_F(ScreenPassTest, ScreenEdgeFadeByPixelsOutsideTheViewport) {
    // A camera at z 10 looking at the origin, 90 degrees, 64 x 64.
    const VxMatrix view = matrixLookAt(vxVector(0, 0, 10, 0), vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
    const VxMatrix proj = matrixPerspective(1.0f, 1000.0f, kVxHalfPi, 1.0f);
    const s32 vp[4] = {0, 0, 64, 64};
    draw->setView(view, proj, vp, 1.0f);
    // At distance 10 the view is 20 wide: 3.2 pixels a unit.
    EXPECT_FLOAT_EQ(computeScreenEdgeFade(draw.get(), 0.0f, 16.0f, vxVector(0, 0, 0, 0)), 1.0f);
    // 12.5 units are 40 pixels from the centre, 8 past the edge at 32; 8 of the 16 fade pixels
    // leave 0.5.
    EXPECT_NEAR(computeScreenEdgeFade(draw.get(), 0.0f, 16.0f, vxVector(12.5f, 0, 0, 0)), 0.5f, 1e-4f);
    // Each axis gives 0.5 and the two are multiplied; the 0.25 is then laid between the minimum
    // 0.2 and 1, which gives 0.4.
    EXPECT_NEAR(computeScreenEdgeFade(draw.get(), 0.2f, 16.0f, vxVector(12.5f, 12.5f, 0, 0)), 0.2f + 0.8f * 0.25f,
                1e-4f);
    // 30 units are 96 pixels, 64 past the edge and so beyond the 16 of the fade: the minimum is
    // left.
    EXPECT_EQ(computeScreenEdgeFade(draw.get(), 0.2f, 16.0f, vxVector(30.0f, 0, 0, 0)), 0.2f);
    // Behind the camera.
    EXPECT_EQ(computeScreenEdgeFade(draw.get(), 0.2f, 16.0f, vxVector(0, 0, 20, 0)), 0.0f);
}
