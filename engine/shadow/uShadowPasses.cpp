// The passes every shadow kind shares: one caster view into a map, the
// receiver pass that follows a shadow's views, the variance blur (2D and
// per cube face), the margin fill of a cube atlas and the copies out of
// the shadow-map cache. They record into the draw context given to them.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/math/VxMatrixOps.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/shadow/uShadow.h"

namespace {

using nDraw::Texture;

// Where each margin piece of a cube face takes its texels, in atlas pixels,
// each coordinate a·s + b: per face the left, right, top and bottom edges
// (source rectangle x0, y0, x1, y1), then the top-left, top-right,
// bottom-left and bottom-right corners (points A and B).
struct Term {
    // The coordinate scales with the cell size s through a and keeps a fixed pixel offset in b, so
    // one table serves all map sizes. With s = 256, {2, -16} gives 2 * 256 - 16 = 496.
    s32 a, b;
};
// Entry k of piece p sits at 4 * p + k, so entries 0 to 15 are the edges and 16 to 31 the corners.
// With s = 256, face 0's left edge reads x 496 to 504 and y 264 to 504, a strip just inside the
// right border of face 4's cell. Where the first bound is the larger, the strip is mirrored: face
// 2's left edge runs y from 16 down to 8.
constexpr Term kMarginSources[6][32] = {
    {{2, -16}, {1, 8},  {2, -8}, {2, -8},  {2, 8},   {1, 8},  {2, 16}, {2, -8},  {3, -16}, {1, -8}, {3, -8},
     {0, 8},   {1, -8}, {1, 8},  {1, -16}, {2, -8},  {2, -8}, {1, 8},  {2, -24}, {1, 8},   {2, 8},  {1, 8},
     {2, 24},  {1, 8},  {2, -8}, {2, -9},  {2, -24}, {2, -9}, {2, 8},  {2, -9},  {2, 24},  {2, -9}},
    {{3, -16}, {1, 8}, {3, -8}, {2, -8}, {1, 8},   {1, 8},  {1, 16}, {2, -8},  {2, 16}, {0, 8}, {2, 8},
     {1, -8},  {0, 8}, {2, -8}, {0, 16}, {1, 8},   {3, -8}, {1, 8},  {3, -24}, {1, 8},  {1, 8}, {1, 8},
     {1, 24},  {1, 8}, {3, -8}, {2, -9}, {3, -24}, {2, -9}, {1, 8},  {2, -9},  {1, 24}, {2, -9}},
    {{1, 8}, {0, 16}, {2, -8}, {0, 8},  {1, -8}, {0, 8},  {0, 8},  {0, 16}, {3, -8}, {1, 16}, {2, 8},
     {1, 8}, {1, 8},  {1, 8},  {2, -8}, {1, 16}, {3, -9}, {1, 8},  {3, -9}, {1, 24}, {2, 8},  {1, 8},
     {2, 8}, {1, 24}, {1, 8},  {1, 8},  {1, 8},  {1, 24}, {2, -9}, {1, 8},  {2, -9}, {1, 24}},
    {{2, -8}, {1, -16}, {1, 8},  {1, -8}, {0, 8},   {1, -8},  {1, -8}, {1, -16}, {1, 8},   {2, -16}, {2, -8},
     {2, -8}, {3, -8},  {2, -8}, {2, 8},  {2, -16}, {1, 9},   {2, -8}, {1, 9},   {2, -24}, {2, -9},  {2, -8},
     {2, -9}, {2, -24}, {3, -9}, {2, -8}, {3, -9},  {2, -24}, {2, 8},  {2, -8},  {2, 8},   {2, -24}},
    {{2, -16}, {0, 8}, {2, -8}, {1, -8}, {0, 8},   {0, 8},  {0, 16}, {1, -8},  {2, 8},  {1, -16}, {3, -8},
     {1, -8},  {0, 8}, {1, 8},  {1, -8}, {1, 16},  {2, -8}, {0, 8},  {2, -24}, {0, 8},  {0, 8},   {0, 8},
     {0, 24},  {0, 8}, {2, -8}, {1, -9}, {2, -24}, {1, -9}, {0, 8},  {1, -9},  {0, 24}, {1, -9}},
    {{1, -16}, {0, 8},  {1, -8}, {1, -8}, {1, 8},   {0, 8},  {1, 16}, {1, -8},  {3, -8}, {0, 16}, {2, 8},
     {0, 8},   {1, -8}, {2, -8}, {0, 8},  {2, -16}, {1, -8}, {0, 8},  {1, -24}, {0, 8},  {1, 8},  {0, 8},
     {1, 24},  {0, 8},  {1, -8}, {1, -9}, {1, -24}, {1, -9}, {1, 8},  {1, -9},  {1, 24}, {1, -9}},
};

// The destinations relative to the cell, in the same terms: the edges
// left, right, top, bottom, then the corners from the inner corner out.
constexpr Term kMarginDest[8][4] = {
    {{0, 0}, {0, 8}, {0, 8}, {1, -8}},  {{1, -8}, {0, 8}, {1, 0}, {1, -8}}, {{0, 8}, {0, 0}, {1, -8}, {0, 8}},
    {{0, 8}, {1, -8}, {1, -8}, {1, 0}}, {{0, 8}, {0, 8}, {0, 0}, {0, 0}},   {{1, -8}, {0, 8}, {1, 0}, {0, 0}},
    {{0, 8}, {1, -8}, {0, 0}, {1, 0}},  {{1, -8}, {1, -8}, {1, 0}, {1, 0}},
};

s32 at(const Term& t, s32 s) { return t.a * s + t.b; }

// The face directions and up vectors of the cube atlas.
const VxVector4 kFaceDir[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
// Faces 2 and 3 look along the y axis, so their up vectors lie on z. An up of (0, 1, 0) would be
// parallel to the view direction there and define no orientation.
const VxVector4 kFaceUp[6] = {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};

// The low five bits of the sort word are kept and the value replaces everything above them. A word
// of 0x25 with value 3 becomes 0x05 | 0x60 = 0x65.
void setSortValue(cDraw* draw, u32 value) { draw->mSortWord = (draw->mSortWord & 0x1Fu) | value << 5; }

void beginPass(cDraw* draw, u32 set, u32 sortValue) {
    draw->setRenderTargetSet(set, false);
    setSortValue(draw, sortValue);
}

// Parameter := entry: the slot takes the entry's default with its key.
void setEntry(cDraw* draw, u32 slot, u32 entry) { uShadow::bindDefaultResource(draw, slot, entry); }

// The screen passes' own depth-stencil, rasterizer and blend states.
void screenStates(cDraw* draw, u32 blend) {
    draw->useDepthStencilObject(uShadow::OBJ_SCREEN_DEPTH);
    draw->setStencilRef(0);
    draw->useRasterizerObject(uShadow::OBJ_SCREEN_RASTER);
    draw->useBlendObject(blend);
}

// A missing texture becomes a null view, so callers can pass optional maps straight to
// setRenderTarget without testing them first.
nDraw::RenderTargetView* colourView(Texture* t) { return t ? t->getRenderTargetView(0) : nullptr; }
nDraw::DepthStencilView* depthView(Texture* t) { return t ? t->getDepthStencilView(0) : nullptr; }

// Group 0 has a mode of its own and all other groups share the second one. receiverMode splits the
// groups the same way, which keeps a group's casters and receivers paired.
u16 sectionMode(u32 group) { return group != 0 ? uShadow::kCasterModeOther : uShadow::kCasterMode; }
u16 receiverMode(u32 group) { return group != 0 ? uShadow::kReceiverModeOther : uShadow::kReceiverMode; }

// The pattern is copied as bits because a conversion would give 4294967296.0 instead. Read as a
// float it is a NaN, so it can be handed on but not compared or calculated with.
f32 allBits() {
    const u32 ones = 0xFFFFFFFFu;
    f32 w;
    std::memcpy(&w, &ones, 4);
    return w;
}

// The position counts 32-bit words, not bytes. Copying keeps the integer pattern: assigning 1 to
// the float would store 1.0f, which a shader reading an integer sees as 0x3F800000.
void putWord(f32* block, u32 at, u32 word) { std::memcpy(block + at, &word, 4); }

}  // namespace

// ---- Drawing a shadow ----

bool uShadow::isDrawing() const {
    // For a managed shadow the in-view result replaces the shadow's own enable flag, so
    // mDrawEnable has no say once mManagedType is nonzero.
    if (!isActiveAndDrawOn()) return false;
    return mManagedType != 0 ? mDrawnInView : mDrawEnable;
}

void uShadow::draw(cDraw* draw) {
    // The mode mask must have bit 0 set, so the unit is skipped in passes such as the receiver
    // pass unless their mode carries that bit.
    if (!draw || (draw->mDrawModeAny & 1u) == 0 || mStandBy) return;
    writeOverlapFlag(draw);
    renderShadowMaps(draw);
}

void uShadow::writeOverlapFlag(cDraw* draw) {
    // One counter for each of groups 0 and 1. The count is rebuilt from the scene's shadow bucket
    // on every call, so it needs no reset between frames, and without a scene both stay zero.
    u32 counts[2] = {};
    if (const sScene* scene = sScene::getInstance()) {
        const sScene::Bucket& shadows = scene->getBucket(sScene::KIND_SHADOW);
        for (u32 i = 0; i < shadows.count; ++i) {
            cUnit* unit = scene->getEntry(shadows.start + i);
            const uShadow* shadow = unit ? unit->as<uShadow>() : nullptr;
            // The group test guards the two-element array. Shadows mapped to a light are left out
            // because drawShadowReceivers returns early for them and they draw no receivers that
            // could overlap.
            if (shadow && shadow->mShadowGroup < 2 && !shadow->mMappedToLight && shadow->isDrawing())
                ++counts[shadow->mShadowGroup];
        }
    }
    // Overlap means two shadows within the same group. Counts of {1, 1} write 0, while {2, 0}
    // writes 1. drawShadowReceivers later reads this word to choose its blend state.
    const u32 most = counts[0] > counts[1] ? counts[0] : counts[1];
    if (f32* block = draw->writeConstantBlock(OBJ_OVERLAP_BLOCK)) putWord(block, 0, most > 1 ? 1u : 0u);
}

void uShadow::beginCasterSection(cDraw* draw, const ShadowView&) {
    // The section stays open on return. renderShadowView closes it after the units and the blur,
    // so exactly one section must be opened here.
    draw->beginSection(sectionMode(mShadowGroup), "ShadowCast");
}

// ---- One view ----

void uShadow::beginShadowView(cDraw* draw, Texture* target, Texture* depthTarget, const VxMatrix& view,
                              const VxMatrix& projection, const s32 viewport[4], bool clear) {
    beginPass(draw, 1, 1);
    draw->setView(view, projection, viewport, 100.0f);
    // This mask goes with a depth target alone; it widens to 0x3F below when a colour target is
    // bound as well.
    u32 mask = 0x30;
    // The meaning of target depends on this test. Point shadows and nonzero map types render into
    // it as colour and take depth from depthTarget; otherwise target is itself the depth map and
    // depthTarget is ignored.
    if (mShadowKind == KIND_POINT || mShadowMapType != 0) {
        draw->setRenderTarget(colourView(target), depthView(depthTarget), 0);
        mask = 0x3F;
    } else {
        draw->setRenderTarget(nullptr, depthView(target), 0);
    }
    // Colour and depth both start at 1, the value left wherever no caster draws. Without the
    // clear, new casters are added to what the target already holds.
    if (clear) {
        const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        draw->clear(mask, white, 1.0f, 0);
    }
}

void uShadow::renderShadowView(cDraw* draw, const ShadowView& v) {
    if (!draw) return;
    beginPass(draw, 0, 1);
    // The eye position is copied before beginShadowView installs the shadow's own view, since it
    // is written back into the view block further down.
    f32 eye[3];
    std::memcpy(eye, draw->getEyePosition(), sizeof eye);
    beginCasterSection(draw, v);
    if (f32* bias = draw->writeConstantBlock(OBJ_BIAS_BLOCK)) {
        bias[0] = mShadowDepthBias;
        bias[1] = mShadowSlopeScaledDepthBias;
        bias[2] = mAlphaThreshold;
    }
    // A zero or negative bias selects the variant without bias, although the block above still
    // receives the value.
    setEntry(draw, OBJ_BIAS_VARIANT, mShadowDepthBias > 0.0f ? OBJ_BIAS_POSITIVE : OBJ_BIAS_NONE);
    writeCasterParams(draw);
    beginShadowView(draw, v.target, v.depthTarget, v.view, v.projection, v.viewport, v.clear);

    if (f32* states = draw->writeConstantBlock(OBJ_CASTER_STATE_BLOCK)) {
        const u32 words = draw->getBlockWords(OBJ_CASTER_STATE_BLOCK);
        // Unset slots must read as zero, so the whole block is cleared before the addresses go in.
        // The bound check below drops states that do not fit: a block of 4 words takes states 0
        // and 1, while state 2 would need word 5.
        std::memset(states, 0, words * 4u);
        for (u32 i = 0; i < 3; ++i) {
            if (mpCasterState[i]) mpCasterState[i]->markUsed();
            // The block carries each state as its address, two words each.
            const uintptr_t address = reinterpret_cast<uintptr_t>(mpCasterState[i]);
            if (2 * i + 1 < words) std::memcpy(states + 2 * i, &address, sizeof address);
        }
    }
    setCasterScissor(draw, v.corners);
    // Casters then see the eye of the view that was active on entry, not that of the shadow view.
    // A cache fill leaves the block as setView made it.
    if (v.mode != VIEW_CACHE_FILL)
        if (f32* view = draw->writeConstantBlock(cDraw::OBJ_VIEW)) std::memcpy(view + 16, eye, sizeof eye);

    const u32 savedKey = draw->mViewKey;
    // The pass index keeps the views of one shadow on different keys. With a saved key of 0x10, a
    // caster key of 4 and pass 1, the units draw under 0x10 ^ 5 = 0x15. The old key must come back
    // afterwards because the context is shared with later passes.
    draw->mViewKey = savedKey ^ (mCasterKey + mPassIndex);
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    draw->mViewKey = savedKey;

    // Point shadows are left out because blurCubeAtlas handles their six faces together. A cache
    // fill keeps its unblurred values; blurred here, they would be blurred again once copied into
    // a live map that passes through this step.
    if (mShadowKind != KIND_POINT && mShadowMapType == 1 && v.mode != VIEW_CACHE_FILL) {
        blurShadowView(draw, v.target, v.viewport);
        filterShadowMap(draw, v.target, mpTempTexture);
    }
    draw->endSection();
}

// ---- Receivers ----

void uShadow::drawShadowReceivers(cDraw* draw) {
    if (!draw || mMappedToLight) return;
    nDraw::Scene* scene = draw->getScene();
    if (!scene || (scene->getFlags() & 4u) == 0) return;
    const u16 mode = receiverMode(mShadowGroup);

    bool deferred = false;
    // Only these two kinds take the extra screen pass, and only when the scene has at least one of
    // the two flag bits. The unit pass further down runs either way.
    if (mDeferredShadow && (scene->getFlags() & 0x4002u) != 0 &&
        (mShadowKind == KIND_LIGHT_SPACE || mShadowKind == KIND_STABLE)) {
        beginPass(draw, 6, 2);
        // The result is remembered because a push can fail, and a pop without its push would
        // unbalance the state stack.
        const bool pushed = draw->pushState(true);
        draw->mDrawModeAny = mode;
        bindReceiver(draw, false, true);
        nScreenPass::setScreenRaster(draw);
        u32 overlap = 0;
        // The word is read back from the bound block rather than counted again. With nothing
        // bound, overlap stays 0 and the blend for a single shadow is used.
        if (const f32* flag = reinterpret_cast<const f32*>(draw->getBinding(OBJ_OVERLAP_BLOCK).mValue))
            std::memcpy(&overlap, flag, 4);
        draw->useDepthStencilObject(OBJ_SCREEN_DEPTH);
        draw->setStencilRef(0);
        draw->useRasterizerObject(OBJ_SCREEN_RASTER);
        // The blend table serves groups 0 and 1; other groups take group 1's.
        const u32 g = mShadowGroup < 2 ? mShadowGroup : 1u;
        // The table is ordered by group first and overlap second: entries 0 and 1 serve groups
        // without overlap, 2 and 3 those with it. Group 1 with overlap gives 1 + 2 * 1 = 3.
        draw->useBlendObject(OBJ_DEFERRED_BLEND[g + 2 * (overlap != 0 ? 1u : 0u)]);
        draw->setVertexFormat(0, kStripFormat);
        draw->setTechnique(kDeferredProgram, kDeferredPass);
        draw->bindTexture(OBJ_INPUT_B, scene->mpDepthTexture);
        setEntry(draw, OBJ_DEFERRED_VARIANT, OBJ_DEFERRED_VARIANT);
        setEntry(draw, OBJ_DEFERRED_VARIANT2, OBJ_DEFERRED_VARIANT2_ON);
        drawFullScreenStrip(draw);
        if (pushed) draw->popState(true);
        deferred = true;
    }

    beginPass(draw, 6, 2);
    const bool pushed = draw->pushState(true);
    draw->mDrawModeAny = mode;
    // Word 0 tells the receiver pass that the screen pass has already run; without that pass the
    // block is not written.
    if (deferred)
        if (f32* flag = draw->writeConstantBlock(OBJ_DEFERRED_BLOCK)) putWord(flag, 0, 1);
    bindReceiver(draw, true, true);
    const u32 savedKey = draw->mViewKey;
    // The pass index is left out here, unlike in renderShadowView, so the receivers use one key
    // per shadow.
    draw->mViewKey = savedKey ^ mCasterKey;
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    draw->mViewKey = savedKey;
    if (pushed) draw->popState(true);
}

// The caller sets the vertex format, technique and bindings beforehand, since commitState applies
// them before the vertices are written. The draw is closed even if no vertex memory was available.
void uShadow::drawFullScreenStrip(cDraw* draw) {
    if (!draw) return;
    draw->setPrimitive(nScreenPass::kTriangleStrip);
    draw->commitState();
    if (auto* v = static_cast<f32*>(draw->allocVertexData(4, 12))) {
        // Three floats per vertex make the 12-byte stride. The order top-left, bottom-left,
        // top-right, bottom-right lets the strip cover the whole of clip space with two triangles.
        const f32 strip[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
        std::memcpy(v, strip, sizeof strip);
    }
    draw->endDraw();
}

// ---- Variance blur ----

u32 uShadow::blurTaps(u32 type, f32* offsets, u32* tapSet) {
    *tapSet = type <= 3 ? OBJ_TAPS_WHOLE : OBJ_TAPS_HALF;
    // Types 0 to 3 take 5, 7, 9 or 11 taps one texel apart. Type 1 has k = 3 and gives offsets -3
    // to 3. The largest count fills the caller's array of 11 exactly, so a wider type needs a
    // larger array and block.
    if (type <= 3) {
        const u32 k = type + 2;
        for (u32 i = 0; i < 2 * k + 1; ++i) offsets[i] = static_cast<f32>(i) - static_cast<f32>(k);
        return 2 * k + 1;
    }
    static constexpr f32 kHalf[7] = {-3.5f, -2.5f, -1.5f, 0.0f, 1.5f, 2.5f, 3.5f};
    if (type > 6) return 0;
    const u32 n = 2 * (type - 3) + 1;
    // The taps are cut from the middle of the table. Type 5 has n = 5 and starts at index 3 - 2 =
    // 1, giving -2.5, -1.5, 0, 1.5, 2.5. A half offset lands between two texels, so a linear
    // filter averages both in one fetch.
    for (u32 i = 0; i < n; ++i) offsets[i] = kHalf[3 - (n / 2) + i];
    return n;
}

void uShadow::setShadowBlurKernel(cDraw* draw, u32 texels, f32 uMin, f32 vMin, f32 uMax, f32 vMax) {
    if (!draw) return;
    // A size of zero yields a zero step instead of a division by zero, and the taps then fall on
    // the same point.
    const f32 c = texels ? 1.0f / static_cast<f32>(texels) : 0.0f;
    f32 offsets[11] = {};
    u32 tapSet = OBJ_TAPS_HALF;
    const u32 n = blurTaps(mVSMBlurType, offsets, &tapSet);
    setEntry(draw, OBJ_TAP_SET, tapSet);
    // The 92 floats are 23 vectors of four: the rectangle, 11 offsets and 11 weights. Offsets
    // start at vector 1 and weights at vector 12, whatever the tap count, and both use the x
    // component alone.
    if (f32* block = draw->writeConstantBlock(OBJ_BLUR_BLOCK, 92)) {
        block[0] = uMin, block[1] = vMin, block[2] = uMax, block[3] = vMax;
        for (u32 i = 0; i < n; ++i) {
            // Whole-texel offsets as i·c - k·c, as the kernel is laid out.
            block[4 * (1 + i)] =
                mVSMBlurType <= 3 ? static_cast<f32>(i) * c + -(static_cast<f32>(n / 2) * c) : offsets[i] * c;
            block[4 * (12 + i)] = mBlurWeights[i];
        }
    }
    nScreenPass::setPresetShader(draw, n);
}

void uShadow::blurShadowView(cDraw* draw, Texture* target, const s32 viewport[4]) {
    if (!draw || !target || !mpTempTexture) return;
    const s32 s = static_cast<s32>(mMapSize);
    setShadowBlurKernel(draw, mMapSize, 0.0f, 0.0f, 1.0f, 1.0f);
    beginPass(draw, 22, 1);
    draw->setTechnique(kBlurProgram, 0);
    const f32 w = allBits();

    // The first pass reads the view's rectangle out of target and writes it to the top-left s by s
    // area of the temporary map. The detour is needed because a texture cannot be read while it is
    // the render target.
    setEntry(draw, OBJ_BLUR_DIRECTION, OBJ_BLUR_ACROSS);
    draw->bindTexture(OBJ_INPUT_A, target);
    draw->setRenderTarget(colourView(mpTempTexture), nullptr, 0);
    screenStates(draw, OBJ_SCREEN_BLEND);
    const s32 whole[4] = {0, 0, s, s};
    const s32 size[2] = {static_cast<s32>(target->getWidth()), static_cast<s32>(target->getHeight())};
    nScreenPass::drawScreenPassEx(draw, whole, viewport, size, w, 0.0f, 0.0f, 1.0f, 1.0f);

    // The second pass swaps the rectangles and puts the result back where the view lies, so other
    // views in the same target are untouched.
    setEntry(draw, OBJ_BLUR_DIRECTION, OBJ_BLUR_DOWN);
    draw->bindTexture(OBJ_INPUT_A, mpTempTexture);
    draw->setRenderTarget(colourView(target), nullptr, 0);
    const s32 square[2] = {s, s};
    nScreenPass::drawScreenPassEx(draw, viewport, whole, square, w, 0.0f, 0.0f, 1.0f, 1.0f);
}

void uShadow::blurCubeAtlas(cDraw* draw) {
    if (!draw || !mpDepthMap || !mpTempTexture) return;
    const s32 s = static_cast<s32>(mMapSize);
    beginPass(draw, 0, 3);
    draw->beginSection(sectionMode(mShadowGroup), "ShadowCubeBlur");
    beginPass(draw, 22, 1);
    draw->setTechnique(kBlurProgram, 0);
    screenStates(draw, OBJ_SCREEN_BLEND);
    const s32 size[2] = {3 * s, 2 * s};
    struct Pass {
        Texture* from;
        Texture* to;
        u32 texels;
        u32 direction;
    };
    // The step differs by direction because the atlas is three cells wide and two high. With a map
    // size of 256 a texel is 1/768 across and 1/512 down. The order matters too: the second pass
    // reads what the first one wrote.
    const Pass passes[2] = {{mpDepthMap, mpTempTexture, 3 * mMapSize, OBJ_BLUR_ACROSS},
                            {mpTempTexture, mpDepthMap, 2 * mMapSize, OBJ_BLUR_DOWN}};
    for (const Pass& p : passes) {
        draw->setRenderTarget(colourView(p.to), nullptr, 0);
        draw->bindTexture(OBJ_INPUT_A, p.from);
        for (u32 f = 0; f < 6; ++f) {
            const s32 col = static_cast<s32>(f % 3), row = static_cast<s32>(f / 3);
            const s32 r[4] = {s * col, s * row, s * col + s, s * row + s};
            // The kernel is set again for each face because the rectangle in its block is that
            // face's own cell. Face 5 is column 2, row 1, so it gets u from about 0.667 to 1 and v
            // from 0.5 to 1.
            setShadowBlurKernel(draw, p.texels, static_cast<f32>(col) * 0.33333334f, static_cast<f32>(row) * 0.5f,
                                static_cast<f32>(col + 1) * 0.33333334f, static_cast<f32>(row + 1) * 0.5f);
            setEntry(draw, OBJ_BLUR_DIRECTION, p.direction);
            nScreenPass::drawScreenPass(draw, r, r, size);
        }
    }
    draw->endSection();
}

// ---- Cube atlas margins ----

void uShadow::writeMarginEdgeQuad(f32* out, u32 s, const s32 dest[4], const s32 source[4]) {
    const f32 a = 1.0f / (static_cast<f32>(s) * 3.0f), b = 1.0f / (static_cast<f32>(s) * 2.0f);
    // Six vertices form two triangles: top-left, top-right, bottom-left, then top-right,
    // bottom-left, bottom-right. The two wind in opposite directions, so the raster state must not
    // cull either side.
    const s32 px[6] = {dest[0], dest[2], dest[0], dest[2], dest[0], dest[2]};
    const s32 py[6] = {dest[1], dest[1], dest[3], dest[1], dest[3], dest[3]};
    // Unequal widths mean the strip is turned by a quarter. With s = 256, face 2's left margin is
    // 8 wide but its source is 240 wide, so going down the margin moves along the source's x.
    // Absolute values keep mirrored strips out of the decision.
    const bool same = std::abs(dest[2] - dest[0]) == std::abs(source[2] - source[0]);
    // Texture corners per vertex: x from source x0 or x1, y from y0 or y1.
    static constexpr u8 kSame[6][2] = {{0, 1}, {2, 1}, {0, 3}, {2, 1}, {0, 3}, {2, 3}};
    static constexpr u8 kTransposed[6][2] = {{0, 1}, {0, 3}, {2, 1}, {0, 3}, {2, 1}, {2, 3}};
    for (u32 i = 0; i < 6; ++i) {
        f32* v = out + 4 * i;
        // Atlas pixels become clip coordinates: with s = 256, x = 264 gives 264 * 2 / 768 - 1 =
        // -0.3125. The sign of y is turned because pixel rows count downwards and clip space
        // upwards.
        v[0] = static_cast<f32>(px[i]) * 2.0f * a - 1.0f;
        v[1] = -(static_cast<f32>(py[i]) * 2.0f * b - 1.0f);
        const u8* pick = same ? kSame[i] : kTransposed[i];
        v[2] = static_cast<f32>(source[pick[0]]) * a;
        v[3] = static_cast<f32>(source[pick[1]]) * b;
    }
}

void uShadow::writeMarginCornerQuad(f32* out, u32 s, const s32 dest[4], const s32 pa[2], const s32 pb[2]) {
    const s32 none[4] = {0, 0, 0, 0};
    // This call is used for the positions; its zero texture coordinates are all replaced in the
    // loop below.
    writeMarginEdgeQuad(out, s, dest, none);
    const f32 a = 1.0f / (static_cast<f32>(s) * 3.0f), b = 1.0f / (static_cast<f32>(s) * 2.0f);
    // Corner destinations run from the inner corner outwards, so vertex 0, the inner one, takes A
    // and vertex 5, the outermost, takes B. The four vertices on the shared diagonal take the
    // midpoint, which makes the value change evenly from A to B.
    const f32 mid[2] = {(static_cast<f32>(pa[0]) * a + static_cast<f32>(pb[0]) * a) * 0.5f,
                        (static_cast<f32>(pa[1]) * b + static_cast<f32>(pb[1]) * b) * 0.5f};
    for (u32 i = 0; i < 6; ++i) {
        f32* v = out + 4 * i;
        if (i == 0) {
            v[2] = static_cast<f32>(pa[0]) * a, v[3] = static_cast<f32>(pa[1]) * b;
        } else if (i == 5) {
            v[2] = static_cast<f32>(pb[0]) * a, v[3] = static_cast<f32>(pb[1]) * b;
        } else {
            v[2] = mid[0], v[3] = mid[1];
        }
    }
}

void uShadow::marginPiece(f32* out, u32 size, u32 f, u32 p) {
    // An index out of range leaves the 24 output floats unwritten.
    if (f > 5 || p > 7) return;
    const s32 s = static_cast<s32>(size);
    const s32 cx = s * static_cast<s32>(f % 3), cy = s * static_cast<s32>(f / 3);
    // With s = 256, face 4 and piece 1 give cx = cy = 256 and the destination 504, 264 to 512,
    // 504. The source is 8, 8 to 16, 248, the strip inside face 0's left border.
    const s32 dest[4] = {cx + at(kMarginDest[p][0], s), cy + at(kMarginDest[p][1], s), cx + at(kMarginDest[p][2], s),
                         cy + at(kMarginDest[p][3], s)};
    s32 src[4];
    for (u32 k = 0; k < 4; ++k) src[k] = at(kMarginSources[f][4 * p + k], s);
    if (p < 4) {
        writeMarginEdgeQuad(out, size, dest, src);
        return;
    }
    writeMarginCornerQuad(out, size, dest, src, src + 2);
    // Some corner points lie on the border of the rendered area, where a
    // filtered read takes half of a texel that is not filled yet: every
    // corner point reads the nearest texel centre inside the area.
    const f32 a = 1.0f / (static_cast<f32>(size) * 3.0f), b = 1.0f / (static_cast<f32>(size) * 2.0f);
    const f32 fs = static_cast<f32>(size);
    auto inside = [fs](f32 v) {
        const f32 cell = std::floor(v / fs) * fs;
        // The tables spell the margin out as 8 pixels, so a change to kMargin needs them changed
        // as well. With a margin of 8 and s = 256, a coordinate of 504 lies in the cell starting
        // at 256 and is pulled back to 512 - 8 - 0.5 = 503.5.
        const f32 lo = cell + static_cast<f32>(kMargin) + 0.5f, hi = cell + fs - static_cast<f32>(kMargin) - 0.5f;
        return v < lo ? lo : (v > hi ? hi : v);
    };
    for (u32 i = 0; i < 6; ++i) {
        f32* v = out + 4 * i;
        // Dividing by the scale returns to atlas pixels, the unit in which the clamp works.
        v[2] = inside(v[2] / a) * a;
        v[3] = inside(v[3] / b) * b;
    }
}

void uShadow::fillCubeMargins(cDraw* draw) {
    if (!draw || !mpDepthMap || !mpTempTexture) return;
    const s32 s = static_cast<s32>(mMapSize);
    beginPass(draw, 0, 2);
    draw->beginSection(sectionMode(mShadowGroup), "ShadowFillMargin");
    beginPass(draw, 22, 1);
    draw->setTechnique(kCopyProgram, 0);
    setEntry(draw, OBJ_COPY_VARIANT, OBJ_COPY_VARIANT);
    screenStates(draw, OBJ_SCREEN_BLEND);

    // The pieces read from neighbouring cells of the atlas they write to, so the atlas is first
    // copied whole and then sampled from the copy.
    draw->setRenderTarget(colourView(mpTempTexture), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, mpDepthMap);
    const s32 atlas[4] = {0, 0, 3 * s, 2 * s};
    const s32 size[2] = {3 * s, 2 * s};
    nScreenPass::drawScreenPass(draw, atlas, atlas, size);

    draw->setRenderTarget(colourView(mpDepthMap), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, mpTempTexture);
    draw->setViewport(atlas);
    draw->setVertexFormat(0, kMarginFormat);
    draw->setPrimitive(3);
    draw->commitState();
    // 6 faces of 8 pieces with 6 vertices make 288, each four floats or 16 bytes. A piece takes 24
    // floats, so the last one starts at 24 * 47 = 1128 and ends at 1152, the end of the buffer.
    if (auto* v = static_cast<f32*>(draw->allocVertexData(288, 16))) {
        for (u32 f = 0; f < 6; ++f)
            for (u32 p = 0; p < 8; ++p) marginPiece(v + 24 * (8 * f + p), mMapSize, f, p);
    }
    draw->endDraw();
    draw->endSection();
}

// ---- Cache copies ----

namespace {

// The cached map copied into the live one, w x h: a colour map with its
// depth (both cleared first), or a depth map's depth alone.
void copyMapCache(uShadow* shadow, cDraw* draw, s32 w, s32 h, bool colour) {
    if (!draw || !draw->getScene()) return;
    beginPass(draw, 0, 1);
    draw->beginSection(1, "CopyShadowMapCache");
    const s32 r[4] = {0, 0, w, h};
    const s32 size[2] = {w, h};
    beginPass(draw, 22, 1);
    if (colour)
        draw->setRenderTarget(colourView(shadow->mpDepthMap), depthView(shadow->mpDepthStencil), 0);
    else
        draw->setRenderTarget(nullptr, depthView(shadow->mpDepthMap), 0);
    draw->setViewport(r);
    nScreenPass::setScreenRaster(draw);
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    draw->clear(colour ? 0x3F : 0x30, white, 1.0f, 0);
    // A depth map's cache is its own depth source. A colour cache keeps depth in a separate
    // texture, which replaces this one after the colour pass.
    Texture* depthSource = shadow->mpCacheMap;
    if (colour) {
        draw->setTechnique(uShadow::kCopyProgram, 0);
        setEntry(draw, uShadow::OBJ_COPY_VARIANT, uShadow::OBJ_COPY_VARIANT);
        draw->useBlendObject(uShadow::OBJ_SCREEN_BLEND);
        draw->bindTexture(uShadow::OBJ_INPUT_A, shadow->mpCacheMap);
        // Both inputs are set for each pass, with the unused one cleared, so no texture from
        // earlier work stays bound.
        draw->bindTexture(uShadow::OBJ_INPUT_B, nullptr);
        nScreenPass::drawScreenPass(draw, r, r, size);
        depthSource = shadow->mpCacheDepthStencil;
    }
    draw->setTechnique(uShadow::kCopyProgram, uShadow::kCopyDepthPass);
    draw->bindTexture(uShadow::OBJ_INPUT_A, nullptr);
    draw->bindTexture(uShadow::OBJ_INPUT_B, depthSource);
    nScreenPass::drawScreenPass(draw, r, r, size);
    draw->endSection();
}

}  // namespace

void uShadow::copyCubeMapCache(cDraw* draw) {
    const s32 s = static_cast<s32>(mMapSize);
    // A cube atlas is copied as colour plus depth for all map types, matching beginShadowView,
    // which gives point shadows a colour target regardless of type.
    copyMapCache(this, draw, 3 * s, 2 * s, true);
}

void uShadow::copySquareMapCache(cDraw* draw) {
    const s32 s = static_cast<s32>(mMapSize);
    copyMapCache(this, draw, s, s, mShadowMapType == 1);
}
