// The cloth polygon generator: every particle carries a sheet of hanging
// columns in its pool slot (node copies of the last two steps, then the
// cloth record with its columns and phase histories). Birth lays the roots
// along the particle's edge and pre-runs the columns; every step drags the
// roots with the particle and runs the column kernels; the draw blends the
// two node copies into a world grid in the effect's draw scratch and hands
// it to the cloth sheet draw.

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/ClothSheet.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/ParticleTrack.h"
#include "engine/effect/cParticleGeneratorPolygon.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"

namespace {

// The record's columns start this far into it.
constexpr u32 kRecordHead = 224;

// Vectors below kVxEpsilon are returned unscaled to avoid dividing by zero; w is 0 in both cases.
VxVector4 unit3(const VxVector4& v) {
    const f32 l = vxLength3(v);
    return l < kVxEpsilon ? VxVector4{v.x, v.y, v.z, 0.0f} : VxVector4{v.x / l, v.y / l, v.z / l, 0.0f};
}
VxVector4 polygonClothLerp3(const VxVector4& a, const VxVector4& b, f32 t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}
// Rows 0-2 of the matrix applied to a direction.
VxVector4 polygonClothTurn(const VxVector4& v, const VxMatrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f};
}
// Scales by component without turning. forceDirection uses it with mAxisScale for directions that
// must not take the generator's rotation.
VxVector4 scale3(const VxVector4& v, const VxVector4& s) { return {v.x * s.x, v.y * s.y, v.z * s.z, 0.0f}; }

// Strand settings (S, particle block +0x1F0): flag byte +0 (bit 0 force A
// scaled by the frame scale, bit 1 the same for B, bit 2 force A from the
// particle's direction, bit 3 B from it, bit 4 wind, bit 5 B relative to
// A), u16 +2 pre-steps, word +4 force kinds (A: axis 0-3, order 4-7; B:
// axis 8-11, order 12-15), (base, range) pairs: length +8, length speed
// +0x10, bias +0x18, weight +0x20, damping +0x28, stiffness +0x30, force A
// angles +0x38..+0x4C, force B angles +0x50..+0x64, wind scale +0x68, wind
// falloff +0x70; f32 +0x78 longest length (x base), +0x7C pull, +0x80
// length speed factor; tracks: u16 +0x84 length, u16 +0x86 bias, u32 +0x88
// force A, u32 +0x8C force B (offsets from the particle block).
enum : u32 {
    S_FORCE_A_SCALED = 0x1,
    S_FORCE_B_SCALED = 0x2,
    S_FORCE_A_DIR = 0x4,
    S_FORCE_B_DIR = 0x8,
    S_WIND = 0x10,
    S_FORCE_B_RELATIVE = 0x20,
};
// mStrandFlags bits of the tracks and length modes.
constexpr u32 kLengthSpeed = 0x2, kLengthTrack = 0x4, kForceATrack = 0x8, kForceBTrack = 0x10, kBiasTrack = 0x20,
              kLengthSpring = 0x200;

}  // namespace

// ---- Set-up ----

u32 cParticleGeneratorClothPolygon::clothExtraSize(u32 columns, u32 points) {
    // Sum of what lies behind the particle: two node copies (32 bytes per node), the 224-byte
    // head, the columns (32 per node plus 16 each) and 4 bytes per column and per point for the
    // phases, rounded up to 16. For 4 columns of 8 points this is 1024 + 224 + 1088 + 16 + 32 =
    // 2384. It must change together with the offsets in fillClothRecord.
    return ((points + columns * (points * 16 + 5)) * 4 + 239) & ~15u;
}

u32 cParticleGeneratorClothPolygon::clothScratchSize(u32 columns, u32 points) {
    // An empty sheet needs nothing, and the early return keeps 2 * columns - 1 from wrapping
    // around for 0 columns.
    if (columns == 0 || points == 0) return 0;
    // For 4 columns of 8 points this asks for 7 * 8 * 32 = 1792 bytes, while the positions written
    // by buildClothGrid take 4 * 8 * 16 = 512 of them.
    const u32 asked = ((2 * columns - 1) * points * 32 + 15) & ~15u;
    // The grid with its normals and cell normals never needs more; keep the
    // larger in case.
    const u32 grid = ClothSheet::clothGridVectors(columns, points) * 16;
    return asked > grid ? asked : grid;
}

bool cParticleGeneratorClothPolygon::setup(uEffect* effect, u32 entry, u32 ordinal) {
    // Names cParticleGenerator's set-up directly, so that of cParticleGeneratorPolygon does not
    // run; the pool with its extra bytes is set up at the end of this method.
    if (!cParticleGenerator::setup(effect, entry, ordinal)) return false;
    // The sheet's settings run up to the strand settings' end.
    if (!mpParticleParam || mpBodyEnd - mpParticleParam < static_cast<ptrdiff_t>(kParamBytes)) return false;
    return setupPool(sizeof(PolygonParticle), clothExtraSize(mpParticleParam[0x1A2], mpParticleParam[0x1A3]));
}

// Allocates the pool and then reserves the effect's draw scratch for one sheet; draw compares
// mWorkSize with the same size before it builds a grid there.
bool cParticleGeneratorClothPolygon::preparePool() {
    if (!allocatePool()) return false;
    const u32 need = clothScratchSize(mpParticleParam[0x1A2], mpParticleParam[0x1A3]);
    return !mpEffect || mpEffect->reserveCount(need);
}

bool cParticleGeneratorClothPolygon::chainReset() const {
    return mpEffect && (mpEffect->mModeFlags & uEffect::MODE_CHAIN_RESET);
}

// ---- The sheet's storage ----

StrandRecord* cParticleGeneratorClothPolygon::clothRecord(PolygonParticle* p) const {
    return reinterpret_cast<StrandRecord*>(reinterpret_cast<u8*>(p) + mRecordSize + p->mClothRecordOffset);
}
const StrandRecord* cParticleGeneratorClothPolygon::clothRecord(const PolygonParticle* p) const {
    return reinterpret_cast<const StrandRecord*>(reinterpret_cast<const u8*>(p) + mRecordSize + p->mClothRecordOffset);
}
const VxVector4* cParticleGeneratorClothPolygon::nodeCopy(const PolygonParticle* p, u32 column, u32 slot) const {
    const u8* area = reinterpret_cast<const u8*>(p) + mRecordSize;
    // The two copies of a column lie side by side: with 8 points, column 1 slot 1 starts at (1 * 2
    // + 1) * 8 * 16 = 384 bytes. Masking the slot keeps it to 0 or 1.
    return reinterpret_cast<const VxVector4*>(area + (size_t{column} * 2 + (slot & 1)) * p->mClothPoints * 16);
}

// Saves the simulated columns for drawing. Birth fills both slots; a step fills only the current
// one, so the other still holds the step before for the blend.
void cParticleGeneratorClothPolygon::copyNodes(PolygonParticle* p, StrandRecord* r, u32 slot, bool both) {
    const u32 n = p->mClothPoints;
    for (u32 c = 0; c < p->mClothColumns; ++c) {
        const VxVector4* src = r->columnPositions(c);
        for (u32 s = 0; s < 2; ++s) {
            if (!both && s != slot) continue;
            auto* dst = const_cast<VxVector4*>(nodeCopy(p, c, s));
            for (u32 k = 0; k < n; ++k) dst[k] = {src[k].x, src[k].y, src[k].z, 0.0f};
        }
    }
}

// ---- Birth ----

VxMatrix cParticleGeneratorClothPolygon::particleMatrix(const PolygonParticle& p, f32 t) const {
    const f32 size = p.mSize[p.previous()] + (p.mSize[p.current()] - p.mSize[p.previous()]) * t;
    return buildParticleMatrixB(p.mDirFlags, PolygonQuad::blendPolygonRotation(p, t),
                                PolygonQuad::blendPolygonDirection(p, t), size);
}

// Lays out the record and draws its per-sheet settings. It needs the column and point counts
// already set in the particle, and must run before the roots are built, as they use mRootBulge.
void cParticleGeneratorClothPolygon::fillClothRecord(PolygonParticle* p, StrandRecord* r) {
    const u8* P = mpParticleParam;
    const u32 C = p->mClothColumns, N = p->mClothPoints;
    // Clears the head only. The phase arrays are cleared below once their offsets are known, and
    // the columns are left for the placement in initStrandRecord.
    std::memset(r, 0, kRecordHead);
    r->mStrandFlags = (2u << 12) | (N << 16);
    r->mColumnCount = static_cast<u8>(C);
    // For 8 points the stride is 272 bytes. With 4 columns the column phases then start at 224 +
    // 1088 = 1312 and the node phases 16 bytes later at 1328.
    r->mColumnStride = static_cast<u16>(N * 32 + 16);
    r->mColumnPhaseOffset = static_cast<u16>(C * r->mColumnStride + kRecordHead);
    r->mNodePhaseOffset = static_cast<u16>(C * r->mColumnStride + C * 4 + kRecordHead);
    std::memset(r->columnPhases(), 0, C * 4);
    std::memset(r->nodePhases(), 0, N * 4);
    r->mRootBulge = randomFloat(&mRandomCounter) * readLEF32(P + 0x1D4) + readLEF32(P + 0x1D0);
    // A sheet of one column (or one point) has no step between them.
    r->mColumnStep = C > 1 ? 1.0f / static_cast<f32>(C - 1) : 0.0f;
    r->mWaveAmount = readLEF32(P + 0x1A4);
    const u32 K = P[0x1A9];
    // Spreads half a sine wave over K + 1 columns: for K = 3 the factor is pi / 4, so the bulge
    // peaks at column 2 and is back to 0 at column 4. K = 0 leaves the edge straight.
    r->mRootWaveFreq = K ? kVxPi / static_cast<f32>(K + 1) : 0.0f;
    r->mPhaseFlags = P[0x1A8];
    // Keeps the starting value within 0.01 to 0.99, so it is never exactly 0 or 1.
    auto chaos = [this]() {
        f32 x = randomFloat(&mRandomCounter) * 0.98f + 0.01f;
        return x < 0.01f ? 0.01f : (x > 0.99f ? 0.99f : x);
    };
    // Bit 0 enables the phases along the columns, bit 1 those along the points. Without its bit, a
    // group keeps the zeros from the clearing above.
    if (r->mPhaseFlags & 1) {
        r->mColumnPhaseStart = randomFloat(&mRandomCounter) * readLEF32(P + 0x1B4) + readLEF32(P + 0x1B0);
        r->mColumnPhaseSpeed = readLEF32(P + 0x1B8);
        r->mColumnPhaseJitter = readLEF32(P + 0x1BC);
        r->mColumnChaos = chaos();
        r->mColumnChaosRate = 3.96f;
    }
    if (r->mPhaseFlags & 2) {
        r->mNodePhaseStart = randomFloat(&mRandomCounter) * readLEF32(P + 0x1C4) + readLEF32(P + 0x1C0);
        r->mNodePhaseSpeed = readLEF32(P + 0x1C8);
        r->mNodePhaseJitter = readLEF32(P + 0x1CC);
        r->mNodeChaos = chaos();
        r->mNodeChaosRate = 3.96f;
    }
    const u8* S = strandSettings();
    // The order length, force A, force B, bias fixes the slots of mStrandInputs.
    // refreshTrackInputs repeats it and the track evaluations use indices 0 to 3 directly, so all
    // of them must change together.
    const u32 tracks[4] = {readLE16(S + 0x84), readLE32(S + 0x88), readLE32(S + 0x8C), readLE16(S + 0x86)};
    const u32 flags[4] = {kLengthTrack, kForceATrack, kForceBTrack, kBiasTrack};
    const u32 keys[4] = {ParticleTrack::kScalarKey, ParticleTrack::kVectorKey, ParticleTrack::kVectorKey,
                         ParticleTrack::kScalarKey};
    for (u32 k = 0; k < 4; ++k) {
        // The flag is set only when the track can be found, so a set flag tells later steps that
        // its input slot was filled.
        if (const u8* track = particleTrack(tracks[k], keys[k])) {
            r->mStrandInputs[k] = static_cast<u16>(selectTrackInput(track, p));
            r->mStrandFlags |= flags[k];
        }
    }
}

// Builds the sheet in dependent steps: counts and record offset, record, roots, strands with their
// pre-run, then node copies. False can mean that the base refused the particle, or that the sheet
// is complete but its drawn bit is not set.
bool cParticleGeneratorClothPolygon::emitParticle(ParticleRecord* record, EmitInfo* info) {
    auto* p = static_cast<PolygonParticle*>(record);
    if (!emitPolygon(p, info, false)) return false;
    const u8* P = mpParticleParam;
    p->mClothColumns = P[0x1A2];
    p->mClothPoints = P[0x1A3];
    // Space for the two node copies, rounded up to 16 bytes: 4 columns of 8 points put the record
    // 1024 bytes behind the particle.
    p->mClothRecordOffset = static_cast<u16>((u32{p->mClothColumns} * p->mClothPoints * 32 + 15) & ~15u);
    const u32 cur = p->current();
    const VxMatrix m = particleMatrix(*p, 1.0f);
    StrandRecord* r = clothRecord(p);
    fillClothRecord(p, r);
    VxVector4 roots[4];
    buildClothRootSettings(roots, m, p->mScaleX[cur], r->mRootBulge, (mKinds >> 20) & 0xFu);
    placeClothRoots(*r, p->mPos[cur], roots);
    initStrandRecord(r, p->mPos[cur], moveDirection(p), p->mDirFlags);
    // Fills both slots with the same nodes, so a draw before the first step blends between equal
    // shapes.
    copyNodes(p, r, 0, true);
    if (hasFadeRecords()) computeFadeAxis(fadeRecordOf(p), fadeBlock(), m);
    return (p->mBufferSelect & ParticleRecord::SELECT_DRAWN) != 0;
}

bool cParticleGeneratorClothPolygon::sortParticles() {
    // The base steps the particles first, since the fade records are turned by the matrices of the
    // step just finished.
    if (!cParticleGeneratorPolygon::sortParticles()) return false;
    refreshOrientedFadeRecords([](const cParticleGenerator* g, const ParticleRecord* p) {
        return static_cast<const cParticleGeneratorClothPolygon*>(g)->particleMatrix(
            *static_cast<const PolygonParticle*>(p), 1.0f);
    });
    return true;
}

// ---- The strand driver of a sheet ----

VxVector4 cParticleGeneratorClothPolygon::forceDirection(const StrandRecord* r, const VxVector4& dir, u32 dirFlags,
                                                         bool second) {
    const u8* S = strandSettings();
    const u32 sflags = S[0];
    const u32 fromDir = second ? S_FORCE_B_DIR : S_FORCE_A_DIR;
    const u32 scaled = second ? S_FORCE_B_SCALED : S_FORCE_A_SCALED;
    if ((dirFlags & PARTICLE_FACE) && (sflags & fromDir)) {
        // A direction already in world space must not be turned by the generator again, so it
        // takes the scale only.
        if ((dirFlags & PARTICLE_WORLD_DIRECTION) || (sflags & scaled)) return scale3(dir, mAxisScale);
        return polygonClothTurn(dir, mScaledMatrix);
    }
    const VxVector4& local = second ? r->mForceBLocal : r->mForceALocal;
    return (sflags & scaled) ? scale3(local, mAxisScale) : polygonClothTurn(local, mScaledMatrix);
}

// Force A is always computed, and first, because a relative force B is turned by a matrix built
// from it. When B is not needed, *b is left untouched, which is why the callers start it at zero.
void cParticleGeneratorClothPolygon::strandForces(StrandRecord* r, const VxVector4& dir, u32 dirFlags, VxVector4* a,
                                                  VxVector4* b, bool* useB) {
    const u8* S = strandSettings();
    const u32 kinds = readLE32(S + 4);
    // A live force track turns its angles into the local direction first.
    if (r->mStrandFlags & kForceATrack) {
        if (const u8* track = particleTrack(readLE32(S + 0x88), ParticleTrack::kVectorKey)) {
            VxVector4 angles{};
            ParticleTrack::evaluateVectorTrack(&angles, track, r->mStrandInputs[1], r->mForceAInput);
            // The low byte of the kinds word belongs to A and the next one to B: 0x5321 means axis
            // 1 and order 2 for A, axis 3 and order 5 for B.
            r->mForceALocal = rotateBasisVector(angles, (kinds >> 4) & 0xFu, kinds & 0xFu);
        }
    }
    r->mForceAWorld = forceDirection(r, dir, dirFlags, false);
    *a = r->mForceAWorld;
    *useB = r->mBias != 0.0f || (r->mStrandFlags & kBiasTrack);
    if (!*useB) return;
    if (r->mStrandFlags & kForceBTrack) {
        if (const u8* track = particleTrack(readLE32(S + 0x8C), ParticleTrack::kVectorKey)) {
            VxVector4 angles{};
            ParticleTrack::evaluateVectorTrack(&angles, track, r->mStrandInputs[2], r->mForceBInput);
            r->mForceBLocal = rotateBasisVector(angles, (kinds >> 12) & 0xFu, (kinds >> 8) & 0xFu);
        }
    }
    VxVector4 fb = forceDirection(r, dir, dirFlags, true);
    if (S[0] & S_FORCE_B_RELATIVE) fb = polygonClothTurn(fb, alignmentMatrix(kinds & 0xFu, r->mForceAWorld));
    *b = {fb.x, fb.y, fb.z, 0.0f};
}

// Draws all strand settings, places the columns and pre-runs them. Besides birth, updateStrand
// calls it on a chain reset, so it must work on a record that has already been simulated.
void cParticleGeneratorClothPolygon::initStrandRecord(StrandRecord* r, const VxVector4& root, const VxVector4& dir,
                                                      u32 dirFlags) {
    const u8* S = strandSettings();
    const u32 n = r->nodeCount();
    // Reads a pair stored as base then range: ranged(0x08) takes the base at +0x08 and the range
    // at +0x0C.
    auto ranged = [this, S](u32 at) {
        return randomFloat(&mRandomCounter) * readLEF32(S + at + 4) + readLEF32(S + at);
    };
    // Length: the length track at a fresh input, or the (base, range) pair
    // with its speed.
    f32 length = 0.0f;
    const u8* lengthTrack =
        (r->mStrandFlags & kLengthTrack) ? particleTrack(readLE16(S + 0x84), ParticleTrack::kScalarKey) : nullptr;
    if (lengthTrack) {
        const f32 in = randomFloat(&mRandomCounter);
        length = ParticleTrack::evaluateScalarTrack(lengthTrack, r->mStrandInputs[0], in);
        // With a length track this field holds the track's input, not a speed; updateStrand hands
        // it back to the track at each step. The kLengthTrack flag tells the two uses apart.
        r->mStrandLengthSpeed = in;
    } else {
        // Clearing the flag when no track is found makes later steps read mStrandLengthSpeed as a
        // speed.
        r->mStrandFlags &= ~kLengthTrack;
        length = ranged(0x08);
        r->mStrandLengthSpeed = ranged(0x10);
        if (r->mStrandLengthSpeed != 0.0f) r->mStrandFlags |= kLengthSpeed;
    }
    // A negative length becomes 0, and the base length starts out equal to the current one.
    r->mStrandLength = r->mStrandBaseLength = length > 0.0f ? length : 0.0f;
    r->mWeight = ranged(0x20);
    r->mDamping = ranged(0x28);
    r->mStiffness = ranged(0x30);
    const u8* biasTrack =
        (r->mStrandFlags & kBiasTrack) ? particleTrack(readLE16(S + 0x86), ParticleTrack::kScalarKey) : nullptr;
    if (biasTrack) {
        r->mBiasInput = randomFloat(&mRandomCounter);
        r->mBias = ParticleTrack::evaluateScalarTrack(biasTrack, r->mStrandInputs[3], r->mBiasInput);
    } else {
        r->mStrandFlags &= ~kBiasTrack;
        r->mBias = ranged(0x18);
    }
    // Force directions: track points, or angles from their ranges.
    const u32 kinds = readLE32(S + 4);
    for (f32& x : r->mForceAInput) x = randomFloat(&mRandomCounter);
    for (f32& x : r->mForceBInput) x = randomFloat(&mRandomCounter);
    // A braced list evaluates from left to right, so the random draws for the three angles keep a
    // fixed order. If a live force track exists, strandForces replaces the resulting direction
    // further down.
    VxVector4 angles{ranged(0x38), ranged(0x40), ranged(0x48), 0.0f};
    r->mForceALocal = rotateBasisVector(angles, (kinds >> 4) & 0xFu, kinds & 0xFu);
    angles = {ranged(0x50), ranged(0x58), ranged(0x60), 0.0f};
    r->mForceBLocal = rotateBasisVector(angles, (kinds >> 12) & 0xFu, (kinds >> 8) & 0xFu);
    r->mWindScale = r->mWindFalloff = 0.0f;
    if (S[0] & S_WIND) {
        r->mWindScale = ranged(0x68);
        const f32 falloff = ranged(0x70);
        // Shares the falloff among the segments: 0.8 over 9 nodes is 0.1 for each of the 8
        // segments. A single node has no segment and gets 0.
        r->mWindFalloff = n > 1 ? falloff / static_cast<f32>(n - 1) : 0.0f;
    }
    r->mRootLast = {root.x, root.y, root.z, 0.0f};
    // Place and pre-run the columns with this step's forces.
    VxVector4 a{}, b{};
    bool useB = false;
    strandForces(r, unit3(dir), dirFlags, &a, &b, &useB);
    // Rest length of one segment in world scale: a length of 12 over 5 nodes at a size scale of 2
    // gives 12 / 4 * 2 = 6.
    const f32 rest = n > 1 ? r->mStrandLength / static_cast<f32>(n - 1) * mSizeScale : 0.0f;
    const StrandSettings settings{S[0], readLE16(S + 2)};
    if (useB)
        initClothBlend(*r, settings, rest, a, b, mWind);
    else
        initCloth(*r, settings, rest, a, mWind);
}

// Updates the length and the bias, works out the weighted forces and then steps each column. The
// roots must already have been moved for this step, which stepPolygon does just before.
void cParticleGeneratorClothPolygon::updateStrand(StrandRecord* r, const VxVector4& root, const VxVector4& dir,
                                                  u32 dirFlags) {
    const u8* S = strandSettings();
    // A chain reset draws and places the strands anew, and the ordinary step below still follows.
    if (chainReset()) initStrandRecord(r, root, dir, dirFlags);
    const u32 n = r->nodeCount();
    // Length (a sheet's root movement does not count toward the spring).
    const f32 old = r->mStrandLength;
    // The length modes exclude one another, in the order track, speed, spring. If the flag is set
    // but the track is not found, the length stays as it is.
    if (r->mStrandFlags & kLengthTrack) {
        if (const u8* track = particleTrack(readLE16(S + 0x84), ParticleTrack::kScalarKey)) {
            const f32 v = ParticleTrack::evaluateScalarTrack(track, r->mStrandInputs[0], r->mStrandLengthSpeed);
            r->mStrandLength = v > 0.0f ? v : 0.0f;
        }
    } else if (r->mStrandFlags & kLengthSpeed) {
        // Adds the speed and then multiplies it by the factor. From a length of 10 with speed 4
        // and factor 0.5 the steps give 14, 16 and 17. The length stops at 0.
        const f32 v = old + r->mStrandLengthSpeed;
        r->mStrandLength = v > 0.0f ? v : 0.0f;
        r->mStrandLengthSpeed *= readLEF32(S + 0x80);
    } else if (r->mStrandFlags & kLengthSpring) {
        // The pull lowers the speed by a fixed share of the base length per step. With base 10,
        // pull 0.1 and speed 3 the length goes 12, 13, 13, 12, 10.
        f32 g = r->mStrandLengthSpeed - readLEF32(S + 0x7C) * r->mStrandBaseLength;
        r->mStrandLength += g;
        const f32 most = readLEF32(S + 0x78) * r->mStrandBaseLength;
        // Holds the length between the base and the longest allowed value. Reaching a limit also
        // clears the speed, so the next step starts from rest.
        if (r->mStrandLength < r->mStrandBaseLength) {
            r->mStrandLength = r->mStrandBaseLength;
            g = 0.0f;
        } else if (r->mStrandLength > most) {
            r->mStrandLength = most;
            g = 0.0f;
        }
        r->mStrandLengthSpeed = g;
    }
    // Comes before the forces and the column kernels so that they see this step's bias.
    if (r->mStrandFlags & kBiasTrack) {
        if (const u8* track = particleTrack(readLE16(S + 0x86), ParticleTrack::kScalarKey))
            r->mBias = ParticleTrack::evaluateScalarTrack(track, r->mStrandInputs[3], r->mBiasInput);
    }
    const f32 rest = n > 1 ? r->mStrandLength / static_cast<f32>(n - 1) * mSizeScale : 0.0f;
    VxVector4 a{}, b{};
    bool useB = false;
    strandForces(r, dir, dirFlags, &a, &b, &useB);
    // The record keeps the direction without its weight; only the local copies are scaled, so the
    // weight does not build up from step to step.
    a = vxScale(a, r->mWeight);
    b = vxScale(b, r->mWeight);
    a.w = b.w = 0.0f;
    const bool windy = (S[0] & S_WIND) != 0;
    // Advances the shared phases once per step, ahead of the loop, so that all columns work from
    // the same state.
    updateClothPhases(*r);
    for (u32 c = 0; c < r->mColumnCount; ++c) {
        VxVector4* pos = r->columnPositions(c);
        VxVector4* vel = r->columnVelocities(c);
        if (useB) {
            if (windy)
                stepClothColumnBlendWind(*r, pos, vel, a, b, rest, mWind, c);
            else
                stepClothColumnBlend(*r, pos, vel, a, b, rest, mWind, c);
        } else if (windy) {
            stepClothColumnWind(*r, pos, vel, a, rest, mWind, c);
        } else {
            stepClothColumn(*r, pos, vel, a, rest, mWind, c);
        }
        // The nodes relative to the column's root again.
        if (n == 0) continue;
        // The root is copied first because the loop's first pass sets pos[0] to zero; subtracting
        // pos[0] directly would leave the other nodes unshifted.
        const VxVector4 base = pos[0];
        for (u32 k = 0; k < n; ++k) pos[k] = {pos[k].x - base.x, pos[k].y - base.y, pos[k].z - base.z, 0.0f};
    }
}

// Selects the track inputs again at each step for the tracks whose flag is set, using the slot
// order of fillClothRecord.
void cParticleGeneratorClothPolygon::refreshTrackInputs(const PolygonParticle* p, StrandRecord* r) const {
    const u8* S = strandSettings();
    const u32 tracks[4] = {readLE16(S + 0x84), readLE32(S + 0x88), readLE32(S + 0x8C), readLE16(S + 0x86)};
    const u32 flags[4] = {kLengthTrack, kForceATrack, kForceBTrack, kBiasTrack};
    const u32 keys[4] = {ParticleTrack::kScalarKey, ParticleTrack::kVectorKey, ParticleTrack::kVectorKey,
                         ParticleTrack::kScalarKey};
    for (u32 k = 0; k < 4; ++k) {
        if (!(r->mStrandFlags & flags[k])) continue;
        if (const u8* track = particleTrack(tracks[k], keys[k]))
            r->mStrandInputs[k] = static_cast<u16>(selectTrackInput(track, p));
    }
}

// ---- Step ----

bool cParticleGeneratorClothPolygon::stepPolygon(PolygonParticle* p) {
    if (!stepCommon(p) || !stepScale(p, 0)) return false;
    const u32 cur = p->current();
    // A sheet has just the X scale axis, so Y is set to zero in each new slot.
    p->mScaleY[cur] = 0.0f;
    stepDirection(p);
    const VxMatrix m = particleMatrix(*p, 1.0f);
    StrandRecord* r = clothRecord(p);
    refreshTrackInputs(p, r);
    VxVector4 roots[4];
    buildClothRootSettings(roots, m, p->mScaleX[cur], r->mRootBulge, (mKinds >> 20) & 0xFu);
    moveClothRoots(*r, p->mPos[cur], roots, chainReset() ? 1u : 0u);
    updateStrand(r, p->mPos[cur], moveDirection(p), p->mDirFlags);
    // Writes only the current slot; the other keeps the previous step's nodes for the draw's
    // blend.
    copyNodes(p, r, cur, false);
    return true;
}

void cParticleGeneratorClothPolygon::addEmitterMove(const VxVector4& v) {
    moveGeneratorAndParticles(v);
    // The roots kept in the record have to follow the emitter's move. The node copies are relative
    // to their column's root and need no shift.
    for (ParticleRecord* q = mpFirst; q; q = q->mpNext)
        shiftClothRoots(*clothRecord(static_cast<PolygonParticle*>(q)), v);
}

// ---- Draw ----

void cParticleGeneratorClothPolygon::buildClothGrid(const PolygonParticle& p, VxVector4* grid,
                                                    const VxMatrix& m) const {
    const StrandRecord* r = clothRecord(&p);
    const f32 t = mFrameFraction;
    const f32 half = p.mScaleX[p.previous()] + (p.mScaleX[p.current()] - p.mScaleX[p.previous()]) * t;
    VxVector4 roots[4];
    buildClothRootSettings(roots, m, half, r->mRootBulge, (mKinds >> 20) & 0xFu);
    const VxVector4 origin = PolygonQuad::blendPosition(p, t);
    const u32 C = p.mClothColumns, N = p.mClothPoints;
    for (u32 c = 0; c < C; ++c) {
        // Position of the column along the edge: with 5 columns, column 1 has s = 0.25 and lies a
        // quarter of the way from the start to the end.
        const f32 s = static_cast<f32>(c) * r->mColumnStep;
        // The absolute value makes every half wave bulge to the same side.
        const f32 bulge = std::fabs(tableSin(static_cast<f32>(c) * r->mRootWaveFreq));
        const VxVector4 root =
            vxAdd(vxAdd(vxAdd(origin, vxScale(roots[0], 1.0f - s)), vxScale(roots[1], s)), vxScale(roots[3], bulge));
        const VxVector4* prev = nodeCopy(&p, c, p.previous());
        const VxVector4* cur = nodeCopy(&p, c, p.current());
        for (u32 k = 0; k < N; ++k) {
            const VxVector4 node = polygonClothLerp3(prev[k], cur[k], t);
            grid[c * N + k] = {root.x + node.x, root.y + node.y, root.z + node.z, 0.0f};
        }
    }
}

const u8* cParticleGeneratorClothPolygon::getClothPatternEntry(const PolygonParticle& p, const u8* table, u32 tableSize,
                                                               f32 blend) {
    if (!table) return nullptr;
    // The table begins with rows of 32 bytes whose first word is the offset of the row's entries.
    // Sums are made in 64 bits, so a large row or offset cannot wrap around and pass the size
    // tests.
    const u64 row = u64{p.mPatternState.mPatternRow} * 32;
    if (row + 32 > tableSize) return nullptr;
    const s32 index = ParticleDraw::computeTrackBlend(p.mPatternState, p.mPatternPos[p.previous()],
                                                      p.mPatternPos[p.current()], blend);
    // With an offset of 256 and index 2 the entry starts at 256 + 48 = 304, so the table must hold
    // at least 328 bytes. A negative index counts as 0.
    const u64 at = u64{readLE32(table + row)} + u64{static_cast<u32>(index < 0 ? 0 : index)} * 24;
    if (at + 24 > tableSize) return nullptr;
    return table + at;
}

void cParticleGeneratorClothPolygon::draw(cDraw* draw, u32 alpha, void* work) {
    // Cleared ahead of every early return, so callers read 0 when nothing is drawn.
    mDrawnNum = mSheetsDrawn = 0;
    if (!work || !mpFirst || !mpParticleParam) return;
    const bool faded = mDrawVariant == 42;
    if (!faded && mDrawVariant != 18) return;
    const u8* P = mpParticleParam;
    // Only a scratch as large as the sheet asks for holds its grid.
    if (!mpEffect || mpEffect->mWorkSize < clothScratchSize(P[0x1A2], P[0x1A3])) return;
    ParticleFade::DrawFade fade{};
    if (faded && !loadDrawFade(draw, &fade)) return;
    const bool positions = faded && (fade.mSettings.mFadeFlags & ParticleFade::FLAG_POSITION);
    u32 a = alpha;
    // A fade that is not per particle is worked out once from the generator's matrix; when it
    // reaches 0 the whole draw is skipped before any drawing state is begun.
    if (faded && !fade.perParticle()) {
        a = fade.atFrame(mScaledMatrix, alpha);
        if (a == 0) return;
    }
    DrawStart start;
    if (!beginParticleDraw(draw, &start)) return;
    bindEntryTextures(start.mpContext);
    u32 tableSize = 0;
    const u8* table = entryPatternTable(&tableSize);
    ClothSheet::DrawParams params{};
    params.mDepthKey = start.mDepthKey;
    params.mShaderWordA = static_cast<s32>(readLE32(P + 0x0C));
    params.mUvTime = mFrameWord;
    params.mBlend256 = static_cast<s32>(mFrameWord);
    params.mWithNormals = (mDrawStateFlags & 0x80u) ? 1 : 0;
    // One scratch grid serves all sheets: each one overwrites the grid of the sheet before it.
    auto* grid = static_cast<VxVector4*>(work);
    for (const ParticleRecord* q = mpFirst; q; q = q->mpNext) {
        // Thins the particles by index: a mask of 1 keeps the even ones, a mask of 3 every fourth,
        // and 0 keeps all.
        if (q->mIndex & start.mMask) continue;
        const auto& p = *static_cast<const PolygonParticle*>(q);
        u32 pa = a;
        const VxVector4 pos = PolygonQuad::blendPosition(p, mFrameFraction);
        if (faded && fade.perParticle()) {
            // The particle's own axis when it keeps one, blended between
            // its two world copies.
            if (hasFadeRecords()) {
                const FadeRecord* f = fadeRecordOf(&p);
                pa = fade.at(pos, alpha,
                             polygonClothLerp3(f->mWorld[p.previous()], f->mWorld[p.current()], mFrameFraction));
            } else {
                pa = fade.at(pos, alpha);
            }
            if (pa == 0) continue;
        }
        const u32 colour = PolygonQuad::blendPolygonColor(p, mFrameWord);
        // Scales the colour's alpha by pa in 256ths: 255 with pa = 128 gives 127, and pa = 256
        // leaves 255 unchanged. Sheets that come out at 0 are skipped before their grid is built.
        const u32 alphaByte = (((colour >> 24) * pa) >> 8) & 0xFFu;
        if (alphaByte == 0) continue;
        params.mColor = (colour & 0x00FFFFFFu) | (alphaByte << 24);
        // The sheet's position for the shaders, carried by the context's
        // command slot; without command memory the sheet goes without it.
        if (positions) {
            if (auto* rec = static_cast<f32*>(draw->allocCommand(16))) {
                rec[0] = pos.x;
                rec[1] = pos.y;
                rec[2] = pos.z;
                std::memcpy(&rec[3], &fade.mSettings.mShaderWord, 4);
                start.mpContext->mParams.mParam[kPositionRecordSlot] = rec;
            }
        }
        buildClothGrid(p, grid, particleMatrix(p, mFrameFraction));
        const u8* entry = getClothPatternEntry(p, table, tableSize, mFrameFraction);
        f32 rect[4];
        // The texture rectangle is the last 16 bytes of the 24-byte entry. Without an entry
        // drawClothSheet receives null instead.
        if (entry) std::memcpy(rect, entry + 8, sizeof rect);
        mDrawnNum += ClothSheet::drawClothSheet(p, start.mpContext, grid, entry ? rect : nullptr, params);
        ++mSheetsDrawn;
    }
}
