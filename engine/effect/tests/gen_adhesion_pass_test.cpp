// The adhesion pass: every particle of an adhesion generator gets its own
// decal unit and projects onto the collision triangles under it, once per
// mark, as one decal or one decal per triangle; the unit draws them.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/sCollisionSystem.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/tests/particle_family_support.h"
#include "engine/effect/uSynchroAdhesion.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"
#include "testing/CollisionMeshSupport.h"

using namespace fxtest;

namespace {

// An adhesion block: facing kind +Y (projection straight down, decal up
// +Z), half sizes 1 x 1, the box from the particle down to 2 below it.
Bytes adhesionBlock(u8 mode) {
    Bytes p(0x200);
    FamilyFixture::paths(p, false);
    p[3] = 6;
    put32(p, 4, 1);
    put32(p, 0x0C, 5);  // the draw value
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF405060u);
    put32(p, 0x4C, 0xFF405060u);
    put32(p, 0x1A0, 2);
    putF(p, 0x1C0, 1.0f);
    putF(p, 0x1C8, 1.0f);
    for (u32 k = 0; k < 4; ++k) putF(p, 0x1E0 + 4 * k, 1.0f);
    p[0x1F0] = mode;
    p[0x1F2] = 7;  // lighting mode, kept to 3 by the decal
    putF(p, 0x1F8, 0.0f);
    putF(p, 0x1FC, 2.0f);
    return p;
}

class AdhesionPassTest : public FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        mFx->allocWorkBuffer(52 * 64);
        mCollision.reset();  // the one being replaced takes its query service with it
        mCollision = std::make_unique<sCollision::System>();
    }
    void TearDown() override {
        FamilyFixture::TearDown();
        mCollision.reset();
        for (rCollision* m : mMeshes) m->release();
    }
    void addFloor(const std::vector<rCollisionWriter::Part>& parts) {
        rCollision* mesh = collision_test::makeMesh(parts);
        ASSERT_NE(mesh, nullptr);
        mMeshes.push_back(mesh);
        mCollision->registerSbc(mesh, -1, 0, true, 0);
    }
    static FamilyEntry still() {
        FamilyEntry s;
        s.kind = 18;
        s.motion = 0;
        s.run = 1;
        s.repeat = 1;
        return s;
    }
    static cParticleGeneratorAdhesion* gen(uEffect* e) {
        return static_cast<cParticleGeneratorAdhesion*>(e->getGenerators());
    }
    static PolygonParticle* first(uEffect* e) { return static_cast<PolygonParticle*>(gen(e)->mpFirst); }
    static u32 nodes(const uAdhesion& a) {
        u32 n = 0;
        for (const uAdhesion::Node* x = a.mpHead; x; x = x->mpNext) ++n;
        return n;
    }
    static u32 usedItems(const uAdhesion& a) { return static_cast<u32>(a.mItemCount - a.mFreeItemTop); }

    std::unique_ptr<sCollision::System> mCollision;
    std::vector<rCollision*> mMeshes;
};

TEST_F(AdhesionPassTest, OneDecalCoversTheTrianglesUnderTheParticle) {
    addFloor({collision_test::floorPart(0, -1, 0, 0.5f)});
    uEffect* e = play(still(), adhesionBlock(0));
    ASSERT_NE(e, nullptr);
    frame(e);
    PolygonParticle* p = first(e);
    ASSERT_NE(p, nullptr);
    uSynchroAdhesion* unit = gen(e)->getAdhesionUnit(p);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(p->mAdhesionFlags & cParticleGeneratorAdhesion::PROJECT_NEXT, 0u);
    EXPECT_EQ(p->mAdhesionCount, 2u);
    EXPECT_EQ(usedItems(*unit), 1u);
    EXPECT_GE(nodes(*unit), 2u);
    const uAdhesion::Item& it = *unit->getItem(unit->mItemCount - 1);
    EXPECT_EQ(it.mColor, PolygonQuad::blendPolygonColor(*p, gen(e)->mFrameWord));
    EXPECT_EQ(it.mVertexWord, 5);
    EXPECT_NEAR(it.mDirection.y, -1.0f, 1e-5f);  // from the particle straight down
    // Every clipped vertex lies on the floor, within the decal's square.
    for (const uAdhesion::Node* n = unit->mpHead; n; n = n->mpNext)
        for (const VxVector4& v : n->mVertex) {
            EXPECT_NEAR(v.y, -1.0f, 1e-5f);
            EXPECT_LE(std::fabs(v.x), 0.5001f);
        }
    // The unit is an ordinary unit that follows its effect and draws its
    // decal through the primitive system.
    EXPECT_TRUE(unit->isActive());
    EXPECT_EQ(unit->getDTI()->getName(), std::string("uSynchroAdhesion"));
    sPrimitive* prims = primitives();
    ASSERT_EQ(primPushLayer(draw.get(), nullptr, 0, 1), 0u);
    cPrim* c = prims->beginContext(draw.get(), 15, unit);
    ASSERT_NE(c, nullptr);
    const u32 before = c->mTagList.getTotal();
    unit->draw(draw.get());
    EXPECT_GT(c->mTagList.getTotal(), before);
}

TEST_F(AdhesionPassTest, TheTriangleLimitAndAnEmptyBoxKeepDecalsSound) {
    // Three squares side by side under the particle: 6 faces.
    const std::vector<rCollisionWriter::Part> floor = {collision_test::floorPart(-0.4f, -1, 0, 0.2f),
                                                       collision_test::floorPart(0, -1, 0, 0.2f),
                                                       collision_test::floorPart(0.4f, -1, 0, 0.2f)};
    addFloor(floor);
    const struct {
        u32 limit;
        u8 mode;
        u32 count, items;
    } cases[] = {{16, 0, 6, 1}, {3, 0, 3, 1}, {1, 0, 1, 1}, {4, 1, 4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit * 10 + c.mode);
        mFx->setAdhesionDivideMax(c.limit);
        uEffect* e = play(still(), adhesionBlock(c.mode));
        ASSERT_NE(e, nullptr);
        frame(e);
        PolygonParticle* p = first(e);
        ASSERT_NE(p, nullptr);
        uSynchroAdhesion* unit = gen(e)->getAdhesionUnit(p);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(p->mAdhesionCount, c.count);
        EXPECT_EQ(usedItems(*unit), c.items);
        EXPECT_GE(unit->mNodeCount, static_cast<s32>(4 * c.count));
        hide(e);
    }
}

TEST_F(AdhesionPassTest, NothingUnderTheParticleMakesNoDecal) {
    addFloor({collision_test::floorPart(0, -5, 0, 1)});  // below the box
    uEffect* e = play(still(), adhesionBlock(0));
    ASSERT_NE(e, nullptr);
    frame(e);
    PolygonParticle* p = first(e);
    ASSERT_NE(p, nullptr);
    uSynchroAdhesion* unit = gen(e)->getAdhesionUnit(p);
    ASSERT_NE(unit, nullptr) << "the particle keeps its unit";
    EXPECT_EQ(p->mAdhesionCount, 0u);
    EXPECT_EQ(unit->mpHead, nullptr);
    EXPECT_EQ(p->mAdhesionFlags & cParticleGeneratorAdhesion::PROJECT_NEXT, 0u);
}

TEST_F(AdhesionPassTest, PerTriangleDecalsFaceTheirOwnTriangles) {
    // A ramp under the particle (rising towards +x, facing up and -x) and a
    // floor square beside it on the -x side, both in the box (the floor's
    // faces are collected ahead of the ramp). The hit face is the ramp;
    // whichever order the faces are collected in, its decal is taken first.
    rCollisionWriter::Part ramp;
    ramp.mVertices = {{-0.3f, -1.3f, -0.3f, 0}, {0.3f, -0.7f, -0.3f, 0}, {-0.3f, -1.3f, 0.5f, 0}};
    ramp.mTriangles = {{{0, 2, 1}, 1}};
    const rCollisionWriter::Part floor = collision_test::floorPart(-0.6f, -1, 0, 0.2f);
    const bool rampFirst[] = {true, false};
    for (const bool first_ : rampFirst) {
        SCOPED_TRACE(first_ ? "ramp first in the mesh" : "floor first in the mesh");
        mCollision.reset();  // the one being replaced takes its query service with it
        mCollision = std::make_unique<sCollision::System>();
        addFloor(first_ ? std::vector<rCollisionWriter::Part>{ramp, floor}
                        : std::vector<rCollisionWriter::Part>{floor, ramp});
        uEffect* e = play(still(), adhesionBlock(1));
        ASSERT_NE(e, nullptr);
        frame(e);
        PolygonParticle* p = first(e);
        ASSERT_NE(p, nullptr);
        uSynchroAdhesion* unit = gen(e)->getAdhesionUnit(p);
        ASSERT_NE(unit, nullptr);
        ASSERT_EQ(p->mAdhesionCount, 3u);
        ASSERT_EQ(usedItems(*unit), 3u);
        // The ramp's decal looks along the ramp's normal at the hit point;
        // the floor's decals (folded onto the floor) look straight down.
        auto tilted = [](const VxVector4& d) {
            return std::fabs(d.x - 0.70710677f) < 1e-3f && std::fabs(d.y + 0.70710677f) < 1e-3f;
        };
        u32 down = 0, turned = 0;
        for (s32 i = 0; i < unit->mItemCount; ++i) {
            const VxVector4& d = unit->getItem(i)->mDirection;
            if (std::fabs(d.y + 1.0f) < 1e-4f) ++down;
            if (tilted(d)) ++turned;
        }
        EXPECT_EQ(down, 2u);
        EXPECT_EQ(turned, 1u);
        // Items are handed out from the top: the highest is the hit face's.
        const uAdhesion::Item* hitDecal = unit->getItem(unit->mItemCount - 1);
        EXPECT_TRUE(tilted(hitDecal->mDirection));
        u32 onHitDecal = 0;
        for (const uAdhesion::Node* n = unit->mpHead; n; n = n->mpNext) {
            if (n->mpItem != hitDecal) continue;
            ++onHitDecal;
            for (const VxVector4& v : n->mVertex) {
                EXPECT_GE(v.x, -0.3001f) << "a piece of the ramp";
                EXPECT_LE(v.x, 0.3001f) << "a piece of the ramp";
            }
        }
        EXPECT_GT(onHitDecal, 0u);
        hide(e);
        e->kill();
    }
}

TEST_F(AdhesionPassTest, UnmarkedParticlesOnlyRefreshTheirDecals) {
    addFloor({collision_test::floorPart(0, -1, 0, 0.5f)});
    Bytes block = adhesionBlock(0);
    uEffect* e = play(still(), block);
    ASSERT_NE(e, nullptr);
    frame(e);
    PolygonParticle* p = first(e);
    ASSERT_NE(p, nullptr);
    uSynchroAdhesion* unit = gen(e)->getAdhesionUnit(p);
    ASSERT_NE(unit, nullptr);
    const u32 before = nodes(*unit);
    // Unmarked: the floor's decal stays while its colour follows.
    p->mAdhesionFlags = 0;
    p->mColor[0] = p->mColor[1] = 0x80112233u;
    mCollision.reset();  // a new projection would find nothing
    frame(e);
    EXPECT_EQ(gen(e)->getAdhesionUnit(p), unit);
    EXPECT_EQ(nodes(*unit), before);
    EXPECT_EQ(unit->getItem(unit->mItemCount - 1)->mColor, 0x80112233u);
    // Marked to project at every pass: the empty scene clears nothing
    // either (no triangles keep the old decals), and the mark stays.
    p->mAdhesionFlags = cParticleGeneratorAdhesion::PROJECT_ALWAYS;
    frame(e);
    EXPECT_EQ(p->mAdhesionFlags, cParticleGeneratorAdhesion::PROJECT_ALWAYS);
    EXPECT_EQ(nodes(*unit), before);
    // A dead unit is replaced at the next pass.
    unit->kill();
    mUnits->update();
    frame(e);
    uSynchroAdhesion* again = gen(e)->getAdhesionUnit(p);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, unit);
}

TEST_F(AdhesionPassTest, BudgetedUnitsCountAndAFullBudgetReleasesTheParticle) {
    addFloor({collision_test::floorPart(0, -1, 0, 0.5f)});
    mFx->setAdhesionLimitMax(1);
    uEffect* a = play(still(), adhesionBlock(0));
    ASSERT_NE(a, nullptr);
    gen(a)->mDrawFlags |= 1u << 28;
    frame(a);
    ASSERT_NE(first(a), nullptr);
    EXPECT_TRUE(gen(a)->getAdhesionUnit(first(a))->isBudgeted());
    EXPECT_FALSE(mFx->canAddAdhesion());
    uEffect* b = play(still(), adhesionBlock(0));
    ASSERT_NE(b, nullptr);
    gen(b)->mDrawFlags |= 1u << 28;
    frame(b);
    EXPECT_EQ(first(b), nullptr) << "no unit to be had: the particle is released";
    // Deleting the budgeted unit gives its place back.
    uSynchroAdhesion* unit = gen(a)->getAdhesionUnit(first(a));
    unit->kill();
    for (int k = 0; k < 4; ++k) mUnits->update();
    EXPECT_TRUE(mFx->canAddAdhesion());
}

}  // namespace
