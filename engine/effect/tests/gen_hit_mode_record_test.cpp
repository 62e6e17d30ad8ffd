// Hit particles whose radius values come from the mode record that the
// motion block names (its collision record, 32 bytes in a list), in place
// of the particle block's.

#include <gtest/gtest.h>

#include "engine/effect/cParticleGeneratorHit.h"
#include "engine/effect/tests/particle_family_support.h"

namespace gen_hit_mode_record_test {

using namespace fxtest;

namespace {

using G = cParticleGeneratorHit;

class HitModeTest : public FamilyFixture {
protected:
    // One hit entry whose motion block (kind `motion`) names a mode record
    // at `offset` (0: none) holding (step, start, range). The particle block
    // is `particle`.
    uEffect* playWithRecord(const Bytes& particle, u32 motion, u16 offset, f32 step, f32 start, f32 range) {
        FamilyEntry s;
        s.kind = 11;
        s.run = 1;
        s.repeat = 1;
        s.motion = motion;
        Bytes c(20);
        put16(c, 4, 100);
        Bytes d(offset ? offset + 32u : 0x50);
        put32(d, 4, 2u << 4);
        putF(d, 0x28, 0.0f);
        put16(d, 6, offset);
        if (offset) {
            // The child links at +28 and +30 stay 0.
            putF(d, offset + 4u, step);
            putF(d, offset + 8u, start);
            putF(d, offset + 12u, range);
        }
        EflBuilder b(1, 1);
        // The motion block last: its end is the body's end.
        const u32 e = b.block(emitterBlock(s)), pb = b.block(particle), cb = b.block(c), db = b.block(d);
        b.entry(0, word(e, 0), word(pb, s.kind), word(cb, 0), word(db, s.motion));
        rEffectList* l = list(b.file(0x100, 60.0f));
        auto* fx = new uEffect();
        for (f32& t : fx->mTransparency) t = 1.0f;
        EXPECT_TRUE(mUnits->addUnit(0, fx, 0));
        if (!fx->startFree(l, ~0u, ~0u, {0, 0, 0, 1}, {0, 0, 0, 0}, 0)) return nullptr;
        mUnits->update();
        return fx;
    }
    static G* gen(uEffect* e) { return static_cast<G*>(e->getGenerators()); }
    static Bytes particleBlock(f32 start, f32 range, f32 step) {
        Bytes p(G::kParamBytes);
        putF(p, 0x28, 1.0f);
        putF(p, 0x40, start);
        putF(p, 0x44, range);
        putF(p, 0x48, step);
        return p;
    }
    // The radii of the one particle over `frames` frames (-1 once it is gone).
    static std::vector<f32> radii(uEffect* e, int frames) {
        std::vector<f32> out;
        G* g = gen(e);
        for (int f = 0; f < frames; ++f) {
            frame(e);
            const auto* p = static_cast<const G::Particle*>(g->mpFirst);
            out.push_back(p ? p->mHitRadius[p->current()] / g->mSizeScale : -1.0f);
        }
        return out;
    }
};

TEST_F(HitModeTest, ModeRecordWinsOverTheParticleBlock) {
    struct Case {
        const char* what;
        u32 motion;
        u16 offset;
        std::vector<f32> want;
    } cases[] = {
        // Record: step 2, start 1, range 3 -> (1), 3, 4, 4 ...
        {"record", 0, 0x50, {3.0f, 4.0f, 4.0f, 4.0f}},
        // No record named: the block's step 0.5 from 10 with range 1.
        {"no record", 0, 0, {10.5f, 11.0f, 11.0f, 11.0f}},
        // Motion kinds past 8 are unknown: the entry is refused.
        {"kind 9", 9, 0x50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uEffect* e = playWithRecord(particleBlock(10.0f, 1.0f, 0.5f), c.motion, c.offset, 2.0f, 1.0f, 3.0f);
        if (c.motion > 8) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(gen(e)->mpModeRecord != nullptr, c.motion <= 8 && c.offset != 0);
        EXPECT_EQ(radii(e, 4), c.want);
        e->kill();
        mUnits->update();
    }
}

TEST_F(HitModeTest, ShrinkingRecordEndsTheParticleBelowZero) {
    uEffect* e = playWithRecord(particleBlock(10.0f, 1.0f, 0.5f), 0, 0x50, -0.5f, 1.0f, 0.0f);
    ASSERT_NE(e, nullptr);
    // (1), 0.5, 0, then released.
    EXPECT_EQ(radii(e, 3), (std::vector<f32>{0.5f, 0.0f, -1.0f}));
}

TEST_F(HitModeTest, RecordNeedsNoRadiusFieldsInTheParticleBlock) {
    Bytes head(G::kHeadBytes);
    putF(head, 0x28, 1.0f);
    uEffect* e = playWithRecord(head, 0, 0x50, 0.0f, 2.0f, 0.0f);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(radii(e, 2), (std::vector<f32>{2.0f, 2.0f}));
}

}  // namespace

}  // namespace gen_hit_mode_record_test
