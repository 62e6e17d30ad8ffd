#pragma once
// The billboard strip generator (list entries of generator type 19): every
// particle carries a short trail of its own recent positions (its point
// block) and draws one camera-facing quad at each of them, and optionally
// at evenly spaced places between two of them, through the billboard trail
// quad kernel. The trail's colour runs from the particle's start colour to
// its end colour by the strip gradient of the particle block's fade kind.
//
// Particle block fields of the family beyond the billboard's: point kind
// (u8 +0x1A0), point count (u8 +0x1A1), colour fade kind (low 4 bits of
// u16 +0x1A2) and its anchor point (u8 +0x1A3), the end colour track (u16
// offset +0x1A4), the two end colours (+0x1A8, +0x1AC), the quads between
// two points (u8 +0x1B0) and the point motion block (+0x1C0). Bit 17 of the
// entry's draw word (+4) drops collapsed points at both ends of a trail
// before it is drawn.
//
// Steps run on the thread that updates the effect; draw on one draw worker
// at a time, never during a step.

#include "engine/effect/cParticleGeneratorBillboard.h"

// A billboard strip's particle: the colours at its trail's two ends, its
// point block's settings, its pattern and its quad row.
struct BillboardStripParticle : ParticleRecord {
    u32 mTrailColor[2][2];  // per slot: colour at the trail start, at its fade end
    u32 mBaseColor;
    u32 mBaseColorEnd;
    u16 mColorSeed;
    u16 mColorSeedEnd;
    u8 mPointKind;
    u8 mPointCount;
    u8 mColorFadePoint;
    u8 mColorFadeMode;  // low 4 bits the fade kind; bit 6 always set
    u8 mPatternState[16];
    f32 mQuadRow[2][4];  // per slot: size, angle, extra, pattern position
    f32 mSpin;
    f32 mExtraSpeed;
    f32 mPatternInput;
    u8 mSubSteps;
    u8 mReserved[3];
};

class cParticleGeneratorBillboardStrip : public cParticleGeneratorBillboard {
    VX_DTI_DECLARE(cParticleGeneratorBillboardStrip)

public:
    static constexpr u32 FLAG_END_COLOR_TRACK = 0x40000;
    // Particle block bytes the family reads (up to its point motion block).
    static constexpr u32 kStripParamBytes = 0x1C0;
    // Bytes of the point motion block the orientation hooks read.
    static constexpr u32 kPointMotionBytes = 0x64;
    // The entry draw word's bit that trims collapsed trail ends.
    static constexpr u32 ENTRY_TRIM = 1u << 17;
    // Draw variants: trail quads, and trail quads faded by distance.
    static constexpr u8 DRAW_TRAILS = 9;
    static constexpr u8 DRAW_FADED_TRAILS = 33;

    using StripParticle = BillboardStripParticle;

    bool setup(uEffect* effect, u32 entry, u32 ordinal) override;
    void update() override;
    void addEmitterMove(const VxVector4& v) override;
    // The trail quads (variant 9) or the faded trail quads (variant 33);
    // `work` is the effect's draw work, which holds the trail's positions.
    void draw(cDraw* draw, u32 alpha, void* work) override;
    bool emitParticle(ParticleRecord* p, EmitInfo* info) override;
    bool sortParticles() override;

    // One quad at every point of every kept particle's trail, alpha scaled
    // by `alpha` (0-256); `positions` (16 bytes a point) is the caller's
    // work for the blended points: nothing is drawn without it.
    void drawTrails(cDraw* draw, u32 alpha, void* positions);
    // The same with the distance and view-angle fade in place of `alpha`:
    // one fade for the frame's position, or one per particle against its own
    // fade axis; nothing without the fade settings block.
    void drawFadedTrails(cDraw* draw, u32 alpha, void* positions);
    // The kernel's snapshot of a trail particle: both colours blended by f
    // (0-256) with their alpha scaled by `alpha`, the vertex value, and
    // size, angle, extra and pattern position blended by t. False (and the
    // blended row unwritten) when both alphas come out 0.
    bool buildTrailSnapshot(const StripParticle& p, ParticleKernels::QuadSnapshot* snap, f32 t, u32 f, u32 alpha) const;
    // The texture rectangle of the pattern nearest the particle's pattern
    // position blended by t, in its own pattern row.
    ParticleKernels::PatternRect getTrailPatternRect(const StripParticle& p, f32 t) const;
    // The particle's points: two slots each, slot s of point i at
    // [2 i + s].
    VxVector4* trailPoints(const ParticleRecord* p) const {
        return reinterpret_cast<VxVector4*>(reinterpret_cast<u8*>(const_cast<ParticleRecord*>(p)) + mRecordSize);
    }
    // The family's point motion block, or null when the list ends before
    // the bytes its hooks read.
    const u8* pointMotionBlock() const;

    u8 drawVariantFor(bool faded) const override { return faded ? DRAW_FADED_TRAILS : DRAW_TRAILS; }

protected:
    bool preparePool() override;

private:
    bool stepStrip(StripParticle* p);
    // The trail: the first point takes the particle's position, every
    // other one the place its predecessor had a step before.
    void stepTrailPoints(StripParticle* p);
    void writeTrails(cDraw* draw, u32 alpha, VxVector4* positions, const ParticleFade::DrawFade* fade);
};
