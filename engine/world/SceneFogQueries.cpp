// The scene system's fog query, which it reaches through its hooks
// (engine/render/scene/SceneHooks.h): the last drawable fog of its bucket
// that applies to the draw's mode, view and class mask writes its
// parameters. Read on the recording threads.

#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/SceneHooks.h"
#include "engine/render/scene/sScene.h"
#include "engine/world/uFog.h"

namespace nSceneFogQueries {
namespace {

bool writeFog(const sScene& scene, cDraw* draw, u32 classMask, uintptr_t* value) {
    const u32 viewBit = sScene::getViewBit(draw);
    uFog* candidate = nullptr;
    const sScene::Bucket& fogs = scene.getBucket(sScene::KIND_FOG);
    for (u32 i = 0; i < fogs.count; ++i) {
        cUnit* unit = scene.getBucketEntry(sScene::KIND_FOG, i);
        auto* fog = unit ? unit->as<uFog>() : nullptr;
        if (fog && sScene::isDrawable(fog) && (fog->getDrawMode() & draw->mDrawModeAny) != 0 &&
            (fog->getDrawView() & viewBit) != 0 && (fog->mClassMask & classMask) != 0)
            candidate = fog;
    }
    if (!candidate) return false;
    *value = candidate->writeFogParameters(draw);
    return true;
}

[[maybe_unused]] const bool kFilled = [] {
    nSceneHooks::fogs().write = &writeFog;
    return true;
}();

}  // namespace
}  // namespace nSceneFogQueries
