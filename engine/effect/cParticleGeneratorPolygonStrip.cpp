/*
 * Draws each particle as a ribbon that trails behind it, spanned by two edge points set either
 * side of its position. emitParticle() draws a particle's starting values, then
 * stepStripParticle() animates them and pushes the newest edge pair into a per-particle history
 * stored newest first. postMove() replaces the head of that history with a position blended for
 * the frame, so it has to run before draw(). Drawing turns the history into rows of points,
 * smooths them with a cubic and emits quads or cross-strips. The scratch layout in
 * drawStripSections() and the size from scratchSize() must stay in step.
 */
#include "engine/effect/cParticleGeneratorPolygonStrip.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/cPrim.h"
#include "engine/render/primitive/sPrimitive.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorPolygonStrip, cParticleGenerator, 0);

namespace {

// Bits of mDrawState2 that make a draw record carry the cPrim's mParams; a record with none of
// them set passes nullptr instead.
constexpr u32 kPolygonStripSnapshotMask = 0xF88900A0u;

using SP = PolygonStripParticle;
using Corner = cParticleGeneratorPolygonStrip::Corner;

// Blends x, y and z and forces w to 0, which keeps stored edges usable as plain offsets in later
// vector sums. With t = 0 the result is a.
VxVector4 polygonStripLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

f32 distance3(const VxVector4& a, const VxVector4& b) { return vxLength3(vxSub(a, b)); }

f32 distanceSq3(const VxVector4& a, const VxVector4& b) {
    const VxVector4 d = vxSub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Keeps a's colour and blends only position and texture coordinates. That loses nothing across the
// width, because both ends of a cross-section are given the same colour.
Corner lerpCorner(const Corner& a, const Corner& b, f32 t) {
    return {polygonStripLerp3(a.mPos, b.mPos, t), a.mColor, a.mU + (b.mU - a.mU) * t, a.mV + (b.mV - a.mV) * t};
}

}  // namespace

// ---- Set-up ----

bool cParticleGeneratorPolygonStrip::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // The rest of the class reads the parameter block at fixed offsets without checking its
    // length, so those reads depend on this test having passed.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    // Each history entry takes 32 bytes behind the particle: one 16-byte vector for edge A and one
    // for edge B.
    return setupPool(sizeof(PolygonStripParticle), 32 * historyLength());
}

// Sizes the work buffer that drawStripSections() carves up: two sample rows of M + 1 vectors, two
// point rows of R vectors and two float arrays of R, rounded up to 16 bytes. With M = 4, R = 9 and
// C = 0 that is 160 + 288 + 72 = 520, rounded to 528.
u32 cParticleGeneratorPolygonStrip::scratchSize() const {
    const u32 M = mpParticleParam[0x173], C = mpParticleParam[0x171] >> 4, R = rowLength();
    u32 size = ((M + 1) * 32 + R * 32 + R * 8 + 15) & ~15u;
    if (C > 0) size += 128 * C + 512;
    return size;
}

bool cParticleGeneratorPolygonStrip::preparePool() {
    if (!allocatePool()) return false;
    // A generator without an effect has nowhere to reserve scratch space and still counts as
    // prepared.
    return !mpEffect || mpEffect->reserveCount(scratchSize());
}

void cParticleGeneratorPolygonStrip::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    // Fading needs both the flag bit and a non-zero value at 0x3E. The resulting draw type, 32 or
    // 8, is what draw() later uses to choose the faded or plain path.
    const bool faded = (readLE16(P + 2) & 1u) != 0 && readLE16(P + 0x3E) != 0;
    mDrawType = faded ? 32 : 8;
    // Replaces only the low byte, leaving the higher flag bits as they were.
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    // One word holds three selectors: bits 4 to 7 and 8 to 11 go to the matrix kinds here, while
    // bits 0 to 3 choose the basis vector in computeEdges().
    const u32 kinds = readLE16(P + 0x174);
    setMatrixKinds((kinds >> 4) & 0xFu, (kinds >> 8) & 0xFu);
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
}

bool cParticleGeneratorPolygonStrip::follows() const {
    return (mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS)) || (mMode & (1u << 29));
}

// ---- Edges ----

void cParticleGeneratorPolygonStrip::computeEdges(PolygonStripParticle* p, u32 slot) const {
    const ParticleMotion* m = motionOf(p);
    VxVector4 n = m ? m->mDir : VxVector4{0, 0, 0, 0};
    n.w = 0.0f;
    const f32 len = vxLength3(n);
    // A direction shorter than the epsilon is left unscaled, which avoids dividing by zero for a
    // particle at rest or without motion data.
    if (len >= kVxEpsilon) n = vxScale(n, 1.0f / len);
    const VxMatrix M = buildParticleMatrixB(p->mDirFlags, p->mRotation[slot], n, p->mSize[slot]);
    const VxVector4 a = getBasisVector(readLE16(mpParticleParam + 0x174) & 0xFu);
    VxVector4 d = vxAdd(vxAdd(vxScale(vxRow(M, 0), a.x), vxScale(vxRow(M, 1), a.y)), vxScale(vxRow(M, 2), a.z));
    placeEdges(p, slot, d);
}

// Splits the width around the position by the pivot, so the edges stay w apart for a unit
// direction whatever the pivot is. With w = 4 and k = 0.25, edge A lies 3 along the direction and
// edge B lies 1 behind; k = 0.5 centres the strip.
void cParticleGeneratorPolygonStrip::placeEdges(PolygonStripParticle* p, u32 slot, const VxVector4& d) {
    const VxVector4 at{p->mPos[slot].x, p->mPos[slot].y, p->mPos[slot].z, 0.0f};
    const VxVector4 dir{d.x, d.y, d.z, 0.0f};
    const f32 w = p->mWidth[slot], k = p->mPivot;
    p->mEdges[slot][0] = vxAdd(at, vxScale(dir, w * (1.0f - k)));
    p->mEdges[slot][1] = vxSub(at, vxScale(dir, w * k));
    p->mEdges[slot][0].w = p->mEdges[slot][1].w = 0.0f;
}

void cParticleGeneratorPolygonStrip::initEdgeHistory(PolygonStripParticle* p) {
    const u32 cur = p->current();
    computeEdges(p, cur);
    // Both slots start equal so that blending between them on the first frame gives no movement.
    p->mEdges[cur ^ 1u][0] = p->mEdges[cur][0];
    p->mEdges[cur ^ 1u][1] = p->mEdges[cur][1];
    const u32 N = p->mHistoryCapacity;
    // The history is one array of 2N vectors: entries 0 to N - 1 hold edge A and N to 2N - 1 hold
    // edge B, with the newest first in each half.
    VxVector4* h = history(p);
    for (u32 i = 0; i < N; ++i) {
        h[i] = p->mEdges[cur][0];
        h[N + i] = p->mEdges[cur][1];
    }
    // Zero marks the filled entries as placeholders. buildPointList() needs a count of at least 2,
    // so nothing is drawn until two steps have been recorded.
    p->mHistoryCount = 0;
}

void cParticleGeneratorPolygonStrip::advanceEdgeHistory(PolygonStripParticle* p) {
    // A halted particle keeps its trail frozen: no edge is recomputed and no entry is shifted.
    if (p->mFlags & SP::HALTED) return;
    // A chain reset collapses the trail onto the current edges, and the code below then records
    // this step as the first real entry.
    if (mpEffect && (mpEffect->mModeFlags & uBaseEffect::MODE_CHAIN_RESET)) initEdgeHistory(p);
    computeEdges(p, p->current());
    // For a following generator the previous slot is rebuilt too, since its stored position may
    // have moved since that slot's edges were computed.
    if (follows()) computeEdges(p, p->previous());
    const u32 N = p->mHistoryCapacity;
    if (N == 0) return;
    VxVector4* h = history(p);
    // Runs from the oldest entry down so that each value is copied before it is overwritten. With
    // N = 1 the loop does nothing and only the head is replaced.
    for (u32 i = N - 1; i > 0; --i) {
        h[i] = h[i - 1];
        h[N + i] = h[N + i - 1];
    }
    h[0] = p->mEdges[p->current()][0];
    h[N] = p->mEdges[p->current()][1];
    if (p->mHistoryCount < N) ++p->mHistoryCount;
}

// Counts down the steps for which the strip keeps following its particle. A starting value of 0
// means no limit, and true is returned only on the step that reaches zero.
bool cParticleGeneratorPolygonStrip::stepFollowCountdown(PolygonStripParticle* p) {
    if (p->mFollowSteps == 0) return false;
    if (--p->mFollowSteps != 0) return false;
    // Making both slots equal stops the blend in postMove() from moving the head of a halted
    // strip.
    p->mEdges[p->previous()][0] = p->mEdges[p->current()][0];
    p->mEdges[p->previous()][1] = p->mEdges[p->current()][1];
    p->mFlags |= SP::HALTED;
    return true;
}

// ---- Birth and steps ----

bool cParticleGeneratorPolygonStrip::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<SP*>(record);
    const u8* P = mpParticleParam;
    p->mHistoryCapacity = P[0x170];
    // The low four bits decide whether the tail has a colour of its own; when they are clear, the
    // tail copies the head colour.
    p->mStripFlags = static_cast<u8>((P[0x171] & 0xFu) | 0x40u);
    p->mReserved = P[0x172];
    p->mPivot = readLEF32(P + 0x17C);
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    ParticlePattern::startPatternAnimTexline(*p, table, tableSize, pattern);
    ParticleDraw::setParticleDrawState(*p, P[3], p->mPatternState.mPatternFlags, 0);
    initVertexValue(p);
    const f32 appear = info->mUserValue;
    p->mBaseColorA = initBaseColor(p, &p->mColorSeedA);
    // Both buffer slots receive the same value, here and for the rotation and width below, so a
    // new particle does not blend from stale data.
    p->mColor[0][0] = p->mColor[1][0] = applyAppearFade(p->mBaseColorA, appear);
    if (p->mStripFlags & 0xFu) {
        if (const u8* track = particleTrack(readLE16(P + 0x176), ParticleTrack::kColorKey)) {
            const u32 R = randomInt(&mRandomCounter);
            // Uses the low byte of the random number, or bit 8 when that byte is zero. For example
            // 0x1234 gives 0x34, 0x0300 gives 256 and 0x0200 gives 0.
            p->mColorSeedB = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
            ParticleTrack::evaluateColorTrack(&p->mBaseColorB, track, selectTrackInput(track, p), p->mColorSeedB);
            if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= SP::COLOR_B_TRACK;
        } else {
            const u32 pair[2] = {readLE32(P + 0x180), readLE32(P + 0x184)};
            p->mBaseColorB = pickColorFrom(pair);
        }
        p->mColor[0][1] = p->mColor[1][1] = applyAppearFade(p->mBaseColorB, appear);
    } else {
        p->mBaseColorB = p->mBaseColorA;
        p->mColor[0][1] = p->mColor[1][1] = p->mColor[p->current()][0];
    }
    initParticleSize(p, 0.0f);
    VxVector4 angle{}, speed{};
    // Rotation comes either from a track or from a random speed. SPIN is set only when that speed
    // is non-zero, so particles that do not turn skip the work in each step.
    if (drawTrackedVector(p, readLE16(P + 0x178), 0x190, &angle, &speed)) {
        p->mFlags |= SP::ROTATION_TRACK;
    } else {
        speed = drawRangedVector(0x1A8);
        if (speed.x != 0.0f || speed.y != 0.0f || speed.z != 0.0f) p->mFlags |= SP::SPIN;
    }
    angle.w = speed.w = 0.0f;
    p->mRotation[0] = p->mRotation[1] = angle;
    p->mRotationSpeed = speed;
    f32 w;
    if (const u8* track = particleTrack(readLE16(P + 0x17A), ParticleTrack::kScalarKey)) {
        const f32 u = randomFloat(&mRandomCounter);
        w = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), u);
        if (w < 0.0f) w = 0.0f;
        if (ParticleTrack::isLive(readLE32(track))) {
            p->mFlags |= SP::WIDTH_TRACK;
            // With a live track mWidthStep is not a step: it keeps the random input, so that each
            // later evaluation uses the same one. Only the WIDTH_TRACK flag tells the two meanings
            // apart.
            p->mWidthStep = u;
        } else {
            // A track that is not live gives just the starting width, after which the particle
            // grows or shrinks by an ordinary random step.
            p->mWidthStep = randomFloat(&mRandomCounter) * readLEF32(P + 0x1CC) + readLEF32(P + 0x1C8);
        }
    } else {
        w = randomFloat(&mRandomCounter) * readLEF32(P + 0x1C4) + readLEF32(P + 0x1C0);
        p->mWidthStep = randomFloat(&mRandomCounter) * readLEF32(P + 0x1CC) + readLEF32(P + 0x1C8);
    }
    // A NaN step counts as a step.
    if (!(p->mFlags & SP::WIDTH_TRACK) && !(p->mWidthStep == 0.0f)) p->mFlags |= SP::WIDTH_STEP;
    p->mWidth[0] = p->mWidth[1] = w;
    // Must come after position, size, rotation and width are set, because the first edges are
    // computed from them.
    initEdgeHistory(p);
    const u32 steps = readLE16(P + 0x18C), range = readLE16(P + 0x18E);
    const u32 R = randomInt(&mRandomCounter);
    // Adding 1 makes the upper bound reachable: steps = 10 and range = 5 give 10 to 15. A zero
    // range uses the fixed count.
    p->mFollowSteps = static_cast<u16>(range ? steps + R % (range + 1) : steps);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// Fills the current slot from the previous one for each animated value, then advances the edges.
// Returning false, when the pattern, size or width has run out, leaves the edge history untouched
// for this step.
bool cParticleGeneratorPolygonStrip::stepStripParticle(ParticleRecord* record) {
    auto* p = static_cast<SP*>(record);
    const u32 cur = p->current(), prev = p->previous();
    const u8* P = mpParticleParam;
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        p->mPatternPos[cur] = p->mPatternPos[prev];
    }
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColorA, p->mColorSeedA);
    if (p->mFlags & SP::COLOR_B_TRACK) {
        if (const u8* track = particleTrack(readLE16(P + 0x176), ParticleTrack::kColorKey))
            ParticleTrack::evaluateColorTrack(&p->mBaseColorB, track, selectTrackInput(track, p), p->mColorSeedB);
    }
    if (p->mDirFlags & ParticleRecord::DIR_APPEAR) {
        const f32 a = *appearOf(p);
        p->mColor[cur][0] = applyAppearFade(p->mBaseColorA, a);
        // Without a tail colour of its own the strip reuses the faded head colour, which saves a
        // second fade calculation.
        p->mColor[cur][1] = (p->mStripFlags & 0xFu) ? applyAppearFade(p->mBaseColorB, a) : p->mColor[cur][0];
    } else {
        p->mColor[cur][0] = p->mBaseColorA;
        p->mColor[cur][1] = p->mBaseColorB;
    }
    if (p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) {
        if (!stepParticleSize(p, 0.0f)) return false;
    } else {
        p->mSize[cur] = p->mSize[prev];
    }
    // The copy comes first so that a rotation track that cannot be found leaves the last angle in
    // place.
    p->mRotation[cur] = p->mRotation[prev];
    if (p->mFlags & SP::ROTATION_TRACK) {
        if (const u8* track = particleTrack(readLE16(P + 0x178), ParticleTrack::kVectorKey)) {
            ParticleTrack::evaluateVectorTrack(&p->mRotation[cur], track, selectTrackInput(track, p),
                                               &p->mRotationSpeed.x);
            p->mRotation[cur].w = 0.0f;
        }
    } else if (p->mFlags & SP::SPIN) {
        p->mRotation[cur] = vxAdd(p->mRotation[prev], p->mRotationSpeed);
        p->mRotation[cur].w = 0.0f;
        // The speed is scaled after it has been applied. A speed of 0.4 with a factor of 0.5
        // therefore turns by 0.4, then 0.2, then 0.1.
        p->mRotationSpeed = vxScale(p->mRotationSpeed, readLEF32(P + 0x188));
        p->mRotationSpeed.w = 0.0f;
    }
    p->mWidth[cur] = p->mWidth[prev];
    if (p->mFlags & SP::WIDTH_TRACK) {
        if (const u8* track = particleTrack(readLE16(P + 0x17A), ParticleTrack::kScalarKey)) {
            const f32 w = ParticleTrack::evaluateScalarTrack(track, selectTrackInput(track, p), p->mWidthStep);
            p->mWidth[cur] = w < 0.0f ? 0.0f : w;
        }
    } else if (p->mFlags & SP::WIDTH_STEP) {
        const f32 w = p->mWidth[prev] + p->mWidthStep;
        // Written as a negated test so that a NaN width ends the step as well as a width of zero
        // or less.
        if (!(w > 0.0f)) return false;
        p->mWidth[cur] = w;
    }
    // Runs after size, rotation and width have been written to the current slot, since the edges
    // depend on all three.
    advanceEdgeHistory(p);
    if (stepFollowCountdown(p)) {
        // The base stops moving the particle.
        if (ParticleMotion* m = motionOf(p)) m->mMotionFlags &= ~ParticleMotion::STATE_MASK;
    }
    return true;
}

// ---- Moves of the frame ----

void cParticleGeneratorPolygonStrip::addEmitterMove(const VxVector4& v) {
    moveGeneratorAndParticles(v);
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<SP*>(r);
        for (auto& slot : p->mEdges)
            for (VxVector4& e : slot) e = vxAdd(e, d);
        VxVector4* h = history(p);
        for (u32 i = 0; i < 2u * p->mHistoryCapacity; ++i) h[i] = vxAdd(h[i], d);
    }
}

void cParticleGeneratorPolygonStrip::updateChildGenerator() {
    beginEmit();
    stepMotionWork(true);
    if (!(mRunFlags & RUN_RUNNING)) return;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<SP*>(r);
        if (p->mFlags & SP::HALTED) continue;
        if (ParticleMotion* m = motionOf(p)) moveParticle(p, m);
        // Both slots are rebuilt after the move, so postMove() blends between edges that match the
        // moved particle.
        computeEdges(p, p->previous());
        computeEdges(p, p->current());
    }
}

// Swaps the newest history entry for the edge pair at the current fraction between two steps, so
// the head glides instead of jumping. Particles without history are skipped.
void cParticleGeneratorPolygonStrip::postMove() {
    const f32 t = mFrameFraction;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        auto* p = static_cast<SP*>(r);
        const u32 N = p->mHistoryCapacity;
        if (N == 0) continue;
        VxVector4* h = history(p);
        const VxVector4 a = polygonStripLerp3(p->mEdges[p->previous()][0], p->mEdges[p->current()][0], t);
        const VxVector4 b = polygonStripLerp3(p->mEdges[p->previous()][1], p->mEdges[p->current()][1], t);
        // The head's shift is taken before h[0] and h[N] are overwritten, because the following
        // entries may need the same shift.
        const VxVector4 dA = vxSub(a, h[0]), dB = vxSub(b, h[N]);
        h[0] = a;
        h[N] = b;
        if (!follows() || !mpEffect || !(mpEffect->mDeltaTimeRate > 1.0f)) continue;
        // When a following effect runs faster than normal, entries near the head move with it.
        // With mFrameSteps = 3 and N = 8, entries 1 and 2 are shifted; the limit k never goes past
        // the end of either half.
        const u32 k = mpEffect->mFrameSteps < N ? mpEffect->mFrameSteps : N;
        for (u32 i = 1; i < k; ++i) {
            h[i] = vxAdd(h[i], dA);
            h[N + i] = vxAdd(h[N + i], dB);
        }
    }
}

// ---- Draw ----

u32 cParticleGeneratorPolygonStrip::gradientColor(u32 head, u32 tail, f32 s) {
    const s32 f = static_cast<s32>(std::floor(s * 256.0f));
    u32 out = 0;
    for (u32 sh = 0; sh < 32; sh += 8) {
        const s32 h = static_cast<s32>((head >> sh) & 0xFFu), t = static_cast<s32>((tail >> sh) & 0xFFu);
        out |= (static_cast<u32>(h + ((f * (t - h)) >> 8)) & 0xFFu) << sh;
    }
    return out;
}

// Evaluates the cubic that passes through p0, p1, p2 and p3 at x = 0, 1, 2 and 3. The caller uses
// x between 1 and 2, the stretch from p1 to p2, so neighbouring segments meet at the stored
// points.
VxVector4 cParticleGeneratorPolygonStrip::cubic(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2,
                                                const VxVector4& p3, f32 x) {
    auto c = [x](f32 a, f32 b, f32 cc, f32 d) {
        const f32 q0 = a;
        const f32 q1 = -11.0f / 6.0f * a + 3.0f * b - 1.5f * cc + d / 3.0f;
        const f32 q2 = a - 2.5f * b + 2.0f * cc - 0.5f * d;
        const f32 q3 = -a / 6.0f + 0.5f * b - 0.5f * cc + d / 6.0f;
        return q0 + x * (q1 + x * (q2 + x * q3));
    };
    return {c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y), c(p0.z, p1.z, p2.z, p3.z), 0.0f};
}

// Copies the history into two parallel rows, newest first, and returns how many points they hold.
// Both rows always keep the same indices, because later code pairs A[i] with B[i].
u32 cParticleGeneratorPolygonStrip::buildPointList(PolygonStripParticle* p, VxVector4* A, VxVector4* B) const {
    const f32 t = (p->mFlags & SP::HALTED) ? 0.0f : mFrameFraction;
    const u32 N = p->mHistoryCapacity, c = p->mHistoryCount;
    if (c < 2) return 0;
    const u32 n = c < N ? c : N;
    const VxVector4* hA = history(p);
    const VxVector4* hB = hA + N;
    const f32 rate = mpEffect ? mpEffect->mDeltaTimeRate : 1.0f;
    A[0] = hA[0];
    B[0] = hB[0];
    if (!(rate > 1.0f)) {
        for (u32 i = 1; i + 1 < n; ++i) {
            A[i] = hA[i];
            B[i] = hB[i];
        }
        if (n == N) {
            A[n - 1] = polygonStripLerp3(hA[n - 1], hA[n - 2], t);
            B[n - 1] = polygonStripLerp3(hB[n - 1], hB[n - 2], t);
        } else {
            A[n - 1] = hA[n - 1];
            B[n - 1] = hB[n - 1];
        }
        return n;
    }
    // Above normal rate, points are thinned by squared distance, and the limit grows with the
    // rate: a rate of 2 gives 0.4, or about 0.63 units.
    const f32 T = 0.1f * rate * rate;
    u32 kept = 1;
    for (u32 i = 1; i < n; ++i) {
        VxVector4 a = hA[i], b = hB[i];
        if (i == n - 1 && n < N) {
            a = polygonStripLerp3(hA[n - 1], hA[n - 2], t);
            b = polygonStripLerp3(hB[n - 1], hB[n - 2], t);
        }
        // Compares with the last kept point rather than the previous entry, so slow drift still
        // adds up. Movement of either edge keeps the pair, and a strip that has barely moved can
        // return just 1 point.
        if (distanceSq3(a, A[kept - 1]) > T || distanceSq3(b, B[kept - 1]) > T) {
            A[kept] = a;
            B[kept] = b;
            ++kept;
        }
    }
    return kept;
}

bool cParticleGeneratorPolygonStrip::emitCornerRun(cPrim* c, const PolygonStripParticle& p, const Corner* corners,
                                                   u32 n, const DrawValues& v, bool strip) {
    s32 key = v.mDepthKey;
    // 0x7FFF asks for a key worked out from the first corner. A negative key drops the run, and
    // larger keys are capped at 0x7FFE, one below that special value.
    if (key == 0x7FFF) key = computeDrawDepthKey(c, corners[0].mPos);
    if (key < 0) return false;
    if (key > 0x7FFE) key = 0x7FFE;
    auto* out = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 32 * n));
    if (!out) return false;
    const u8 last = static_cast<u8>(((p.mFlags >> 16) & 0xFFu) - 128u);
    for (u32 i = 0; i < n; ++i) {
        u8* q = out + size_t{i} * 32;
        std::memset(q, 0, 32);
        const f32 pos[3] = {corners[i].mPos.x, corners[i].mPos.y, corners[i].mPos.z};
        std::memcpy(q, pos, 12);
        writeLE32(q + 12, corners[i].mColor);
        // Texture coordinates are stored as 16-bit fixed point with 12 fraction bits, so 0.5
        // becomes 2048.
        writeLE16(q + 16, static_cast<u16>(static_cast<s32>(corners[i].mU * 4096.0f)));
        writeLE16(q + 18, static_cast<u16>(static_cast<s32>(corners[i].mV * 4096.0f)));
        writeLE16(q + 20, static_cast<u16>(v.mShading + 32768u));
        writeLE16(q + 22, static_cast<u16>(v.mLevel));
        q[31] = last;
    }
    c->mVertexWindow.commit();
    const bool indexed = (p.mDrawState2 & (1u << 27)) && (p.mDrawState2 & (1u << 11));
    const u32 code = indexed ? 19u : 3u;
    u32 elements;
    // A strip of n corners holds n - 2 triangles, so n = 6 needs 12 indices when indexed, or 6
    // elements otherwise. A single quad needs 6 or 4.
    if (strip)
        elements = indexed ? 3 * (n - 2) : (n + 1) & ~1u;
    else
        elements = indexed ? 6 : 4;
    // Bits 16 to 25 of the particle's draw state are replaced with the state index of this cPrim.
    const u32 header = (p.mDrawState & ~(0x3FFu << 16)) | ((c->mStateIndex & 0x3FFu) << 16);
    nPrim::Record r;
    initPrimDrawRecord(&r, code, header, p.mDrawState2, makePrimSortKey(c->mTargetSet, key, c->mObjectId),
                       &c->mVertexWindow, (p.mDrawState2 & kPolygonStripSnapshotMask) ? &c->mParams : nullptr, out, 0,
                       n, elements);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}

bool cParticleGeneratorPolygonStrip::emitCorners(cPrim* c, const PolygonStripParticle& p, const Corner q[4],
                                                 const DrawValues& v) {
    if (v.mColumns == 0) return emitCornerRun(c, p, q, 4, v, false);
    return emitStripSection(c, p, q, v);
}

bool cParticleGeneratorPolygonStrip::emitStripSection(cPrim* c, const PolygonStripParticle& p, const Corner q[4],
                                                      const DrawValues& v) {
    const u32 C = v.mColumns;
    // The bound protects the fixed corner array below, which has room for 2C + 4 entries up to
    // kMaxColumns.
    if (C == 0 || C > kMaxColumns) return false;
    // A strip across the width from edge A to edge B: C inner pairs.
    Corner s[2 * kMaxColumns + 4];
    s[0] = q[0];
    s[1] = q[1];
    for (u32 m = 1; m <= C; ++m) {
        // Dividing by C + 1 spaces the inner pairs evenly: C = 1 puts one pair at 0.5 and sends 6
        // corners in all.
        const f32 f = static_cast<f32>(m) / static_cast<f32>(C + 1);
        s[2 * m] = lerpCorner(q[0], q[2], f);
        s[2 * m + 1] = lerpCorner(q[1], q[3], f);
    }
    s[2 * C + 2] = q[2];
    s[2 * C + 3] = q[3];
    return emitCornerRun(c, p, s, 2 * C + 4, v, true);
}

bool cParticleGeneratorPolygonStrip::computeStripColors(const PolygonStripParticle& p, DrawValues* v, u32 f, u32 fade) {
    const u32 head = ParticleTrack::blendColor8(p.mColor[p.previous()][0], p.mColor[p.current()][0], f);
    const u32 tail = ParticleTrack::blendColor8(p.mColor[p.previous()][1], p.mColor[p.current()][1], f);
    // A fade of 256 leaves alpha unchanged, and 128 turns 255 into 127. The strip is skipped only
    // when both ends come out at zero, so one transparent end can still fade into a visible one.
    const u32 ha = ((head >> 24) * fade) >> 8, ta = ((tail >> 24) * fade) >> 8;
    if (ha == 0 && ta == 0) return false;
    v->mHead = (head & 0x00FFFFFFu) | ((ha & 0xFFu) << 24);
    v->mTail = (tail & 0x00FFFFFFu) | ((ta & 0xFFu) << 24);
    // Widened to 64 bits so that the difference times the fraction cannot overflow.
    const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
    v->mLevel = static_cast<s32>(l0 + (((l1 - l0) * static_cast<s64>(f)) >> 8));
    return true;
}

u32 cParticleGeneratorPolygonStrip::getStripPatternFrame(const PolygonStripParticle& p, f32 t) {
    const s32 i =
        ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()], p.mPatternPos[p.current()], t);
    return i < 0 ? 0u : static_cast<u32>(i);
}

// Fills the corners in the order A head, A tail, B head, B tail, and returns whether the texture
// is turned. Without a live pattern the whole 0 to 1 square is used. Mirroring is applied before
// the turn, so it acts on the texture's own axes.
bool cParticleGeneratorPolygonStrip::getStripUvRect(const PolygonStripParticle& p, f32 corners[4][2]) const {
    VxVector4 r{0.0f, 0.0f, 1.0f, 1.0f};
    if (p.mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        u32 tableSize = 0;
        const u8* table = entryPatternTable(&tableSize);
        r = ParticleDraw::patternRegion(table, tableSize, p.mPatternState.mPatternRow,
                                        getStripPatternFrame(p, mFrameFraction));
    }
    f32 u0 = r.x, v0 = r.y, u1 = r.z, v1 = r.w;
    const u16 flags = p.mPatternState.mPatternFlags;
    if (flags & ParticlePattern::MIRROR_U) std::swap(u0, u1);
    if (flags & ParticlePattern::MIRROR_V) std::swap(v0, v1);
    const bool turned = (flags & ParticlePattern::QUARTER_TURN) != 0;
    const f32 plain[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    const f32 turn[4][2] = {{u1, v0}, {u1, v1}, {u0, v0}, {u0, v1}};
    std::memcpy(corners, turned ? turn : plain, sizeof plain);
    return turned;
}

void cParticleGeneratorPolygonStrip::drawStripQuads(cPrim* c, PolygonStripParticle* p, u8* work, const DrawValues& v) {
    drawStripSections(c, p, work, v);
}

void cParticleGeneratorPolygonStrip::drawStripTessellated(cPrim* c, PolygonStripParticle* p, u8* work,
                                                          const DrawValues& v) {
    if (v.mColumns > kMaxColumns) return;
    drawStripSections(c, p, work, v);
}

void cParticleGeneratorPolygonStrip::drawStripSections(cPrim* c, PolygonStripParticle* p, u8* work,
                                                       const DrawValues& v) {
    const u32 M = v.mSamples, R = rowLength();
    // Carves the buffer in the order that scratchSize() adds it up: sample rows, point rows,
    // segment lengths, then length fractions.
    auto* samples = reinterpret_cast<VxVector4*>(work);
    VxVector4* rowA = samples + 2 * (M + 1);
    VxVector4* rowB = rowA + R;
    auto* lengths = reinterpret_cast<f32*>(rowB + R);
    f32* fracs = lengths + R;
    u32 k = buildPointList(p, rowA, rowB);
    if (k < 2) return;
    f32 uv[4][2];
    const bool turned = getStripUvRect(*p, uv);
    // Two points make one straight quad, so this case needs neither the length pass nor any
    // samples.
    if (k == 2) {
        const Corner q[4] = {{rowA[0], v.mHead, uv[0][0], uv[0][1]},
                             {rowA[1], v.mTail, uv[1][0], uv[1][1]},
                             {rowB[0], v.mHead, uv[2][0], uv[2][1]},
                             {rowB[1], v.mTail, uv[3][0], uv[3][1]}};
        if (emitCorners(c, *p, q, v)) ++mDrawnNum;
        return;
    }
    if (k == 3) {
        for (VxVector4* row : {rowA, rowB}) {
            // The points are copied first because rows 1 and 2 are overwritten. The rows need
            // space for a fourth entry.
            const VxVector4 p0 = row[0], p1 = row[1], p2 = row[2];
            row[1] = polygonStripLerp3(p0, p1, 1.0f / 3.0f);
            row[2] = polygonStripLerp3(p1, p2, 1.0f / 3.0f);
            row[3] = p2;
        }
        k = 4;
    }
    const u32 S = k - 1;
    f32 total = 0.0f;
    for (u32 i = 0; i < S; ++i) {
        // Averages the lengths of the two edges, so both sides share one set of fractions and the
        // texture does not shear in a bend.
        lengths[i] = (distance3(rowA[i + 1], rowA[i]) + distance3(rowB[i + 1], rowB[i])) * 0.5f;
        total += lengths[i];
    }
    // A strip with no length would divide by zero in the fractions, and the negated test also
    // stops a NaN total.
    if (!(total > 0.0f) || M == 0) return;
    for (u32 i = 0; i < S; ++i) fracs[i] = lengths[i] / total;
    f32 arc = 0.0f;
    for (u32 i = 0; i < S; ++i) {
        for (u32 rowIndex = 0; rowIndex < 2; ++rowIndex) {
            const VxVector4* P = rowIndex ? rowB : rowA;
            VxVector4* r = samples + rowIndex * (M + 1);
            r[0] = P[i];
            r[M] = P[i + 1];
            if (M > 1) {
                // The end segments lack an outer neighbour, so one is made by continuing the line:
                // 2 * P[0] - P[1] before the start, and the mirror case past the end.
                const VxVector4 before = i == 0 ? vxSub(vxScale(P[0], 2.0f), P[1]) : P[i - 1];
                const VxVector4 after = i + 1 == S ? vxSub(vxScale(P[S], 2.0f), P[S - 1]) : P[i + 2];
                for (u32 j = 1; j < M; ++j)
                    r[j] = cubic(before, P[i], P[i + 1], after, 1.0f + static_cast<f32>(j) / static_cast<f32>(M));
            }
        }
        const VxVector4* rA = samples;
        const VxVector4* rB = samples + (M + 1);
        for (u32 j = 0; j < M; ++j) {
            // Colour and texture follow the distance along the whole strip. With arc = 0.5, a
            // fraction of 0.25 and M = 2, the second piece runs from 0.625 to 0.75.
            const f32 s0 = arc + static_cast<f32>(j) * fracs[i] / static_cast<f32>(M);
            const f32 s1 = arc + static_cast<f32>(j + 1) * fracs[i] / static_cast<f32>(M);
            const u32 g0 = gradientColor(v.mHead, v.mTail, s0), g1 = gradientColor(v.mHead, v.mTail, s1);
            // Along the band: u, or v with the quarter turn; across it the
            // A side takes c0's other coordinate, the B side c2's.
            const u32 along = turned ? 1u : 0u, across = along ^ 1u;
            const f32 a0 = uv[0][along] + (uv[1][along] - uv[0][along]) * s0;
            const f32 a1 = uv[0][along] + (uv[1][along] - uv[0][along]) * s1;
            Corner q[4] = {{rA[j], g0, 0, 0}, {rA[j + 1], g1, 0, 0}, {rB[j], g0, 0, 0}, {rB[j + 1], g1, 0, 0}};
            for (u32 n = 0; n < 4; ++n) {
                f32* t = along ? &q[n].mV : &q[n].mU;
                f32* o = along ? &q[n].mU : &q[n].mV;
                *t = (n & 1u) ? a1 : a0;
                *o = n < 2 ? uv[0][across] : uv[2][across];
            }
            if (emitCorners(c, *p, q, v)) ++mDrawnNum;
        }
        // Carries the covered fraction forward, so the next segment starts with the colour and
        // texture position where this one ended.
        arc += fracs[i];
    }
}

void cParticleGeneratorPolygonStrip::drawStrips(cDraw* draw, u32 alpha, void* work, bool faded) {
    const u8* P = mpParticleParam;
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    bindEntryTextures(start.mpContext);
    u32 a = alpha;
    // A fade that is not per particle is worked out once for the generator, and a result of zero
    // skips the whole loop.
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    DrawValues v{};
    v.mDepthKey = start.mDepthKey;
    v.mShading = readLE32(P + 0x0C);
    v.mSamples = P[0x173];
    v.mColumns = P[0x171] >> 4;
    const u32 f = mFrameWord;
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        // Leaves out particles whose low index bits meet the draw's mask, which thins the set
        // drawn.
        if (r->mIndex & start.mMask & 3u) continue;
        auto* p = static_cast<SP*>(r);
        u32 pa = a;
        if (faded && fade.perParticle()) {
            pa = fade.at(PolygonQuad::blendPosition(*p, mFrameFraction), alpha);
            if (pa == 0) continue;
        }
        // Refreshes the colours and level in the shared v for each particle; the other fields stay
        // the same through the loop.
        if (!computeStripColors(*p, &v, f, pa)) continue;
        if (v.mColumns > 0)
            drawStripTessellated(start.mpContext, p, static_cast<u8*>(work), v);
        else
            drawStripQuads(start.mpContext, p, static_cast<u8*>(work), v);
    }
}

void cParticleGeneratorPolygonStrip::draw(cDraw* draw, u32 alpha, void* work) {
    // Reset before the early return, so a draw with nothing to show reports zero instead of the
    // last count.
    mDrawnNum = 0;
    if (!work || !mpFirst || !mpParticleParam) return;
    if (mDrawType == 8)
        drawStrips(draw, alpha, work, false);
    else if (mDrawType == 32)
        drawStrips(draw, alpha, work, true);
}
