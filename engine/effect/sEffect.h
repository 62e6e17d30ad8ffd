#pragma once
// The effect system: what all effects share. The effect frame rate, the
// limits and switches the effect units and particle generators consult
// (kill-number range, chain depth, exclusion traits, particle volume,
// adhesion budget, culling and level-of-detail distances), a scratch buffer
// of 16 per-thread slices, a serial counter and a seeded random generator,
// a global force vector, the default collision query parameters, and four
// groups of shared multi-filter units that filter particles request. Its
// virtual operations decide the move lines of the units effects create and
// the classes the effect factories make, so a program can change them.
//
// One instance, created by the main system before any effect unit. The
// lock guards the serial counter, the effect random generator, the
// adhesion count and limit and the filter requests; the work buffer's
// slices belong to one job thread each; everything else is written only by
// the main thread (properties, reset, update) and read without the lock.

#include "engine/collision/sCollisionParam.h"
#include "engine/core/VxRandom.h"
#include "engine/core/cSystem.h"
#include "engine/effect/cWind.h"
#include "engine/math/VxVector.h"

class uEffect;
class cUnit;
class uMultiFilter;
class cResource;

class sEffect : public cSystem {
    VX_DTI_DECLARE(sEffect)

public:
    static constexpr u32 kViewports = 12;
    static constexpr u32 kThreadSlices = 16;
    static constexpr u32 kDefaultSeed = 0x19700709;
    static constexpr u32 kDefaultSliceSize = 32768;
    static constexpr u32 kCullGroups = 8;
    static constexpr u32 kLodKinds = 6;

    // The shared multi-filter units of one kind, one per camera viewport.
    struct FilterGroup {
        enum Kind : u8 { BLUR = 0, COLOR_CORRECT = 1, GOD_RAYS = 2, BLOOM = 3 };
        uMultiFilter* mpUnits[kViewports] = {};
        u8 mKind = 0;
        u8 mPass = 5;
        u8 mNum = 16;
        u8 mDrawMax = 1;
        u32 mDrawPriority = 0;

        // Back to the defaults of the kind, no units.
        void reset(u8 kind);
        // Hands the request to the unit of every viewport in its mask,
        // creating the units that are missing. The caller holds the lock.
        void request(sEffect& system, const void* request, u32 extra, cResource* texture = nullptr);
        // Drops the units that are neither new nor active.
        void prune();
        // The pass a unit gets: 1, 3 and 6 stay, every other value is 5.
        u16 mappedPass() const { return (mPass == 1 || mPass == 3 || mPass == 6) ? mPass : 5; }
    };

    // A level-of-detail band: near distance and the length up to far.
    struct LodRange {
        f32 mStart;
        f32 mRange;
    };

    sEffect();
    ~sEffect() override;

    // The one effect system, or null.
    static sEffect* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    void reset() override;
    void update() override;

    // ---- The system's own virtual operations ----
    virtual void pruneFilterUnits();
    virtual u32 getEmitterLine() { return 8; }
    virtual u32 getReservedLine1() { return 16; }
    virtual u32 getReservedLine2() { return 7; }
    virtual u32 getReservedLine3() { return 15; }
    virtual u32 getModelUnitLine() { return 30; }
    virtual u32 getModelUnitEventLine() { return 31; }
    virtual u32 getFilterUnitLine() { return 29; }
    virtual u32 getReservedLine4() { return 30; }
    virtual u32 getReservedLine5() { return 31; }
    virtual u64 getFilterUnitGroups() { return 16; }
    virtual u32 getLightUnitLine() { return 30; }
    virtual u32 getLightUnitEventLine() { return 31; }
    virtual u32 getAdhesionUnitLine() { return 30; }
    virtual u32 getAdhesionUnitEventLine() { return 31; }
    virtual u32 getReservedLine6() { return 30; }
    virtual u32 getReservedLine7() { return 31; }
    virtual u32 getCollisionMaskA() { return mCollisionParam.mScrTypeMask; }
    virtual u32 getCollisionMaskB() { return mCollisionParam.mAttributeMask; }
    // A new effect unit, not yet on a move line.
    virtual uEffect* createEffect();
    // The 2D and simple effect units, through their class records; null
    // while those classes are not registered.
    virtual cUnit* createEffect2D();
    virtual cUnit* createSimpleEffect();
    // The wind model advanced by a time step: its wind vector.
    virtual VxVector4 advanceWind(f32 step);

    // ---- Shared services ----
    f32 getFps() const;
    // Slice `thread` (0-15) when a buffer exists and 0 < size <= slice size.
    void* getWorkBuffer(s32 thread, u32 size);
    // Slice `thread` without the size test; null for no buffer or a thread
    // outside 0-15.
    void* getWorkSlice(s32 thread);
    // Frees the old buffer and takes 16 slices of size (rounded up to 16).
    void allocWorkBuffer(u32 size);
    u32 nextSerial();
    // own: the effect generator (seeded by "EventRandomSeed"), else the
    // engine's shared one.
    u32 random(bool own);
    u32 getLodLevel(u32 kind, f32 distance) const;
    bool canAddAdhesion();
    void incAdhesionCount();
    void decAdhesionCount();
    void requestBlurFilter(const void* request, u32 extra);
    // The same with the blur's mask texture, of which the entry keeps a
    // reference (null for none).
    void addBlurRequest(const void* request, cResource* mask);
    void requestColorCorrectFilter(const void* request);
    void requestGodRaysFilter(const void* request);
    void requestBloomFilter(const void* request);
    void setForceVec(const VxVector4& v);

    // ---- Setters with rules ----
    void setKillNoMin(u32 v);
    void setKillNoMax(u32 v);
    void setAdhesionLimitMax(u32 v);
    u32 getAdhesionLimitMax();
    void setAdhesionDivideMax(u32 v);
    // The most collision triangles one adhesion particle takes.
    u32 getAdhesionDivideMax() const { return mAdhesionDivideMax; }
    void setCullDist(f32 d, u32 i);
    f32 getCullDist(u32 i) const { return i < kCullGroups ? mCullDist[i][0] : 0.0f; }
    f32 getCullDist2(u32 i) const { return i < kCullGroups ? mCullDist[i][1] : 0.0f; }
    void setForceDir(const VxVector4& d);
    void setForcePower(f32 p);
    void setEventRandomSeed(u32 seed);

    u32 getFrameSerial() const { return mFrameSerial; }
    u32 getTempBuffSize() const { return mTempBuffSize; }
    FilterGroup& getFilterGroup(u32 kind) { return mFilterGroups[kind < 4 ? kind : 0]; }
    const sCollision::Param& getCollisionParam() const { return mCollisionParam; }

    // ---- Fields read directly by the effect units and generators ----
    f32 mEffectFps = 60.0f;
    bool mEffectFpsEnable = false;
    u32 mDefaultScreenSize[2] = {1280, 720};
    u32 mDefaultSizeAdjustType = 3;
    VxVector4 mForceVec{0, 0, 0, 0};
    VxVector4 mForceDir{0, 0, 1, 0};
    f32 mForcePower = 0.0f;
    bool mOcclusionParticleDraw = true;
    u32 mEffectVolume = 2;
    bool mWindMove = false;
    bool mWindDeltaTimeActive = false;
    f32 mWindDeltaTime = 1.0f;
    cWind mWind;
    u16 mKillNoMin = 1;
    u16 mKillNoMax = 1;
    LodRange mLodDist[kLodKinds];
    u32 mDefaultLODType = 6;
    u32 mExclusionTrait = 0;
    bool mLifeRateCurveFlag = false;
    bool mVibrationEnable = true;
    u32 mChildUnitLevel = 2;
    f32 mLensFlareScale[kViewports];
    u8 mAdhesionDivideMax = 16;

private:
    u32 getKillNoMinProperty() const { return mKillNoMin; }
    u32 getKillNoMaxProperty() const { return mKillNoMax; }
    u32 getAdhesionCountProperty() { return mAdhesionLimitCount; }
    u32 getAdhesionDivideMaxProperty() const { return mAdhesionDivideMax; }
    u32 getEventRandomSeed() const { return mEventRandomSeed; }
    f32 getLensFlareScale(u32 i) const { return i < kViewports ? mLensFlareScale[i] : 0.0f; }
    void setLensFlareScale(f32 v, u32 i) {
        if (i < kViewports) mLensFlareScale[i] = v;
    }
    u32 cullDistCount() const { return kCullGroups; }
    u32 lensFlareCount() const { return kViewports; }
    const VxVector4* getForceVecProperty(VxVector4*) const { return &mForceVec; }
    const VxVector4* getForceDirProperty(VxVector4*) const { return &mForceDir; }
    f32 getForcePower() const { return mForcePower; }
    template <u32 K>
    void registerFilterGroup(VxPropertyList* list, const char* pass, const char* num, const char* max,
                             const char* priority);
    template <u32 K>
    u32 getGroupPass() const {
        return mFilterGroups[K].mPass;
    }
    template <u32 K>
    void setGroupPass(u32 v) {
        mFilterGroups[K].mPass = static_cast<u8>(v);
    }
    template <u32 K>
    u32 getGroupNum() const {
        return mFilterGroups[K].mNum;
    }
    template <u32 K>
    void setGroupNum(u32 v) {
        mFilterGroups[K].mNum = static_cast<u8>(v);
    }
    template <u32 K>
    u32 getGroupDrawMax() const {
        return mFilterGroups[K].mDrawMax;
    }
    template <u32 K>
    void setGroupDrawMax(u32 v) {
        mFilterGroups[K].mDrawMax = static_cast<u8>(v);
    }
    template <u32 K>
    u32 getGroupPriority() const {
        return mFilterGroups[K].mDrawPriority;
    }
    template <u32 K>
    void setGroupPriority(u32 v) {
        mFilterGroups[K].mDrawPriority = v;
    }

    static std::atomic<sEffect*> sInstance;

    u32 mEventRandomSeed = kDefaultSeed;
    VxRandom mRandom;
    u32 mFrameSerial = 0;
    sCollision::Param mCollisionParam;
    u8* mpWorkBuffer = nullptr;
    u32 mTempBuffSize = 0;
    u32 mSerial = 0;
    f32 mCullDist[kCullGroups][2];
    FilterGroup mFilterGroups[4];
    u32 mAdhesionLimitMax = 32;
    u32 mAdhesionLimitCount = 0;
};
