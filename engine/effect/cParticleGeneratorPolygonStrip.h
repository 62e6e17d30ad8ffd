#pragma once
// The polygon-strip generator (entry kind 15): ribbons. Every particle
// records, at each step, the pair of edge points across its width at the
// head of a fixed-length history ring; a draw joins the recorded pairs into
// a band of sections, smoothed by a cubic through consecutive points,
// coloured from a head colour to a tail colour along the band and textured
// along it. Each section is its own primitive of 32-byte vertices with its
// own draw record.
//
// Steps and the end-of-frame head blend run on the thread that updates the
// effect; draw on one draw worker at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;

struct PolygonStripParticle : ParticleRecord {
    // mFlags bits of the family.
    static constexpr u32 HALTED = 0x1;
    static constexpr u32 WIDTH_STEP = 0x2;
    static constexpr u32 SPIN = 0x400;
    static constexpr u32 COLOR_B_TRACK = 0x40000;
    static constexpr u32 ROTATION_TRACK = 0x200000;
    static constexpr u32 WIDTH_TRACK = 0x2000000;

    u32 mColor[2][2];  // per slot: head, tail
    u32 mBaseColorA;
    u32 mBaseColorB;
    u16 mColorSeedA;
    u16 mColorSeedB;
    u8 mHistoryCapacity;
    u8 mStripFlags;  // low nibble: the tail colour has its own source; bit 6 set
    u8 mReserved;
    u16 mHistoryCount;
    u16 mFollowSteps;
    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input
    f32 mPivot;
    VxVector4 mEdges[2][2];  // per slot: edge A, edge B
    VxVector4 mRotation[2];
    VxVector4 mRotationSpeed;  // or the rotation track's inputs
    f32 mWidth[2];
    f32 mWidthStep;  // or the width track's input
};

class cParticleGeneratorPolygonStrip : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPolygonStrip)

public:
    // One strip particle's step: false when it ends.
    bool stepStripParticle(ParticleRecord* p);
    static constexpr u32 kParamBytes = 0x1D0;
    // Columns a section may have across its width (the block holds up to 15).
    static constexpr u32 kMaxColumns = 3;

    // One corner of a section as the vertex writer reads it.
    struct Corner {
        VxVector4 mPos;
        u32 mColor;
        f32 mU;
        f32 mV;
    };
    // What a draw hands the writers for one particle.
    struct DrawValues {
        u32 mHead;
        u32 mTail;
        s32 mLevel;
        s32 mDepthKey;
        u32 mShading;
        u32 mSamples;  // M
        u32 mColumns;  // C
    };

    cParticleGeneratorPolygonStrip() = default;
    ~cParticleGeneratorPolygonStrip() override = default;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override;
    void updateChildGenerator() override;
    // The head blend: slot 0 of the history follows the blended edges.
    void postMove() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    u32 historyLength() const { return mpParticleParam ? mpParticleParam[0x170] : 0u; }
    // The history of a particle: N edge-A points, then N edge-B points.
    VxVector4* history(ParticleRecord* p) const {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(p) + mRecordSize);
    }
    // Points of each row in the scratch point list (at least four, for the
    // three-point ribbon that becomes four).
    u32 rowLength() const { return historyLength() < 4 ? 4u : historyLength(); }
    u32 scratchSize() const;

    // The edge pair of a slot from the particle's position, rotation, scale
    // and width.
    void computeEdges(PolygonStripParticle* p, u32 slot) const;
    // The edges of a slot across direction d from the slot's position:
    // edge A at w (1 - pivot) along d, edge B at w pivot against it.
    static void placeEdges(PolygonStripParticle* p, u32 slot, const VxVector4& d);
    void initEdgeHistory(PolygonStripParticle* p);
    void advanceEdgeHistory(PolygonStripParticle* p);
    // The drawn points, newest first, into rows A and B of `rowA`/`rowB`;
    // answers their count (0: not drawn).
    u32 buildPointList(PolygonStripParticle* p, VxVector4* rowA, VxVector4* rowB) const;
    // The head and tail colours and the level between the previous and the
    // current copies at blend f (0-256), the alphas scaled by fade (0-256);
    // false when both alphas are 0 (nothing to draw).
    static bool computeStripColors(const PolygonStripParticle& p, DrawValues* v, u32 f, u32 fade);
    // The entry of the particle's pattern row shown at blend t.
    static u32 getStripPatternFrame(const PolygonStripParticle& p, f32 t);
    // The texture corners of the band, c0-c3 as (u, v): the pattern frame's
    // region while the pattern runs, else the whole texture, mirrored by the
    // pattern flags; true when the flags turn the texture a quarter (the
    // texture then runs along v).
    bool getStripUvRect(const PolygonStripParticle& p, f32 corners[4][2]) const;
    // The gradient colour at arc s (0 head, 1 tail).
    static u32 gradientColor(u32 head, u32 tail, f32 s);
    // Lagrange cubic through (0, p0) ... (3, p3) at x.
    static VxVector4 cubic(const VxVector4& p0, const VxVector4& p1, const VxVector4& p2, const VxVector4& p3, f32 x);

    u8 mDrawType = 0;
    // Sections drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override { return stepStripParticle(p); }

private:
    bool stepFollowCountdown(PolygonStripParticle* p);
    void drawStrips(cDraw* draw, u32 alpha, void* work, bool faded);
    // The band of a particle as sections of four corners (no columns) or
    // as strips across the width (1-3 columns).
    void drawStripQuads(cPrim* c, PolygonStripParticle* p, u8* work, const DrawValues& v);
    void drawStripTessellated(cPrim* c, PolygonStripParticle* p, u8* work, const DrawValues& v);
    void drawStripSections(cPrim* c, PolygonStripParticle* p, u8* work, const DrawValues& v);
    // Records the n corners of a section as one primitive (a quad, or the
    // strip across the width).
    bool emitCornerRun(cPrim* c, const PolygonStripParticle& p, const Corner* corners, u32 n, const DrawValues& v,
                       bool strip);
    // A section of four corners: one quad without columns, else
    // emitStripSection.
    bool emitCorners(cPrim* c, const PolygonStripParticle& p, const Corner q[4], const DrawValues& v);
    // A section with C = 1-3 columns: a strip of 2C + 4 vertices across the
    // width; more columns than that draw nothing.
    bool emitStripSection(cPrim* c, const PolygonStripParticle& p, const Corner q[4], const DrawValues& v);
    bool follows() const;
};
