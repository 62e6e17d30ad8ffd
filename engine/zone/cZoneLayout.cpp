/*
 * Builds a live layout from a zone resource, with one element for each stored element and a
 * manager for each group, and keeps the moving elements in bounding box trees. registerElement()
 * only queues an element, in the queue of the calling thread; update() later flushes the queues
 * into one tree for the layout or one per group, as the partition mode says. A flush empties the
 * queues of all threads, so it must not overlap a push. The layout holds a reference on its
 * resource, because borrowed shapes, a shared contents pool and the group managers point into it.
 */
#include "engine/zone/cZoneLayout.h"

#include <atomic>

#include "engine/app/sMain.h"
#include "engine/base/VxAssert.h"
#include "engine/core/VxPropertyList.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"

VX_DTI_DEFINE(cZoneLayout, VxObject, 0);
VX_DTI_DEFINE_NAMED(cZoneLayout::cDynamicBVHMaster, "cZoneLayout::cDynamicBVHMaster", VxObject, 0);
VX_DTI_DEFINE_NAMED(cZoneLayout::cInGameGroupManager, "cZoneLayout::cInGameGroupManager", VxObject, 0);

using nZone::cLayoutElement;

namespace {

// The calling thread's queue: 0 on the main thread, 1 to 15 on the job
// workers; -1 on any other thread.
s32 callerQueue() {
    const sMain* main = sMain::getInstance();
    if (!main) return 0;
    const s32 index = main->getJobThreadIndex();
    // An index outside the queues gives -1, on which registerElement() files nothing.
    return index >= 0 && index < static_cast<s32>(cZoneLayout::kQueueCount) ? index : -1;
}

// Classes derived from the manager count as well. The constructor falls back on the base manager
// for any other class, which is what makes the cast of new instances in rebuild() valid.
bool isGroupManagerClass(const VxDTI* dti) {
    for (const VxDTI* d = dti; d; d = d->getParent())
        if (d == &cZoneLayout::cInGameGroupManager::DTI) return true;
    return false;
}

}  // namespace

// ---- Tree master -------------------------------------------------------------

void cZoneLayout::cDynamicBVHMaster::push(cLayoutElement* element, u32 queue) {
    // Each thread appends to its own queue; the pending count is shared by all of them and so is
    // raised atomically.
    mQueue[queue].push_back(element);
    std::atomic_ref<s32>(mPending).fetch_add(1, std::memory_order_acq_rel);
}

// Acts on the element's state at flush time, not at the time of the push. An element queued twice
// while dynamic is inserted the first time and, now having a leaf, moved the second time.
void cZoneLayout::cDynamicBVHMaster::flush(const rZone* source) {
    if (mPending == 0) return;
    for (auto& queue : mQueue) {
        for (cLayoutElement* e : queue) {
            auto* leaf = static_cast<cDynamicBVHCollision::Node*>(e->mpTreeLeaf);
            if (e->mIsDynamic) {
                if (!e->mpShapeInfo) continue;
                VxAABB box;
                e->mpShapeInfo->getAABB(&box);
                if (leaf)
                    mDynamicBVH.collisionTreeMove(box, leaf, cDynamicBVHCollision::MOVE_REINSERT);
                else
                    e->mpTreeLeaf = mDynamicBVH.collisionTreeInsert(box, e);
                continue;
            }
            // From here on the element is static: it leaves the tree and gets back the shape
            // stored in the resource, which undoes any movement.
            if (leaf) {
                mDynamicBVH.collisionTreeRemove(leaf);
                e->mpTreeLeaf = nullptr;
            }
            const cLayoutElement* stored = source ? source->getElement(e->mIndex) : nullptr;
            if (stored && stored->mpShapeInfo) {
                // The type is set first so that copyFrom() meets a shape of the same class. It can
                // leave the element without a shape, hence the test that follows.
                e->setShapeType(stored->mpShapeInfo->getShapeType());
                if (e->mpShapeInfo) e->mpShapeInfo->copyFrom(*stored->mpShapeInfo);
            } else {
                e->setShapeInfo(nullptr);
            }
        }
        queue.clear();
    }
    mPending = 0;
    VX_ASSERT(mDynamicBVH.validate());
}

// ---- Group manager -----------------------------------------------------------

void cZoneLayout::cInGameGroupManager::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mIndex", &mIndex, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgEnable", &mFlgEnable);
}

void cZoneLayout::cInGameGroupManager::flush() {
    // The resource is passed along as the source of the stored shapes for elements that have
    // become static.
    if (mpDynamicBvhMaster) mpDynamicBvhMaster->flush(mpSystemOwner ? mpSystemOwner->mpNativeResource : nullptr);
}

void cZoneLayout::cInGameGroupManager::setGroupElementsEnable(bool flag) {
    if (!mpSystemOwner || mIndex == kNoIndex || mIndex >= mpSystemOwner->getGroupCount() || !mpResourceGroupManager)
        return;
    // Members are element indices of the resource; they fit here because rebuild() creates the
    // elements in the same order. An index past the end gives null and is skipped.
    for (u32 member : mpResourceGroupManager->mMembers)
        if (cLayoutElement* e = mpSystemOwner->getElement(member)) e->setEnable(flag);
}

// ---- Layout ------------------------------------------------------------------

cZoneLayout::cZoneLayout(const VxDTI* groupManagerClass)
    : mpGroupManagerClass(isGroupManagerClass(groupManagerClass) ? groupManagerClass : &cInGameGroupManager::DTI) {
    mGroupManagerArray.mAutoDelete = true;
}

cZoneLayout::~cZoneLayout() {
    mpPrivatePool.reset();
    // Elements go before the resource that may own their borrowed shapes.
    mLayoutElementArray.clear();
    mGroupManagerArray.deleteAll(true);
    mpTreeMaster.reset();
    // Last, since the group managers also keep pointers to the resource's groups.
    if (mpNativeResource) mpNativeResource->release();
}

void cZoneLayout::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mIndex", &mIndex, VxProperty::ATTR_READONLY);
    // A second name for the same field, marked so that the value is saved only once.
    list->addMember<VX_TYPE_U32>(this, "mHandle", &mIndex, VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASS>(this, "mGroupManagerArray", &mGroupManagerArray);
    list->addMember<VX_TYPE_VECTOR3>(this, "mWorldOffset", &mWorldOffset, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "mFlgEnableApplyOffset", &mFlgEnableApplyOffset, VxProperty::ATTR_READONLY);
}

void cZoneLayout::setResource(rZone* zone) {
    if (!zone) return;
    if (zone != mpNativeResource) {
        // The new reference is taken before anything is dropped, so a refusal leaves the layout as
        // it was. Setting the current zone again takes no further reference and just rebuilds.
        if (!zone->addRef()) return;
        // The elements may borrow shapes of the old zone: drop them first.
        mLayoutElementArray.clear();
        if (mpNativeResource) mpNativeResource->release();
        mpNativeResource = zone;
    }
    rebuild();
}

void cZoneLayout::rebuild() {
    rZone* zone = mpNativeResource;
    if (!zone) return;
    // A shared pool is the resource's own, so a change made through it shows in every layout that
    // shares it. A private pool is a copy, kept and refilled by later rebuilds.
    if (zone->mFlags & rZone::FLAG_SHARED_POOL) {
        mpContentsPool = &zone->mContentsPool;
    } else {
        if (!mpPrivatePool) mpPrivatePool = std::make_unique<nZone::cContentsPool>();
        mpPrivatePool->copyFrom(zone->mContentsPool);
        mpContentsPool = mpPrivatePool.get();
    }
    // With an unchanged count the elements are refilled in place, so pointers to them survive the
    // rebuild.
    const u32 n = zone->getElementCount();
    if (n != getElementCount()) {
        // Leaves of the old elements go with the trees.
        mpTreeMaster.reset();
        mLayoutElementArray.clear();
        for (u32 i = 0; i < n; ++i) mLayoutElementArray.push_back(std::make_unique<cLayoutElement>());
    }
    // Borrowed shapes are only pointed at and stay with the resource; otherwise each element gets
    // a copy that it can change on its own.
    const bool borrow = (zone->mFlags & rZone::FLAG_BORROW_SHAPES) != 0;
    for (u32 j = 0; j < n; ++j) {
        cLayoutElement& e = *mLayoutElementArray[j];
        const cLayoutElement& src = *zone->getElement(j);
        e.mpOwner = this;
        e.mPriority = src.mPriority;
        e.mUniqueID = src.mUniqueID;
        e.mGroupID = src.mGroupID;
        if (!src.mpShapeInfo)
            e.setShapeInfo(nullptr);
        else if (borrow)
            e.borrowShape(src.mpShapeInfo);
        else {
            e.setShapeType(src.mpShapeInfo->getShapeType());
            if (e.mpShapeInfo) e.mpShapeInfo->copyFrom(*src.mpShapeInfo);
        }
        e.setContentsPoolID(src.mContentsPoolID);
        e.setContentsGroup(src.mContentsGroup);
        e.mIsEnable = src.mIsEnable;
        // Ties the element to its stored counterpart: the flush looks up the shape to restore by
        // this index.
        e.mIndex = j;
        e.mIndexOfLayoutGroup = src.mIndexOfLayoutGroup;
        e.mLayoutGroupIndex = src.mLayoutGroupIndex;
        e.mpContentsPool = mpContentsPool;
        // Only elements with a shape of their own that is not native take over the dynamic flag,
        // and only a change of the flag is queued.
        if (!borrow && !(e.mpShapeInfo && e.mpShapeInfo->mIsNativeData) && e.mIsDynamic != src.mIsDynamic) {
            e.mIsDynamic = src.mIsDynamic;
            registerElement(&e);
        }
    }
    // The group managers take their trees with them: their elements'
    // leaves go too, and the dynamic ones are filed again below.
    const bool groupTrees = zone->mPartitionMode == rZone::PARTITION_GROUP;
    if (groupTrees)
        for (auto& e : mLayoutElementArray) e->mpTreeLeaf = nullptr;
    mGroupManagerArray.deleteAll(false);
    for (u32 j = 0; j < zone->getGroupCount(); ++j) {
        VxObject* o = mpGroupManagerClass->newInstance();
        if (!o) continue;
        auto* g = static_cast<cInGameGroupManager*>(o);
        g->mpResourceGroupManager = zone->getGroup(j);
        g->mIndex = j;
        g->mpSystemOwner = this;
        // Called once group, index and owner are set, but before the manager is in the array, so
        // getGroup() does not find it yet.
        g->onSetup();
        mGroupManagerArray.push(g);
    }
    // Waits until the new managers exist, because registerElement() files into the manager of the
    // element's group. Anything queued in the element loop above went with the old managers.
    if (groupTrees)
        for (auto& e : mLayoutElementArray)
            if (e->mIsDynamic) registerElement(e.get());
}

cLayoutElement* cZoneLayout::getElement(u32 index) const {
    return index < mLayoutElementArray.size() ? mLayoutElementArray[index].get() : nullptr;
}

cZoneLayout::cInGameGroupManager* cZoneLayout::getGroup(u32 index) const {
    return static_cast<cInGameGroupManager*>(mGroupManagerArray.get(index));
}

cZoneLayout::cInGameGroupManager* cZoneLayout::getGroupById(s32 id) const {
    // Searches by the id stored in the resource's group, which need not equal the index; the first
    // match wins.
    for (u32 i = 0; i < getGroupCount(); ++i) {
        cInGameGroupManager* g = getGroup(i);
        if (g && g->mpResourceGroupManager && g->mpResourceGroupManager->mGroupID == id) return g;
    }
    return nullptr;
}

void cZoneLayout::registerElement(cLayoutElement* element) {
    if (!element) return;
    const s32 queue = callerQueue();
    if (queue < 0) return;
    std::unique_ptr<cDynamicBVHMaster>* slot = nullptr;
    if (getPartitionMode() == rZone::PARTITION_GROUP) {
        cInGameGroupManager* g = getGroup(element->mLayoutGroupIndex);
        if (!g) return;
        slot = &g->mpDynamicBvhMaster;
    } else if (getPartitionMode() == rZone::PARTITION_LAYOUT) {
        slot = &mpTreeMaster;
    } else {
        return;
    }
    // Made on the first registration, so a layout or group whose elements are never registered has
    // no tree.
    if (!*slot) *slot = std::make_unique<cDynamicBVHMaster>();
    (*slot)->push(element, static_cast<u32>(queue));
}

// Until this runs, a registered element is still in its tree with the old box, or not there at
// all. Other partition modes keep no trees and do nothing here.
void cZoneLayout::update() {
    if (getPartitionMode() == rZone::PARTITION_GROUP) {
        for (u32 i = 0; i < getGroupCount(); ++i)
            if (cInGameGroupManager* g = getGroup(i)) g->flush();
    } else if (getPartitionMode() == rZone::PARTITION_LAYOUT && mpTreeMaster) {
        mpTreeMaster->flush(mpNativeResource);
    }
}

void cZoneLayout::shiftOrigin(const VxVector4& shift, const VxVector4& origin) {
    mFlgEnableApplyOffset = true;
    // A zero origin means a relative shift: offset (10, 0, 0) with shift (5, 0, -2) gives (15, 0,
    // -2). Any other origin replaces the offset and the shift is ignored: origin (100, 0, 0) gives
    // (100, 0, 0).
    if (origin.x == 0.0f && origin.y == 0.0f && origin.z == 0.0f && origin.w == 0.0f)
        mWorldOffset = VxVector4{mWorldOffset.x + shift.x, mWorldOffset.y + shift.y, mWorldOffset.z + shift.z, 0.0f};
    else
        mWorldOffset = VxVector4{origin.x, origin.y, origin.z, 0.0f};
}

bool cZoneLayout::canUseLayoutGrid() const {
    if (!mpNativeResource || !mpTreeMaster) return true;
    // With 10 elements, 3 leaves give false and 10 give true. Queued elements count only after a
    // flush has inserted them.
    return mpTreeMaster->mDynamicBVH.getLeafNum() >= getElementCount();
}

bool cZoneLayout::canUseGroupGrid(const cInGameGroupManager& group) const {
    if (!group.mpDynamicBvhMaster || !group.mpResourceGroupManager) return true;
    // The same comparison within one group, against its member count instead of the layout's
    // element count.
    return group.mpDynamicBvhMaster->mDynamicBVH.getLeafNum() >= group.mpResourceGroupManager->mMembers.size();
}
