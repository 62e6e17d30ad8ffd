#pragma once
// The billboard generators: every particle a camera-facing textured quad
// whose corners the particle shader expands from the centre. The effect
// unit creates cParticleGeneratorBillboard for list entries of generator
// type 0, and cParticleGeneratorLiteBillboard for those whose fourth word
// asks for the light form (its size, vertex-value and colour ignore their
// tracks, it has no rotation track and a fixed extra value of 1).
//
// cParticleGeneratorSizeBillboard (generator type 20) draws each particle
// with its own width and height, each animated by a track or a speed, and
// a pivot given as a fraction of the size.
//
// A particle is born at the emitter with the start colour (or the colour
// track), a size, an angle with a spin, an extra shader value with its
// speed and a texture pattern; every step it moves by its motion kind,
// fades by its appear kind and advances size, angle and extra. Draw writes
// one quad per visible particle, blended between its last two steps.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/ParticleKernels.h"

class cPrim;
class cGpuParticleEmitterBillboard;
namespace ParticleFade {
struct DrawFade;
}
namespace nPrim {
struct ParamSet;
}
#include "engine/effect/cParticlePoolGenerator.h"

// What the billboard classes share: the particle record, birth, step and
// the quad draw. Not a class of its own in the registry.
class cBillboardGeneratorBase : public cParticlePoolGenerator {
public:
    // Particle flags of the family.
    static constexpr u32 FLAG_SPIN = 0x1;
    static constexpr u32 FLAG_EXTRA_SPEED = 0x8;
    static constexpr u32 FLAG_SIZE_SPEED = 0x100;
    static constexpr u32 FLAG_VERTEX_TRACK = 0x10000;
    static constexpr u32 FLAG_COLOR_TRACK = 0x20000;
    static constexpr u32 FLAG_SIZE_TRACK = 0x100000;
    static constexpr u32 FLAG_ROTATION_TRACK = 0x1000000;
    static constexpr f32 kExtraMax = 15.9375f;
    // Particle block bytes the family reads.
    static constexpr u32 kParamBytes = 0x19C;

    struct Particle : ParticleRecord {
        u8 mPatternState[16];
        f32 mQuadRow[2][4];  // per slot: drawn size, angle, extra, pattern position
        u32 mColor[2];
        u32 mBaseColor;
        u16 mColorSeed;
        u16 mReserved;
        f32 mPatternInput;
        f32 mSpin;  // the rotation track's random input while it is live
        f32 mExtraSpeed;
    };

    // Draw variants: the body the draw runs, chosen at every update by the
    // class, the fade switch and the GPU path.
    static constexpr u8 DRAW_QUADS = 0;
    static constexpr u8 DRAW_FADED_QUADS = 25;
    static constexpr u8 DRAW_GPU_QUADS = 23;
    static constexpr u8 DRAW_FADED_GPU_QUADS = 47;
    static constexpr u8 DRAW_SIZED_QUADS = 10;
    static constexpr u8 DRAW_FADED_SIZED_QUADS = 34;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    // The class's draw variant with the fade switch on or off.
    virtual u8 drawVariantFor(bool faded) const { return faded ? DRAW_FADED_QUADS : DRAW_QUADS; }
    u8 mDrawVariant = DRAW_QUADS;
    // The quads, faded by the particle block's fade settings when its fade
    // switch is on.
    void draw(cDraw* draw, u32 alpha, void* work) override;
    // One quad per visible particle, its alpha scaled by `alpha` (0-256).
    void drawQuads(cDraw* draw, u32 alpha);
    // The same with the distance and view-angle fade in place of `alpha`:
    // one fade for the frame's position, or one per particle; nothing when
    // the fade settings block is missing.
    void drawFadedQuads(cDraw* draw, u32 alpha);
    // The particles handed to the GPU particle system's emitter, one
    // 24-byte instance record each (in a 32-byte element), alpha scaled by
    // `alpha` (0-256) or, with a fade, by the fade of the frame or of each
    // particle; answers the records added. Nothing without an emitter; a
    // refused begin adds, sets up and draws nothing.
    u32 drawGpuQuads(cDraw* draw, u32 alpha) { return submitGpuQuads(draw, alpha, nullptr); }
    // The same faded by the particle block's fade settings in place of
    // `alpha`; nothing without the settings block.
    u32 drawFadedGpuQuads(cDraw* draw, u32 alpha);

    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    bool sortParticles() override;
    // The frame's blend, then the animated fields of the light.
    void preStep() override;

    // The pattern rectangle of index `index` of pattern row `row` of the
    // entry's animation; a 0 rectangle when there is none.
    ParticleKernels::PatternRect patternRect(u32 row, u32 index) const;
    // With the fade block's position flag: the particle's position and the
    // block's shader word as a 16-byte command, carried as the second
    // handle of a copy of the context's texture set in the view's command
    // memory; null without the flag or when the memory is used up.
    static const nPrim::ParamSet* positionCommand(cDraw* draw, const cPrim* context, const ParticleFade::DrawFade& fade,
                                                  const VxVector4& at);

    // The quads this draw wrote (for the draw's callers).
    u32 getDrawnNum() const { return mDrawnNum; }

protected:
    bool stepParticle(Particle* p);
    f32 appearValue(const ParticleRecord* p) const { return *appearOf(p); }
    // The particle's draw record words: the block's blend kind.
    void setParticleDrawState(ParticleRecord* p, u32 patternFlags) const;
    // The pattern start of a birth, with the draw words; `start` is the pattern start of the class's record layout, given the
    // entry's pattern table and the drawn start record.
    template <class Start>
    void startPattern(ParticleRecord* p, Start start) {
        ParticlePattern::PatternAnimInit pattern{};
        initPatternAnim(p, &pattern);
        u32 tableSize = 0;
        const u8* table = entryPatternTable(&tableSize);
        start(table, tableSize, pattern);
        setParticleDrawState(p, pattern.mPatternFlags);
    }
    // One pattern step into the current position (a copy of the previous
    // while the pattern is not live); false ends the particle.
    bool stepPattern(ParticleRecord* p, u8 state[16], f32* current, f32 previous, f32 input);
    // The birth angle from the rotation track at the u32 field or the
    // angle range, with the spin (or the live track's input) in *spin; the
    // spin's sign is drawn when `randomSign` is set. Mirrored particles
    // turn the other way.
    f32 initAngle(ParticleRecord* p, u32 trackField, bool randomSign, f32* spin);
    // The draw's primitive context, or null when nothing is to be drawn.
    cPrim* beginDraw(cDraw* draw);
    // The colour blended between the slots and scaled by the pass alpha (0
    // alpha: not drawn), and the blended vertex value.
    u32 blendedColor(const u32 colour[2], const ParticleRecord* p, u32 alpha) const;
    s32 blendedValue(const ParticleRecord* p) const;
    // Size, angle with its spin, and the extra value with its speed into
    // both slots of a quad row at birth; their step into the current slot
    // (false ends the particle: its size or extra value ran out).
    void initQuadRow(ParticleRecord* p, f32 (*row)[4], f32* spin, f32* extraSpeed);
    bool stepQuadRow(ParticleRecord* p, f32 (*row)[4], f32* spin, f32 extraSpeed);
    // The fade of a particle at its blended position: one fade for the
    // frame (`frameAlpha`), or the particle's own against its fade axis
    // blended between its two steps (without per-particle records the
    // generator's fade axis, or the fade's own axis without that).
    u32 particleFade(const ParticleFade::DrawFade& fade, const ParticleRecord* p, const VxVector4& at, u32 alpha,
                     u32 frameAlpha) const;
    u32 mDrawnNum = 0;

private:
    void writeQuads(cDraw* draw, u32 alpha, const ParticleFade::DrawFade* fade);
    u32 submitGpuQuads(cDraw* draw, u32 alpha, const ParticleFade::DrawFade* fade);

public:
    // The GPU particle emitter (made by the GPU particle system at prepare
    // when the entry selects the GPU path, given back to it with the
    // generator) and the draw layer; the base's draw-state word gives its
    // sort word's flags.
    cGpuParticleEmitterBillboard* mpGpuPoints = nullptr;
    u32 mDrawLayer = PARTICLE_TARGET_SET;

protected:
    // Whether the class draws the entry's light (all but the light form).
    bool lightCapable() const;
    // At setup: an entry with a light block keeps its light record in the
    // last bytes of the generator's work block (bit 23 of the draw-state
    // word set); at prepare the record is placed there and loaded.
    void reserveLight();
    void attachLight();
    // With tessellation on for this cycle: the billboard tessellation
    // command on the draw's primitive context.
    void beginTessellation(cDraw* draw);
    // The parameter set the draw's quads carry: a copy of the context's,
    // made by beginDraw when the generator has a light or tessellation, so
    // that the quads keep this generator's commands whatever later draws
    // on the same context write; null otherwise (the context's own set).
    const nPrim::ParamSet* mpDrawParams = nullptr;
};

class cParticleGeneratorBillboard : public cBillboardGeneratorBase {
    VX_DTI_DECLARE(cParticleGeneratorBillboard)

public:
    // The effect's flag for an emitter the GPU particle system refused.
    static constexpr u32 MODE_ERROR_GPU_EMITTER = 1u << 27;

    ~cParticleGeneratorBillboard() override;
    // The GPU path (particle block word +0x18, bits 4-7), faded with the
    // particle block's fade settings; the quads otherwise.
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool gpuSelected() const;
    u8 drawVariantFor(bool faded) const override;

protected:
    bool preparePool() override;
};

class cParticleGeneratorLiteBillboard : public cBillboardGeneratorBase {
    VX_DTI_DECLARE(cParticleGeneratorLiteBillboard)

public:
    void update() override;
    // The sized variants' numbers, though the light form always draws plain
    // quads.
    u8 drawVariantFor(bool faded) const override { return faded ? DRAW_FADED_SIZED_QUADS : DRAW_SIZED_QUADS; }
    // Plain quads whatever the fade switch.
    void draw(cDraw* draw, u32 alpha, void* work) override;
};

// A size billboard's particle: its pattern, sized quad row, colour and
// angle.
struct SizeBillboardParticle : ParticleRecord {
    u8 mPatternState[16];
    f32 mSizeRow[2][4];  // per slot: pivot x, pivot y, width, height
    f32 mPatternPos[2];
    u32 mColor[2];
    f32 mAngle[2];
    u32 mBaseColor;
    u16 mColorSeed;
    u16 mReserved;
    f32 mSpin;
    f32 mWidthSpeed;  // the width track's random input while it is live
    f32 mHeightSpeed;
    f32 mPatternInput;  // the pattern track's random input
};

class cParticleGeneratorSizeBillboard : public cParticleGeneratorBillboard {
    VX_DTI_DECLARE(cParticleGeneratorSizeBillboard)

public:
    static constexpr u32 FLAG_WIDTH_SPEED = 0x2;
    static constexpr u32 FLAG_HEIGHT_SPEED = 0x4;
    static constexpr u32 FLAG_WIDTH_TRACK = 0x2000000;
    static constexpr u32 FLAG_HEIGHT_TRACK = 0x4000000;
    static constexpr u32 kSizeParamBytes = 0x1C0;

    using SizeParticle = SizeBillboardParticle;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    bool sortParticles() override;
    u8 drawVariantFor(bool faded) const override { return faded ? DRAW_FADED_SIZED_QUADS : DRAW_SIZED_QUADS; }
    // The sized quads, faded when the fade switch is on.
    void draw(cDraw* draw, u32 alpha, void* work) override;
    // One sized quad per visible particle (its own width, height and
    // pivot), alpha scaled by `alpha`, or faded as the base's faded quads.
    void drawQuads(cDraw* draw, u32 alpha);
    void drawFadedQuads(cDraw* draw, u32 alpha);

private:
    void writeSizedQuads(cDraw* draw, u32 alpha, const ParticleFade::DrawFade* fade);
    bool stepSized(SizeParticle* p);
    // Width (axis 0) or height (axis 1) at birth: the track or the range.
    void initExtent(SizeParticle* p, u32 axis);
    bool stepExtent(SizeParticle* p, u32 axis);
};
