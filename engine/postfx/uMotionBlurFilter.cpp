/*
 * Blurs the scene along a screen-space velocity map, either by a reconstruction from tile maxima
 * or by repeated stretch passes. The pass step builds the textures for the mode and resolutions in
 * force, and draw refuses to run until they exist. Both draw paths start with begin, which copies
 * the scene and saves the motion reference, then fill the velocity map, run their blur passes and
 * finish with end. A Frame carries the saved targets, viewport and binding between those steps.
 */
#include "engine/postfx/uMotionBlurFilter.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"

VX_DTI_DEFINE(uMotionBlurFilter, uFilter, 0);

namespace {

// Pass variants of the screen-pass program and the keys they are bound by.
constexpr u32 kCameraVelocity = 1590, kCameraVelocityKey = 0x10AE2636u;
constexpr u32 kSource = 1591, kSourceKey = 0x17794637u;
// Indexed by the pick value that drawStretch computes; each entry has its key at the same index in
// the next table.
constexpr u32 kIteration[4] = {1592, 1593, 1594, 1595};
constexpr u32 kIterationKey[4] = {0x44BB9638u, 0x7C92E639u, 0x2079263Au, 0x7A35A63Bu};
constexpr u32 kStretchComposite = 1596, kStretchCompositeKey = 0x7E0D163Cu;
constexpr u32 kTileMax = 1599, kTileMaxKey = 0x0F6E663Fu;
constexpr u32 kNeighborMax = 1600, kNeighborMaxKey = 0x74AA7640u;
constexpr u32 kReconstruct = 1604, kReconstructKey = 0x25596644u;
constexpr u32 kReduced = 1608, kReducedKey = 0xBB6B2648u;
// Words of the blocks the filter writes.
constexpr u32 kMotionWords = 20, kReferenceWords = 48;
constexpr u32 kMotionBlurAttrWork = 0x30000;
constexpr f32 kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};

void bindMotionBlurVariant(cDraw* draw, u32 entry, u32 key) {
    nScreenPass::bindVariant(draw, uMotionBlurFilter::OBJ_PASS_VARIANT, entry, key);
}

// Masks off the low four bits of the binding's value to leave a 16-byte aligned address. An
// unbound block gives null, which the caller has to handle.
const f32* boundBlock(const cDraw* draw, u32 index) {
    return reinterpret_cast<const f32*>(draw->getBinding(index).mValue & ~uintptr_t{15});
}

s32 sizeOf(const nDraw::Texture* t, bool height) { return static_cast<s32>(height ? t->getHeight() : t->getWidth()); }

}  // namespace

// State of a single draw call, filled by begin. The pointers are borrowed from the scene and are
// not released here.
struct uMotionBlurFilter::Frame {
    cDraw::Binding reference;
    nDraw::Texture* colour;  // the scene copy the passes read
    nDraw::Texture* depth;
    nDraw::DepthStencilView* sceneDepth;
    nDraw::RenderTargetView* sceneColour;
    s32 v[4];
    s32 size[2];
};

uMotionBlurFilter::uMotionBlurFilter() {
    mPriority = 2;
    if (const sRender* render = sRender::getInstance()) {
        mWidth = render->mScreenSize.w;
        mHeight = render->mScreenSize.h;
    }
}

uMotionBlurFilter::~uMotionBlurFilter() {
    nScreenPass::releaseTexture(mpVelocityMap);
    nScreenPass::releaseTexture(mpTempTexture);
    nScreenPass::releaseTexture(mpBlurTempTexture);
    nScreenPass::releaseTexture(mpVelocityDepth);
    nScreenPass::releaseTexture(mpTileMax);
    nScreenPass::releaseTexture(mpNeighborMax);
}

void uMotionBlurFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mStretchBlur", &mStretchBlur);
    list->addMember<VX_TYPE_BOOL>(this, "mCameraBlur", &mCameraBlur);
    list->addMember<VX_TYPE_BOOL>(this, "mMedianBlur", &mMedianBlur);
    list->addAccessor<VX_TYPE_BOOL, &uMotionBlurFilter::getReconstructBlur, &uMotionBlurFilter::setReconstructBlur>(
        this, "mReconstructBlur");
    list->addMember<VX_TYPE_F32>(this, "mDepthLimit", &mDepthLimit);
    list->addMember<VX_TYPE_U32>(this, "mFeedbackNum", &mFeedbackNum);
    list->addMember<VX_TYPE_S32>(this, "mSampleLevel", &mSampleLevel);
    list->addMember<VX_TYPE_S32>(this, "mResolution", &mResolution);
    list->addMember<VX_TYPE_S32>(this, "mVelocityResolution", &mVelocityResolution);
    list->addMember<VX_TYPE_F32>(this, "mFBLimit", &mFBLimit);
    list->addMember<VX_TYPE_F32>(this, "mFBScale", &mFBScale);
    list->addMember<VX_TYPE_F32>(this, "mFBDepthBias", &mFBDepthBias);
    list->addMember<VX_TYPE_F32>(this, "mOBLimit", &mOBLimit);
    list->addMember<VX_TYPE_F32>(this, "mSBScale", &mSBScale);
    list->addMember<VX_TYPE_F32>(this, "mSBDepthBias", &mSBDepthBias);
    list->addMember<VX_TYPE_F32>(this, "mRBScale", &mRBScale);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpVelocityMap", &mpVelocityMap, kMotionBlurAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTempTexture", &mpTempTexture, kMotionBlurAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpBlurTempTexture", &mpBlurTempTexture, kMotionBlurAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpTileMax", &mpTileMax, kMotionBlurAttrWork);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpNeighborMax", &mpNeighborMax, kMotionBlurAttrWork);
}

// Factor for the blur targets' size: setting 1 turns a width of 1920 into 1440. Values outside 0
// to 3 mean full size.
f32 uMotionBlurFilter::resolutionScale(s32 resolution) {
    static constexpr f32 kScale[4] = {1.0f, 0.75f, 0.6666667f, 0.5f};
    return resolution >= 0 && resolution < 4 ? kScale[resolution] : 1.0f;
}

// Divides the velocity map's size by the setting plus one, so setting 3 turns a width of 1920 into
// 480. Values outside 0 to 3 give 1.
u32 uMotionBlurFilter::velocityDivisor(s32 resolution) {
    return resolution >= 0 && resolution < 4 ? static_cast<u32>(resolution) + 1 : 1;
}

// Pass i gets a share proportional to 1 / (i + 1), scaled so that passes 0 to count add up to
// 0.25. With count = 1 the sum is 1.5 and the two weights are about 0.167 and 0.083.
f32 uMotionBlurFilter::iterationWeight(u32 i, u32 count) {
    f32 sum = 0.0f;
    for (u32 k = 0; k <= count; ++k) sum += 1.0f / static_cast<f32>(k + 1);
    return 0.25f / (static_cast<f32>(i + 1) * sum);
}

// Carries a rectangle from a w x h surface to a tw x th one, truncating toward zero: from width
// 1024 to 512, an edge at 301 lands on 150. A zero source size gives zero coordinates instead of a
// division by zero.
void uMotionBlurFilter::scaleRect(const s32 r[4], u32 w, u32 h, u32 tw, u32 th, s32 out[4]) {
    const f32 sx = (w ? 1.0f / static_cast<f32>(w) : 0.0f) * static_cast<f32>(tw);
    const f32 sy = (h ? 1.0f / static_cast<f32>(h) : 0.0f) * static_cast<f32>(th);
    out[0] = static_cast<s32>(static_cast<f32>(r[0]) * sx);
    out[1] = static_cast<s32>(static_cast<f32>(r[1]) * sy);
    out[2] = static_cast<s32>(static_cast<f32>(r[2]) * sx);
    out[3] = static_cast<s32>(static_cast<f32>(r[3]) * sy);
}

void uMotionBlurFilter::releaseTextures() {
    nScreenPass::releaseTexture(mpVelocityDepth);
    nScreenPass::releaseTexture(mpVelocityMap);
    nScreenPass::releaseTexture(mpTempTexture);
    nScreenPass::releaseTexture(mpBlurTempTexture);
    nScreenPass::releaseTexture(mpTileMax);
    nScreenPass::releaseTexture(mpNeighborMax);
}

// Rebuilds the work textures when a requested resolution differs from the one last built. The
// current values are stored before anything is created, so a failed creation is not retried each
// frame; begin finds the texture missing and skips the effect.
void uMotionBlurFilter::movePassC() {
    if (mResolution == mCurrentResolution && mVelocityResolution == mCurrentVelocityResolution) return;
    mCurrentResolution = mResolution;
    mCurrentVelocityResolution = mVelocityResolution;
    // Both modes' textures are released, since the code below creates just those of the mode now
    // in force.
    releaseTextures();
    // Reconstruction ignores both resolution settings and works at full size.
    const f32 r = mReconstructBlur ? 1.0f : resolutionScale(mResolution);
    const u32 d = mReconstructBlur ? 1 : velocityDivisor(mVelocityResolution);
    const sRender* render = sRender::getInstance();
    const bool packed = render && (render->getCaps().mFormat & 4);
    const u32 velocityFormat = packed ? 6 : 7;
    mpVelocityMap = nScreenPass::workTarget(mWidth / d, mHeight / d, 1, velocityFormat);
    if (mReconstructBlur) {
        const s32 w = static_cast<s32>(mWidth), h = static_cast<s32>(mHeight);
        // One texel per 20 x 20 pixel tile, rounded up so that a partial tile at the edge is still
        // covered: a width of 1366 gives 69.
        const u32 tw = static_cast<u32>((w + 19) / 20), th = static_cast<u32>((h + 19) / 20);
        mpTileMax = nScreenPass::workTarget(tw, th, 1, velocityFormat);
        mpNeighborMax = nScreenPass::workTarget(tw, th, 1, velocityFormat);
        return;
    }
    // A depth target must match the size of its colour target, so a reduced velocity map needs its
    // own. At full size velocitySection uses the scene's depth.
    if (mVelocityResolution != 0)
        mpVelocityDepth = nScreenPass::workTexture(mWidth / d, mHeight / d, 15, nDraw::Buffer::USAGE_DEPTH_STENCIL, 0);
    const u32 format = render && render->mSRGBEnable ? 9 : 7;
    const u32 tw = static_cast<u32>(static_cast<f32>(mWidth) * r), th = static_cast<u32>(static_cast<f32>(mHeight) * r);
    mpTempTexture = nScreenPass::workTarget(tw, th, 1, format);
    // The second target exists for reduced sizes, where the passes alternate between two textures.
    // At full size they draw into the scene target and copy it back.
    if (mResolution != 0) mpBlurTempTexture = nScreenPass::workTarget(tw, th, 1, format);
}

void uMotionBlurFilter::draw(cDraw* draw) {
    if (!draw || !draw->getScene()) return;
    // The size is refreshed first because both paths scale their rectangles by it.
    nScreenPass::renderSize(draw, &mWidth, &mHeight);
    if (mReconstructBlur)
        drawReconstruct(draw);
    else
        drawStretch(draw);
}

// Checks everything the passes need before it changes a binding, so a caller that gets false can
// return without calling end. After true, end has to follow.
bool uMotionBlurFilter::begin(cDraw* draw, Frame* f) {
    nDraw::Scene* scene = draw->getScene();
    f->colour = scene->getSetResolve(kSet);
    f->depth = scene->mpDepthTexture;
    // The scene copy and the velocity map are read by every pass: without
    // them nothing is drawn either.
    if (!f->depth || !scene->getSetResolve(6) || !f->colour || !mpVelocityMap) return false;
    // Tests mCurrentResolution, the setting the textures were built for, and not the requested
    // one, which may have changed since.
    if (mReconstructBlur ? !mpTileMax || !mpNeighborMax
                         : !mpTempTexture || (mCurrentResolution != 0 && !mpBlurTempTexture))
        return false;
    // Saved before the camera-blur branch can replace the block; end puts it back.
    f->reference = draw->getBinding(OBJ_MOTION_REFERENCE);
    if (mCameraBlur)
        if (f32* b = draw->writeConstantBlockSized(OBJ_MOTION_REFERENCE, kReferenceWords)) {
            // Three matrices of 16 floats fill the 48 words. velocitySection looks the block up
            // again and uses its first matrix, the view-projection.
            std::memcpy(b, draw->getViewProjectionMatrix(), sizeof(VxMatrix));
            std::memcpy(b + 16, draw->getViewMatrix(), sizeof(VxMatrix));
            std::memcpy(b + 32, draw->getProjectionMatrix(), sizeof(VxMatrix));
        }
    // The later sections redirect output, so the scene's own views are kept here for the stretch
    // composite.
    f->sceneDepth = scene->getDepthTarget(kSet);
    f->sceneColour = scene->getTargetTexture(kSet, 0);
    selectPassTarget(draw);
    const s32* current = draw->getState().renderState.viewport[0];
    // Copied by value, because later setViewport calls change the state this pointer leads into.
    std::memcpy(f->v, current, sizeof f->v);
    f->size[0] = static_cast<s32>(mWidth), f->size[1] = static_cast<s32>(mHeight);
    if (!mReconstructBlur) nScreenPass::setScreenRaster(draw);
    // The blur reads this copy while it writes the scene target, so it has to be taken before the
    // first blur pass draws.
    draw->copyTargetToTexture(f->colour, 0, 0);
    if (mReconstructBlur) nScreenPass::setScreenRaster(draw);
    return true;
}

// Restores the motion reference for whatever draws next. If none was bound at begin, the default
// binding is put back instead.
void uMotionBlurFilter::end(cDraw* draw, const Frame& f) {
    if (f.reference.mValue)
        draw->setBinding(OBJ_MOTION_REFERENCE, f.reference.mValue, f.reference.mKey);
    else
        draw->bindDefault(OBJ_MOTION_REFERENCE, OBJ_MOTION_REFERENCE);
}

// Fills the velocity map in two layers: a screen quad with the camera's motion for the whole
// viewport, then the units drawn over it with their own. It relies on begin having filled the
// frame and checked the map.
void uMotionBlurFilter::velocitySection(cDraw* draw, const Frame& f) {
    using namespace nScreenPass;
    // Depths are handed over as fractions of the limit, so each depth bias is scaled by the same
    // factor.
    const f32 inverseLimit = 1.0f / mDepthLimit;
    draw->beginSection(kVelocityDrawMode, "Velocity");

    // The camera's motion: the current clip position carried into the
    // reference view.
    if (f32* b = draw->writeConstantBlock(OBJ_MOTION, kMotionWords)) {
        b[0] = inverseLimit;
        b[1] = mFBDepthBias * inverseLimit;
        b[2] = mFBLimit;
        b[3] = mReconstructBlur ? 2.0f * mRBScale : 4.0f * mFBScale;
        const VxMatrix& m5 = *draw->getViewMatrix5();
        const f32* reference = boundBlock(draw, OBJ_MOTION_REFERENCE);
        VxMatrix p;
        // With no reference block bound, the current view-projection stands in for it.
        if (reference)
            std::memcpy(&p, reference, sizeof p);
        else
            p = *draw->getViewProjectionMatrix();
        const VxMatrix r = vxMul(m5, p);
        std::memcpy(b + 4, &r, sizeof r);
    }
    draw->setRenderTargetSet(kVelocitySet, false);
    draw->mSortWord = kVelocitySet;
    nDraw::DepthStencilView* depth = f.sceneDepth;
    // The depth view has to match the map's size: the filter's own when one was built, otherwise
    // the scene's.
    if (!mReconstructBlur && mpVelocityDepth) depth = mpVelocityDepth->getDepthStencilView(0);
    draw->setRenderTarget(mpVelocityMap->getRenderTargetView(0), depth, 0);
    draw->setTechnique(kScreenPassTechnique, 1);
    draw->bindTexture(OBJ_INPUT_B, f.depth);
    bindMotionBlurVariant(draw, kCameraVelocity, kCameraVelocityKey);
    useBlendBinding(draw, OBJ_BLEND);
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH_VELOCITY).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    s32 v[4];
    // The quad covers the viewport scaled to the map's size, while its source rectangle stays in
    // full-size pixels.
    scaleRect(f.v, mWidth, mHeight, mpVelocityMap->getWidth(), mpVelocityMap->getHeight(), v);
    draw->setViewport(v);
    drawScreenQuad(draw, v, f.v, f.size);

    // The units' own velocities, culled at the depth limit.
    if (f32* b = draw->writeConstantBlock(OBJ_MOTION, kMotionWords)) {
        b[0] = inverseLimit;
        b[1] = mSBDepthBias * inverseLimit;
        if (mReconstructBlur) {
            // The limit is 20 pixels as a fraction of the width, about 0.0104 at 1920. That is the
            // tile size used in movePassC.
            b[2] = 20.0f / static_cast<f32>(f.colour->getWidth());
            b[3] = mRBScale * 0.5f;
        } else {
            b[2] = mOBLimit;
            b[3] = mSBScale;
        }
    }
    // In stretch mode the units are drawn only with mStretchBlur on; otherwise the map holds the
    // camera's motion alone.
    if (mReconstructBlur || mStretchBlur) {
        const cDraw::Binding cull = draw->getBinding(OBJ_CULL);
        const VxMatrix& p = *draw->getProjectionMatrix();
        // Projects the view-space point at z = -mDepthLimit to find the depth at which units are
        // culled. In a perspective matrix with m[2][3] = -1 and m[3][3] = 0, w is the limit
        // itself. A zero w gives depth 0 instead of a division by zero.
        const f32 w = -mDepthLimit * p.m[2][3] + p.m[3][3];
        const f32 z = w != 0.0f ? (-mDepthLimit * p.m[2][2] + p.m[3][2]) / w : 0.0f;
        draw->writeCullBlock(*draw->getViewMatrix5(), z, p.m[2][2] < 0.0f);
        u32& options = draw->editState().shaderOptions;
        // Set or cleared explicitly, so a bit left by earlier drawing can't carry over into the
        // other mode.
        options = mReconstructBlur ? options | kVelocityOption : options & ~kVelocityOption;
        if (sUnit* units = sUnit::getInstance()) units->draw(draw);
        // Puts back the cull block that was bound before, so later draws are not cut at the blur's
        // depth limit.
        if (cull.mValue)
            draw->setBinding(OBJ_CULL, cull.mValue, cull.mKey);
        else
            draw->bindDefault(OBJ_CULL, OBJ_CULL);
    }
    draw->endSection();
}

// Reduces the velocity map to one maximum per tile, spreads it among neighbouring tiles, then
// blurs the scene with both the full map and the spread tiles.
void uMotionBlurFilter::drawReconstruct(cDraw* draw) {
    using namespace nScreenPass;
    Frame f{};
    if (!begin(draw, &f)) return;
    velocitySection(draw, f);

    const s32 tile[4] = {0, 0, sizeOf(mpTileMax, false), sizeOf(mpTileMax, true)};
    const s32 tileSize[2] = {tile[2], tile[3]};
    const struct {
        nDraw::Texture *target, *input;
        u32 entry, key;
    } tilePasses[2] = {{mpTileMax, mpVelocityMap, kTileMax, kTileMaxKey},
                       {mpNeighborMax, mpTileMax, kNeighborMax, kNeighborMaxKey}};
    // The order is fixed: the second pass reads the tile target that the first one has just
    // written.
    for (const auto& p : tilePasses) {
        // Each pass is bracketed because it redirects the output. The blur loop below sets no
        // target and draws to the one in place before.
        const bool pushed = draw->pushState(false);
        draw->setRenderTarget(p.target->getRenderTargetView(0), nullptr, 0);
        draw->setTechnique(kScreenPassTechnique, 0);
        draw->bindTexture(OBJ_INPUT_C, p.input);
        bindMotionBlurVariant(draw, p.entry, p.key);
        useScreenStates(draw, OBJ_BLEND);
        draw->setViewport(tile);
        drawScreenQuad(draw, tile, tile, tileSize);
        if (pushed) draw->popState(false);
    }

    const s32 whole[4] = {0, 0, sizeOf(f.colour, false), sizeOf(f.colour, true)};
    const s32 wholeSize[2] = {whole[2], whole[3]};
    // mFeedbackNum counts the extra passes, capped at kMaxFeedback. The loop includes its upper
    // bound, so zero still gives one pass.
    const u32 count = mFeedbackNum < kMaxFeedback ? mFeedbackNum : kMaxFeedback;
    for (u32 i = 0; i <= count; ++i) {
        const bool pushed = draw->pushState(false);
        // Pass 0 reads the copy made in begin. Each later pass copies the target again, so it
        // blurs the previous pass's result.
        if (i > 0) draw->copyTargetToTexture(f.colour, 0, 0);
        draw->setTechnique(kScreenPassTechnique, 0);
        draw->bindTexture(OBJ_INPUT_A, f.colour);
        draw->bindTexture(OBJ_INPUT_B, f.depth);
        draw->bindTexture(OBJ_INPUT_C, mpVelocityMap);
        draw->bindTexture(OBJ_INPUT_D, mpNeighborMax);
        bindMotionBlurVariant(draw, kReconstruct, kReconstructKey);
        useScreenStates(draw, OBJ_BLEND);
        draw->setViewport(whole);
        drawScreenQuad(draw, whole, whole, wholeSize);
        if (pushed) draw->popState(false);
    }
    end(draw, f);
}

// Prepares the scene into mpTempTexture, fills the velocity map, then repeats a weighted blur
// along it. Reduced sizes blur off screen and composite at the end; full size blurs directly in
// the scene target.
void uMotionBlurFilter::drawStretch(cDraw* draw) {
    using namespace nScreenPass;
    Frame f{};
    if (!begin(draw, &f)) return;

    // The source: the scene prepared into "Temp".
    s32 vs[4];
    scaleRect(f.v, mWidth, mHeight, mpTempTexture->getWidth(), mpTempTexture->getHeight(), vs);
    // Truncation in scaleRect can leave the height a pixel off, such as 1079 for 1080. A
    // difference of one is snapped to the viewport's height so that a full-size pass is not
    // resampled.
    if (vs[3] != f.v[3] && vs[3] - f.v[3] <= 1 && f.v[3] - vs[3] <= 1) vs[3] = f.v[3];
    draw->beginSection(1, "MotionBlurSource");
    draw->setRenderTargetSet(kSourceSet, false);
    draw->mSortWord = kSourceSet;
    if (f32* b = draw->writeConstantBlock(OBJ_MOTION, kMotionWords)) {
        b[0] = 1.0f / mDepthLimit;
        b[1] = mFBDepthBias / mDepthLimit;
        b[2] = mFBLimit;
        b[3] = mFBScale;
    }
    draw->setRenderTarget(mpTempTexture->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, f.colour);
    draw->bindTexture(OBJ_INPUT_B, f.depth);
    draw->setTechnique(kScreenPassTechnique, 0);
    bindMotionBlurVariant(draw, kSource, kSourceKey);
    useScreenStates(draw, OBJ_BLEND);
    draw->clearOutsideViewport(15, kZero, 1.0f, 0);
    draw->setViewport(vs);
    drawScreenQuad(draw, vs, f.v, f.size);
    draw->endSection();

    // The map has to be complete before the iterations below, each of which reads it.
    velocitySection(draw, f);

    const u32 count = mFeedbackNum < kMaxFeedback ? mFeedbackNum : kMaxFeedback;
    // Sample level 1 selects variants 0 and 1, any other level 2 and 3, and the median switch adds
    // one. Level 0 with the median on gives index 3, entry 1595.
    const u32 pick = (mSampleLevel == 1 ? 0u : 2u) + (mMedianBlur ? 1u : 0u);
    bool pushed = draw->pushState(false);
    auto iterationBlock = [&](u32 i) {
        // The iterations fill in just the fourth word, the weight of this pass.
        if (f32* b = draw->writeConstantBlockSized(OBJ_MOTION, kMotionWords)) b[3] = iterationWeight(i, count);
    };
    if (mCurrentResolution != 0) {
        bindVariant(draw, OBJ_RESOLUTION, kReduced, kReducedKey);
        draw->bindTexture(OBJ_INPUT_C, mpVelocityMap);
        useScreenStates(draw, OBJ_BLEND);
        const s32 size[2] = {sizeOf(mpBlurTempTexture, false), sizeOf(mpBlurTempTexture, true)};
        nDraw::Texture* last = mpTempTexture;
        for (u32 i = 0; i <= count; ++i) {
            // Even passes write mpBlurTempTexture and odd ones mpTempTexture, each reading the
            // other, so no pass samples its own target. With count = 1 the result ends in
            // mpTempTexture, which is why last is tracked.
            nDraw::Texture* into = i % 2 == 0 ? mpBlurTempTexture : mpTempTexture;
            draw->setRenderTarget(into->getRenderTargetView(0), nullptr, 0);
            iterationBlock(i);
            draw->bindTexture(OBJ_INPUT_A, i % 2 == 0 ? mpTempTexture : mpBlurTempTexture);
            draw->setTechnique(kScreenPassTechnique, 0);
            bindMotionBlurVariant(draw, kIteration[pick], kIterationKey[pick]);
            draw->setViewport(vs);
            drawScreenQuad(draw, vs, vs, size);
            last = into;
        }
        // Drops the iteration state before the composite and pushes again, so the single pop after
        // the branches serves both of them.
        if (pushed) draw->popState(false);
        pushed = draw->pushState(false);
        // Returns to the scene views saved by begin. The quad covers the full viewport, which
        // scales the reduced result back up.
        draw->setRenderTarget(f.sceneColour, f.sceneDepth, 0);
        draw->setTechnique(kScreenPassTechnique, 0);
        draw->bindTexture(OBJ_INPUT_A, last);
        useScreenStates(draw, OBJ_BLEND_COMPOSITE);
        bindMotionBlurVariant(draw, kStretchComposite, kStretchCompositeKey);
        draw->setViewport(f.v);
        drawScreenQuad(draw, f.v, f.v, f.size);
    } else {
        // Clears the reduced-size variant that the other branch binds, since these passes run at
        // full size.
        draw->bindDefault(OBJ_RESOLUTION, OBJ_RESOLUTION);
        for (u32 i = 0; i <= count; ++i) {
            // The first pass reads the prepared source; later ones read a fresh copy of the
            // target, which holds the blur so far.
            if (i > 0) draw->copyTargetToTexture(mpTempTexture, 0, 0);
            iterationBlock(i);
            draw->bindTexture(OBJ_INPUT_A, mpTempTexture);
            draw->bindTexture(OBJ_INPUT_C, mpVelocityMap);
            useScreenStates(draw, OBJ_BLEND);
            draw->setTechnique(kScreenPassTechnique, 0);
            bindMotionBlurVariant(draw, kIteration[pick], kIterationKey[pick]);
            draw->setViewport(f.v);
            drawScreenQuad(draw, f.v, f.v, f.size);
        }
    }
    if (pushed) draw->popState(false);
    end(draw, f);
}
