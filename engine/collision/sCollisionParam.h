#pragma once
// The parameter record of collision queries: who asks, the group and hit
// masks, margins, distances and switches. The effect system keeps one
// default record and its units copy it before each query (copyFrom), so a
// query never changes the shared record. Plain data; any thread.

#include "engine/base/VxTypes.h"

class VxObject;

namespace sCollision {

class Param {
public:
    Param(u32 groupMask, u32 hitMask, u32 kind, u32 owner, f32 margin, u32 flags, u32 maxHits, u32 sort, f32 distance,
          u32 enable);
    Param(const Param& source) { copyFrom(source); }
    Param& operator=(const Param& source) { return copyFrom(source); }
    ~Param() = default;

    // Copies every setting of the source and leaves the runtime link
    // fields cleared.
    Param& copyFrom(const Param& source);

    u32 mGroupMask;
    u32 mHitMask;
    u32 mKind;
    u32 mOwner;
    f32 mMargin;
    u32 mFlags;
    u32 mMaxHits;
    u32 mSort;
    f32 mDistance;
    u32 mEnable;
    VxObject* mpAsker = nullptr;
    // Runtime links of a running query.
    Param* mpNext = nullptr;
    void* mpResult = nullptr;
};

}  // namespace sCollision
