// The mirage's auxiliary passes: the heat model's depth, the mirage section
// in which the units draw their refraction, and the refraction map's blur.

#include <cmath>
#include <cstring>

#include "engine/core/cResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uMirage.h"

namespace {

// OBJ_WEIGHTS is passed to bindVariant as a variant slot, the way OBJ_VARIANT is in the blur.
constexpr u32 OBJ_WORLD = 353, OBJ_WEIGHTS = 1245, OBJ_KERNEL = 510, OBJ_SAMPLER = 511, OBJ_SAMPLER_DEFAULT = 360,
              OBJ_SOURCE = 790, OBJ_VARIANT = 1196;
constexpr f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr f32 kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Selects the set first, then keeps the low five bits that the sort word has after that call and
// replaces everything above them. Order 3 puts 3 << 5 = 0x60 above the kept bits.
void setOrder(cDraw* draw, u32 set, u32 order) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | order << 5;
}

// Takes bits that are already in place, without the shift: 0x20 here equals order 1 in setOrder.
void setHighBits(cDraw* draw, u32 set, u32 bits) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | bits;
}

}  // namespace

// Maps the current viewport from the draw's target size to dest by proportion, truncating toward
// zero. The size is packed with the width in the low 16 bits and the height in the 15 above. With
// a 2048x1024 target, a 512x256 dest and a viewport of 1024, 0, 2048, 1024, the result is 256, 0,
// 512, 256. A zero target size gives a zero factor instead of a division.
void uMirage::scaledViewport(const cDraw* draw, const nDraw::Texture* dest, s32 out[4]) {
    const s32* v = draw->getState().renderState.viewport[0];
    const u32 tw = draw->mTargetSize & 0xFFFFu, th = (draw->mTargetSize >> 16) & 0x7FFFu;
    const f32 rw = tw ? 1.0f / static_cast<f32>(tw) : 0.0f, rh = th ? 1.0f / static_cast<f32>(th) : 0.0f;
    const s32 w = static_cast<s32>(dest->getWidth()), h = static_cast<s32>(dest->getHeight());
    out[0] = static_cast<s32>(static_cast<f32>(w * v[0]) * rw);
    out[1] = static_cast<s32>(static_cast<f32>(h * v[1]) * rh);
    out[2] = static_cast<s32>(static_cast<f32>(w * v[2]) * rw);
    out[3] = static_cast<s32>(static_cast<f32>(h * v[3]) * rh);
}

// Samples a Gaussian at -2..2 and divides by the sum, so the blur neither brightens nor darkens.
// Sigma 1 gives about 0.054, 0.244, 0.403, 0.244, 0.054. Sigma must not be zero, as the centre tap
// would become 0 / 0.
void uMirage::blurWeights(f32 sigma, f32 out[5]) {
    f32 sum = 0.0f;
    for (s32 i = -2; i <= 2; ++i) {
        const f32 x = static_cast<f32>(i);
        out[i + 2] = std::exp(-(x * x) / (2.0f * sigma * sigma));
        sum += out[i + 2];
    }
    for (u32 i = 0; i < 5; ++i) out[i] /= sum;
}

// Vectors are rows, so the leftmost factor applies first: the model is scaled, turned about z, x
// and y, and moved last. Moving it earlier would scale and rotate the offset too.
VxMatrix uMirage::heatModelMatrix() const {
    VxMatrix s = vxIdentity();
    s.m[0][0] = mHeatModelScl.x, s.m[1][1] = mHeatModelScl.y, s.m[2][2] = mHeatModelScl.z;
    const f32 cz = std::cos(mHeatModelRot.z), sz = std::sin(mHeatModelRot.z);
    const f32 cx = std::cos(mHeatModelRot.x), sx = std::sin(mHeatModelRot.x);
    const f32 cy = std::cos(mHeatModelRot.y), sy = std::sin(mHeatModelRot.y);
    VxMatrix rz = vxIdentity(), rx = vxIdentity(), ry = vxIdentity(), t = vxIdentity();
    rz.m[0][0] = cz, rz.m[0][1] = sz, rz.m[1][0] = -sz, rz.m[1][1] = cz;
    rx.m[1][1] = cx, rx.m[1][2] = sx, rx.m[2][1] = -sx, rx.m[2][2] = cx;
    ry.m[0][0] = cy, ry.m[0][2] = -sy, ry.m[2][0] = sy, ry.m[2][2] = cy;
    t.m[3][0] = mHeatModelPos.x, t.m[3][1] = mHeatModelPos.y, t.m[3][2] = mHeatModelPos.z;
    return vxMul(vxMul(vxMul(vxMul(s, rz), rx), ry), t);
}

void uMirage::recordHeatDepth(cDraw* draw, u32 set, u32 order) {
    rModel* model = mpHeatModel ? mpHeatModel->as<rModel>() : nullptr;
    if (!mpHeatDepth || !mMirageDepth || !model) return;
    s32 scaled[4];
    // Taken before the section sets its own viewport, since it reads the draw's live state.
    scaledViewport(draw, mpHeatDepth, scaled);
    setOrder(draw, set, order);
    draw->beginSection(1, "Heat depth");
    setHighBits(draw, 1, 0x20);
    draw->setRenderTarget(mpHeatDepth->getRenderTargetView(0), mMirageDepth->getDepthStencilView(0), 0);
    draw->clear(0x3F, kRed, 1.0f, 0);
    draw->setViewport(scaled);
    screenStates(draw, 426);
    // The block takes the matrix by columns: three groups of four floats, with the translation in
    // b[3], b[7] and b[11]. The fourth column is 0, 0, 0, 1 for this affine matrix and is left
    // out.
    if (f32* b = draw->writeConstantBlock(OBJ_WORLD, 12)) {
        const VxMatrix w = heatModelMatrix();
        for (int j = 0; j < 3; ++j)
            for (int r = 0; r < 4; ++r) b[j * 4 + r] = w.m[r][j];
    }
    nDraw::IndexBuffer* indices = model->getIndexBuffer();
    uBaseModel::bindUnitIndices(draw, indices);
    nDraw::VertexBuffer* vertices = model->getVertexBuffer();
    draw->setPrimitive(4);
    nScreenPass::bindVariant(draw, OBJ_WEIGHTS, 1246, 0xD3D374DEu);
    draw->setTechnique(kTechnique, 2);
    const rModel::Primitive* prims = model->getPrimitives();
    for (u32 k = 0; k < model->getPrimitiveNum(); ++k) {
        const rModel::Primitive& p = prims[k];
        if (p.mTopology & 0x80u) continue;  // bit 31 of the record's third word
        draw->setVertexFormat(0, p.mVertexFormat);
        uBaseModel::bindUnitVertices(draw, vertices, p.mStride, p.mVertexOffset);
        uBaseModel::recordIndexedDraw(draw, p.mIndexNum, p.mIndexStart, p.mBaseVertex);
    }
    draw->endSection();
}

// Works in two stages on one depth texture: a full quad at mNear goes into mPlaneBuffer, then the
// units draw into the refraction map with that buffer as an input. Type 2 then blurs the map.
void uMirage::recordMirageSection(cDraw* draw, u32 set, u32 order) {
    if (!mpRefractionMap || !mMirageDepth || !mPlaneBuffer) return;
    s32 scaled[4];
    scaledViewport(draw, mpRefractionMap, scaled);
    setOrder(draw, set, order);
    draw->beginSection(kMirageSection, "Mirage Section");
    setHighBits(draw, 1, 0x20);
    if (sScene* scene = sScene::getInstance()) scene->findEnvEntry(draw, 1);
    draw->setRenderTarget(mPlaneBuffer->getRenderTargetView(0), mMirageDepth->getDepthStencilView(0), 0);
    draw->clear(0x3F, kRed, 1.0f, 0);
    draw->setViewport(scaled);
    screenStates(draw, 426);
    draw->setVertexFormat(0, kQuadFormat);
    draw->setPrimitive(4);
    draw->setTechnique(kTechnique, 1);
    draw->commitState();
    const f32 quad[20] = {-1, 1, mNear, 0, 0, -1, -1, mNear, 0, 0, 1, 1, mNear, 0, 0, 1, -1, mNear, 0, 0};
    if (void* v = draw->allocVertexData(4, 20)) std::memcpy(v, quad, sizeof quad);
    draw->endDraw();

    draw->setRenderTarget(mpRefractionMap->getRenderTargetView(0), mMirageDepth->getDepthStencilView(0), 0);
    // The depth is cleared a second time so that nothing left by the plane quad affects the units.
    draw->clear(0x3F, kWhite, 1.0f, 0);
    draw->setViewport(scaled);
    nScreenPass::bindVariant(draw, OBJ_PLANE_SWITCH, 2498, 0xCE45A9C2u);
    // The plane buffer can be an input from here on because it is no longer the render target.
    draw->bindTexture(OBJ_DEPTH_SOURCE, mPlaneBuffer);
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    setHighBits(draw, 22, 0x20);
    if (mType == 2) blurRefractionMap(draw, mpRefractionMap);
    draw->endSection();
}

// Blurs across into mBlurBuffer, then down back into source, because a texture cannot be read
// while it is the render target. The viewport in the draw state must already be in source's
// pixels, as recordMirageSection sets it.
void uMirage::blurRefractionMap(cDraw* draw, nDraw::Texture* source) {
    if (!source || !mBlurBuffer) return;
    f32 weights[5];
    blurWeights(mBlurDispersion, weights);
    const s32* v = draw->getState().renderState.viewport[0];
    const f32 w = static_cast<f32>(source->getWidth()), h = static_cast<f32>(source->getHeight());
    const f32 rect[4] = {static_cast<f32>(v[0]) / w, static_cast<f32>(v[1]) / h, static_cast<f32>(v[2]) / w,
                         static_cast<f32>(v[3]) / h};
    nScreenPass::setPresetShader(draw, 5);
    draw->setVertexFormat(0, kBlurFormat);
    draw->setPrimitive(4);
    struct Pass {
        nDraw::Texture *dest, *from;
        f32 texel;
        u32 variant, key;
    };
    const Pass passes[2] = {{mBlurBuffer, source, 1.0f / w, 1893, 0xF83FF765u},
                            {source, mBlurBuffer, 1.0f / h, 1894, 0x0BE9C766u}};
    const f32 white = nScreenPass::allOnes();
    const f32 quad[20] = {-1, 1, rect[0], rect[1], white, -1, -1, rect[0], rect[3], white,
                          1,  1, rect[2], rect[1], white, 1,  -1, rect[2], rect[3], white};
    for (const Pass& p : passes) {
        draw->setRenderTarget(p.dest->getRenderTargetView(0), nullptr, 0);
        draw->setTechnique(kBlurTechnique, 0);
        if (f32* b = draw->writeConstantBlock(OBJ_KERNEL)) {
            std::memcpy(b, rect, sizeof rect);
            // Offsets start at b[4] and weights at b[48], one per group of four floats. On a
            // source 512 wide, tap -2 of the first pass puts -2 / 512 = -0.00390625 in b[4]; tap 2
            // fills b[20] and b[64].
            for (s32 i = -2; i <= 2; ++i) {
                b[4 + 4 * (i + 2)] = static_cast<f32>(i) * p.texel;
                b[48 + 4 * (i + 2)] = weights[i + 2];
            }
        }
        draw->bindDefault(OBJ_SAMPLER, OBJ_SAMPLER_DEFAULT);
        nScreenPass::bindVariant(draw, OBJ_VARIANT, p.variant, p.key);
        draw->bindTexture(OBJ_SOURCE, p.from);
        draw->commitState();
        if (void* out = draw->allocVertexData(4, 20)) std::memcpy(out, quad, sizeof quad);
        draw->endDraw();
    }
}
