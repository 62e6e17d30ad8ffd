/*
 * Turns particle state into the values a draw needs, from pattern indices and texture rectangles
 * to packed draw words, faded colours and GPU batches. The functions keep no state of their own
 * between calls. Pattern tables are read as little-endian bytes after a bounds check, and a miss
 * yields a fixed fallback value.
 */
#include "engine/effect/ParticleDrawOps.h"

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/sGpuParticle.h"

namespace ParticleDraw {

s32 computeTrackBlend(const PatternState& s, f32 a, f32 b, f32 t) {
    if (!(s.mPatternFlags & PatternState::BLEND) || (s.mPatternFlags & PatternState::NO_BLEND))
        return static_cast<s32>(a);
    f32 v;
    // A cursor running against the play direction has wrapped: going from 7.5 to 0.5,
    // interpolation would sweep back through the middle patterns, so v switches from a to b at
    // half time instead.
    const bool forward = (s.mPatternFlags & PatternState::BACKWARDS) ? a > b : b > a;
    if ((s.mPatternFlags & PatternState::LINEAR) || forward)
        v = (1.0f - t) * a + t * b;
    else
        v = t < 0.5f ? a : b;
    const u32 n = s.mPatternLast;
    // A negative position taken as unsigned lies beyond the last pattern.
    u32 i = v < 0.0f ? n : static_cast<u32>(v);
    if (i > n) i = n;
    // Rounds to the nearest pattern: 2.6 gives 3. Past the last one the neighbour is pattern 0
    // when looping, so with mPatternLast 7 a v of 7.6 gives 0, or 7 without LOOP.
    const u32 next = i < n ? i + 1 : ((s.mPatternFlags & PatternState::LOOP) ? 0 : n);
    return static_cast<s32>(v - static_cast<f32>(i) < 0.5f ? i : next);
}

bool patternRect(const u8* table, u32 tableSize, u32 row, u32 index, u32 rect[2]) {
    rect[0] = rect[1] = 0;
    const u64 rowAt = u64{row} * 32;
    if (!table || rowAt + 4 > tableSize) return false;
    // The sum is done in 64 bits so a large offset or index can't wrap past the size check. An
    // offset of 256 with index 3 gives byte 328.
    const u64 entry = u64{readLE32(table + rowAt)} + u64{index} * 24;
    if (entry + 8 > tableSize) return false;
    rect[0] = readLE32(table + entry);
    rect[1] = readLE32(table + entry + 4);
    return true;
}

VxVector4 patternRegion(const u8* table, u32 tableSize, u32 row, u32 index) {
    const VxVector4 whole{0.0f, 0.0f, 1.0f, 1.0f};
    const u64 rowAt = u64{row} * 32;
    if (!table || rowAt + 4 > tableSize) return whole;
    const u64 entry = u64{readLE32(table + rowAt)} + u64{index} * 24;
    if (entry + 24 > tableSize) return whole;
    return {readLEF32(table + entry + 8), readLEF32(table + entry + 12), readLEF32(table + entry + 16),
            readLEF32(table + entry + 20)};
}

void setParticleDrawState(ParticleRecord& p, u32 kind, u32 patternFlags, u32 drawState) {
    const u32 in[2] = {(kind & 0x7FF) << 5, drawState};
    u32 out[2];
    applyElementKeyFlags(out, in, patternFlags);
    p.mDrawState = out[0];
    p.mDrawState2 = out[1];
}

// Flags only set bits and never clear them. The input word is read before the output is written,
// so out and in may be the same pair.
void applyElementKeyFlags(u32 out[2], const u32 in[2], u32 flags) {
    u32 word = in[0];
    if (flags & 0x200) word |= 1u << 27;
    if (flags & 0x100) word |= 1u << 26;
    if (flags & 0x1000) word |= 1u << 28;
    out[0] = word;
    out[1] = in[1];
}

u32 blendParticleColor(const ParticleRecord& p, const u32 colours[2], u32 f) {
    return ParticleTrack::blendColor8(colours[p.previous()], colours[p.current()], f);
}

s32 blendVertexValue(const ParticleRecord& p, u32 f) {
    const s64 a = p.mVertexValue[p.previous()];
    const s64 b = p.mVertexValue[p.current()];
    // The shift rounds down, also for falling values: a difference of -3 at f 128 adds -2. At f
    // 256 the result is exactly the current value.
    return static_cast<s32>(a + (((b - a) * static_cast<s64>(f)) >> 8));
}

VxVector4 blendVectorPair(const VxVector4 rows[3], u32 bit, f32 t) {
    const VxVector4& a = rows[((bit & 1) ^ 1u) + 1];
    const VxVector4& b = rows[(bit & 1) + 1];
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

ParticleRecord* findFirstDrawn(ParticleRecord* first, u32 mask) {
    if (!first || mask == 0) return first;
    // Mask 1 skips odd slot indices, and mask 3 keeps every fourth slot.
    ParticleRecord* p = first;
    while (p && (p->mIndex & mask & 3u)) p = p->mpNext;
    return p;
}

u32 applyAppearFadeByKind(u32 colour, f32 fade, u32 appearKind) {
    const s32 raw = static_cast<s32>(fade * 256.0f);
    // Clamped while still signed, so a negative fade becomes 0 and not a huge factor. At 256 a
    // byte of 255 stays 255.
    const u32 k = raw < 0 ? 0u : raw > 256 ? 256u : static_cast<u32>(raw);
    switch (appearKind) {
        case 1:
        case 3:
        case 5:
        case 7: return (colour & 0x00FFFFFFu) | ((((colour >> 24) * k) >> 8) & 0xFF) << 24;
        case 2:
        case 4:
        case 6:
        case 8: {
            u32 out = colour & 0xFF000000u;
            for (u32 shift = 0; shift < 24; shift += 8) out |= ((((colour >> shift) & 0xFF) * k) >> 8 & 0xFF) << shift;
            return out;
        }
        default: return colour;
    }
}

void setupGpuPatternRow(cGpuParticleEmitter* emitter, cDraw* draw, rTexture* texture, const rEffectAnim* anim,
                        u32 row) {
    const u8* rowBytes = nullptr;
    // The whole 32-byte row must fit in the data; otherwise the emitter gets a null descriptor and
    // zeros.
    if (anim && anim->getData() && u64{row} * 32 + 32 <= anim->getDataSize())
        rowBytes = anim->getData() + u64{row} * 32;
    u32 descriptor[2] = {0, 0};
    if (rowBytes) descriptor[0] = readLE32(rowBytes + 16), descriptor[1] = readLE32(rowBytes + 20);
    emitter->setup(draw, texture, rowBytes ? descriptor : nullptr, rowBytes ? readLE16(rowBytes + 28) : 0,
                   rowBytes ? readLE16(rowBytes + 24) : 0, rowBytes ? readLE16(rowBytes + 26) : 0);
}

void submitGpuBatch(cGpuParticleEmitter* emitter, cDraw* draw, const u8* P, u32 layer, u32 count, u32 drawStateFlags) {
    const u32 drawFlags = readLE32(P + 4);
    // The block's own key needs bit 1 set and bit 0 clear: flags 2 use it, flags 0 or 3 use
    // 0x7FFF.
    const u32 key = (drawFlags & 2u) && !(drawFlags & 1u) ? readLE16(P + 20) : 0x7FFFu;
    ParticleDrawRecord sort{drawStateFlags, 0};
    packParticleSortKey(sort, P[3], readLE16(P + 0x50), key);
    emitter->submitBatch(draw, static_cast<s32>(layer), static_cast<s32>(count), sort.mSort, drawStateFlags,
                         static_cast<s32>(key));
}

}  // namespace ParticleDraw
