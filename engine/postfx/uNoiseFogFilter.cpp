/*
 * Keeps the settings of a noise fog and moves the offset into its 3D noise once per move call. The
 * constructor loads the noise texture and holds its reference until the destructor gives it back.
 * The animation sits in Drift and depends only on its own fields and the arguments, so mEye has to
 * be current before advance runs.
 */
#include "engine/postfx/uNoiseFogFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uNoiseFogFilter, uFilter, VxDTI::ATTR_HIDDEN);

namespace {
constexpr u32 kAttrTimeStep = VxProperty::ATTR_READONLY;
// The camera's motion in noise units: one unit every 1280 world units.
constexpr f32 kMoveUnit = 0.00078125f;
}  // namespace

// Adds the eye's motion and the drift, both scaled by dt. With moveScale 1 and dt 1, an eye that
// moved 640 units along x adds 0.5 to x.
void uNoiseFogFilter::Drift::advance(f32 speed, f32 moveScale, f32 dt) {
    f32* o[3] = {&mUVWOffset.x, &mUVWOffset.y, &mUVWOffset.z};
    const f32 move[3] = {mEye.x - mPrevEye.x, mEye.y - mPrevEye.y, mEye.z - mPrevEye.z};
    const f32 drift[3] = {mDirection.x, mDirection.y, mDirection.z};
    for (u32 k = 0; k < 3; ++k) {
        *o[k] += move[k] * kMoveUnit * moveScale * dt;
        *o[k] += drift[k] * speed * dt;
        // Passing one end restarts at the other and drops the excess: 1.003 becomes -1. Both tests
        // are strict, so the second leaves that -1 alone.
        if (*o[k] > 1.0f) *o[k] = -1.0f;
        if (*o[k] < -1.0f) *o[k] = 1.0f;
    }
    // Taken last, so each stretch of motion counts once.
    mPrevEye = {mEye.x, mEye.y, mEye.z, 0.0f};
}

cResource* uNoiseFogFilter::loadVolumeNoise() {
    sResource* resources = sResource::getInstance();
    return resources ? resources->getResource(&rTexture::DTI, kVolumeNoisePath, sResource::REQ_LOAD_NOW) : nullptr;
}

nDraw::Texture* uNoiseFogFilter::deviceTexture(cResource* resource) {
    const rTexture* t = resource ? resource->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

uNoiseFogFilter::uNoiseFogFilter() {
    mPriority = 8;
    mpVolumeNoiseTexture = loadVolumeNoise();
}

uNoiseFogFilter::~uNoiseFogFilter() {
    if (mpVolumeNoiseTexture) mpVolumeNoiseTexture->release();
    mpVolumeNoiseTexture = nullptr;
}

void uNoiseFogFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addCustom(this, "mpVolumeNoiseTexture", "resource", &mpVolumeNoiseTexture);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addMember<VX_TYPE_F32>(this, "mTexScale", &mTexScale);
    list->addMember<VX_TYPE_F32>(this, "mBias", &mBias);
    list->addMember<VX_TYPE_VECTOR3>(this, "mUVWOffset", &mDrift.mUVWOffset, kAttrTimeStep);
    list->addMember<VX_TYPE_VECTOR4>(this, "mDirection", &mDrift.mDirection);
    list->addMember<VX_TYPE_F32>(this, "mSpeed", &mSpeed);
    list->addMember<VX_TYPE_F32>(this, "mMoveScale", &mMoveScale);
    list->addMember<VX_TYPE_F32>(this, "mDepthStart", &mDepthStart);
    list->addMember<VX_TYPE_F32>(this, "mDepthEnd", &mDepthEnd);
    list->addMember<VX_TYPE_F32>(this, "mHeightStart", &mHeightStart);
    list->addMember<VX_TYPE_F32>(this, "mHeightEnd", &mHeightEnd);
}

void uNoiseFogFilter::move() { mDrift.advance(mSpeed, mMoveScale, mDeltaTime); }
