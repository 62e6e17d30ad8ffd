/*
 * Computes the fade line and the wind blend of a grass field in every unpaused frame, and keeps
 * its hold on the system's point map. In move the fade range comes first and needs only a
 * resource; the wind part follows only with an active linked wind and passes its results on
 * through the settings and clusters of the rGrass resource. Setting the shading mode merely
 * changes mUsePointMap; startup, movePassC and the destructor turn that into acquire and release
 * calls, with mHoldPointMap recording what is held.
 */
#include "engine/world/uGrass.h"

#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/uWind.h"
#include "engine/world/rGrass.h"
#include "engine/world/sGrass.h"

VX_DTI_DEFINE(uGrass, cUnit, 0);

uGrass::uGrass(rGrass* grass) {
    mDrawMode = 1;
    // The keys start as (0, 0), (1, 0) and then (1, 1) for the rest.
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) {
        mHorizontalReduction.mX[i] = i == 0 ? 0.0f : 1.0f;
        mHorizontalReduction.mY[i] = i < 2 ? 0.0f : 1.0f;
    }
    // addRef can refuse; the field then starts without a resource and move returns early.
    if (grass && grass->addRef()) mpGrass = grass;
    if (sGrass* system = sGrass::getInstance()) system->addGrass(this);
    setShaderMode(1);
}

uGrass::~uGrass() {
    if (sGrass* system = sGrass::getInstance()) {
        system->removeGrass(this);
        // Only a held reference goes back, so that acquire and release calls stay paired.
        if (mHoldPointMap) system->releasePointMap();
    }
    mHoldPointMap = false;
    setGrass(nullptr);
    setDetailNormalMap(nullptr);
}

void uGrass::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessorCustom<&uGrass::getGrassProperty, &uGrass::setGrassProperty>(this, "mpGrass", "resource");
    list->addMember<VX_TYPE_F32>(this, "mVisiblePercent", &mVisiblePercent);
    list->addMember<VX_TYPE_BOOL>(this, "mPoppingGrass", &mPoppingGrass);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mHorizontalReduction", &mHorizontalReduction);
    list->addMember<VX_TYPE_F32>(this, "mFadeBeginDistance", &mFadeBeginDistance);
    list->addMember<VX_TYPE_F32>(this, "mFadeEndDistance", &mFadeEndDistance);
    list->addMember<VX_TYPE_F32>(this, "mNearClipDistance", &mNearClipDistance);
    list->addMember<VX_TYPE_BOOL>(this, "mForcedFade", &mForcedFade);
    // Goes through the setter because the mode flags are derived there; writing the member alone
    // would leave them at the former mode.
    list->addAccessor<VX_TYPE_U32, &uGrass::getShaderMode, &uGrass::setShaderMode>(this, "mShaderMode");
    list->addMember<VX_TYPE_U32>(this, "mCurveMode", &mCurveMode);
    list->addMember<VX_TYPE_U32>(this, "mPCFType", &mPCFType);
    list->addMember<VX_TYPE_BOOL>(this, "mFixedBillboardEnable", &mFixedBillboardEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mBillboardSwingEnable", &mBillboardSwingEnable);
    list->addMember<VX_TYPE_F32>(this, "mAlphaTestThreshold", &mAlphaTestThreshold);
    list->addMember<VX_TYPE_BOOL>(this, "mUVSwitchEnable", &mUVSwitchEnable);
    list->addMember<VX_TYPE_U32>(this, "mBillboardPattern", &mBillboardPattern);
    list->addMember<VX_TYPE_F32>(this, "AmbientOcclusionScale", &AmbientOcclusionScale);
    list->addMember<VX_TYPE_F32>(this, "AmbientOcclusionOffset", &AmbientOcclusionOffset);
    list->addMember<VX_TYPE_F32>(this, "LightMapScale", &LightMapScale);
    list->addMember<VX_TYPE_F32>(this, "LightMapOffset", &LightMapOffset);
    list->addMember<VX_TYPE_U32>(this, "mLightGroup", &mLightGroup);
    list->addAccessor<VX_TYPE_U32, &uGrass::getMaxLightNum, &uGrass::setMaxLightNum>(this, "mMaxLightNum");
    list->addMember<VX_TYPE_BOOL>(this, "mSH", &mSH);
    list->addAccessor<VX_TYPE_CLASSREF, &uGrass::getWind, &uGrass::setWind>(this, "mpWind", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_F32>(this, "mPhase", &mPhase);
    list->addMember<VX_TYPE_U32>(this, "mWindGroup", &mWindGroup);
    list->addAccessorCustom<&uGrass::getDetailNormalMap, &uGrass::setDetailNormalProperty>(this, "mpDetailNormalMap",
                                                                                           "resource");
    list->addMember<VX_TYPE_F32>(this, "mDetailNormalFactor", &mDetailNormalFactor);
    list->addMember<VX_TYPE_F32>(this, "mDetailNormalWrap", &mDetailNormalWrap);
}

cResource* uGrass::getGrassProperty() const { return mpGrass; }

void uGrass::setGrassProperty(cResource* const* grass) {
    cResource* r = grass ? *grass : nullptr;
    // A resource of another kind is ignored and the present one stays, while null passes through
    // and clears the field.
    if (r && !r->isKindOf(&rGrass::DTI)) return;
    setGrass(static_cast<rGrass*>(r));
}

void uGrass::setGrass(rGrass* grass) {
    if (mpGrass) mpGrass->release();
    mpGrass = grass && grass->addRef() ? grass : nullptr;
}

void uGrass::setDetailNormalMap(cResource* texture) {
    if (mpDetailNormalMap) mpDetailNormalMap->release();
    mpDetailNormalMap = texture && texture->addRef() ? texture : nullptr;
}

uWind* uGrass::getWind() const { return static_cast<uWind*>(mWindLink.get()); }
void uGrass::setWind(uWind* wind) { mWindLink = wind; }

void uGrass::setShaderMode(u32 mode) {
    mShaderMode = mode;
    // The columns are mModeFlagA, mUsePointMap, mModeFlagB and mModeFlagC; of the four modes only
    // 3 does without the point map.
    static constexpr bool kFlags[4][4] = {
        {true, true, false, true}, {true, true, true, true}, {false, true, true, true}, {false, false, true, false}};
    // A higher mode is stored but leaves the flags alone: 3 followed by 7 keeps mUsePointMap
    // false.
    if (mode > 3) return;
    mModeFlagA = kFlags[mode][0];
    mUsePointMap = kFlags[mode][1];
    mModeFlagB = kFlags[mode][2];
    mModeFlagC = kFlags[mode][3];
}

void uGrass::startup() {
    if (mUsePointMap)
        if (sGrass* system = sGrass::getInstance()) system->acquirePointMap();
    mHoldPointMap = mUsePointMap;
}

void uGrass::movePassC() {
    // Acts only on a difference, so a mode switched from 1 to 3 and back between two passes causes
    // no calls.
    if (mUsePointMap == mHoldPointMap) return;
    mHoldPointMap = mUsePointMap;
    sGrass* system = sGrass::getInstance();
    if (!system) return;
    if (mHoldPointMap)
        system->acquirePointMap();
    else
        system->releasePointMap();
}

void uGrass::shiftOrigin(const VxVector4&, const VxVector4& origin) {
    mOriginShift = {origin.x, origin.y, origin.z, 0.0f};
}

void uGrass::move() {
    const sMain* main = sMain::getInstance();
    if ((main && main->isFramePaused()) || !mpGrass) return;
    const sGrass* system = sGrass::getInstance();
    // The system's range applies only when the system forces it and the field does not force its
    // own.
    const bool own = mForcedFade || !system || !system->mForcedFade;
    const f32 begin = own ? mFadeBeginDistance : system->mFadeBeginDistance;
    const f32 end = own ? mFadeEndDistance : system->mFadeEndDistance;
    mFadeBegin = begin;
    mFadeEnd = end;
    // Scale times distance plus bias gives 1.5 at the begin and 0.5 at the end. With 1000 and 3000
    // the scale is -0.0005 and the bias 2.0, so 1000 gives 1.5 and 3000 gives 0.5.
    const f32 d = 1.0f / (end - begin);
    mFadeScale = -d;
    mFadeBias = d * end + 0.5f;

    cUnit* wind = mWindLink.get();
    if (!wind) return;
    // An inactive wind is unlinked for good; the settings keep the phase and blend last written to
    // them.
    if (!wind->isActive()) {
        mWindLink = nullptr;
        return;
    }
    // The time step counts frames, so dividing by the frame rate gives seconds: one frame at 30 is
    // 1/30.
    const f32 dt = main ? main->mDeltaTime / main->mFps : 1.0f / 60.0f;
    mWindTime += dt;
    // Wrapped at a full turn so that the sum stays small and keeps its float precision however
    // long the scene runs.
    mPhaseAccum = static_cast<f32>(std::fmod(static_cast<f64>(mPhaseAccum + mPhase * dt), static_cast<f64>(kVxTwoPi)));
    // Must come before the blend is computed, since it moves mWindTime back and the blend has to
    // match the new samples.
    if (mWindTime > 1.0f) sampleWind(static_cast<uWind*>(wind));
    mWindPhase = mPhaseAccum;
    // Eases the second between two samplings: time 0 gives blend 0, 0.5 gives 0.5 and 1 gives 1,
    // with no slope at either end.
    const f32 a = static_cast<f32>((mWindTime - 0.5f) * static_cast<f64>(kVxPi));
    mWindBlend = (std::sin(a) + 1.0f) * 0.5f;
    for (rGrass::cSetting& s : mpGrass->mSettingList) {
        s.mWindPhase = mWindPhase;
        s.mWindBlend = mWindBlend;
    }
}

void uGrass::sampleWind(uWind* wind) {
    // Restarts the second: 1.02 becomes 0. After a long frame 2.3 becomes 1, so the next step
    // forward samples again.
    mWindTime = std::floor(mWindTime) - 1.0f;
    for (u32 i = 0; i < mpGrass->getClusterNum(); ++i) {
        rGrass::cCluster* c = mpGrass->getCluster(i);
        const VxVector4& s = c->mDequantizationCoordScale;
        const VxVector4& o = c->mDequantizationCoordOffset;
        // Flips between the cluster's two sample buffers, 0 and 1; the one current until now is
        // read below but not changed.
        c->mSampleIndex = static_cast<u8>(1 - c->mSampleIndex);
        VxVector4* fresh = c->mCornerSamples[c->mSampleIndex];
        const VxVector4* old = c->mCornerSamples[1 - c->mSampleIndex];
        // The former newer samples (4-7) become the earlier ones (0-3). The blend drops from about
        // 1 to 0 at the same moment, so the sway carries on without a jump.
        for (u32 k = 0; k < 4; ++k) fresh[k] = old[4 + k];
        // Offset is the centre and scale the half extent, taken at height 0: offset 10 and scale 4
        // give x from 6 to 14.
        const VxVector4 corners[4] = {{o.x - s.x, 0.0f, o.z - s.z, 0.0f},
                                      {o.x + s.x, 0.0f, o.z - s.z, 0.0f},
                                      {o.x - s.x, 0.0f, o.z + s.z, 0.0f},
                                      {o.x + s.x, 0.0f, o.z + s.z, 0.0f}};
        for (u32 k = 0; k < 4; ++k) {
            const VxVector4 w = wind->getWind(corners[k]);
            fresh[4 + k] = {w.x, w.y, w.z, 0.0f};
        }
    }
}
