#pragma once
// The render targets of one rendering of the 3D scene and their 25
// render-target sets.
//
// A scene owns its targets (main colour targets with and without
// multisampling, depth-stencil buffers, deferred-lighting buffers, masks,
// reduction and bloom targets); which exist, and their formats and sizes,
// follow from the constructor's flags and modes. Named targets are pooled
// (nDraw::Texture's pooled construction), so scenes and filters with equal
// descriptions share one device texture.
//
// Set n holds four colour slots, a depth target and the resolve texture its
// result is read from. The table holds no references of its own. Set
// indices 25-31 fit the recorder's 5-bit set index but have no entry: every
// getter answers null for them.
//
// With multisampling only the z-prepass, the main target and its depth are
// multisampled; a set never pairs targets of different sample counts (the
// device refuses such a binding): a set whose depth target is single-sampled
// binds it without the multisampled colour target.
//
// Built and destroyed on the frame thread (or a loader thread holding the
// render system's lock for the pooled targets); the getters may be read from
// any recording thread.

#include "engine/render/device/Resource.h"

namespace nDraw {

class Texture;
class RenderTargetView;
class DepthStencilView;

class Scene : public Resource {
    VX_DTI_DECLARE(Scene)

public:
    static constexpr u32 kSetCount = 25;
    static constexpr u32 kSlotCount = 4;

    // Constructor flags.
    static constexpr u32 FLAG_LIGHT_MASK = 0x4;
    static constexpr u32 FLAG_BLOOM = 0x8;
    static constexpr u32 FLAG_READABLE_DEPTH = 0x10;
    static constexpr u32 FLAG_REDUCTION = 0x20;
    static constexpr u32 FLAG_SCREEN_RELATIVE = 0x100;
    static constexpr u32 FLAG_DISTORTION = 0x200;
    static constexpr u32 FLAG_FLOAT_TARGET = 0x800;
    static constexpr u32 FLAG_TRANSLUCENT = 0x2000;
    static constexpr u32 FLAG_DEFERRED = 0x4000;
    static constexpr u32 FLAG_BACK_FACE_DEPTH = 0x10000;
    static constexpr u32 FLAG_AMBIENT_MASK = 0x20000;
    static constexpr u32 FLAG_TANGENT = 0x100000;
    // Eight-bit targets that hold plain (linear) colour even with the
    // renderer's sRGB output on: a scene whose output another scene samples
    // as a texture, and encodes once as it writes its own targets.
    static constexpr u32 FLAG_LINEAR_TARGETS = 0x40000000;

    // The capability bits of sRender::Caps::mFormat that
    // chooseAccumulationFormat reads.
    static constexpr u32 CAPS_RGBA16F = 0x2;
    static constexpr u32 CAPS_RGB10A2 = 0x4;
    static constexpr u32 CAPS_RG11B10F = 0x8;

    // The class-registry scene: no targets (0 x 0), HDR mode 1,
    // light-accumulation count 1 and mode 3.
    Scene();
    // Builds the targets and the set table. A width or height of 0 makes an
    // empty scene.
    Scene(u32 width, u32 height, s32 hdrMode, s32 antiAliasMode, u32 flags, f32 hdrEmphasis, u32 clearColor,
          s32 lightAccumulationCount, s32 lightAccumulationMode, s32 translucentSizeMode);
    ~Scene() override;

    void registerProperties(VxPropertyList* list) override;

    // The misc bits of an anti-alias mode for a target format: the mode in
    // bits 8-11 when the device supports it for the format, else 0, and the
    // scene's stored mode becomes 0.
    u32 checkMSAAMode(s32 mode, u32 format);
    // The format code of the light-accumulation targets for the capability
    // word; *mode may be lowered to 3. *misc (extra misc bits) is always 0.
    static u32 chooseAccumulationFormat(s32 hdrMode, s32 count, s32* mode, u32 caps, u32* misc);

    // ---- The set table (null past it: sets 25-31, slots 4 on) ----
    static bool isSetInTable(u32 set) { return set < kSetCount; }
    Texture* getSetTexture(u32 set, u32 slot) const;
    Texture* getSetDepth(u32 set) const;
    Texture* getSetResolve(u32 set) const;
    // The first render-target view of the texture in a colour slot.
    RenderTargetView* getTargetTexture(u32 set, u32 slot) const;
    // The first depth-stencil view of a set's depth target.
    DepthStencilView* getDepthTarget(u32 set) const;

    u32 getFlags() const { return mFlags; }
    s32 getHDRMode() const { return mHDRMode; }
    s32 getAntiAliasMode() const { return mAntiAliasMode; }
    s32 getLightAccumulationCount() const { return mLightAccumulationCount; }
    s32 getLightAccumulationMode() const { return mLightAccumulationMode; }
    s32 getTranslucentSizeMode() const { return mTranslucentSizeMode; }
    bool getReduction() const { return mReduction != 0; }
    bool isEmpty() const { return mpRTMainTarget == nullptr; }

    u32 mFlags = 0;
    f32 mHDREmphasis = 0.0f;

    using TargetField = Texture* Scene::*;

    // The targets; each owns one reference.
    Texture* mpDepthStencil = nullptr;
    Texture* mpDepthStencilRO = nullptr;
    Texture* mpRTDepthStencil = nullptr;
    Texture* mpStencilRO = nullptr;
    Texture* mpDepthTexture = nullptr;  // a second reference to mpDepthStencilRO
    Texture* mpZPrepass = nullptr;
    Texture* mpReductionDepth = nullptr;
    Texture* mpRTMainTarget = nullptr;
    Texture* mpRTPostTarget = nullptr;
    Texture* mpMainTarget = nullptr;
    Texture* mpMainTargetReduction = nullptr;
    Texture* mpPostTarget = nullptr;
    Texture* mpLightMask = nullptr;
    Texture* mpAmbientMask = nullptr;
    Texture* mpHDRTarget = nullptr;
    Texture* mpHDRTargetQuarter = nullptr;
    Texture* mpBlendTarget = nullptr;
    Texture* mpGBuffer = nullptr;
    Texture* mpLightAccumulation0 = nullptr;
    Texture* mpLightAccumulation1 = nullptr;
    Texture* mpLightAccumulationResolve = nullptr;
    Texture* mpGBufferTrans = nullptr;
    Texture* mpDSFBufferTrans = nullptr;
    Texture* mpLightAccumulationTrans0 = nullptr;
    Texture* mpLightAccumulationTrans1 = nullptr;
    Texture* mpLightAccumulationTransResolve = nullptr;
    Texture* mpDepthStencilTrans = nullptr;
    Texture* mpBackFaceDepthStencil = nullptr;
    Texture* mpTempDistortionTex = nullptr;
    Texture* mpTanBuffer = nullptr;

    u32 mClearColor = 0;

    // Every target field above, for whoever walks them all (the
    // destructor drops each; a draw asks whether it writes one).
    static const TargetField kTargetFields[];
    static const u32 kTargetFieldCount;

private:
    void createTargets(u32 width, u32 height);
    void buildSets();
    void setSet(u32 set, Texture* slot0, Texture* slot1, Texture* depth, Texture* resolve);

    Texture* mSetTargets[kSetCount * kSlotCount] = {};
    Texture* mSetDepth[kSetCount] = {};
    Texture* mSetResolve[kSetCount] = {};

    s32 mHDRMode = 1;
    s32 mAntiAliasMode = 0;
    s32 mLightAccumulationCount = 1;
    s32 mLightAccumulationMode = 3;
    s32 mTranslucentSizeMode = 0;
    u8 mReduction = 0;
};

}  // namespace nDraw
