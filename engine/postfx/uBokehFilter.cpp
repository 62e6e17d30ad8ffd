/*
 * Builds a depth-of-field image from separate far and near layers. movePassB turns a preset or a
 * bit pattern into tap offsets, movePassC makes or frees the work targets, and draw consumes both.
 * Within draw, half-size colour and depth become a three-level chain, the chain is gathered into
 * the layers, and these are blended over the scene, far first. The near layer needs two depth
 * reductions before its gather. The passes share one tap constant block and the same input and
 * switch slots, so moving a pass means checking what the one before it left bound.
 */
#include "engine/postfx/uBokehFilter.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sCamera.h"

VX_DTI_DEFINE(uBokehFilter, uDOFFilter, 0);

namespace {

// kA is half the square root of 3 and kB is half of kA. With them (kA, 0.5) is a hexagon corner at
// distance 1, and (kB, 0.75) is the midpoint between that corner and (0, 1).
constexpr f32 kA = 0.8660254f, kB = 0.4330127f;

// Pass variants of the screen-pass program and the keys they are bound by.
constexpr u32 kMipChain = 2110, kMipChainKey = 0x80A1D83Eu;
constexpr u32 kFarGather = 2122, kFarGatherKey = 0xB43F784Au;
constexpr u32 kNearReduce1 = 1196, kNearReduce1Key = 0x000004ACu;
constexpr u32 kNearReduce2 = 2114, kNearReduce2Key = 0x72971842u;
constexpr u32 kNearGather = 2123, kNearGatherKey = 0xDC0C584Bu;
constexpr u32 kFarComposite = 2112, kFarCompositeKey = 0x19DAA840u;
constexpr u32 kNearComposite = 2113, kNearCompositeKey = 0x27DF2841u;
// Switches.
constexpr u32 kNearGatherSwitch = 2116, kNearGatherSwitchKey = 0x44226844u;
constexpr u32 kNoiseCorrected = 2121, kNoiseCorrectedKey = 0x4CAD2849u;

constexpr f32 kClearBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr f32 kClearWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void bindBokehVariant(cDraw* draw, u32 entry, u32 key) {
    nScreenPass::bindVariant(draw, uDOFFilter::OBJ_PASS_VARIANT, entry, key);
}

}  // namespace

// The first preset is a 5x5 grid at steps of 0.5 without its four corners, the second the full
// grid, the third a hexagon: centre, six corners, six edge midpoints and six points at half
// radius. The count must match the offsets listed; entries past it are zero.
const uBokehFilter::Preset uBokehFilter::kPresets[kPresetNum] = {
    {21, {{0.5f, 1.0f},  {0.0f, 1.0f},  {-0.5f, 1.0f},  {1.0f, 0.5f},   {0.5f, 0.5f},  {0.0f, 0.5f},  {-0.5f, 0.5f},
          {-1.0f, 0.5f}, {1.0f, 0.0f},  {0.5f, 0.0f},   {0.0f, 0.0f},   {-0.5f, 0.0f}, {-1.0f, 0.0f}, {1.0f, -0.5f},
          {0.5f, -0.5f}, {0.0f, -0.5f}, {-0.5f, -0.5f}, {-1.0f, -0.5f}, {0.5f, -1.0f}, {0.0f, -1.0f}, {-0.5f, -1.0f}}},
    {25, {{1.0f, 1.0f},  {0.5f, 1.0f},  {0.0f, 1.0f},   {-0.5f, 1.0f}, {-1.0f, 1.0f},  {1.0f, 0.5f},   {0.5f, 0.5f},
          {0.0f, 0.5f},  {-0.5f, 0.5f}, {-1.0f, 0.5f},  {1.0f, 0.0f},  {0.5f, 0.0f},   {0.0f, 0.0f},   {-0.5f, 0.0f},
          {-1.0f, 0.0f}, {1.0f, -0.5f}, {0.5f, -0.5f},  {0.0f, -0.5f}, {-0.5f, -0.5f}, {-1.0f, -0.5f}, {1.0f, -1.0f},
          {0.5f, -1.0f}, {0.0f, -1.0f}, {-0.5f, -1.0f}, {-1.0f, -1.0f}}},
    {19,
     {{0.0f, 0.0f},
      {kA, 0.5f},
      {kA, -0.5f},
      {0.0f, -1.0f},
      {-kA, -0.5f},
      {-kA, 0.5f},
      {0.0f, 1.0f},
      {kB, 0.75f},
      {kA, 0.0f},
      {kB, -0.75f},
      {-kB, -0.75f},
      {-kA, 0.0f},
      {-kB, 0.75f},
      {0.0f, 0.5f},
      {kB, 0.25f},
      {kB, -0.25f},
      {0.0f, -0.5f},
      {-kB, -0.25f},
      {-kB, 0.25f}}},
};

uBokehFilter::uBokehFilter() = default;

uBokehFilter::~uBokehFilter() {
    nScreenPass::releaseTexture(mpNearTexture);
    nScreenPass::releaseTexture(mpFarTexture);
    nScreenPass::releaseTexture(mpNearReduction1);
    nScreenPass::releaseTexture(mpNearReduction2);
}

void uBokehFilter::registerProperties(VxPropertyList* list) {
    // Calls uFilter's registration and not that of the direct parent, so depth-of-field properties
    // have to be listed here to appear.
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mGradateColor", &mGradateColor);
    list->addMember<VX_TYPE_F32>(this, "mNearBlurLimit", &mNearBlurLimit);
    list->addMember<VX_TYPE_F32>(this, "mFarBlurLimit", &mFarBlurLimit);
    list->addAccessor<VX_TYPE_F32, &uDOFFilter::getFocal, &uDOFFilter::setFocal>(this, "mFocal");
    list->addAccessor<VX_TYPE_F32, &uDOFFilter::getNear, &uDOFFilter::setNear>(this, "mNear");
    list->addAccessor<VX_TYPE_F32, &uDOFFilter::getFar, &uDOFFilter::setFar>(this, "mFar");
    list->addMember<VX_TYPE_F32>(this, "mAperture", &mAperture);
    list->addMember<VX_TYPE_F32>(this, "mFocalLength", &mFocalLength);
    list->addMember<VX_TYPE_F32>(this, "mCoCScale", &mCoCScale, kAttrComputed);
    list->addMember<VX_TYPE_F32>(this, "mCoCBias", &mCoCBias, kAttrComputed);
    list->addMember<VX_TYPE_F32>(this, "mLowCoCScale", &mLowCoCScale);
    list->addMember<VX_TYPE_U32>(this, "mPreset", &mPreset);
    list->addMember<VX_TYPE_U32>(this, "mPattern", &mPattern);
    list->addMember<VX_TYPE_F32>(this, "mMipScale", &mMipScale);
    list->addMember<VX_TYPE_F32>(this, "mMipBias", &mMipBias);
    list->addMember<VX_TYPE_F32>(this, "mMipScaleNear", &mMipScaleNear);
    list->addMember<VX_TYPE_F32>(this, "mMipScaleFar", &mMipScaleFar);
    list->addMember<VX_TYPE_F32>(this, "mAlphaScale", &mAlphaScale);
    list->addMember<VX_TYPE_F32>(this, "mScale", &mScale);
    list->addMember<VX_TYPE_F32>(this, "mScaleNear", &mScaleNear);
    list->addMember<VX_TYPE_F32>(this, "mScaleFar", &mScaleFar);
    list->addMember<VX_TYPE_BOOL>(this, "mDisableNear", &mDisableNear);
    list->addMember<VX_TYPE_BOOL>(this, "mDisableFar", &mDisableFar);
    list->addMember<VX_TYPE_BOOL>(this, "mUseFarReduction", &mUseFarReduction);
    list->addMember<VX_TYPE_BOOL>(this, "mCorrectReductionNoise", &mCorrectReductionNoise);
    list->addMember<VX_TYPE_BOOL>(this, "mFast", &mFast);
    list->addMember<VX_TYPE_BOOL>(this, "mFP16", &mFP16);
    list->addMember<VX_TYPE_BOOL>(this, "mDithering", &mDithering);
    list->addMemberArray<VX_TYPE_FLOAT2>(this, "mTapPattern", mTapPattern);
    list->addMember<VX_TYPE_U32>(this, "mTapCount", &mTapCount);
    // The layers and the mip chain, for the tools that show work targets;
    // the second temporary texture is the depth-of-field filter's, unused
    // here.
    constexpr u32 kAttrTarget = 0x20000;
    list->addMember<VX_TYPE_CLASSREF>(this, "mpNearTexture", &mpNearTexture, kAttrTarget);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpFarTexture", &mpFarTexture, kAttrTarget);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture[0]", &mpTempTexture[0], kAttrTarget);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture[1]", &mpTempTexture[1], kAttrTarget);
}

void uBokehFilter::movePassB() {
    // A preset index in range overrides mPattern, which stays untouched; any other value selects
    // the custom pattern.
    if (mPreset < kPresetNum) {
        const Preset& p = kPresets[mPreset];
        mTapCount = p.count;
        std::memcpy(mTapPattern, p.taps, sizeof mTapPattern);
        return;
    }
    // The centre tap is always on, and the property keeps it.
    mPattern |= 1u << 12;
    mTapCount = 0;
    for (u32 i = 0; i < kMaxTaps; ++i) {
        if (!(mPattern & 1u << i)) continue;
        // Bit i is a cell of a 5x5 grid: i % 5 steps x from 1 down to -1, and i / 5, an integer
        // division, steps y the same way. Bit 0 gives (1, 1), bit 7 gives (0, 0.5) and bit 12
        // gives the centre. Set bits are stored without gaps, so mTapCount is at least 1.
        mTapPattern[mTapCount][0] = 1.0f - 0.5f * static_cast<f32>(i % 5);
        mTapPattern[mTapCount][1] = 1.0f - 0.5f * static_cast<f32>(i / 5);
        ++mTapCount;
    }
}

void uBokehFilter::movePassC() {
    const sRender* render = sRender::getInstance();
    const u32 w = render ? render->mScreenSize.w : 0, h = render ? render->mScreenSize.h : 0;
    const u32 layerFormat = render && render->mSRGBEnable ? 9 : 7;
    // Targets are made on first need and then kept; a later change of screen size or sRGB setting
    // does not remake them here. At 1920x1080 the reductions are 480x270 and 384x216, the chain is
    // 960x540 with three levels and the layers are 640x360.
    if (!mpNearReduction1) mpNearReduction1 = nScreenPass::workTarget(w / 4, h / 4, 1, 14);
    if (!mpNearReduction2) mpNearReduction2 = nScreenPass::workTarget(w / 5, h / 5, 1, 14);
    if (!mpTempTexture[0]) mpTempTexture[0] = nScreenPass::workTarget(w / 2, h / 2, 3, 2);
    // Switching a layer off frees its target and switching it on makes a new one, which relies on
    // releaseTexture clearing the pointer.
    if (mDisableNear)
        nScreenPass::releaseTexture(mpNearTexture);
    else if (!mpNearTexture)
        mpNearTexture = nScreenPass::workTarget(w / 3, h / 3, 1, layerFormat);
    if (mDisableFar)
        nScreenPass::releaseTexture(mpFarTexture);
    else if (!mpFarTexture)
        mpFarTexture = nScreenPass::workTarget(w / 3, h / 3, 1, layerFormat);
}

void uBokehFilter::writeTapConstants(cDraw* draw, f32 mip, const f32 (*taps)[2]) const {
    f32* b = draw->writeConstantBlock(OBJ_TAPS);
    if (!b) return;
    // The block opens with five scalars; offsets start at float 8, one row of four floats per tap
    // with two written. Tap 2 lands in b[16] and b[17]. The block holds one tap set at a time, so
    // draw writes it again when it moves from the far taps to the near ones.
    b[0] = mMipBias;
    b[1] = mip;
    b[2] = mAlphaScale;
    b[3] = 1.0f / mReductionFactor;
    b[4] = 0.0f;
    // mTapCount is an editable property, so it is capped before it indexes taps.
    const u32 count = mTapCount < kMaxTaps ? mTapCount : kMaxTaps;
    for (u32 i = 0; i < count; ++i) {
        b[8 + 4 * i] = taps[i][0];
        b[9 + 4 * i] = taps[i][1];
    }
}

// Finds the source rectangle for laying a third-size layer over the scene. The edges are moved
// outwards to multiples of 3, so they fall on whole layer pixels. With cw and wt 1280 and
// fractions 0.25 to 1, the left edge 320 becomes 318, and the right edge 1280 becomes 1281 and is
// then capped to 1280.
void uBokehFilter::layerSourceRect(u32 cw, u32 ch, const f32 frac[4], u32 wt, u32 ht, s32 out[4]) {
    const s32 l = static_cast<s32>(static_cast<f32>(cw) * frac[0]);
    const s32 t = static_cast<s32>(static_cast<f32>(ch) * frac[1]);
    const s32 r = static_cast<s32>(static_cast<f32>(cw) * frac[2]);
    const s32 b = static_cast<s32>(static_cast<f32>(ch) * frac[3]);
    const s32 r3 = static_cast<s32>(std::ceil(static_cast<f32>(r) * 0.33333334f)) * 3;
    const s32 b3 = static_cast<s32>(std::ceil(static_cast<f32>(b) * 0.33333334f)) * 3;
    out[0] = l / 3 * 3;
    out[1] = t / 3 * 3;
    out[2] = r3 < static_cast<s32>(wt) ? r3 : static_cast<s32>(wt);
    out[3] = b3 < static_cast<s32>(ht) ? b3 : static_cast<s32>(ht);
}

// Draws one pass into a level of a work target. frac places the viewport in this target, while
// source and size stay in the coordinates of the pass target, so work targets of different sizes
// cover the same part of the screen.
void uBokehFilter::workPass(cDraw* draw, nDraw::Texture* target, u32 level, const f32 frac[4], const s32 source[4],
                            const s32 size[2], const f32 clear[4]) const {
    const u32 tw = target->getWidth() >> level ? target->getWidth() >> level : 1;
    const u32 th = target->getHeight() >> level ? target->getHeight() >> level : 1;
    draw->setRenderTarget(target->getRenderTargetView(level), nullptr, 0);
    // Rounding outwards covers pixels the region touches only in part: at width 135, fractions
    // 0.25 to 0.75 give 33 to 102.
    const s32 v[4] = {static_cast<s32>(std::floor(static_cast<f32>(tw) * frac[0])),
                      static_cast<s32>(std::floor(static_cast<f32>(th) * frac[1])),
                      static_cast<s32>(std::ceil(static_cast<f32>(tw) * frac[2])),
                      static_cast<s32>(std::ceil(static_cast<f32>(th) * frac[3]))};
    draw->setViewport(v);
    nScreenPass::drawScreenQuad(draw, v, source, size);
    // The border outside the viewport is filled after the draw, so a later pass that samples past
    // the region's edge reads the clear value and not old content.
    draw->clearOutsideViewport(15, clear, 1.0f, 0);
}

void uBokehFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    if (!scene || (render && render->getStereo())) return;
    nDraw::Texture* half = scene->mpMainTargetReduction;
    nDraw::Texture* depth = scene->mpDepthTexture;
    nDraw::Texture* chain = mpTempTexture[0];
    // Nothing can be drawn without the chain, while a missing near or far target drops that layer
    // alone. Returning before pushState keeps push and pop paired.
    if (!half || !depth || !chain) return;

    const bool pushed = draw->pushState(false);
    selectPassTarget(draw);
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 r[4] = {current[0], current[1], current[2], current[3]};
    // Width is in the low 16 bits and height in the next 15; bit 31 is masked off. 0x04380780
    // gives 1920x1080.
    const u32 wt = draw->mTargetSize & 0xFFFF, ht = (draw->mTargetSize >> 16) & 0x7FFF;
    const s32 size[2] = {static_cast<s32>(wt), static_cast<s32>(ht)};
    const f32 fw = wt ? static_cast<f32>(wt) : 1.0f, fh = ht ? static_cast<f32>(ht) : 1.0f;
    const f32 frac[4] = {static_cast<f32>(r[0]) / fw, static_cast<f32>(r[1]) / fh, static_cast<f32>(r[2]) / fw,
                         static_cast<f32>(r[3]) / fh};
    useScreenStates(draw, OBJ_BLEND);

    const Depths d = focusDepths(draw);
    updateCoC(draw, d.focal);
    writeBlurConstants(draw, d, true);

    // The near and far tap sets.
    const f32 k = static_cast<f32>(chain->getHeight()) / static_cast<f32>(chain->getWidth());
    f32 farTaps[kMaxTaps][2], nearTaps[kMaxTaps][2];
    for (u32 i = 0; i < kMaxTaps; ++i) {
        const f32 x = mTapPattern[i][0] * mScale, y = mTapPattern[i][1] * mScale;
        farTaps[i][0] = mScaleFar * x * k, farTaps[i][1] = mScaleFar * y;
        nearTaps[i][0] = mScaleNear * x * k, nearTaps[i][1] = mScaleNear * y;
    }
    setPresetShader(draw, mTapCount);
    draw->bindDefault(OBJ_DOWN_SWITCH, OBJ_DOWN_SWITCH);
    draw->setTechnique(kScreenPassTechnique, 0);

    // The half-size mip chain; every level from the same inputs.
    const f32 farMip = mMipScaleFar * mMipScale;
    writeTapConstants(draw, farMip, farTaps);
    draw->bindTexture(OBJ_INPUT_A, half);
    draw->bindTexture(OBJ_INPUT_B, depth);
    bindBokehVariant(draw, kMipChain, kMipChainKey);
    draw->bindDefault(OBJ_MIP_SWITCH, OBJ_MIP_SWITCH);
    for (u32 level = 0; level < 3; ++level) workPass(draw, chain, level, frac, r, size, kClearBlack);

    const bool farLayer = !mDisableFar && mpFarTexture;
    if (mUseFarReduction && farLayer) {
        writeTapConstants(draw, farMip, farTaps);
        draw->bindTexture(OBJ_INPUT_A, chain);
        draw->bindTexture(OBJ_INPUT_B, depth);
        bindBokehVariant(draw, kFarGather, kFarGatherKey);
        draw->bindDefault(OBJ_GATHER_SWITCH, OBJ_GATHER_SWITCH);
        if (mCorrectReductionNoise)
            bindVariant(draw, OBJ_REDUCTION_SWITCH, kNoiseCorrected, kNoiseCorrectedKey);
        else
            draw->bindDefault(OBJ_REDUCTION_SWITCH, OBJ_REDUCTION_SWITCH);
        workPass(draw, mpFarTexture, 0, frac, r, size, kClearBlack);
    }

    const bool nearLayer = !mDisableNear && mpNearTexture && mpNearReduction1 && mpNearReduction2;
    if (nearLayer) {
        writeTapConstants(draw, mMipScaleNear * mMipScale, nearTaps);
        // The first reduction has depth in both inputs. The second replaces input A with the
        // first's result and keeps depth in B, so the order of these two passes is fixed.
        draw->bindTexture(OBJ_INPUT_A, depth);
        draw->bindTexture(OBJ_INPUT_B, depth);
        bindBokehVariant(draw, kNearReduce1, kNearReduce1Key);
        // The reductions are filled with 1 outside the region, unlike the chain and the layers,
        // which get 0.
        workPass(draw, mpNearReduction1, 0, frac, r, size, kClearWhite);
        draw->bindTexture(OBJ_INPUT_A, mpNearReduction1);
        bindBokehVariant(draw, kNearReduce2, kNearReduce2Key);
        workPass(draw, mpNearReduction2, 0, frac, r, size, kClearWhite);
        draw->bindTexture(OBJ_INPUT_A, chain);
        draw->bindTexture(OBJ_INPUT_B, mpNearReduction2);
        bindBokehVariant(draw, kNearGather, kNearGatherKey);
        bindVariant(draw, OBJ_GATHER_SWITCH, kNearGatherSwitch, kNearGatherSwitchKey);
        workPass(draw, mpNearTexture, 0, frac, r, size, kClearBlack);
    }

    // The layers over the scene.
    nDraw::Texture* sceneTarget = scene->getSetTexture(kCompositeSet, 0);
    // Far goes first so that the near layer is blended on top of it.
    if (farLayer) {
        if (mUseFarReduction) {
            if (sceneTarget) {
                draw->bindTexture(OBJ_INPUT_A, mpFarTexture);
                draw->bindTexture(OBJ_INPUT_B, depth);
                bindBokehVariant(draw, kFarComposite, kFarCompositeKey);
                useBlendBinding(draw, OBJ_BLEND_LAYER);
                draw->setRenderTarget(sceneTarget->getRenderTargetView(0), nullptr, 0);
                s32 source[4];
                layerSourceRect(sceneTarget->getWidth(), sceneTarget->getHeight(), frac, wt, ht, source);
                drawScreenPass(draw, r, source, size);
            }
        } else {
            // Gathered straight into the scene with the tap block written
            // last.
            draw->bindTexture(OBJ_INPUT_A, chain);
            draw->bindTexture(OBJ_INPUT_B, depth);
            bindBokehVariant(draw, kFarGather, kFarGatherKey);
            // The near gather may have left its own switch bound, so the default is put back
            // before this draw.
            draw->bindDefault(OBJ_GATHER_SWITCH, OBJ_GATHER_SWITCH);
            draw->bindDefault(OBJ_REDUCTION_SWITCH, OBJ_REDUCTION_SWITCH);
            useBlendBinding(draw, OBJ_BLEND_LAYER);
            draw->setRenderTarget(scene->getTargetTexture(kCompositeSet, 0), nullptr, 0);
            // Source and destination are both r, with no snapping to thirds, as the chain is not a
            // third-size layer.
            drawScreenPass(draw, r, r, size);
        }
    }
    if (!mDisableNear && mpNearTexture && sceneTarget) {
        bindBokehVariant(draw, kNearComposite, kNearCompositeKey);
        draw->bindTexture(OBJ_INPUT_A, mpNearTexture);
        useBlendBinding(draw, OBJ_BLEND_LAYER);
        draw->setRenderTarget(sceneTarget->getRenderTargetView(0), nullptr, 0);
        s32 source[4];
        layerSourceRect(sceneTarget->getWidth(), sceneTarget->getHeight(), frac, wt, ht, source);
        drawScreenPass(draw, r, source, size);
    }
    if (pushed) draw->popState(false);
}
