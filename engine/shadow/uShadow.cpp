/*
 * Holds what the shadow kinds share: scene registration, textures, caster states, blur weights,
 * the caster key and the state of the map cache. Setters that change the shape or source of the
 * maps release the textures and call the kind's createTargets again. A shadow under management
 * takes its maps or its draw permission from sShadow in fetchViewAssignment, once per view and
 * starting at view 0. The cache is driven by mCacheValid and mCacheCounter together, which
 * updateMapCache, setCacheExpiry and fetchViewAssignment all change. Shadow regions add their own
 * registration, bounds and parent link.
 */
#include "engine/shadow/uShadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Texture.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uInfiniteLight.h"
#include "engine/shadow/sShadow.h"

VX_DTI_DEFINE(uShadow, cUnit, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uShadowRegion, cUnit, VxDTI::ATTR_ABSTRACT);

// One pointer for all shadows; while it is null, clearShadowSlot falls back to clearReceiveSlot.
uShadow::SlotClearer uShadow::sSlotClearer = nullptr;

namespace {

void releaseTexture(nDraw::Texture*& texture) {
    if (texture) texture->release();
    texture = nullptr;
}

// Overwrites the field without releasing it, so the field has to be empty beforehand. A reference
// that can't be taken leaves null.
void takeTexture(nDraw::Texture*& field, nDraw::Texture* texture) {
    field = (texture && texture->addRef()) ? texture : nullptr;
}

void releaseState(nDraw::RasterizerState*& state) {
    if (state) state->release();
    state = nullptr;
}

// Zero means no key. Clearing it here lets kill and the destructor both call this while the key
// goes back only once.
void giveKeyBack(u32& key) {
    if (key == 0) return;
    if (sShadow* system = sShadow::getInstance()) system->releaseShadowId(key);
    key = 0;
}

}  // namespace

uShadow::uShadow() {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
    mDrawMode = 1;
    setGaussBlurWeights();
    // Solid, clockwise front faces, no depth clip, scissor on; cull none,
    // front and back.
    for (u32 i = 0; i < 3; ++i) mCasterStateDesc[i] = 1u | i << 3 | 1u << 8;
    // Has to follow the loop above, because the states are built from mCasterStateDesc.
    setShadowSlopeScaledDepthBias(0.0f);
    // The seed: the object's own address, low 6 bits zero.
    const u32 seed = static_cast<u32>(reinterpret_cast<uintptr_t>(this) >> 4) << 6;
    // The low 6 bits are left free for mPassIndex, which is added to the key. An address of 0x1230
    // gives the seed 0x123 << 6 = 0x48C0.
    if (sShadow* system = sShadow::getInstance()) mCasterKey = system->reserveShadowId(seed);
}

uShadow::~uShadow() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
    releaseTargets();
    for (nDraw::RasterizerState*& state : mpCasterState) releaseState(state);
    giveKeyBack(mCasterKey);
}

// Size, stand-by, management, blur and slope bias go through their setters, so that writing the
// property also rebuilds what depends on it.
void uShadow::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mShadowGroup", &mShadowGroup);
    list->addMember<VX_TYPE_U32>(this, "mShadowMapType", &mShadowMapType);
    list->addAccessor<VX_TYPE_U32, &uShadow::getMapSize, &uShadow::setMapSize>(this, "mMapSize");
    list->addMember<VX_TYPE_F32>(this, "mShadowViewDistance", &mShadowViewDistance);
    list->addMember<VX_TYPE_F32>(this, "mShadowDepthBias", &mShadowDepthBias);
    list->addAccessor<VX_TYPE_F32, &uShadow::getShadowSlopeScaledDepthBias, &uShadow::setShadowSlopeScaledDepthBias>(
        this, "mShadowSlopeScaledDepthBias");
    list->addMember<VX_TYPE_F32>(this, "mShadowDistanceScaledDepthBias", &mShadowDistanceScaledDepthBias);
    list->addMember<VX_TYPE_F32>(this, "mAlphaThreshold", &mAlphaThreshold);
    list->addMember<VX_TYPE_F32>(this, "mBackforwardViewDistance", &mBackforwardViewDistance);
    list->addAccessor<VX_TYPE_BOOL, &uShadow::getStandBy, &uShadow::setStandBy>(this, "mStandBy");
    list->addMember<VX_TYPE_BOOL>(this, "mMappedToLight", &mMappedToLight);
    // The list depends on the kind, so a derived constructor has to set mShadowKind before the
    // properties are registered.
    if (mShadowKind == KIND_LIGHT_SPACE || mShadowKind == KIND_STABLE)
        list->addMember<VX_TYPE_BOOL>(this, "mDeferredShadow", &mDeferredShadow);
    if (mShadowKind == KIND_SPOT || mShadowKind == KIND_POINT)
        list->addMember<VX_TYPE_BOOL>(this, "ShadowMapCacheEnable", &mShadowMapCacheEnable);
    list->addAccessor<VX_TYPE_U32, &uShadow::getManagedType, &uShadow::setManagedType>(this, "mManagedType");
    list->addMember<VX_TYPE_F32>(this, "mPriorityBias", &mPriorityBias);
    list->addMember<VX_TYPE_BOOL>(this, "mDrawEnable", &mDrawEnable);
    list->addMember<VX_TYPE_F32>(this, "mShadowAttn", &mShadowAttn);
    list->addAccessor<VX_TYPE_U32, &uShadow::getVSMBlurType, &uShadow::setVSMBlurType>(this, "mVSMBlurType");
    list->addAccessor<VX_TYPE_F32, &uShadow::getDispersion, &uShadow::setDispersion>(this, "mDispersion");
    list->addMember<VX_TYPE_F32>(this, "mVarianceEpsilon", &mVarianceEpsilon);
    list->addMember<VX_TYPE_F32>(this, "mPmaxPower", &mPmaxPower);
    list->addAccessor<VX_TYPE_U32, &uShadow::getPCFType, &uShadow::setPCFType>(this, "mPCFType");
    list->addMember<VX_TYPE_F32>(this, "mBorderGradation", &mBorderGradation);
}

// Weights fall off as exp(-o * o / (2 * d * d)) and are scaled to add up to 1, so the blur keeps
// the overall level. Taps at -1, 0 and 1 with d = 1 give about 0.27, 0.45 and 0.27. Types above 3
// leave all weights zero.
void uShadow::setGaussBlurWeights() {
    f32 offsets[11];
    u32 set = 0;
    const u32 n = mVSMBlurType <= 3 ? blurTaps(mVSMBlurType, offsets, &set) : 0u;
    std::fill(std::begin(mBlurWeights), std::end(mBlurWeights), 0.0f);
    if (n == 0) return;
    f32 sum = 0.0f;
    const f32 d = mDispersion;
    for (u32 i = 0; i < n; ++i) sum += mBlurWeights[i] = std::exp(-(offsets[i] * offsets[i]) / (2.0f * d * d));
    if (sum > 0.0f)
        for (u32 i = 0; i < n; ++i) mBlurWeights[i] /= sum;
}

// Types 4, 5 and 6 use 3, 5 and 7 taps, each outer tap weighing twice the centre. The sum stays 1:
// for type 5 it is 1/9 + 4 * 2/9.
void uShadow::setBoxBlurWeights() {
    std::fill(std::begin(mBlurWeights), std::end(mBlurWeights), 0.0f);
    static constexpr f32 kCentre[3] = {0.2f, 1.0f / 9.0f, 1.0f / 13.0f};
    static constexpr f32 kOther[3] = {0.4f, 2.0f / 9.0f, 2.0f / 13.0f};
    if (mVSMBlurType < 4 || mVSMBlurType > 6) return;
    const u32 k = mVSMBlurType - 4, n = 2 * k + 3;
    for (u32 i = 0; i < n; ++i) mBlurWeights[i] = i == n / 2 ? kCentre[k] : kOther[k];
}

void uShadow::setVSMBlurType(u32 type) {
    mVSMBlurType = type;
    updateBlurWeights();
}

// The dispersion only shapes the Gauss weights; for types from 4 up the box weights come out the
// same.
void uShadow::setDispersion(f32 dispersion) {
    mDispersion = dispersion;
    updateBlurWeights();
}

// The bias is part of the state object, so a new value means three new objects. One that fails to
// build is released and its slot stays null, which getCasterState then returns.
void uShadow::setShadowSlopeScaledDepthBias(f32 bias) {
    mShadowSlopeScaledDepthBias = bias;
    if (bias != 0.0f) mCasterDepthBias = 12288;
    for (u32 i = 0; i < 3; ++i) {
        releaseState(mpCasterState[i]);
        auto* state =
            new nDraw::RasterizerState(nDraw::RasterizerState::Desc{mCasterStateDesc[i], mCasterDepthBias, 0.0f, bias});
        if (state->isValid())
            mpCasterState[i] = state;
        else
            state->release();
    }
}

void uShadow::startup() {
    cUnit::startup();
    // Set before createTargets, which makes textures only once the shadow has started.
    mStarted = true;
    if (!mStandBy && !mpDepthMap) createTargets();
}

// The cache takes two drawing calls to become valid: the first sets the counter to 1, the second
// sets mCacheValid and stamps the caster hash. Changed settings or a moved light start this again
// from 0.
void uShadow::updateMapCache() {
    if (!mShadowMapCacheEnable) return;
    const f32 now[7] = {static_cast<f32>(mShadowGroup),
                        mShadowDepthBias,
                        mShadowSlopeScaledDepthBias,
                        mShadowViewDistance,
                        mNearClipDistance,
                        mAlphaThreshold,
                        mBorderGradation};
    if (std::memcmp(now, mCachedSettings, sizeof now) != 0) {
        std::memcpy(mCachedSettings, now, sizeof now);
        mCacheValid = false;
        mCacheCounter = 0;
    }
    if (!isUnchangedSinceCache()) {
        mCacheValid = false;
        mCacheCounter = 0;
    }
    if (mCacheValid) {
        // Counts a pending expiry down. From a counter of 3, the first call leaves 2 and keeps the
        // cache; the second reaches 1, drops it and goes on below to begin the refill in the same
        // call.
        if (mCacheCounter > 1 && --mCacheCounter == 1) {
            mCacheCounter = 0;
            mCacheValid = false;
        }
        if (mCacheValid) return;
    }
    if (!isDrawing()) return;
    if (mCacheCounter >= 1) {
        mCacheValid = true;
        mCacheCounter = 1;
        const sShadow* system = sShadow::getInstance();
        // fetchViewAssignment compares this stamp with the current hash to notice that the group's
        // casters have changed.
        mCacheStamp = system ? static_cast<s32>(system->getCasterHash(0, mShadowGroup)) : -1;
    } else {
        mCacheCounter = 1;
    }
}

void uShadow::setMapSize(u32 size) {
    // Compared after rounding: 500 becomes 512 and leaves a 512 map alone, while 513 becomes 544
    // and remakes the targets.
    const u32 rounded = (size + 31u) & ~31u;
    if (rounded == mMapSize) return;
    mMapSize = rounded;
    releaseTargets();
    createTargets();
    updateBlurWeights();
}

void uShadow::setStandBy(bool on) {
    if (on == mStandBy) return;
    // Stored before createTargets, which makes nothing while the shadow stands by.
    mStandBy = on;
    releaseTargets();
    if (!on) createTargets();
}

void uShadow::setManagedType(u32 type) {
    releaseTargets();
    // For type 0, fetchViewAssignment no longer writes mDrawEnable, so a refusal left from managed
    // times would otherwise stay.
    if (type == 0) mDrawEnable = true;
    mManagedType = type;
    mCacheValid = false;
    mCacheCounter = 0;
    createTargets();
}

void uShadow::kill() {
    giveKeyBack(mCasterKey);
    cUnit::kill();
}

bool uShadow::getOcclusionBox(VxOBB*) { return false; }

// A dead link is dropped even while following is off. With no target, or one that isn't an
// infinite light, lightDir keeps its value.
void uShadow::followTargetLight(VxVector4* lightDir) {
    if (mTargetLight.get() && !mTargetLight->isActive()) mTargetLight = nullptr;
    if (!mTargetLightEnable) return;
    if (auto* light = mTargetLight.get() ? mTargetLight->as<uInfiniteLight>() : nullptr)
        *lightDir = {light->mDir.x, light->mDir.y, light->mDir.z, 0.0f};
}

// Each field becomes null, so repeated calls do no harm. For maps lent by sShadow this gives up
// only the reference taken in takeTexture.
void uShadow::releaseTargets() {
    releaseTexture(mpDepthMap);
    releaseTexture(mpTempTexture);
    releaseTexture(mpDepthStencil);
    releaseTexture(mpCacheMap);
    releaseTexture(mpCacheDepthStencil);
}

// Stored as n + 1, because 1 already means cached with no expiry: n = 3 stores 4, and the third
// updateMapCache call drops the cache. A pending countdown is not restarted, though n = 0 still
// ends it.
void uShadow::setCacheExpiry(u32 n) {
    if (mCacheCounter <= 1)
        mCacheCounter = n > 0 ? n + 1 : 0;
    else if (n == 0)
        mCacheCounter = 0;
    if (n == 0) mCacheValid = false;
}

void uShadow::fetchViewAssignment(u32 view) {
    sShadow* system = sShadow::getInstance();
    if (!system) return;
    if (mManagedType != 0 && system->mManagementEnable) {
        if (mManagedType == 2) {
            // takeTexture does not release, so the previous view's maps have to go first. This
            // also leaves the shadow without maps when no assignment is found.
            releaseTargets();
            sShadow::Assignment a;
            if (system->findAssignment(view, this, &a)) {
                // Written to the field directly, since setMapSize would release the targets and
                // make the shadow's own.
                mMapSize = a.getMapSize();
                mShadowMapType = a.getMapType();
                takeTexture(mpDepthMap, a.getDepthMap());
                takeTexture(mpTempTexture, a.getWorkMap());
                takeTexture(mpDepthStencil, a.getDepthStencilMap());
                takeTexture(mpCacheMap, a.getDepthMapCache());
                takeTexture(mpCacheDepthStencil, a.getDepthStencilMapCache());
                mShadowAttn = a.getAttenuation();
                mDrawEnable = a.isVisible();
                // A shadow that keeps a cache draws only if caching is on in the system and at
                // least one cache texture was lent.
                if (mShadowMapCacheEnable && (!system->ShadowMapCacheEnable || (!mpCacheMap && !mpCacheDepthStencil)))
                    mDrawEnable = false;
            } else {
                mShadowAttn = 0.0f;
                mDrawEnable = false;
            }
        } else if (mManagedType == 1) {
            f32 attenuation = 0.0f;
            mDrawEnable = system->getAttenuation(view, this, &attenuation);
            mShadowAttn = attenuation;
        }
    }
    // Reset at view 0 and set by any view that draws, so after the last view it tells whether the
    // shadow was drawn in at least one.
    if (view == 0) mDrawnInView = false;
    if (mDrawEnable) mDrawnInView = true;

    if (view == 0 && mShadowMapCacheEnable && isActiveAndDrawOn() && system->mContinuousShadowMapCacheValidation &&
        mCacheCounter == 1 && mCacheValid && static_cast<u32>(mCacheStamp) != system->getCasterHash(0, mShadowGroup)) {
        // A random delay from 0 to the tolerance spreads the refills of shadows whose casters
        // changed in the same frame; a tolerance of 3 gives 0 to 3.
        const u32 n = (gRandom.next() >> 16) % (system->mToleranceFrameLengthUpdateShadowMapCache + 1);
        setCacheExpiry(n);
        // With a delay of 0 the counter goes straight to 1, so the next updateMapCache call that
        // finds the shadow drawing marks the cache valid without the extra step.
        if (mCacheCounter == 0 && mDrawEnable) mCacheCounter = 1;
    }
}

void uShadow::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 4;
    *sortValue = 0;
}

bool uShadow::covers(const VxVector4&) { return true; }
void uShadow::setupShadowReceiving(cDraw* draw, u32 planes, u32 useRange) {
    bindReceiver(draw, planes != 0, useRange != 0);
}
void uShadow::bindShadowSlot(cDraw* draw, u32 slot) { bindReceiveSlot(draw, slot); }
// False for every object while mMappedToLight is off or no target light is linked.
bool uShadow::accepts(cUnit* object) { return isMappedTo(object); }

void uShadow::clearShadowSlot(cDraw* draw, u32 slot) {
    if (sSlotClearer)
        sSlotClearer(draw, slot);
    else
        clearReceiveSlot(draw, slot);
}

uShadowRegion::uShadowRegion() {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uShadowRegion::~uShadowRegion() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uShadowRegion::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 2;
    *sortValue = 0;
}

// Hands out the sphere of the last bounds update; before the first one that is radius 1 at the
// origin.
bool uShadowRegion::getBoundingSphere(VxVector4* sphere) {
    *sphere = mSphere;
    return true;
}

void uShadowRegion::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    // Group and attributes are 16-bit fields behind 32-bit properties, and the setters keep the
    // low 16 bits: 65537 is stored as 1.
    list->addAccessor<VX_TYPE_U32, &uShadowRegion::getShadowGroup, &uShadowRegion::setShadowGroup>(this,
                                                                                                   "mShadowGroup");
    list->addAccessor<VX_TYPE_U32, &uShadowRegion::getAttr, &uShadowRegion::setAttr>(this, "mAttr");
    list->addMember<VX_TYPE_F32>(this, "mIntensity", &mIntensity);
    list->addAccessor<VX_TYPE_CLASSREF, &uShadowRegion::getParent, &uShadowRegion::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
}

// getShadowFactor forwards here, so a region kind that overrides neither shades nothing.
f32 uShadowRegion::getAttenuation(const VxVector4&) { return 0.0f; }

// A null unit or one that isn't a uCoord gives null, so callers have to test the result.
const VxMatrix* uShadowRegion::worldMatrixOf(cUnit* unit, s32 number) {
    uCoord* coord = unit ? unit->as<uCoord>() : nullptr;
    return coord ? coord->getWorldMatrix(number) : nullptr;
}

void uShadowRegion::dropDead(UnitLink& link) {
    if (link.get() && !link->isActive()) link = nullptr;
}

// Writes sphere and box together so that they agree: centre (10, 0, 0) with radius 2 gives a box
// from (8, -2, -2) to (12, 2, 2).
void uShadowRegion::setSphereBounds(const VxVector4& centre, f32 radius) {
    mSphere = {centre.x, centre.y, centre.z, radius};
    mBoundsMin = {centre.x - radius, centre.y - radius, centre.z - radius, 0.0f};
    mBoundsMax = {centre.x + radius, centre.y + radius, centre.z + radius, 0.0f};
}
