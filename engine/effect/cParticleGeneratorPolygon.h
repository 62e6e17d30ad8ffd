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
#include "engine/effect/StrandKernels.h"
#include "engine/effect/cParticlePoolGenerator.h"

class uSynchroAdhesion;

class cParticleGeneratorPolygon : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPolygon)

public:
    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void updateChildGenerator() override { updateChildAndResetDirections<PolygonParticle>(); }
    void draw(cDraw* draw, u32 alpha, void* work) override;

    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The family's quad writers: plain quads and quads faded by distance
    // and view angle, the particle matrix from the size.
    void drawQuads(cDraw* draw, u32 alpha) { writeQuads(draw, alpha, false, false); }
    void drawFadedQuads(cDraw* draw, u32 alpha) { writeQuads(draw, alpha, false, true); }
    // Their shared body (for the axis form the matrix from the scaled
    // axis).
    void writeQuads(cDraw* draw, u32 alpha, bool axis, bool faded);
    // Before the body of a tessellated cycle: the polygon tessellation
    // command on the draw's particle context.
    void beginTessellation(cDraw* draw);

    // The draw body chosen at update (0: nothing is drawn).
    u8 mDrawVariant = 0;
    // The particle block's kinds: bits 16-19 rotation order, 20-23 the
    // facing axis (the plane of the quads), 24-27 the third kind (kept
    // apart from mEmitFlags, whose bits 8-23 hold the quality thinning).
    u32 mKinds = 0;
    // mDrawStateFlags (the base's): bit 7 lit vertices, bit 11
    // tessellated, bit 27 tessellated this cycle.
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
    // The f32 field of the spin's factor per step.
    virtual u32 rotationFactorField() const { return 0x1A4; }
    // Record size and the variants of the class.
    virtual u32 recordSize() const { return sizeof(PolygonParticle); }
    virtual u8 plainVariant() const { return 2; }
    virtual u8 fadedVariant() const { return 27; }
    // The lean form (cParticleGeneratorLitePolygon): no tracks, growth,
    // texture scroll, facing or cells.
    bool lite() const;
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
    // The axis form's quad writers: the particle matrix from the scaled
    // axis.
    void drawQuads(cDraw* draw, u32 alpha) { writeQuads(draw, alpha, true, false); }
    void drawFadedQuads(cDraw* draw, u32 alpha) { writeQuads(draw, alpha, true, true); }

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
    // The particle block bytes a sheet reads (its strand settings end
    // there).
    static constexpr u32 kParamBytes = 0x280;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void addEmitterMove(const VxVector4& v) override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    // The family's step, then every particle's fade record turned by its
    // matrix into its current world copy.
    bool sortParticles() override;

    // The command slot of the primitive context that carries a faded
    // sheet's position record.
    static constexpr u32 kPositionRecordSlot = 1;

    // Bytes behind the record for a sheet of `columns` x `points` nodes.
    static u32 clothExtraSize(u32 columns, u32 points);
    // Bytes of the effect's draw scratch one sheet's grid takes.
    static u32 clothScratchSize(u32 columns, u32 points);
    // The root edge of a sheet from the particle matrix's rows by the
    // facing-axis kind: start A, end B, direction D and bulge C = D x
    // bulge (w 0 each).
    static void buildClothRootSettings(VxVector4 out[4], const VxMatrix& m, f32 halfLength, f32 bulge, u32 kind);
    // The sheet's world grid at the draw's blend: columns x points vec4,
    // column after column.
    void buildClothGrid(const PolygonParticle& p, VxVector4* grid, const VxMatrix& m) const;
    // The 24-byte pattern-table entry the sheet shows at the blend, or
    // null without a table (or outside it).
    static const u8* getClothPatternEntry(const PolygonParticle& p, const u8* table, u32 tableSize, f32 blend);

    // The cloth record of a particle and its node copies (column c, buffer
    // slot s).
    StrandRecord* clothRecord(PolygonParticle* p) const;
    const StrandRecord* clothRecord(const PolygonParticle* p) const;
    const VxVector4* nodeCopy(const PolygonParticle* p, u32 column, u32 slot) const;

    // Sheets drawn by the last draw (the columns blow with the base's
    // mWind).
    u32 mSheetsDrawn = 0;

protected:
    ScaleFields scaleFields(u32 axis) const override;
    u32 scaleAxes() const override { return 1; }
    u32 rotationTrackField() const override { return 0x1D8; }
    u32 rotationFactorField() const override { return 0x1AC; }
    u8 plainVariant() const override { return 18; }
    u8 fadedVariant() const override { return 42; }
    bool preparePool() override;
    bool stepPolygon(PolygonParticle* p) override;

private:
    const u8* strandSettings() const { return mpParticleParam + 0x1F0; }
    VxMatrix particleMatrix(const PolygonParticle& p, f32 t) const;
    void fillClothRecord(PolygonParticle* p, StrandRecord* r);
    // The strand record's own settings and first placement (pre-run);
    // root and base direction in world space.
    void initStrandRecord(StrandRecord* r, const VxVector4& root, const VxVector4& dir, u32 dirFlags);
    // One simulation step of the sheet's columns.
    void updateStrand(StrandRecord* r, const VxVector4& root, const VxVector4& dir, u32 dirFlags);
    // The world force directions of a step, before the weight (A always,
    // B when `useB`).
    void strandForces(StrandRecord* r, const VxVector4& dir, u32 dirFlags, VxVector4* a, VxVector4* b, bool* useB);
    VxVector4 forceDirection(const StrandRecord* r, const VxVector4& dir, u32 dirFlags, bool second);
    void refreshTrackInputs(const PolygonParticle* p, StrandRecord* r) const;
    void copyNodes(PolygonParticle* p, StrandRecord* r, u32 slot, bool both);
    bool chainReset() const;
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
    bool sortParticles() override;
    // The adhesion pass of the effect's second move pass: every particle's
    // decal unit made or kept, projected onto the collision triangles under
    // the particle when it is marked, else its decals' colour, texture
    // rectangle and value refreshed. A particle that can have no unit is
    // released.
    void postMove() override;
    // The particle's live decal unit, or null.
    uSynchroAdhesion* getAdhesionUnit(const ParticleRecord* p) const;

    // Up axis of a decal by facing-axis kind: Z for kinds 0-3, Y for 4-6,
    // none otherwise.
    static VxVector4 getUpAxis(u32 kind);
    u32 mMaxAdhesionTriangles = 0;

protected:
    u8 plainVariant() const override { return 50; }
    u8 fadedVariant() const override { return 50; }

private:
    // What one pass hands every decal of a particle.
    struct DecalValues;
    uSynchroAdhesion* getOrCreateUnit(ParticleRecord* p);
    void projectParticle(PolygonParticle* p, uSynchroAdhesion* unit, const DecalValues& v);
    void setDecal(uSynchroAdhesion* unit, s32 item, const VxMatrix& m, const VxVector4& direction,
                  const PolygonParticle& p, const DecalValues& v) const;
    void finishUnit(uSynchroAdhesion* unit) const;
};
