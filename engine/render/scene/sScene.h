#pragma once
// The scene system: every light, shadow, fog, tone-map and wind unit
// registers here, and the draw code asks it per draw which of them apply.
// It keeps the entry list, sorted once per frame into ten kind buckets, a
// tree of the local lights' boxes and one of the point and line winds'
// boxes, the frame marks, the texture options and the joint-matrix palette.
//
// Registration and tree changes take the scene lock. update and reset run
// on the update thread while no unit registers and no query runs; queries
// read buckets and trees without the lock from the recording threads. The
// option getters may be called on any thread.

#include <atomic>

#include "engine/core/cSystem.h"
#include "engine/math/VxShape.h"
#include "engine/scene/SceneTreeRecord.h"

class cDraw;
class cUnit;
class cDynamicBVHCollision;
class uLight;
class uGrassWind;

class sScene : public cSystem {
    VX_DTI_DECLARE(sScene)

public:
    static constexpr u32 kFrameMarkWords = 64;

    static constexpr u32 kDefaultCapacity = 2048;
    static constexpr u32 kKindCount = 10;
    enum Kind : u32 {
        KIND_LOCAL_LIGHT = 0,
        KIND_LIGHT = 1,
        KIND_SHADOW_REGION = 2,
        KIND_AMBIENT = 3,
        KIND_SHADOW = 4,
        KIND_FOG = 5,
        KIND_TONE_MAP = 6,
        KIND_WIND = 7,
        KIND_DIRECTIONAL_WIND = 8,
        KIND_OTHER = 9,
    };
    enum Tree : u32 { TREE_LIGHT = 0, TREE_WIND = 1 };

    struct Bucket {
        u32 start = 0;
        u32 count = 0;
    };

    explicit sScene(u32 capacity = kDefaultCapacity);
    ~sScene() override;

    // The scene system, or null while none exists.
    static sScene* getInstance() { return sInstance.load(std::memory_order_acquire); }

    // Sorts the entry list into the kind buckets and keeps the trees up to
    // date with the drawable lights and winds.
    void update() override;
    // Forgets every entry, tree node and palette allocation.
    void reset() override;
    // Moves the boxes of both trees by the offset.
    void shiftOrigin(const VxVector4& offset, u32 extra) override;

    // Registration (under the scene lock). A null unit or a full list is
    // ignored; removing a unit not in the list changes nothing.
    void addEntry(cUnit* unit);
    void removeEntry(cUnit* unit);
    // Tree maintenance (under the scene lock).
    bool insertLightNode(uLight* light, SceneTreeRecord* record);
    bool insertWindNode(uGrassWind* wind, SceneTreeRecord* record);
    void moveNode(const VxAABB& box, SceneTreeRecord* record);
    void removeBounds(SceneTreeRecord* record);

    // ---- Per-draw queries (recording threads; never during update) ----
    // The lights that light a sphere (centre, radius in w) in the view:
    // the usable global lights in bucket order, then the usable local ones
    // whose sphere overlaps, higher priority first and equal priorities in
    // registration order; at most capacity. A usable light is drawable,
    // shares a group bit with the mask, is drawn in the view and has a
    // shader.
    u32 collectLights(uLight** out, u32 viewIndex, u32 groupMask, u32 capacity, const VxVector4& sphere) const;

    // The winds acting on a box: the directional ones in bucket order, then
    // the point winds, then the other local winds in reverse priority; at
    // most capacity. An eligible wind is drawable and shares a bit of its
    // type word with the type mask and of its group with the group mask.
    u32 collectWinds(u32 capacity, const VxAABB& box, uGrassWind** out, u32 typeMask, u32 groupMask) const;

    // Joint-matrix palette runs: bits 0-11 row (0-63), 12-23 first block
    // (0-31), 24-31 block count; -1 for none. A row holds 32 blocks of 8
    // matrices. First fit, rows in order, lowest block first.
    static constexpr u32 kPaletteRows = 64;
    static constexpr u32 kPaletteNone = 0xFFFFFFFFu;
    u32 allocPaletteRows(u32 matrixCount);
    // Frees the run; -1 and handles outside the palette are ignored.
    void freePaletteRows(u32 handle);
    u32 getPaletteMask(u32 row) const { return row < kPaletteRows ? mPaletteMasks[row] : 0; }

    // The kind of a unit as the buckets count it (and its rank).
    static u32 kindOf(cUnit* unit, u32* rank);
    // The unit system's drawable test; with no unit system, active with
    // both draw switches on.
    static bool isDrawable(const cUnit* unit);

    u32 getUnitNum() const { return mUnitNum; }
    u32 getCapacity() const { return mCapacity; }
    cUnit* getEntry(u32 index) const { return index < mUnitNum ? mpEntries[index].unit : nullptr; }
    const Bucket& getBucket(u32 kind) const { return mBuckets[kind < kKindCount ? kind : kKindCount - 1]; }
    cUnit* getBucketEntry(u32 kind, u32 index) const {
        const Bucket& b = getBucket(kind);
        return index < b.count ? getEntry(b.start + index) : nullptr;
    }
    cDynamicBVHCollision* getLightTree() const { return mpLightTree; }
    cDynamicBVHCollision* getWindTree() const { return mpWindTree; }
    // How often the scene lock was taken for a tree change (for tests).
    u32 getTreeLockCount() const { return mTreeLockCount; }

    struct GroupName {
        const char* name;
        u32 value;
    };
    // "GROUP_0" (0x1) ... "GROUP_31" and "GROUP_0" ... "GROUP_7".
    static const GroupName* getLightGroupNames();
    static const GroupName* getWindGroupNames();

    // Clears the 64 frame-mark words (when a frame opens).
    void clearFrameMarks();
    // Open and close the palette's frame.
    void beginPaletteFrame();
    void endPaletteFrame();
    // Binds the scene's per-frame parameters into the recorder (when a
    // frame's recording starts).
    void setupSceneParams(cDraw* draw);
    // The environment (fog) entry for a draw of the class mask; without one
    // the three fog switches go back to their own defaults and the default
    // value of the fog switch is answered.
    uintptr_t findEnvEntry(cDraw* draw, u32 classMask);

    // The "TextureDetail" option (0 HIGHEST ... 4 LOWEST) and the
    // "TextureMipLimite" option (index k: the smallest level kept has 2^k
    // texels), both asked for a resource path, which they do not depend on.
    u32 getTextureDetail(const char* path) const;
    u32 getTextureMipLimite(const char* path) const;
    void setTextureDetail(u32 value) { mTextureDetail.store(value, std::memory_order_relaxed); }
    void setTextureMipLimite(u32 value) { mTextureMipLimite.store(value, std::memory_order_relaxed); }
    u32 getTextureDetailValue() const { return getTextureDetail(nullptr); }
    u32 getTextureMipLimiteValue() const { return getTextureMipLimite(nullptr); }
    void registerProperties(VxPropertyList* list) override;

    bool isPaletteFrameOpen() const { return mPaletteFrameOpen; }
    u32 getPaletteFrames() const { return mPaletteFrames; }
    u32 mFrameMarks[kFrameMarkWords] = {};

    bool mUseBVH = true;
    bool mShowLightTree = false;
    bool mShowWindTree = false;
    bool mWireFrame = false;
    s32 mDebugView = -1;
    s32 mUberWindThreshold = 8;
    bool mUseBalanceSimulatedLighting = false;
    bool mUseApproximateLighting = false;
    bool mUseBruteForceLighting = false;
    VxVector4 mTestParam = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mTestPosition = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mTestDirection = {0.0f, 1.0f, 0.0f, 0.0f};
    VxVector4 mTestColor = {1.0f, 1.0f, 1.0f, 1.0f};
    VxVector4 mDummyColor = {1.0f, 1.0f, 1.0f, 1.0f};
    f32 mTestType = 0.0f;

private:
    static std::atomic<sScene*> sInstance;

    // An entry and the registration number that orders equal priorities
    // (addresses can share the bits a 32-bit key has room for).
    struct Entry {
        cUnit* unit;
        u32 sequence;
        u64 key;
    };

    void sortEntries();
    bool insertNode(u32 tree, const VxAABB& box, void* user, SceneTreeRecord* record);
    bool isUsableLight(const uLight* light, u32 viewBit, u32 groupMask) const;
    static int windTreeCallback(void* context, const class VxGeometry* shape, void* user, void* argument);
    static int lightTreeCallback(void* context, const class VxGeometry* shape, void* user, void* argument);
    void clearPaletteAllocation();
    void updateTrees();
    static SceneTreeRecord* windRecord(cUnit* unit);

    Entry* mpEntries = nullptr;
    u32 mUnitNum = 0;
    u32 mCapacity = 0;
    u32 mNextSequence = 0;
    Bucket mBuckets[kKindCount];
    cDynamicBVHCollision* mpLightTree = nullptr;
    cDynamicBVHCollision* mpWindTree = nullptr;
    u32 mTreeLockCount = 0;
    u32 mPaletteMasks[kPaletteRows] = {};

    void registerOptions();

    bool mPaletteFrameOpen = false;
    u32 mPaletteFrames = 0;
    std::atomic<u32> mTextureDetail{0};
    std::atomic<u32> mTextureMipLimite{1};
};
