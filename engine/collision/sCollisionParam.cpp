#include "engine/collision/sCollisionParam.h"

namespace sCollision {

Param::Param(u32 groupMask, u32 hitMask, u32 kind, u32 owner, f32 margin, u32 flags, u32 maxHits, u32 sort,
             f32 distance, u32 enable)
    : mGroupMask(groupMask), mHitMask(hitMask), mKind(kind), mOwner(owner), mMargin(margin), mFlags(flags),
      mMaxHits(maxHits), mSort(sort), mDistance(distance), mEnable(enable) {}

Param& Param::copyFrom(const Param& s) {
    mGroupMask = s.mGroupMask;
    mHitMask = s.mHitMask;
    mKind = s.mKind;
    mOwner = s.mOwner;
    mMargin = s.mMargin;
    mFlags = s.mFlags;
    mMaxHits = s.mMaxHits;
    mSort = s.mSort;
    mDistance = s.mDistance;
    mEnable = s.mEnable;
    mpAsker = s.mpAsker;
    mpNext = nullptr;
    mpResult = nullptr;
    return *this;
}

}  // namespace sCollision
