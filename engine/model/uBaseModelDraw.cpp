#include "engine/model/uBaseModel.h"

#include "engine/render/draw/cDraw.h"

void uBaseModel::markDrawnView(const cDraw* context, bool drawn) {
    const u16 bit = static_cast<u16>(1u << (context->mView & 15));
    if (drawn)
        mDrawnViews.fetch_or(bit, std::memory_order_relaxed);
    else
        mDrawnViews.fetch_and(static_cast<u16>(~bit), std::memory_order_relaxed);
    mViewFlags.fetch_or(VIEW_ACCUMULATED, std::memory_order_relaxed);
}

void uBaseModel::draw(cDraw*) {}
void uBaseModel::setupDraw(cDraw*) {}
void uBaseModel::drawPrimitives(cDraw*, rModel*, nDraw::Material* const*, const VxVector4&, s32, s32) {}
void uBaseModel::setCachedVisibility(cDraw*, nDraw::CommandCache*, rModel*, s32, u32) {}
s32 uBaseModel::setupShadowReceive(cDraw*) { return -1; }
void uBaseModel::bindPrimitiveSwitches(cDraw*, const void*) {}
u32 uBaseModel::getCacheSlot(const cDraw*) const { return kNoCacheSlot; }
bool uBaseModel::drawCached(u32, cDraw*, rModel*, nDraw::Material* const*, const VxVector4&, s32, s32) { return false; }
void uBaseModel::rebuildDrawCacheJob() {}
void uBaseModel::clearDrawCache() {}
u32 uBaseModel::detailMask(f32 distance) const {
    const s32 type = getLODType();
    if (type >= 0) return static_cast<u32>(type);
    if (distance > mLODLowDist) return 4;
    if (distance > mLODMidDist) return 2;
    return 1;
}
f32 uBaseModel::noiseTurbulence(const VxVector4&, u32, f32, f32) { return 0.0f; }
