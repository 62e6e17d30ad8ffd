// The model unit's draw-command cache: up to 16 captured command lists per
// model, one per view kind, draw layer, detail and animation phase, claimed
// by the drawing threads with atomics and replayed instead of recording an
// unchanged opaque model again.
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/CommandCache.h"
#include "engine/render/material/Material.h"

namespace {

constexpr u32 OBJ_LIGHTING_SWITCH = 1327;
constexpr u32 OBJ_SWITCH_1738 = 1738;
constexpr u32 OBJ_SWITCH_1329 = 1329;
constexpr u32 OBJ_SWITCH_1780 = 1780;
constexpr u32 OBJ_SWITCH_1222 = 1222;
constexpr u32 OBJ_SWITCH_1202 = 1202;
constexpr u32 OBJ_TECHNIQUE_WORD = 513;
constexpr u32 kNoShadowKindEntry = 0xFFBD0555u;
constexpr u32 kMaxMaterialTextures = 32;

// The lighting switch of a cached draw: the scene's shadow kind for the
// main view (no shadow kind is kept by the scene yet), a fixed variant for
// the others.
void bindCacheSwitches(cDraw* d, u32 slot) {
    using M = uBaseModel;
    if (slot == 0) {
        const u32 index = kNoShadowKindEntry & 0xFFF;
        M::bindVariant(d, OBJ_LIGHTING_SWITCH, index, ((kNoShadowKindEntry & 0xFFFFF000u) ^ 0x23990000u) | index);
        M::resetObject(d, OBJ_SWITCH_1738);
        M::bindVariant(d, OBJ_SWITCH_1329, 1330, 0x1E320532u);
    } else {
        M::bindVariant(d, OBJ_LIGHTING_SWITCH, 1365, 0xDC240555u);
    }
    M::resetObject(d, OBJ_SWITCH_1780);
}

// Keys are written by the record's holder and read by every drawing thread
// looking for its record.
u32 loadKey(u32& key) { return std::atomic_ref<u32>(key).load(std::memory_order_relaxed); }
void storeKey(u32* key, u32 value) { std::atomic_ref<u32>(*key).store(value, std::memory_order_relaxed); }

}  // namespace

void uBaseModel::clearDrawCache() {
    for (CacheRecord& r : mCache) {
        if (r.mpCache) r.mpCache->release();
        r.mpCache = nullptr;
        r.mKey1 = r.mKey2 = 0;
        r.mDropped = 0;
        r.mLastUse.store(0, std::memory_order_relaxed);
        r.mLock.store(kCacheFree, std::memory_order_release);
    }
}

void uBaseModel::rebuildDrawCacheJob() {
    if (mCacheMode == 0) return;
    mCacheFree.store(static_cast<s32>(kCacheRecords), std::memory_order_relaxed);
    const u32 length = mPartsMaskLength <= kPartBytes ? mPartsMaskLength : kPartBytes;
    if (std::memcmp(mPartsMask, mSavedPartsMask, length) != 0) {
        std::memcpy(mSavedPartsMask, mPartsMask, length);
        clearDrawCache();
        return;
    }
    // Most recently used first: the claim hands records out from the end.
    for (u32 i = 1; i < kCacheRecords; ++i) {
        for (u32 j = i; j > 0; --j) {
            CacheRecord& a = mCache[j - 1];
            CacheRecord& b = mCache[j];
            const s32 la = a.mLastUse.load(std::memory_order_relaxed);
            const s32 lb = b.mLastUse.load(std::memory_order_relaxed);
            if (la >= lb) break;
            std::swap(a.mpCache, b.mpCache);
            std::swap(a.mKey1, b.mKey1);
            std::swap(a.mKey2, b.mKey2);
            std::swap(a.mDropped, b.mDropped);
            a.mLastUse.store(lb, std::memory_order_relaxed);
            b.mLastUse.store(la, std::memory_order_relaxed);
        }
    }
}

void uBaseModel::setCachedVisibility(cDraw* context, nDraw::CommandCache* cache, rModel* model, s32 cullMask,
                                     u32 lodMask) {
    const u32 viewMask = context->mDrawModeAny;
    const rModel::Primitive* prims = model->getPrimitives();
    u32 n = 0;
    for (u32 i = 0; i < model->getPrimitiveNum(); ++i) {
        const rModel::Primitive& p = prims[i];
        if (!getPartDisp(p.getPart()) || !(p.mFlags & 1) || !(lodMask & (p.mPartWord >> 24)) ||
            !(p.mPassMask & viewMask))
            continue;
        // Primitives without a material were never recorded.
        if (p.getMaterial() >= mMaterialNum || !mppMaterials[p.getMaterial()]) continue;
        cache->setVisible(n++, cullMask == 63 || cullPrimitive(context, model, i, cullMask) >= 0);
    }
}

bool uBaseModel::drawCached(u32 slot, cDraw* context, rModel* model, nDraw::Material* const* materials,
                            const VxVector4& sortPosition, s32 cullMask, s32 shadowCull) {
    const s32 frame = static_cast<s32>(sRender::getFrameNumber());
    const f32 distance = eyeDistance(context, sortPosition);
    const u32 detail = detailMask(static_cast<f32>(static_cast<s32>(distance)));
    const u32 phase = hasAnimatedMaterial() ? ((frame & 1) == 0 ? 1u : 2u) : 0u;
    const u32 key1 = context->mViewKey;
    const u32 key2 = phase | (slot << 2) | (((context->mView + 1u) & 0xFu) << 5) | ((detail & 7u) << 9);

    // A record of these keys, when no other thread holds it.
    CacheRecord* record = nullptr;
    for (CacheRecord& r : mCache) {
        if (loadKey(r.mKey1) != key1 || loadKey(r.mKey2) != key2) continue;
        u32 expected = kCacheFree;
        if (r.mLock.compare_exchange_strong(expected, kCacheTaken, std::memory_order_acquire)) record = &r;
        break;
    }
    if (record && (record->mKey1 != key1 || record->mKey2 != key2)) {
        // Claimed by another key between the look and the lock.
        record->mLock.store(kCacheFree, std::memory_order_release);
        record = nullptr;
    }
    if (!record) {
        // Claim another: each record is offered once per cache generation,
        // and only a record no thread holds and none used this frame is
        // taken, so two threads never share one.
        for (;;) {
            const s32 n = mCacheFree.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if (n < 0) return false;
            CacheRecord& r = mCache[n];
            u32 expected = kCacheFree;
            if (!r.mLock.compare_exchange_strong(expected, kCacheTaken, std::memory_order_acquire)) continue;
            if (r.mLastUse.load(std::memory_order_relaxed) == frame && r.mpCache) {
                r.mLock.store(kCacheFree, std::memory_order_release);
                continue;
            }
            record = &r;
            break;
        }
        storeKey(&record->mKey1, key1);
        storeKey(&record->mKey2, key2);
        record->mDropped = 0;
        if (record->mpCache) record->mpCache->release();
        record->mpCache = nullptr;
    }

    bindCacheSwitches(context, slot);
    if (!record->mpCache || !record->mpCache->isValid(*context)) {
        if (record->mpCache) record->mpCache->release();
        record->mpCache = nullptr;
        const cDraw::Binding keep[3] = {context->getBinding(OBJ_SWITCH_1222), context->getBinding(OBJ_SWITCH_1202),
                                        context->getBinding(OBJ_TECHNIQUE_WORD)};
        if (slot == 0) context->setClipRange(1, 0, 15, 0);
        context->beginCommandCache();
        drawPrimitives(context, model, materials, sortPosition, 63, shadowCull);
        context->setBinding(OBJ_SWITCH_1222, keep[0].mValue, keep[0].mKey);
        context->setBinding(OBJ_SWITCH_1202, keep[1].mValue, keep[1].mKey);
        context->setBinding(OBJ_TECHNIQUE_WORD, keep[2].mValue, keep[2].mKey);
        if (slot == 0) record->mDropped = context->endClipRange() ? 1 : 0;
        u32 count = 0;
        const nDraw::CommandTag* tags = context->endCommandCache(&count);
        record->mpCache = tags ? nDraw::CommandCache::create(tags, count, *context) : nullptr;
        bindCacheSwitches(context, slot);
    }

    nDraw::CommandCache* cache = record->mpCache;
    const s32 level = getCullLevel();
    if (cache && level >= 2 && level <= 31)
        setCachedVisibility(context, cache, model, cullMask, detail);
    else if (cache)
        cache->showAll();
    const f32 far = distance + mSphere.w;
    const u32 depth = !(far > 0.0f) ? 0u : far >= 16777215.0f ? 0xFFFFFFu : static_cast<u32>(far);
    context->mSortWord = (((mDrawPriority << 24) | depth) << 5) | (context->mSortWord & 0x1F);
    if (nDraw::IndexBuffer* ib = model->getIndexBuffer()) ib->markUsed();
    if (nDraw::VertexBuffer* vb = model->getVertexBuffer()) vb->markUsed();
    for (u32 i = 0; i < mMaterialNum; ++i) {
        if (!materials[i]) continue;
        nDraw::Texture* textures[kMaxMaterialTextures];
        const u32 n = materials[i]->collectTextures(textures, kMaxMaterialTextures);
        for (u32 t = 0; t < n; ++t) textures[t]->markUsed();
    }
    if (!context->drawCommandCache(cache)) {
        if (record->mpCache) record->mpCache->release();
        record->mpCache = nullptr;
        record->mLock.store(kCacheFree, std::memory_order_release);
        return false;
    }
    if (slot == 0 && record->mDropped) {
        // What the main view's capture could not keep (the sets after the
        // opaque ones) is drawn directly.
        context->setClipRange(16, 0, 24, 0);
        drawPrimitives(context, model, materials, sortPosition, cullMask, shadowCull);
        context->endClipRange();
    }
    record->mLastUse.store(frame, std::memory_order_relaxed);
    record->mLock.store(kCacheFree, std::memory_order_release);
    return true;
}
