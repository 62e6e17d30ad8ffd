/*
 * Lays the haze over the scene in one screen quad that reads a copy of the target it draws to. The
 * move step advances the noise drift, and draw passes the resulting offset to the program along
 * with the two bands and scales. Draw also stores the camera position back into the drift, so the
 * two share mDrift across frames. Without a scene or its depth texture, nothing is drawn or
 * updated.
 */
#include "engine/postfx/uHazeFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uHazeFilter, uFilter, 0);

namespace {

struct HazeVariant {
    u32 entry, key;
};
constexpr HazeVariant kFromTexture{2059, 0x3A61D80Bu}, kFromTextureInverted{2060, 0x8C27E80Cu},
    kFromDepth{2061, 0x51B0F80Du};

// Turns a band into a slope, so that (x - start) * slope runs from 0 to 1. A reversed band gives a
// negative slope: heights 100 to 0 yield -0.01. Equal ends yield 0 instead of a division by zero.
f32 reciprocalSpan(f32 start, f32 end) { return end == start ? 0.0f : 1.0f / (end - start); }

}  // namespace

uHazeFilter::uHazeFilter() {
    mPriority = 4128;
    mDrift.mDirection = {0.0f, -1.0f, 0.0f, 0.0f};
    mpVolumeNoiseTexture = uNoiseFogFilter::loadVolumeNoise();
}

uHazeFilter::~uHazeFilter() {
    for (cResource** r : {&mpVolumeNoiseTexture, &mpHazeSrc}) {
        if (*r) (*r)->release();
        *r = nullptr;
    }
}

void uHazeFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addCustom(this, "mpVolumeNoiseTexture", "resource", &mpVolumeNoiseTexture);
    list->addCustom(this, "mpHazeSrc", "resource", &mpHazeSrc);
    list->addMember<VX_TYPE_F32>(this, "mNoiseTexScale", &mNoiseTexScale);
    list->addMember<VX_TYPE_BOOL>(this, "mInvSrc", &mInvSrc);
    list->addMember<VX_TYPE_F32>(this, "mHazeScale", &mHazeScale);
    list->addMember<VX_TYPE_VECTOR3>(this, "mUVWOffset", &mDrift.mUVWOffset, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_VECTOR4>(this, "mDirection", &mDrift.mDirection);
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_F32>(this, "mMoveScale", &mMoveScale);
    list->addMember<VX_TYPE_BOOL>(this, "mSrcZ", &mSrcZ);
    list->addMember<VX_TYPE_F32>(this, "mDepthStart", &mDepthStart);
    list->addMember<VX_TYPE_F32>(this, "mDepthEnd", &mDepthEnd);
    list->addMember<VX_TYPE_F32>(this, "mHeightStart", &mHeightStart);
    list->addMember<VX_TYPE_F32>(this, "mHeightEnd", &mHeightEnd);
}

void uHazeFilter::move() { mDrift.advance(mSpeed, mMoveScale, mDeltaTime); }

void uHazeFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene || !scene->mpDepthTexture) return;
    // The result is kept because the pop at the end must match a push that took place.
    const bool pushed = draw->pushState(false);
    setScreenRaster(draw);
    selectPassTarget(draw);
    nDraw::Texture* copy = scene->getSetResolve(22);
    if (copy) draw->copyTargetToTexture(copy, 0, 0);
    draw->setTechnique(kScreenPassTechnique, 0);
    // mSrcZ takes precedence, so mInvSrc has no effect while depth is the source. The input bound
    // below has to match the variant chosen here.
    const HazeVariant& v = mSrcZ ? kFromDepth : (mInvSrc ? kFromTextureInverted : kFromTexture);
    bindVariant(draw, OBJ_PASS_VARIANT, v.entry, v.key);
    if (mSrcZ)
        draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
    else
        draw->bindTexture(OBJ_INPUT_C, uNoiseFogFilter::deviceTexture(mpHazeSrc));
    draw->bindTexture(OBJ_NOISE, uNoiseFogFilter::deviceTexture(mpVolumeNoiseTexture));
    if (f32* b = draw->writeConstantBlock(OBJ_PARAM, 9)) {
        b[0] = mDepthStart;
        b[1] = reciprocalSpan(mDepthStart, mDepthEnd);
        b[2] = mHeightStart;
        b[3] = reciprocalSpan(mHeightStart, mHeightEnd);
        b[4] = mDrift.mUVWOffset.x, b[5] = mDrift.mUVWOffset.y, b[6] = mDrift.mUVWOffset.z;
        b[7] = mNoiseTexScale;
        b[8] = mHazeScale;
    }
    draw->bindTexture(OBJ_INPUT_A, copy);
    useScreenStates(draw, OBJ_BLEND);
    const s32* current = draw->getState().renderState.viewport[0];
    // The viewport is copied out because the pointer leads into the draw state that setViewport is
    // about to change.
    const s32 rect[4] = {current[0], current[1], current[2], current[3]};
    u32 rw = 0, rh = 0;
    sCamera::getTargetSize(draw, &rw, &rh);
    const s32 size[2] = {static_cast<s32>(rw), static_cast<s32>(rh)};
    draw->setViewport(rect);
    drawScreenQuad(draw, rect, rect, size);
    const VxMatrix& cameraToWorld = *draw->getInverseViewMatrix();
    // Row 3 of the inverse view matrix is the camera's world position. It is stored after the
    // constants were written, so this draw still uses the earlier offset.
    mDrift.mEye = {cameraToWorld.m[3][0], cameraToWorld.m[3][1], cameraToWorld.m[3][2], 0.0f};
    if (pushed) draw->popState(false);
}
