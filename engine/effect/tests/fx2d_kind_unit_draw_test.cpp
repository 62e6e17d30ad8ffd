// A 2D effect unit drawn through a recorder: its started emitter's strips
// reach the primitive system, with the scratch the effect system lends.

#include <gtest/gtest.h>

#include <memory>

#include "engine/effect/tests/effect_draw_support.h"
#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/effect/uEffect2D.h"

namespace {

using namespace fx2dkind;

class Fx2dUnitDrawTest : public fxtest::EffectDrawFixture {};

TEST_F(Fx2dUnitDrawTest, StartedLineStripUnitRecordsItsStrip) {
    sPrimitive* prim = primitives();
    mFx->allocWorkBuffer(0x10000);
    Entry e;
    e.kind = 3;
    e.strip(3, 2);
    e.shape = Bytes(kShape2Bytes);
    putF(e.shape, SH2_LENGTH, 4.0f);
    put32(e.header, 0, 1);  // group
    put32(e.header, 4, 1);  // material
    put32(e.header, 8, 4);  // capacity
    auto fx = std::make_unique<rEffect2D>();
    ASSERT_TRUE(fx->load(fxtest::Stream(e.build())));
    {
        auto u = std::make_unique<uEffect2D>();
        u->mModeFlags |= uEffect2D::MODE_SCHEDULER;
        u->setResource(fx.get());
        u->move();
        ASSERT_TRUE(u->isStarted());
        u->update();
        cPrim* c = prim->getContext(draw->getWorkerIndex());
        ASSERT_EQ(c->pushLayer(1), 0u);
        const u32 before = c->mTagList.getTotal();
        u->draw(draw.get());
        ASSERT_EQ(c->mTagList.getTotal(), before + 1);
        const nPrim::Record* r = c->mTagList.getTopLayer()->mpSort[before].mpRecord;
        EXPECT_EQ(r->mHeader & 31u, 0x09u);
        EXPECT_EQ(r->mVertexNum, 3u);
        // At a zero alpha nothing is drawn.
        u->mAlphaRate = 0.0f;
        u->draw(draw.get());
        EXPECT_EQ(c->mTagList.getTotal(), before + 1);
    }
}

}  // namespace
