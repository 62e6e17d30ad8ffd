#pragma once
// The shadow system: it manages the shadow maps of the spot and point
// shadow units. Every frame and for each of the 12 camera viewports it
// ranks the shadow-casting lights by a priority (distance, screen coverage,
// the unit's bias), lends the pool's shadow-map sets to the best-ranked
// lights, fades a shadow out before its set changes hands and in after,
// lends cache pairs to the lights ranked in the leading views, draws an
// occlusion query per light and view, and hands out shadow identifiers.
//
// The main system creates the one instance and calls update once per
// frame; everyone else reaches it through getInstance, which is null
// outside that span.
//
// Threads: the frame thread runs update, prepareView, drawOcclusionQuery
// and the queries. The system lock guards the node list and the identifier
// table (registration, identifiers, reset, destroyResources and the three
// system-wide setters, which hold it while they rebuild the groups).

#include <atomic>

#include "engine/core/VxArray.h"
#include "engine/core/cSystem.h"
#include "engine/math/VxFrustum.h"
#include "engine/math/VxShape.h"

class cDraw;
class cShadowPriorityState;
class uShadow;
namespace nDraw {
class Texture;
}

class sShadow : public cSystem {
    VX_DTI_DECLARE(sShadow)

public:
    static constexpr u32 kViews = 12;
    static constexpr u32 kSlots = 16;
    static constexpr u32 kMaxResources = 16;
    static constexpr u32 kMaxCachePairs = 32;
    static constexpr u32 kNoHash = 0xFFFFFFFFu;

    class ViewConsistentResource;
    class Resource;

    // One registered spot or point shadow unit.
    class Node : public VxObject {
        VX_DTI_DECLARE(Node)

    public:
        Node() = default;
        // Deletes its priority states and gives its cache pair back.
        ~Node() override;
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        void registerProperties(VxPropertyList* list) override;

        // Records the occlusion query of the light volume for view v.
        void drawOcclusionQuery(sShadow* system, cDraw* draw, u32 view);

        uShadow* mpShadow = nullptr;
        cShadowPriorityState* mpState[kViews] = {};
        ViewConsistentResource* mpVCResource = nullptr;
        bool mWantsCache = false;
    };

    // One shadow-map set of a group.
    class Resource : public VxObject {
        VX_DTI_DECLARE(Resource)

    public:
        void registerProperties(VxPropertyList* list) override;

        u32 mMapSize = 0;
        u32 mMapType = 0;
        nDraw::Texture* mDepthMap = nullptr;
        nDraw::Texture* mpWorkMap = nullptr;
        nDraw::Texture* mpDepthStencilMap = nullptr;
    };

    // One cache pair: a map a light renders once and keeps.
    class ViewConsistentResource : public VxObject {
        VX_DTI_DECLARE(ViewConsistentResource)

    public:
        void registerProperties(VxPropertyList* list) override;

        u32 mMapSize = 0;
        u32 mMapType = 0;
        nDraw::Texture* mDepthMapCache = nullptr;
        nDraw::Texture* mDepthStencilMapCache = nullptr;
        u32 mGroupKind = 2;  // the making group's mResourceType; 2 none
        bool mInUse = false;
        s32 mIndex = -1;
    };

    // The pool of one light kind: sets and cache pairs, all made in one build.
    class ResourceGroup : public VxObject {
        VX_DTI_DECLARE(ResourceGroup)

    public:
        ResourceGroup() = default;
        // Runs destroy first.
        ~ResourceGroup() override;
        ResourceGroup(const ResourceGroup&) = delete;
        ResourceGroup& operator=(const ResourceGroup&) = delete;
        void registerProperties(VxPropertyList* list) override;

        // Makes every set and cache pair; nothing when already built.
        void build();
        // Releases every map, takes the cache pairs back from all nodes and
        // deletes sets and pairs; nothing when not built.
        void destroy();
        // Takes every node's cache pair back (from either group).
        void releaseNodeCaches();
        bool hasLostContents() const;
        void clearLostContents();
        // At most 16; a change destroys and rebuilds.
        void setResourceCount(u32 n);
        u32 getResourceCount() const { return mResourceCount; }
        Resource* getResource(u32 i) { return i < mResourceCount && i < kMaxResources ? mpResource[i] : nullptr; }

        // A free cache pair marked in use, or null.
        ViewConsistentResource* popCache();
        // Puts a lent pair back when it passes the checks; false otherwise.
        bool pushCache(ViewConsistentResource* pair);

        sShadow* mpOwner = nullptr;
        u32 mResourceType = 0;
        u32 mResourceCount = 0;
        u32 mMapSize = 128;
        u32 mMapType = 0;
        bool mCacheEnable = false;
        bool mBuilt = false;
        Resource* mpResource[kMaxResources] = {};
        ViewConsistentResource* mpCache[kMaxCachePairs] = {};
        u32 mCachePerResource = 1;
        u32 mFreeDepth = 0;
        s32 mFreeStack[kMaxCachePairs] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        nDraw::Texture* mpShared[2] = {};

    private:
        void setResourceCountProperty(u32 n) { setResourceCount(n); }
        Resource* getResourceProperty(u32 i) { return getResource(i); }
        void setResourceIgnored(Resource*, u32) {}
    };

    // What a shadow unit is lent for one view.
    struct Assignment {
        u32 mView = 0;
        Node* mpNode = nullptr;
        Resource* mpResource = nullptr;

        nDraw::Texture* getDepthMap() const { return mpResource ? mpResource->mDepthMap : nullptr; }
        nDraw::Texture* getWorkMap() const { return mpResource ? mpResource->mpWorkMap : nullptr; }
        nDraw::Texture* getDepthStencilMap() const { return mpResource ? mpResource->mpDepthStencilMap : nullptr; }
        u32 getMapSize() const { return mpResource ? mpResource->mMapSize : 128; }
        u32 getMapType() const { return mpResource ? mpResource->mMapType : 0; }
        nDraw::Texture* getDepthMapCache() const;
        nDraw::Texture* getDepthStencilMapCache() const;
        f32 getAttenuation() const;
        bool isVisible() const;
    };

    // The camera block of the view being processed.
    struct ViewInfo {
        bool mValid = false;
        u32 mView = 0;
        s32 mRegion[4] = {};  // left, top, right, bottom
        VxMatrix mViewMatrix = {};
        VxMatrix mProjection = {};
        VxMatrix mViewProjection = {};
        f32 mNearDepth = 0.0f;
        VxVector4 mEye = {};
        VxFrustum mFrustum = {};
        VxOBB mNearBox = {};

        // Fills the block from viewport v of the camera system; v of 12 or
        // more leaves it invalid.
        void setup(u32 view);
        // Fills it from given matrices and region (what setup reads).
        void setupFrom(u32 view, const s32 region[4], const VxMatrix& viewMatrix, const VxMatrix& projection,
                       const VxVector4 planes[6]);
        // The screen fraction (0 to 1) an axis-aligned box covers.
        f32 estimateScreenCoverage(const VxAABB& box) const;
    };

    struct Slot {
        f32 mPriority = 0.0f;
        Node* mpNode = nullptr;
        s32 mResource = -1;
    };

    // The identifier table holds `idTableSize` entries.
    explicit sShadow(u32 idTableSize = 64);
    ~sShadow() override;

    // The shadow system, or null while none exists.
    static sShadow* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    // Deletes every node and empties both slot buffers.
    void reset() override;
    // The per-frame management.
    void update() override;

    // ---- Nodes ----
    void registerShadow(uShadow* shadow);
    void unregisterShadow(uShadow* shadow);
    Node* findNode(const uShadow* shadow) const;
    Node* getNode(u32 index) { return index < Nodes.mLength ? static_cast<Node*>(Nodes.mpArray[index]) : nullptr; }
    u32 getNodeCount() const { return Nodes.mLength; }
    void resizeNodes(u32 count);

    // ---- Identifiers ----
    u32 reserveShadowId(u32 candidate);
    void releaseShadowId(u32 id);

    // ---- Queries of the shadow units ----
    bool findAssignment(u32 view, const uShadow* shadow, Assignment* out) const;
    bool getAttenuation(u32 view, const uShadow* shadow, f32* out) const;
    u32 getCasterHash(u32 view, u32 group) const;

    // ---- Draw-time hooks ----
    void prepareView(cDraw* draw);
    void drawOcclusionQuery(cDraw* draw, uShadow* shadow);
    // Draws the unit cube of the queries.
    static void drawQueryCube(cDraw* draw);

    // ---- Settings ----
    void setShadowMapCacheEnable(bool on);
    bool getShadowMapCacheEnable() const { return ShadowMapCacheEnable; }
    void setResourceNum(u32 n);
    u32 getResourceNum() const { return mResourceNum; }
    void setCacheEnabledViewNum(u32 n);
    u32 getCacheEnabledViewNum() const { return mCacheEnabledViewNum; }
    void setSpotShadowMapSize(u32 size) { setMapSize(0, size); }
    u32 getSpotShadowMapSize() const { return mResourceGroup[0].mMapSize; }
    void setSpotShadowMapType(u32 type) { setMapType(0, type); }
    u32 getSpotShadowMapType() const { return mResourceGroup[0].mMapType; }
    void setPointShadowMapSize(u32 size) { setMapSize(1, size); }
    u32 getPointShadowMapSize() const { return mResourceGroup[1].mMapSize; }
    void setPointShadowMapType(u32 type) { setMapType(1, type); }
    u32 getPointShadowMapType() const { return mResourceGroup[1].mMapType; }
    void setFadeDistance(f32 x) { mFadeDistance = x < mVisibleDistance ? x : mVisibleDistance - 1.0f; }
    f32 getFadeDistance() const { return mFadeDistance; }
    void setVisibleDistance(f32 x) { mVisibleDistance = x > mFadeDistance ? x : mFadeDistance + 1.0f; }
    f32 getVisibleDistance() const { return mVisibleDistance; }
    void invalidateAllShadowMapCache();
    void destroyResources();

    // The ranking of the current frame (view below 12, slot below 16).
    const Slot& getSlot(u32 view, u32 slot) const { return mSlots[mCurrent][view][slot]; }
    ResourceGroup& getGroup(u32 i) { return mResourceGroup[i & 1u]; }

    // Whether viewport v is shown and has a camera. Tests replace it to run
    // the management without a camera system.
    using ViewSource = bool (*)(u32 view, ViewInfo* info);
    static void setViewSource(ViewSource source) { sViewSource = source; }

    bool mManagementEnable = false;
    bool mQueryEnable = true;
    bool mQueryDispEnable = false;
    u32 mQueryFrameLatencyTolerance = 0;
    u32 mQueryVisibleThresholdPixelNumber = 0;
    f32 mFadeDistance = 3000.0f;
    f32 mVisibleDistance = 4000.0f;
    f32 mAttenuationDelta = 0.1f;
    f32 mBlendWeightPriority = 0.5f;
    f32 mThresholdPriorityDelta = 0.1f;
    bool ShadowMapCacheEnable = false;
    bool mContinuousShadowMapCacheValidation = false;
    u32 mToleranceFrameLengthUpdateShadowMapCache = 5;

private:
    // Fills the view block and answers whether viewport v takes part.
    static bool viewUsable(u32 view, ViewInfo* info);
    void setMapSize(u32 group, u32 size);
    void setMapType(u32 group, u32 type);
    // Brings both groups in line with the system-wide settings.
    void applyGroupSettings();
    void updateCasterHashes();
    void rankView(u32 view);
    void distributeCaches();
    void deleteNodes();
    void clearSlots();
    void resizeNodesProperty(u32 count) { resizeNodes(count); }
    u32 getNodeCountProperty() { return Nodes.mLength; }
    Node* getNodeProperty(u32 index) { return getNode(index); }
    void setNodeIgnored(Node*, u32) {}

    static std::atomic<sShadow*> sInstance;
    static ViewSource sViewSource;

    u32* mpIdTable = nullptr;
    u32 mIdCounter = 0;
    u32 mIdTableSize = 0;
    VxArray Nodes;
    ResourceGroup mResourceGroup[2];
    u32 mResourceNum = 0;
    u32 mCacheEnabledViewNum = 1;
    Slot mSlots[2][kViews][kSlots];
    ViewInfo mViewInfo;
    u32 mCurrent = 0;
    u32 mCasterHash[kViews][2];
};
