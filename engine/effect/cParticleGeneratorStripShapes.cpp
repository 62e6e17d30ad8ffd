// Births on the entry's emit strip: the choice of the strip element by the
// manager block's placement word and the samplers of the five placement
// kinds (points, edges, three-point curves, four-point splines and
// triangles) on the effect strip's geometry, in the strip's own space or
// deformed by the effect unit's model.

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/effect/uEffect.h"
#include "engine/model/uModel.h"

namespace strip_shapes {

// Byte position of the placement word in the manager block. The word holds the kind in bits 0 to
// 7, the flags in bits 8 to 15 and the strip number from bit 16 up.
constexpr u32 kPlacementField = 0x7C;
constexpr u32 kDivisionsField = 0xA0;
// The PLACE values apply to the flag byte after the word has been shifted right by 8, not to the
// raw word.
constexpr u32 PLACE_SEQUENTIAL = 0x1;
constexpr u32 PLACE_REVERSE = 0x2;
constexpr u32 PLACE_CLOSED = 0x8;
constexpr u32 PLACE_CENTRED = 0x10;
constexpr u32 PLACE_RANDOM_STRIP = 0x20;
constexpr u32 PLACE_ON_MODEL = 0x40;
// A bit of mStripWord, above the 16 bits of the strip number. It is separate from PLACE_CLOSED,
// which pickStripSegment translates into it.
constexpr u32 STRIP_CLOSED = 1u << 27;

}  // namespace strip_shapes

using namespace strip_shapes;

// Without a manager block the word is 0, which means kind 0, no flags and strip 0.
u32 cParticleGenerator::stripPlacement() const {
    return mpManagerParam ? readLE32(mpManagerParam + kPlacementField) : 0u;
}

// Reads a single vertex in the strip's own space. An element outside the strip fails here, which
// also covers an empty strip, where pickStripElement returns 0.
bool cParticleGenerator::samplePoint(const EmitInfo& params, VxVector4* position, VxVector4* normal) const {
    const rEffectStrip* strip = emitStrip();
    const u32 part = params.mStripWord & 0xFFFF;
    return strip && params.mStripElement < strip->getVertexCount(part) &&
        strip->getVertexLocal(part, params.mStripElement, mShapeScale, position, normal);
}

// mStripParam gives the place between the two vertices. The caller chooses both, so wrapping is
// decided there.
bool cParticleGenerator::sampleEdge(const EmitInfo& params, u32 first, u32 second, VxVector4* position,
                                    VxVector4* normal) const {
    const rEffectStrip* strip = emitStrip();
    const u32 part = params.mStripWord & 0xFFFF;
    return strip && strip->sampleLinearLocal(part, first, second, params.mStripParam, mShapeScale, position, normal);
}

// Samples a curve through the chosen point and the two after it. With 5 points and element 3 the
// indices are 3, 4 and 0: a closed strip bends on to point 0, an open one samples the edge from 3
// to 4.
bool cParticleGenerator::sampleCurve3(const EmitInfo& params, VxVector4* position, VxVector4* normal) const {
    const rEffectStrip* strip = emitStrip();
    const u32 n = params.mStripCount, i = params.mStripElement;
    if (!strip || n == 0) return false;
    const u32 a = i % n, b = (i + 1) % n, c = (i + 2) % n;
    // An open strip does not wrap: a curve that would run past its end
    // (from the last point or the one before it) is the edge.
    if (!(params.mStripWord & STRIP_CLOSED) && (b <= a || c <= b)) return sampleEdge(params, a, b, position, normal);
    return strip->sampleHermiteLocal(params.mStripWord & 0xFFFF, a, b, c, params.mStripParam, mShapeScale, position,
                                     normal);
}

namespace strip_shapes {

// The four points and the segment of a spline sample; false when the
// element starts no segment.
bool curve4Elements(const cParticleGenerator::EmitInfo& params, u32 idx[4], u32* segment) {
    const u32 n = params.mStripCount, i = params.mStripElement;
    // Fewer than four points cannot fill idx, and the index arithmetic below relies on this.
    if (n < 4 || i >= n) return false;
    *segment = 1;
    if (params.mStripWord & STRIP_CLOSED) {
        // On a closed strip the chosen point is always the second of the four, so segment stays 1
        // and the neighbours wrap. With 6 points, element 4 gives 3, 4, 5, 0 and element 5 gives
        // 4, 5, 0, 1.
        if (i == 0) {
            idx[0] = n - 1, idx[1] = 0, idx[2] = 1, idx[3] = 2;
        } else if (i == n - 2) {
            idx[0] = n - 3, idx[1] = n - 2, idx[2] = n - 1, idx[3] = 0;
        } else if (i == n - 1) {
            idx[0] = n - 2, idx[1] = n - 1, idx[2] = 0, idx[3] = 1;
        } else {
            idx[0] = i - 1, idx[1] = i, idx[2] = i + 1, idx[3] = i + 2;
        }
        return true;
    }
    *segment = i == 0 ? 0u : i == n - 2 ? 2u : 1u;
    // The last point of an open strip starts no segment of its own.
    if (i + 1 >= n) return false;
    // An open strip shifts the window instead of wrapping. With 6 points, element 0 uses points 0
    // to 3 with segment 0, element 2 uses 1 to 4 with segment 1, and element 4 uses 2 to 5 with
    // segment 2.
    for (u32 k = 0; k < 4; ++k) idx[k] = i - *segment + k;
    return true;
}

// The three points of a curve sample, or the edge (c = a) where an open
// strip would wrap.
bool curve3Elements(const cParticleGenerator::EmitInfo& params, u32* a, u32* b, u32* c) {
    const u32 n = params.mStripCount, i = params.mStripElement;
    // Guards the remainders below against a zero divisor.
    if (n == 0) return false;
    *a = i % n, *b = (i + 1) % n, *c = (i + 2) % n;
    // c equal to a is the mark for an edge that sampleShapeOnModel tests. A closed strip of two
    // points gets it by itself, as (i + 2) % 2 is i again.
    if (!(params.mStripWord & STRIP_CLOSED) && (*b <= *a || *c <= *b)) *c = *a;
    return true;
}

}  // namespace strip_shapes

// curve4Elements decides both the four points and which of the spans between them is sampled; a
// point that starts no span makes the sample fail.
bool cParticleGenerator::sampleCurve4(const EmitInfo& params, VxVector4* position, VxVector4* normal) const {
    const rEffectStrip* strip = emitStrip();
    u32 idx[4], segment = 1;
    if (!strip || !curve4Elements(params, idx, &segment)) return false;
    return strip->sampleCubicLocal(params.mStripWord & 0xFFFF, idx, segment, params.mStripParam, mShapeScale, position,
                                   normal);
}

// The three weights add up to 1. pickStripTriangle chooses u and v so that the third is not
// negative.
bool cParticleGenerator::sampleTriangle(const EmitInfo& params, VxVector4* position, VxVector4* normal) const {
    const rEffectStrip* strip = emitStrip();
    const f32 u = params.mStripParam, v = params.mStripParam2;
    return strip &&
        strip->sampleTriangleLocal(params.mStripWord & 0xFFFF, params.mStripElement, u, v, 1.0f - u - v, mShapeScale,
                                   position, normal);
}

// Fills out from the effect's live parent, and fails when there is none or it is not a uModel. The
// kind test has to precede the cast. On failure sampleShape carries on in the strip's own space.
bool cParticleGenerator::effectStripModel(EffectStripModel* out) const {
    uCoord* parent = mpEffect ? mpEffect->getLiveParent() : nullptr;
    if (!parent || !parent->isKindOf(&uModel::DTI)) return false;
    return out->fromModel(static_cast<uModel*>(parent));
}

// The counterpart of the local samplers for a strip bound to a model: the same kinds, but through
// the strip calls that take the model and the joint. True means the outputs are already in the
// world.
bool cParticleGenerator::sampleShapeOnModel(const EmitInfo& params, const EffectStripModel& model, VxVector4* position,
                                            VxVector4* normal) const {
    *position = *normal = {0, 0, 0, 0};
    const rEffectStrip* strip = emitStrip();
    if (!strip) return false;
    const u32 part = params.mStripWord & 0xFFFF;
    // The emitter's joint number carries a rigid strip.
    const u32 joint = mpJoint ? static_cast<u32>(mpJoint->mBoneNo) & 0xFFu : 0xFFu;
    // The offset goes into the strip call as origin, whereas sampleShape adds it after sampling.
    const VxVector4& o = params.mOffset;
    const VxVector4 origin{o.x, o.y, o.z, 0.0f};
    const u32 i = params.mStripElement;
    switch (stripPlacement() & 0xFF) {
        case 0: return strip->getVertex(part, i, mShapeScale, &model, joint, origin, position, normal);
        case 1: {
            // A count of 0 becomes 1, so the remainder below has a divisor.
            const u32 n = params.mStripCount ? params.mStripCount : 1u;
            return strip->sampleLinear(part, i, (i + 1u) % n, params.mStripParam, mShapeScale, &model, joint, origin,
                                       position, normal);
        }
        case 2: {
            u32 a, b, c;
            if (!curve3Elements(params, &a, &b, &c)) return false;
            // The mark of curve3Elements for a curve that is only an edge.
            if (c == a)
                return strip->sampleLinear(part, a, b, params.mStripParam, mShapeScale, &model, joint, origin, position,
                                           normal);
            return strip->sampleHermite(part, a, b, c, params.mStripParam, mShapeScale, &model, joint, origin, position,
                                        normal);
        }
        case 3: {
            u32 idx[4], segment = 1;
            if (!curve4Elements(params, idx, &segment)) return false;
            return strip->sampleCubic(part, idx, segment, params.mStripParam, mShapeScale, &model, joint, origin,
                                      position, normal);
        }
        case 4: {
            const f32 u = params.mStripParam, v = params.mStripParam2;
            return strip->sampleTriangle(part, i, u, v, 1.0f - u - v, mShapeScale, &model, joint, origin, position,
                                         normal);
        }
        default: return false;
    }
}

// The result tells the space, not the success: true for world, false for the strip's own space.
// sampleShapeOffset relies on this to know whether the owner's matrix is still to be applied.
bool cParticleGenerator::sampleShape(const EmitInfo& params, VxVector4* position, VxVector4* normal) const {
    *position = *normal = {0, 0, 0, 0};
    if (params.mStripWord & STRIP_ON_MODEL) {
        EffectStripModel model;
        // If no model can be had, the sample falls through to the strip's own space.
        if (effectStripModel(&model)) return sampleShapeOnModel(params, model, position, normal);
    }
    bool sampled = false;
    switch (stripPlacement() & 0xFF) {
        case 0: sampled = samplePoint(params, position, normal); break;
        case 1: {
            const u32 n = params.mStripCount ? params.mStripCount : 1u;
            // The second vertex wraps, which forms the closing edge: with 5 points, element 4 runs
            // from 4 to 0.
            sampled = sampleEdge(params, params.mStripElement, (params.mStripElement + 1u) % n, position, normal);
            break;
        }
        case 2: sampled = sampleCurve3(params, position, normal); break;
        case 3: sampled = sampleCurve4(params, position, normal); break;
        case 4: sampled = sampleTriangle(params, position, normal); break;
        // An unknown kind leaves before the offset is added, so the position stays zero.
        default: return false;
    }
    // Drops whatever a failed sampler left behind; the position then becomes the offset alone,
    // with a zero normal.
    if (!sampled) *position = *normal = {0, 0, 0, 0};
    *position = {position->x + params.mOffset.x, position->y + params.mOffset.y, position->z + params.mOffset.z, 0.0f};
    normal->w = 0.0f;
    // The strip's own space.
    return false;
}

// Gives the world position of the sample with a further offset added. Bit 0x400 of the raw
// placement word decides whether that offset follows the owner's axes or is aligned to the sampled
// normal.
VxVector4 cParticleGenerator::sampleShapeOffset(const EmitInfo& params, const VxVector4& offset) const {
    VxVector4 p, n;
    if (sampleShape(params, &p, &n)) {
        // Already in the world (on the owner's model): the offset scaled by
        // the owner and turned by its axes, or onto the sampled normal.
        VxVector4 o;
        if (stripPlacement() & 0x400u) {
            o = vxTransformVector(offset, mScaledMatrix);
        } else {
            // The alignment matrix does not contain the owner's scale, so it is applied by hand on
            // the next line. The other branch gets it from mScaledMatrix.
            o = vxTransformVector(offset, alignmentMatrix((mMatrixFlags >> 4) & 0xF, n));
            o = {o.x * mAxisScale.x, o.y * mAxisScale.y, o.z * mAxisScale.z, 0.0f};
        }
        return {p.x + o.x, p.y + o.y, p.z + o.z, 0.0f};
    }
    VxVector4 o = offset;
    // With the bit set the offset is left alone here, because the owner's matrix below turns and
    // scales it together with the point.
    if (!(stripPlacement() & 0x400u)) {
        const VxMatrix turn = alignmentMatrix((mMatrixFlags >> 4) & 0xF, n);
        o = vxTransformVector(offset, turn);
    }
    // One point transform of the sum, so the owner's translation is applied once.
    VxVector4 world = vxTransformPoint({p.x + o.x, p.y + o.y, p.z + o.z, 0.0f}, mScaledMatrix);
    world.w = 0.0f;
    return world;
}

// Chooses an index below count, from the serial or at random. With count 5 and serial 6,
// sequential gives 1 and reverse gives 3. If both flags are set, sequential wins.
u32 cParticleGenerator::pickStripElement(u32 count, u32 serial) {
    // Avoids a remainder by zero. The caller still stores a count of 0, which the samplers have to
    // handle.
    if (count == 0) return 0;
    const u32 flags = (stripPlacement() >> 8) & 0xFF;
    if (flags & PLACE_SEQUENTIAL) return serial % count;
    if (flags & PLACE_REVERSE) return count - serial % count - 1;
    // Only this branch draws from the motion counter, so the two ordered modes leave the random
    // sequence alone.
    return randomInt(&mMotionRandomIndex) % count;
}

// The strip has to be settled before its vertices are counted, since the count belongs to that
// strip. part is read and may be replaced; the caller writes it into mStripWord afterwards.
void cParticleGenerator::pickStripPoint(EmitInfo* info, const rEffectStrip* strip, u32* part, u32 serial) {
    const u32 placement = stripPlacement();
    if ((placement >> 8) & PLACE_RANDOM_STRIP) *part = randomInt(&mMotionRandomIndex) % strip->mPartsNum;
    const u32 n = strip->getVertexCount(*part);
    info->mStripElement = static_cast<u16>(pickStripElement(n, serial));
    info->mStripCount = static_cast<u16>(n);
}

void cParticleGenerator::pickStripTriangle(EmitInfo* info, const rEffectStrip* strip, u32* part, u32 serial) {
    const u32 placement = stripPlacement(), flags = (placement >> 8) & 0xFF;
    if (flags & PLACE_RANDOM_STRIP) {
        *part = randomInt(&mMotionRandomIndex) % strip->mPartsNum;
        // A drawn strip without triangles is given up for the strip named in the placement word,
        // or for strip 0 if that number is out of range.
        if (strip->getTriangleCount(*part) == 0) *part = placement >> 16 < strip->mPartsNum ? placement >> 16 : 0;
    }
    const u32 n = strip->getTriangleCount(*part);
    info->mStripElement = static_cast<u16>(pickStripElement(n, serial));
    info->mStripCount = static_cast<u16>(n);
    if (flags & PLACE_CENTRED) {
        // Equal weights: the third, 1 - u - v, is a third as well, which is the triangle's centre.
        info->mStripParam = info->mStripParam2 = 0.33333334f;
    } else {
        const f32 a = randomFloat(&mMotionRandomIndex);
        info->mStripParam = a;
        // Scaling by what a leaves keeps the sum within 1: a = 0.6 and a draw of 0.5 give 0.2,
        // leaving 0.2 for the third weight.
        info->mStripParam2 = (1.0f - a) * randomFloat(&mMotionRandomIndex);
    }
}

// Chooses a segment by its first point and a place t within it. With no divisions it picks a
// segment directly; otherwise it picks one of a fixed number of evenly spaced places and works out
// the segment from that.
void cParticleGenerator::pickStripSegment(EmitInfo* info, const rEffectStrip* strip, u32* part, u32 serial) {
    const u32 flags = (stripPlacement() >> 8) & 0xFF;
    const bool randomStrip = (flags & PLACE_RANDOM_STRIP) != 0;
    const bool closed = (flags & PLACE_CLOSED) != 0;
    // The block needs no null test: sampleEmitStrip calls this for kinds 1 to 3 only, and without
    // a block the kind is 0.
    const u32 divisions = readLE16(mpManagerParam + kDivisionsField);
    u32 n = strip->getVertexCount(*part);
    // Five points have 5 segments when closed and 4 when open.
    auto segments = [&](u32 points) { return closed ? points : (points ? points - 1 : 0); };
    u32 segment = 0;
    f32 t = 0.5f;
    if (divisions == 0) {
        if (randomStrip) {
            *part = randomInt(&mMotionRandomIndex) % strip->mPartsNum;
            n = strip->getVertexCount(*part);
        }
        segment = pickStripElement(segments(n), serial);
        t = (flags & PLACE_CENTRED) ? 0.5f : randomFloat(&mMotionRandomIndex);
    } else {
        const u32 k = pickStripElement(divisions, serial);
        if (randomStrip) {
            // Here the flag spreads the places over all strips in turn instead of drawing one.
            // With 3 strips and 6 divisions, k = 3 gives u = 1.5: halfway along strip 1. If that
            // strip is open with 5 points, v is 2, so segment 2 at t = 0.
            const f32 u = static_cast<f32>(strip->mPartsNum) * static_cast<f32>(k) / static_cast<f32>(divisions);
            *part = static_cast<u32>(u);
            // k is below divisions, so u stays below the strip count; the clamp catches rounding.
            if (*part >= strip->mPartsNum) *part = strip->mPartsNum - 1;
            n = strip->getVertexCount(*part);
            const f32 v = static_cast<f32>(segments(n)) * (u - std::floor(u));
            segment = static_cast<u32>(v);
            t = v - std::floor(v);
        } else if (closed) {
            // Divides by divisions, not by one less, because the end of a closed strip is its
            // start and would be used twice. With 4 points and 8 divisions, k = 3 gives 1.5:
            // segment 1, t = 0.5.
            const f32 v = static_cast<f32>(k) * static_cast<f32>(n) / static_cast<f32>(divisions);
            segment = static_cast<u32>(v);
            t = v - std::floor(v);
        } else if (k + 1 < divisions) {
            // The places reach both ends of an open strip: with 5 points and 3 divisions they fall
            // on points 0, 2 and 4. The divisor is at least 1, since k + 1 < divisions.
            const f32 v = static_cast<f32>(k) * static_cast<f32>(n ? n - 1 : 0) / static_cast<f32>(divisions - 1);
            segment = static_cast<u32>(v);
            t = v - std::floor(v);
        } else {
            // The last place is set to the last point directly, with no rounding. A single
            // division also ends up here.
            segment = n ? n - 1 : 0;
            t = 0.0f;
        }
    }
    info->mStripElement = static_cast<u16>(segment);
    info->mStripCount = static_cast<u16>(n);
    info->mStripParam = t;
    if (closed) info->mStripWord |= STRIP_CLOSED;
}

// Picks an element, notes strip and flags in mStripWord and samples it. False means no strip, no
// parts or an unknown kind, and then the outputs and world are not written. True means an element
// was picked; world tells which space the position is in.
bool cParticleGenerator::sampleEmitStrip(EmitInfo* info, VxVector4* position, VxVector4* normal, u32 serial,
                                         bool* world) {
    const rEffectStrip* strip = emitStrip();
    // The pickers take remainders by mPartsNum, so it must not be 0 beyond this point.
    if (!strip || strip->mPartsNum == 0) return false;
    const u32 placement = stripPlacement();
    const u32 kind = placement & 0xFF, flags = (placement >> 8) & 0xFF;
    u32 part = placement >> 16;
    if (part >= strip->mPartsNum) part = 0;
    // Cleared before the pickers run, because pickStripSegment adds STRIP_CLOSED to it.
    info->mStripWord = 0;
    if (kind == 0)
        pickStripPoint(info, strip, &part, serial);
    else if (kind <= 3)
        pickStripSegment(info, strip, &part, serial);
    else if (kind == 4)
        pickStripTriangle(info, strip, &part, serial);
    else
        return false;
    // Added only now, because a picker may have replaced the strip number.
    info->mStripWord |= part & 0xFFFF;
    // Bound to the owner's model when the placement asks for it and the
    // owner has a model parent.
    if ((flags & PLACE_ON_MODEL) && mpEffect && (mpEffect->mStateFlags & uEffect::STATE_MODEL_PARENT))
        info->mStripWord |= STRIP_ON_MODEL;
    *world = sampleShape(*info, position, normal);
    return true;
}
