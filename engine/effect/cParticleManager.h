#pragma once
// The common base of what an effect runs for one entry of its effect list:
// the particle generators and the particle nodes. It holds what every kind
// shares: the owning effect unit, the flag word, the random seed and the
// running counter into the shared particle random tables, the sub-frame
// fraction copied from the effect each frame, and the pad vibration the
// entry's manager block may ask for when the kind starts.
//
// Manager block fields read here: byte 15 the seed count and the i32 seeds
// from offset 16 (a negative seed draws a random one, 0-4095); the
// vibration mode at 0x31 (0 none, 1 on the pads, 2 at the emitter
// position, 3 on the effect's parent at the emitter's joint, or at the
// position without a parent), the tag word from bytes 0x33 and 0x32, the
// i32 parameter at 0x34, the u16 pattern at 0x38 and at 0x3A bit 0 "stop
// the vibration with the manager".
//
// A manager is used by the thread that updates its effect; the vibration
// system locks its own request table.

#include "engine/core/VxObject.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/math/VxVector.h"

class cDraw;
class cResource;
class uEffect;

class cParticleManager : public VxObject {
    VX_DTI_DECLARE(cParticleManager)

public:
    // mFlags: bits 0-2 alive (7 at start and restart), bit 4 a vibration
    // runs, bit 5 it stops with the manager, bit 6 the entry's sound is
    // registered with the effect unit.
    static constexpr u32 FLAG_ALIVE = 0x7;
    static constexpr u32 FLAG_VIBRATION = 0x10;
    static constexpr u32 FLAG_VIBRATION_STOP = 0x20;
    static constexpr u32 FLAG_SOUND = 0x40;
    // Manager block bytes the seed and vibration fields need.
    static constexpr u32 kSeedTableOffset = 16;
    static constexpr u32 kVibrationBytes = 0x3B;

    cParticleManager() = default;
    ~cParticleManager() override;

    // The seed from the manager block (null: 0): the first seed for a count
    // below 2, else one of them drawn from the effect system's generator;
    // a negative seed is replaced by a random one AND 0xFFF. `bytes` is how
    // many bytes of the block may be read. Sets the seed, the random base
    // and the counter.
    void pickSeed(const u8* block, u32 bytes);
    static u32 drawSeed(const u8* block, u32 bytes);
    // The counter and its base back to the seed.
    virtual void resetRandom() { mRandomCounter = mRandomBase = mSeed; }
    // The effect unit's sub-frame fraction and frame word (clamped 0-256).
    void syncFrame();
    // Starts the vibration the manager block asks for (when the effect
    // system's vibration switch is on) with the entry's vibration data, at
    // the emitter position and joint; `block` null or shorter than
    // kVibrationBytes asks nothing.
    void startVibration(const u8* block, u32 bytes, cResource* data, const VxVector4& position, s32 joint);
    // Stops a vibration that stops with the manager; clears the bits.
    void stopVibration();
    bool isVibrating() const { return (mFlags & FLAG_VIBRATION) != 0; }

    // ---- The draw settings ----
    // The 48-byte draw-setting block (the distance and view-angle fade of
    // ParticleFade) copied into out: from source when one is given, else
    // from the block's default block (its u16 offset at +0x3E; `bytes` is
    // how many bytes of the block may be read). False, with out zeroed,
    // when there is neither; false, with the copy made, when the block asks
    // the draws to hand the shaders the particle position (its flag bit 1)
    // while the effect system's occlusion switch is off.
    static constexpr u32 kDrawSettingBytes = 48;
    static constexpr u32 kDrawSettingField = 0x3E;
    bool copyDrawSettings(u8* out, const u8* source, const u8* block, u32 bytes) const;

    // The manager's own copy of block B's draw block (its u16 offset at
    // +0x3C; 24 bytes, with the u32 at +28 naming an alpha track when the
    // block holds 32), which the draws hand on and updateAlphaRange
    // rewrites. False, with no copy, when block B names none or the block
    // does not lie inside the `bytes` that may be read.
    static constexpr u32 kDrawBlockField = 0x3C;
    static constexpr u32 kDrawBlockBytes = 24;
    static constexpr u32 kDrawBlockTrackBytes = 32;
    bool loadDrawBlock(const u8* blockB, u32 bytes);
    // With an alpha track (an offset from block B): the track at the
    // previous step's input with random 0 and with random 1.0; the first,
    // kept to 0-1, becomes the copy's f32 at +8, the second, kept to
    // [first, 1], its f32 at +12.
    void updateAlphaRange(const u8* blockB, u32 bytes);
    const u8* drawBlock() const { return mDrawBlockSize ? mDrawBlock : nullptr; }
    u8 mDrawBlock[kDrawBlockTrackBytes] = {};
    u8 mDrawBlockSize = 0;

    // ---- The life envelope ----
    // mMode: bits 12-15 the life kind, bit 28 hold until stopped, bit 30
    // square the alpha (the kinds keep their own bits in the rest).
    static constexpr u32 MODE_HOLD = 1u << 28;
    static constexpr u32 MODE_SQUARE_APPEAR = 1u << 30;
    static bool isFadeKind(u32 kind) { return kind == 1 || kind == 2 || kind == 5 || kind == 6; }
    static bool isCurveKind(u32 kind) { return kind == 7 || kind == 8; }
    static bool isTrackKind(u32 kind) { return kind == 3 || kind == 4; }
    // Appear record of appear kinds 1, 2, 5 and 6 (fade in, hold, fade out,
    // with a start delay for 5 and 6).
    struct AppearFade {
        f32 mAlpha;
        u16 mFadeIn;
        u16 mHold;
        u16 mFadeOut;
        u16 mCounter;
        u16 mStopCountdown;
        u8 mState;
        u8 mHoldUntilStopped;
    };

    // Appear record of appear kinds 3 and 4: the alpha of a scalar track
    // (block C word 4, an offset from the particle block) at the
    // particle's input, with a fade-out once the particle stops. mInput is
    // the random input of a track evaluated every step (mLive), or the value
    // of one evaluated at birth only.
    struct AppearTrack {
        f32 mAlpha;
        f32 mInput;
        u16 mFadeOut;
        u16 mCounter;
        u8 mState;
        u8 mLive;
        u16 mReserved;
    };

    // Appear record of appear kinds 7 and 8: a four-key curve over a cycle,
    // with a fade-out once the particle stops.
    struct AppearCurve {
        f32 mAlpha;
        u16 mCounter;
        u8 mState;
        u8 mReserved;
        u16 mFadeOut;
        u16 mCycle;
        u16 mPhase;
        u16 mReserved2;
        u8 mCurve[32];
    };

    // A particle's envelope by the life kind, started (initLife, which
    // answers the alpha) and stepped once (updateLife, false once the
    // particle's time is over); the other kinds keep an alpha of 1. The
    // alpha is squared with MODE_SQUARE_APPEAR after every start and step.
    f32 initLife(ParticleRecord* p);
    bool updateLife(ParticleRecord* p);
    // A particle record made new: serial, flags, age and marks cleared, the
    // current slot 0 and the previous slot 1, in use; then its envelope
    // started.
    void resetParticle(ParticleRecord* p);
    // The envelope of a record: by default right after the record head.
    static constexpr size_t kEnvelopeOffset = (sizeof(ParticleRecord) + 15) & ~size_t{15};
    virtual f32* envelopeOf(const ParticleRecord* p) const;
    // A length of the envelopes (frames) as drawn, shortened by the effect
    // unit's life-frame rate (its mLifeFrameVolume nibble): 2 keeps it, 1
    // halves it, 0 quarters it, never below 1; 0 stays 0, and so does every
    // length without an effect unit or with another rate.
    u16 rateLength(u32 frames) const;
    // Envelope of life kinds 1, 2, 5 and 6.
    void initAppearFade(AppearFade* a) const;
    bool stepAppearFade(AppearFade* a) const;
    void initAppearCurve(AppearCurve* a) const;
    bool stepAppearCurve(AppearCurve* a) const;
    // Envelope of life kinds 3 and 4 (the track's input is the particle's).
    void initAppearTrack(const ParticleRecord* p, AppearTrack* a);
    bool stepAppearTrack(const ParticleRecord* p, AppearTrack* a) const;
    // What the envelopes ask of the kind: whether a stop cuts the particles
    // short (the fade-out starts at once: by default flags bit 29), whether
    // the holds until stopped are ended, and the alpha track at an offset
    // of block C's word 4 (by default none).
    virtual bool lifeCut() const { return (mFlags & (1u << 29)) != 0; }
    virtual bool lifeHoldOff() const { return false; }
    virtual const u8* lifeTrack(u32) const { return nullptr; }
    // The type word and block C (the life parameters).
    u32 mMode = 0;
    const u8* mpSubParam = nullptr;

    // Draws from the shared random tables: the counter is advanced first.
    f32 randomFloat(u32* counter) const;
    u32 randomInt(u32* counter) const;
    // base + entry mod (range + 1), base for range 0; one draw either way.
    u32 randomPick(u32* counter, u16 base, u16 range) const;

    // Bytes of a particle's life envelope by life kind: 16 for the fade
    // kinds 1-6, 48 for the curve kinds 7 and 8, 4 (the alpha alone) for
    // the others.
    static u32 envelopeSize(u32 lifeKind);
    // Frames a particle of a fade life kind (1, 2, 5, 6) has left by its
    // envelope (the layout of AppearFade): in the start
    // delay the whole fade, in the fade-in what is left of it and the
    // rest, in the hold the counter and the fade-out, in the fade-out its
    // counter, 0 once dead. -1 for the other kinds and for a particle that
    // holds until it is stopped.
    static s32 remainingLife(u32 lifeKind, const void* envelope);

    // ---- Track inputs ----
    // The particle-free input of a track by its source: the effect's, its
    // parent's or the system's clock, the manager's own clock (mStepCount)
    // for source 1 and for the sources that would name a particle's age.
    u32 trackInput(const u8* track) const;
    // The input of the step before: one less, because those inputs have
    // already advanced this step, except for source 1 in the particle-free
    // form (trackInputPrevious: the manager's own clock is read as it is)
    // and source 0 in the particle form (particleTrackInputPrevious: the
    // particle's age as it is). An input at 0 stays 0.
    u32 trackInputPrevious(const u8* track) const;
    u32 particleTrackInputPrevious(const u8* track, const ParticleRecord* p) const;
    // A track evaluated between the step before and this one: at the
    // previous step's input and the one after it, blended by the frame's
    // fraction (colours channel by channel in 1/256 steps).
    u32 evaluateColorBlended(const u8* track, u32 random) const;
    f32 evaluateScalarBlended(const u8* track, f32 random) const;
    VxVector4 evaluateVectorBlended(const u8* track, const f32 random[3]) const;

    // ---- Culling of the manager's emitter ----
    // Culling tests: sphere, box, distance to the viewer.
    static constexpr u8 CULL_SPHERE = 0x1;
    static constexpr u8 CULL_BOX = 0x2;
    static constexpr u8 CULL_DISTANCE = 0x4;
    // The manager block's tests (bits 16-19 of its word at 0xA0) and the
    // culling record they use (its u16 offset at 0xBE from the block: box
    // min and max, each four floats, the radius and the squared distance);
    // no tests without the record, when the record does not lie inside
    // the `bytes` that may be read, or when `off` is set.
    void initCulling(const u8* block, u32 bytes, bool off);
    // Whether the draw's view culls an emitter at `position` scaled by
    // `scale`: beyond the squared distance, or with a sphere or box test
    // whose shape the view's frustum does not accept. Never without tests.
    bool isCulled(const cDraw* draw, const VxVector4& position, f32 scale) const;
    static constexpr u32 kCullRecordBytes = 40;
    u8 mCullTests = 0;
    VxVector4 mCullBoxMin{0, 0, 0, 0};
    VxVector4 mCullBoxMax{0, 0, 0, 0};
    f32 mCullRadius = 0.0f;
    f32 mCullDistance2 = 0.0f;

    uEffect* mpEffect = nullptr;
    u32 mFlags = FLAG_ALIVE;
    u16 mSeed = 0;
    u32 mRandomBase = 0;
    u32 mRandomCounter = 0;
    // Steps since the manager started (the clock of track source 1).
    u32 mStepCount = 0;

private:
    // A track's input for a particle's envelope (the manager's clocks, or
    // the particle's age).
    u32 lifeTrackInput(const u8* track, const ParticleRecord* p) const;

public:
    f32 mFrameFraction = 1.0f;
    u32 mFrameWord = 256;
    s32 mVibrationHandle = -1;
};
