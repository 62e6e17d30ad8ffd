/*
 * Redraws the pass target through a distortion shader that takes its strength from mCurvature.
 * draw saves the state, selects the target, copies it, binds the copy and the depth as inputs and
 * draws one quad over the viewport.
 */
#include "engine/postfx/uFishEyeFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uFishEyeFilter, uFilter, 0);

namespace {
constexpr u32 kFishEye = 2003, kFishEyeKey = 0xED2107D3u;
}

void uFishEyeFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mCurvature", &mCurvature);
}

void uFishEyeFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene) return;
    const bool pushed = draw->pushState(false);
    selectPassTarget(draw);
    useScreenStates(draw, OBJ_BLEND);
    // The copy must be taken after the target is selected and before the quad, since the quad
    // overwrites the same target it reads from.
    nDraw::Texture* copy = scene->getSetResolve(22);
    if (copy) draw->copyTargetToTexture(copy, 0, 0);
    draw->bindTexture(OBJ_SOURCE, copy);
    draw->bindTexture(OBJ_DEPTH_INPUT, scene->mpDepthTexture);
    bindVariant(draw, OBJ_PASS_VARIANT, kFishEye, kFishEyeKey);
    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, 4)) b[0] = mCurvature;
    draw->setTechnique(kScreenPassTechnique, 0);
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    const nDraw::Texture* main = scene->mpRTMainTarget;
    // Without a main target, the right and bottom edges of the viewport stand in for the source
    // size.
    const s32 size[2] = {main ? static_cast<s32>(main->getWidth()) : v[2],
                         main ? static_cast<s32>(main->getHeight()) : v[3]};
    draw->setViewport(v);
    drawScreenQuad(draw, v, v, size);
    if (pushed) draw->popState(false);
}
