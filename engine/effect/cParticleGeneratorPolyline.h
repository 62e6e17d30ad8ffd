#pragma once
// The polyline generators: every particle drawn as a camera-facing ribbon
// through a run of points, its colour and width fading along it. Entry kind
// 1 (shape lines): each particle carries its own points in its record and
// moves them every step. Entry kind 12 (trail lines): each particle leaves
// a trail of its recent positions in the generator's work block (the
// base's trails), and the ribbon runs through that trail. cParticleGeneratorLitePolyline is the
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
class cGpuParticleEmitterPolyline;

class cParticleGeneratorPolyline : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorPolyline)

public:
    // Particle block bytes the family reads (up to its point motion block).
    static constexpr u32 kParamBytes = 0x1B0;
    ~cParticleGeneratorPolyline() override;
    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override;
    // The trail record of trail lines: every particle's position appended
    // to its trail.
    void postMove() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;

    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    // The family's birth after the base's: line settings, pattern, colours,
    // widths and the point block or trail history (the lean form skips the
    // tracks, the end width and the texture scroll); answers whether the
    // particle is drawn.
    bool emitPolylineParticle(PolylineParticle* p, EmitInfo* info) { return emitLineParticle(p, info, false); }
    bool emitLitePolylineParticle(PolylineParticle* p, EmitInfo* info) { return emitLineParticle(p, info, true); }
    // One particle's step after the motion pass (the full and the lean
    // form); false ends it.
    bool stepPolylineParticle(PolylineParticle* p) { return stepLineParticle(p, false); }
    bool stepLitePolylineParticle(PolylineParticle* p) { return stepLineParticle(p, true); }
    // The body of the draw variant chosen at update; the lean form draws
    // only its two plain bodies (variants 1 and 12).
    void drawPolyline(cDraw* draw, u32 alpha, void* work);
    void drawLitePolyline(cDraw* draw, u32 alpha, void* work);

    // Points of a particle drawn after smoothing: P, or P + (P - 1) x S.
    static u32 drawnPointCount(u32 points, u32 subdivisions) {
        return subdivisions && points ? points + (points - 1) * subdivisions : points;
    }
    // The draw body chosen at update (0: nothing is drawn).
    u8 mDrawVariant = 0;
    // The entry's flags: bit 17 the alternative point fill (shape lines
    // drop their collapsed end segments).
    u32 mEntryFlags = 0;
    // Bit 15: texture ratio taken the other way (untextured draws).
    u32 mStateFlags = 0;
    // The GPU polyline emitter of the buffer-fed bodies (null otherwise).
    cGpuParticleEmitterPolyline* mpGpuPoints = nullptr;
    // Ribbons drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

    // ---- Point blocks of shape lines ----
    // Point kinds: 0 trail, 1 figure, 2 strip chain, 4 swing, 6 moving
    // figure (the figures of a list that ends before the settings they read
    // move as the trail; a kind above 6 is the owner's, which places and
    // moves its points, uEffect::initCustomPoints and stepCustomPoints).
    // Every kind keeps the two
    // slots of its points first (point i of slot s at 2 i + s), in the
    // particles' own space. A strip chain then keeps the history of the
    // particle's last positions (newest first) and its record: the birth's
    // emission context (its strip word's third byte the chain mode: 0 bound
    // to the birth point, 1 bound and breakable, 2 detached) and the longest
    // the chain may stretch (the point motion block's range (base, extra) at
    // +0 and +4). A figure is a ring of its points about the particle,
    // scaled per axis by its vector and turned by its angles; a swing a line
    // of its length hanging from the particle, turned by its angles; a
    // moving figure a swing whose points stand off the line by a shape of
    // their own (the third array, redrawn when its timer runs out), scaled
    // by its vector and moved by its offset.
    static constexpr u8 POINT_TRAIL = 0;
    static constexpr u8 POINT_FIGURE = 1;
    static constexpr u8 POINT_STRIP_CHAIN = 2;
    static constexpr u8 POINT_STRAND = 3;
    static constexpr u8 POINT_SWING = 4;
    static constexpr u8 POINT_LINK = 5;
    static constexpr u8 POINT_MOVING_FIGURE = 6;
    static constexpr u32 CHAIN_BOUND = 0;
    static constexpr u32 CHAIN_BREAKABLE = 1;
    static constexpr u32 CHAIN_DETACHED = 2;
    // Particle flags of the swing length: a speed, a live length track.
    static constexpr u32 SWING_SPEED = 0x200;
    static constexpr u32 SWING_TRACK = 0x400000;
    // Point motion block fields of the figures (offsets from its start;
    // track offsets are from the particle block's start).
    static constexpr u32 kFigureVectorRanges = 0x00, kFigureRateRanges = 0x18, kFigureAngleRanges = 0x30,
                         kFigureSpinRanges = 0x48, kFigureSpinFactor = 0x64, kFigureVectorTrack = 0x68,
                         kFigureAngleTrack = 0x6C;
    static constexpr u32 kSwingAngleRanges = 0x00, kSwingSpinRanges = 0x18, kSwingLengthTrack = 0x32,
                         kSwingSpinFactor = 0x34, kSwingLengthRange = 0x38, kSwingSpeedRange = 0x40,
                         kSwingLengthDecay = 0x48, kSwingAngleTrack = 0x4C, kMovingOffsetRanges = 0x50,
                         kMovingReshape = 0x68, kMovingVectorTrack = 0x6C, kMovingFlags = 0x78,
                         kMovingVectorRanges = 0x80, kMovingRateRanges = 0x98;
    // The moving figure keeps its shape (flag word bit 10).
    static constexpr u32 MOVING_NO_RESHAPE = 0x400;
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
    struct FigureRecord {
        VxVector4 mFigureAngle[2];
        VxVector4 mFigureSpin;  // or the angle track's inputs
        VxVector4 mFigureVector[2];
        VxVector4 mFigureVectorRate;  // or the vector track's inputs
    };
    struct SwingRecord {
        VxVector4 mFigureAngle[2];
        VxVector4 mFigureSpin;
        f32 mSwingValue[2];  // the length
        f32 mSwingSpeed;  // or the length track's random input
        u32 mReserved;
    };
    struct MovingFigureRecord : SwingRecord {
        VxVector4 mFigureVector[2];
        VxVector4 mFigureVectorRate;
        f32 mFigureOffset[3];
        u32 mFigureRandomIndex;
        u32 mFigureTimer;  // steps to the next reshape
        u32 mReserved2[3];
    };
    // Bytes of the point motion block the strip chain reads, and those of
    // every point kind.
    static constexpr u32 kPointMotionBytes = 8;
    static u32 pointMotionBytes(u32 kind);
    // The point block of a new particle by its point kind.
    void initPointBlock(PolylineParticle* p, const EmitInfo& info);
    // Every point of the particle's first `arrays` point arrays at the
    // particle's position (the trail's start; the other kinds' first two
    // arrays).
    void initPointTrail(PolylineParticle* p, u32 arrays);
    // The strip chain: its three point arrays as the trail's, the birth's
    // emission context, and the longest the chain may stretch drawn from
    // the point motion block (breakable when above 0); answers whether it
    // is.
    bool initPointStripChain(PolylineParticle* p, const EmitInfo& info);
    void initPointFigure(PolylineParticle* p, FigureRecord* r);
    void initPointSpinValue(PolylineParticle* p, SwingRecord* r);
    void initPointSwing(PolylineParticle* p, SwingRecord* r);
    void initPointMovingFigure(PolylineParticle* p, MovingFigureRecord* r);
    // One step of the point block by the point kind, after the particle
    // moved; false when the particle dies (a swing's length ran out).
    bool stepPointBlock(PolylineParticle* p);
    // The frame without steps: the base's re-place of the particles, then
    // resetPointBuilders on the shape lines' point motion block.
    void updateChildGenerator() override;
    // While the generator runs, the points of every particle that jumped in
    // this step (ParticleRecord::DIR_JUMP) built again about it in both
    // slots, for the figure, swing and moving figure (the point kind of the
    // first particle, which all share; `block` their point motion block,
    // null: nothing). A trail keeps its points where the particle passed.
    void resetPointBuilders(const u8* block);
    ChainRecord* chainRecord(const PolylineParticle* p) const;
    // The figures' step: the swing length (false: it ran out), the vector,
    // the angles and the moving figure's reshape, then the points.
    bool stepFigure(PolylineParticle* p);
    bool stepSwingLength(PolylineParticle* p, SwingRecord* r, const u8* block);
    // A moving figure's shape: three offsets in -1..1 a point, from its own
    // random counter.
    void reshapeFigure(PolylineParticle* p, MovingFigureRecord* r);
    // The figure's points of the current slot, about the particle.
    void buildFigurePoints(PolylineParticle* p);
    FigureRecord* figureRecord(const PolylineParticle* p) const;
    SwingRecord* swingRecord(const PolylineParticle* p) const;
    MovingFigureRecord* movingFigureRecord(const PolylineParticle* p) const;
    // The family's point motion block (behind its particle block fields)
    // when the list holds what the particle's point kind reads, else null.
    const u8* pointMotionBlock(u32 kind) const;
    // Link lines (point kind 5): the link layout of the line word (bits
    // 8-11), 4 for lines that are not links; every frame's link pass of
    // that layout (the curve and noise settings: flags u16 +0x52 and the
    // ease control values +0x60, +0x64 of the point motion block).
    u32 linkLayout() const;
    // Trail lines with points and a trail kind (the line word's layout,
    // bits 8-11, not 4): their particles leave trails (the base's).
    bool trailLine() const;
    void buildLinks();
    // Where a strip chain's birth point on the emitter is now.
    VxVector4 chainAnchor(const ChainRecord& r) const;

    // A particle's own points (two slots each).
    VxVector4* ownPoints(const ParticleRecord* p) const {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize);
    }
    // The particle's positions for the draw into `out` (wide records, or
    // records of `stride` bytes with the position first), the smoothing
    // work behind them; answers the count (0: not drawn).
    u32 buildPoints(const PolylineParticle& p, PolylinePoints::WidePoint* out, VxVector4* work, bool trim) const {
        return buildPoints(p, reinterpret_cast<u8*>(out), sizeof(PolylinePoints::WidePoint), work, trim);
    }
    u32 buildPoints(const PolylineParticle& p, u8* out, u32 stride, VxVector4* work, bool trim) const;
    // Buffer-fed shape lines (the particle block's selector bits 4-7 at
    // +0x18): the ribbons go to the generator's GPU polyline emitter.
    bool bufferFed() const;

protected:
    // The pool, the draw work and the trails.
    bool preparePool() override;
    // The lean form is known by its class: bits 16-27 of mDrawFlags hold
    // the orientation kinds, where a lean marker would change the third.
    bool lite() const;
    u32 lineWord() const;
    void copyLineSettings(PolylineParticle* p) const;
    bool stepParticle(ParticleRecord* record) override;
    // The birth and the step both forms share.
    bool emitLineParticle(PolylineParticle* p, EmitInfo* info, bool isLite);
    bool stepLineParticle(PolylineParticle* p, bool isLite);
    // Width pair: start (0) or end (1) at birth and per step.
    void initWidth(PolylineParticle* p, u32 which, f32 scale);
    bool stepWidth(PolylineParticle* p, u32 which, f32 scale);
    f32* scrollState(PolylineParticle* p) const {
        return p->mUvStateOffset ? reinterpret_cast<f32*>(reinterpret_cast<u8*>(p) + p->mUvStateOffset) : nullptr;
    }
    void drawRibbons(cDraw* draw, u32 alpha, void* work, bool trail, bool textured, bool faded);
    // The buffer-fed bodies: every kept particle's narrow points into the
    // emitter's strip of this draw slot, one batch for the generator.
    void drawBufferedRibbons(cDraw* draw, u32 alpha, void* work, bool faded);
    bool writeRibbon(cPrim* c, const PolylineParticle& p, const PolylinePoints::WidePoint* pts, u32 n, s32 k0,
                     bool textured, const u32 rect[2]);
};

class cParticleGeneratorLitePolyline : public cParticleGeneratorPolyline {
    VX_DTI_DECLARE(cParticleGeneratorLitePolyline)

public:
    void update() override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* record) override;
};
