#pragma once
// The trail generator (entry kind 26): every particle records its recent
// world positions, a few steps apart, in a fixed-length history inside its
// record, and is drawn as one ribbon through them: two vertices a point,
// the vertex shader spreading them to the ribbon's edges. Each point takes
// its alpha from an attack/sustain/release envelope over its age and its
// width from a widening rate; texture coordinates run along the ribbon by
// arc length and stay anchored to it while it moves. Optional: a sideways
// jitter of the newest sample, spline smoothing, trimming to the first run
// of long segments, a texture scroll and a distance fade.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/ParticleDrawOps.h"
#include "engine/effect/ParticleFade.h"
#include "engine/effect/cParticlePoolGenerator.h"

class cPrim;

// One drawn point in the draw's work area (64 bytes a point are reserved).
struct TrailPoint {
    f32 mPos[3];
    u32 mColor;
    f32 mWidth;
    u16 mLevel;
    u16 mReserved;
    f32 mAlong;
    f32 mAcross;
    u8 mUnused[32];
};
static_assert(sizeof(TrailPoint) == 64, "a drawn point takes 64 bytes of the work area");

// The ages a point list spans: the newest point's age and the span to the
// oldest.
struct TrailTimeRange {
    u16 mHeadAge;
    u16 mSpan;
};

// A trail particle: its width and colour, the texture pattern it shows,
// its history's state and its envelope.
struct TrailParticle : ParticleRecord {
    f32 mWidth[2];  // per slot
    u32 mColor[2];
    u32 mBaseColor;  // before the appear fade
    u16 mColorTrackSeed;
    u16 mScrollOn;
    u32 mTrailState;  // history length N, then the state bits
    u16 mSampleInterval;
    u16 mLastRecordAge;
    u16 mWidenAge;
    u16 mAttackEnd;
    u16 mSustainEnd;
    u16 mReleaseEnd;
    f32 mConsumedLength;
    f32 mTexRepeat;
    f32 mWidthFactor;
    f32 mWidenRate;
    f32 mJitterScale;
    VxVector4 mJitterVelocity;
    // The texture-pattern animation and its frame position per slot.
    ParticleDraw::PatternState mPatternState;
    f32 mPatternPos[2];
    f32 mPatternInput;  // the pattern track's random input

    u32 historyLength() const { return mTrailState & 0xFFFFu; }
    // Valid history entries: the recorded samples and the head.
    u32 entryCount() const {
        const u32 n = mLastRecordAge / mSampleInterval + 2u;
        return n < historyLength() ? n : historyLength();
    }
};

class cParticleGeneratorTrail : public cParticlePoolGenerator {
    VX_DTI_DECLARE(cParticleGeneratorTrail)

public:
    // One trail particle's step: false when it ends.
    bool stepTrailParticle(ParticleRecord* p);
    // The particle's colour between its two copies by f (0-256), byte by
    // byte.
    static u32 lerpParticleColor(const TrailParticle& p, u32 f) {
        return ParticleDraw::blendParticleColor(p, p.mColor, f);
    }
    // Particle block bytes the trail reads.
    static constexpr u32 kParamBytes = 0x1B0;
    // Trail state bits above the history length.
    static constexpr u32 STATE_RECORDING = 1u << 16;
    static constexpr u32 STATE_UNTIL_STOPPED = 1u << 17;
    static constexpr u32 STATE_ENVELOPE = 1u << 18;
    static constexpr u32 STATE_KEEP_WIDTH = 1u << 19;
    static constexpr u32 STATE_FADE_WHOLE = 1u << 20;
    static constexpr u16 kNever = 0xFFF0;

    using Particle = TrailParticle;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    // The base move, then every history moved by v.
    void addEmitterMove(const VxVector4& v) override;
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;

    // The particle's history: the offsets of slot s (N each) and the world
    // samples, oldest first; the scroll state behind them.
    VxVector4* offsets(const ParticleRecord* p, u32 slot) const {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize) +
            size_t{slot} * mHistoryLength;
    }
    VxVector4* history(const ParticleRecord* p) const { return offsets(p, 2); }
    // A new particle's history: both offset arrays zero, every sample at
    // its current position.
    void initTrailHistory(ParticleRecord* p) const;
    f32* scrollState(const ParticleRecord* p) const { return reinterpret_cast<f32*>(history(p) + mHistoryLength); }

    // The sideways drift of the newest sample, perpendicular to the unit
    // axis d, from the random table at the seed, slot and age.
    void pickJitterVelocity(Particle* p, const VxVector4& d) const;
    // One step of the history; false when the trail has expired.
    bool recordTrailSample(Particle* p);
    void writeTrailOffsets(Particle* p, bool both) const;

    // ---- Point builders of the draws ----
    u32 buildTrailPoints(const Particle& p, TrailPoint* pts) const;
    u32 buildSmoothTrailPoints(const Particle& p, TrailPoint* pts, u32 sub) const;
    u32 buildTrimmedSmoothTrailPoints(const Particle& p, TrailPoint* pts, u32 sub) const;
    // The blended history (w 0) written behind the drawn points.
    VxVector4* buildSmoothingInput(const Particle& p, TrailPoint* pts, u32 sub) const;
    TrailTimeRange computeTrailTimeRange(const Particle& p) const;
    // The fade of one faded draw: the settings and eye, the position of the
    // particle being drawn (w 0) and the fade result (0-256).
    struct TrailFadeState {
        ParticleFade::DrawFade mFade;
        VxVector4 mPosition;
        u32 mResult;
    };
    // The state of a draw from the generator's fade settings; without one
    // fade per particle the result is the emitter's fade, the same for
    // every particle. False when the settings cannot be copied.
    bool initTrailFadeState(TrailFadeState* state, const cDraw* draw, u32 alpha) const;
    // The distance fade (0-256) of one particle: its position blended by t
    // is stored and, with one fade per particle, the fade there becomes the
    // result; answers the result.
    static u32 evaluateTrailFade(TrailFadeState* state, const Particle& p, f32 t, u32 alpha);
    // The record words of the particle's draw: with the settings' position
    // flag a copy pointing at the stored position for the shader, else the
    // context's own.
    static const nPrim::ParamSet* writeFadeDrawParam(const TrailFadeState& state, cDraw* draw, const cPrim* context);
    void computeTrailColors(const Particle& p, TrailPoint* pts, u32 colour, TrailTimeRange range, u32 count,
                            u32 sub) const;
    void computeTrailWidths(const Particle& p, TrailPoint* pts, TrailTimeRange range, u32 count, u32 sub) const;
    void computeTrailTexCoords(const Particle& p, TrailPoint* pts, const f32 rect[4], u32 count) const;
    // The texture rectangle (uMin, vMin, uMax, vMax: the four floats at +8
    // of the pattern frame the particle shows at the blend t) from the
    // entry's pattern table; the whole texture without one.
    static void getPatternRect(const Particle& p, const u8* table, u32 tableSize, f32 t, f32 rect[4]);
    // Keeps every along coordinate at most 255 by inserting seam points (at
    // most `extra`); answers the new count.
    static u32 insertWrapPoints(TrailPoint* pts, u32 count, u32 extra);
    // The two vertices of every point (edge 0 then edge 1), 32 bytes each.
    void writeTrailVertices(u8* out, const Particle& p, const TrailPoint* pts, u32 n, f32 vMin) const;
    // The texture word of a coordinate: the low 16 bits of 0x8001 + 256 c.
    static u16 textureWord(f32 c);

    // ---- The draw variants ----
    // Draw type 13 (plain) and 37 (faded by distance), each by its point
    // builder: straight, smooth (the block's subdivisions), trimmed (cut
    // after the first run of long segments) and trimmed smooth. draw runs
    // the one of the draw type, the subdivisions and the trim flag (entry
    // draw word bit 17); `work` holds the drawn points.
    static constexpr u8 DRAW_TRAILS = 13;
    static constexpr u8 DRAW_FADED_TRAILS = 37;
    void drawTrailStraight(cDraw* draw, u32 alpha, void* work);
    void drawTrailSmooth(cDraw* draw, u32 alpha, void* work);
    void drawTrailTrimmed(cDraw* draw, u32 alpha, void* work);
    void drawTrailTrimmedSmooth(cDraw* draw, u32 alpha, void* work);
    void drawTrailFadedStraight(cDraw* draw, u32 alpha, void* work);
    void drawTrailFadedSmooth(cDraw* draw, u32 alpha, void* work);
    void drawTrailFadedTrimmed(cDraw* draw, u32 alpha, void* work);
    void drawTrailFadedTrimmedSmooth(cDraw* draw, u32 alpha, void* work);

    u8 mDrawType = 0;
    // Particles drawn by the last draw (for its callers).
    u32 mDrawnNum = 0;

protected:
    bool preparePool() override;
    bool stepParticle(ParticleRecord* p) override { return stepTrailParticle(p); }

private:
    bool emitting() const { return mEmitState != 5 && !(mRunFlags & RUN_END); }
    u32 subdivisions() const { return mpParticleParam[0x172] & 0xFu; }
    u32 extraPoints() const { return mpParticleParam[0x172] >> 4; }
    u16 drawU16(u32 base, u32 range);
    // The procedure of the eight variants: the fade and the point builder
    // settled once for the call.
    template <bool kFaded, u32 kCase>
    void drawTrailVariant(cDraw* draw, u32 alpha, void* work);

    u32 mHistoryLength = 0;
};
