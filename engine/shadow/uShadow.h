#pragma once
// Shadow and shadow-region units as the scene system sees them: what it
// reads to pick the shadows a draw receives, and the operations it calls.
// The shadow kinds themselves come with the shadow drawing code. Frame
// thread for the fields; the operations run on the recording threads.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class cDraw;
class cLightVolumeShape;
struct VxOBB;
namespace nDraw {
class Texture;
class RasterizerState;
}  // namespace nDraw

class uShadow : public cUnit {
    VX_DTI_DECLARE(uShadow)

public:
    // Registers with the scene system; leaves it when gone.
    uShadow();
    ~uShadow() override;

    // Kind codes.
    enum : u32 { KIND_LIGHT_SPACE = 0, KIND_STABLE = 1, KIND_UNIFORM = 2, KIND_SPOT = 3, KIND_POINT = 4 };
    // The constant slot the occlusion query's unit-mesh transform goes to.
    static constexpr u32 kQueryTransformSlot = 353;

    // ---- Receiving: the draw-context objects a receiver's shaders read ----
    // The kind block (kind code, cascade word) and the receive block of
    // the scene shadow; the shadow map it samples.
    static constexpr u32 OBJ_KIND_BLOCK = 584;
    static constexpr u32 OBJ_RECEIVE_BLOCK = 591;
    static constexpr u32 OBJ_RANGE_SWITCH = 3480;
    static constexpr u32 OBJ_RANGE_LIMITED = 3481;
    // The scene switches driven by variant entries 0, 1, 3, 4, 5 and 6.
    static constexpr u32 OBJ_SCENE_SWITCH[6] = {3482, 3483, 3484, 3485, 3486, 3487};
    static constexpr u32 OBJ_SCENE_EXTRA = 3488;
    static constexpr u32 OBJ_SCENE_MAP = 3489;
    // Per-object slot i: its objects start at 3490 + 9 i: range switch,
    // the switches of entries 2, 3, 4, 5, 6, extra resource, receive
    // block, shadow map.
    static constexpr u32 kSlotBase = 3490;
    static constexpr u32 kSlotStride = 9;
    static constexpr u32 slotObject(u32 slot, u32 k) { return kSlotBase + kSlotStride * slot + k; }
    enum : u32 { SLOT_RANGE = 0, SLOT_SWITCH = 1, SLOT_EXTRA = 6, SLOT_BLOCK = 7, SLOT_MAP = 8 };
    // The variants the kinds choose: the receive program of each kind
    // (entries 0 and 2) and the stable kind's variance filter (entry 3).
    static constexpr u32 OBJ_VARIANT_KIND = 3526;  // + kind code
    static constexpr u32 OBJ_VARIANT_VARIANCE = 3531;
    // The filter variants (entry 3; the point kind's entry 4): the plain
    // filter, PCF variants 0-2 by `mPCFType`, the variance filters of the
    // uniform and spot kinds and of the light-space kind; the point kind's
    // PCF variants and variance filter.
    static constexpr u32 OBJ_FILTER_PLAIN = 1679;
    static constexpr u32 OBJ_FILTER_PCF[3] = {1682, 1685, 1688};
    static constexpr u32 OBJ_FILTER_VARIANCE = 1690, OBJ_FILTER_VARIANCE_LIGHT_SPACE = 1691;
    static constexpr u32 OBJ_POINT_FILTER_PCF[3] = {1696, 1697, 1698};
    static constexpr u32 OBJ_POINT_FILTER_VARIANCE = 1699;
    // What the receivers read at run time, so that one program serves every
    // kind, filter and slot (in one block: a program binds no more than it
    // does): slot s 0-3 has its receive block's first 92 words at word
    // 96 s and its switch words after them; the scene shadow's switch
    // words are at word 384. Switch words: kind code + 1 while a map is
    // bound and the kind switch holds a kind's variant, else 0; the filter
    // code the filter switch names; 1 where the range switch is limited, else
    // 0; the cascade word (the scene shadow's; 3 for slots, which choose
    // their cascade by the cascade depths).
    static constexpr u32 OBJ_RECEIVE_WORDS = 3646;
    static constexpr u32 kSlotWords = 96, kSceneSwitchAt = 384;
    // The receivers' terms slot: bound to the terms while any row's kind
    // word is set, else to its own function (which leaves the light whole,
    // as the terms do with every kind word 0, without reading them).
    static constexpr u32 OBJ_RECEIVE_SWITCH = 3651, OBJ_RECEIVE_TERMS = 3652;
    enum : u32 { FILTER_PLAIN = 0, FILTER_PCF0 = 1, FILTER_PCF1 = 2, FILTER_PCF2 = 3, FILTER_VARIANCE = 4 };
    // The filter code a filter variant names (FILTER_PLAIN for any other).
    static u32 filterCode(u32 variant);
    // Writes the switch words of row 0 (the scene shadow) or 1-4 (slots 0-3)
    // from the switches as they are bound; a slot's row also takes the
    // words of `receive` when given. The terms slot follows the kind words
    // of all five rows.
    static void writeSwitchWords(cDraw* draw, u32 row, const f32* receive = nullptr, u32 cascadeWord = 3);
    // Bytes of the receive block that are cleared before it is written;
    // the common part's offsets (in floats).
    static constexpr u32 kReceiveClearBytes = 368;
    enum : u32 {
        RECEIVE_MAP_SIZE = 68,
        RECEIVE_RANGE = 72,
        RECEIVE_GRADATION = 84,
        RECEIVE_SCALE = 85,
        RECEIVE_EPSILON = 87,
        RECEIVE_PMAX = 88
    };

    // Binds this shadow as the scene shadow for everything drawn next and
    // clears the four per-object slots; planes: the kind also writes the
    // frustum planes; useRange: the limited range variant when the shadow
    // limits its range.
    void bindReceiver(cDraw* draw, bool planes, bool useRange);
    // Binds this shadow into per-object slot 0-3 (others ignored).
    void bindReceiveSlot(cDraw* draw, u32 slot);
    // Puts slot 0-3 back to no shadow.
    static void clearReceiveSlot(cDraw* draw, u32 slot);
    // Switch to the default resource of variant (nothing for 0 or when it
    // holds it already); a switch bound to itself is back at its plain
    // variant.
    static void bindDefaultResource(cDraw* draw, u32 switchIndex, u32 variant);
    // The common part of a receive block (offsets 272 to 355).
    void fillReceiveBlock(f32* block) const;
    // The kind block's word 1: 3 for a kind whose cascades are on, else 1.
    virtual u32 getCascadeWord() const { return 1; }
    // The kind's variants: eight entries, 0 or an object index.
    virtual void getReceiveVariant(u32 variant[8]) const;
    // The kind's part of the receive block (floats 0-67, 86, 89-91).
    virtual void writeReceiveParams(cDraw*, f32*, bool) {}
    // The oriented box that bounds the shadow (placement rows 0-2 the
    // axes, row 3 the origin; half-extents); false when it has none.
    virtual bool getRangeBox(VxMatrix*, VxVector4*) const { return false; }
    bool mLimitRangeEnable = false;
    // Bound only by its light's draw object, never by the scene's receivers.
    bool mMappedToLight = false;
    // Whether the light is the one this shadow is mapped to.
    bool isMappedTo(const cUnit* light) const {
        return mMappedToLight && light && mTargetLight.get() && light == mTargetLight.get();
    }

    // ---- Rendering the maps ----
    // One view of the light: its target (a colour target, or the depth
    // texture of a square depth map), the depth target of a colour target,
    // the light's matrices, the pixel rectangle, whether it is cleared, the
    // eight corners of a cascade's caster volume (or null) and the mode:
    // 0 a normal view, 1 the cache fill, 2 a view over a copied cache.
    struct ShadowView {
        nDraw::Texture* target = nullptr;
        nDraw::Texture* depthTarget = nullptr;
        VxMatrix view = vxIdentity();
        VxMatrix projection = vxIdentity();
        s32 viewport[4] = {};
        bool clear = true;
        const VxVector4* corners = nullptr;
        s32 mode = 0;
    };
    enum : s32 { VIEW_NORMAL = 0, VIEW_CACHE_FILL = 1, VIEW_OVER_CACHE = 2 };
    // Draw-mode bits of casters and receivers (group 0; the other groups).
    static constexpr u16 kCasterMode = 0x8, kCasterModeOther = 0x200;
    static constexpr u16 kReceiverMode = 0x4, kReceiverModeOther = 0x100;
    static constexpr u16 kStaticCasterMode = 0x2000;
    // The objects of the passes.
    static constexpr u32 OBJ_INPUT_A = 790, OBJ_INPUT_B = 792;
    static constexpr u32 OBJ_BLUR_BLOCK = 510, OBJ_POINT_FACE_BLOCK = 560, OBJ_CASTER_BLOCK = 583;
    static constexpr u32 OBJ_OVERLAP_BLOCK = 585, OBJ_DEFERRED_BLOCK = 586, OBJ_CASTER_STATE_BLOCK = 587;
    static constexpr u32 OBJ_BIAS_BLOCK = 588, OBJ_TAP_SET = 672, OBJ_COPY_VARIANT = 997;
    static constexpr u32 OBJ_DEFERRED_VARIANT = 1662, OBJ_DEFERRED_VARIANT2 = 1700, OBJ_DEFERRED_VARIANT2_ON = 2304;
    static constexpr u32 OBJ_BIAS_VARIANT = 1841, OBJ_BIAS_POSITIVE = 1842, OBJ_BIAS_NONE = 1843;
    static constexpr u32 OBJ_BLUR_DIRECTION = 2011, OBJ_BLUR_ACROSS = 2014, OBJ_BLUR_DOWN = 2015;
    static constexpr u32 OBJ_TAPS_WHOLE = 360, OBJ_TAPS_HALF = 361;
    static constexpr u32 OBJ_SCREEN_BLEND = 371, OBJ_SCREEN_DEPTH = 422, OBJ_SCREEN_RASTER = 431;
    static constexpr u32 OBJ_DEFERRED_BLEND[4] = {600, 601, 604, 605};
    // Programs (identifier, index): the blur, the copy and the deferred pass.
    static constexpr u32 kBlurProgram = 0x94385AA6u, kCopyProgram = 0xA583BA86u, kDeferredProgram = 0x66F2AA95u;
    static constexpr u32 kCopyDepthPass = 12, kDeferredPass = 6;
    static constexpr u32 kMarginFormat = 0xABEE5001u, kStripFormat = 0xA0978041u;
    static constexpr u32 kMargin = 8;

    // Makes the kind's textures from the map size and type (only once
    // started and not standing by).
    virtual void createTargets() {}
    // The targets of a directional map of w x h texels: a depth map, or a
    // variance map with the owner's shared depth buffer ("DepthStencil", of
    // the map's size) and scratch ("TempTexture", s x s).
    void createDirectionalTargets(u32 width, u32 height, const char* owner);
    // Started: the targets are made unless standing by.
    void startup() override;
    // Whether the kind's light placement is as when the cache was made.
    virtual bool isUnchangedSinceCache() { return true; }
    // The per-frame cache step of the kinds that keep a map cache.
    void updateMapCache();
    // Map size rounded up to a multiple of 32; a new size remakes the
    // targets and the blur weights.
    void setMapSize(u32 size);
    u32 getMapSize() const { return mMapSize; }
    bool getStandBy() const { return mStandBy; }
    u32 getManagedType() const { return mManagedType; }
    // Stand-by releases the targets; leaving it makes them again.
    void setStandBy(bool on);
    // Releases the targets, stores, forgets the cache and makes them again;
    // unmanaged shadows draw.
    void setManagedType(u32 type);
    bool mStarted = false;
    // Renders every map of the shadow for this frame (the kind's views).
    virtual void renderShadowMaps(cDraw*) {}
    // The kind's caster constants, before the casters of one map.
    virtual void writeCasterParams(cDraw*) {}
    // After the variance blur of one map.
    virtual void filterShadowMap(cDraw*, nDraw::Texture*, nDraw::Texture*) {}
    // Narrows the caster pass to what eight corners cover.
    virtual void setCasterScissor(cDraw*, const VxVector4*) {}
    // Opens the caster section "ShadowCast".
    virtual void beginCasterSection(cDraw* draw, const ShadowView& view);
    // In the main scene sections, unless standing by: the overlap flag,
    // then the maps.
    void draw(cDraw* draw) override;
    // Whether the unit is active with both draw bits and draws this frame.
    bool isDrawing() const;
    // The overlap block's first word: 1 when a shadow group holds more than
    // one drawing shadow that is not mapped to a light.
    void writeOverlapFlag(cDraw* draw);

    void renderShadowView(cDraw* draw, const ShadowView& view);
    void beginShadowView(cDraw* draw, nDraw::Texture* target, nDraw::Texture* depthTarget, const VxMatrix& view,
                         const VxMatrix& projection, const s32 viewport[4], bool clear);
    // The receiver pass after the last view (and the deferred pass).
    void drawShadowReceivers(cDraw* draw);
    // Tap set, kernel block and preset of the variance blur for n texels
    // along the axis, taps clamped to the coordinate rectangle.
    void setShadowBlurKernel(cDraw* draw, u32 texels, f32 uMin, f32 vMin, f32 uMax, f32 vMax);
    void blurShadowView(cDraw* draw, nDraw::Texture* target, const s32 viewport[4]);
    void blurCubeAtlas(cDraw* draw);
    void fillCubeMargins(cDraw* draw);
    // Six vertices (x, y, u, v) of one margin piece of an atlas of face
    // size s; pixel rectangles.
    static void writeMarginEdgeQuad(f32* out, u32 s, const s32 dest[4], const s32 source[4]);
    static void writeMarginCornerQuad(f32* out, u32 s, const s32 dest[4], const s32 a[2], const s32 b[2]);
    // Piece p (0-3 the edges left, right, top, bottom; 4-7 the corners
    // top-left, top-right, bottom-left, bottom-right) of face f's margin.
    static void marginPiece(f32* out, u32 s, u32 face, u32 piece);
    void copyCubeMapCache(cDraw* draw);
    void copySquareMapCache(cDraw* draw);
    static void drawFullScreenStrip(cDraw* draw);
    // Tap count, offsets (in texels) and tap set of a blur type.
    static u32 blurTaps(u32 type, f32* offsets, u32* tapSet);
    // The blur weights of the current type and dispersion.
    void setGaussBlurWeights();
    void setBoxBlurWeights();
    void updateBlurWeights() { mVSMBlurType < 4 ? setGaussBlurWeights() : setBoxBlurWeights(); }
    u32 getVSMBlurType() const { return mVSMBlurType; }
    void setVSMBlurType(u32 type);
    f32 getDispersion() const { return mDispersion; }
    void setDispersion(f32 dispersion);
    f32 getShadowSlopeScaledDepthBias() const { return mShadowSlopeScaledDepthBias; }
    // Rebuilds the three caster states with the slope-scaled bias.
    void setShadowSlopeScaledDepthBias(f32 bias);
    nDraw::RasterizerState* getCasterState(u32 i) const { return i < 3 ? mpCasterState[i] : nullptr; }

    // The common properties.
    void registerProperties(VxPropertyList* list) override;
    // Kind 4, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    // Gives the caster key back, then kills as any unit.
    void kill() override;

    // ---- What the shadow system asks ----
    virtual u32 getShadowKind() const { return mShadowKind; }
    // An oriented box of the light volume; false when the kind has none.
    virtual bool getOcclusionBox(VxOBB* box);
    // The embedded light-volume shape, or null (also while unmanaged).
    virtual const cLightVolumeShape* getVolumeShape() const { return nullptr; }
    // Takes what the shadow system lends for one viewport: maps, size,
    // type, cache pair, attenuation and draw permission; for viewport 0
    // also checks the caster hash of a cached shadow.
    virtual void fetchViewAssignment(u32 view);
    // 0 invalidates the map cache at once; n > 0 lets it expire n frames
    // later unless an expiry is already pending.
    void invalidateMapCache(u32 n) { setCacheExpiry(n); }
    void setCacheExpiry(u32 n);
    // Releases every texture the shadow holds.
    void releaseTargets();

    // The directional kinds' light following: drops a target light that is
    // no longer new or active and, while following is on and the target is
    // an infinite light, copies its direction into `lightDir`.
    void followTargetLight(VxVector4* lightDir);
    cUnit* getTargetLight() const { return mTargetLight.get(); }
    void setTargetLight(cUnit* unit) { mTargetLight = unit; }
    bool mTargetLightEnable = false;

    // Whether the shadow falls on a sphere (centre, radius in w): always
    // here; kinds with a bounding sphere test it.
    virtual bool covers(const VxVector4& sphere);
    // Sets the draw up to receive this shadow.
    virtual void setupShadowReceiving(cDraw* draw, u32 a, u32 b);
    // Binds this shadow to receiving slot 0-3 of the draw.
    virtual void bindShadowSlot(cDraw* draw, u32 slot);
    // Whether the shadow is cast onto the object.
    virtual bool accepts(cUnit* object);

    // Clears receiving slot 0-3 of the draw: clearReceiveSlot, unless a
    // clearer was put here.
    using SlotClearer = void (*)(cDraw* draw, u32 slot);
    static void clearShadowSlot(cDraw* draw, u32 slot);
    static void setSlotClearer(SlotClearer clearer) { sSlotClearer = clearer; }

    u8 mDisable = 0;

    nDraw::Texture* mpDepthMap = nullptr;
    nDraw::Texture* mpTempTexture = nullptr;
    nDraw::Texture* mpDepthStencil = nullptr;
    nDraw::Texture* mpCacheMap = nullptr;
    nDraw::Texture* mpCacheDepthStencil = nullptr;
    // Far extent of the shadow view; distance the light view starts behind
    // its focus.
    f32 mShadowViewDistance = 8192.0f;
    f32 mBackforwardViewDistance = 4000.0f;
    // Half width and half height of the uniform kind's shadowed area.
    VxVector4 mShadowViewSize = {1000.0f, 1000.0f, 0.0f, 0.0f};
    u32 mShadowKind = KIND_LIGHT_SPACE;
    u32 mShadowMapType = 0;
    u32 mMapSize = 512;
    bool mDrawEnable = true;
    f32 mShadowAttn = 1.0f;
    f32 mBorderGradation = 0.35f;
    f32 mShadowDepthBias = 0.0f;
    f32 mNearClipDistance = 16.0f;
    f32 mShadowDistanceScaledDepthBias = 0.0f;
    f32 mAlphaThreshold = 0.125f;
    f32 mBlurWeights[11] = {};
    bool mStandBy = false;
    bool mDeferredShadow = false;
    // The map being rendered (cascade, face), added to the caster key.
    u32 mPassIndex = 0;
    f32 mVarianceEpsilon = 0.0001f;
    f32 mPmaxPower = 4.0f;
    // Filter variant of depth maps: PCF variant 0, 1 or 2, any other value
    // the plain filter. Read as 0 while the map is a variance map.
    u32 mPCFType = 1;
    u32 getPCFType() const { return mShadowMapType == 0 ? mPCFType : 0u; }
    void setPCFType(u32 type) { mPCFType = type; }
    u32 mShadowGroup = 0;
    // 0 unmanaged, 1 draw permission from the shadow system, 2 maps too.
    u32 mManagedType = 0;
    f32 mPriorityBias = 0.0f;
    // Unique among live shadows, low 6 bits zero.
    u32 mCasterKey = 0;
    bool mCacheValid = false;
    bool mShadowMapCacheEnable = false;
    bool mDrawnInView = false;
    // 0 none, 1 cached, n > 1 cached and expiring.
    u32 mCacheCounter = 0;
    s32 mCacheStamp = -1;
    // The settings the cached map was made with: group, depth bias,
    // slope-scaled bias, view distance, near clip, alpha threshold, border
    // gradation.
    f32 mCachedSettings[7] = {0.0f, 0.0f, 0.0f, 8192.0f, 16.0f, 0.125f, 0.35f};

protected:
    UnitLink mTargetLight;
    u32 mVSMBlurType = 0;
    f32 mDispersion = 1.0f;
    f32 mShadowSlopeScaledDepthBias = 0.0f;
    // Cull none, front, back.
    nDraw::RasterizerState* mpCasterState[3] = {};
    u32 mCasterStateDesc[3] = {};
    s32 mCasterDepthBias = 0;

private:
    static SlotClearer sSlotClearer;
};

class uShadowRegion : public cUnit {
    VX_DTI_DECLARE(uShadowRegion)

public:
    uShadowRegion();
    ~uShadowRegion() override;

    // Kind 2, value 0.
    void getSortKey(u32* sortClass, u32* sortValue) override;
    bool getBoundingSphere(VxVector4* sphere) override;
    void registerProperties(VxPropertyList* list) override;

    // How much the region shades a sphere (centre, radius in w): its
    // attenuation at the object.
    virtual f32 getShadowFactor(const VxVector4& sphere) { return getAttenuation(sphere); }
    // The region's strength (times mIntensity) at an object sphere; 0 here.
    virtual f32 getAttenuation(const VxVector4& sphere);

    u32 getShadowGroup() const { return mShadowGroup; }
    void setShadowGroup(u32 group) { mShadowGroup = static_cast<u16>(group); }
    u32 getAttr() const { return mAttr; }
    void setAttr(u32 attr) { mAttr = static_cast<u16>(attr); }
    cUnit* getParent() const { return mParent.get(); }
    void setParent(cUnit* unit) { mParent = unit; }

    // 0 feeds shadow group 0, any other value group 1.
    u16 mShadowGroup = 0;
    u16 mAttr = 0;
    f32 mIntensity = 1.0f;
    s32 mParentNo = -1;
    // Rewritten at every update: the bounding box and sphere.
    VxVector4 mBoundsMin = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mBoundsMax = {0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mSphere = {0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // The world matrix `number` of a unit, or null when it has none.
    static const VxMatrix* worldMatrixOf(cUnit* unit, s32 number);
    // Clears a link whose unit is neither new nor active.
    static void dropDead(UnitLink& link);
    // Bounds and sphere from a centre and a radius.
    void setSphereBounds(const VxVector4& centre, f32 radius);

    UnitLink mParent;
};
