/*
 * Draws one screen pass that finds edges from a copy of the scene colour and the scene depth, then
 * blends across them. draw chooses the target set and the sort word, has copyToSetTexture refresh
 * the copy before or after the blend, binds the shader objects for the chosen kinds and fills the
 * constant block. mEnableTransparent steers the whole path: the set, the copy, the sort value and
 * the colour target depend on it. With mCheckEdgeWeight and a work texture, the pass writes edge
 * weights there and leaves the scene colour unblended.
 */
#include "engine/postfx/uEdgeAntiAliasingFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uEdgeAntiAliasingFilter, uFilter, 0);

namespace {

// Edge detection (shader object 2125 or 2126), anti-aliasing programs
// (2127, 2128) and the edge-weight view (2129), with their keys. Kinds
// other than 0 and 1 take kind 0.
constexpr u32 kEdge[2] = {2125, 2126}, kEdgeKey[2] = {0x0000084Du, 0x6808984Eu};
constexpr u32 kSmooth[2] = {2127, 2128}, kSmoothKey[2] = {0xA7D2D84Fu, 0x2B08C850u};
constexpr u32 kWeights = 2129, kWeightsKey = 0x87D14851u;
constexpr u32 kEdgeAttrWork = 0x30000, kEdgeAttrView = 0x20000;

// The result indexes the two-entry tables above, so a property value such as -1 or 7 must not pass
// through; both give 0.
u32 kindOf(s32 type) { return type == 1 ? 1u : 0u; }

}  // namespace

uEdgeAntiAliasingFilter::uEdgeAntiAliasingFilter() { mPriority = 0x7FFFFFE; }

uEdgeAntiAliasingFilter::~uEdgeAntiAliasingFilter() {
    // The filter holds a reference on the texture it was given through the property list and gives
    // it back here.
    if (mpTempTexture) mpTempTexture->release();
    mpTempTexture = nullptr;
}

void uEdgeAntiAliasingFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mEdgeDetectionType", &mEdgeDetectionType);
    list->addMember<VX_TYPE_S32>(this, "mAntiAliasingType", &mAntiAliasingType);
    list->addMember<VX_TYPE_F32>(this, "mDepthFactor", &mDepthFactor);
    list->addMember<VX_TYPE_F32>(this, "mDepthMinimum", &mDepthMinimum);
    list->addMember<VX_TYPE_F32>(this, "mSamplingFactor", &mSamplingFactor);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture", &mpTempTexture, kEdgeAttrWork);
    list->addMember<VX_TYPE_BOOL>(this, "mEnableTransparent", &mEnableTransparent);
    list->addMember<VX_TYPE_BOOL>(this, "mCheckEdgeWeight", &mCheckEdgeWeight, kEdgeAttrView);
}

void uEdgeAntiAliasingFilter::copyToSetTexture(cDraw* draw, u32 set) const {
    nDraw::Scene* scene = draw->getScene();
    nDraw::Texture* copy = scene->getSetResolve(set);
    // The target is bound even when the set has no copy texture, because the early return comes
    // after it.
    if (mEnableTransparent) draw->setRenderTarget(scene->getTargetTexture(set, 0), nullptr, 0);
    if (!copy) return;
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    const s32 at[2] = {v[0], v[1]};
    draw->copyTargetRect(v, at, copy, 0, 0);
}

void uEdgeAntiAliasingFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene) return;
    // The transparent path is sorted in set 18 but reads the copy of set 17; the other path uses
    // set 14 for both.
    const u32 set = mEnableTransparent ? 18 : 14, copySet = mEnableTransparent ? 17 : 14;
    draw->setRenderTargetSet(set, false);
    const u32 sortValue = mEnableTransparent ? kLastSortValue : (mPriority & kLastSortValue);
    // The low five bits of the sort word are kept and the value goes above them; 0x7FFFFFF fills
    // the remaining 27 bits, so nothing in the set sorts later.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | sortValue << 5;

    const bool pushed = draw->pushState(false);
    draw->mPassFlags &= ~cDraw::PASS_EDGE_SMOOTHING;
    useScreenStates(draw, OBJ_BLEND);
    draw->setTechnique(kScreenPassTechnique, 0);
    draw->bindDefault(OBJ_DOWN_SWITCH, OBJ_DOWN_SWITCH);
    const nDraw::Texture* main = scene->mpRTMainTarget;
    const s32* current = draw->getState().renderState.viewport[0];
    // The values are copied out because the pointer leads into the draw state, which setViewport
    // changes below.
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    const s32 size[2] = {main ? static_cast<s32>(main->getWidth()) : v[2],
                         main ? static_cast<s32>(main->getHeight()) : v[3]};

    // In this case the pass reads what the copy of set 17 already holds, and the copy is renewed
    // after the blend.
    const bool copyAfter =
        mEnableTransparent && scene->getReduction() && (scene->getHDRMode() != 0 || scene->mpHDRTarget);
    if (!copyAfter) copyToSetTexture(draw, copySet);
    draw->bindTexture(OBJ_SOURCE, scene->getSetResolve(copySet));
    draw->bindTexture(OBJ_DEPTH_INPUT, scene->mpDepthTexture);
    const u32 edge = kindOf(mEdgeDetectionType);
    bindVariant(draw, OBJ_EDGE, kEdge[edge], kEdgeKey[edge]);
    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, 4)) {
        b[0] = mDepthFactor;
        b[1] = mDepthMinimum;
        b[2] = mSamplingFactor;
    }
    if (mCheckEdgeWeight && mpTempTexture) {
        draw->setRenderTarget(mpTempTexture->getRenderTargetView(0), nullptr, 0);
        bindVariant(draw, OBJ_PASS_VARIANT, kWeights, kWeightsKey);
        draw->setViewport(v);
        drawScreenQuad(draw, v, v, size);
    } else {
        // Set 18 was selected for ordering, so colour slot 0 of set 17 has to be bound explicitly,
        // also when copyToSetTexture has not run yet.
        if (mEnableTransparent) draw->setRenderTarget(scene->getTargetTexture(17, 0), nullptr, 0);
        const u32 smooth = kindOf(mAntiAliasingType);
        bindVariant(draw, OBJ_PASS_VARIANT, kSmooth[smooth], kSmoothKey[smooth]);
        draw->setViewport(v);
        drawScreenQuad(draw, v, v, size);
        // The set's copy then holds the smoothed picture.
        if (copyAfter) copyToSetTexture(draw, copySet);
    }
    draw->mPassFlags |= cDraw::PASS_EDGE_SMOOTHING;
    if (pushed) draw->popState(false);
}
