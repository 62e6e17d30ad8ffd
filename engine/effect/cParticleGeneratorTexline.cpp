/*
 * Turns a particle pool into camera-ready line strips: each particle carries a run of control
 * points that is blended between steps, optionally trimmed and splined, coloured, and pushed as a
 * single primitive. Set-up sizes the pool and trail memory, update picks the draw pass, and birth
 * and the steps maintain two slots per value, current and previous, which drawing blends by the
 * frame fraction. Chain lines shift their points inside the step, while trail lines record history
 * in postMove. Drawing rebuilds points, colours and vertices for one particle at a time in a
 * shared work area, so each strip must be written out before the next particle is built.
 */
#include "engine/effect/cParticleGeneratorTexline.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/cParticleGeneratorLine.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/render/primitive/sPrimitive.h"

VX_DTI_DEFINE(cParticleGeneratorTexline, cParticleGenerator, 0);

namespace {

constexpr u32 kTexlineTextureSetMask = 0xF88900A0u;
// Pattern flags for texture coordinates: kRotated makes U run along the line instead of V, and the
// swap bit of the running axis reverses it.
constexpr u32 kRotated = 0x1000, kSwapU = 0x100, kSwapV = 0x200;

// A + ((B - A) x r >> 8) on each byte, B - A signed.
u32 rampColor(u32 a, u32 b, s32 r) {
    // Channels are handled separately so that a falling one cannot borrow from its neighbour. The
    // factor runs 0 to 256: from 0 to 255, r = 128 gives 32640 >> 8 = 127, and r = 256 gives
    // exactly B.
    u32 out = 0;
    for (u32 s = 0; s < 32; s += 8) {
        const s32 ca = static_cast<s32>((a >> s) & 0xFFu), cb = static_cast<s32>((b >> s) & 0xFFu);
        out |= (static_cast<u32>(ca + (((cb - ca) * r) >> 8)) & 0xFFu) << s;
    }
    return out;
}

VxVector4 texlineLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    // W is not blended but set to 0, so control points made here carry no w of their source.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

}  // namespace

// ---- Set-up ----

bool cParticleGeneratorTexline::setup(uEffect* effect, u32 entry, u32 ordinal) {
    // The base set-up has to succeed first, since the length check and the field reads below rest
    // on the block pointers. The family needs 16 bytes from mFieldBase, so with the default 0x170
    // the block must reach 0x180.
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // A particle block too short for the family cannot be read.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(mFieldBase) + 16) return false;
    const u32 kind = field(0)[0], N = field(0)[1], trail = field(0)[3] >> 4;
    u32 extra = extraBytesForMotion(N, kind, trail);
    // Chain lines keep their points (two slots each) in that block.
    if (extra < 32 * N) extra = 32 * N;
    // The extra bytes sit behind each record, where ownPoints finds them; two 16-byte vectors a
    // point make the 32 * N minimum.
    if (!setupPool(sizeof(TexlineParticle), extra)) return false;
    // The trail storage: a 16-byte descriptor a slot, then the trails.
    mWorkSize = 0;
    // Trail kind 4 gets no storage, which agrees with postMove recording nothing for it.
    if (trail != 4 && N != 0) {
        // Computed in 64 bits so that the product cannot wrap before the limit check, and rounded
        // up to 16 bytes. With 3 slots and 40 trail bytes each, 3 * 56 = 168 becomes 176.
        const u64 h = (u64{mMaxCount} * (trailBytesPerParticle(trail, N) + 16) + 15) & ~u64{15};
        if (h > 0x7FFFFFFFu) return false;
        mWorkSize = static_cast<u32>(h);
    }
    return true;
}

// Asks for 64 bytes a drawn point plus 16 a control point. With N = 4 and S = 3 there are 4 + 3 *
// 3 = 13 drawn points, so the need is 832 + 64 = 896 bytes.
bool cParticleGeneratorTexline::preparePool() {
    if (!allocatePool()) return false;
    const u32 N = field(0)[1], S = subdivisions();
    // The control points of a particle's draw follow its drawn points.
    return reserveWork(u64{drawnPointCount(N, S)} * 64 + 16 * u64{N});
}

bool cParticleGeneratorTexline::reserveWork(u64 need) {
    // The draw work of the effect: the largest any generator asks for.
    const sEffect* fx = sEffect::getInstance();
    // The limit applies only when the effect system exists; a need above its slice fails before
    // the effect's size or the trails are touched.
    if (fx && need > fx->getTempBuffSize()) return false;
    // The effect's size is only ever raised here, so a generator with a smaller need does not
    // shrink what another one asked for.
    if (mpEffect && need > mpEffect->mWorkSize) mpEffect->mWorkSize = static_cast<u32>(need);
    // Without a work block the trails are laid out over zero bytes.
    setupTrails(field(0)[3] >> 4, field(0)[1], mpWork ? mWorkSize : 0u, mpWork);
    return true;
}

// Both 16-bit reads are at fixed offsets from the particle block, so callers must have checked
// mpParticleParam.
bool cParticleGeneratorTexline::fadePasses() const {
    return (readLE16(mpParticleParam + 2) & 1u) != 0 && readLE16(mpParticleParam + 0x3E) != 0;
}

// Refreshes the values that drawing and birth take from the particle block. Kinds other than 3 and
// 13 get draw type 0, for which draw does nothing.
void cParticleGeneratorTexline::update() {
    if (!mpParticleParam) return;
    beginCycle();
    const u8* P = mpParticleParam;
    prepareMotionKind();
    const bool faded = fadePasses();
    const u32 kind = mMode & 0xFF;
    if (kind == 3)
        mDrawType = faded ? 28 : 3;
    else if (kind == 13)
        mDrawType = faded ? 40 : 16;
    else
        mDrawType = 0;
    // Only the low byte comes from the block; the upper 24 flag bits survive.
    mDrawFlags = (mDrawFlags & ~0xFFu) | P[0x40];
    mStartColorRange[0] = readLE32(P + 0x48);
    mStartColorRange[1] = readLE32(P + 0x4C);
    // Colour pair B is read only with a ramp mode set, because without one birth copies colour A
    // into B.
    if (field(0)[3] & 0xFu) {
        mColorPairB[0] = readLE32(field(8));
        mColorPairB[1] = readLE32(field(12));
    }
}

void cParticleGeneratorTexline::prepareMotionKind() {
    // The motion block follows the family's own fields; a kind reads it
    // only when the list holds what the kind reads.
    const u8* block = field(0x10);
    // Bytes left between the motion block and the end of the body. It is signed, so a block
    // starting past the end gives a negative room that fails every test below.
    const ptrdiff_t room = mpBodyEnd - block;
    const u32 kind = field(0)[0], sub = field(0)[3] >> 4;
    // Each bound is the least room demanded before that kind's preparation runs. A kind with too
    // little room, or one not listed, is passed over without an error.
    if (kind == 1 && room >= 0x64) {
        prepareMotionKind1(block);
    } else if ((kind == 4 || kind == 6) && room >= 0x34) {
        prepareMotionKind4(block);
    } else if (kind == 5 && sub == 0 && room >= 8) {
        // Its facing kind 6 sets bit 26 of the colour-mode word as well.
        prepareMotionKind5(block);
    } else if (kind == 5 && (sub == 1 || sub == 2) && room >= 0x54) {
        prepareMotionKind5b(block);
    }
}

// Carries existing lines along when the emitter moves. Chain points live in the records and are
// shifted with them; trail histories live in the work block and need their own pass, or the old
// points would stay behind and stretch the line.
void cParticleGeneratorTexline::addEmitterMove(const VxVector4& v) {
    if (!trailKind()) {
        moveTrailParticles(
            v, [](const ParticleRecord* r) { return static_cast<const TexlineParticle*>(r)->pointCount(); });
        return;
    }
    moveGeneratorAndParticles(v);
    const VxVector4 d{v.x, v.y, v.z, 0.0f};
    for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
        const u32 n = static_cast<const TexlineParticle*>(r)->pointCount();
        if (TrailDescriptor* t = trailOf(r->mIndex)) {
            // Bounded by the particle's own point count as well as the trail's, so the shift stays
            // inside the stored history.
            for (u32 i = 0; i < n && i < t->mCount; ++i) t->mpPoints[i] = vxAdd(t->mpPoints[i], d);
        }
    }
}

// ---- Birth ----

bool cParticleGeneratorTexline::emitParticle(ParticleRecord* record, EmitInfo* info) {
    if (!cParticleGenerator::emitParticle(record, info)) return false;
    auto* p = static_cast<TexlineParticle*>(record);
    const u8* P = mpParticleParam;
    // Must be stored before the calls to rampMode and pointCount below, which decode this word.
    p->mLineKind = readLE32(field(0));
    ParticlePattern::PatternAnimInit pattern{};
    initPatternAnim(p, &pattern);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    ParticlePattern::startPatternAnimTexline(*p, table, tableSize, pattern);
    ParticleDraw::setParticleDrawState(*p, P[3], p->mPatternState.mPatternFlags, 0);
    const f32 size = initParticleSize(p, 0.0f);
    // Size becomes 1/256 units, so 1.5 is stored as 384. Both slots get the same value, so
    // blending before the first step yields the birth width.
    p->mLevel[0] = p->mLevel[1] = static_cast<s32>(size * 256.0f);
    const f32 appear = info->mUserValue;
    p->mBaseColorA = initBaseColor(p, &p->mColorSeedA);
    const u32 a = applyAppearFade(p->mBaseColorA, appear);
    p->mColorA[0] = p->mColorA[1] = a;
    if (p->rampMode()) {
        const u8* track = particleTrack(readLE16(field(6)), ParticleTrack::kColorKey);
        if (track) {
            const u32 R = randomInt(&mRandomCounter);
            // Keeps the low byte of the random number, or bit 8 alone when that byte is zero:
            // 0x1234 gives 0x34, 0x1300 gives 0x100 and 0x1200 gives 0.
            p->mColorSeedB = static_cast<u16>((R & 0xFF) ? (R & 0xFF) : (R & 0x100));
            ParticleTrack::evaluateColorTrack(&p->mBaseColorB, track, selectTrackInput(track, p), p->mColorSeedB);
            // Only a live track sets the flag that makes stepParticle evaluate colour B again;
            // otherwise the birth value of B stays.
            if (ParticleTrack::isLive(readLE32(track))) p->mFlags |= TexlineParticle::COLOR_B_TRACK;
        } else {
            p->mBaseColorB = pickColorFrom(mColorPairB);
        }
        p->mColorB[0] = p->mColorB[1] = applyAppearFade(p->mBaseColorB, appear);
    } else {
        // Without a ramp both ends share colour A, including the appear fade already applied to
        // it.
        p->mBaseColorB = p->mBaseColorA;
        p->mColorB[0] = p->mColorB[1] = a;
    }
    // The points start on the particle: a chain line's own points, or a
    // trail line's history.
    const VxVector4 at = p->mPos[p->current()];
    const u32 n = p->pointCount();
    if (!trailKind()) {
        VxVector4* pts = ownPoints(p);
        // Fills both slots of all n points, so a new chain has no length and grows out of the
        // birth position as steps shift it.
        for (u32 i = 0; i < 2 * n; ++i) pts[i] = at;
    } else {
        resetTrail(p->mIndex, n, at);
    }
    pickRandomPattern(p);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

// ---- Steps ----

bool cParticleGeneratorTexline::stepParticle(ParticleRecord* record) {
    // Writes the current slot from the previous one and the particle's tracks. False comes back as
    // soon as the pattern animation or the size step reports false, leaving the later values of
    // this step unwritten.
    auto* p = static_cast<TexlineParticle*>(record);
    const u32 cur = p->current(), prev = p->previous();
    if (p->mBufferSelect & ParticleRecord::SELECT_PATTERN_LIVE) {
        if (!updatePatternAnim(p, &p->mPatternState, p->mPatternInput)) return false;
        p->mPatternPos[cur] = p->mPatternState.mPatternCursor;
    } else {
        p->mPatternPos[cur] = p->mPatternPos[prev];
    }
    // The size step runs only for particles whose size changes; the width below is derived from
    // the result, so it has to follow.
    if ((p->mFlags & (PARTICLE_SIZE_SPEED | PARTICLE_SIZE_TRACK)) && !stepParticleSize(p, 0.0f)) return false;
    p->mLevel[cur] = static_cast<s32>(p->mSize[cur] * 256.0f);
    refreshBaseColor(p, &p->mBaseColorA, p->mColorSeedA);
    if (p->mFlags & TexlineParticle::COLOR_B_TRACK) {
        if (const u8* track = particleTrack(readLE16(field(6)), ParticleTrack::kColorKey))
            ParticleTrack::evaluateColorTrack(&p->mBaseColorB, track, selectTrackInput(track, p), p->mColorSeedB);
    }
    // The fade is applied to the base colours each time, not to the last faded result, so it does
    // not accumulate from step to step.
    if (p->mDirFlags & ParticleRecord::DIR_APPEAR) {
        const f32 a = *appearOf(p);
        p->mColorA[cur] = applyAppearFade(p->mBaseColorA, a);
        p->mColorB[cur] = p->rampMode() ? applyAppearFade(p->mBaseColorB, a) : p->mColorA[cur];
    } else {
        p->mColorA[cur] = p->mBaseColorA;
        p->mColorB[cur] = p->mBaseColorB;
    }
    // The own points follow the particle: the first takes its position,
    // every other one the place its predecessor had a step before.
    const u32 n = p->pointCount();
    // The test for n matters because n - 1 is unsigned and would wrap for a line without points.
    if (!trailKind() && n) {
        VxVector4* pts = ownPoints(p);
        // Slots interleave as pts[2 * i + slot]. With three points, point 2 takes the previous
        // place of point 1, point 1 that of point 0, and point 0 the new particle position.
        for (u32 i = n - 1; i > 0; --i) pts[2 * i + cur] = pts[2 * (i - 1) + prev];
        pts[cur] = p->mPos[cur];
    }
    return true;
}

// Records trail history once for the whole generator, and only while it runs and has particles.
// Trail kinds above 3 leave the histories as they are.
void cParticleGeneratorTexline::postMove() {
    if (!mpFirst || !(mRunFlags & RUN_RUNNING) || !trailKind()) return;
    switch (field(0)[3] >> 4) {
        case 0: stepTrailKind0(); break;
        case 1: stepTrailKind1(); break;
        case 2: stepTrailKind2(); break;
        case 3: stepTrailKind3(); break;
        default: break;
    }
}

// ---- Point writers ----

ParticleRecord* cParticleGeneratorTexline::findNextDrawableParticle(const ParticleRecord* p, u32 mask) {
    // A null p answers null, and the search starts behind p, so p itself is never returned.
    ParticleRecord* next = p ? ParticleDraw::findFirstDrawn(p->mpNext, mask) : nullptr;
    if (next) __builtin_prefetch(next);
    return next;
}

u32 cParticleGeneratorTexline::scaleAlpha(u32 colour, u32 alpha) {
    // 256 keeps the alpha byte as it is and 128 halves it: 0x80 becomes 0x40. The three lower
    // bytes pass through.
    return (colour & 0x00FFFFFFu) | ((((colour >> 24) * alpha) >> 8) << 24);
}

// Answers 0 for pure A and 1 for pure B; point 0 is pure A in all modes. With last = 4 and p = 2,
// mode 1 gives 0, 1/4, 1/2, 3/4, 1; mode 2 gives 0, 1/2, 1, 1/2, 0; mode 3 gives 0, 0, 0, 1/2, 1;
// mode 4 gives 0, 1/2, 1, 1, 1.
f32 cParticleGeneratorTexline::computeGradientRamp(u32 mode, u32 p, u32 last, u32 i) {
    if (i == 0) return 0.0f;
    switch (mode) {
        case 0: return 0.0f;
        case 1: return i < last ? static_cast<f32>(i) / static_cast<f32>(last) : 1.0f;
        case 2:
            // Testing the end first also keeps the last division from being reached with p equal
            // to last, where its divisor would be 0.
            if (i >= last) return 0.0f;
            if (i < p) return static_cast<f32>(i) / static_cast<f32>(p);
            if (i == p) return 1.0f;
            return static_cast<f32>(last - i) / static_cast<f32>(last - p);
        // The test of last against p guards the divisor: a ramp point on or past the end leaves
        // the whole line at A.
        case 3: return i <= p || last <= p ? 0.0f : static_cast<f32>(i - p) / static_cast<f32>(last - p);
        case 4: return i < p ? static_cast<f32>(i) / static_cast<f32>(p) : 1.0f;
        default: return 1.0f;
    }
}

// One axis runs along the line and the other is held: U at rect[0] when not rotated, V at rect[3]
// when rotated. With four points and V from 0 to 64 the points get 0, 16, 32 and 64.
void cParticleGeneratorTexline::writeLineTexCoords(TexlinePoint* pts, u32 count, const f32 rect[4], u32 flags) {
    if (count == 0) return;
    f32 first[2], last[2];
    if (!(flags & kRotated)) {
        const f32 v0 = (flags & kSwapV) ? rect[3] : rect[1], v1 = (flags & kSwapV) ? rect[1] : rect[3];
        first[0] = last[0] = rect[0];
        first[1] = v0;
        last[1] = v1;
    } else {
        const f32 u0 = (flags & kSwapU) ? rect[2] : rect[0], u1 = (flags & kSwapU) ? rect[0] : rect[2];
        first[0] = u0;
        last[0] = u1;
        first[1] = last[1] = rect[3];
    }
    for (u32 i = 0; i < count; ++i) {
        // The end pair is stored directly rather than computed, so the last point lands exactly on
        // the rectangle's edge. A one-point run takes this branch and gets the last pair.
        if (i + 1 == count) {
            pts[i].mU = last[0];
            pts[i].mV = last[1];
        } else {
            const f32 f = static_cast<f32>(i) / static_cast<f32>(count);
            pts[i].mU = first[0] + (last[0] - first[0]) * f;
            pts[i].mV = first[1] + (last[1] - first[1]) * f;
        }
    }
}

bool cParticleGeneratorTexline::writeLineColors(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha,
                                                u32 blend256, const f32 rect[4], u32 flags) {
    return writeLineRamp(p, pts, count, false, alpha, blend256, rect, flags);
}

bool cParticleGeneratorTexline::writeLineColorsScaled(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha,
                                                      u32 blend256, const f32 rect[4], u32 flags) {
    return writeLineRamp(p, pts, count, true, alpha, blend256, rect, flags);
}

bool cParticleGeneratorTexline::writeLineRamp(const TexlineParticle& p, TexlinePoint* pts, u32 count, bool scaled,
                                              u32 alpha, u32 blend256, const f32 rect[4], u32 flags) {
    if (count == 0) return false;
    const s64 l0 = p.mLevel[p.previous()], l1 = p.mLevel[p.current()];
    // The blend runs in 64 bits so that the product of a large width change cannot overflow. From
    // 256 to 512 with blend256 = 128 the level is 384, a width of 1.5.
    const s64 level = l0 + (((l1 - l0) * static_cast<s64>(blend256)) >> 8);
    // Clamped to what the vertex's 16-bit width can hold; a plain cast would wrap a large width to
    // a thin line.
    const u16 width = static_cast<u16>(level < 0 ? 0 : level > 0xFFFF ? 0xFFFF : level);
    const u32 a = scaleAlpha(ParticleDraw::blendParticleColorA(p, blend256), alpha);
    const u32 mode = p.rampMode();
    if (mode == 0) {
        // With no ramp only colour A decides visibility; with one, the line is dropped only when
        // both ends are transparent. These returns come before the first write to the points.
        if ((a >> 24) == 0) return false;
        for (u32 i = 0; i < count; ++i) pts[i].mColor = a;
    } else {
        const u32 b = scaleAlpha(ParticleDraw::blendParticleColorB(p, blend256), alpha);
        if ((a >> 24) == 0 && (b >> 24) == 0) return false;
        const u32 N = p.pointCount();
        // A one-point line has no span to scale the ramp point over.
        u32 point = p.rampPoint();
        // Moves the ramp point to the same place along the longer or shorter run. With N = 4, S =
        // 2 and count = 10, point 1 becomes 1 * 9 / 3 = 3, which is where control point 1 falls.
        if (scaled) point = N > 1 ? point * (count - 1) / (N - 1) : 0;
        for (u32 i = 0; i < count; ++i) {
            // The factor becomes 0 to 256, so 1.0 reaches colour B exactly.
            const s32 r = static_cast<s32>(computeGradientRamp(mode, point, count - 1, i) * 256.0f);
            pts[i].mColor = rampColor(a, b, r);
        }
    }
    for (u32 i = 0; i < count; ++i) pts[i].mWidth = width;
    if (rect) writeLineTexCoords(pts, count, rect, flags);
    return true;
}

// Works in place, so the array needs room for four points. Two points at x = 0 and 3 become 0, 1,
// 2, 3; three at 0, 3 and 6 become 0, 2, 4, 6. The ends stay put, and other counts leave the array
// unchanged.
void cParticleGeneratorTexline::padShortRun(VxVector4* pts, u32 count) {
    // Copies are taken first because pts[1] is overwritten before its old value is last used.
    const VxVector4 p0 = pts[0], p1 = pts[1];
    if (count == 2) {
        pts[1] = texlineLerp3(p0, p1, 1.0f / 3.0f);
        pts[2] = texlineLerp3(p0, p1, 2.0f / 3.0f);
        pts[3] = p1;
    } else if (count == 3) {
        const VxVector4 p2 = pts[2];
        pts[1] = texlineLerp3(p0, p1, 2.0f / 3.0f);
        pts[2] = texlineLerp3(p2, p1, 2.0f / 3.0f);
        pts[3] = p2;
    }
}

// ---- Draw ----

u32 cParticleGeneratorTexline::buildPoints(const TexlineParticle& p, TexlinePoint* out, VxVector4* work,
                                           bool* scaled) const {
    // Gathers control points in work, narrows them to a run when trimming, then splines or copies
    // them to out. Only positions are written; colour, width and texture coordinates come from the
    // line writers afterwards.
    const u32 N = p.pointCount(), S = subdivisions();
    *scaled = false;
    if (N == 0) return 0;
    // The control points: blended own points, or the history newest first.
    if (!trailKind()) {
        const VxVector4* pts = ownPoints(&p);
        const u32 cur = p.current(), prev = p.previous();
        for (u32 i = 0; i < N; ++i) work[i] = texlineLerp3(pts[2 * i + prev], pts[2 * i + cur], mFrameFraction);
    } else {
        const TrailDescriptor* t = trailOf(p.mIndex);
        // A missing trail, or one laid out for another point count, draws nothing, since the
        // modulo below is valid only for a ring of exactly N points.
        if (!t || t->mCount != N) return 0;
        const VxVector4* h = t->mpPoints;
        const u32 head = t->mHead;
        // Walks the ring backwards from the head; adding N keeps the unsigned index from going
        // below zero. With N = 4 and head = 1 the order is 1, 0, 3, 2.
        for (u32 i = 0; i < N; ++i) work[i] = h[(head + N - i) % N];
    }
    u32 first = 0, n = N;
    const bool trim = !trailKind() && (readLE32(mpParticleParam + 4) & OPTION_TRIM) != 0;
    if (trim) {
        ParticleStrip::Run run{};
        // N points span N - 1 segments, so a line needs at least two points to be tested.
        if (N < 2 || !ParticleStrip::findWideRun16(reinterpret_cast<const u8*>(work), N - 1, mSizeScale, &run))
            return 0;
        first = run.mFirst;
        // The run is given in segments and has one more point than that: first 1 and end 3 keep
        // points 1, 2 and 3.
        n = run.mEnd - run.mFirst + 1;
        *scaled = true;
    }
    // Short lines are drawn as they are; a trimmed run of 2 or 3 control
    // points out of 4 or more is padded to 4 for the spline.
    bool spline = S != 0 && (trailKind() ? n >= 3 : N >= 4);
    if (spline && trim && n < 4) {
        // Room for the padding: the work area holds N >= 4 control points.
        std::memmove(work, work + first, n * sizeof(VxVector4));
        // The run now starts at the front of work, so the offset must be cleared before the spline
        // reads from it.
        first = 0;
        padShortRun(work, n);
        n = 4;
    }
    if (spline) {
        *scaled = true;
        return ParticleStrip::subdivide(reinterpret_cast<u8*>(out), sizeof(TexlinePoint), work + first, n, S);
    }
    // An untrimmed run still has N points here, so scaling returns the same ramp point; a single
    // point gets 0.
    if (S) *scaled = true;
    for (u32 i = 0; i < n; ++i) {
        out[i].mPos[0] = work[first + i].x;
        out[i].mPos[1] = work[first + i].y;
        out[i].mPos[2] = work[first + i].z;
    }
    return n;
}

// Emits one finished run as a strip of n 32-byte vertices and answers whether the command was
// queued. It reads pts[0] for depth, so n must be at least 1.
bool cParticleGeneratorTexline::writeStrip(cPrim* c, const TexlineParticle& p, const TexlinePoint* pts, u32 n, s32 k0) {
    s32 key = k0;
    // 0x7FFF is the marker for no shared key: depth is then taken from the line's first point.
    // Other keys serve all lines of the draw.
    if (key == 0x7FFF) key = computeDrawDepthKey(c, {pts[0].mPos[0], pts[0].mPos[1], pts[0].mPos[2], 0.0f});
    if (key < 0) return false;
    // Keeps a usable key below the 0x7FFF marker.
    if (key > 0x7FFE) key = 0x7FFE;
    auto* v = static_cast<u8*>(reservePrimVertices(&c->mVertexWindow, 32 * n));
    if (!v) return false;
    const u16 shading = static_cast<u16>(readLE32(mpParticleParam + 0x0C) + 32768u);
    // Subtracting 128 in eight bits flips the top bit: pattern 0 is stored as 128 and 200 as 72.
    // The shading word gets the same shift on 16 bits.
    const u8 pattern = static_cast<u8>(p.mPattern - 128);
    for (u32 i = 0; i < n; ++i) {
        u8* out = v + size_t{i} * 32;
        // Clears the bytes that none of the writes below cover, so no old buffer content reaches
        // the vertex.
        std::memset(out, 0, 32);
        std::memcpy(out, pts[i].mPos, 12);
        writeLE32(out + 12, pts[i].mColor);
        // The low 16 bits of the truncated coordinate: large ones wrap.
        writeLE16(out + 16, static_cast<u16>(static_cast<s64>(pts[i].mU)));
        writeLE16(out + 18, static_cast<u16>(static_cast<s64>(pts[i].mV)));
        writeLE16(out + 20, shading);
        writeLE16(out + 22, pts[i].mWidth);
        out[31] = pattern;
    }
    // The window is committed only after all vertices are filled in.
    c->mVertexWindow.commit();
    const u32 blend = p.mDrawState2;
    // Untextured lines bind no texture state.
    const u32 state = mTextured ? (c->mStateIndex & 0x3FFu) << 16 : 0u;
    // The mask clears bits 0 to 4 and 16 to 25 of the particle's draw state, making room for the 1
    // and for the ten-bit state index.
    const u32 header = (p.mDrawState & 0xFC00FFE0u) | 1u | state;
    nPrim::Record r;
    initPrimDrawRecord(&r, 1, header, blend, makePrimSortKey(c->mTargetSet, key, c->mObjectId), &c->mVertexWindow,
                       (blend & kTexlineTextureSetMask) ? &c->mParams : nullptr, v, 0, n, n + 2);
    return pushDrawCommands(&c->mTagList, &r, 1) == 0;
}

// Walks the drawable particles and reuses one work area for all of them. The fade record and the
// draw start are obtained first, and a failure of either ends the pass before a line is built.
void cParticleGeneratorTexline::drawLines(cDraw* draw, u32 alpha, void* work, bool faded) {
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    if (mTextured) bindEntryTextures(start.mpContext);
    const u32 mask = start.mMask;
    const u32 N = field(0)[1];
    auto* pts = static_cast<TexlinePoint*>(work);
    // The control points behind the drawn ones (64 bytes a drawn point).
    auto* control =
        reinterpret_cast<VxVector4*>(static_cast<u8*>(work) + 64 * size_t{drawnPointCount(N, subdivisions())});
    // Without subdivision the control points start at 32 * N instead: a drawn point takes 28
    // bytes, so N of them end before that offset.
    if (!subdivisions()) control = reinterpret_cast<VxVector4*>(static_cast<u8*>(work) + 32 * size_t{N});
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    u32 a = alpha;
    // A fade that does not depend on the particle is evaluated once; a result of 0 hides all
    // lines, so the walk is skipped.
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    for (const ParticleRecord* r = ParticleDraw::findFirstDrawn(mpFirst, mask); r;
         r = findNextDrawableParticle(r, mask)) {
        const auto& p = *static_cast<const TexlineParticle*>(r);
        if (faded && fade.perParticle()) {
            // Starts from the draw's alpha for each particle, not from the last result, so one
            // faded line does not darken the next. The position is blended to the drawn frame.
            a = fade.at(PolygonQuad::blendPosition(p, mFrameFraction), alpha);
            if (a == 0) continue;
        }
        bool scaled = false;
        const u32 n = buildPoints(p, pts, control, &scaled);
        if (n == 0) continue;
        // The pattern's rectangle in the table's texel units; without a
        // table the whole texture, 4096 a unit.
        f32 rect[4] = {0.0f, 0.0f, 4096.0f, 4096.0f};
        u32 rr[2];
        const s32 frame = ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()],
                                                          p.mPatternPos[p.current()], mFrameFraction);
        if (table &&
            ParticleDraw::patternRect(table, tableSize, p.mPatternState.mPatternRow,
                                      frame > 0 ? static_cast<u32>(frame) : 0u, rr)) {
            // The first word packs the corner and the second the size, low half for U and high
            // half for V. 0x00400020 with 0x00100008 gives U from 32 to 40 and V from 64 to 80.
            rect[0] = static_cast<f32>(rr[0] & 0xFFFF);
            rect[1] = static_cast<f32>(rr[0] >> 16);
            rect[2] = rect[0] + static_cast<f32>(rr[1] & 0xFFFF);
            rect[3] = rect[1] + static_cast<f32>(rr[1] >> 16);
        }
        const u32 pf = p.mPatternState.mPatternFlags;
        using Line = cParticleGeneratorLine;
        const bool written = mTextured ? (scaled ? writeLineColorsScaled(p, pts, n, a, mFrameWord, rect, pf)
                                                 : writeLineColors(p, pts, n, a, mFrameWord, rect, pf))
                                       : (scaled ? Line::writeLineColorsPlainScaled(p, pts, n, a, mFrameWord)
                                                 : Line::writeLineColorsPlain(p, pts, n, a, mFrameWord));
        if (!written) continue;
        // Only queued strips count; transparent, empty or rejected lines leave mDrawnNum alone.
        if (writeStrip(start.mpContext, p, pts, n, start.mDepthKey)) ++mDrawnNum;
    }
}

void cParticleGeneratorTexline::draw(cDraw* draw, u32 alpha, void* work) {
    // Reset ahead of the early return, so a draw with nothing to do reports 0 rather than the
    // count of the last one.
    mDrawnNum = 0;
    if (!work || !mpFirst || !mpParticleParam) return;
    switch (mDrawType) {
        case 3:
        case 16: drawLines(draw, alpha, work, false); break;
        case 28:
        case 40: drawLines(draw, alpha, work, true); break;
        default: break;
    }
}
