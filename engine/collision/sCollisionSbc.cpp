/*
 * Files collision meshes in bounding volume trees, with leaves for whole objects and for single
 * parts. enterSbc takes a slot, counts a reference on the mesh and inserts a first leaf; the apply
 * functions then store a matrix, compute a box and move the leaf or refile it in another set. The
 * tree that holds a leaf is worked out from the leaf kind and the filter's group, so these must
 * change together with the tree. notePartLeafChange ties the two levels together by counting part
 * leaves.
 */
#include "engine/collision/sCollisionSbc.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollisionSystem.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE_NAMED(sCollision::cColArray, "sCollision::cColArray", VxCollisionUtil::VxArrayEx, 0);
VX_DTI_DEFINE_NAMED(sCollision::cSbcArrayBP, "sCollision::cSbcArrayBP", sCollision::cColArray, 0);
VX_DTI_DEFINE_NAMED(sCollision::Sbc, "sCollision::Sbc", VxObject, 0);

namespace sCollision {

// Turns the centre by unit axes and sums the absolute reach of the half extents, so no corners are
// transformed. Scale enters the extent but not the centre offset: for x from 0 to 2 and a row 0 of
// (2, 0, 0), the centre lands 1 past the translation and the extent is 2, giving -1 to 3 relative
// to it.
VxAABB transformBox(const VxAABB& box, const VxMatrix& m) {
    VxVector4 unit[3];
    f32 length[3];
    for (int i = 0; i < 3; ++i) {
        const VxVector4 row{m.m[i][0], m.m[i][1], m.m[i][2], m.m[i][3]};
        length[i] = std::sqrt(vxDot4(row, row));
        // A collapsed row becomes a zero axis, which adds nothing to the box and avoids dividing
        // by a length near zero.
        unit[i] = length[i] >= kVxEpsilon ? vxScale(row, 1.0f / length[i]) : VxVector4{0, 0, 0, 0};
    }
    const VxVector4 c = vxScale(vxAdd(box.minpos, box.maxpos), 0.5f);
    const VxVector4 h = vxScale(vxSub(box.maxpos, box.minpos), 0.5f);
    const f32 cc[3] = {c.x, c.y, c.z};
    const f32 hh[3] = {h.x, h.y, h.z};
    f32 centre[3], extent[3];
    for (int k = 0; k < 3; ++k) {
        centre[k] = m.m[3][k];
        extent[k] = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const f32 u = (&unit[i].x)[k];
            centre[k] += cc[i] * u;
            extent[k] += std::fabs(hh[i] * length[i] * u);
        }
    }
    return {{centre[0] - extent[0], centre[1] - extent[1], centre[2] - extent[2], 0.0f},
            {centre[0] + extent[0], centre[1] + extent[1], centre[2] + extent[2], 0.0f}};
}

namespace {

VxAABB joinBoxes(const VxAABB& a, const VxAABB& b) {
    VxAABB r;
    unionAABB(r, a, b);
    return r;
}

VxAABB widen(const VxAABB& b, f32 d) {
    return {{b.minpos.x - d, b.minpos.y - d, b.minpos.z - d, 0.0f},
            {b.maxpos.x + d, b.maxpos.y + d, b.maxpos.z + d, 0.0f}};
}

}  // namespace

// ---- Parts ----

bool SbcParts::getLocalBox(VxAABB& out) const {
    if (!mpOwner || !mpOwner->mpObject) return false;
    const rCollision::Part* part = mpOwner->mpObject->getPart(mIndex);
    if (!part) return false;
    out = {vxXYZ(part->mBox.minpos), vxXYZ(part->mBox.maxpos)};
    return true;
}

bool SbcParts::getWorldBox(VxAABB& out) const {
    VxAABB local;
    if (!getLocalBox(local)) return false;
    if (!mMoveMatrix.mValid) {
        out = local;
        return true;
    }
    VxAABB box = transformBox(local, *mMoveMatrix.getMatrix(0));
    // A moving part covers both matrices, so its leaf encloses where it was as well as where it
    // is.
    if (!mMoveMatrix.mStill) box = joinBoxes(box, transformBox(local, *mMoveMatrix.getMatrix(2)));
    out = widen(box, 1.0f);
    return true;
}

int SbcParts::setMoveMatrix(const VxMatrix* m, bool still) {
    // Null passes even when the part is not enabled, so a reset can still clear the matrix.
    if (!mEnabled && m) return 7;
    return mMoveMatrix.setMatrix(m, still, true);
}

// ---- Sbc ----

Sbc::~Sbc() { release(); }

void Sbc::release() {
    if (mpObject) mpObject->release();
    mpObject = nullptr;
    // Part leaves go with their parts, so no tree keeps a leaf on a part
    // that no longer exists.
    if (mpBroadPhase)
        for (auto& p : mParts) mpBroadPhase->removePartLeaf(*this, *p);
    mParts.clear();
    // removePartLeaf does not touch this count, so it is zeroed here.
    mPartLeaves = 0;
    if (mpBroadPhase) mpBroadPhase->removeSbcLeaf(*this);
    mMoveMatrix.reset();
}

// The result tells whether a matrix was applied, not whether out was filled: without a matrix out
// holds the mesh bounds, without a mesh it is untouched. The callers that place leaves check the
// mesh first and ignore the result.
bool Sbc::getWorldBox(VxAABB& out, bool withParts) const {
    if (!mpObject) return false;
    const VxAABB local{vxXYZ(mpObject->getHeader().mBounds.minpos), vxXYZ(mpObject->getHeader().mBounds.maxpos)};
    if (!mMoveMatrix.mValid) {
        out = local;
        return false;
    }
    VxAABB box = transformBox(local, *mMoveMatrix.getMatrix(0));
    if (!mMoveMatrix.mStill) box = joinBoxes(box, transformBox(local, *mMoveMatrix.getMatrix(2)));
    if (withParts && mPartLeaves == 0)
        for (const auto& p : mParts) {
            VxAABB pb;
            if (p->mMoveMatrix.mValid && p->getWorldBox(pb)) box = joinBoxes(box, pb);
        }
    out = box;
    return true;
}

// ---- Broad phase ----

cSbcArrayBP::cSbcArrayBP() = default;

// The trees are members, destroyed before the base array would delete its slots, and those slots
// remove leaves from the trees as they go. Emptying the array here keeps that order.
cSbcArrayBP::~cSbcArrayBP() { clearSlots(); }

void cSbcArrayBP::clearSlots() {
    // Slots release their leaves into the trees, which must still exist.
    deleteAll(true);
}

void cSbcArrayBP::reserveTrees(const u32 (*reserves)[kGroups]) {
    for (u32 k = 0; k < kSets; ++k)
        for (u32 g = 0; g < kGroups; ++g) mTrees[k][g].collisionTreeReserve(reserves[k][g]);
}

// Kind -1 stands both for a leaf in set 0 and for no leaf after a failed insert, so test mpLeaf,
// not the kind, to learn whether the object is filed.
void cSbcArrayBP::insertObjectLeaf(Sbc& sbc, u32 set, s32 kind, const VxAABB& box) {
    sbc.mpLeaf = mTrees[set][sbc.mFilter.mGroupIndex % kGroups].collisionTreeInsert(box, &sbc);
    sbc.mLeafKind = sbc.mpLeaf ? kind : -1;
}

void cSbcArrayBP::removeSbcLeaf(Sbc& sbc) {
    if (!sbc.mpLeaf) return;
    if (sbc.mLeafKind < -1 || sbc.mLeafKind > 1) return;
    // The group is read from the filter as it is now. After a group change, changeGroup must
    // refile the leaves, or this would address a tree that does not hold the leaf.
    mTrees[objectSet(sbc.mLeafKind)][sbc.mFilter.mGroupIndex % kGroups].collisionTreeRemove(sbc.mpLeaf);
    sbc.mpLeaf = nullptr;
    sbc.mLeafKind = -1;
}

// Without duplicates, a mesh already registered returns its slot at once, and that slot's type,
// group, reference and mRegistrations stay as they were. Otherwise the lowest slot that is null or
// has no mesh is used: with meshes in slots 0 and 2 and slot 1 released, the answer is 1.
u32 cSbcArrayBP::enterSbc(rCollision* object, s32 scrType, u8 groupIndex, bool allowDuplicate, bool identityParts) {
    const u32 count = getCount();
    if (!allowDuplicate && object)
        for (u32 i = 0; i < count; ++i)
            if (getAt(static_cast<s32>(i)) && getAt(static_cast<s32>(i))->mpObject == object) return i;
    u32 index = count;
    for (u32 i = 0; i < count; ++i)
        if (!getAt(static_cast<s32>(i)) || !getAt(static_cast<s32>(i))->mpObject) {
            index = i;
            break;
        }
    if (!getAt(static_cast<s32>(index))) {
        auto* slot = new Sbc();
        slot->mpBroadPhase = this;
        if (index == count) {
            if (!tryPush(slot)) {
                delete slot;
                return kNoSlot;
            }
        } else {
            mpArray[index] = slot;
        }
    }
    Sbc& sbc = *getAt(static_cast<s32>(index));
    sbc.mIndex = index;
    sbc.mFilter.mScrType = static_cast<u32>(scrType);
    const u32 oldGroup = sbc.mFilter.mGroupIndex;
    sbc.mFilter.setGroupIndex(groupIndex);
    changeGroup(sbc, oldGroup, sbc.mFilter.mGroupIndex);
    ++sbc.mRegistrations;
    sbc.mEnabled = 1;
    sbc.mIdentityParts = identityParts ? 1 : 0;
    rCollision* previous = sbc.mpObject;
    sbc.mpObject = nullptr;
    if (previous) previous->release();
    if (!object) {
        setPartCount(sbc, 0);
        removeSbcLeaf(sbc);
        sbc.mMoveMatrix.reset();
    } else {
        object->addRef();
        sbc.mpObject = object;
        setPartCount(sbc, object->getPartCount());
    }
    if (!sbc.mpLeaf && sbc.mpObject) {
        const VxAABB local{vxXYZ(object->getHeader().mBounds.minpos), vxXYZ(object->getHeader().mBounds.maxpos)};
        insertObjectLeaf(sbc, 0, -1, local);
    }
    return index;
}

void cSbcArrayBP::setPartCount(Sbc& sbc, u32 count) {
    if (count != sbc.mParts.size()) {
        // Old parts are reset while they still exist, so their leaves leave the trees before the
        // vector frees them.
        for (auto& p : sbc.mParts) applyResetPart(sbc, *p);
        sbc.mParts.clear();
        sbc.mPartLeaves = 0;
        // Leaves keep a raw pointer to their part; the unique_ptr keeps that address fixed while
        // the vector grows.
        for (u32 i = 0; i < count; ++i) sbc.mParts.push_back(std::make_unique<SbcParts>());
    }
    for (u32 i = 0; i < sbc.mParts.size(); ++i) {
        SbcParts& p = *sbc.mParts[i];
        p.mpLeaf = nullptr;
        p.mLeafKind = -1;
        p.mEnabled = 1;
        p.mpOwner = &sbc;
        p.mIndex = i;
    }
    // An identity matrix gives parts leaves of their own without moving them. applyMoveParts needs
    // the mesh set and the slot enabled, which enterSbc does before calling here.
    if (sbc.mIdentityParts) {
        const VxMatrix identity = vxIdentity();
        for (auto& p : sbc.mParts) applyMoveParts(sbc, *p, identity, true);
    }
}

// The old group is an argument because the callers have already overwritten the filter, which
// alone told where the leaves were filed. The groups are compared before the modulo: 1 to 33
// counts as a change, yet removes and inserts in the same tree 1.
void cSbcArrayBP::changeGroup(Sbc& sbc, u32 oldGroup, u32 newGroup) {
    if (oldGroup == newGroup || !sbc.mpObject) return;
    oldGroup %= kGroups;
    newGroup %= kGroups;
    if (sbc.mpLeaf) {
        const u32 set = objectSet(sbc.mLeafKind);
        // Copied before the removal, after which the node must not be read.
        const VxAABB box = sbc.mpLeaf->mAABB;
        mTrees[set][oldGroup].collisionTreeRemove(sbc.mpLeaf);
        sbc.mpLeaf = mTrees[set][newGroup].collisionTreeInsert(box, &sbc);
        if (!sbc.mpLeaf) sbc.mLeafKind = -1;
    }
    for (auto& p : sbc.mParts) {
        if (!p->mpLeaf || (p->mLeafKind != 0 && p->mLeafKind != 1)) continue;
        const u32 set = partSet(p->mLeafKind);
        const VxAABB box = p->mpLeaf->mAABB;
        mTrees[set][oldGroup].collisionTreeRemove(p->mpLeaf);
        p->mpLeaf = mTrees[set][newGroup].collisionTreeInsert(box, p.get());
        if (!p->mpLeaf) {
            p->mLeafKind = -1;
            --sbc.mPartLeaves;
        }
    }
}

void cSbcArrayBP::setGroup(Sbc& sbc, u32 groupMask) {
    const u32 old = sbc.mFilter.mGroupIndex;
    sbc.mFilter.setGroup(groupMask);
    changeGroup(sbc, old, sbc.mFilter.mGroupIndex);
}

// The first move takes a leaf of kind -1 out of set 0: with motion it goes to set 1 as kind 1, and
// a later still move refiles it in set 2 as kind 0. A disabled slot keeps its stored matrix, but
// the steps after that still run.
void cSbcArrayBP::applyMoveSbc(Sbc& sbc, const VxMatrix& m, bool still) {
    if (sbc.mEnabled) sbc.mMoveMatrix.setMatrix(&m, still, true);
    const bool u = sbc.mMoveMatrix.mStill;
    // Done after the new matrix is stored, since resetting a part can give the object its leaf
    // back, and that leaf is then boxed and filed by the new pose.
    for (auto& p : sbc.mParts)
        if (p->mMoveMatrix.mValid) applyResetPart(sbc, *p);
    if (!sbc.mpObject) return;
    VxAABB box;
    sbc.getWorldBox(box, false);
    const u32 group = sbc.mFilter.mGroupIndex % kGroups;
    if (sbc.mpLeaf && ((sbc.mLeafKind == 0 && u) || (sbc.mLeafKind == 1 && !u))) {
        mTrees[objectSet(sbc.mLeafKind)][group].collisionTreeMove(box, sbc.mpLeaf, cDynamicBVHCollision::MOVE_REINSERT);
        return;
    }
    // While every part has its own leaf the object keeps none.
    if (!sbc.mpLeaf && sbc.mPartLeaves != 0 && sbc.mPartLeaves >= sbc.mParts.size()) return;
    removeSbcLeaf(sbc);
    insertObjectLeaf(sbc, u ? 2 : 1, u ? 0 : 1, box);
}

void cSbcArrayBP::applyMoveParts(Sbc& sbc, SbcParts& part, const VxMatrix& m, bool still) {
    if (!sbc.mpObject || !sbc.mEnabled) return;
    if (part.setMoveMatrix(&m, still) == 7) return;
    VxAABB box;
    if (!part.getWorldBox(box)) return;
    const bool u = part.mMoveMatrix.mStill;
    const s32 oldKind = part.mLeafKind;
    const s32 newKind = u ? 0 : 1;
    const u32 group = sbc.mFilter.mGroupIndex % kGroups;
    if (part.mpLeaf && oldKind == newKind) {
        mTrees[partSet(newKind)][group].collisionTreeMove(box, part.mpLeaf, cDynamicBVHCollision::MOVE_REINSERT);
    } else {
        if (part.mpLeaf) mTrees[partSet(oldKind)][group].collisionTreeRemove(part.mpLeaf);
        part.mpLeaf = mTrees[partSet(newKind)][group].collisionTreeInsert(box, &part);
        part.mLeafKind = part.mpLeaf ? newKind : -1;
    }
    // Reported last, with the kind really reached: after a failed insert that is -1, and the
    // object can get its own leaf back.
    notePartLeafChange(sbc, part.mLeafKind, oldKind);
}

void cSbcArrayBP::applyResetPart(Sbc& sbc, SbcParts& part) {
    if (!part.mMoveMatrix.mValid) return;
    if (!sbc.mpObject || sbc.mEnabled) part.mMoveMatrix.setMatrix(nullptr, false, true);
    const s32 oldKind = part.mLeafKind;
    if (part.mpLeaf) mTrees[partSet(oldKind)][sbc.mFilter.mGroupIndex % kGroups].collisionTreeRemove(part.mpLeaf);
    part.mpLeaf = nullptr;
    part.mLeafKind = -1;
    notePartLeafChange(sbc, -1, oldKind);
}

// Bypasses notePartLeafChange, so no object leaf is inserted while Sbc::release takes the slot
// apart. The caller has to correct mPartLeaves.
void cSbcArrayBP::removePartLeaf(Sbc& sbc, SbcParts& part) {
    if (!part.mpLeaf) return;
    mTrees[partSet(part.mLeafKind)][sbc.mFilter.mGroupIndex % kGroups].collisionTreeRemove(part.mpLeaf);
    part.mpLeaf = nullptr;
    part.mLeafKind = -1;
}

// Parts go first, because dropping their leaves can bring the object's leaf back under its old
// matrix; the steps below then refile that leaf in set 0 with the plain mesh bounds.
void cSbcArrayBP::applyResetSbc(Sbc& sbc) {
    for (auto& p : sbc.mParts) applyResetPart(sbc, *p);
    if (!sbc.mMoveMatrix.mValid) return;
    sbc.mMoveMatrix.setMatrix(nullptr, false, true);
    if (sbc.mpLeaf && (sbc.mLeafKind == 0 || sbc.mLeafKind == 1)) {
        removeSbcLeaf(sbc);
        if (sbc.mpObject) {
            const VxAABB local{vxXYZ(sbc.mpObject->getHeader().mBounds.minpos),
                               vxXYZ(sbc.mpObject->getHeader().mBounds.maxpos)};
            insertObjectLeaf(sbc, 0, -1, local);
        }
    }
}

// With three parts, the third part leaf brings the count to 3 and removes the object's leaf;
// losing one brings it to 2 and inserts the object's leaf again. A switch between kinds 0 and 1
// leaves the count alone.
void cSbcArrayBP::notePartLeafChange(Sbc& sbc, s32 newKind, s32 oldKind) {
    if (newKind == oldKind) return;
    if (oldKind == -1 && newKind != -1) {
        if (++sbc.mPartLeaves >= sbc.mParts.size()) removeSbcLeaf(sbc);
    } else if (newKind == -1 && oldKind != -1) {
        // The test keeps the unsigned count from wrapping below zero.
        if (sbc.mPartLeaves) --sbc.mPartLeaves;
        if (sbc.mPartLeaves < sbc.mParts.size() && !sbc.mpLeaf && sbc.mpObject) {
            const VxAABB local{vxXYZ(sbc.mpObject->getHeader().mBounds.minpos),
                               vxXYZ(sbc.mpObject->getHeader().mBounds.maxpos)};
            if (!sbc.mMoveMatrix.mValid) {
                insertObjectLeaf(sbc, 0, -1, local);
            } else {
                VxAABB box;
                sbc.getWorldBox(box, false);
                insertObjectLeaf(sbc, sbc.mMoveMatrix.mStill ? 2 : 1, sbc.mMoveMatrix.mStill ? 0 : 1, box);
            }
        }
    }
}

void cSbcArrayBP::clearTrees() {
    for (u32 g = 0; g < kGroups; ++g) {
        mTrees[0][g].collisionTreeClear();
        mTrees[3][g].collisionTreeClear();
        mTrees[4][g].collisionTreeClear();
    }
}

// A request without a mesh leaves its result word unwritten. The group keeps its low eight bits,
// so 0x120 is passed on as 0x20.
void cSbcArrayBP::applyRegistRequest(System& owner, const cSbcRegistReserveInfo& request) {
    if (!request.mpObject) return;
    const s32 index =
        owner.registerSbc(request.mpObject, request.mScrType, static_cast<u8>(request.mGroupIndex & 0xFF), true, 0);
    if (request.mpResult) *request.mpResult = index;
}

}  // namespace sCollision
