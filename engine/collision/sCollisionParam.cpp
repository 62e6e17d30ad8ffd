/*
 * Fills and copies the record that tells collision queries what to hit, and makes the calls to its
 * listeners. The constructor sets the masks, the judge kind, the pass limit and one flag, and
 * leaves the rest to the defaults in the class. The copy constructor and assignment both go
 * through copyFrom. Queries ask passesFilter about candidates, and callHitCallback passes on a
 * hit.
 */
#include "engine/collision/sCollisionParam.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(Param, "sCollision::Param", VxObject, 0);

// The eighth argument is the group mask, and 1 selects group 0 alone; the fifth, 10, is the pass
// limit.
const Param DefaultParam(0x7fffffff, 0x3fffffff, 0, 0, 10, 0, 1, 1, 0, 1);

Param::Param(u32 scrTypeMask, u32 attributeMask, int, int, s32 passLimit, int, int, u32 scrGroupMask, u32 judgeKind,
             u8 flag)
    : mScrTypeMask(scrTypeMask), mScrGroupMask(scrGroupMask), mAttributeMask(attributeMask), mJudgeKind(judgeKind),
      mPassLimit(passLimit), mFlagFromCtor(flag) {}

Param& Param::copyFrom(const Param& s) {
    if (this == &s) return *this;
    // The fields are listed by hand, so one added to the class must be added here too, or copies
    // miss it.
    mScrTypeMask = s.mScrTypeMask;
    mScrGroupMask = s.mScrGroupMask;
    mAttributeMask = s.mAttributeMask;
    mExcludeOwner = s.mExcludeOwner;
    mKindMask = s.mKindMask;
    mListener = s.mListener;
    mHitCallback = s.mHitCallback;
    mHitCallbackEx = s.mHitCallbackEx;
    mUserWord = s.mUserWord;
    mFilterListener = s.mFilterListener;
    mFilterCallback = s.mFilterCallback;
    mFilterUserWord = s.mFilterUserWord;
    mExcludeKind = s.mExcludeKind;
    mExcludeObject = s.mExcludeObject;
    mExcludePart = s.mExcludePart;
    mAltTriangleTest = s.mAltTriangleTest;
    mJudgeKind = s.mJudgeKind;
    mPassLimit = s.mPassLimit;
    mRePushBudget = s.mRePushBudget;
    mSkinDistance = s.mSkinDistance;
    mUnused0 = s.mUnused0;
    mUnused1 = s.mUnused1;
    mUnused2 = s.mUnused2;
    mUnused3 = s.mUnused3;
    mHoldCosine = s.mHoldCosine;
    mHoldRadiusSq = s.mHoldRadiusSq;
    mTurnLimit = s.mTurnLimit;
    mHitMode = s.mHitMode;
    mSegmentStart = vxVector(s.mSegmentStart.x, s.mSegmentStart.y, s.mSegmentStart.z);
    mSegmentEnd = vxVector(s.mSegmentEnd.x, s.mSegmentEnd.y, s.mSegmentEnd.z);
    for (int i = 0; i < 4; ++i) mSphere[i] = s.mSphere[i];
    mOffset = vxVector(s.mOffset.x, s.mOffset.y, s.mOffset.z);
    mSlopesAsWalls = s.mSlopesAsWalls;
    mAutoPushDown = s.mAutoPushDown;
    mWallPush = s.mWallPush;
    mFlagFromCtor = s.mFlagFromCtor;
    mClimbGuard = s.mClimbGuard;
    mClimbGuardByAttribute = s.mClimbGuardByAttribute;
    mRecheckAfterPush = s.mRecheckAfterPush;
    mFrontSideOnly = s.mFrontSideOnly;
    mTestDynamic = s.mTestDynamic;
    mTestSkinMesh = s.mTestSkinMesh;
    mClearCastFlag = s.mClearCastFlag;
    mStepDown = s.mStepDown;
    mpAsker = s.mpAsker;
    return *this;
}

// Exclusions, callbacks and mKindMask keep their values.
void Param::set(u32 scrTypeMask, u32 attributeMask, u32 scrGroupMask, u32) {
    mScrTypeMask = scrTypeMask;
    mAttributeMask = attributeMask;
    mScrGroupMask = scrGroupMask;
    mTestDynamic = 1;
}

void Param::setJudgeKind(u32 kind, bool keepFlag) {
    // From 0x80000002, kind 5 gives 0x80000005 with keepFlag and 5 without it.
    if (keepFlag && (mJudgeKind & 0x80000000u))
        mJudgeKind = kind | 0x80000000u;
    else
        mJudgeKind = kind;
}

void Param::callHitCallback(const void* query, const SbcInfoBase* hit) const {
    if (!mListener) return;
    // One callback runs at most; mHitCallback wins when both are set.
    if (mHitCallback)
        mHitCallback(mListener, hit, mUserWord);
    else if (mHitCallbackEx)
        mHitCallbackEx(mListener, query, hit, mUserWord);
}

bool Param::passesFilter(const SbcInfo* candidate) const {
    // The shape and face queries pass a record on their own stack, so a callback must not keep the
    // pointer.
    if (!mFilterListener || !mFilterCallback) return true;
    return mFilterCallback(mFilterListener, candidate, mFilterUserWord);
}

}  // namespace sCollision
