#pragma once
// The registered collision objects and the broad phase over them. Every
// mesh that takes part in queries is one Sbc slot: a counted reference to
// its rCollision, its move matrix, its filter and one Parts record per part
// of the mesh. The broad phase keeps the slots and five sets of 32 dynamic
// trees (one per collision group):
//   set 0  whole objects without a move matrix (and right after
//          registration or reset)
//   set 1  whole objects whose last move had motion
//   set 2  whole objects whose last move was still
//   set 3  parts with their own matrix whose last move was still
//   set 4  parts with their own matrix whose last move had motion
// While every part of an object has its own leaf, the object has none.
// Changed only on the frame thread by the collision system; queries read
// the trees from any thread while nothing changes them.

#include <atomic>
#include <memory>
#include <vector>

#include "engine/collision/VxArrayEx.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"

class rCollision;

namespace sCollision {

class Sbc;
class System;
class cSbcRegistReserveInfo;

// The move matrix of a registered object or of one of its parts.
class cSbcMoveMatrix : public nCollision::cScrCollisionMoveMatrix {};

// The collision system's owning array of objects: deleting the array, or
// lowering its length, deletes the elements.
class cColArray : public VxCollisionUtil::VxArrayEx {
    VX_DTI_DECLARE(cColArray)

public:
    cColArray() { mAutoDelete = true; }
};

class SbcParts {
public:
    // The part's box in the mesh; false without a mesh.
    bool getLocalBox(VxAABB& out) const;
    // The local box under the current (and, while moving, the previous)
    // matrix, widened by 1 on every axis; the local box without a matrix.
    bool getWorldBox(VxAABB& out) const;
    // 7 (refused) for a matrix while the part is not enabled; else the
    // move matrix's transition code.
    int setMoveMatrix(const VxMatrix* m, bool still);

    u32 mIndex = 0;
    Sbc* mpOwner = nullptr;
    u8 mEnabled = 1;
    cDynamicBVHCollision::Node* mpLeaf = nullptr;
    s32 mLeafKind = -1;  // -1 none, 0 in set 3, 1 in set 4
    cSbcMoveMatrix mMoveMatrix;
};

class Sbc : public VxObject {
    VX_DTI_DECLARE(Sbc)

public:
    Sbc() = default;
    ~Sbc() override;
    Sbc(const Sbc&) = delete;
    Sbc& operator=(const Sbc&) = delete;
    // Gives up the mesh, the parts and the whole-object leaf; the move
    // matrix resets.
    void release();
    // False without a mesh; without a matrix the mesh's box and false.
    bool getWorldBox(VxAABB& out, bool withParts) const;
    u32 getPartCount() const { return static_cast<u32>(mParts.size()); }
    SbcParts* getPart(u32 i) { return i < mParts.size() ? mParts[i].get() : nullptr; }
    const SbcParts* getPart(u32 i) const { return i < mParts.size() ? mParts[i].get() : nullptr; }
    // The object is at rest (or has no matrix) for a query's kind mask.
    bool isResting() const { return !mMoveMatrix.mValid || mMoveMatrix.mStill; }

    // Cleared by an unregistration from any thread while queries read it.
    std::atomic<u8> mEnabled{1};
    u32 mIndex = 0;
    nCollision::cScrCommonFilter mFilter;
    const void* mpOwner = nullptr;
    u32 mRegistrations = 0;
    s32 mLeafKind = -1;  // -1 set 0, 1 set 1, 0 set 2
    cDynamicBVHCollision::Node* mpLeaf = nullptr;
    cSbcMoveMatrix mMoveMatrix;
    rCollision* mpObject = nullptr;
    std::vector<std::unique_ptr<SbcParts>> mParts;
    u8 mIdentityParts = 0;
    u32 mPartLeaves = 0;
    class cSbcArrayBP* mpBroadPhase = nullptr;
};

// The slots are the elements of the array base, owned by it.
class cSbcArrayBP : public cColArray {
    VX_DTI_DECLARE(cSbcArrayBP)

public:
    static constexpr u32 kSets = 5;
    static constexpr u32 kGroups = 32;
    // enterSbc's answer when the array cannot grow.
    static constexpr u32 kNoSlot = 0xFFFFFFFFu;

    cSbcArrayBP();
    ~cSbcArrayBP() override;
    cSbcArrayBP(const cSbcArrayBP&) = delete;
    cSbcArrayBP& operator=(const cSbcArrayBP&) = delete;

    // Node reserves per set and group.
    void reserveTrees(const u32 (*reserves)[kGroups]);
    // Registers the mesh in the lowest free slot (or, without duplicates,
    // returns the slot that has it) and returns the slot's index.
    u32 enterSbc(rCollision* object, s32 scrType, u8 groupIndex, bool allowDuplicate, bool identityParts);
    void changeGroup(Sbc& sbc, u32 oldGroup, u32 newGroup);
    void setGroup(Sbc& sbc, u32 groupMask);

    void applyMoveSbc(Sbc& sbc, const VxMatrix& m, bool still);
    void applyMoveParts(Sbc& sbc, SbcParts& part, const VxMatrix& m, bool still);
    void applyResetSbc(Sbc& sbc);
    void applyResetPart(Sbc& sbc, SbcParts& part);
    // Registers the request's mesh through the owner (duplicates allowed,
    // no identity parts) and writes the index to its result word.
    void applyRegistRequest(System& owner, const cSbcRegistReserveInfo& request);
    // Empties sets 0, 3 and 4 (the others empty as their objects go).
    void clearTrees();
    void removeSbcLeaf(Sbc& sbc);
    void removePartLeaf(Sbc& sbc, SbcParts& part);
    // Gives a new part count: old parts leave, new ones start enabled and
    // without leaf.
    void setPartCount(Sbc& sbc, u32 count);

    u32 getCount() const { return getLength(); }
    Sbc* getAt(s32 index) const { return index >= 0 ? static_cast<Sbc*>(get(static_cast<u32>(index))) : nullptr; }
    cDynamicBVHCollision& getTree(u32 set, u32 group) { return mTrees[set][group % kGroups]; }
    const cDynamicBVHCollision& getTree(u32 set, u32 group) const { return mTrees[set][group % kGroups]; }
    // Deletes every slot; the array is empty.
    void clearSlots();

private:
    void notePartLeafChange(Sbc& sbc, s32 newKind, s32 oldKind);
    u32 objectSet(s32 kind) const { return kind == -1 ? 0u : (kind == 1 ? 1u : 2u); }
    u32 partSet(s32 kind) const { return kind == 0 ? 3u : 4u; }
    void insertObjectLeaf(Sbc& sbc, u32 set, s32 kind, const VxAABB& box);

    cDynamicBVHCollision mTrees[kSets][kGroups];
};

// The box enclosing the box under the matrix (rows scaled axes, row 3 the
// translation; the centre turns but does not scale).
VxAABB transformBox(const VxAABB& box, const VxMatrix& m);

}  // namespace sCollision
