#pragma once
// Small draw operations the generator families share: the blend of a
// particle's double-buffered values toward the current step, the pattern
// index between two pattern positions, the texture rectangle of a pattern,
// a new particle's draw words and the first particle the distance thinning
// keeps. In every blend the previous copy is the one bit 1 of the
// particle's mBufferSelect names, the current copy the one bit 0 names.
//
// Pure functions; any thread.

#include "engine/base/VxTypes.h"
#include "engine/math/VxVector.h"

struct ParticleRecord;
class cDraw;
class cGpuParticleEmitter;
class rEffectAnim;
class rTexture;

namespace ParticleDraw {

// A particle's pattern sequence.
struct PatternState {
    static constexpr u16 BLEND = 0x1;
    static constexpr u16 LOOP = 0x2;
    static constexpr u16 BACKWARDS = 0x4;
    static constexpr u16 NO_BLEND = 0x2000;
    static constexpr u16 LINEAR = 0x8000;

    u16 mPatternFlags;
    u16 mPatternRow;
    u16 mPatternCount;
    u16 mPatternLast;
    f32 mPatternCursor;
    f32 mPatternStep;
};

// The pattern index between positions a (previous) and b (current) at t.
s32 computeTrackBlend(const PatternState& s, f32 a, f32 b, f32 t);

// The texture rectangle (u0 | v0 << 16, width | height << 16) of entry
// `index` of row `row` of a pattern table of 32-byte rows whose first word
// is the offset of the row's 24-byte entries; false (and zeros) when the
// row or entry lies outside the table.
bool patternRect(const u8* table, u32 tableSize, u32 row, u32 index, u32 rect[2]);
// The texture region (u0, v0, u1, v1) of the same entry, the four floats at
// offset 8; the whole texture (0, 0, 1, 1) when the row or entry lies
// outside the table.
VxVector4 patternRegion(const u8* table, u32 tableSize, u32 row, u32 index);

// The particle's draw words: the kind in bits 5-15 and the texture flips
// of the pattern flags (0x100, 0x200, 0x1000) in bits 26-28; the second
// word the generator's draw-state flags.
void setParticleDrawState(ParticleRecord& p, u32 kind, u32 patternFlags, u32 drawState);
// A draw word pair with the texture flips of a pattern's or an element's
// flags set in the first word: 0x100 bit 26, 0x200 bit 27, 0x1000 bit 28
// (the other bits and the second word as they are).
void applyElementKeyFlags(u32 out[2], const u32 in[2], u32 flags);

// Byte-wise blend of a packed colour pair by f (0-256).
u32 blendParticleColor(const ParticleRecord& p, const u32 colours[2], u32 f);
// The same for the particles with two colour pairs (mColorA, mColorB).
template <class Particle>
u32 blendParticleColorA(const Particle& p, u32 f) {
    return blendParticleColor(p, p.mColorA, f);
}
template <class Particle>
u32 blendParticleColorB(const Particle& p, u32 f) {
    return blendParticleColor(p, p.mColorB, f);
}
// The particle's vertex value pair by f (0-256).
s32 blendVertexValue(const ParticleRecord& p, u32 f);
// Rows 1 and 2 of a three-row vector record, previous (row (bit ^ 1) + 1)
// toward current (row bit + 1), w 0.
VxVector4 blendVectorPair(const VxVector4 rows[3], u32 bit, f32 t);

// The first particle from `first` whose slot index shares no bit of
// mask & 3 (every particle for mask 0), or null.
ParticleRecord* findFirstDrawn(ParticleRecord* first, u32 mask);

// The colour faded by the appear kind: alpha for kinds 1, 3, 5 and 7, the
// three colour bytes for kinds 2, 4, 6 and 8, unchanged otherwise.
u32 applyAppearFadeByKind(u32 colour, f32 fade, u32 appearKind);

// A GPU emitter's batch of this draw slot: the entry's texture and row
// `row` of its pattern table (the row's descriptor from its 17th byte on and
// its three values at its 28th, 24th and 26th bytes; zeros without the
// table or the row).
void setupGpuPatternRow(cGpuParticleEmitter* emitter, cDraw* draw, rTexture* texture, const rEffectAnim* anim, u32 row);
// Hands the batch of `count` items to the emitter on the draw layer, its
// sort key made from the particle block's draw byte (+3), its draw word
// (+0x50) and the generator's depth key (the block's fixed key at +20 when
// its draw flags at +4 ask for one, else a key per batch).
void submitGpuBatch(cGpuParticleEmitter* emitter, cDraw* draw, const u8* particleBlock, u32 layer, u32 count,
                    u32 drawStateFlags);

}  // namespace ParticleDraw
