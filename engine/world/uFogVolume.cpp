// The fog volume: the shape's nearest and farthest depth per pixel, drawn
// into the volume textures before the fog passes, which then fog only what
// lies inside the shape.

#include "engine/model/rModel.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/rImplicitSurface.h"
#include "engine/world/uFog.h"

namespace {

constexpr u32 kTriangleList = 3;
constexpr u32 kClearColourAndDepth = 0x1F;

// A volume texture of the right size: kept when it has it, else made anew.
bool keepOrMake(nDraw::Texture** texture, u32 width, u32 height) {
    // Only the size is compared, since format and usage are the same for each volume texture.
    if (*texture && (*texture)->getWidth() == width && (*texture)->getHeight() == height) return true;
    if (*texture) (*texture)->release();
    *texture = new nDraw::Texture(width, height, 1, 1, uFog::kVolumeTextureFormat, nDraw::Buffer::USAGE_RENDER_TARGET,
                                  0, nullptr, nullptr);
    // A texture without a render-target view counts as failed. It is released and the pointer
    // nulled, so callers see either a usable texture or null, and a later call starts afresh.
    if ((*texture)->getRenderTargetView(0)) return true;
    (*texture)->release();
    *texture = nullptr;
    return false;
}

// The box around a shape-space box placed by the world matrix: the boxes of
// the file are the shape's own, the view sees the placed shape.
void worldBox(const VxMatrix& world, const VxVector4 box[2], VxVector4 out[2]) {
    // Builds the box per output axis without transforming eight corners: start at the translation,
    // then add the smaller and larger product of each input axis. With a translation of 10 and one
    // matrix entry of 2, the range -1 to 3 gives 8 to 16; an entry of -2 swaps the ends and gives
    // 4 to 12.
    const f32 lo[3] = {box[0].x, box[0].y, box[0].z}, hi[3] = {box[1].x, box[1].y, box[1].z};
    f32 mn[3], mx[3];
    for (int c = 0; c < 3; ++c) {
        mn[c] = mx[c] = world.m[3][c];
        for (int r = 0; r < 3; ++r) {
            const f32 a = lo[r] * world.m[r][c], b = hi[r] * world.m[r][c];
            mn[c] += a < b ? a : b;
            mx[c] += a < b ? b : a;
        }
    }
    out[0] = {mn[0], mn[1], mn[2], 0.0f};
    out[1] = {mx[0], mx[1], mx[2], 0.0f};
}

}  // namespace

bool uFog::prepareVolumeTextures(u32 width, u32 height) {
    // False here also means that no volume is wanted or the size is empty, not just that a texture
    // failed.
    if (mHeightType != 3 || !hasShape() || width == 0 || height == 0) return false;
    bool made = keepOrMake(&mpFrontDepth, width, height);
    // The call stands before "&& made" so that it runs even after an earlier failure; reversed,
    // the short circuit would skip the remaining textures.
    made = keepOrMake(&mpFrontDepthCopy, width, height) && made;
    if (mUseHighPrecisionModel) {
        made = keepOrMake(&mpBackDepth, width, height) && made;
        made = keepOrMake(&mpBackDepthCopy, width, height) && made;
    }
    return made;
}

void uFog::drawVolumeDepth(cDraw* draw) const {
    if (!draw || mHeightType != 3 || !mpFrontDepth || !hasShape()) return;
    // The fog passes that follow draw with the view, viewport and state as
    // they were.
    const VxMatrix view = *draw->getViewMatrix(), projection = *draw->getProjectionMatrix();
    const f32 viewParam = draw->getViewParam();
    // Points into the draw's own state, which the passes below change, so the four values are
    // copied out.
    const s32* c = draw->getState().renderState.viewport[0];
    const s32 viewport[4] = {c[0], c[1], c[2], c[3]};
    const u32 sortWord = draw->mSortWord;
    // A section starts without the scene: its depth-stencil target is taken
    // here.
    const nDraw::Scene* scene = draw->getScene();
    nDraw::DepthStencilView* depth =
        scene && scene->mpDepthStencil ? scene->mpDepthStencil->getDepthStencilView(0) : nullptr;
    const bool pushed = draw->pushState(false);
    // Tests the key set by movePassB as well as the texture, so the back pass runs only when the
    // fog was set up for high precision.
    if (mpBackDepth && mShaderHeight == kShaderHeightVolumeHigh) {
        draw->beginSection(0xFFFF, "uTestFog: BackDepth");
        drawVolumePass(draw, mpBackDepth, mpBackDepthCopy, depth, true);
        draw->endSection();
    }
    draw->beginSection(0xFFFF, "uTestFog: FrontDepth");
    drawVolumePass(draw, mpFrontDepth, mpFrontDepthCopy, depth, false);
    draw->endSection();
    // Popped only if the push succeeded, to keep the state stack balanced. The sort word and view
    // are put back separately from the copies taken above.
    if (pushed) draw->popState(false);
    draw->mSortWord = sortWord;
    draw->setView(view, projection, viewport, viewParam);
}

void uFog::drawVolumePass(cDraw* draw, nDraw::Texture* target, nDraw::Texture* copy, nDraw::DepthStencilView* depth,
                          bool back) const {
    nDraw::RenderTargetView* colour = target->getRenderTargetView(0);
    // Leaves before touching the draw's state.
    if (!colour) return;
    const s32 rect[4] = {0, 0, static_cast<s32>(target->getWidth()), static_cast<s32>(target->getHeight())};
    const s32 size[2] = {rect[2], rect[3]};
    draw->setView(*draw->getViewMatrix(), *draw->getProjectionMatrix(), rect, 100.0f);
    draw->setViewport(rect);
    draw->setRenderTargetSet(kVolumeTarget, false);
    // Keeps the low five bits, sets bit 5 and clears the rest: a word of 0xE3 becomes 0x23.
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 1u << 5;
    draw->useRasterizerObject(OBJ_VOLUME_RASTER);
    draw->useDepthStencilObject(back ? OBJ_VOLUME_BACK_DEPTH : OBJ_VOLUME_FRONT_DEPTH);
    draw->setRenderTarget(colour, depth, 0);
    draw->setViewport(rect);
    // Where the shape does not reach, the depth stays at the far end.
    const f32 far[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The front pass looks for the nearest depth and so starts from 1; the back pass looks for the
    // farthest and starts from 0. The colour is 1 in both. The depth target bound here is the
    // scene's own, when it has one.
    draw->clear(kClearColourAndDepth, far, back ? 0.0f : 1.0f, 0);
    nScreenPass::useBlendBinding(draw, cDraw::OBJ_BLEND_ALL);
    drawShape(draw);
    // Without a copy target the depth just drawn stays in the volume texture and the pass ends.
    if (!copy || !copy->getRenderTargetView(0)) return;
    // Moves the output to the copy first, because the volume texture is read as an input below and
    // can't be a render target at the same time. The copy needs no depth target.
    draw->setRenderTarget(copy->getRenderTargetView(0), nullptr, 0);
    draw->setViewport(rect);
    nScreenPass::useScreenStates(draw, cDraw::OBJ_BLEND_ALL);
    draw->bindTexture(back ? 922 : 921, target);
    draw->setTechnique(kVolumeCopyTechnique, back ? 1 : 0);
    drawRectQuad(draw, rect, size);
}

void uFog::drawShape(cDraw* draw) const {
    if (!draw) return;
    // Writes the matrix transposed, as three rows of four: each holds one column of mWorld with
    // the translation last, so b[3] is mPos.x. The fourth column is constant (0, 0, 0, 1) and is
    // left out.
    if (f32* b = draw->writeConstantBlock(OBJ_WORLD, 12))
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) b[c * 4 + r] = mWorld.m[r][c];
    draw->setTechnique(kVolumeDepthTechnique, 0);
    cDraw::State& state = draw->editState();
    auto bindBuffers = [&](nDraw::VertexBuffer* vertices, u32 stride, u32 offset, nDraw::IndexBuffer* indices) {
        nDraw::VertexBindingBlock& v = state.unitVertices;
        // Marks the bindings as changed only when something differs, so primitives sharing buffers
        // and layout don't cause a rebind.
        if (v.buffers[0] != vertices || v.strides[0] != stride || v.offsets[0] != offset || v.indexBuffer != indices) {
            v.buffers[0] = vertices;
            v.strides[0] = static_cast<u8>(stride);
            v.offsets[0] = offset;
            v.indexBuffer = indices;
            state.unitVerticesChanged = true;
        }
    };
    auto indexedDraw = [&](u32 count, u32 start, u32 base) {
        // Pending state is committed first, since the status read next tells whether the batch or
        // pass failed.
        draw->commitState();
        const u32 status = draw->getStatus();
        // A failed batch or missing pass drops the draw, except under capture, where it is
        // recorded regardless. A null allocation also drops it; endDraw runs in each case.
        if ((status & cDraw::STATUS_CAPTURE) || !(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS)))
            if (auto* r = static_cast<nDraw::DrawRecord*>(draw->allocCommand(sizeof(nDraw::DrawRecord)))) {
                *r = nDraw::DrawRecord{};
                r->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
                r->count = count;
                r->start = start;
                r->base = static_cast<s32>(base);
                draw->recordDraw(r);
            }
        draw->endDraw();
    };

    // The implicit surface wins when both shapes are set; its branch returns before the model is
    // looked at.
    if (const rImplicitSurface* surface = mpImplicitSurface) {
        const rImplicitSurface::PrimitiveInfo* first = surface->getPrimitive(0);
        if (!first || !surface->getVertexBuffer() || !surface->getIndexBuffer()) return;
        draw->setVertexFormat(0, kVolumeVertexFormat);
        draw->setPrimitive(kTriangleList);
        // Bound once with the first primitive's stride, which must therefore hold for the whole
        // surface; primitives differ only in index range and base vertex.
        bindBuffers(surface->getVertexBuffer(), first->mStride & 0xFFu, 0, surface->getIndexBuffer());
        for (u32 i = 0; i < surface->getPrimitiveNum(); ++i) {
            const rImplicitSurface::PrimitiveInfo& p = *surface->getPrimitive(i);
            const VxVector4 box[2] = {p.mBoxMin, p.mBoxMax};
            VxVector4 placed[2];
            worldBox(mWorld, box, placed);
            // The stored boxes are in shape space, so the placed box is what gets tested; a result
            // of 0 or less skips the primitive.
            if (draw->cullAABB(placed) > 0) indexedDraw(p.mIndexCount, p.mStartIndex, p.mBaseVertex);
        }
        return;
    }
    const rModel* model = mpModel;
    if (!model || model->getPrimitiveNum() == 0 || !model->getVertexBuffer() || !model->getIndexBuffer()) return;
    const rModel::Primitive* prims = model->getPrimitives();
    // The first primitive's topology is used for the whole model.
    draw->setPrimitive(prims[0].mTopology & 0x3Fu);
    for (u32 i = 0; i < model->getPrimitiveNum(); ++i) {
        const rModel::Primitive& p = prims[i];
        // Primitives carrying this flag bit take no part in the volume's depth.
        if (p.mFlags & 0x80u) continue;
        draw->setVertexFormat(0, p.mVertexFormat);
        // Stride and offset can change from primitive to primitive, so the binding is checked each
        // time. Unlike the surface, model primitives are not culled here.
        bindBuffers(model->getVertexBuffer(), p.mStride, p.mVertexOffset, model->getIndexBuffer());
        indexedDraw(p.mIndexNum, p.mIndexStart, p.mBaseVertex);
    }
}

void uFog::drawRectQuad(cDraw* draw, const s32 rect[4], const s32 size[2]) {
    // The same rectangle serves as destination and source. The copy pass gives the full texture
    // for both rect and size, so its coordinates run from 0 to 1.
    nScreenPass::drawScreenQuad(draw, rect, rect, size);
}
