/*
 * Measures how bright each view is and turns that into an exposure factor, in a loop that spans
 * frames. draw shrinks the view's image to one average, divides it by a multiple of the current
 * luminance and notes that multiple in mLuminanceScale. move takes the value back, through an
 * occlusion query or a mapped texture, multiplies the scale in again and lets adapt update the
 * factor that applyToneMap writes to the constants. Ring slot 0 of the textures and of the scales
 * belongs to the next draw, so the two must be rotated together.
 */
#include "engine/scene/uToneMapControl.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Query.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(uToneMapControl, uFilter, 0);

namespace {

constexpr u32 kFormatR32F = 14;
constexpr u32 kFormatRGBA8 = 7;
constexpr u32 kFormatDepth = 15;
constexpr u32 kMeasureSet = 20;
constexpr u32 kMeasureSortValue = 10000;
constexpr u32 kQuerySize = 256;
// The tone curves of types 1 to 4 and the keys they are bound with.
constexpr u32 kCurveEntries[4] = {2062, 2063, 2064, 2065};
// Paired with kCurveEntries by index: type 1 uses entry 2062 with the first key.
constexpr u32 kCurveKeys[4] = {0xE0E1080Eu, 0xE50CE80Fu, 0x2A14B810u, 0x2AB8B811u};

nDraw::Texture* target(u32 w, u32 h, u32 format, u32 misc = 0) {
    return new nDraw::Texture(w, h, 1, 1, format, nDraw::Buffer::USAGE_RENDER_TARGET, misc, nullptr, nullptr);
}

// Takes the pointer by reference and clears it, so releasing the same member twice does nothing
// the second time.
void release(nDraw::Texture*& t) {
    if (t) t->release();
    t = nullptr;
}

nDraw::RenderTargetView* viewOf(nDraw::Texture* t) { return t ? t->getRenderTargetView(0) : nullptr; }

s32 sizeOf(const nDraw::Texture* t, bool height) {
    return t ? static_cast<s32>(height ? t->getHeight() : t->getWidth()) : 0;
}

}  // namespace

uToneMapControl::uToneMapControl() {
    mAdjustCurve.mX[1] = 1.0f;
    mAdjustCurve.mY[1] = 1.0f;
    // The remaining keys all lie on the end point (1, 1), the same as key 1.
    for (u32 k = 2; k < VxHermiteCurve::kKeys; ++k) mAdjustCurve.mX[k] = mAdjustCurve.mY[k] = 1.0f;
    for (u32 i = 0; i < kViews; ++i) {
        // With the default mid gray of 0.18 this is the luminance whose product with it is 1,
        // which agrees with the starting factor of 1.
        mAvgLuminance[i] = mCurLuminance[i] = 1.0f / 0.18f;
        mToneMapFactor[i] = 1.0f;
        // Scales of 1 leave a value unchanged if move reads a slot that no draw has written yet.
        for (auto& row : mLuminanceScale) row[i] = 1.0f;
    }
    const sRender* render = sRender::getInstance();
    // An eighth of the screen, such as 240 x 135 for 1920 x 1080. Without a renderer, or with a
    // side under 8 pixels, mpLogScene stays null and draw returns early.
    const u32 w = render ? render->mScreenSize.w / 8 : 0, h = render ? render->mScreenSize.h / 8 : 0;
    if (w && h) mpLogScene = target(w, h, kFormatR32F, nDraw::Texture::MISC_SCREEN_RELATIVE);
    mpLogScene64 = target(64, 64, kFormatR32F);
    mpLogScene16 = target(16, 16, kFormatR32F);
    mpLogScene4 = target(4, 4, kFormatR32F);
    mpLogScene4C = target(4, 4, kFormatR32F);
    // One texel per view: 16 across holds the 14 views.
    for (nDraw::Texture*& t : mpAvgLuminance) t = target(16, 1, kFormatR32F);
    mpDummy = target(kQuerySize, kQuerySize, kFormatRGBA8);
    mpDummyZ = new nDraw::Texture(kQuerySize, kQuerySize, 1, 1, kFormatDepth, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0,
                                  nullptr, nullptr);
    for (nDraw::OcclusionQuery*& q : mpQuery) q = new nDraw::OcclusionQuery();
    // Joins the scene last, when the targets and queries it will use exist.
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uToneMapControl::~uToneMapControl() {
    // Leaves the scene first, before the resources its draw relies on are released.
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
    release(mpLogScene);
    release(mpLogScene64);
    release(mpLogScene16);
    release(mpLogScene4);
    release(mpLogScene4C);
    for (nDraw::Texture*& t : mpAvgLuminance) release(t);
    release(mpDummy);
    release(mpDummyZ);
    for (nDraw::OcclusionQuery*& q : mpQuery) {
        if (q) q->release();
        q = nullptr;
    }
}

void uToneMapControl::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mToneMapType", &mToneMapType);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mAdjustCurve", &mAdjustCurve);
    list->addMember<VX_TYPE_F32>(this, "mMidGray", &mMidGray);
    list->addMember<VX_TYPE_F32>(this, "mMinLuminance", &mMinLuminance);
    list->addMember<VX_TYPE_F32>(this, "mMaxLuminance", &mMaxLuminance);
    list->addMember<VX_TYPE_F32>(this, "mBtSensitivity", &mBtSensitivity);
    list->addMember<VX_TYPE_F32>(this, "mDkSensitivity", &mDkSensitivity);
    list->addMember<VX_TYPE_F32>(this, "mCenterRegion", &mCenterRegion);
    list->addMember<VX_TYPE_F32>(this, "mCenterWeight", &mCenterWeight);
    list->addMember<VX_TYPE_F32>(this, "mCompressRange", &mCompressRange);
    list->addMemberArray<VX_TYPE_F32>(this, "mAvgLuminance", mAvgLuminance);
    list->addMemberArray<VX_TYPE_F32>(this, "mCurLuminance", mCurLuminance, 0x10000);
    list->addMemberArray<VX_TYPE_F32>(this, "mToneMapFactor", mToneMapFactor, 0x10000);
    // The measurement targets, shown to tools and never written to files.
    constexpr u32 kAttrWork = 0x30000;
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLogScene", &mpLogScene, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLogScene64", &mpLogScene64, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLogScene16", &mpLogScene16, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLogScene4", &mpLogScene4, kAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpLogScene4C", &mpLogScene4C, kAttrWork);
    // Registers ring slot 0, so the texture shown here changes each time move turns the ring.
    list->addMember<VX_TYPE_CLASSREF>(this, "mpAvgLuminance", &mpAvgLuminance[0], kAttrWork);
    list->addMember<VX_TYPE_BOOL>(this, "mQueryEnable", &mQueryEnable);
}

void uToneMapControl::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 6;
    *sortValue = 0;
}

// ---- Measurement ----

void uToneMapControl::reduce(cDraw* draw, const s32 source[4], nDraw::Texture* last) {
    using namespace nScreenPass;
    // Down to 64 x 64 through the screen-pass program, then to 16 x 16 and
    // 4 x 4 through the luminance reduction.
    draw->setRenderTarget(viewOf(mpLogScene64), nullptr, 0);
    draw->setTechnique(kScreenPassTechnique, 0);
    // The screen-pass program blends as the context holds it: here not at all.
    useBlendBinding(draw, cDraw::OBJ_BLEND_ALL);
    draw->bindDefault(OBJ_PASS_VARIANT, OBJ_PASS_VARIANT);
    draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_SAMPLER_ENTRY);
    // The source rectangle is in pixels of mpLogScene, so that texture's size is passed along with
    // it. It can be the whole view or just its centre.
    draw->bindTexture(OBJ_INPUT_A, mpLogScene);
    const s32 all64[4] = {0, 0, 64, 64}, all16[4] = {0, 0, 16, 16}, all4[4] = {0, 0, 4, 4};
    const s32 logSize[2] = {sizeOf(mpLogScene, false), sizeOf(mpLogScene, true)};
    drawScreenPass(draw, all64, source, logSize);
    const s32 size64[2] = {64, 64}, size16[2] = {16, 16};
    draw->setRenderTarget(viewOf(mpLogScene16), nullptr, 0);
    // Technique 1 stays set for the last step too; only the target and the input change there.
    draw->setTechnique(kLuminanceTechnique, 1);
    draw->bindTexture(OBJ_INPUT_A, mpLogScene64);
    drawScreenPass(draw, all16, all64, size64);
    // The 64 and 16 targets are shared by both calls of reduce, so the result survives only in the
    // texture given as last.
    draw->setRenderTarget(viewOf(last), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, mpLogScene16);
    drawScreenPass(draw, all4, all16, size16);
}

void uToneMapControl::draw(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    nDraw::Texture* quarter = scene ? scene->mpHDRTargetQuarter : nullptr;
    // The view number indexes arrays of kViews entries below, so a view beyond them is not
    // measured.
    if (!quarter || !mpLogScene || draw->mView >= kViews) return;
    const bool pushed = draw->pushState(false);
    setScreenRaster(draw);
    draw->setRenderTargetSet(kMeasureSet, false);
    // The set number occupies the low five bits and the sort value the bits above: 20 + 10000 * 32
    // = 320020.
    draw->mSortWord = kMeasureSet | kMeasureSortValue << 5;

    // The viewport is stored as edges (left, top, right, bottom). It is read before the passes
    // below set viewports of their own.
    const s32* current = draw->getState().renderState.viewport[0];
    const s32 r[4] = {current[0] / 4, current[1] / 4, current[2] / 4, current[3] / 4};
    const s32 s[2] = {sizeOf(quarter, false), sizeOf(quarter, true)};
    // Half of the quarter-size rectangle gives the eighth-size one: a 1920 x 1080 view has r = 480
    // x 270 and v = 240 x 135.
    const s32 v[4] = {r[0] / 2, r[1] / 2, r[2] / 2, r[3] / 2};

    // The log luminance at an eighth of the view.
    draw->setRenderTarget(viewOf(mpLogScene), nullptr, 0);
    draw->setTechnique(kLuminanceTechnique, 0);
    draw->bindTexture(OBJ_INPUT_A, quarter);
    draw->setViewport(v);
    drawScreenQuad(draw, r, r, s);

    // The whole view and its centre window.
    const s32 w = v[2] - v[0], h = v[3] - v[1];
    // Margin on each side of the centre window. A width of 240 with a region of 0.5 leaves (240 -
    // 120) / 2 = 60, so the window runs from 60 to 180; a region of 1 gives the whole view.
    const s32 mx = (w - static_cast<s32>(static_cast<f32>(w) * mCenterRegion)) / 2;
    const s32 my = (h - static_cast<s32>(static_cast<f32>(h) * mCenterRegion)) / 2;
    const s32 centre[4] = {v[0] + mx, v[1] + my, v[2] - mx, v[3] - my};
    reduce(draw, v, mpLogScene4);
    reduce(draw, centre, mpLogScene4C);

    // The average of view n into texel n, normalised by the current value.
    const u32 n = draw->mView;
    const f32 k = 4.0f * mCurLuminance[n];
    // Kept so that move can multiply it back in. It has to be the k of this very draw, because
    // mCurLuminance changes before the next one.
    mLuminanceScale[0][n] = k;
    if (f32* block = draw->writeConstantBlock(OBJ_MEASURE)) {
        block[0] = mCenterWeight;
        // The cap of 100 keeps the factor finite when the current luminance is close to zero.
        block[1] = k >= 0.01f ? 1.0f / k : 100.0f;
    }
    draw->setRenderTarget(viewOf(mpAvgLuminance[0]), nullptr, 0);
    draw->setTechnique(kLuminanceTechnique, 2);
    draw->bindTexture(OBJ_INPUT_A, mpLogScene4);
    draw->bindTexture(OBJ_INPUT_C, mpLogScene4C);
    // Covers the single texel of this view, leaving the results of the other views in the same
    // texture alone.
    const s32 texel[4] = {static_cast<s32>(n), 0, static_cast<s32>(n) + 1, 1};
    const s32 all4[4] = {0, 0, 4, 4}, size4[2] = {4, 4};
    drawScreenPass(draw, texel, all4, size4);

    // The share of 256 x 256 samples that follows the average, counted.
    if (mQueryEnable && mpQuery[n]) {
        draw->setRenderTarget(viewOf(mpDummy), mpDummyZ ? mpDummyZ->getDepthStencilView(0) : nullptr, 0);
        draw->setVertexFormat(0, kQuadFormatEx);
        draw->bindTexture(OBJ_INPUT_A, mpAvgLuminance[0]);
        draw->setTechnique(kLuminanceTechnique, 3);
        const s32 all[4] = {0, 0, static_cast<s32>(kQuerySize), static_cast<s32>(kQuerySize)};
        draw->setViewport(all);
        // Bits 21 to 28 of the shader key hold the primitive type; it is set only when it differs.
        if (((draw->getState().shaderKey >> 21) & 0xFFu) != kTriangleStrip) draw->setPrimitive(kTriangleStrip);
        draw->beginQuery(mpQuery[n]);
        draw->commitState();
        // The same u goes to all four corners, so it is constant over the quad: view 3 of 16
        // texels gives 0.1875.
        const f32 u = static_cast<f32>(n) / static_cast<f32>(sizeOf(mpAvgLuminance[0], false));
        const f32 s1 = 1.0f / static_cast<f32>(kQuerySize);
        // Four vertices of eight floats. If no vertex memory is available the copy is skipped, but
        // the draw and the query are still ended, so their begin and end stay paired.
        if (auto* q = static_cast<f32*>(draw->allocVertexData(4, 32))) {
            const f32 quad[32] = {-1, 1, u, 0, 0,  0, 0, 0, -1, -1, u, 0, 0,  1, 0, 0,
                                  1,  1, u, 0, s1, 0, 0, 0, 1,  -1, u, 0, s1, 1, 0, 0};
            std::memcpy(q, quad, sizeof quad);
        }
        draw->endDraw();
        draw->endQuery(mpQuery[n]);
    }
    if (pushed) draw->popState(false);
}

// ---- Adaptation ----

void uToneMapControl::adapt(u32 i) {
    if (i >= kViews) return;
    f32 a = mAvgLuminance[i];
    // An infinite or NaN measurement would otherwise stay in mCurLuminance and spoil later frames;
    // 1 / mMidGray is the neutral level, about 5.56 for 0.18.
    if (!std::isfinite(a)) a = 1.0f / mMidGray;
    f32 c = mCurLuminance[i];
    const f32 d = a - c;
    // mDkSensitivity is used when the measured value is above the current one, mBtSensitivity
    // otherwise. Going from 5.56 towards 11.11 at 0.05 gives about 5.83.
    c += d * (a > c ? mDkSensitivity : mBtSensitivity);
    if (c < mMinLuminance) c = mMinLuminance;
    if (c > mMaxLuminance) c = mMaxLuminance;
    mCurLuminance[i] = c;
    f32 t = c;
    // Skipped when the limits coincide or are reversed, since span would be zero or negative.
    if (mMaxLuminance > mMinLuminance) {
        const f32 lo = std::log(mMinLuminance + 1.0f);
        const f32 span = std::log(mMaxLuminance + 1.0f) - lo;
        // The position between the limits on a logarithmic scale, 0 at the minimum and 1 at the
        // maximum. With limits 0.1 and 50, a luminance of 5.56 lands at about 0.465.
        const f32 x = (std::log(c + 1.0f) - lo) / span;
        // The inverse of the mapping above, so a curve that returns its input gives c back.
        t = std::exp(evaluateHermiteCurve(mAdjustCurve, x) * span + lo) - 1.0f;
    }
    const f32 m = mMidGray * t;
    // The floor limits the factor to 1000 for very dark results.
    mToneMapFactor[i] = 1.0f / (m >= 0.001f ? m : 0.001f);
}

// Rotates the ring, takes in the measured values, then adapts. The pointer and the scales of slot
// 0 are saved first, because the rotation overwrites that slot.
void uToneMapControl::move() {
    // The ring: slot 0 (what the last draw wrote) goes to the back.
    nDraw::Texture* written = mpAvgLuminance[0];
    // Slots A, B, C, D become B, C, D, A, so the next draw renders into B while A is read back.
    for (u32 k = 0; k + 1 < kRing; ++k) mpAvgLuminance[k] = mpAvgLuminance[k + 1];
    mpAvgLuminance[kRing - 1] = written;
    f32 scale[kViews];
    std::memcpy(scale, mLuminanceScale[0], sizeof scale);
    // Turned exactly as the textures are, so that a scale stays beside the texture it was used
    // for.
    for (u32 k = 0; k + 1 < kRing; ++k) std::memcpy(mLuminanceScale[k], mLuminanceScale[k + 1], sizeof scale);
    std::memcpy(mLuminanceScale[kRing - 1], scale, sizeof scale);

    if (mQueryEnable) {
        for (u32 i = 0; i < kViews; ++i) {
            const u32 count = mpQuery[i] ? mpQuery[i]->getResult() : nDraw::Query::kNoResult;
            // A view without a result keeps its earlier average.
            if (count != nDraw::Query::kNoResult)
                mAvgLuminance[i] = static_cast<f32>(count) * 1.52587890625e-05f * scale[i];
        }
    } else if (written) {
        // A read-back that yields nothing keeps the measured values.
        const nDraw::Texture::Mapped m = written->map(0, nDraw::Buffer::MAP_READ_WRITE, nullptr);
        if (m.data) {
            const auto* texels = static_cast<const f32*>(m.data);
            // The texture is wider than the number of views, so the count is limited to what
            // mAvgLuminance can hold.
            const u32 n = written->getWidth() < kViews ? written->getWidth() : kViews;
            for (u32 i = 0; i < n; ++i) mAvgLuminance[i] = scale[i] * texels[i];
            written->unmap(0);
        }
    }
    // A view missing from this mask keeps its current luminance and factor until it is drawn
    // again.
    const u32 views = getDrawView();
    for (u32 i = 0; i < kViews; ++i)
        if (views & (1u << i)) adapt(i);
}

// ---- The view's constants ----

void uToneMapControl::applyToneMap(cDraw* draw) {
    if (!draw) return;
    // A view number out of range borrows the factor of view 0.
    const u32 v = draw->mView < kViews ? draw->mView : 0;
    // Type 0 switches the adapted exposure off.
    const f32 f = mToneMapType != 0 ? mToneMapFactor[v] : 1.0f;
    const f32 r = mCompressRange;
    if (f32* block = draw->writeConstantBlock(OBJ_TONE_MAP)) {
        const u32 words = draw->getBlockWords(OBJ_TONE_MAP);
        const cDraw::Binding* defaults = draw->getDefaultBinding(OBJ_TONE_MAP);
        // The defaults go in first so that words beyond the first four keep their values; the four
        // below are then overwritten.
        if (defaults && defaults->mValue && words)
            std::memcpy(block, reinterpret_cast<const void*>(defaults->mValue), words * sizeof(f32));
        // Both products are stored along with their reciprocals: a range of 2 and a factor of 1
        // give 0.5, 2, 1, 1. mCompressRange must not be zero.
        block[0] = 1.0f / (r * f);
        block[1] = r * f;
        block[2] = 1.0f / f;
        block[3] = f;
    }
    if (mToneMapType >= 1 && mToneMapType <= 4) {
        const u32 k = mToneMapType - 1;
        const cDraw::Binding* curve = draw->getDefaultBinding(kCurveEntries[k]);
        // The chosen curve's value is bound in the common tone-curve slot, under the key that
        // belongs to that curve.
        if (curve) draw->setBinding(OBJ_TONE_CURVE, curve->mValue, kCurveKeys[k]);
    } else if (const cDraw::Binding* own = draw->getDefaultBinding(OBJ_TONE_CURVE)) {
        // Type 0 and types above 4 put the slot's own default back, so a curve bound earlier on
        // this context does not carry over.
        draw->setBinding(OBJ_TONE_CURVE, own->mValue, own->mKey);
    }
}
