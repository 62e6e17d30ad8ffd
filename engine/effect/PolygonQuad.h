#pragma once
// What every polygon particle draw shares: the particle record of the
// polygon family, the per-draw setup read from the particle block, the
// blends of a particle's double-buffered values toward the moment drawn,
// the four corners of one built quad, and the emission of a quad (or of one
// cell of a subdivided quad) as its own primitive of four 32-byte
// vertices with its own draw record and depth key.
//
// Runs on a draw worker with that worker's primitive context; reads the
// generator's particles only.

#include "engine/base/VxTypes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/math/VxVector.h"

class cPrim;

struct PolygonParticle : ParticleRecord {
    // mFlags bits.
    static constexpr u32 GROW_X = 0x2;
    static constexpr u32 GROW_Y = 0x4;
    static constexpr u32 SPIN = 0x400;
    static constexpr u32 MIRRORED = 0x4000;
    static constexpr u32 COLOR_TRACK = 0x20000;
    static constexpr u32 SIZE_ANIMATION = 0x100100;
    static constexpr u32 ROTATION_TRACK = 0x200000;
    static constexpr u32 ROTATION_ANIMATION = 0x200400;
    static constexpr u32 AXIS_TRACK = 0x800000;
    static constexpr u32 SCALE_X_TRACK = 0x2000000;
    static constexpr u32 SCALE_Y_TRACK = 0x4000000;
    // mDirFlags bit 12: the shape changed this step.
    static constexpr u16 DIR_SHAPE_CHANGED = 0x1000;

    VxVector4 mRotation[2];
    VxVector4 mDirection[2];
    VxVector4 mSpin;
    ParticleDraw::PatternState mPatternState;
    f32 mScaleX[2];
    f32 mScaleY[2];
    u32 mColor[2];
    f32 mPatternPos[2];
    u16 mUvStateOffset;
    u16 mColorTrackRandom;
    u32 mBaseColor;
    f32 mGrowX;  // or the live scale track's random input
    f32 mGrowY;
    f32 mPatternInput;
    f32 mTangentSign;
    u8 mMirrorParity;
    u8 mMirrorParity2;
    u16 mAdhesionCount;
    u8 mAdhesionFlags;
    u8 mClothColumns;
    u8 mClothPoints;
    u8 mReserved;
    u16 mClothRecordOffset;
};

struct AxisPolygonParticle : PolygonParticle {
    VxVector4 mAxisU[2];
    VxVector4 mAxisV;  // change per step, or the axis track's random inputs
};

namespace PolygonQuad {

// Particle block bytes the polygon family reads.
constexpr u32 kParamBytes = 0x1F0;

struct PolygonDrawSetup {
    f32 mCornerScale[4];
    s32 mPivot[2];
    // Bits 0-3 view-facing kind, 4-7 pivot kind, 8-11 subdivision count,
    // 16 facing matrix first, 17 look at the particle.
    u32 mQuadFlags;
    u32 mSubdivideDistance;  // 0: always subdivided
    u32 mQuadColor;

    static PolygonDrawSetup init(const u8* particleBlock);
    u32 facing() const { return mQuadFlags & 0xF; }
    u32 pivot() const { return (mQuadFlags >> 4) & 0xF; }
    u32 subdivisions() const { return (mQuadFlags >> 8) & 0xF; }
};

struct PolygonCorner {
    f32 mPos[3];
    u32 mColor;
    u16 mValue;
    u8 mParity;
    f32 mU;
    f32 mV;
    VxVector4 mNormal;
    VxVector4 mTangent;
};

// The blends, previous slot toward current, w 0.
u32 blendPolygonColor(const PolygonParticle& p, u32 f);
VxVector4 blendPolygonDirection(const PolygonParticle& p, f32 t);
VxVector4 blendPolygonRotation(const PolygonParticle& p, f32 t);
VxVector4 blendScaledAxis(const AxisPolygonParticle& p, f32 t);
VxVector4 blendPosition(const ParticleRecord& p, f32 t);

// What a quad build reads of its generator.
struct BuildInputs {
    f32 mBlend;
    u32 mBlend256;
    u32 mPlaneKind;  // facing-axis kind of the generator
    bool mLit;
    const u8* mpPatternTable;  // null: no pattern holder
    u32 mPatternTableSize;
};
// The particle's texture rectangle (u0, v0, u1, v1) at the blend: the
// pattern table's entry, else the scrolled UV pair and the pair one
// further, else (0, 0, 1, 1); pattern flags 0x100 and 0x200 swap the u
// and v ends. texSize gets the entry's texel size (0 without one).
void textureRect(const PolygonParticle& p, const BuildInputs& in, f32 rect[4], s16 texSize[2]);
// The four corners of one particle's quad under matrix m (rows; row 3 the
// position).
void buildQuad(const PolygonParticle& p, PolygonCorner quad[4], const VxMatrix& m, const PolygonDrawSetup& s,
               const BuildInputs& in);

// One quad as one primitive: its depth key (k0, or one of its own from
// corner 0 for 0x7FFF; negative: nothing), 128 bytes of vertices and one
// draw record. Answers whether it was recorded.
bool emitQuad(cPrim* c, s32 k0, const ParticleRecord& p, const PolygonCorner quad[4], u32 drawValue, bool lit);
// The quad as an (n + 1) x (n + 1) grid of cells, column by column, each
// emitted as above; answers the cells recorded.
u32 writeSubdividedQuad(cPrim* c, const ParticleRecord& p, const PolygonCorner quad[4], u32 drawValue, s32 k0, u32 n,
                        bool lit);

}  // namespace PolygonQuad
