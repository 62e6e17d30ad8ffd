#pragma once
// The custom generator (entry kind 16): the particle base emits and moves
// the particles, and the owning effect unit decides the rest through its
// custom operations: the extra bytes each particle carries, its birth,
// whether it lives on after each step, the generator's move after the
// unit's last pass and the draw. A plain effect unit gives them no bytes,
// ends them at their first step and draws nothing.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/cParticlePoolGenerator.h"

class cParticleGeneratorCustom : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorCustom)

public:
    static constexpr u32 kParamBytes = 0x50;
    static constexpr u8 kDrawType = 49;

    // The record; the effect unit's own bytes follow it.
    struct Particle : ParticleRecord {
        u32 mColor[2];
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void postMove() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The effect unit's bytes of a particle.
    u8* customBytes(ParticleRecord* p) const { return reinterpret_cast<u8*>(p) + mRecordSize; }

    u8 mDrawType = 0;
    u32 mCustomBytes = 0;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override;
};
