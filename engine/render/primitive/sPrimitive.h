#pragma once
// The immediate-primitive system: small geometry (strips, quads, patches,
// screen rectangles) recorded by particles, effects and menus between a
// pushed layer and its flush. Each recorder worker slot records into its
// own context without locking; the flush sorts every context's top layer
// back to front, merges them, cuts the list into chunks (one per worker
// recorder when drawing in parallel) and replays each chunk as batches of
// compatible primitives, one indexed draw per batch.
//
// Frame thread, and the job workers of a parallel draw pass (each on its
// own context). The vertex arena and the state table are shared and taken
// under the system lock a window at a time.

#include <atomic>

#include "engine/core/cSystem.h"
#include "engine/render/primitive/cPrim.h"

class cDraw;
class VxAllocator;
namespace nDraw {
class Texture;
}

namespace nPrim {
// The parameter blocks last written in a chunk, by parameter, and which of
// them were written at all (a chunk starts with none); the fog last chosen
// in the chunk (0: none yet).
struct ParamCache {
    const void* mParam[10];
    u32 mWritten;
    u32 mFogKey;
};
// The primitive programs' fog block: which fog the scene bound (by its pair
// switch), how the fog's blend switch puts it together, and the batch's fog
// class, each word a number the programs compare.
constexpr u32 kFogBlock = 3680;
enum FogCode : u32 {
    FOG_NONE = 0,
    // Colour fog, in the order of the pair's variants: a constant colour by
    // range (1) or view depth (2), colours from the fog table (3, 4), amount
    // and colours from it (5, 6).
    FOG_COLOUR_FIRST = 1,
    FOG_COLOUR_LAST = 6,
    FOG_SCATTER = 7,
    FOG_SKY = 8,
};
enum FogBlendCode : u32 { FOG_BLEND_PLAIN = 0, FOG_BLEND_DIFFUSE = 1, FOG_BLEND_SOLID = 2, FOG_BLEND_WHITE = 3 };
// A state-table source that is a texture holder: the texture, two values
// for the shaders (the scale of the vertices' texture words) and what is
// added to the scaled words (the offset of words stored with a bias).
struct TextureHolder {
    nDraw::Texture* mpTexture;
    f32 mValue[2];
    f32 mOffset[2] = {0.0f, 0.0f};
};
}  // namespace nPrim

// The 34 blend-state keys, by blend mode (low 12 bits: the object whose
// bound value is the blend state).
class cBlendState : public VxObject {
    VX_DTI_DECLARE(cBlendState)

public:
    static constexpr u32 kModes = 34;
    cBlendState();
    u32 mKey[kModes];
};

class sPrimitive : public cSystem {
    VX_DTI_DECLARE(sPrimitive)

public:
    static constexpr u32 kLayerDepth = 6;
    static constexpr u32 kContexts = 16;
    static constexpr u32 kStateEntries = 1025;
    static constexpr u32 kArenaBytes = 0x600000;
    static constexpr u32 kTagBytes = 0x400000;
    // Answers of the recording operations.
    static constexpr u32 RESULT_OK = 0;
    static constexpr u32 RESULT_LAYER_FULL = 9;
    static constexpr u32 RESULT_NO_LAYER = 10;
    static constexpr u32 RESULT_LIST_FULL = 12;

    struct Cursor {
        nPrim::SortEntry* mpEntries;
        u32 mCursor;
        u32 mCount;
    };
    struct ChunkDesc {
        u32 mIndex;
        nPrim::SortEntry* mpEntries;
        u32 mCount;
        u8 mLayout;
    };

    // The bare system (base and blend table only), as the class record
    // makes it.
    sPrimitive();
    sPrimitive(u32 arenaBytes, u32 tagBytes);
    ~sPrimitive() override;

    // The first two words of every primitive draw command: a recorder
    // copies them after beginContext and then sets its own bits in the
    // first, so that one that sets no blend mode of its own draws with
    // blend mode 1 (bits 5-15). Never written.
    static const u32 DefaultHeader[2];

    static sPrimitive* getInstance() { return sInstance.load(std::memory_order_acquire); }
    void registerProperties(VxPropertyList* list) override;

    bool init(u32 arenaBytes, u32 tagBytes);
    void release();
    s32 getState() const { return mStatus; }
    virtual void beginFrame();
    virtual void resetContexts();

    // Opens a layer on the recorder's context (workerCount 0: 0 or 9), or
    // on every context (0 when all succeeded, else 1).
    virtual u32 pushLayer(cDraw* draw, cDraw* workers, u32 workerCount, u32 layoutFlag);
    // Draws the top layer and pops it: 0, or 10 (single) / 1 (parallel)
    // when a pop failed.
    virtual u32 flush(cDraw* draw, cDraw* workers, u32 workerCount);

    cPrim* beginContext(cDraw* draw, u32 targetSet, const void* object);
    cPrim* beginModelContext(cDraw* draw, u32 mode, const void* object);
    cPrim* getContext(u32 i) const { return i < kContexts ? mpContexts[i] : nullptr; }

    // Shared pools (system lock).
    u8* reserveVertexBytes(u32 size, u32* granted);
    u32 reserveStateEntries(u32 want, u32* first);
    const nPrim::StateEntry* getStateEntry(u32 index) const;

    // Flush parts. sortAndMerge sorts every context's top layer (on the
    // job workers) and merges them into list (total entries, also the
    // scratch): greatest key first, of equal keys the higher context's.
    void sortAndMerge(nPrim::SortEntry* list, u32 total);
    // The first half of it: every context's top layer sorted (on the job
    // workers, list as the scratch) and the merge cursors set.
    void sortContexts(nPrim::SortEntry* list);
    void drawChunk(cDraw* draw, const ChunkDesc* desc);
    void drawChunkJob(uintptr_t draw, uintptr_t desc) {
        drawChunk(reinterpret_cast<cDraw*>(draw), reinterpret_cast<const ChunkDesc*>(desc));
    }
    // A parallel chunk's job: merges the chunk's stretch of the list (whose
    // start is mpMergeList) from the sorted contexts, then draws it while
    // it is still in the cache.
    void mergeAndDrawChunkJob(uintptr_t draw, uintptr_t desc);
    void sortJob(uintptr_t context, uintptr_t scratch) {
        reinterpret_cast<cPrim*>(context)->sortTopLayer(reinterpret_cast<nPrim::SortEntry*>(scratch));
    }
    // Places [from, to) of the merged list, from the sorted contexts: each
    // context's first entry there is found by the keys alone, so pieces of
    // the list can be merged at once on the job workers.
    void mergeRange(nPrim::SortEntry* list, u32 from, u32 to) const;
    void mergeJob(uintptr_t list, uintptr_t piece) {
        mergeRange(reinterpret_cast<nPrim::SortEntry*>(list), mMergeCuts[piece], mMergeCuts[piece + 1]);
    }
    u32 drawBatch(cDraw* draw, const nPrim::SortEntry* first, u32 count, u32 vertexTotal, u32 indexTotal, u32 chunk,
                  nPrim::ParamCache* cache, bool reduction, u32 threshold);
    u32 drawGeometry(cDraw* draw, const nPrim::SortEntry* first, u32 count, u32 vertexTotal, u32 indexTotal);
    // A batch's shaders: technique, lighting, fog, vertex input, parameter
    // blocks, textures, kind switches with the vertex format and the alpha
    // test, each written only when it changes; the fog class (0-3).
    u32 selectShaders(cDraw* draw, u32 header, u32 flags, nPrim::ParamCache* cache, const nPrim::ParamSet* params);
    void selectTechnique(cDraw* draw, u32 kind) const;
    u32 selectLightingMode(cDraw* draw, u32 flags) const;
    u32 selectFogClass(cDraw* draw, u32 kind, u32 flags, u32 lighting, u32 blend) const;
    void selectVertexInput(cDraw* draw, u32 flags) const;
    void writeParameterBlocks(cDraw* draw, u32 kind, u32 flags, nPrim::ParamCache* cache,
                              const nPrim::ParamSet* params);
    void selectTextureSwitches(cDraw* draw, u32 header, u32 flags, u32 lighting) const;
    void selectKindSwitches(cDraw* draw, u32 kind, u32 flags) const;
    // A batch's fog: the scene's fog for the draw (none for fog class 0 or
    // flags bit 12), the fog's blend switch by the fog class, and the fog
    // block the programs read; the scene is asked again only when the class,
    // the bit or the target set differ from the chunk's last batch.
    void selectFog(cDraw* draw, u32 flags, u32 fogClass, nPrim::ParamCache* cache) const;
    // A chunk's set-up: the scene textures, no mirroring, the screen, scene
    // and tessellation blocks, the scene-clamp and screen-layout switches.
    // Whether the scene has a reduced-resolution target to move near
    // primitives to.
    bool beginChunk(cDraw* draw, u32 layout);
    // Gathers the lights of a sphere (x, y, z, radius) for a primitive that
    // asks for them (parameter 0) from the scene and writes their
    // parameters; nothing without a scene.
    virtual void gatherLights(cDraw* draw, u32 mask, const f32 sphere[4]);
    // Batch state: blend (pixel-output switch and blend state),
    // depth-stencil with stencil reference and rasterizer, alpha test.
    static u32 blendIndex(const cDraw* draw, u32 header, u32 flags);
    void writeBlend(cDraw* draw, u32 index) const;
    void setBlendState(cDraw* draw, u32 header, u32 flags, u32 fogClass);
    void setDepthStencilState(cDraw* draw, u32 header, u32 flags);
    void setAlphaTest(cDraw* draw) const;
    // Records dropped at the flush because they could not be drawn whole.
    u32 getDroppedNum() const { return mDroppedNum.load(std::memory_order_relaxed); }

    // The allocator of the flush's merged list (the temporary heap unless
    // set).
    void setTempAllocator(VxAllocator* a) { mpTempAllocator = a; }
    u32 getLayerDepth() const;

    // Settings.
    u32 mScreenLayout = 0;
    u32 mVirtualScrW = 1280;
    u32 mVirtualScrH = 720;
    u32 mDepthDiv = 4;
    f32 mIntensityScale = 1.0f;
    u32 mSceneClampType = 1;
    f32 mSceneClampRange = 0.05f;
    u32 mPrimModelLtNum = 8;
    f32 mPrimAlphaClip = 0.001f;
    f32 mDepthCmpLimit = 1.0f;
    s32 mPrimStencilFunc = 0;
    u32 mScreenPassLayer = 0;
    f32 mTessDistMin = 500.0f;
    f32 mTessDistMax = 5000.0f;
    f32 mVolumeScale = 10.0f;
    f32 mParallaxScale = 1.0f;
    u32 mParallaxMinLoop = 4;
    u32 mParallaxMaxLoop = 64;
    f32 mParallaxFadeStart = 800.0f;
    f32 mParallaxFadeEnd = 1000.0f;
    f32 mNearStart = 256.0f;
    f32 mNearEnd = 512.0f;
    f32 mFarStart = 1024.0f;
    f32 mFarEnd = 2048.0f;
    f32 mRefractZThreshold = 0.0f;
    f32 mRefractZBlur = 1.0f;
    u32 mReductionDist = 100;
    u8 mPrimStencilRef = 0;
    u8 mParallelFlush = 1;
    bool mParallaxEnable = true;
    bool mVolumeEnable = true;
    bool mAutoReduction = false;
    bool mOcclusionVTF = false;
    bool mDrawPrimitive = true;

    const void* mpSceneTextureOverride = nullptr;
    cBlendState mBlend;

private:
    static std::atomic<sPrimitive*> sInstance;
    VxAllocator* tempAllocator() const;
    void* tempAlloc(u32 bytes);
    void tempFree(void* p);

    s32 mStatus = 0;
    cPrim* mpContexts[kContexts] = {};
    Cursor mCursors[kContexts] = {};
    u32 mMergeCuts[kContexts + 1] = {};
    nPrim::SortEntry* mpMergeList = nullptr;
    u32 mContextNum = 0;
    cPrimTexHandleManager* mpStateTable = nullptr;
    cPrimBufferManager* mpArena = nullptr;
    cPrimTagManager* mpTagStore = nullptr;
    VxAllocator* mpTempAllocator = nullptr;
    std::atomic<u32> mDroppedNum{0};
};

// Entry points that forward to the primitive system (nothing without one).
u32 primPushLayer(cDraw* draw, cDraw* workers, u32 workerCount, u32 layoutFlag);
u32 primFlush(cDraw* draw, cDraw* workers, u32 workerCount);
// The blend part of a batch's state for drawing outside a batch (no
// alternate bank); nothing without a primitive system.
void applyPrimBlendState(cDraw* draw, u32 header);

// Choices of a batch's draw state.
namespace nPrim {
// Technique object index (2734 or 2735) and its variant.
u32 techniqueOf(u32 kind, u32* variant);
u32 lightingModeOf(u32 flags, bool parallax);
u32 fogClassOf(u32 kind, u32 flags, u32 lighting, u32 blend);
// The fog block's codes for the variant bound to the fog's pair switch and
// to its blend switch.
u32 fogCodeOf(u32 pairVariant);
u32 fogBlendCodeOf(u32 blendVariant);
// Vertex format object index, 0 for a kind that keeps the current one.
u32 vertexFormatOf(u32 kind, u32 flags);
u32 switch2201Of(u32 flags, const ParamSet* params);
u32 switch1974Of(u32 flags, const ParamSet* params);
// Depth-stencil object index by flags bits 3, 4 and 13.
u32 depthStencilOf(u32 flags, s32 stencilFunc);
}  // namespace nPrim

// Writes a batch's vertices and 16-bit indices (strips end with a cut,
// patch kinds index whole quads). Entries without a record, or with one too
// large to draw whole, are passed over.
void fillPrimBatch(const nPrim::SortEntry* first, u32 count, u8* vertices, u16* indices);
// The sort key of a primitive: the depth is clamped to 0..32767.
inline u32 makePrimSortKey(u32 targetSet, s32 depth, u32 objectId) {
    const u32 d = depth < 0 ? 0u : depth > 32767 ? 32767u : static_cast<u32>(depth);
    return ((targetSet & 31u) << 27) | (d << 12) | (objectId & 0xFFFu);
}
