#pragma once
// The point generator (entry kind 22): bare points, a position, a colour
// and a level each, stepped by the particle base and drawn as one batch
// through a GPU point emitter, one 32-byte record a visible point,
// optionally faded by distance.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cGpuParticleEmitterPoint;

class cParticleGeneratorPoint : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPoint)

public:
    // One point particle's step: false when it ends.
    bool stepPointParticle(ParticleRecord* p);
    static constexpr u32 kParamBytes = 0x50;
    // The effect's mode flag of an emitter that could not be had.
    static constexpr u32 MODE_ERROR_GPU_EMITTER = 1u << 27;

    struct Particle : ParticleRecord {
        u32 mColor[2];
        u32 mBaseColor;  // before the appear fade
        u16 mColorTrackSeed;
        u16 mReserved;
    };
    // The point's colour between its two copies by f (0-256), byte by byte.
    static u32 lerpPointColor(const Particle& p, u32 f) { return ParticleDraw::blendParticleColor(p, p.mColor, f); }

    ~cParticleGeneratorPoint() override;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The 32-byte record of a point: position, colour, 0, the level's low
    // 16 bits, eight reserved bytes.
    static void writePointRecord(u8 out[32], const VxVector4& at, u32 colour, s32 level);

    u8 mDrawType = 0;
    cGpuParticleEmitterPoint* mpGpuEmitter = nullptr;
    // Points added by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override { return stepPointParticle(p); }

private:
    void drawPoints(cDraw* draw, u32 alpha, bool faded);
};
