/*
 * Draws outlines over the scene in one of three ways picked by the outline type. A draw first
 * packs detectors, colours, fade and thickness into one constant block, writes the detector
 * weights and binds the shader variants; only then does it branch to the geometry, direct or image
 * path, which build on those bindings. The image path makes a mask in Temp1, passes it back and
 * forth between work targets to filter it, and composites the result. Those targets come from
 * setOutlineType, so the type has to be changed through that setter.
 */
#include "engine/postfx/uOutlineFilter.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uOutlineFilter, uFilter, 0);
VX_DTI_DEFINE(uOutlineFilter::Detector, VxObject, 0);

namespace {

// 1/255, which takes an object ID of 0 to 255 to the range 0 to 1.
constexpr f32 kByte = 0.003921569f;
constexpr u32 kSamplerPoint = 360, kSamplerLinear = 361;
constexpr u32 kDetectorPass = 1657, kDirectPass = 1658, kChainA = 1652;
constexpr u32 kFullSet = 22, kMaskSet = 1, kGeometrySet = 17, kUnitSet = 12, kOutlineChainSet = 24;

// A slot bound to a package entry, keyed by the two objects' ids.
void bindOutlineVariant(cDraw* draw, u32 slot, u32 entry) { draw->setFunction(slot, cDraw::shaderObjectId(entry)); }

// Answers false and leaves the bound target as it is when the texture or its view is missing.
bool outlineTarget(cDraw* draw, nDraw::Texture* t, nDraw::DepthStencilView* depth) {
    nDraw::RenderTargetView* view = t ? t->getRenderTargetView(0) : nullptr;
    if (!view) return false;
    draw->setRenderTarget(view, depth, 0);
    return true;
}

void screenPass(cDraw* draw, const s32 v[4], const s32 source[4], const s32 size[2]) {
    draw->setViewport(v);
    nScreenPass::drawScreenQuad(draw, v, source, size);
}

// Elements 0 to 3 switch the edge detectors, 4 to 7 the hull drawing of the same detectors.
// Nothing is written when no block can be had.
void writeWeights(cDraw* draw, const f32 weights[8]) {
    if (f32* b = draw->writeConstantBlock(uOutlineFilter::OBJ_WEIGHTS))
        for (u32 k = 0; k < 8; ++k) b[k] = weights[k];
}

// The unit manager's draw pass with the face winding inverted.
void drawUnitsInverted(cDraw* draw) {
    // The bit is toggled with XOR, so the second toggle puts back whichever winding was set
    // before. The state is fetched again after the unit pass, because that pass may have changed
    // it.
    cDraw::State& s = draw->editState();
    s.outputMerger.stateWord ^= nDraw::OM_RASTER_VARIANT;
    s.outputMergerChanged = true;
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    cDraw::State& after = draw->editState();
    after.outputMerger.stateWord ^= nDraw::OM_RASTER_VARIANT;
    after.outputMergerChanged = true;
}

}  // namespace

void uOutlineFilter::Detector::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_S32>(this, "mType", &mType);
    list->addMember<VX_TYPE_U32>(this, "mIDStart", &mIDStart);
    list->addMember<VX_TYPE_U32>(this, "mIDEnd", &mIDEnd);
    list->addMember<VX_TYPE_F32>(this, "mDepthStart", &mDepthStart);
    list->addMember<VX_TYPE_F32>(this, "mDepthEnd", &mDepthEnd);
    list->addMember<VX_TYPE_F32>(this, "mDepthBias", &mDepthBias);
}

uOutlineFilter::uOutlineFilter() { mPriority = 0; }

uOutlineFilter::~uOutlineFilter() { releaseTargets(); }

void uOutlineFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addAccessor<VX_TYPE_S32, &uOutlineFilter::getOutlineType, &uOutlineFilter::setOutlineType>(this,
                                                                                                     "mOutlineType");
    list->addMember<VX_TYPE_F32>(this, "mGeometryThick", &mGeometryThick);
    list->addMember<VX_TYPE_BOOL>(this, "mGeometryIDTest", &mGeometryIDTest);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mDetector", mDetector);
    list->addMember<VX_TYPE_BOOL>(this, "mFadeEnable", &mFadeEnable);
    list->addMember<VX_TYPE_F32>(this, "mFadeStart", &mFadeStart);
    list->addMember<VX_TYPE_F32>(this, "mFadeEnd", &mFadeEnd);
    list->addMember<VX_TYPE_F32>(this, "mFadeLimite", &mFadeLimite);
    list->addMember<VX_TYPE_S32>(this, "mFilterType", &mFilterType);
    list->addMember<VX_TYPE_U32>(this, "mFilterLevel", &mFilterLevel);
    list->addMember<VX_TYPE_S32>(this, "mCompositeType", &mCompositeType);
    list->addMember<VX_TYPE_BOOL>(this, "mMultiColor", &mMultiColor);
    list->addMemberArray<VX_TYPE_VECTOR4>(this, "mColor", mColor);
}

void uOutlineFilter::releaseTargets() {
    for (nDraw::Texture** t : {&mpTemp1, &mpTemp2, &mpTempMini1, &mpTempMini2}) nScreenPass::releaseTexture(*t);
}

// The old targets go on every change, even from 3 to 4, and types below 3 then hold none. Sizes
// are those of the screen at this moment: 1920 by 1080 gives two targets of that size and two of
// 960 by 540.
void uOutlineFilter::setOutlineType(s32 value) {
    if (value == mOutlineType) return;
    mOutlineType = value;
    releaseTargets();
    if (value < 3) return;
    const sRender* render = sRender::getInstance();
    const u32 w = render ? render->mScreenSize.w : 0, h = render ? render->mScreenSize.h : 0;
    auto make = [](const char* name, u32 tw, u32 th) -> nDraw::Texture* {
        // Without a renderer the sizes are 0 and the targets stay null; drawImage then draws
        // nothing.
        if (tw == 0 || th == 0) return nullptr;
        return new nDraw::Texture(
            nDraw::Texture::PoolDesc{"uOutlineFilter", name, tw, th, 1, 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET, 16});
    };
    mpTemp1 = make("Temp1", w, h);
    mpTempMini1 = make("TempMini1", w / 2, h / 2);
    mpTemp2 = make("Temp2", w, h);
    mpTempMini2 = make("TempMini2", w / 2, h / 2);
}

void uOutlineFilter::draw(cDraw* draw) {
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    if (!scene || (render && render->getStereo())) return;
    draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_INPUT_SAMPLER);

    // Detector rows, then the weights, depth biases and variants.
    f32 block[42] = {};
    f32 weights[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    for (u32 i = 0; i < kDetectorNum; ++i) {
        const Detector& d = mDetector[i];
        block[4 * i] = static_cast<f32>(d.mIDStart) * kByte;
        block[4 * i + 1] = static_cast<f32>(d.mIDEnd) * kByte;
        block[4 * i + 2] = d.mDepthStart;
        block[4 * i + 3] = 1.0f / (d.mDepthEnd - d.mDepthStart);
        // Type 4 sets its hull weight and also keeps its detector weight at 1, so drawImage still
        // counts it as a detector although it binds the same entry as type 0. Only the two depth
        // kinds hand over a bias; the rest leave 0.
        switch (d.mType) {
            case 0: weights[i] = 0.0f, bindOutlineVariant(draw, OBJ_DETECTOR0 + i, 1624); break;
            case 1: bindOutlineVariant(draw, OBJ_DETECTOR0 + i, 1629); break;
            case 2: block[16 + i] = d.mDepthBias, bindOutlineVariant(draw, OBJ_DETECTOR0 + i, 1630); break;
            case 3: block[16 + i] = d.mDepthBias, bindOutlineVariant(draw, OBJ_DETECTOR0 + i, 1631); break;
            case 4: weights[4 + i] = 1.0f, bindOutlineVariant(draw, OBJ_DETECTOR0 + i, 1624); break;
            default: break;
        }
    }
    for (u32 c = 0; c < 4; ++c) {
        // With one colour, all four rows repeat mColor[0], so it does not matter which row is
        // read.
        const VxVector4& colour = mMultiColor ? mColor[c] : mColor[0];
        block[20 + 4 * c] = colour.x, block[21 + 4 * c] = colour.y;
        block[22 + 4 * c] = colour.z, block[23 + 4 * c] = colour.w;
    }
    block[36] = mFadeStart;
    block[37] = 1.0f / (mFadeEnd - mFadeStart);
    block[38] = mFadeLimite;
    const s32* vp = draw->getState().renderState.viewport[0];
    // Turns a thickness in pixels into view-space height per unit of depth, for a perspective
    // projection. At thickness 2, a viewport 1000 high and m[1][1] of 2, it is 4 / 2000 = 0.002.
    block[39] = mGeometryThick * 2.0f / (static_cast<f32>(vp[3] - vp[1]) * draw->getProjectionMatrix()->m[1][1]);
    const u32 idTest = mGeometryIDTest ? 1u : 0u, geometry = mOutlineType == 1 ? 1u : 0u;
    // Copied bit by bit, because the block is an array of floats but these two are integers: a
    // plain assignment would store the pattern of 1.0f instead of 1.
    std::memcpy(&block[40], &idTest, 4);
    std::memcpy(&block[41], &geometry, 4);
    // Floats 0 to 15 hold the detector ranges, 16 to 19 the biases, 20 to 35 the colours, 36 to 38
    // the fade, 39 the thickness, 40 and 41 the flags. The shader's block has to match this
    // layout.
    if (f32* b = draw->writeConstantBlock(OBJ_CONSTANTS)) std::memcpy(b, block, sizeof block);
    writeWeights(draw, weights);

    static constexpr u32 kCompositeBlends[3] = {577, 578, 380};
    // An unknown composite type changes neither variant nor blend. Type 1 with several colours
    // picks entry 1633 + 1 + 3 = 1637.
    if (mCompositeType >= 0 && mCompositeType <= 2) {
        bindOutlineVariant(draw, OBJ_COMPOSITE_VARIANT,
                           1633u + static_cast<u32>(mCompositeType) + (mMultiColor ? 3u : 0u));
        nScreenPass::useBlendBinding(draw, kCompositeBlends[mCompositeType]);
    }
    if (mFadeEnable)
        bindOutlineVariant(draw, OBJ_FADE, 1623);
    else
        draw->bindDefault(OBJ_FADE, OBJ_FADE);

    if (mOutlineType == 1)
        drawGeometry(draw);
    else if (mOutlineType == 2)
        drawDirect(draw, weights);
    else if (mOutlineType >= 3 && mOutlineType <= 5)
        drawImage(draw, weights);
}

void uOutlineFilter::drawGeometry(cDraw* draw) {
    draw->setRenderTargetSet(kGeometrySet, false);
    // The low five bits name the render target set and stay; the filter's sort value goes above
    // them. Low bits of 17 with sort value 3 give 17 + 96 = 113.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | getSortValue() << 5;
    const bool pushed = draw->pushState(true);
    // Narrows the unit pass to the units of the outline mode. The mask is saved by hand and put
    // back afterwards, so later draws see the modes they saw before.
    const u16 mask = draw->mDrawModeMask;
    draw->mDrawModeMask = kOutlineDrawMode;
    draw->setDrawBias((draw->getState().drawBias & 0x1Fu) | 1u << 5);
    draw->setRenderTargetSet(kUnitSet, false);
    drawUnitsInverted(draw);
    draw->mDrawModeMask = mask;
    if (pushed) draw->popState(true);
}

void uOutlineFilter::drawDirect(cDraw* draw, const f32*) {
    nDraw::Scene* scene = draw->getScene();
    const bool pushed = draw->pushState(false);
    draw->setRenderTargetSet(kFullSet, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | getSortValue() << 5;
    // The direct pass ignores the weights worked out from the detector types: all four detectors
    // count and no hull does. This replaces the block that draw wrote.
    const f32 all[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    writeWeights(draw, all);
    draw->bindTexture(OBJ_INPUT_A, scene->mpStencilRO);
    draw->setTechnique(kScreenPassTechnique, 0);
    bindOutlineVariant(draw, OBJ_PASS_VARIANT, kDirectPass);
    nScreenPass::setScreenRaster(draw);
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    // Copied, since c points into the live state, which screenPass changes by setting the
    // viewport.
    const s32* c = draw->getState().renderState.viewport[0];
    const s32 v[4] = {c[0], c[1], c[2], c[3]};
    u32 rw = 0, rh = 0;
    nScreenPass::renderSize(draw, &rw, &rh);
    const s32 size[2] = {static_cast<s32>(rw), static_cast<s32>(rh)};
    screenPass(draw, v, v, size);
    if (pushed) draw->popState(false);
}

void uOutlineFilter::drawImage(cDraw* draw, const f32 weights[8]) {
    nDraw::Scene* scene = draw->getScene();
    if (!scene->mpDepthTexture) return;
    // The work targets come with the type; without them there is no mask.
    if (!mpTemp1 || !mpTemp2 || !mpTempMini1 || !mpTempMini2) return;
    bindOutlineVariant(draw, OBJ_IMAGE_VARIANT, 1639u + static_cast<u32>(mOutlineType - 3));
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    nScreenPass::setScreenRaster(draw);

    const s32* c = draw->getState().renderState.viewport[0];
    const s32 v[4] = {c[0], c[1], c[2], c[3]};
    u32 rw = 0, rh = 0;
    nScreenPass::renderSize(draw, &rw, &rh);
    const s32 size[2] = {static_cast<s32>(rw), static_cast<s32>(rh)};
    nDraw::DepthStencilView* depth = scene->getDepthTarget(kFullSet);

    draw->setRenderTargetSet(kFullSet, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | getSortValue() << 5;
    // All early returns lie above, so the section opened here is always ended.
    draw->beginSection(kOutlineDrawMode, "Outline");
    draw->setRenderTargetSet(kMaskSet, false);
    draw->mSortWord = draw->mSortWord & 0x1Fu;
    outlineTarget(draw, mpTemp1, depth);
    nScreenPass::useBlendBinding(draw, OBJ_BLEND);
    draw->setTechnique(kScreenPassTechnique, 0);

    // The clear runs only when all four detectors are of type 0. The detector pass otherwise fills
    // the viewport of Temp1; without either, the mask would keep old contents.
    const bool detect = weights[0] != 0.0f || weights[1] != 0.0f || weights[2] != 0.0f || weights[3] != 0.0f;
    if (detect) {
        bindOutlineVariant(draw, OBJ_PASS_VARIANT, kDetectorPass);
        draw->bindTexture(OBJ_INPUT_A, scene->mpStencilRO);
        draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
        screenPass(draw, v, v, size);
    } else {
        const f32 none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        draw->clear(15, none, 1.0f, 0);
    }
    if (weights[4] != 0.0f || weights[5] != 0.0f || weights[6] != 0.0f || weights[7] != 0.0f) {
        draw->setRenderTargetSet(kUnitSet, false);
        outlineTarget(draw, mpTemp1, depth);
        drawUnitsInverted(draw);
    }
    draw->setRenderTargetSet(kOutlineChainSet, false);
    draw->mSortWord = draw->mSortWord & 0x1Fu;
    // The unit pass in between can have written this block, so the weights go out again for the
    // passes that follow.
    writeWeights(draw, weights);

    nDraw::Texture* result = mpTemp1;
    bool half = false;
    // Each pass reads one target and writes another, as a texture cannot be both at once. Type 1
    // at level 0 goes Temp1, Temp2, Temp1 through entries 1652 and 1642; at level 1 a third pass
    // with 1643 ends in Temp2. Type 0 skips this and composites Temp1 as it is.
    if (mFilterType != 0) {
        const bool pushed = draw->pushState(false);
        nDraw::Texture* src = mpTemp1;
        nDraw::Texture* dst = mpTemp2;
        s32 r[4] = {v[0], v[1], v[2], v[3]}, rs[2] = {size[0], size[1]};
        outlineTarget(draw, mpTemp2, nullptr);
        bindOutlineVariant(draw, OBJ_PASS_VARIANT, kChainA);
        draw->bindTexture(OBJ_INPUT_A, mpTemp1);
        draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
        screenPass(draw, r, r, rs);
        // Types 3 and 4 filter at half size: a viewport of 0, 0, 1920, 1080 becomes 0, 0, 960,
        // 540. The reduction reads Temp2 over the full rectangle and writes TempMini2. Temp2 is
        // not written again, so type 4 can still read it in the composite.
        if (mFilterType == 3 || mFilterType == 4) {
            for (s32& k : r) k /= 2;
            rs[0] /= 2, rs[1] /= 2;
            outlineTarget(draw, mpTempMini2, nullptr);
            draw->bindDefault(OBJ_PASS_VARIANT, OBJ_PASS_VARIANT);
            draw->bindTexture(OBJ_INPUT_A, mpTemp2);
            draw->bindDefault(OBJ_INPUT_SAMPLER, kSamplerLinear);
            screenPass(draw, r, v, size);
            // dst names the target that already holds the image: the next pass reads dst and
            // writes src.
            src = mpTempMini1, dst = mpTempMini2, half = true;
        }
        const u32 level = mFilterLevel;
        // An unknown type keeps the variant of the first pass. Types 2 to 4 share one group of
        // entries, and every level from 2 up counts as 2.
        const bool box = mFilterType == 1, known = mFilterType >= 1 && mFilterType <= 4;
        if (known)
            bindOutlineVariant(draw, OBJ_PASS_VARIANT,
                               box ? (level == 0       ? 1642u
                                          : level == 1 ? 1644u
                                                       : 1646u)
                                   : (level == 0       ? 1647u
                                          : level == 1 ? 1648u
                                                       : 1650u));
        outlineTarget(draw, src, nullptr);
        draw->bindTexture(OBJ_INPUT_A, dst);
        screenPass(draw, r, r, rs);
        result = src;
        if (level != 0) {
            if (known)
                bindOutlineVariant(draw, OBJ_PASS_VARIANT,
                                   box ? (level == 1 ? 1643u : 1645u) : (level == 1 ? 1649u : 1651u));
            outlineTarget(draw, dst, nullptr);
            draw->bindTexture(OBJ_INPUT_A, src);
            screenPass(draw, r, r, rs);
            result = dst;
        }
        if (pushed) draw->popState(false);
    }
    draw->endSection();

    // The composite over the scene, with the blend of the composite kind.
    const bool pushed = draw->pushState(false);
    draw->setRenderTargetSet(kFullSet, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | getSortValue() << 5;
    draw->bindDefault(OBJ_COMPOSITE_STATE, OBJ_COMPOSITE_STATE);
    draw->setTechnique(kScreenPassTechnique, 0);
    // Types 1 and 2 keep 1653 with point sampling, as their result has the size of the viewport.
    // The half-size results of 3 and 4 are enlarged, hence the linear sampler.
    u32 pass = 1653, sampler = kSamplerPoint;
    if (mFilterType == 0)
        pass = 1656;
    else if (mFilterType == 3)
        sampler = kSamplerLinear;
    else if (mFilterType == 4)
        pass = 1654, sampler = kSamplerLinear, draw->bindTexture(OBJ_INPUT_C, mpTemp2);
    bindOutlineVariant(draw, OBJ_PASS_VARIANT, pass);
    draw->bindDefault(OBJ_INPUT_SAMPLER, sampler);
    draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
    draw->bindTexture(OBJ_INPUT_A, result);
    draw->bindTexture(OBJ_INPUT_D, scene->getSetResolve(kFullSet));
    s32 source[4] = {v[0], v[1], v[2], v[3]}, sourceSize[2] = {size[0], size[1]};
    if (half) {
        for (s32& k : source) k /= 2;
        sourceSize[0] /= 2, sourceSize[1] /= 2;
    }
    screenPass(draw, v, source, sourceSize);
    if (pushed) draw->popState(false);
}
