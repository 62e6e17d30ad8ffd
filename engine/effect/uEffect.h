#pragma once
// The unit that plays an effect list. When a list is set it builds one
// particle generator for every enabled entry (by the class named for the
// entry's generator type, through the class registry), groups the
// generators by their entry's joint slot into shared joint records, gives
// them one buffer, and then, every game frame, turns elapsed time into
// whole effect frames, moves its joints with the parent unit or the parent
// model's joints, steps every generator frame by frame, ends itself when no
// generator is left alive, and draws the generators once per camera view.
//
// Threads: move and update run on the unit passes (possibly on job
// workers: a build takes its scratch table from the calling thread's slice
// of the effect system's work buffer and is refused on a thread without
// one), countChild on the calling thread, draw on draw workers (each with
// its own slice). No lock of its own.
//
// A parent that is a model unit (uModel or below) answers its joints'
// matrices through its world-matrix operation; with ParentSymmetryMode a
// joint that asks for it follows the bone's mirror joint. The two model
// questions go through replaceable hooks (setModelHooks), so other model
// kinds can answer them.

#include "engine/effect/uBaseEffect.h"

class cParticleGenerator;
class cResource;
struct ParticleRecord;
class cEffectEmitterRecord;
struct ParticleMotion;
namespace sCollision {
class TriangleInfo;
}
struct EffectParticle;

class uEffect : public uBaseEffect {
    VX_DTI_DECLARE(uEffect)

public:
    // What the effect reads of a model parent.
    struct ModelHooks {
        // The unit is a model unit (or derives from one).
        bool (*isModel)(const uCoord* unit) = nullptr;
        // The world matrix of the mirror joint of the bone, or null when
        // the model has no such bone or the bone has no mirror.
        const VxMatrix* (*mirrorMatrix)(uCoord* model, s32 boneNo) = nullptr;
    };
    static void setModelHooks(const ModelHooks& hooks);
    // Back to the model unit's own answers.
    static void resetModelHooks();

    // Generator class names by generator type (0-26), and of the light
    // variants of types 0, 1, 2 and 25.
    static const char* generatorClassName(u32 type, bool lite);

    uEffect();
    ~uEffect() override;

    void registerProperties(VxPropertyList* list) override;

    // ---- cUnit ----
    // Effect units join unit group 4 besides their own.
    u64 getClassGroups() override { return 16; }
    void move() override;
    void movePassB() override { update(); }
    void movePassC() override { countChild(); }
    void draw(cDraw* draw) override;
    bool getBoundingSphere(VxVector4* sphere) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& second) override;
    const VxMatrix* getWorldMatrix(s32 number) override { return getJointWorldMatrix(number); }

    // ---- uBaseEffect ----
    void attachParent(uCoord* unit) override;
    bool setEffectList(rEffectList* list) override;
    void finish() override;
    void restart() override;
    void clear() override;
    void keepHoldOff() override;
    void resetState() override;

    // A new life frame restarts the life count; the same one keeps it.
    void setLifeFrame(u32 v) {
        if (v != mLifeFrame) mLifeFrame = mLifeCount = static_cast<u16>(v);
    }

    // ---- Starting ----
    bool start(rEffectList* list, u32 groups, u32 materials);
    bool startFree(rEffectList* list, u32 groups, u32 materials, const VxVector4& quat, const VxVector4& pos,
                   u32 order);
    bool startWithMatrix(rEffectList* list, u32 groups, u32 materials, const VxMatrix& matrix, const VxVector4& offset,
                         u32 order);
    bool startAttached(rEffectList* list, u32 groups, u32 materials, const VxVector4& quat, uCoord* parent, s32 jointNo,
                       const VxVector4& offset, u32 order);
    bool startFreeWithDir(rEffectList* list, u32 groups, u32 materials, const VxVector4& dir, const VxVector4& pos,
                          u32 order, u32 axisType);
    bool startAttachedWithDir(rEffectList* list, u32 groups, u32 materials, const VxVector4& dir, uCoord* parent,
                              s32 jointNo, const VxVector4& offset, u32 order, u32 axisType);
    // A child of a master in unit-generator mode; the unit generator
    // places it. startFraction (0-1) is kept in 1/256 steps.
    bool startAsChild(rEffectList* list, u32 groups, u32 materials, uEffect* master, s32 childIndex, f32 startFraction);

    // ---- The effect unit's own operations ----
    virtual uEffect* createChainEffect();
    // The class record of the generator of a list entry's type (the light
    // variant when asked); null when the type names none.
    virtual const VxDTI* findGeneratorClass(u32 type, bool lite);
    // True while this effect's chain depth is below the effect system's
    // limit ("mChildUnitLevel").
    bool canChain() const;
    // This effect one level deeper than the other.
    void setChainDepth(const uEffect* other);
    virtual bool buildGenerators();
    virtual void destroyGenerators();
    virtual bool checkLinks();
    virtual bool isEntryEnabled(u32 index);
    virtual void preUpdateUnitGenerator();
    virtual void preUpdateGenerators();
    virtual void updateJointMatrix(cEffectEmitterRecord& joint);
    virtual const VxMatrix* getJointMatrix(s32 boneNo, bool mirrorRequest);
    virtual u32 applyForce(u32 kind, f32 factor, const VxVector4& direction, VxVector4* vector);
    // The scene queries of the particles: hit flags (0 for no hit), the hit
    // record filled when `out` is given. A segment shorter than 2^-23 hits
    // nothing.
    virtual u32 checkSegmentHit(const VxVector4 segment[2], sCollision::TriangleInfo* out = nullptr);
    virtual u32 checkSphereSweep(const VxVector4& start, const VxVector4& end, f32 radius,
                                 sCollision::TriangleInfo* out = nullptr);
    virtual void requestGeneratorSe(cParticleGenerator* generator);
    virtual void stopGeneratorSe(cParticleGenerator* generator);
    // The per-particle value a generator hands its draws, asked with the
    // particle's position; the plain effect keeps the value it is given.
    virtual f32 adjustParticleValue(cParticleGenerator* generator, const VxVector4& position, f32 value);
    // The colours (`count` of them) and the vertex value of a billboard
    // particle, handed to the effect at birth and after every step when the
    // entry asks for the owner's colour (bits 24-27 of the generator's mode
    // word); the plain effect keeps them as they are.
    virtual void adjustParticleColors(cParticleGenerator* generator, u32* colours, u32 count, s32* value);
    // The same hook as the line families name it (their colour
    // conversion).
    void convertColors(cParticleGenerator* generator, u32* colours, u32 count, s32* value) {
        adjustParticleColors(generator, colours, count, value);
    }
    // The colour a light particle at `position` hands its light; the effect
    // unit keeps it (w 0).
    virtual VxVector4 adjustLightColor(cParticleGenerator* generator, const VxVector4& position,
                                       const VxVector4& colour);
    // The colour a filter particle at `position` hands its screen filter;
    // the effect unit keeps it as it is.
    virtual VxVector4 adjustFilterColor(cParticleGenerator* generator, const VxVector4& position,
                                        const VxVector4& colour);
    // What custom particles (entry kind 16) are made of: the extra bytes
    // each carries and the work area its draw needs, by the entry's
    // particle block; their birth, step (false ends the particle), the
    // generator's move after the unit's last pass and its draw. The effect
    // unit answers with nothing: no bytes, particles that end at their
    // first step and draw nothing.
    virtual u32 getCustomParticleSize(const u8* /*block*/) { return 0; }
    virtual u32 getCustomWorkAreaSize(const u8* /*block*/) { return 0; }
    virtual void initCustomParticle(cParticleGenerator*, ParticleRecord*, f32 /*appear*/) {}
    virtual bool stepCustomParticle(cParticleGenerator*, ParticleRecord*) { return false; }
    virtual void moveCustomGenerator(cParticleGenerator*) {}
    // The custom motion kind (7) of particles of any generator: their
    // birth and their step (the result's low byte non-zero while the
    // particle lives). The effect unit moves nothing and keeps them alive.
    virtual void initCustomMotion(cParticleGenerator*, ParticleRecord*, ParticleMotion*) {}
    virtual u32 moveCustomParticle(cParticleGenerator*, ParticleRecord*, ParticleMotion*, bool /*replaceOnly*/) {
        return 1;
    }
    // The effect unit's draw layers (bits 16-29 of its unit flags), which
    // the units its particles make take as theirs.
    u32 getLayerMask() const { return getViewMask(); }
    // The points of a line particle whose point kind the generator does
    // not know (above 6), after its points were placed on the particle; the
    // effect unit leaves them there.
    virtual void initCustomPoints(cParticleGenerator*, ParticleRecord*) {}
    // Their step, after the particle moved (the generator moves none of
    // them); the effect unit leaves them where they are.
    virtual void stepCustomPoints(cParticleGenerator*, ParticleRecord*) {}
    // Starts this unit as a hit effect of the list: placed free at the hit
    // point, turned so that the placement's axis (placeB, 0-3 bits; an
    // unknown axis takes Z) follows the normal in the rotation order
    // placeA, with the groups and materials given, no parent and depth 0.
    // The particle generator that asks for it links it first
    // (cParticleGenerator::spawnHitEffect).
    bool startAtHit(rEffectList* list, u32 groups, u32 materials, const VxVector4& normal, const VxVector4& hitPoint,
                    u32 placeA, u32 placeB);
    virtual void drawCustomGenerator(cParticleGenerator*, cDraw*, u32 /*alpha*/, void* /*work*/) {}

    // The frame's work of a built effect (the last unit pass).
    void update();
    // Unit-generator bookkeeping (the middle pass).
    void countChild();
    // A child's following of its particle (from the update): the first
    // run gives the particle its birth, each frame moves it once per
    // effect frame, and the child takes its position and direction; when
    // the particle ends or the unit generator is cut the child finishes.
    // Nothing unless the master is in unit-generator mode with its
    // generator.
    void updateAsChild();
    // The matrix of the joint record of generator n, or the unit's world
    // matrix for any other n.
    const VxMatrix* getJointWorldMatrix(s32 n);
    // Raises the work size; false (and mode bit 28) beyond the effect
    // system's slice.
    bool reserveCount(u32 size);

    // ---- Joints ----
    bool isFollowing() const;
    void refreshFollowBits();
    void updateJoints();
    void retireJoints();
    void updateFollowJoints();
    void applyViewJoint(cEffectEmitterRecord& joint);

    cParticleGenerator* getGenerators() const { return mpGenerators; }
    cEffectEmitterRecord* getJoints() const { return mpJoints; }

    VxVector4 mParticle3DScale{1, 1, 1, 0};
    f32 mParticleScale = 1.0f;
    u16 mLifeCount = 0;
    u16 mLifeFrame = 0;
    u16 mWaitFrame = 0;
    u8 mLightPriority = 127;
    u8 mChainDepth = 0;
    f32 mGravityCoef = 1.0f;
    u32 mWorkSize = 0;
    s32 mChildIndex = -1;
    u32 mGroupFlag = ~0u;
    u32 mMaterialFlag = ~0u;
    uEffect* mpMasterEffect = nullptr;
    u32 mGroupSerial = 0;
    u16 mChildCount = 0;
    u16 mChildLoopFrame = 1;
    u16 mChildLifeFrame = 0;
    u16 mChildWaitFrame = 0;
    u16 mGeneratorNum = 0;
    u16 mGeneratorMoveNum = 0;
    u16 mJointNum = 0;
    u16 mJointMoveNum = 0;
    u32 mSerial = 0;
    u32 mGeneratorBuffSize = 0;
    f32 mWaitFrameCoef = 1.0f;
    f32 mBoundRadius = 50.0f;
    u16 mChainTrigger = 0;
    u16 mChainCountdown = 0;
    s32 mDrawDepthBias = 0;
    u16 mSubStep = 0;
    f32 mTessEdgeDivision = 55.0f;
    f32 mTessInnerDivision = 55.0f;
    f32 mTessTextureLevel = 0.0f;
    u32 mTessEnable = 0;
    f32 mTessPositiveHeight = 60.0f;
    f32 mTessNegativeHeight = 100.0f;
    f32 mTessDepthMask = 0.95f;
    f32 mTessCenter = 0.38f;
    f32 mTessDisplaceRatio = 0.0f;
    f32 mTessSurfaceNormal = 0.0f;

protected:
    bool createGenerators();
    bool allocJoints();
    bool setupJoints();
    bool setupGenerators();
    void readChainOptions();
    void chainNext(u32 preRoll);
    void updateGeneratorsStep();
    void updateGeneratorsIdle();
    void finishGeneratorsFrame();
    // True when a generator of this joint record is alive.
    bool jointInUse(u32 record) const;

    cParticleGenerator* mpGenerators = nullptr;
    cEffectEmitterRecord* mpJoints = nullptr;
    void* mpBuffer = nullptr;
    // A child's particle record (and the motion record behind it).
    ParticleRecord* mpChildSlot = nullptr;

private:
    void startCommon(u32 groups, u32 materials);
    // Property accessors.
    bool getModeBit(u32 bit) const { return (mModeFlags & bit) != 0; }
    template <u32 Bit>
    bool getMode() const {
        return (mModeFlags & Bit) != 0;
    }
    template <u32 Bit>
    void setModeProperty(bool on) {
        setMode(Bit, on);
        if (Bit == MODE_CONST_UPDATE) refreshFollowBits();
    }
    bool getSleepProperty() const { return isSleep(); }
    void setSleepProperty(bool on) { setSleep(on); }
    f32 getTransparencyProperty() const { return mTransparency[0]; }
    void setTransparencyProperty(f32 v) {
        for (f32& t : mTransparency) t = v;
    }
    u32 getTimerProperty() const { return mTimer; }
    void setTimerProperty(u32 v) {
        if (mModeFlags & MODE_TIMER_CONTROL) mTimer = v;
    }
    u32 getLoopFrameProperty() const { return mLoopFrame; }
    void setLoopFrameProperty(u32 v) {
        if (v >= 1 && v <= 600) mLoopFrame = static_cast<u16>(v);
    }
    u32 getLifeFrameProperty() const { return mLifeFrame; }
    void setLifeFrameProperty(u32 v) { setLifeFrame(v); }
    u32 getKillNoProperty() const { return getKillNo(); }
    void setKillNoProperty(u32 v) { setKillNo(v); }
    u32 getParticleVolumeProperty() const { return getParticleVolume(); }
    void setParticleVolumeProperty(u32 v) { setParticleVolume(v); }
    u32 getEndTypeProperty() const { return getEndType(); }
    void setEndTypeProperty(u32 v) { setEndType(v); }
    u32 getRelationTypeProperty() const { return getRelationType(); }
    void setRelationTypeProperty(u32 v) { setRelationType(v); }
    u32 getAxisTypeProperty() const { return getAxisType(); }
    void setAxisTypeProperty(u32 v) { setAxisType(v); }
    u32 getBoundaryTypeProperty() const { return getBoundaryType(); }
    void setBoundaryTypeProperty(u32 v) { setBoundaryType(v); }
    u32 getGeneratorNumProperty() const { return mGeneratorNum; }
    u32 getGeneratorMoveNumProperty() const { return mGeneratorMoveNum; }
    u32 getJointNumProperty() const { return mJointNum; }
    u32 getJointMoveNumProperty() const { return mJointMoveNum; }
    u32 getGeneratorBuffSizeProperty() const { return mGeneratorBuffSize; }
    const VxVector4* getDirProperty(VxVector4*) const { return &mDir; }
    void setDirProperty(const VxVector4& d) { setDir(d); }
    cResource* getEffectListProperty() const;
    void setEffectListProperty(cResource* const* resource);
    bool getGroupBit(u32 i) const { return i < 32 && ((mGroupFlag >> i) & 1u) != 0; }
    void setGroupBit(bool on, u32 i) {
        if (i < 32) mGroupFlag = on ? (mGroupFlag | (1u << i)) : (mGroupFlag & ~(1u << i));
    }
    bool getMaterialBit(u32 i) const { return i < 32 && ((mMaterialFlag >> i) & 1u) != 0; }
    void setMaterialBit(bool on, u32 i) {
        if (i < 32) mMaterialFlag = on ? (mMaterialFlag | (1u << i)) : (mMaterialFlag & ~(1u << i));
    }
    u32 bitCount() const { return 32; }
    u32 getExclusionTraitProperty() const { return getExclusionTrait(); }
    void setExclusionTraitProperty(u32 v) { setExclusionTrait(v); }
    u32 getFilterVolumeProperty() const { return getFilterVolume(); }
    void setFilterVolumeProperty(u32 v) { setFilterVolume(v); }
    u32 getLifeFrameVolumeProperty() const { return getLifeFrameVolume(); }
    void setLifeFrameVolumeProperty(u32 v) { setLifeFrameVolume(v); }
    u32 getCullingGroupProperty() const { return getCullingGroup(); }
    void setCullingGroupProperty(u32 v) { setCullingGroup(v); }
    bool getTessEnable() const { return mTessEnable != 0; }
    void setTessEnable(bool on) { mTessEnable = on ? 1 : 0; }
    u32 getLightPriorityProperty() const { return mLightPriority; }
    void setLightPriorityProperty(u32 v) { mLightPriority = static_cast<u8>(v); }
    void finishEvent() { finish(); }
    void restartEvent() { restart(); }
    void clearEvent() { clear(); }
    void keepHoldOffEvent() { keepHoldOff(); }
};
