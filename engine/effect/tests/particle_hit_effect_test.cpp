// Particles thrown at a registered collision mesh: they bounce while
// bounces are left or stop by their collision kind, and the entry's bounce
// or stop hit effect starts at the contact, turned by its normal.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/sCollisionSystem.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/tests/particle_family_support.h"
#include "testing/CollisionMeshSupport.h"

namespace particle_hit_effect_test {

using namespace fxtest;

// An effect unit that keeps the hit effects it makes.
class RecordingEffect : public uEffect {
public:
    uEffect* createChainEffect() override {
        uEffect* e = uEffect::createChainEffect();
        mChildren.push_back(e);
        return e;
    }
    std::vector<uEffect*> mChildren;
};

Bytes billboardBlock() {
    Bytes p(0x1C0);
    FamilyFixture::paths(p, true);
    p[3] = 6;
    put32(p, 4, 1);
    put32(p, 0x0C, 5);
    putF(p, 0x20, 1.0f);
    putF(p, 0x28, 1.0f);
    put32(p, 0x48, 0xFF204060u);
    put32(p, 0x4C, 0xFF204060u);
    return p;
}

class ParticleHitEffectTest : public FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        mCollision.reset();
        mCollision = std::make_unique<sCollision::System>();
        rCollision* mesh = collision_test::makeMesh({collision_test::floorPart(0, -1, 0, 4)});
        ASSERT_NE(mesh, nullptr);
        mMeshes.push_back(mesh);
        mCollision->registerSbc(mesh, -1, 0, true, 0);
        // The hit effect: one still billboard.
        ASSERT_TRUE(mTree.write("nativeDX11/fx/hit.efl", str(listBytes(0, 0, false))));
    }
    void TearDown() override {
        FamilyFixture::TearDown();
        mCollision.reset();
        for (rCollision* m : mMeshes) m->release();
    }

    // One billboard thrown down at 0.4 a step (damped kind, factor 1);
    // with `collide` a collision block: stop kind, bounce count 0 or 1
    // with restitution 0.5, and both hit-effect records naming fx\hit.
    Bytes listBytes(u32 stopKind, u16 bounces, bool collide) {
        FamilyEntry s;
        s.kind = 0;
        s.run = 1;
        s.repeat = 1;
        s.capacity = 2;
        EflBuilder b(1, 1);
        Bytes c(20);
        put16(c, 4, 100);
        Bytes d(0x50);
        put32(d, 0, 2);
        put32(d, 4, 3u << 4);  // -Y
        putF(d, 0x28, 0.4f);
        putF(d, 0x40, 1.0f);
        if (collide) {
            d.resize(0x60 + 0x24 + 2 * 80);
            put16(d, 6, 0x60);
            const u32 col = 0x60;
            put32(d, col, stopKind);
            putF(d, col + 0x10, 0.5f);
            put16(d, col + 0x18, bounces);
            for (u32 k = 0; k < 2; ++k) {
                const u32 link = 0x24 + 80 * k;
                put16(d, col + 0x1C + 2 * k, static_cast<u16>(link));
                putText(d, col + link, "fx\\hit");
                put32(d, col + link + 0x48, (1u << 4) | 2u);  // order 1, axis +Y
            }
        }
        const u32 e = b.block(emitterBlock(s)), cb = b.block(c), db = b.block(d), pb = b.block(billboardBlock());
        b.entry(0, word(e, 0), word(pb, s.kind), word(cb, 0), word(db, 2));
        return b.file(0x100, 60.0f);
    }
    RecordingEffect* throwDown(u32 stopKind, u16 bounces) {
        rEffectList* l = list(listBytes(stopKind, bounces, true));
        if (!l->getEntry(0) || !l->getEntry(0)->isComplete()) return nullptr;
        auto* e = new RecordingEffect();
        e->setDrawMode(1);
        EXPECT_TRUE(mUnits->addUnit(0, e, 0));
        if (!e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0)) return nullptr;
        mUnits->update();
        return e;
    }
    std::unique_ptr<sCollision::System> mCollision;
    std::vector<rCollision*> mMeshes;
};

struct HitCase {
    const char* name;
    u32 stopKind;
    u16 bounces;
    u32 state;  // the motion state after the contact
    f32 y;  // the particle's height after the contact step
};

TEST_F(ParticleHitEffectTest, ThrownAtTheMeshBounceOrStopAndStartTheHitEffect) {
    for (const HitCase& c : {HitCase{"bounce", 0, 1, ParticleMotion::STATE_COLLIDING, -0.9f},
                             HitCase{"stick", 1, 0, ParticleMotion::STATE_HELD, -1.0f},
                             HitCase{"vanish", 0, 0, ParticleMotion::STATE_DEAD, -1.0f}}) {
        RecordingEffect* e = throwDown(c.stopKind, c.bounces);
        ASSERT_NE(e, nullptr) << c.name;
        cParticleGenerator* g = e->getGenerators();
        ParticleRecord* p = nullptr;
        // Born at the emitter, down 0.4 a step: the third step reaches
        // below the mesh at y = -1.
        for (u32 step = 0; step < 6 && e->mChildren.empty(); ++step) {
            frame(e);
            if (!p) p = g->mpFirst;
        }
        ASSERT_NE(p, nullptr) << c.name;
        ASSERT_EQ(e->mChildren.size(), 1u) << c.name;
        const ParticleMotion* m = g->motionOf(p);
        EXPECT_EQ(m->mMotionFlags & 3u, c.state) << c.name;
        EXPECT_NEAR(p->mPos[p->current()].y, c.y, 1e-4f) << c.name;
        if (c.bounces) {
            EXPECT_NEAR(m->mVelocity.y, 0.2f, 1e-4f) << c.name;
            EXPECT_TRUE(p->mDirFlags & cParticleGenerator::HIT_BOUNCED) << c.name;
        }
        uEffect* hit = e->mChildren[0];
        EXPECT_NEAR(hit->mPos.x, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(hit->mPos.y, -1.0f, 1e-4f) << c.name;
        EXPECT_NEAR(hit->mPos.z, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(hit->mDir.y, 1.0f, 1e-4f) << c.name;  // turned by the normal
        EXPECT_NE(hit->getEffectList(), nullptr) << c.name;
        mUnits->update();
    }
}

TEST_F(ParticleHitEffectTest, WithoutACollisionBlockTheParticleFallsThrough) {
    rEffectList* l = list(listBytes(0, 0, false));
    auto* e = new RecordingEffect();
    ASSERT_TRUE(mUnits->addUnit(0, e, 0));
    ASSERT_TRUE(e->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0));
    mUnits->update();
    for (u32 step = 0; step < 5; ++step) frame(e);
    const ParticleRecord* p = e->getGenerators()->mpFirst;
    ASSERT_NE(p, nullptr);
    EXPECT_LT(p->mPos[p->current()].y, -1.0f);
    EXPECT_TRUE(e->mChildren.empty());
}

}  // namespace particle_hit_effect_test
