#pragma once
// The polyline generators: every particle drawn as a camera-facing ribbon
// through a run of points, its colour and width fading along it. Entry kind
// 1 (shape lines): each particle carries its own points in its record and
// moves them every step. Entry kind 12 (trail lines): each particle leaves
// a history of its recent positions in the generator's work block, and the
// ribbon runs through that history. cParticleGeneratorLitePolyline is the
// lean form of kind 1: no colour or width tracks, no end width, no texture
// scroll and no smoothing options.
//
// The ribbon's points go through a point writer (PolylinePoints) and are
// drawn as one triangle strip of two vertices per point, each vertex
// carrying the point's tangent and a signed width that the shader expands.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/PolylinePoints.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;

class cParticleGeneratorPolyline : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPolyline)

public:
    // Particle block bytes the family reads (up to its point motion block).
    static constexpr u32 kParamBytes = 0x1B0;
    // mDrawFlags bit 27 of the lean form.
    static constexpr u32 DRAW_LITE = 1u << 27;
    // Trail header of one particle slot in the work block.
    struct TrailHeader {
        u16 mHead;
        u16 mCount;
        u32 mReserved[3];
    };

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override;
    // The trail record of trail lines: every particle's position appended
    // to its history.
    void frameEnd() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;

    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    // The family's birth after the base's: line settings, pattern, colours,
    // widths and the point block or trail history (the lean form skips the
    // tracks, the end width and the texture scroll); answers whether the
    // particle is drawn.
    bool emitPolylineParticle(PolylineParticle* p, EmitInfo* info);
    // One particle's step after the motion pass (both forms); false ends
    // it.
    bool stepPolylineParticle(PolylineParticle* p);
    // The body of the draw variant chosen at update; the lean form draws
    // only its two plain bodies (variants 1 and 12).
    void drawPolyline(cDraw* draw, u32 alpha, void* work);
    void drawLitePolyline(cDraw* draw, u32 alpha, void* work);

    // Points of a particle drawn after smoothing: P, or P + (P - 1) x S.
    static u32 drawnPointCount(u32 points, u32 subdivisions) {
        return subdivisions && points ? points + (points - 1) * subdivisions : points;
    }
    // Bytes of a particle's point block by point count, kind and layout.
    static u32 pointBlockSize(u32 points, u32 kind, u32 layout);
    // The draw body chosen at update (0: nothing is drawn).
    u8 mDrawVariant = 0;
    u32 mEndColorRange[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // The entry's flags: bit 17 the alternative point fill (shape lines
    // drop their collapsed end segments).
    u32 mEntryFlags = 0;
    // Bit 15: texture ratio taken the other way (untextured draws).
    u32 mStateFlags = 0;
    // The trail headers and histories in the work block, or null.
    TrailHeader* mpKernelState = nullptr;
    u32 mHistoryStride = 0;
    // Ribbons drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

    // ---- Point blocks of shape lines ----
    // Point kinds: 0 trail, 2 strip chain (the others move as the trail
    // until their point builders exist). A strip chain's block holds the
    // two slots of its points, then the history of the particle's last
    // positions (newest first), then its record: the birth's emission
    // context (its strip word's third byte the chain mode: 0 bound to the
    // birth point, 1 bound and breakable, 2 detached) and the longest the
    // chain may stretch (the point motion block's range (base, extra) at
    // +0 and +4).
    static constexpr u8 POINT_TRAIL = 0;
    static constexpr u8 POINT_STRIP_CHAIN = 2;
    static constexpr u32 CHAIN_BOUND = 0;
    static constexpr u32 CHAIN_BREAKABLE = 1;
    static constexpr u32 CHAIN_DETACHED = 2;
    static constexpr u32 kPointMotionBytes = 8;
    struct ChainRecord {
        VxVector4 mOffset;
        u32 mStripWord;
        u16 mStripElement;
        u16 mStripCount;
        f32 mStripParam;
        f32 mStripParam2;
        f32 mChainValue;
        u32 mReserved[3];
    };
    // The point block of a new particle by its point kind.
    void initPointBlock(PolylineParticle* p, const EmitInfo& info);
    // One step of the point block by the point kind, after the particle
    // moved.
    void stepPointBlock(PolylineParticle* p);
    ChainRecord* chainRecord(const PolylineParticle* p) const;
    // The family's point motion block (behind its particle block fields),
    // or null when the list ends before it.
    const u8* pointMotionBlock() const;
    // Where a strip chain's birth point on the emitter is now.
    VxVector4 chainAnchor(const ChainRecord& r) const;

    // A particle's own points (two slots each), or its history.
    VxVector4* ownPoints(const ParticleRecord* p) const {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize);
    }
    const VxVector4* history(u32 slot) const {
        return reinterpret_cast<const VxVector4*>(reinterpret_cast<const u8*>(mpKernelState) + 16u * mMaxCount +
                                                  size_t{slot} * mHistoryStride);
    }
    // The particle's positions for the draw into `out` (wide records), the
    // smoothing work behind them; answers the count (0: not drawn).
    u32 buildPoints(const PolylineParticle& p, PolylinePoints::WidePoint* out, VxVector4* work, bool trim) const;

protected:
    // The pool, the draw work and the trail histories.
    bool preparePool() override;
    bool lite() const { return (mDrawFlags & DRAW_LITE) != 0; }
    u32 lineWord() const;
    void copyLineSettings(PolylineParticle* p) const;
    bool stepParticle(ParticleRecord* record) override;
    // Width pair: start (0) or end (1) at birth and per step.
    void initWidth(PolylineParticle* p, u32 which, f32 scale);
    bool stepWidth(PolylineParticle* p, u32 which, f32 scale);
    f32* scrollState(PolylineParticle* p) const {
        return p->mUvStateOffset ? reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvStateOffset) : nullptr;
    }
    void drawRibbons(cDraw* draw, u32 alpha, void* work, bool trail, bool textured, bool faded);
    bool writeRibbon(cPrim* c, const PolylineParticle& p, const PolylinePoints::WidePoint* pts, u32 n, s32 k0,
                     bool textured, const u32 rect[2]);
};

class cParticleGeneratorLitePolyline : public cParticleGeneratorPolyline {
    VX_DTI_DECLARE(cParticleGeneratorLitePolyline)

public:
    void update() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;

protected:
    bool preparePool() override;
};
