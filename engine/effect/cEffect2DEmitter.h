#pragma once
// One emitter of a 2D effect unit: an entry of an rEffect2D list played in
// screen space, with its fixed pool of particle records, the emission
// schedule (start delay, bursts and gaps, a count per step from a range or
// a track) and the step loop that moves every live particle through the
// kind's update. The unit lays out the emitters and their pools in one
// block and calls set-up, restart, stop and the steps; the births and the
// kinds' updates are handed to the step as kernels.
//
// An emitter is used by the thread that updates its unit.

#include "engine/base/VxTypes.h"
#include "engine/effect/ParticleDrawOps.h"
#include "engine/math/VxVector.h"

class rEffect2D;

// The common head of every 2D particle record; the kind's fields follow,
// then the kind's optional area, the envelope area and the motion area at
// the emitter's offsets.
struct cEffect2DParticle {
    // mStatus bits.
    static constexpr u32 STATUS_STEP_MASK = 0xFFFF;
    static constexpr u32 STATUS_ENVELOPE_ENDED = 0x1;
    static constexpr u32 STATUS_RELEASE_HOLD = 0x2;
    static constexpr u32 STATUS_ENVELOPE_CHANGED = 0x4;
    static constexpr u32 STATUS_MOVED = 0x8;
    static constexpr u32 STATUS_LIVE = 1u << 16;
    static constexpr u32 STATUS_CURRENT = 1u << 17;
    static constexpr u32 STATUS_PREVIOUS = 1u << 18;

    cEffect2DParticle* mpPrev;
    cEffect2DParticle* mpNext;
    u16 mSlot;
    u16 mSerial;
    u32 mStatus;
    u32 mAnimFlags;
    u32 mAge;
    u32 mPassWords[3][2];
    f32 mPosition[2][2];
    f32 mScale;
    f32 mScaleSpeed;
    f32 mEnvelope;
    u8 mShapeMode;
    u8 mPointCount;
    s32 mIntensity[2];
    s32 mIntensityNow;
    s32 mIntensityInput;

    u32 current() const { return (mStatus >> 17) & 1u; }
    u32 previous() const { return (mStatus >> 18) & 1u; }
};

class cEffect2DEmitter;
struct Effect2DStripColours;
struct Effect2DRibbonFields;

// The envelope area of envelope modes 1, 2, 5 and 6.
struct Effect2DEnvelopeFade {
    u16 mFadeIn, mHold, mFadeOut, mCounter, mHoldLimit;
    u8 mState, mHeld;
    f32 mValue;
};
// The envelope area of modes 3 and 4.
struct Effect2DEnvelopeTrack {
    f32 mValue, mInput;
    u16 mFadeOut, mCounter;
    u8 mState;
};
// The envelope area of modes 7 and 8.
struct Effect2DEnvelopeCurve {
    f32 mValue;
    u16 mFadeCounter;
    u8 mState, mReserved;
    u16 mFadeOut, mDuration, mStepCounter, mReserved2;
    u8 mCurve[32];
};
// The motion area of modes 0 and 3.
struct Effect2DMotionFollow {
    f32 mDirection[2];
    f32 mOffset[2];
};
// The motion area of mode 1 (mode 2 uses its head: the acceleration is
// its damping, and its drift lies where mode 1 keeps the acceleration
// vector).
struct Effect2DMotionAccel {
    f32 mDirection[2];
    f32 mSpeed;
    f32 mAccel;  // the damping of mode 2
    f32 mGravity[2];
    f32 mVelocity[2];
    f32 mAccelVector[2];  // the drift of mode 2
    f32 mDrift[2];
    f32 mAngleInput, mSpeedInput, mDriftInput[2];
};

// The frame animation of the textured kinds: the frame counter, the
// frame of each buffer and the frame track's kept input.
struct Effect2DFrameAnim {
    ParticleDraw::PatternState mState;
    f32 mFrames[2];
    f32 mInput;
};

// The frame settings of a kind block.
struct Effect2DFrameSettings {
    u16 mFlipFlags;  // requests: bit 4 random reverse, 10 random mirror U, 11 random mirror V
    u8 mStartBase, mStartRange;
    f32 mStep;
    f32 mLimit;  // the largest start frame a track may give
    u8 mPatternBase, mPatternRange;
};

// Where a birth was placed on the emission shape.
struct Effect2DShapeResult {
    f32 mOffset[2];
    f32 mDirection[2];
};

// What the emitter reads of its unit.
struct Effect2DOwner {
    f32 mScreenPos[2] = {0, 0};
    VxVector4 mPos{0, 0, 0, 0};
    // Follows a world position (the unit's WorldPosMode).
    bool mWorldPosMode = false;
    // The joint matrices of the parent unit (null: no parent).
    const VxMatrix* mpParentJoints = nullptr;
    u32 mParentJointCount = 0;
    // Draws into its extra render targets.
    bool mDrawsToTargets = false;
    // Number of draw passes, 1-3.
    u32 mPassCount = 1;
    u32 mTimer = 0;
    u32 mGlobalFrame = 0;
    // The per-frame scratch size, raised by the set-up.
    u32 mScratchSize = 0;
    // Seeds of emitters whose header asks for a random one (12 bits kept).
    u32 (*mpRandomSource)(void* context) = nullptr;
    void* mpRandomContext = nullptr;
    // The owner's motion of motion mode 3 (null: as mode 0).
    void (*mpMotionBirth)(cEffect2DEmitter& e, cEffect2DParticle& p, void* area,
                          const Effect2DShapeResult& shape) = nullptr;
    bool (*mpMotionStep)(cEffect2DEmitter& e, cEffect2DParticle& p, void* area) = nullptr;
    // The particle hook that emitters with a callback selector call at the
    // end of every birth and step with the particle's colours (one or two),
    // its intensity and its position; what it leaves is kept (null: none).
    void (*mpParticleHook)(cEffect2DEmitter& e, cEffect2DParticle& p, u32* colours, u32 count, s32* intensity,
                           f32* position) = nullptr;
};

class cEffect2DEmitter {
public:
    enum Kind : u8 { Sprite = 0, Ribbon = 1, TexturedStrip = 2, LineStrip = 3, ModelPart = 4, None = 5 };
    // mState bits.
    static constexpr u16 STATE_ACTIVE = 0x1;
    static constexpr u16 STATE_DRAWN = 0x2;
    static constexpr u16 STATE_RUN = 0x4;
    static constexpr u16 STATE_COUNT_TRACK = 0x10;
    static constexpr u16 STATE_SHAPE_TRACK = 0x20;
    static constexpr u16 STATE_FINISHED = 0x8000;
    // mEmitterFlags bits.
    static constexpr u8 FLAG_CALLBACK = 0x0F;
    static constexpr u8 FLAG_TOGGLE_A = 0x10;
    static constexpr u8 FLAG_TOGGLE_B = 0x20;
    static constexpr u8 FLAG_SERIAL_STEPS = 0x40;
    static constexpr u8 FLAG_HOLD = 0x80;
    // Emission states.
    enum : u8 { EMIT_START, EMIT_DELAY, EMIT_BURST_SETUP, EMIT_BURST, EMIT_GAP, EMIT_FINISHED };

    // The base record size of a kind (0 for none).
    static u32 baseSize(u32 kind);
    // The envelope and motion area sizes of their modes.
    static u32 envelopeSize(u32 envMode);
    static u32 motionSize(u32 motionMode);

    // Binds the pool of `capacity` records of `stride` bytes, every record
    // free in pool order.
    void initEmitterPool(Effect2DOwner* owner, u32 capacity, u32 stride, u8* pool);
    // Binds entry `entryNo` of the resource; false when its resources did
    // not load, its header or kind block is missing or its pool records are
    // too small for its layout. `kindArea` is the size of the kind's
    // optional area in a record.
    bool setupEmitter(const rEffect2D* resource, u32 entryNo, u32 orderValue, u32 kindArea = 0);
    // The draw scratch bytes of a strip word: the control points when it
    // subdivides, then the drawn points and their point records.
    static u32 drawScratchSize(u32 stripWord);
    void restartEmitter();
    void resetEmitterRandom();
    void freeAllParticles();
    void stopEmitter();
    // Releases the holds of particles born while the emitter held them.
    void releaseHold() { mEmitterFlags = static_cast<u8>(mEmitterFlags & ~FLAG_HOLD); }

    cEffect2DParticle* allocParticle(u32 serial);
    cEffect2DParticle* freeParticle(cEffect2DParticle* p);
    cEffect2DParticle* recordAt(u32 slot) const {
        return reinterpret_cast<cEffect2DParticle*>(mpPool + size_t{slot} * mStride);
    }

    // Draws from the shared random tables (the cursor moves first).
    u32 randomInt();
    f32 randomFloat();
    f32 randomRange(const u8* pair);  // {base, range} floats
    u32 randomU16Range(const u8* pair);  // {base, range} u16

    // ---- Steps ----
    // The birth and the kind's update of a particle; false from the birth
    // frees the record, false from the update ends the particle.
    struct Kernels {
        bool (*mpBirth)(cEffect2DEmitter& e, cEffect2DParticle& p, void* context);
        bool (*mpUpdate)(cEffect2DEmitter& e, cEffect2DParticle& p, void* context);
        void* mpContext;
    };
    // Once a frame before the steps: the anchor and the screen position.
    void refreshEmitterAnchor();
    // One step: births, the step loop, the clip range; false once the
    // emitter has finished and nothing is left alive.
    bool stepEmitter(const Kernels& k);
    u32 nextEmissionCount();
    // The time input of a track for a particle, or at emitter level.
    u32 trackInput(const u8* track, const cEffect2DParticle* p) const;
    u32 trackInputEmitter(const u8* track) const { return trackInput(track, nullptr); }
    void updateClipRange();

    // ---- Envelopes and motion ----
    // mAnimFlags of the motion and envelope tracks.
    static constexpr u32 ANIM_ENVELOPE_TRACK = 0x100000;
    static constexpr u32 ANIM_ANGLE_TRACK = 0x200000;
    static constexpr u32 ANIM_SPEED_TRACK = 0x400000;
    static constexpr u32 ANIM_DRIFT_TRACK = 0x800000;
    void envelopeBirth(cEffect2DParticle& p);
    bool envelopeStep(cEffect2DParticle& p);
    void motionBirth(cEffect2DParticle& p, const Effect2DShapeResult& shape);
    bool motionStep(cEffect2DParticle& p);
    // The first part of every kind's update: the motion, then the envelope.
    bool stepMotionAndEnvelope(cEffect2DParticle& p);
    // ---- Birth steps every kind shares ----
    static constexpr u32 ANIM_SCALE_SPEED = 0x10;
    static constexpr u32 ANIM_INTENSITY_TRACK = 0x1000;
    static constexpr u32 ANIM_COLOUR_TRACK = 0x2000;
    static constexpr u32 ANIM_SCALE_TRACK = 0x10000;
    // Position and outward direction on the header's emission shape.
    void placeOnShape(cEffect2DParticle& p, Effect2DShapeResult* out);
    // Intensity (track at kind block +64 clamped to 0-127, or the range at
    // +40) into both buffers and mIntensityNow.
    void initIntensity(cEffect2DParticle& p);
    // Scale (track +68 or range +48) and its speed (range +56).
    void initScale(cEffect2DParticle& p);
    // A colour between or one of a colour pair by mColourMode.
    u32 pickColour(u32 a, u32 b);
    // The head colour of a birth: the colour track (+66) with its input kept
    // in *input, or pickColour of the first pair.
    u32 initColour(cEffect2DParticle& p, s32* input);
    // The colour track's colour of this step at a kept input.
    u32 colourTrackAt(const cEffect2DParticle& p, u32 trackOffset, u32 input) const;
    // The colour faded by the envelope value by mEnvMode.
    u32 applyEnvelopeToColour(u32 colour, f32 e) const;
    // Each pass's texture and flip word and the pass state word.
    void initPassWords(cEffect2DParticle& p, u32 flipFlags) const;
    // The frame animation's start (frame track at kind block +70, kind
    // flags bit 16: the track gives the step); answers the flip flags with
    // the random requests applied.
    static constexpr u32 ANIM_FRAME_TRACK = 0x8000;
    u32 initFrameAnim(cEffect2DParticle& p, Effect2DFrameAnim& a, const Effect2DFrameSettings& s);

    // ---- Kinds ----
    static constexpr u32 ANIM_SIZE_SPEED = 0x20;  // sprites; extent speed of outlines
    static constexpr u32 ANIM_ROTATION_SPEED = 0x40;  // sprites; angle speed of shapes
    static constexpr u32 ANIM_LENGTH_SPEED = 0x80;
    static constexpr u32 ANIM_HEAD_WIDTH_SPEED = 0x400;
    static constexpr u32 ANIM_TAIL_WIDTH_SPEED = 0x800;
    static constexpr u32 ANIM_TAIL_COLOUR_TRACK = 0x4000;
    static constexpr u32 ANIM_SIZE_TRACK = 0x20000;  // sprites; extent track of outlines
    static constexpr u32 ANIM_ROTATION_TRACK = 0x40000;  // sprites; angle track of shapes
    static constexpr u32 ANIM_LENGTH_TRACK = 0x80000;
    static constexpr u32 ANIM_HEAD_WIDTH_TRACK = 0x4000000;
    static constexpr u32 ANIM_TAIL_WIDTH_TRACK = 0x8000000;
    // The whole birth of a particle by the entry's kind (always true).
    bool birthParticle(cEffect2DParticle& p);
    // The kind's update of one step; false ends the particle.
    bool stepParticle(cEffect2DParticle& p);
    void birthSprite(cEffect2DParticle& p);
    void birthStrip(cEffect2DParticle& p);
    // Steps of birthStrip.
    void birthStripColours(cEffect2DParticle& p, Effect2DStripColours* colours);
    void birthRibbonWidths(cEffect2DParticle& p, Effect2DRibbonFields* ribbon);
    void birthStripPoints(cEffect2DParticle& p);
    bool stepSprite(cEffect2DParticle& p);
    bool stepRibbon(cEffect2DParticle& p);
    bool stepTexturedStrip(cEffect2DParticle& p);
    bool stepLineStrip(cEffect2DParticle& p);
    bool stepStripColoursAndScale(cEffect2DParticle& p, Effect2DStripColours* colours);
    static constexpr u32 ANIM_MODEL_ROTATION_SPEED = 0x400;
    static constexpr u32 ANIM_SCROLL_U_SPEED = 0x100, ANIM_SCROLL_V_SPEED = 0x200;
    static constexpr u32 ANIM_SCROLL_U_TRACK = 0x1000000, ANIM_SCROLL_V_TRACK = 0x2000000;
    static constexpr u32 ANIM_MODEL_SCALE_TRACK = 0x4000000, ANIM_MODEL_ROTATION_TRACK = 0x8000000;
    void birthModel(cEffect2DParticle& p);
    bool stepModel(cEffect2DParticle& p);
    void stepScroll(cEffect2DParticle& p);
    // The scale vector of this step (track, or previous + speed), its
    // fourth value the particle's scale.
    void stepModelScale(cEffect2DParticle& p);
    // The rotation of this step (track, or previous + speed with the speed
    // damped).
    void stepModelRotation(cEffect2DParticle& p, f32 damping);
    // The scroll block of a model entry (null: none).
    const u8* scrollBlock() const;
    // The strip fields of the kind block (null for kinds without strips).
    const u8* stripFields() const;
    // The shape block of the strip kinds (null when absent or too short).
    const u8* shapeBlock(u32 shapeMode) const;
    // The point list of a strip particle: offsets of buffer b.
    f32* pointOffsets(cEffect2DParticle& p, u32 buffer) const;
    // The 2D orientation (rows (m00, m01), (m10, m11)) of the point shapes.
    void orientationMatrix(const cEffect2DParticle& p, f32 angle, f32 m[2][2]);
    void buildOutlinePoints(cEffect2DParticle& p, const u8* shape, bool atBirth);
    void buildLinePoints(cEffect2DParticle& p, const u8* shape, bool atBirth);
    void stepTrailPoints(cEffect2DParticle& p);
    bool stepPoints(cEffect2DParticle& p, const u8* shape);
    // The head (and tail) colours of this step into the current buffer.
    // Sprites pass their colour pair and its "now" word, strips their
    // colours.
    void stepColours(cEffect2DParticle& p, u32* colour, u32* colourNow, Effect2DStripColours* strip);
    // The owner's particle hook when the emitter asks for it: the head
    // colours (per buffer) and, for strips, the tail colours; at birth what
    // it leaves goes into both buffers, in a step into the current one.
    void callParticleHook(cEffect2DParticle& p, u32* head, u32* tail, bool birth);

    // ---- Shared steps ----
    // The frame of this step into the current buffer; false ends the
    // particle (a reported end of a non-looping animation).
    bool stepFrameAnim(cEffect2DParticle& p, Effect2DFrameAnim& a, f32 limit);
    void stepIntensity(cEffect2DParticle& p);
    // False when a scale speed drove the scale to 0 or below.
    bool stepScale(cEffect2DParticle& p);

    template <class T>
    T* areaAt(cEffect2DParticle& p, u16 offset) const {
        return reinterpret_cast<T*>(reinterpret_cast<u8*>(&p) + offset);
    }
    // A block at an offset from the kind block, or null when it does not
    // lie inside the resource data.
    const u8* kindBlockAt(u32 offset, u32 bytes) const;
    const u8* headerAt(u32 offset, u32 bytes) const;

    Effect2DOwner* mpOwner = nullptr;
    u16 mOrder = 0xFFFF;
    u16 mEntryNo = 0xFFFF;
    u16 mState = 0;
    u16 mStride = 0;
    u16 mCapacity = 0;
    u16 mLiveCount = 0;
    VxMatrix mMatrix = vxIdentity();
    VxVector4 mAnchor{0, 0, 0, 0};
    f32 mEmitterPos[2] = {0, 0};
    const rEffect2D* mpResource = nullptr;
    u8 mEmitMode = 0, mKind = None, mEnvMode = 0, mMotionMode = 0;
    const u8* mpHeader = nullptr;
    const u8* mpKindBlock = nullptr;
    const u8* mpEnvBlock = nullptr;
    const u8* mpMotionBlock = nullptr;
    s32 mRandom = 0;
    u16 mSeed = 0;
    u16 mStartDelay = 0;
    u16 mKindOffset = 0, mEnvOffset = 0, mMotionOffset = 0;
    u8 mEmitState = EMIT_START;
    u8 mEmitterFlags = 0;
    cEffect2DParticle* mpLiveHead = nullptr;
    cEffect2DParticle* mpLiveTail = nullptr;
    cEffect2DParticle* mpFreeHead = nullptr;
    cEffect2DParticle* mpFreeTail = nullptr;
    u8* mpPool = nullptr;
    u32 mPassState[3] = {0, 0, 0};
    u32 mEmitTime = 0;
    s16 mCountdown = 0;
    s16 mBurstsLeft = 0;
    u32 mEmitted = 0;
    u32 mEmitSteps = 0;
    f32 mBurstRamp = 0.0f;
    f32 mGapRamp = 0.0f;
    s32 mRandomInt = 0;
    u8 mColourMode = 0;
    u32 mColourA = 0, mColourB = 0, mColourA2 = 0, mColourB2 = 0;
    const u8* mpColourPair = nullptr;
    const u8* mpColourPair2 = nullptr;
    u32 mWrap = 0;
    // The alpha-clip range of the last step (kept per emitter, so that
    // units playing the same resource do not share it).
    f32 mClipLo = 0.0f, mClipHi = 1.0f;

private:
    void initEmitterState();
    void reserveDrawScratch();
    void startFade(Effect2DEnvelopeFade& a);
    bool stepFade(cEffect2DParticle& p, Effect2DEnvelopeFade& a);
    bool stepTrackEnvelope(cEffect2DParticle& p, Effect2DEnvelopeTrack& a);
    bool stepCurveEnvelope(cEffect2DParticle& p, Effect2DEnvelopeCurve& a);
    const u8* motionTrack(u32 field, u32 keySize) const;
    const u8* blockTrack(const u8* block, u32 offset, u32 keySize) const;
    u16 rampLength(const u8* pair, f32 ramp, f32* accum);
    void finishBurst();
    const u8* block(u32 word, u8* mode) const;
};
