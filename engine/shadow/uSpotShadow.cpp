#include "engine/shadow/uSpotShadow.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/scene/uSpotLight.h"
#include "engine/shadow/sShadow.h"

VX_DTI_DEFINE(uSpotShadow, uShadow, 0);
VX_DTI_DEFINE(uPointShadow, uShadow, 0);

namespace {

void addCommon(uShadow* shadow, VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(shadow, "mTargetLightEnable", &shadow->mTargetLightEnable);
    list->addAccessor<VX_TYPE_CLASSREF, &uShadow::getTargetLight, &uShadow::setTargetLight>(shadow, "mpTargetLight",
                                                                                            VxProperty::ATTR_REFERENCE);
}

// The light to follow, once a dead one is dropped.
template <class Light>
Light* followed(uShadow* shadow) {
    cUnit* target = shadow->getTargetLight();
    if (target && !target->isActive()) shadow->setTargetLight(nullptr);
    if (!shadow->mTargetLightEnable || !shadow->getTargetLight()) return nullptr;
    return shadow->getTargetLight()->as<Light>();
}

}  // namespace

// ---- Spot ----

uSpotShadow::uSpotShadow() {
    mShadowKind = KIND_SPOT;
    if (sShadow* system = sShadow::getInstance()) system->registerShadow(this);
}

uSpotShadow::~uSpotShadow() {
    if (sShadow* system = sShadow::getInstance()) system->unregisterShadow(this);
}

void uSpotShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightPos", &mLightPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightDir", &mLightDir);
    list->addMember<VX_TYPE_F32>(this, "mLightCone", &mLightCone);
    list->addMember<VX_TYPE_F32>(this, "mLightSpread", &mLightSpread);
    addCommon(this, list);
    list->addMember<VX_TYPE_F32>(this, "NearClipDistance", &mNearClipDistance);
}

void uSpotShadow::movePassB() {
    if (auto* light = followed<uSpotLight>(this)) {
        mLightDir = light->getWorldDir();
        mLightPos = light->getWorldPos();
        mLightCone = light->mCone;
        mLightSpread = light->mSpread;
        mShadowViewDistance = light->mEnd;
    }
    if (mManagedType != 0) mVolume.build(mLightPos, mLightDir, mLightCone, mShadowViewDistance);
}

void uSpotShadow::draw(cDraw* draw) {
    if (mManagedType == 0) return;
    if (sShadow* system = sShadow::getInstance()) system->drawOcclusionQuery(draw, this);
}

bool uSpotShadow::getBoundingSphere(VxVector4* sphere) {
    const f32 t = std::tan(mLightCone * 0.5f * 0.017453292f);
    const VxVector4 c = vxAdd(mLightPos, vxScale(mLightDir, mShadowViewDistance * 0.5f));
    *sphere = {c.x, c.y, c.z, std::sqrt(t * t + 0.25f) * mShadowViewDistance};
    return true;
}

// ---- Point ----

uPointShadow::uPointShadow() {
    mShadowKind = KIND_POINT;
    mShadowMapType = 1;
    if (sShadow* system = sShadow::getInstance()) system->registerShadow(this);
}

uPointShadow::~uPointShadow() {
    if (sShadow* system = sShadow::getInstance()) system->unregisterShadow(this);
}

void uPointShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mShadowDistanceBias", &mShadowDistanceBias);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightPos", &mLightPos);
    addCommon(this, list);
    list->addMember<VX_TYPE_F32>(this, "NearClipDistance", &mNearClipDistance);
}

void uPointShadow::movePassB() {
    if (auto* light = followed<uPointLight>(this)) {
        mLightPos = light->getWorldPos();
        mShadowViewDistance = light->mEnd;
    }
    if (mManagedType != 0) mVolume.build(mLightPos, mShadowViewDistance);
}

void uPointShadow::draw(cDraw* draw) {
    if (mManagedType == 0) return;
    if (sShadow* system = sShadow::getInstance()) system->drawOcclusionQuery(draw, this);
}

bool uPointShadow::getBoundingSphere(VxVector4* sphere) {
    *sphere = {mLightPos.x, mLightPos.y, mLightPos.z, mShadowViewDistance};
    return true;
}
