#pragma once
// Small functions the effect units and the particle generators share:
// fixed basis directions and their Euler turns (the rotation matrices of
// the six orders are engine/math/VxQuaternion.h's), interpolation between a particle's two position slots, draw sort keys,
// random flips and colours from the particle random tables, and the corners
// of a particle quad. No state of their own; any thread.
//
// Rotation orders 0-5 are, in application order, XYZ, XZY, YXZ, YZX, ZXY,
// ZYX; vectors multiply matrices from the left, so the first factor is the
// first rotation applied. Other orders give the identity.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

class uEffect;

// The head of a particle record that the effect code reads: links, index,
// flag word and the two position slots. Flag bit 25 selects the slot that
// is current, bit 24 the other one (clear: the first slot, set: the
// second); 0x80 the particle carries a direction, 0x100 that direction is
// in world space.
struct EffectParticle {
    EffectParticle* mpPrev = nullptr;
    EffectParticle* mpNext = nullptr;
    u16 mIndex = 0;
    u16 mSerial = 0;
    u32 mFlags = 0;
    VxVector4 mPos[2] = {};
    VxVector4 mVelocity = {};
    uEffect* mpChild = nullptr;
    u32 mCounter[4] = {};
};

// A draw record: a sort word and a value word.
struct ParticleDrawRecord {
    u32 mSort = 0;
    u32 mValue = 0;
};

// Kind 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z, 6 +Z; others the zero vector.
VxVector4 getBasisVector(u32 kind);
// The basis vector of the kind turned by the Euler rotation.
VxVector4 rotateBasisVector(const VxVector4& angles, u32 order, u32 kind);
// An attached light's (or fade axis's) direction from its offset record: a
// u32 kind word (bits 8-11 the rotation order, bits 12-15 the axis kind)
// and three Euler angles. out[0] receives the axis turned by the angles,
// out[1] and out[2] that direction turned by the matrix's rows 0-2; w 0
// in all three. `bytes` is how many bytes of the record may be read: a
// shorter record gives the zero direction.
void updateAttachedLightPosition(VxVector4 out[3], const u8* record, u32 bytes, const VxMatrix& matrix);

// The current slot plus x times (other slot - current slot), w 0.
VxVector4 lerpRangeVector(const EffectParticle& particle, f32 x);
// Writes the position into the current slot (w 0).
void setParticleCurrentPos(EffectParticle& particle, const VxVector4& pos);

// The id in bits 5-15, the blend flags 0x100, 0x200 and 0x1000 in bits
// 26, 27 and 28; bits 0-4 and 16-25 of the old sort word stay.
void packParticleSortKey(ParticleDrawRecord& record, u32 id, u32 flags, u32 value);
// Copies the source and adds the blend flags' bits.
void applySortKeyFlags(ParticleDrawRecord& out, const ParticleDrawRecord& source, u32 flags);

// The flips that random draws add for the requested bits 0x10, 0x800 and
// 0x400 (each request advances the counter once).
u32 randomFlipFlags(u32 flags, u32* counter);
// One of two packed colours, or a blend of them, by the colour flags.
u32 pickRandomColor(const u32 colours[2], u32 flags, u32* counter);

// The four corners of a particle quad by pivot and plane kind, scaled per
// corner, transformed by the matrix; flags 0x1000 turn the quad (slots 1, 3,
// 0, 2), 0x100 and 0x200 mirror a pixel pivot. texSize: signed width and
// height of the texture, or null.
void buildQuadCorners(VxVector4 out[4], u32 pivot, u32 plane, const s32 pixelPos[2], const f32 scales[4],
                      const VxMatrix& m, f32 w, f32 h, const s16* texSize, u32 flags);

// A contact with the horizontal floor plane y + d = 0: the point, the unit
// normal (0, +-1, 0) toward the side the test came from, and the distance
// along the movement.
struct FloorHit {
    VxVector4 mPoint;
    VxVector4 mNormal;
    f32 mDistance;
};
// The segment a-b against the plane: a hit for a crossing at a parameter in
// [0, 1]; a segment whose height changes by less than 0.001 never hits.
bool intersectSegmentFloor(const VxVector4& a, const VxVector4& b, f32 d, f32* distance, FloorHit* hit);
// A sphere moving by `move` against the plane: a sphere already touching
// it hits at once; otherwise the first contact within the movement (a
// height change below 0.001 never hits). The point is where the sphere
// touches the plane.
bool intersectSphereSweepFloor(const VxVector4& centre, f32 radius, f32 d, const VxVector4& move, f32* distance,
                               FloorHit* hit);

inline f32 maxComponent(const VxVector4& v) {
    const f32 xy = v.x > v.y ? v.x : v.y;
    return xy > v.z ? xy : v.z;
}
