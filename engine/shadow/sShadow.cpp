/*
 * Decides each frame which spot and point shadows get one of the few shadow-map sets in each view.
 * Shadows register as nodes, which the system owns. update() flips between two slot buffers, ranks
 * each usable view into the current one while matching it against the previous one, and then deals
 * out the caches; findAssignment() reads the result. A slot's set number indexes either resource
 * group, and the shadow's kind picks the group. Node pointers sit in both slot buffers, so code
 * that deletes a node has to clear them there as well.
 */
#include "engine/shadow/sShadow.h"

#include <cstring>

#include "engine/core/VxAllocator.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "engine/shadow/cShadowPriorityState.h"
#include "engine/shadow/uShadow.h"

VX_DTI_DEFINE(sShadow, cSystem, 0);
VX_DTI_DEFINE_NAMED(sShadow::Node, "sShadow::Node", VxObject, 0);

std::atomic<sShadow*> sShadow::sInstance{nullptr};

namespace {

// The camera system lends each view's shadow maps through the renderer's
// hook.
[[maybe_unused]] const bool kShadowRenderHooks = [] {
    nRenderHooks::shadows().prepareView = [](cDraw* draw) {
        if (sShadow* shadows = sShadow::getInstance()) shadows->prepareView(draw);
    };
    return true;
}();

}  // namespace
// When set, takes the place of the camera system in viewUsable().
sShadow::ViewSource sShadow::sViewSource = nullptr;

namespace {

constexpr u32 kNoSave = VxProperty::ATTR_NOSAVE;  // 0x20000
constexpr u32 kReadOnly = VxProperty::ATTR_READONLY;  // 0x10000
constexpr u32 kNoBind = VxProperty::ATTR_NOBIND;  // 0x80000

// The group that serves a shadow kind: 3 spot -> 0, 4 point -> 1, else none.
s32 groupOfShadow(const uShadow* shadow) {
    if (!shadow) return -1;
    const u32 kind = shadow->getShadowKind();
    if (kind == uShadow::KIND_SPOT) return 0;
    if (kind == uShadow::KIND_POINT) return 1;
    return -1;
}

// Scoped form of the system's conditional lock.
class Locked {
public:
    // The settings hold this lock while destroyResources() takes it again, so cSystem's lock has
    // to let the same thread enter twice.
    explicit Locked(cSystem* system) : mpSystem(system) { mpSystem->lock(); }
    ~Locked() { mpSystem->unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    cSystem* mpSystem;
};

}  // namespace

// ---- Node ----

sShadow::Node::~Node() {
    for (cShadowPriorityState*& state : mpState) {
        delete state;
        state = nullptr;
    }
    // The cache goes back to its group's pool for other nodes. That needs the system to be
    // reachable through getInstance(), which fixes the order of steps in ~sShadow().
    if (mpVCResource) {
        if (sShadow* system = sShadow::getInstance())
            if (mpVCResource->mGroupKind <= 1) system->getGroup(mpVCResource->mGroupKind).pushCache(mpVCResource);
        mpVCResource = nullptr;
    }
}

void sShadow::Node::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpShadow", &mpShadow, kNoSave | kReadOnly);
    list->addMemberArray<VX_TYPE_CLASSREF>(this, "mpState", mpState, kNoSave);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpVCResource", &mpVCResource, kNoSave | kReadOnly);
}

// ---- Assignment ----

nDraw::Texture* sShadow::Assignment::getDepthMapCache() const {
    return mpNode && mpNode->mpVCResource ? mpNode->mpVCResource->mDepthMapCache : nullptr;
}

nDraw::Texture* sShadow::Assignment::getDepthStencilMapCache() const {
    return mpNode && mpNode->mpVCResource ? mpNode->mpVCResource->mDepthStencilMapCache : nullptr;
}

f32 sShadow::Assignment::getAttenuation() const {
    if (!mpNode || mView >= kViews) return 0.0f;
    const cShadowPriorityState* state = mpNode->mpState[mView];
    // rankView() creates a state the first time it ranks the view, so until then the strength is
    // 0.
    if (!state || !mpNode->mpShadow) return 0.0f;
    return state->getStrength(mpNode->mpShadow->mManagedType);
}

bool sShadow::Assignment::isVisible() const {
    if (!mpNode || mView >= kViews) return false;
    const cShadowPriorityState* state = mpNode->mpState[mView];
    return state && state->isVisible();
}

// ---- System ----

sShadow::sShadow(u32 idTableSize) {
    // The limit keeps the byte count within 32 bits: 0x3FFFFFFF entries take 0xFFFFFFFC bytes. A
    // larger request gets no table at all, not a shorter one.
    mIdTableSize = idTableSize <= 0x3FFFFFFFu ? idTableSize : 0u;
    VxAllocator* allocator = getDTI()->getAllocator();
    if (mIdTableSize && allocator) {
        mpIdTable = static_cast<u32*>(allocator->alloc(static_cast<u32>(sizeof(u32)) * mIdTableSize, 16));
        if (mpIdTable) std::memset(mpIdTable, 0, sizeof(u32) * mIdTableSize);
    }
    // Without a table the size becomes 0, so the loops over it end at once.
    if (!mpIdTable) mIdTableSize = 0;
    Nodes.reserve(128);
    for (u32 g = 0; g < 2; ++g) {
        mResourceGroup[g].mpOwner = this;
        mResourceGroup[g].mResourceType = g;
    }
    for (auto& view : mCasterHash) view[0] = view[1] = kNoHash;
    sShadow* none = nullptr;
    // The first system becomes the shared instance; a later one leaves it in place.
    sInstance.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

sShadow::~sShadow() {
    if (mpIdTable) getDTI()->getAllocator()->free(mpIdTable);
    mpIdTable = nullptr;
    // Deleted nodes push their caches into the groups through getInstance(), so the groups are
    // destroyed after the nodes and the instance pointer is cleared last.
    deleteNodes();
    for (ResourceGroup& group : mResourceGroup) group.destroy();
    sShadow* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sShadow::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mManagementEnable", &mManagementEnable);
    // Settings that shape the maps go through setters, because a new value has to rebuild them.
    // Plain members are just read the next time they are needed.
    list->addAccessor<VX_TYPE_BOOL, &sShadow::getShadowMapCacheEnable, &sShadow::setShadowMapCacheEnable>(
        this, "ShadowMapCacheEnable");
    list->addMember<VX_TYPE_BOOL>(this, "mContinuousShadowMapCacheValidation", &mContinuousShadowMapCacheValidation);
    list->addMember<VX_TYPE_U32>(this, "mToleranceFrameLengthUpdateShadowMapCache",
                                 &mToleranceFrameLengthUpdateShadowMapCache);
    list->addEvent<&sShadow::invalidateAllShadowMapCache>(this, "InvalidateAllShadowMapCache", kNoBind | kNoSave);
    list->addAccessor<VX_TYPE_U32, &sShadow::getCacheEnabledViewNum, &sShadow::setCacheEnabledViewNum>(
        this, "mCacheEnabledViewNum");
    list->addAccessor<VX_TYPE_U32, &sShadow::getSpotShadowMapSize, &sShadow::setSpotShadowMapSize>(this,
                                                                                                   "SpotShadowMapSize");
    list->addAccessor<VX_TYPE_U32, &sShadow::getSpotShadowMapType, &sShadow::setSpotShadowMapType>(this,
                                                                                                   "SpotShadowMapType");
    list->addAccessor<VX_TYPE_U32, &sShadow::getPointShadowMapSize, &sShadow::setPointShadowMapSize>(
        this, "PointShadowMapSize");
    list->addAccessor<VX_TYPE_U32, &sShadow::getPointShadowMapType, &sShadow::setPointShadowMapType>(
        this, "PointShadowMapType");
    list->addMember<VX_TYPE_BOOL>(this, "mQueryEnable", &mQueryEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mQueryDispEnable", &mQueryDispEnable, kNoSave);
    list->addMember<VX_TYPE_U32>(this, "mQueryFrameLatencyTolerance", &mQueryFrameLatencyTolerance);
    list->addMember<VX_TYPE_U32>(this, "mQueryVisibleThresholdPixelNumber", &mQueryVisibleThresholdPixelNumber);
    list->addAccessor<VX_TYPE_F32, &sShadow::getFadeDistance, &sShadow::setFadeDistance>(this, "mFadeDistance");
    list->addAccessor<VX_TYPE_F32, &sShadow::getVisibleDistance, &sShadow::setVisibleDistance>(this,
                                                                                               "mVisibleDistance");
    list->addAccessor<VX_TYPE_U32, &sShadow::getResourceNum, &sShadow::setResourceNum>(this, "mResourceNum");
    list->addMember<VX_TYPE_F32>(this, "mAttenuationDelta", &mAttenuationDelta);
    list->addMember<VX_TYPE_F32>(this, "mBlendWeightPriority", &mBlendWeightPriority);
    list->addMember<VX_TYPE_F32>(this, "mThresholdPriorityDelta", &mThresholdPriorityDelta);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mResourceGroup", mResourceGroup, kReadOnly);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &sShadow::getNodeProperty, &sShadow::setNodeIgnored,
                             &sShadow::getNodeCountProperty, &sShadow::resizeNodesProperty>(this, "Nodes",
                                                                                            kNoSave | kReadOnly);
}

// Leaves mSlots pointing at the deleted nodes, so a caller that goes on using the system has to
// clear the slots too, as reset() does.
void sShadow::deleteNodes() {
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        delete static_cast<Node*>(Nodes.mpArray[i]);
        Nodes.mpArray[i] = nullptr;
    }
    Nodes.mLength = 0;
}

void sShadow::clearSlots() {
    for (auto& buffer : mSlots)
        for (auto& view : buffer)
            for (Slot& slot : view) slot = Slot{};
}

void sShadow::reset() {
    Locked lock(this);
    deleteNodes();
    Nodes.reserve(128);
    clearSlots();
}

// ---- Nodes ----

void sShadow::registerShadow(uShadow* shadow) {
    if (!shadow) return;
    Node* node = new Node();
    node->mpShadow = shadow;
    Locked lock(this);
    if (Nodes.mLength == Nodes.mCapacity) Nodes.reserve(Nodes.mCapacity + 16);
    Nodes.push(node);
}

void sShadow::unregisterShadow(uShadow* shadow) {
    if (!shadow) return;
    Locked lock(this);
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (!node || node->mpShadow != shadow) continue;
        delete node;
        Nodes.mpArray[i] = nullptr;
        Nodes.erase(i);
        // Both buffers are cleared, since rankView() still follows the previous frame's node
        // pointers. A node fills at most one slot per view, hence the break.
        for (auto& buffer : mSlots)
            for (auto& view : buffer)
                for (Slot& slot : view)
                    if (slot.mpNode == node) {
                        slot = Slot{};
                        break;
                    }
        return;
    }
}

sShadow::Node* sShadow::findNode(const uShadow* shadow) const {
    if (!shadow) return nullptr;
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (node && node->mpShadow == shadow) return node;
    }
    return nullptr;
}

// Growing adds null entries, which is one reason why the loops over Nodes test for null. Shrinking
// deletes nodes from the end, together with their slots.
void sShadow::resizeNodes(u32 count) {
    Locked lock(this);
    if (count < Nodes.mLength) {
        for (u32 i = count; i < Nodes.mLength; ++i) {
            Node* node = static_cast<Node*>(Nodes.mpArray[i]);
            Nodes.mpArray[i] = nullptr;
            if (!node) continue;
            for (auto& buffer : mSlots)
                for (auto& view : buffer)
                    for (Slot& slot : view)
                        if (slot.mpNode == node) slot = Slot{};
            delete node;
        }
        Nodes.mLength = count;
        return;
    }
    if (count > Nodes.mCapacity) Nodes.reserve(count);
    for (u32 i = Nodes.mLength; i < count; ++i) Nodes.mpArray[i] = nullptr;
    Nodes.mLength = count;
}

// ---- Identifiers ----

u32 sShadow::reserveShadowId(u32 candidate) {
    Locked lock(this);
    u32 id = candidate;
    s32 freeEntry = -1;
    for (u32 pass = 0; pass < 3; ++pass) {
        bool found = false;
        for (u32 i = 0; i < mIdTableSize; ++i) {
            if (mpIdTable[i] == id) {
                found = true;
                break;
            }
            if (mpIdTable[i] == 0 && freeEntry < 0) freeEntry = static_cast<s32>(i);
        }
        if (!found) break;
        id = (mIdCounter + 60969u) << 6;
        ++mIdCounter;
    }
    if (freeEntry >= 0) mpIdTable[freeEntry] = id;
    return id;
}

void sShadow::releaseShadowId(u32 id) {
    Locked lock(this);
    for (u32 i = 0; i < mIdTableSize; ++i)
        if (mpIdTable[i] == id) {
            mpIdTable[i] = 0;
            return;
        }
}

// ---- Queries ----

bool sShadow::findAssignment(u32 view, const uShadow* shadow, Assignment* out) const {
    if (!mManagementEnable || !shadow || view >= kViews || !out) return false;
    const Slot* found = nullptr;
    for (u32 s = 0; s < mResourceNum; ++s) {
        const Slot& slot = mSlots[mCurrent][view][s];
        if (slot.mpNode && slot.mpNode->mpShadow == shadow) {
            found = &slot;
            break;
        }
    }
    if (!found) return false;
    const s32 group = groupOfShadow(shadow);
    if (group < 0) return false;
    const ResourceGroup& g = mResourceGroup[group];
    // The group's count can change after a slot was filled, so the set number is checked again
    // here.
    if (found->mResource < 0 || static_cast<u32>(found->mResource) >= g.mResourceCount) return false;
    Resource* set = g.mpResource[found->mResource];
    if (!set) return false;
    out->mView = view;
    out->mpNode = found->mpNode;
    out->mpResource = set;
    return true;
}

// Works from the node, not from a slot, so it also answers for a shadow without a set. The return
// value tells whether the shadow is visible; the strength goes to out, which may be null.
bool sShadow::getAttenuation(u32 view, const uShadow* shadow, f32* out) const {
    Node* node = (mManagementEnable && shadow && view < kViews) ? findNode(shadow) : nullptr;
    if (!node) {
        if (out) *out = 0.0f;
        return false;
    }
    Assignment a;
    a.mView = view;
    a.mpNode = node;
    if (out) *out = a.getAttenuation();
    return a.isVisible();
}

// updateCasterHashes() fills view 0 alone; the other views keep the kNoHash from the constructor.
u32 sShadow::getCasterHash(u32 view, u32 group) const {
    if (view >= kViews || group > 1) return kNoHash;
    return mCasterHash[view][group];
}

// ---- Draw-time hooks ----

void sShadow::prepareView(cDraw* draw) {
    if (!draw) return;
    const u32 view = draw->mView;
    if (view >= kViews) return;
    if (!mManagementEnable && !mContinuousShadowMapCacheValidation) return;
    if (!viewUsable(view, nullptr)) return;
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (node && node->mpShadow) node->mpShadow->fetchViewAssignment(view);
    }
}

void sShadow::drawOcclusionQuery(cDraw* draw, uShadow* shadow) {
    if (!mManagementEnable || !mQueryEnable || !draw || !shadow) return;
    if ((draw->mDrawModeAny & 1u) == 0) return;
    const u32 kind = shadow->getShadowKind();
    if (kind != uShadow::KIND_SPOT && kind != uShadow::KIND_POINT) return;
    if (Node* node = findNode(shadow)) node->drawOcclusionQuery(this, draw, draw->mView);
}

// ---- Settings ----

void sShadow::applyGroupSettings() {
    for (ResourceGroup& g : mResourceGroup) {
        if (g.mCacheEnable != ShadowMapCacheEnable || g.mResourceCount != mResourceNum ||
            g.mCachePerResource != mCacheEnabledViewNum) {
            // destroy() comes before the new values are stored, so it still sees the counts the
            // group was built with.
            g.destroy();
            g.mCacheEnable = ShadowMapCacheEnable;
            g.mResourceCount = mResourceNum;
            g.mCachePerResource = mCacheEnabledViewNum;
            g.build();
        }
    }
    // The setters destroy both groups before calling, so a group whose values already match has to
    // be built here. A group rebuilt above is built a second time, which build() has to tolerate.
    for (ResourceGroup& g : mResourceGroup) g.build();
}

void sShadow::setShadowMapCacheEnable(bool on) {
    Locked lock(this);
    if (on == ShadowMapCacheEnable) return;
    destroyResources();
    ShadowMapCacheEnable = on;
    applyGroupSettings();
}

void sShadow::setResourceNum(u32 n) {
    Locked lock(this);
    if (n > kMaxResources) n = kMaxResources;
    if (n == mResourceNum) return;
    // Slots keep their old set numbers; rankView() and findAssignment() pass over those at or
    // beyond the new count.
    destroyResources();
    mResourceNum = n;
    applyGroupSettings();
}

void sShadow::setCacheEnabledViewNum(u32 n) {
    Locked lock(this);
    if (n == 0) n = 1;
    if (n > 2) n = 2;
    if (n == mCacheEnabledViewNum) return;
    destroyResources();
    mCacheEnabledViewNum = n;
    applyGroupSettings();
}

// group is used as an index without a check: 0 for spot, 1 for point.
void sShadow::setMapSize(u32 group, u32 size) {
    // Up to the next multiple of 32, refusing what would wrap past u32.
    if (size > 0xFFFFFFE0u) size = 0xFFFFFFE0u;
    // 1000 becomes 1024, while 1024 stays as it is.
    size = (size + 31u) & ~31u;
    ResourceGroup& g = mResourceGroup[group];
    if (size == g.mMapSize) return;
    g.mMapSize = size;
    g.destroy();
    g.build();
}

void sShadow::setMapType(u32 group, u32 type) {
    ResourceGroup& g = mResourceGroup[group];
    if (type == g.mMapType) return;
    g.mMapType = type;
    g.destroy();
    g.build();
}

void sShadow::invalidateAllShadowMapCache() {
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (node && node->mpShadow) node->mpShadow->invalidateMapCache(0);
    }
}

void sShadow::destroyResources() {
    Locked lock(this);
    for (ResourceGroup& g : mResourceGroup) g.destroy();
}

// ---- Per-frame management ----

bool sShadow::viewUsable(u32 view, ViewInfo* info) {
    // A null info asks only whether the view is in use. With a view source in place, the checks
    // below are left to the source.
    if (sViewSource) return sViewSource(view, info);
    sCamera* camera = sCamera::getInstance();
    if (!camera || view >= kViews) return false;
    const sCamera::Viewport& vp = camera->getViewport(view);
    if (!vp.mVisible || !vp.getCamera()) return false;
    if (info) info->setup(view);
    return true;
}

// Makes a fingerprint of the units that cast shadows, so that a change shows as a different hash.
// It covers their addresses and their order in the lines, not their movement.
void sShadow::updateCasterHashes() {
    mCasterHash[0][0] = mCasterHash[0][1] = kNoHash;
    if (!mContinuousShadowMapCacheValidation) return;
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    for (u32 l = 0; l < units->getLineCount(); ++l) {
        sUnit::MoveLine* line = units->getLine(l);
        if (!line || !line->getDraw()) continue;
        for (cUnit* u = line->getTop(); u; u = u->getNext()) {
            if (!u->isActiveAndDrawOn() || (u->getDrawView() & 1u) == 0 || !units->areGroupsDrawEnabled(u)) continue;
            const uintptr_t address = reinterpret_cast<uintptr_t>(u);
            u8 bytes[sizeof(uintptr_t)];
            // Highest byte first, whatever the machine's byte order: with 8-byte addresses the
            // shifts run from 56 down to 0.
            for (size_t b = 0; b < sizeof(uintptr_t); ++b)
                bytes[b] = static_cast<u8>(address >> (8 * (sizeof(uintptr_t) - 1 - b)));
            // Both bits of the mask have to be set; 0x2000 alone does not count. The second index
            // is the group, as in getCasterHash().
            if ((u->mDrawMode & 0x2008u) == 0x2008u) mCasterHash[0][0] = crc32(bytes, sizeof bytes, mCasterHash[0][0]);
            if ((u->mDrawMode & 0x2200u) == 0x2200u) mCasterHash[0][1] = crc32(bytes, sizeof bytes, mCasterHash[0][1]);
        }
    }
}

// Expects mViewInfo to be set up for this view and the current slots to be empty. The first loop
// updates the states of all nodes before any set changes hands, so holders and newcomers are
// compared by this frame's priorities.
void sShadow::rankView(u32 view) {
    Slot* cur = mSlots[mCurrent][view];
    Slot* prev = mSlots[mCurrent ^ 1u][view];
    const u32 n = mResourceNum;

    // Ranking by descending priority; equal priorities keep list order.
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (!node) continue;
        cShadowPriorityState*& state = node->mpState[view];
        // Other kinds of shadow get no state and so stay out of the ranking.
        if (!state && groupOfShadow(node->mpShadow) >= 0) state = new cShadowPriorityState();
        if (!state) continue;
        state->update(this, mViewInfo, node->mpShadow, view);
        if (!(state->mPriority > 0.0f)) continue;
        for (u32 s = 0; s < n; ++s) {
            // An insertion sort of fixed length: with two slots holding 0.9 and 0.5, a new 0.7
            // takes the second and 0.5 drops out.
            if (cur[s].mpNode && !(cur[s].mPriority < state->mPriority)) continue;
            for (u32 k = n - 1; k > s; --k) cur[k] = cur[k - 1];
            cur[s] = Slot{state->mPriority, node, -1};
            break;
        }
    }

    // Matching with the previous frame.
    s32 prevOfSet[kSlots];
    bool used[kSlots];
    for (u32 i = 0; i < kSlots; ++i) {
        prevOfSet[i] = -1;
        used[i] = false;
    }
    // Inverts the previous slots into a lookup from set to slot, leaving out set numbers beyond a
    // reduced count.
    for (u32 p = 0; p < kSlots; ++p)
        if (prev[p].mResource >= 0 && static_cast<u32>(prev[p].mResource) < n) prevOfSet[prev[p].mResource] = s32(p);

    // Keep.
    for (u32 s = 0; s < n; ++s) {
        if (!cur[s].mpNode) continue;
        for (u32 p = 0; p < kSlots; ++p) {
            if (prev[p].mpNode != cur[s].mpNode) continue;
            const s32 set = prev[p].mResource;
            if (set >= 0 && static_cast<u32>(set) < n) {
                cur[s].mResource = set;
                used[set] = true;
                if (cShadowPriorityState* st = cur[s].mpNode->mpState[view]) st->mKept = true;
            }
            break;
        }
    }

    // Give.
    for (u32 s = 0; s < n; ++s) {
        if (!cur[s].mpNode || cur[s].mResource >= 0) continue;
        s32 chosen = -1;
        f32 lowest = 0.0f;
        for (u32 i = 0; i < n; ++i) {
            if (used[i]) continue;
            // A set that nobody held is taken at once; otherwise the search goes on to the holder
            // with the lowest priority. Holders that ranked again this frame are already marked
            // used.
            if (prevOfSet[i] < 0 || !prev[prevOfSet[i]].mpNode) {
                chosen = s32(i);
                break;
            }
            const cShadowPriorityState* hs = prev[prevOfSet[i]].mpNode->mpState[view];
            const f32 p = hs ? hs->mPriority : 0.0f;
            if (chosen < 0 || p < lowest) {
                chosen = s32(i);
                lowest = p;
            }
        }
        if (chosen < 0) {
            cur[s] = Slot{};
            continue;
        }
        Node* holder = prevOfSet[chosen] >= 0 ? prev[prevOfSet[chosen]].mpNode : nullptr;
        cShadowPriorityState* hs = holder ? holder->mpState[view] : nullptr;
        cShadowPriorityState* ns = cur[s].mpNode->mpState[view];
        bool take = false;
        if (!holder || !hs) {
            take = true;
        } else if (ns) {
            // The required lead stops two lights of similar priority from trading a set back and
            // forth: with a threshold of 0.1, 0.45 does not oust 0.4 but 0.55 does.
            if (ns->mPriority - hs->mPriority >= mThresholdPriorityDelta) {
                // A holder drawn at strength 0 can go unseen, so the set changes hands now. Its
                // fade may still be 1 when distance alone hides it, hence the reset to STATE_OFF.
                // Any other holder has to fade out first.
                if (hs->mAttenuationDistance * hs->mAttenuationFade <= 0.0f) {
                    hs->mAttenuationFade = 0.0f;
                    hs->mState = cShadowPriorityState::STATE_OFF;
                    hs->mKept = false;
                    take = true;
                } else {
                    hs->mEvict = true;
                }
            }
        }
        // A newcomer that does not take the set loses its slot and competes afresh next frame. The
        // holder does not get mKept, so a fade-out already under way runs on.
        if (take) {
            cur[s].mResource = chosen;
            if (ns) ns->mKept = true;
        } else {
            // Hold-over: the holder keeps its set this frame.
            cur[s] = Slot{0.0f, holder, prev[prevOfSet[chosen]].mResource};
        }
        // Marked in both cases, so that no later newcomer goes for the same set.
        used[chosen] = true;
    }

    // Fade steps.
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (node && node->mpState[view]) node->mpState[view]->step(this, node->mpShadow);
    }
}

void sShadow::distributeCaches() {
    // Marks the nodes that hold a slot in the first mCacheEnabledViewNum views. Caches are then
    // taken from unmarked nodes before any are handed out, so the pool can serve the marked ones
    // in the same frame.
    for (u32 v = 0; v < mCacheEnabledViewNum; ++v) {
        if (!viewUsable(v, nullptr)) continue;
        for (u32 s = 0; s < mResourceNum; ++s)
            if (Node* node = mSlots[mCurrent][v][s].mpNode) node->mWantsCache = true;
    }
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (!node || node->mWantsCache || !node->mpVCResource) continue;
        if (node->mpVCResource->mGroupKind <= 1)
            mResourceGroup[node->mpVCResource->mGroupKind].pushCache(node->mpVCResource);
        node->mpVCResource = nullptr;
    }
    for (u32 i = 0; i < Nodes.mLength; ++i) {
        Node* node = static_cast<Node*>(Nodes.mpArray[i]);
        if (!node || !node->mWantsCache || node->mpVCResource) continue;
        const s32 group = groupOfShadow(node->mpShadow);
        if (group >= 0) node->mpVCResource = mResourceGroup[group].popCache();
        // A cache just taken from the pool does not hold this shadow's map, so type 2 has to draw
        // it again. A node left without a cache tries again next frame.
        if (node->mpShadow && node->mpShadow->mManagedType == 2) node->mpShadow->invalidateMapCache(0);
    }
    for (u32 i = 0; i < Nodes.mLength; ++i)
        if (Node* node = static_cast<Node*>(Nodes.mpArray[i])) node->mWantsCache = false;
}

void sShadow::update() {
    bool lost = false;
    // There is no early exit, because each group's lost mark has to be cleared.
    for (ResourceGroup& g : mResourceGroup)
        if (g.hasLostContents()) {
            g.clearLostContents();
            lost = true;
        }
    if (lost) invalidateAllShadowMapCache();

    // Runs even with management off, as continuous validation is a setting of its own.
    updateCasterHashes();

    if (!mManagementEnable) return;
    // Last frame's slots become the previous buffer that rankView() reads; the older buffer is
    // wiped and refilled.
    mCurrent ^= 1u;
    for (u32 v = 0; v < kViews; ++v) {
        for (Slot& slot : mSlots[mCurrent][v]) slot = Slot{};
        mViewInfo.mValid = false;
        // An unusable view is left with empty slots, so in the next frame nothing counts as held
        // there. mValid is tested as well, in case a view source returns true without filling the
        // info.
        if (!viewUsable(v, &mViewInfo) || !mViewInfo.mValid) continue;
        rankView(v);
    }
    if (ShadowMapCacheEnable) distributeCaches();
}
