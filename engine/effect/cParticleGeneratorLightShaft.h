#pragma once
// The light-shaft generator (entry kind 21): every particle stands for one
// shaft, a segment along one axis of the particle's frame from a near to a
// far distance. Drawn, each shaft is a chain of camera-facing quads from
// the near to the far point, their size, alpha and spacing shaped by an
// ease curve, optionally faded by distance. In unit mode (particle block
// word 0x18 bit 16) each particle instead owns a light-shaft unit that the
// generator makes when needed and writes every frame, and nothing is drawn
// here.
//
// Steps and the unit pass run on the thread that updates the effect; draw
// on one draw worker at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;
namespace nPrim {
struct ParamSet;
}
class cUnit;

// A light-shaft particle: its frame's rotation and direction, the texture
// pattern it shows and its colour.
struct LightShaftParticle : ParticleRecord {
    VxVector4 mRotation[2];
    VxVector4 mDirection[2];
    VxVector4 mRotationSpeed;  // the rotation track's inputs while it is live
    // The texture-pattern animation and its frame position per slot.
    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input
    u32 mColor[2];
    u32 mBaseColor;  // before the appear fade
    u16 mColorTrackSeed;
    u16 mReserved;
};

class cParticleGeneratorLightShaft : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorLightShaft)

public:
    static constexpr u32 kParamBytes = 0x1C8;
    static constexpr u32 FLAG_SPIN = 0x1;
    static constexpr u32 FLAG_ROTATION_TRACK = 0x1000000;

    using Particle = LightShaftParticle;

    // What one particle's draw uses.
    struct ShaftDrawInfo {
        f32 mScale;
        u32 mColor;  // alpha: the quad alpha
        s32 mLevel;
        s32 mDepthKey;  // 0x7FFF: one a quad
        u32 mShading;
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void updateChildGenerator() override { updateChildAndResetDirections<LightShaftParticle>(); }
    // Unit mode: every particle's unit made when needed and written.
    void postMove() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    bool unitMode() const { return (readWord(0x18) & 0x10000u) != 0; }
    // The colour and level blended between the slots, the quad alpha of
    // the colour's alpha times `alpha`; false when that is 0.
    bool computeShaftDrawInfo(const Particle& p, ShaftDrawInfo* info, u32 alpha) const;
    // The particle's frame: axis rows from its blended rotation, direction
    // and scale, its blended position in row 3 (w 1).
    VxMatrix shaftMatrix(const Particle& p) const;
    // The particle's orientation from its current rotation, direction and
    // scale (no translation): the frame its fade record turns with.
    VxMatrix shaftOrientation(const Particle& p) const;
    // The quads of one shaft; answers how many were recorded. `params`
    // (null: the context's own) is the parameter set the quads carry.
    u32 drawShaftQuads(cDraw* draw, cPrim* c, const Particle& p, const VxMatrix& m, const ShaftDrawInfo& info,
                       const nPrim::ParamSet* params = nullptr);
    // The texture rectangle (u0 | v0 << 16, width | height << 16) of the
    // pattern frame the particle shows at the blend t, from the entry's
    // pattern table; both 0 without a table.
    static void getShaftPatternRect(const Particle& p, const u8* table, u32 tableSize, f32 t, u32 rect[2]);
    // The same frame's four floats at +8 (the unit's texture region);
    // (0, 0, 1, 1) without a table.
    static VxVector4 getShaftPatternRegion(const Particle& p, const u8* table, u32 tableSize, f32 t);
    // The unit's colour: RGB / 255 times the level / 256, alpha / 255.
    VxVector4 shaftUnitColor(const Particle& p) const;
    // The particle's unit while it lives, else a new one on the effect
    // system's particle-unit line; null when none can be made.
    cUnit* getShaftUnit(ParticleRecord* p);

    u8 mDrawType = 0;
    // Quads drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

    // One shaft particle's step: false when it ends.
    bool stepShaftParticle(Particle* p);
    // The particles' step, then, with fade records, each record turned
    // with its particle.
    bool sortParticles() override;

protected:
    bool stepParticle(ParticleRecord* p) override { return stepShaftParticle(static_cast<Particle*>(p)); }

private:
    u32 readWord(u32 offset) const;
    VxVector4 moveDirection(const ParticleRecord* p) const;
    void drawShafts(cDraw* draw, u32 alpha, bool faded);
    // A faded draw whose settings hand the shaders the particle position:
    // a copy of the context's parameter set whose second record is the
    // particle's blended position and the settings' shader word, for its
    // quads alone; null otherwise or without command memory.
    static const nPrim::ParamSet* positionParams(cDraw* draw, const cPrim* c, const ParticleFade::DrawFade& fade,
                                                 const VxVector4& at);
};
