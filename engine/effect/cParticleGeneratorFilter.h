#pragma once
// The filter generator (entry kind 9): every particle stands for one
// screen filter (a radial blur, a colour correction, god rays or a bloom)
// whose centre, colour and strength follow the particle. Nothing is drawn
// here: once per frame, after the effect's steps, the generator builds one
// filter request per particle and hands it to the effect system, which
// passes it to the shared multi-filter unit of that kind for every screen
// layer of the effect.
//
// A request is a multi-filter entry: its header names the layers, the
// block's rank value, the particle's remaining frames, the source (the
// effect's parent unit, the generator, the particle) and the effect's
// transparency per view; the filter's parameter block follows with the
// filter's defaults and the values below.
//
// Particle block (offsets from its start):
//   0x40 u8   filter kind: 0 blur, 1 colour correction, 2 god rays, 3 bloom
//             (others make no requests)
//   0x41 u8   bit 0: edge fade with (u16 0x46 as f32, f32 0x48); bit 2 (blur,
//             god rays): occlusion alpha with the sphere radius f32 0x4C;
//             bit 3 with bit 2: occlusion blur width with the range (blur
//             0x98, 0x9C; god rays 0xA8, 0xAC), else 0 to 1
//   0x42 u16  rank value of every request
//   0x44 u16  colour track (0 none)
//   blur:     0x60 u8 blend state, 0x61 u8 samples (fewer at lower filter
//             quality), 0x62 u8 mode, 0x64/0x68 blur start and width;
//             modes 0 and 3 (screen centres): 0x90/0x94 centre, 0x70/0x74
//             mask corner, 0x78/0x7C mask far corner
//   colour:   0x70-0x78 gamma target, 0x80 u8 correction kind, 0x81 u8 blend
//             amount (0: the colour goes in as it is)
//   god rays: 0x60-0x70 mask radius, mask weight, decay, threshold, gamma;
//             0x74/0x78 shadow factor and threshold; 0x7C direction length,
//             0x80-0x88 direction (rays not following the particle); 0xA0 u8
//             mode and quality nibbles; 0xA1 u8 bit 0 follow the particle,
//             bit 2 decay x strength, bits 1/3/4/5 cut-off, LDR, shadow, gray;
//             0xA2 u8 iterations
//   bloom:    0x70/0x74 dispersion and threshold, 0x78 bit 0 cone filter
//   0xA0      blur: the mask texture's path (64 bytes)
//   0xE0      the colour settings of the particle kernels (flags, range start
//             and growth, colour or fade options, kind or fade colour, second
//             colour): blur particles use the fade members, colour correction
//             the neutral members, god rays the first colour, bloom the second.
//
// Steps and the request pass run on the thread that updates the effect.

#include "engine/effect/ParticleFilterColor.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cResource;

class cParticleGeneratorFilter : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorFilter)

public:
    static constexpr u32 kSettings = 0xE0;
    static constexpr u32 kParamBytes = kSettings + 0x44;
    static constexpr u8 kDrawType = 52;
    enum Kind : u8 { BLUR = 0, COLOR_CORRECT = 1, GOD_RAYS = 2, BLOOM = 3 };

    // The particle: the filter colour fields (the range record's inner and
    // outer values are the filter's 2D offset, its extra value the third
    // filter value; the fade is the filter's strength), then the colour
    // from the colour track.
    struct Particle : FilterParticle {
        u32 mBaseColor;
        u16 mColorTrackSeed;
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    // The request pass.
    void postMove() override;
    void draw(cDraw*, u32, void*) override {}
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    // The pool's step, then the particles' fade axes.
    bool sortParticles() override;

    u8 kind() const { return mpParticleParam[0x40]; }
    // The frames the particle has left by its appear envelope; -1 when its
    // appear kind has no end it can tell.
    s32 getRemainingFrames(const ParticleRecord* p) const;
    // The blur's sample count at a filter quality level.
    static u32 blurSamples(u32 samples, u32 quality);

    u8 mDrawType = 0;

protected:
    bool stepParticle(ParticleRecord* p) override;

private:
    void initKernel(Particle* p, f32 appear);
    void stepKernel(Particle* p, f32 appear);
    FilterColorSettings colorSettings() const;
    FilterFadeSettings fadeSettings() const;
    void refreshTrackColor(Particle* p) const;
    bool requestsAllowed() const;
    // The request pass, one function a filter kind.
    struct FrameShared;
    struct FrameBlend;
    // The particle's blended values; its rank and source keys go to the
    // request's header.
    FrameBlend blendOf(ParticleRecord* record, u32* rankKey, u32* sourceKey, const FrameShared& shared);
    void requestBlur(const FrameShared& shared);
    void requestColorCorrect(const FrameShared& shared);
    void requestGodRays(const FrameShared& shared);
    void requestBloom(const FrameShared& shared);
};
