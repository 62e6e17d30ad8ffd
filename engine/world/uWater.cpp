/*
 * Runs a water surface: it places and animates the surface each frame, keeps its textures and
 * buffers in step with the settings, and fills the shader constant blocks for waves, caustics and
 * fog. The surface is either a model or a flat grid built here, and move turns position, angle and
 * scale into a world matrix and a bounding box. Setters that change a size or a switch release the
 * affected maps before making new ones, so those fields have to change through their setters. The
 * constant writers leave the members alone and read the phases, the box and mPlace that move
 * updates.
 */
#include "engine/world/uWater.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uWater, cUnit, 0);

namespace {
// Work fields and the camera side: kept out of object files.
constexpr u32 kAttrWork = VxProperty::ATTR_NOSAVE;
constexpr u32 kMapWrite = 1;

// Takes the address of the pointer so that it can clear it: a second call on the same member finds
// null and does nothing, which lets the setters and the destructor release without testing first.
void releaseResource(cResource** r) {
    if (*r) (*r)->release();
    *r = nullptr;
}

void releaseTexture(nDraw::Texture** t) {
    if (*t) (*t)->release();
    *t = nullptr;
}

f32 wrap(f32 v, f64 range) { return static_cast<f32>(std::fmod(static_cast<f64>(v), range)); }

// Gives 16-byte aligned memory, and null instead of an exception on failure; setRippleNum tests
// for that null. The block has to go back through freeBlock, which names the same alignment.
void* allocBlock(u64 size) {
    const size_t request = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<size_t>(size);
    return ::operator new(request, std::align_val_t(16), std::nothrow);
}

void freeBlock(void* p) {
    if (p) ::operator delete(p, std::align_val_t(16));
}
}  // namespace

uWater::uWater() {
    setDrawMode(1);
    // An inverted box, minimum above maximum, stands for empty. It holds until the first move
    // writes real bounds; until then the centre that the constant writers derive from it works out
    // to 0 on each axis.
    mBoundingBox[0] = {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
    mBoundingBox[1] = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
}

uWater::~uWater() {
    // The helpers accept null members, so maps and resources that were never set need no test
    // here.
    for (cResource** r : {&mpModel, &mpDetailMap, &mpDetailMap2, &mpEnvMap, &mpCausticsTexture,
                          &mpRippleAnimationTexture, &mpBubbleTexture, &mpBubbleTexture2, &mpBubbleMaskTexture})
        releaseResource(r);
    for (nDraw::Texture** t :
         {&mpReflectionMap, &mpRippleMap, &mpRippleHeightMap, &mpRippleHeightTempMap, &mpRefractionMap, &mpShadowMap,
          &mpShadowDepth, &mpTempShadowMap, &mpTempCascadeShadowMap, &mpTempShadowCopy, &mpDepthStencil, &mpWaterDepth,
          &mpFilterTempMap})
        releaseTexture(t);
    // Relies on mRippleNum still matching the slot array, because the release walks that many
    // slots to drop their animations before it frees the block.
    releaseRippleSlots();
    releaseMesh();
    releaseResource(&mpTestAnimation);
    releaseTexture(&mpWaveSurface[0]);
    releaseTexture(&mpWaveSurface[1]);
}

void uWater::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    // Switches, sizes and the model go through setters because a change has to rebuild maps or
    // buffers. Writing the field directly would leave the old ones in place, and the setter would
    // later see an equal value and return early.
    list->addAccessor<VX_TYPE_BOOL, &uWater::getDynamicReflection, &uWater::setDynamicReflection>(this,
                                                                                                  "mDynamicReflection");
    list->addAccessor<VX_TYPE_BOOL, &uWater::getDynamicRefraction, &uWater::setDynamicRefraction>(this,
                                                                                                  "mDynamicRefraction");
    list->addAccessor<VX_TYPE_BOOL, &uWater::getRippleEnable, &uWater::setRippleEnable>(this, "mRippleEnable");
    list->addMember<VX_TYPE_BOOL>(this, "mBubbleEnable", &mBubbleEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mAboveCausticsEnable", &mAboveCausticsEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mBelowCausticsEnable", &mBelowCausticsEnable);
    list->addAccessor<VX_TYPE_BOOL, &uWater::getShadowReceiveEnable, &uWater::setShadowReceiveEnable>(
        this, "mShadowReceiveEnable");
    list->addAccessor<VX_TYPE_U32, &uWater::getResolution, &uWater::setResolution>(this, "mResolution");
    list->addMember<VX_TYPE_BOOL>(this, "mBlurEnable", &mBlurEnable);
    list->addMember<VX_TYPE_F32>(this, "mBlurDispersion", &mBlurDispersion);
    list->addAccessor<VX_TYPE_U32, &uWater::getRippleMapSize, &uWater::setRippleMapSize>(this, "mRippleMapSize");
    list->addMember<VX_TYPE_BOOL>(this, "mAutoFog", &mAutoFog);
    // Not saved: while mAutoFog is on, move derives it from the camera height. With mAutoFog off,
    // the value set here stays in force and picks the fog and caustics in setWaterFogConstants.
    list->addMember<VX_TYPE_U32>(this, "mPlace", &mPlace, kAttrWork);
    list->addMember<VX_TYPE_F32>(this, "mReflectionClipOffset", &mReflectionClipOffset);
    list->addMember<VX_TYPE_F32>(this, "mRefractionClipOffset", &mRefractionClipOffset);
    list->addMember<VX_TYPE_BOOL>(this, "mVolumeBlendEnable", &mVolumeBlendEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mWaterMaskEnable", &mWaterMaskEnable);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mAngle", &mAngle);
    list->addMember<VX_TYPE_VECTOR3>(this, "mScale", &mScale);
    list->addAccessorCustom<&uWater::getModel, &uWater::setModel>(this, "mpModel", "resource");
    list->addAccessor<VX_TYPE_U32, &uWater::getMeshDivX, &uWater::setMeshDivX>(this, "mMeshDivX");
    list->addAccessor<VX_TYPE_U32, &uWater::getMeshDivZ, &uWater::setMeshDivZ>(this, "mMeshDivZ");
    // The four wave vectors are read by component: the x values of direction, height, speed and
    // scale together describe the first wave, the y values the second, and so on. Directions are
    // in degrees; speeds advance a phase in radians.
    list->addMember<VX_TYPE_VECTOR4>(this, "mWaveDir", &mWaveDir);
    list->addMember<VX_TYPE_VECTOR4>(this, "mWaveHeight", &mWaveHeight);
    list->addMember<VX_TYPE_VECTOR4>(this, "mWaveSpeed", &mWaveSpeed);
    list->addMember<VX_TYPE_VECTOR4>(this, "mWaveScale", &mWaveScale);
    list->addMember<VX_TYPE_BOOL>(this, "mWindEnable", &mWindEnable);
    list->addMember<VX_TYPE_U32>(this, "mMaxWindNum", &mMaxWindNum);
    list->addMember<VX_TYPE_CLASS>(this, "mSwing", &mSwing);
    list->addMember<VX_TYPE_BOOL>(this, "mOceanWaveEnable", &mOceanWaveEnable);
    list->addMember<VX_TYPE_F32>(this, "mOceanWaveFactor", &mOceanWaveFactor);
    list->addMember<VX_TYPE_U32>(this, "mDetailCoordinate", &mDetailCoordinate);
    list->addMember<VX_TYPE_F32>(this, "mDetailHeight", &mDetailHeight);
    list->addMember<VX_TYPE_FLOAT2>(this, "mDetailSpeed", &mDetailSpeed);
    list->addMember<VX_TYPE_F32>(this, "mDetailScale", &mDetailScale);
    list->addMember<VX_TYPE_F32>(this, "mDetailHeight2", &mDetailHeight2);
    list->addMember<VX_TYPE_FLOAT2>(this, "mDetailSpeed2", &mDetailSpeed2);
    list->addMember<VX_TYPE_F32>(this, "mDetailScale2", &mDetailScale2);
    list->addMember<VX_TYPE_F32>(this, "mFluctuationStart", &mFluctuationStart);
    list->addMember<VX_TYPE_F32>(this, "mFluctuationEnd", &mFluctuationEnd);
    list->addMember<VX_TYPE_F32>(this, "mReflectionScale", &mReflectionScale);
    list->addMember<VX_TYPE_F32>(this, "mRefractionScale", &mRefractionScale);
    list->addMember<VX_TYPE_F32>(this, "mFluctuationBase", &mFluctuationBase);
    list->addMember<VX_TYPE_F32>(this, "mAboveFresnelExp", &mAboveFresnelExp);
    list->addMember<VX_TYPE_F32>(this, "mAboveFresnelBias", &mAboveFresnelBias);
    list->addMember<VX_TYPE_F32>(this, "mAboveFresnelFactor", &mAboveFresnelFactor);
    list->addMember<VX_TYPE_F32>(this, "mBelowFresnelExp", &mBelowFresnelExp);
    list->addMember<VX_TYPE_F32>(this, "mBelowFresnelBias", &mBelowFresnelBias);
    list->addMember<VX_TYPE_F32>(this, "mBelowFresnelFactor", &mBelowFresnelFactor);
    list->addMember<VX_TYPE_COLOR>(this, "mWaterFogColor", &mWaterFogColor);
    list->addMember<VX_TYPE_COLOR>(this, "mAirFogColor", &mAirFogColor);
    // A ramp needs its end above its start. An equal or reversed pair is written to the shader as
    // two zeros by writeRamp.
    list->addMember<VX_TYPE_F32>(this, "mWaterFogStart", &mWaterFogStart);
    list->addMember<VX_TYPE_F32>(this, "mWaterFogEnd", &mWaterFogEnd);
    list->addMember<VX_TYPE_F32>(this, "mAirFogStart", &mAirFogStart);
    list->addMember<VX_TYPE_F32>(this, "mAirFogEnd", &mAirFogEnd);
    list->addMember<VX_TYPE_COLOR>(this, "mShadowFogColor", &mShadowFogColor);
    list->addMember<VX_TYPE_COLOR>(this, "mReflectionColor", &mReflectionColor);
    list->addMember<VX_TYPE_BOOL>(this, "mLightingEnable", &mLightingEnable);
    list->addMember<VX_TYPE_U32>(this, "mMaxLightNum", &mMaxLightNum);
    list->addMember<VX_TYPE_U32>(this, "mLightGroup", &mLightGroup);
    list->addMember<VX_TYPE_F32>(this, "mLightSpecularShininess", &mLightSpecularShininess);
    list->addMember<VX_TYPE_VECTOR4>(this, "mAboveCausticsColor", &mAboveCausticsColor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mAboveCausticsDir", &mAboveCausticsDir);
    list->addMember<VX_TYPE_F32>(this, "mAboveCausticsScale", &mAboveCausticsScale);
    list->addMember<VX_TYPE_F32>(this, "mAboveCausticsRange", &mAboveCausticsRange);
    // The start and end of each caustics ramp have to differ, since setCausticsConstants divides
    // by their distance.
    list->addMember<VX_TYPE_F32>(this, "mAboveCausticsIncStart", &mAboveCausticsIncStart);
    list->addMember<VX_TYPE_F32>(this, "mAboveCausticsIncEnd", &mAboveCausticsIncEnd);
    list->addMember<VX_TYPE_F32>(this, "mAboveCausticsDecStart", &mAboveCausticsDecStart);
    list->addMember<VX_TYPE_F32>(this, "mAboveCausticsDecEnd", &mAboveCausticsDecEnd);
    list->addMember<VX_TYPE_VECTOR4>(this, "mBelowCausticsColor", &mBelowCausticsColor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBelowCausticsDir", &mBelowCausticsDir);
    list->addMember<VX_TYPE_F32>(this, "mBelowCausticsScale", &mBelowCausticsScale);
    list->addMember<VX_TYPE_F32>(this, "mBelowCausticsRange", &mBelowCausticsRange);
    list->addMember<VX_TYPE_F32>(this, "mBelowCausticsIncStart", &mBelowCausticsIncStart);
    list->addMember<VX_TYPE_F32>(this, "mBelowCausticsIncEnd", &mBelowCausticsIncEnd);
    list->addMember<VX_TYPE_F32>(this, "mBelowCausticsDecStart", &mBelowCausticsDecStart);
    list->addMember<VX_TYPE_F32>(this, "mBelowCausticsDecEnd", &mBelowCausticsDecEnd);
    list->addAccessor<VX_TYPE_U32, &uWater::getRippleProjectionMode, &uWater::setRippleProjectionMode>(
        this, "mRippleProjectionMode");
    list->addMember<VX_TYPE_VECTOR3>(this, "mRippleCenter", &mRippleCenter);
    list->addMember<VX_TYPE_F32>(this, "mRippleHeight", &mRippleHeight);
    list->addMember<VX_TYPE_F32>(this, "mRippleScale", &mRippleScale);
    list->addMember<VX_TYPE_F32>(this, "mRippleDetailScale", &mRippleDetailScale);
    list->addAccessor<VX_TYPE_U32, &uWater::getRippleNum, &uWater::setRippleNum>(this, "mRippleNum");
    list->addMember<VX_TYPE_U32>(this, "mBubbleMode", &mBubbleMode);
    list->addMember<VX_TYPE_U32>(this, "mBubbleCoordinate", &mBubbleCoordinate);
    list->addMember<VX_TYPE_FLOAT2>(this, "mBubbleScale", &mBubbleScale);
    list->addMember<VX_TYPE_FLOAT2>(this, "mBubblePhase", &mBubblePhase);
    list->addMember<VX_TYPE_F32>(this, "mBubbleStart", &mBubbleStart);
    list->addMember<VX_TYPE_F32>(this, "mBubbleEnd", &mBubbleEnd);
    list->addAccessor<VX_TYPE_VECTOR2, &uWater::getBubbleOffset, &uWater::setBubbleOffset>(this, "BubbleOffset");
    list->addAccessor<VX_TYPE_VECTOR2, &uWater::getBubbleOffsetSpeed, &uWater::setBubbleOffsetSpeed>(
        this, "BubbleOffsetSpeed");
    list->addAccessor<VX_TYPE_VECTOR2, &uWater::getMaskingBubbleOffset, &uWater::setMaskingBubbleOffset>(
        this, "MaskingBubbleOffset");
    list->addAccessor<VX_TYPE_VECTOR2, &uWater::getMaskingBubbleOffsetSpeed, &uWater::setMaskingBubbleOffsetSpeed>(
        this, "MaskingBubbleOffsetSpeed");
    list->addMember<VX_TYPE_VECTOR3>(this, "mBubbleDir", &mBubbleDir);
    list->addMember<VX_TYPE_F32>(this, "mBubbleMaskOffset", &mBubbleMaskOffset);
    list->addMember<VX_TYPE_F32>(this, "mBubbleMaskScale", &mBubbleMaskScale);
    // The setter also derives the scale and bias of the mask, which a direct write to the
    // threshold would leave stale.
    list->addAccessor<VX_TYPE_F32, &uWater::getBubbleMaskThreshold, &uWater::setBubbleMaskThreshold>(
        this, "mBubbleMaskThreshold");
    list->addMember<VX_TYPE_BOOL>(this, "mBubbleMapEnable", &mBubbleMapEnable);
    list->addMember<VX_TYPE_F32>(this, "mBubbleMaskBlendFactor", &mBubbleMaskBlendFactor);
    list->addCustom(this, "mpDetailMap", "resource", &mpDetailMap);
    list->addCustom(this, "mpDetailMap2", "resource", &mpDetailMap2);
    list->addCustom(this, "mpEnvMap", "resource", &mpEnvMap);
    list->addCustom(this, "mpCausticsTexture", "resource", &mpCausticsTexture);
    list->addCustom(this, "mpRippleAnimationTexture", "resource", &mpRippleAnimationTexture);
    list->addCustom(this, "mpBubbleTexture", "resource", &mpBubbleTexture);
    list->addCustom(this, "mpBubbleTexture2", "resource", &mpBubbleTexture2);
    list->addCustom(this, "mpBubbleMaskTexture", "resource", &mpBubbleMaskTexture);
    // The device textures from here on are created by the unit itself at run time, so they are
    // listed with the attribute that keeps them out of saved data.
    list->addMember<VX_TYPE_CLASSREF>(this, "mpWaveSurface[0]", &mpWaveSurface[0], kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpWaveSurface[1]", &mpWaveSurface[1], kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpReflectionMap", &mpReflectionMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRefractionMap", &mpRefractionMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpWaterDepth", &mpWaterDepth, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRippleMap", &mpRippleMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpRippleHeightMap", &mpRippleHeightMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpShadowMap", &mpShadowMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempShadowMap", &mpTempShadowMap, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempCascadeShadowMap", &mpTempCascadeShadowMap, kAttrWork);
    list->addCustom(this, "mpTestAnimation", "resource", &mpTestAnimation);
}

// Fills in what the settings left empty: a default environment map, loaded at once, and the grid
// when no model is set. An environment map that is already there is kept.
void uWater::startup() {
    if (!mpEnvMap) {
        sResource* resources = sResource::getInstance();
        if (resources) mpEnvMap = resources->getResource(&rTexture::DTI, kDefaultEnvMap, sResource::REQ_LOAD_NOW);
    }
    if (!mpModel) createMesh();
}

// ---- Grid mesh ----

void uWater::releaseMesh() {
    if (mpMeshVertexBuffer) mpMeshVertexBuffer->release();
    if (mpMeshIndexBuffer) mpMeshIndexBuffer->release();
    mpMeshVertexBuffer = nullptr;
    mpMeshIndexBuffer = nullptr;
}

// Builds the flat grid as a vertex buffer and one long triangle strip. The old buffers go first,
// so a grid that is too large, or a failed map call, does not leave a mesh of the former size in
// use.
void uWater::createMesh() {
    releaseMesh();
    // The division counts are the inner lines of the grid, so there are div + 1 cells and div + 2
    // vertices on a side. With mMeshDivX at 3, the five columns stand at x = -500, -250, 0, 250
    // and 500.
    const u32 w = mMeshDivX + 2, h = mMeshDivZ + 2;
    // The strip's indices are 16-bit: larger grids are not built.
    if (static_cast<u64>(w) * h > 0x10000ull) return;
    mpMeshVertexBuffer = new nDraw::VertexBuffer(w * h * kVertexStride, 0, nullptr);
    if (mpMeshVertexBuffer) {
        if (u8* out = static_cast<u8*>(mpMeshVertexBuffer->map(kMapWrite))) {
            for (u32 i = 0; i < h; ++i) {
                for (u32 j = 0; j < w; ++j) {
                    const f32 pos[3] = {static_cast<f32>(j) * 1000.0f / static_cast<f32>(mMeshDivX + 1) - 500.0f, 0.0f,
                                        static_cast<f32>(i) * 1000.0f / static_cast<f32>(mMeshDivZ + 1) - 500.0f};
                    // Texture coordinates spread over 0 to 32767, the positive range of a signed
                    // 16-bit value. Multiplying before dividing keeps the integer result from
                    // collapsing to 0: column 1 with mMeshDivX at 3 gives 32767 / 4 = 8191.
                    const u16 uv[2] = {static_cast<u16>(j * 32767u / (mMeshDivX + 1)),
                                       static_cast<u16>(i * 32767u / (mMeshDivZ + 1))};
                    std::memcpy(out, pos, sizeof pos);
                    std::memcpy(out + 12, uv, sizeof uv);
                    out += kVertexStride;
                }
            }
            mpMeshVertexBuffer->unmap();
        }
    }
    // Each of the mMeshDivZ + 1 strips takes two indices per column and two more to join the next
    // strip. With both divisions at 3, that is 4 strips of 12, or 48 indices in 96 bytes. The loop
    // below has to write exactly this many.
    const u32 indexCount = (mMeshDivX + 3) * (mMeshDivZ + 1) * 2;
    mpMeshIndexBuffer = new nDraw::IndexBuffer(indexCount * 2, 0, nullptr);
    if (!mpMeshIndexBuffer) return;
    u16* out = static_cast<u16*>(mpMeshIndexBuffer->map(kMapWrite));
    if (!out) return;
    // Strip r zigzags between vertex rows r and r + 1. The two extra indices repeat the last
    // vertex and the first one of the next strip, which makes triangles without area that carry
    // the strip back to the left edge. With five columns, strip 0 ends 4, 9, 9, 5 and strip 1
    // starts 5, 10.
    for (u32 r = 0; r <= mMeshDivZ; ++r) {
        for (u32 j = 0; j < w; ++j) {
            *out++ = static_cast<u16>(r * w + j);
            *out++ = static_cast<u16>((r + 1) * w + j);
        }
        *out++ = static_cast<u16>((r + 1) * w + w - 1);
        *out++ = static_cast<u16>((r + 1) * w);
    }
    mpMeshIndexBuffer->unmap();
}

// An unchanged count returns early, so setting the same value again does not recreate the buffers.
void uWater::setMeshDivX(u32 div) {
    if (div == mMeshDivX) return;
    mMeshDivX = div;
    createMesh();
}

void uWater::setMeshDivZ(u32 div) {
    if (div == mMeshDivZ) return;
    mMeshDivZ = div;
    createMesh();
}

// Takes a pointer to the resource pointer; null at either level clears the model. The new model's
// reference is taken before the old one is dropped, and if it cannot be had the old model stays.
// Setting a model frees the grid, and clearing it builds the grid again.
void uWater::setModel(cResource* const* model) {
    cResource* m = model ? *model : nullptr;
    if (m == mpModel) return;
    if (m && !m->addRef()) return;
    releaseResource(&mpModel);
    mpModel = m;
    if (m)
        releaseMesh();
    else
        createMesh();
}

// Derives a scale and bias that stretch the mask range from the threshold to 1 over 0 to 1. A
// threshold of 0.75 gives scale 4 and bias -3, so a mask of 0.75 maps to 0 and a mask of 1 to 1.
// From 0.9999 up the mask passes unchanged, since 1 - threshold would be close to or at zero.
void uWater::setBubbleMaskThreshold(f32 threshold) {
    mBubbleMaskThreshold = threshold;
    if (threshold >= 0.9999f) {
        mBubbleMaskThresholdScale = 1.0f;
        mBubbleMaskThresholdBias = 0.0f;
    } else {
        mBubbleMaskThresholdScale = 1.0f / (1.0f - threshold);
        mBubbleMaskThresholdBias = -(mBubbleMaskThresholdScale * threshold);
    }
}

// ---- Ripple slots ----

bool uWater::stepFadeValue(FadeValue* f) {
    // The result tells the caller whether to keep the animation. False comes only from a run
    // without FADE_LOOP that reaches its end with FADE_STOP set; a value that is not running
    // counts as kept.
    if ((f->flags & FADE_RUN) == 0) return true;
    if (f->flags & FADE_BACK) {
        f->value -= f->step;
        if (f->value >= 0.0f) return true;
        // A loop carries the overshoot over instead of restarting at the exact end: with 30
        // frames, 0.2 stepped back by 0.5 is -0.3 and continues at 29.7.
        if (f->flags & FADE_LOOP) {
            f->value += static_cast<f32>(f->frameCount);
            return true;
        }
        f->value = 0.0f;
        return (f->flags & FADE_STOP) == 0;
    }
    f->value += f->step;
    if (f->value < static_cast<f32>(f->frameCount)) return true;
    if (f->flags & FADE_LOOP) {
        f->value -= static_cast<f32>(f->frameCount);
        return true;
    }
    // Held just below the next whole number, so that cutting off the fraction still gives the last
    // frame: 29 is kept as 29.99999.
    f->value = static_cast<f32>(f->lastFrame) + 0.99999f;
    return (f->flags & FADE_STOP) == 0;
}

// The animation pointer doubles as the in-use mark: a slot without one is idle and is left alone.
// When the fade reports its end, the reference is released, which frees the slot, and the
// remaining fields are not advanced.
void uWater::Ripple::update(f32 dt) {
    if (!animation) return;
    // The step is counted in frames: a frameRate of 30 and a dt of 0.5 advance the fade by 15
    // frames.
    fade.step = frameRate * dt;
    if (!stepFadeValue(&fade)) {
        releaseResource(&animation);
        return;
    }
    x += velocityX * dt;
    halfWidth += halfWidthRate * dt;
    z += velocityZ * dt;
    strength += strengthRate * dt;
    halfDepth += halfDepthRate * dt;
    // Rates may be negative, so a shrinking or weakening ripple is stopped at zero instead of
    // running on to a negative size or strength.
    if (halfWidth < 0.0f) halfWidth = 0.0f;
    if (strength < 0.0f) strength = 0.0f;
    if (halfDepth < 0.0f) halfDepth = 0.0f;
}

// Releases the animations, then the slot block and the vertex and index arrays. mRippleNum is read
// but not reset, so a caller that goes on using the unit has to set it, as setRippleNum does.
void uWater::releaseRippleSlots() {
    if (mpRipple) {
        for (u32 i = mRippleNum; i-- > 0;) releaseResource(&mpRipple[i].animation);
        // The allocation begins 16 bytes before the first slot, at the count word, so that address
        // is the one to hand back.
        freeBlock(reinterpret_cast<u8*>(mpRipple) - 16);
        mpRipple = nullptr;
    }
    freeBlock(mpRippleVertices);
    freeBlock(mpRippleIndices);
    mpRippleVertices = nullptr;
    mpRippleIndices = nullptr;
}

// Changing the count ends all running ripples. The old slots are released while mRippleNum still
// describes them; the count then stays 0 until the new arrays are in place, so a failed allocation
// leaves an empty but consistent unit.
void uWater::setRippleNum(u32 count) {
    if (count == mRippleNum) return;
    releaseRippleSlots();
    mRippleNum = 0;
    // The count word leads the block; the slots start 16 bytes in so that
    // they keep their alignment.
    u8* block = static_cast<u8*>(allocBlock(static_cast<u64>(count) * sizeof(Ripple) + 16));
    // Each slot is one quad: 96 bytes hold its 4 vertices of 24 bytes, and 12 bytes hold its six
    // 16-bit indices.
    u8* vertices = static_cast<u8*>(allocBlock(static_cast<u64>(count) * 96));
    u16* indices = static_cast<u16*>(allocBlock(static_cast<u64>(count) * 12));
    if (!block || !vertices || !indices) {
        // Without all three arrays the unit keeps no slots.
        freeBlock(block);
        freeBlock(vertices);
        freeBlock(indices);
        return;
    }
    std::memcpy(block, &count, sizeof count);
    mpRipple = reinterpret_cast<Ripple*>(block + 16);
    for (u32 i = 0; i < count; ++i) {
        Ripple& r = mpRipple[i];
        // A zeroed slot has no animation, so update and shiftOrigin skip it and a later release
        // finds nothing to drop.
        std::memset(&r, 0, sizeof r);
    }
    mpRippleVertices = vertices;
    mpRippleIndices = indices;
    mRippleNum = count;
    for (u32 i = 0; i < count; ++i) {
        // Slot i owns vertices 4i to 4i + 3, so slot 2 gets the triangles 8, 9, 10 and 9, 10, 11.
        // The pattern depends on the slot number alone and is written just once, here. Sixteen
        // bits can address the quads of at most 16384 slots.
        const u16 b = static_cast<u16>(4 * i);
        const u16 quad[6] = {b,
                             static_cast<u16>(b + 1),
                             static_cast<u16>(b + 2),
                             static_cast<u16>(b + 1),
                             static_cast<u16>(b + 2),
                             static_cast<u16>(b + 3)};
        std::memcpy(indices + 6 * i, quad, sizeof quad);
    }
}

// ---- Per frame ----

void uWater::move() {
    const f32 dt = mDeltaTime;
    // Scale, then about Z, X and Y, then the position (row vectors).
    const f32 cx = std::cos(mAngle.x), sx = std::sin(mAngle.x);
    const f32 cy = std::cos(mAngle.y), sy = std::sin(mAngle.y);
    const f32 cz = std::cos(mAngle.z), sz = std::sin(mAngle.z);
    const f32 rz[3][3] = {{cz, sz, 0.0f}, {-sz, cz, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const f32 rx[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, cx, sx}, {0.0f, -sx, cx}};
    const f32 ry[3][3] = {{cy, 0.0f, -sy}, {0.0f, 1.0f, 0.0f}, {sy, 0.0f, cy}};
    f32 zx[3][3], r[3][3];
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j) zx[i][j] = rz[i][0] * rx[0][j] + rz[i][1] * rx[1][j] + rz[i][2] * rx[2][j];
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j) r[i][j] = zx[i][0] * ry[0][j] + zx[i][1] * ry[1][j] + zx[i][2] * ry[2][j];
    const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
    mWorldMatrix = vxIdentity();
    // Row i of the rotation is where local axis i ends up in the world. Multiplying the whole row
    // by that axis's scale therefore scales before the rotation, and swapping the two would shear
    // a rotated surface.
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j) mWorldMatrix.m[i][j] = scale[i] * r[i][j];
    mWorldMatrix.m[3][0] = mPos.x;
    mWorldMatrix.m[3][1] = mPos.y;
    mWorldMatrix.m[3][2] = mPos.z;

    // The box: the eight corners of the local box carried into the world.
    f32 c[3] = {0.0f, 0.0f, 0.0f};
    // A flat grid has no height of its own, so the four wave heights are added up to give the box
    // its vertical half size.
    f32 hx = 1000.0f * mScale.x, hy = mWaveHeight.x + mWaveHeight.y + mWaveHeight.z + mWaveHeight.w,
        hz = 1000.0f * mScale.z;
    const rModel* model = mpModel ? mpModel->as<rModel>() : nullptr;
    // A model brings its own local box, whose centre need not be the origin; centre and half sizes
    // replace those of the grid.
    if (model) {
        const VxVector4& lo = model->getBoxMin();
        const VxVector4& hi = model->getBoxMax();
        c[0] = (lo.x + hi.x) * 0.5f;
        c[1] = (lo.y + hi.y) * 0.5f;
        c[2] = (lo.z + hi.z) * 0.5f;
        hx = hi.x - c[0];
        hy = hi.y - c[1];
        hz = hi.z - c[2];
    }
    const VxMatrix& m = mWorldMatrix;
    f32 wc[3];
    // The centre takes the full matrix with its translation. The corners below add half sizes
    // along the rotated and scaled axes to it, so the translation is counted once.
    for (u32 k = 0; k < 3; ++k) wc[k] = c[0] * m.m[0][k] + c[1] * m.m[1][k] + c[2] * m.m[2][k] + m.m[3][k];
    VxVector4 lo = {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}, hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
    // The three low bits of the corner number pick the signs: corner 5 is +x, -y, +z. Trying both
    // signs also covers a negative scale, because the minimum and maximum sort the results out.
    for (u32 corner = 0; corner < 8; ++corner) {
        const f32 a = corner & 1 ? hx : -hx, b = corner & 2 ? hy : -hy, d = corner & 4 ? hz : -hz;
        f32 p[3];
        for (u32 k = 0; k < 3; ++k) p[k] = wc[k] + a * m.m[0][k] + b * m.m[1][k] + d * m.m[2][k];
        lo = {std::fmin(lo.x, p[0]), std::fmin(lo.y, p[1]), std::fmin(lo.z, p[2]), 0.0f};
        hi = {std::fmax(hi.x, p[0]), std::fmax(hi.y, p[1]), std::fmax(hi.z, p[2]), 0.0f};
    }
    mBoundingBox[0] = lo;
    mBoundingBox[1] = hi;

    // Texture offsets repeat after 1, so dropping whole units does not shift the picture.
    mBubbleOffset.x = wrap(mBubbleOffset.x + mBubbleOffsetSpeed.x * dt, 1.0);
    mBubbleOffset.y = wrap(mBubbleOffset.y + mBubbleOffsetSpeed.y * dt, 1.0);
    mMaskingBubbleOffset.x = wrap(mMaskingBubbleOffset.x + mMaskingBubbleOffsetSpeed.x * dt, 1.0);
    mMaskingBubbleOffset.y = wrap(mMaskingBubbleOffset.y + mMaskingBubbleOffsetSpeed.y * dt, 1.0);

    // Wave phases are angles and wrap at a full turn, where sine and cosine repeat. A negative
    // speed gives phases down to minus a full turn, which is equally valid.
    mWavePhase.x = wrap(mWavePhase.x + mWaveSpeed.x * dt, kVxTwoPi);
    mWavePhase.y = wrap(mWavePhase.y + mWaveSpeed.y * dt, kVxTwoPi);
    mWavePhase.z = wrap(mWavePhase.z + mWaveSpeed.z * dt, kVxTwoPi);
    mWavePhase.w = wrap(mWavePhase.w + mWaveSpeed.w * dt, kVxTwoPi);

    mDetailOffset.x = wrap(mDetailOffset.x + mDetailSpeed.x * dt, 1.0);
    mDetailOffset.y = wrap(mDetailOffset.y + mDetailSpeed.y * dt, 1.0);
    mDetailOffset2.x = wrap(mDetailOffset2.x + mDetailSpeed2.x * dt, 1.0);
    mDetailOffset2.y = wrap(mDetailOffset2.y + mDetailSpeed2.y * dt, 1.0);

    for (u32 i = 0; i < mRippleNum && mpRipple; ++i) mpRipple[i].update(dt);

    if (mAutoFog) {
        if (const sCamera* cameras = sCamera::getInstance()) {
            // Just the first eight views are looked at. The lowest-numbered one that this unit is
            // drawn in and that has a camera decides; if none qualifies, mPlace keeps its last
            // value.
            const u32 views = getDrawView() & 0x3FFFu;
            for (u32 n = 0; n < 8; ++n) {
                if ((views >> n & 1u) == 0) continue;
                uCamera* camera = cameras->getViewportCamera(n);
                if (!camera) continue;
                VxMatrix view;
                camera->getViewMatrix(&view);
                // Recovers the camera's world height from the view matrix. Its last row is the
                // camera position, negated and rotated into view space, so the dot product with
                // row 1, the world y axis, undoes the rotation, and the minus sign undoes the
                // negation.
                const f32 height =
                    -(view.m[3][0] * view.m[1][0] + view.m[3][1] * view.m[1][1] + view.m[3][2] * view.m[1][2]);
                // 1 means that the camera is below the middle height of the box, 0 that it is
                // level with it or above. The surface then shows the far side: air fog from below,
                // water fog from above.
                mPlace = (mBoundingBox[0].y + mBoundingBox[1].y) * 0.5f > height ? 1u : 0u;
                break;
            }
        }
    }

    // The two wave surfaces exist only while the bubble map is on. They are made by the first move
    // that finds them missing, so switching the flag needs no setter.
    if (mBubbleMapEnable) {
        for (nDraw::Texture*& surface : mpWaveSurface) {
            if (surface) continue;
            surface = createOwn(kWaveSurfaceSize, kWaveSurfaceSize, 1, 1);
            // A new surface has no wave data yet, so the ready mark is cleared along with its
            // creation.
            mWaveSurfaceReady = 0;
        }
    } else {
        releaseTexture(&mpWaveSurface[0]);
        releaseTexture(&mpWaveSurface[1]);
    }
}

// Follows a shift of the world origin. Position, running ripples and wave phases move here; the
// world matrix and the bounding box keep their old values until the next move.
void uWater::shiftOrigin(const VxVector4& offset, const VxVector4& /*second*/) {
    mPos.x += offset.x;
    mPos.y += offset.y;
    mPos.z += offset.z;
    for (u32 i = 0; i < mRippleNum && mpRipple; ++i) {
        if (!mpRipple[i].animation) continue;
        mpRipple[i].x += offset.x;
        mpRipple[i].z += offset.z;
    }
    f32* phase = &mWavePhase.x;
    const f32* dir = &mWaveDir.x;
    const f32* scale = &mWaveScale.x;
    for (u32 i = 0; i < 4; ++i) {
        // Turns the shift along the wave's direction into a phase: 0.15915494 is 1 / (2 pi), so
        // the distance is multiplied by 2 pi / scale, the same factor that setWaveConstants sends.
        // For a wave at 0 degrees with scale 10, a shift of 5 along x adds pi. The next move wraps
        // the sum.
        const f32 d = dir[i] * kVxDegToRad;
        phase[i] += (std::cos(d) * offset.x + std::sin(d) * offset.z) / (scale[i] * 0.15915494f);
    }
}

// ---- Work maps and targets ----

void uWater::scaledScreenSize(u32* width, u32* height) const {
    const sRender* render = sRender::getInstance();
    u32 w = render ? render->mScreenSize.w : 0, h = render ? render->mScreenSize.h : 0;
    // Resolution 0 is a quarter of each screen side, 1 is half and anything else is full size:
    // 1920 x 1080 becomes 480 x 270, 960 x 540 or stays as it is. Without a renderer both sides
    // are 0.
    const u32 shift = mResolution == 0 ? 2u : mResolution == 1 ? 1u : 0u;
    *width = w >> shift;
    *height = h >> shift;
}

// For maps that belong to this unit alone. They carry no name, unlike those from createShared, and
// are released in the same way.
nDraw::Texture* uWater::createOwn(u32 width, u32 height, u32 levels, u32 format) const {
    return new nDraw::Texture(width, height, levels, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr,
                              nullptr);
}

// The description names the target by class and map name along with its size, format and usage,
// and the texture is made from that description instead of from plain arguments.
nDraw::Texture* uWater::createShared(const char* name, u32 width, u32 height, u32 format, s32 usage) const {
    const nDraw::Texture::PoolDesc desc = {getDTI()->getName(), name, width, height, 1, 1, format, usage, 0};
    return new nDraw::Texture(desc);
}

// Used by both reflection and refraction. Targets that exist are kept, so whichever switch comes
// second adds nothing; it also means that a change of size has to release them first, as
// setResolution does.
void uWater::createSharedTargets() {
    u32 w, h;
    scaledScreenSize(&w, &h);
    if (!mpDepthStencil) mpDepthStencil = createShared("mpDepthStencil", w, h, 15, nDraw::Buffer::USAGE_DEPTH_STENCIL);
    if (!mpWaterDepth) mpWaterDepth = createShared("mpWaterDepth", w, h, 7, nDraw::Buffer::USAGE_RENDER_TARGET);
    if (!mpFilterTempMap) mpFilterTempMap = createShared("FilterTempMap", w, h, 7, nDraw::Buffer::USAGE_RENDER_TARGET);
}

void uWater::releaseSharedTargets() {
    releaseTexture(&mpFilterTempMap);
    releaseTexture(&mpDepthStencil);
    releaseTexture(&mpWaterDepth);
}

// The reflection map follows this switch alone, while the depth, water depth and filter targets
// are shared with refraction.
void uWater::setDynamicReflection(bool on) {
    if (on == mDynamicReflection) return;
    mDynamicReflection = on;
    if (on) {
        u32 w, h;
        scaledScreenSize(&w, &h);
        releaseTexture(&mpReflectionMap);
        mpReflectionMap = createOwn(w, h, 1, 7);
        createSharedTargets();
    } else {
        releaseTexture(&mpReflectionMap);
        // The shared targets may go only when refraction does not need them either.
        if (!mDynamicRefraction) releaseSharedTargets();
    }
}

// The mirror image of setDynamicReflection: the shared targets stay as long as one of the two
// switches is on.
void uWater::setDynamicRefraction(bool on) {
    if (on == mDynamicRefraction) return;
    mDynamicRefraction = on;
    releaseTexture(&mpRefractionMap);
    if (on) {
        u32 w, h;
        scaledScreenSize(&w, &h);
        mpRefractionMap = createOwn(w, h, 1, 7);
        createSharedTargets();
    } else if (!mDynamicReflection) {
        releaseSharedTargets();
    }
}

// Maps are remade only for the effects that are switched on; otherwise the new value just waits
// for the next switch-on. The shadow maps do not depend on this setting.
void uWater::setResolution(u32 resolution) {
    if (resolution == mResolution) return;
    mResolution = resolution;
    u32 w, h;
    scaledScreenSize(&w, &h);
    if (mDynamicReflection) {
        releaseTexture(&mpReflectionMap);
        mpReflectionMap = createOwn(w, h, 1, 7);
    }
    if (mDynamicRefraction) {
        releaseTexture(&mpRefractionMap);
        mpRefractionMap = createOwn(w, h, 1, 7);
    }
    // Released even when they will be needed again, because createSharedTargets fills empty
    // pointers only and would otherwise keep targets of the old size.
    releaseSharedTargets();
    if (mpReflectionMap || mpRefractionMap) createSharedTargets();
}

// Overwrites the map pointers without looking at them, so the callers run releaseRippleMaps first;
// skipping that would leak the old textures.
void uWater::createRippleMaps() {
    const u32 s = mRippleMapSize;
    // The projection mode decides the level count passed for the ripple map, and mode 0 also needs
    // a second height map. That is why a change of mode has to rebuild the maps.
    mpRippleMap = createOwn(s, s, mRippleProjectionMode != 0 ? 1u : 0u, 7);
    mpRippleHeightMap = createShared("HeightMap", s, s, 14, nDraw::Buffer::USAGE_RENDER_TARGET);
    if (mRippleProjectionMode == 0)
        mpRippleHeightTempMap = createShared("HeightTempMap", s, s, 7, nDraw::Buffer::USAGE_RENDER_TARGET);
}

void uWater::releaseRippleMaps() {
    releaseTexture(&mpRippleMap);
    releaseTexture(&mpRippleHeightMap);
    releaseTexture(&mpRippleHeightTempMap);
}

void uWater::setRippleEnable(bool on) {
    if (on == mRippleEnable) return;
    mRippleEnable = on;
    if (on) {
        // Maps of an earlier switch-on were released when it went off.
        releaseRippleMaps();
        createRippleMaps();
        // Switching on starts with still water: ripples left in the slots from before lose their
        // animation and so become idle.
        for (u32 i = 0; i < mRippleNum && mpRipple; ++i) releaseResource(&mpRipple[i].animation);
    } else {
        releaseRippleMaps();
    }
}

// While ripples are off there are no maps, so the release does nothing and the size is only stored
// for setRippleEnable to use.
void uWater::setRippleMapSize(u32 size) {
    if (size == mRippleMapSize) return;
    releaseRippleMaps();
    mRippleMapSize = size;
    if (mRippleEnable) createRippleMaps();
}

void uWater::setRippleProjectionMode(u32 mode) {
    if (mode == mRippleProjectionMode) return;
    mRippleProjectionMode = mode;
    // With ripples off the mode is just remembered; createRippleMaps reads it when they are
    // switched on.
    if (!mRippleEnable) return;
    releaseRippleMaps();
    createRippleMaps();
}

void uWater::setShadowReceiveEnable(bool on) {
    if (on == mShadowReceiveEnable) return;
    mShadowReceiveEnable = on;
    if (on) {
        const sRender* render = sRender::getInstance();
        // Half the screen on each side, whatever mResolution says. Without a renderer the size is
        // 0.
        const u32 w = render ? render->mScreenSize.w >> 1 : 0, h = render ? render->mScreenSize.h >> 1 : 0;
        if (!mpShadowMap) mpShadowMap = createOwn(w, h, 1, 7);
        if (!mpShadowDepth) mpShadowDepth = createShared("ShadowDepth", w, h, 15, nDraw::Buffer::USAGE_DEPTH_STENCIL);
        if (!mpTempShadowMap)
            mpTempShadowMap = createShared("TempDepthMap", 256, 256, 7, nDraw::Buffer::USAGE_RENDER_TARGET);
        if (!mpTempCascadeShadowMap)
            mpTempCascadeShadowMap =
                createShared("TempCascadeDepthMap", 256, 768, 7, nDraw::Buffer::USAGE_RENDER_TARGET);
        if (!mpTempShadowCopy)
            mpTempShadowCopy = createShared("TempShadowCopy", 256, 256, 7, nDraw::Buffer::USAGE_RENDER_TARGET);
    } else {
        // Switching off releases the whole group, so the next switch-on creates the maps at the
        // screen size of that moment.
        for (nDraw::Texture** t :
             {&mpShadowMap, &mpShadowDepth, &mpTempShadowMap, &mpTempCascadeShadowMap, &mpTempShadowCopy})
            releaseTexture(t);
    }
}

// ---- Shader input ----

namespace {
// Unpacks the lowest byte first and scales by 1 / 255: 0xFF0080FF becomes 1, 0.502, 0, 1. The top
// byte lands in out[3].
void writeColour(f32* out, u32 colour) {
    for (u32 k = 0; k < 4; ++k) out[k] = static_cast<f32>((colour >> (8 * k)) & 0xFFu) * 0.003921569f;
}

// Start and reciprocal span of a fog ramp; both 0 for an empty ramp.
void writeRamp(f32* out, f32 start, f32 end) {
    // The reciprocal spares the shader a division: a ramp from 10 to 60 gives 10 and 0.02. The
    // test also keeps an equal start and end from dividing by zero.
    const bool valid = end > start;
    out[0] = valid ? start : 0.0f;
    out[1] = valid ? 1.0f / (end - start) : 0.0f;
}
}  // namespace

// Lays the four waves out as groups of four, one group per quantity, so that a shader vector holds
// the same quantity for all of them. Nothing is written when there is no draw or no block.
void uWater::setWaveConstants(cDraw* draw) const {
    f32* b = draw ? draw->writeConstantBlock(OBJ_WAVE, 31) : nullptr;
    if (!b) return;
    const f32* dir = &mWaveDir.x;
    const f32* height = &mWaveHeight.x;
    const f32* phase = &mWavePhase.x;
    const f32* scale = &mWaveScale.x;
    for (u32 i = 0; i < 4; ++i) {
        const f32 d = dir[i] * kVxDegToRad;
        b[i] = std::cos(d);
        b[4 + i] = std::sin(d);
        // The second pair is the direction turned by 90 degrees, along the wave crest: a wave at 0
        // degrees gives (1, 0) here and (0, 1) there, apart from rounding.
        b[8 + i] = std::cos(d + 1.5707963f);
        b[12 + i] = std::sin(d + 1.5707963f);
        b[16 + i] = height[i];
        b[20 + i] = phase[i];
        // The wave number, 2 pi over the wave scale, taken as a wavelength; it turns a distance
        // into a phase. The scale must not be 0.
        b[24 + i] = 1.0f / scale[i] * 2.0f * kVxPi;
    }
    // The grid's cell size in world units: a scale of 2 with 9 divisions gives 2 * 1000 / 10 =
    // 200. A model has no such regular spacing, so a fixed 100 stands in.
    if (mpModel) {
        b[28] = 100.0f;
        b[29] = 100.0f;
    } else {
        b[28] = mScale.x * 1000.0f / static_cast<f32>(mMeshDivX + 1);
        b[29] = mScale.z * 1000.0f / static_cast<f32>(mMeshDivZ + 1);
    }
    b[30] = mOceanWaveFactor;
}

// Set 1 takes the below-water values and set 0 the above-water ones, each behind its own enable
// flag. Any other set uses the above-water values without asking a flag.
void uWater::setCausticsConstants(cDraw* draw, u32 set) const {
    if (!draw) return;
    const bool below = set == 1;
    const bool enabled = below ? mBelowCausticsEnable : set == 0 ? mAboveCausticsEnable : true;
    if (!enabled) {
        // Switching caustics off works through the texture: its slot goes back to the default
        // binding and the constant block is not written. The comparison avoids binding the default
        // a second time.
        const cDraw::Binding* def = draw->getDefaultBinding(OBJ_CAUSTICS_TEXTURE);
        if (def && draw->getBinding(OBJ_CAUSTICS_TEXTURE).mValue != def->mValue)
            draw->bindDefault(OBJ_CAUSTICS_TEXTURE, OBJ_CAUSTICS_TEXTURE);
        return;
    }
    f32* b = draw->writeConstantBlock(OBJ_CAUSTICS, 30);
    if (!b) return;
    const VxVector4& colour = below ? mBelowCausticsColor : mAboveCausticsColor;
    const VxVector4& dir = below ? mBelowCausticsDir : mAboveCausticsDir;
    const f32 range = below ? mBelowCausticsRange : mAboveCausticsRange;
    const f32 scale = below ? mBelowCausticsScale : mAboveCausticsScale;
    const f32 incStart = below ? mBelowCausticsIncStart : mAboveCausticsIncStart;
    const f32 incEnd = below ? mBelowCausticsIncEnd : mAboveCausticsIncEnd;
    const f32 decStart = below ? mBelowCausticsDecStart : mAboveCausticsDecStart;
    const f32 decEnd = below ? mBelowCausticsDecEnd : mAboveCausticsDecEnd;
    b[0] = colour.x;
    b[1] = colour.y;
    b[2] = colour.z;
    b[3] = colour.w;
    b[4] = (mBoundingBox[0].x + mBoundingBox[1].x) * 0.5f;
    b[5] = (mBoundingBox[0].y + mBoundingBox[1].y) * 0.5f;
    b[6] = (mBoundingBox[0].z + mBoundingBox[1].z) * 0.5f;
    // A range or scale that is not positive becomes 0 instead of a division by zero.
    b[7] = range > 0.0f ? 1.0f / range : 0.0f;
    b[8] = scale > 0.0f ? 1.0f / scale : 0.0f;
    // Both ramps are stored as factor and bias, for value * factor + bias. Rising from 10 to 20
    // gives 0.1 and -1, which is 0 at 10 and 1 at 20.
    const f32 a = 1.0f / (incEnd - incStart);
    b[12] = a;
    b[13] = -(incStart * a);
    // The falling ramp is built from its end, so it is 1 at the start and 0 at the end: 50 to 100
    // gives -0.02 and 2.
    const f32 fall = 1.0f / (decStart - decEnd);
    b[14] = fall;
    b[15] = -(decEnd * fall);
    b[16] = dir.x;
    b[17] = dir.y;
    b[18] = dir.z;
    // Across the direction: (0, 0, 1) x dir, then that x dir.
    f32 u[3] = {-dir.y, dir.x, 0.0f};
    const f32 len = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    // A direction along z leaves almost nothing of u, and dividing by that length would blow up,
    // so u is then used as it is.
    if (len >= kVxEpsilon) {
        u[0] /= len;
        u[1] /= len;
    }
    b[20] = u[0];
    b[21] = u[1];
    b[22] = u[2];
    // The second axis is at right angles to both u and the direction. For a direction straight
    // down, (0, -1, 0), u is (1, 0, 0) and this one is (0, 0, -1).
    b[24] = u[1] * dir.z - u[2] * dir.y;
    b[25] = u[2] * dir.x - u[0] * dir.z;
    b[26] = u[0] * dir.y - u[1] * dir.x;
    b[28] = -0.0001f;
    b[29] = 3.0f;
}

void uWater::setWaterFogConstants(cDraw* draw) const {
    if (!draw) return;
    // Seen from above, the water below shows its own caustics, so place 0 asks for set 1. This
    // runs before the fog block is requested, so the caustics are set up even if that block cannot
    // be had.
    setCausticsConstants(draw, mPlace == 0 ? 1u : 0u);
    f32* b = draw->writeConstantBlock(OBJ_WATER_FOG, 6);
    if (!b) return;
    const bool air = mPlace == 1;
    // The fog is that of the medium behind the surface, seen from the camera's side: air for a
    // camera under water, water for one above it.
    writeColour(b, air ? mAirFogColor : mWaterFogColor);
    writeRamp(b + 4, air ? mAirFogStart : mWaterFogStart, air ? mAirFogEnd : mWaterFogEnd);
}

// Here the caller picks the medium through the flag, nonzero for water, whereas
// setWaterFogConstants goes by mPlace. One frame can thus use both fogs, whichever side the camera
// is on.
void uWater::setFogConstants(cDraw* draw, u32 flag) const {
    if (!draw) return;
    const bool water = flag != 0;
    const u32 colour = water ? mWaterFogColor : mAirFogColor;
    if ((colour >> 24) == 0) {
        if (const sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, 0);
    }
    f32* b = draw->writeConstantBlock(OBJ_FOG, 8);
    if (!b) return;
    writeColour(b, colour);
    // The middle height of the box serves as the water level, the same measure that move compares
    // with the camera height.
    b[4] = (mBoundingBox[0].y + mBoundingBox[1].y) * 0.5f;
    // The reflection and refraction take the caustics of the medium whose
    // fog they take: word 5 tells the scene drawn in them whether that set
    // is on (its block is left as it was when it is off).
    b[5] = mpCausticsTexture && (water ? mBelowCausticsEnable : mAboveCausticsEnable) ? 1.0f : 0.0f;
    writeRamp(b + 6, water ? mWaterFogStart : mAirFogStart, water ? mWaterFogEnd : mAirFogEnd);
}
