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
//
// The scene system lives below the units it lists: it knows them, their
// trees and the queries over them only through nSceneHooks
// (engine/render/scene/SceneHooks.h), which the folders above fill.

#include <atomic>
#include <vector>

#include "engine/core/cSystem.h"
#include "engine/math/VxShape.h"
#include "engine/render/scene/SceneTreeRecord.h"
#include "engine/render/scene/cSceneTree.h"

class cDraw;
class cUnit;
class rTexture;
class uLight;
class uGrassWind;
class uShadow;

namespace nDraw {
class Scene;
class Texture;
class VertexBuffer;
}  // namespace nDraw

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

    // Objects of the shader package the scene writes, by index.
    enum Object : u32 {
        OBJ_TEST_BLOCK = 354,
        OBJ_TONE_MAP = 357,
        OBJ_WIND_BLOCK = 507,
        OBJ_PALETTE_COORD = 516,
        OBJ_PALETTE_RUN = 517,
        OBJ_PALETTE_PREVIOUS_RUN = 518,
        OBJ_PALETTE_RUN_SECOND = 519,
        OBJ_LIGHTING = 520,
        OBJ_LIGHT_GROUP = 521,
        OBJ_LIGHT_RECORDS = 523,
        OBJ_SHADOW_RECORDS = 524,
        OBJ_SCENE_FLAGS = 574,
        OBJ_LIGHT_CLASSES = 695,
        OBJ_TEST_TEXTURE = 794,
        OBJ_PALETTE = 820,
        OBJ_PALETTE_PREVIOUS = 821,
        OBJ_LIGHT_TEXTURE = 822,
        OBJ_LIGHT_TEXTURE_SECOND = 830,
        OBJ_ENV_CUBE = 861,
        OBJ_ENCODE_SWITCH = 983,
        OBJ_ENCODE_SRGB = 984,
        OBJ_TONE_MAP_TEXTURE = 994,
        OBJ_WIND_DIRECTIONAL_ON = 1139,
        OBJ_WIND_POINT_ON = 1140,
        OBJ_WIND_LINE_ON = 1141,
        OBJ_WIND_DIRECTIONAL = 1142,
        OBJ_WIND_POINT = 1143,
        OBJ_WIND_LINE = 1144,
        OBJ_WIND_SWITCH = 1146,
        OBJ_WIND_OFF = 1147,
        OBJ_FOG = 1202,
        OBJ_FOG_SECOND = 1222,
        OBJ_FOG_THIRD = 1229,
        OBJ_APPROXIMATE_LIT = 1262,
        OBJ_APPROXIMATE_UNLIT = 1263,
        OBJ_LIGHT_SLOT_SWITCH = 1284,
        OBJ_LIGHT_SLOT_SWITCH_SECOND = 1292,
        OBJ_LIGHT_SHADERS = 1300,
    };
    static constexpr u32 kLightSlots = 8;
    static constexpr u32 kLightRecordFloats = 48;
    static constexpr u32 kLightingFloats = 38;
    static constexpr u32 kWindSlots = 8;
    static constexpr u32 kWindBlockFloats = 100;

    // gatherLights flags.
    static constexpr u32 GATHER_APPROXIMATE = 0x1;
    static constexpr u32 GATHER_SHADOW_REGIONS = 0x2;
    static constexpr u32 GATHER_ENV_CUBE = 0x4;

    // System textures and shared meshes.
    enum SystemTexture : u32 {
        TEX_WHITE = 0,
        TEX_GREY = 1,
        TEX_BLACK = 2,
        TEX_FONT = 3,
        TEX_NOISE = 4,
        TEX_DEFAULT_CUBE = 5,
        TEX_COMPARE = 6,
        TEX_NORMAL_DECODE = 7,
        TEX_DITHER = 8,
        TEX_AXIS_CUBE = 9,
        TEX_ATLAS_CORNER_CUBE = 10,
        TEX_ATLAS_POSITION_CUBE = 11,
        TEX_DETAIL_FONT = 12,
        kSystemTextureCount = 13,
    };
    enum Mesh : u32 {
        MESH_SPHERE3 = 0,
        MESH_ROUNDED_BOX = 1,
        MESH_SCREEN_QUAD = 2,
        MESH_INDEX_STREAM = 3,
        MESH_SPHERE2 = 4,
        MESH_BISECT_SPHERE = 5,
        kMeshCount = 6,
    };
    static constexpr u32 kSystemResourceCount = 4;
    // The paths of the four loaded system textures (font, default cube,
    // compare, detail font).
    static const char* const kSystemResourcePaths[kSystemResourceCount];

    // The texture-info list: one entry per named texture of the shader
    // system, at most 128.
    class TextureInfo : public VxObject {
        VX_DTI_DECLARE(TextureInfo)

    public:
        void registerProperties(VxPropertyList* list) override;

        bool mEnable = true;
        const char* mName = nullptr;
        u32 mIndex = 0;
    };
    static constexpr u32 kTextureInfoMax = 128;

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
    // Tree maintenance (under the scene lock): a local light, a point or a
    // line wind gets a leaf of its box; other units none.
    bool insertLightNode(cUnit* light, SceneTreeRecord* record);
    bool insertWindNode(cUnit* wind, SceneTreeRecord* record);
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
    // The winds acting on a box as the draw's wind block (at most 8) and
    // the wind switches; a capacity, type mask or group mask of 0 turns the
    // winds off without a block.
    void writeWindParams(cDraw* draw, u32 capacity, const VxAABB& box, u32 typeMask, u32 groupMask, f32 frequencyScale,
                         f32 directionalScale, f32 localScale) const;

    // The scene lighting block of a sphere: shadow-region factors
    // (GATHER_SHADOW_REGIONS), the approximate lights' harmonics
    // (GATHER_APPROXIMATE), the ambient light and the environment cube
    // (GATHER_ENV_CUBE).
    void gatherLights(cDraw* draw, u32 groupMask, u32 flags, const VxVector4& sphere) const;
    // The light records of up to maximum (at most 8) lights of the sphere,
    // the unused slots reset, and the light-group value.
    void writeLightParams(cDraw* draw, u32 groupMask, u32 maximum, const VxVector4& sphere) const;
    // The light-group value (0-255); nothing when it is the one bound.
    static void setLightGroupParam(cDraw* draw, u32 value);
    // What the queries write with: the block bound to an object (the
    // package's default data as it is, a block of frame memory without the
    // flag bits; null when nothing is bound), a new block for the object
    // filled with the package's defaults first, and the draw's view bit (0
    // outside the kViewCount views).
    static constexpr u32 kViewCount = 14;
    static const f32* getBoundBlock(const cDraw* draw, u32 index);
    static f32* newDefaultBlock(cDraw* draw, u32 index);
    static u32 getViewBit(const cDraw* draw);
    // The fog of the draw's mode, view and class mask writes its
    // parameters and answers; without one the fog switches are reset and
    // the first one's default value answered.
    uintptr_t findEnvEntry(cDraw* draw, u32 classMask) const;
    // The tone-map control of the draw's mode and view writes its block;
    // without one the default tone map.
    void applyToneMap(cDraw* draw) const;
    // Shadows: the first usable one of the id sets up receiving.
    bool findShadow(cDraw* draw, u32 id) const;
    // Binds up to limit0 (at most 2) shadows of id 0 to slots 0-1 and up to
    // limit1 of id 1 to slots 2-3, lowest sort value first, among those of
    // the id mask that cover the sphere; clears the other slots.
    void selectObjectShadows(cDraw* draw, u32 idMask, u32 limit0, u32 limit1, const VxVector4& sphere) const;
    static void clearShadows(cDraw* draw);
    // The first drawable shadow that accepts the object, or null.
    uShadow* findShadowFor(cUnit* object) const;

    // Joint-matrix palette runs: bits 0-11 row (0-63), 12-23 first block
    // (0-31), 24-31 block count; -1 for none. A row holds 32 blocks of 8
    // matrices. First fit, rows in order, lowest block first.
    static constexpr u32 kPaletteRows = 64;
    static constexpr u32 kPaletteNone = 0xFFFFFFFFu;
    u32 allocPaletteRows(u32 matrixCount);
    // Frees the run; -1 and handles outside the palette are ignored.
    void freePaletteRows(u32 handle);
    u32 getPaletteMask(u32 row) const { return row < kPaletteRows ? mPaletteMasks[row] : 0; }
    static constexpr u32 kPaletteWidth = 768;
    static constexpr u32 kPaletteRowBytes = kPaletteWidth * 16;
    static constexpr u32 kPaletteBlockBytes = 384;
    // Where the owner of a handle writes its matrices this frame (between
    // beginPaletteFrame and endPaletteFrame), or null.
    f32* getPaletteAddress(u32 handle) const;
    // Binds the handle's matrices for the next draws: the two palette
    // textures, the run's coordinates and, for runs of up to 80 matrices,
    // the run as constant data (a copy that lives as long as the frame's
    // list).
    void bindPalette(cDraw* draw, u32 handle) const;
    // 0 current, 1 previous, 2 spare.
    nDraw::Texture* getPaletteTexture(u32 i) const { return i < 3 ? mpPalette[i] : nullptr; }
    bool isPaletteMapped() const { return mpPaletteMapped != nullptr; }
    // Between beginPaletteFrame and endPaletteFrame; the frames opened.
    bool isPaletteFrameOpen() const { return mPaletteFrameOpen; }
    u32 getPaletteFrames() const { return mPaletteFrames; }

    // ---- Textures the model draws bind ----
    // The shadow pass's textures (slots 0 and 1), each holding one
    // reference; null empties a slot. Set between frames.
    static constexpr u32 kShadowTextureSlots = 2;
    void setShadowTexture(u32 slot, nDraw::Texture* texture);
    nDraw::Texture* getShadowTexture(u32 slot) const {
        return slot < kShadowTextureSlots ? mpShadowTextures[slot] : nullptr;
    }
    // What a dissolving model samples: the dither pattern.
    nDraw::Texture* getDissolveTexture() const { return mpSystemTextures[TEX_DITHER]; }
    // A current scene's ambient map and read-only depth (null without a
    // scene or without the target).
    static nDraw::Texture* getAmbientMap(const nDraw::Scene* scene);
    static nDraw::Texture* getReadOnlyDepth(const nDraw::Scene* scene);

    nDraw::Texture* getSystemTexture(u32 i) const { return i < kSystemTextureCount ? mpSystemTextures[i] : nullptr; }
    nDraw::VertexBuffer* getMesh(u32 i) const { return i < kMeshCount ? mpMeshes[i] : nullptr; }
    rTexture* getSystemResource(u32 i) const { return i < kSystemResourceCount ? mpSystemResources[i] : nullptr; }
    u32 getTextureInfoNum() const { return mTextureInfoNum; }
    TextureInfo& getTextureInfo(u32 i) { return mTextureInfos[i < kTextureInfoMax ? i : 0]; }

    // The test texture the shaders see (one counted reference; null none).
    void setTestTexture(rTexture* texture);
    rTexture* getTestTexture() const { return mpTestTexture; }
    // Property forms of the test texture and the texture-info list.
    class cResource* getTestTextureProperty() const;
    void setTestTextureProperty(class cResource* const* resource);
    TextureInfo* getTextureInfoProperty(u32 index);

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
    // The trees (null when no tree could be made).
    cSceneTree* getLightTree() const { return mpLightTree; }
    cSceneTree* getWindTree() const { return mpWindTree; }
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
    void createPalette();
    void releasePalette();
    void createSystemTextures();
    void createMeshes();
    void fillTextureInfos();
    void releaseSystemObjects();
    void clearPaletteAllocation();
    void updateTrees();
    // Both trees' walkers, under the scene lock (for the debug checks).
    bool validateTrees();
    static SceneTreeRecord* windRecord(cUnit* unit);

    Entry* mpEntries = nullptr;
    u32 mUnitNum = 0;
    u32 mCapacity = 0;
    u32 mNextSequence = 0;
    Bucket mBuckets[kKindCount];
    cSceneTree* mpLightTree = nullptr;
    cSceneTree* mpWindTree = nullptr;
    u32 mTreeLockCount = 0;
    u32 mPaletteMasks[kPaletteRows] = {};

    void registerOptions();

    nDraw::Texture* mpPalette[3] = {};
    bool mPaletteFrameOpen = false;
    u32 mPaletteFrames = 0;
    // The current palette's mapped rows and pitch (null between frames),
    // how many rows are mapped, and the frame's copies of the current and
    // the previous rows in frame memory (what constant-data runs point at);
    // the current copy is the next frame's source of its previous rows.
    u8* mpPaletteMapped = nullptr;
    u32 mPalettePitch = 0;
    u32 mPaletteRows = 0;
    u8* mpPaletteFrameCopy = nullptr;
    u32 mPaletteFrameCopyRows = 0;
    u32 mPaletteCopyFrame = 0;  // the renderer's frame number of the copy
    u8* mpPalettePreviousCopy = nullptr;
    u32 mPalettePreviousRows = 0;

    nDraw::Texture* mpSystemTextures[kSystemTextureCount] = {};
    nDraw::Texture* mpShadowTextures[kShadowTextureSlots] = {};
    rTexture* mpSystemResources[kSystemResourceCount] = {};
    nDraw::VertexBuffer* mpMeshes[kMeshCount] = {};
    TextureInfo mTextureInfos[kTextureInfoMax];
    u32 mTextureInfoNum = 0;
    rTexture* mpTestTexture = nullptr;
    std::atomic<u32> mTextureDetail{0};
    std::atomic<u32> mTextureMipLimite{1};
};
