// The shadow system's resource groups: shadow-map sets and cache pairs.

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"
#include "engine/shadow/ShadowMapCreators.h"
#include "engine/shadow/sShadow.h"
#include "engine/shadow/uShadow.h"

// Builds, lends out and tears down the pool of shadow-map textures that each light kind owns. A
// build fills the group with map sets and, when caching is on, with cache pairs whose indices go
// onto a free stack; popCache and pushCache then move pairs between that stack and the nodes.
// Destroying a group first pulls the lent pairs back from the owner's nodes, because nodes hold
// plain pointers to them. Changing the set count runs a full destroy and build. No function here
// takes a lock, so callers must do the locking.
VX_DTI_DEFINE_NAMED(sShadow::Resource, "sShadow::Resource", VxObject, 0);
VX_DTI_DEFINE_NAMED(sShadow::ViewConsistentResource, "sShadow::ViewConsistentResource", VxObject, 0);
VX_DTI_DEFINE_NAMED(sShadow::ResourceGroup, "sShadow::ResourceGroup", VxObject, 0);

namespace {

constexpr u32 kResourceNoSave = VxProperty::ATTR_NOSAVE;
constexpr u32 kResourceReadOnly = VxProperty::ATTR_READONLY;

using Creator = void (*)(u32, u32, nDraw::Texture**, nDraw::Texture**, nDraw::Texture**, bool, nDraw::Texture* [2],
                         u32[4], bool);

// Kinds other than 0 and 1 give null; build then makes no textures but still marks the group as
// built.
Creator creatorFor(u32 resourceType) {
    if (resourceType == 0) return &createSpotShadowMaps;
    if (resourceType == 1) return &createPointShadowMaps;
    return nullptr;
}

// Takes the pointer by reference and nulls it, so a second call on the same map does nothing.
void releaseMap(nDraw::Texture*& map) {
    if (map) map->release();
    map = nullptr;
}

bool lost(const nDraw::Texture* map) { return map && map->mContentsLost; }
void clearLost(nDraw::Texture* map) {
    if (map) map->mContentsLost = false;
}

}  // namespace

void sShadow::Resource::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mDepthMap", &mDepthMap, kResourceNoSave | kResourceReadOnly);
}

void sShadow::ViewConsistentResource::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mDepthMapCache", &mDepthMapCache, kResourceNoSave | kResourceReadOnly);
    list->addMember<VX_TYPE_CLASSREF>(this, "mDepthStencilMapCache", &mDepthStencilMapCache,
                                      kResourceNoSave | kResourceReadOnly);
}

sShadow::ResourceGroup::~ResourceGroup() { destroy(); }

void sShadow::ResourceGroup::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mResourceType", &mResourceType, kResourceReadOnly);
    // Assigning an element has no effect, while writing the count goes through setResourceCount
    // and can rebuild the group.
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &ResourceGroup::getResourceProperty, &ResourceGroup::setResourceIgnored,
                             &ResourceGroup::getResourceCount, &ResourceGroup::setResourceCountProperty>(
        this, "resource", kResourceNoSave | kResourceReadOnly);
}

void sShadow::ResourceGroup::build() {
    if (mBuilt) return;
    mBuilt = true;
    u32 counters[4] = {};
    u32 k = 0;
    const Creator create = creatorFor(mResourceType);
    for (u32 i = 0; i < mResourceCount && i < kMaxResources; ++i) {
        if (!mpResource[i] && create) {
            Resource* set = new Resource();
            set->mMapSize = mMapSize;
            set->mMapType = mMapType;
            create(mMapType, mMapSize, &set->mDepthMap, &set->mpWorkMap, &set->mpDepthStencilMap, false, mpShared,
                   counters, true);
            mpResource[i] = set;
        }
        if (!mCacheEnable) continue;
        for (u32 c = 0; c < mCachePerResource; ++c) {
            // k runs across all sets, so the limits apply to the whole group. With 16 sets and 3
            // pairs per set the product is 48, but creation stops at 32: sets 0 to 9 make 30
            // pairs, set 10 makes 2 and the rest none.
            if (k >= mCachePerResource * mResourceCount || k >= kMaxCachePairs || mpCache[k] || !create) continue;
            ViewConsistentResource* pair = new ViewConsistentResource();
            pair->mMapSize = mMapSize;
            pair->mMapType = mMapType;
            pair->mGroupKind = mResourceType;
            pair->mIndex = static_cast<s32>(k);
            create(mMapType, mMapSize, &pair->mDepthMapCache, nullptr, &pair->mDepthStencilMapCache, true, mpShared,
                   counters, false);
            mpCache[k] = pair;
            // Slot k holds index k, so the pair made last is lent first.
            mFreeStack[k] = static_cast<s32>(k);
            ++k;
        }
    }
    mFreeDepth = k;
    if (mCacheEnable && mpOwner) mpOwner->invalidateAllShadowMapCache();
}

void sShadow::ResourceGroup::destroy() {
    if (!mBuilt) return;
    for (Resource*& set : mpResource) {
        if (!set) continue;
        releaseMap(set->mDepthMap);
        releaseMap(set->mpWorkMap);
        releaseMap(set->mpDepthStencilMap);
        delete set;
        set = nullptr;
    }
    // Must come before the pairs are deleted, since it reads each lent pair through its node and
    // clears the node's pointer.
    releaseNodeCaches();
    for (u32 k = 0; k < kMaxCachePairs; ++k) {
        if (ViewConsistentResource* pair = mpCache[k]) {
            releaseMap(pair->mDepthMapCache);
            releaseMap(pair->mDepthStencilMapCache);
            delete pair;
            mpCache[k] = nullptr;
        }
        mFreeStack[k] = -1;
    }
    mFreeDepth = 0;
    releaseMap(mpShared[0]);
    releaseMap(mpShared[1]);
    mBuilt = false;
}

void sShadow::ResourceGroup::releaseNodeCaches() {
    if (!mpOwner) return;
    for (u32 i = 0; i < mpOwner->getNodeCount(); ++i) {
        Node* node = mpOwner->getNode(i);
        if (!node || !node->mpVCResource) continue;
        ViewConsistentResource* pair = node->mpVCResource;
        // getGroup masks its argument to one bit, so without this test a pair of kind 2 would be
        // pushed to group 0. The pair goes to the group that made it, which may not be the one
        // being destroyed.
        if (pair->mGroupKind <= 1) mpOwner->getGroup(pair->mGroupKind).pushCache(pair);
        node->mpVCResource = nullptr;
    }
}

// Only entries below mFreeDepth count; a popped slot keeps its old number until a push overwrites
// it. With 4 free pairs the top is slot 3, and after the pop the depth is 3.
sShadow::ViewConsistentResource* sShadow::ResourceGroup::popCache() {
    if (mFreeDepth < 1 || mFreeDepth > kMaxCachePairs) return nullptr;
    const s32 top = mFreeStack[mFreeDepth - 1];
    if (top < 0 || top >= static_cast<s32>(kMaxCachePairs)) return nullptr;
    ViewConsistentResource* pair = mpCache[top];
    if (!pair || pair->mInUse) return nullptr;
    --mFreeDepth;
    pair->mInUse = true;
    return pair;
}

bool sShadow::ResourceGroup::pushCache(ViewConsistentResource* pair) {
    if (!pair || !pair->mInUse || mFreeDepth >= kMaxCachePairs) return false;
    // The index must lead back to this very pair, which rejects a pair of the other group; the
    // in-use test above rejects one returned twice. The pair is dereferenced, so it must not have
    // been deleted yet.
    if (pair->mIndex < 0 || pair->mIndex >= static_cast<s32>(kMaxCachePairs) || mpCache[pair->mIndex] != pair)
        return false;
    mFreeStack[mFreeDepth++] = pair->mIndex;
    pair->mInUse = false;
    return true;
}

bool sShadow::ResourceGroup::hasLostContents() const {
    for (const Resource* set : mpResource)
        if (set && (lost(set->mDepthMap) || lost(set->mpWorkMap) || lost(set->mpDepthStencilMap))) return true;
    return lost(mpShared[0]) || lost(mpShared[1]);
}

// Resets the same flags that hasLostContents reads, so that answers false until a texture is
// marked lost again.
void sShadow::ResourceGroup::clearLostContents() {
    for (Resource* set : mpResource) {
        if (!set) continue;
        clearLost(set->mDepthMap);
        clearLost(set->mpWorkMap);
        clearLost(set->mpDepthStencilMap);
    }
    clearLost(mpShared[0]);
    clearLost(mpShared[1]);
}

void sShadow::ResourceGroup::setResourceCount(u32 n) {
    // Clamping before the comparison means a request for 20 on a group of 16 changes nothing and
    // keeps its maps.
    if (n > kMaxResources) n = kMaxResources;
    if (n == mResourceCount) return;
    destroy();
    mResourceCount = n;
    // Also builds a group that was not built before; a count of 0 leaves it built but empty.
    build();
}
