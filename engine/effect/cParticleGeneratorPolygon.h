#pragma once
// The polygon generators: every particle a flat textured quad whose corners
// are computed on the processor from the particle's own matrix (rotation,
// direction of travel, size) and the generator's facing-axis kind, turned
// toward the camera, aimed at the eye or drawn as a grid of smaller quads
// near the eye as the particle block asks, and faded by distance in the
// faded variants.
//
// cParticleGeneratorAxisPolygon spans its quad by an explicit axis drawn at
// birth and moved or animated every step. cParticleGeneratorLitePolygon has
// no colour track, texture scroll, scale tracks or growth, and draws plain
// quads only. cParticleGeneratorClothPolygon and cParticleGeneratorAdhesion
// share the birth and step of the family: the cloth keeps its sheet's
// settings per particle, the adhesion marks its particles for projection.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cParticleGeneratorPolygon : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPolygon)

public:
    // mDrawFlags bit 27: the lean form.
    static constexpr u32 DRAW_LITE = 1u << 27;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void draw(cDraw* draw, u32 alpha, void* work) override;

    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The family's draw bodies: plain or faded quads, the particle matrix
    // from the size (or, for the axis form, the scaled axis).
    void drawQuads(cDraw* draw, u32 alpha, bool axis, bool faded);

    // The draw body chosen at update (0: nothing is drawn).
    u8 mDrawVariant = 0;
    // The particle block's kinds: bits 16-19 rotation order, 20-23 the
    // facing axis (the plane of the quads), 24-27 the third kind (kept
    // apart from mEmitFlags, whose bits 8-23 hold the quality thinning).
    u32 mKinds = 0;
    // Bit 7 lit vertices, bit 11 tessellated, bit 27 tessellated this cycle.
    u32 mDrawStateFlags = 0;
    // Quads (cells) drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    // Particle block fields of one scale axis (X 0, Y 1): track offset,
    // base, range, growth base, growth range.
    struct ScaleFields {
        u32 track, base, range, growBase, growRange;
    };
    virtual ScaleFields scaleFields(u32 axis) const;
    // Scale axes a particle has (the sheet only X).
    virtual u32 scaleAxes() const { return 2; }
    // The u32 field naming the rotation track.
    virtual u32 rotationTrackField() const { return 0x1AC; }
    // Record size and the variants of the class.
    virtual u32 recordSize() const { return sizeof(PolygonParticle); }
    virtual u8 plainVariant() const { return 2; }
    virtual u8 fadedVariant() const { return 27; }
    bool lite() const { return (mDrawFlags & DRAW_LITE) != 0; }
    // The family's birth of what every polygon particle has; false when
    // the base refused the particle.
    bool emitPolygon(PolygonParticle* p, EmitInfo* info, bool scroll);
    void initScale(PolygonParticle* p, u32 axis);
    bool stepScale(PolygonParticle* p, u32 axis);
    bool stepParticle(ParticleRecord* record) override { return stepPolygon(static_cast<PolygonParticle*>(record)); }
    virtual bool stepPolygon(PolygonParticle* p);
    // The common part of every particle step (pattern, value, colour, size,
    // rotation); false when the particle ends.
    bool stepCommon(PolygonParticle* p);
    void stepDirection(PolygonParticle* p);
    VxVector4 moveDirection(const ParticleRecord* p) const;
    PolygonQuad::BuildInputs buildInputs() const;
};

class cParticleGeneratorAxisPolygon : public cParticleGeneratorPolygon {
    VX_DTI_DECLARE(cParticleGeneratorAxisPolygon)

public:
    static constexpr u32 kParamBytes = 0x220;
    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

protected:
    u32 recordSize() const override { return sizeof(AxisPolygonParticle); }
    u8 plainVariant() const override { return 11; }
    u8 fadedVariant() const override { return 35; }
    bool stepPolygon(PolygonParticle* p) override;
};

class cParticleGeneratorLitePolygon : public cParticleGeneratorPolygon {
    VX_DTI_DECLARE(cParticleGeneratorLitePolygon)

public:
    void update() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;

protected:
    bool stepPolygon(PolygonParticle* p) override;
};

class cParticleGeneratorClothPolygon : public cParticleGeneratorPolygon {
    VX_DTI_DECLARE(cParticleGeneratorClothPolygon)

public:
    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void draw(cDraw*, u32, void*) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // Bytes behind the record for a sheet of `columns` x `points` nodes.
    static u32 clothExtraSize(u32 columns, u32 points);
    // The root edge of a sheet from the particle matrix's rows by the
    // facing-axis kind: start A, end B, direction D and bulge C = D x
    // bulge (w 0 each).
    static void buildClothRootSettings(VxVector4 out[4], const VxMatrix& m, f32 halfLength, f32 bulge, u32 kind);

protected:
    ScaleFields scaleFields(u32 axis) const override;
    u32 scaleAxes() const override { return 1; }
    u32 rotationTrackField() const override { return 0x1D8; }
    u8 plainVariant() const override { return 18; }
    u8 fadedVariant() const override { return 42; }
    bool stepPolygon(PolygonParticle* p) override;
};

class cParticleGeneratorAdhesion : public cParticleGeneratorPolygon {
    VX_DTI_DECLARE(cParticleGeneratorAdhesion)

public:
    // mAdhesionFlags: project at the next pass, at every pass.
    static constexpr u8 PROJECT_NEXT = 0x1;
    static constexpr u8 PROJECT_ALWAYS = 0x10;
    static constexpr u32 kParamBytes = 0x200;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void draw(cDraw*, u32, void*) override {}
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    bool stepParticles() override;

    // Up axis of a decal by facing-axis kind: Z for kinds 0-3, Y for 4-6,
    // none otherwise.
    static VxVector4 getUpAxis(u32 kind);
    u32 mMaxAdhesionTriangles = 0;

protected:
    u8 plainVariant() const override { return 50; }
    u8 fadedVariant() const override { return 50; }
};
