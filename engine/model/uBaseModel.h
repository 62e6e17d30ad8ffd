#pragma once
// The unit that shows one model resource in the scene: it holds the model
// and one material per model material, keeps the model's world bounds,
// culls it per view, remembers in which camera viewports it was drawn and
// carries the switches its draw reads (parts display, lights, shadows,
// culling, level of detail, draw order, transparency, dissolve, the
// draw-command cache). Every model unit derives from it.
//
// Threads: move and pass B may run on job threads (a unit touches only its
// own fields there); the draw runs on job threads with one recorder each,
// so several threads may draw one model at once: the draw-command cache
// records are claimed with atomics, and the material update of a frame is
// claimed by one thread with a compare-exchange. setModel, the material
// setters and the properties belong to the frame thread between passes.

#include <atomic>

#include "engine/math/VxVector.h"
#include "engine/scene/uCoord.h"

class rModel;
class rMaterial;
class cResource;
namespace nDraw {
class Material;
class CommandCache;
class IndexBuffer;
class ShaderObject;
class VertexBuffer;
}  // namespace nDraw

class uBaseModel : public uCoord {
    VX_DTI_DECLARE(uBaseModel)

public:
    static constexpr u32 kInlineMaterials = 4;
    static constexpr u32 kPartBits = 512;
    static constexpr u32 kPartBytes = kPartBits / 8;
    static constexpr u32 kCacheRecords = 16;
    static constexpr u32 kNoCacheSlot = 16;
    static constexpr u32 kCacheFree = 0xBEAF;
    static constexpr u32 kCacheTaken = 0xEE29;
    static constexpr u32 kViewports = 12;
    // The draw passes a model unit takes part in (view-mask bits 0-2).
    static constexpr u32 kDrawPassMask = 7;
    static constexpr u64 kCacheAttribute = 0x20;

    // Flag word A.
    static constexpr u32 A_LIGHT_ATTR = 0xF;
    static constexpr u32 A_MULTI_SHADOW = 1u << 4;
    static constexpr u32 A_GROUP0_SHIFT = 5;
    static constexpr u32 A_GROUP1_SHIFT = 7;
    static constexpr u32 A_MATERIAL_NOISE = 1u << 9;
    static constexpr u32 A_INVERSE_WORLD = 1u << 10;
    static constexpr u32 A_FLAT_TRANSPARENCY = 1u << 31;
    // Flag word B.
    static constexpr u32 B_CULL_LEVEL = 0x3F;
    static constexpr u32 B_WORLD_NOT_PLAIN = 3u << 6;
    static constexpr u32 B_WORLD_TRANSLATED = 1u << 8;
    static constexpr u32 B_LOD_SHIFT = 9;
    static constexpr u32 B_DEBUG_SHIFT = 13;
    static constexpr u32 B_QUALITY_SHIFT = 21;
    static constexpr u32 B_LIGHT_NUM_SHIFT = 25;
    static constexpr u32 B_SHADER_ATTRIBUTES = 1u << 29;
    static constexpr u32 B_DISSOLVE = 1u << 30;
    static constexpr u32 B_FIX_POSITION = 1u << 31;
    // View flags.
    static constexpr u32 VIEW_ACCUMULATED = 1u << 0;
    static constexpr u32 VIEW_NO_SCENE_ENTRY = 1u << 1;

    // One record of the draw-command cache.
    struct CacheRecord {
        nDraw::CommandCache* mpCache;
        u32 mKey1;
        u32 mKey2;
        u8 mDropped;
        std::atomic<u32> mLock;
        std::atomic<s32> mLastUse;
    };

    uBaseModel();
    ~uBaseModel() override;

    void registerProperties(VxPropertyList* list) override;

    // ---- The unit's operations ----
    // View bookkeeping, then the local and world matrices.
    void move() override;
    // The materials' animation (updateMaterials).
    void movePassB() override;
    void draw(cDraw* context) override;
    // The world bounding sphere; false without a model.
    bool getBoundingSphere(VxVector4* sphere) override;
    // The model path after its last backslash; the class name without one.
    const char* getName() override;
    void updateWorldMatrix() override;
    // 0x20: takes part in the draw-command cache.
    u64 getAttributes() override { return kCacheAttribute; }

    // ---- Operations the derived model units override ----
    virtual void setModel(rModel* model);
    virtual void setupDraw(cDraw* context);
    virtual void drawPrimitives(cDraw* context, rModel* model, nDraw::Material* const* materials,
                                const VxVector4& sortPosition, s32 cullMask, s32 shadowCull);
    virtual void setCachedVisibility(cDraw* context, nDraw::CommandCache* cache, rModel* model, s32 cullMask,
                                     u32 lodMask);

    // ---- Resource and materials ----
    rModel* getModel() const { return mpModel; }
    rMaterial* getMaterialData() const { return mpMaterialData; }
    // Replaces the material set whose materials replace the model's own by
    // name (null: the model's own); a resource that is no material file is
    // refused.
    void setMaterialData(rMaterial* data);
    // Material n of the unit (a reference taken; null: a new default
    // material); n past the count is ignored.
    void setMaterial(u32 n, nDraw::Material* material);
    nDraw::Material* getMaterial(u32 n) const { return n < mMaterialNum ? mppMaterials[n] : nullptr; }
    u32 getMaterialNum() const { return mMaterialNum; }
    nDraw::Material* const* getMaterialArray() const { return mppMaterials; }
    bool usesInlineMaterials() const { return mppMaterials == mInlineMaterials; }
    // Every material again from the model (or the material data).
    void resetMaterials();
    void releaseMaterials();
    // Pass B: each material's update; the animated-material flag.
    void updateMaterials();

    // ---- Bounds, culling, views ----
    void updateBounds();
    void updateViewDraw();
    // -1 culled, 63 visible without per-primitive tests, else the planes
    // that contain the model wholly.
    s32 cullModel(cDraw* context);
    s32 cullPrimitive(cDraw* context, const rModel* model, u32 primitive, s32 mask) const;
    // The bounding-sphere centre, or the topmost ancestor's sphere centre.
    void getSortPosition(VxVector4* out);

    // ---- Draw ----
    // The shadow cull result (-1 none).
    s32 setupShadowReceive(cDraw* context);
    void bindPrimitiveSwitches(cDraw* context, const void* primitive);
    // 0-4, or kNoCacheSlot.
    u32 getCacheSlot(const cDraw* context) const;
    // False: draw directly.
    bool drawCached(u32 slot, cDraw* context, rModel* model, nDraw::Material* const* materials,
                    const VxVector4& sortPosition, s32 cullMask, s32 shadowCull);
    // Between frames: the cache's claim counter, the parts check, the order.
    void rebuildDrawCacheJob();
    void clearDrawCache();
    // The detail mask (1 high, 2 mid, 4 low) at the distance.
    u32 detailMask(f32 distance) const;
    static f32 noiseTurbulence(const VxVector4& point, u32 octaves, f32 lacunarity, f32 gain);

    // Binding n to the shader system's default of object v with the id
    // word; binding n back at its own default (the bare index as id word).
    static void bindVariant(cDraw* d, u32 n, u32 v, u32 id);
    // Sort-key helpers of the model draws: a point's depth in front of the
    // view, and a value clamped into lo..hi (NaN gives lo).
    static f32 viewDepth(const cDraw* d, const VxVector4& p);
    static s32 clampInt(f32 v, s32 lo, s32 hi);
    static void resetObject(cDraw* d, u32 n);
    // The material as the recorder's shader object, when its class is one.
    static nDraw::ShaderObject* asShaderObject(nDraw::Material* material);
    // Points the recorder's vertex stream 0 at vertices with the given
    // stride and offset (the state marked changed only when it differs) and
    // marks the buffer used.
    static void bindUnitVertices(cDraw* d, nDraw::VertexBuffer* vertices, u8 stride, u32 offset);
    // Points the recorder's index stream at indices (marked changed only
    // when it differs) and marks the buffer used.
    static void bindUnitIndices(cDraw* d, nDraw::IndexBuffer* indices);
    // commitState, one indexed draw record (unless the recorder drops its
    // draws), endDraw.
    // The most primitives of one model whose opaque draws are put front to
    // back (see drawPrimitiveList); a model with more keeps its own order.
    static constexpr u32 kMaxOrderedDraws = 64;
    static void recordIndexedDraw(cDraw* d, u32 indexNum, u32 indexStart, u32 baseVertex);
    // A draw record of a kind (0 plain, 1 indexed) after committing the
    // state, unless the recorder drops draws; then the end of the draw.
    static void recordDraw(cDraw* d, u32 kind, u32 count, u32 start, s32 base);
    // A symmetry draw's binding by the material's symmetry mode (bits 3-5
    // of its technique word): mode 1 the recorder's first symmetry source,
    // mode 2 its second; other modes bind nothing.
    static void bindSymmetrySource(cDraw* context, const nDraw::Material* material);
    // The eye's distance to a point in the recorder's current view.
    static f32 eyeDistance(const cDraw* d, const VxVector4& p);

    // ---- Fields and their bit views ----
    bool getPartDisp(u32 part) const {
        return part >= kPartBits || ((static_cast<u32>(mPartsMask[part >> 3]) >> (part & 7)) & 1u) != 0;
    }
    void setPartDisp(u32 part, bool on);
    void setAllParts(bool on);
    u32 getPartsMaskLength() const { return mPartsMaskLength; }
    const u8* getPartsMask() const { return mPartsMask; }
    u32 getFlagsA() const { return mFlagsA; }
    u32 getFlagsB() const { return mFlagsB; }
    u32 getViewFlags() const { return mViewFlags.load(std::memory_order_relaxed); }
    u16 getDrawnViews() const { return mDrawnViews.load(std::memory_order_relaxed); }
    s32 getCullLevel() const { return signedBits(mFlagsB, 0, 6); }
    void setCullLevel(s32 level) { setBits(&mFlagsB, 0, 6, static_cast<u32>(level)); }
    s32 getLODType() const { return signedBits(mFlagsB, B_LOD_SHIFT, 4); }
    void setLODType(s32 type) { setBits(&mFlagsB, B_LOD_SHIFT, 4, static_cast<u32>(type)); }
    s32 getShaderQuality() const { return signedBits(mFlagsB, B_QUALITY_SHIFT, 4); }
    void setShaderQuality(s32 q) { setBits(&mFlagsB, B_QUALITY_SHIFT, 4, static_cast<u32>(q)); }
    u32 getDebugFlags() const { return static_cast<u32>(signedBits(mFlagsB, B_DEBUG_SHIFT, 8)); }
    void setDebugFlags(u32 v) { setBits(&mFlagsB, B_DEBUG_SHIFT, 8, v); }
    u32 getMaxLightNum() const { return (mFlagsB >> B_LIGHT_NUM_SHIFT) & 0xF; }
    void setMaxLightNum(u32 n) { setBits(&mFlagsB, B_LIGHT_NUM_SHIFT, 4, n); }
    u32 getLightAttr() const { return mFlagsA & A_LIGHT_ATTR; }
    void setLightAttr(u32 v) { setBits(&mFlagsA, 0, 4, v); }
    bool getMultiShadowReceive() const { return (mFlagsA & A_MULTI_SHADOW) != 0; }
    void setMultiShadowReceive(bool on) { setBit(&mFlagsA, A_MULTI_SHADOW, on); }
    u32 getMaxNumGroup0() const { return (mFlagsA >> A_GROUP0_SHIFT) & 3; }
    void setMaxNumGroup0(u32 n) { setBits(&mFlagsA, A_GROUP0_SHIFT, 2, n); }
    u32 getMaxNumGroup1() const { return (mFlagsA >> A_GROUP1_SHIFT) & 3; }
    void setMaxNumGroup1(u32 n) { setBits(&mFlagsA, A_GROUP1_SHIFT, 2, n); }
    bool getFlatTransparency() const { return (mFlagsA & A_FLAT_TRANSPARENCY) != 0; }
    void setFlatTransparency(bool on) { setBit(&mFlagsA, A_FLAT_TRANSPARENCY, on); }
    bool getDissolveEnable() const { return (mFlagsB & B_DISSOLVE) != 0; }
    void setDissolveEnable(bool on) { setBit(&mFlagsB, B_DISSOLVE, on); }
    bool getFixPosition() const { return (mFlagsB & B_FIX_POSITION) != 0; }
    void setFixPosition(bool on) { setBit(&mFlagsB, B_FIX_POSITION, on); }
    bool getShaderAttributes() const { return (mFlagsB & B_SHADER_ATTRIBUTES) != 0; }
    void setShaderAttributes(bool on) { setBit(&mFlagsB, B_SHADER_ATTRIBUTES, on); }
    s32 getPriorityBias() const { return mPriorityBias; }
    // Clamped to [-0x7FFF0000, 0x7FFF0000].
    void setPriorityBias(s32 bias);
    const VxVector4& getWorldSphere() const { return mSphere; }
    // The sphere lights are gathered with: the bounds' centre, the
    // "LightReciver" radius.
    const VxVector4& getLightReceiverSphere() const { return mLightSphere; }
    const VxMatrix& getWorldBox() const { return mBox; }
    const VxVector4& getWorldBoxExtent() const { return mBoxExtent; }
    const VxMatrix& getWorldMatrixRef() const { return mWorldMatrix; }
    const CacheRecord& getCacheRecord(u32 i) const { return mCache[i & (kCacheRecords - 1)]; }
    s32 getCacheFreeCount() const { return mCacheFree.load(std::memory_order_relaxed); }
    bool hasAnimatedMaterial() const { return mAnimatedMaterial != 0; }

    u32 mLightGroup = 1;
    u32 mDrawPriority = 3;
    s32 mZPrepassDist = 2000;
    f32 mTransparency = 1.0f;
    // Without a model's own distances: mid detail beyond 1000, low beyond
    // 3000 (the low distance must be the farther one for mid detail to
    // show at all).
    f32 mLODLowDist = 3000.0f;
    f32 mLODMidDist = 1000.0f;
    u16 mViewDraw = 0;
    f32 mLightReceiverRadius = 100.0f;  // "LightReciver"
    VxVector4 mAmbientMask{1.0f, 0.0f, 0.0f, 0.0f};
    u32 mCacheMode = 1;
    u8 mIsRCNEnable = 0;
    u8 mIsFromTextureCalcTangent = 0;

protected:
    static s32 signedBits(u32 word, u32 shift, u32 width) {
        return static_cast<s32>(word << (32 - shift - width)) >> (32 - width);
    }
    static void setBits(u32* word, u32 shift, u32 width, u32 value) {
        const u32 mask = ((1u << width) - 1u) << shift;
        *word = (*word & ~mask) | ((value << shift) & mask);
    }
    static void setBit(u32* word, u32 bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); }
    // The sphere of a primitive's bounds in world space (radius scaled by
    // the longest world row).
    VxVector4 worldSphereOf(const VxVector4& local) const;
    f32 largestRowScale() const;

    // What a derived unit changes in the primitive draw of drawPrimitives:
    // whether it draws in the motion-blur views (view-mask bit 5), whether
    // primitives get lights of their own, and a second vertex stream (slot
    // 3: the buffer, 4 bytes a vertex, at the primitive's offset in it).
    struct PrimitiveDraw {
        bool mMotionBlurViews = false;
        bool mPrimitiveLights = true;
        nDraw::VertexBuffer* mpStream3 = nullptr;
        const u32* mpStream3Offsets = nullptr;
        u32 mStream3Format = 0;
        // Symmetry draws: each material's symmetry mode binds a symmetry
        // source and the primitives select the symmetry raster switch; the
        // sort key is the depth alone (no draw layer), and neither the
        // overlay pass's blend nor the closing target-set restore is done.
        bool mSymmetry = false;
    };
    void drawPrimitiveList(cDraw* context, rModel* model, nDraw::Material* const* materials,
                           const VxVector4& sortPosition, s32 cullMask, const PrimitiveDraw& how);
    // Where a primitive sorted by its own bounds is placed: the bounds
    // centre (model space) under the unit's world matrix; a jointed unit
    // uses the world matrix of the joint the bounds record names.
    virtual VxVector4 boundsCentre(u32 joint, const VxVector4& centre) const;

    rModel* mpModel = nullptr;
    rMaterial* mpMaterialData = nullptr;
    nDraw::Material** mppMaterials = mInlineMaterials;
    u32 mMaterialNum = 0;
    u32 mFlagsA = (1u << A_GROUP0_SHIFT) | (1u << A_GROUP1_SHIFT);
    u32 mFlagsB = 3u | (0xFu << B_LOD_SHIFT) | (0xFu << B_QUALITY_SHIFT) | (8u << B_LIGHT_NUM_SHIFT);
    u8 mPartsMask[kPartBytes];
    s32 mPriorityBias = 0;
    std::atomic<u32> mMaterialStamp{0};
    std::atomic<u16> mDrawnViews{0};
    std::atomic<u32> mViewFlags{0};
    nDraw::Material* mInlineMaterials[kInlineMaterials] = {};
    VxVector4 mSphere{0.0f, 0.0f, 0.0f, 100.0f};
    VxMatrix mBox = vxIdentity();
    VxVector4 mBoxExtent{1.0f, 1.0f, 1.0f, 0.0f};
    VxVector4 mLightSphere{0.0f, 0.0f, 0.0f, 100.0f};
    u8 mSavedPartsMask[kPartBytes] = {};
    u32 mPartsMaskLength = 0;
    CacheRecord mCache[kCacheRecords];
    std::atomic<s32> mCacheFree{0};
    std::atomic<u32> mAnimatedMaterial{0};

private:
    cResource* getModelProperty() const;
    void setModelProperty(cResource* const* resource);
    cResource* getMaterialDataProperty() const;
    void setMaterialDataProperty(cResource* const* resource);
    u32 getViewDrawProperty() const { return mViewDraw; }
    bool getPartDispProperty(u32 part) const { return getPartDisp(part); }
    void setPartDispProperty(bool on, u32 part) { setPartDisp(part, on); }
    u32 getPartCount() const { return kPartBits; }
    void allOn(u32) { setAllParts(true); }
    void allOff(u32) { setAllParts(false); }
    nDraw::Material* getMaterialProperty(u32 n) const { return getMaterial(n); }
    void setMaterialProperty(nDraw::Material* material, u32 n) { setMaterial(n, material); }
    u32 getMaterialCount() const { return mMaterialNum; }

    // The draw's bookkeeping of the views it was drawn in.
    void markDrawnView(const cDraw* context, bool drawn);
};
