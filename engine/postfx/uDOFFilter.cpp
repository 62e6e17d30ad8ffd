/*
 * Blurs the scene by its depth around a focal distance and paints the result back over it.
 * movePassC has to run first: it makes the work textures, and each draw method returns early while
 * one it needs is null. draw picks the method by mbGSDOF; both turn the plane distances into
 * screen depths with focusDepths, write them to block OBJ_DOF, render into work textures and
 * composite into set 22. setNear and setFar limit their values by mFocal and the camera of
 * viewport 0, while drawing takes its view from the context.
 */
#include "engine/postfx/uDOFFilter.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uDOFFilter, uFilter, 0);

namespace {

// Pass variants of the screen-pass program and the keys they are bound with.
constexpr u32 kReduce = 2078, kReduceKey = 0x9316681Eu;
constexpr u32 kDofComposite[3] = {2080, 2081, 2082};
constexpr u32 kDofCompositeKey[3] = {0x9D055820u, 0x15DD4821u, 0xA867A822u};

void bindDofVariant(cDraw* draw, u32 entry, u32 key) {
    nScreenPass::bindVariant(draw, uDOFFilter::OBJ_PASS_VARIANT, entry, key);
}

// (p, 1) times m, all four columns.
VxVector4 clipOf(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r;
    f32* out = &r.x;
    for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    return r;
}

uCamera* viewportCamera(u32 viewport) {
    const sCamera* cameras = sCamera::getInstance();
    return cameras ? cameras->getViewportCamera(viewport) : nullptr;
}

}  // namespace

uDOFFilter::uDOFFilter() {
    mPriority = 16;
    // Colour: source x source alpha + destination x (1 - source alpha);
    // alpha: the larger of the two.
    nDraw::BlendState::Desc blend{0x000A0802u, 0x00040101u, {}};
    // Every render target's write mask is opened to all four channels, because the braces above
    // leave the masks at zero, which would write nothing.
    for (u8& m : blend.writeMask) m = 0xF;
    mpCompositeBlendState = new nDraw::BlendState(blend);
    // No depth test or writes; stencil off with full masks.
    mpSpriteDepthState = new nDraw::DepthStencilState(nDraw::DepthStencilState::Desc{0x007FFF8Cu, 0x00700070u});
}

uDOFFilter::~uDOFFilter() {
    nScreenPass::releaseTexture(mpTempTexture[0]);
    nScreenPass::releaseTexture(mpTempTexture[1]);
    nScreenPass::releaseTexture(mpTempAccTexture);
    if (mpDiaphragm) mpDiaphragm->release();
    mpDiaphragm = nullptr;
    if (mpCompositeBlendState) mpCompositeBlendState->release();
    mpCompositeBlendState = nullptr;
    if (mpSpriteDepthState) mpSpriteDepthState->release();
    mpSpriteDepthState = nullptr;
}

void uDOFFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mType", &mType);
    list->addMember<VX_TYPE_U32>(this, "mBlurType", &mBlurType);
    list->addMember<VX_TYPE_F32>(this, "mBlurSize", &mBlurSize);
    list->addMember<VX_TYPE_VECTOR3>(this, "mGradateColor", &mGradateColor);
    list->addAccessor<VX_TYPE_U32, &uDOFFilter::getBlurCount, &uDOFFilter::setBlurCount>(this, "mBlurCount");
    list->addMember<VX_TYPE_F32>(this, "mNearBlurLimit", &mNearBlurLimit);
    list->addMember<VX_TYPE_F32>(this, "mFarBlurLimit", &mFarBlurLimit);
    // mFocal is registered ahead of mNear and mFar because their setters clamp against the focal
    // distance held at that moment.
    list->addAccessor<VX_TYPE_F32, &uDOFFilter::getFocal, &uDOFFilter::setFocal>(this, "mFocal");
    list->addAccessor<VX_TYPE_F32, &uDOFFilter::getNear, &uDOFFilter::setNear>(this, "mNear");
    list->addAccessor<VX_TYPE_F32, &uDOFFilter::getFar, &uDOFFilter::setFar>(this, "mFar");
    list->addAccessor<VX_TYPE_BOOL, &uDOFFilter::getGSDOF, &uDOFFilter::setGSDOF>(this, "mbGSDOF");
    list->addMember<VX_TYPE_F32>(this, "mAperture", &mAperture);
    list->addMember<VX_TYPE_F32>(this, "mFocalLength", &mFocalLength);
    list->addMember<VX_TYPE_F32>(this, "mCoCScale", &mCoCScale, kAttrComputed);
    list->addMember<VX_TYPE_F32>(this, "mCoCBias", &mCoCBias, kAttrComputed);
    list->addMember<VX_TYPE_F32>(this, "mLowCoCScale", &mLowCoCScale);
    list->addCustom(this, "mpDiaphragm", "resource", &mpDiaphragm);
}

void uDOFFilter::setNear(f32 value) {
    // With mFocal 1000, a value of 1500 becomes 1000; with a camera near plane of 10, a value of 3
    // becomes 10. setFocal does not repeat this clamp, so set the focal distance first.
    mNear = value > mFocal ? mFocal : value;
    if (const uCamera* camera = viewportCamera(0))
        if (camera->mNearPlane > mNear) mNear = camera->mNearPlane;
    if (mNear < 0.0f) mNear = 0.0f;
}

void uDOFFilter::setFar(f32 value) {
    mFar = mFocal > value ? mFocal : value;
    // The far plane is the last limit applied: with mFocal 1000 and a far plane of 50000, 200000
    // becomes 50000 and 500 becomes 1000. Without a camera only the focal limit holds.
    if (const uCamera* camera = viewportCamera(0))
        if (mFar > camera->mFarPlane) mFar = camera->mFarPlane;
}

void uDOFFilter::movePassC() {
    const sRender* render = sRender::getInstance();
    const u32 w = render ? render->mScreenSize.w : 0, h = render ? render->mScreenSize.h : 0;
    if (mbGSDOF) {
        // Each resource is made only while its pointer is null, so this can run every pass at
        // little cost, and a diaphragm that could not be fetched is asked for again. Changing
        // method leaves the other method's textures in place until the destructor.
        if (!mpDiaphragm)
            if (sResource* resources = sResource::getInstance())
                mpDiaphragm = resources->getResource(&rTexture::DTI, kDiaphragmPath, sResource::REQ_LOAD_NOW);
        if (!mpTempAccTexture) mpTempAccTexture = nScreenPass::workTarget(w, h, 1, 2);
        return;
    }
    const u32 format = render && render->mSRGBEnable ? 9 : 7;
    // The pair is half the screen each way, 960 x 540 for 1920 x 1080, and both share one format
    // so the blur can pass the image back and forth between them.
    for (nDraw::Texture*& t : mpTempTexture)
        if (!t) t = nScreenPass::workTarget(w / 2, h / 2, 1, format);
}

void uDOFFilter::writeBlurConstants(cDraw* draw, const Depths& d, bool lens) const {
    f32* b = draw->writeConstantBlock(OBJ_DOF);
    if (!b) return;
    // Only the mType 0 composite uses the lens terms. Without them entries 0 to 35 and 44 to 46
    // are left unwritten, so a program that reads them needs lens set.
    if (lens && mpTempTexture[0]) {
        u32 width = 0, height = 0;
        nScreenPass::renderSize(draw, &width, &height);
        const f32 tw = static_cast<f32>(mpTempTexture[0]->getWidth());
        const f32 th = static_cast<f32>(mpTempTexture[0]->getHeight());
        for (u32 i = 0; i < kDiscTaps; ++i) {
            // Turns texel offsets into texture coordinates: on a work texture 960 wide, the second
            // tap's 0.527837 becomes about 0.00055. Each tap takes four floats, so the eight fill
            // entries 0 to 31.
            b[4 * i] = kDisc[i][0] / tw;
            b[4 * i + 1] = kDisc[i][1] / th;
            b[4 * i + 2] = 0.0f;
            b[4 * i + 3] = 0.0f;
        }
        b[32] = 1.0f / tw, b[33] = 1.0f / th;
        b[34] = 1.0f / static_cast<f32>(width), b[35] = 1.0f / static_cast<f32>(height);
        b[44] = mCoCScale, b[45] = mCoCBias, b[46] = mLowCoCScale;
    }
    b[36] = mGradateColor.x, b[37] = mGradateColor.y, b[38] = mGradateColor.z;
    b[39] = d.focal, b[40] = d.nearDepth, b[41] = d.farDepth;
    b[42] = mNearBlurLimit, b[43] = mFarBlurLimit;
    // Spans go in as reciprocals, so the shader can scale a depth difference by multiplying: focal
    // 0.75 and near 0.5 give 4.
    b[47] = 1.0f / (d.focal - d.nearDepth);
    b[48] = 1.0f / (d.farDepth - d.focal);
}

uDOFFilter::Depths uDOFFilter::focusDepths(const cDraw* draw) const {
    const f32* eye = draw->getEyePosition();
    const f32* dir = draw->getViewDirection();
    const VxMatrix viewProjection = vxMul(*draw->getViewMatrix(), *draw->getProjectionMatrix());
    auto depthOf = [&](f32 distance) {
        // Takes the point at this distance from the eye along the view direction and projects it.
        // Depth is not linear in distance, so the three planes have to be projected one by one.
        const VxVector4 p = {eye[0] + dir[0] * distance, eye[1] + dir[1] * distance, eye[2] + dir[2] * distance, 1.0f};
        const VxVector4 clip = clipOf(p, viewProjection);
        return nScreenPass::saturate(clip.w != 0.0f ? clip.z / clip.w : 0.0f);
    };
    Depths d;
    d.focal = depthOf(mFocal);
    d.nearDepth = depthOf(mNear);
    d.farDepth = depthOf(mFar);
    // Distant planes can land on the same depth: if near and far both saturate to 1, far becomes
    // 1.00001, which keeps the range between them above zero.
    if (d.farDepth - d.nearDepth <= 0.0f) d.farDepth = d.nearDepth + 0.00001f;
    return d;
}

void uDOFFilter::updateCoC(const cDraw* draw, f32 focalDepth) {
    const f32 n = draw->getNearClip();
    VxMatrix inverse;
    vxInverseOrIdentity(*draw->getProjectionMatrix(), &inverse);
    // Recovers the far clip distance from the projection by taking the point at depth 1 back into
    // view space. The sign is flipped because the view looks down negative z.
    const VxVector4 q = clipOf({0.0f, 0.0f, 1.0f, 1.0f}, inverse);
    const f32 f = -(q.z / q.w);
    // focalDepth is the projected 0 to 1 depth, not a distance. With aperture 1, focal length
    // 0.25, focalDepth 0.5, n 1 and f 2, the bias is 0.125 / 0.5 = 0.25 and the scale 0.5 / 0.5 =
    // 1.
    mCoCBias = mAperture * mFocalLength * focalDepth * (f - n) / ((focalDepth - mFocalLength) * n * f);
    mCoCScale = (n - focalDepth) * mAperture / (n * focalDepth);
}

void uDOFFilter::draw(cDraw* draw) {
    // After mbGSDOF changes, the chosen method draws nothing until movePassC has made its
    // textures.
    if (mbGSDOF)
        drawSprites(draw);
    else
        drawBlur(draw);
}

void uDOFFilter::drawBlur(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    if (!scene || (render && render->getStereo())) return;
    if (!viewportCamera(draw->mView)) return;
    nDraw::Texture* half = scene->mpMainTargetReduction;
    nDraw::Texture* depth = scene->mpDepthTexture;
    // All the early returns come before pushState, so none of them leaves a pushed state behind.
    if (!half || !depth || !mpTempTexture[0] || !mpTempTexture[1]) return;

    u32 width = 0, height = 0;
    nScreenPass::renderSize(draw, &width, &height);
    const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};
    const bool pushed = draw->pushState(false);
    selectPassTarget(draw);

    const Depths d = focusDepths(draw);
    // Has to come before writeBlurConstants, which copies mCoCScale and mCoCBias into the block
    // when the lens terms are wanted.
    updateCoC(draw, d.focal);

    // The reduction.
    useScreenStates(draw, OBJ_BLEND);
    writeBlurConstants(draw, d, mType == 0);
    s32 v[4], vh[4];
    f32 clamp[4];
    halfViewport(draw, width, height, v, vh, clamp);
    draw->setRenderTarget(mpTempTexture[0]->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, half);
    draw->bindTexture(OBJ_INPUT_B, depth);
    draw->setTechnique(kScreenPassTechnique, 0);
    bindDofVariant(draw, kReduce, kReduceKey);
    draw->bindDefault(OBJ_DOWN_SWITCH, OBJ_DOWN_SWITCH);
    const f32 all = allOnes();
    drawScreenPassEx(draw, vh, v, size, all, clamp[0], clamp[1], clamp[2], clamp[3]);

    // Types 0 and 2 blur with point sampling and type 1 with linear; any other value keeps the
    // sampler already bound.
    if (mBlurType == 0 || mBlurType == 2)
        draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_SAMPLER_POINT);
    else if (mBlurType == 1)
        draw->bindDefault(OBJ_INPUT_SAMPLER, OBJ_SAMPLER_LINEAR);

    // Works between the two textures within the half-size viewport; the composite below reads the
    // result from mpTempTexture[0].
    drawSeparableBlur(draw, mpTempTexture, vh, clamp, mBlurCount, mBlurSize);

    // Back over the scene. A type past the three composites keeps the
    // variant the context holds.
    if (mType < 3) bindDofVariant(draw, kDofComposite[mType], kDofCompositeKey[mType]);
    draw->setRenderTarget(scene->getTargetTexture(kCompositeSet, 0), nullptr, 0);
    draw->bindTexture(OBJ_INPUT_A, half);
    draw->bindTexture(OBJ_INPUT_B, depth);
    draw->bindTexture(OBJ_INPUT_E, mpTempTexture[0]);
    nScreenPass::useBlendBinding(draw, OBJ_BLEND_COMPOSITE);
    drawScreenPassEx(draw, v, v, size, all, 0.0f, 0.0f, 1.0f, 1.0f);
    if (pushed) draw->popState(false);
}

void uDOFFilter::spriteViewports(u32 w, u32 h, s32 out[4][4]) {
    // Rectangles are left, top, right, bottom. A 1920 x 1080 scene gives (0, 0, 960, 540), (960,
    // 0, 1920, 540), (0, 810, 480, 1080) and (960, 810, 1440, 1080). Halves and quarters round
    // down, so odd sizes stay inside the target.
    const s32 w2 = static_cast<s32>(w / 2), h2 = static_cast<s32>(h / 2);
    const s32 w4 = static_cast<s32>(w / 4), h4 = static_cast<s32>(h / 4);
    const s32 rects[4][4] = {
        {0, 0, w2, h2}, {w2, 0, 2 * w2, h2}, {0, h2 + h4, w4, h2 + 2 * h4}, {w2, h2 + h4, w2 + w4, h2 + 2 * h4}};
    std::memcpy(out, rects, sizeof rects);
}

void uDOFFilter::drawSprites(cDraw* draw) {
    using namespace nScreenPass;
    nDraw::Scene* scene = draw ? draw->getScene() : nullptr;
    const sRender* render = sRender::getInstance();
    if (!scene || (render && render->getStereo())) return;
    if (!viewportCamera(draw->mView)) return;
    nDraw::Texture* colour = scene->getSetResolve(kCompositeSet);
    nDraw::Texture* depth = scene->mpDepthTexture;
    if (!colour || !depth || !mpTempAccTexture) return;
    const rTexture* diaphragm = mpDiaphragm ? mpDiaphragm->as<rTexture>() : nullptr;
    // The resource must be an rTexture, be loaded and own a device texture; until then the whole
    // effect is skipped.
    if (!diaphragm || !mpDiaphragm->isLoaded() || !diaphragm->getTexture()) return;
    // The sprites' stream: the scene system's ramp 0, 1, ..., 4095.
    const sScene* sceneSystem = sScene::getInstance();
    nDraw::VertexBuffer* ramp = sceneSystem ? sceneSystem->getMesh(sScene::MESH_INDEX_STREAM) : nullptr;
    if (!ramp) return;

    u32 width = 0, height = 0;
    nScreenPass::renderSize(draw, &width, &height);
    const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};
    const s32* current = draw->getState().renderState.viewport[0];
    // Kept by value, since setViewports below replaces the current viewport and the final
    // composite needs the rectangle the pass began with.
    const s32 r[4] = {current[0], current[1], current[2], current[3]};
    const bool pushed = draw->pushState(false);
    selectPassTarget(draw);
    const Depths d = focusDepths(draw);

    // The accumulation.
    static const f32 kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    draw->setRenderTarget(mpTempAccTexture->getRenderTargetView(0), nullptr, 0);
    // The sprites add up in this target, so what the last frame left there has to be cleared
    // first.
    draw->clear(1, kZero, 0.0f, 0);
    draw->setTechnique(kSpriteTechnique, 0);
    draw->bindTexture(OBJ_INPUT_A, colour);
    draw->bindTexture(OBJ_INPUT_B, depth);
    draw->bindTexture(OBJ_INPUT_C, diaphragm->getTexture());
    nScreenPass::useBlendBinding(draw, OBJ_BLEND_SPRITE);
    if (mpSpriteDepthState) draw->setDepthStencilState(mpSpriteDepthState);
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    setScreenRaster(draw);
    s32 regions[4][4];
    spriteViewports(width, height, regions);
    draw->setViewports(4, regions);
    if (f32* b = draw->writeConstantBlock(OBJ_DOF)) {
        b[36] = mGradateColor.x, b[37] = mGradateColor.y, b[38] = mGradateColor.z;
        b[39] = d.focal;
        b[42] = mNearBlurLimit, b[43] = mFarBlurLimit;
        b[44] = 1.0f;
        b[46] = mBlurSize * 4.0f * 1.5f;
        const f32 nearSpan = d.focal - d.nearDepth, farSpan = d.farDepth - d.focal;
        // Unlike the blur method, the near reciprocal is negative here. Both spans have a floor of
        // 0.0001, so a focal plane lying on the near or far plane gives a magnitude of 10000
        // instead of a division by zero.
        b[47] = -1.0f / (0.0001f <= nearSpan ? nearSpan : 0.0001f);
        b[48] = 1.0f / (0.0001f <= farSpan ? farSpan : 0.0001f);
        b[52] = b[53] = b[54] = b[55] = 0.0f;
    }
    draw->setVertexFormat(0, kSpriteFormat);
    cDraw::State& state = draw->editState();
    nDraw::VertexBindingBlock& stream = state.unitVertices;
    // The stream is rebound only if it differs, and the changed flag tells commitState to take up
    // the new binding.
    if (stream.buffers[0] != ramp || stream.strides[0] != 4 || stream.offsets[0] != 0) {
        stream.buffers[0] = ramp;
        stream.strides[0] = 4;
        stream.offsets[0] = 0;
        state.unitVerticesChanged = true;
    }
    ramp->markUsed();
    draw->setPrimitive(0);
    draw->commitState();
    // One point per column of the half-size grid, one instance per row; the
    // ramp holds 4096 columns, so a wider grid is cut there rather than read
    // past it.
    const u32 columns = width / 2 > kRampLength ? kRampLength : width / 2;
    const u32 status = draw->getStatus();
    // Read after commitState so that it reflects this batch. A capture records the draw
    // regardless; otherwise both failure flags must be clear.
    if ((status & cDraw::STATUS_CAPTURE) || !(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS))) {
        if (auto* rec =
                static_cast<nDraw::DrawInstancedRecord*>(draw->allocCommand(sizeof(nDraw::DrawInstancedRecord)))) {
            *rec = nDraw::DrawInstancedRecord{};
            rec->header = nDraw::commandHeader(nDraw::CMD_DRAW_INSTANCED);
            rec->count = columns;
            // At 1920 x 1080 this makes 540 instances of 960 points, 518400 sprites in one draw.
            rec->instanceCount = height / 2;
            draw->recordDraw(rec);
        }
    }
    // Stands outside the test so that the draw is closed even when no record was made.
    draw->endDraw();

    // Back over the scene.
    draw->setRenderTarget(scene->getTargetTexture(kCompositeSet, 0), nullptr, 0);
    draw->setTechnique(kScreenPassTechnique, 0);
    bindDofVariant(draw, kSpriteComposite, kSpriteCompositeKey);
    if (mpCompositeBlendState) {
        draw->setBlendState(mpCompositeBlendState);
        draw->setBlendFactor(0xFFFFFFFFu);
    }
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    const s32 whole[4] = {0, 0, size[0], size[1]};
    // Puts one full-size viewport back in place of the four sprite regions before the composite.
    draw->setViewport(whole);
    draw->bindTexture(OBJ_INPUT_A, colour);
    draw->bindTexture(OBJ_INPUT_B, depth);
    draw->bindTexture(OBJ_INPUT_D, mpTempAccTexture);
    drawScreenPassEx(draw, r, r, size, allOnes(), 0.0f, 0.0f, 1.0f, 1.0f);
    if (pushed) draw->popState(false);
}
