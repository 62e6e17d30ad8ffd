#include "engine/effect/ParticlePattern.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/PolygonQuad.h"
#include "engine/effect/PolylinePoints.h"
#include "engine/effect/cParticleGeneratorMassBillboard.h"
#include "engine/effect/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/cParticleGeneratorPrimModel.h"
#include "engine/effect/cParticleGeneratorTexline.h"

namespace ParticlePattern {

using ParticleDraw::PatternState;

namespace {

constexpr f32 kEndFraction = 0.99999f;

f32 lastFrame(const PatternState& s) { return static_cast<f32>(s.mPatternLast) + kEndFraction; }

}  // namespace

bool stepFadeValue(PatternState& s) {
    if (!(s.mPatternFlags & PatternState::BLEND)) return true;
    const f32 n = static_cast<f32>(s.mPatternCount);
    const bool loop = (s.mPatternFlags & PatternState::LOOP) != 0;
    const bool report = (s.mPatternFlags & REPORT_END) != 0;
    if (!(s.mPatternFlags & PatternState::BACKWARDS)) {
        s.mPatternCursor += s.mPatternStep;
        if (s.mPatternCursor >= n) {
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
    const u64 at = u64{row} * 32;
    if (!table || at + 32 > tableSize) return false;
    *count = readLE16(table + at + 4);
    return true;
}

f32 wrapPatternStep(f32 step, u32 count) {
    if (count == 0) return step;
    const f32 n = static_cast<f32>(count);
    return step - std::trunc(step / n) * n;
}

namespace {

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
    if (!usableCount(table, tableSize, init.mPatternRow, &count)) count = 1;
    fill(slots, init, count);
}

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
    PatternState s{};
    startCounted({&s, pos0, pos1, input, &p.mBufferSelect}, table, tableSize, init);
    static_assert(sizeof s == 16, "the pattern state is 16 bytes");
    std::memcpy(state, &s, sizeof s);
}

void startPatternAnimMassBillboard(MassBillboardParticle& p, const u8* table, u32 tableSize,
                                   const PatternAnimInit& init) {
    startCounted({&p.mPatternState, &p.mPatternPos[0], &p.mPatternPos[1], &p.mPatternInput, &p.mBufferSelect}, table,
                 tableSize, init);
}

bool startPatternAnimPolygon(PolygonParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init) {
    const bool u = (init.mPatternFlags & MIRROR_U) != 0, v = (init.mPatternFlags & MIRROR_V) != 0;
    p.mTangentSign = u ? -1.0f : 1.0f;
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
    if (v > 1.0f) return v - (std::trunc(v) + 1.0f);
    if (v < -1.0f) return v - std::trunc(v) + 1.0f;
    return v;
}

void offsetUvPair(const f32 (*pairs)[2], u32 index, const f32 add[2], f32 out[2]) {
    out[0] = wrapUvOffset(pairs[index][0] + add[0]);
    out[1] = wrapUvOffset(pairs[index][1] + add[1]);
}

}  // namespace ParticlePattern
