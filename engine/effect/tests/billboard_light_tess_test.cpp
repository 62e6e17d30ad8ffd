// The billboards' draw-state word as the renderer sees it: an entry's
// light block makes the generator's light record, every quad it records
// carries bit 23 and a parameter set whose light slot holds the light
// command; an effect with tessellation on records tessellated quads with
// the billboard tessellation command. Read from the primitives recorded by
// one draw of the generator, before the flush.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/cParticleGeneratorBillboard.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/render/primitive/cPrim.h"

using namespace fxtest;

namespace billboard_light_tess_test {

constexpr u32 kLightAt = 0x200;

// A billboard entry's particle block: `kind` 0 or 20, the light kind in
// bits 8-11 of +0x18, the light block at `lightAt` named by the kind's
// field (or by `field` when given).
Bytes particleBlock(u32 kind, u32 lightKind, u32 lightAt, u32 field = 0) {
    Bytes p(kLightAt + 32);
    put32(p, 4, 1);  // a depth key per quad
    p[3] = 6;
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 2.0f);
    put32(p, 0x48, 0xFF204060u);
    put32(p, 0x4C, 0xFF204060u);
    FamilyFixture::paths(p, true);
    put32(p, 0x18, lightKind << 8);
    if (kind == 20) {
        putF(p, 0x180, 300.0f);  // width
        putF(p, 0x190, 40.0f);  // height
    }
    put32(p, field ? field : kind == 20 ? 0x1B0u : 0x19Cu, lightAt);
    // Offset (1, 2, 3), colour bytes 0x33 0x66 0x99, ranges 5 and 7.
    putF(p, kLightAt, 1.0f);
    putF(p, kLightAt + 4, 2.0f);
    putF(p, kLightAt + 8, 3.0f);
    put32(p, kLightAt + 12, 0xFF996633u);
    putF(p, kLightAt + 16, 5.0f);
    putF(p, kLightAt + 20, 7.0f);
    return p;
}

// What one recorded quad tells the renderer.
struct Recorded {
    u32 kind;
    u32 flags;
    bool light;
    u32 lightWords[12];
    bool tess;
    u32 tessWords[12];
};

class BillboardLightTessTest : public FamilyFixture {
protected:
    uEffect* start(const FamilyEntry& s, const Bytes& p, bool tess = false) {
        rEffectList* l = list(familyList(s, p));
        auto* e = new uEffect();
        e->setDrawMode(1);
        e->mTessEnable = tess ? 1u : 0u;
        e->mTessDisplaceRatio = 0.25f;
        for (f32& t : e->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        EXPECT_TRUE(e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0.5f, 0}, 0));
        mUnits->update();
        frame(e);
        frame(e);
        return e;
    }
    // The primitives one draw of the generator records, read before the
    // flush.
    std::vector<Recorded> recordFrame(cParticleGenerator* g) {
        primitives();
        newFrame();
        basicState(*draw, mTarget, nullptr);
        draw->mView = 0;
        EXPECT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
        g->draw(draw.get(), 256, nullptr);
        std::vector<Recorded> out;
        const cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        const cPrimTagList::Layer* layer = c ? c->mTagList.getTopLayer() : nullptr;
        const nPrim::Record* end = layer ? c->mTagList.mpRecordWrite : nullptr;
        for (const nPrim::Record* it = layer ? layer->mpRecords : nullptr; it && it < end; ++it) {
            const nPrim::Record& r = *it;
            Recorded x{};
            x.kind = r.mHeader & 31u;
            x.flags = r.mFlags;
            const void* light = r.mpParams ? r.mpParams->mParam[4] : nullptr;
            const void* tess = r.mpParams ? r.mpParams->mParam[9] : nullptr;
            x.light = light != nullptr;
            if (light) std::memcpy(x.lightWords, light, 48);
            x.tess = tess != nullptr;
            if (tess) std::memcpy(x.tessWords, tess, 48);
            out.push_back(x);
        }
        EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
        return out;
    }
    static f32 asFloat(u32 w) {
        f32 f;
        std::memcpy(&f, &w, 4);
        return f;
    }
};

TEST_F(BillboardLightTessTest, ALightBlockReachesEveryQuadAsTheLightCommand) {
    struct Case {
        const char* name;
        u32 kind, lite, lightKind, lightAt, field;
        bool lit;
        u32 writtenKind;
    };
    const Case cases[] = {
        {"plain, kind 2", 0, 0, 2, kLightAt, 0, true, 2},
        {"plain, kind 5 is given as 1", 0, 0, 5, kLightAt, 0, true, 1},
        {"sized, its own field", 20, 0, 1, kLightAt, 0, true, 1},
        {"sized, the plain field is not its", 20, 0, 1, kLightAt, 0x19C, false, 0},
        {"no light kind", 0, 0, 0, kLightAt, 0, false, 0},
        {"offset 0", 0, 0, 2, 0, 0, false, 0},
        {"block past the list", 0, 0, 2, kLightAt + 8, 0, false, 0},
        {"the light form has none", 0, 1, 2, kLightAt, 0, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FamilyEntry s;
        s.kind = k.kind;
        s.lite = k.lite;
        s.count = 2;
        uEffect* e = start(s, particleBlock(k.kind, k.lightKind, k.lightAt, k.field));
        cParticleGenerator* g = e->getGenerators();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ((g->mDrawStateFlags & cParticleGenerator::DRAW_STATE_LIGHT) != 0, k.lit);
        EXPECT_EQ(g->mpLight != nullptr, k.lit);
        const std::vector<Recorded> quads = recordFrame(g);
        ASSERT_GE(quads.size(), 2u);
        for (const Recorded& q : quads) {
            EXPECT_EQ((q.flags & cParticleGenerator::DRAW_STATE_LIGHT) != 0, k.lit);
            EXPECT_EQ(q.light, k.lit);
            EXPECT_EQ(q.kind, 4u);
            if (!k.lit || !q.light) continue;
            // Frame position (0, 0, 0.5) plus the offset; colour bytes over
            // 255; the ranges; the kind in the low bits of word 10.
            const f32 expect[10] = {1.0f,          2.0f,          3.5f, 0.0f, 0x33 / 255.0f,
                                    0x66 / 255.0f, 0x99 / 255.0f, 0.0f, 5.0f, 7.0f};
            for (u32 w = 0; w < 10; ++w) EXPECT_FLOAT_EQ(asFloat(q.lightWords[w]), expect[w]) << "word " << w;
            EXPECT_EQ(q.lightWords[10] & 15u, k.writtenKind);
        }
        hide(e);
    }
}

TEST_F(BillboardLightTessTest, TessellationRecordsTessellatedQuadsWithTheCommand) {
    struct Case {
        const char* name;
        u32 kind, lite;
        bool tess, tessellated;
    };
    const Case cases[] = {
        {"plain, on", 0, 0, true, true},
        {"plain, off", 0, 0, false, false},
        {"sized, on", 20, 0, true, true},
        {"the light form never", 0, 1, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FamilyEntry s;
        s.kind = k.kind;
        s.lite = k.lite;
        s.count = 2;
        uEffect* e = start(s, particleBlock(k.kind, 0, 0), k.tess);
        cParticleGenerator* g = e->getGenerators();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ((g->mDrawStateFlags & cParticleGenerator::DRAW_STATE_TESS) != 0, k.tessellated);
        const std::vector<Recorded> quads = recordFrame(g);
        ASSERT_GE(quads.size(), 2u);
        for (const Recorded& q : quads) {
            EXPECT_EQ(q.kind, k.tessellated ? 20u : 4u);
            EXPECT_EQ((q.flags & cParticleGenerator::DRAW_STATE_TESS) != 0, k.tessellated);
            EXPECT_EQ(q.tess, k.tessellated);
            if (!k.tessellated || !q.tess) continue;
            // Frame position; edge and inner division, texture level, 0;
            // positive height, displacement ratio, surface normal.
            const f32 expect[11] = {0.0f, 0.0f, 0.5f, 0.0f, 55.0f, 55.0f, 0.0f, 0.0f, 60.0f, 0.25f, 0.0f};
            for (u32 w = 0; w < 11; ++w) EXPECT_FLOAT_EQ(asFloat(q.tessWords[w]), expect[w]) << "word " << w;
        }
        hide(e);
    }
}

// Two generators lit differently drawing one after the other on the same
// primitive context: the quads of each keep its own light command, though
// the context's light slot holds the last one when the quads are flushed.
TEST_F(BillboardLightTessTest, EachGeneratorsQuadsKeepItsOwnLight) {
    FamilyEntry s;
    s.count = 2;
    EflBuilder b(2, 1);
    const Bytes emitter = emitterBlock(s);
    Bytes hold(20);
    put16(hold, 4, 100);
    Bytes motion(0x50);
    put32(motion, 4, 2u << 4);
    putF(motion, 0x28, 1.0f);
    putF(motion, 0x40, 1.0f);
    const u32 e = b.block(emitter), cb = b.block(hold), db = b.block(motion);
    for (u32 i = 0; i < 2; ++i) {
        Bytes p = particleBlock(0, 2, kLightAt);
        putF(p, kLightAt, 10.0f * static_cast<f32>(i + 1));  // light offset x 10 and 20
        b.entry(i, word(e, 0), word(b.block(p), 0), word(cb, 0), word(db, 2));
    }
    rEffectList* l = list(b.file(0x100, 60.0f));
    auto* fx = new uEffect();
    fx->setDrawMode(1);
    for (f32& t : fx->mTransparency) t = 1.0f;
    ASSERT_TRUE(mUnits->addUnit(0, fx, 0));
    ASSERT_TRUE(fx->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0.5f, 0}, 0));
    mUnits->update();
    frame(fx);
    frame(fx);
    cParticleGenerator* first = fx->getGenerators();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->mpNext, nullptr);
    primitives();
    newFrame();
    basicState(*draw, mTarget, nullptr);
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    first->draw(draw.get(), 256, nullptr);
    first->mpNext->draw(draw.get(), 256, nullptr);
    const cPrim* c = mPrim->getContext(draw->getWorkerIndex());
    const cPrimTagList::Layer* layer = c->mTagList.getTopLayer();
    ASSERT_NE(layer, nullptr);
    std::vector<f32> lightX;
    for (const nPrim::Record* r = layer->mpRecords; r < c->mTagList.mpRecordWrite; ++r) {
        ASSERT_NE(r->mpParams, nullptr);
        ASSERT_NE(r->mpParams->mParam[4], nullptr);
        f32 x;
        std::memcpy(&x, r->mpParams->mParam[4], 4);
        lightX.push_back(x);
    }
    EXPECT_EQ(primFlush(draw.get(), nullptr, 0), 0u);
    // Four particles each (two births a step, two steps).
    EXPECT_EQ(lightX, (std::vector<f32>{10.0f, 10.0f, 10.0f, 10.0f, 20.0f, 20.0f, 20.0f, 20.0f}));
}

}  // namespace billboard_light_tess_test
