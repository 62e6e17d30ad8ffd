#pragma once
// The parameter record of collision queries: what may be hit (scroll types,
// groups, attributes, kinds of collision data, exclusions, a face filter),
// who hears of the hit, and the settings of the sphere and capsule sweeps.
// Users keep one as a member or build one on the stack around a query; a
// query never changes the record it is given. Plain data; any thread.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"

namespace sCollision {

class SbcInfo;
class SbcInfoBase;

class Param : public VxObject {
    VX_DTI_DECLARE(Param)

public:
    // Member callbacks of the listeners, as plain functions taking the
    // listener first.
    using HitCallback = void (*)(VxObject* listener, const SbcInfoBase* hit, u32 userWord);
    using HitCallbackEx = void (*)(VxObject* listener, const void* query, const SbcInfoBase* hit, u32 userWord);
    using FilterCallback = bool (*)(VxObject* listener, const SbcInfo* candidate, u32 userWord);

    // mKindMask bits.
    static constexpr u32 KIND_MOVING = 1u << 0;
    static constexpr u32 KIND_RESTING = 1u << 1;
    static constexpr u32 KIND_REGISTERED = 1u << 2;
    static constexpr u32 KIND_DYNAMIC = 1u << 3;

    // Every user passes (0x7fffffff, 0x3fffffff, 0, 0, 10, 0, 1, 1, 0, 1);
    // the unnamed arguments are not used.
    Param(u32 scrTypeMask = 0x7fffffff, u32 attributeMask = 0x3fffffff, int = 0, int = 0, s32 passLimit = 10, int = 0,
          int = 1, u32 scrGroupMask = 1, u32 judgeKind = 0, u8 flag = 1);
    Param(const Param& source) : VxObject() { copyFrom(source); }
    Param& operator=(const Param& source) { return copyFrom(source); }
    ~Param() override = default;

    // Every field of the source; the w words of the probe vectors become 0.
    Param& copyFrom(const Param& source);

    // The three masks; dynamic objects are searched again.
    void set(u32 scrTypeMask, u32 attributeMask, u32 scrGroupMask, u32 = 0);
    void setExcludeOwner(const void* owner) { mExcludeOwner = owner; }
    // With keepFlag, a bit 31 already set stays set.
    void setJudgeKind(u32 kind, bool keepFlag);
    bool isSegmentProbe() const { return mHitMode == 1; }
    bool isSphereProbe() const { return mHitMode == 2; }
    VxVector4* getSegment() { return &mSegmentStart; }
    f32* getSphere() { return mSphere; }
    VxVector4* getSphereMove() { return &mOffset; }
    // Tells the listener of the final hit of a query.
    void callHitCallback(const void* query, const SbcInfoBase* hit) const;
    // True when the face filter is missing or accepts the candidate.
    bool passesFilter(const SbcInfo* candidate) const;

    u32 mScrTypeMask;
    u32 mScrGroupMask;
    u32 mAttributeMask;
    const void* mExcludeOwner = nullptr;
    u32 mKindMask = 15;
    VxObject* mListener = nullptr;
    HitCallback mHitCallback = nullptr;
    HitCallbackEx mHitCallbackEx = nullptr;
    u32 mUserWord = 0;
    VxObject* mFilterListener = nullptr;
    FilterCallback mFilterCallback = nullptr;
    u32 mFilterUserWord = 0;
    // 0 nothing; 1 the registered object mExcludeObject and its part
    // mExcludePart; 2 the dynamic object; 4 the height field.
    s32 mExcludeKind = 0;
    const void* mExcludeObject = nullptr;
    const void* mExcludePart = nullptr;
    u8 mAltTriangleTest = 0;
    u32 mJudgeKind;
    s32 mPassLimit;
    s32 mRePushBudget = 3;
    f32 mSkinDistance = 0.1f;
    f32 mUnused0 = 0.0f;
    f32 mUnused1 = 0.0f;
    f32 mUnused2 = 0.001f;
    f32 mUnused3 = 5.0f;
    f32 mHoldCosine = 0.1f;
    f32 mHoldRadiusSq = 0.25f;
    f32 mTurnLimit = 0.0f;
    s32 mHitMode = 0;
    VxVector4 mSegmentStart{0, 0, 0, 0};
    VxVector4 mSegmentEnd{0, 0, 0, 0};
    f32 mSphere[4] = {0, 0, 0, 0};
    VxVector4 mOffset{0, 0, 0, 0};
    u8 mSlopesAsWalls = 0;
    u8 mAutoPushDown = 0;
    u8 mWallPush = 0;
    u8 mFlagFromCtor;
    u8 mClimbGuard = 0;
    u8 mClimbGuardByAttribute = 0;
    u8 mRecheckAfterPush = 0;
    u8 mFrontSideOnly = 1;
    u8 mTestDynamic = 1;
    u8 mTestSkinMesh = 1;
    u8 mClearCastFlag = 0;
    u8 mStepDown = 1;
    // The object that asks (effect units and models name themselves); no
    // query reads it.
    VxObject* mpAsker = nullptr;
    void setModel(VxObject* model) { mpAsker = model; }
};

// The record every chain, soft body and the IK constraint start their
// queries from: the constructor's answer to (0x7fffffff, 0x3fffffff, 0, 0,
// 10, 0, 1, 1, 0, 1). Never written.
extern const Param DefaultParam;

}  // namespace sCollision
