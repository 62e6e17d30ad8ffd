// Cloud puffs through the primitive flush on the null device with the built
// shader package: billboard and oriented puffs, with and without an atlas,
// become indexed draws of the particle pass that resolve to programs, with
// the kind's expansion switch and the cloud's light block bound.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloud.h"
#include "testing/DrawFixture.h"

namespace {

// Holds one two-puff shape and one atlas for the whole test; a case changes the shape's fields and
// then sets up a new cloud from it. Shape and atlas start with a reference count of 1, which
// TearDown gives back through release().
class CloudPrograms : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        drawtest::DrawFixture::SetUp();
        shape = new rCloud();
        shape->mRefCount = 1;
        shape->mSeed = 1;
        shape->mPuffNum = 2;
        shape->mPuffPos[0] = {-300, 0, 0, 0};
        shape->mPuffPos[1] = {300, 100, 0, 0};
        shape->mPuffSize[0] = shape->mPuffSize[1] = 200;
        const u16 rect[4] = {0, 0, 32768, 32768};
        std::memcpy(shape->mPuffRect[0], rect, sizeof rect);
        std::memcpy(shape->mPuffRect[1], rect, sizeof rect);
        shape->mFadeSpeed = 0.5f;
        shape->mGrowSpeed = 0.0f;
        atlas = new rTexture();
        atlas->mRefCount = 1;
        atlas->setTexture(colourTexture(8, 8));
        atlas->getTexture()->addRef();
        prim = std::make_unique<sPrimitive>(0x100000, 1024 * nPrim::kTagSize);
        prim->beginFrame();
        newFrame();
        target = colourTexture(64, 64);
        draw->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
        const s32 viewport[4] = {0, 0, 64, 64};
        draw->setView(vxIdentity(), vxIdentity(), viewport, 1.0f);
        // Puff records go into a primitive layer, so one has to be pushed before the first draw.
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    }
    void TearDown() override {
        // The fixture's own objects go before the base TearDown, the reverse of the order in
        // SetUp.
        shape->release();
        atlas->release();
        prim.reset();
        drawtest::DrawFixture::TearDown();
    }

    rCloud* shape = nullptr;
    rTexture* atlas = nullptr;
    nDraw::Texture* target = nullptr;
    std::unique_ptr<sPrimitive> prim;
};

}  // namespace

TEST_F(CloudPrograms, PuffsOfBothKindsResolveToTheParticlePass) {
    struct Case {
        const char* name;
        u8 oriented;
        bool textured;
        u32 variant;
    };
    // The atlas does not affect the expected variant: both billboard cases want 2183, and
    // orientation alone moves it to 2184.
    for (const Case& c : {Case{"billboard", 0, true, 2183}, Case{"oriented", 1, true, 2184},
                          Case{"billboard without atlas", 0, false, 2183}}) {
        SCOPED_TRACE(c.name);
        shape->mOriented = c.oriented;
        shape->setCloudTexture(c.textured ? atlas : nullptr);
        uCloud cloud;
        cloud.setResource(shape);
        cloud.setupPuffs();
        cloud.mStandBy = false;
        // Two moves are needed before drawing: a puff that is still waiting draws nothing, and
        // with a fade speed of 0.5 the second move gives it some opacity.
        cloud.move();
        cloud.move();
        // Tags from earlier cases stay in the list, so the scan below begins at the count taken
        // before this draw.
        const u32 start = draw->getTagNum();
        cloud.draw(draw.get());
        ASSERT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        EXPECT_EQ(prim->getDroppedNum(), 0u);
        EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
        u32 indexed = 0;
        for (u32 i = start; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (!r || nDraw::commandKind(r->header) != nDraw::CMD_DRAW_INDEXED) continue;
            ++indexed;
            ASSERT_NE(r->resources, nullptr);
            ASSERT_NE(r->resources->combination, nullptr);
            // Four strip vertices for each puff plus the two joining indices: 4 + 2 + 4 = 10. Two
            // separate draws would fail here and in the count of indexed draws.
            EXPECT_EQ(r->count, 10u) << "two puffs in one strip, joined by two degenerate indices";
        }
        EXPECT_EQ(indexed, 1u);
        EXPECT_EQ(draw->getBinding(2179).mKey & 0xFFFu, c.variant);
        // The low four bits of the bound value are not part of the address and are masked off
        // before it is read as floats.
        const auto* light = reinterpret_cast<const f32*>(draw->getBinding(650).mValue & ~uintptr_t{15});
        ASSERT_NE(light, nullptr);
        EXPECT_FLOAT_EQ(light[1], 1.0f) << "sun straight up without a control";
        EXPECT_FLOAT_EQ(light[8], 1.0f) << "colour A white";
        // The flush has used up the layer, so the next case gets a new one.
        ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    }
}
