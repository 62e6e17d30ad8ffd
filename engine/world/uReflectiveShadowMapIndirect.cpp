// The indirect diffuse lighting pass of the reflective shadow map: the
// scene's G-buffer reduced, one bounce gathered from the map at the reduced
// size, blurred twice, and upsampled into the light accumulation.

#include <cstring>

#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/world/uReflectiveShadowMap.h"

namespace {

constexpr u32 kGatherKeys[4] = {0x6F9u, 0x9783C6FAu ^ 0xFBF4E6F9u, 0xF378A6FBu ^ 0xFBF4E6F9u,
                                0x48C446FCu ^ 0xFBF4E6F9u};
constexpr u32 kIndirectTriangleStrip = 4;

nDraw::Texture* gBufferOf(const nDraw::Scene* scene) { return scene ? scene->getSetTexture(4, 0) : nullptr; }

// Null unless the scene's depth can be read by shaders; the steps below then clear the depth slot
// instead of binding it.
nDraw::Texture* readOnlyDepthOf(const nDraw::Scene* scene) {
    return scene && (scene->getFlags() & nDraw::Scene::FLAG_READABLE_DEPTH) ? scene->mpDepthStencilRO : nullptr;
}

void unbind(cDraw* draw, u32 slot) {
    if (draw->getBinding(slot).mValue != 0 || draw->getBinding(slot).mKey != 0) draw->setBinding(slot, 0, 0);
}

}  // namespace

u32 uReflectiveShadowMap::accumulationBlend(s32 count, s32 mode) {
    if (mode == 3) return count == 2 ? 617 : 616;
    return count == 2 ? 615 : 421;
}

void uReflectiveShadowMap::writeIndirectBlock(f32* b, const LightView& light) const {
    // Maps clip space to texture space: x from -1..1 to 0..1, y the same but flipped, and depth
    // unchanged. Clip point (-1, 1) lands on texture corner (0, 0).
    VxMatrix bias{};
    bias.m[0][0] = 0.5f;
    bias.m[1][1] = -0.5f;
    bias.m[2][2] = 1.0f;
    bias.m[3][0] = 0.5f;
    bias.m[3][1] = 0.5f;
    bias.m[3][3] = 1.0f;
    // Row vectors multiply from the left, so the order is view, projection, bias. The result takes
    // a world position to map coordinates and depth, and the inverse goes back.
    const VxMatrix t = vxMul(vxMul(light.view, light.projection), bias);
    VxMatrix inverse{};
    vxInverseOrIdentity(t, &inverse);
    std::memcpy(b, &t, sizeof t);
    std::memcpy(b + 16, &inverse, sizeof inverse);
    const f32 size = static_cast<f32>(mMapSize);
    b[32] = size, b[33] = size;
    b[34] = b[35] = size > 0.0f ? 1.0f / size : 0.0f;
    b[36] = mLightColor.x, b[37] = mLightColor.y, b[38] = mLightColor.z;
    b[39] = mGatherSize * 0.5f;
    b[40] = mGatherStep;
    b[41] = mViewDistance;
    b[42] = mDistanceBias;
    b[43] = mLightingIntensity;
    b[44] = mBlurFactorDepth;
    b[45] = mBlurFactorNormal;
    b[46] = mUpsamplingFactorDepth;
    b[47] = mUpsamplingFactorNormal;
    // Index 48 is the last of kBlockWords (49) floats; a new value needs a larger count as well.
    b[48] = mHalfInverseRatio;
}

// Draws one full-screen strip with the given pass of kTechnique. The caller must set the target,
// viewport and textures first, since commitState here applies whatever is bound.
void uReflectiveShadowMap::screenQuad(cDraw* draw, u32 pass, u32 blend) {
    draw->setRasterizerState(reinterpret_cast<nDraw::RasterizerState*>(draw->getBinding(OBJ_RASTER).mValue));
    if (auto* s = reinterpret_cast<nDraw::DepthStencilState*>(draw->getBinding(OBJ_DEPTH_STATE).mValue))
        draw->setDepthStencilState(s);
    draw->setStencilRef(0);
    nScreenPass::useBlendBinding(draw, blend);
    nScreenPass::setScreenRaster(draw);
    draw->setTechnique(kTechnique, pass);
    draw->setVertexFormat(0, kQuadFormat);
    draw->setPrimitive(kIndirectTriangleStrip);
    draw->commitState();
    static constexpr f32 kQuad[12] = {-1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
    if (void* v = draw->allocVertexData(4, 12)) std::memcpy(v, kQuad, sizeof kQuad);
    draw->endDraw();
}

void uReflectiveShadowMap::recordIndirectLighting(cDraw* draw, const LightView& light) {
    const sRender* render = sRender::getInstance();
    if (render && render->mDeferredLightingForcedForwardRendering) return;
    nDraw::Scene* scene = draw->getScene();
    if (!scene || !(scene->getFlags() & nDraw::Scene::FLAG_DEFERRED)) return;
    nDraw::Texture* gBuffer = gBufferOf(scene);
    // mIndirectLighting is tested only here, after draw has recorded the map, so turning it off
    // skips the lighting but not the map pass.
    if (!gBuffer || !gBuffer->getRenderTargetView(0) || !mIndirectLighting) return;
    nDraw::Texture* depth = readOnlyDepthOf(scene);

    draw->setRenderTargetSet(7, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 0xC60u;
    if (f32* b = draw->writeConstantBlockSized(OBJ_BLOCK, kBlockWords)) writeIndirectBlock(b, light);
    draw->beginSection(1, "Indirect diffuse lighting");
    draw->bindDefault(OBJ_LIGHT_SWITCH, OBJ_LIGHT_SWITCH);

    // Step 1: the G-buffer reduced.
    const s32 reduced[4] = {0, 0, static_cast<s32>(mGBufferReduction->getWidth()),
                            static_cast<s32>(mGBufferReduction->getHeight())};
    // Set once for steps 1 to 4, as the three reduced textures are created with one common size.
    draw->setViewport(reduced);
    draw->setRenderTarget(mGBufferReduction->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_GBUFFER, gBuffer);
    if (depth)
        draw->bindTexture(OBJ_DEPTH, depth);
    else
        unbind(draw, OBJ_DEPTH);
    screenQuad(draw, 1, OBJ_BLEND_PLAIN);

    // Step 2: the gather.
    draw->setRenderTarget(mDiffuseBufferReduction->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_MAP0, mRSMBuffer0);
    draw->bindTexture(OBJ_MAP1, mRSMBuffer1);
    // From here the G-buffer slot holds the reduced copy; step 5 puts the full-size one back.
    draw->bindTexture(OBJ_GBUFFER, mGBufferReduction);
    unbind(draw, OBJ_DEPTH);
    const u32 t = mGatherType <= 3 ? mGatherType : 0;
    // Keeps the upper bits of the table entry and puts the variant's object index in the low 12.
    // For t = 1 that index is 1786, or 0x6FA, which gives 0x6C7726FA.
    const u32 key = t == 0 ? OBJ_GATHER : ((kGatherKeys[t] & ~0xFFFu) | (OBJ_GATHER + t));
    nScreenPass::bindVariant(draw, OBJ_GATHER, OBJ_GATHER + t, key);
    screenQuad(draw, 0, OBJ_BLEND_PLAIN);
    draw->bindDefault(OBJ_LIGHT_SWITCH, OBJ_LIGHT_SWITCH);

    // Steps 3 and 4: the two blurs (blur sizes past 2 take 2).
    const u32 blur = mBlurSize <= 2 ? mBlurSize : 2;
    draw->setRenderTarget(mWorkBufferReduction->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_GBUFFER, mGBufferReduction);
    draw->bindTexture(OBJ_DIFFUSE, mDiffuseBufferReduction);
    screenQuad(draw, 2 + blur, OBJ_BLEND_PLAIN);
    // The second blur writes back over the gather result, so step 5 finds the final image in
    // mDiffuseBufferReduction.
    draw->setRenderTarget(mDiffuseBufferReduction->getRenderTargetView(0), nullptr, 0);
    draw->bindTexture(OBJ_GBUFFER, mGBufferReduction);
    draw->bindTexture(OBJ_DIFFUSE, mWorkBufferReduction);
    screenQuad(draw, 5 + blur, OBJ_BLEND_PLAIN);
    draw->endSection();

    // Step 5: upsampled into the light accumulation.
    draw->setRenderTargetSet(7, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 0xCA0u;
    draw->bindDefault(OBJ_LIGHT_SWITCH, OBJ_LIGHT_SWITCH);
    draw->bindTexture(OBJ_GBUFFER, gBuffer);
    if (depth)
        draw->bindTexture(OBJ_DEPTH, depth);
    else
        unbind(draw, OBJ_DEPTH);
    // Both G-buffer sizes are bound together here, the full one in OBJ_GBUFFER and the reduced one
    // in its own slot.
    draw->bindTexture(OBJ_REDUCED_GBUFFER, mGBufferReduction);
    draw->bindTexture(OBJ_DIFFUSE, mDiffuseBufferReduction);
    screenQuad(draw, mUpsamplingType != 0 ? 9 : 8,
               accumulationBlend(scene->getLightAccumulationCount(), scene->getLightAccumulationMode()));
    // Clears the inputs, so the reduced textures are not still bound for reading when a later
    // frame renders into them.
    for (u32 slot : {OBJ_GBUFFER, OBJ_DEPTH, OBJ_REDUCED_GBUFFER, OBJ_DIFFUSE}) unbind(draw, slot);
    draw->bindDefault(OBJ_LIGHT_SWITCH, OBJ_LIGHT_SWITCH);
}
