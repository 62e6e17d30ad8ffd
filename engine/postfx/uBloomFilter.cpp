/*
 * Draws bloom from the scene's quarter HDR target through a chain of shrinking levels and
 * composites the result over the target that the owning filter selects. The draw method first
 * matches the Param textures to the main target, then drawBloom folds the distance, angle and edge
 * fades into one colour scale and writes it to the constant block. After that drawBloomChain
 * fills, shrinks, blurs and combines the levels, and mpRTBloom[0] carries its result to the
 * composite. The chain draws nothing while a level lacks a texture, so createTargets has to run
 * before it.
 */
#include "engine/postfx/uBloomFilter.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uBloomFilter, uFilter, 0);

// Static, so changing it through one filter's property list switches the bright pass of them all.
bool uBloomFilter::sCTREmulation = false;

namespace {

constexpr u32 kChainSet = 20;
constexpr u32 kChainSortValue = 1;
constexpr u32 kCopyFlag = 0x80000000u;
constexpr f32 kNone[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The caps bit wins over the sRGB setting; without a renderer the last value is used.
u32 targetFormat() {
    const sRender* render = sRender::getInstance();
    if (render && (render->getCaps().mFormat & 0x4)) return 6;
    if (render && render->mSRGBEnable) return 9;
    return 7;
}

// Null gives 0, which equals a quarter of a side below four pixels (3 / 4 is 0), so draw does not
// try to rebuild such a level on each frame.
s32 widthOf(const nDraw::Texture* t) { return t ? static_cast<s32>(t->getWidth()) : 0; }
s32 heightOf(const nDraw::Texture* t) { return t ? static_cast<s32>(t->getHeight()) : 0; }

void setBlend(cDraw* draw, u32 object) {
    // The binding holds the state object's pointer as an integer. The factor is set along with it
    // so that one left by an earlier pass cannot carry over.
    draw->setBlendState(reinterpret_cast<nDraw::BlendState*>(draw->getBinding(object).mValue));
    draw->setBlendFactor(0xFFFFFFFFu);
}

// With no state object in the binding the current depth state stays, but the stencil reference is
// still set.
void setDepth(cDraw* draw, u32 object, u32 stencil) {
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(object).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(stencil);
}

// Origin and size shift alike, so the rectangle keeps its relative place in a smaller level. {0,
// 0, 480, 270} by 2 gives {0, 0, 120, 67}, the size of level 2 for a 1920 x 1080 target.
void shifted(const s32 in[4], u32 by, s32 out[4]) {
    for (int k = 0; k < 4; ++k) out[k] = in[k] >> by;
}

// The target, the viewport, everything outside it cleared, the viewport again.
void levelTarget(cDraw* draw, nDraw::Texture* target, const s32 viewport[4]) {
    draw->setRenderTarget(target ? target->getRenderTargetView(0) : nullptr, nullptr, 0);
    draw->setViewport(viewport);
    // Taps near the rectangle's edge can reach past it when a later pass reads this texture; zeros
    // there keep old colour from bleeding in.
    draw->clearOutsideViewport(0xF, kNone, 1.0f, 0);
    draw->setViewport(viewport);
}

// The main colour target's size: (W, H).
bool mainSize(const nDraw::Scene* scene, s32* w, s32* h) {
    // On failure the outputs are left untouched, and drawBloom relies on that for its fallback
    // size.
    const nDraw::Texture* main = scene ? (scene->mpMainTarget ? scene->mpMainTarget : scene->mpRTMainTarget) : nullptr;
    if (!main) return false;
    *w = static_cast<s32>(main->getWidth());
    *h = static_cast<s32>(main->getHeight());
    return true;
}

}  // namespace

// ---- The parameter block ----

void uBloomFilter::Param::reset() {
    mBloomColor = {1.0f, 1.0f, 1.0f, 0.0f};
    mBloomDispersion = 8.0f;
    mBloomThrethold = 1.0f;
    // Negative means no stencil: the chain runs in its own set and the composite keeps the plain
    // depth state.
    mStencilID = -1;
    mAttenuationEnable = 0;
    mAngleFadeEnable = 0;
    mEdgeFadeEnable = 0;
    mConeFilter = true;
    mLegacy = false;
}

void uBloomFilter::Param::setFadeRange(f32 start, f32 end) {
    mStartZ = start;
    mEndZ = end;
    u32 a, b;
    std::memcpy(&a, &start, 4);
    std::memcpy(&b, &end, 4);
    // Bits are tested, not values, so -0.0f counts as set too. Passing two zeros leaves a fade
    // that is already on running; reset turns it off.
    if (a || b) mAttenuationEnable = 1;
}

void uBloomFilter::Param::createTargets(u32 width, u32 height) {
    const u32 format = targetFormat();
    for (u32 i = 0; i < kLevels; ++i) {
        // Divisors are 4, 8, 16 and 32: 1920 x 1080 gives 480 x 270, 240 x 135, 120 x 67 and 60 x
        // 33. A side that divides to zero gets no new texture.
        const u32 d = 4u << i;
        const u32 w = width / d, h = height / d;
        for (nDraw::Texture** t : {&mpRTGlare[i], &mpRTBloom[i]}) {
            nScreenPass::releaseTexture(*t);
            if (w && h)
                *t = new nDraw::Texture(w, h, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET,
                                        nDraw::Texture::MISC_SCREEN_RELATIVE, nullptr, nullptr);
        }
    }
}

void uBloomFilter::Param::releaseTargets() {
    for (u32 i = 0; i < kLevels; ++i) {
        nScreenPass::releaseTexture(mpRTGlare[i]);
        nScreenPass::releaseTexture(mpRTBloom[i]);
    }
}

bool uBloomFilter::Param::hasTargets() const {
    for (u32 i = 0; i < kLevels; ++i)
        if (!mpRTGlare[i] || !mpRTBloom[i]) return false;
    return true;
}

// Copies the settings but keeps this block's own textures. The plain assignment overwrites the
// pointers too, which would lose these textures and leave two blocks owning the same ones, so they
// are saved before it and put back after.
void uBloomFilter::Param::assign(const Param& from) {
    nDraw::Texture* glare[kLevels];
    nDraw::Texture* bloom[kLevels];
    std::memcpy(glare, mpRTGlare, sizeof glare);
    std::memcpy(bloom, mpRTBloom, sizeof bloom);
    *this = from;
    std::memcpy(mpRTGlare, glare, sizeof glare);
    std::memcpy(mpRTBloom, bloom, sizeof bloom);
}

// ---- The filter ----

uBloomFilter::uBloomFilter() {
    mPriority = 1000;
    mParam.reset();
    s32 w = 0, h = 0;
    getTargetSize(&w, &h);
    mParam.createTargets(static_cast<u32>(w), static_cast<u32>(h));
}

uBloomFilter::~uBloomFilter() { mParam.releaseTargets(); }

void uBloomFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mBloomDispersion", &mParam.mBloomDispersion);
    list->addMember<VX_TYPE_F32>(this, "mBloomThrethold", &mParam.mBloomThrethold);
    list->addMember<VX_TYPE_VECTOR3>(this, "mBloomColor", &mParam.mBloomColor);
    list->addMember<VX_TYPE_BOOL>(this, "mConeFilter", &mParam.mConeFilter);
    list->addMember<VX_TYPE_S32>(this, "mStencilID", &mParam.mStencilID);
    list->addMember<VX_TYPE_BOOL>(this, "mLegacy", &mParam.mLegacy);
    list->addMember<VX_TYPE_BOOL>(this, "mCTREmulation", &sCTREmulation);
}

void uBloomFilter::getTargetSize(s32* width, s32* height) const {
    const sRender* render = sRender::getInstance();
    *width = render ? static_cast<s32>(render->mScreenSize.w) : 0;
    *height = render ? static_cast<s32>(render->mScreenSize.h) : 0;
}

void uBloomFilter::draw(cDraw* draw) {
    const nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    if (!scene) return;
    s32 w = 0, h = 0;
    // Checking level 0 is enough, because equal quarter sizes halve to equal sizes further down.
    // Going from 1920 to 1922 wide keeps 480 and rebuilds nothing. With no main target the present
    // textures are used.
    if (mainSize(scene, &w, &h) && (widthOf(mParam.mpRTBloom[0]) != w / 4 || heightOf(mParam.mpRTBloom[0]) != h / 4))
        mParam.createTargets(static_cast<u32>(w), static_cast<u32>(h));
    drawBloom(draw, *this, mParam, 1.0f);
}

// Gaussian weights for a centre tap and seven taps on either side. Outer weights count twice in
// the sum, so the whole 15-tap kernel adds up to 1.
void uBloomFilter::levelWeights(u32 level, f32 dispersion, f32 weights[8]) {
    // Zero dispersion makes every exponent 0, which gives a flat kernel of 1/15 per tap.
    const f32 t = dispersion != 0.0f ? -1.0f / dispersion : 0.0f;
    // The tap spacing is 2, 1, 0.5 and 0.25 for levels 0 to 3, so coarser levels fall off more
    // slowly per texel. With dispersion 8 the first outer tap is exp(-0.5), about 0.61, at level 0
    // but about 0.99 at level 3, before normalising.
    const f32 u = std::ldexp(0.25f, static_cast<int>(3 - (level < 3 ? level : 3)));
    f32 o[8], sum = 0.0f;
    for (u32 j = 0; j < 8; ++j) {
        const f32 x = static_cast<f32>(j) * u;
        o[j] = std::exp(x * x * t);
        sum += j ? 2.0f * o[j] : o[j];
    }
    for (u32 j = 0; j < 8; ++j) weights[j] = o[j] / sum;
}

void uBloomFilter::drawBloomChain(cDraw* draw, Param& p) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw->getScene();
    nDraw::Texture* src = scene ? scene->mpHDRTargetQuarter : nullptr;
    if (!src || !p.hasTargets()) return;
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 r4[4] = {current[0] / 4, current[1] / 4, current[2] / 4, current[3] / 4};
    // Measured before src may be swapped for the resolve copy, so the bright pass gets the quarter
    // target's size either way, in the same units as r4.
    const s32 s[2] = {widthOf(src), heightOf(src)};
    if (p.mStencilID >= 0) {
        if (nDraw::Texture* copy = scene->getSetResolve(draw->mSortWord & 0x1Fu)) {
            draw->copyTargetToTexture(copy, 0, 0);
            src = copy;
        }
    }
    setScreenRaster(draw);
    setDepth(draw, OBJ_DEPTH, 0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    setBlend(draw, OBJ_BLEND);

    // The bright pass into level 0.
    levelTarget(draw, p.mpRTBloom[0], r4);
    draw->setTechnique(kTechnique, sCTREmulation ? PASS_BRIGHT_CTR : PASS_BRIGHT);
    draw->bindTexture(OBJ_INPUT_A, src);
    drawScreenQuad(draw, r4, r4, s);
    // Down to levels 1-3.
    for (u32 i = 1; i < kLevels; ++i) {
        s32 d[4], from[4];
        shifted(r4, i, d);
        shifted(r4, i - 1, from);
        levelTarget(draw, p.mpRTBloom[i], d);
        draw->setTechnique(kTechnique, PASS_DOWN);
        draw->bindTexture(OBJ_INPUT_A, p.mpRTBloom[i - 1]);
        const s32 size[2] = {widthOf(p.mpRTBloom[i - 1]), heightOf(p.mpRTBloom[i - 1])};
        drawScreenQuad(draw, d, from, size);
    }
    // Each level blurred across and down, the coarsest first; then the
    // levels combined into level 0.
    for (u32 x = kLevels; x-- > 0;) {
        f32 weights[8];
        levelWeights(x, p.mBloomDispersion, weights);
        nDraw::Texture* t = p.mpRTBloom[x];
        const s32 w = widthOf(t), h = heightOf(t);
        const s32 size[2] = {w, h};
        s32 d[4];
        shifted(r4, x, d);
        // Only level 0 can use the cone pass; both passes take the same offsets and weights.
        const u32 pass = (x == 0 && p.mConeFilter) ? PASS_CONE_BLUR : PASS_BLUR;
        for (const bool across : {true, false}) {
            if (f32* block = draw->writeConstantBlock(OBJ_BLUR)) {
                // Seven offsets of four floats fill the first 28, and the weights follow. Texel
                // steps become texture coordinates: tap 3 across a 480 wide level is 3 / 480 =
                // 0.00625.
                for (u32 k = 1; k <= 7; ++k) {
                    block[(k - 1) * 4 + 0] = across ? static_cast<f32>(k) / static_cast<f32>(w) : 0.0f;
                    block[(k - 1) * 4 + 1] = across ? 0.0f : static_cast<f32>(k) / static_cast<f32>(h);
                }
                std::memcpy(block + 28, weights, sizeof weights);
            }
            // The blur goes from bloom to glare and back, so the result ends in mpRTBloom. The
            // second target needs no clearing, since its surroundings were zeroed when the level
            // was first filled.
            if (across)
                levelTarget(draw, p.mpRTGlare[x], d);
            else
                draw->setRenderTarget(t->getRenderTargetView(0), nullptr, 0);
            draw->setTechnique(kTechnique, pass);
            draw->bindTexture(OBJ_INPUT_A, across ? t : p.mpRTGlare[x]);
            setBlend(draw, OBJ_BLEND);
            draw->setViewport(d);
            drawScreenQuad(draw, d, d, size);
        }
        // Level 0 comes last, so levels 1 to 3 are already blurred here, and its bloom texture is
        // still the render target.
        if (x != 0) continue;
        draw->setTechnique(kTechnique, PASS_COMBINE);
        draw->bindTexture(OBJ_INPUT_A, p.mpRTBloom[1]);
        draw->bindTexture(OBJ_INPUT_C, p.mpRTBloom[2]);
        draw->bindTexture(OBJ_INPUT_D, p.mpRTBloom[3]);
        draw->bindTexture(OBJ_TARGET_COPY, p.mLegacy ? nullptr : p.mpRTBloom[0]);
        setBlend(draw, p.mLegacy ? OBJ_BLEND_ADD : OBJ_BLEND);
        draw->setViewport(d);
        drawScreenQuad(draw, d, d, size);
    }
}

void uBloomFilter::drawBloom(cDraw* draw, const uFilter& owner, Param& p, f32 x) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    if (!scene || !scene->mpHDRTargetQuarter || (render && render->getStereo())) return;

    bool changed = x < 1.0f;
    if (p.mAttenuationEnable) {
        const f32* eye = draw->getEyePosition();
        const f32 e = vxLength3(vxSub({eye[0], eye[1], eye[2], 0.0f}, p.mPos));
        // Linear between the two distances: with start 10 and end 30, distance 25 leaves a quarter
        // of x. If start is not below end, the strength drops straight to zero beyond mEndZ.
        if (e > p.mEndZ)
            x = 0.0f;
        else if (e > p.mStartZ)
            x = p.mStartZ < p.mEndZ ? x * (p.mEndZ - e) / (p.mEndZ - p.mStartZ) : 0.0f;
        changed = true;
    }
    if (p.mAngleFadeEnable) {
        const VxMatrix& inv = *draw->getInverseViewMatrix();
        VxVector4 v = vxSub({inv.m[3][0], inv.m[3][1], inv.m[3][2], 0.0f}, p.mPos);
        const f32 length = vxLength3(v);
        // A camera almost at mPos has no usable direction, so the vector stays unnormalised rather
        // than being divided by nearly zero.
        if (length >= kVxEpsilon) v = {v.x / length, v.y / length, v.z / length, 0.0f};
        x *= computeAngleFade(p.mAngleFadeMin, p.mInnerAngle, p.mOuterAngle, p.mAngleFadeTwoSided != 0,
                              p.mAngleFadeTakeLower != 0, v, p.mFadeAxis);
        changed = true;
    }
    if (p.mEdgeFadeEnable) {
        x *= computeScreenEdgeFade(draw, p.mEdgeFadeMin, p.mEdgeFadeWidth, p.mPos);
        changed = true;
    }
    // An x above 1 takes effect only when one of the fades is on.
    const f32 scale = changed ? x : 1.0f;
    if (f32* block = draw->writeConstantBlock(OBJ_BLOOM)) {
        const u32 words = draw->getBlockWords(OBJ_BLOOM);
        const cDraw::Binding* defaults = draw->getDefaultBinding(OBJ_BLOOM);
        // Defaults go in first so that the floats after the four written below keep their values.
        if (defaults && defaults->mValue && words)
            std::memcpy(block, reinterpret_cast<const void*>(defaults->mValue), words * sizeof(f32));
        block[0] = p.mBloomColor.x * scale;
        block[1] = p.mBloomColor.y * scale;
        block[2] = p.mBloomColor.z * scale;
        block[3] = p.mBloomThrethold;
    }

    // The chain: in set 20 before everything, or in the owner's place when
    // it reads the owner's stencilled target.
    if (p.mStencilID < 0) {
        draw->setRenderTargetSet(kChainSet, false);
        // The low five bits hold the set and the sort value sits above them: 20 | 1 << 5 is 52.
        draw->mSortWord = kChainSet | kChainSortValue << 5;
    } else {
        owner.selectPassTarget(draw);
    }
    bool pushed = draw->pushState(false);
    drawBloomChain(draw, p);
    if (pushed) draw->popState(false);

    // The composite over the owner's target.
    owner.selectPassTarget(draw);
    pushed = draw->pushState(false);
    const s32* current = draw->getState().renderState.viewport[0];
    // Copied by value, because the pointer refers to the draw state itself, which later calls
    // change.
    const s32 r[4] = {current[0], current[1], current[2], current[3]};
    const nDraw::RenderTargetView* colour = draw->getState().renderState.colour[0];
    nDraw::Texture* copy = nullptr;
    if (colour && (colour->getMiscFlags() & kCopyFlag) && !p.mLegacy)
        copy = scene->getSetResolve(draw->mSortWord & 0x1Fu);
    if (copy) {
        // The same origin in the copy keeps each pixel at the position it has in the target.
        const s32 at[2] = {r[0], r[1]};
        draw->copyTargetRect(r, at, copy, 0, 0);
    }
    draw->bindTexture(OBJ_TARGET_COPY, copy);
    setScreenRaster(draw);
    draw->setTechnique(kTechnique, PASS_COMPOSITE);
    draw->bindTexture(OBJ_INPUT_A, p.mpRTBloom[0]);
    setBlend(draw, copy ? OBJ_BLEND : OBJ_BLEND_ADD);
    setDepth(draw, OBJ_DEPTH, 0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    // Replaces the depth state set above, for the composite alone. Only the low eight bits serve
    // as reference, so 300 becomes 44.
    if (p.mStencilID >= 0) setDepth(draw, OBJ_DEPTH_STENCIL, static_cast<u32>(p.mStencilID) & 0xFFu);
    s32 z[2] = {0, 0};
    // Without a main target: the owner's target size, the render size.
    if (!mainSize(scene, &z[0], &z[1]) && render) {
        z[0] = static_cast<s32>(render->mScreenSize.w);
        z[1] = static_cast<s32>(render->mScreenSize.h);
    }
    draw->setViewport(r);
    drawScreenQuad(draw, r, r, z);
    if (pushed) draw->popState(false);
}
