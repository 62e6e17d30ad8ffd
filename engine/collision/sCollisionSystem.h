#pragma once
// The engine's collision system: one per program, created by the game's
// main system and stepped each frame (preStep early, update after the unit
// move pass, postStep before the frame is recorded). It keeps the
// registered collision meshes and the broad phase over them, the contact
// classification settings, per-thread work shapes, per-thread queues of
// deferred move, reset and unregister requests, and the pool that hit
// lists take their entries from; and it answers segment and shape queries
// from any thread between its frame steps.
//
// Requests from job threads never touch the object table: each thread
// appends to its own slot's queue and update applies them all on the
// frame thread, in a fixed order.

#include <atomic>
#include <memory>

#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/sCollisionHit.h"
#include "engine/collision/sCollisionHitListPool.h"
#include "engine/collision/sCollisionParam.h"
#include "engine/collision/sCollisionQuery.h"
#include "engine/collision/sCollisionSbc.h"
#include "engine/collision/sCollisionSbcObject.h"
#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/core/cSystem.h"

class VxGeomConvex;
class VxGeometry;

namespace sCollision {

class System;
struct CastBody;

// The system that runs, or null.
System* getInstance();

// The construction parameters.
class cSystemInitializeParam {
public:
    static constexpr u32 kGroups = cSbcArrayBP::kGroups;

    cSystemInitializeParam();
    void setLayerCount(u32 n) { mColliderLayerCount = n; }
    // Entry i of each set's node reserves; 0 for i of 32 or more.
    u32 getTreeNodeReserve(u32 set, u32 i) const { return set < 5 && i < kGroups ? mTreeNodeReserve[set][i] : 0; }

    u32 mObjectCapacity = 256;
    u32 mTreeNodeReserve[5][kGroups];
    u32 mMoveQueueReserve = 0;
    u32 mResetQueueReserve = 0;
    u32 mRegisterQueueReserve = 0;
    u32 mUnregisterQueueReserve = 0;
    u32 mMoveAllQueueReserve = 0;
    u32 mResetAllQueueReserve = 0;
    u32 mColliderLayerCount = 8;
};

// The deferred requests.
struct cSbcMoveReserveInfo {
    Sbc* mpObject;
    u32 mPart;
    u8 mStill;
    VxMatrix mMatrix;
};
struct cSbcMoveReserveInfoAll {
    Sbc* mpObject;
    u8 mStill;
    VxMatrix mMatrix;
};
struct cSbcMoveResetReserveInfo {
    Sbc* mpObject;
    u32 mPart;
};
struct cSbcMoveResetReserveInfoAll {
    Sbc* mpObject;
};
// A registration: holds one reference to the mesh while it waits; the new
// object index goes to the result word when there is one.
class cSbcRegistReserveInfo {
public:
    cSbcRegistReserveInfo() = default;
    cSbcRegistReserveInfo(rCollision* object, s32* result, s32 scrType, s32 groupIndex);
    cSbcRegistReserveInfo(const cSbcRegistReserveInfo& other);
    cSbcRegistReserveInfo& operator=(const cSbcRegistReserveInfo& other);
    ~cSbcRegistReserveInfo();

    rCollision* mpObject = nullptr;
    s32* mpResult = nullptr;
    s32 mScrType = -1;
    s32 mGroupIndex = 0;  // its low byte is the group
};

// One queue: an array per thread slot and a pending counter. A full slot
// array grows by one entry; the capacity stays from frame to frame.
template <class T>
class RequestQueue {
public:
    struct Slot {
        std::unique_ptr<T[]> mpData;
        u32 mCount = 0;
        u32 mCapacity = 0;
    };
    void reserve(u32 capacity);
    void push(s32 slot, const T& request);
    // Frees every slot's storage; counters to 0.
    void clear();
    const Slot& getSlot(u32 i) const { return mSlots[i]; }

    Slot mSlots[kCollisionThreadSlotCount];
    std::atomic<s32> mPending{0};
};

class System : public cSystem {
    VX_DTI_DECLARE(System)

public:
    static constexpr u32 kAllAttributes = 0x3fffffffu;
    // The engine's default colour word: mid grey, opaque.
    static constexpr u32 kDebugColor = 0xff808080u;
    static constexpr u32 kWorkShapes = 6;
    static constexpr u32 kPoolRegion = 131072;
    static constexpr u32 kPoolBlock = 16 * SbcInfoList::kEntrySize;

    // Contact classes.
    static constexpr int CONTACT_GROUND = 1;
    static constexpr int CONTACT_SLOPE = 2;
    static constexpr int CONTACT_WALL = 4;
    static constexpr int CONTACT_CEILING = 8;
    static constexpr int CONTACT_NONE = 16;
    static constexpr int CONTACT_FORCED_GROUND = 0x81;
    static constexpr int CONTACT_FORCED_SLOPE = 0x102;
    static constexpr int CONTACT_FORCED_WALL = 0x204;
    static constexpr int CONTACT_DYNAMIC = 0x20;

    // Null parameters: the defaults. Installs the query service.
    explicit System(const cSystemInitializeParam* param = nullptr);
    ~System() override;

    // "Show Model" and "Show Model Triangle": always false, setting ignored.
    void registerProperties(VxPropertyList* list) override;
    void reset() override;
    // The frame's update: applies the queued requests.
    void update() override;
    void buildDebugMenu(VxPropertyList*) override {}
    // Moves every registered object so that the world origin is newOrigin
    // (a zero newOrigin adds offset to the origin instead).
    void shiftOrigin(const VxVector4& offset, u32 extra) override;
    void shiftOrigin(const VxVector4& offset, const VxVector4& newOrigin);
    void preStep();
    // Takes node registrations again after a reset.
    void postStep() { mCollider.enableAll(); }

    // Bits 0 to 29 shared, inverted when the words differ in bit 30.
    static bool testAttributeMask(u32 a, const u32* b);
    // The colour debug views draw collision faces in, and the attribute
    // word of a face that names none (all 30 bits); the three further
    // arguments are not read.
    virtual void getDebugColor(u32* out, const void* = nullptr, const void* = nullptr, const void* = nullptr) const;
    virtual void getDefaultAttribute(u32* out, const void* = nullptr, const void* = nullptr,
                                     const void* = nullptr) const;

    // ---- Contact classification ----
    void setGroundAngle(f32 degrees);
    void setWallAngle(f32 degrees);
    void setCeilingAngle(f32 degrees);
    int judgeSlope(u32 kind, f32 y) const;
    int judgeContact(u32 kind, const VxVector4& normal, u32 attribute) const;

    // ---- Registered objects ----
    u32 getSbcNum() const { return mBroadPhase.getCount(); }
    Sbc* getSbc(s32 index) const { return mBroadPhase.getAt(index); }
    rCollision* getSbcObject(s32 index) const;
    s32 registerSbc(rCollision* resource, s32 scrType, u8 groupIndex, bool allowDuplicate, u8 identityParts);
    // Deferred; the object is skipped by queries at once.
    void unregisterSbc(s32 index);
    // Deferred registration (duplicates allowed, no identity parts), for
    // threads that may not change the object table; the index is written to
    // *result by the update that applies it. False for a null mesh.
    bool reserveRegisterSbc(rCollision* resource, s32* result, s32 scrType = -1, s32 groupIndex = 0);
    // The scroll-collision units' registrations (their own per-slot queues).
    SbcObject::cRegisterInfo* registerDynamicSbc(uScrollCollisionGeometry* object) {
        return mScrollObjects.registerUnit(object);
    }
    void unregisterDynamicSbc(SbcObject::cRegisterInfo* info) { mScrollObjects.requestUnregister(info); }
    void updateDynamicSbc(SbcObject::cRegisterInfo* info) { mScrollObjects.moveUnit(info); }
    u32 getSbcScrType(s32 index) const;
    void setSbcScrType(s32 index, u32 value);
    u32 getSbcScrGroup(s32 index) const;
    void setSbcScrGroup(u32 value, s32 index);
    u8 getSbcScrGroupIndex(s32 index) const;
    bool isSbcEnabled(s32 index) const;
    void setSbcEnabled(s32 index, bool enabled);
    void setSbcEnabled(bool enabled, s32 index) { setSbcEnabled(index, enabled); }
    void setSbcOwner(const void* owner, s32 index);
    void setSbcPartEnabled(s32 index, u32 part, u8 enabled);
    // The current matrix of the first part whose identifier in the
    // object's mesh is partId; false (out untouched) when out is null, the
    // object or its mesh is missing, or no part has the identifier.
    bool getSbcPartMatrix(s32 index, s32 partId, VxMatrix* out) const;

    // ---- Deferred and immediate moves ----
    bool reserveMoveSbcPart(s32 index, u32 part, const VxMatrix& m, s32 still);
    bool reserveMoveSbcPart(s32 index, u32 part, const VxVector4& pos, const VxVector4& rot, s32 still);
    // Every part whose identifier in the object's mesh is partId; false
    // when any of them is refused or the object has no mesh (true when no
    // part has the identifier).
    bool reserveMoveSbcPartsById(s32 index, s32 partId, const VxMatrix& m, s32 still);
    bool reserveMoveSbcPartsById(s32 index, s32 partId, const VxVector4& pos, const VxVector4& rot, s32 still);
    bool reserveMoveSbc(s32 index, const VxMatrix& m, s32 still);
    bool reserveMoveSbc(s32 index, const VxVector4& pos, const VxVector4& rot, s32 still);
    bool reserveResetSbcPart(s32 index, u32 part);
    bool reserveResetSbc(s32 index);
    bool moveSbcNow(s32 index, const VxMatrix* m, s32 still);
    bool moveSbcPartNow(s32 index, u32 part, const VxMatrix* m, s32 still);
    void applyReservedRequests();

    // ---- Queries ----
    // The nearest face the segment (start, end) hits among everything
    // param allows: 0, or the contact code of the face.
    s32 checkLineSegment(const VxVector4 segment[2], u8 mode, TriangleInfo* out, const Param& param);
    // Only the faces of a list filled by checkShape (the full query when
    // the list overflowed), or only the face a hit record names.
    s32 checkLineSegmentInList(const VxVector4 segment[2], const SbcInfoList* list, u8 mode, TriangleInfo* out,
                               const Param& param);
    s32 checkLineSegmentOnHit(const VxVector4 segment[2], const SbcInfo* hit, u8 mode, TriangleInfo* out,
                              const Param& param);
    // Every face overlapping the shape (segment, sphere, capsule, box,
    // oriented box) into the list; returns the entry count.
    s32 checkShape(const VxGeomConvex& shape, SbcInfoList* list, const Param& param);
    // The faces of checkShape that the query keeps, as world points into
    // buffer (three a face), at most maxCount; returns the count written.
    s32 collectTriangles(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount, const TriangleQuery& query);
    // Every registered face that checkShape would list, as its hit record,
    // to visit (no list, no limit); a false answer ends the visit.
    using FaceVisitor = bool (*)(void* context, const SbcInfo& face);
    void visitFaces(const VxGeomConvex& shape, const Param& param, FaceVisitor visit, void* context);
    // What else a face visit may take in besides the registered meshes.
    // Unit parts: each active element of a scroll collider (when param
    // tests dynamic objects) whose box and shape the query shape, carried
    // into the collider's frame, touches; its record names the collider,
    // with the element as part and element index. Primitives: each
    // triangle geometry of a passive collider node the shape touches; its
    // record names the node and the geometry.
    enum FaceSource : u32 { FACES_UNIT_PARTS = 1u << 0, FACES_PRIMITIVES = 1u << 1 };
    void visitFaces(const VxGeomConvex& shape, const Param& param, FaceVisitor visit, void* context, u32 sources);

    // ---- First-hit casts ----
    // Moves the shape (its points as offsets from the position) in a
    // straight line from start towards end through everything param allows
    // and stops it at the first face or primitive it meets. On a hit, end
    // becomes the resting position 0.1 off the hit surface (w 0), *hit (when
    // given) the hit face with its point, contact normal, face plane, travel
    // and depth, and the answer is the contact class: 0x81, 0x102 or 0x204
    // by the ground, slope and wall attribute masks, else the judged slope
    // class of the face normal; plus 0x20 when a geometry primitive was hit.
    // A shape that starts touching is moved out along the contact normal. 0:
    // no hit, and end and *hit stay as they were; non-finite input is
    // refused the same way. A zero move answers the contact at the start.
    // The cached forms search only the candidates of a list filled by
    // checkShape (the whole world when it overflowed or is missing).
    int castSphere(VxVector4& end, const VxVector4& start, const VxSphere& sphere, TriangleInfo* hit,
                   const Param& param);
    int castCapsule(VxVector4& end, const VxVector4& start, const VxCapsule& capsule, TriangleInfo* hit,
                    const Param& param);
    int castAABB(VxVector4& end, const VxVector4& start, const VxAABB& box, TriangleInfo* hit, const Param& param);
    int castSphereCached(VxVector4& end, const VxVector4& start, const VxSphere& sphere, const SbcInfoList* candidates,
                         TriangleInfo* hit, const Param& param);
    int castCapsuleCached(VxVector4& end, const VxVector4& start, const VxCapsule& capsule,
                          const SbcInfoList* candidates, TriangleInfo* hit, const Param& param);

    // ---- Sphere and capsule sweeps ----
    // Moves the shape (offsets relative to the position) from start towards
    // target, sliding along what it touches, and writes the corrected
    // position into target (w 0). Answers the OR of the contact codes met
    // with the marks of the slide (0: the shape moved freely). The in-list
    // forms search only the faces of a list filled by checkShape.
    u32 sweepSphere(VxVector4& target, const VxVector4& start, const VxSphere& sphere, const Param& param);
    u32 sweepCapsule(VxVector4& target, const VxVector4& start, const VxCapsule& segment, const Param& param);
    u32 sweepSphereInList(VxVector4& target, const VxVector4& start, const VxSphere& sphere,
                          const SbcInfoList* faceList, const Param& param);
    u32 sweepCapsuleInList(VxVector4& target, const VxVector4& start, const VxCapsule& segment,
                           const SbcInfoList* faceList, const Param& param);

    // A per-thread copy of the shape (number k, 0 to 5), moved by offset;
    // valid until the same thread asks again for the same k and kind.
    VxGeometry* getWorkShape(const VxGeomConvex& shape, u32 k, const VxVector4& offset);

    // The registered height fields; an entry's index is its height-field
    // index. Height fields take part in every segment query.
    cSbcHeightField& getHeightFields() { return mHeightFields; }
    cSbcHeightField::cHeightField* getHeightField(s32 index) const { return mHeightFields.get(index); }
    u32 getHeightFieldNum() const { return mHeightFields.getNum(); }

    HitListPool& getHitListPool() { return mHitListPool; }
    cSbcArrayBP& getBroadPhase() { return mBroadPhase; }
    u32 getCurMatrixSlot(s32 slot) const { return mCurMatrixSlot[static_cast<u32>(slot) % kCollisionThreadSlotCount]; }
    u32 getPrevMatrixSlot(s32 slot) const {
        return mPrevMatrixSlot[static_cast<u32>(slot) % kCollisionThreadSlotCount];
    }
    s32 getPendingMoves() const { return mMoveQueue.mPending.load(); }
    s32 getPendingObjectMoves() const { return mMoveAllQueue.mPending.load(); }
    s32 getPendingUnregisters() const { return mUnregisterQueue.mPending.load(); }
    s32 getPendingRegisters() const { return mRegisterQueue.mPending.load(); }
    const RequestQueue<cSbcMoveReserveInfo>& getMoveQueue() const { return mMoveQueue; }

    u32 mAttributeAll = kAllAttributes;
    u8 mInPreStep = 0;
    u8 mUpdated = 0;
    u8 mResetDone = 1;
    u8 mLockSteps = 0;
    f32 mGroundAngle = 0, mWallAngle = 0, mCeilingAngle = 0;
    f32 mGroundLimit = 0, mWallLimit = 0, mCeilingLimit = 0;
    u32 mGroundAttrMask = 0;
    u32 mSlopeAttrMask = 0x80000000u;
    u32 mWallAttrMask = 0;
    f32 mSettleTime = 0.0625f;
    f32 mSettleTimeMoving = 0.001f;
    f32 mUnusedTuning = 0.75f;
    u32 mSlotWord[kCollisionThreadSlotCount] = {};
    u32 mPrevMatrixSlot[kCollisionThreadSlotCount];
    u32 mCurMatrixSlot[kCollisionThreadSlotCount] = {};
    f32 mLongMoveLength = 15.0f;
    f32 mDirectionCheckSq = 5.0f;
    f32 mDirectionLimit = 0.001f;
    f32 mDirectionLimitLong = 0.00001f;
    u32 mUnusedWord = 1;
    u32 mObjectCapacity = 256;
    Collider mCollider;
    // The scroll-collision units.
    SbcObject mScrollObjects;
    // The skinned collision meshes.
    cSbcSkinMesh mSkinMeshes;
    u8 mColliderStepEnabled = 1;
    f32 mLongSegmentSq = 9000000.0f;
    VxVector4 mOrigin{0, 0, 0, 0};
    // Per thread slot: the box of a moving query shape over its move.
    VxAABB mSweptBounds[kCollisionThreadSlotCount]{};

private:
    struct WorkShapes;

    bool getShowModel() const { return false; }
    void setShowModel(bool) {}
    bool validPart(s32 index, u32 part) const;
    void lockedStep(void (System::*step)());
    void runUpdate();
    void runPreStep() {
        mScrollObjects.flushUnregisters();
        mSkinMeshes.flushUnregisters();
        mCollider.beginFrame();
    }
    // The slide solver behind the four sweeps; list null: the whole world.
    u32 sweepShape(VxVector4& target, const VxVector4& start, const VxGeomConvex& shape, const SbcInfoList* list,
                   bool inList, const Param& param);
    // The first-hit cast behind the cast entries (body points as offsets).
    int castConvex(VxVector4& end, const VxVector4& start, const CastBody& body, const SbcInfoList* list,
                   TriangleInfo* hit, const Param& param);

    cSbcArrayBP mBroadPhase;
    cSbcHeightField mHeightFields;
    std::unique_ptr<WorkShapes> mpWorkShapes;
    RequestQueue<cSbcMoveReserveInfo> mMoveQueue;
    RequestQueue<cSbcMoveResetReserveInfo> mResetQueue;
    RequestQueue<cSbcRegistReserveInfo> mRegisterQueue;
    RequestQueue<s32> mUnregisterQueue;
    RequestQueue<cSbcMoveReserveInfoAll> mMoveAllQueue;
    RequestQueue<cSbcMoveResetReserveInfoAll> mResetAllQueue;
    HitListPool mHitListPool;
};

// castSphere, castCapsule or castAABB of the running system by the shape's
// kind (sphere, capsule, axis-aligned box); 0 for any other kind or without
// a system.
int castGeometry(VxVector4& end, const VxVector4& start, const VxGeometry& shape, TriangleInfo* hit,
                 const Param& param);

// The rows of a unit quaternion (x, y, z, w) and a position.
VxMatrix collisionPoseMatrix(const VxVector4& pos, const VxVector4& rot);

}  // namespace sCollision
