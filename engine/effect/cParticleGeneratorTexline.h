#pragma once
// The textured-line generator: every particle is a chain of points drawn
// as one line strip, one vertex per point, after an optional spline
// subdivision. Each vertex carries the point's position, a colour from the
// particle's ramp between its colours A and B, the particle's size as the
// line width, a texture coordinate along the line from the particle's
// pattern rectangle, and the pattern index.
//
// Entry kind 3 (chain lines): the points live in the particle's record and
// follow it, each taking the place its predecessor had a step before.
// Entry kind 13 (trail lines): the points are the particle's recent
// positions, kept in the generator's work block.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;

struct TexlineParticle : ParticleRecord {
    // mFlags bit of a live colour-B track (colour A uses the base's).
    static constexpr u32 COLOR_B_TRACK = 0x40000;

    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input
    u32 mColorA[2];  // per slot
    u32 mColorB[2];
    u32 mBaseColorA;  // before the appear fade
    u32 mBaseColorB;
    u16 mColorSeedA;
    u16 mColorSeedB;
    u32 mLineKind;  // motion kind, point count, ramp point, ramp mode | trail kind << 4
    s32 mLevel[2];  // line width in 1/256 units, per slot

    u32 pointCount() const { return (mLineKind >> 8) & 0xFFu; }
    u32 rampPoint() const { return (mLineKind >> 16) & 0xFFu; }
    u32 rampMode() const { return (mLineKind >> 24) & 0xFu; }
};

// One drawn point in the draw's work area (64 bytes a point are reserved).
struct TexlinePoint {
    f32 mPos[3];
    u32 mColor;
    u16 mWidth;
    u16 mReserved;
    f32 mU;
    f32 mV;
};

class cParticleGeneratorTexline : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorTexline)

public:
    // Particle block bytes the family reads (up to its point motion block).
    static constexpr u32 kParamBytes = 0x180;
    // Head option bit 17: short segments at the ends of chain lines are
    // dropped.
    static constexpr u32 OPTION_TRIM = 0x20000;
    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override;
    // The trail record of trail lines by the trail kind: every particle's
    // position appended to its trail.
    void postMove() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // Points drawn per particle: N, or N + S(N - 1) when subdividing.
    static u32 drawnPointCount(u32 points, u32 subdivisions) {
        return subdivisions && points ? points + (points - 1) * subdivisions : points;
    }
    // The colour with its alpha byte scaled by alpha (0-256).
    static u32 scaleAlpha(u32 colour, u32 alpha);
    // Ramp factor 0..1 of point i of a run whose last index is `last`, by
    // ramp mode and ramp point p.
    static f32 computeGradientRamp(u32 mode, u32 p, u32 last, u32 i);
    // Colours, width and texture coordinates of the particle's own N
    // points: the ramp from A to B, the draw alpha applied. False, with
    // nothing written, when the particle is fully transparent. `rect` is
    // the pattern rectangle (u0, v0, u1, v1; null: no texture coordinates,
    // as the untextured lines write them) and `flags` the pattern flags.
    static bool writeLineColors(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha, u32 blend256,
                                const f32 rect[4], u32 flags);
    // The same for a run of `count` points built from the N control points
    // (subdivided or trimmed): the ramp point is scaled from N to `count`.
    static bool writeLineColorsScaled(const TexlineParticle& p, TexlinePoint* pts, u32 count, u32 alpha, u32 blend256,
                                      const f32 rect[4], u32 flags);
    // Texture coordinates along the run: the first pair on point 0, the
    // last on point count - 1, i / count of the way between them.
    static void writeLineTexCoords(TexlinePoint* pts, u32 count, const f32 rect[4], u32 flags);
    // The particle after `p` in the active list whose slot index shares no
    // bit with mask & 3 (any particle for mask 0), prefetched; null when
    // there is none. The line and primitive-model draws walk their lists
    // with it too.
    static ParticleRecord* findNextDrawableParticle(const ParticleRecord* p, u32 mask);
    // Pads a kept run of 2 or 3 points to 4 for the spline (2: thirds of
    // the segment; 3: two thirds toward the middle point from either end).
    static void padShortRun(VxVector4* pts, u32 count);

    // The draw pass chosen at update: 3 chain, 16 trail, 28 and 40 their
    // distance-faded forms; 0 draws nothing.
    u8 mDrawType = 0;
    u32 mColorPairB[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Lines drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

    VxVector4* ownPoints(const ParticleRecord* p) const {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize);
    }
    // The particle's drawn positions into `out`, the control points in
    // `work`; answers the count (0: not drawn) and whether the ramp point
    // must be scaled.
    u32 buildPoints(const TexlineParticle& p, TexlinePoint* out, VxVector4* work, bool* scaled) const;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* record) override;
    // The colour writers' shared body; `scaled` scales the ramp point.
    static bool writeLineRamp(const TexlineParticle& p, TexlinePoint* pts, u32 count, bool scaled, u32 alpha,
                              u32 blend256, const f32 rect[4], u32 flags);
    // Reports the draw work the family needs to the effect (false when the
    // effect system's work slice is smaller) and lays out the trails in
    // the work block (they exist for chain lines too; only trail lines
    // fill and draw them).
    bool reserveWork(u64 need);
    // The distance-faded passes: asked for by head flag bit 0, with a fade
    // record to read (without one the plain passes draw).
    bool fadePasses() const;
    // The per-frame preparation of the point motion kind (orientation
    // kinds from the motion block behind the family's fields).
    void prepareMotionKind();
    bool trailKind() const { return (mMode & 0xFF) == 13 || (mMode & 0xFF) == 14; }
    u32 subdivisions() const { return field(4)[0] & 0xFu; }
    // The family's own fields: point motion kind, point count, ramp point,
    // ramp mode and trail kind, subdivisions, colour-B track and pair.
    const u8* field(u32 offset) const { return mpParticleParam + mFieldBase + offset; }
    u16 mFieldBase = 0x170;
    // False for the untextured lines: no texture coordinates or state.
    bool mTextured = true;
    void drawLines(cDraw* draw, u32 alpha, void* work, bool faded);
    bool writeStrip(cPrim* c, const TexlineParticle& p, const TexlinePoint* pts, u32 n, s32 k0);
};
