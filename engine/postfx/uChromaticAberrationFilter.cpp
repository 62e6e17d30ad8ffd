/*
 * Draws lens colour fringing by compositing one quad from a blurred copy of the scene back onto
 * the pass target. The constructor makes the work textures; draw copies the pass target, fills a
 * three-level chain from that copy through two temporary textures, optionally bakes tone curves
 * with uColorCorrectFilter's helpers, and then composites. The work passes run inside a nested
 * full state push, which has to be popped before the composite so that it lands on the pass
 * target. The viewport travels as fractions of the target, so the smaller textures cover the same
 * part of the screen.
 */
#include "engine/postfx/uChromaticAberrationFilter.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uChromaticAberrationFilter, uFilter, 0);

namespace {

constexpr u32 kOwnVariant = 1196, kOwnVariantKey = 0x000004ACu;
constexpr u32 kBlurVariant = 2160, kBlurVariantKey = 0xC1A22870u;
constexpr u32 kPlain = 2158, kPlainKey = 0xC1A0086Eu;
constexpr u32 kToned = 2159, kTonedKey = 0xC1A1186Fu;
constexpr u32 kDistorted = 2157, kDistortedKey = 0xC1A3386Du;
constexpr u32 kMipSampler = 360, kBlurSampler = 361, kFinalSampler = 370;
constexpr u32 kAttrView = 0x20000;

// v scaled to a texture of w x h from fractions, truncated.
void scaled(const f32 frac[4], u32 w, u32 h, s32 out[4]) {
    // The cast drops the fraction: a right edge of 0.5 on a level 135 wide gives 67.5, stored as
    // 67.
    out[0] = static_cast<s32>(static_cast<f32>(w) * frac[0]);
    out[1] = static_cast<s32>(static_cast<f32>(h) * frac[1]);
    out[2] = static_cast<s32>(static_cast<f32>(w) * frac[2]);
    out[3] = static_cast<s32>(static_cast<f32>(h) * frac[3]);
}

}  // namespace

uChromaticAberrationFilter::uChromaticAberrationFilter() {
    mToneCurveR = mToneCurveG = mToneCurveB = uColorCorrectFilter::linearCurve();
    const sRender* render = sRender::getInstance();
    const u32 w = render ? render->mScreenSize.w : 0, h = render ? render->mScreenSize.h : 0;
    const nDraw::Scene* scene = render ? render->getPrimaryScene() : nullptr;
    // Set 22's resolve texture is the one draw copies the scene into, so the work textures take
    // its format; with no scene or no copy the format falls back to 7.
    const nDraw::Texture* copy = scene ? scene->getSetResolve(22) : nullptr;
    const u32 format = copy ? copy->getFormat() : 7;
    mpTexture = nScreenPass::workTarget(w, h, 3, format);
    // The temporaries match levels 1 and 2 of mpTexture: at 1920 x 1080 they are 960 x 540 and 480
    // x 270.
    mpTempTexture[0] = nScreenPass::workTarget(w >> 1, h >> 1, 1, format);
    mpTempTexture[1] = nScreenPass::workTarget(w >> 2, h >> 2, 1, format);
    // Made whatever mToneCurve says, so the curves can be switched on later without draw having to
    // allocate.
    mpToneMap = uColorCorrectFilter::newToneMap();
}

uChromaticAberrationFilter::~uChromaticAberrationFilter() {
    nScreenPass::releaseTexture(mpToneMap);
    nScreenPass::releaseTexture(mpTexture);
    nScreenPass::releaseTexture(mpTempTexture[0]);
    nScreenPass::releaseTexture(mpTempTexture[1]);
    // This is a resource and not a work texture, so it goes back through its own release.
    if (mpDistortionTexture) mpDistortionTexture->release();
    mpDistortionTexture = nullptr;
}

void uChromaticAberrationFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mDistortion", &mDistortion);
    list->addMember<VX_TYPE_F32>(this, "mScaler", &mScaler);
    list->addMember<VX_TYPE_F32>(this, "mSoftness", &mSoftness);
    list->addCustom(this, "mpDistortionTexture", "resource", &mpDistortionTexture);
    list->addMember<VX_TYPE_BOOL>(this, "mUseMask", &mUseMask);
    list->addMember<VX_TYPE_F32>(this, "mFocusBegin", &mFocusBegin);
    list->addMember<VX_TYPE_F32>(this, "mFocusEnd", &mFocusEnd);
    list->addMember<VX_TYPE_U32>(this, "mSampleCount", &mSampleCount);
    list->addMember<VX_TYPE_BOOL>(this, "mToneCurve", &mToneCurve);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mToneCurveR", &mToneCurveR);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mToneCurveG", &mToneCurveG);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mToneCurveB", &mToneCurveB);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpToneMap", &mpToneMap, kAttrView);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTexture", &mpTexture, kAttrView);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture[0]", &mpTempTexture[0], kAttrView);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture[1]", &mpTempTexture[1], kAttrView);
}

void uChromaticAberrationFilter::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    // The passes need every texture the constructor makes.
    if (!scene || !scene->mpDepthTexture || !mpTexture || !mpTempTexture[0] || !mpTempTexture[1]) return;
    const bool pushed = draw->pushState(false);
    setScreenRaster(draw);
    selectPassTarget(draw);
    nDraw::Texture* copy = scene->getSetResolve(22);
    // The passes read this copy because the composite writes to the same target the scene colour
    // is in.
    if (copy) draw->copyTargetToTexture(copy, 0, 0);
    // The full push covers the target and viewport changes of the work passes; the matching pop
    // brings the pass target back for the composite.
    const bool pushedFull = draw->pushState(true);

    const s32* current = draw->getState().renderState.viewport[0];
    // The four values are copied out because the pointer leads into the draw state, whose viewport
    // the work passes replace.
    const s32 v[4] = {current[0], current[1], current[2], current[3]};
    // The target size is packed, width in the low 16 bits and height in the next 15; the top bit
    // is not part of the height and is masked off.
    const u32 tw = draw->mTargetSize & 0xFFFF, th = (draw->mTargetSize >> 16) & 0x7FFF;
    // A zero size divides by 1 instead, which keeps the fractions finite.
    const f32 fw = tw ? static_cast<f32>(tw) : 1.0f, fh = th ? static_cast<f32>(th) : 1.0f;
    const f32 frac[4] = {static_cast<f32>(v[0]) / fw, static_cast<f32>(v[1]) / fh, static_cast<f32>(v[2]) / fw,
                         static_cast<f32>(v[3]) / fh};
    const s32 size[2] = {static_cast<s32>(tw), static_cast<s32>(th)};
    draw->setTechnique(kScreenPassTechnique, 0);
    bindVariant(draw, OBJ_PASS_VARIANT, kOwnVariant, kOwnVariantKey);
    draw->bindTexture(OBJ_SOURCE, copy);
    useScreenStates(draw, OBJ_BLEND);

    // The mip chain: the copy, then blurred half and quarter images.
    for (u32 level = 0; level < 3; ++level) {
        draw->bindDefault(OBJ_SAMPLER, kMipSampler);
        // Halving stops at one texel, so a narrow texture never gives a level of size zero.
        const u32 lw = mpTexture->getWidth() >> level ? mpTexture->getWidth() >> level : 1;
        const u32 lh = mpTexture->getHeight() >> level ? mpTexture->getHeight() >> level : 1;
        // Level 0 takes the copy itself; levels 1 and 2 take the temporary that the previous turn
        // blurred. mpTexture is therefore only written in this loop and never read while one of
        // its levels is the target.
        draw->setRenderTarget(mpTexture->getRenderTargetView(level), nullptr, 0);
        s32 r[4];
        scaled(frac, lw, lh, r);
        draw->setViewport(r);
        drawScreenQuad(draw, r, v, size);
        // The last level needs no further blur, and there are only two temporaries to index.
        if (level == 2) break;
        nDraw::Texture* temp = mpTempTexture[level];
        bindVariant(draw, OBJ_PASS_VARIANT, kBlurVariant, kBlurVariantKey);
        // The blur still reads the source this turn started with: the copy on turn 0, the
        // half-size temporary on turn 1. Each blur thus builds on the one before.
        draw->setRenderTarget(temp->getRenderTargetView(0), nullptr, 0);
        scaled(frac, temp->getWidth(), temp->getHeight(), r);
        draw->bindDefault(kMipSampler, kBlurSampler);
        draw->setViewport(r);
        drawScreenQuad(draw, r, v, size);
        // Puts the plain variant back and makes the fresh blur the source, ready for the next
        // level's quad.
        bindVariant(draw, OBJ_PASS_VARIANT, kOwnVariant, kOwnVariantKey);
        draw->bindTexture(OBJ_SOURCE, temp);
    }
    // A sample count of zero turns the tone curves off as well, since the toned variant takes its
    // preset from that count.
    const bool toned = mToneCurve && mSampleCount != 0 && mpToneMap;
    if (toned) {
        const VxHermiteCurve* curves[3] = {&mToneCurveR, &mToneCurveG, &mToneCurveB};
        uColorCorrectFilter::bakeToneCurves(draw, mpToneMap, curves, kToneSet);
    }
    if (pushedFull) draw->popState(true);

    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, 12)) {
        b[0] = b[1] = mScaler;
        // Scaled midpoint of the viewport's edges. For a viewport over the whole target the
        // fractions are 0, 0, 1, 1, so with mScaler 1 both values are 0.5.
        b[2] = (frac[0] + frac[2]) * mScaler * 0.5f;
        b[3] = (frac[1] + frac[3]) * mScaler * 0.5f;
        // Three falling steps of offset: with mDistortion at -1 they are -1, -0.67 and -0.33. The
        // softness steps below fall alongside, so 0.5 gives 1.5, 1.0 and 0.5.
        b[4] = mDistortion;
        b[5] = static_cast<f32>(static_cast<f64>(mDistortion) * 0.67);
        b[6] = static_cast<f32>(static_cast<f64>(mDistortion) * 0.33);
        b[8] = mSoftness * 3.0f;
        b[9] = mSoftness * 2.0f;
        b[10] = mSoftness;
    }
    draw->setTechnique(kScreenPassTechnique, 0);
    if (toned) {
        setPresetShader(draw, mSampleCount);
        bindVariant(draw, OBJ_PASS_VARIANT, kToned, kTonedKey);
        draw->bindTexture(OBJ_TONE_MAP, mpToneMap);
    } else {
        bindVariant(draw, OBJ_PASS_VARIANT, kPlain, kPlainKey);
    }
    // The work passes bound other samplers and sources, so the composite binds its own before
    // drawing.
    draw->bindDefault(OBJ_SAMPLER, kFinalSampler);
    draw->bindTexture(OBJ_SOURCE, mpTexture);
    const rTexture* distortion = mpDistortionTexture ? mpDistortionTexture->as<rTexture>() : nullptr;
    draw->bindTexture(OBJ_DISTORTION, distortion ? distortion->getTexture() : nullptr);
    if (mpDistortionTexture)
        bindVariant(draw, OBJ_DISTORTION_VARIANT, kDistorted, kDistortedKey);
    else
        draw->bindDefault(OBJ_DISTORTION_VARIANT, OBJ_DISTORTION_VARIANT);
    useScreenStates(draw, OBJ_BLEND);
    const nDraw::Texture* main = scene->mpRTMainTarget;
    // The quad is given the main target's size, or the pass target's when the scene has no main
    // target.
    const s32 renderSize[2] = {main ? static_cast<s32>(main->getWidth()) : size[0],
                               main ? static_cast<s32>(main->getHeight()) : size[1]};
    draw->setViewport(v);
    drawScreenQuad(draw, v, v, renderSize);
    if (pushed) draw->popState(false);
}
