#pragma once
// The mass-billboard generator (entry kind 8): billboards for large
// particle counts. The particles are stepped on the processor like the
// other generators, but a draw writes no vertices: every visible particle
// becomes one 24-byte instance record (position, colour, drawn size,
// pattern frame, level) of a GPU instance emitter, which draws the whole
// batch as one draw with the entry's texture and pattern row.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cGpuParticleEmitterBillboard;
struct GpuInstanceRecord;

struct MassBillboardParticle : ParticleRecord {
    static constexpr u32 COLOR_TRACK = 0x20000;

    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input
    u32 mColor[2];
    f32 mDrawScale[2];
    u32 mBaseColor;
    u16 mColorTrackSeed;
};

class cParticleGeneratorMassBillboard : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorMassBillboard)

public:
    static constexpr u32 kParamBytes = 0x60;
    // The effect's mode flag of an emitter that could not be had.
    static constexpr u32 MODE_ERROR_GPU_EMITTER = 1u << 27;

    cParticleGeneratorMassBillboard() = default;
    ~cParticleGeneratorMassBillboard() override;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // A particle's instance record at the frame's blend with the colour's
    // alpha scaled by `alpha` (0-256); false when that alpha is 0.
    bool buildInstance(const MassBillboardParticle& p, u32 alpha, GpuInstanceRecord* out) const;

    // The draw chosen at update: 20 plain, 44 distance-faded.
    u8 mDrawType = 0;
    cGpuParticleEmitterBillboard* mpGpuEmitter = nullptr;
    // Instances sent by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override;

private:
    void drawInstances(cDraw* draw, u32 alpha, bool faded);
};
