// The strip point writers of the generator base: a strip particle's points
// rebuilt in its own frame before the draw, from a fixed shape, from its
// own source points, along the draw's basis axis, or as a jittered line.

#include <algorithm>
#include <cmath>

#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleStrip.h"
#include "engine/effect/cParticleGenerator.h"

using ParticleStrip::StripJitter;
using ParticleStrip::StripNode;

namespace {

// The turned point is an offset from the strip's origin, so w is forced to 0 whatever the
// transform leaves there.
VxVector4 stripTurned(const VxVector4& v, const VxMatrix& m) {
    VxVector4 out = vxTransformVector(v, m);
    out.w = 0.0f;
    return out;
}

// A direction below the epsilon is passed on undivided, which keeps a zero direction from becoming
// NaN.
VxVector4 stripUnit(const VxVector4& d) {
    const f32 len = vxLength3(d);
    if (len < kVxEpsilon) return {d.x, d.y, d.z, 0.0f};
    return {d.x / len, d.y / len, d.z / len, 0.0f};
}

VxVector4 stripScaled(const VxVector4& v, f32 s) { return {v.x * s, v.y * s, v.z * s, 0.0f}; }

// The slots a writer fills: the current one, and the other with both.
u32 stripSlots(const StripNode& node, bool both, u32 slots[2]) {
    // Returns how many entries are valid. Without both, slots[1] stays unset, so the writers must
    // loop only up to the count.
    slots[0] = node.currentSlot();
    if (!both) return 1;
    slots[1] = node.otherSlot();
    return 2;
}

}  // namespace

// Turns and scales a fixed shape into the particle's frame. The matrix is built once per slot,
// because angles, scale and size are kept per slot; the direction is shared, so it is normalised
// once.
void cParticleGenerator::writeStripPointsTurned(StripNode& node, const VxVector4* shape, bool both) const {
    u32 slots[2];
    const u32 k = stripSlots(node, both, slots);
    const VxVector4 dir = stripUnit(node.mDirection);
    for (u32 j = 0; j < k; ++j) {
        const u32 s = slots[j];
        const VxMatrix m =
            buildParticleMatrixA(node.mParticleFlags, node.mAngles[s], dir, stripScaled(node.mScale[s], node.mSize[s]));
        VxVector4* out = node.pointSet(s);
        for (u32 i = 0; i < node.mPointCount; ++i) out[i] = stripTurned(shape[i], m);
    }
}

// Makes absolute source points relative to the particle. Both slots read the same source but
// subtract their own position: a source x of 5 with the particle at 2 gives 3.
void cParticleGenerator::writeStripPointsRelative(StripNode& node, bool both) const {
    u32 slots[2];
    const u32 k = stripSlots(node, both, slots);
    for (u32 j = 0; j < k; ++j) {
        const u32 s = slots[j];
        const VxVector4& at = node.mPos[s];
        VxVector4* out = node.pointSet(s);
        for (u32 i = 0; i < node.mPointCount; ++i) {
            const VxVector4& p = node.mpSource[i];
            out[i] = {p.x - at.x, p.y - at.y, p.z - at.z, 0.0f};
        }
    }
}

void cParticleGenerator::writeStripPointsAlongAxis(StripNode& node, bool both) const {
    writeStripPointsOnAxis(node, both, false);
}

void cParticleGenerator::writeStripPointsShapedAxis(StripNode& node, bool both) const {
    writeStripPointsOnAxis(node, both, true);
}

// Lays the points at equal steps along the basis axis chosen by bits 20 to 23 of the draw flags,
// then turns them. The shaped form adds each source point to its place on the axis before the
// turn, so the shape is turned along with it.
void cParticleGenerator::writeStripPointsOnAxis(StripNode& node, bool both, bool shaped) const {
    u32 slots[2];
    const u32 k = stripSlots(node, both, slots);
    const VxVector4 axis = getBasisVector((mDrawFlags >> 20) & 0xF);
    const VxVector4 dir = stripUnit(node.mDirection);
    const u32 n = node.mPointCount;
    for (u32 j = 0; j < k; ++j) {
        const u32 s = slots[j];
        // Length 6 with 4 points gives a step of 2 and places 0, 2, 4 and 6. A single point stays
        // at the origin.
        const f32 step = n > 1 ? node.mLength[s] / static_cast<f32>(n - 1) : 0.0f;
        // The shaped points take the full per-axis scale, the plain line only the size.
        const VxMatrix m = shaped ? buildParticleMatrixA(node.mParticleFlags, node.mAngles[s], dir,
                                                         stripScaled(node.mScale[s], node.mSize[s]))
                                  : buildParticleMatrixB(node.mParticleFlags, node.mAngles[s], dir, node.mSize[s]);
        VxVector4* out = node.pointSet(s);
        for (u32 i = 0; i < n; ++i) {
            VxVector4 p = stripScaled(axis, static_cast<f32>(i) * step);
            if (shaped) p = {p.x + node.mpSource[i].x, p.y + node.mpSource[i].y, p.z + node.mpSource[i].z, 0.0f};
            out[i] = stripTurned(p, m);
        }
    }
}

// Writes random offsets for the inner points and pins both ends to zero. Only the current slot is
// written, and no place along the line is added here.
void cParticleGenerator::writeStripJitter(StripNode& node, const StripJitter& jitter) const {
    const u32 n = node.mPointCount;
    if (n == 0) return;
    const u32 s = node.currentSlot();
    VxVector4* out = node.pointSet(s);
    out[0] = {0, 0, 0, 0};
    out[n - 1] = {0, 0, 0, 0};
    // One or two points are ends only. From here on there are at least two segments, so the
    // divisions by m and half below are never by zero.
    if (n < 3) return;
    const u32 m = n - 1;
    const VxVector4& sc = node.mScale[s];
    const f32 size = node.mSize[s];
    VxVector4 amp{jitter.mAmplitude.x * sc.x * size, jitter.mAmplitude.y * sc.y * size,
                  jitter.mAmplitude.z * sc.z * size, 0.0f};
    if (jitter.mFlags & StripJitter::WITHIN_SEGMENT) {
        // The offset may not exceed one segment: length 8 over 4 segments allows 2, so an
        // amplitude of length 4 is halved with its direction kept.
        const f32 limit = node.mLength[s] / static_cast<f32>(m);
        const f32 len = vxLength3(amp);
        // A negative strip length makes the limit negative; the max turns that into no jitter, and
        // the test on len avoids 0 / 0.
        if (len > limit && len > 0.0f) amp = stripScaled(amp, std::max(limit, 0.0f) / len);
    }
    const f32 half = static_cast<f32>(m) * 0.5f;
    for (u32 j = 1; j < m; ++j) {
        // Subtracting 0.5 lets a draw push to either side: 0.75 with an amplitude of 4 gives 1.
        // The draws advance the particle's own index, three per inner point.
        const f32 rx = randomFloat(&node.mRandomIndex) - 0.5f;
        const f32 ry = randomFloat(&node.mRandomIndex) - 0.5f;
        const f32 rz = randomFloat(&node.mRandomIndex) - 0.5f;
        f32 e = 1.0f;
        if (jitter.mFlags & StripJitter::EASE) {
            const f32 fj = static_cast<f32>(j);
            // Rises from the ends to the middle: with 5 points, half is 2 and x is 0.5, 1, 0.5 for
            // the inner points.
            const f32 x = fj < half ? fj / half : 1.0f - (fj - half) / half;
            e = ParticleStrip::jitterEase(x, jitter.mEase[0], jitter.mEase[1]);
        }
        out[j] = {rx * amp.x * e, ry * amp.y * e, rz * amp.z * e, 0.0f};
    }
}

// ---- Strip point output ----

namespace {

// The points lie directly behind the particle record. The step is in bytes, so the pointer has to
// be cast before the record size is added.
const VxVector4* stripSlotPoints(const ParticleRecord* p, u32 recordSize) {
    return reinterpret_cast<const VxVector4*>(reinterpret_cast<const u8*>(p) + recordSize);
}

}  // namespace

// Hands both stored slots and the frame fraction to the helper, which writes n points to out. The
// stored points are not changed.
u32 cParticleGenerator::blendPoints16(const ParticleRecord* p, VxVector4* out, u32 n) const {
    return ParticleStrip::blendPoints16(out, stripSlotPoints(p, mRecordSize), n, p->previous(), p->current(),
                                        mFrameFraction);
}

// Reads the same slots as blendPoints16 but goes through the trimming helper.
u32 cParticleGenerator::trimPoints16(const ParticleRecord* p, VxVector4* out, u32 n) const {
    return ParticleStrip::trimPoints16(out, stripSlotPoints(p, mRecordSize), n, p->previous(), p->current(),
                                       mFrameFraction);
}
