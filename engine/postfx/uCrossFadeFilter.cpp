/*
 * Draws a frame kept by the renderer over the scene at a strength set by mBlend. capture starts
 * the renderer's cache and sets mCaptured; that flag decides whether the destructor ends the
 * cache. draw does not look at the flag and leaves it to the renderer what the cache holds.
 */
#include "engine/postfx/uCrossFadeFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uCrossFadeFilter, uFilter, 0);

namespace {
constexpr u32 kAttrCommand = 0x20000;
}

uCrossFadeFilter::~uCrossFadeFilter() {
    // Only a capture this filter asked for is dropped.
    if (mCaptured)
        if (sRender* render = sRender::getInstance()) render->endCache();
}

void uCrossFadeFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addEvent<&uCrossFadeFilter::capture>(this, "Capture", kAttrCommand);
    list->addMember<VX_TYPE_F32>(this, "mBlend", &mBlend);
}

void uCrossFadeFilter::capture() {
    if (sRender* render = sRender::getInstance()) render->beginCache();
    mCaptured = true;
}

u32 uCrossFadeFilter::blendFactor(f32 blend, bool* opaque) {
    const s64 a = static_cast<s64>(blend * 255.0f);
    *opaque = a == 255;
    // 0.5 gives 127.5, cut to 127 (0x7F), so the factor is 0x7F7F7F7F. Only 1.0 up to just under
    // 256/255 counts as opaque.
    const u32 byte = static_cast<u32>(a) & 0xFFu;
    return byte | byte << 8 | byte << 16 | byte << 24;
}

void uCrossFadeFilter::draw(cDraw* draw) {
    if (!draw || !draw->getScene()) return;
    const bool pushed = draw->pushState(false);
    selectPassTarget(draw);
    bool opaque = false;
    const u32 factor = blendFactor(mBlend, &opaque);
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(422).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(431).mValue));
    draw->setBlendState(
        reinterpret_cast<nDraw::BlendState*>(draw->getBinding(opaque ? OBJ_BLEND : OBJ_BLEND_FACTOR).mValue));
    draw->setBlendFactor(opaque ? 0xFFFFFFFFu : factor);
    nScreenPass::setScreenRaster(draw);
    const s32* current = draw->getState().renderState.viewport[0];
    // Copied out because current points into the context's state, which the draw may change while
    // it still needs the rectangle.
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    if (sRender* render = sRender::getInstance()) render->drawFrameCache(draw, v, v);
    if (pushed) draw->popState(false);
}
