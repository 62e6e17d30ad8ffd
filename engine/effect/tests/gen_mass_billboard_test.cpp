// Mass-billboard particles: one 24-byte instance record per visible
// particle handed to a GPU instance emitter, one batch per draw.

#include <gtest/gtest.h>

#include "engine/effect/GpuDirectEmitters.h"
#include "engine/effect/cParticleGeneratorMassBillboard.h"
#include "engine/effect/tests/particle_family_support.h"

using namespace fxtest;

namespace {

using G = cParticleGeneratorMassBillboard;
using MB = MassBillboardParticle;

// A mass-billboard block: size 1.25, level 1, colour 0x80102030, the
// entry's animation and texture.
Bytes massBlock(bool faded = false) {
    Bytes p(224);
    p[3] = 6;
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.25f);
    put32(p, 0x48, 0x80102030u);
    put32(p, 0x4C, 0x80102030u);
    putText(p, 96, "fx\\anim");
    putText(p, 160, "fx\\tex");
    if (faded) {
        put16(p, 2, 1);
        put16(p, 0x3E, static_cast<u16>(p.size()));
        p = cat(p, Bytes(48));
    }
    return p;
}

class MassBillboardTest : public FamilyFixture {
protected:
    uEffect* start(const Bytes& p, u16 count = 1) {
        FamilyEntry s;
        s.kind = 8;
        s.count = count;
        s.run = 1;
        s.repeat = 1;
        return play(s, p);
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
};

TEST_F(MassBillboardTest, DrawKindAndEmitter) {
    for (bool faded : {false, true}) {
        SCOPED_TRACE(faded);
        uEffect* e = start(massBlock(faded));
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags << " " << mMissing;
        EXPECT_EQ(gen(e)->mDrawType, faded ? 44u : 20u);
        ASSERT_NE(gen(e)->mpGpuEmitter, nullptr);
        hide(e);
    }
    Bytes cut = massBlock();
    cut.resize(G::kParamBytes - 1);
    EXPECT_EQ(start(cut), nullptr);
}

TEST_F(MassBillboardTest, InstanceRecordsOfTheVisibleParticles) {
    uEffect* e = start(massBlock(), 4);
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    G* g = gen(e);
    g->draw(draw.get(), 256, nullptr);
    const GpuInstanceEmitter::Batch& b = g->mpGpuEmitter->lastBatch();
    ASSERT_EQ(b.mInstances, 4u);
    ASSERT_EQ(b.mRecords.size(), 4u);
    const GpuInstanceRecord& r = b.mRecords[0];
    EXPECT_EQ(r.mColor, 0x80102030u);
    // 1.25 x 256 = 320, truncated.
    EXPECT_EQ(r.mSize, 320u);
    EXPECT_EQ(r.mVertexValue, 256u);
    EXPECT_EQ(r.mAngle, 0);
    EXPECT_NE(b.mpTexture, nullptr);
    // Half the draw alpha halves the colour's alpha.
    g->draw(draw.get(), 128, nullptr);
    EXPECT_EQ(g->mpGpuEmitter->lastBatch().mRecords[0].mColor >> 24, 0x40u);
    // An alpha product below 256 is not sent, yet the plain draw submits
    // its empty batch without opening one.
    const u32 begins = g->mpGpuEmitter->beginCount();
    g->draw(draw.get(), 1, nullptr);
    EXPECT_EQ(g->mpGpuEmitter->lastBatch().mInstances, 0u);
    EXPECT_EQ(g->mpGpuEmitter->beginCount(), begins);
    // A refused batch submits nothing.
    const u32 submits = g->mpGpuEmitter->submitCount();
    g->mpGpuEmitter->setRefuse(true);
    g->draw(draw.get(), 256, nullptr);
    EXPECT_EQ(g->mpGpuEmitter->submitCount(), submits);
    g->mpGpuEmitter->setRefuse(false);
    hide(e);
}

TEST_F(MassBillboardTest, FadedDrawWithNothingVisibleSubmitsNothing) {
    uEffect* e = start(massBlock(true));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    G* g = gen(e);
    g->draw(draw.get(), 256, nullptr);
    const u32 submits = g->mpGpuEmitter->submitCount();
    EXPECT_EQ(submits, 1u);
    g->draw(draw.get(), 0, nullptr);
    EXPECT_EQ(g->mpGpuEmitter->submitCount(), submits);
    hide(e);
}

}  // namespace
