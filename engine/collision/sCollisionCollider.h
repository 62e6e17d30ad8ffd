#pragma once
// The collider: lets collision nodes find each other once a frame. Nodes are
// registered during the frame, on any thread, as passive (only to be hit) or
// active (told through a listener what they hit), into layers chosen by a bit
// mask; each layer keeps one node list per collider step of the frame. The
// step updates the registered nodes, packs the passive ones into node groups,
// tests every active node against the groups and the persistent passive
// entries, and reports contacts, hits and the end of the step.
//
// Registration touches only the calling thread's slot of the current list
// (no lock); threads outside the job system share slot 40 and must not
// register at the same time. Registration must not overlap the step;
// listeners are called from several job threads at once.

#include <vector>

#include "engine/collision/CollisionThreadSlot.h"
#include "engine/collision/cCollisionNode.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxArray.h"

namespace sCollision {

class NodeList;

// The event callback: (code, active node, other node, contact record, user
// value, 0, geometry index in the active node, geometry index in the other
// node, 0). Codes: 0 contact, 2 anything hit in the step, 3 end of the
// step, 4 a node hit.
using ColliderEventCallback = void (VxObject::*)(u32 code, nCollision::cCollisionNodeObject* node,
                                                 nCollision::cCollisionNodeObject* other, VxHitResult* contact,
                                                 u32 userValue, s32 a5, s32 nodeGeometry, s32 otherGeometry, s32 a8);
using ColliderNodeFilter = bool (VxObject::*)(nCollision::cCollisionNodeObject* node,
                                              nCollision::cCollisionNodeObject* candidate, u32 userValue);
using ColliderPairFilter = bool (VxObject::*)(nCollision::cCollisionNodeObject* node,
                                              nCollision::cCollisionNodeObject* candidate, s32 nodeGeometry,
                                              s32 candidateGeometry, u32 userValue);

class ActiveNodeInfo : public VxObject {
    VX_DTI_DECLARE(ActiveNodeInfo)

public:
    nCollision::cCollisionNodeObject* mpNode = nullptr;
    VxObject* mpListener = nullptr;
    ColliderEventCallback mpEventCallback = nullptr;
    ColliderNodeFilter mpNodeFilter = nullptr;
    ColliderPairFilter mpPairFilter = nullptr;
    u32 mUserValue = 0;
    u32 mTestKind = 1;
};

// An active entry that stays from frame to frame.
class ColliderActiveNodeInfo : public ActiveNodeInfo {
    VX_DTI_DECLARE(ColliderActiveNodeInfo)

public:
    u32 mWord = 0;
    s32 mId = -1;
    bool mEnabled = true;
};

// A passive entry that stays from frame to frame.
class ColliderPassiveNodeInfo : public VxObject {
    VX_DTI_DECLARE(ColliderPassiveNodeInfo)

public:
    u32 mWord = 0;
    s32 mId = -1;
    nCollision::cCollisionNodeObject* mpNode = nullptr;
    bool mEnabled = true;
    cDynamicBVHCollision::Node* mpLeaf = nullptr;
};

class NodeList : public VxObject {
    VX_DTI_DECLARE(NodeList)

public:
    template <class T>
    using PerSlot = std::vector<T*>[kCollisionThreadSlotCount];

    NodeList() = default;
    ~NodeList() override;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    // Empties the passive and active lists; the used infos go to their
    // slot's pool.
    void beginFrame();
    ActiveNodeInfo* takeActiveInfo(u32 slot);
    nCollision::cCollisionNodeGroup* takeGroup();
    void recycleGroups();
    bool reserve(u32 passiveCapacity, u32 activeCapacity);
    // Gives back every pooled info, group and tree node.
    void reset();

    // Persistent entries, merged or removed by the next step. The list owns
    // queued new entries; removed entries are destroyed by the step.
    void queueNewPassive(ColliderPassiveNodeInfo* entry);
    void queueNewActive(ColliderActiveNodeInfo* entry);
    void queueRemovePassive(ColliderPassiveNodeInfo* entry);
    void queueRemoveActive(ColliderActiveNodeInfo* entry);

    u8 mEnabled = 1;
    u32 mIndex = 0;
    u8 mUseTrees = 0;
    u8 mBuildGroupTree = 0;
    PerSlot<nCollision::cCollisionNodeObject> mPassive;
    PerSlot<ActiveNodeInfo> mActive;
    PerSlot<ActiveNodeInfo> mInfoPool;
    std::vector<nCollision::cCollisionNodeGroup*> mGroups;
    std::vector<nCollision::cCollisionNodeGroup*> mGroupPool;
    u32 mPassiveTotal = 0;
    u32 mActiveTotal = 0;
    cDynamicBVHCollision mGroupTree;
    PerSlot<ColliderActiveNodeInfo> mNewActive;
    PerSlot<ColliderPassiveNodeInfo> mNewPassive;
    PerSlot<ColliderActiveNodeInfo> mRemoveActive;
    PerSlot<ColliderPassiveNodeInfo> mRemovePassive;
    std::vector<ColliderActiveNodeInfo*> mPersistentActive;
    std::vector<ColliderPassiveNodeInfo*> mPersistentPassive;
    cDynamicBVHCollision mPassiveTree;
};

class Collider : public VxObject {
    VX_DTI_DECLARE(Collider)

public:
    class cNodeListArray : public VxArray {
        VX_DTI_DECLARE(cNodeListArray)

    public:
        cNodeListArray() { mAutoDelete = true; }
        NodeList* getList(u32 index) const { return static_cast<NodeList*>(get(index)); }
    };

    Collider() = default;
    ~Collider() override;
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    void initialize(u32 layerCount);
    void setListCount(u32 count);
    void addPassiveNode(nCollision::cCollisionNodeObject* node, u32 layerMask);
    s32 addActiveNode(nCollision::cCollisionNodeObject* node, u32 layerMask, VxObject* listener,
                      ColliderEventCallback eventCallback, u32 userValue, u32 testKind,
                      ColliderNodeFilter nodeFilter = nullptr, ColliderPairFilter pairFilter = nullptr);
    // An immediate query against lists a step of this frame has built.
    void checkNode(nCollision::cCollisionNodeObject* node, u32 layerMask, u32 listIndex, VxObject* listener,
                   ColliderEventCallback eventCallback, u32 userValue, u32 testKind,
                   ColliderNodeFilter nodeFilter = nullptr, ColliderPairFilter pairFilter = nullptr);
    void beginFrame();
    void step();
    void resetLists();
    void reserveLists(u32 layerMask, u32 passiveCapacity, u32 activeCapacity);
    void enableAll();
    u32 getLayerCount() const { return static_cast<u32>(mLayers.size()); }
    NodeList* getList(u32 layer, u32 index) const;
    // Hands every passive node a query may meet to `visit` (which answers
    // false to stop): the enabled lists of the layers in `typeMask`, a
    // step's nodes once that step has built its list (until then other
    // threads may still be adding to it), and the enabled persistent
    // entries. False when `visit` stopped the walk.
    template <class Visit>
    bool visitQueryNodes(u32 typeMask, Visit&& visit) const {
        for (u32 l = 0; l < mLayers.size() && l < 32; ++l) {
            if (!(typeMask & (1u << l))) continue;
            const cNodeListArray* layer = mLayers[l];
            for (u32 i = 0; layer && i < layer->getLength(); ++i) {
                const NodeList* list = layer->getList(i);
                if (!list || !list->mEnabled) continue;
                if (i < mStepIndex)
                    for (const auto& slot : list->mPassive)
                        for (const nCollision::cCollisionNodeObject* node : slot)
                            if (!visit(node)) return false;
                for (const ColliderPassiveNodeInfo* entry : list->mPersistentPassive)
                    if (entry && entry->mEnabled && !visit(entry->mpNode)) return false;
            }
        }
        return true;
    }

    std::vector<cNodeListArray*> mLayers;
    u32 mStepIndex = 0;
    u32 mListsPerLayer = 2;
    u32 mLayerBit = 0;
    u32 mPassiveCapacity = 0;
    u32 mActiveCapacity = 0;
    u8 mBuildParallel = 0;
    u8 mQueryParallel = 0;
    u8 mFinishParallel = 0;
    u8 mDisabled = 0;

private:
    void destroyLayers();
    // The layer's list for this step, made when missing; null when it cannot be.
    NodeList* currentList(u32 layer);
    // The step's three phases over the layers' current lists.
    void buildLists();
    void queryLists();
    void finishLists();
    // Build phase of one list on this thread, or with the node updates of
    // the thread slots as jobs.
    void buildSequential(NodeList& list);
    void buildList(NodeList& list, bool parallel);
    // The passive nodes, slot by slot, into groups of consecutive
    // overlapping nodes (and the group tree).
    void buildGroups(NodeList& list);
    // Removals, marking, refresh and merging of the persistent entries.
    void mergePersistent(NodeList& list);
    // queryNode for every active info of the list, as jobs when parallel.
    void queryActive(NodeList& list, bool parallel);
    void finishList(NodeList& list);
    bool runsParallel(u8 flag) const;
    // Job bodies.
    void updatePassiveSlot(uintptr_t listAndSlot);
    void updateActiveSlot(uintptr_t listAndSlot);
    void queryJob(uintptr_t info);
    NodeList* mpJobList = nullptr;
};

// Runs one active node's query against a built list; true when it hit.
bool queryNode(NodeList& list, ActiveNodeInfo& info);

}  // namespace sCollision
