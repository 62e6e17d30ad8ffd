// The scene system's queries over the shadows and shadow regions in its
// buckets, which it reaches through its hooks
// (engine/render/scene/SceneHooks.h): the shadow-region factors of a sphere,
// the shadow a receiver sets up, the shadows bound to a draw's four slots
// and the shadow that takes an object. Read on the recording threads.

#include "engine/math/VxOverlap.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/render/scene/sScene.h"
#include "engine/shadow/uShadow.h"

namespace nSceneShadowQueries {
namespace {

using Bucket = sScene::Bucket;

template <class Unit>
Unit* unitAt(const sScene& scene, u32 kind, u32 i) {
    cUnit* unit = scene.getBucketEntry(kind, i);
    return unit ? unit->as<Unit>() : nullptr;
}

bool spheresOverlap(const VxVector4& a, const VxVector4& b) {
    VxSphere sa, sb;
    sa.pos = a;
    sb.pos = b;
    return testSphereSphere(sa, sb);
}

// The highest factor of the drawable regions of the view that overlap the
// sphere, for group 0 and for the others.
void regionFactors(const sScene& scene, u32 viewBit, const VxVector4& sphere, f32* first, f32* others) {
    const Bucket& regions = scene.getBucket(sScene::KIND_SHADOW_REGION);
    for (u32 i = 0; i < regions.count; ++i) {
        auto* region = unitAt<uShadowRegion>(scene, sScene::KIND_SHADOW_REGION, i);
        VxVector4 own;
        if (!region || !sScene::isDrawable(region) || !(region->getDrawView() & viewBit) ||
            !region->getBoundingSphere(&own) || !spheresOverlap(own, sphere))
            continue;
        const f32 v = region->getShadowFactor(sphere);
        f32& factor = region->mShadowGroup == 0 ? *first : *others;
        if (v > factor) factor = v;
    }
}

// A shadow the scene's receivers may take: drawable in this view, not
// disabled, and not one that only its target light's draw binds.
bool usableShadow(const uShadow* shadow, u32 viewBit) {
    return shadow && sScene::isDrawable(shadow) && (shadow->getDrawView() & viewBit) != 0 && !shadow->mDisable &&
        !shadow->mMappedToLight;
}

bool findShadow(const sScene& scene, cDraw* draw, u32 id) {
    const u32 viewBit = sScene::getViewBit(draw);
    const Bucket& shadows = scene.getBucket(sScene::KIND_SHADOW);
    for (u32 i = 0; i < shadows.count; ++i) {
        auto* shadow = unitAt<uShadow>(scene, sScene::KIND_SHADOW, i);
        if (!usableShadow(shadow, viewBit) || shadow->mShadowGroup != id) continue;
        shadow->setupShadowReceiving(draw, 1, 1);
        return true;
    }
    return false;
}

void selectObjectShadows(const sScene& scene, cDraw* draw, u32 idMask, u32 limit0, u32 limit1,
                         const VxVector4& sphere) {
    const u32 viewBit = sScene::getViewBit(draw);
    const u32 limits[2] = {limit0 < 2 ? limit0 : 2, limit1 < 2 ? limit1 : 2};
    uShadow* lists[2][2] = {};
    u32 counts[2] = {};
    const Bucket& shadows = scene.getBucket(sScene::KIND_SHADOW);
    for (u32 i = 0; i < shadows.count; ++i) {
        auto* shadow = unitAt<uShadow>(scene, sScene::KIND_SHADOW, i);
        // Each group's list in ascending kind code.
        if (!shadow || shadow->mShadowGroup > 1 || !(idMask & (1u << shadow->mShadowGroup))) continue;
        if (!usableShadow(shadow, viewBit) || !shadow->covers(sphere)) continue;
        const u32 id = shadow->mShadowGroup;
        if (limits[id] == 0) continue;
        uShadow** list = lists[id];
        const u32 kind = shadow->getShadowKind();
        u32 pos = 0;
        while (pos < counts[id] && list[pos]->getShadowKind() <= kind) ++pos;
        if (pos >= limits[id]) continue;
        const u32 last = counts[id] < limits[id] ? counts[id] : limits[id] - 1;
        for (u32 k = last; k > pos; --k) list[k] = list[k - 1];
        list[pos] = shadow;
        if (counts[id] < limits[id]) ++counts[id];
    }
    for (u32 s = 0; s < 4; ++s) {
        const u32 id = s / 2, k = s % 2;
        if (k < counts[id])
            lists[id][k]->bindShadowSlot(draw, s);
        else
            uShadow::clearShadowSlot(draw, s);
    }
}

uShadow* findShadowFor(const sScene& scene, cUnit* object) {
    const Bucket& shadows = scene.getBucket(sScene::KIND_SHADOW);
    for (u32 i = 0; i < shadows.count; ++i) {
        auto* shadow = unitAt<uShadow>(scene, sScene::KIND_SHADOW, i);
        if (shadow && sScene::isDrawable(shadow) && shadow->accepts(object)) return shadow;
    }
    return nullptr;
}

[[maybe_unused]] const bool kFilled = [] {
    nSceneHooks::Shadows& hooks = nSceneHooks::shadows();
    hooks.regionFactors = &regionFactors;
    hooks.find = &findShadow;
    hooks.selectObject = &selectObjectShadows;
    hooks.clearSlot = &uShadow::clearShadowSlot;
    hooks.findFor = &findShadowFor;
    return true;
}();

}  // namespace
}  // namespace nSceneShadowQueries
