// The drivers of the directional shadows: the targets they make, the views
// they render each frame (one per cascade for the stable and light-space
// kinds, one centred view for the uniform kind) and what they hand their
// receivers.
#include <cmath>
#include <cstring>

#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/shadow/ShadowMapCreators.h"
#include "engine/shadow/uLightSpaceShadow.h"
#include "engine/shadow/uStableShadow.h"
#include "engine/shadow/uUniformShadow.h"

namespace {

using nDraw::Texture;

// The caster program of directional maps.
constexpr u32 OBJ_CASTER_PROGRAM = 1845, OBJ_CASTER_DIRECTIONAL = 1846;

// Block 583's words 5-7: the direction towards the scene.
void writeDirection(cDraw* draw, const VxVector4& lightDir) {
    if (f32* b = draw->writeConstantBlock(uShadow::OBJ_CASTER_BLOCK, 8))
        b[5] = -lightDir.x, b[6] = -lightDir.y, b[7] = -lightDir.z;
    // Bound even when no constant block could be obtained.
    uShadow::bindDefaultResource(draw, OBJ_CASTER_PROGRAM, OBJ_CASTER_DIRECTIONAL);
}

// Describes map row i, with the cascades stacked vertically in one texture. The viewport holds
// edges, not a size: for map size 1024 and i = 2 it is 0, 2048, 1024, 3072.
uShadow::ShadowView row(uShadow* shadow, u32 i) {
    uShadow::ShadowView v;
    const s32 s = static_cast<s32>(shadow->mMapSize), r = static_cast<s32>(i);
    v.target = shadow->mpDepthMap, v.depthTarget = shadow->mpDepthStencil;
    v.viewport[0] = 0, v.viewport[1] = r * s, v.viewport[2] = s, v.viewport[3] = (r + 1) * s;
    return v;
}

// Clip space onto row `row` of `rows`: u = 0.5 x + 0.5, v = (0.5 - 0.5 y + row) / rows.
VxMatrix rowBias(f32 r, f32 rows) {
    // The offsets stand in the last row, so points multiply from the left as row vectors. For r =
    // 1 of 3 rows, y = 1 maps to v = 1/3 and y = -1 to 2/3; depth passes through unchanged.
    return VxMatrix{{{0.5f, 0, 0, 0}, {0, -0.5f / rows, 0, 0}, {0, 0, 1, 0}, {0.5f, (0.5f + r) / rows, 0, 1}}};
}

}  // namespace

// Makes nothing unless the shadow has started, is not on standby and is not of managed type 2. For
// map type 0 the depth texture is itself the map; other types render into a colour target with a
// depth stencil beside it.
void uShadow::createDirectionalTargets(u32 width, u32 height, const char* owner) {
    if (!mStarted || mStandBy || mManagedType == 2) return;
    if (mShadowMapType == 0) {
        mpDepthMap =
            keepIfMade(new Texture(width, height, 1, 1, 15, Texture::USAGE_DEPTH_STENCIL, 0x80, nullptr, nullptr));
        return;
    }
    mpDepthMap = keepIfMade(new Texture(width, height, 1, 1, 12, Texture::USAGE_RENDER_TARGET, 0, nullptr, nullptr));
    mpDepthStencil = keepIfMade(new Texture(
        Texture::PoolDesc{owner, "DepthStencil", width, height, 1, 1, 15, Texture::USAGE_DEPTH_STENCIL, 0}));
    // Sized for one square row, not for the full stack of cascades.
    mpTempTexture = keepIfMade(new Texture(
        Texture::PoolDesc{owner, "TempTexture", mMapSize, mMapSize, 1, 1, 12, Texture::USAGE_RENDER_TARGET, 0}));
}

// ---- Stable cascades ----

void uStableShadow::createTargets() {
    // The height must hold as many rows as renderShadowMaps draws; three cascades of 1024 need
    // 1024 by 3072.
    createDirectionalTargets(mMapSize, getCascadeCount() * mMapSize, "uStableShadow");
}

void uStableShadow::renderShadowMaps(cDraw* draw) {
    if (!draw || !mpDepthMap || !mDrawEnable) return;
    // Copied by value, so every cascade is computed from the same camera whatever rendering the
    // earlier ones does to draw.
    const VxMatrix view = *draw->getViewMatrix(), projection = *draw->getProjectionMatrix();
    const f32 nearClip = draw->getNearClip();
    const u32 n = getCascadeCount();
    for (u32 i = 0; i < n; ++i) {
        Cascade c;
        computeCascade(view, projection, nearClip, i, n, true, &c);
        ShadowView v = row(this, i);
        v.view = c.view, v.projection = c.projection, v.corners = c.corners;
        // Holds the index of the row being rendered and goes back to 0 before the receivers are
        // drawn.
        mPassIndex = i;
        renderShadowView(draw, v);
    }
    mPassIndex = 0;
    drawShadowReceivers(draw);
}

void uStableShadow::writeCasterParams(cDraw* draw) { writeDirection(draw, mLightDir); }

void uStableShadow::writeReceiveParams(cDraw* draw, f32* block, bool) {
    if (draw && block)
        writeReceiveBlock(*draw->getViewMatrix(), *draw->getProjectionMatrix(), draw->getNearClip(), block);
}

// ---- Light-space ----

namespace {

// Used by both rendering and receiving, so that they work from the same near and far ends. The
// third row of the inverse view is the camera's z axis in world space. Without an sRender instance
// the rate is 0.5.
void lightSpaceRange(const uLightSpaceShadow* shadow, const cDraw* draw, f32* n, f32* f) {
    const sRender* render = sRender::getInstance();
    const VxMatrix& inverseView = *draw->getInverseViewMatrix();
    const VxVector4 backward = {inverseView.m[2][0], inverseView.m[2][1], inverseView.m[2][2], 0.0f};
    shadow->computeRange(draw->getProjectionMatrix()->m[1][1], draw->getNearClip(), backward,
                         render ? render->mPersRate : 0.5f, n, f);
}

}  // namespace

void uLightSpaceShadow::createTargets() {
    createDirectionalTargets(mMapSize, (mCascadeEnable ? 3u : 1u) * mMapSize, "uLightSpaceShadow");
}

// Renders one row per slice of the range, or a single row for the whole range when cascades are
// off.
void uLightSpaceShadow::renderShadowMaps(cDraw* draw) {
    if (!draw || !mpDepthMap || !mDrawEnable) return;
    f32 n = 0.0f, f = 0.0f;
    lightSpaceRange(this, draw, &n, &f);
    const VxMatrix cameraToWorld = *draw->getInverseViewMatrix(), viewProjection = *draw->getViewProjectionMatrix();
    const u32 count = mCascadeEnable ? 3u : 1u;
    for (u32 i = 0; i < count; ++i) {
        f32 from = 0.0f, to = 1.0f;
        if (mCascadeEnable) cascadeSlice(i, &from, &to);
        ShadowView v = row(this, i);
        // Slice fractions become distances: with n = 1 and f = 101, a fraction of 0.25 is 26.
        buildLightSpaceMatrices(cameraToWorld, viewProjection, n + from * (f - n), n + to * (f - n), &v.view,
                                &v.projection);
        mPassIndex = i;
        renderShadowView(draw, v);
    }
    mPassIndex = 0;
    drawShadowReceivers(draw);
}

void uLightSpaceShadow::writeCasterParams(cDraw* draw) { writeDirection(draw, mLightDir); }

// Rebuilds the matrices used by renderShadowMaps instead of storing them. Range, slices and row
// layout must stay the same in both, or receivers would look up the wrong part of the map.
void uLightSpaceShadow::writeReceiveParams(cDraw* draw, f32* block, bool) {
    if (!draw || !block) return;
    f32 n = 0.0f, f = 0.0f;
    lightSpaceRange(this, draw, &n, &f);
    block[5] = -mLightDir.x, block[6] = -mLightDir.y, block[7] = -mLightDir.z;
    // A far end of 0 gives 0 here and in the other divisions by f below.
    block[86] = f != 0.0f ? mShadowDistanceScaledDepthBias / f : 0.0f;
    const VxMatrix cameraToWorld = *draw->getInverseViewMatrix(), viewProjection = *draw->getViewProjectionMatrix();
    const u32 count = mCascadeEnable ? 3u : 1u;
    for (u32 i = 0; i < count; ++i) {
        f32 from = 0.0f, to = 1.0f;
        if (mCascadeEnable) cascadeSlice(i, &from, &to);
        VxMatrix view, projection;
        buildLightSpaceMatrices(cameraToWorld, viewProjection, n + from * (f - n), n + to * (f - n), &view,
                                &projection);
        // Takes a world position through the light's view and projection and then onto row i of
        // the map.
        const VxMatrix m = vxMul(vxMul(view, projection), rowBias(static_cast<f32>(i), static_cast<f32>(count)));
        // Each matrix fills 16 floats from word 12 on, so three cascades take words 12 to 59.
        // Without cascades only 12 to 27 are written.
        std::memcpy(block + 12 + 16 * i, &m, sizeof m);
    }
    if (mCascadeEnable) {
        // The thresholds are fractions of the range and are stored as distances; with n = 1 and f
        // = 101, 0.1 becomes 11. Without cascades both splits sit at the far end.
        block[8] = n + mThreshold0 * (f - n), block[9] = n + mThreshold1 * (f - n);
    } else {
        block[8] = block[9] = f;
    }
    block[10] = f;
    block[11] = f != 0.0f ? 1.0f / f : 0.0f;
    block[89] = mAdjustNearPlane && f != 0.0f ? mNearPlaneDistance / f : 0.0f;
}

// ---- Uniform ----

VxVector4 uUniformShadow::focusOf(const cDraw* draw) {
    const f32* eye = draw->getEyePosition();
    const f32* dir = draw->getViewDirection();
    const f32 t = draw->getViewParam();
    return {eye[0] + dir[0] * t, eye[1] + dir[1] * t, eye[2] + dir[2] * t, 0.0f};
}

void uUniformShadow::createTargets() { createDirectionalTargets(mMapSize, mMapSize, "uUniformShadow"); }

void uUniformShadow::renderShadowMaps(cDraw* draw) {
    if (!draw || !mpDepthMap || !mDrawEnable) return;
    ShadowView v = row(this, 0);
    // The single view is centred on the camera's focus point; writeReceiveParams derives its block
    // from the same point, so the two agree while the camera is unchanged.
    buildLightMatrices(focusOf(draw), &v.view, &v.projection);
    renderShadowView(draw, v);
    drawShadowReceivers(draw);
}

void uUniformShadow::writeCasterParams(cDraw* draw) {
    writeDirection(draw, mLightDir);
    // Only map type 1 is drawn without the positive bias variant.
    bindDefaultResource(draw, OBJ_BIAS_VARIANT, mShadowMapType == 1 ? OBJ_BIAS_NONE : OBJ_BIAS_POSITIVE);
}

void uUniformShadow::writeReceiveParams(cDraw* draw, f32* block, bool) {
    if (draw && block) writeReceiveBlock(focusOf(draw), block);
}
