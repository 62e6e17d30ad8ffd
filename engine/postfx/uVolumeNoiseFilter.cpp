/*
 * Draws one full-viewport pass that mixes the scene colour, the scene depth and a 3D noise
 * texture. Two calls share mDrift: move advances its offset, and draw uploads that offset and then
 * stores the eye position there for later moves. The noise texture is loaded in the constructor
 * and held until the destructor.
 */
#include "engine/postfx/uVolumeNoiseFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/render/device/Scene.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uVolumeNoiseFilter, uFilter, VxDTI::ATTR_HIDDEN);

// The reference loadVolumeNoise hands over belongs to this filter, and the destructor gives it
// back; its null check covers a load that gave nothing.
uVolumeNoiseFilter::uVolumeNoiseFilter() {
    mPriority = 8;
    mpVolumeNoiseTexture = uNoiseFogFilter::loadVolumeNoise();
}

uVolumeNoiseFilter::~uVolumeNoiseFilter() {
    if (mpVolumeNoiseTexture) mpVolumeNoiseTexture->release();
    mpVolumeNoiseTexture = nullptr;
}

void uVolumeNoiseFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlendStateType", &mBlendStateType);
    list->addCustom(this, "mpVolumeNoiseTexture", "resource", &mpVolumeNoiseTexture);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addMember<VX_TYPE_F32>(this, "mTexScale", &mTexScale);
    list->addMember<VX_TYPE_F32>(this, "mBias", &mBias);
    list->addMember<VX_TYPE_EASECURVE>(this, "mEaseCurve", &mEaseCurve);
    list->addMember<VX_TYPE_F32>(this, "mDepthCenter", &mDepthCenter);
    // Read-only because move recomputes the offset from the speed, move scale and delta time.
    list->addMember<VX_TYPE_VECTOR3>(this, "mUVWOffset", &mDrift.mUVWOffset, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_VECTOR4>(this, "mDirection", &mDrift.mDirection);
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_F32>(this, "mMoveScale", &mMoveScale);
}

void uVolumeNoiseFilter::move() { mDrift.advance(mSpeed, mMoveScale, mDeltaTime); }

void uVolumeNoiseFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene) return;
    setScreenRaster(draw);
    selectPassTarget(draw);
    draw->bindTexture(OBJ_INPUT_A, scene->getSetResolve(22));
    draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
    draw->bindTexture(OBJ_NOISE, uNoiseFogFilter::deviceTexture(mpVolumeNoiseTexture));
    // A program of its own, with the filter's settings: the pass never
    // draws with whatever program an earlier pass left in the context.
    draw->setTechnique(kTechnique, 0);
    // Four rows of four floats in the order the program reads them, so the indices must not shift.
    // The last row is unused and zeroed so that no stale memory is uploaded.
    if (f32* b = draw->writeConstantBlock(OBJ_PARAM, 16)) {
        b[0] = mColor.x, b[1] = mColor.y, b[2] = mColor.z, b[3] = mColor.w;
        b[4] = mDrift.mUVWOffset.x, b[5] = mDrift.mUVWOffset.y, b[6] = mDrift.mUVWOffset.z, b[7] = mTexScale;
        b[8] = mBias, b[9] = mDepthCenter, b[10] = mEaseCurve.mC1, b[11] = mEaseCurve.mC2;
        b[12] = b[13] = b[14] = b[15] = 0.0f;
    }
    // The type is an editable property, so it is checked before it indexes the table. The default
    // 2 picks object 380; 11 or more leaves the blend binding as it was.
    if (mBlendStateType < kBlendStates) useBlendBinding(draw, kBlendObjects[mBlendStateType]);
    const s32* current = draw->getState().renderState.viewport[0];
    // Copied because current points into the draw state, which setViewport may change.
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    u32 rw = 0, rh = 0;
    sCamera::getTargetSize(draw, &rw, &rh);
    const s32 size[2] = {static_cast<s32>(rw), static_cast<s32>(rh)};
    draw->setViewport(v);
    // The viewport serves as both destination and source rectangle, so each pixel samples its own
    // place in the target.
    drawScreenQuad(draw, v, v, size);
    const f32* eye = draw->getEyePosition();
    mDrift.mEye = {eye[0], eye[1], eye[2], 0.0f};
}
