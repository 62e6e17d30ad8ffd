#pragma once
// The hit generator (entry kind 11): invisible spheres. Every particle
// moves as the base moves it and carries a radius that starts at a set
// value, changes by a fixed amount each step and stops at its maximum; a
// radius that would fall below 0 ends the particle. Nothing is drawn.
//
// The radius values come from the mode record when the entry has one: the
// record that the motion block names by its u16 at +6 (an offset from the
// motion block's start, 0 for none), read for motion kinds 0-8: change per
// step at +4, start radius at +8, growth range at +12. Without one they
// come from the particle block.
//
// Steps run on the thread that updates the effect.

#include "engine/effect/cParticlePoolGenerator.h"

class cParticleGeneratorHit : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorHit)

public:
    // Particle block bytes: start radius (0x40), growth range (0x44) and
    // change per step (0x48).
    static constexpr u32 kParamBytes = 0x4C;
    static constexpr u32 kHeadBytes = 0x40;
    // Mode record bytes read.
    static constexpr u32 kModeRecordBytes = 0x10;
    static constexpr u8 kDrawType = 54;
    // Particle flag: the radius is still changing.
    static constexpr u32 FLAG_GROWING = 0x1;

    struct Particle : ParticleRecord {
        f32 mHitRadius[2];  // per slot: mBaseHitRadius x the size multiplier
        f32 mBaseHitRadius;
        f32 mHitRadiusStep;
        f32 mHitRadiusMax;
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void draw(cDraw*, u32, void*) override {}
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    u8 mDrawType = 0;
    // The mode record, or null.
    const u8* mpModeRecord = nullptr;

protected:
    bool stepParticle(ParticleRecord* p) override;
};
