// Cloud drawing: billboard and oriented puff records in the primitive
// context, the shading block, and the draw-distance fade of a control.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloud.h"
#include "engine/world/uCloudControl.h"
#include "testing/DrawFixture.h"

namespace {

// Has a single puff whose numbers are picked to be traceable in the vertices: x = 40000 exceeds
// the signed 16-bit range, and the 50 by 25 atlas rectangle gives an aspect of 2.
class CloudDraw : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        drawtest::DrawFixture::SetUp();
        shape = new rCloud();
        shape->mRefCount = 1;
        shape->mSeed = 1;
        shape->mPuffNum = 1;
        shape->mPuffPos[0] = {40000, 0, 0, 0};
        shape->mPuffSize[0] = 10;
        // Left, top, width and height, so the corners come out at u 100 and 150, v 200 and 225.
        const u16 rect[4] = {100, 200, 50, 25};
        std::memcpy(shape->mPuffRect[0], rect, sizeof rect);
        shape->mFadeSpeed = 0.25f;
        shape->mGrowSpeed = 0.0f;
        prim = std::make_unique<sPrimitive>(0x100000, 1024 * nPrim::kTagSize);
        prim->beginFrame();
        newFrame();
        basicState(*draw, nullptr, nullptr);
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    }
    void TearDown() override {
        shape->release();
        prim.reset();
        drawtest::DrawFixture::TearDown();
    }
    // A cloud of the shape, moved twice (its puff fading in, alpha 0.5).
    void ready(uCloud& cloud) {
        // Needs the shape's fields to be final, since the puffs are built from them here. The
        // first of the three moves takes the puff out of waiting without adding opacity; the other
        // two add 0.25 each, which gives the 0.5 the tests expect.
        cloud.setResource(shape);
        cloud.setupPuffs();
        cloud.mStandBy = false;
        cloud.move();
        cloud.move();
        cloud.move();
    }
    // Returns the i-th record of the top layer, or null when there is no context, no layer or no
    // such record. The tests use that null to show that a draw added nothing.
    const nPrim::Record* record(u32 i) {
        cPrim* c = prim->beginContext(draw.get(), 17, this);
        const cPrimTagList::Layer* top = c ? c->mTagList.getTopLayer() : nullptr;
        return top && i < top->mCount ? &top->mpRecords[i] : nullptr;
    }
    rCloud* shape = nullptr;
    std::unique_ptr<sPrimitive> prim;
};

// Copies the value out byte by byte, so a field can be read at any offset without alignment or
// aliasing concerns. Offsets are in bytes, unlike the float indices used on the shading block.
template <class T>
T at(const void* base, u32 offset) {
    T v;
    std::memcpy(&v, static_cast<const u8*>(base) + offset, sizeof v);
    return v;
}

TEST_F(CloudDraw, BillboardRecordsCarryCornersAtlasAndScaledOffsets) {
    uCloud cloud;
    ready(cloud);
    cloud.draw(draw.get());
    const nPrim::Record* r = record(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mHeader & 31u, uCloud::kBillboardKind);
    EXPECT_EQ(r->mVertexNum, 4u);
    EXPECT_EQ(record(1), nullptr);
    const void* v = r->mpVertices;
    const s16 aspect = static_cast<s16>(2 * 256);
    // The horizontal corner is the aspect in 1/256 units and is multiplied by the signed half size
    // below. The lower two corners have a negative half size, so their signs are swapped: corner 2
    // is 512 / 256 * -10 = -20, the left edge, which agrees with u = 100.
    const s16 corner[4] = {static_cast<s16>(-aspect), aspect, aspect, static_cast<s16>(-aspect)};
    const u16 u[4] = {100, 150, 100, 150}, vv[4] = {200, 200, 225, 225};
    const f32 half[4] = {10, 10, -10, -10};
    for (u32 k = 0; k < 4; ++k) {
        const u32 o = 32 * k;
        EXPECT_EQ(at<s16>(v, o + 12), corner[k]) << k;
        EXPECT_EQ(at<u16>(v, o + 14), static_cast<u16>(0.5f * 32767.0f));
        EXPECT_EQ(at<u16>(v, o + 16), u[k]);
        EXPECT_EQ(at<u16>(v, o + 18), vv[k]);
        EXPECT_FLOAT_EQ(at<f32>(v, o + 20), half[k]);
        // 40000 does not fit 16 bits: scaled down, scale word above 256.
        EXPECT_NEAR(at<s16>(v, o + 24), 32767, 1);
        // The scale word is in 1/256 units: 40000 / 32767 * 256 is about 312.5, stored as 312.
        // Multiplying the offset of 32767 by 312 / 256 gives back roughly 40000.
        EXPECT_EQ(at<u16>(v, o + 30), static_cast<u16>(40000.0f / 32767.0f * 256.0f));
    }
    // Without a control: sun straight up, white sun, colours as they are.
    const auto* block = static_cast<const f32*>(r->mpParams->mParam[5]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[1], 1.0f);
    EXPECT_EQ(at<u32>(block, 24), 0xFF808080u);
    EXPECT_FLOAT_EQ(block[8], 0.0625f);
    EXPECT_FLOAT_EQ(block[19], 0.25f);
}

TEST_F(CloudDraw, ControlTintsColoursAndFadesBeyondItsDistance) {
    uCloudControl control;
    control.mAmbientColor = 0xFF0080FFu;
    control.mSunColor = {2, 2, 2, 0};
    control.mFar = 1000.0f;
    uCloud cloud(&control);
    ready(cloud);
    // Read after the moves and before the position is set, because both test distances are built
    // from it.
    const f32 radius = cloud.getRadius();
    cloud.mPos = {control.mFar + radius, 0, 0, 0};
    cloud.draw(draw.get());
    EXPECT_EQ(record(0), nullptr) << "fade 0 at the far distance plus the radius";
    // The fade falls in a line to 0 at mFar plus the radius, so halfway it is 0.5. Times the
    // puff's own opacity of 0.5 this gives the 0.25 checked below.
    cloud.mPos = {control.mFar + radius * 0.5f, 0, 0, 0};
    cloud.draw(draw.get());
    // Index 0 is the second draw's record, as the first draw added none.
    const nPrim::Record* r = record(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(at<u16>(r->mpVertices, 14), static_cast<u16>(0.25f * 32767.0f)) << "half faded";
    const auto* block = static_cast<const f32*>(r->mpParams->mParam[5]);
    EXPECT_EQ(at<u32>(block, 20), 0xFF0080FFu) << "white tinted by the ambient colour";
    // The tint multiplies channel by channel: grey 0x80 with 0x00, 0x80 and 0xFF gives 0x00, 0x40
    // and 0x80.
    EXPECT_EQ(at<u32>(block, 24), 0xFF004080u);
    EXPECT_FLOAT_EQ(block[16], 0.5f);
}

TEST_F(CloudDraw, OrientedQuadsGiveWorldCorners) {
    shape->mOriented = 1;
    uCloud cloud;
    ready(cloud);
    cloud.draw(draw.get());
    const nPrim::Record* r = record(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mHeader & 31u, uCloud::kOrientedKind);
    // Identity rotation: TL = (-a s, s) + the puff's world position.
    const void* v = r->mpVertices;
    // Oriented vertices hold full float positions, so 40000 needs no scale word. The half width is
    // aspect 2 times size 10 = 20.
    EXPECT_FLOAT_EQ(at<f32>(v, 12), 40000.0f - 20.0f);
    EXPECT_FLOAT_EQ(at<f32>(v, 16), 10.0f);
    EXPECT_FLOAT_EQ(at<f32>(v, 32 * 3 + 12), 40000.0f + 20.0f);
    EXPECT_FLOAT_EQ(at<f32>(v, 32 * 3 + 16), -10.0f);
    // Opacity is a float scaled by 32768 here, while billboards store a 16-bit integer scaled by
    // 32767.
    EXPECT_FLOAT_EQ(at<f32>(v, 24), 0.5f * 32768.0f);
    EXPECT_EQ(at<u16>(v, 32 * 3 + 28), 150u);
}

TEST_F(CloudDraw, StandByOrWaitingPuffsDrawNothing) {
    uCloud cloud;
    cloud.setResource(shape);
    cloud.setupPuffs();
    // Two separate reasons to draw nothing: first the cloud is on stand-by, then it is released
    // but has not moved, so its puff is still waiting.
    cloud.draw(draw.get());
    cloud.mStandBy = false;
    cloud.draw(draw.get());
    EXPECT_EQ(record(0), nullptr);
}

}  // namespace
