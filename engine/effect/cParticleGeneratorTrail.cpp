/*
 * Draws ribbons behind moving particles: past places of a particle become a strip of points, and
 * each point becomes a pair of vertices. Setup and pool preparation fix the history length, the
 * bytes per particle and the draw work size, so both come before emission. Birth fills the history
 * with the birth place, and each step moves or adds samples and stores them as offsets from the
 * particle in one of two halves. Drawing blends the two halves by the frame fraction into points
 * in a shared work buffer. It then adds colour, width and texture coordinates, splits the strip
 * where the coordinate grows too large, and pushes one record per trail.
 */
#include "engine/effect/cParticleGeneratorTrail.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleRandomTable.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/render/primitive/sPrimitive.h"

// Registered under the generator base, as every generator family is.
VX_DTI_DEFINE(cParticleGeneratorTrail, cParticleGenerator, 0);

namespace {

// Draw state bits that decide whether a trail's record carries a parameter set; with none of them
// set the record gets a null pointer.
constexpr u32 kTrailTextureSetMask = 0xF88900A0u;

f32 trailLength3(const VxVector4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VxVector4 point3(const TrailPoint& p) { return {p.mPos[0], p.mPos[1], p.mPos[2], 0.0f}; }

void setPoint(TrailPoint& p, const VxVector4& v) {
    p.mPos[0] = v.x;
    p.mPos[1] = v.y;
    p.mPos[2] = v.z;
}

VxVector4 trailLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

// Replaces the top byte of the colour and keeps the other three: 0x80FFFFFF with alpha 0x40 gives
// 0x40FFFFFF. Alpha is masked to eight bits, so a larger value wraps instead of saturating.
u32 withAlpha(u32 colour, u32 alpha) { return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

}  // namespace

// Rejects a block that the later methods could not use. They read the block at fixed offsets
// without checking its length again, and they divide by the sample interval, so the tests here
// must stay ahead of any emission.
bool cParticleGeneratorTrail::setup(uEffect* effect, u32 entry, u32 ordinal) {
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the trail cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    // A history needs a head and one sample, taken at least a step apart.
    const u32 N = readLE16(mpParticleParam + 0x170);
    if (N < 2 || readLE16(mpParticleParam + 0x174) == 0) return false;
    mHistoryLength = N;
    const u32 scroll = readLE16(mpParticleParam + 0x176) ? 32u : 0u;
    // Every sample costs 48 bytes: one 16-byte vector in each of the two offset halves and one in
    // the history. The extra 32 bytes hold the scroll state and are added when the block names a
    // scroll block.
    return setupPool(sizeof(Particle), 48 * N + scroll);
}

// Allocates the pool and works out how much draw work one trail can need, returning false if the
// effect system cannot supply it. The draw code does not check the buffer size, so this sum must
// cover every point it can write.
bool cParticleGeneratorTrail::preparePool() {
    if (!allocatePool()) return false;
    const u64 N = mHistoryLength, sub = subdivisions();
    // Counts 64 bytes per point for the samples, the wrap points and the subdivided points, plus
    // 16 bytes per sample of smoothing input. With N = 8, three subdivisions and four extra points
    // that is (8 + 4 + 21) * 64 + 128 = 2240 bytes. The 64-bit operands keep the product from
    // wrapping before the comparison.
    const u64 need = (N + extraPoints() + (sub ? (N - 1) * sub : 0)) * 64 + (sub ? N * 16 : 0);
    // The draw work of the effect: the largest any generator asks for.
    const sEffect* fx = sEffect::getInstance();
    if (fx && need > fx->getTempBuffSize()) {
        if (mpEffect) mpEffect->mModeFlags |= uEffect::MODE_WORK_OVERFLOW;
        return false;
    }
    if (mpEffect && need > mpEffect->mWorkSize) mpEffect->mWorkSize = static_cast<u32>(need);
    return true;
}

void cParticleGeneratorTrail::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    mDrawType = (readLE16(P + 2) & 1u) ? 37 : 13;
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
}

// The history holds absolute places, so it has to be shifted along with the particles; otherwise
// the ribbon would stretch from the old emitter place to the new one. The w of the move is dropped
// to keep w at zero in the history.
void cParticleGeneratorTrail::addEmitterMove(const VxVector4& v) {
    moveGeneratorAndParticles(v);
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* p = mpFirst; p; p = p->mpNext) {
        VxVector4* h = history(p);
        for (u32 i = 0; i < mHistoryLength; ++i) h[i] = vxAdd(h[i], d);
    }
}

// ---- Birth ----

u16 cParticleGeneratorTrail::drawU16(u32 base, u32 range) {
    const f32 r = randomFloat(&mRandomCounter);
    return static_cast<u16>(readLE16(mpParticleParam + base) +
                            static_cast<u32>(r * static_cast<f32>(readLE16(mpParticleParam + range))));
}

void cParticleGeneratorTrail::pickJitterVelocity(Particle* p, const VxVector4& d) const {
    const u32 i = u32{mSeed} + p->mIndex + p->mAge;
    const f32 m = ParticleRandomTable::floatAt(i) * p->mJitterScale;
    const f32 c = 2.0f * ParticleRandomTable::floatAt(i + 1) - 1.0f;
    // Rounding could push c * c past 1, and the test keeps the square root from getting a negative
    // number.
    const f32 s = std::sqrt(c * c < 1.0f ? 1.0f - c * c : 0.0f);
    p->mJitterVelocity = {m * d.z * c, -m * d.z * s, m * (d.y * s - d.x * c), 0.0f};
}

void cParticleGeneratorTrail::initTrailHistory(ParticleRecord* p) const {
    const VxVector4 at = p->mPos[p->current()];
    // The loop covers both offset halves in one run. Zero means "at the particle", so a slot that
    // has not been written yet blends from the particle's previous place when the trail grows into
    // it.
    for (u32 i = 0; i < 2 * mHistoryLength; ++i) offsets(p, 0)[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (u32 i = 0; i < mHistoryLength; ++i) history(p)[i] = {at.x, at.y, at.z, 0.0f};
}

// Fills the trail part of a new particle after the base class has set up the common part. The
// result tells the caller whether the drawn bit is set, while an early false means the base
// refused the particle.
bool cParticleGeneratorTrail::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<Particle*>(record);
    const u8* P = mpParticleParam;
    const u32 profile = P[0x173] & 7u;
    // The history length sits in the low bits, below the state flags, and the three profile bits
    // go in from bit 18. The length comes from a 16-bit field, so it cannot spill into them.
    p->mTrailState = mHistoryLength | STATE_RECORDING | STATE_UNTIL_STOPPED | (profile << 18);
    p->mSampleInterval = readLE16(P + 0x174);
    p->mLastRecordAge = 0;
    p->mConsumedLength = 0.0f;
    if (profile & 1u) {
        p->mWidenRate = randomFloat(&mRandomCounter) * pf(0x19C) + pf(0x198);
        const u16 a = drawU16(0x1A0, 0x1A2), b = drawU16(0x1A4, 0x1A6), c = drawU16(0x1A8, 0x1AA),
                  d = drawU16(0x1AC, 0x1AE);
        p->mWidenAge = p->mWidenRate > 0.0f ? a : kNever;
        // The drawn values b, c and d are durations, and the fields keep the running ends.
        // Durations 10, 20 and 30 give ends 10, 30 and 60, the rising order that the colour code
        // walks through.
        p->mAttackEnd = b;
        p->mSustainEnd = static_cast<u16>(b + c);
        p->mReleaseEnd = static_cast<u16>(b + c + d);
    } else {
        // Without the envelope, nothing widens and recording may end as soon as the particle is
        // released from its emitter, because the attack end is 0. The wait after recording then
        // becomes the full kNever.
        p->mWidenRate = 0.0f;
        p->mWidenAge = kNever;
        p->mAttackEnd = 0;
        p->mSustainEnd = p->mReleaseEnd = kNever;
    }
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    ParticlePattern::startPatternAnimTrail(*p, table, tableSize, pattern);
    ParticleDraw::setParticleDrawState(*p, P[3], pattern.mPatternFlags, 0);
    // Texture repeat by the first texture's aspect: width over height with
    // the block's aspect bit and a pattern table, height over width else.
    const f32 wh = entryTextureAspect();
    const bool widthOverHeight = (readLE32(P + 0x50) & 0x1000u) && table;
    p->mTexRepeat = (randomFloat(&mRandomCounter) * pf(0x18C) + pf(0x188)) * (widthOverHeight ? wh : 1.0f / wh);
    p->mScrollOn = 0;
    if (const u8* scroll = scrollBlock(readLE16(P + 0x176))) {
        initUvScroll(p, scrollState(p), scroll);
        p->mScrollOn = 1;
    }
    initVertexValue(p);
    p->mColorTrackSeed = 0;
    p->mBaseColor = initBaseColor(p, &p->mColorTrackSeed);
    // Both halves get the same value so that a draw before the first step does not blend from data
    // left by an earlier particle in this slot. The widths below are doubled for the same reason.
    p->mColor[0] = p->mColor[1] =
        ParticleDraw::applyAppearFadeByKind(p->mBaseColor, info->mUserValue, (mMode >> 12) & 0xF);
    const f32 s = initParticleSize(p, 0.0f);
    p->mWidthFactor = randomFloat(&mRandomCounter) * pf(0x194) + pf(0x190);
    p->mWidth[0] = p->mWidth[1] = p->mWidthFactor * s * mSizeScale;
    initTrailHistory(p);
    p->mJitterScale = pf(0x184);
    // At birth the trail has no direction yet, so the z axis stands in for it. The jitter scale
    // must already be set, since the velocity is multiplied by it.
    pickJitterVelocity(p, {0.0f, 0.0f, 1.0f, 0.0f});
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// ---- Step ----

bool cParticleGeneratorTrail::stepTrailParticle(ParticleRecord* record) {
    auto* p = static_cast<Particle*>(record);
    const u32 cur = p->current();
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        // With no live pattern the last position is carried over, so both halves agree and the
        // blend stays on the same frame.
        p->mPatternPos[cur] = p->mPatternPos[p->previous()];
    }
    if (p->mScrollOn) stepUvScroll(p, scrollState(p), scrollBlock(readLE16(mpParticleParam + 0x176)));
    updateVertexValue(p);
    refreshBaseColor(p, &p->mBaseColor, p->mColorTrackSeed);
    p->mColor[cur] = (p->mDirFlags & ParticleRecord::DIR_APPEAR)
        ? ParticleDraw::applyAppearFadeByKind(p->mBaseColor, *appearOf(p), (mMode >> 12) & 0xF)
        : p->mBaseColor;
    if ((p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) && !stepParticleSize(p, 0.0f)) return false;
    p->mWidth[cur] = p->mSize[cur] * p->mWidthFactor * mSizeScale;
    return recordTrailSample(p);
}

// Keeps the history current for one step. The last slot in use is the moving head; when the trail
// grows by one, the old head slot simply stays behind and becomes the newest sample, so no
// explicit copy is needed until the history is full.
bool cParticleGeneratorTrail::recordTrailSample(Particle* p) {
    const u32 age = p->mAge, interval = p->mSampleInterval, N = p->historyLength();
    VxVector4* C = history(p);
    // This clears the hold on recording but does not stop it; recording goes on below until the
    // age has also reached the attack end.
    if (!emitting() || (p->mFlags & 0x2u)) p->mTrailState &= ~STATE_UNTIL_STOPPED;
    if (p->mTrailState & STATE_RECORDING) {
        const u32 q = age / interval, r = age % interval;
        const bool sample = r == 0;
        // The number of slots in use is the whole intervals passed, plus one for the first sample
        // and one for the head. At age 9 with interval 4 that is 2 + 2 = 4, so slot 2 is the
        // newest sample and slot 3 the head.
        u32 k = q + 2;
        if (k > N) {
            const VxVector4 old = C[0];
            if (sample) {
                // A full history drops its oldest sample by moving everything down one slot. The
                // former head lands in slot N - 2 and becomes the newest sample.
                for (u32 j = 0; j + 1 < N; ++j) C[j] = C[j + 1];
            } else {
                // Between samples the tail creeps towards the next sample in equal parts. With
                // interval 4 the fractions are 1/4, 1/3 and 1/2 of what remains, which puts it at
                // 1/4, 1/2 and 3/4 of the way if C[1] stands still, and the shift at the next
                // sample completes the move.
                const f32 f = 1.0f / static_cast<f32>(interval - r + 1);
                C[0] = trailLerp3(C[0], C[1], f);
            }
            // The length lost at the tail is summed up so that computeTrailTexCoords can keep the
            // texture fixed to the ribbon while its start moves.
            p->mConsumedLength += trailLength3(vxSub(C[0], old));
            k = N;
        }
        // Only the newest sample drifts. It stops when the next one is taken, which leaves a
        // slightly uneven line behind the particle.
        C[k - 2] = vxAdd(C[k - 2], p->mJitterVelocity);
        C[k - 2].w = 0.0f;
        if (sample) {
            const VxVector4 d = vxSub(p->mPos[p->current()], C[k - 2]);
            const f32 len = trailLength3(d);
            // The new velocity is taken at right angles to the line from the newest sample to the
            // particle. A distance too short to normalise is passed as it is, giving almost no
            // jitter and no division by zero.
            pickJitterVelocity(p, len >= kVxEpsilon ? VxVector4{d.x / len, d.y / len, d.z / len, 0.0f} : d);
        }
        p->mLastRecordAge = static_cast<u16>(age);
        if (!(p->mTrailState & STATE_UNTIL_STOPPED) && age >= p->mAttackEnd) p->mTrailState &= ~STATE_RECORDING;
    } else if (age - p->mLastRecordAge > u32{p->mReleaseEnd} - p->mAttackEnd) {
        p->mFlags |= 0x1u;
        return false;
    }
    const bool follows = (mpJoint && (mpJoint->mState & cEffectEmitterRecord::STATE_FOLLOWS)) || (mFlags2 & FLAG2_LINK);
    // This runs after recording has ended too, because the offsets are relative to the particle's
    // place and must be renewed when that changes.
    writeTrailOffsets(p, follows);
    return true;
}

// Puts the head at the particle and stores the samples relative to it in the current half. With
// both set, the previous half is rewritten against the previous place, so both halves describe the
// same absolute points and the ribbon does not blend from its last shape.
void cParticleGeneratorTrail::writeTrailOffsets(Particle* p, bool both) const {
    const u32 count = p->entryCount(), cur = p->current(), prev = p->previous();
    VxVector4* C = history(p);
    const VxVector4 at = p->mPos[cur], before = p->mPos[prev];
    C[count - 1] = {at.x, at.y, at.z, 0.0f};
    VxVector4* o = offsets(p, cur);
    VxVector4* other = offsets(p, prev);
    for (u32 i = 0; i < count; ++i) {
        o[i] = vxSub(C[i], at);
        o[i].w = 0.0f;
        if (both) {
            other[i] = vxSub(C[i], before);
            other[i].w = 0.0f;
        }
    }
}

// ---- Points ----

u32 cParticleGeneratorTrail::buildTrailPoints(const Particle& p, TrailPoint* pts) const {
    const u32 count = p.entryCount(), cur = p.current(), prev = p.previous();
    const VxVector4* oc = offsets(&p, cur);
    const VxVector4* op = offsets(&p, prev);
    for (u32 i = 0; i < count; ++i)
        setPoint(pts[i], trailLerp3(vxAdd(op[i], p.mPos[prev]), vxAdd(oc[i], p.mPos[cur]), mFrameFraction));
    return count;
}

VxVector4* cParticleGeneratorTrail::buildSmoothingInput(const Particle& p, TrailPoint* pts, u32 sub) const {
    const u32 N = mHistoryLength;
    // The input lies behind the largest possible subdivided strip, so the output can grow from the
    // front without overwriting samples still to be read. For N = 8 and three subdivisions it
    // starts after 29 points, at byte 1856. Wrap points may reuse this space later, when the input
    // is no longer needed.
    auto* input = reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(pts) + size_t{N + (N - 1) * sub} * 64);
    const u32 count = p.entryCount(), cur = p.current(), prev = p.previous();
    const VxVector4* oc = offsets(&p, cur);
    const VxVector4* op = offsets(&p, prev);
    for (u32 i = 0; i < count; ++i)
        input[i] = trailLerp3(vxAdd(op[i], p.mPos[prev]), vxAdd(oc[i], p.mPos[cur]), mFrameFraction);
    return input;
}

u32 cParticleGeneratorTrail::buildSmoothTrailPoints(const Particle& p, TrailPoint* pts, u32 sub) const {
    const u32 count = p.entryCount();
    // Fewer than four samples are not subdivided and are drawn as a straight strip.
    if (count < 4) return buildTrailPoints(p, pts);
    return ParticleStrip::subdivideStrip64(reinterpret_cast<u8*>(pts), buildSmoothingInput(p, pts, sub), count, sub);
}

// Trims before smoothing, so the subdivision works on the kept samples alone. The cut is made at
// the head end: points 0 to mEnd stay, and a run starting later does not remove the older ones.
// Zero means there is nothing to draw.
u32 cParticleGeneratorTrail::buildTrimmedSmoothTrailPoints(const Particle& p, TrailPoint* pts, u32 sub) const {
    const u32 count = p.entryCount();
    ParticleStrip::Run run{};
    if (count < 4) {
        const u32 n = buildTrailPoints(p, pts);
        if (n < 2 || !ParticleStrip::findWideRun64(reinterpret_cast<const u8*>(pts), n - 1, mSizeScale, &run)) return 0;
        return run.mEnd + 1;
    }
    const VxVector4* input = buildSmoothingInput(p, pts, sub);
    if (!ParticleStrip::findWideRun16(reinterpret_cast<const u8*>(input), count - 1, mSizeScale, &run)) return 0;
    const u32 m = run.mEnd + 1;
    // Trimming can leave fewer than four samples even if the trail had more, and these are copied
    // over without subdivision.
    if (m >= 4) return ParticleStrip::subdivideStrip64(reinterpret_cast<u8*>(pts), input, m, sub);
    for (u32 i = 0; i < m; ++i) setPoint(pts[i], input[i]);
    return m;
}

TrailTimeRange cParticleGeneratorTrail::computeTrailTimeRange(const Particle& p) const {
    // The head is the particle's place at the last recording step; the
    // oldest sample lies (count - 2) intervals before the newest sample.
    const u32 count = p.entryCount(), interval = p.mSampleInterval;
    const u32 span = p.mLastRecordAge % interval + (count - 2) * interval;
    // With last recorded age 30, interval 4 and 8 entries the span is 2 + 6 * 4 = 26 steps. It is
    // capped because the field has 16 bits.
    return {0, static_cast<u16>(span > 0xFFFF ? 0xFFFF : span)};
}

// Colours the strip from the oldest point towards the head. Here l is the age at the first point
// still to be coloured and m is its index; both move on as the release, sustain and attack parts
// are used up. Without the envelope all points take the given colour before the ends are softened.
void cParticleGeneratorTrail::computeTrailColors(const Particle& p, TrailPoint* pts, u32 colour, TrailTimeRange range,
                                                 u32 count, u32 sub) const {
    if (count == 0) return;
    u32 A = colour >> 24;
    if (!(p.mTrailState & STATE_ENVELOPE)) {
        for (u32 i = 0; i < count; ++i) pts[i].mColor = colour;
    } else {
        u32 f = range.mHeadAge;
        const u32 h = range.mSpan, since = p.mAge - p.mLastRecordAge;
        const f32 perPoint = static_cast<f32>(p.mSampleInterval) / static_cast<f32>(sub + 1);
        const u32 attack = p.mAttackEnd, sustain = p.mSustainEnd, release = p.mReleaseEnd;
        if (!(p.mTrailState & STATE_RECORDING)) {
            // A fade over no release time leaves the alpha as it is.
            if (p.mTrailState & STATE_FADE_WHOLE) {
                if (release > attack) {
                    // The whole trail dims evenly: with alpha 200, 40 steps of release and 10
                    // steps passed, 50 is taken off and 150 remains.
                    const u32 cut = A * since / (release - attack);
                    A = cut < A ? A - cut : 0;
                }
            } else {
                // Otherwise the trail keeps ageing as a whole, so its points move on through the
                // envelope and the oldest disappear first.
                f += since;
            }
        }
        u32 l = f + h, m = 0;
        if (release < l) {
            // Points older than the release end are transparent. With span 40, head age 0, release
            // end 30 and 10 points, 10 * 10 / 40 = 2 points are cut. The span is above zero
            // whenever the division is reached, because it exceeds a positive difference.
            const u32 n = l - release < h ? (l - release) * count / h : count;
            for (u32 i = 0; i < n && i < count; ++i) pts[i].mColor = withAlpha(colour, 0);
            m = n < count ? n : count;
            l = release;
        }
        // Gives the share of the remaining points that lie between age l and age end, or all of
        // them when end is not older than the head. Callers make sure that end and f are both
        // below l, which keeps the unsigned differences from wrapping and the divisor from being
        // zero.
        auto segment = [&](u32 end) {
            u32 n = count - m;
            if (l - end < l - f) n = (l - end) * n / (l - f);
            return n;
        };
        if (sustain < l && f < l) {
            const u32 n = segment(sustain);
            const f32 span = static_cast<f32>(release - sustain);
            // Alpha rises from 0 at the release end to full at the sustain end. With ends 30 and
            // 20 and two steps of age per point, a strip starting at age 30 gets factors 0, 0.2,
            // 0.4 and so on.
            f32 factor = 1.0f - static_cast<f32>(l - sustain) / span;
            const f32 rise = perPoint / span;
            for (u32 i = 0; i < n && m + i < count; ++i, factor += rise)
                pts[m + i].mColor = withAlpha(colour, static_cast<u32>(static_cast<f32>(A) * factor));
            m += n;
            l = sustain;
        }
        if (attack < l && f < l) {
            const u32 n = segment(attack);
            for (u32 i = 0; i < n && m + i < count; ++i) pts[m + i].mColor = withAlpha(colour, A);
            m += n;
            l = attack;
        }
        if (m < count && f < l) {
            // Towards the head alpha falls again as the points get younger. Dividing by the larger
            // of the attack time and the age step per point keeps the factor from dropping by more
            // than 1 from one point to the next.
            const f32 v = (perPoint >= static_cast<f32>(attack)) ? 1.0f / perPoint : 1.0f / static_cast<f32>(attack);
            f32 factor = static_cast<f32>(l - f) * v;
            for (u32 i = m; i < count; ++i, factor -= perPoint * v) {
                const f32 a = static_cast<f32>(A) * factor;
                pts[i].mColor = withAlpha(colour, a > 0.0f ? static_cast<u32>(a) : 0u);
            }
        } else {
            // A trail with no time span skips the parts above and gets the same alpha throughout.
            for (u32 i = m; i < count; ++i) pts[i].mColor = withAlpha(colour, A);
        }
    }
    // Soft ends: the end points transparent, their neighbours at half alpha.
    auto soften = [&](u32 end, u32 next) {
        // An end that is already transparent leaves its neighbour alone, so a faded tail is not
        // dimmed twice.
        if (!(pts[end].mColor >> 24)) return;
        pts[end].mColor &= 0x00FFFFFFu;
        if (next < count) pts[next].mColor = withAlpha(pts[next].mColor, (pts[next].mColor >> 24) >> 1);
    };
    // The two calls add up on short trails: with three points of alpha 200 the middle one is
    // halved twice to 50, and with two points both end at 0.
    soften(count - 1, count >= 2 ? count - 2 : count);
    soften(0, 1);
}

// Gives the strip its blended width and, with the envelope, widens the part older than the widen
// age in proportion to its age. After recording ends the trail goes on widening unless the
// keep-width state is set.
void cParticleGeneratorTrail::computeTrailWidths(const Particle& p, TrailPoint* pts, TrailTimeRange range, u32 count,
                                                 u32 sub) const {
    const f32 w0 = p.mWidth[p.previous()] + (p.mWidth[p.current()] - p.mWidth[p.previous()]) * mFrameFraction;
    u32 n = 0;
    if (p.mTrailState & STATE_ENVELOPE) {
        u32 f = range.mHeadAge;
        if (!(p.mTrailState & (STATE_RECORDING | STATE_KEEP_WIDTH))) f += p.mAge - p.mLastRecordAge;
        const f32 g = p.mWidenRate * mSizeScale;
        const u32 l = f + range.mSpan;
        if (g > 0.0f && p.mWidenAge < l) {
            const u32 e = l - p.mWidenAge;
            // With span 40, widen age 10, head age 0 and 10 points, e is 30 and 30 * 10 / 40 = 7
            // points are widened. At a rate of 0.5 the oldest gains 15, and each later point gains
            // less.
            n = e < range.mSpan ? e * count / range.mSpan : count;
            const f32 stepBack = static_cast<f32>(p.mSampleInterval) / static_cast<f32>(sub + 1) * g;
            f32 w = static_cast<f32>(e) * g + w0;
            for (u32 i = 0; i < n && i < count; ++i, w -= stepBack) pts[i].mWidth = w;
        }
    }
    for (u32 i = n; i < count; ++i) pts[i].mWidth = w0;
}

// Finds the texture rectangle of the current pattern frame, falling back to the full texture when
// there is no table or an entry would reach past its end. The sums are in 64 bits, so a large
// offset from the table cannot wrap around the size check.
void cParticleGeneratorTrail::getPatternRect(const Particle& p, const u8* table, u32 tableSize, f32 t, f32 rect[4]) {
    rect[0] = rect[1] = 0.0f;
    rect[2] = rect[3] = 1.0f;
    const u64 rowAt = u64{p.mPatternState.mPatternRow} * 32;
    if (!table || rowAt + 4 > tableSize) return;
    const s32 frame =
        ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()], p.mPatternPos[p.current()], t);
    // Rows take 32 bytes and start with the offset of their frames, which take 24 bytes each.
    // Offset 256 and frame 3 give 256 + 72 = 328, with the four rectangle values from byte 336.
    const u64 entry = u64{readLE32(table + rowAt)} + u64{frame < 0 ? 0u : static_cast<u32>(frame)} * 24;
    if (entry + 24 > tableSize) return;
    for (u32 k = 0; k < 4; ++k) rect[k] = readLEF32(table + entry + 8 + 4 * k);
}

// Sets the coordinate along the strip by distance and not by point number, so uneven spacing does
// not stretch the texture. The positions must be final before this is called.
void cParticleGeneratorTrail::computeTrailTexCoords(const Particle& p, TrailPoint* pts, const f32 rect[4],
                                                    u32 count) const {
    if (count == 0) return;
    const s64 l0 = p.mVertexValue[p.previous()], l1 = p.mVertexValue[p.current()];
    const s64 level = l0 + (((l1 - l0) * static_cast<s64>(mFrameWord)) >> 8);
    const u16 lv = static_cast<u16>(level < 0 ? 0 : level > 0xFFFF ? 0xFFFF : level);
    const f32 w0 = p.mWidth[p.previous()] + (p.mWidth[p.current()] - p.mWidth[p.previous()]) * mFrameFraction;
    // Texture advance per unit of length, scaled by the width to keep the proportions. A rectangle
    // one wide, repeat 1 and width 10 give 0.1, so the texture repeats every 10 units; zero width
    // gives no advance instead of a division by zero.
    const f32 rate = w0 != 0.0f ? (rect[2] - rect[0]) * p.mTexRepeat / w0 : 0.0f;
    f32 start = rect[0], across = rect[3];
    if (p.mScrollOn) {
        const f32* s = scrollState(&p);
        const u32 cur = p.current(), prev = p.previous();
        f32 du = s[2 * prev] + (s[2 * cur] - s[2 * prev]) * mFrameFraction;
        f32 dv = s[2 * prev + 1] + (s[2 * cur + 1] - s[2 * prev + 1]) * mFrameFraction;
        du -= std::trunc(du);
        dv -= std::trunc(dv);
        if (du < 0.0f) du += 1.0f;
        if (dv < 0.0f) dv += 1.0f;
        start += du;
        across += dv;
    }
    if (p.mConsumedLength > 0.0f) {
        const VxVector4 oldest = vxAdd(offsets(&p, p.current())[0], p.mPos[p.current()]);
        // The consumed length belongs to the tail of the current step, while pts[0] is blended and
        // may lie behind it, so that distance is taken off. With 30 consumed and 2 between them
        // the texture starts at 28.
        start += (p.mConsumedLength - trailLength3(vxSub(oldest, point3(pts[0])))) * rate;
    }
    // Whole repeats are dropped at the start alone. Cutting them at single points would make the
    // texture run backwards across a segment.
    f32 along = start - std::trunc(start);
    for (u32 i = 0; i < count; ++i) {
        if (i > 0) along += trailLength3(vxSub(point3(pts[i]), point3(pts[i - 1]))) * rate;
        pts[i].mAlong = along;
        pts[i].mAcross = across;
        pts[i].mLevel = lv;
    }
}

// Keeps the coordinate within what the fixed-point texture words can hold by restarting it at a
// doubled point. The array needs room for extra more points, which preparePool has counted, and
// the new count is returned.
u32 cParticleGeneratorTrail::insertWrapPoints(TrailPoint* pts, u32 count, u32 extra) {
    if (count == 0 || pts[count - 1].mAlong <= 255.0f) return count;
    f32 c = 0.0f;
    const u32 limit = count + extra;
    for (u32 j = 0; j < count; ++j) {
        const f32 v = pts[j].mAlong;
        if (v > c + 255.0f && j > 0) {
            // pts[j - 1] already carries the shift; its unshifted value:
            const f32 prevAlong = pts[j - 1].mAlong + c;
            f32 e = v - prevAlong;
            if (e <= 255.0f) {
                if (count >= limit) {
                    // With no room left, the remaining points are held at 255, so the texture
                    // stands still there instead of wrapping in the vertex word.
                    for (u32 k = j; k < count; ++k) pts[k].mAlong = 255.0f;
                    return count;
                }
                std::memmove(pts + j + 1, pts + j, sizeof(TrailPoint) * (count - j));
                // The doubled point has the same place and texture phase but a small coordinate.
                // Points at 200.5 and 300.5 become 200.5, then 0.5 at the same place, then 100.5,
                // with c at 200.
                pts[j] = pts[j - 1];
                const f32 whole = std::trunc(pts[j].mAlong);
                pts[j].mAlong -= whole;
                c += whole;
                ++count;
                continue;  // the original point j is examined again as j + 1
            }
            // A single segment longer than 255 cannot be split at an existing point, so whole
            // repeats are left out of it. From 10 to 400 the advance of 390 becomes 135, and the
            // phase is kept because 255 is a whole number.
            while (e > 255.0f) {
                c += 255.0f;
                e -= 255.0f;
            }
        }
        pts[j].mAlong = v - c;
    }
    return count;
}

u16 cParticleGeneratorTrail::textureWord(f32 c) {
    // Converts to 8.8 fixed point with an offset of 0x8001: 0.5 gives 0x8081 and 1.0 gives 0x8101.
    // The signed step in between is needed because converting a negative float straight to
    // unsigned is undefined.
    return static_cast<u16>(0x8001u + static_cast<u32>(static_cast<s32>(256.0f * c)));
}

// Writes two 32-byte vertices per point, so out must have room for 64 * n bytes. Both hold the
// same place and tangent and differ in the sign of the half width and in the texture words.
void cParticleGeneratorTrail::writeTrailVertices(u8* out, const Particle& p, const TrailPoint* pts, u32 n,
                                                 f32 vMin) const {
    const u32 flags = p.mDrawState;
    const u16 shading = static_cast<u16>(
        static_cast<s64>(static_cast<f32>(static_cast<s32>(readLE32(mpParticleParam + 0x0C))) + 32768.0f));
    const u8 pattern = static_cast<u8>(p.mPattern - 128);
    for (u32 i = 0; i < n; ++i) {
        const TrailPoint& q = pts[i];
        u8* v0 = out + size_t{i} * 64;
        u8* v1 = v0 + 32;
        // Texture words.
        const u16 s = textureWord(pts[(flags & (1u << 27)) ? n - 1 - i : i].mAlong);
        u16 t0 = textureWord(q.mAcross), t1 = textureWord(vMin);
        if (flags & (1u << 26)) std::swap(t0, t1);
        u16 e0[2] = {s, t0}, e1[2] = {s, t1};
        if (flags & (1u << 28)) {
            const u16 a = e0[1], b = e1[1];
            e0[0] = b;
            e0[1] = s;
            e1[0] = a;
            e1[1] = s;
        }
        // The tangent: to the next point, from the one before, or both.
        VxVector4 d{};
        if (n >= 2) {
            if (i == 0)
                d = vxSub(point3(pts[1]), point3(q));
            else if (i + 1 == n)
                d = vxSub(point3(q), point3(pts[i - 1]));
            else
                d = vxAdd(vxSub(point3(pts[i + 1]), point3(q)), vxSub(point3(q), point3(pts[i - 1])));
        }
        const f32 len = trailLength3(d);
        if (len >= kVxEpsilon) d = {d.x / len, d.y / len, d.z / len, 0.0f};
        const s8 tangent[3] = {static_cast<s8>(static_cast<s32>(d.x * 127.5f)),
                               static_cast<s8>(static_cast<s32>(d.y * 127.5f)),
                               static_cast<s8>(static_cast<s32>(d.z * 127.5f))};
        // Half widths are stored in sixteenths: a width of 2 gives -32 and 32.
        const s16 half[2] = {static_cast<s16>(static_cast<s32>(-16.0f * q.mWidth)),
                             static_cast<s16>(static_cast<s32>(16.0f * q.mWidth))};
        u8* vs[2] = {v0, v1};
        const u16* tex[2] = {e0, e1};
        for (u32 e = 0; e < 2; ++e) {
            u8* v = vs[e];
            std::memcpy(v, q.mPos, 12);
            writeLE32(v + 12, q.mColor);
            writeLE16(v + 16, tex[e][0]);
            writeLE16(v + 18, tex[e][1]);
            writeLE16(v + 20, shading);
            writeLE16(v + 22, q.mLevel);
            writeLE16(v + 24, static_cast<u16>(half[e]));
            std::memcpy(v + 28, tangent, 3);
            v[31] = pattern;
        }
    }
}

// ---- Draw ----

bool cParticleGeneratorTrail::initTrailFadeState(TrailFadeState* state, const cDraw* draw, u32 alpha) const {
    state->mPosition = {0.0f, 0.0f, 0.0f, 0.0f};
    state->mResult = 0;
    if (!loadDrawFade(draw, &state->mFade)) return false;
    if (!state->mFade.perParticle()) state->mResult = state->mFade.atFrame(mScaledMatrix, alpha);
    return true;
}

u32 cParticleGeneratorTrail::evaluateTrailFade(TrailFadeState* state, const Particle& p, f32 t, u32 alpha) {
    // The position is set even when the fade is the same for all particles, because
    // writeFadeDrawParam uses it as well.
    state->mPosition = trailLerp3(p.mPos[p.previous()], p.mPos[p.current()], t);
    state->mPosition.w = 0.0f;
    if (state->mFade.perParticle()) state->mResult = state->mFade.at(state->mPosition, alpha);
    return state->mResult;
}

const nPrim::ParamSet* cParticleGeneratorTrail::writeFadeDrawParam(const TrailFadeState& state, cDraw* draw,
                                                                   const cPrim* context) {
    const nPrim::ParamSet* params = ParticleFade::fadePositionParams(draw, context, state.mFade, state.mPosition);
    return params ? params : &context->mParams;
}

template <bool kFaded, u32 kCase>
void cParticleGeneratorTrail::drawTrailVariant(cDraw* draw, u32 alpha, void* work) {
    mDrawnNum = 0;
    if (!work || !mpFirst || !mpParticleParam) return;
    constexpr bool faded = kFaded;
    TrailFadeState fade{};
    if (faded) {
        if (!initTrailFadeState(&fade, draw, alpha)) return;
        if (!fade.mFade.perParticle() && fade.mResult == 0) return;
    }
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    // The texture words are in 8.8 fixed point.
    bindEntryTexturesFixed(draw, start.mpContext);
    const u32 mask = start.mMask;
    const u32 sub = subdivisions(), extra = extraPoints();
    auto* pts = static_cast<TrailPoint*>(work);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    cPrim* c = start.mpContext;
    for (ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r; r = r->mpNext) {
        // findFirstDrawn settles the first particle only, so the mask is tested again for those
        // that follow. A mask of 1 leaves every second index, a mask of 3 every fourth.
        if (r->mIndex & mask & 3u) continue;
        const auto& p = *static_cast<const Particle*>(r);
        const u32 f = faded ? evaluateTrailFade(&fade, p, mFrameFraction, alpha) : alpha;
        if (f == 0) continue;
        u32 colour = lerpParticleColor(p, mFrameWord);
        // A fade of 256 leaves alpha unchanged, and 128 turns 255 into 127. Trails that end up at
        // zero are skipped before any points are built.
        const u32 A = ((colour >> 24) * f) >> 8;
        if (A == 0) continue;
        colour = withAlpha(colour, A);
        u32 n = 0;
        if constexpr (kCase == 0) {
            n = buildTrailPoints(p, pts);
        } else if constexpr (kCase == 1) {
            n = buildSmoothTrailPoints(p, pts, sub);
        } else if constexpr (kCase == 2) {
            n = buildTrailPoints(p, pts);
            ParticleStrip::Run run{};
            if (n < 2 || !ParticleStrip::findWideRun64(reinterpret_cast<const u8*>(pts), n - 1, mSizeScale, &run))
                n = 0;
            else
                n = run.mEnd + 1;
        } else {
            n = buildTrimmedSmoothTrailPoints(p, pts, sub);
        }
        if (n == 0) continue;
        const TrailTimeRange range = computeTrailTimeRange(p);
        computeTrailColors(p, pts, colour, range, n, sub);
        computeTrailWidths(p, pts, range, n, sub);
        f32 rect[4];
        getPatternRect(p, table, tableSize, mFrameFraction, rect);
        computeTrailTexCoords(p, pts, rect, n);
        // Wrapping comes last because it copies finished points, colour and width included, and
        // because the colour and width spreads count on the number of points before any are
        // doubled.
        n = insertWrapPoints(pts, n, extra);
        s32 key = start.mDepthKey;
        // The value 0x7FFF asks for a key per trail, taken at its oldest point. A negative key
        // drops the trail before vertices are reserved, and the cap at 0x7FFE keeps real keys
        // apart from that mark.
        if (key == 0x7FFF) key = computeDrawDepthKey(c, point3(pts[0]));
        if (key < 0) continue;
        if (key > 0x7FFE) key = 0x7FFE;
        auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 64 * n));
        if (!v) continue;
        writeTrailVertices(v, p, pts, n, rect[1]);
        c->mVertexWindow.commit();
        const u32 blend = p.mDrawState2 & ~(1u << 22);
        // Keeps bits 5 to 15 and 26 to 31 of the particle's draw state and fills the cleared gaps
        // with the value 2 and the ten-bit state index from bit 16.
        const u32 header = (p.mDrawState & 0xFC00FFE0u) | 2u | ((c->mStateIndex & 0x3FFu) << 16);
        nPrim::Record rec;
        const nPrim::ParamSet* params = faded ? writeFadeDrawParam(fade, draw, c) : &c->mParams;
        initPrimDrawRecord(&rec, 2, header, blend, makePrimSortKey(c->mTargetSet, key, c->mObjectId), &c->mVertexWindow,
                           (blend & kTrailTextureSetMask) ? params : nullptr, v, 0, 2 * n, 2 * n + 2);
        // A full command buffer drops this record only.
        if (pushDrawCommands(&c->mTagList, &rec, 1) == 0) ++mDrawnNum;
    }
}

void cParticleGeneratorTrail::drawTrailStraight(cDraw* d, u32 a, void* w) { drawTrailVariant<false, 0>(d, a, w); }
void cParticleGeneratorTrail::drawTrailSmooth(cDraw* d, u32 a, void* w) { drawTrailVariant<false, 1>(d, a, w); }
void cParticleGeneratorTrail::drawTrailTrimmed(cDraw* d, u32 a, void* w) { drawTrailVariant<false, 2>(d, a, w); }
void cParticleGeneratorTrail::drawTrailTrimmedSmooth(cDraw* d, u32 a, void* w) { drawTrailVariant<false, 3>(d, a, w); }
void cParticleGeneratorTrail::drawTrailFadedStraight(cDraw* d, u32 a, void* w) { drawTrailVariant<true, 0>(d, a, w); }
void cParticleGeneratorTrail::drawTrailFadedSmooth(cDraw* d, u32 a, void* w) { drawTrailVariant<true, 1>(d, a, w); }
void cParticleGeneratorTrail::drawTrailFadedTrimmed(cDraw* d, u32 a, void* w) { drawTrailVariant<true, 2>(d, a, w); }
void cParticleGeneratorTrail::drawTrailFadedTrimmedSmooth(cDraw* d, u32 a, void* w) {
    drawTrailVariant<true, 3>(d, a, w);
}

void cParticleGeneratorTrail::draw(cDraw* draw, u32 alpha, void* work) {
    mDrawnNum = 0;
    if (!mpParticleParam || (mDrawType != DRAW_TRAILS && mDrawType != DRAW_FADED_TRAILS)) return;
    using Variant = void (cParticleGeneratorTrail::*)(cDraw*, u32, void*);
    // By the draw type, then the case: bit 0 smoothing, bit 1 trimming.
    static constexpr Variant kVariants[2][4] = {
        {&cParticleGeneratorTrail::drawTrailStraight, &cParticleGeneratorTrail::drawTrailSmooth,
         &cParticleGeneratorTrail::drawTrailTrimmed, &cParticleGeneratorTrail::drawTrailTrimmedSmooth},
        {&cParticleGeneratorTrail::drawTrailFadedStraight, &cParticleGeneratorTrail::drawTrailFadedSmooth,
         &cParticleGeneratorTrail::drawTrailFadedTrimmed, &cParticleGeneratorTrail::drawTrailFadedTrimmedSmooth},
    };
    // Subdivision and bit 0x20000 of the block are independent: smoothing alone gives 1, trimming
    // alone 2 and both together 3.
    const u32 drawCase = (subdivisions() ? 1u : 0u) | ((readLE32(mpParticleParam + 4) & 0x20000u) ? 2u : 0u);
    // Taken out of the table before the call: GCC 12's array-bounds check
    // miscompiles a call straight through an indexed table of member
    // pointers of a class with virtual functions (it reads a wrong index and
    // then a wrong address).
    const Variant variant = kVariants[mDrawType == DRAW_FADED_TRAILS ? 1 : 0][drawCase];
    (this->*variant)(draw, alpha, work);
}
