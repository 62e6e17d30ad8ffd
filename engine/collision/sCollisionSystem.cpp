/*
 * Runs the collision system's lifetime, its frame steps and its table of registered meshes, and
 * makes the copies of query shapes that threads work on. Other threads append move, reset,
 * register and unregister requests to a queue for their own thread slot, and update drains the
 * queues before it steps the scroll objects, the skin meshes and the collider. The immediate moves
 * skip the queues and reach the broad phase at once; shiftOrigin is built on them. Construction
 * publishes the instance and installs the query service, and destruction takes both back around a
 * full reset. Contact classification depends only on the limits and attribute masks held in the
 * system.
 */
#include "engine/collision/sCollisionSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxCast.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxOverlapTriangle.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxVectorOps.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(System, "sCollision", cSystem, 0);

namespace {

// The release store in the constructor pairs with the acquire load in getInstance, so a thread
// that sees the pointer also sees what was written before the store.
std::atomic<System*> sInstance{nullptr};

// The service table needs plain functions, so this one looks up the running system on each call
// and answers 0, the same as no hit, when there is none.
s32 serviceLineSegment(const VxVector4 segment[2], u8 mode, TriangleInfo* out, const Param& param) {
    System* system = getInstance();
    return system ? system->checkLineSegment(segment, mode, out, param) : 0;
}

s32 serviceCollectTriangles(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount, const TriangleQuery& query) {
    System* system = getInstance();
    return system ? system->collectTriangles(shape, buffer, maxCount, query) : 0;
}

// The second entry is null, so this system supplies no function for it.
const QueryService kService{&serviceLineSegment, nullptr, &serviceCollectTriangles};

}  // namespace

System* getInstance() { return sInstance.load(std::memory_order_acquire); }

VxMatrix collisionPoseMatrix(const VxVector4& pos, const VxVector4& q) { return quaternionFrame(q, pos); }

// ---- Construction parameters ----

cSystemInitializeParam::cSystemInitializeParam() {
    // Set 0 reserves 3 nodes for each group; the other four sets start with no reserve.
    for (u32 k = 0; k < 5; ++k)
        for (u32 g = 0; g < kGroups; ++g) mTreeNodeReserve[k][g] = k == 0 ? 3 : 0;
}

// ---- Queues ----

template <class T>
void RequestQueue<T>::reserve(u32 capacity) {
    for (Slot& s : mSlots)
        if (s.mCapacity < capacity) {
            // The new array replaces the old one without copying, so this is to be called while
            // the slots are empty, as the constructor does.
            s.mpData.reset(new T[capacity]);
            s.mCapacity = capacity;
        }
}

template <class T>
void RequestQueue<T>::push(s32 slot, const T& request) {
    // The unsigned cast and the modulo keep the index inside the array for any slot number. Two
    // threads must not share a slot, because the count and the array are changed without a lock.
    Slot& s = mSlots[static_cast<u32>(slot) % kCollisionThreadSlotCount];
    // A full array is copied into one that is a single entry larger. From a reserve of 0, three
    // pushes in one frame allocate 1, 2 and then 3 entries; later frames with up to three requests
    // allocate nothing, since draining resets only the count.
    if (s.mCount == s.mCapacity) {
        std::unique_ptr<T[]> grown(new T[s.mCapacity + 1]);
        for (u32 i = 0; i < s.mCount; ++i) grown[i] = s.mpData[i];
        s.mpData = std::move(grown);
        ++s.mCapacity;
    }
    s.mpData[s.mCount++] = request;
    // Counted after the entry is in place, so a drain that reads the new count also finds the
    // request.
    mPending.fetch_add(1, std::memory_order_acq_rel);
}

template <class T>
void RequestQueue<T>::clear() {
    // Destroying the arrays also runs the entries' destructors, which is how waiting registrations
    // give back their mesh references. With the capacity at 0, the next push grows from one entry
    // again.
    for (Slot& s : mSlots) {
        s.mpData.reset();
        s.mCount = 0;
        s.mCapacity = 0;
    }
    mPending.store(0);
}

// ---- Work shapes ----

struct System::WorkShapes {
    // One shape of each kind for every pair of work number and thread slot, so threads with
    // different slots never write to the same copy.
    static constexpr u32 kCount = kWorkShapes * kCollisionThreadSlotCount;
    VxGeomLineSegment mLineSegment[kCount];
    VxGeomSphere mSphere[kCount];
    VxGeomCapsule mCapsule[kCount];
    VxGeomAABB mAABB[kCount];
    VxGeomOBB mOBB[kCount];
    VxGeomTriangle mTriangle[kCount];
};

// ---- Lifetime ----

System::System(const cSystemInitializeParam* param) : mpWorkShapes(std::make_unique<WorkShapes>()) {
    // A named local, because p may refer to it until the constructor ends.
    const cSystemInitializeParam defaults;
    const cSystemInitializeParam& p = param ? *param : defaults;
    setLockAlways(true);
    sInstance.store(this, std::memory_order_release);
    cDynamicBVHCollision::collisionTreeCreateWorkAreas();
    cBVHCollision::createWalkStacks();
    // The wall angle is still 0 here, so this call first lifts it to 60 and the next one sets it
    // to 80. The limits come out as sin 30 = 0.5 for ground, sin 10 = about 0.174 for wall and
    // about -0.174 for ceiling.
    setGroundAngle(60.0f);
    setWallAngle(80.0f);
    setCeilingAngle(-10.0f);
    // Slot 2 is the matrix that shiftOrigin reads as the previous pose; the current slot starts at
    // 0.
    for (u32& s : mPrevMatrixSlot) s = 2;
    mObjectCapacity = p.mObjectCapacity;
    mBroadPhase.reserveTrees(p.mTreeNodeReserve);
    mMoveQueue.reserve(p.mMoveQueueReserve);
    mResetQueue.reserve(p.mResetQueueReserve);
    mRegisterQueue.reserve(p.mRegisterQueueReserve);
    mUnregisterQueue.reserve(p.mUnregisterQueueReserve);
    mMoveAllQueue.reserve(p.mMoveAllQueueReserve);
    mResetAllQueue.reserve(p.mResetAllQueueReserve);
    mHitListPool.setUp(kPoolRegion, kPoolBlock);
    mCollider.initialize(p.mColliderLayerCount);
    // Installed last, when the pool, the queues and the collider that queries may need are set up.
    setQueryService(&kService);
}

System::~System() {
    // Withdrawn before the reset, so that the service no longer leads to a system whose objects
    // are being released.
    setQueryService(nullptr);
    reset();
    System* self = this;
    // Clears the pointer only if it still names this system; if a later one has replaced it, the
    // exchange fails and that one stays published.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Must follow reset, which still uses the tree work areas.
    cDynamicBVHCollision::collisionTreeDestroyWorkAreas();
    cBVHCollision::destroyWalkStacks();
}

void System::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addAccessor<VX_TYPE_BOOL, &System::getShowModel, &System::setShowModel>(this, "Show Model");
    list->addAccessor<VX_TYPE_BOOL, &System::getShowModel, &System::setShowModel>(this, "Show Model Triangle");
}

void System::reset() {
    lock();
    for (u32 i = 0; i < mBroadPhase.getCount(); ++i) {
        Sbc* s = mBroadPhase.getAt(static_cast<s32>(i));
        if (!s) continue;
        // Gives back one registration and releases the object when none is left. The test for zero
        // comes first so that a count of 0 is not decremented.
        if (s->mRegistrations == 0 || --s->mRegistrations == 0) s->release();
    }
    mBroadPhase.clearSlots();
    mHeightFields.clear();
    // Node registrations are ignored until the next post-step.
    mCollider.resetLists();
    mCollider.mDisabled = 1;
    mScrollObjects.mReleasePools = 1;
    mScrollObjects.flushUnregisters();
    mScrollObjects.clearQueues();
    mSkinMeshes.flushUnregisters();
    mSkinMeshes.mResetMark = 1;
    mSkinMeshes.releasePool();
    mBroadPhase.clearTrees();
    cDynamicBVHCollision::collisionTreeResetWorkAreas();
    mLongSegmentSq = 9000000.0f;
    // Queued moves and resets hold plain pointers to objects that may have been released above, so
    // they are dropped here and never reach the next update.
    mMoveQueue.clear();
    mResetQueue.clear();
    mRegisterQueue.clear();
    mUnregisterQueue.clear();
    mMoveAllQueue.clear();
    mResetAllQueue.clear();
    mResetDone = 1;
    mOrigin = {0, 0, 0, 0};
    unlock();
}

// Runs a frame step under the system lock only when mLockSteps is set; otherwise the caller has to
// keep other threads away during the step.
void System::lockedStep(void (System::*step)()) {
    if (mLockSteps) lock();
    (this->*step)();
    if (mLockSteps) unlock();
}

void System::preStep() {
    // Stays 1 until runUpdate has finished, so it covers the whole span between the two steps and
    // not just preStep itself.
    mInPreStep = 1;
    mUpdated = 0;
    lockedStep(&System::runPreStep);
}

void System::update() { lockedStep(&System::runUpdate); }

void System::runUpdate() {
    // Comes first so that the scroll objects, skin meshes and collider step against this frame's
    // object positions.
    applyReservedRequests();
    mScrollObjects.update();
    mSkinMeshes.update();
    if (mColliderStepEnabled) mCollider.step();
    mInPreStep = 0;
    mUpdated = 1;
}

// The second argument is ignored. The zero vector passed on selects the branch that adds the
// offset.
void System::shiftOrigin(const VxVector4& offset, u32) { shiftOrigin(offset, VxVector4{0, 0, 0, 0}); }

void System::shiftOrigin(const VxVector4& offset, const VxVector4& newOrigin) {
    // All four components must be exactly zero to choose adding: an origin of (10, 0, 0) with
    // offset (5, 0, 0) becomes (15, 0, 0). A nonzero w alone is enough to choose the other branch.
    if (newOrigin.x == 0.0f && newOrigin.y == 0.0f && newOrigin.z == 0.0f && newOrigin.w == 0.0f)
        mOrigin = {mOrigin.x + offset.x, mOrigin.y + offset.y, mOrigin.z + offset.z, 0.0f};
    else
        mOrigin = vxXYZ(newOrigin);
    // Works out both poses for the new origin. The current one keeps its rotation and takes the
    // origin as its translation; the previous one keeps its distance to the current, so the
    // movement between them survives. With x at 12 now, 10 before and an origin of 100, the
    // results are 100 and 98.
    auto place = [&](const nCollision::cScrCollisionMoveMatrix& mm, VxMatrix& current, VxMatrix& previous) {
        current = *mm.getMatrix(0);
        current.m[3][0] = mOrigin.x;
        current.m[3][1] = mOrigin.y;
        current.m[3][2] = mOrigin.z;
        previous = *mm.getMatrix(2);
        const VxMatrix& cur = *mm.getMatrix(0);
        for (int k = 0; k < 3; ++k) previous.m[3][k] = mm.getMatrix(2)->m[3][k] - cur.m[3][k] + (&mOrigin.x)[k];
    };
    for (u32 i = 0; i < mBroadPhase.getCount(); ++i) {
        Sbc* s = mBroadPhase.getAt(static_cast<s32>(i));
        if (!s) continue;
        VxMatrix current, previous;
        if (s->mMoveMatrix.mValid) {
            place(s->mMoveMatrix, current, previous);
            // The previous pose is applied before the current one, so the object ends at the
            // current pose. Both were computed beforehand, so the first move cannot alter the
            // second. A still object needs only the current pose.
            if (!s->mMoveMatrix.mStill) moveSbcNow(static_cast<s32>(i), &previous, 1);
            moveSbcNow(static_cast<s32>(i), &current, 1);
        } else {
            // Without a valid move matrix there is no rotation or movement to keep, so the object
            // gets an identity rotation at the origin.
            current = vxIdentity();
            current.m[3][0] = mOrigin.x;
            current.m[3][1] = mOrigin.y;
            current.m[3][2] = mOrigin.z;
            moveSbcNow(static_cast<s32>(i), &current, 1);
        }
        if (s->mPartLeaves == 0) continue;
        for (u32 p = 0; p < s->getPartCount(); ++p) {
            SbcParts* part = s->getPart(p);
            if (!part->mMoveMatrix.mValid) continue;
            place(part->mMoveMatrix, current, previous);
            if (!part->mMoveMatrix.mStill) moveSbcPartNow(static_cast<s32>(i), p, &previous, 1);
            moveSbcPartNow(static_cast<s32>(i), p, &current, 1);
        }
    }
    mScrollObjects.shiftOrigin(mOrigin);
}

bool System::testAttributeMask(u32 a, const u32* b) {
    const bool share = (a & *b & 0x3fffffffu) != 0;
    // Bit 31 plays no part. For 0x40000001 against 0x00000001 the words share bit 0 but differ in
    // bit 30, so the answer is false; against 0x00000002 nothing is shared and the answer is true.
    return ((a ^ *b) & 0x40000000u) ? !share : share;
}

// ---- Contact classification ----

void System::setGroundAngle(f32 a) {
    mGroundAngle = a;
    // The sine of 90 - a is the cosine of a, which is the y of a unit normal tilted a degrees from
    // straight up. A steeper allowed angle therefore gives a lower limit.
    mGroundLimit = std::sin((90.0f - a) * kVxDegToRad);
    // Keeps the wall angle at or above the ground angle, which judgeSlope relies on for its slope
    // range. Ground 85 with wall 80 moves the wall to 85 as well.
    if (a > mWallAngle) {
        mWallAngle = a;
        mWallLimit = std::sin((90.0f - a) * kVxDegToRad);
    }
}

void System::setWallAngle(f32 a) {
    mWallAngle = a;
    mWallLimit = std::sin((90.0f - a) * kVxDegToRad);
    // Lowers the ground angle to match. The wall angle is already stored, so the comparison in
    // setGroundAngle is between equal values and does not change the wall again.
    if (mGroundAngle > a) setGroundAngle(a);
}

void System::setCeilingAngle(f32 a) {
    mCeilingAngle = a;
    // Uses the sine of the angle directly, so it is measured from the horizontal and not from
    // straight up; a negative angle gives a limit below zero, for normals that point downwards.
    mCeilingLimit = std::sin(a * kVxDegToRad);
}

int System::judgeSlope(u32 kind, f32 y) const {
    const bool aboveG = y > mGroundLimit;
    const bool aboveW = y > mWallLimit;
    // The wall range runs from the ceiling limit up to the wall limit, both included. Whatever
    // lies below it is ceiling.
    const bool band = y > 0.0f ? y <= mWallLimit : y >= mCeilingLimit;
    // Only the low 16 bits of kind choose the rule. With the constructor's angles, kind 0 gives 1
    // for y = 0.6, 2 for 0.3, 4 for 0.1 and -0.1, and 8 for -0.5. Kind 1 turns slopes into ground,
    // kind 2 ground into slope, kind 3 both into wall, and kind 5 only slopes into wall. Kind 4
    // ignores y, and so do unknown kinds, which count as slope.
    switch (kind & 0xFFFFu) {
        case 0: return aboveG ? 1 : aboveW ? 2 : band ? 4 : 8;
        case 1: return aboveG || aboveW ? 1 : band ? 4 : 8;
        case 2: return aboveG || aboveW ? 2 : band ? 4 : 8;
        case 3: return aboveG || aboveW || band ? 4 : 8;
        case 4: return 16;
        case 5: return aboveG ? 1 : aboveW || band ? 4 : 8;
        default: return 2;
    }
}

int System::judgeContact(u32 kind, const VxVector4& normal, u32 attribute) const {
    // The first matching mask wins, in the order ground, slope, wall, and the normal is then not
    // looked at. Each forced code contains the plain class bit, as 0x81 is 0x80 plus 1, so a test
    // for CONTACT_GROUND still matches. By default only attribute bit 31 forces anything, namely
    // slope.
    if (attribute & mGroundAttrMask) return CONTACT_FORCED_GROUND;
    if (attribute & mSlopeAttrMask) return CONTACT_FORCED_SLOPE;
    if (attribute & mWallAttrMask) return CONTACT_FORCED_WALL;
    return judgeSlope(kind, normal.y);
}

// ---- Registered objects ----

rCollision* System::getSbcObject(s32 index) const {
    const Sbc* s = getSbc(index);
    return s ? s->mpObject : nullptr;
}

s32 System::registerSbc(rCollision* resource, s32 scrType, u8 groupIndex, bool allowDuplicate, u8 identityParts) {
    return static_cast<s32>(mBroadPhase.enterSbc(resource, scrType, groupIndex, allowDuplicate, identityParts != 0));
}

cSbcRegistReserveInfo::cSbcRegistReserveInfo(rCollision* object, s32* result, s32 scrType, s32 groupIndex)
    : mpObject(object), mpResult(result), mScrType(scrType), mGroupIndex(groupIndex) {
    // This reference keeps the mesh alive until the request is applied or dropped, even if the
    // caller releases its own.
    if (mpObject) mpObject->addRef();
}

// Delegates to the constructor above so that each copy takes its own reference.
cSbcRegistReserveInfo::cSbcRegistReserveInfo(const cSbcRegistReserveInfo& other)
    : cSbcRegistReserveInfo(other.mpObject, other.mpResult, other.mScrType, other.mGroupIndex) {}

cSbcRegistReserveInfo& cSbcRegistReserveInfo::operator=(const cSbcRegistReserveInfo& other) {
    if (this == &other) return *this;
    // The new reference is taken before the old one is released; if both requests name the same
    // mesh, its count cannot fall to zero in between.
    if (other.mpObject) other.mpObject->addRef();
    if (mpObject) mpObject->release();
    mpObject = other.mpObject;
    mpResult = other.mpResult;
    mScrType = other.mScrType;
    mGroupIndex = other.mGroupIndex;
    return *this;
}

cSbcRegistReserveInfo::~cSbcRegistReserveInfo() {
    if (mpObject) mpObject->release();
}

bool System::reserveRegisterSbc(rCollision* resource, s32* result, s32 scrType, s32 groupIndex) {
    if (!resource) return false;
    // The temporary and the queued copy each hold a reference for a moment, and one remains. The
    // result pointer is stored as it is, so the word it names must live until the update that
    // writes it.
    mRegisterQueue.push(getThreadSlot(), cSbcRegistReserveInfo(resource, result, scrType, groupIndex));
    return true;
}

void System::unregisterSbc(s32 index) {
    Sbc* s = getSbc(index);
    if (!s) return;
    // Takes effect now, while the object keeps its table entry until the queue is drained.
    // Requests queued earlier still find it there.
    s->mEnabled = 0;
    mUnregisterQueue.push(getThreadSlot(), index);
}

u32 System::getSbcScrType(s32 index) const {
    const Sbc* s = getSbc(index);
    return s ? s->mFilter.mScrType : 0;
}
void System::setSbcScrType(s32 index, u32 value) {
    if (Sbc* s = getSbc(index)) s->mFilter.mScrType = value;
}
u32 System::getSbcScrGroup(s32 index) const {
    const Sbc* s = getSbc(index);
    return s ? s->mFilter.mGroupMask : 0;
}
void System::setSbcScrGroup(u32 value, s32 index) {
    // The group change goes through the broad phase and is not written into the filter here,
    // unlike the type above.
    if (Sbc* s = getSbc(index)) mBroadPhase.setGroup(*s, value);
}
u8 System::getSbcScrGroupIndex(s32 index) const {
    const Sbc* s = getSbc(index);
    return s ? s->mFilter.mGroupIndex : 0;
}
bool System::isSbcEnabled(s32 index) const {
    const Sbc* s = getSbc(index);
    return s && s->mEnabled;
}
void System::setSbcEnabled(s32 index, bool enabled) {
    if (Sbc* s = getSbc(index)) s->mEnabled = enabled ? 1 : 0;
}
void System::setSbcOwner(const void* owner, s32 index) {
    if (Sbc* s = getSbc(index)) s->mpOwner = owner;
}
void System::setSbcPartEnabled(s32 index, u32 part, u8 enabled) {
    Sbc* s = getSbc(index);
    if (s && part < s->getPartCount()) s->getPart(part)->mEnabled = enabled;
}

bool System::getSbcPartMatrix(s32 index, s32 partId, VxMatrix* out) const {
    const Sbc* s = getSbc(index);
    if (!out || !s || !s->mpObject) return false;
    // One index is used for both the object's parts and the mesh's parts, so the search stops at
    // the shorter of the two.
    const u32 parts = std::min(s->getPartCount(), s->mpObject->getPartCount());
    for (u32 i = 0; i < parts; ++i) {
        if (static_cast<s32>(s->mpObject->getPart(i)->mId) != partId) continue;
        *out = *s->getPart(i)->mMoveMatrix.getMatrix(nCollision::cScrCollisionMoveMatrix::SLOT_CURRENT);
        return true;
    }
    return false;
}

void System::getDebugColor(u32* out, const void*, const void*, const void*) const {
    if (out) *out = kDebugColor;
}

void System::getDefaultAttribute(u32* out, const void*, const void*, const void*) const {
    if (out) *out = kAllAttributes;
}

// ---- Requests ----

bool System::validPart(s32 index, u32 part) const {
    const Sbc* s = getSbc(index);
    return s && part < s->getPartCount();
}

bool System::reserveMoveSbcPart(s32 index, u32 part, const VxMatrix& m, s32 still) {
    if (!validPart(index, part)) return false;
    Sbc* s = getSbc(index);
    // The box is not used afterwards; asking for it refuses a part that has none, before anything
    // is queued.
    VxAABB box;
    if (!s->mpObject || !s->mEnabled || !s->getPart(part)->mEnabled || !s->getPart(part)->getLocalBox(box))
        return false;
    // The request keeps a plain pointer and no reference. It relies on update applying moves
    // before unregistrations.
    mMoveQueue.push(getThreadSlot(), cSbcMoveReserveInfo{s, part, static_cast<u8>(still ? 1 : 0), m});
    return true;
}

bool System::reserveMoveSbcPart(s32 index, u32 part, const VxVector4& pos, const VxVector4& rot, s32 still) {
    return reserveMoveSbcPart(index, part, collisionPoseMatrix(pos, rot), still);
}

bool System::reserveMoveSbcPartsById(s32 index, s32 partId, const VxMatrix& m, s32 still) {
    const Sbc* s = getSbc(index);
    if (!s || !s->mpObject) return false;
    bool ok = true;
    const u32 parts = std::min(s->getPartCount(), s->mpObject->getPartCount());
    // The reservation stands to the left of the && so that it runs for each matching part, even
    // after an earlier one was refused.
    for (u32 i = 0; i < parts; ++i)
        if (static_cast<s32>(s->mpObject->getPart(i)->mId) == partId) ok = reserveMoveSbcPart(index, i, m, still) && ok;
    return ok;
}

bool System::reserveMoveSbcPartsById(s32 index, s32 partId, const VxVector4& pos, const VxVector4& rot, s32 still) {
    return reserveMoveSbcPartsById(index, partId, collisionPoseMatrix(pos, rot), still);
}

bool System::reserveMoveSbc(s32 index, const VxMatrix& m, s32 still) {
    Sbc* s = getSbc(index);
    if (!s || !s->mpObject || !s->mEnabled) return false;
    mMoveAllQueue.push(getThreadSlot(), cSbcMoveReserveInfoAll{s, static_cast<u8>(still ? 1 : 0), m});
    return true;
}

bool System::reserveMoveSbc(s32 index, const VxVector4& pos, const VxVector4& rot, s32 still) {
    return reserveMoveSbc(index, collisionPoseMatrix(pos, rot), still);
}

bool System::reserveResetSbcPart(s32 index, u32 part) {
    if (!validPart(index, part)) return false;
    Sbc* s = getSbc(index);
    // A part without a valid move matrix has nothing to reset, so it is refused here and not
    // queued.
    if (!s->getPart(part)->mMoveMatrix.mValid) return false;
    mResetQueue.push(getThreadSlot(), cSbcMoveResetReserveInfo{s, part});
    return true;
}

bool System::reserveResetSbc(s32 index) {
    Sbc* s = getSbc(index);
    if (!s || !s->mpObject) return false;
    mResetAllQueue.push(getThreadSlot(), cSbcMoveResetReserveInfoAll{s});
    return true;
}

bool System::moveSbcNow(s32 index, const VxMatrix* m, s32 still) {
    Sbc* s = getSbc(index);
    if (!s || !s->mpObject) return false;
    // A null matrix means reset. A disabled object refuses a move but still accepts a reset.
    if (m) {
        if (!s->mEnabled) return false;
        mBroadPhase.applyMoveSbc(*s, *m, still != 0);
    } else {
        mBroadPhase.applyResetSbc(*s);
    }
    return true;
}

bool System::moveSbcPartNow(s32 index, u32 part, const VxMatrix* m, s32 still) {
    if (!validPart(index, part)) return false;
    Sbc* s = getSbc(index);
    SbcParts* p = s->getPart(part);
    if (m) {
        VxAABB box;
        if (!s->mpObject || !s->mEnabled || !p->mEnabled || !p->getLocalBox(box)) return false;
        mBroadPhase.applyMoveParts(*s, *p, *m, still != 0);
    } else {
        // As with the queued form, a reset needs a valid move matrix; unlike a move, it does not
        // ask whether the object or part is enabled.
        if (!p->mMoveMatrix.mValid) return false;
        mBroadPhase.applyResetPart(*s, *p);
    }
    return true;
}

void System::applyReservedRequests() {
    // Queue by queue: part moves, object moves, part resets, object resets,
    // unregistrations, registrations; each slot in turn, in order.
    auto drain = [](auto& queue, auto&& apply) {
        // Skips the walk over the slots when nothing is waiting. No thread may push while a queue
        // drains, since the slot counts are plain integers and the pending count is overwritten
        // with 0 at the end.
        if (queue.mPending.load(std::memory_order_acquire) <= 0) return;
        for (auto& slot : queue.mSlots) {
            for (u32 i = 0; i < slot.mCount; ++i) apply(slot.mpData[i]);
            // Only the count goes back to 0; the storage stays for the next frame.
            slot.mCount = 0;
        }
        queue.mPending.store(0, std::memory_order_release);
    };
    // Enabled flags were checked when the move was reserved and are not checked again, so an
    // object disabled since then is still moved.
    drain(mMoveQueue, [&](const cSbcMoveReserveInfo& r) {
        if (SbcParts* p = r.mpObject->getPart(r.mPart))
            mBroadPhase.applyMoveParts(*r.mpObject, *p, r.mMatrix, r.mStill);
    });
    drain(mMoveAllQueue,
          [&](const cSbcMoveReserveInfoAll& r) { mBroadPhase.applyMoveSbc(*r.mpObject, r.mMatrix, r.mStill); });
    drain(mResetQueue, [&](const cSbcMoveResetReserveInfo& r) {
        if (SbcParts* p = r.mpObject->getPart(r.mPart)) mBroadPhase.applyResetPart(*r.mpObject, *p);
    });
    drain(mResetAllQueue, [&](const cSbcMoveResetReserveInfoAll& r) { mBroadPhase.applyResetSbc(*r.mpObject); });
    // Comes after the moves and resets because a release here may end an object that their entries
    // point to. Each request gives back one registration: an object with 3 keeps 2 and is not
    // released.
    drain(mUnregisterQueue, [&](s32 index) {
        Sbc* s = getSbc(index);
        if (!s) return;
        if (s->mRegistrations > 0) {
            if (--s->mRegistrations == 0) s->release();
        } else {
            s->release();
        }
    });
    // Taken by non-const reference so the entry can be emptied. The array outlives the drain, and
    // a filled entry would hold on to its mesh until overwritten or cleared.
    drain(mRegisterQueue, [&](cSbcRegistReserveInfo& r) {
        mBroadPhase.applyRegistRequest(*this, r);
        r = cSbcRegistReserveInfo();  // the waiting reference goes with the request
    });
    // Checks the trees once all changes of this update are in.
    for (u32 set = 0; set < cSbcArrayBP::kSets; ++set)
        for (u32 g = 0; g < cSbcArrayBP::kGroups; ++g) VX_ASSERT(mBroadPhase.getTree(set, g).validate());
}

// ---- Work shapes ----

VxGeometry* System::getWorkShape(const VxGeomConvex& shape, u32 k, const VxVector4& offset) {
    if (k >= kWorkShapes) return nullptr;
    // Work numbers are grouped first and thread slots lie within them: with 8 slots, k = 2 on slot
    // 3 uses entry 19.
    const u32 at = k * kCollisionThreadSlotCount + static_cast<u32>(getThreadSlot()) % kCollisionThreadSlotCount;
    // Shifts x, y and z only; the point keeps its own w and the offset's w is ignored.
    auto move = [&](VxVector4& p) { p = {p.x + offset.x, p.y + offset.y, p.z + offset.z, p.w}; };
    WorkShapes& w = *mpWorkShapes;
    // The casts below trust mType, so it must match the real class of the shape. Each case copies
    // the whole shape, so sizes carry over, and then shifts only its positions.
    switch (shape.mType) {
        case VxGeometry::TYPE_LINE_SEGMENT: {
            VxGeomLineSegment& c = w.mLineSegment[at];
            c.mLineSegment = static_cast<const VxGeomLineSegment&>(shape).mLineSegment;
            c.mMargin = shape.mMargin;
            move(c.mLineSegment.p0);
            move(c.mLineSegment.p1);
            return &c;
        }
        case VxGeometry::TYPE_SPHERE: {
            VxGeomSphere& c = w.mSphere[at];
            c.mSphere = static_cast<const VxGeomSphere&>(shape).mSphere;
            c.mMargin = shape.mMargin;
            move(c.mSphere.pos);
            return &c;
        }
        case VxGeometry::TYPE_CAPSULE: {
            VxGeomCapsule& c = w.mCapsule[at];
            c.mCapsule = static_cast<const VxGeomCapsule&>(shape).mCapsule;
            c.mMargin = shape.mMargin;
            move(c.mCapsule.p0);
            move(c.mCapsule.p1);
            return &c;
        }
        case VxGeometry::TYPE_AABB: {
            VxGeomAABB& c = w.mAABB[at];
            c.mAABB = static_cast<const VxGeomAABB&>(shape).mAABB;
            c.mMargin = shape.mMargin;
            move(c.mAABB.minpos);
            move(c.mAABB.maxpos);
            return &c;
        }
        case VxGeometry::TYPE_OBB: {
            VxGeomOBB& c = w.mOBB[at];
            c.mOBB = static_cast<const VxGeomOBB&>(shape).mOBB;
            c.mMargin = shape.mMargin;
            // Row 3 holds the translation, so the box moves while its axes and extents stay as
            // they are.
            for (int i = 0; i < 3; ++i) c.mOBB.coord.m[3][i] += (&offset.x)[i];
            return &c;
        }
        case VxGeometry::TYPE_TRIANGLE: {
            VxGeomTriangle& c = w.mTriangle[at];
            c.mTriangle = static_cast<const VxGeomTriangle&>(shape).mTriangle;
            c.mMargin = shape.mMargin;
            move(c.mTriangle.p0);
            move(c.mTriangle.p1);
            move(c.mTriangle.p2);
            return &c;
        }
        // Other kinds have no work copy, so the caller has to handle null here as well as for a k
        // of 6 or more.
        default: return nullptr;
    }
}

}  // namespace sCollision
