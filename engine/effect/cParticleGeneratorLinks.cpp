// The links of the line generators (point kind 5): every particle drawn as
// a line from a point fixed in the emitter frame to the particle, as a
// rope, an arc, a crackling bolt or a straight segment. The birth fills
// the particle's link record from its point motion block P, the per-step
// routines keep its length, directions, angles and noise going, and the
// link passes rebuild every particle's point list with the link kernels.
//
// Point motion block fields (offsets from P; track offsets are from the
// particle block): u16 +0 flags (bit 0 start direction scaled by the frame
// instead of turned, bit 1 the same for the end, bits 2 and 3 start and
// end along the particle's direction, bit 4 wind), u16 +2 pre-steps, word
// +4 (end direction: bits 8-11 axis kind, 12-15 rotation order); the
// straight and curve anchor's shape record at +0 (sizes, kind u32 +0x18,
// divisions u16 +0x1C), the rope's at +0xA0 (kind +0xB8, divisions +0xBC).

#include <algorithm>
#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/LinkLines.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"

using LinkLines::LinkExtra;
using LinkLines::LinkList;
using LinkLines::LinkRecord;

namespace {

VxVector4 linkXyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }
VxVector4 linkMulEach(const VxVector4& a, const VxVector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
// A vector shorter than kVxEpsilon comes back unscaled instead of being divided by almost zero, so
// callers can't rely on unit length.
VxVector4 linkUnit(const VxVector4& v) {
    const f32 len = vxLength3(v);
    return len < kVxEpsilon ? linkXyz(v) : VxVector4{v.x / len, v.y / len, v.z / len, 0.0f};
}
VxVector4 linkTurned(const VxVector4& v, const VxMatrix& m) { return linkXyz(vxTransformVector(v, m)); }

// Record bytes the rope, curve, noise and straight layouts read of P.
constexpr u32 kRopeBlockBytes = 0xC0;
// These sizes have to cover the furthest field read through P. For the curve that is the float at
// 0x68, which ends at 0x6C; a field added beyond 0x70 needs a larger constant, or linkBlockFits
// would let a short block through.
constexpr u32 kCurveBlockBytes = 0x70;
constexpr u32 kNoiseBlockBytes = 0xC0;
constexpr u32 kStraightBlockBytes = 0x20;

}  // namespace

// ---- Lists and passes ----

u32 cParticleGenerator::linkListsBytes(u32 count, u32 linkKind, u32 pointCount) {
    // Has to agree with the layout in layoutLinkLists: one header for each particle, then one
    // block of point storage for each.
    return count * (u32{sizeof(LinkList)} + LinkLines::linkListBytes(linkKind, pointCount));
}

// The pointer is cleared first, so a disabled, missing or too small work area leaves it null, and
// the link passes then return without touching anything.
void cParticleGenerator::layoutLinkLists(u32 linkKind, u32 pointCount, bool enabled, u32 offset) {
    mpLinkLists = nullptr;
    if (!enabled || !mpWork || offset + linkListsBytes(mMaxCount, linkKind, pointCount) > mWorkSize) return;
    mpLinkLists = reinterpret_cast<LinkList*>(static_cast<u8*>(mpWork) + offset);
    const u32 bytes = LinkLines::linkListBytes(linkKind, pointCount);
    // Point storage starts right behind the last header. Both parts are sized by mMaxCount and not
    // by the live count, because the passes pick a list by the particle's mIndex.
    u8* storage = reinterpret_cast<u8*>(mpLinkLists + mMaxCount);
    for (u32 i = 0; i < mMaxCount; ++i)
        LinkLines::initLinkList(&mpLinkLists[i], reinterpret_cast<VxVector4*>(storage + size_t{i} * bytes),
                                static_cast<u8>(linkKind), static_cast<u8>(pointCount));
}

// The link record lies directly behind the mRecordSize bytes of the particle's own record, so each
// pool slot needs room for both.
LinkRecord* cParticleGenerator::linkRecordOf(const ParticleRecord* p) const {
    return reinterpret_cast<LinkRecord*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize);
}

// The target is stored in the emitter frame and transformed on each call, so the fixed end follows
// the emitter's current matrix.
VxVector4 cParticleGenerator::linkAnchor(const LinkRecord& r) const {
    return linkXyz(vxTransformPoint(r.mLinkTarget, mScaledMatrix));
}

// With x = 10 in the previous buffer, 20 in the current one and a frame fraction of 0.25, the
// result is 12.5.
VxVector4 cParticleGenerator::blendedPosition(const ParticleRecord* p) const {
    const VxVector4& a = p->mPos[p->previous()];
    const VxVector4& b = p->mPos[p->current()];
    const f32 t = mFrameFraction;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// Ropes carry state from pass to pass, so each is laid out once and then stepped. The list is
// chosen by mIndex, which keeps that state with its particle whatever its place in the linked
// list.
void cParticleGenerator::stepLinkRopes(const u8* settings) {
    if (!mpLinkLists) return;
    const f32 dt = mpEffect ? mpEffect->mDeltaTimeRate : 1.0f;
    // Null settings mean no wind. Bit 4 of the flags lies in their low byte, so one byte is enough
    // to test it.
    const bool windy = settings && (settings[0] & 0x10u);
    const VxVector4 wind = vxScale(mWind, dt);
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        LinkList& list = mpLinkLists[p->mIndex];
        LinkRecord* r = linkRecordOf(p);
        const VxVector4 start = blendedPosition(p), end = linkAnchor(*r);
        const u32 buffer = p->current();
        // Set at birth and on a chain reset. The rope's points have to be put between its two ends
        // before a step can use them.
        if (p->mFlags & PARTICLE_LINK_PLACE) {
            if (windy)
                LinkLines::initLinkRopeWind(list, r->mExtra, start, end, mSizeScale, buffer, mFrameFraction, wind);
            else
                LinkLines::initLinkRope(list, r->mExtra, start, end, mSizeScale, buffer, mFrameFraction);
            p->mFlags &= ~PARTICLE_LINK_PLACE;
        }
        // A rope placed just now is stepped in the same pass.
        if (windy)
            LinkLines::stepLinkRopeWind(list, r->mExtra, start, end, mSizeScale, buffer, mFrameFraction, dt, wind);
        else
            LinkLines::stepLinkRope(list, r->mExtra, start, end, mSizeScale, buffer, mFrameFraction, dt);
    }
}

// Curves are built from the record and the two end points on each call, so PARTICLE_LINK_PLACE
// plays no part here.
void cParticleGenerator::buildLinkCurves(const LinkLines::LinkSettings& settings) {
    if (!mpLinkLists) return;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        LinkRecord* r = linkRecordOf(p);
        LinkLines::buildLinkCurve(mpLinkLists[p->mIndex], settings, r->mExtra, blendedPosition(p), linkAnchor(*r),
                                  mSizeScale, p->current(), mFrameFraction);
    }
}

// A straight link needs nothing but its two end points: no extra record data, size scale or
// buffer.
void cParticleGenerator::buildLinkStraights() {
    if (!mpLinkLists) return;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext)
        LinkLines::buildLinkStraight(mpLinkLists[p->mIndex], blendedPosition(p), linkAnchor(*linkRecordOf(p)));
}

void cParticleGenerator::buildLinkNoises(const LinkLines::LinkSettings& settings) {
    if (!mpLinkLists) return;
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        LinkRecord* r = linkRecordOf(p);
        LinkLines::buildLinkNoise(mpLinkLists[p->mIndex], settings, r->mExtra, blendedPosition(p), linkAnchor(*r),
                                  mSizeScale, p->current(), mFrameFraction);
    }
}

// ---- Births ----

bool cParticleGenerator::linkBlockFits(const u8* P, u32 layout) const {
    // Indexed by layout, so the order has to stay rope, curve, noise, straight. P may not lie
    // before the parameter block, because the births turn P - mpParticleParam into an unsigned
    // offset.
    static constexpr u32 bytes[4] = {kRopeBlockBytes, kCurveBlockBytes, kNoiseBlockBytes, kStraightBlockBytes};
    return P && layout < 4 && mpParticleParam && P >= mpParticleParam && mpBodyEnd - P >= bytes[layout];
}

// Reads six sizes from +0 to +0x17, then the kind and the divisions. The particle's serial goes
// into the sample, and the result is in the emitter frame, as linkAnchor expects.
VxVector4 cParticleGenerator::linkShapeSample(const ParticleRecord* p, const u8* shape) {
    f32 size[6];
    for (u32 k = 0; k < 6; ++k) size[k] = readLEF32(shape + 4 * k);
    return linkXyz(computeEmitShapeOffset(p->mSerial, readLE32(shape + 0x18), readLE16(shape + 0x1C), size));
}

// The float at base is the start and the next one the spread: 2 and 4 with a draw of 0.5 give 4.
f32 cParticleGenerator::linkRanged(const u8* P, u32 base) {
    return randomFloat(&mRandomCounter) * readLEF32(P + base + 4) + readLEF32(P + base);
}

bool cParticleGenerator::initPointLinks(ParticleRecord* p, const u8* P, u32 layout, u32 n) {
    // Set ahead of the checks, so a link whose block can't be read is still marked for placement.
    p->mFlags |= PARTICLE_LINK_PLACE;
    if (layout > LINK_STRAIGHT) return false;
    if (!linkBlockFits(P, layout)) {
        // Nothing to read: a still link at the emitter, nothing of the
        // slot's last particle kept.
        *linkRecordOf(p) = {};
        return false;
    }
    switch (layout) {
        case LINK_ROPE: initRopeRecord(p, P, n); return true;
        case LINK_CURVE: initCurveRecord(p, P); return true;
        case LINK_NOISE: initNoiseRecord(p, P); return true;
        case LINK_STRAIGHT: initStraightRecord(p, P); return true;
        default: return false;
    }
}

// The shape record sits at P itself here; this layout has no flags in front of it.
void cParticleGenerator::initStraightRecord(ParticleRecord* p, const u8* P) {
    LinkRecord* r = linkRecordOf(p);
    *r = {};
    r->mLinkTarget = linkShapeSample(p, P);
}

// Gives the direction of the force at one end, either from the particle's motion or from angles in
// the block. The unturned direction is kept in the record, so a later step can turn it again by
// the emitter's matrix of that moment.
VxVector4 cParticleGenerator::linkForceDirection(ParticleRecord* p, const u8* P, LinkRecord* r, bool end, bool birth) {
    const u16 flags = readLE16(P);
    LinkExtra& x = r->mExtra;
    VxVector4& local = end ? r->mLinkDirEndLocal : r->mLinkDirStartLocal;
    const ParticleMotion* m = motionOf(p);
    if ((p->mDirFlags & PARTICLE_FACE) && (flags & (end ? 0x8u : 0x4u)) && m) {
        const VxVector4 d = linkUnit(m->mDir);
        // A world direction skips the emitter's rotation and takes the axis scale alone. It
        // returns early, so flag bits 0 and 1 don't affect it and the stored local direction stays
        // as it was.
        if (p->mDirFlags & PARTICLE_WORLD_DIRECTION) return linkMulEach(d, mAxisScale);
        local = d;
    } else {
        // The two ends pack their choice differently. For the end, a word of 0x2300 means order 2
        // and axis 3; for the start, mEmitFlags of 0x00320000 means the same.
        const u32 word = end ? readLE32(P + 4) : mEmitFlags;
        const u32 order = end ? (word >> 12) & 0xF : (word >> 16) & 0xF;
        const u32 axis = end ? (word >> 8) & 0xF : (word >> 20) & 0xF;
        const u16 pinTrack = end ? LinkLines::PIN_END_TRACK : LinkLines::PIN_START_TRACK;
        VxVector4& input = end ? r->mLinkEndInput : r->mLinkStartInput;
        const u32 trackOffset = readLE32(P + (end ? 0x8C : 0x88));
        if (birth) {
            VxVector4 angles{};
            const u32 ranges = static_cast<u32>(P - mpParticleParam) + (end ? 0x50u : 0x38u);
            // The pin bit remembers that the angles come from a track, which is what makes later
            // steps evaluate them again. Without it the direction drawn at birth stays.
            if (drawTrackedVector(p, trackOffset, ranges, &angles, &input)) x.mLinkPin |= pinTrack;
            local = rotateBasisVector(angles, order, axis);
        } else if (x.mLinkPin & pinTrack) {
            // If the track can't be found, the last local direction is used unchanged.
            if (const u8* track = particleTrack(trackOffset, ParticleTrack::kVectorKey)) {
                VxVector4 angles{};
                ParticleTrack::evaluateVectorTrack(&angles, track, selectTrackInput(track, p), &input.x);
                local = rotateBasisVector(angles, order, axis);
            }
        }
    }
    return (flags & (end ? 0x2u : 0x1u)) ? linkMulEach(local, mAxisScale) : linkTurned(local, mScaledMatrix);
}

void cParticleGenerator::initRopeRecord(ParticleRecord* p, const u8* P, u32 n) {
    LinkRecord* r = linkRecordOf(p);
    *r = {};
    LinkExtra& x = r->mExtra;
    // The drawing helpers take offsets from the start of the parameter block, not from P.
    const u32 b = static_cast<u32>(P - mpParticleParam);
    const u16 flags = readLE16(P);
    // A rope starts held at both ends; the release bits below can let go of one group of pins.
    x.mLinkPin = LinkLines::PIN_BOTH | LinkLines::PIN_TARGET;
    x.mLinkPreSteps = readLE16(P + 2);
    const u8 release = P[0xBE];
    if (release & 3u) {
        // A timer drawn as 0 releases the rope at birth. Bit 0 wins when both release bits are
        // set.
        r->mLinkReleaseTimer = randomPick(&mRandomCounter, readLE16(P + 0x90), readLE16(P + 0x92));
        if (r->mLinkReleaseTimer == 0)
            x.mLinkPin &= static_cast<u16>((release & 1u) ? ~LinkLines::PIN_BOTH : ~LinkLines::PIN_TARGET);
    }
    // The target has to be known before the length, which may be measured to the anchor.
    r->mLinkTarget = linkShapeSample(p, P + 0xA0);
    f32 length = 0.0f;
    if (release & 4u) {
        // With release bit 2 the length follows the distance between the ends, and
        // mLinkLengthSpeed is then a constant addition to that distance, not a speed.
        r->mLinkLengthSpeed = linkRanged(P, 0x98);
        length = vxLength3(vxSub(p->mPos[p->current()], linkAnchor(*r))) + r->mLinkLengthSpeed;
        // A pick of 3 gives 1 / 4, so a quarter of the gap is closed in each smoothed step; the
        // added 1 keeps a pick of 0 from dividing by zero.
        r->mLinkSmoothing =
            1.0f / (static_cast<f32>(randomPick(&mRandomCounter, readLE16(P + 0x94), readLE16(P + 0x96))) + 1.0f);
    } else {
        // The result decides how the length goes on: from a track, by a speed, or, with neither
        // pin set, constant.
        const u32 got = drawTrackedValueAndStep(p, readLE16(P + 0x84), b + 0x8, b + 0xC, b + 0x10, b + 0x14, true,
                                                &length, &r->mLinkLengthSpeed);
        if (got == TRACKED_LIVE) x.mLinkPin |= LinkLines::PIN_LENGTH_TRACK;
        if (got == TRACKED_STEP) x.mLinkPin |= LinkLines::PIN_LENGTH_SPEED;
        length = std::max(length, 0.0f);
    }
    // Both buffers get the same value, so the first blend doesn't mix in an empty one and the
    // first step has a previous length.
    x.mLinkLength[0] = x.mLinkLength[1] = length;
    x.mLinkForce = linkRanged(P, 0x20);
    x.mLinkDamping = linkRanged(P, 0x28);
    x.mLinkStiffness = linkRanged(P, 0x30);
    if (flags & 0x10u) {
        x.mLinkWindScale = linkRanged(P, 0x68);
        const f32 falloff = linkRanged(P, 0x70);
        // The falloff is spread over the n - 1 segments: 0.9 over 4 points gives 0.3 for each. A
        // single point has no segment and gets 0.
        x.mLinkWindFalloff = n > 1 ? falloff / static_cast<f32>(n - 1) : 0.0f;
    }
    x.mLinkDirStart[0] = x.mLinkDirStart[1] = linkForceDirection(p, P, r, false, true);
    x.mLinkDirEnd[0] = x.mLinkDirEnd[1] = linkForceDirection(p, P, r, true, true);
}

// Returns the bend direction with the emitter's transform applied and stores the matching angles
// in the emitter frame. Without motion data the direction is +Z.
VxVector4 cParticleGenerator::linkBendFromMotion(const ParticleRecord* p, VxVector4* angles) const {
    const ParticleMotion* m = motionOf(p);
    VxVector4 d = linkUnit(m ? m->mDir : VxVector4{0, 0, 1, 0});
    VxVector4 bend;
    if (p->mDirFlags & PARTICLE_WORLD_DIRECTION) {
        bend = linkMulEach(d, mAxisScale);
        // The angles belong to the emitter frame, so a world direction has to be brought back
        // through the inverse matrix before they are taken from it.
        VxMatrix inverse;
        vxInverseOrIdentity(mScaledMatrix, &inverse);
        d = linkUnit(linkTurned(d, inverse));
    } else {
        bend = linkTurned(d, mScaledMatrix);
    }
    const u32 order = (mEmitFlags >> 16) & 0xF, axis = (mEmitFlags >> 20) & 0xF;
    *angles = matrixToEulerOrder(alignmentMatrix(axis, d), order);
    return bend;
}

// Axis kind 6 rules the motion out even for a particle that faces its direction. Birth and step
// both ask here, so they choose the source of the bend by the same rule.
bool cParticleGenerator::linkFollowsMotion(const ParticleRecord* p, const u8* P) const {
    return ((readLE32(P + 0x50) >> 8) & 0xFu) != 6 && (p->mDirFlags & PARTICLE_FACE) && motionOf(p);
}

void cParticleGenerator::initCurveRecord(ParticleRecord* p, const u8* P) {
    LinkRecord* r = linkRecordOf(p);
    *r = {};
    LinkExtra& x = r->mExtra;
    const u32 b = static_cast<u32>(P - mpParticleParam);
    VxVector4 bend;
    if (linkFollowsMotion(p, P)) {
        bend = linkBendFromMotion(p, &r->mLinkAngles);
    } else {
        // The spin is filled in along with the angles and drives stepCurveRecord later; the motion
        // branch leaves it zero.
        computeInitialRotation(p, &r->mLinkAngles, &r->mLinkSpin, b + 0x20, b + 0x38, readLE32(P + 0x54));
        bend = linkBendFromAngles(r->mLinkAngles);
    }
    x.mLinkDirStart[0] = x.mLinkDirStart[1] = bend;
    // The arc is in bits 12 to 15, next to the axis kind: 0x5000 gives 5.
    x.mLinkArc = static_cast<u8>((readLE32(P + 0x50) >> 12) & 0xFu);
    x.mLinkNoiseFlags = 0;
    x.mLinkBend = linkRanged(P, 0x58);
    r->mLinkTarget = linkShapeSample(p, P);
}

// Takes order and axis from the same bits of mEmitFlags as linkBendFromMotion, so angles stored by
// either mean the same rotation.
VxVector4 cParticleGenerator::linkBendFromAngles(const VxVector4& angles) const {
    return linkTurned(rotateBasisVector(angles, (mEmitFlags >> 16) & 0xF, (mEmitFlags >> 20) & 0xF), mScaledMatrix);
}

void cParticleGenerator::initNoiseRecord(ParticleRecord* p, const u8* P) {
    // Has to come first: it clears the whole record and would wipe out the noise fields set below.
    initCurveRecord(p, P);
    LinkRecord* r = linkRecordOf(p);
    LinkExtra& x = r->mExtra;
    const u32 b = static_cast<u32>(P - mpParticleParam);
    const VxVector4 amount = drawRangedVector(b + 0x70);
    x.mLinkNoiseAmount[0] = amount.x;
    x.mLinkNoiseAmount[1] = amount.y;
    x.mLinkNoiseAmount[2] = amount.z;
    x.mLinkRandomIndex = mMotionRandomIndex;
    r->mLinkNoiseTimer = randomPick(&mRandomCounter, readLE16(P + 0x88), readLE16(P + 0x8A));
    // Raised at birth, and again in stepNoiseRecord whenever the timer runs out.
    x.mLinkNoiseFlags |= 1u;
    VxVector4 scale{};
    initVectorAnim(p, &scale, &r->mLinkNoiseRate, b + 0x90, b + 0xA8, readLE32(P + 0x8C));
    x.mLinkNoiseScale[0] = x.mLinkNoiseScale[1] = scale;
}

// ---- Steps ----

void cParticleGenerator::stepPointLinks(ParticleRecord* p, const u8* P, u32 layout, u32 n) {
    // A reset of the chains makes the next rope pass lay the rope out anew instead of stepping it
    // from its old points.
    if (mpEffect && mpEffect->hasMode(uEffect::MODE_CHAIN_RESET)) p->mFlags |= PARTICLE_LINK_PLACE;
    if (!linkBlockFits(P, layout)) return;
    // A straight link has nothing to step: its target is fixed, and the build pass reads both ends
    // afresh.
    switch (layout) {
        case LINK_ROPE: stepRopeRecord(p, P, n); break;
        case LINK_CURVE: stepCurveRecord(p, P); break;
        case LINK_NOISE: stepNoiseRecord(p, P); break;
        default: break;
    }
}

void cParticleGenerator::stepRopeRecord(ParticleRecord* p, const u8* P, u32 n) {
    LinkRecord* r = linkRecordOf(p);
    LinkExtra& x = r->mExtra;
    const u8 release = P[0xBE];
    if (release & 3u) {
        // The release comes one step after the timer reaches 0: a timer of 2 counts to 1, then to
        // 0, and the third step lets go.
        if (r->mLinkReleaseTimer != 0)
            --r->mLinkReleaseTimer;
        else
            x.mLinkPin &= static_cast<u16>((release & 1u) ? ~LinkLines::PIN_BOTH : ~LinkLines::PIN_TARGET);
    }
    const u32 cur = p->current(), prev = p->previous();
    const f32 l = x.mLinkLength[prev];
    f32 length = l;
    if (release & 4u) {
        const u16 both = LinkLines::PIN_BOTH | LinkLines::PIN_TARGET;
        // The length follows the distance while all pins hold. After a release it stays at its
        // last value.
        if ((x.mLinkPin & both) == both) {
            const f32 L = vxLength3(vxSub(p->mPos[cur], linkAnchor(*r))) + r->mLinkLengthSpeed;
            const f32 segment = n > 1 ? L / static_cast<f32>(n - 1) : L;
            // A gap smaller than one segment is closed at once, a larger one gradually. With n = 5
            // and L = 8 a segment is 2: from l = 7 the length jumps to 8, while from l = 2 with a
            // smoothing of 0.25 it goes to 2 + 0.25 * 6 = 3.5.
            length = segment > std::fabs(L - l) ? L : l + r->mLinkSmoothing * (L - l);
        }
    } else if (x.mLinkPin & LinkLines::PIN_LENGTH_TRACK) {
        if (const u8* track = particleTrack(readLE16(P + 0x84), ParticleTrack::kScalarKey))
            length = std::max(
                ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), r->mLinkLengthSpeed), 0.0f);
    } else if (x.mLinkPin & LinkLines::PIN_LENGTH_SPEED) {
        length = std::max(l + r->mLinkLengthSpeed, 0.0f);
        // The speed is scaled after its use: length 10, speed 2 and factor 0.5 give 12, 13, then
        // 13.5.
        r->mLinkLengthSpeed *= readLEF32(P + 0x80);
    }
    x.mLinkLength[cur] = length;
    // A released end keeps its last force direction and no longer turns with the emitter.
    x.mLinkDirStart[cur] =
        (x.mLinkPin & LinkLines::PIN_BOTH) ? linkForceDirection(p, P, r, false, false) : x.mLinkDirStart[prev];
    x.mLinkDirEnd[cur] =
        (x.mLinkPin & LinkLines::PIN_TARGET) ? linkForceDirection(p, P, r, true, false) : x.mLinkDirEnd[prev];
}

void cParticleGenerator::stepCurveRecord(ParticleRecord* p, const u8* P) {
    LinkRecord* r = linkRecordOf(p);
    LinkExtra& x = r->mExtra;
    const u32 cur = p->current(), prev = p->previous();
    if (linkFollowsMotion(p, P)) {
        x.mLinkDirStart[cur] = linkBendFromMotion(p, &r->mLinkAngles);
    } else if (p->mFlags & (PARTICLE_SPIN | PARTICLE_ROTATION_TRACK)) {
        // Copied first, because the same field is the output of the call.
        const VxVector4 previous = r->mLinkAngles;
        stepVectorPair(p, &r->mLinkAngles, previous, &r->mLinkSpin, readLE32(P + 0x54), readLEF32(P + 0x68));
        x.mLinkDirStart[cur] = linkBendFromAngles(r->mLinkAngles);
    } else {
        // The stored direction is copied without being turned again, so a bend that neither spins
        // nor follows motion keeps its direction when the emitter rotates.
        x.mLinkDirStart[cur] = x.mLinkDirStart[prev];
    }
}

void cParticleGenerator::stepNoiseRecord(ParticleRecord* p, const u8* P) {
    stepCurveRecord(p, P);
    LinkRecord* r = linkRecordOf(p);
    LinkExtra& x = r->mExtra;
    // Bit 10 stops the timer, which leaves just the request raised at birth.
    if (!(readLE16(P + 0x52) & 0x400u)) {
        // A timer of 3 counts down for three steps and raises the flag on the fourth; a pick of 0
        // raises it again on the next step.
        if (r->mLinkNoiseTimer == 0) {
            x.mLinkNoiseFlags |= 1u;
            r->mLinkNoiseTimer = randomPick(&mRandomCounter, readLE16(P + 0x88), readLE16(P + 0x8A));
        } else {
            --r->mLinkNoiseTimer;
        }
    }
    const u32 cur = p->current(), prev = p->previous();
    const u8* track =
        (p->mFlags & PARTICLE_VECTOR_TRACK) ? particleTrack(readLE32(P + 0x8C), ParticleTrack::kVectorKey) : nullptr;
    if (track) {
        // With a track, mLinkNoiseRate holds the track's input values; in the other branch it is
        // the change added at each step.
        ParticleTrack::evaluateVectorTrack(&x.mLinkNoiseScale[cur], track, selectTrackInput(track, p),
                                           &r->mLinkNoiseRate.x);
        x.mLinkNoiseScale[cur].w = 0.0f;
    } else {
        x.mLinkNoiseScale[cur] = linkXyz(vxAdd(x.mLinkNoiseScale[prev], r->mLinkNoiseRate));
    }
}
