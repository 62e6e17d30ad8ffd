// Cloth polygon particles played by an effect unit: the sheet laid out and
// pre-run in the particle's pool slot at birth, its columns stepped with
// the particle, and the sheet drawn as one primitive per grid cell through
// the effect's draw scratch.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/math/VxConstants.h"

namespace gen_cloth_sheet_test {

using namespace fxtest;

namespace {

// A sheet of `columns` x `points` hanging along -Y with segments of 1:
// facing kind +Z, half edge 2, no pre-steps, force A the -Y axis.
Bytes clothBlock(u8 columns, u8 points) {
    Bytes p(0x280);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1);  // a depth key per cell
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF405060u);
    put32(p, 0x4C, 0xFF405060u);
    put32(p, 0x1A0, 4);
    p[0x1A2] = columns;
    p[0x1A3] = points;
    putF(p, 0x1D0, 0.5f);  // bulge
    putF(p, 0x1E0, 2.0f);  // half edge
    const u32 S = 0x1F0;
    put32(p, S + 4, 3);  // force A: axis -Y
    putF(p, S + 0x08, static_cast<f32>(points > 1 ? points - 1 : 1));  // length
    putF(p, S + 0x20, 0.1f);  // weight
    putF(p, S + 0x28, 0.5f);  // damping
    putF(p, S + 0x30, 1.0f);  // stiffness
    return p;
}

class ClothSheetGenTest : public FamilyFixture {
protected:
    static FamilyEntry still() {
        FamilyEntry s;
        s.kind = 17;
        s.motion = 0;
        s.run = 1;
        s.repeat = 1;
        return s;
    }
    static cParticleGeneratorClothPolygon* cloth(uEffect* e) {
        return static_cast<cParticleGeneratorClothPolygon*>(e->getGenerators());
    }
};

TEST_F(ClothSheetGenTest, BirthLaysOutTheSheetAndPreRunsItsColumns) {
    struct Case {
        const char* name;
        u8 K, phases;
        f32 freq;
    } cases[] = {
        {"no bulge", 0, 0, 0.0f},
        {"alternating bulge with both phases", 1, 3, kVxHalfPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p = clothBlock(3, 4);
        p[0x1A9] = c.K;
        p[0x1A8] = c.phases;
        uEffect* e = play(still(), p);
        ASSERT_NE(e, nullptr) << std::hex << mStartFlags;
        frame(e);
        auto* g = cloth(e);
        ASSERT_EQ(g->mLiveCount, 1u);
        auto* q = const_cast<PolygonParticle*>(live<PolygonParticle>(g)[0]);
        EXPECT_EQ(q->mClothColumns, 3u);
        EXPECT_EQ(q->mClothPoints, 4u);
        EXPECT_EQ(q->mClothRecordOffset, 3u * 4u * 32u);
        const StrandRecord* r = g->clothRecord(q);
        EXPECT_TRUE(r->isCloth());
        EXPECT_EQ(r->nodeCount(), 4u);
        EXPECT_EQ(r->mColumnCount, 3u);
        EXPECT_EQ(r->mColumnStride, 4u * 32u + 16u);
        EXPECT_EQ(r->mColumnPhaseOffset, 3u * r->mColumnStride + 224u);
        EXPECT_EQ(r->mNodePhaseOffset, 3u * r->mColumnStride + 12u + 224u);
        EXPECT_FLOAT_EQ(r->mColumnStep, 0.5f);
        EXPECT_FLOAT_EQ(r->mRootWaveFreq, c.freq);
        EXPECT_FLOAT_EQ(r->mRootBulge, 0.5f);
        if (c.phases) {
            // Chaos states start strictly inside 0..1, and the step that
            // followed the birth advanced both histories.
            for (f32 x : {r->mColumnChaos, r->mNodeChaos}) {
                EXPECT_GE(x, 0.01f);
                EXPECT_LE(x, 0.99f);
            }
            EXPECT_FLOAT_EQ(r->mColumnChaosRate, 3.96f);
        }
        // The nodes hang straight down from each root a segment apart, and
        // stay there under a force along the column.
        auto* rr = const_cast<StrandRecord*>(r);
        for (u32 col = 0; col < 3; ++col)
            for (u32 k = 0; k < 4; ++k) {
                const VxVector4 n = rr->columnPositions(col)[k];
                EXPECT_NEAR(vxLength3(n), static_cast<f32>(k), 1e-4f) << col << " " << k;
                EXPECT_NEAR(n.x, 0.0f, 1e-4f);
                EXPECT_NEAR(n.z, 0.0f, 1e-4f);
                for (u32 s = 0; s < 2; ++s) EXPECT_NEAR(g->nodeCopy(q, col, s)[k].y, n.y, 1e-4f);
            }
        // Roots: columns 0 and 2 on the edge through the particle, column
        // 1 pushed off its middle by the bulge (half the bulge length over
        // a 4 long edge) when K is 1.
        const VxVector4 r0 = rr->columnRoot(0), r1 = rr->columnRoot(1), r2 = rr->columnRoot(2);
        const VxVector4 mid = vxScale(vxAdd(r0, r2), 0.5f);
        const f32 edge = vxLength3(vxSub(r2, r0));
        EXPECT_GT(edge, 0.0f);
        const VxVector4 pos = q->mPos[q->current()];
        EXPECT_NEAR(vxLength3(vxSub(mid, pos)), 0.0f, 1e-4f);
        EXPECT_NEAR(vxLength3(vxSub(r1, mid)) / edge, c.K ? 0.5f / 4.0f : 0.0f, 1e-4f);
        hide(e);
    }
}

TEST_F(ClothSheetGenTest, PhaseHistoriesMoveOnlyWhenAsked) {
    for (u8 phases : {0, 1, 2}) {
        SCOPED_TRACE(phases);
        Bytes p = clothBlock(3, 4);
        p[0x1A8] = phases;
        putF(p, 0x1B8, 0.25f);  // column phase speed
        putF(p, 0x1C8, 0.25f);  // node phase speed
        uEffect* e = play(still(), p);
        ASSERT_NE(e, nullptr);
        for (int f = 0; f < 3; ++f) frame(e);
        auto* g = cloth(e);
        ASSERT_EQ(g->mLiveCount, 1u);
        auto* r = g->clothRecord(const_cast<PolygonParticle*>(live<PolygonParticle>(g)[0]));
        EXPECT_EQ(r->columnPhases()[0] != 0.0f, (phases & 1) != 0);
        EXPECT_EQ(r->nodePhases()[0] != 0.0f, (phases & 2) != 0);
        hide(e);
    }
}

TEST_F(ClothSheetGenTest, FacingKindWithoutAxisCollapsesTheRoots) {
    Bytes p = clothBlock(3, 4);
    put16(p, 0x1A0, 7);  // the kinds half-word; columns and points follow
    p[0x1A9] = 1;
    uEffect* e = play(still(), p);
    ASSERT_NE(e, nullptr);
    frame(e);
    auto* g = cloth(e);
    ASSERT_EQ(g->mLiveCount, 1u);
    auto* q = const_cast<PolygonParticle*>(live<PolygonParticle>(g)[0]);
    StrandRecord* r = g->clothRecord(q);
    for (u32 c = 0; c < 3; ++c)
        EXPECT_NEAR(vxLength3(vxSub(r->columnRoot(c), q->mPos[q->current()])), 0.0f, 1e-5f) << c;
}

TEST_F(ClothSheetGenTest, SheetDrawsOneCellPerPrimitive) {
    struct Case {
        const char* name;
        u8 columns, points;
        u32 colour;
        size_t draws;
    } cases[] = {
        {"3 x 4 sheet", 3, 4, 0xFF405060u, 6},
        {"2 x 2 sheet", 2, 2, 0xFF405060u, 1},
        {"one column draws no cell", 1, 4, 0xFF405060u, 0},
        {"transparent colour", 3, 4, 0x00405060u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p = clothBlock(c.columns, c.points);
        put32(p, 0x48, c.colour);
        put32(p, 0x4C, c.colour);
        uEffect* e = play(still(), p);
        ASSERT_NE(e, nullptr);
        auto* g = cloth(e);
        // The draw scratch holds the grid.
        EXPECT_GE(e->mWorkSize, cParticleGeneratorClothPolygon::clothScratchSize(c.columns, c.points));
        frame(e);
        showCurrentStep(e);
        const Frame f = drawFrame(0);
        // Cells of one sheet share a state, so the recorder may join them.
        EXPECT_EQ(f.draws.empty(), c.draws == 0);
        EXPECT_EQ(g->mDrawnNum, c.draws);
        // An invisible sheet is still simulated.
        EXPECT_EQ(g->mLiveCount, 1u);
        if (c.draws) {
            // The first cell's corners: roots of columns 0 and 1, then a
            // segment below them.
            const std::vector<u8> v = vertexBytes(f.draws[0], 4);
            ASSERT_EQ(v.size(), 128u);
            f32 a[3], b[3];
            std::memcpy(a, v.data(), 12);
            std::memcpy(b, v.data() + 64, 12);
            const f32 seg = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                      (a[2] - b[2]) * (a[2] - b[2]));
            EXPECT_NEAR(seg, 1.0f, 1e-3f);
            EXPECT_EQ(readLE32(v.data() + 12), c.colour);
        }
        hide(e);
    }
}

TEST_F(ClothSheetGenTest, CellsBindTheEntryTexture) {
    const nDraw::Texture* t = lendEntryTexture();
    uEffect* e = play(still(), clothBlock(3, 4));
    ASSERT_NE(e, nullptr);
    frame(e);
    showCurrentStep(e);
    const Frame f = drawFrame(0);
    ASSERT_FALSE(f.draws.empty());
    for (const nDraw::DrawRecord* r : f.draws) EXPECT_TRUE(binds(r, t));
}

TEST_F(ClothSheetGenTest, MovingTheEmitterCarriesTheRoots) {
    uEffect* e = play(still(), clothBlock(3, 4));
    ASSERT_NE(e, nullptr);
    frame(e);
    auto* g = cloth(e);
    ASSERT_EQ(g->mLiveCount, 1u);
    auto* q = const_cast<PolygonParticle*>(live<PolygonParticle>(g)[0]);
    StrandRecord* r = g->clothRecord(q);
    const VxVector4 before = r->columnRoot(2);
    g->addEmitterMove({1, 2, 3, 0});
    const VxVector4 after = r->columnRoot(2);
    EXPECT_FLOAT_EQ(after.x - before.x, 1.0f);
    EXPECT_FLOAT_EQ(after.y - before.y, 2.0f);
    EXPECT_FLOAT_EQ(after.z - before.z, 3.0f);
}

}  // namespace

}  // namespace gen_cloth_sheet_test
