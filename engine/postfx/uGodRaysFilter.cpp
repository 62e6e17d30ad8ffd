/*
 * Renders light shafts into private work textures and blends the result over the scene. Setters
 * change packed flags and mark a rebuild, movePassB then replaces the textures, and draw stays
 * idle until that has happened. drawGodRaysPass places the light, fills the shared constant block,
 * optionally measures how far the light is hidden, and runs one of three blur methods. These
 * methods all leave their result in mpFinal, which the closing composite stretches over the
 * viewport. Passes hand pictures on through input A, so the order of binding and drawing matters
 * throughout.
 */
#include "engine/postfx/uGodRaysFilter.h"

#include <cmath>
#include <cstdio>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uGodRaysFilter, uFilter, 0);

namespace {

// The screen block as the recorder lays it out; the package may declare it
// smaller, so the occlusion pass asks for all of it.
constexpr u32 kGodRaysScreenWords = 10;

constexpr u32 kGodRaysAttrWork = 0x30000;
// The usage word's view bits (view code 8, view class 4) of the work
// textures that are not read as shadows.
constexpr u32 kGodRaysViewBits = 0x408000u;

// A shader entry and its key belong together and are passed as a pair to bindVariant.
struct GodRaysVariant {
    u32 entry, key;
};
constexpr GodRaysVariant kFirst{2145, 0xF8BDE861u}, kAccumulate{2146, 0x94275862u}, kPingPong{2147, 0xFC2D0863u};
constexpr GodRaysVariant kMapTransform{2144, 0x409A5860u}, kMapDown{2141, 0xC1C4785Du}, kMapInverse{2143, 0x6E01D85Fu};
constexpr GodRaysVariant kOcclusionFactor{1984, 0x4FB647C0u};
constexpr GodRaysVariant kCompositeLinear{2148, 0xC4C65864u}, kCompositeGamma{2149, 0xED5BF865u};
constexpr GodRaysVariant kOcclusionInput{1986, 0x0A7727C2u}, kOcclusionAlpha{2131, 0xB0C39853u},
    kOcclusionWidth{2133, 0xE4F48855u}, kGray{2135, 0x26EB0857u};
constexpr GodRaysVariant kCutoffPointMask{2139, 0x4253385Bu}, kCutoffPoint{2138, 0xF555385Au},
    kCutoffDirectional{2137, 0xC031E859u};
constexpr u32 kSamplerRays = 361;

void bindGodRaysVariant(cDraw* draw, u32 slot, const GodRaysVariant& v) {
    nScreenPass::bindVariant(draw, slot, v.entry, v.key);
}
// Binding a slot to itself puts its own default back, which undoes an earlier bindGodRaysVariant.
// Without it, a variant from one pass would stay active in the next.
void ownGodRays(cDraw* draw, u32 slot) { draw->bindDefault(slot, slot); }

nDraw::Texture* named(const char* owner, const char* name, u32 w, u32 h, u32 format, u32 misc) {
    // A zero size happens when there is no renderer or when the quality shift leaves nothing; the
    // caller then stores null and the passes skip that texture.
    if (w == 0 || h == 0) return nullptr;
    return new nDraw::Texture(
        nDraw::Texture::PoolDesc{owner, name, w, h, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, misc});
}

nDraw::Texture* privateTexture(u32 w, u32 h, u32 format, u32 misc) {
    if (w == 0 || h == 0) return nullptr;
    return new nDraw::Texture(w, h, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, misc, nullptr, nullptr);
}

// On false the previous target is still bound, so the caller must not draw, or the quad would land
// in the wrong texture.
bool godRaysTarget(cDraw* draw, nDraw::Texture* t) {
    nDraw::RenderTargetView* view = t ? t->getRenderTargetView(0) : nullptr;
    if (!view) return false;
    draw->setRenderTarget(view, nullptr, 0);
    return true;
}

// A pass over the whole of the current target texture.
void fullPass(cDraw* draw, nDraw::Texture* t) {
    if (!godRaysTarget(draw, t)) return;
    // The source rectangle and its size both come from the target, so the quad covers the whole
    // input whatever the input's own size: a 480 x 270 target still reads all of a 960 x 540
    // picture.
    const s32 rect[4] = {0, 0, static_cast<s32>(t->getWidth()), static_cast<s32>(t->getHeight())};
    const s32 size[2] = {rect[2], rect[3]};
    draw->setViewport(rect);
    nScreenPass::drawScreenQuad(draw, rect, rect, size);
}

void workStates(cDraw* draw) {
    nScreenPass::useScreenStates(draw, uGodRaysFilter::OBJ_BLEND);
    draw->setTechnique(uGodRaysFilter::kScreenPassTechnique, 0);
}

// Offsets and weights in rows (offset 2r, weight 2r, offset 2r + 1,
// weight 2r + 1).
void writeTaps(cDraw* draw, u32 count, const f32* offsets, const f32* weights) {
    f32* b = draw->writeConstantBlock(uGodRaysFilter::OBJ_TAPS);
    if (!b) return;
    // Each tap takes two floats, so 16 taps fill 32 floats, or eight rows of four.
    for (u32 k = 0; k < count; ++k) {
        b[2 * k] = offsets[k];
        b[2 * k + 1] = weights[k];
    }
}

// The first pass of modes 1 and 2: the visible region onto the whole of
// the temporary.
void firstPass(cDraw* draw, uGodRaysFilter::Param& p, const s32 v[4], const s32 s[2]) {
    workStates(draw);
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kFirst);
    if (godRaysTarget(draw, p.mpTempTexture)) {
        // The quad goes to the full temporary but reads just region v of a source of size s, so a
        // partial viewport is enlarged to fill the work texture.
        const s32 rect[4] = {0, 0, static_cast<s32>(p.mpTempTexture->getWidth()),
                             static_cast<s32>(p.mpTempTexture->getHeight())};
        draw->setViewport(rect);
        nScreenPass::drawScreenQuad(draw, rect, v, s);
    }
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpTempTexture);
}

// Draws whatever is bound as input A into mpFinal. The caller must have bound the blurred picture
// and put OBJ_BLEND back first, otherwise the old contents of mpFinal would mix in.
void finish(cDraw* draw, uGodRaysFilter::Param& p) {
    ownGodRays(draw, uGodRaysFilter::OBJ_PASS_VARIANT);
    fullPass(draw, p.mpFinal);
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpFinal);
}

void drawAccumulate(cDraw* draw, uGodRaysFilter::Param& p, const s32 v[4], const s32 s[2]) {
    firstPass(draw, p, v, s);
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kAccumulate);
    const u32 n = p.iterativeNum();
    // The passes continue one falling series: sample j of all 16 * n gets the weight decay^j / (16
    // * n). With n = 3 the first weight is 1/48, and with a decay of 0.9 the second pass starts at
    // about 0.185 of that.
    f32 h = 1.0f / static_cast<f32>(16 * n);
    f32 m = 0.0f;
    const f32 decay16 = std::pow(p.mDecay, 16.0f);
    for (u32 pass = 0; pass < n; ++pass) {
        f32 offsets[16], weights[16];
        f32 w = h;
        for (u32 k = 0; k < 16; ++k) {
            // m moves on by 16 per pass, so at scale 1 the first pass samples offsets 0 to 15 and
            // the second 16 to 31, without overlap.
            offsets[k] = p.mScale * (m + static_cast<f32>(k));
            weights[k] = w;
            w *= p.mDecay;
        }
        writeTaps(draw, 16, offsets, weights);
        m += 16.0f;
        h *= decay16;
        fullPass(draw, p.mpBlur[0]);
        // Set after the first draw on purpose: that draw goes out with OBJ_BLEND from firstPass,
        // and the later ones are accumulated onto it.
        nScreenPass::useBlendBinding(draw, uGodRaysFilter::OBJ_BLEND_ACCUMULATE);
    }
    // Input A has to stay on the temporary during the loop, because mpBlur[0] is the target there;
    // it can be read from here on.
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpBlur[0]);
    nScreenPass::useBlendBinding(draw, uGodRaysFilter::OBJ_BLEND);
    finish(draw, p);
}

void drawPingPong(cDraw* draw, uGodRaysFilter::Param& p, const s32 v[4], const s32 s[2]) {
    firstPass(draw, p, v, s);
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kPingPong);
    // Counting down makes the last pass number 0, so the result ends in mpBlur[0] whether the
    // count is odd or even. Three passes write mpBlur[0], mpBlur[1], mpBlur[0].
    for (u32 pass = p.iterativeNum(); pass-- > 0;) {
        nDraw::Texture* t = p.mpBlur[pass & 1];
        // The tap spacing doubles from pass to pass: with three passes it is 0.25, 0.5 and 1 times
        // mScale, so eight taps reach offsets of up to 1.75, 3.5 and 7.
        const f32 f = std::pow(0.5f, static_cast<f32>(pass));
        f32 offsets[8], weights[8];
        // One eighth for each of eight taps, so the weights sum to 1 when mDecay is 1 and to less
        // when it is below 1.
        f32 w = 0.125f;
        for (u32 k = 0; k < 8; ++k) {
            offsets[k] = static_cast<f32>(k) * f * p.mScale;
            weights[k] = w;
            w *= p.mDecay;
        }
        writeTaps(draw, 8, offsets, weights);
        fullPass(draw, t);
        // The output becomes the next input. The next pass has the other parity and so writes the
        // other texture, which avoids reading and writing the same one.
        draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, t);
    }
    nScreenPass::useBlendBinding(draw, uGodRaysFilter::OBJ_BLEND);
    finish(draw, p);
}

// Blurs in a transformed picture: the source is copied to mpFinal, transformed into the temporary,
// shrunk through the blur levels, summed back up and transformed back into mpFinal.
void drawMapped(cDraw* draw, uGodRaysFilter::Param& p, const s32 v[4], const s32 s[2]) {
    workStates(draw);
    ownGodRays(draw, uGodRaysFilter::OBJ_PASS_VARIANT);
    // mpFinal serves as a scratch copy of the visible region first and is overwritten by the
    // result at the end.
    if (godRaysTarget(draw, p.mpFinal)) {
        const s32 rect[4] = {0, 0, static_cast<s32>(p.mpFinal->getWidth()), static_cast<s32>(p.mpFinal->getHeight())};
        draw->setViewport(rect);
        nScreenPass::drawScreenQuad(draw, rect, v, s);
    }
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kMapTransform);
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpFinal);
    fullPass(draw, p.mpTempTexture);
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kMapDown);
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpTempTexture);
    // Each level is drawn from the one before it, starting with the temporary, so the array order
    // is the order of shrinking.
    for (nDraw::Texture* level : p.mpBlur) {
        fullPass(draw, level);
        draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, level);
    }
    ownGodRays(draw, uGodRaysFilter::OBJ_PASS_VARIANT);
    nScreenPass::useBlendBinding(draw, uGodRaysFilter::OBJ_BLEND_ADD);
    // Runs from the second smallest level to the largest: mpBlur[4] is added into mpBlur[3], and
    // so on until mpBlur[1] goes into mpBlur[0], which then holds the sum of the levels.
    for (u32 k = uGodRaysFilter::kBlurLevels - 1; k-- > 0;) {
        draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpBlur[k + 1]);
        fullPass(draw, p.mpBlur[k]);
    }
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpBlur[0]);
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kMapInverse);
    // The additive blend must end here, or the result would be added onto the scratch copy still
    // in mpFinal.
    nScreenPass::useBlendBinding(draw, uGodRaysFilter::OBJ_BLEND);
    fullPass(draw, p.mpFinal);
    draw->bindTexture(uGodRaysFilter::OBJ_INPUT_A, p.mpFinal);
}

// The occlusion test of the light's sphere against the scene depth, into
// the 1 x 1 factor.
void drawOcclusionFactor(cDraw* draw, uGodRaysFilter::Param& p, const VxVector4& light, const s32 v[4]) {
    // The depth texture is used below without a check; drawGodRaysPass has already returned if it
    // is null.
    nDraw::Scene* scene = draw->getScene();
    const bool pushed = draw->pushState(false);
    draw->setRenderTargetSet(uGodRaysFilter::kWorkSet, false);
    // The low five bits of the sort word are kept, and the work sort value replaces the rest.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | uGodRaysFilter::kWorkSortValue << 5;
    if (f32* b = draw->writeConstantBlock(uGodRaysFilter::OBJ_SPHERE)) {
        b[0] = light.x, b[1] = light.y, b[2] = light.z, b[3] = p.mOcclusionSphereRadius;
    }
    if (godRaysTarget(draw, p.mpOcclusionFactor)) {
        const f32 dw = static_cast<f32>(scene->mpDepthTexture->getWidth()),
                  dh = static_cast<f32>(scene->mpDepthTexture->getHeight());
        if (f32* b = draw->writeConstantBlockSized(cDraw::OBJ_SCREEN, kGodRaysScreenWords)) {
            // These factors turn clip coordinates into depth texture coordinates as (x + words[0])
            // * words[2], with y negated. A viewport covering the right half of a 1920 wide
            // texture gives sx = 0.25 and ox = 2, so x = -1 maps to 0.5 and x = 1 maps to 1.
            const f32 sx = static_cast<f32>(v[2] - v[0]) / (2.0f * dw);
            const f32 sy = static_cast<f32>(v[3] - v[1]) / (2.0f * dh);
            const f32 ox = (static_cast<f32>(v[0]) / dw) / sx, oy = (static_cast<f32>(v[1]) / dh) / sy;
            const f32 words[10] = {ox + 1.0f,
                                   -(oy + 1.0f),
                                   sx,
                                   -sy,
                                   dw,
                                   dh,
                                   1.0f / dw,
                                   1.0f / dh,
                                   1.0f / static_cast<f32>(v[2] - v[0]),
                                   1.0f / static_cast<f32>(v[3] - v[1])};
            for (u32 k = 0; k < 10; ++k) b[k] = words[k];
        }
        draw->bindTexture(uGodRaysFilter::OBJ_DEPTH_INPUT, scene->mpDepthTexture);
        workStates(draw);
        // The stage slot is put back to its default before the factor shader is bound, so no
        // earlier variant takes part in the test.
        ownGodRays(draw, uGodRaysFilter::OBJ_OCCLUSION_STAGE);
        bindGodRaysVariant(draw, uGodRaysFilter::OBJ_PASS_VARIANT, kOcclusionFactor);
        const s32 one[4] = {0, 0, 1, 1}, size[2] = {1, 1};
        draw->setViewport(one);
        nScreenPass::drawScreenQuad(draw, one, one, size);
    }
    if (pushed) draw->popState(false);
    // Bound after the state is popped, because the following ray passes need the factor and its
    // input variant; bindings made before the pop could be lost with the saved state.
    draw->bindTexture(uGodRaysFilter::OBJ_OCCLUSION_FACTOR, p.mpOcclusionFactor);
    bindGodRaysVariant(draw, uGodRaysFilter::OBJ_OCCLUSION_INPUT, kOcclusionInput);
}

}  // namespace

// ---- The parameter block ----

void uGodRaysFilter::Param::reset() {
    // Sets the defaults but leaves the w of mDirection and mPoint and the fade angles, fade limits
    // and mFadeDirection as they were.
    mColor = {1.0f, 1.0f, 1.0f, 1.0f};
    mDirection = {0.0f, 1.0f, 0.0f, mDirection.w};
    mPoint = {0.0f, 0.0f, 0.0f, mPoint.w};
    // Clears the low 24 bits and the named fade and occlusion flags before setting the defaults,
    // among them three iterations and the cutoff; flags outside that mask survive.
    mFlags =
        (mFlags & ~0xFFFFFFu & ~(FLAG_ANGLE_FADE | FLAG_EDGE_FADE | FLAG_OCCLUSION_ALPHA | FLAG_OCCLUSION_BLUR_WIDTH)) |
        0x12u | 3u << FLAG_ITERATIVE_SHIFT | FLAG_CUTOFF;
    mMaskRadius = 1000.0f;
    mMaskWeight = 1.0f;
    mDecay = 0.9f;
    mThreshold = 0.0f;
    mGamma = 1.0f;
    mDirectionLength = 10000.0f;
    // The pointers are dropped without being released, so the block must not own textures when
    // this runs. The constructor calls it before any exist.
    for (nDraw::Texture*& t : mpBlur) t = nullptr;
    mpFinal = nullptr;
    mpTempTexture = nullptr;
    mStartZ = 10000.0f;
    mEndZ = 20000.0f;
    mShadowFactor = 0.0f;
    mScale = 1.0f;
    mShadowThreshold = 1.0f;
    mpOcclusionFactor = nullptr;
    mOcclusionSphereRadius = 0.5f;
    mOcclusionBlurWidthOffset = 1.0f;
    mOcclusionBlurWidthScale = 0.0f;
}

// Overwrites the texture pointers of the current mode without releasing them, so releaseTargets
// has to run first, as movePassB does.
void uGodRaysFilter::Param::createTargets(const VxObject& owner) {
    const sRender* render = sRender::getInstance();
    // Without a renderer the size is 0 x 0, and every texture below that depends on the screen
    // size or goes through it stays null.
    const u32 W = render ? render->mScreenSize.w : 0, H = render ? render->mScreenSize.h : 0;
    const u32 c = render && render->mSRGBEnable ? 9 : 7;
    const u32 u = has(FLAG_USE_SHADOW) ? 2 : (2 | kGodRaysViewBits);
    const char* name = owner.getDTI()->getName();
    const u32 q = quality();
    if (q <= 2) {
        // Quality 0, 1 and 2 give a half, a quarter and an eighth of the screen: 1920 becomes 960,
        // 480 or 240.
        const u32 w = W >> (q + 1), h = H >> (q + 1);
        switch (mode()) {
            case 2:
                mpBlur[0] = named(name, "TempTexture00", w, h, c, u);
                mpBlur[1] = named(name, "TempTexture01", w, h, c, u);
                mpTempTexture = named(name, "TempTexture02", w, h, c, u);
                // Twice the work size, computed from the rounded value: a width of 1366 at quality
                // 1 gives w = 341 and a final width of 682, not 683.
                mpFinal = privateTexture(2 * w, 2 * h, c, u);
                break;
            case 1:
                mpBlur[0] = named(name, "TempTexture00", w, h, has(FLAG_USE_SHADOW) ? c : 2, 2);
                mpTempTexture = named(name, "TempTexture01", w, h, c, u);
                mpFinal = privateTexture(2 * w, 2 * h, c, 2);
                break;
            case 0: {
                // The transformed picture has a fixed size per quality, independent of the screen:
                // 1024 x 1024, 1024 x 512 or 512 x 256.
                const u32 a = q == 2 ? 512 : 1024, b = q == 0 ? 1024 : (q == 1 ? 512 : 256);
                mpFinal = privateTexture(W / 2, H / 2, c, u);
                mpTempTexture = named(name, "TempTexture01", a, b, c, u);
                // The width stays the same while the height halves per level. At quality 0 the
                // heights are 512, 256, 128, 64 and 32, with names running from TempTexture02 to
                // TempTexture06.
                for (u32 k = 0; k < kBlurLevels; ++k) {
                    char level[16];
                    std::snprintf(level, sizeof level, "TempTexture0%u", k + 2);
                    mpBlur[k] = named(name, level, a, b >> (k + 1), c, u & ~2u);
                }
                break;
            }
            default: break;
        }
    }
    // The 1 x 1 factor depends on the occlusion flags and not on the mode, so it is handled
    // outside the switch.
    if (has(FLAG_OCCLUSION_ALPHA | FLAG_OCCLUSION_BLUR_WIDTH)) {
        if (!mpOcclusionFactor) mpOcclusionFactor = privateTexture(1, 1, 7, 0);
    } else {
        nScreenPass::releaseTexture(mpOcclusionFactor);
    }
}

// Goes through every pointer whatever the mode is, because the mode flags may have changed since
// the textures were made.
void uGodRaysFilter::Param::releaseTargets() {
    for (nDraw::Texture*& t : mpBlur) nScreenPass::releaseTexture(t);
    nScreenPass::releaseTexture(mpFinal);
    nScreenPass::releaseTexture(mpTempTexture);
    nScreenPass::releaseTexture(mpOcclusionFactor);
}

// Asks for the complete set, which createTargets makes just for mode 0 with occlusion in use.
// hasModeTargets below is the test for what the current mode needs.
bool uGodRaysFilter::Param::hasTargets() const {
    for (const nDraw::Texture* t : mpBlur)
        if (!t) return false;
    return mpFinal && mpTempTexture && mpOcclusionFactor;
}

bool uGodRaysFilter::Param::hasModeTargets() const {
    if (has(FLAG_OCCLUSION_ALPHA | FLAG_OCCLUSION_BLUR_WIDTH) && !mpOcclusionFactor) return false;
    switch (mode()) {
        case 2: return mpBlur[0] && mpBlur[1] && mpTempTexture && mpFinal;
        case 1: return mpBlur[0] && mpTempTexture && mpFinal;
        case 0: return mpBlur[0] && mpBlur[1] && mpBlur[2] && mpBlur[3] && mpBlur[4] && mpTempTexture && mpFinal;
        // Other modes have no work textures, so there is nothing to wait for.
        default: return true;
    }
}

void uGodRaysFilter::Param::assign(const Param& from) {
    // Textures belong to one block. A plain copy would lose this block's own pointers and leave
    // two blocks releasing the same textures, so they are set aside and put back. Mode and quality
    // do come over, so the kept textures may have been made for other settings.
    nDraw::Texture* keep[kBlurLevels + 3] = {mpBlur[0], mpBlur[1], mpBlur[2],     mpBlur[3],
                                             mpBlur[4], mpFinal,   mpTempTexture, mpOcclusionFactor};
    *this = from;
    for (u32 k = 0; k < kBlurLevels; ++k) mpBlur[k] = keep[k];
    mpFinal = keep[5];
    mpTempTexture = keep[6];
    mpOcclusionFactor = keep[7];
}

// ---- The filter ----

uGodRaysFilter::uGodRaysFilter() {
    mPriority = 1024;
    // reset keeps these w values, so they need a defined value before it runs.
    mParam.mDirection.w = 0.0f;
    mParam.mPoint.w = 0.0f;
    mParam.mFadeDirection.w = 0.0f;
    mParam.reset();
}

uGodRaysFilter::~uGodRaysFilter() { mParam.releaseTargets(); }

void uGodRaysFilter::registerProperties(VxPropertyList* list) {
    using C = uGodRaysFilter;
    uFilter::registerProperties(list);
    // Values packed into mFlags go through accessors, so that a change can also mark a rebuild;
    // plain floats are written straight into mParam and take effect at the next draw.
    list->addAccessor<VX_TYPE_U32, &C::getMode, &C::setMode>(this, "mMode");
    list->addAccessor<VX_TYPE_U32, &C::getQuality, &C::setQuality>(this, "mQuality");
    list->addAccessor<VX_TYPE_BOOL, &C::getCutoff, &C::setCutoff>(this, "mCutoff");
    list->addAccessor<VX_TYPE_BOOL, &C::getUseLDR, &C::setUseLDR>(this, "mUseLDR");
    list->addAccessor<VX_TYPE_BOOL, &C::getUseShadow, &C::setUseShadow>(this, "mUseShadow");
    list->addAccessor<VX_TYPE_U32, &C::getIterativeNum, &C::setIterativeNum>(this, "mIterativeNum");
    list->addAccessor<VX_TYPE_BOOL, &C::getUseGray, &C::setUseGray>(this, "mUseGray");
    list->addMember<VX_TYPE_F32>(this, "mDecay", &mParam.mDecay);
    list->addMember<VX_TYPE_F32>(this, "mScale", &mParam.mScale);
    list->addAccessor<VX_TYPE_BOOL, &C::getUsePoint, &C::setUsePoint>(this, "mUsePoint");
    list->addMember<VX_TYPE_VECTOR3>(this, "mDirection", &mParam.mDirection);
    list->addMember<VX_TYPE_F32>(this, "mDirectionLength", &mParam.mDirectionLength);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPoint", &mParam.mPoint);
    list->addMember<VX_TYPE_F32>(this, "mOcclusionSphereRadius", &mParam.mOcclusionSphereRadius);
    list->addAccessor<VX_TYPE_BOOL, &C::getUseOcclusionBlurWidth, &C::setUseOcclusionBlurWidth>(
        this, "mUseOcclusionBlurWidth");
    list->addAccessor<VX_TYPE_BOOL, &C::getUseOcclusionAlpha, &C::setUseOcclusionAlpha>(this, "mUseOcclusionAlpha");
    list->addMember<VX_TYPE_F32>(this, "mOcclusionBlurWidthScale", &mParam.mOcclusionBlurWidthScale);
    list->addMember<VX_TYPE_F32>(this, "mOcclusionBlurWidthOffset", &mParam.mOcclusionBlurWidthOffset);
    list->addMember<VX_TYPE_F32>(this, "mMaskWeight", &mParam.mMaskWeight);
    list->addMember<VX_TYPE_F32>(this, "mMaskRadius", &mParam.mMaskRadius);
    list->addMember<VX_TYPE_F32>(this, "mThreshold", &mParam.mThreshold);
    list->addMember<VX_TYPE_F32>(this, "mShadowThreshold", &mParam.mShadowThreshold);
    list->addMember<VX_TYPE_F32>(this, "mStartZ", &mParam.mStartZ);
    list->addMember<VX_TYPE_F32>(this, "mEndZ", &mParam.mEndZ);
    list->addMember<VX_TYPE_F32>(this, "mShadowFactor", &mParam.mShadowFactor);
    list->addMember<VX_TYPE_F32>(this, "mGamma", &mParam.mGamma);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mParam.mColor);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpFinal", &mParam.mpFinal, kGodRaysAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpOcclusionFactor", &mParam.mpOcclusionFactor, kGodRaysAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture", &mParam.mpTempTexture, kGodRaysAttrWork);
    list->addMemberArray<VX_TYPE_CLASSREF>(this, "mpBlur", mParam.mpBlur, kGodRaysAttrWork);
}

void uGodRaysFilter::setMode(u32 value) {
    // Only the three modes have work textures and passes.
    if (value > 2 || value == mParam.mode()) return;
    // The mode sits in the lowest bits and needs no shift. The textures still match the old mode
    // until movePassB runs, hence the mark.
    mParam.mFlags = (mParam.mFlags & ~FLAG_MODE_MASK) | value;
    mRebuild = true;
}

void uGodRaysFilter::setQuality(u32 value) {
    // Values above 2 are ignored because createTargets has sizes for three levels; an unchanged
    // value avoids a needless rebuild.
    if (value > 2 || value == mParam.quality()) return;
    mParam.mFlags = (mParam.mFlags & ~FLAG_QUALITY_MASK) | value << FLAG_QUALITY_SHIFT;
    mRebuild = true;
}

void uGodRaysFilter::setIterativeNum(u32 value) {
    // No rebuild is needed, since the count changes the number of passes and their weights but no
    // texture size. The value is cut to eight bits, so 300 is stored as 44.
    mParam.mFlags = (mParam.mFlags & ~FLAG_ITERATIVE_MASK) | (value & 0xFFu) << FLAG_ITERATIVE_SHIFT;
}

void uGodRaysFilter::setFlag(u32 flag, bool value) {
    mParam.mFlags = value ? mParam.mFlags | flag : mParam.mFlags & ~flag;
}

void uGodRaysFilter::setUseShadow(bool value) {
    // The shadow flag changes the usage word of the work textures, and in mode 1 the format of
    // mpBlur[0], so they must be made again. The comparison has to come before the flag is
    // written.
    if (value != getUseShadow()) mRebuild = true;
    setFlag(FLAG_USE_SHADOW, value);
}

void uGodRaysFilter::setOcclusionFlag(u32 flag, bool value) {
    // Both occlusion flags share the one factor texture, so the new value is compared with the
    // pair and not with the single flag.
    if (value != mParam.has(FLAG_OCCLUSION_ALPHA | FLAG_OCCLUSION_BLUR_WIDTH)) mRebuild = true;
    setFlag(flag, value);
}

void uGodRaysFilter::movePassB() {
    if (!mRebuild) return;
    // Released before creating, since createTargets would overwrite the pointers. The mark is
    // cleared last, which lets draw run again.
    mParam.releaseTargets();
    mParam.createTargets(*this);
    mRebuild = false;
}

void uGodRaysFilter::draw(cDraw* draw) {
    if (!mRebuild) drawGodRaysPass(draw, *this, mParam, 1.0f);
}

VxVector4 uGodRaysFilter::lightPosition(const cDraw* draw, const Param& p, f32* weight) {
    // A directional light is placed at a distance from the eye against its direction, so it moves
    // with the camera. With the eye at the origin, direction (0, 1, 0) and length 10000 it lies at
    // (0, -10000, 0). The weight is left unchanged in this case.
    const f32* eye = draw->getEyePosition();
    if (!p.has(FLAG_USE_POINT))
        return {eye[0] - p.mDirection.x * p.mDirectionLength, eye[1] - p.mDirection.y * p.mDirectionLength,
                eye[2] - p.mDirection.z * p.mDirectionLength, 1.0f};
    // For a point light the fades are applied to *weight one after another, so the caller must
    // have set it beforehand.
    const VxVector4 point = {p.mPoint.x, p.mPoint.y, p.mPoint.z, 1.0f};
    *weight = nScreenPass::distanceFade(draw, point, p.mStartZ, p.mEndZ, *weight);
    if (p.has(FLAG_ANGLE_FADE))
        *weight *= nScreenPass::computeAngleFade(p.mFadeMin, p.mFadeInnerAngle, p.mFadeOuterAngle,
                                                 p.has(FLAG_ANGLE_TWO_SIDED), p.has(FLAG_ANGLE_TAKE_LOWER),
                                                 nScreenPass::eyeDirectionFrom(draw, point), p.mFadeDirection);
    if (p.has(FLAG_EDGE_FADE))
        *weight *= nScreenPass::computeScreenEdgeFade(draw, p.mEdgeFadeMin, p.mEdgeFadeMargin, point);
    return point;
}

void uGodRaysFilter::drawGodRaysPass(cDraw* draw, const uFilter& owner, Param& p, f32 weight) {
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    // The HDR target is required even for LDR rays, and later steps rely on the depth texture
    // being present.
    if (!scene || !(draw->mDrawModeMask & 1) || (render && render->getStereo()) || !scene->mpHDRTarget ||
        !scene->mpDepthTexture)
        return;
    const bool pushed = draw->pushState(false);
    nScreenPass::setScreenRaster(draw);
    const s32* current = draw->getState().renderState.viewport[0];
    // Kept by value, because the work passes change the viewport and the composite needs the
    // original one.
    const s32 v[4] = {current[0], current[1], current[2], current[3]};

    f32 w = weight;
    const VxVector4 light = lightPosition(draw, p, &w);
    VxVector4 c;
    const VxMatrix& vp = *draw->getViewProjectionMatrix();
    // The light is multiplied as a row vector with w = 1, so the fourth matrix row is added
    // unscaled.
    c.x = light.x * vp.m[0][0] + light.y * vp.m[1][0] + light.z * vp.m[2][0] + vp.m[3][0];
    c.y = light.x * vp.m[0][1] + light.y * vp.m[1][1] + light.z * vp.m[2][1] + vp.m[3][1];
    c.z = light.x * vp.m[0][2] + light.y * vp.m[1][2] + light.z * vp.m[2][2] + vp.m[3][2];
    c.w = light.x * vp.m[0][3] + light.y * vp.m[1][3] + light.z * vp.m[2][3] + vp.m[3][3];
    // A light behind the camera or in its plane has a w below the epsilon; dividing by 1 instead
    // avoids a division by zero and a mirrored screen position.
    const f32 cw = c.w < kVxEpsilon ? 1.0f : c.w;

    f32 wv = w;
    const u32 mode = p.mode();
    // In these modes the strength follows the cosine between the view direction and the direction
    // to the light: full when looking straight at it, half at 60 degrees, zero at 90. A light at
    // the eye itself gives 0.
    if (mode == 1 || mode == 2) {
        const f32* eye = draw->getEyePosition();
        const f32 d[3] = {light.x - eye[0], light.y - eye[1], light.z - eye[2]};
        const f32 len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const f32* view = draw->getViewDirection();
        wv = len < kVxEpsilon ? 0.0f : w * (d[0] * view[0] + d[1] * view[1] + d[2] * view[2]) / len;
    }
    if (f32* b = draw->writeConstantBlock(OBJ_PARAM)) {
        // Clip coordinates from -1 to 1 become texture coordinates from 0 to 1 with y flipped: x =
        // 0.5 gives 0.75 and y = 0.5 gives 0.25.
        b[0] = (c.x / cw + 1.0f) * 0.5f;
        b[1] = 0.5f - (c.y / cw) * 0.5f;
        b[2] = c.z / cw;
        b[3] = p.mMaskWeight;
        b[4] = light.x, b[5] = light.y, b[6] = light.z;
        b[7] = p.mMaskRadius;
        b[8] = p.mDecay;
        b[9] = p.mThreshold;
        // The tap count covers a single pass in mode 2 but all passes otherwise; the default of
        // three iterations gives 48.
        b[10] = mode == 2 ? 8.0f : static_cast<f32>(p.iterativeNum() * 16);
        b[11] = p.mGamma;
        // The alpha of mColor acts as a brightness factor, and the fades reach the colour and the
        // shadow factor through wv.
        const f32 strength = p.mColor.w * wv;
        b[12] = p.mColor.x * strength, b[13] = p.mColor.y * strength, b[14] = p.mColor.z * strength;
        b[15] = p.mShadowFactor * wv;
        b[16] = p.mShadowThreshold;
        b[17] = p.mOcclusionBlurWidthScale;
        b[18] = p.mOcclusionBlurWidthOffset;
    }

    // If the flag is set but the factor texture is absent, the input falls back to its default
    // instead of reading an unbound texture.
    if (p.has(FLAG_OCCLUSION_ALPHA | FLAG_OCCLUSION_BLUR_WIDTH) && p.mpOcclusionFactor)
        drawOcclusionFactor(draw, p, light, v);
    else
        ownGodRays(draw, OBJ_OCCLUSION_INPUT);
    if (p.has(FLAG_OCCLUSION_ALPHA))
        bindGodRaysVariant(draw, OBJ_OCCLUSION_ALPHA, kOcclusionAlpha);
    else
        ownGodRays(draw, OBJ_OCCLUSION_ALPHA);
    if (p.has(FLAG_OCCLUSION_BLUR_WIDTH))
        bindGodRaysVariant(draw, OBJ_OCCLUSION_WIDTH, kOcclusionWidth);
    else
        ownGodRays(draw, OBJ_OCCLUSION_WIDTH);

    nDraw::Texture* source = nullptr;
    const bool ldr = p.has(FLAG_USE_LDR);
    // LDR rays start from a copy of the owner's target, so that target must be selected before
    // copying; HDR rays read the HDR target directly and are sorted into the work set.
    if (ldr) {
        owner.selectPassTarget(draw);
        source = scene->getSetResolve(kLDRSourceSet);
        if (source) draw->copyTargetToTexture(source, 0, 0);
    } else {
        draw->setRenderTargetSet(kWorkSet, false);
        draw->mSortWord = (draw->mSortWord & 0x1Fu) | kWorkSortValue << 5;
        source = scene->mpHDRTarget;
    }
    // The cutoff follows the kind of light, and for points the mask version is chosen when the
    // mask weight is above the epsilon.
    if (!p.has(FLAG_CUTOFF))
        ownGodRays(draw, OBJ_CUTOFF);
    else if (!p.has(FLAG_USE_POINT))
        bindGodRaysVariant(draw, OBJ_CUTOFF, kCutoffDirectional);
    else
        bindGodRaysVariant(draw, OBJ_CUTOFF, p.mMaskWeight > kVxEpsilon ? kCutoffPointMask : kCutoffPoint);
    if (p.has(FLAG_USE_GRAY))
        bindGodRaysVariant(draw, OBJ_GRAY, kGray);
    else
        ownGodRays(draw, OBJ_GRAY);
    draw->bindTexture(OBJ_INPUT_A, source);
    draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
    draw->bindDefault(OBJ_INPUT_SAMPLER, kSamplerRays);

    // The viewport is in pixels of the target the source was selected
    // with (the work set, or the owner's for LDR rays), not of whatever the
    // caller had bound before: its size turns the viewport into texture
    // coordinates of the source.
    const s32 s[2] = {static_cast<s32>(draw->mTargetSize & 0xFFFF),
                      static_cast<s32>((draw->mTargetSize >> 16) & 0x7FFF)};
    // Input A holds the source at this point, and the chosen method reads region v of it, with s
    // as its size, in its first draw.
    if (mode == 1)
        drawAccumulate(draw, p, v, s);
    else if (mode == 2)
        drawPingPong(draw, p, v, s);
    else if (mode == 0)
        drawMapped(draw, p, v, s);

    // Drops the state left by the ray passes and opens a new level at once, so that the popState
    // at the end still has its partner.
    if (ldr && pushed) {
        draw->popState(false);
        draw->pushState(false);
        nScreenPass::setScreenRaster(draw);
    }
    // The composite in the owner's place.
    owner.selectPassTarget(draw);
    // The inputs are bound again because the ray passes changed input A and the pop above may have
    // undone both bindings.
    draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
    draw->bindTexture(OBJ_INPUT_A, p.mpFinal);
    workStates(draw);
    nScreenPass::useBlendBinding(draw, p.has(FLAG_USE_SHADOW) ? OBJ_BLEND_SHADOW : OBJ_BLEND_ADD);
    // A gamma within about one float step of 1 counts as linear, so rounding does not select the
    // gamma version.
    bindGodRaysVariant(draw, OBJ_PASS_VARIANT,
                       p.mGamma >= 0.99999988f && p.mGamma <= 1.0000001f ? kCompositeLinear : kCompositeGamma);
    if (p.mpFinal) {
        const s32 size[2] = {static_cast<s32>(p.mpFinal->getWidth()), static_cast<s32>(p.mpFinal->getHeight())};
        // All of mpFinal is stretched over the original viewport, which reverses the first pass,
        // where that region was spread over a whole work texture.
        const s32 all[4] = {0, 0, size[0], size[1]};
        draw->setViewport(v);
        nScreenPass::drawScreenQuad(draw, v, all, size);
    }
    if (pushed) draw->popState(false);
}
