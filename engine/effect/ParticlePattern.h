#pragma once
// The texture-pattern animation of the particle kinds: the start record a
// birth draws (cParticleGenerator::initPatternAnim), the start that copies
// it into a particle and looks the frame count up in the entry's pattern
// table (one member per record layout), the per-step frame move and the
// wrapped texture offsets.
//
// Pure functions on the records they are given; any thread.

#include "engine/base/VxTypes.h"
#include "engine/effect/ParticleDrawOps.h"

struct ParticleRecord;
struct PolygonParticle;
struct PolylineParticle;
struct TexlineParticle;
struct PolygonStripParticle;
struct PrimModelParticle;
struct MassBillboardParticle;
struct BillboardStripParticle;
struct SizeBillboardParticle;
struct LightShaftParticle;
struct TrailParticle;
struct ModelParticle;

namespace ParticlePattern {

// What a birth draws for a particle's pattern animation.
struct PatternAnimInit {
    u32 mPatternFlags;
    u32 mPatternRow;
    f32 mPatternCursor;
    f32 mPatternStep;
    f32 mPatternInput;
};

// Frame-counter flags of the pattern state besides those of
// ParticleDraw::PatternState: stop at the end and report it.
static constexpr u16 REPORT_END = 0x8;
// Pattern flags of the texture turn: mirror U, mirror V, quarter turn.
static constexpr u16 MIRROR_U = 0x100;
static constexpr u16 MIRROR_V = 0x200;
static constexpr u16 QUARTER_TURN = 0x1000;

// Steps the frame counter: not running (bit 0 clear) answers true; past
// either end it wraps with the loop flag, else it holds the end frame and
// answers false when it must report the end.
bool stepFadeValue(ParticleDraw::PatternState& s);
// Sets the frame position to v, wrapped into the count when looping, else
// held inside [0, last + 0.99999]; false when a reported end was passed.
bool setPatternFrame(ParticleDraw::PatternState& s, f32 v);

// The frame count of row `row` of a pattern table of 32-byte rows (u16 at
// offset 4 of the row); false when the row lies outside the table.
bool patternRowCount(const u8* table, u32 tableSize, u32 row, u16* count);
// The per-step advance reduced by the frame count, keeping its sign.
f32 wrapPatternStep(f32 step, u32 count);

// Where a record layout keeps its pattern values.
struct PatternSlots {
    ParticleDraw::PatternState* mpState;
    f32* mpPos0;
    f32* mpPos1;
    f32* mpInput;  // null: the layout keeps no input
    u8* mpBufferSelect;
};
// The start with a table; without one (or with a row outside it) a count
// of 1, the animation still live.
void startCounted(const PatternSlots& slots, const u8* table, u32 tableSize, const PatternAnimInit& init);
// The same, except that without a usable table the pattern is reset (row,
// count, positions, step and input 0, not live) keeping the flags unless
// `clearFlags`; answers true when it reset.
bool startOrReset(const PatternSlots& slots, const u8* table, u32 tableSize, const PatternAnimInit& init,
                  bool clearFlags);

// The members of the record layouts (table may be null).
void startPatternAnimBillboard(ParticleRecord& p, u8 state[16], f32* pos0, f32* pos1, f32* input, const u8* table,
                               u32 tableSize, const PatternAnimInit& init);
void startPatternAnimBillboardStrip(BillboardStripParticle& p, const u8* table, u32 tableSize,
                                    const PatternAnimInit& init);
void startPatternAnimSizeBillboard(SizeBillboardParticle& p, const u8* table, u32 tableSize,
                                   const PatternAnimInit& init);
void startPatternAnimMassBillboard(MassBillboardParticle& p, const u8* table, u32 tableSize,
                                   const PatternAnimInit& init);
void startPatternAnimLightShaft(LightShaftParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);
// The model keeps its channel mask (which material channels the frame's
// texture offset moves) after the input; reset, the flags are cleared too.
bool startPatternAnimModel(ModelParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init,
                           u8 channelMask);
bool startPatternAnimTrail(TrailParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);
bool startPatternAnimPolygon(PolygonParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);
bool startPatternAnimPolyline(PolylineParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);
bool startPatternAnimPrimModel(PrimModelParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);
bool startPatternAnimTexline(TexlineParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);
bool startPatternAnimTexline(PolygonStripParticle& p, const u8* table, u32 tableSize, const PatternAnimInit& init);

// A texture offset component kept inside [-1, 1]: above 1 it becomes
// v - (trunc(v) + 1), below -1 v - trunc(v) + 1.
f32 wrapUvOffset(f32 v);
// pairs[index] + add, each component wrapped.
void offsetUvPair(const f32 (*pairs)[2], u32 index, const f32 add[2], f32 out[2]);

// The texture-coordinate offsets of a model particle's material channels:
// up to four (u, v) pairs appended with a running count.
struct UvOffsetList {
    f32 mPairs[4][2];
    u32 mCount;
};
// Appends a model particle's channel offsets at the blend t. The frame's
// offset (its origin less the origin of the row's first frame in the
// pattern table) moves each channel whose bit is set in the particle's
// channel mask; without a scroll state the four channels follow, else
// channel 0 and the stepped extra layers, each scrolled by its state (the
// layer mode swaps channel 0's state with that of one extra layer). A
// particle with its fixed-offset flag takes its states' current pairs
// unblended.
void buildTextureOffsets(const ModelParticle& p, UvOffsetList* list, const u8* table, u32 tableSize, f32 t);
// The same list under the model pattern kernels' name.
inline void buildModelUvOffsets(const ModelParticle& p, UvOffsetList* list, const u8* table, u32 tableSize, f32 t) {
    buildTextureOffsets(p, list, table, tableSize, t);
}

}  // namespace ParticlePattern
