#pragma once
// The strand and cloth kernels: a strand is a chain of nodes hanging from
// its root (node 0); a cloth sheet is several such columns hanging from a
// row of roots. The generator moves node 0 by the root's movement, runs one
// step kernel per simulation step and afterwards keeps the positions
// relative to the root. The initialisers place a new strand, zero its
// velocities and pre-run it so that it starts settled.
//
// Free functions on one particle's record; called on the thread that moves
// the generator's particles.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

// The strand record; its node arrays follow it. A single strand holds
// velocities[mNodeCount] and then two position buffers of mNodeCount
// entries; a cloth sheet holds per column (at mColumnStride bytes from one
// column to the next, the first right after the record) velocities,
// positions and the column's root.
struct alignas(16) StrandRecord {
    f32 mStrandLength;  // the length the strand is held at
    f32 mStrandLengthSpeed;  // its change per step, or the length track's random input
    f32 mCurrentLength;
    f32 mWeight;
    f32 mDamping;
    f32 mStiffness;
    f32 mBias;
    // bit 0 two-force start; 0x2 length speed, 0x4 length track, 0x8 force-A
    // track, 0x10 force-B track, 0x20 bias track, 0x200 length spring;
    // 12-15 kind (2 cloth); 16-23 nodes; 24-31 soft root nodes
    u32 mStrandFlags;
    u16 mStrandInputs[4];  // inputs of the length, force-A, force-B and bias tracks
    f32 mWindScale;
    f32 mWindFalloff;
    f32 mForceAInput[3];  // random points of the force-direction tracks
    f32 mForceBInput[3];
    f32 mBiasInput;
    f32 mStrandBaseLength;
    f32 mColumnStep;
    f32 mWaveAmount;
    f32 mRootWaveFreq;
    u8 mColumnCount;
    u8 mPhaseFlags;  // bit 0 column phases, bit 1 node phases
    u16 mColumnStride;
    u16 mColumnPhaseOffset;
    u16 mNodePhaseOffset;
    f32 mColumnPhaseSpeed, mColumnPhaseJitter;
    f32 mNodePhaseSpeed, mNodePhaseJitter;
    f32 mColumnChaos, mColumnChaosRate;
    f32 mNodeChaos, mNodeChaosRate;
    f32 mColumnPhaseStart, mNodePhaseStart;  // drawn at birth, kept
    f32 mRootBulge;  // length of the sheet's bulge vector
    VxVector4 mClothDirection;
    VxVector4 mForceAWorld;  // force-A direction of the last step, world space
    VxVector4 mForceALocal, mForceBLocal;  // force directions in generator space
    VxVector4 mRootLast;  // root position of the last step

    u32 nodeCount() const { return mStrandFlags >> 16 & 0xFF; }
    u32 softRootCount() const { return mStrandFlags >> 24 & 0xFF; }
    bool isCloth() const { return (mStrandFlags >> 12 & 0xF) == 2; }

    // Single strand arrays.
    VxVector4* velocities() { return reinterpret_cast<VxVector4*>(this + 1); }
    VxVector4* positions(u32 buffer) { return velocities() + nodeCount() * (1 + (buffer & 1)); }
    // Cloth column arrays.
    VxVector4* columnVelocities(u32 c) {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(this + 1) + u64{c} * mColumnStride);
    }
    VxVector4* columnPositions(u32 c) { return columnVelocities(c) + nodeCount(); }
    VxVector4& columnRoot(u32 c) { return columnPositions(c)[nodeCount()]; }
    f32* columnPhases() { return reinterpret_cast<f32*>(reinterpret_cast<u8*>(this) + mColumnPhaseOffset); }
    f32* nodePhases() { return reinterpret_cast<f32*>(reinterpret_cast<u8*>(this) + mNodePhaseOffset); }
};
static_assert(sizeof(StrandRecord) == 224, "the node arrays start 224 bytes into a strand record");

// What the generator resource's strand settings supply.
struct StrandSettings {
    u8 mFlags;  // bit 4: the wind variants
    u16 mPreSteps;
};

// Bytes a single strand (or a cloth sheet) of n nodes (c columns) needs,
// record included; the column stride a cloth record uses.
u32 strandRecordBytes(u32 n);
u32 clothColumnStride(u32 n);

// Step kernels (p positions, v velocities, r rest length of one segment).
// The single-strand ones answer the node count.
u32 stepStrandBlend(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r);
u32 stepStrandBlendWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r,
                        const VxVector4& wind);
u32 stepStrand(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r);
u32 stepStrandWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r, const VxVector4& wind);
void stepClothColumnBlend(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b, f32 r,
                          const VxVector4& wind, u32 column);
void stepClothColumnBlendWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& a, const VxVector4& b,
                              f32 r, const VxVector4& wind, u32 column);
void stepClothColumn(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r, const VxVector4& wind,
                     u32 column);
void stepClothColumnWind(StrandRecord& s, VxVector4* p, VxVector4* v, const VxVector4& f, f32 r, const VxVector4& wind,
                         u32 column);

// Initialisers.
void initStrandBlend(StrandRecord& s, const StrandSettings& settings, u32 buffer, f32 r, const VxVector4& dirA,
                     const VxVector4& dirB, const VxVector4& wind);
void initStrand(StrandRecord& s, const StrandSettings& settings, u32 buffer, f32 r, const VxVector4& dir,
                const VxVector4& wind);
void initClothBlend(StrandRecord& s, const StrandSettings& settings, f32 r, const VxVector4& dirA,
                    const VxVector4& dirB, const VxVector4& wind);
void initCloth(StrandRecord& s, const StrandSettings& settings, f32 r, const VxVector4& dir, const VxVector4& wind);

// The two phase histories, advanced once before every cloth step.
void updateClothPhases(StrandRecord& s);
// Column roots from the root settings (A, B, D, C).
void placeClothRoots(StrandRecord& s, const VxVector4& origin, const VxVector4 rootSettings[4]);
void moveClothRoots(StrandRecord& s, const VxVector4& origin, const VxVector4 rootSettings[4], u32 reset);
u32 shiftClothRoots(StrandRecord& s, const VxVector4& move);

// The wrap of a phase into 0..1 (1 stays 1).
f32 wrapPhase(f32 v);
