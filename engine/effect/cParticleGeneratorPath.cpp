// The path motion kinds of the particle generator base: particles that
// travel along a curve of the entry's path strip (kind 3), along the path
// strand hanging from the emitter (kind 4), to the offset a vector track
// gives (kind 5) or along the emitter's basis axis (kind 6). Their births,
// their steps, the release into free flight at the path's end, and the
// motion work area the kinds share: the field vector, then the strip's
// arc-length table or the path strand.

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxDTI.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticlePath.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/StrandKernels.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"

namespace particle_path {

// Compared with a length in unitOr but with squared lengths where vxDot3 is tested directly; there
// the cut-off is a length of about 0.00035.
constexpr f32 kSmall = 1.1920929e-7f;
// The arc-length table keeps at most this many samples per segment; a
// longer request in the list is refused (no table, the particle stays at
// the path's start).
constexpr u32 kMostSamples = 1024;
// Nor more entries in all (a quarter megabyte of table).
constexpr u32 kMostEntries = 65536;
// The strand settings block of the path strand, from the motion block.
constexpr u32 kStrandSettings = 0x80;

// A range is stored as two floats, the base value and then the spread, not as a minimum and
// maximum: base 2, spread 4 and draw 0.5 give 4.
f32 rangedAt(const u8* d, f32 r, u32 base) { return r * readLEF32(d + base + 4) + readLEF32(d + base); }

VxVector4 xyz(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// A vector too short to divide by its length comes back as it is with w cleared, so the result is
// not guaranteed to have length 1.
VxVector4 unitOr(const VxVector4& v) {
    const f32 len = std::sqrt(vxDot3(v, v));
    return len < kSmall ? xyz(v) : VxVector4{v.x / len, v.y / len, v.z / len, 0.0f};
}

// The four keys around a segment of a four-point curve and the segment's
// place in that window (0 first, 1 inner, 2 last of an open path).
void curveWindow(u32 keys, u32 segment, bool closed, u32 idx[4], u32* select) {
    // On a closed path each segment is an inner one and the window wraps around. Adding keys
    // before subtracting 1 keeps the unsigned sum from going below zero: 5 keys and segment 0 give
    // 4, 0, 1, 2.
    if (closed) {
        *select = 1;
        for (u32 k = 0; k < 4; ++k) idx[k] = (segment + keys - 1 + k) % keys;
        return;
    }
    // An open path has keys - 1 segments, so keys - 2 is the last one. At least four keys are
    // needed here, or keys - 4 wraps around; both callers check that before they choose the cubic.
    const u32 last = keys - 2;
    *select = segment == 0 ? 0u : segment >= last ? 2u : 1u;
    // The end segments reuse the window of their inner neighbour, so no index leaves the path.
    // With 6 keys, segment 0 takes keys 0 to 3, segment 2 takes 1 to 4, and segments 3 and 4 both
    // take 2 to 5, told apart by select 1 and 2.
    const u32 first = segment >= last ? keys - 4 : segment - *select;
    for (u32 k = 0; k < 4; ++k) idx[k] = first + k;
}

}  // namespace particle_path

using namespace particle_path;

// ---- The motion work area ----

bool cParticleGenerator::setupMotionWork() {
    // The old area is released first, so a repeated call starts afresh. False is returned only
    // when the allocation fails; a kind or a motion block that gets no area still counts as
    // success, and the other methods cope with a null mpMotionWork.
    if (mpMotionWork) vxObjectFree(&cParticleGenerator::DTI, mpMotionWork);
    mpMotionWork = nullptr;
    mMotionWorkSize = 0;
    const u32 kind = (mMode >> 16) & 0xF;
    if (kind < 3 || kind > 6) return true;
    const u32 need = kind == 4 ? kStrandPathBlockBytes : kPathBlockBytes;
    // A block that would run past the end of the body gets no work area, which also keeps
    // initFieldVector from reading it.
    if (!mpMotionParam || !mpBodyEnd || mpBodyEnd - mpMotionParam < static_cast<ptrdiff_t>(need)) return true;
    // The first 32 bytes are the eight floats written by initFieldVector. The table or strand
    // record starts right after them, which is why 32 recurs as an offset and in the size checks.
    u64 area = 32;
    if (kind == 3) area += pathLengthTableSize();
    if (kind == 4) area += strandRecordBytes(mpMotionParam[0x78]);
    auto* work = static_cast<u8*>(vxObjectTryAlloc(&cParticleGenerator::DTI, static_cast<size_t>(area), 16));
    if (!work) return false;
    // Until stepMotionWork builds the arc-length table, its entries read as zero, so
    // pathTotalLength gives 0 rather than garbage.
    std::memset(work, 0, static_cast<size_t>(area));
    mpMotionWork = work;
    mMotionWorkSize = static_cast<u32>(area);
    // With the flag cleared, the next stepMotionWork builds the table or the strand from scratch
    // instead of stepping it. The field vector does not wait for that and is drawn right here.
    mStateFlags &= ~STATE_MOTION_WORK;
    initFieldVector();
    return true;
}

// Takes four draws in a fixed order: x, y, z, strength. They advance the shared
// mMotionRandomIndex, so adding or reordering draws changes the values later draws from that index
// get.
void cParticleGenerator::initFieldVector() {
    if (!mpMotionWork) return;
    const u8* d = mpMotionParam;
    const f32 x = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x50);
    const f32 y = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x58);
    const f32 z = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x60);
    const f32 strength = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x68);
    auto* f = reinterpret_cast<f32*>(mpMotionWork);
    // Floats 0 to 2 hold the vector times the strength, for fieldForce. Floats 4 to 6 keep the
    // unscaled vector, which moveAlongAttachedPath uses as a direction, and float 7 the strength
    // alone.
    f[0] = x * strength, f[1] = y * strength, f[2] = z * strength, f[3] = 0.0f;
    f[4] = x, f[5] = y, f[6] = z, f[7] = strength;
}

// Without a work area the zero vector makes placeAtOffset drop its offset, leaving the particle at
// the place of its birth info.
VxVector4 cParticleGenerator::fieldForce() const {
    if (!mpMotionWork) return {0, 0, 0, 0};
    const auto* f = reinterpret_cast<const f32*>(mpMotionWork);
    return {f[0], f[1], f[2], 0.0f};
}

f32 cParticleGenerator::fieldStrength() const {
    return mpMotionWork ? reinterpret_cast<const f32*>(mpMotionWork)[7] : 0.0f;
}

// The first call after setupMotionWork only builds the state and returns, so a new path strand is
// not stepped in the call that creates it. skipPathStep holds back the later strand steps but not
// that first build.
void cParticleGenerator::stepMotionWork(bool skipPathStep) {
    if (!mpMotionWork) return;
    const u32 kind = (mMode >> 16) & 0xF;
    if (!(mStateFlags & STATE_MOTION_WORK)) {
        if (kind == 3) buildPathLengths(true);
        if (kind == 4) initPathStrand();
        mStateFlags |= STATE_MOTION_WORK;
        return;
    }
    // Without force this does nothing unless the strip lies on a model, where the keys can move
    // between steps.
    if (kind == 3) buildPathLengths(false);
    if (kind != 4 || skipPathStep) return;
    StrandRecord* r = pathStrand();
    if (!r) return;
    const u8* S = mpMotionParam + kStrandSettings;
    // The inputs are refreshed before the update that works from them. The strand hangs from the
    // translation row of mScaledMatrix, so its root follows the emitter.
    refreshStrandInputs(r, S, nullptr);
    const VxVector4 root{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    updateStrand(r, S, root, {0, 0, 1, 0}, 0);
}

// ---- The strip path's arc-length table ----

u32 cParticleGenerator::pathLengthTableSize() const {
    // Zero means that no table can exist, and the users of the table test for it before they touch
    // the work area. The size is worked out anew on each call from the strip and the motion block.
    if (!mpPathStrip || !mpMotionParam) return 0;
    const u32 keys = mpPathStrip->getVertexCount(readLE16(mpMotionParam + 0x7A));
    const u32 samples = readLE32(mpMotionParam + 0x7C);
    const bool closed = (readLE16(mpMotionParam + 0x78) & 0x800u) != 0;
    // Fewer than two keys make no segment. The check also keeps keys - 1 from wrapping below.
    if (keys < 2 || samples == 0 || samples > kMostSamples) return 0;
    const u32 segments = closed ? keys : keys - 1;
    // The product is taken in 64 bits so that a huge key count cannot wrap past the limit. 64
    // segments of 1024 samples just fit; 65 give no table.
    if (u64{segments} * samples > kMostEntries) return 0;
    return ParticlePath::lengthTableSize(segments, samples);
}

// The table is cumulative, so its last entry is the whole length. The size recorded at allocation
// is checked too, because the size computed now could be larger than what was reserved then.
f32 cParticleGenerator::pathTotalLength() const {
    const u32 bytes = pathLengthTableSize();
    if (!mpMotionWork || bytes == 0 || mMotionWorkSize < 32 + bytes) return 0.0f;
    const u32 keys = mpPathStrip->getVertexCount(readLE16(mpMotionParam + 0x7A));
    const bool closed = (readLE16(mpMotionParam + 0x78) & 0x800u) != 0;
    const u32 entries = (closed ? keys : keys - 1) * readLE32(mpMotionParam + 0x7C);
    return reinterpret_cast<const f32*>(mpMotionWork + 32)[entries - 1];
}

// The model is looked up only when the path word asks for it, so *model should be used only after
// a true result.
bool cParticleGenerator::pathOnModel(EffectStripModel* model) const {
    return mpMotionParam && (readLE16(mpMotionParam + 0x78) & PATH_ON_MODEL) && effectStripModel(model);
}

// Only the low eight bits of the bone number are kept, so a bone number of -1 gives the same 0xFF
// as having no joint.
u32 cParticleGenerator::pathJoint() const { return mpJoint ? static_cast<u32>(mpJoint->mBoneNo) & 0xFFu : 0xFFu; }

// Fills the table with running lengths, s entries per segment. Entry seg * s + k is the length
// from the path's start to the fraction (k + 1) / s of that segment; the start itself has no
// entry. Two straight segments of length 4 and 2 with s = 2 give 2, 4, 5, 6.
void cParticleGenerator::buildPathLengths(bool force) {
    const u32 bytes = pathLengthTableSize();
    EffectStripModel model;
    const bool onModel = pathOnModel(&model);
    // Keys in the strip's own space are measured once, when forced; keys on a model are measured
    // again on each call. The size test keeps the writes below inside the allocated area.
    if ((!force && !onModel) || !mpMotionWork || bytes == 0 || mMotionWorkSize < 32 + bytes) return;
    auto* table = reinterpret_cast<f32*>(mpMotionWork + 32);
    std::memset(table, 0, bytes);
    const u32 part = readLE16(mpMotionParam + 0x7A), word = readLE16(mpMotionParam + 0x78);
    const u32 keys = mpPathStrip->getVertexCount(part), s = readLE32(mpMotionParam + 0x7C);
    const bool closed = (word & 0x800u) != 0;
    const u32 segments = closed ? keys : keys - 1;
    std::vector<VxVector4> key(keys);
    const VxVector4 unit{1, 1, 1, 0};
    // The keys as the model deforms them (every step), else in the strip's
    // own space.
    const VxVector4 origin{0, 0, 0, 0};
    for (u32 i = 0; i < keys; ++i) {
        VxVector4 normal;
        if (onModel)
            mpPathStrip->getVertex(part, i, unit, &model, pathJoint(), origin, &key[i], &normal);
        else
            mpPathStrip->getVertexLocal(part, i, unit, &key[i], &normal);
        key[i].w = 0.0f;
    }
    // With too few keys for its curve the path falls back to straight segments. moveAlongStripPath
    // makes the same choices when it samples, and the two must stay in step, or the table's
    // lengths would belong to a different curve from the one travelled.
    u32 kind = word & 0xFF;
    if (kind == 3 && !closed && keys < 4) kind = 1;
    if (kind == 2 && keys < 3) kind = 1;
    f32 total = 0.0f;
    for (u32 seg = 0; seg < segments; ++seg) {
        f32* out = table + seg * s;
        const VxVector4& a = key[seg];
        // The modulo matters only for a closed path, whose last segment runs from the last key
        // back to key 0.
        const VxVector4& b = key[(seg + 1) % keys];
        const bool straight = kind != 2 && kind != 3;
        // This curve needs the key after the segment's end. The last segment of an open path has
        // none, so it is measured as a straight line.
        if (straight || (kind == 2 && !closed && seg + 2 >= keys)) {
            // Equal steps of the straight segment.
            const f32 len = vxLength3(vxSub(b, a));
            for (u32 k = 0; k < s; ++k) out[k] = total + len * static_cast<f32>(k + 1) / static_cast<f32>(s);
            total += len;
        } else if (kind == 2) {
            // Both curve kernels take the length so far and return it with their segment added, so
            // total carries on across segments of differing shape.
            total = ParticlePath::hermiteArcLengths(out, a, b, key[(seg + 2) % keys], total, s);
        } else {
            u32 idx[4], select = 1;
            curveWindow(keys, seg, closed, idx, &select);
            const VxVector4 window[4] = {key[idx[0]], key[idx[1]], key[idx[2]], key[idx[3]]};
            total = ParticlePath::cubicArcLengths(out, window, select, total, s);
        }
    }
}

// ---- Placements ----

VxVector4 cParticleGenerator::placePathOffset(const VxVector4& offset, const VxVector4& angles, bool turned,
                                              const ParticlePathMotion* sample, const VxVector4& base) const {
    // The offset is turned before it is placed, so the angles swing it around the base point and
    // leave the base itself where it is.
    VxVector4 o = xyz(offset);
    if (turned) o = xyz(vxTransformVector(o, matrixFromEulerOrder(angles, mMatrixFlags & 0xF)));
    // When the emitter shape is a strip, the birth's strip data is put back into an EmitInfo so
    // that the offset is applied at the particle's own place on that strip. The base argument is
    // not used in this case; the sample brings its own info offset.
    if (sample && emitStrip()) {
        EmitInfo info{};
        info.mOffset = sample->mInfoOffset;
        info.mStripWord = sample->mStripWord;
        info.mStripElement = sample->mStripElement;
        info.mStripCount = sample->mStripCount;
        info.mStripParam = sample->mStripParam;
        info.mStripParam2 = sample->mStripParam2;
        return xyz(sampleShapeOffset(info, o));
    }
    // Base and offset are added in the emitter's space, then carried to the world together, so the
    // scale and rotation of the matrix act on both.
    return xyz(vxTransformPoint(xyz(vxAdd(base, o)), mScaledMatrix));
}

// The field vector acts as a scale for each axis: (2, 1, 1) turns the track offset (0.5, 3, 0)
// into (1, 3, 0). The result is 0 because the end of the track is reported by pathTrackPoint, not
// by the placement.
u32 cParticleGenerator::placeAtOffset(const ParticlePathMotion* m, const VxVector4& offset, VxVector4* out) const {
    const VxVector4 scale = fieldForce();
    const VxVector4 o{scale.x * offset.x, scale.y * offset.y, scale.z * offset.z, 0.0f};
    *out = placePathOffset(o, m->mAngles, (m->mTrackFlags & ParticlePathMotion::TURNED) != 0, m, m->mInfoOffset);
    return 0;
}

u32 cParticleGenerator::moveAlongAxis(const ParticlePathMotion* m, VxVector4* out, u32 slot) const {
    const u32 word = readLE32(mpMotionParam + 0x40);
    // Both conditions must hold: bit 0x100 loops the travel only when the low byte, the release
    // choice of releaseFromPath, is not zero.
    const bool looping = (word & 0xFFu) && (word & 0x100u);
    const ParticlePath::Travel t =
        ParticlePath::alongAxis(getBasisVector((mMatrixFlags >> 4) & 0xF), m->mDistance[slot & 1],
                                fieldStrength() * readLEF32(mpMotionParam + 0x78), looping);
    *out =
        placePathOffset(t.mOffset, m->mAngles, (m->mTrackFlags & ParticlePathMotion::TURNED) != 0, m, m->mInfoOffset);
    return t.mResult;
}

// The kind is checked because the bytes after the field vector are an arc-length table for kind 3
// and must not be read as a strand. A strand without nodes counts as none.
StrandRecord* cParticleGenerator::pathStrand() const {
    if (!mpMotionWork || ((mMode >> 16) & 0xF) != 4) return nullptr;
    auto* r = reinterpret_cast<StrandRecord*>(mpMotionWork + 32);
    return r->nodeCount() ? r : nullptr;
}

u32 cParticleGenerator::moveAlongAttachedPath(const ParticleStrandPathMotion* m, VxVector4* out, u32 slot,
                                              u32 strandBuffer) {
    StrandRecord* r = pathStrand();
    const VxVector4 ownerPos{mScaledMatrix.m[3][0], mScaledMatrix.m[3][1], mScaledMatrix.m[3][2], 0.0f};
    // Transformed as a vector, so it takes the matrix's rotation and scale but not its
    // translation. That position comes from ownerPos or from the strand's points instead.
    const VxVector4 turnedOffset = xyz(vxTransformVector(xyz(m->mOffsetCopy), mScaledMatrix));
    // Without a strand the particle sits at the emitter with its birth offset, and no path end is
    // reported, so it is neither released nor killed from here.
    if (!r) {
        *out = xyz(vxAdd(ownerPos, turnedOffset));
        return 0;
    }
    // The length travelled along the strand is scaled by both the drawn field strength and the
    // particle size scale.
    const f32 length = r->mStrandLength * fieldStrength() * mSizeScale;
    const ParticlePath::Travel t = ParticlePath::alongPolyline(r->positions(strandBuffer), r->nodeCount(), length,
                                                               m->mDistance[slot & 1], ownerPos);
    VxVector4 point = t.mOffset;
    if (m->mTrackFlags & ParticlePathMotion::TURNED) {
        // Turned in the owner's frame: the angles after the alignment of the
        // basis axis onto the field's direction.
        const auto* f = reinterpret_cast<const f32*>(mpMotionWork);
        VxVector4 dir{f[4], f[5], f[6], 0.0f};
        // A field direction of almost no length cannot be aligned to, so +z stands in.
        if (vxDot3(dir, dir) < kSmall) dir = {0, 0, 1, 0};
        const VxMatrix R = vxMul(matrixFromEulerOrder(m->mAngles, mMatrixFlags & 0xF),
                                 alignmentMatrix((mMatrixFlags >> 4) & 0xF, unitOr(dir)));
        VxMatrix inverse;
        vxInverseOrIdentity(mScaledMatrix, &inverse);
        // The point goes into the owner's space, is turned there about the owner's origin and goes
        // back to the world. The birth offset is added after this, so the angles do not turn it.
        const VxVector4 local = xyz(vxTransformPoint(point, inverse));
        point = xyz(vxTransformPoint(xyz(vxTransformVector(local, R)), mScaledMatrix));
    }
    *out = xyz(vxAdd(point, turnedOffset));
    return t.mResult;
}

// Turns the distance in this slot into a path parameter, samples the curve there and writes both
// back to the slot, so a call is not a pure query. The parameter counts table samples from 0 to
// end; its whole part names the sample and its fraction the place between two samples.
u32 cParticleGenerator::moveAlongStripPath(ParticlePathMotion* m, VxVector4* out, u32 slot) const {
    const u32 bytes = pathLengthTableSize();
    const bool turned = (m->mTrackFlags & ParticlePathMotion::TURNED) != 0;
    // Without a usable table the particle stays at the base point of its birth, and no path end is
    // reported.
    if (!mpMotionWork || bytes == 0 || mMotionWorkSize < 32 + bytes) {
        *out = placePathOffset({0, 0, 0, 0}, m->mAngles, turned, m, m->mInfoOffset);
        return 0;
    }
    const u32 part = readLE16(mpMotionParam + 0x7A), word = readLE16(mpMotionParam + 0x78);
    const u32 keys = mpPathStrip->getVertexCount(part), s = readLE32(mpMotionParam + 0x7C);
    const bool closed = (word & 0x800u) != 0;
    const u32 n = closed ? keys : keys - 1, end = n * s;
    const auto* table = reinterpret_cast<const f32*>(mpMotionWork + 32);
    const f32 total = table[end - 1];
    slot &= 1;
    EffectStripModel model;
    const bool onModel = pathOnModel(&model);
    f32 d = m->mDistance[slot];
    // The stored parameter of an earlier placement is a hint for where to start the search. On a
    // model the table is measured again as the keys move, so an old parameter may no longer fit it
    // and the search starts at 0.
    f32 start = onModel ? 0.0f : m->mStrip.mStripOffset[slot];
    // The search only runs forward: a distance before the start's segment
    // searches from the beginning.
    const u32 si = start > 0.0f ? static_cast<u32>(start) : 0u;
    // The bound is tested first, so table[si - 1] is never read outside the table. A hint equal to
    // end, left by a particle at the end of its path, is dropped here as well.
    if (si >= end || (si > 0 && d < table[si - 1])) start = 0.0f;
    u32 result = 0;
    f32 param;
    // A closed path has no end, so this branch never reports PATH_END. The wrap can bring the
    // distance back to the start, behind the hint, so the search runs from 0.
    if (closed) {
        d = ParticlePath::wrapDistance(d, total);
        param = ParticlePath::pathParameterAtLength(table, end, d, 0.0f);
    } else if (d < 0.0f) {
        // A particle before the start waits at the first key. Its negative distance is stored
        // unchanged, so a positive speed has to make it up before the particle moves.
        param = 0.0f;
    } else if (d >= total) {
        // The parameter is set to end exactly, which skips the segment sampling below and takes
        // the last key directly.
        param = static_cast<f32>(end);
        result = PATH_END;
    } else {
        param = ParticlePath::pathParameterAtLength(table, end, d, start);
    }
    const VxVector4 unit{1, 1, 1, 0}, origin{0, 0, 0, 0};
    const EffectStripModel* on = onModel ? &model : nullptr;
    const u32 joint = pathJoint();
    VxVector4 point{0, 0, 0, 0}, normal;
    if (param < static_cast<f32>(end)) {
        const f32 whole = std::floor(param);
        const u32 fp = static_cast<u32>(whole);
        const u32 seg = fp / s;
        // With s = 8 and param = 19.25, the sample is 19, the segment 19 / 8 = 2 and t = (3 +
        // 0.25) / 8 = 0.40625.
        const f32 t = (static_cast<f32>(fp % s) + (param - whole)) / static_cast<f32>(s);
        const u32 kind = word & 0xFF;
        const u32 i1 = (seg + 1) % keys;
        // The tests repeat the fallbacks of buildPathLengths: a cubic needs four keys on an open
        // path, the other curve three keys and a following one. Anything else is sampled as a
        // straight line, as it was measured.
        if (kind == 3 && (closed || keys >= 4)) {
            u32 idx[4], select = 1;
            curveWindow(keys, seg, closed, idx, &select);
            if (on)
                mpPathStrip->sampleCubic(part, idx, select, t, unit, on, joint, origin, &point, &normal);
            else
                mpPathStrip->sampleCubicLocal(part, idx, select, t, unit, &point, &normal);
        } else if (kind == 2 && keys >= 3 && (closed || seg + 2 < keys)) {
            if (on)
                mpPathStrip->sampleHermite(part, seg, i1, (seg + 2) % keys, t, unit, on, joint, origin, &point,
                                           &normal);
            else
                mpPathStrip->sampleHermiteLocal(part, seg, i1, (seg + 2) % keys, t, unit, &point, &normal);
        } else if (on) {
            mpPathStrip->sampleLinear(part, seg, i1, t, unit, on, joint, origin, &point, &normal);
        } else {
            mpPathStrip->sampleLinearLocal(part, seg, i1, t, unit, &point, &normal);
        }
    } else if (on) {
        // At the full length a closed path is back at key 0, while an open one stands on its last
        // key.
        mpPathStrip->getVertex(part, closed ? 0 : keys - 1, unit, on, joint, origin, &point, &normal);
    } else {
        mpPathStrip->getVertexLocal(part, closed ? 0 : keys - 1, unit, &point, &normal);
    }
    // For a closed path this is the wrapped distance, so the next step adds to a value that stays
    // small however many laps are run.
    m->mDistance[slot] = d;
    m->mStrip.mStripOffset[slot] = param;
    // On the model the sample is the world position.
    *out = on ? xyz(point) : placePathOffset(xyz(point), m->mAngles, turned, m, m->mInfoOffset);
    return result;
}

// ---- Births ----

void cParticleGenerator::drawPathAngles(ParticleRecord* p, u16* trackFlags, f32 dirInput[3], VxVector4* angles) {
    // Gets the turn from the angle track if there is one, else from three ranges. The draws go to
    // dirInput with a track only, so that stepPathKind can evaluate a live track again with the
    // same random values.
    const u8* d = mpMotionParam;
    if (const u8* track = motionTrack(0x38, ParticleTrack::kVectorKey)) {
        const u32 header = readLE32(track);
        const bool live = ParticleTrack::isLive(header);
        if (header & 0x100u) {
            u32 R[3];
            for (u32 k = 0; k < 3; ++k) {
                R[k] = randomInt(&mMotionRandomIndex);
                // The raw bits of the integers are copied into the float array, not converted,
                // because a float cannot hold each 32-bit value exactly. stepPathKind copies them
                // back the same way, guided by ANGLE_TRACK_INTEGER.
                std::memcpy(&dirInput[k], &R[k], 4);
            }
            ParticleTrack::evaluateAngleTrack(angles, track, selectTrackInput(track, p), R);
            if (live) *trackFlags |= ParticlePathMotion::ANGLE_TRACK | ParticlePathMotion::ANGLE_TRACK_INTEGER;
        } else {
            for (u32 k = 0; k < 3; ++k) dirInput[k] = randomFloat(&mMotionRandomIndex);
            ParticleTrack::evaluateVectorTrack(angles, track, selectTrackInput(track, p), dirInput);
            if (live) *trackFlags |= ParticlePathMotion::ANGLE_TRACK;
        }
        // Marked as turned even if the first angles are zero, because a live track can give other
        // angles later and the placement skips the rotation without this flag.
        if (live) *trackFlags |= ParticlePathMotion::TURNED;
    } else {
        const f32 x = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x10);
        const f32 y = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x18);
        const f32 z = rangedAt(d, randomFloat(&mMotionRandomIndex), 0x20);
        *angles = {x, y, z, 0.0f};
    }
    angles->w = 0.0f;
    // Fixed angles that are all zero leave the flag clear, which saves building a rotation matrix
    // at each placement.
    if (angles->x != 0.0f || angles->y != 0.0f || angles->z != 0.0f) *trackFlags |= ParticlePathMotion::TURNED;
}

// One draw is taken whether the timer comes from a track or a range, so both use up the same
// number of random values. The result is cut to 16 bits; stepPathKind counts it down at the path's
// end.
u16 cParticleGenerator::drawPathTimer(const ParticleRecord* p) {
    const u32 R = randomInt(&mMotionRandomIndex);
    if (const u8* track = motionTrack(0x42, ParticleTrack::kIntKey))
        return static_cast<u16>(ParticleTrack::evaluateIntTrack(track, selectTrackInput(track, p), R));
    return static_cast<u16>(
        ParticleTrack::rangedU16(readLE16(mpMotionParam + 0x44), readLE16(mpMotionParam + 0x46), R));
}

namespace particle_path {

// Speed (its track or range), the speed change and the start distance from
// three draws; kinds 3, 4 and 6 share them.
template <class Gen, class Rec>
void drawPathTravel(Gen* g, const ParticleRecord* p, Rec* m, const u8* d, const u8* speedTrack) {
    // The initialisers run in order from left to right, so a, b and c are the first, second and
    // third draw. Moved into the arguments of one call, they would have no fixed order.
    const f32 a = g->randomFloat(&g->mMotionRandomIndex), b = g->randomFloat(&g->mMotionRandomIndex),
              c = g->randomFloat(&g->mMotionRandomIndex);
    if (speedTrack) {
        // The draw is kept so that a live track can be evaluated again at each step with the same
        // random value.
        m->mSpeedInput = a;
        m->mSpeed = ParticleTrack::evaluateScalarTrack(speedTrack, g->selectTrackInput(speedTrack, p), a);
        if (ParticleTrack::isLive(readLE32(speedTrack))) m->mTrackFlags |= ParticleMotion::TRACK_SPEED;
    } else {
        m->mSpeed = rangedAt(d, a, 0x28);
    }
    m->mAccelScale = rangedAt(d, b, 0x48);
    // Both slots start at the same distance, so the first step can add the speed to either one.
    m->mDistance[0] = m->mDistance[1] = rangedAt(d, c, 0x70);
}

// Without birth info each field is cleared, so the placement uses a zero offset and no strip data
// instead of what the record held before.
template <class Rec>
void copyInfo(Rec* m, const cParticleGenerator::EmitInfo* info) {
    m->mInfoOffset = info ? xyz(info->mOffset) : VxVector4{0, 0, 0, 0};
    m->mStripWord = info ? info->mStripWord : 0u;
    m->mStripElement = info ? info->mStripElement : 0;
    m->mStripCount = info ? info->mStripCount : 0;
    m->mStripParam = info ? info->mStripParam : 0.0f;
    m->mStripParam2 = info ? info->mStripParam2 : 0.0f;
}

}  // namespace particle_path

void cParticleGenerator::initMotionStrandPath(ParticleRecord* p, ParticleMotion* motion, const EmitInfo* info) {
    auto* m = reinterpret_cast<ParticleStrandPathMotion*>(motion);
    // A plain assignment that clears old flags. It has to come before the draws below, which add
    // their own flags to it.
    m->mTrackFlags = ParticlePathMotion::ON_PATH;
    drawPathTravel(this, p, m, mpMotionParam, motionTrack(0x3A, ParticleTrack::kScalarKey));
    // The strand path keeps only the offset of the birth info. It is read by
    // moveAlongAttachedPath, which adds it in the emitter's rotation and scale.
    m->mOffsetCopy = info ? xyz(info->mOffset) : VxVector4{0, 0, 0, 0};
    drawPathAngles(p, &m->mTrackFlags, m->mDirInput, &m->mAngles);
    m->mMotionTimer = drawPathTimer(p);
    VxVector4 at;
    p->mDirFlags = static_cast<u16>(p->mDirFlags | stepStrandPath(m, &at, p->current(), stateSlot()));
    // Both slots get the same place, so the particle shows no movement at its birth.
    p->mPos[0] = p->mPos[1] = at;
}

void cParticleGenerator::initMotionStrip(ParticleRecord* p, ParticleMotion* motion, const EmitInfo* info) {
    auto* m = reinterpret_cast<ParticlePathMotion*>(motion);
    const u8* d = mpMotionParam;
    m->mTrackFlags = ParticlePathMotion::ON_PATH;
    drawPathTravel(this, p, m, d, motionTrack(0x3A, ParticleTrack::kScalarKey));
    m->mStrip.mStripOffset[0] = m->mStrip.mStripOffset[1] = 0.0f;
    m->mStrip.mRepeatCount = m->mStrip.mRepeatIndex = 0;
    const u32 word = readLE32(d + 0x40);
    // Either bit switches from travel by speed to travel in a counted number of stops, which
    // advanceStripDistance carries out.
    if (word & 0x1800u) {
        const f32 r = randomFloat(&mMotionRandomIndex);
        // The fraction is cut off before the base is added: base 4, spread 3 and draw 0.5 give 1 +
        // 4 = 5. A count of 0 sets no direction flag, so the particle travels by speed after all.
        m->mStrip.mRepeatCount =
            static_cast<u16>(static_cast<u32>(static_cast<f32>(readLE16(d + 0xCA)) * r) + readLE16(d + 0xC8));
        if (m->mStrip.mRepeatCount) {
            // Forward wins if both bits are set.
            m->mTrackFlags |= (word & 0x800u) ? ParticlePathMotion::STRIP_FORWARD : ParticlePathMotion::STRIP_BACKWARD;
            const f32 L = pathTotalLength();
            // The first stop is taken from the start distance: 10 stops, distance 3 and length 12
            // give 2.5, cut to 2. A start at or past the end leaves the index at 0.
            if (L > m->mDistance[0])
                m->mStrip.mRepeatIndex =
                    static_cast<u16>(static_cast<f32>(m->mStrip.mRepeatCount) * m->mDistance[0] / L);
        }
    }
    // Has to come before the first placement, which reads the copied offset and strip data.
    copyInfo(m, info);
    drawPathAngles(p, &m->mTrackFlags, m->mDirInput, &m->mAngles);
    m->mMotionTimer = drawPathTimer(p);
    const u32 slot = p->current();
    VxVector4 at;
    if (p->mDirFlags & 0x4000u) {
        // The travel direction: one step ahead, then back to the birth.
        const f32 distance = m->mDistance[slot];
        const u16 index = m->mStrip.mRepeatIndex;
        // Both slots hold the start distance at this point, so adding the speed to the other
        // slot's value gives the place one step ahead.
        advanceStripDistance(m, slot);
        VxVector4 ahead;
        stepStripPath(m, &ahead, slot);
        // The trial step changed the distance, the stop index and the search hint, and all three
        // are put back. With the hint left ahead, the second search would not start from the
        // beginning.
        m->mDistance[slot] = distance;
        m->mStrip.mRepeatIndex = index;
        m->mStrip.mStripOffset[slot] = 0.0f;
        // Only the flags of the real placement are kept, so a path that ends within the trial step
        // does not mark the birth.
        const u32 flags = stepStripPath(m, &at, slot);
        const VxVector4 dir = xyz(vxSub(ahead, at));
        if (vxDot3(dir, dir) > kSmall) m->mDir = dir;
        p->mDirFlags =
            static_cast<u16>(p->mDirFlags | flags | ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD);
    } else {
        p->mDirFlags = static_cast<u16>(p->mDirFlags | stepStripPath(m, &at, slot));
    }
    p->mPos[0] = p->mPos[1] = at;
}

// Evaluates the path track with the three values drawn at birth, so one particle follows one curve
// while input moves on. Without a track it gives a zero offset and not ended.
VxVector4 cParticleGenerator::pathTrackPoint(const ParticlePathMotion* m, u32 input, bool* ended) const {
    VxVector4 point{0, 0, 0, 0};
    if (ended) *ended = false;
    const u8* track = ParticleTrack::resolveTrack(mpMotionParam, readLE32(mpMotionParam + 0x70), mpBodyEnd,
                                                  ParticleTrack::kVectorKey);
    if (!track) return point;
    u32 state = 0;
    ParticleTrack::evaluateVectorTrack(&point, track, input, m->mPathInput, &state);
    // A looping track reaches its last part again and again, so it never counts as ended.
    if (ended) *ended = state == ParticleTrack::STATE_LAST && !(readLE32(track) & ParticleTrack::LOOP);
    point.w = 0.0f;
    return point;
}

void cParticleGenerator::initMotionTrackPath(ParticleRecord* p, ParticleMotion* motion, const EmitInfo* info) {
    auto* m = reinterpret_cast<ParticlePathMotion*>(motion);
    m->mTrackFlags = ParticlePathMotion::ON_PATH;
    copyInfo(m, info);
    drawPathAngles(p, &m->mTrackFlags, m->mDirInput, &m->mAngles);
    f32 draws[3];
    // The three values are drawn even without a track, so the timer drawn after them gets the same
    // random value either way.
    for (f32& x : draws) x = randomFloat(&mMotionRandomIndex);
    m->mPathInput[0] = m->mPathInput[1] = m->mPathInput[2] = 0.0f;
    const u8* track = ParticleTrack::resolveTrack(mpMotionParam, readLE32(mpMotionParam + 0x70), mpBodyEnd,
                                                  ParticleTrack::kVectorKey);
    // Stored before pathTrackPoint is called below, which reads mPathInput.
    if (track) std::memcpy(m->mPathInput, draws, sizeof(draws));
    m->mMotionTimer = drawPathTimer(p);
    const VxVector4 point = track ? pathTrackPoint(m, selectTrackInput(track, p), nullptr) : VxVector4{0, 0, 0, 0};
    VxVector4 at;
    p->mDirFlags = static_cast<u16>(p->mDirFlags | stepTrackPath(m, point, &at));
    p->mPos[0] = p->mPos[1] = at;
}

void cParticleGenerator::initMotionAxis(ParticleRecord* p, ParticleMotion* motion, const EmitInfo* info) {
    auto* m = reinterpret_cast<ParticlePathMotion*>(motion);
    m->mTrackFlags = ParticlePathMotion::ON_PATH;
    drawPathTravel(this, p, m, mpMotionParam, motionTrack(0x3A, ParticleTrack::kScalarKey));
    copyInfo(m, info);
    drawPathAngles(p, &m->mTrackFlags, m->mDirInput, &m->mAngles);
    m->mMotionTimer = drawPathTimer(p);
    const u32 slot = p->current();
    VxVector4 at;
    // Finds the travel direction with a trial step, as the strip birth does, but only the distance
    // has to be put back: from distance 5 at speed 2 it samples at 7, then again at 5.
    if (p->mDirFlags & 0x4000u) {
        const f32 distance = m->mDistance[slot];
        m->mDistance[slot] = distance + m->mSpeed;
        VxVector4 ahead;
        stepAxis(m, &ahead, slot);
        m->mDistance[slot] = distance;
        const u32 flags = stepAxis(m, &at, slot);
        const VxVector4 dir = xyz(vxSub(ahead, at));
        if (vxDot3(dir, dir) > kSmall) m->mDir = dir;
        p->mDirFlags =
            static_cast<u16>(p->mDirFlags | flags | ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD);
    } else {
        p->mDirFlags = static_cast<u16>(p->mDirFlags | stepAxis(m, &at, slot));
    }
    p->mPos[0] = p->mPos[1] = at;
}

// ---- Steps ----

void cParticleGenerator::advanceStripDistance(ParticlePathMotion* m, u32 slot) const {
    slot &= 1;
    // Without stops, the distance is the other slot's value plus the speed. With stops, the speed
    // has no part in the distance.
    if (!(m->mTrackFlags & (ParticlePathMotion::STRIP_FORWARD | ParticlePathMotion::STRIP_BACKWARD))) {
        m->mDistance[slot] = m->mDistance[slot ^ 1u] + m->mSpeed;
        return;
    }
    // The index is one value for both slots, so each call moves it on by one stop; that is why the
    // strip birth saves it around its trial step.
    const s32 n = m->mStrip.mRepeatCount;
    s32 i = m->mStrip.mRepeatIndex;
    const bool closed = (readLE16(mpMotionParam + 0x78) & 0x800u) != 0;
    const bool forward = (m->mTrackFlags & ParticlePathMotion::STRIP_FORWARD) != 0;
    if (closed) {
        if (forward) {
            // On a closed path stop n is the same place as stop 0, so each direction leaves one of
            // them out and does not pause there. With n = 4, forward runs 0, 1, 2, 3, 0 and
            // backward 4, 3, 2, 1, 4.
            i = i + 1 >= n ? 0 : i + 1;
        } else {
            i = i - 1 <= 0 ? n : i - 1;
        }
    } else {
        // An open path stops at its ends: forward stays at n, backward at 0.
        i = forward ? (i + 1 > n ? n : i + 1) : (i - 1 < 0 ? 0 : i - 1);
    }
    const f32 t = n > 0 ? static_cast<f32>(i) / static_cast<f32>(n) : 0.0f;
    const f32 a = readLEF32(mpMotionParam + 0xC0), b = readLEF32(mpMotionParam + 0xC4);
    // A cubic Bezier easing from 0 to 1 with a and b as its inner values. With a = 1/3 and b = 2/3
    // it gives t itself; with both 0, t = 0.5 gives 0.125, so a path of length 8 puts the particle
    // at 1.
    const f32 e = 3.0f * a * t * (1.0f - t) * (1.0f - t) + 3.0f * b * t * t * (1.0f - t) + t * t * t;
    // At the last stop e is exactly 1, so the distance equals the total length and an open path
    // reports its end.
    m->mDistance[slot] = e * pathTotalLength();
    m->mStrip.mRepeatIndex = static_cast<u16>(i);
}

// Turns the last movement along the path into the start of free flight: its direction carries the
// new speed and acceleration. Clearing ON_PATH at the end makes stepPathKind hand the particle to
// moveAccel from the next step on.
void cParticleGenerator::releaseFromPath(ParticleRecord*, ParticleMotion* m, const VxVector4& move) {
    const u8* d = mpMotionParam;
    const VxVector4 dir = unitOr(move);
    if (const u8* speed = motionTrack(0x3A, ParticleTrack::kScalarKey)) {
        m->mSpeedInput = randomFloat(&mMotionRandomIndex);
        m->mSpeed = ParticleTrack::evaluateScalarTrack(speed, trackInput(speed), m->mSpeedInput);
        if (ParticleTrack::isLive(readLE32(speed))) m->mTrackFlags |= ParticleMotion::TRACK_SPEED;
    } else {
        // Without a speed track the low byte of the word at 0x40 decides: 1 keeps the length of
        // the last move as the speed, 2 draws a new one, and other values start at rest, with only
        // acceleration and gravity left to move the particle.
        switch (d[0x40]) {
            case 1: m->mSpeed = vxLength3(move); break;
            case 2: m->mSpeed = rangedAt(d, randomFloat(&mMotionRandomIndex), 0xD0); break;
            default: m->mSpeed = 0.0f; break;
        }
    }
    m->mAccelScale = rangedAt(d, randomFloat(&mMotionRandomIndex), 0xD8);
    const f32 gravityCoef = mpEffect ? mpEffect->mGravityCoef : 1.0f;
    const f32 yScale = (m->mMotionFlags & ParticleMotion::GRAVITY_Y_SCALED) ? mAxisScale.y : 1.0f;
    m->mGravityStep = rangedAt(d, randomFloat(&mMotionRandomIndex), 0xE0) * gravityCoef * yScale;
    // The gravity value starts at zero and builds on the step drawn above, unless a gravity track
    // gives it a starting value.
    m->mGravity = 0.0f;
    if (const u8* gravity = motionTrack(0x3C, ParticleTrack::kScalarKey)) {
        m->mGravityInput = randomFloat(&mMotionRandomIndex);
        m->mGravity = ParticleTrack::evaluateScalarTrack(gravity, trackInput(gravity), m->mGravityInput) * mAxisScale.y;
        if (ParticleTrack::isLive(readLE32(gravity))) m->mTrackFlags |= ParticleMotion::TRACK_GRAVITY;
    }
    m->mVelocity = xyz(vxScale(dir, m->mSpeed));
    m->mAccel = xyz(vxScale(dir, m->mAccelScale));
    m->mTrackFlags = static_cast<u16>(m->mTrackFlags & ~ParticlePathMotion::ON_PATH);
}

// Places a particle at the state held in one slot without moving that state on. The previous flag
// matters to kind 4 only, where it picks the other of the two strand buffers, so that an old place
// is measured on the old strand.
u32 cParticleGenerator::placePathKind(ParticleRecord*, ParticleMotion* motion, u32 kind, u32 slot, u32 input,
                                      bool previous, VxVector4* out) {
    switch (kind) {
        case 3: return stepStripPath(reinterpret_cast<ParticlePathMotion*>(motion), out, slot);
        case 4:
            return stepStrandPath(reinterpret_cast<ParticleStrandPathMotion*>(motion), out, slot,
                                  previous ? stateSlot() ^ 1u : stateSlot());
        case 5: {
            auto* m = reinterpret_cast<ParticlePathMotion*>(motion);
            bool ended = false;
            const VxVector4 point = pathTrackPoint(m, input, &ended);
            // The end of a track is found by the evaluation, not by the placement, so it is added
            // to the result here.
            return stepTrackPath(m, point, out) | (ended ? PATH_END : 0u);
        }
        default: return stepAxis(reinterpret_cast<ParticlePathMotion*>(motion), out, slot);
    }
}

// Does one step for the four path kinds, in this order: renew the previous place, advance, place,
// test collision, deal with the path's end, store. False means the particle is to die. With
// replaceOnly it is placed again without advancing, colliding or being released.
bool cParticleGenerator::stepPathKind(ParticleRecord* p, ParticleMotion* m, u32 kind, bool replaceOnly) {
    const u32 state = m->mMotionFlags & ParticleMotion::STATE_MASK;
    if (state == ParticleMotion::STATE_HELD) return true;
    if (state == ParticleMotion::STATE_DEAD) return false;
    if (!(m->mTrackFlags & ParticlePathMotion::ON_PATH)) {
        if (!replaceOnly) return moveAccel(p, m);
        p->mDirFlags = static_cast<u16>(p->mDirFlags | ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD);
        return true;
    }
    auto* pm = reinterpret_cast<ParticlePathMotion*>(m);
    auto* sm = reinterpret_cast<ParticleStrandPathMotion*>(m);
    // Kind 4 has a record layout of its own, so its angles must be reached through its own type.
    // The speed and distance fields are used through the shared base.
    VxVector4* angles = kind == 4 ? &sm->mAngles : &pm->mAngles;
    const u32 cur = p->current(), prevSlot = p->previous();
    // Copied before the slots are written, because the collision test and the release need the
    // movement from the place actually stored.
    const VxVector4 prev = p->mPos[prevSlot];
    VxVector4 cur3;
    u32 flags = 0;
    const u8* pathTrack = kind == 5 ? ParticleTrack::resolveTrack(mpMotionParam, readLE32(mpMotionParam + 0x70),
                                                                  mpBodyEnd, ParticleTrack::kVectorKey)
                                    : nullptr;
    const u32 input = pathTrack ? selectTrackInput(pathTrack, p) : 0u;
    // Particles in the emitter's frame recompute the previous position with
    // the frame as it is now.
    const bool inFrame = (mMode & (1u << 29)) != 0;
    VxVector4 prevInFrame = prev;
    if (inFrame) {
        const u32 prevInput = pathTrack ? selectPrevTrackInput(pathTrack, p) : 0u;
        // Runs before the advance below, because for a strip it also renews the previous slot's
        // parameter, which then serves as the new slot's search hint. Its result is dropped, so an
        // end already reached at the old place is not reported twice.
        placePathKind(p, m, kind, prevSlot, prevInput, true, &prevInFrame);
    }
    if (replaceOnly) {
        placePathKind(p, m, kind, cur, input, false, &cur3);
        flags |= ParticleRecord::DIR_JUMP;
    } else {
        if (m->mTrackFlags & ParticlePathMotion::ANGLE_TRACK) {
            if (const u8* track = motionTrack(0x38, ParticleTrack::kVectorKey)) {
                if (m->mTrackFlags & ParticlePathMotion::ANGLE_TRACK_INTEGER) {
                    u32 R[3];
                    // The integer draws were stored as raw bits in the float array, so they are
                    // copied out and not converted.
                    std::memcpy(R, m->mDirInput, sizeof(R));
                    ParticleTrack::evaluateAngleTrack(angles, track, selectTrackInput(track, p), R);
                } else {
                    ParticleTrack::evaluateVectorTrack(angles, track, selectTrackInput(track, p), m->mDirInput);
                }
                angles->w = 0.0f;
            }
        }
        // The track replaces the speed before it is used, so with a live track the acceleration
        // added further down lasts only until the next evaluation.
        if (m->mTrackFlags & ParticleMotion::TRACK_SPEED) {
            if (const u8* speed = motionTrack(0x3A, ParticleTrack::kScalarKey))
                m->mSpeed = ParticleTrack::evaluateScalarTrack(speed, selectTrackInput(speed, p), m->mSpeedInput);
        }
        if (kind == 3) {
            advanceStripDistance(pm, cur);
            // The search runs forward only. A particle moving backward now lies before its last
            // parameter, so it searches from the start; one moving forward goes on from where it
            // was.
            pm->mStrip.mStripOffset[cur] = m->mSpeed < 0.0f ? 0.0f : pm->mStrip.mStripOffset[prevSlot];
            // Added after the distance is advanced, so this step still uses the old speed: speed 2
            // and acceleration 0.5 give steps of 2, 2.5 and 3. Kind 5 needs none of this, as its
            // place follows from the track input.
            m->mSpeed += m->mAccelScale;
        } else if (kind == 4 || kind == 6) {
            m->mDistance[cur] = m->mDistance[prevSlot] + m->mSpeed;
            m->mSpeed += m->mAccelScale;
        }
        flags |= placePathKind(p, m, kind, cur, input, false, &cur3);
    }
    const u8* c = collisionBlock();
    if (!replaceOnly && (m->mMotionFlags & ParticleMotion::STATE_MASK) == ParticleMotion::STATE_COLLIDING && c &&
        !(readLE32(c) & 0x800u)) {
        // Measured from the stored previous place and not from the one recomputed in the emitter's
        // frame, so movement of the emitter itself counts in the test.
        const VxVector4 step = xyz(vxSub(cur3, prev));
        VxVector4 out = step;
        const u32 hit = testCollision(m, prev, step, &cur3, &out);
        if (hit & HIT_DEAD) return false;
        // After a contact the speed and gravity tracks are switched off, so they cannot overwrite
        // the motion that follows from it.
        if (hit & HIT_CONTACT)
            m->mTrackFlags =
                static_cast<u16>(m->mTrackFlags & ~(ParticleMotion::TRACK_SPEED | ParticleMotion::TRACK_GRAVITY));
        flags |= hit & ~HIT_DEAD;
    }
    if (!replaceOnly && (flags & PATH_END)) {
        const u32 word = readLE32(mpMotionParam + 0x40);
        // Bit 0x200 kills the particle at the path's end, ahead of any mark, wait or release.
        if (word & 0x200u) return false;
        if (word & 0x400u) flags |= HIT_MARK_A;
        // With a low byte of zero there is no release, and the particle stays under the control of
        // its path.
        if (word & 0xFFu) {
            // Bit 0x100 skips the wait. Otherwise each step that reports the end takes one off the
            // timer and the step that finds it at 0 releases: a timer of 2 waits for two steps and
            // releases on the third.
            if (word & 0x100u) m->mMotionTimer = 0;
            if (m->mMotionTimer != 0)
                --m->mMotionTimer;
            else
                releaseFromPath(p, m, xyz(vxSub(cur3, prev)));
        }
    }
    // Written back so that both stored places belong to the emitter's present frame and the
    // movement between them leaves out the emitter's own.
    if (inFrame) p->mPos[prevSlot] = xyz(prevInFrame);
    p->mPos[cur] = xyz(cur3);
    const VxVector4 dir = xyz(vxSub(cur3, inFrame ? prevInFrame : prev));
    // A step of almost no length keeps the former direction, so a particle waiting at the path's
    // end does not lose its heading.
    if (vxDot3(dir, dir) > kVxEpsilon) m->mDir = dir;
    p->mDirFlags =
        static_cast<u16>(p->mDirFlags | flags | ParticleRecord::DIR_HAS_DIRECTION | ParticleRecord::DIR_WORLD);
    return true;
}

// The four entry points differ only in the kind number they hand on; it must match the record
// layout that the births of that kind filled in.
bool cParticleGenerator::moveStrip(ParticleRecord* p, ParticleMotion* m, bool replaceOnly) {
    return stepPathKind(p, m, 3, replaceOnly);
}

bool cParticleGenerator::moveStrandPath(ParticleRecord* p, ParticleMotion* m, bool replaceOnly) {
    return stepPathKind(p, m, 4, replaceOnly);
}

bool cParticleGenerator::moveTrackPath(ParticleRecord* p, ParticleMotion* m, bool replaceOnly) {
    return stepPathKind(p, m, 5, replaceOnly);
}

bool cParticleGenerator::moveAxis(ParticleRecord* p, ParticleMotion* m, bool replaceOnly) {
    return stepPathKind(p, m, 6, replaceOnly);
}
