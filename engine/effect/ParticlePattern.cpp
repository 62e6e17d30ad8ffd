/*
 * Keeps a particle's texture-pattern animation: its start, the move of its frame cursor and the
 * texture offsets a model draws with. A start function gathers pointers to its record's fields in
 * a PatternSlots and hands them to startCounted or startOrReset, which look up the row's frame
 * count and write the state, both position slots and the live bit. stepFadeValue and
 * setPatternFrame then move only the cursor in the state, not the position slots.
 * buildTextureOffsets reads those slots back, picks a frame from the same table and adds its shift
 * to the particle's scroll states.
 */
#include "engine/effect/ParticlePattern.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/effect/cParticleGeneratorBillboardStrip.h"
#include "engine/effect/cParticleGeneratorLightShaft.h"
#include "engine/effect/cParticleGeneratorMassBillboard.h"
#include "engine/effect/cParticleGeneratorModel.h"
#include "engine/effect/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/effect/cParticleGeneratorTexline.h"
#include "engine/effect/cParticleGeneratorTrail.h"

namespace ParticlePattern {

using ParticleDraw::PatternState;

namespace {

constexpr f32 kEndFraction = 0.99999f;

// The position held at the forward end: with a count of 4 it is 3.99999, still inside frame 3 and
// below the count.
f32 lastFrame(const PatternState& s) { return static_cast<f32>(s.mPatternLast) + kEndFraction; }

}  // namespace

bool stepFadeValue(PatternState& s) {
    // A state without BLEND is left untouched and answers true, so false can only mean a reported
    // end.
    if (!(s.mPatternFlags & PatternState::BLEND)) return true;
    const f32 n = static_cast<f32>(s.mPatternCount);
    const bool loop = (s.mPatternFlags & PatternState::LOOP) != 0;
    const bool report = (s.mPatternFlags & REPORT_END) != 0;
    if (!(s.mPatternFlags & PatternState::BACKWARDS)) {
        s.mPatternCursor += s.mPatternStep;
        if (s.mPatternCursor >= n) {
            // One subtraction is enough while the cursor starts inside the count, because
            // wrapPatternStep has made the step smaller than the count. With a count of 4, cursor
            // 3.5 and step 1 give 4.5, which wraps to 0.5.
            if (loop) {
                s.mPatternCursor -= n;
            } else {
                s.mPatternCursor = lastFrame(s);
                return !report;
            }
        }
    } else {
        s.mPatternCursor -= s.mPatternStep;
        if (s.mPatternCursor < 0.0f) {
            if (loop) {
                // The mirror of the forward wrap: with a count of 4, cursor 0.25 less step 0.5 is
                // -0.25, which becomes 3.75.
                s.mPatternCursor += n;
            } else {
                s.mPatternCursor = 0.0f;
                return !report;
            }
        }
    }
    return true;
}

bool setPatternFrame(PatternState& s, f32 v) {
    const f32 n = static_cast<f32>(s.mPatternCount);
    s.mPatternCursor = v;
    // Wraps by one count only, so v has to lie less than one count outside the range: with a count
    // of 4, -1 becomes 3 and 5 becomes 1, but 9 would become 5.
    if (s.mPatternFlags & PatternState::LOOP) {
        if (v < 0.0f)
            s.mPatternCursor = n + v;
        else if (v >= n)
            s.mPatternCursor = v - n;
        return true;
    }
    const bool report = (s.mPatternFlags & REPORT_END) != 0;
    if (v < 0.0f) {
        s.mPatternCursor = 0.0f;
        return !report;
    }
    if (v >= n) {
        s.mPatternCursor = lastFrame(s);
        return !report;
    }
    return true;
}

bool patternRowCount(const u8* table, u32 tableSize, u32 row, u16* count) {
    // Widened to 64 bits so that a large row number cannot overflow and pass the bounds check. The
    // whole 32-byte row must fit: row 3 starts at 96 and needs a table of 128 bytes. On failure
    // count is not written.
    const u64 at = u64{row} * 32;
    if (!table || at + 32 > tableSize) return false;
    *count = readLE16(table + at + 4);
    return true;
}

f32 wrapPatternStep(f32 step, u32 count) {
    if (count == 0) return step;
    const f32 n = static_cast<f32>(count);
    // Truncation towards zero keeps the sign: with a count of 4, 9.5 becomes 1.5 and -9.5 becomes
    // -1.5. The single wrap in stepFadeValue relies on this reduction.
    return step - std::trunc(step / n) * n;
}

namespace {

// Needs a count of at least 1, since count - 1 would otherwise wrap to 65535; both callers see to
// that. The two position slots get the same cursor, so the first blend between them does not sweep
// from a stale frame. The live bit is or-ed in because the same byte holds the slot selection.
void fill(const PatternSlots& slots, const PatternAnimInit& init, u16 count) {
    PatternState& s = *slots.mpState;
    s.mPatternFlags = static_cast<u16>(init.mPatternFlags);
    s.mPatternRow = static_cast<u16>(init.mPatternRow);
    s.mPatternCount = count;
    s.mPatternLast = static_cast<u16>(count - 1);
    s.mPatternCursor = init.mPatternCursor;
    *slots.mpPos0 = *slots.mpPos1 = init.mPatternCursor;
    s.mPatternStep = wrapPatternStep(init.mPatternStep, count);
    if (slots.mpInput) *slots.mpInput = init.mPatternInput;
    *slots.mpBufferSelect = static_cast<u8>(*slots.mpBufferSelect | ParticleRecord::SELECT_PATTERN_LIVE);
}

// A usable frame count of the row: a row outside the table, or one that
// names no frame, has none.
bool usableCount(const u8* table, u32 tableSize, u32 row, u16* count) {
    return patternRowCount(table, tableSize, row, count) && *count != 0;
}

}  // namespace

void startCounted(const PatternSlots& slots, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    u16 count = 1;
    // Set again because a row that names no frame has already written 0 into count before the
    // look-up fails.
    if (!usableCount(table, tableSize, init.mPatternRow, &count)) count = 1;
    fill(slots, init, count);
}

// The answer is true for a reset, not for success. The row is stored as 0 on a reset, so the
// unusable row number does not stay in the state.
bool startOrReset(const PatternSlots& slots, const u8* table, u32 tableSize, const PatternAnimInit& init,
                  bool clearFlags) {
    u16 count = 0;
    if (usableCount(table, tableSize, init.mPatternRow, &count)) {
        fill(slots, init, count);
        return false;
    }
    PatternState& s = *slots.mpState;
    s.mPatternFlags = clearFlags ? u16{0} : static_cast<u16>(init.mPatternFlags);
    s.mPatternRow = 0;
    s.mPatternCount = 1;
    s.mPatternLast = 0;
    s.mPatternCursor = 0.0f;
    s.mPatternStep = 0.0f;
    *slots.mpPos0 = *slots.mpPos1 = 0.0f;
    if (slots.mpInput) *slots.mpInput = 0.0f;
    *slots.mpBufferSelect = static_cast<u8>(*slots.mpBufferSelect & ~ParticleRecord::SELECT_PATTERN_LIVE);
    return true;
}

void startPatternAnimBillboard(ParticleRecord& p, u8 state[16], f32* pos0, f32* pos1, f32* input, const u8* table,
                               u32 tableSize, const PatternAnimInit& init) {
    // The record holds its state as raw bytes, so it is built in a typed local and copied over.
    // The positions, the input and the live bit go straight to the record through the slots.
    PatternState s{};
    startCounted({&s, pos0, pos1, input, &p.mBufferSelect}, table, tableSize, init);
    static_assert(sizeof s == 16, "the pattern state is 16 bytes");
    std::memcpy(state, &s, sizeof s);
}

void startPatternAnimBillboardStrip(BillboardStripParticle& p, const u8* table, u32 tableSize,
                                    const PatternAnimInit& init) {
    // The two positions sit in the fourth element of the quad rows, so code that rewrites a whole
    // row also overwrites the pattern position.
    startPatternAnimBillboard(p, p.mPatternState, &p.mQuadRow[0][3], &p.mQuadRow[1][3], &p.mPatternInput, table,
                              tableSize, init);
}

void startPatternAnimSizeBillboard(SizeBillboardParticle& p, const u8* table, u32 tableSize,
                                   const PatternAnimInit& init) {
    startPatternAnimBillboard(p, p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, table,
                              tableSize, init);
}

void startPatternAnimLightShaft(LightShaftParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    startCounted({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect}, table,
                 tableSize, init);
}

bool startPatternAnimModel(ModelParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init,
                           u8 channelMask) {
    // The playback record opens with the pattern state's fields.
    ModelParticle::Anim& a = p.mAnim;
    static_assert(offsetof(ModelParticle::Anim, mFrames) == sizeof(PatternState), "the state opens the record");
    // Anim has fields of its own instead of a PatternState, so the start runs on a local and is
    // copied field by field; a field added to the state must be copied here and passed back in
    // buildTextureOffsets.
    PatternState s{};
    const bool reset = startOrReset({&s, &a.mFrames[0], &a.mFrames[1], &a.mTrackInput, &p.mBufferSelect}, table,
                                    tableSize, init, true);
    a.mPlayFlags = s.mPatternFlags;
    a.mSet = s.mPatternRow;
    a.mFrameCount = s.mPatternCount;
    a.mLastFrame = s.mPatternLast;
    a.mFrame = s.mPatternCursor;
    a.mSpeed = s.mPatternStep;
    // A zero mask after a reset makes buildTextureOffsets skip the table and leave all four
    // channels without a frame shift.
    a.mOptions = reset ? u8{0} : channelMask;
    return reset;
}

bool startPatternAnimTrail(TrailParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    p.mScrollOn = 0;
    return startOrReset({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect},
                        table, tableSize, init, false);
}

void startPatternAnimMassBillboard(MassBillboardParticle& p, const u8* table, u32 tableSize,
                                   const PatternAnimInit& init) {
    startCounted({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect}, table,
                 tableSize, init);
}

bool startPatternAnimPolygon(PolygonParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    const bool u = (init.mPatternFlags & MIRROR_U) != 0, v = (init.mPatternFlags & MIRROR_V) != 0;
    p.mTangentSign = u ? -1.0f : 1.0f;
    // Mirroring both axes cancels out in this parity: flags 0x300 give a tangent sign of -1,
    // mMirrorParity 0 and mMirrorParity2 1.
    p.mMirrorParity = u != v ? 1 : 0;
    p.mMirrorParity2 = u ? 1 : 0;
    p.mUvStateOffset = 0;
    return startOrReset({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect},
                        table, tableSize, init, false);
}

bool startPatternAnimPolyline(PolylineParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    p.mUvStateOffset = 0;
    return startOrReset({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect},
                        table, tableSize, init, false);
}

bool startPatternAnimPrimModel(PrimModelParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    p.mUvScrollOffset = 0;
    return startOrReset({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect},
                        table, tableSize, init, false);
}

bool startPatternAnimTexline(TexlineParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    return startOrReset({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect},
                        table, tableSize, init, false);
}

bool startPatternAnimTexline(PolygonStripParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    return startOrReset({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect},
                        table, tableSize, init, false);
}

f32 wrapUvOffset(f32 v) {
    // The shift is a whole number, and the result lands on the other side of zero: 1.25 becomes
    // -0.75 and -1.25 becomes 0.75. Exactly 1 and -1 stay as they are.
    if (v > 1.0f) return v - (std::trunc(v) + 1.0f);
    if (v < -1.0f) return v - std::trunc(v) + 1.0f;
    return v;
}

void offsetUvPair(const f32 (*pairs)[2], u32 index, const f32 add[2], f32 out[2]) {
    out[0] = wrapUvOffset(pairs[index][0] + add[0]);
    out[1] = wrapUvOffset(pairs[index][1] + add[1]);
}

namespace {

// The (u, v) origin of entry `index` of a pattern table row; false when it
// lies outside the table.
bool frameOrigin(const u8* table, u32 tableSize, u32 row, u32 index, f32 out[2]) {
    const u64 rowAt = u64{row} * 32;
    if (!table || rowAt + 4 > tableSize) return false;
    // The row's first word is the byte offset of its entries from the table's start, and entries
    // are 24 bytes apart. With an offset of 256, index 2 starts at 304 and its origin is read from
    // 312 and 316. The index is checked against the table size, not against the row's frame count.
    const u64 entry = u64{readLE32(table + rowAt)} + u64{index} * 24;
    if (entry + 16 > tableSize) return false;
    out[0] = readLEF32(table + entry + 8);
    out[1] = readLEF32(table + entry + 12);
    return true;
}

void appendPair(UvOffsetList* list, const f32 pair[2]) {
    // Pairs beyond the fourth are dropped. The count runs on from what the caller left in the
    // list, so it must be set before the first append.
    if (list->mCount >= 4) return;
    list->mPairs[list->mCount][0] = pair[0];
    list->mPairs[list->mCount][1] = pair[1];
    ++list->mCount;
}

}  // namespace

void buildTextureOffsets(const ModelParticle& p, UvOffsetList* list, const u8* table, u32 tableSize, f32 t) {
    const ModelParticle::Anim& a = p.mAnim;
    const u32 mask = a.mOptions;
    f32 frame[2] = {0.0f, 0.0f};
    if (table && mask) {
        const PatternState s{a.mPlayFlags, a.mSet, a.mFrameCount, a.mLastFrame, a.mFrame, a.mSpeed};
        const s32 index = ParticleDraw::computeTrackBlend(s, a.mFrames[p.previous()], a.mFrames[p.current()], t);
        f32 at[2], first[2];
        // Both origins must be readable, else the shift stays zero. Frame 0 gives no shift, as it
        // is measured against itself; a negative index is taken as frame 0.
        if (frameOrigin(table, tableSize, a.mSet, index < 0 ? 0u : static_cast<u32>(index), at) &&
            frameOrigin(table, tableSize, a.mSet, 0, first)) {
            frame[0] = at[0] - first[0];
            frame[1] = at[1] - first[1];
        }
    }
    f32 channel[4][2];
    for (u32 k = 0; k < 4; ++k) {
        const bool moved = (mask >> k) & 1u;
        channel[k][0] = moved ? frame[0] : 0.0f;
        channel[k][1] = moved ? frame[1] : 0.0f;
    }
    // mUvBlock and mUvLayers are byte offsets from the start of the particle, with 0 for none.
    // Without a scroll state the frame shifts are appended as they are, not wrapped.
    if (p.mUvBlock == 0) {
        for (u32 k = 0; k < 4; ++k) appendPair(list, channel[k]);
        return;
    }
    const u8* record = reinterpret_cast<const u8*>(&p);
    const f32* first = reinterpret_cast<const f32*>(record + p.mUvBlock);
    const f32* extra = p.mUvLayers ? reinterpret_cast<const f32*>(record + p.mUvLayers) : nullptr;
    // Without extra layers both values are 0, so stateOf is asked only for channel 0 and does not
    // touch the null pointer.
    const u32 e = extra ? p.steppedLayers() : 0u, m = extra ? (p.mPartWord >> 10) & 0x3u : 0u;
    // The state channel c scrolls by: the first for channel 0, extra layer
    // c - 1 for the others, with the layer mode swapping the first and
    // layer m - 1 between channel 0 and channel m.
    auto stateOf = [&](u32 c) -> const f32* {
        // A state is 8 floats long. With m = 2, channel 0 reads extra layer 1, channel 2 reads the
        // first state and channel 1 keeps extra layer 0.
        if (m != 0 && m <= 3 && c == 0) return extra + 8 * (m - 1);
        if (m != 0 && c == m) return first;
        return c == 0 ? first : extra + 8 * (c - 1);
    };
    const bool fixed = (p.mFlags & ModelParticle::UV_ANIMATED) != 0;
    // channel has four entries, so the indexing relies on at most three stepped layers.
    for (u32 c = 0; c <= e; ++c) {
        const f32* state = stateOf(c);
        f32 out[2];
        if (fixed) {
            const f32(*pairs)[2] = reinterpret_cast<const f32(*)[2]>(state);
            offsetUvPair(pairs, p.current(), channel[c], out);
        } else {
            PolylinePoints::lerpUvPair(state, p.current(), t, channel[c], out);
        }
        appendPair(list, out);
    }
}

}  // namespace ParticlePattern
