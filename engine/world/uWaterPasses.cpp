// The water's off-screen passes: the reflected and refracted scene with the
// water depth and the blur, the ripple sprites into the ripple maps, and
// the scene shadow projected onto the surface.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/cResource.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/world/uWater.h"

namespace {

constexpr u32 kWaterPassesTriangleList = 3, kWaterPassesTriangleStrip = 4;

void waterPassesSelectSet(cDraw* draw, u32 set, u32 sort) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (set & 0x1Fu) | sort << 5;
}

void waterPassesUseStates(cDraw* draw, u32 blend, u32 raster, u32 depth) {
    draw->useBlendObject(blend);
    draw->useRasterizerObject(raster);
    draw->useDepthStencilObject(depth);
}

void waterPassesChoose(cDraw* draw, u32 slot, const uWater::Entry& e) {
    nScreenPass::bindVariant(draw, slot, e.index, e.word);
}

nDraw::Texture* waterPassesTextureOf(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

// The current viewport scaled from the current target onto the map.
void mapViewport(const cDraw* draw, const nDraw::Texture* map, s32 out[4]) {
    // Reads the context's viewport and target size, so the set they belong to must still be
    // selected. On a 1920 by 1080 target, a viewport of 960, 0, 1920, 1080 becomes 480, 0, 960,
    // 540 on a 960 by 540 map. Fractions are cut toward zero, and a target size of 0 gives an
    // empty viewport.
    const s32* v = draw->getState().renderState.viewport[0];
    const u32 tw = draw->mTargetSize & 0xFFFFu, th = (draw->mTargetSize >> 16) & 0x7FFFu;
    const f32 sx = tw ? static_cast<f32>(map->getWidth()) / static_cast<f32>(tw) : 0.0f;
    const f32 sy = th ? static_cast<f32>(map->getHeight()) / static_cast<f32>(th) : 0.0f;
    out[0] = static_cast<s32>(static_cast<f32>(v[0]) * sx);
    out[1] = static_cast<s32>(static_cast<f32>(v[1]) * sy);
    out[2] = static_cast<s32>(static_cast<f32>(v[2]) * sx);
    out[3] = static_cast<s32>(static_cast<f32>(v[3]) * sy);
}

// Vectors are rows here, so the translation sits in row 3. Multiplied on the left of a view, it
// moves the world before the view is applied.
VxMatrix translationY(f32 d) {
    VxMatrix t = vxIdentity();
    t.m[3][1] = d;
    return t;
}

// Where no unit covers the map the fog colour remains, so the background looks like scenery at
// full fog. Alpha is cleared to 0.
void fogClear(cDraw* draw, u32 colour) {
    const f32 c[4] = {static_cast<f32>(colour & 0xFFu) / 255.0f, static_cast<f32>((colour >> 8) & 0xFFu) / 255.0f,
                      static_cast<f32>((colour >> 16) & 0xFFu) / 255.0f, 0.0f};
    draw->clear(63, c, 1.0f, 0);
}

// The other units drawn again on this context under another view key.
void drawUnits(cDraw* draw, u32 key) {
    // The key is put back after the nested draw, also when there is no unit system, so the caller
    // goes on under its own key.
    const u32 saved = draw->mViewKey;
    draw->mViewKey = key;
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    draw->mViewKey = saved;
}

// The low 32 bits of the address serve as a number for the view key and are not turned back into a
// pointer.
u32 unitKey(const uWater* unit) { return static_cast<u32>(reinterpret_cast<uintptr_t>(unit)); }

}  // namespace

// ---- Reflection and refraction ----

VxMatrix uWater::reflectedView(const VxMatrix& inverseView, f32 height) {
    // The rows of the inverse view are the camera's axes and its eye. Mirroring in the plane y =
    // height negates the y of the directions and turns an eye height of 5 over a plane at 2 into
    // -1.
    const f32 r[3] = {inverseView.m[0][0], -inverseView.m[0][1], inverseView.m[0][2]};
    const f32 b[3] = {inverseView.m[2][0], -inverseView.m[2][1], inverseView.m[2][2]};
    const f32 e[3] = {inverseView.m[3][0], 2.0f * height - inverseView.m[3][1], inverseView.m[3][2]};
    // The third axis is rebuilt as a cross product and not mirrored. Mirroring all three would
    // change the handedness of the view and with it the winding of triangles. This way a level
    // camera keeps its up vector 0, 1, 0.
    const f32 u[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0]};
    VxMatrix v = vxIdentity();
    for (u32 i = 0; i < 3; ++i) {
        v.m[i][0] = r[i];
        v.m[i][1] = u[i];
        v.m[i][2] = b[i];
        v.m[i][3] = 0.0f;
    }
    // The inverse of a rigid transform: the eye is projected onto the axes and negated, so the eye
    // itself lands on the origin.
    v.m[3][0] = -(e[0] * r[0] + e[1] * r[1] + e[2] * r[2]);
    v.m[3][1] = -(e[0] * u[0] + e[1] * u[1] + e[2] * u[2]);
    v.m[3][2] = -(e[0] * b[0] + e[1] * b[1] + e[2] * b[2]);
    v.m[3][3] = 1.0f;
    return v;
}

// A five-tap bell curve divided by its sum, so a blur keeps the overall brightness. Sigma 2 gives
// raw values 0.607, 0.882 and 1, a sum of 3.978 and the weights 0.152, 0.222, 0.251, 0.222, 0.152.
// Sigma is squared into a divisor and has to be nonzero.
void uWater::blurWeights(f32 sigma, f32 out[5]) {
    f32 sum = 0.0f;
    for (s32 k = -2; k <= 2; ++k) {
        const f32 x = static_cast<f32>(k);
        out[k + 2] = std::exp(-(x * x) / (2.0f * sigma * sigma));
        sum += out[k + 2];
    }
    for (u32 i = 0; i < 5; ++i) out[i] /= sum;
}

// Draws the water alone, for the next pass to clip against: the caller binds the result as
// TEX_SCENE_DEPTH together with the scene clip entry. The viewport was scaled to the reflection or
// refraction map, so that map, the water depth and the shared depth stencil need matching sizes.
void uWater::drawWaterDepth(cDraw* draw, nDraw::Texture* target, const VxMatrix& view, const VxMatrix& projection,
                            const s32 viewport[4]) {
    draw->beginSection(2, "WaterDepth");
    waterPassesSelectSet(draw, 1, 1);
    draw->setView(view, projection, viewport, kViewParam);
    setWindOptions(draw);
    draw->setRenderTarget(target->getRenderTargetView(0), mpDepthStencil->getDepthStencilView(0), 0);
    // White stands for no water: texels the mesh does not reach read as 1, the same as the depth
    // clear value.
    const f32 white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    draw->clear(63, white, 1.0f, 0);
    draw->setROPTest(false, 0, 0);
    waterPassesUseStates(draw, OBJ_BLEND_SCREEN, OBJ_RASTER_SCREEN, OBJ_DEPTH_TEST);
    draw->setTechnique(kWaterShader, PASS_DEPTH);
    drawMesh(draw);
    draw->endSection();
}

// The order matters: the water depth first, then the units seen by the mirrored camera and clipped
// by that depth, then the blur over the finished map.
void uWater::drawReflection(cDraw* draw) {
    if (!mpReflectionMap || !mpWaterDepth || !mpDepthStencil) return;
    waterPassesSelectSet(draw, 12, 1);
    s32 viewport[4];
    mapViewport(draw, mpReflectionMap, viewport);
    waterPassesSelectSet(draw, 0, 1);
    // The mirror is one level plane at the middle of the box's height; single waves do not move or
    // tilt it.
    const f32 height = (mBoundingBox[0].y + mBoundingBox[1].y) * 0.5f;
    const VxMatrix view = reflectedView(*draw->getInverseViewMatrix(), height);
    const VxMatrix projection = *draw->getProjectionMatrix();
    // The offset lowers the water before the view is applied: with 0.1, a surface at 2 enters the
    // depth map at 1.9. This puts the clip boundary slightly off the real waterline.
    drawWaterDepth(draw, mpWaterDepth, vxMul(translationY(-mReflectionClipOffset), view), projection, viewport);

    draw->beginSection(2, "WaterReflection");
    waterPassesSelectSet(draw, 1, 1);
    draw->setRenderTarget(mpReflectionMap->getRenderTargetView(0), mpDepthStencil->getDepthStencilView(0), 0);
    // The water depth was drawn with the shifted view; the units need the unshifted one.
    draw->setView(view, projection, viewport, kViewParam);
    setCausticsConstants(draw, mPlace);
    sScene* scene = sScene::getInstance();
    if (scene) scene->findEnvEntry(draw, 0);
    // The reflection shows the camera's own medium.
    const bool below = mPlace != 0;
    setFogConstants(draw, below ? 1u : 0u);
    fogClear(draw, below ? mWaterFogColor : mAirFogColor);
    waterPassesChoose(draw, SLOT_SCENE_CLIP, kSceneClip);
    draw->bindTexture(TEX_SCENE_DEPTH, mpWaterDepth);
    draw->bindTexture(TEX_CAUSTICS, waterPassesTextureOf(mpCausticsTexture));
    // The key mixes the incoming view key with this water's number, while drawRefraction passes
    // the number alone.
    drawUnits(draw, draw->mViewKey ^ unitKey(this));
    waterPassesSelectSet(draw, 22, 1);
    if (mBlurEnable) blurMap(draw, mpReflectionMap);
    draw->endSection();
}

void uWater::drawRefraction(cDraw* draw) {
    if (!mpRefractionMap || !mpWaterDepth || !mpDepthStencil) return;
    waterPassesSelectSet(draw, 12, 1);
    s32 viewport[4];
    mapViewport(draw, mpRefractionMap, viewport);
    waterPassesSelectSet(draw, 0, 1);
    const VxMatrix projection = *draw->getProjectionMatrix();
    // Raised here, where the reflection lowers it: with 0.1, a surface at 2 enters the depth map
    // at 2.1. The view is the camera's own, not a mirrored one.
    drawWaterDepth(draw, mpWaterDepth, vxMul(translationY(mRefractionClipOffset), *draw->getViewMatrix()), projection,
                   viewport);

    draw->beginSection(0x800, "WaterRefraction");
    waterPassesSelectSet(draw, 1, 1);
    draw->setRenderTarget(mpRefractionMap->getRenderTargetView(0), mpDepthStencil->getDepthStencilView(0), 0);
    draw->setViewport(viewport);
    sScene* scene = sScene::getInstance();
    if (scene) scene->findEnvEntry(draw, 0);
    // The refraction looks through the surface: the other medium.
    if (mPlace != 0) {
        // Fog, clear colour and caustics change sides together; if one kept the camera's side, the
        // background and the units would seem to lie in different media.
        setFogConstants(draw, 0);
        fogClear(draw, mAirFogColor);
        setCausticsConstants(draw, 0);
    } else {
        setFogConstants(draw, 1);
        fogClear(draw, mWaterFogColor);
        setCausticsConstants(draw, 1);
    }
    waterPassesChoose(draw, SLOT_SCENE_CLIP, kSceneClip);
    draw->bindTexture(TEX_SCENE_DEPTH, mpWaterDepth);
    draw->bindTexture(TEX_CAUSTICS, waterPassesTextureOf(mpCausticsTexture));
    drawUnits(draw, unitKey(this));
    waterPassesSelectSet(draw, 22, 1);
    if (mBlurEnable) blurMap(draw, mpRefractionMap);
    draw->endSection();
}

// A separable blur: across from the map into the temporary map, then down from there back into the
// map, ten samples a texel in place of 25. The result ends where it started, and neither pass
// reads its own target. One rectangle addresses both maps, so they need the same size.
void uWater::blurMap(cDraw* draw, nDraw::Texture* map) {
    if (!map || !mpFilterTempMap) return;
    f32 weights[5];
    blurWeights(mBlurDispersion, weights);
    const s32* v = draw->getState().renderState.viewport[0];
    const f32 w = static_cast<f32>(map->getWidth()), h = static_cast<f32>(map->getHeight());
    // The used part of the map as left, top, right and bottom in texture coordinates: 0, 0, 480,
    // 270 on a 960 by 540 map gives 0, 0, 0.5, 0.5.
    const f32 rect[4] = {static_cast<f32>(v[0]) / w, static_cast<f32>(v[1]) / h, static_cast<f32>(v[2]) / w,
                         static_cast<f32>(v[3]) / h};
    nScreenPass::setPresetShader(draw, 5);
    draw->setVertexFormat(0, kBlurFormat);
    draw->setPrimitive(kWaterPassesTriangleStrip);
    struct Pass {
        nDraw::Texture *dest, *from;
        f32 size;
        Entry variant;
    };
    const Pass passes[2] = {{mpFilterTempMap, map, w, kBlurAcross}, {map, mpFilterTempMap, h, kBlurDown}};
    const f32 white = nScreenPass::allOnes();
    // Five floats a vertex make the 20 bytes allocated below. Clip y of 1 goes with rect[1], the
    // top edge, so the picture is not turned over between passes.
    const f32 quad[20] = {-1, 1, rect[0], rect[1], white, -1, -1, rect[0], rect[3], white,
                          1,  1, rect[2], rect[1], white, 1,  -1, rect[2], rect[3], white};
    for (const Pass& p : passes) {
        draw->setRenderTarget(p.dest->getRenderTargetView(0), nullptr, 0);
        draw->setTechnique(kFilterShader, 0);
        waterPassesUseStates(draw, OBJ_BLEND_SCREEN, OBJ_RASTER_SCREEN, OBJ_DEPTH_SCREEN);
        if (f32* b = draw->writeConstantBlock(OBJ_FILTER)) {
            std::memcpy(b, rect, sizeof rect);
            for (s32 k = -2; k <= 2; ++k) {
                // Tap offsets are in texture units: a size of 512 and k = -2 give about -0.0039.
                // Offsets take every fourth float from 4 to 20, weights every fourth from 48 to
                // 64. Both passes fill the same component, and the variant decides the direction.
                b[4 + 4 * (k + 2)] = static_cast<f32>(k) / p.size;
                b[48 + 4 * (k + 2)] = weights[k + 2];
            }
        }
        draw->bindDefault(SLOT_SAMPLER, kSamplerDefault);
        waterPassesChoose(draw, SLOT_VARIANT, p.variant);
        draw->bindTexture(TEX_SOURCE, p.from);
        draw->commitState();
        if (void* out = draw->allocVertexData(4, 20)) std::memcpy(out, quad, sizeof quad);
        draw->endDraw();
    }
}

// ---- Ripples ----

u32 uWater::buildRippleQuads() {
    // Returns the number of vertices, four to a ripple. Without the animation, the ripples or the
    // vertex array the result is 0, which drawRipples takes as nothing to draw. The array needs
    // room for 4 * mRippleNum vertices.
    const rTexture* animation = mpRippleAnimationTexture ? mpRippleAnimationTexture->as<rTexture>() : nullptr;
    if (!animation || !mpRipple || !mpRippleVertices) return 0;
    u32 n = 0;
    for (u32 i = 0; i < mRippleNum; ++i) {
        const Ripple& r = mpRipple[i];
        // A ripple without an animation takes no space: n, not i, places the next vertex, so the
        // array stays packed.
        if (!r.animation) continue;
        s16 rect[4] = {0, 0, 0, 0};
        // The frame value truncated toward zero picks the frame record.
        animation->getFrameRect(r.fade.sequence, static_cast<s32>(r.fade.value), rect);
        // The frame rectangle stays in texels here; drawRipples puts the reciprocal of the texture
        // size into the ripple block.
        const f32 tx = rect[0], ty = rect[1], tw = rect[2], th = rect[3];
        const f32 corners[4][4] = {{r.x - r.halfWidth, r.z - r.halfDepth, tx, ty},
                                   {r.x + r.halfWidth, r.z - r.halfDepth, tx + tw, ty},
                                   {r.x - r.halfWidth, r.z + r.halfDepth, tx, ty + th},
                                   {r.x + r.halfWidth, r.z + r.halfDepth, tx + tw, ty + th}};
        for (const auto& c : corners) {
            const f32 vertex[6] = {c[0], mPos.y, c[1], r.strength, c[2], c[3]};
            std::memcpy(mpRippleVertices + n * kRippleVertexStride, vertex, sizeof vertex);
            ++n;
        }
    }
    return n;
}

// Two stages: the sprites go into the height map, then a screen pass makes the ripple map, which
// the surface reads, from it. With no ripple to draw, the ripple map is just cleared.
void uWater::drawRipples(cDraw* draw) {
    if (!mpRippleMap || !mpRippleHeightMap) return;
    const u32 n = buildRippleQuads();
    waterPassesSelectSet(draw, 0, 1);
    draw->beginSection(2, "Ripple");
    waterPassesSelectSet(draw, 1, 1);
    const s32 size = static_cast<s32>(mRippleMapSize);
    const s32 viewport[4] = {0, 0, size, size};
    if (n > 0) {
        // No null test is needed here: n above 0 means buildRippleQuads has already found the
        // animation texture.
        const rTexture* animation = mpRippleAnimationTexture->as<rTexture>();
        nDraw::Texture* frames = animation->getTexture();
        if (f32* b = draw->writeConstantBlock(OBJ_RIPPLE, 20)) {
            b[0] = mRippleHeight;
            b[1] = mRippleDetailScale;
            b[2] = frames && frames->getWidth() ? 1.0f / static_cast<f32>(frames->getWidth()) : 0.0f;
            b[3] = frames && frames->getHeight() ? 1.0f / static_cast<f32>(frames->getHeight()) : 0.0f;
            // writeSurfaceConstants calls rippleProjection again for the surface. In mode 0 the
            // two matrices agree as long as the centre and the scale do not change in between.
            const VxMatrix m = rippleProjection(draw);
            std::memcpy(b + 4, &m, sizeof m);
        }
        draw->setRenderTarget(mpRippleHeightMap->getRenderTargetView(0), nullptr, 0);
        draw->setViewport(viewport);
        const f32 zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        draw->clear(15, zero, 1.0f, 0);
        draw->setTechnique(kWaterShader, PASS_RIPPLE);
        draw->setVertexFormat(0, kRippleFormat);
        draw->setPrimitive(kWaterPassesTriangleList);
        draw->bindTexture(TEX_SOURCE, frames);
        draw->commitState();
        u16* indices = nullptr;
        // Four vertices make two triangles and so six indices: 3 ripples give n = 12 and 12 / 2 *
        // 3 = 18. The indices come from a ready-made array, which has to follow the corner order
        // of buildRippleQuads.
        const u32 indexCount = n / 2 * 3;
        if (void* v = draw->allocVertexDataFormat(0, n, indexCount, kRippleVertexStride, &indices)) {
            std::memcpy(v, mpRippleVertices, size_t{n} * kRippleVertexStride);
            if (indices) std::memcpy(indices, mpRippleIndices, size_t{indexCount} * sizeof(u16));
        }
        draw->endDraw();

        draw->setRenderTarget(mpRippleMap->getRenderTargetView(0), nullptr, 0);
        draw->setTechnique(kFilterShader, 0);
        draw->setFunction(SLOT_FILTER_KIND, SLOT_FILTER_KIND);
        waterPassesChoose(draw, SLOT_VARIANT, kRippleNormal);
        waterPassesUseStates(draw, OBJ_BLEND_SCREEN, OBJ_RASTER_SCREEN, OBJ_DEPTH_SCREEN);
        draw->bindTexture(TEX_SOURCE, mpRippleHeightMap);
        const s32 texture[2] = {size, size};
        nScreenPass::drawScreenPass(draw, viewport, viewport, texture);
    } else {
        // The map gets a uniform value instead of being left alone, so ripples that have ended do
        // not stay on the surface.
        draw->setRenderTarget(mpRippleMap->getRenderTargetView(0), nullptr, 0);
        draw->setViewport(viewport);
        const f32 flat[4] = {128.0f / 255.0f, 128.0f / 255.0f, 1.0f, 1.0f};
        draw->clear(15, flat, 1.0f, 0);
    }
    // This stands after both branches, so a map that was just cleared goes through the copy as
    // well.
    if (mRippleProjectionMode == 0) {
        if (f32* b = draw->writeConstantBlock(OBJ_RIPPLE_MIP, 5)) {
            const f32 mip[5] = {0.0f, 0.0f, 1.0f, 1.0f, 0.1f};
            std::memcpy(b, mip, sizeof mip);
        }
        if (sRender* render = sRender::getInstance())
            render->copyTexture(draw, mpRippleMap, mpRippleHeightTempMap, kMipDownSample, false, 0);
    }
    draw->endSection();
}

// ---- Shadow ----

void uWater::drawShadow(cDraw* draw) {
    // Works in two phases: the loop draws the water mesh through the matrix of each cascade and
    // blurs the result, then the mesh is drawn once more from the camera with the blurred shadow
    // bound.
    if (!mpShadowMap || mPlace != 0 || !mpShadowDepth || !mpTempShadowMap || !mpTempShadowCopy ||
        !mpTempCascadeShadowMap)
        return;
    const s32* current = draw->getState().renderState.viewport[0];
    const u32 tw = draw->mTargetSize & 0xFFFFu, th = (draw->mTargetSize >> 16) & 0x7FFFu;
    const f32 sx = tw ? static_cast<f32>(mpShadowMap->getWidth()) / static_cast<f32>(tw) : 0.0f;
    const f32 sy = th ? static_cast<f32>(mpShadowMap->getHeight()) / static_cast<f32>(th) : 0.0f;
    const s32 mapViewport[4] = {
        static_cast<s32>(static_cast<f32>(current[0]) * sx), static_cast<s32>(static_cast<f32>(current[1]) * sy),
        static_cast<s32>(static_cast<f32>(current[2]) * sx), static_cast<s32>(static_cast<f32>(current[3]) * sy)};
    // Copied by value now, because the cascade loop sets views of its own; the last draw restores
    // the camera from these copies.
    const VxMatrix cameraView = *draw->getViewMatrix();
    const VxMatrix cameraProjection = *draw->getProjectionMatrix();

    waterPassesSelectSet(draw, 0, 10);
    draw->beginSection(4, "WaterShadow");
    sScene* scene = sScene::getInstance();
    const bool found = scene && scene->findShadow(draw, 0);
    auto* shadowMap = reinterpret_cast<nDraw::Texture*>(draw->getBinding(OBJ_SHADOW_MAP).mValue);
    // The low four bits of the stored value are cleared to get the block's address. The first two
    // words there are the kind and the number of cascades.
    const auto* kindBlock = reinterpret_cast<const u32*>(draw->getBinding(OBJ_SHADOW_KIND).mValue & ~uintptr_t{15});
    const auto* receive = reinterpret_cast<const f32*>(draw->getBinding(OBJ_SHADOW_RECEIVE).mValue & ~uintptr_t{15});
    const u32 kind = kindBlock ? kindBlock[0] : 0;
    const u32 cascades = kindBlock ? kindBlock[1] : 0;
    // Kinds 0 to 3 and one to three cascades are handled. The section is already open, so it has
    // to be closed before leaving.
    if (!found || !shadowMap || kind > 3 || !receive || cascades == 0 || cascades > 3) {
        draw->endSection();
        return;
    }

    waterPassesSelectSet(draw, 1, 1);
    setWaveConstants(draw);
    writeWorldBlock(draw);
    waterPassesUseStates(draw, OBJ_BLEND_SCREEN, OBJ_RASTER_SCREEN, OBJ_DEPTH_SCREEN);

    const u32 width = mpTempShadowMap->getWidth(), height = mpTempShadowMap->getHeight();
    const u32 blurHeight = cascades > 1 ? mpTempCascadeShadowMap->getHeight() : height;
    f32 weights[5];
    blurWeights(2.0f, weights);
    nScreenPass::setPresetShader(draw, 5);
    nDraw::Texture* blurred = cascades > 1 ? mpTempCascadeShadowMap : mpTempShadowMap;
    // Left, top, right and bottom of a strip in the blurred map; the loop moves top and bottom on
    // by one height. At a height of 512, three cascades fill 0 to 512, 512 to 1024 and 1024 to
    // 1536, so the cascade map has to hold all strips.
    s32 vertical[4] = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
    const s32 full[4] = {0, 0, static_cast<s32>(width), static_cast<s32>(height)};
    const s32 size[2] = {static_cast<s32>(width), static_cast<s32>(height)};
    auto writeFilter = [&](f32 unit) {
        f32* b = draw->writeConstantBlock(OBJ_FILTER);
        if (!b) return;
        const f32 rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::memcpy(b, rect, sizeof rect);
        for (s32 k = -2; k <= 2; ++k) {
            b[4 + 4 * (k + 2)] = static_cast<f32>(k) * unit;
            b[48 + 4 * (k + 2)] = weights[k + 2];
        }
    };
    for (u32 i = 0; i < cascades; ++i) {
        // The cascade's texture-space matrix, its strip stretched over the
        // whole target, then texture coordinates to clip coordinates.
        VxMatrix p;
        // The matrices start at float 12 of the block, 16 floats apart, so cascade 2 begins at
        // float 44.
        std::memcpy(&p, receive + 12 + 16 * i, sizeof p);
        // The steps combine whole columns with the w column, so they hold for any point. With
        // three strips side by side, x = 0.5 is the middle of strip 1: 3 * 0.5 - 1 = 0.5, then 2 *
        // 0.5 - 1 = 0, the centre of the target. y is reversed, so 0 becomes 1.
        for (u32 r = 0; r < 4; ++r) {
            if (cascades > 1) p.m[r][0] = static_cast<f32>(cascades) * p.m[r][0] - static_cast<f32>(i) * p.m[r][3];
            p.m[r][0] = 2.0f * p.m[r][0] - p.m[r][3];
            p.m[r][1] = p.m[r][3] - 2.0f * p.m[r][1];
        }
        // The way back from the stretched strip to the shared map, as offset and scale: for strip
        // 1 of 3 both are one third.
        if (f32* b = draw->writeConstantBlock(OBJ_CASCADE, 5)) {
            b[3] = static_cast<f32>(i) / static_cast<f32>(cascades);
            b[4] = 1.0f / static_cast<f32>(cascades);
        }
        draw->setRenderTarget(mpTempShadowMap->getRenderTargetView(0), nullptr, 0);
        // The cascade matrix already holds the complete transform, so the view is the identity.
        draw->setView(vxIdentity(), p, full, kViewParam);
        const f32 zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        draw->clear(15, zero, 1.0f, 0);
        draw->bindTexture(TEX_SCENE_DEPTH, shadowMap);
        draw->setTechnique(kWaterShader, PASS_SHADOW);
        drawMesh(draw);

        // With one cascade the blurred map is the temporary map itself, so the blur goes through a
        // copy and does not read the texture it writes. With several, the next round draws over
        // the temporary map, so both blurs have to finish inside the loop.
        draw->setRenderTarget(mpTempShadowCopy->getRenderTargetView(0), nullptr, 0);
        draw->bindTexture(TEX_SOURCE, mpTempShadowMap);
        draw->bindDefault(SLOT_SAMPLER, kSamplerDefault);
        draw->setTechnique(kFilterShader, 0);
        waterPassesChoose(draw, SLOT_VARIANT, kBlurAcross);
        writeFilter(1.0f / static_cast<f32>(width));
        nScreenPass::drawScreenPass(draw, full, full, size);

        draw->setRenderTarget(blurred->getRenderTargetView(0), nullptr, 0);
        draw->bindTexture(TEX_SOURCE, mpTempShadowCopy);
        waterPassesChoose(draw, SLOT_VARIANT, kBlurDown);
        writeFilter(1.0f / static_cast<f32>(blurHeight));
        nScreenPass::drawScreenPass(draw, vertical, full, size);
        vertical[1] += static_cast<s32>(height);
        vertical[3] += static_cast<s32>(height);
    }

    draw->setRenderTarget(mpShadowMap->getRenderTargetView(0), mpShadowDepth->getDepthStencilView(0), 0);
    draw->setView(cameraView, cameraProjection, mapViewport, kViewParam);
    const f32 zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    draw->clear(63, zero, 1.0f, 0);
    // The blurred map takes the place of the scene's shadow map on the same binding, after the
    // loop has finished reading the original.
    draw->bindTexture(OBJ_SHADOW_MAP, blurred);
    waterPassesUseStates(draw, OBJ_BLEND_SCREEN, OBJ_RASTER_SCREEN, OBJ_DEPTH_TEST);
    draw->setTechnique(kReceiveShader, 0);
    waterPassesChoose(draw, SLOT_WEIGHTS, kWeightsRigid);
    waterPassesChoose(draw, SLOT_RECEIVE_A, kReceiveOn);
    draw->setFunction(SLOT_RECEIVE_B, SLOT_RECEIVE_B);
    // Kinds 2 and 3 take the soft entry whatever the number of cascades; the count decides for
    // kinds 0 and 1.
    waterPassesChoose(draw, SLOT_RECEIVE_KIND,
                      kind > 1           ? kReceiveSoft
                          : cascades > 1 ? kReceiveCascades
                                         : kReceiveSingle);
    drawMesh(draw);
    draw->endSection();
}
