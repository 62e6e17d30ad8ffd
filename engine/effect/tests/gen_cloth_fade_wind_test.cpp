// Cloth sheets in the wind and faded: the columns blow with the effect
// system's wind when their strand settings ask for it; with a fade per
// particle every sheet keeps its own fade axis, turned by its matrix at
// birth and at every step, and the faded draw fades it by that axis; a
// fade block that stores positions hands each drawn sheet's position to
// the shaders, and draws nothing while the effect system's switch for it
// is off.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

namespace gen_cloth_fade_wind_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorClothPolygon;
constexpr u32 kFadeAt = G::kParamBytes;
constexpr u32 kStrand = 0x1F0;
constexpr f32 kQuarterTurn = kVxHalfPi;
// The fade axis kind +Z (bits 12-15 of the fade flag word), unturned.
constexpr u32 kAxisPlusZ = 4u << 12;

// A 2 x 3 sheet hanging along -Y with segments of 1 (facing kind +Z, half
// edge 2, no pre-steps, force A the -Y axis), with a fade block of `flags`
// (none for 0) whose axis is +Z and whose angle fade runs from 0 to a
// quarter turn.
Bytes clothBlock(u32 flags) {
    Bytes p(kFadeAt + ParticleFade::kBlockSize);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1);
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF405060u);
    put32(p, 0x4C, 0xFF405060u);
    put32(p, 0x1A0, 4);
    p[0x1A2] = 2;
    p[0x1A3] = 3;
    putF(p, 0x1E0, 2.0f);
    put32(p, kStrand + 4, 3);
    putF(p, kStrand + 0x08, 2.0f);
    putF(p, kStrand + 0x20, 0.1f);
    putF(p, kStrand + 0x28, 0.5f);
    putF(p, kStrand + 0x30, 1.0f);
    if (flags) {
        p[2] |= 1;  // fade settings present: the faded draw
        put16(p, 0x3E, static_cast<u16>(kFadeAt));
        put32(p, kFadeAt, flags | kAxisPlusZ);
        putF(p, kFadeAt + 36, kQuarterTurn);
        put32(p, kFadeAt + 44, 0x12345678u);
    }
    return p;
}

class ClothFadeWindTest : public FamilyFixture {
protected:
    void TearDown() override {
        mFx->mForceVec = {0, 0, 0, 0};
        mFx->mOcclusionParticleDraw = true;
        FamilyFixture::TearDown();
    }
    static FamilyEntry still() {
        FamilyEntry s;
        s.kind = 17;
        s.motion = 0;
        s.run = 1;
        s.repeat = 1;
        return s;
    }
    static G* cloth(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    static PolygonParticle* first(uEffect* e) { return static_cast<PolygonParticle*>(cloth(e)->mpFirst); }
    void camera(const VxVector4& eye) {
        const VxMatrix view = matrixLookAt(eye, vxVector(0, 0, 0, 0), vxVector(0, 1, 0, 0));
        const VxMatrix proj = matrixPerspective(1.0f, 10000.0f, kVxHalfPi, 1.0f);
        const s32 vp[4] = {0, 0, 64, 64};
        draw->setView(view, proj, vp, 1.0f);
    }
    // Draws the generator on its own through its effect's scratch size;
    // answers the context it drew into.
    cPrim* drawSheets(uEffect* e) {
        primitives();
        cPrim* c = mPrim->getContext(draw->getWorkerIndex());
        c->bindDrawContext(draw.get());
        c->pushLayer(1);
        c->mParams = {};
        std::vector<VxVector4> work(e->mWorkSize / 16 + 1);
        cloth(e)->draw(draw.get(), 256, work.data());
        c->popLayer();
        return c;
    }
};

TEST_F(ClothFadeWindTest, ColumnsBlowWithTheSystemsWindWhenTheyAskForIt) {
    const struct {
        const char* name;
        bool windy;
        VxVector4 wind;
        bool moves;
    } cases[] = {
        {"windy sheet in the wind", true, {1, 0, 0, 0}, true},
        {"sheet that takes no wind", false, {1, 0, 0, 0}, false},
        {"windy sheet in still air", true, {0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p = clothBlock(0);
        if (c.windy) {
            p[kStrand] |= 0x10;
            putF(p, kStrand + 0x68, 1.0f);  // wind scale, no falloff
        }
        mFx->mForceVec = c.wind;
        uEffect* e = play(still(), p);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 3; ++f) frame(e);
        G* g = cloth(e);
        EXPECT_FLOAT_EQ(g->mWind.x, c.wind.x);
        ASSERT_NE(first(e), nullptr);
        StrandRecord* r = g->clothRecord(first(e));
        for (u32 col = 0; col < 2; ++col) {
            const f32 tip = r->columnPositions(col)[2].x;
            if (c.moves) {
                EXPECT_GT(tip, 0.1f) << col;
            } else {
                EXPECT_NEAR(tip, 0.0f, 1e-5f) << col;
            }
        }
        hide(e);
        e->kill();
    }
}

TEST_F(ClothFadeWindTest, SheetsKeepTheirOwnFadeAxisTurnedByTheirMatrix) {
    uEffect* e = play(still(), clothBlock(ParticleFade::FLAG_PER_PARTICLE | ParticleFade::FLAG_ANGLE));
    ASSERT_NE(e, nullptr);
    frame(e);
    G* g = cloth(e);
    ASSERT_TRUE(g->hasFadeRecords());
    PolygonParticle* p = first(e);
    ASSERT_NE(p, nullptr);
    G::FadeRecord* f = g->fadeRecordOf(p);
    EXPECT_FLOAT_EQ(f->mLocal.z, 1.0f);
    // The sheet is not turned: its axis is the block's, scaled by its size.
    const f32 size = p->mSize[p->current()];
    ASSERT_GT(size, 0.0f);
    for (u32 s = 0; s < 2; ++s) {
        EXPECT_NEAR(f->mWorld[s].x, 0.0f, 1e-5f);
        EXPECT_NEAR(f->mWorld[s].z, size, 1e-5f);
    }
    // Every step writes the current copy anew.
    f->mWorld[0] = f->mWorld[1] = {0, 0, 0, 0};
    frame(e);
    EXPECT_NEAR(f->mWorld[p->current()].z, p->mSize[p->current()], 1e-5f);
    EXPECT_FLOAT_EQ(f->mWorld[p->previous()].z, 0.0f);
}

TEST_F(ClothFadeWindTest, TheFadedDrawFadesEachSheetByItsOwnAxis) {
    // The eye on +Z; the block's axis (+Z) faces it, so only the sheet's own
    // axis can turn the sheet away.
    const struct {
        const char* name;
        u32 flags;
        VxVector4 axis;
        bool drawn;
    } cases[] = {
        {"own axis toward the eye", ParticleFade::FLAG_PER_PARTICLE | ParticleFade::FLAG_ANGLE, {0, 0, 1, 0}, true},
        {"own axis away from the eye",
         ParticleFade::FLAG_PER_PARTICLE | ParticleFade::FLAG_ANGLE,
         {0, 0, -1, 0},
         false},
        {"one fade for the generator", ParticleFade::FLAG_ANGLE, {0, 0, -1, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uEffect* e = play(still(), clothBlock(c.flags));
        ASSERT_NE(e, nullptr);
        frame(e);
        showCurrentStep(e);
        G* g = cloth(e);
        ASSERT_NE(first(e), nullptr);
        if (g->hasFadeRecords()) {
            G::FadeRecord* f = g->fadeRecordOf(first(e));
            f->mWorld[0] = f->mWorld[1] = c.axis;
        }
        camera(vxVector(0, 0, 10, 0));
        drawSheets(e);
        EXPECT_EQ(g->mSheetsDrawn, c.drawn ? 1u : 0u);
        // Faded out or not, the sheet lives on.
        EXPECT_EQ(g->mLiveCount, 1u);
        hide(e);
        e->kill();
    }
}

TEST_F(ClothFadeWindTest, StoredPositionsGoToTheShadersAndFollowTheSwitch) {
    uEffect* e = play(still(), clothBlock(ParticleFade::FLAG_POSITION));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    G* g = cloth(e);
    PolygonParticle* p = first(e);
    ASSERT_NE(p, nullptr);
    camera(vxVector(0, 0, 10, 0));
    cPrim* c = drawSheets(e);
    EXPECT_EQ(g->mSheetsDrawn, 1u);
    const auto* rec = static_cast<const f32*>(c->mParams.mParam[G::kPositionRecordSlot]);
    ASSERT_NE(rec, nullptr);
    const VxVector4 pos = p->mPos[p->current()];
    EXPECT_FLOAT_EQ(rec[0], pos.x);
    EXPECT_FLOAT_EQ(rec[1], pos.y);
    EXPECT_FLOAT_EQ(rec[2], pos.z);
    EXPECT_EQ(readLE32(reinterpret_cast<const u8*>(rec + 3)), 0x12345678u);
    // Switched off, such a block draws nothing; a block that stores no
    // positions draws whatever the switch.
    mFx->mOcclusionParticleDraw = false;
    c = drawSheets(e);
    EXPECT_EQ(g->mSheetsDrawn, 0u);
    EXPECT_EQ(c->mParams.mParam[G::kPositionRecordSlot], nullptr);
    hide(e);
    e->kill();
    uEffect* plain = play(still(), clothBlock(ParticleFade::FLAG_ANGLE));
    ASSERT_NE(plain, nullptr);
    frame(plain);
    showCurrentStep(plain);
    drawSheets(plain);
    EXPECT_EQ(cloth(plain)->mSheetsDrawn, 1u);
}

}  // namespace

}  // namespace gen_cloth_fade_wind_test
