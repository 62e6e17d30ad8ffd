// 2D effect textured strips: the strip command an emitter records (one
// strip of its points, the pass's texture state) and the texture
// coordinates along it, read down or across one line of the frame's
// normalised rectangle by the frame's rotate and mirror bits.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/Effect2DDraw.h"
#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

using namespace fx2dkind;

namespace fx2d_textured_strip_draw_test {

// One frame whose normalised rectangle is (0.25, 0.125) to (0.75, 0.875).
Bytes rectPattern() {
    Bytes anim(32 + 24);
    put32(anim, 0, 32);
    put16(anim, 4, 1);
    put16(anim, 28, 16);
    put16(anim, 30, 16);
    put16(anim, 36, 16);
    put16(anim, 38, 16);
    putF(anim, 40, 0.25f);
    putF(anim, 44, 0.125f);
    putF(anim, 48, 0.75f);
    putF(anim, 52, 0.875f);
    return eanFile(anim, 0, 0);
}

class Fx2dTexturedStripTest : public Fx2dKindTest {
protected:
    void SetUp() override {
        fillSineTable();
        mPrim.p.beginFrame();
        mC = mPrim.p.getContext(0);
        ASSERT_EQ(mC->pushLayer(1), 0u);
    }
    std::vector<const nPrim::Record*> drawStrips() {
        const u32 before = mC->mTagList.getTotal();
        Effect2DDraw::drawEmitter(mE, nullptr, mC, 256, 0, Effect2DDraw::View{}, mScratch.data(),
                                  static_cast<u32>(mScratch.size()));
        std::vector<const nPrim::Record*> out;
        for (u32 i = before; i < mC->mTagList.getTotal(); ++i)
            out.push_back(mC->mTagList.getTopLayer()->mpSort[i].mpRecord);
        return out;
    }
    struct Prim {
        Prim() : p(0x100000, 64 * nPrim::kTagSize) {}
        sPrimitive p;
    } mPrim;
    cPrim* mC = nullptr;
    std::vector<u8> mScratch = std::vector<u8>(0x10000);
};

TEST_F(Fx2dTexturedStripTest, CoordinatesRunAlongOneLineOfTheFrame) {
    constexpr u32 kPoints = 5;
    const f32 u0 = 0.25f, v0 = 0.125f, u1 = 0.75f, v1 = 0.875f;
    // The start and end of u and v along the strip by the frame bits.
    struct Case {
        u32 frameFlags;
        f32 uStart, uEnd, vStart, vEnd;
    } cases[] = {
        {0x0000, u0, u0, v0, v1},  // down the first column
        {0x0200, u0, u0, v1, v0},  // mirrored: up it
        {0x1000, u0, u1, v1, v1},  // rotated: along the last row
        {0x1100, u1, u0, v1, v1},  // rotated and mirrored: back along it
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frameFlags);
        Entry e;
        e.kind = 2;
        e.strip(kPoints, 2);
        e.shape = Bytes(kShape2Bytes);
        putF(e.shape, SH2_LENGTH, 8.0f);
        put32(e.kindBlock, 4, 3);  // texture number of pass 0
        ASSERT_TRUE(start(e));
        ASSERT_TRUE(mAnim.load(Stream(rectPattern())));
        cEffect2DParticle* p = born();
        fields<Effect2DTexturedStripFields>(p).mFrame.mState.mPatternFlags |= static_cast<u16>(k.frameFlags);
        ASSERT_TRUE(step(p));
        const auto recs = drawStrips();
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0]->mHeader & 31u, 0x09u);
        EXPECT_EQ(recs[0]->mVertexNum, kPoints);
        EXPECT_EQ(recs[0]->mIndexNum, kPoints + 2);
        EXPECT_EQ(recs[0]->mFlags & 0x400000u, 0u) << "a strip's state word keeps bit 22 clear";
        const u8* v = static_cast<const u8*>(recs[0]->mpVertices);
        for (u32 i = 0; i < kPoints; ++i) {
            SCOPED_TRACE(i);
            // The first point takes the start, the last the end, inner
            // point i the start + (end - start) x i / N.
            const f32 t = i == 0 ? 0.0f : (i == kPoints - 1 ? 1.0f : static_cast<f32>(i) / kPoints);
            const f32 u = k.uStart + (k.uEnd - k.uStart) * t, w = k.vStart + (k.vEnd - k.vStart) * t;
            EXPECT_EQ(readLE16(v + 32 * i + 16), static_cast<u16>(std::trunc(u * 4096.0f)));
            EXPECT_EQ(readLE16(v + 32 * i + 18), static_cast<u16>(std::trunc(w * 4096.0f)));
            EXPECT_EQ(readLE16(v + 32 * i + 20), 0x8000u);
            EXPECT_EQ(readLE16(v + 32 * i + 24), 0u) << "no side offset on a textured strip";
        }
    }
}

// Without the pass's texture the strip is not drawn.
TEST_F(Fx2dTexturedStripTest, NoTextureNoStrip) {
    Entry e;
    e.kind = 2;
    e.strip(3, 2);
    e.shape = Bytes(kShape2Bytes);
    putF(e.shape, SH2_LENGTH, 8.0f);
    ASSERT_TRUE(start(e));
    auto& slot = const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]);
    slot.mpTexture[0] = nullptr;
    ASSERT_TRUE(step(born()));
    EXPECT_TRUE(drawStrips().empty());
}

}  // namespace fx2d_textured_strip_draw_test
