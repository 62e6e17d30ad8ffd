/*
 * Keeps the fade line, the shading constants and the blade cache of a second-generation field
 * ready for drawing. setGrass allocates one constant block per setting, and move refills those
 * blocks from the resource's settings and mColorTweak. Cache entries are handed out by acquire;
 * the next move ranks them by use and has the resource generate blades for those with an owner.
 * Ranking also reopens the cache for hand-outs, so sortByUse has to run between two rounds of
 * acquire.
 */
#include "engine/world/uGrass2.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"
#include "engine/world/rGrass2Setting.h"
#include "engine/world/sGrass.h"

VX_DTI_DEFINE(uGrass2, cUnit, 0);

namespace {
// The words move writes into a setting block.
constexpr u32 kSettingWords = 12;
}  // namespace

// ---------------------------------------------------------------- blade cache

uGrass2::cBladeCache::cBladeCache() {
    // These point into this object's own mEntries, so a cache cannot be copied member by member.
    for (u32 i = 0; i < kEntries; ++i) mpOrder[i] = &mEntries[i];
}

rGrass2::cBladeSet* uGrass2::cBladeCache::acquire(rGrass2::cCluster* cluster) {
    for (Entry& e : mEntries) {
        if (e.mpOwner == cluster) {
            // A hit only refreshes the stamp; it does not count as a hand-out, and the order stays
            // as it is until the next sortByUse.
            e.mStamp = mUseCounter;
            return &e.mBladeSet;
        }
    }
    // Every entry was handed out since the last sort: none is free for
    // this frame.
    if (mHandedOut >= kEntries) return nullptr;
    // Misses walk from the back of the order: after a sort the first takes position 23, the next
    // 22, and the 24th takes 0.
    Entry* e = mpOrder[mNextVictim];
    e->mStamp = mUseCounter;
    e->mpOwner = cluster;
    // The blades in the entry belong to its former cluster and must not be drawn for the new one.
    e->mBladeSet.reset();
    ++mHandedOut;
    // Stays at 0 after the last entry; from there mHandedOut is what turns further misses away.
    if (mNextVictim > 0) --mNextVictim;
    return &e->mBladeSet;
}

void uGrass2::cBladeCache::sortByUse() {
    for (u32 i = 0; i < kEntries; ++i)
        for (u32 j = i + 1; j < kEntries; ++j)
            if (mpOrder[j]->mStamp > mpOrder[i]->mStamp) std::swap(mpOrder[i], mpOrder[j]);
    // Raised after ranking, so whatever is used from now on outranks all earlier stamps at the
    // next sort.
    ++mUseCounter;
    mNextVictim = kEntries - 1;
    mHandedOut = 0;
}

// Owners and stamps are cleared, but the order and the hand-out count stay until the next
// sortByUse. Stamp 0 ranks behind any used entry, because the counter starts at 1.
void uGrass2::cBladeCache::resetAll() {
    for (Entry& e : mEntries) {
        e.mBladeSet.reset();
        e.mpOwner = nullptr;
        e.mStamp = 0;
    }
}

// ---------------------------------------------------------------- unit

uGrass2::uGrass2() {
    mDrawMode = 1;
    // The keys start as (0, 0) and then (1, 1) for the rest.
    for (u32 i = 0; i < VxHermiteCurve::kKeys; ++i) {
        mFadeCurve.mX[i] = i == 0 ? 0.0f : 1.0f;
        mFadeCurve.mY[i] = i == 0 ? 0.0f : 1.0f;
    }
    // Gives the derived fade values a usable state before the first move.
    updateFade();
}

uGrass2::~uGrass2() {
    sGrass* system = sGrass::getInstance();
    if (mHoldPointMap && system) system->releasePointMap();
    mHoldPointMap = false;
    for (auto& channel : mpSettingBlock) {
        for (f32*& block : channel) {
            if (block) vxObjectFree(&uGrass2::DTI, block);
            block = nullptr;
        }
    }
    if (system) system->removeGrass(this);
    if (mpGrass) mpGrass->release();
    mpGrass = nullptr;
    mBladeCache.resetAll();
}

void uGrass2::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addAccessorCustom<&uGrass2::getGrassProperty, &uGrass2::setGrassProperty>(this, "mpGrass", "resource");
    list->addMember<VX_TYPE_F32>(this, "mFadeBeginDistance", &mFadeBeginDistance);
    list->addMember<VX_TYPE_F32>(this, "mFadeEndDistance", &mFadeEndDistance);
    list->addMember<VX_TYPE_F32>(this, "mNearClipDistance", &mNearClipDistance);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mFadeCurve", &mFadeCurve);
    list->addMember<VX_TYPE_BOOL>(this, "mForcedFade", &mForcedFade);
    list->addMember<VX_TYPE_F32>(this, "mVisiblePercent", &mVisiblePercent);
    list->addMember<VX_TYPE_BOOL>(this, "mPopping", &mPopping);
    list->addMember<VX_TYPE_U32>(this, "mRenderMode", &mRenderMode);
    list->addMember<VX_TYPE_U32>(this, "mTextureQuality", &mTextureQuality);
    list->addMember<VX_TYPE_U32>(this, "mPCFType", &mPCFType);
    list->addMember<VX_TYPE_BOOL>(this, "mZPrepassEnable", &mZPrepassEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mBillboardMode", &mBillboardMode);
    list->addMember<VX_TYPE_F32>(this, "AmbientOcclusionScale", &AmbientOcclusionScale);
    list->addMember<VX_TYPE_F32>(this, "AmbientOcclusionOffset", &AmbientOcclusionOffset);
    list->addMember<VX_TYPE_F32>(this, "LightMapScale", &LightMapScale);
    list->addMember<VX_TYPE_F32>(this, "LightMapOffset", &LightMapOffset);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColorTweak", &mColorTweak);
    list->addMember<VX_TYPE_U32>(this, "mLightGroup", &mLightGroup);
    list->addMember<VX_TYPE_U32>(this, "mMaxLightNum", &mMaxLightNum);
    list->addMember<VX_TYPE_BOOL>(this, "mSH", &mSH);
    list->addMember<VX_TYPE_U32>(this, "mWindGroup", &mWindGroup);
    list->addMember<VX_TYPE_U32>(this, "mOneFrameTrial", &mOneFrameTrial);
    list->addMember<VX_TYPE_F32>(this, "mCacheBeginDistance", &mCacheBeginDistance);
    list->addMember<VX_TYPE_BOOL>(this, "mDebug", &mDebug);
}

cResource* uGrass2::getGrassProperty() const { return mpGrass; }

void uGrass2::setGrassProperty(cResource* const* grass) {
    cResource* r = grass ? *grass : nullptr;
    if (r && !r->isKindOf(&rGrass2::DTI)) return;
    setGrass(static_cast<rGrass2*>(r));
}

f32* uGrass2::makeSettingBlock() {
    const sShader2* shader = sShader2::getInstance();
    const rShader2* package = shader ? shader->getPackage() : nullptr;
    // The count is tested before the kind, because both the kind and the block size are looked up
    // by this same number.
    if (!package || kSettingBlock >= shader->getObjectCount() ||
        shader->getObjectKind(kSettingBlock) != rShader2::KIND_CONSTANT_BLOCK)
        return nullptr;
    const u32 words = package->getObject(kSettingBlock).blockWords();
    // A layout too small for the words move writes is not used.
    if (words < kSettingWords) return nullptr;
    // The caller owns the block and has to free it under the same DTI, as setGrass and the
    // destructor do.
    auto* block = static_cast<f32*>(vxObjectAlloc(&uGrass2::DTI, size_t{words} * 4, 16));
    if (!block) return nullptr;
    // move writes only words 0, 3 and 4 to 11, so words 1, 2 and those past 11 keep what is put
    // here for the life of the block.
    const auto* defaults = reinterpret_cast<const f32*>(shader->getDefaults()[kSettingBlock].mValue);
    if (defaults)
        std::memcpy(block, defaults, size_t{words} * 4);
    else
        std::memset(block, 0, size_t{words} * 4);
    return block;
}

void uGrass2::setGrass(rGrass2* grass) {
    // The new reference is taken before the old one is released, so setting the same resource
    // again cannot drop its last reference. A refused reference counts as null.
    if (grass && !grass->addRef()) grass = nullptr;
    if (mpGrass) mpGrass->release();
    mpGrass = grass;
    // Without a resource the old blocks stay allocated; move leaves them alone, and a later
    // setGrass or the destructor frees them.
    if (!grass) return;
    for (u32 s = 0; s < rGrass2::kChannels; ++s) {
        if (!grass->getSetting(s)) continue;
        for (f32*& block : mpSettingBlock[s]) {
            if (block) vxObjectFree(&uGrass2::DTI, block);
            // May be null, which move checks before writing.
            block = makeSettingBlock();
        }
    }
}

void uGrass2::startup() {
    if (sGrass* system = sGrass::getInstance()) system->addGrass(this);
}

void uGrass2::movePassC() {
    sGrass* system = sGrass::getInstance();
    // Draw mode 1, set at construction, has neither bit and holds no reference. Draw mode 5 with
    // render mode 9 holds one; render mode 13 has bit 0x4 set and gives it up.
    if (mDrawMode & 0x104u) {
        const bool needed = (mRenderMode & 0x4u) == 0;
        if (needed == mHoldPointMap) return;
        if (system) {
            if (needed)
                system->acquirePointMap();
            else
                system->releasePointMap();
        }
        mHoldPointMap = needed;
    } else if (mHoldPointMap) {
        if (system) system->releasePointMap();
        mHoldPointMap = false;
    }
}

void uGrass2::shiftOrigin(const VxVector4&, const VxVector4& origin) {
    mOriginShift = {origin.x, origin.y, origin.z, 0.0f};
}

void uGrass2::updateFade() {
    const sGrass* system = sGrass::getInstance();
    const bool own = mForcedFade || !system || !system->mForcedFade;
    const f32 begin = own ? mFadeBeginDistance : system->mFadeBeginDistance;
    const f32 end = own ? mFadeEndDistance : system->mFadeEndDistance;
    mFadeBegin = begin;
    mFadeEnd = end;
    // With the default 1000 and 40000 the bias is about 1.53, and scale times distance plus bias
    // falls from 1.5 at the begin to 0.5 at the end.
    mFadeScale = -1.0f / (end - begin);
    mFadeBias = end / (end - begin) + 0.5f;
}

void uGrass2::move() {
    if (!isActive()) return;
    updateFade();
    if (mpGrass) {
        const VxVector4& t = mColorTweak;
        for (u32 s = 0; s < rGrass2::kChannels; ++s) {
            const rGrass2Setting* list = mpGrass->getSetting(s);
            if (!list) continue;
            for (u32 j = 0; j < kSettingsPerChannel; ++j) {
                const rGrass::cSetting& setting = list->mSettingList[j];
                f32* block = mpSettingBlock[s][j];
                // Settings with a ratio of practically zero are skipped and keep their earlier
                // constants.
                if (!block || setting.mRatio < kVxEpsilon) continue;
                block[0] = setting.mTranslucent;
                block[3] = setting.mSpecularPower;
                // A = T + (C1 - T) T.w and B = T + (C1 + D - T) T.w, per component.
                const f32 tint[4] = {t.x, t.y, t.z, t.w};
                // T.w weighs the setting's colour against the tweak: 1 leaves the colour as it is,
                // 0 replaces it with T. With T.x 0.2, T.w 0.5, C1 0.6 and D 0.2, A is 0.4 and B is
                // 0.5, so word 4 gets 0.4 and word 8 gets 0.1.
                for (u32 k = 0; k < 4; ++k) {
                    const f32 c1 = setting.mColorOneF[k];
                    const f32 a = tint[k] + (c1 - tint[k]) * t.w;
                    const f32 b = tint[k] + (c1 + setting.mColorDiffF[k] - tint[k]) * t.w;
                    block[4 + k] = a;
                    block[8 + k] = b - a;
                }
            }
        }
    }
    const sGrass* system = sGrass::getInstance();
    // Checked after the constants are refreshed, so those stay current while the second generation
    // is off; only the cache is emptied.
    if (system && system->mGrass2Disabled) {
        mBladeCache.resetAll();
        return;
    }
    if (!mpGrass) return;
    // Has to precede the loop, which relies on the new order to serve the most recently used
    // clusters first.
    mBladeCache.sortByUse();
    for (cBladeCache::Entry* e : mBladeCache.mpOrder)
        if (e->mpOwner) mpGrass->generateBlades(e->mpOwner, &e->mBladeSet, mOneFrameTrial);
}
