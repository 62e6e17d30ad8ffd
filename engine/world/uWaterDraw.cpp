// The water's draw: the choice between the bubble-map step and the surface,
// the surface with its inputs and switches, the scene copy and the water
// mask, the caustics pass and the mesh draws.

#include <cmath>
#include <cstring>

#include "engine/core/cResource.h"
#include "engine/math/VxBounding.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "engine/world/uWater.h"

namespace {

constexpr u32 kWaterDrawTriangleStrip = 4;

// The sort word holds the set in its low five bits and the sort value above them: set 16 with sort
// 1 gives 16 | 32 = 48.
void waterDrawSelectSet(cDraw* draw, u32 set, u32 sort) {
    draw->setRenderTargetSet(set, false);
    draw->mSortWord = (set & 0x1Fu) | sort << 5;
}

void useStates(cDraw* draw, u32 blend, u32 raster, u32 depth) {
    draw->useBlendObject(blend);
    draw->useRasterizerObject(raster);
    draw->useDepthStencilObject(depth);
}

// Gives a slot its own entry, which undoes what choose put there. Using the two on both sides of a
// condition keeps the slot from depending on what the context held before.
void own(cDraw* draw, u32 slot) { draw->setFunction(slot, slot); }

void choose(cDraw* draw, u32 slot, const uWater::Entry& e) { nScreenPass::bindVariant(draw, slot, e.index, e.word); }

nDraw::Texture* textureOf(cResource* r) {
    const rTexture* t = r ? r->as<rTexture>() : nullptr;
    return t ? t->getTexture() : nullptr;
}

// The off-screen passes draw the other units again on the same context,
// this water among them: a water met again inside its own passes is not
// drawn there, or the passes would start over without end.
constexpr u32 kPassDepth = 8;
// Used as a stack: surfaceDraw pushes this water before its passes and pops it afterwards. It is
// per thread because the recursion runs on the thread that records the outer draw.
thread_local const uWater* tInPasses[kPassDepth] = {};
thread_local u32 tInPassesNum = 0;

bool inOwnPasses(const uWater* water) {
    for (u32 i = 0; i < tInPassesNum; ++i)
        if (tInPasses[i] == water) return true;
    return false;
}

// The lighting programs of spot lights (exact and approximate, with and
// without a range box): a light record's slot switch holds one of them when
// the record is a spot light's.
constexpr u32 kSpotProgramFirst = 1312, kSpotProgramLast = 1319;

bool isCube(const nDraw::Texture* t) { return t && t->getKind() == nDraw::Texture::KIND_CUBE; }

// Zero maps to zero, not infinity, so a scale of 0 or a box with no extent still puts a finite
// factor into the constant blocks.
f32 reciprocal(f32 v) { return v != 0.0f ? 1.0f / v : 0.0f; }

void writeRgb(f32* out, u32 colour) {
    for (u32 k = 0; k < 3; ++k) out[k] = static_cast<f32>((colour >> (8 * k)) & 0xFFu) * 0.003921569f;
}

}  // namespace

// ---- Shared pieces ----

void uWater::writeWorldBlock(cDraw* draw) const {
    f32* b = draw->writeConstantBlock(OBJ_WORLD, 12);
    if (!b) return;
    // The matrix keeps its translation in row 3 and the block takes it transposed, as three rows
    // of four, so m[3][0] lands in b[3] and m[3][1] in b[7]. The fourth column is dropped, which
    // fits an affine matrix.
    for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 4; ++j) b[i * 4 + j] = mWorldMatrix.m[j][i];
}

void uWater::setWindOptions(cDraw* draw) {
    if (mWindEnable && mMaxWindNum != 0) {
        mSwing.setWindConstants(draw, VxAABB{mBoundingBox[0], mBoundingBox[1]}, mMaxWindNum);
        choose(draw, SLOT_SWAY, kSwayWind);
    } else {
        choose(draw, SLOT_WIND, kWindOff);
        own(draw, SLOT_SWAY);
    }
}

// The last four values map world x and z onto the bubble map: to clip coordinates when
// bubbleMapStep draws it, to texture coordinates when the surface reads it. The two forms have to
// agree, or the bubbles would appear away from the place they were drawn for.
void uWater::writeBubbleBlock(cDraw* draw, bool clipForm) const {
    f32* b = draw->writeConstantBlock(OBJ_BUBBLE, 24);
    if (!b) return;
    b[0] = reciprocal(mBubbleScale.x);
    b[1] = reciprocal(mBubbleScale.y);
    b[2] = reciprocal(mBubblePhase.x);
    b[3] = reciprocal(mBubblePhase.y);
    const f32 span = mBubbleEnd - mBubbleStart;
    // Scale and offset of a ramp d * b[4] + b[5], 0 at the start and 1 at the end: start 2 and end
    // 6 give 0.25 and -0.5, so 4 comes out as 0.5. Equal ends give 0 for both.
    b[4] = span != 0.0f ? 1.0f / span : 0.0f;
    b[5] = span != 0.0f ? -mBubbleStart / span : 0.0f;
    b[6] = reciprocal(mBubbleMaskScale);
    b[7] = mBubbleMaskOffset;
    b[8] = mBubbleMaskThresholdBias;
    b[9] = mBubbleMaskThresholdScale;
    b[12] = mBubbleOffset.x;
    b[13] = mBubbleOffset.y;
    b[14] = mMaskingBubbleOffset.x;
    b[15] = mMaskingBubbleOffset.y;
    b[16] = mBubbleDir.x;
    b[17] = mBubbleDir.y;
    b[18] = mBubbleDir.z;
    b[19] = mBubbleMaskBlendFactor;
    const VxVector4& m = mBoundingBox[0];
    const VxVector4& M = mBoundingBox[1];
    if (clipForm) {
        // Centre and half extent take the box to -1..1: for x from 10 to 30, b[20] is -2 and b[22]
        // is 0.1, so 10 becomes -1 and 30 becomes 1.
        const f32 cx = (m.x + M.x) * 0.5f, cz = (m.z + M.z) * 0.5f;
        const f32 hx = M.x - cx, hz = M.z - cz;
        b[20] = -cx * reciprocal(hx);
        b[21] = -cz * reciprocal(hz);
        b[22] = reciprocal(hx);
        b[23] = reciprocal(hz);
    } else {
        // The box goes to 0..1 with z reversed: for z from 10 to 30, b[21] is 1.5 and b[23] is
        // -0.05, so 10 becomes 1 and 30 becomes 0. This matches the clip form, where the largest z
        // lies at +1, the top edge of the map.
        const f32 sx = reciprocal(M.x - m.x), sz = reciprocal(M.z - m.z);
        b[20] = -m.x * sx;
        b[21] = m.z * sz + 1.0f;
        b[22] = sx;
        b[23] = -sz;
    }
}

VxMatrix uWater::rippleProjection(const cDraw* draw) const {
    if (mRippleProjectionMode != 0) return *draw->getViewProjectionMatrix();
    const VxVector4 centre = {mRippleCenter.x, mRippleCenter.y, mRippleCenter.z, 1.0f};
    // This mode looks straight down from 1000 above the centre, and depths 16 to 2000 take in
    // heights from 984 above it to 1000 below. The up vector is z because y would be parallel to
    // the line of sight.
    const VxVector4 eye = {centre.x, centre.y + 1000.0f, centre.z, 1.0f};
    const VxMatrix view = matrixLookAt(eye, centre, {0.0f, 0.0f, 1.0f, 0.0f});
    return vxMul(view, matrixOrthographic(mRippleScale, mRippleScale, 16.0f, 2000.0f));
}

// ---- Draw ----

void uWater::draw(cDraw* draw) {
    if (!draw) return;
    if (!mDynamicReflection && !mpEnvMap && !mLightingEnable) return;
    if (inOwnPasses(this) || drawsIntoOwnMap(draw)) return;
    if (draw->cullAABB(mBoundingBox) < 0) return;
    // The early exits stand before the push. From here both branches come back to the one
    // popState, so bubbleMapStep and surfaceDraw can return early without leaving the context
    // unbalanced.
    if (!draw->pushState(false)) return;

    writeWorldBlock(draw);
    setWaveConstants(draw);
    setWindOptions(draw);
    // These slots follow the same test as drawMesh, which picks the model or the grid by mpModel;
    // otherwise the programs would expect the other vertex layout.
    if (mpModel) {
        choose(draw, SLOT_MESH, kMeshModel);
        choose(draw, SLOT_SHAPE, kShapeModel);
    } else {
        own(draw, SLOT_MESH);
        own(draw, SLOT_SHAPE);
    }

    // Without a wave surface the call goes on to the surface test even if the view bits are set.
    // The check also covers the pointer that bubbleMapStep dereferences for its current surface.
    if ((draw->mView & 0x0Du) != 0 && mpWaveSurface[mWaveSurfaceIndex & 1u])
        bubbleMapStep(draw);
    else if (draw->mDrawModeAny & 1u)
        surfaceDraw(draw);
    draw->popState(false);
}

// The surface binds both maps as inputs, so it must not be drawn while one of them is the colour
// target.
bool uWater::drawsIntoOwnMap(const cDraw* draw) const {
    const nDraw::RenderTargetView* target = draw->getState().renderState.colour[0];
    if (!target) return false;
    return (mpReflectionMap && mpReflectionMap->getRenderTargetView(0) == target) ||
        (mpRefractionMap && mpRefractionMap->getRenderTargetView(0) == target);
}

// Two surfaces take turns: a step reads the one at the index, flips the index and draws the other.
// From index 0 it reads 0 and writes 1, and the next step reads 1 and writes 0. Afterwards the
// index names the newest map, which is the one surfaceDraw binds.
void uWater::bubbleMapStep(cDraw* draw) {
    if (!mBubbleEnable || !mBubbleMapEnable) return;
    writeBubbleBlock(draw, true);
    waterDrawSelectSet(draw, 0, 100);
    auto fill = [&](nDraw::Texture* surface) {
        draw->setRenderTarget(surface->getRenderTargetView(0), nullptr, 0);
        const s32 full[4] = {0, 0, static_cast<s32>(surface->getWidth()), static_cast<s32>(surface->getHeight())};
        draw->setViewport(full);
        draw->setROPTest(false, 0, 0);
        draw->setTechnique(kWaterShader, PASS_BUBBLE_MAP);
        drawMesh(draw);
    };
    // While the flag is 0 the current surface holds nothing drawn by this step, so it is filled
    // once before it is read as the previous map.
    if (mWaveSurfaceReady == 0) {
        mWaveSurfaceReady = 1;
        fill(mpWaveSurface[mWaveSurfaceIndex & 1u]);
    }
    draw->bindTexture(TEX_WAVE_SURFACE, mpWaveSurface[mWaveSurfaceIndex & 1u]);
    mWaveSurfaceIndex ^= 1u;
    if (nDraw::Texture* next = mpWaveSurface[mWaveSurfaceIndex & 1u]) fill(next);
}

// The scene copy: alpha 1 everywhere, 0 where the water shows, then the
// target copied into the colour copy the surface refracts.
void uWater::drawSceneCopy(cDraw* draw, nDraw::Texture* sceneCopy) {
    // A full-screen strip is drawn first, then the water mesh with a depth test, so water behind
    // nearer geometry leaves the strip's value in place. The copy has to come after both; a null
    // sceneCopy skips the copy alone.
    draw->setROPTest(false, 0, 0);
    useStates(draw, OBJ_BLEND_MASK, OBJ_RASTER_SCREEN, OBJ_DEPTH_SCREEN);
    draw->setTechnique(kWaterShader, PASS_COLOUR_QUAD);
    draw->setVertexFormat(0, kColourQuadFormat);
    draw->setPrimitive(kWaterDrawTriangleStrip);
    draw->commitState();
    if (auto* v = static_cast<f32*>(draw->allocVertexData(4, 28))) {
        const f32 corners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
        for (u32 i = 0; i < 4; ++i) {
            const f32 vertex[7] = {corners[i][0], corners[i][1], 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
            std::memcpy(v + 7 * i, vertex, sizeof vertex);
        }
    }
    draw->endDraw();
    useStates(draw, OBJ_BLEND_MASK, OBJ_RASTER_SCREEN, OBJ_DEPTH_TEST_ONLY);
    draw->setTechnique(kWaterShader, PASS_DEPTH);
    drawMesh(draw);
    if (sceneCopy) draw->copyTargetToTexture(sceneCopy, 0, 0);
}

// The surface's constant blocks: detail, ripples, place, fog, bubbles, the
// shadow fog and the surface block.
void uWater::writeSurfaceConstants(cDraw* draw, bool ripples) {
    if (f32* b = draw->writeConstantBlock(OBJ_DETAIL, 8)) {
        b[0] = mDetailOffset.x;
        b[1] = mDetailOffset.y;
        b[2] = mDetailHeight;
        b[3] = reciprocal(mDetailScale);
        b[4] = mDetailOffset2.x;
        b[5] = mDetailOffset2.y;
        b[6] = mDetailHeight2;
        b[7] = reciprocal(mDetailScale2);
    }
    if (ripples) {
        // Four floats of scalars and then the 16 of the matrix make 20. drawRipples fills the same
        // block with other scalars, so the surface has to write its own after the passes.
        if (f32* b = draw->writeConstantBlock(OBJ_RIPPLE, 20)) {
            b[0] = mPos.y;
            const VxMatrix m = rippleProjection(draw);
            std::memcpy(b + 4, &m, sizeof m);
        }
    }
    draw->bindTexture(TEX_RIPPLE, ripples ? mpRippleMap : nullptr);
    if (f32* b = draw->writeConstantBlock(OBJ_PLACE, 1)) {
        // The flag is copied as bits, so the block holds the integer 1 and not 1.0f.
        const u32 below = mPlace == 1 ? 1u : 0u;
        std::memcpy(b, &below, sizeof below);
    }
    // The units in a dynamic refraction map were already drawn with fog constants set by
    // drawRefraction. The other refraction sources do not go through that pass, so the water's fog
    // is supplied here.
    if (!mDynamicRefraction) setWaterFogConstants(draw);
    if (mBubbleEnable) writeBubbleBlock(draw, false);
    if (f32* b = draw->writeConstantBlock(OBJ_SHADOW_FOG, 3)) writeRgb(b, mShadowFogColor);
    if (f32* b = draw->writeConstantBlock(OBJ_SURFACE, 16)) {
        b[0] = mReflectionScale * 5.0f;
        b[1] = mRefractionScale * 5.0f;
        // A ramp from 0 at the start to 1 at the end: 10 and 30 give 0.05 and -0.5, so 20 gives
        // 0.5. An empty or reversed range becomes a constant 1.
        if (mFluctuationEnd > mFluctuationStart) {
            const f32 s = 1.0f / (mFluctuationEnd - mFluctuationStart);
            b[2] = s;
            b[3] = -mFluctuationStart * s;
        } else {
            b[2] = 0.0f;
            b[3] = 1.0f;
        }
        // The viewport as a fraction of the target, whose width is in the low 16 bits and height
        // in the 15 above: 0x02D00500 is 1280 by 720. A viewport of 0, 0, 640, 720 then gives 0,
        // 0, 0.5, 1.
        const s32* v = draw->getState().renderState.viewport[0];
        const f32 tw = static_cast<f32>(draw->mTargetSize & 0xFFFFu);
        const f32 th = static_cast<f32>((draw->mTargetSize >> 16) & 0x7FFFu);
        b[4] = static_cast<f32>(v[0]) * reciprocal(tw);
        b[5] = static_cast<f32>(v[1]) * reciprocal(th);
        b[6] = static_cast<f32>(v[2]) * reciprocal(tw);
        b[7] = static_cast<f32>(v[3]) * reciprocal(th);
        writeRgb(b + 8, mReflectionColor);
        const bool above = mPlace == 0;
        b[11] = above ? mAboveFresnelExp : mBelowFresnelExp;
        b[12] = above ? mAboveFresnelFactor : mBelowFresnelFactor;
        b[13] = above ? mAboveFresnelBias : mBelowFresnelBias;
        b[14] = -mFluctuationBase;
        b[15] = mLightSpecularShininess;
    }
}

// The water mask: the depth the surface leaves, copied where the scene's
// depth cannot be read, else drawn into the readable depth set.
void uWater::drawWaterMask(cDraw* draw, nDraw::Scene* view) {
    if ((view->getFlags() & nDraw::Scene::FLAG_READABLE_DEPTH) == 0) {
        if (view->mpDepthTexture) {
            // The viewport's rectangle is copied to the same position, so the rest of the depth
            // texture keeps its contents.
            const s32* v = draw->getState().renderState.viewport[0];
            const s32 box[4] = {v[0], v[1], v[2], v[3]};
            const s32 at[2] = {v[0], v[1]};
            draw->copyTargetRect(box, at, view->mpDepthTexture, 4, 0);
        }
    } else {
        draw->setRenderTarget(view->getTargetTexture(18, 0), view->getDepthTarget(18), 0);
        draw->setROPTest(false, 0, 0);
        useStates(draw, OBJ_BLEND_SCREEN, OBJ_RASTER_SCREEN, OBJ_DEPTH_TEST);
        draw->setTechnique(kWaterShader, PASS_DEPTH);
        drawMesh(draw);
    }
}

void uWater::surfaceDraw(cDraw* draw) {
    // Reset first, because writeLightParams is not called when there is no scene.
    own(draw, SLOT_LIGHT_A);
    own(draw, SLOT_LIGHT_B);
    const VxVector4 centre = {(mBoundingBox[0].x + mBoundingBox[1].x) * 0.5f,
                              (mBoundingBox[0].y + mBoundingBox[1].y) * 0.5f,
                              (mBoundingBox[0].z + mBoundingBox[1].z) * 0.5f, 0.0f};
    const f32 dx = mBoundingBox[1].x - centre.x, dy = mBoundingBox[1].y - centre.y, dz = mBoundingBox[1].z - centre.z;
    // The lights are asked for with a sphere round the box, its radius half the diagonal: half
    // extents of 3, 0 and 4 give 5.
    const VxVector4 sphere = {centre.x, centre.y, centre.z, std::sqrt(dx * dx + dy * dy + dz * dz)};
    sScene* scene = sScene::getInstance();
    if (scene) scene->writeLightParams(draw, mLightGroup, mLightingEnable ? mMaxLightNum : 0, sphere);
    // Which light records are spot lights': the lighting program each
    // record's slot switch holds tells.
    f32 spots[sScene::kLightSlots] = {};
    for (u32 i = 0; i < sScene::kLightSlots; ++i) {
        // The program number is the low 12 bits of the binding's key. It has to be read after
        // writeLightParams, and the result waits in spots for the switch block.
        const u32 program = draw->getBinding(sScene::OBJ_LIGHT_SLOT_SWITCH + i).mKey & 0xFFFu;
        spots[i] = program >= kSpotProgramFirst && program <= kSpotProgramLast ? 1.0f : 0.0f;
    }
    own(draw, SLOT_BUBBLE_MAP);
    nDraw::Texture* current = mpWaveSurface[mWaveSurfaceIndex & 1u];
    const bool bubbleMap = mBubbleEnable && mBubbleMapEnable && current;
    if (bubbleMap) {
        draw->bindTexture(TEX_WAVE_SURFACE, current);
        choose(draw, SLOT_SWAY, kSwayBubble);
        choose(draw, SLOT_BUBBLE_MAP, kBubbleMapOn);
    }
    nDraw::Scene* view = draw->getScene();
    // Without the scene's images (its depth, its colour copy) only a water
    // with its own refraction map draws, and it skips the steps that read
    // them: the caustics, the scene copy and the water mask.
    if (!view && !mDynamicRefraction) return;

    // Reflection and refraction draw the other units, so a second water may run its passes inside
    // these. With waters A and B, A draws B, and B meets A again, where inOwnPasses stops it. With
    // eight waters already on the stack the passes are skipped and the surface is drawn with the
    // maps as they stand.
    if (tInPassesNum < kPassDepth) {
        tInPasses[tInPassesNum++] = this;
        if (mShadowReceiveEnable) drawShadow(draw);
        if (mDynamicReflection) drawReflection(draw);
        if (mDynamicRefraction) drawRefraction(draw);
        if (mRippleEnable) drawRipples(draw);
        tInPasses[--tInPassesNum] = nullptr;
    }

    waterDrawSelectSet(draw, 16, 1);
    // Caustics go onto the target before drawSceneCopy copies it, so the refracted picture
    // contains them.
    if (view) drawCaustics(draw);

    nDraw::Texture* sceneCopy = view ? view->getSetResolve(16) : nullptr;
    if (view && !mOceanWaveEnable && !mDynamicRefraction) drawSceneCopy(draw, sceneCopy);

    const bool ripples = mRippleEnable && mpRippleAnimationTexture;
    writeSurfaceConstants(draw, ripples);

    nDraw::Texture* env = textureOf(mpEnvMap);
    const bool cubeEnv = isCube(env);
    // At most one of the two reflection slots gets a texture: the dynamic map first, else the
    // environment map in the slot that fits its kind. The other is bound to null, so no earlier
    // texture stays there.
    draw->bindTexture(TEX_REFLECTION, mDynamicReflection ? mpReflectionMap : cubeEnv ? nullptr : env);
    draw->bindTexture(TEX_REFLECTION_CUBE, !mDynamicReflection && cubeEnv ? env : nullptr);
    draw->bindTexture(TEX_REFRACTION, mDynamicRefraction ? mpRefractionMap : sceneCopy);
    draw->bindTexture(TEX_SCENE_DEPTH, view ? view->mpDepthTexture : nullptr);
    draw->bindTexture(TEX_DETAIL, textureOf(mpDetailMap));
    draw->bindTexture(TEX_DETAIL2, textureOf(mpDetailMap2));
    draw->bindTexture(TEX_CAUSTICS, textureOf(mpCausticsTexture));
    nDraw::Texture* bubble = textureOf(mpBubbleTexture);
    nDraw::Texture* bubble2 = textureOf(mpBubbleTexture2);
    draw->bindTexture(TEX_BUBBLE, bubble);
    draw->bindTexture(TEX_BUBBLE2, bubble2 ? bubble2 : bubble);
    draw->bindTexture(TEX_BUBBLE_MASK, textureOf(mpBubbleMaskTexture));
    // drawShadow does nothing unless the place is 0, so for another place the map could hold an
    // older picture.
    draw->bindTexture(TEX_SHADOW, mPlace == 0 ? mpShadowMap : nullptr);

    // The switch entries name the surface's inputs; the switch block tells
    // the surface program the same choices.
    const u32 detailLayers =
        mpDetailMap && mDetailHeight > 0.0f ? (mpDetailMap2 && mDetailHeight2 > 0.0f ? 2u : 1u) : 0u;
    if (detailLayers != 0)
        choose(draw, SLOT_DETAIL, detailLayers == 2 ? kDetailTwo : kDetailOne);
    else
        own(draw, SLOT_DETAIL);
    choose(draw, SLOT_DETAIL_COORD, mDetailCoordinate == 0 ? kDetailCoordMesh : kDetailCoordWorld);
    // Also true when there is neither a dynamic map nor an environment map, as for a water drawn
    // for its lighting; both reflection slots are null then.
    const bool reflectCube = !(mDynamicReflection || (mpEnvMap && !cubeEnv));
    if (reflectCube)
        choose(draw, SLOT_REFLECT, kReflectCube);
    else
        own(draw, SLOT_REFLECT);
    const u32 refraction = mDynamicRefraction ? 0u : mOceanWaveEnable ? 2u : 1u;
    if (refraction == 0)
        own(draw, SLOT_REFRACT);
    else
        choose(draw, SLOT_REFRACT, refraction == 2 ? kRefractOcean : kRefractScene);
    if (mpShadowMap)
        own(draw, SLOT_SHADOW);
    else
        choose(draw, SLOT_SHADOW, kShadowNone);
    if (mVolumeBlendEnable)
        own(draw, SLOT_VOLUME);
    else
        choose(draw, SLOT_VOLUME, kVolumeNone);
    u32 bubbles = 0;
    if (!mBubbleEnable) {
        own(draw, SLOT_BUBBLE);
    } else {
        // The number in the switch block is not mBubbleMode: mode 0 gives 1, mode 2 gives 2 and
        // the other modes give 3, which leaves 0 for bubbles off.
        bubbles = mBubbleMode == 0 ? 1u : mBubbleMode == 2 ? 2u : 3u;
        choose(draw, SLOT_BUBBLE, bubbles == 1 ? kBubbleAdd : bubbles == 2 ? kBubbleTwo : kBubbleMasked);
        choose(draw, SLOT_BUBBLE_COORD, mBubbleCoordinate == 0 ? kBubbleCoordBox : kBubbleCoordWorld);
    }
    // Here 2 means no ripples, while 0 and 1 stand for the straight-down and the camera form of
    // rippleProjection.
    u32 rippleMode = 2;
    if (ripples) {
        rippleMode = mRippleProjectionMode == 0 ? 0u : 1u;
        if (rippleMode == 0)
            own(draw, SLOT_RIPPLE);
        else
            choose(draw, SLOT_RIPPLE, kRippleScreen);
    } else {
        choose(draw, SLOT_RIPPLE, kRippleNone);
    }
    if (f32* b = draw->writeConstantBlock(OBJ_SWITCH, 20)) {
        b[0] = reflectCube ? 1.0f : 0.0f;
        b[1] = static_cast<f32>(refraction);
        b[2] = static_cast<f32>(detailLayers);
        b[3] = mDetailCoordinate == 0 ? 0.0f : 1.0f;
        b[4] = static_cast<f32>(rippleMode);
        // The received shadow only where its map is bound: the camera above
        // the surface. Below it the map is left unbound and reads as dark.
        b[5] = mpShadowMap && mPlace == 0 ? 1.0f : 0.0f;
        b[6] = static_cast<f32>(bubbles);
        b[7] = mBubbleCoordinate == 0 ? 0.0f : 1.0f;
        b[8] = bubbleMap ? 1.0f : 0.0f;
        b[9] = mLightingEnable ? 1.0f : 0.0f;
        // The camera's side of the surface, as the place block says.
        b[10] = 0.0f;
        b[11] = mPlace == 1 ? 1.0f : 0.0f;
        // Twelve of the block's 20 floats come before this, which leaves room for eight light
        // slots; a larger kLightSlots needs a larger block.
        std::memcpy(b + 12, spots, sizeof spots);
    }
    draw->bindDefault(OBJ_CAUSTICS_TEXTURE, OBJ_CAUSTICS_TEXTURE);

    draw->setROPTest(false, 0, 0);
    useStates(draw, OBJ_BLEND_SURFACE, OBJ_RASTER_SURFACE, OBJ_DEPTH_TEST);
    if (scene) scene->findEnvEntry(draw, 1);
    draw->setTechnique(kWaterShader, PASS_SURFACE);
    drawMesh(draw);

    // The mask comes last because its copy branch overwrites the depth texture that the caustics
    // and the surface read as TEX_SCENE_DEPTH.
    if (view && mWaterMaskEnable) drawWaterMask(draw, view);
}

// ---- Caustics ----

void uWater::drawCaustics(cDraw* draw) {
    // This is a screen pass over the viewport and not a mesh draw, so it works from the scene
    // depth bound below. Either side of the surface has its own switch, and the constants are set
    // for the camera's side.
    if (!mpCausticsTexture) return;
    if (mPlace == 0 && !mAboveCausticsEnable) return;
    if (mPlace == 1 && !mBelowCausticsEnable) return;
    setCausticsConstants(draw, mPlace);
    if (f32* b = draw->writeConstantBlock(OBJ_FILTER, 4)) {
        b[0] = 0.0f;
        b[1] = 0.0f;
        b[2] = 1.0f;
        b[3] = 1.0f;
    }
    draw->setTechnique(kFilterShader, 0);
    choose(draw, SLOT_VARIANT, kCausticsPass);
    own(draw, SLOT_FILTER_KIND);
    nDraw::Scene* view = draw->getScene();
    draw->bindTexture(TEX_SCENE_DEPTH, view ? view->mpDepthTexture : nullptr);
    draw->bindTexture(TEX_CAUSTICS, textureOf(mpCausticsTexture));
    useStates(draw, OBJ_BLEND_CAUSTICS, OBJ_RASTER_SCREEN, OBJ_DEPTH_SCREEN);
    const s32* v = draw->getState().renderState.viewport[0];
    const s32 rect[4] = {v[0], v[1], v[2], v[3]};
    const s32 size[2] = {static_cast<s32>(draw->mTargetSize & 0xFFFFu),
                         static_cast<s32>((draw->mTargetSize >> 16) & 0x7FFFu)};
    nScreenPass::drawScreenPass(draw, rect, rect, size);
}

// ---- Mesh ----

void uWater::drawMesh(cDraw* draw) {
    // The bubble map, the scene copy, the water mask, the water depth, the shadow and the surface
    // all get their geometry here, with technique and states set beforehand, so they cover the
    // same shape.
    if (mpModel)
        drawModelMesh(draw, mpModel);
    else
        drawGridMesh(draw);
}

void uWater::drawGridMesh(cDraw* draw) {
    if (!mpMeshVertexBuffer || !mpMeshIndexBuffer) return;
    cDraw::State& state = draw->editState();
    draw->setVertexFormat(0, kGridFormat);
    // Bindings that already match are left alone. When one differs, the changed flag has to be
    // raised before commitState, or the new buffer could go unnoticed.
    if (state.unitVertices.buffers[0] != mpMeshVertexBuffer || state.unitVertices.strides[0] != kVertexStride ||
        state.unitVertices.offsets[0] != 0) {
        state.unitVertices.buffers[0] = mpMeshVertexBuffer;
        state.unitVertices.strides[0] = kVertexStride;
        state.unitVertices.offsets[0] = 0;
        state.unitVerticesChanged = true;
    }
    if (state.unitVertices.indexBuffer != mpMeshIndexBuffer) {
        state.unitVertices.indexBuffer = mpMeshIndexBuffer;
        state.unitVerticesChanged = true;
    }
    mpMeshVertexBuffer->markUsed();
    mpMeshIndexBuffer->markUsed();
    draw->setPrimitive(kWaterDrawTriangleStrip);
    draw->commitState();
    const u32 status = draw->getStatus();
    // After a failed batch or without a pass no draw is recorded, except in capture, where the
    // record is still written. endDraw runs in either case.
    if (!(status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS)) || (status & cDraw::STATUS_CAPTURE)) {
        if (auto* r = static_cast<nDraw::DrawRecord*>(draw->allocCommand(sizeof(nDraw::DrawRecord)))) {
            *r = nDraw::DrawRecord{};
            r->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
            // The count follows from the divisions and must agree with the way the index buffer
            // was filled: X 4 and Z 3 give 4 * 7 * 2 = 56.
            r->count = (mMeshDivZ + 1) * (mMeshDivX + 3) * 2;
            r->start = 0;
            r->base = 0;
            draw->recordDraw(r);
        }
    }
    draw->endDraw();
}

// Neighbouring primitives of one material share a batch: materials A, A, B make two batches and
// three draw records. A batch keeps the vertex format, topology and vertex binding of its first
// primitive, and later ones bring just their index range and base vertex, so a run has to agree on
// the rest.
void uWater::drawModelMesh(cDraw* draw, cResource* resource) {
    rModel* model = resource->as<rModel>();
    if (!model) return;
    writeWorldBlock(draw);
    nScreenPass::bindVariant(draw, SLOT_WEIGHTS, kWeightsRigid.index, kWeightsRigid.word);
    nDraw::IndexBuffer* indices = model->getIndexBuffer();
    uBaseModel::bindUnitIndices(draw, indices);
    nDraw::VertexBuffer* vertices = model->getVertexBuffer();
    const rModel::Primitive* prims = model->getPrimitives();
    bool open = false;
    u32 runMaterial = 0;
    auto record = [&](const rModel::Primitive& p) {
        const u32 status = draw->getStatus();
        if ((status & (cDraw::STATUS_BATCH_FAILED | cDraw::STATUS_NO_PASS)) && !(status & cDraw::STATUS_CAPTURE))
            return;
        if (auto* r = static_cast<nDraw::DrawRecord*>(draw->allocCommand(sizeof(nDraw::DrawRecord)))) {
            *r = nDraw::DrawRecord{};
            r->header = nDraw::commandHeader(nDraw::CMD_DRAW_INDEXED);
            r->count = p.mIndexNum;
            r->start = p.mIndexStart;
            r->base = static_cast<s32>(p.mBaseVertex);
            draw->recordDraw(r);
        }
    };
    for (u32 k = 0; k < model->getPrimitiveNum(); ++k) {
        const rModel::Primitive& p = prims[k];
        // The skip stands ahead of the material test, so a skipped primitive does not break the
        // run around it.
        if (p.mTopology & 0x80u) continue;  // bit 31 of the record's flags word
        const u32 material = p.mPartWord & 0x00FFF000u;
        if (open && material == runMaterial) {
            record(p);
            continue;
        }
        // The open batch is closed before new state goes in. The loop leaves its last batch open,
        // hence the endDraw after it.
        if (open) draw->endDraw();
        draw->setVertexFormat(0, p.mVertexFormat);
        draw->setPrimitive(p.mTopology & 0x3Fu);
        uBaseModel::bindUnitVertices(draw, vertices, p.mStride, p.mVertexOffset);
        draw->commitState();
        open = true;
        runMaterial = material;
        record(p);
    }
    if (open) draw->endDraw();
}
