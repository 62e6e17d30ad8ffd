#pragma once
// The particle generator base: the part every generator kind shares that
// the effect unit drives. An effect unit creates one generator per enabled
// list entry through the class record named by the entry's type, sets it up
// for the entry, hands it its joint record and work block, and then steps,
// idles, finishes, restarts and draws it. The kinds override the steps.
//
// A generator is used by the thread that updates its effect; draw runs on
// draw workers, never at the same time as the steps.
//
// The particle core of the base: the entry's four parameter blocks
// (manager, particle, appear and motion), one pool per generator holding
// every particle's record, motion record and appear record, a live list
// and a free list threaded through the records, two running counters into
// the shared random tables, the emission schedule (runs of emitting steps
// with pauses, repeats and restarts, or one particle), quality thinning,
// the birth stages of the free-flight motion kinds, the motion and appear
// passes, and the step cycle that joins them. Families add their own
// record after the head (ParticleRecord) and override emitParticle and
// sortParticles.

#include "engine/effect/ParticlePattern.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/cParticleManager.h"
#include "engine/math/VxVector.h"

class uEffect;
class rEffectList;
class rEffectStrip;
class cDraw;
class cPrim;
class cUnit;
class cEffectEmitterRecord;
struct ParticlePathMotion;
struct ParticleStrandPathMotion;
struct StrandRecord;
class UnitLink;
struct SynchroLightSet;
struct EffectStripModel;
namespace LinkLines {
struct LinkList;
struct LinkRecord;
struct LinkSettings;
}  // namespace LinkLines
namespace ParticleFade {
struct DrawFade;
}  // namespace ParticleFade
namespace ParticleStrip {
struct StripNode;
struct StripJitter;
}  // namespace ParticleStrip

class cParticleGenerator : public cParticleManager {
    VX_DTI_DECLARE(cParticleGenerator)

public:
    // mFlags: alive bits 0-2, ending bit 29, hold-off bit 30.
    static constexpr u32 FLAG_ENDING = 1u << 29;
    static constexpr u32 FLAG_HOLD_OFF = 1u << 30;
    // mFlags2: hold bit 28, link bit 29.
    static constexpr u32 FLAG2_HOLD = 1u << 28;
    static constexpr u32 FLAG2_LINK = 1u << 29;
    // mSoundWord: request number in bits 0-15, fixed position, stop without asking.
    static constexpr u32 SOUND_FIXED = 1u << 16;
    static constexpr u32 SOUND_STOP_ALWAYS = 1u << 17;

    // mRunFlags: bits 0-2 running, bit 29 cut the particles, bit 31 end
    // requested.
    static constexpr u32 RUN_ACTIVE = 0x7;
    static constexpr u32 RUN_RUNNING = 0x4;
    static constexpr u32 RUN_CUT = 1u << 29;
    static constexpr u32 RUN_END = 1u << 31;
    // mEmitOptions (the manager block's flag word).
    static constexpr u32 OPTION_CUT_ON_STOP = 0x1;
    static constexpr u32 OPTION_LOOP = 0x2;
    static constexpr u32 OPTION_FULL_QUALITY = 0x4;
    // mMode (cParticleManager): bits 0-7 kind, 8-11 schedule, 12-15 appear
    // kind, 16-19 motion kind, 20-23 stage kind.
    static constexpr u32 MODE_OWNER_COLOR = 0xFu << 24;
    bool ownerColorHook() const { return (mMode & MODE_OWNER_COLOR) != 0; }
    // The owner's colour hook (uEffect::adjustParticleColors) on the
    // current slot's `count` colours of a particle (colours[slot * count])
    // and its vertex value; at birth the answers go into both slots.
    void adjustOwnerColors(ParticleRecord* p, u32* colours, u32 count, bool birth);

    // What one birth is told: the local offset, the strip fields, a value
    // for the custom motion (the appear value on return) and the fraction
    // of the step at which the particle is born.
    struct EmitInfo {
        VxVector4 mOffset;
        u32 mStripWord;
        u16 mStripElement;
        u16 mStripCount;
        f32 mStripParam;
        f32 mStripParam2;
        f32 mUserValue;
        f32 mSubStep;
    };

    cParticleGenerator() = default;
    ~cParticleGenerator() override;

    // Binds the generator to entry `entry` of the effect's list; false for
    // an entry whose record is not complete or that is not in the list.
    // Also reads the four blocks, builds the mode word, fixes the capacity
    // and picks the seed.
    virtual bool setup(uEffect* effect, u32 entry, u32 ordinal);
    virtual void attachWork(void* block) { mpWork = block; }
    virtual void update() {}
    virtual void prepare() {}
    // Alive again from the start.
    virtual void restart() { mFlags = (mFlags & ~(FLAG_ENDING | FLAG_HOLD_OFF)) | FLAG_ALIVE; }
    // Ends emission (looping back to a restart delay with the loop option,
    // unless immediate); with the cut option the particles are cut; an
    // immediate stop ends the hold first.
    virtual void requestStop(bool immediate);
    virtual void preStep() {}
    virtual bool validate() { return true; }
    virtual void addEmitterMove(const VxVector4&) {}
    // One effect frame; answers whether the generator is still alive.
    virtual bool step() { return (mFlags & FLAG_ALIVE) != 0; }
    // The update of a frame without steps: the particles re-placed in the
    // emitter's frame (refreshParticles).
    virtual void updateChildGenerator() { refreshParticles(); }
    // The update of the families whose particles keep a direction pair P
    // (the model, primitive-model, light-shaft and polygon particles): the
    // base's, then alignToMotion.
    template <class P>
    void updateChildAndResetDirections() {
        cParticleGenerator::updateChildGenerator();
        alignToMotion<P>();
    }
    // While the generator steps its particles (RUN_RUNNING), both copies
    // of every live particle's direction from its motion direction,
    // normalised (one shorter than the float epsilon as it is).
    template <class P>
    void alignToMotion() {
        if (!(mRunFlags & RUN_RUNNING)) return;
        for (ParticleRecord* r = mpFirst; r; r = r->mpNext) {
            const ParticleMotion* m = motionOf(r);
            if (!m) continue;
            auto* p = static_cast<P*>(r);
            p->mDirection[0] = p->mDirection[1] = unitOrSame(m->mDir);
        }
    }
    // v normalised, w 0; shorter than the float epsilon, as it is.
    static VxVector4 unitOrSame(const VxVector4& v);
    // The step after the frame's moves, which the effect unit runs for
    // every live generator once the move passes are done.
    virtual void postMove() {}
    virtual void draw(cDraw*, u32 /*alpha*/, void* /*work*/) {}
    // The culling tests against viewport i of the camera system (its
    // camera's eye and frustum); a viewport without a camera never sees
    // the emitter.
    bool isCulledInViewport(u32 viewport) const;
    // Visibility results: 0 visible, 1 paused while hidden, 2 stop (holds
    // ended), 3 stop and finish at once, 4 no culling tests.
    enum : u32 { VISIBLE = 0, VISIBILITY_PAUSED = 1, VISIBILITY_STOP = 2, VISIBILITY_FINISH = 3, VISIBILITY_NONE = 4 };
    // The effect's visibility mode (1 pause, 2 stop, 3 stop at once) against
    // the culling tests in every viewport the effect draws in; clears the
    // active bit (FLAG_ACTIVE) while paused. Without tests the effect's own
    // pause (its visibility result 1) pauses the generator. A stopping
    // generator (FLAG_ENDING) that does not hold is never paused.
    u32 updateVisibility();
    static constexpr u32 FLAG_ACTIVE = 0x4;
    // Not culled by the manager block's tests at the emitter frame's
    // position and size scale.
    virtual bool isVisible(cDraw* draw);
    // The non-virtual step before the first update.
    void preSetup() {}

    bool isAlive() const override { return (mFlags & FLAG_ALIVE) != 0; }

    // ---- Particle core ----
    // Sizes the pool: the family's record (head included) and its extra
    // bytes, the motion and appear records; false for a record size of 0.
    bool setupPool(u32 recordSize, u32 extraSize);
    // Allocates and threads the pool; false when it cannot be had.
    bool allocatePool();
    // Empties both lists; with a pool every record joins the free list in
    // slot order.
    bool attachPool(u8* pool);
    // The free head moved to the live tail, or null when none is free.
    ParticleRecord* takeParticle(u32 serial);
    // Unlinks a live particle (its attached unit dropped) and appends it to
    // the free list; answers the particle that followed it.
    // A unit attached to the particle is killed while it is still new or
    // active.
    ParticleRecord* releaseParticle(ParticleRecord* p);
    void releaseAllParticles();

    // ---- Units attached to particles ----
    // Whether the particle's unit is new or active; a link to a unit in any
    // other state is dropped. The unit system owns the unit; the generator
    // holds a weak link per pool slot, so a unit deleted by others is never
    // reached.
    bool isAttachedUnitAlive(const ParticleRecord* p) const;
    // The unit linked to the particle, whatever its state (null: none).
    cUnit* attachedUnit(const ParticleRecord* p) const;
    // Asks the particle's unit to kill itself and drops the link when the
    // unit is new or active; a unit in another state stays linked.
    void releaseAttachedUnit(const ParticleRecord* p);
    // Attaches the unit to the particle (replacing the link to any other);
    // false when the slot links cannot be had.
    bool attachUnit(ParticleRecord* p, cUnit* unit);

    ParticleRecord* recordAt(u32 index) const {
        return reinterpret_cast<ParticleRecord*>(mpPool + size_t{index} * mRecordStride);
    }
    ParticleMotion* motionOf(const ParticleRecord* p) const {
        return mMotionStride
            ? reinterpret_cast<ParticleMotion*>(mpPool + mMotionOffset + size_t{p->mIndex} * mMotionStride)
            : nullptr;
    }
    f32* appearOf(const ParticleRecord* p) const {
        return reinterpret_cast<f32*>(mpPool + mAppearOffset + size_t{p->mIndex} * mAppearStride);
    }

    // ---- Per-particle fade records ----
    // A particle's own fade axis: the fade block's axis in the emitter's
    // axes, and two world copies chosen by the particle's buffer selectors.
    struct FadeRecord {
        VxVector4 mLocal;
        VxVector4 mWorld[2];
    };
    static constexpr u32 kFadeBlockBytes = 48;
    // The particle block's fade block (its u16 offset at +0x3E), or null
    // when there is none or it does not lie inside the list's bytes.
    const u8* fadeBlock() const;
    // The pool keeps a fade record per particle when the fade block asks
    // for a fade per particle (its flag bit 2).
    bool hasFadeRecords() const { return mFadeRecordStride != 0; }
    FadeRecord* fadeRecordOf(const ParticleRecord* p) const {
        return reinterpret_cast<FadeRecord*>(mpPool + mFadeRecordOffset + size_t{p->mIndex} * mFadeRecordStride);
    }
    // Starts a particle's record: the local axis from the fade block (the
    // particle block's own when null), turned by the matrix's rotation rows
    // into both world copies.
    static void computeFadeAxis(FadeRecord* r, const u8* block, const VxMatrix& m);
    // The current world copy of every live particle's record from its
    // local axis and the emitter's matrix.
    void updateParticleFadeAxes();
    // The same for particles that turn on their own: the local axis turned
    // by the three axis rows of the particle's orientation (no
    // translation), which `orientation` builds from the particle's current
    // copies.
    using ParticleOrientation = VxMatrix (*)(const cParticleGenerator* g, const ParticleRecord* p);
    void refreshOrientedFadeRecords(ParticleOrientation orientation);
    // The current world copy of the generator's own fade axis (the slot of
    // bit 8 of mStateFlags) from its local axis and the emitter's matrix.
    void updateFadeAxis();
    // The generator's own fade axis (null until the fade settings ask for
    // it): set and refreshed by hasFadeSettings.
    FadeRecord* mpFadeAxis = nullptr;
    FadeRecord mFadeAxisRecord{};
    // A faded draw's fade from the generator's copy of its settings block
    // (copyDrawSettings from the particle block); false when there is none
    // or the copy is refused (the faded draws then draw nothing). A draw
    // that never hands the shaders the particle position may use the fade
    // of a refused copy; without a block the fade leaves every alpha as it
    // is.
    bool loadDrawFade(const cDraw* draw, ParticleFade::DrawFade* fade) const;
    // The fade switch: bit 0 of the particle block's u16 at +2 (the faded
    // draw variants). With bit 6 as well, the generator's fade axis is
    // first rebuilt from the fade block and the frame (refreshLightPosition,
    // which also serves alone).
    bool hasFadeSettings();
    void refreshLightPosition();
    // The generator's fade axis blended from its previous toward its
    // current slot (bit 8 of mStateFlags names the current one) by t, w 0;
    // (0, 0, 1) without a fade axis.
    VxVector4 getFadeAxis(f32 t) const;
    // mStateFlags bit 8: the slot of the generator's current fade axis.
    static constexpr u32 STATE_FADE_AXIS_SLOT = 1u << 8;

    // The generator's key in its effect's draw order (0-32766, larger
    // nearer the eye): 0 for blend state 15 (particle block byte 1 kind
    // 3); 32766 minus the block's fixed key (u16 +20) with its draw flags
    // (+4) bit 1; otherwise 0x7FFF minus the view depth of the emitter
    // position (the effect's with draw flags bit 8, moved back along the
    // view by the block's sort distance (+16) when bit 17 of its u32 at +24
    // is set), plus the effect's sort bias (20.12 fixed point).
    u32 computeSortKey(const cDraw* draw) const;

    // ---- The volume handed to the units particles make ----
    // A sphere, a box and a point with a value, each filled or not, and
    // the volume group they belong to.
    struct VolumeInfo {
        VxVector4 mCentre{0, 0, 0, 0};
        VxVector4 mBoxMin{0, 0, 0, 0};
        VxVector4 mBoxMax{0, 0, 0, 0};
        f32 mRadius = 0.0f;
        f32 mValue = 0.0f;
        u8 mHasSphere = 0;
        u8 mHasBox = 0;
        u8 mHasValue = 0;
        u8 mVolumeGroup = 0;
    };
    // Volume block flag bits (rEffectList::kVolumeBlockSize bytes).
    static constexpr u32 VOLUME_SPHERE = 1u << 20;
    static constexpr u32 VOLUME_BOX = 1u << 21;
    static constexpr u32 VOLUME_VALUE = 1u << 22;
    // The manager block's u32 naming the generator's own volume block.
    static constexpr u32 kVolumeOffsetField = 0xB4;
    // The effect's volume: the list's shared volume block placed at the
    // effect's position when the list's flag word asks for it, else the
    // generator's own block placed and scaled by the emitter frame. Low
    // byte 1 when a volume was filled (0, `out` cleared, when the block is
    // missing or fills nothing); the second byte holds bits 28-31 of the
    // list's flag word.
    u32 getVolumeInfo(VolumeInfo* out) const;

    // mStateFlags bit 1: the generator's culling test is on; generators
    // that hand their particles on (the filter requests) do so only then.
    static constexpr u32 STATE_CULLING = 1u << 1;

    // A point in or on an analytic shape (kinds 1-3 boxes spread along X, Y
    // or Z, 4-6 cylinders around X, Y or Z, 7 sphere, 8 hemisphere; others
    // the zero vector), spread over a batch of n or at random for n 0, with
    // the sizes as three (base, extra) pairs; scaled by mShapeScale. The
    // random floats come from the caller's sequence counter when given,
    // else from the generator's own.
    VxVector4 computeEmitShapeOffset(u32 index, u32 kind, u32 n, const f32 size[6], u16* sequence = nullptr);
    // The same shapes (the manager block's kind at 0x78 and batch count at
    // 0xA0) with the three sizes from the vector track at the manager
    // block's u16 offset 0xB6, evaluated with one input per component; the
    // zero vector without the track or for kinds outside 1-8.
    VxVector4 computeEmitTrackShapeOffset(u32 index, u16* sequence = nullptr);
    const u8* emitShapeTrack() const;

    // ---- Births on the entry's emit strip ----
    // The sample of the placement kind (low byte of the manager block's
    // word at 0x7C: 0 point, 1 edge, 2 three-point curve, 3 four-point
    // spline, 4 triangle) at the strip element, count and parameters of
    // `params` (its strip word's low 16 bits the strip, bit 27 closed),
    // scaled by mShapeScale, plus the params' offset; position and normal
    // zero for another kind. Answers whether the result is in world space:
    // only when the strip is deformed by the effect unit's model.
    bool sampleShape(const EmitInfo& params, VxVector4* position, VxVector4* normal) const;
    bool samplePoint(const EmitInfo& params, VxVector4* position, VxVector4* normal) const;
    bool sampleEdge(const EmitInfo& params, u32 first, u32 second, VxVector4* position, VxVector4* normal) const;
    bool sampleCurve3(const EmitInfo& params, VxVector4* position, VxVector4* normal) const;
    bool sampleCurve4(const EmitInfo& params, VxVector4* position, VxVector4* normal) const;
    bool sampleTriangle(const EmitInfo& params, VxVector4* position, VxVector4* normal) const;
    // The sample with the strip deformed by the effect unit's model (bit 26
    // of the params' strip word): the same placement kinds on the model's
    // joints (skinned over the strip's palettes, or rigidly on the emitter's
    // joint), the params' offset added before the joint's matrix; answers
    // whether a world-space point was sampled.
    bool sampleShapeOnModel(const EmitInfo& params, const EffectStripModel& model, VxVector4* position,
                            VxVector4* normal) const;
    // The view of the model a deformed sample uses: the effect unit's live
    // parent when it is a model unit; false without one.
    virtual bool effectStripModel(EffectStripModel* out) const;
    static constexpr u32 STRIP_ON_MODEL = 1u << 26;
    // The world position of the sample with `offset` turned along its
    // normal (or, with placement bit 10, not turned), through the frame.
    VxVector4 sampleShapeOffset(const EmitInfo& params, const VxVector4& offset) const;
    // Picks the strip element of a birth by the placement flags (byte 1 of
    // the placement word: sequential, reverse, closed, centred, random
    // strip) and the divisions (manager block u16 0xA0), writes it into
    // `info` and samples it; false without a strip or for an unknown kind.
    bool sampleEmitStrip(EmitInfo* info, VxVector4* position, VxVector4* normal, u32 serial, bool* world);
    u32 pickStripElement(u32 count, u32 serial);
    // The element choosers of sampleEmitStrip, by placement kind: a point
    // (kind 0), a segment and its parameter (kinds 1-3: line, three-point
    // curve, four-point spline; closed strips mark the strip word) or a
    // triangle and its two weights (kind 4). Each writes the element and
    // the count into info and may move *part to another strip of the set.
    void pickStripPoint(EmitInfo* info, const rEffectStrip* strip, u32* part, u32 serial);
    void pickStripSegment(EmitInfo* info, const rEffectStrip* strip, u32* part, u32 serial);
    void pickStripTriangle(EmitInfo* info, const rEffectStrip* strip, u32* part, u32 serial);
    const rEffectStrip* emitStrip() const { return mpEmitStrip; }
    // The entry's emit strip (set up from its resources), or null.
    const rEffectStrip* mpEmitStrip = nullptr;
    u32 stripPlacement() const;
    // The per-start values: the size random and the shape scale.
    void drawStartValues();

    // The count thinned by the quality level (a quarter at 0, a half at 1,
    // remainders carried, skipped steps after small counts).
    u32 thinEmitCount(u32 due);
    // Continuous and one-shot emission schedules: particles of this step.
    u32 scheduleContinuous();
    u32 scheduleOneShot();
    // What the entry starts with its first emission: the manager block's
    // pad vibration and the entry's sound.
    void startEntryEffects();
    // The sound request of the entry's resource set (null when none), which
    // the effect unit starts and stops for the generator.
    cResource* soundResource() const;
    void resetEmission();

    // A colour between or one of the two colours of the start (end) range
    // by the colour-random mode in the low byte of mDrawFlags.
    u32 pickEmitColor() { return pickColorFrom(mStartColorRange); }
    u32 pickStartColorB() { return pickColorFrom(mEndColorRange); }
    // The same from any pair of colours.
    u32 pickColorFrom(const u32 range[2]);
    // The particle's texture pattern: the particle block's base (+0x16), or
    // the base plus a random draw modulo the range (+0x17) when there is
    // one. Answers the particle.
    ParticleRecord* pickRandomPattern(ParticleRecord* p);
    // The alpha byte scaled by the appear value.
    static u32 applyAppearFade(u32 colour, f32 appear);
    // The slot mask a draw skips by distance (0 draws every particle).
    u32 getThinningMask(const cDraw* draw) const;

    // The life envelope of a particle (cParticleManager's initLife and
    // updateLife) keeps its record in the pool's appear array; the
    // generator's stop cuts it (RUN_CUT) and FLAG_HOLD_OFF ends its holds.
    f32* envelopeOf(const ParticleRecord* p) const override { return appearOf(p); }
    bool lifeCut() const override { return (mRunFlags & RUN_CUT) != 0; }
    bool lifeHoldOff() const override { return (mFlags & FLAG_HOLD_OFF) != 0; }
    const u8* lifeTrack(u32 offset) const override;
    // The appear passes by appear kind (1-2 fades, 3-4 tracks, 5-6 delayed
    // fades, 7-8 curves): every live particle's envelope stepped once; a
    // particle whose time is over is released, a survivor's alpha squared
    // with mode bit 30.
    void stepAppearPass12();
    void stepAppearPass34();
    void stepAppearPass56();
    void stepAppearPass78();
    // The particle after an appear step: released when its time is over
    // (answering the one that followed it), else marked as appearing.
    ParticleRecord* keepAppearing(ParticleRecord* p, bool alive);
    // The frames a fade envelope has left, -1 where there is no end to
    // count to.
    s32 remainingLife(const ParticleRecord* p) const;

    // The frame step of the generator: schedule, births, the move and the
    // family's step, then the mark flag; false once the generator has
    // ended.
    bool stepGenerator();
    // The generator's mark (set by its owner, 0 at construction) copied
    // into bit 13 of every live particle's mDrawState2: set while the mark
    // is non-zero, cleared otherwise.
    void applyMarkFlag();
    static constexpr u32 DRAW2_MARKED = 1u << 13;
    u32 mMarkFlag = 0;
    // Running again from the schedule's start with the seed's counters;
    // every particle released.
    void restartParticles();
    // The emitter frame and every particle moved by v, with what the
    // particles' motion records keep in the same space (moveParticleRecords)
    // and the root of the path strand of motion kind 4.
    void moveGeneratorAndParticles(const VxVector4& v);
    // Births (position and motion stages and the appear value).
    virtual bool emitParticle(ParticleRecord* p, EmitInfo* info);
    // The move of every particle and the family's step; false when nothing
    // is left alive.
    virtual bool sortParticles() { return moveParticles(); }
    bool moveParticles();
    // One step of one particle: the frame advance (slots flipped, the
    // previous position carried into the current slot, age + 1, the step's
    // particle flags), then the motion routine of the stage kind; false
    // when the particle is dead.
    bool moveParticle(ParticleRecord* p, ParticleMotion* m);
    // A frame without steps: the frame factors, the motion work shape
    // started (or the strip's table refreshed), and every live particle
    // re-placed at its state without advancing time.
    void refreshParticles();
    // One particle re-placed by its motion kind: the inherit and path kinds
    // at their state, the free-flight kinds (and the spiral's centre)
    // following the frame's movement when they follow it.
    void replaceParticle(ParticleRecord* p);
    // Following the emitter (the re-place of the free-flight kinds): the
    // direction from the velocity less gravity; a pending jump is taken
    // (not interpolated), or a particle that follows the emitter is moved
    // by its movement of the frame. The Ex form (spiral kinds) moves the
    // spiral's centre with it.
    void applyEmitterFollow(ParticleRecord* p, ParticleMotion* m);
    void applyEmitterFollowEx(ParticleRecord* p, ParticleSpiralMotion* m);
    u16 getCapacity() const { return mMaxCount; }
    u16 getLiveCount() const { return mLiveCount; }

    // ---- Motion kinds ----
    // The step routines by stage kind; each answers alive. Kind 1 velocity
    // with acceleration; kind 2 with a per-step damping factor (collision
    // tests when `collide`); kinds 9 and 10 their forms without timer,
    // tracks, collision and frame following; kind 0 re-placed on its birth
    // point in the frame every step; kind 7 the owner's motion; kinds 8 and
    // 11 a spiral around a centre moved by the damped step.
    bool moveAccel(ParticleRecord* p, ParticleMotion* m);
    bool moveVelocity(ParticleRecord* p, ParticleMotion* m, bool collide);
    bool moveAccelFast(ParticleRecord* p, ParticleMotion* m);
    bool moveVelocityFast(ParticleRecord* p, ParticleMotion* m);
    bool moveInherit(ParticleRecord* p, ParticleMotion* m, bool replaceOnly);
    bool moveCustom(ParticleRecord* p, ParticleMotion* m, bool replaceOnly);
    bool moveSpiral(ParticleRecord* p, ParticleSpiralMotion* m, bool collide);
    // Births of the motion kinds: the inherit kind keeps the birth's
    // emission context (and its speed along the placement direction); the
    // free-flight kinds draw their direction, speed, acceleration or
    // damping and gravity (the fast forms without tracks, timer or frame
    // following).
    void initMotionInherit(ParticleRecord* p, ParticleMotion* m, const EmitInfo* info);
    void initMotionAccel(ParticleRecord* p, ParticleMotion* m);
    void initMotionVelocity(ParticleRecord* p, ParticleMotion* m);
    void initMotionAccelFast(ParticleRecord* p, ParticleMotion* m);
    void initMotionVelocityFast(ParticleRecord* p, ParticleMotion* m);
    void initFreeFlight(ParticleRecord* p, ParticleMotion* m, bool accelerated, bool fast);
    // Birth of the spiral area (after the damped kind's birth): ten draws
    // and one integer of random signs, the centre at the particle.
    void initMotionSpiral(ParticleRecord* p, ParticleSpiralMotion* m);
    // The spiral kinds' motion block: the flag word at 0 (bits 0-2 allow
    // the random signs of the spin, radius and phase speeds, bit 3 the
    // oriented spiral), spin angle pairs at 0x50-0x64 and spin speed pairs
    // at 0x68-0x7C, per-axis spin decay at 0x80-0x88, radius and radius
    // speed pairs at 0x90 and 0x98, the radius decay at 0xA0, phase and
    // phase speed pairs at 0xA8 and 0xB0, the phase decay at 0xB8.
    static constexpr u32 kSpiralBlockBytes = 0xBC;

    // ---- Path motion kinds ----
    // Kinds 3 (along a curve of the entry's path strip by arc length), 4
    // (along the generator's path strand hanging from the emitter), 5 (at
    // the offset a vector track gives) and 6 (along the basis axis within
    // limits). Their motion block: the angle, speed and timer fields of the
    // free-flight kinds (angle track u16 +0x38, speed track +0x3A, angle
    // pairs +0x10-+0x24, speed pair +0x28, timer track u16 +0x42 or pick
    // +0x44/+0x46), the speed change pair +0x48, the relaunch word +0x40
    // (byte 0 kind: 0 never, 1 keep the path speed, 2 random, other 0;
    // bit 8 at the path's end, bit 9 die there, bit 10 mark; with the low
    // byte, bit 8 also lets the axis run past its ends), the field vector
    // pairs +0x50-+0x6C, the start distance pair +0x70 (kind 5: the u32
    // offset of its path track), the word +0x78 (kind 3: bits 0-7
    // interpolation 1 linear, 2 three-point, 3 four-point, bit 11 closed;
    // kind 4: the node count byte; kind 6: the travel-length factor as a
    // float), the curve u16 +0x7A, samples per segment u32 +0x7C, the
    // strand settings from +0x80 (kind 4), the ease controls +0xC0/+0xC4
    // and the step count pair u16 +0xC8/+0xCA (kind 3), the relaunch
    // ranges +0xD0-+0xE4 (speed, acceleration, gravity step).
    static constexpr u32 kPathBlockBytes = 0xE8;
    static constexpr u32 kStrandPathBlockBytes = 0x110;
    static constexpr u32 PATH_END = 0x400;
    // Sizes and allocates the motion work area of the path kinds (the field
    // vector, then the strip's arc-length table or the path strand) and
    // draws the field vector; false when it cannot be had.
    bool setupMotionWork();
    // The field vector: direction (3 ranged draws) times strength (one).
    void initFieldVector();
    u8* mpMotionWork = nullptr;
    u32 mMotionWorkSize = 0;
    // mStateFlags bit 14: the motion work shape is started.
    static constexpr u32 STATE_MOTION_WORK = 1u << 14;
    // mStateFlags bit 8 (flipped every step) names the current copy of the
    // generator's double-buffered state (the path strand, the fade axis);
    // the other copy holds the previous step's.
    u32 stateSlot() const { return (mStateFlags >> 8) & 1u; }
    // The entry's path strip (kind 3), or null.
    const rEffectStrip* mpPathStrip = nullptr;
    VxVector4 fieldForce() const;
    f32 fieldStrength() const;
    // Starts (the first time) or steps the motion work of kinds 3 and 4;
    // with skipPathStep the strand path is not stepped.
    void stepMotionWork(bool skipPathStep);
    // The arc-length table of the strip path (one float per sample of every
    // segment), rebuilt when forced.
    // With the motion word's bit 14 (PATH_ON_MODEL) and a model for the
    // effect to deform the strip with, the keys are the model's: the table
    // is rebuilt every step and the particles' samples are world points.
    void buildPathLengths(bool force);
    static constexpr u32 PATH_ON_MODEL = 1u << 14;
    bool pathOnModel(EffectStripModel* model) const;
    // The emitter's joint number a rigid strip rides (0xFF: none).
    u32 pathJoint() const;
    f32 pathTotalLength() const;
    u32 pathLengthTableSize() const;
    // The placements: the particle offset turned by the record's angles
    // (when it has them) and placed on the entry's shape strip sample or
    // through the frame from its base offset.
    VxVector4 placePathOffset(const VxVector4& offset, const VxVector4& angles, bool turned,
                              const ParticlePathMotion* sample, const VxVector4& base) const;
    u32 placeAtOffset(const ParticlePathMotion* m, const VxVector4& offset, VxVector4* out) const;
    u32 moveAlongAxis(const ParticlePathMotion* m, VxVector4* out, u32 slot) const;
    u32 moveAlongAttachedPath(const ParticleStrandPathMotion* m, VxVector4* out, u32 slot, u32 strandBuffer);
    u32 moveAlongStripPath(ParticlePathMotion* m, VxVector4* out, u32 slot) const;
    // The path kinds' placements of a particle at its state: the result
    // carries PATH_END when the end was reached or the distance clamped.
    u32 stepStripPath(ParticlePathMotion* m, VxVector4* out, u32 slot) const {
        return moveAlongStripPath(m, out, slot);
    }
    u32 stepStrandPath(ParticleStrandPathMotion* m, VxVector4* out, u32 slot, u32 strandBuffer) {
        return moveAlongAttachedPath(m, out, slot, strandBuffer);
    }
    u32 stepTrackPath(const ParticlePathMotion* m, const VxVector4& point, VxVector4* out) const {
        return placeAtOffset(m, point, out);
    }
    u32 stepAxis(const ParticlePathMotion* m, VxVector4* out, u32 slot) const { return moveAlongAxis(m, out, slot); }
    // The path strand's record in the motion work area (null without one).
    StrandRecord* pathStrand() const;
    // Sets up the path strand: five nodes' worth of strand settings at the
    // motion block's +0x80, its node count byte +0x78 and soft roots +0x86,
    // hanging from the frame's position.
    void initPathStrand();

    // ---- Strands ----
    // A strand hangs from its root; its settings block S (flag byte +0: bit
    // 0 force A scaled by the frame's scale instead of turned by its axes,
    // bit 1 the same for B, bits 2 and 3 forces A and B along the particle's
    // direction, bit 4 wind, bit 5 B turned onto A; pre-steps u16 +2; force
    // kinds word +4: axis kind and rotation order of A in bits 0-7, of B in
    // 8-15; length pair +8, length speed pair +0x10, bias pair +0x18,
    // weight, damping and stiffness pairs +0x20, +0x28, +0x30, force angle
    // pairs +0x38 (A) and +0x50 (B), wind pairs +0x68 and +0x70, spring
    // bounds +0x78 and +0x7C, speed factor +0x80, track offsets u16 +0x84
    // length, u32 +0x88 force A, u32 +0x8C force B, u16 +0x86 bias). The
    // path strand (kind 1 in bits 12-15 of its flags) reads its tracks from
    // the motion block and draws from the motion counter; a particle's
    // strand from the particle block and the particle counter.
    static constexpr u32 kStrandSettingsBytes = 0x90;
    enum : u32 {
        STRAND_LENGTH_SPEED = 0x2,
        STRAND_LENGTH_TRACK = 0x4,
        STRAND_FORCE_A_TRACK = 0x8,
        STRAND_FORCE_B_TRACK = 0x10,
        STRAND_BIAS_TRACK = 0x20,
        STRAND_LENGTH_SPRING = 0x200
    };
    // Lays a new strand out from `start` along its forces and pre-runs it;
    // answers the node count of a path strand, else the kind bits.
    u32 initStrand(StrandRecord* r, const u8* S, const VxVector4& start, const VxVector4& dir, u32 dirFlags);
    // One step of a strand: root movement, length, bias, forces and the
    // kernel; the nodes are kept relative to the root. Answers the node
    // count.
    u32 updateStrand(StrandRecord* r, const u8* S, const VxVector4& root, const VxVector4& dir, u32 dirFlags);
    // The kept inputs of the strand's live tracks at the generator's time.
    void refreshStrandInputs(StrandRecord* r, const u8* S, const ParticleRecord* p);
    // Point kind 3 of the line kinds: a strand hanging from the particle,
    // its record behind the particle's points (n of them, two slots each);
    // the points follow its nodes.
    void initPointStrand(ParticleRecord* p, const u8* S, StrandRecord* r, VxVector4* points, u32 n);
    void stepPointStrand(ParticleRecord* p, const u8* S, StrandRecord* r, VxVector4* points, u32 n);
    // Births of the path kinds.
    void initMotionStrip(ParticleRecord* p, ParticleMotion* m, const EmitInfo* info);
    void initMotionStrandPath(ParticleRecord* p, ParticleMotion* m, const EmitInfo* info);
    void initMotionTrackPath(ParticleRecord* p, ParticleMotion* m, const EmitInfo* info);
    void initMotionAxis(ParticleRecord* p, ParticleMotion* m, const EmitInfo* info);
    // Steps of the path kinds; replaceOnly re-places without advancing.
    bool moveStrip(ParticleRecord* p, ParticleMotion* m, bool replaceOnly);
    bool moveStrandPath(ParticleRecord* p, ParticleMotion* m, bool replaceOnly);
    bool moveTrackPath(ParticleRecord* p, ParticleMotion* m, bool replaceOnly);
    bool moveAxis(ParticleRecord* p, ParticleMotion* m, bool replaceOnly);
    // Turns a path particle into a free-flying accelerated one moving along
    // `move`.
    void releaseFromPath(ParticleRecord* p, ParticleMotion* m, const VxVector4& move);
    // The strip kind's distance of `slot` after one step (by speed, or by
    // its step index along the eased strip).
    void advanceStripDistance(ParticlePathMotion* m, u32 slot) const;

    // ---- Collision of particles in motion state 1 ----
    // Collision settings sub-block of the motion block (its u16 offset at
    // +6, from the motion block): flag word (bits 0-7 stop kind, 8-10 stop
    // marks, 12 swept sphere, 13 bounce report, 14 floor plane, 16-23 skip
    // frames), radius change, start radius, radius range, restitution base
    // and range, bounce count base and range, offsets of the bounce and
    // stop hit-effect records and the floor height.
    static constexpr u32 kCollisionBlockBytes = 0x24;
    static constexpr u32 kHitRecordBytes = 0x4C;
    // Result flags of the collision routines.
    enum : u32 {
        HIT_DEAD = 0x1,
        HIT_MARK_A = 0x2,
        HIT_MARK_B = 0x4,
        HIT_MARK_C = 0x8,
        HIT_CONTACT = 0x10,
        HIT_BOUNCED = 0x20,
        HIT_BOUNCE_REPORT = 0x2000
    };
    const u8* collisionBlock() const;
    // The common head of every motion birth: motion state, bounce count,
    // skip frames, restitution and radius from the collision block (state
    // 2 without one), force channel and its value.
    void initMotionCollision(ParticleMotion* m);
    // Tests the step (prev to position, the movement `step`) against the
    // floor plane or the scene; may correct position and replace
    // velocityOut; answers the result flags.
    u32 testCollision(ParticleMotion* m, const VxVector4& prev, const VxVector4& step, VxVector4* position,
                      VxVector4* velocityOut);
    u32 collideWithFloor(ParticleMotion* m, const VxVector4& prev, const VxVector4& step, VxVector4* position,
                         VxVector4* velocityOut);
    u32 collideWithScene(ParticleMotion* m, const VxVector4& prev, const VxVector4& step, VxVector4* position,
                         VxVector4* velocityOut);
    u32 bounceParticle(ParticleMotion* m, const VxVector4& hitPoint, const VxVector4& normal, const VxVector4& step,
                       f32 radius, bool swept, VxVector4* position, VxVector4* velocityOut);
    u32 stopParticle(ParticleMotion* m, const VxVector4& hitPoint, const VxVector4& normal, f32 radius, bool swept,
                     VxVector4* position);
    // The entry's bounce (or stop) hit effect at the contact, when the
    // entry has its list and the collision block its record (its group
    // and material flags, 0 for the owner's, and placement kinds).
    void playHitEffect(bool bounce, const VxVector4& normal, const VxVector4& hitPoint);
    // A hit effect of the list: a new effect unit of the owner's, on the
    // owner's move line and groups, taking the owner's time factor, scales,
    // kill number, volumes and texture-omit mode, started at the hit
    // (uEffect::startAtHit), then given the owner's unit attributes and
    // views and one chain level more. Nothing (null) when the owner is too
    // deep or cannot make the child.
    uEffect* spawnHitEffect(rEffectList* list, u32 groups, u32 materials, const VxVector4& normal,
                            const VxVector4& hitPoint, u32 placeA, u32 placeB);
    // The track input of a track for a particle (null: the generator's,
    // trackInput).
    u32 selectTrackInput(const u8* track, const ParticleRecord* p) const;
    // The input of the step before (cParticleManager's trackInputPrevious
    // and particleTrackInputPrevious) by whether a particle is given.
    u32 selectPrevTrackInput(const u8* track, const ParticleRecord* p) const {
        return p ? particleTrackInputPrevious(track, p) : trackInputPrevious(track);
    }
    // A track of the particle block at its u16/u32 offset field, or null.
    const u8* particleTrack(u32 offset, u32 keySize) const;
    const u8* motionTrack(u32 field, u32 keySize) const;

    // ---- Birth and step stages the families share ----
    // Particle flags of the stages: size grows by its speed, vertex-value,
    // colour and size tracks live.
    static constexpr u32 PARTICLE_SIZE_SPEED = 0x100;
    static constexpr u32 PARTICLE_VERTEX_TRACK = 0x10000;
    static constexpr u32 PARTICLE_COLOR_TRACK = 0x20000;
    static constexpr u32 PARTICLE_SIZE_TRACK = 0x100000;
    // mDrawFlags bit 27: tracks of the birth stages switched off (the lite
    // families).
    static constexpr u32 DRAW_NO_TRACKS = 1u << 27;
    bool usesTracks() const { return !(mDrawFlags & DRAW_NO_TRACKS); }
    // The size stage: size track or range (particle block +0x3A, +0x28),
    // with its speed; the size is at least `minimum`.
    f32 initParticleSize(ParticleRecord* p, f32 minimum);
    // False when a speed drove the size below the minimum.
    bool stepParticleSize(ParticleRecord* p, f32 minimum);
    // The vertex value (track at +0x38, or mVertexValueBase/Range), 8.8 in
    // both slots.
    void initVertexValue(ParticleRecord* p);
    void updateVertexValue(ParticleRecord* p);
    // The birth colour: the colour track (+0x42) with a seed drawn for the
    // particle, or the start colours; and its re-evaluation while the
    // track is live.
    u32 initBaseColor(ParticleRecord* p, u16* seed);
    void refreshBaseColor(const ParticleRecord* p, u32* colour, u16 seed) const;
    // The 32-byte texture-scroll state (two (u, v) slots, the two speeds, a
    // spare word, the decay) from a scroll block of the particle block
    // (start bases and ranges at +0, +4, +8, +0xC, speed bases and ranges at
    // +0x10 to +0x1C, decay at +0x20, and, when the block is long enough,
    // the U and V tracks (u32 offsets in the particle block at +0x30, +0x34)
    // with their relative flags (+0x38, +0x3C)). A live track sets its
    // track flag and keeps its random input in the speed's place; otherwise
    // a drawn speed that is not 0 sets its speed flag. Answers whether a
    // live track steps between its keys (interpolation kind 3).
    bool initUvScroll(ParticleRecord* p, f32 state[8], const u8* block);
    // Advances U and V of the particle's current slot: a live track gives
    // the value (added to the previous slot when the component is relative),
    // else a flagged speed is added and decays. After a speed step or a
    // relative track value both slots are kept within (-2, 2] by whole
    // turns of 2 taken from both together. `block` is the scroll block the
    // state was started from (null: no tracks).
    void stepUvScroll(const ParticleRecord* p, f32 state[8], const u8* block) const;
    static constexpr u32 UV_SCROLL_U_SPEED = 0x800;
    static constexpr u32 UV_SCROLL_V_SPEED = 0x1000;
    static constexpr u32 UV_SCROLL_U_TRACK = 0x20000000;
    static constexpr u32 UV_SCROLL_V_TRACK = 0x40000000;
    // The U (k 0) or V (k 1) track of a scroll block and its relative flag;
    // null and false for a block too short to hold them.
    const u8* scrollTrack(const u8* block, u32 k) const;
    bool scrollRelative(const u8* block, u32 k) const;
    // The scroll block at a particle block offset, or null when it does not
    // lie inside the list.
    const u8* scrollBlock(u32 offset) const;
    static constexpr u32 kScrollBlockBytes = 0x24;
    static constexpr u32 kScrollTrackBlockBytes = 0x40;
    // A value from its scalar track at the particle block's offset field
    // (at a fresh random input, at least 0), or base + random x range from
    // the block's f32 fields; a live track keeps its input in *input and
    // answers true. `useTrack` false: the range alone.
    bool drawTrackedValue(const ParticleRecord* p, u32 trackOffset, u32 base, u32 range, bool useTrack, f32* value,
                          f32* input);
    // The same followed, unless the track is live, by a step from its base
    // and range fields: TRACKED_LIVE for a live track, TRACKED_STEP for a
    // step that is not 0, else 0.
    enum : u32 { TRACKED_LIVE = 1, TRACKED_STEP = 2 };
    u32 drawTrackedValueAndStep(const ParticleRecord* p, u32 trackOffset, u32 base, u32 range, u32 stepBase,
                                u32 stepRange, bool useTrack, f32* value, f32* step);
    // Three (base, range) f32 pairs of the particle block drawn in order.
    VxVector4 drawRangedVector(u32 offset);
    // A vector from its vector track at the block offset field (three fresh
    // random inputs, kept in *inputs when the track is live), or three
    // ranged draws from the pairs at `ranges`; answers whether the track is
    // live.
    bool drawTrackedVector(const ParticleRecord* p, u32 trackOffset, u32 ranges, VxVector4* value, VxVector4* inputs);
    // The particle block's f32 at `offset`.
    f32 pf(u32 offset) const;
    // Particle flags of the rotation and vector stages: a spin drawn, the
    // rotation track live, a vector-animation track live.
    static constexpr u32 PARTICLE_SPIN = 0x400;
    static constexpr u32 PARTICLE_ROTATION_TRACK = 0x200000;
    static constexpr u32 PARTICLE_VECTOR_TRACK = 0x800000;
    // mDirFlags bit 3: the particle holds still (its values stop changing).
    static constexpr u16 DIR_HOLD = 0x8;
    // Start angles and spin of a rotating value: the vector track at the
    // block offset field (its inputs kept as the spin while it is live),
    // else three ranged angles and three ranged spins from the pairs at
    // `angleRanges` and `spinRanges`; a mirrored generator turns Y and Z
    // the other way.
    void computeInitialRotation(ParticleRecord* p, VxVector4* angle, VxVector4* spin, u32 angleRanges, u32 spinRanges,
                                u32 trackOffset);
    // Start value and change per step of an animated vector: its track (a
    // live one keeps its inputs as the rate), else the ranged pairs.
    void initRandomVectorPair(ParticleRecord* p, VxVector4* start, VxVector4* rate, u32 startRanges, u32 rateRanges,
                              u32 trackOffset);
    // The same start of an animated vector as the attribute stages name it.
    void initVectorAnim(ParticleRecord* p, VxVector4* start, VxVector4* rate, u32 startRanges, u32 rateRanges,
                        u32 trackOffset) {
        initRandomVectorPair(p, start, rate, startRanges, rateRanges, trackOffset);
    }
    // One step of a double-buffered vector: held still, re-read from its
    // live track (the change holding the track's inputs), or moved by its
    // change, which the factor then scales.
    void stepVectorPair(ParticleRecord* p, VxVector4* current, const VxVector4& previous, VxVector4* change,
                        u32 trackOffset, f32 factor);
    // The generator's draw parameters of a draw into the context, and its
    // depth key. The parameters: the material record (from the block the
    // particle block's u16 +0x3C names: its f32 +8 and +0xC, u32 +4, the 8
    // bytes at +0x10 and u32 +0x18) and, when the emitter value (u32 +8; 0
    // while the effect omits its entries' extras) is not 0, the emitter's
    // position with it, each a command of the draw set into the context's
    // parameters. The key: 0x7FFF asks for one per primitive (draw word +4
    // bit 0), 32766 for blend kind 3 (byte +1), the block's fixed key (bit
    // 1, u16 +0x14), or else the view depth of the emitter (of the effect
    // with bit 8), moved back along the view by the sort distance (+16)
    // when bit 17 of the u32 at +24 is set, less the effect's sort bias
    // (20.12 fixed point), kept to 0-32766; -1 when the position lies
    // outside the key range and bit 6 does not keep it.
    s32 writeDrawParams(cDraw* draw, cPrim* context) const;
    static constexpr u32 kEmitterRecordSlot = 0;
    static constexpr u32 kMaterialRecordSlot = 7;
    // The per-cycle refresh every family's update runs first: the vertex
    // value's base and range from the particle block (+0x20, +0x24) and the
    // emission schedule at its start.
    void beginCycle();
    // The pattern start of a birth: flags from the block's template (+0x50)
    // with its random flips and the owner's mirror, row, start position,
    // step and the pattern track's input (+0x44; mode word +0x40 bit 8: the
    // track drives the step, else the position). A live track sets
    // PARTICLE_PATTERN_TRACK. Without a pattern table only the flags.
    static constexpr u32 PARTICLE_PATTERN_TRACK = 0x80000;
    void initPatternAnim(ParticleRecord* p, ParticlePattern::PatternAnimInit* out);
    // One step of a running pattern: the live track's value (as step or
    // position) or the plain advance; false when a non-looping animation
    // that reports its end ran past it. A held particle (mDirFlags bit 2)
    // stops its animation for good.
    bool updatePatternAnim(ParticleRecord* p, ParticleDraw::PatternState* state, f32 input) const;
    // The entry's first texture as the draw context's state record (the
    // quads' header then names it); nothing without the texture. With
    // mpLight, also the 48-byte light command as the context's light
    // parameter: position (frame position + offset, w 0), colour bytes /
    // 255 (w 0), the two ranges and the light kind in the low 4 bits of the
    // next word.
    void bindEntryTextures(cPrim* context) const;
    // The texture alone, for the draws that take no light.
    void bindEntryTexture(cPrim* context) const;
    // As bindEntryTextures, for draws whose texture words are in 8.8 fixed
    // point (texture repeats) rather than texels: the state holds the
    // texture with the scale 1/256.
    void bindEntryTexturesFixed(cDraw* draw, cPrim* context) const;
    // The entry's texture-pattern table (its bytes and size), or null.
    const u8* entryPatternTable(u32* size) const;
    // The width of the entry's first texture over its height (1 without
    // one).
    f32 entryTextureAspect() const;
    f32 mVertexValueBase = 1.0f;
    f32 mVertexValueRange = 0.0f;

    // ---- The draw-state word and the entry's light ----
    // mDrawStateFlags: the generator's draw-state word. Every new particle
    // takes it as its second draw word, so it reaches the flags of each
    // primitive the particle records. Bit 23: the generator has a light
    // (mpLight), which the renderer reads only with this bit; bit 27:
    // tessellation is on for this cycle (the billboards record tessellated
    // quads). The families own the other bits.
    static constexpr u32 DRAW_STATE_LIGHT = 1u << 23;
    static constexpr u32 DRAW_STATE_TESS = 1u << 27;
    // mDrawStateFlags bit 11: the generator takes part in tessellation
    // (bit 27 then follows the owner's switch each cycle).
    static constexpr u32 DRAW_STATE_TESS_PART = 1u << 11;
    u32 mDrawStateFlags = 0;
    // The generator's point light, 48 bytes at the end of its work block:
    // offset from the frame (w 0), colour bytes, two ranges, and the random
    // inputs of the tracks that animate offset, colour and range.
    struct LightRecord {
        f32 mLightOffset[4];
        u32 mLightColor;
        f32 mLightRange;
        f32 mLightRange2;
        f32 mLightInputs[3];
        u16 mLightColorSeed;
        u16 mReserved;
        f32 mLightRangeInput;
    };
    static constexpr u32 kLightRecordBytes = 48;
    // The entry's light block (32 bytes: offset vector, colour, range,
    // second range, vector track offset u32, colour and range track offsets
    // u16, all offsets from the particle block, 0 a fixed value).
    static constexpr u32 kLightBlockBytes = 32;
    // mRunFlags: the light's offset, colour and range are animated.
    static constexpr u32 RUN_LIGHT_OFFSET_TRACK = 1u << 13;
    static constexpr u32 RUN_LIGHT_COLOR_TRACK = 1u << 14;
    static constexpr u32 RUN_LIGHT_RANGE_TRACK = 1u << 15;
    LightRecord* mpLight = nullptr;
    // The light block of the entry: at the particle block's u32 +0x19C for
    // entry kinds 0 and 19, +0x1B0 for kind 20; null for other kinds, an
    // offset of 0, a block past the list's end, or an entry whose light kind
    // (bits 8-11 of the u32 at +0x18) is 0.
    const u8* lightBlock() const;
    // The light kind the renderer is given: bits 8-11 of the particle
    // block's u32 at +0x18 when below 3, else 1.
    u32 lightKind() const;
    // With a light block: sets DRAW_STATE_LIGHT and the animation bits of
    // mRunFlags and, with mpLight, fills the record from the block, drawing
    // the tracks' random inputs through mMotionRandomIndex.
    void loadLightSettings();
    // The animated fields of mpLight at the generator's time.
    void refreshLightSettings();
    // The polygon tessellation command (48 bytes: frame position, w 0; the
    // owner's edge and inner division and texture level, 0; its positive
    // and negative height, depth mask and centre) as the context's first
    // tessellation parameter; nothing when the draw's command memory is
    // used up.
    void writeTessCommandA(cPrim* context) const;
    // The billboard tessellation command (48 bytes: frame position, w 0;
    // the owner's edge and inner division and texture level, 0; its
    // positive height, displacement ratio and surface normal) as the
    // context's tessellation parameter; nothing when the draw's command
    // memory is used up.
    void writeTessCommandB(cPrim* context) const;
    // Whether the owning effect asks for tessellation.
    bool isTessellated() const;
    // The light command of bindEntryTextures.
    void writeLightCommand(cPrim* context) const;

    // ---- Particle orientation ----
    // mMatrixOptions bits: 1 align with the owner's movement (stretch), 2
    // also stretch by the length of the movement.
    static constexpr u8 MATRIX_STRETCH = 0x2;
    static constexpr u8 MATRIX_STRETCH_LENGTH = 0x4;
    // mMatrixFlags bits: 0-3 and 4-7 rotation order and basis axis of the
    // emission direction, 12 world-aligned emitter axes, 13 scale after
    // the rotation.
    static constexpr u32 MATRIX_WORLD_AXES = 1u << 12;
    static constexpr u32 MATRIX_SCALE_AFTER = 1u << 13;
    // Particle flags given to the builders: 0x80 face the direction, 0x100
    // the direction is in world space.
    static constexpr u32 PARTICLE_FACE = 0x80;
    static constexpr u32 PARTICLE_WORLD_DIRECTION = 0x100;
    // mNewParticleFlags bit 14: the owner is mirrored.
    static constexpr u32 NEW_MIRRORED = 1u << 14;
    // The draw kind whose builder stops before the emitter transform.
    static constexpr s32 DRAW_KIND_LOCAL = 13;

    // The owner's world matrix, its previous one and its scale vector, as
    // the builders and the direction helpers read them.
    void setOwnerFrame(const VxMatrix& world, const VxMatrix& previous, const VxVector4& scale);
    // A particle's orientation and scale (translation row zero): the
    // general builder with stretch scaling and the draw-kind exit, builder
    // A without them, builder B with a uniform scale.
    VxMatrix buildParticleMatrix(u32 particleFlags, const VxVector4& angles, const VxVector4& direction,
                                 const VxVector4& scale, s32 drawKind) const;
    VxMatrix buildParticleMatrixA(u32 particleFlags, const VxVector4& angles, const VxVector4& direction,
                                  const VxVector4& scale) const;
    VxMatrix buildParticleMatrixB(u32 particleFlags, const VxVector4& angles, const VxVector4& direction,
                                  f32 scale) const;
    // The per-frame preparation of the point motion kinds that orient
    // their points: the orientation kinds of the point motion block into
    // mDrawFlags, the block's word (at +0x60 for kind 1, +0x30 for kinds 4
    // and 6, +0x50 for kind 5's sub-kinds 1 and 2) bits 4-7 into bits
    // 16-19, 0-3 into 20-23 and 8-11 into 24-27; a facing kind other than
    // 6 marks new particles (0x4000 in mParticleFlagsInit). The block
    // holds at least 0x64 (kind 1), 0x34 (kinds 4, 6) or 0x54 (kind 5b)
    // bytes. Kind 5 with sub-kind 0 (at least 8 bytes) takes its two kinds
    // from the word at +4 and no facing kind (6).
    void prepareMotionKind1(const u8* block) { setOrientKinds(block, 0x60); }
    void prepareMotionKind4(const u8* block) { setOrientKinds(block, 0x30); }
    void prepareMotionKind5(const u8* block);
    void prepareMotionKind5b(const u8* block) { setOrientKinds(block, 0x50); }
    void setOrientKinds(const u8* block, u32 at);
    // The same preparations by the point kinds of the polyline and
    // billboard-strip families: A the figure, B the swing and the moving
    // figure, C and D the link layouts 0 and 1-2.
    void setOrientKindsA(const u8* block) { prepareMotionKind1(block); }
    void setOrientKindsB(const u8* block) { prepareMotionKind4(block); }
    void setOrientKindsC(const u8* block) { prepareMotionKind5(block); }
    void setOrientKindsD(const u8* block) { prepareMotionKind5b(block); }
    // The emission direction: the basis axis of mMatrixFlags bits 4-7
    // turned by the angles, blended with `second` (mode bit 7, bit 8 blend
    // without normalising), in the owner's axes unless mode bit 9.
    VxVector4 rotateEmitDirection(const VxVector4& angles, const VxVector4& second, u32 mode);
    // Drawn angles to a unit direction: the basis axis of mMatrixFlags bits
    // 4-7 turned by the angles in the rotation order of bits 0-3, then,
    // when the direction flags say the particle has a direction
    // (PARTICLE_FACE), carried about it (the basis axis turned onto `base`
    // by the shortest arc). A mirrored generator (mMirrorFlags bit 14)
    // turns the angles the other way about the basis axis first.
    VxVector4 directionFromAngles(const VxVector4& angles, const VxVector4& base, u32 dirFlags) const;
    // The rotation order and basis axis of the motion's directions into
    // mMatrixFlags bits 0-3 and 4-7: motion block word 4 bits 12-15 and
    // 4-7 (nothing without a motion block).
    void takeMotionOrientation();
    // The angles of a mirrored emitter by basis axis kind: about X, the X
    // angle negated and Y reflected; about Y, Y and Z negated; about Z, Y.
    static VxVector4 mirrorAngles(const VxVector4& angles, u32 axis);
    // The direction after a collision by the bounce kind.
    VxVector4 bounceDirection(const VxVector4& d) const;
    // The rotation turning the basis axis of `axisKind` onto `target`
    // (shortest arc; half a turn about a helper axis when opposite).
    static VxMatrix alignmentMatrix(u32 axisKind, const VxVector4& target);
    // The Euler angles, in the particle rotation order (mDrawFlags bits
    // 16-19), of the orientation the facing would give the particle: the
    // facing axis (bits 24-27, never for kind 6) turned onto its motion
    // direction (normalised; in the owner's axes unless it is a world
    // direction) when it faces its motion, else the owner's own rotation.
    VxVector4 facingEulerAngles(const ParticleRecord* p) const;

    // Pushes a particle out of the scene's collision: a probe along the
    // direction (response by hit normal with bounce asked) or the owner's
    // Y axis, the position put back at the hit and pushed off, its local
    // position in the owner's frame, and the direction after the hit.
    // Answers 1 in the low byte on a hit.
    u32 collideParticle(VxVector4* position, VxVector4* local, VxVector4* direction, bool bounce) const;

    // ---- Links (point kind 5 of the line kinds) ----
    // A particle drawn as a link from the anchor its record keeps in the
    // emitter frame's space to the particle: its point block is a
    // LinkLines::LinkRecord, its points a link list of the generator's
    // work block (one entry per pool slot, then their point storage).
    enum : u32 { LINK_ROPE = 0, LINK_CURVE = 1, LINK_NOISE = 2, LINK_STRAIGHT = 3 };
    // mFlags bit 13: the link is placed again from scratch at the next pass.
    static constexpr u32 PARTICLE_LINK_PLACE = 0x2000;
    LinkLines::LinkList* mpLinkLists = nullptr;
    // Work block bytes the lists of `count` particles take.
    static u32 linkListsBytes(u32 count, u32 linkKind, u32 pointCount);
    // The lists at `offset` of the work block, one per pool slot (none when
    // not enabled or when the work block is too small for them).
    void layoutLinkLists(u32 linkKind, u32 pointCount, bool enabled, u32 offset);
    LinkLines::LinkRecord* linkRecordOf(const ParticleRecord* p) const;
    // The anchor in world space (through the emitter frame) and the
    // particle's position between its slots at the frame's fraction.
    VxVector4 linkAnchor(const LinkLines::LinkRecord& r) const;
    VxVector4 blendedPosition(const ParticleRecord* p) const;
    // The link passes: every live particle's points rebuilt by the rope
    // kernels (placed first when PARTICLE_LINK_PLACE asks, with the wind
    // variants when bit 4 of the settings' first byte is set, the wind
    // scaled by the owner's time rate), the curve, straight or noise
    // builders.
    void stepLinkRopes(const u8* settings);
    void buildLinkCurves(const LinkLines::LinkSettings& settings);
    void buildLinkStraights();
    void buildLinkNoises(const LinkLines::LinkSettings& settings);
    // The link's birth by layout (rope, curve, noise, straight) from the
    // point motion block P of the particle block: PARTICLE_LINK_PLACE is
    // set whatever the layout; false when P is too short for it or the
    // layout is unknown (nothing else written).
    bool initPointLinks(ParticleRecord* p, const u8* P, u32 layout, u32 n);
    // Rope: both ends pinned (one released at once or after a drawn time by
    // the release mode, byte +0xBE), anchor, length (measured, from its
    // track or drawn with a speed), force, damping, stiffness, wind and the
    // two force directions.
    void initRopeRecord(ParticleRecord* p, const u8* P, u32 n);
    // Curve: its angles toward the particle's direction (unless the block's
    // word +0x50 bits 8-11 are 6) or drawn with their spin, the bend
    // direction from them, arc kind, bend amount and anchor.
    void initCurveRecord(ParticleRecord* p, const u8* P);
    // Noise: the curve, then the amplitudes, the random index, the renewal
    // countdown and the noise scale with its change.
    void initNoiseRecord(ParticleRecord* p, const u8* P);
    void initStraightRecord(ParticleRecord* p, const u8* P);
    // The link's step by layout (the owner's ChainResetFlag first asks for
    // a new placement).
    void stepPointLinks(ParticleRecord* p, const u8* P, u32 layout, u32 n);
    // Rope: the release countdown, the current length (measured and
    // smoothed while both ends are pinned, from the track, or by its
    // speed), and the force directions of the pinned ends.
    void stepRopeRecord(ParticleRecord* p, const u8* P, u32 n);
    // Curve: the angles and bend direction after the particle's direction,
    // or turned on by the spin or the angle track.
    void stepCurveRecord(ParticleRecord* p, const u8* P);
    // Noise: the curve, the renewal countdown (unless the block's u16 +0x52
    // bit 10 keeps the offsets) and the noise scale.
    void stepNoiseRecord(ParticleRecord* p, const u8* P);
    // The wind the strands and ropes blow with: the effect system's wind
    // vector, taken with the frame factors every step.
    VxVector4 mWind{0, 0, 0, 0};

    // ---- Strip points ----
    // A strip particle's points of the current slot (and of the other slot
    // with `both`), in the particle's frame: the strip's shape points
    // turned and scaled by builder A (the slot's angles, the particle's
    // direction normalised, slot scale x size); its source points less the
    // slot's position; points spaced along the basis axis of mDrawFlags
    // bits 20-23 over the slot's length, through builder B (slot size);
    // or the source points moved along that axis, through builder A.
    void writeStripPointsTurned(ParticleStrip::StripNode& node, const VxVector4* shape, bool both) const;
    void writeStripPointsRelative(ParticleStrip::StripNode& node, bool both) const;
    void writeStripPointsAlongAxis(ParticleStrip::StripNode& node, bool both) const;
    void writeStripPointsShapedAxis(ParticleStrip::StripNode& node, bool both) const;
    // The current points of a jittered line: both ends at zero, every inner
    // point three draws in [-0.5, 0.5) of the particle's own counter times
    // the amplitude (x slot scale x size; kept within a segment's length,
    // eased toward the ends by the settings' flags).
    void writeStripJitter(ParticleStrip::StripNode& node, const ParticleStrip::StripJitter& jitter) const;

    u8 mMatrixOptions = 0;
    u32 mMatrixFlags = 0;
    u32 mNewParticleFlags = 0;
    f32 mStretchScale = 0.01f;
    VxMatrix mOwnerWorld = vxIdentity();
    VxMatrix mOwnerPrevious = vxIdentity();
    VxVector4 mOwnerScale{1, 1, 1, 0};
    // Emission blend factor base + r x range (emitter block 0x80, 0x84).
    f32 mEmitBlendBase = 0.0f;
    f32 mEmitBlendRange = 0.0f;
    // Bounce kind (emitter byte 0x79) and the effect's direction for kind 3.
    u8 mBounceKind = 0;
    // Collision settings: probe length (emitter f32 0xA4), push-off (0xA8),
    // response by the hit normal (byte 0x7A bit 5).
    f32 mCollideProbe = 0.0f;
    f32 mCollidePushOff = 0.0f;
    bool mCollideUseNormal = false;
    VxVector4 mBounceVector{0, 0, 1, 0};

    // ---- Fields of the particle core ----
    const u8* mpManagerParam = nullptr;
    const u8* mpParticleParam = nullptr;
    const u8* mpMotionParam = nullptr;
    const u8* mpBodyEnd = nullptr;
    u32 mRunFlags = RUN_ACTIVE;
    u32 mEmitOptions = 0;
    u16 mMaxCount = 0;
    u16 mLiveCount = 0;
    u16 mRecordSize = 0;
    u16 mRecordStride = 0;
    u16 mMotionStride = 0;
    u16 mAppearStride = 0;
    u32 mMotionOffset = 0;
    u32 mAppearOffset = 0;
    u32 mFadeRecordOffset = 0;
    u16 mFadeRecordStride = 0;
    u32 mStateFlags = STATE_CULLING;
    u32 mPoolSize = 0;
    u8* mpPool = nullptr;
    ParticleRecord* mpFirst = nullptr;
    ParticleRecord* mpLast = nullptr;
    ParticleRecord* mpFreeFirst = nullptr;
    ParticleRecord* mpFreeLast = nullptr;
    u32 mMotionRandomIndex = 0;
    u8 mQuality = 2;
    u16 mParticleFlagsInit = 0;
    u32 mMirrorFlags = 0;
    u32 mEmitFlags = 0;
    u32 mDrawFlags = 0;
    // The two colour ranges (low, high): the start colour, and the end
    // colour of the families that draw two (a strip's end).
    u32 mStartColorRange[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    u32 mEndColorRange[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Emission schedule.
    u8 mEmitState = 0;
    u16 mEmitTimer = 0;
    s16 mRepeatLeft = 0;
    f32 mRunAccum = 0.0f;
    f32 mPauseAccum = 0.0f;
    u32 mSpawned = 0;
    u32 mCycles = 0;
    // The frame of the step.
    VxMatrix mScaledMatrix = vxIdentity();
    VxVector4 mAxisScale{1, 1, 1, 0};
    f32 mSizeScale = 1.0f;
    f32 mSizeRandom = 1.0f;
    VxVector4 mShapeScale{1, 1, 1, 0};

    cParticleGenerator* mpNext = nullptr;
    u16 mOrdinal = 0;
    u16 mEntryIndex = 0;
    u16 mJointIndex = 0;
    u16 mRecordIndex = 0;
    cEffectEmitterRecord* mpJoint = nullptr;
    u32 mWorkSize = 0;
    u32 mFlags2 = 0;
    u32 mSoundWord = 0;
    u32 mBuffSize = 0;
    u8 mAttr = 0;
    void* mpWork = nullptr;
    // One weak unit link per pool slot, made on the first attach.
    UnitLink* mpUnitLinks = nullptr;
    u32 mUnitLinkCount = 0;

    // ---- Multi-point sizes, trails, rotation step, light set and copies ----
    // The bytes of a particle's point block (the trail buffer of a node) by
    // point count, point kind (1 figure, 2 strip chain, 3 strand, 4 swing,
    // 5 link, 6 moving figure, any other the trail) and, for links, the
    // layout (0-3; none for another); 0 without points: kind 1 32N + 96, 2
    // 48N + 48, 4 32N + 64, 6 48N + 144, any other 48N. Kinds 3 and 5 keep
    // this system's own records there and are sized by them: the strand
    // (32N and its strand record) and the link record.
    static u32 trailBufferSize(u32 count, u32 type, u32 subKind);
    // The same table as the multi-point particles' extra bytes by their
    // motion kind and sub-kind.
    static u32 extraBytesForMotion(u32 points, u32 kind, u32 subKind) { return trailBufferSize(points, kind, subKind); }
    // Trail storage of one particle of N points by its trail kind: 32 bytes
    // a point for kinds 0 and 2, 16 for the others.
    static u32 trailBytesPerParticle(u32 kind, u32 points);
    // The trail of one pool slot: its kind, its point count, the place of
    // its newest point in the ring and the ring.
    struct TrailDescriptor {
        u8 mKind;
        u8 mCount;
        u16 mHead;
        u32 mReserved;
        VxVector4* mpPoints;
    };
    // Lays one descriptor per pool slot at `at` followed by the slots'
    // storages (trailBytesPerParticle apart), all cleared; with 0 bytes (or
    // no memory) the generator has no trails. The bytes hold at least the
    // descriptors and the storages.
    void setupTrails(u32 kind, u32 points, u32 bytes, void* at);
    // The trail of a slot, null without trails.
    TrailDescriptor* trailOf(u32 slot) const { return mpTrails ? mpTrails + slot : nullptr; }
    // A new particle's trail: its N points all at `at`, the newest first.
    void resetTrail(u32 slot, u32 points, const VxVector4& at);
    // The trail record of the trail kinds 0-3: every active particle's
    // current position becomes the newest point of its trail (the oldest
    // leaves the ring). Kinds 0 and 2 keep a second vector's room a point.
    void stepTrailKind0() { recordTrails(); }
    void stepTrailKind1() { recordTrails(); }
    void stepTrailKind2() { recordTrails(); }
    void stepTrailKind3() { recordTrails(); }
    TrailDescriptor* mpTrails = nullptr;
    // The rotation step of an oriented particle: the current copy of
    // `rotation` is the rotation track's value (at the particle's input,
    // its random inputs kept in *speed) while `trackFlag` is set in
    // mFlags, else the previous copy plus *speed, the speed then scaled by
    // `damping`, while `spinFlag` is set; else the previous copy.
    void stepParticleRotation(ParticleRecord* p, VxVector4 rotation[2], VxVector4* speed, u32 trackOffset, f32 damping,
                              u32 trackFlag = PARTICLE_ROTATION_TRACK, u32 spinFlag = PARTICLE_SPIN);
    // The light set of the effect unit's own volume settings (sphere,
    // segment between the box corners, point with its value, each with its
    // on flag, and the volume group as its kind); false, the set untouched,
    // when the effect has none. copyLightSet (SynchroLink.h) hands it to a
    // unit.
    bool fillLightSet(SynchroLightSet* out) const;
    // Twelve floats (three rows of four), element by element.
    static void copyFloatArray12(f32* destination, const f32* source);

    // ---- Emitter moves, the rotation-vector step and strip output ----
    // The position every live particle's motion record holds moved by v:
    // the centre of the spiral kind (motion kind 8); the other kinds keep
    // none.
    void moveParticleRecords(const VxVector4& v);
    // The move of the families that draw a particle as a line of points:
    // the emitter frame and the particles (moveGeneratorAndParticles), then
    // every live particle's points: its link points when the generator
    // keeps link lists, else both slots of the pointsOf(particle) points of
    // its point block.
    using PointCountOf = u32 (*)(const ParticleRecord* p);
    void moveTrailParticles(const VxVector4& v, PointCountOf pointsOf);
    // The rotation step of the particles that keep a rotation pair and its
    // change (mRotation, mSpin): stepVectorPair on the current and previous
    // slot with the track at the particle block's offset and the factor.
    template <class P>
    void stepRotationVector(P* p, u32 trackOffset, f32 factor) {
        stepVectorPair(p, &p->mRotation[p->current()], p->mRotation[p->previous()], &p->mSpin, trackOffset, factor);
    }
    // A strip particle's points (both slots of n points, slot s of point i
    // at [2 i + s], in its point block at mRecordSize) blended from the
    // previous toward the current slot by the frame fraction into `out`
    // (w 0); answers n. The trimmed form drops the collapsed ends and
    // answers the kept run's length (0: nothing to draw).
    u32 blendPoints16(const ParticleRecord* p, VxVector4* out, u32 n) const;
    u32 trimPoints16(const ParticleRecord* p, VxVector4* out, u32 n) const;

protected:
    void recordTrails();
    // The emitter frame and scales of the step, rebuilt first by the
    // emission pass and by the update of a frame without steps.
    void beginEmit();
    bool initParticlePosition(ParticleRecord* p, ParticleMotion* m, EmitInfo* info);
    void initParticleMotion(ParticleRecord* p, ParticleMotion* m, EmitInfo* info);
    bool stepAppearPass();

private:
    bool linkBlockFits(const u8* P, u32 layout) const;
    VxVector4 linkShapeSample(const ParticleRecord* p, const u8* shape);
    f32 linkRanged(const u8* P, u32 base);
    VxVector4 linkForceDirection(ParticleRecord* p, const u8* P, LinkLines::LinkRecord* r, bool end, bool birth);
    bool linkFollowsMotion(const ParticleRecord* p, const u8* P) const;
    VxVector4 linkBendFromMotion(const ParticleRecord* p, VxVector4* angles) const;
    VxVector4 linkBendFromAngles(const VxVector4& angles) const;
    void writeStripPointsOnAxis(ParticleStrip::StripNode& node, bool both, bool shaped) const;
    // The free-flight step with the acceleration (or the damping factor),
    // and its form without timer, tracks, collision and frame following.
    bool stepFreeFlight(ParticleRecord* p, ParticleMotion* m, bool accelerated, bool collide);
    bool stepFreeFlightFast(ParticleRecord* p, ParticleMotion* m, bool accelerated);
    // The motion record's force channel (mMotionFlags byte 3, 0 none): the
    // owning effect moves `position` by its force with the record's
    // parameter and the generator's wind; answers the effect's flags.
    u32 applyForceChannel(const ParticleMotion* m, VxVector4* position);
    // The direction the motion block's direction track (+0x38) gives the
    // particle now: three angles, of an angle track with the record's three
    // integer inputs when `angleForm`, else of a vector track at the
    // record's vector input, turning the basis axis (no base direction).
    VxVector4 trackedDirection(const ParticleRecord* p, const ParticleMotion* m, const u8* track, bool angleForm) const;
    // The shared births and step of the path kinds.
    void drawPathAngles(ParticleRecord* p, u16* trackFlags, f32 dirInput[3], VxVector4* angles);
    u16 drawPathTimer(const ParticleRecord* p);
    bool stepPathKind(ParticleRecord* p, ParticleMotion* m, u32 kind, bool replaceOnly);
    u32 placePathKind(ParticleRecord* p, ParticleMotion* m, u32 kind, u32 slot, u32 input, bool previous,
                      VxVector4* out);
    // The path track's value at `input` (zero without the track); sets
    // *ended when the input is past its last key.
    VxVector4 pathTrackPoint(const ParticlePathMotion* m, u32 input, bool* ended) const;
    // A strand's force direction in world space: the particle's direction,
    // the force's angle track or its kept local direction.
    VxVector4 strandForce(StrandRecord* r, const u8* S, bool second, const VxVector4& dir, u32 dirFlags) const;
    const u8* strandTrackBase(const StrandRecord* r) const;
    void nextRun();
    bool nextPause();
    u16 nextLength(u32 field, f32 progression, f32* accum);
    void repeatRule();
};
