#pragma once
// The primitive-model generator (entry kind 6): every particle is drawn as
// a small procedural surface rebuilt each frame from four animated shape
// parameters, two colours, a texture rectangle and a world matrix. Shape
// kinds 0 and 1 are bands, 2 and 3 spheroids, 4 and 5 flat planes (in each
// pair the first untextured). A shape is cut into cells, each cell its own
// primitive of 32-byte vertices with its own draw record.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;

struct PrimModelParticle : ParticleRecord {
    // mFlags bits of the family.
    static constexpr u32 SPIN = 0x400;
    static constexpr u32 MIRRORED = 0x4000;
    static constexpr u32 COLOR_A_TRACK = 0x20000;
    static constexpr u32 COLOR_B_TRACK = 0x40000;
    static constexpr u32 ROTATION_TRACK = 0x200000;
    static constexpr u32 SCALE_TRACK = 0x800000;
    static constexpr u32 SHAPE_TRACK_0 = 0x1000000;  // << i for parameter i
    static constexpr u32 PATTERN_ANIMATION = 0x8000000;

    VxVector4 mRotation[2];
    VxVector4 mDirection[2];
    VxVector4 mRotationSpeed;  // or the rotation track's inputs
    VxVector4 mScaleVector[2];
    VxVector4 mScaleVectorSpeed;  // or the scale track's inputs
    f32 mShapeParams[2][4];
    f32 mShapeRates[4];  // per step, or a live track's input
    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input
    u32 mColorA[2];
    u32 mColorB[2];
    u32 mBaseColorA;
    u32 mBaseColorB;
    u16 mUvScrollOffset;
    u16 mGradientPoint;
    u16 mColorSeedA;
    u16 mColorSeedB;
    u8 mColorBMode;
};

// What a draw pass hands a shape builder for one particle.
struct ShapeDrawValues {
    f32 mShape[4];
    u32 mColorA;
    u32 mColorB;
    s32 mLevel;
    s32 mDepth;
    u32 mShading;
};

// One corner of a cell before it becomes a vertex.
struct ShapeCorner {
    VxVector4 mPos;
    u32 mColor;
    u16 mLevel;
    f32 mU;
    f32 mV;
};

class cParticleGeneratorPrimModel : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPrimModel)

public:
    static constexpr u32 kParamBytes = 0x260;

    cParticleGeneratorPrimModel() = default;
    ~cParticleGeneratorPrimModel() override = default;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override { moveGeneratorAndParticles(v); }
    void updateChildGenerator() override { updateChildAndResetDirections<PrimModelParticle>(); }
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // ---- Shared operations of the passes and builders ----
    // A ratio 0-256 of v by fade kind between a and b.
    static s32 computeFadeRatio(u32 kind, s32 a, s32 b, s32 v);
    // The particle's four corner texture coordinates (u, v pairs) from the
    // running pattern's frame, else its texture scroll, else the whole
    // texture; true when they are transposed.
    bool getParticleUvRect(const PrimModelParticle& p, f32 out[8]) const;
    // The pattern table's frame entry (24 bytes, the rectangle uA, vA, uB,
    // vB as floats at +8) of the particle's pattern at blend t; null
    // without a table or when the entry lies outside it.
    static const u8* findPatternFrame(const PrimModelParticle& p, const u8* table, u32 tableSize, f32 t);
    // Colours, level and shape values at the blend, alphas scaled by
    // `alpha`; false (level and shape not written) when both alphas are 0.
    bool buildParticleDrawValues(const PrimModelParticle& p, ShapeDrawValues* out, f32 t, u32 t256, u32 alpha) const;
    VxVector4 getParticleScaleVector(const PrimModelParticle& p, f32 t) const;
    // Positions and alpha bytes of the four corners of band segment i.
    static void lerpBandSegment(ShapeCorner out[4], const VxVector4 ends[4], const s32 fades[4], u32 i, f32 step);

    // ---- Shape emission ----
    // The colour of a row edge by the particle's colour-B mode.
    static u32 computeRowColor(const PrimModelParticle& p, const ShapeDrawValues& v, u32 rows, u32 row);
    // One cell of `count` corners (4 or 3) in write order `order` (corner
    // indices); false when it was not recorded.
    bool emitShapeCell(cPrim* c, const PrimModelParticle& p, const ShapeCorner* q, const u8* order, u32 count,
                       const ShapeDrawValues& v, bool textured);
    bool emitShapeQuad(cPrim* c, const PrimModelParticle& p, const ShapeCorner q[4], const u8 order[4],
                       const ShapeDrawValues& v, bool textured);
    // A cap cell: three of the corners in write order.
    bool emitShapeTriangle(cPrim* c, const PrimModelParticle& p, const ShapeCorner q[4], const u8 order[3],
                           const ShapeDrawValues& v, bool textured);
    // The builders of the shape kinds: the plane (4 untextured, 5 with the
    // pattern rectangle per cell), the band (0 untextured, 1 textured) and
    // the spheroid (2 untextured, 3 textured, projected along the axis for
    // the second kind-3 shape). The band and spheroid builders come plain
    // and faded by the angle between the shape's normal and the view from
    // the eye (`eye`, the view position).
    void buildUntexturedPlaneShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                   const ShapeDrawValues& v) {
        buildPlaneCells(c, p, work, m, v, false);
    }
    void buildPlaneShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                         const ShapeDrawValues& v) {
        buildPlaneCells(c, p, work, m, v, true);
    }
    void buildUntexturedBandShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                  const ShapeDrawValues& v) {
        buildBandCells(c, p, work, m, v, false, nullptr);
    }
    void buildUntexturedBandShapeViewFaded(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                           const ShapeDrawValues& v, const VxVector4& eye) {
        buildBandCells(c, p, work, m, v, false, &eye);
    }
    void buildBandShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m, const ShapeDrawValues& v) {
        buildBandCells(c, p, work, m, v, true, nullptr);
    }
    void buildBandShapeViewFaded(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                 const ShapeDrawValues& v, const VxVector4& eye) {
        buildBandCells(c, p, work, m, v, true, &eye);
    }
    void buildUntexturedSpheroidShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                      const ShapeDrawValues& v) {
        buildSpheroidCells(c, p, work, m, v, false, false, nullptr);
    }
    void buildUntexturedSpheroidShapeViewFaded(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                               const ShapeDrawValues& v, const VxVector4& eye) {
        buildSpheroidCells(c, p, work, m, v, false, false, &eye);
    }
    void buildSpheroidShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                            const ShapeDrawValues& v) {
        buildSpheroidCells(c, p, work, m, v, true, false, nullptr);
    }
    void buildSpheroidShapeViewFaded(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                     const ShapeDrawValues& v, const VxVector4& eye) {
        buildSpheroidCells(c, p, work, m, v, true, false, &eye);
    }
    void buildProjectedSpheroidShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                     const ShapeDrawValues& v) {
        buildSpheroidCells(c, p, work, m, v, true, true, nullptr);
    }
    void buildProjectedSpheroidShapeViewFaded(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                                              const ShapeDrawValues& v, const VxVector4& eye) {
        buildSpheroidCells(c, p, work, m, v, true, true, &eye);
    }
    // The cells the builders of one shape share: textured or not,
    // view-faded when `eye` is given.
    void buildPlaneCells(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m, const ShapeDrawValues& v,
                         bool textured);
    void buildBandCells(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m, const ShapeDrawValues& v,
                        bool textured, const VxVector4* eye);
    void buildSpheroidCells(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m,
                            const ShapeDrawValues& v, bool textured, bool projected, const VxVector4* eye);

    u8 mShapeKind = 0;
    u8 mShapeVariant = 0;
    // The draw chosen at update: 6 plain, 31 distance-faded.
    u8 mDrawType = 0;
    // Cells drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override;

private:
    struct ShapeWriter;
    u32 workSize() const;
    void drawPass(cDraw* draw, u32 alpha, void* work, bool faded);
    void buildShape(cPrim* c, const PrimModelParticle& p, void* work, const VxMatrix& m, const ShapeDrawValues& v,
                    const VxVector4* eye);
};
