/*
 * Runs the per-step overlap tests between registered collision nodes and reports them to listeners
 * through numbered events. Each layer holds an array of node lists, and each step of a frame uses
 * the list at mStepIndex. Callers register passive and active nodes for the coming step; step then
 * refreshes and groups the passive ones, tests every active one against them, and sends the end
 * events. Registrations last one step and their records are pooled, while queued persistent
 * entries stay in a list until their removal is queued. beginFrame must run before a new frame's
 * registrations, since it empties the lists and returns to index 0.
 */
#include "engine/collision/sCollisionCollider.h"

#include <algorithm>
#include <cstdint>

#include "engine/app/sMain.h"
#include "engine/base/VxAssert.h"
#include "engine/collision/VxGeometry.h"
#include "engine/collision/sCollisionNode.h"

namespace sCollision {

VX_DTI_DEFINE_NAMED(ActiveNodeInfo, "sCollision::ActiveNodeInfo", VxObject, 0);
VX_DTI_DEFINE_NAMED(ColliderActiveNodeInfo, "sCollision::ColliderActiveNodeInfo", ActiveNodeInfo, 0);
VX_DTI_DEFINE_NAMED(ColliderPassiveNodeInfo, "sCollision::ColliderPassiveNodeInfo", VxObject, 0);
VX_DTI_DEFINE_NAMED(NodeList, "sCollision::NodeList", VxObject, 0);
VX_DTI_DEFINE_NAMED(Collider, "sCollision::Collider", VxObject, 0);
VX_DTI_DEFINE_NAMED(Collider::cNodeListArray, "sCollision::Collider::cNodeListArray", VxArray, 0);

using nCollision::cCollisionNodeGroup;
using nCollision::cCollisionNodeObject;

namespace {

// Registrations and queues are kept in one vector per thread slot; a caller appends only to the
// vector of its own slot, so registering needs no lock on them.
constexpr u32 kSlots = kCollisionThreadSlotCount;

template <class T>
void deleteAndClear(std::vector<T*>& list) {
    for (T* p : list) delete p;
    list.clear();
}

// Removes only the first match and keeps the order of the rest. The answer lets mergePersistent go
// on to search the queues of new entries when the item was not in the merged list.
template <class T>
bool eraseFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

void updatePassive(cCollisionNodeObject* node) {
    node->setup();
    node->recomputeBoundingAABB();
}

// markSetup is asked before setup runs, and its answer alone decides whether the bounding box is
// recomputed. A passive node has its box recomputed every time instead.
void updateActive(cCollisionNodeObject* node) {
    const bool due = node->markSetup(false);
    node->setup();
    if (due) node->recomputeBoundingAABB();
}

// Context of one active node's pair tests.
struct TestContext {
    NodeList* list;
    ActiveNodeInfo* info;
};

// Called by the pair test for each contact, with i and j as the indices of the pair in a and b.
// The listener gets event 0 first, then b is told if it is a Node.
void contactHit(void* context, cCollisionNodeObject* a, cCollisionNodeObject* b, s32 i, s32 j,
                const VxHitResult* contactIn, void*) {
    auto* ctx = static_cast<TestContext*>(context);
    ActiveNodeInfo& info = *ctx->info;
    // The record is the pair test's own; the listeners may read it as theirs.
    auto* contact = const_cast<VxHitResult*>(contactIn);
    // The sign is flipped in place, so 0.02 becomes -0.02 for both receivers below. Flipping it
    // again for the second one would undo the change, because they share the record.
    contact->separation = -contact->separation;
    if (info.mpListener && info.mpEventCallback)
        (info.mpListener->*info.mpEventCallback)(0, a, b, contact, info.mUserValue, 0, i, j, 0);
    // The type check makes the static_cast valid: a plain cCollisionNodeObject has no notifyHit to
    // call here. The indices go over swapped, j before i, since b sees the pair from its own side.
    if (b->isKindOf(&Node::DTI)) {
        static_cast<Node*>(b)->notifyHit(1, a, reinterpret_cast<void*>(static_cast<uintptr_t>(info.mUserValue)),
                                         contact, 0, j, reinterpret_cast<void*>(static_cast<intptr_t>(i)), 0);
    }
}

// Calls through the listener without checking it, as pairFilterThunk does too. testActiveNode
// therefore passes either thunk only when both the listener and the matching filter are set.
bool nodeFilterThunk(void* context, cCollisionNodeObject* a, cCollisionNodeObject* b, void*) {
    const ActiveNodeInfo& info = *static_cast<TestContext*>(context)->info;
    return (info.mpListener->*info.mpNodeFilter)(a, b, info.mUserValue);
}

bool pairFilterThunk(void* context, cCollisionNodeObject* a, cCollisionNodeObject* b, s32 i, s32 j, void*) {
    const ActiveNodeInfo& info = *static_cast<TestContext*>(context)->info;
    return (info.mpListener->*info.mpPairFilter)(a, b, i, j, info.mUserValue);
}

// The one gate to the pair test for every query path. It turns away a null node, one without
// geometry, an inactive one and the active node itself, so a node registered as both active and
// passive never hits itself. True means the test counted at least one hit.
bool testActiveNode(TestContext& ctx, cCollisionNodeObject* other) {
    cCollisionNodeObject* node = ctx.info->mpNode;
    if (!other || other->getGeometryNum() == 0 || !other->isActive() || other == node) return false;
    const ActiveNodeInfo& info = *ctx.info;
    const bool listener = info.mpListener != nullptr;
    nCollision::NodeTestResult result;
    node->testNode(result, other, info.mTestKind, &ctx, contactHit,
                   listener && info.mpNodeFilter ? nodeFilterThunk : nullptr,
                   listener && info.mpPairFilter ? pairFilterThunk : nullptr, ctx.info);
    return result.mHitNum != 0;
}

// Event 3 closes a step for one active node. It is sent whether or not the node hit anything, so a
// listener can use it to notice that contacts have stopped.
void reportEnd(const ActiveNodeInfo& info) {
    if (info.mpListener && info.mpEventCallback)
        (info.mpListener->*info.mpEventCallback)(3, info.mpNode, nullptr, nullptr, info.mUserValue, 0, 0, 0, 0);
}

void reportNodeHit(const ActiveNodeInfo& info, cCollisionNodeObject* other) {
    if (info.mpListener && info.mpEventCallback)
        (info.mpListener->*info.mpEventCallback)(4, info.mpNode, other, nullptr, info.mUserValue, 0, 0, 0, 0);
}

// Leaf callback of the group tree: the leaf's user pointer is a whole group, so each member is
// tested in turn. The loop does not stop at the first hit, because each member's contacts have to
// be reported.
int groupLeafHit(void* context, const VxGeometry*, void* userPointer, void*) {
    auto* ctx = static_cast<TestContext*>(context);
    auto* group = static_cast<cCollisionNodeGroup*>(userPointer);
    int hit = 0;
    for (u32 k = 0; k < group->getNodeNum(); ++k) {
        auto* other = static_cast<cCollisionNodeObject*>(group->getNode(k));
        if (testActiveNode(*ctx, other)) hit = 1;
    }
    return hit;
}

int passiveLeafHit(void* context, const VxGeometry*, void* userPointer, void*) {
    return testActiveNode(*static_cast<TestContext*>(context), static_cast<cCollisionNodeObject*>(userPointer)) ? 1 : 0;
}

}  // namespace

// --- NodeList ----------------------------------------------------------------

NodeList::~NodeList() {
    // Infos still registered for this step would otherwise be lost: they go
    // to the pool that reset destroys.
    beginFrame();
    // reset frees the pools and the groups but not the queues of new entries. Those not yet merged
    // belong to this list as well and are deleted below.
    reset();
    for (u32 s = 0; s < kSlots; ++s) {
        deleteAndClear(mNewActive[s]);
        deleteAndClear(mNewPassive[s]);
    }
}

// Ends the life of the registrations of the last step. Passive vectors hold borrowed node pointers
// and are just cleared; active records are owned, so they move to the pool of the same slot for
// reuse.
void NodeList::beginFrame() {
    for (u32 s = 0; s < kSlots; ++s) {
        mPassive[s].clear();
        mInfoPool[s].insert(mInfoPool[s].end(), mActive[s].begin(), mActive[s].end());
        mActive[s].clear();
    }
}

// A pooled record still carries the values of its last use, so the caller has to write every field
// it relies on, as addActiveNode does.
ActiveNodeInfo* NodeList::takeActiveInfo(u32 slot) {
    std::vector<ActiveNodeInfo*>& pool = mInfoPool[slot];
    if (pool.empty()) return new ActiveNodeInfo();
    ActiveNodeInfo* info = pool.back();
    pool.pop_back();
    return info;
}

// Every group handed out is also entered in mGroups, which is what recycleGroups and reset go
// through. A reused group is cleared first so that it does not keep its old members.
cCollisionNodeGroup* NodeList::takeGroup() {
    cCollisionNodeGroup* group = nullptr;
    if (!mGroupPool.empty()) {
        group = mGroupPool.back();
        mGroupPool.pop_back();
        group->clear();
    } else {
        group = new cCollisionNodeGroup();
    }
    mGroups.push_back(group);
    return group;
}

// The tree's leaves carry group pointers, so they are released together with the groups; otherwise
// a query could reach a group that has since been refilled with other nodes.
void NodeList::recycleGroups() {
    mGroupPool.insert(mGroupPool.end(), mGroups.begin(), mGroups.end());
    mGroups.clear();
    mGroupTree.collisionTreeReleaseAll();
}

// The capacities are per slot, not shared: a passiveCapacity of 64 gives each slot's vector room
// for 64 nodes.
bool NodeList::reserve(u32 passiveCapacity, u32 activeCapacity) {
    for (u32 s = 0; s < kSlots; ++s) {
        mPassive[s].reserve(passiveCapacity);
        mActive[s].reserve(activeCapacity);
    }
    return true;
}

// Active records still registered stay untouched, since only pooled ones are freed. The groups are
// gone afterwards, so until the next build a query finds only the persistent passive nodes.
void NodeList::reset() {
    for (u32 s = 0; s < kSlots; ++s) {
        deleteAndClear(mInfoPool[s]);
        mInfoPool[s].shrink_to_fit();
    }
    // The group tree's leaves point at the groups about to go.
    mGroupTree.collisionTreeReleaseAll();
    deleteAndClear(mGroups);
    deleteAndClear(mGroupPool);
    mGroups.shrink_to_fit();
    mGroupPool.shrink_to_fit();
    mGroupTree.collisionTreePurgePool();
    mPassiveTree.collisionTreePurgePool();
}

// Queues an entry that the list owns from here on. It takes part in no query before the next
// buildList merges it; null is ignored.
void NodeList::queueNewPassive(ColliderPassiveNodeInfo* entry) {
    if (entry) mNewPassive[static_cast<u32>(getThreadSlot())].push_back(entry);
}

void NodeList::queueNewActive(ColliderActiveNodeInfo* entry) {
    if (entry) mNewActive[static_cast<u32>(getThreadSlot())].push_back(entry);
}

// Hands the entry back for deletion at the next merge. Until then it is still tested against, so
// its node must stay alive that long, and the caller must not queue the same entry twice.
void NodeList::queueRemovePassive(ColliderPassiveNodeInfo* entry) {
    if (entry) mRemovePassive[static_cast<u32>(getThreadSlot())].push_back(entry);
}

void NodeList::queueRemoveActive(ColliderActiveNodeInfo* entry) {
    if (entry) mRemoveActive[static_cast<u32>(getThreadSlot())].push_back(entry);
}

// --- query -------------------------------------------------------------------

bool queryNode(NodeList& list, ActiveNodeInfo& info) {
    cCollisionNodeObject* node = info.mpNode;
    if (!node || node->getGeometryNum() == 0) return false;
    const VxAABB box = node->getBoundingAABB();
    TestContext ctx{&list, &info};
    bool hit = false;
    if (!list.mUseTrees) {
        for (cCollisionNodeGroup* group : list.mGroups) {
            // One box test can drop a whole group. The group's area covers its members, so the
            // members are tested one by one only when the area touches.
            if (!nCollision::boxesTouch(group->mAreaAABB, box)) continue;
            for (u32 k = 0; k < group->getNodeNum(); ++k) {
                auto* other = static_cast<cCollisionNodeObject*>(group->getNode(k));
                if (!testActiveNode(ctx, other)) continue;
                reportNodeHit(info, other);
                hit = true;
            }
        }
        for (ColliderPassiveNodeInfo* entry : list.mPersistentPassive) {
            if (!entry->mpNode || !testActiveNode(ctx, entry->mpNode)) continue;
            reportNodeHit(info, entry->mpNode);
            hit = true;
        }
    } else {
        VxGeomAABB shape;
        shape.mAABB = box;
        const int a = list.mGroupTree.collisionTreeQuery(&shape, &ctx, groupLeafHit, nullptr, false);
        const int b = list.mPassiveTree.collisionTreeQuery(&shape, &ctx, passiveLeafHit, nullptr, false);
        // Both trees are queried before the answers are joined; a short-circuit between the two
        // calls would lose the persistent nodes' contacts whenever a group had hit.
        hit = (a | b) != 0;
    }
    if (hit && info.mpListener && info.mpEventCallback)
        (info.mpListener->*info.mpEventCallback)(2, node, nullptr, nullptr, info.mUserValue, 0, 0, 0, 0);
    return hit;
}

// --- Collider ----------------------------------------------------------------

Collider::~Collider() { destroyLayers(); }

void Collider::destroyLayers() {
    for (cNodeListArray* layer : mLayers) delete layer;
    mLayers.clear();
}

// A true answer also guarantees that sMain exists, which buildList and queryActive rely on when
// they add jobs. With a single job thread the work stays on the caller.
bool Collider::runsParallel(u8 flag) const {
    const sMain* main = sMain::getInstance();
    return flag && main && main->getFrameJobThreadNum() > 1;
}

// Drops any earlier layers with their lists, so it can be called again with another count.
// Building and querying start parallel when there is more than one job thread; finishing starts
// sequential.
void Collider::initialize(u32 layerCount) {
    destroyLayers();
    for (u32 i = 0; i < layerCount; ++i) mLayers.push_back(new cNodeListArray());
    setListCount(mListsPerLayer);
    const sMain* main = sMain::getInstance();
    const u8 parallel = main && main->getFrameJobThreadNum() > 1 ? 1 : 0;
    mBuildParallel = parallel;
    mQueryParallel = parallel;
    mFinishParallel = 0;
}

// Brings every layer to the same number of lists, removing from the end so that each remaining
// list's mIndex still equals its position. Capacity grows by 16 at a time: a full array of 16 gets
// room for 32.
void Collider::setListCount(u32 count) {
    mListsPerLayer = count;
    for (cNodeListArray* layer : mLayers) {
        while (layer->getLength() > count) layer->erase(layer->getLength() - 1);
        while (layer->getLength() < count) {
            auto* list = new NodeList();
            list->mIndex = layer->getLength();
            list->reserve(mPassiveCapacity, mActiveCapacity);
            if (layer->mLength == layer->mCapacity) layer->reserve(layer->mCapacity + 16);
            layer->push(list);
        }
    }
}

// A frame may make more steps than there are lists. With 2 lists, registrations for a third step
// find none and are skipped; beginFrame then raises mListsPerLayer to 3, and the next frame's
// third step gets its list created here.
NodeList* Collider::currentList(u32 layer) {
    NodeList* list = getList(layer, mStepIndex);
    if (list) return list;
    setListCount(mListsPerLayer);
    return getList(layer, mStepIndex);
}

NodeList* Collider::getList(u32 layer, u32 index) const {
    return layer < mLayers.size() ? mLayers[layer]->getList(index) : nullptr;
}

void Collider::addPassiveNode(cCollisionNodeObject* node, u32 layerMask) {
    if (mDisabled || !node) return;
    const auto slot = static_cast<u32>(getThreadSlot());
    // Bit l of the mask selects layer l, so a mask of 5 means layers 0 and 2. The bound of 32
    // keeps the shift within the width of the mask.
    for (u32 l = 0; l < mLayers.size() && l < 32; ++l) {
        if ((layerMask & (1u << l)) == 0) continue;
        NodeList* list = currentList(l);
        if (!list) continue;
        list->mPassive[slot].push_back(node);
        node->resetSetup();
    }
}

// Registers the node for the coming step only, with one record per selected layer. The node and
// the listener are borrowed and must outlive that step. The result is 0 in every case, so it tells
// nothing about success.
s32 Collider::addActiveNode(cCollisionNodeObject* node, u32 layerMask, VxObject* listener,
                            ColliderEventCallback eventCallback, u32 userValue, u32 testKind,
                            ColliderNodeFilter nodeFilter, ColliderPairFilter pairFilter) {
    if (mDisabled || !node) return 0;
    const auto slot = static_cast<u32>(getThreadSlot());
    for (u32 l = 0; l < mLayers.size() && l < 32; ++l) {
        if ((layerMask & (1u << l)) == 0) continue;
        NodeList* list = currentList(l);
        if (!list) continue;
        ActiveNodeInfo* info = list->takeActiveInfo(slot);
        list->mActive[slot].push_back(info);
        info->mpNode = node;
        info->mpListener = listener;
        info->mpEventCallback = eventCallback;
        info->mpNodeFilter = nodeFilter;
        info->mpPairFilter = pairFilter;
        info->mUserValue = userValue;
        info->mTestKind = testKind;
        node->resetSetup();
    }
    return 0;
}

// Tests a node at once against a list that was already stepped this frame. After two steps,
// indices 0 and 1 are accepted and 2 is refused, because its groups are not built yet. The record
// can live on the stack, as queryNode has finished with it on return. No end event is sent.
void Collider::checkNode(cCollisionNodeObject* node, u32 layerMask, u32 listIndex, VxObject* listener,
                         ColliderEventCallback eventCallback, u32 userValue, u32 testKind,
                         ColliderNodeFilter nodeFilter, ColliderPairFilter pairFilter) {
    if (mDisabled || !node || listIndex >= mStepIndex) return;
    for (u32 l = 0; l < mLayers.size() && l < 32; ++l) {
        if ((layerMask & (1u << l)) == 0) continue;
        NodeList* list = getList(l, listIndex);
        if (!list) continue;
        ActiveNodeInfo info;
        info.mpNode = node;
        info.mpListener = listener;
        info.mpEventCallback = eventCallback;
        info.mpNodeFilter = nodeFilter;
        info.mpPairFilter = pairFilter;
        info.mUserValue = userValue;
        info.mTestKind = testKind;
        node->resetSetup();
        node->setup();
        node->recomputeBoundingAABB();
        queryNode(*list, info);
    }
}

void Collider::beginFrame() {
    // mStepIndex still holds the number of steps made in the last frame, so it has to be read
    // before it is set to 0.
    mListsPerLayer = std::max(mListsPerLayer, mStepIndex);
    mStepIndex = 0;
    for (cNodeListArray* layer : mLayers)
        for (u32 i = 0; i < layer->getLength(); ++i) layer->getList(i)->beginFrame();
}

void Collider::updatePassiveSlot(uintptr_t slot) {
    for (cCollisionNodeObject* node : mpJobList->mPassive[slot])
        if (node) updatePassive(node);
}

void Collider::updateActiveSlot(uintptr_t slot) {
    for (ActiveNodeInfo* info : mpJobList->mActive[slot])
        if (info->mpNode) updateActive(info->mpNode);
}

// The argument was turned from an ActiveNodeInfo pointer into an integer, after any conversion
// from ColliderActiveNodeInfo, so casting back to exactly that type is valid.
void Collider::queryJob(uintptr_t info) { queryNode(*mpJobList, *reinterpret_cast<ActiveNodeInfo*>(info)); }

void Collider::buildSequential(NodeList& list) { buildList(list, false); }

// Prepares a list for querying, in a fixed order: passive nodes are refreshed first because
// grouping needs their boxes, persistent entries are merged next, and the step's active nodes are
// refreshed last. mpJobList is shared by all jobs, so one list's jobs must be done before the next
// list is built.
void Collider::buildList(NodeList& list, bool parallel) {
    mpJobList = &list;
    sMain* main = sMain::getInstance();
    if (parallel) {
        for (uintptr_t s = 0; s < kSlots; ++s)
            main->addJob(sMain::JOB_ARG, this, sMain::jobMethod<&Collider::updatePassiveSlot>(), s);
        main->runJobs(sMain::JOB_ARG);
    } else {
        for (u32 s = 0; s < kSlots; ++s) updatePassiveSlot(s);
    }
    buildGroups(list);
    // The totals count only the nodes registered for this step; persistent entries are not in
    // them. That is why finishList looks at both.
    list.mPassiveTotal = 0;
    list.mActiveTotal = 0;
    for (u32 s = 0; s < kSlots; ++s) {
        list.mPassiveTotal += static_cast<u32>(list.mPassive[s].size());
        list.mActiveTotal += static_cast<u32>(list.mActive[s].size());
    }
    mergePersistent(list);
    VX_ASSERT(list.mPassiveTree.validate() && list.mGroupTree.validate());
    if (parallel) {
        for (uintptr_t s = 0; s < kSlots; ++s)
            main->addJob(sMain::JOB_ARG, this, sMain::jobMethod<&Collider::updateActiveSlot>(), s);
        main->runJobs(sMain::JOB_ARG);
    } else {
        for (u32 s = 0; s < kSlots; ++s) updateActiveSlot(s);
    }
}

void Collider::buildGroups(NodeList& list) {
    // Groups: runs of consecutive touching passive nodes.
    list.recycleGroups();
    cCollisionNodeGroup* current = nullptr;
    // The current group carries over from one slot to the next, and only the latest group is
    // tried. If A and B join and C is refused, C opens a second group; a later D that touches only
    // A does not go back to the first.
    for (u32 s = 0; s < kSlots; ++s) {
        for (cCollisionNodeObject* node : list.mPassive[s]) {
            if (!node) continue;
            if (!current) current = list.takeGroup();
            if (!current->addNode(node)) {
                current = list.takeGroup();
                current->addNode(node);
            }
        }
    }
    if (list.mUseTrees || list.mBuildGroupTree)
        for (cCollisionNodeGroup* group : list.mGroups) list.mGroupTree.collisionTreeInsert(group->mAreaAABB, group);
}

void Collider::mergePersistent(NodeList& list) {
    // Persistent entries: removals, marking, refresh, merging.
    for (u32 s = 0; s < kSlots; ++s) {
        for (ColliderPassiveNodeInfo* entry : list.mRemovePassive[s]) {
            // The leaf must go before the entry is deleted, since it carries the node pointer and
            // would keep a removed node in the queries.
            if (entry->mpLeaf) list.mPassiveTree.collisionTreeRemove(entry->mpLeaf);
            entry->mpLeaf = nullptr;
            // An entry removed before it was ever merged is still in a queue of new entries,
            // perhaps of another slot, so all of them are searched. Left there, it would be merged
            // below after its deletion.
            if (!eraseFirst(list.mPersistentPassive, entry))
                for (u32 t = 0; t < kSlots && !eraseFirst(list.mNewPassive[t], entry); ++t) {}
        }
        deleteAndClear(list.mRemovePassive[s]);
        for (ColliderActiveNodeInfo* entry : list.mRemoveActive[s]) {
            if (!eraseFirst(list.mPersistentActive, entry))
                for (u32 t = 0; t < kSlots && !eraseFirst(list.mNewActive[t], entry); ++t) {}
        }
        deleteAndClear(list.mRemoveActive[s]);
    }
    // Both marking passes finish before any persistent node is set up, so a node held by several
    // entries is not marked again after its refresh.
    for (ColliderPassiveNodeInfo* entry : list.mPersistentPassive)
        if (entry->mEnabled && entry->mpNode) entry->mpNode->resetSetup();
    for (ColliderActiveNodeInfo* entry : list.mPersistentActive)
        if (entry->mEnabled && entry->mpNode && entry->mpNode->mSetupDone) entry->mpNode->resetSetup();
    for (ColliderPassiveNodeInfo* entry : list.mPersistentPassive) {
        if (!entry->mpNode) continue;
        entry->mpNode->setup();
        if (!entry->mEnabled) continue;
        entry->mpNode->recomputeBoundingAABB();
        if (!list.mUseTrees) continue;
        // Leaves last across steps, so a known one is moved to the new box. An entry without a
        // leaf, such as one merged while mUseTrees was off, is inserted now.
        if (entry->mpLeaf)
            list.mPassiveTree.collisionTreeMove(entry->mpNode->getBoundingAABB(), entry->mpLeaf,
                                                cDynamicBVHCollision::MOVE_REINSERT);
        else
            entry->mpLeaf = list.mPassiveTree.collisionTreeInsert(entry->mpNode->getBoundingAABB(), entry->mpNode);
    }
    for (ColliderActiveNodeInfo* entry : list.mPersistentActive) {
        if (!entry->mpNode) continue;
        if (entry->mEnabled)
            updateActive(entry->mpNode);
        else if (entry->mpNode->markSetup(false))
            entry->mpNode->setup();
    }
    // New entries join after the loops over the persistent ones; joining earlier would refresh
    // them twice in the same merge.
    for (u32 s = 0; s < kSlots; ++s) {
        for (ColliderPassiveNodeInfo* entry : list.mNewPassive[s]) {
            if (!entry->mpNode) continue;
            updatePassive(entry->mpNode);
            if (list.mUseTrees)
                entry->mpLeaf = list.mPassiveTree.collisionTreeInsert(entry->mpNode->getBoundingAABB(), entry->mpNode);
        }
        list.mPersistentPassive.insert(list.mPersistentPassive.end(), list.mNewPassive[s].begin(),
                                       list.mNewPassive[s].end());
        list.mNewPassive[s].clear();
        for (ColliderActiveNodeInfo* entry : list.mNewActive[s])
            if (entry->mpNode) updateActive(entry->mpNode);
        list.mPersistentActive.insert(list.mPersistentActive.end(), list.mNewActive[s].begin(),
                                      list.mNewActive[s].end());
        list.mNewActive[s].clear();
    }
}

// Queries every active record, the step's own first and then the persistent ones. In parallel each
// record is a job of its own, so listener callbacks may run on job threads and in no fixed order.
void Collider::queryActive(NodeList& list, bool parallel) {
    mpJobList = &list;
    sMain* main = sMain::getInstance();
    auto each = [&](ActiveNodeInfo* info) {
        if (parallel)
            main->addJob(sMain::JOB_ARG_B, this, sMain::jobMethod<&Collider::queryJob>(),
                         reinterpret_cast<uintptr_t>(info));
        else
            queryNode(list, *info);
    };
    for (u32 s = 0; s < kSlots; ++s)
        for (ActiveNodeInfo* info : list.mActive[s]) each(info);
    for (ColliderActiveNodeInfo* entry : list.mPersistentActive) each(entry);
    if (parallel) main->runJobs(sMain::JOB_ARG_B);
}

// Runs after the queries of all layers, so an end event never comes before a contact of the same
// step.
void Collider::finishList(NodeList& list) {
    if (list.mPersistentActive.empty() && list.mActiveTotal == 0) return;
    for (u32 s = 0; s < kSlots; ++s)
        for (ActiveNodeInfo* info : list.mActive[s]) reportEnd(*info);
    for (ColliderActiveNodeInfo* entry : list.mPersistentActive) reportEnd(*entry);
}

void Collider::buildLists() {
    const bool parallel = runsParallel(mBuildParallel);
    for (u32 l = 0; l < mLayers.size(); ++l) {
        NodeList* list = getList(l, mStepIndex);
        if (!list || !list->mEnabled) continue;
        if (parallel)
            buildList(*list, true);
        else
            buildSequential(*list);
    }
}

void Collider::queryLists() {
    const bool parallel = runsParallel(mQueryParallel);
    // mLayerBit names the layer being worked on, in the form of the registration masks: 1, 2, 4
    // for layers 0, 1, 2. It moves on past disabled lists too, which keeps it matched to the
    // index.
    mLayerBit = 1;
    for (u32 l = 0; l < mLayers.size(); ++l, mLayerBit <<= 1) {
        NodeList* list = getList(l, mStepIndex);
        if (list && list->mEnabled) queryActive(*list, parallel);
    }
}

void Collider::finishLists() {
    mLayerBit = 1;
    for (u32 l = 0; l < mLayers.size(); ++l, mLayerBit <<= 1) {
        NodeList* list = getList(l, mStepIndex);
        if (list && list->mEnabled) finishList(*list);
    }
}

// Moving the index on last makes the list just tested available to checkNode and directs further
// registrations to the next one.
void Collider::step() {
    buildLists();
    queryLists();
    finishLists();
    mpJobList = nullptr;
    ++mStepIndex;
}

void Collider::resetLists() {
    for (cNodeListArray* layer : mLayers)
        for (u32 i = 0; i < layer->getLength(); ++i) layer->getList(i)->reset();
}

void Collider::reserveLists(u32 layerMask, u32 passiveCapacity, u32 activeCapacity) {
    for (u32 l = 0; l < mLayers.size() && l < 32; ++l) {
        if ((layerMask & (1u << l)) == 0) continue;
        for (u32 i = 0; i < mLayers[l]->getLength(); ++i)
            mLayers[l]->getList(i)->reserve(passiveCapacity, activeCapacity);
    }
}

// Clearing mDisabled lets addPassiveNode, addActiveNode and checkNode work again. Clearing
// mBuildGroupTree leaves the group tree to be built only for lists that use trees.
void Collider::enableAll() {
    for (cNodeListArray* layer : mLayers)
        for (u32 i = 0; i < layer->getLength(); ++i) layer->getList(i)->mBuildGroupTree = 0;
    mDisabled = 0;
}

}  // namespace sCollision
