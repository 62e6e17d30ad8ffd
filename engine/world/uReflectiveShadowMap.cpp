/*
 * Keeps the reflective shadow map's settings and textures, and records the scene as seen from the
 * light. movePassB copies direction and colour from the linked light, and movePassC creates
 * whichever textures are null. draw goes ahead only when both have left usable state: it fits a
 * light view around the camera frustum, records the map with it, then passes the same view on to
 * the indirect lighting pass. Setters that change a size only release textures, so drawing pauses
 * until the next movePassC.
 */
#include "engine/world/uReflectiveShadowMap.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/scene/sUnit.h"
#include "engine/scene/uInfiniteLight.h"

VX_DTI_DEFINE(uReflectiveShadowMap, cUnit, 0);

namespace {

constexpr u32 kRsmFlagStored = 0x30000;

// Vectors shorter than kVxEpsilon come back unchanged, which avoids a division by zero.
VxVector4 normalised(const VxVector4& v) {
    const f32 l = vxLength3(v);
    return l >= kVxEpsilon ? vxScale(v, 1.0f / l) : v;
}

// Multiplies a row vector by the matrix and keeps w, so callers must do the perspective divide
// themselves. Writing through &r.x relies on x, y, z and w lying next to each other.
VxVector4 rsmTransform4(const VxVector4& p, const VxMatrix& m) {
    VxVector4 r;
    f32* out = &r.x;
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
    return r;
}

nDraw::Texture* makeTarget(u32 w, u32 h, u32 format, s32 usage) {
    // A zero size gives null, not an empty texture; hasAllTextures then stays false and draw is
    // skipped.
    if (w == 0 || h == 0) return nullptr;
    return new nDraw::Texture(w, h, 1, 1, format, usage, 0, nullptr, nullptr);
}

}  // namespace

uReflectiveShadowMap::uReflectiveShadowMap() { mDrawMode = 1; }

uReflectiveShadowMap::~uReflectiveShadowMap() {
    for (nDraw::Texture** t :
         {&mRSMBuffer0, &mRSMBuffer1, &mRSMDepth, &mGBufferReduction, &mDiffuseBufferReduction, &mWorkBufferReduction})
        nScreenPass::releaseTexture(*t);
}

// These getters are defined here because converting a Texture pointer to VxObject needs the full
// class, which the header only forward-declares.
VxObject* uReflectiveShadowMap::getBuffer0() const { return mRSMBuffer0; }
VxObject* uReflectiveShadowMap::getBuffer1() const { return mRSMBuffer1; }
VxObject* uReflectiveShadowMap::getGBufferReduction() const { return mGBufferReduction; }
VxObject* uReflectiveShadowMap::getDiffuseReduction() const { return mDiffuseBufferReduction; }

void uReflectiveShadowMap::registerProperties(VxPropertyList* list) {
    using C = uReflectiveShadowMap;
    const u32 readonly = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mViewDistance", &mViewDistance);
    list->addMember<VX_TYPE_F32>(this, "mBackwardViewDistance", &mBackwardViewDistance);
    // Map size, target light and reduction ratio use accessors, so property writes run the setters
    // with their rounding and texture releases.
    list->addAccessor<VX_TYPE_U32, &C::getMapSize, &C::setMapSize>(this, "mMapSize");
    list->addAccessor<VX_TYPE_CLASSREF, &C::getTargetLight, &C::setTargetLight>(this, "mpTargetLight",
                                                                                VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightDir", &mLightDir, kRsmFlagStored);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightColor", &mLightColor, kRsmFlagStored);
    list->addMember<VX_TYPE_BOOL>(this, "mTargetLightEnable", &mTargetLightEnable, kRsmFlagStored);
    list->addMember<VX_TYPE_BOOL>(this, "mIndirectLighting", &mIndirectLighting);
    list->addAccessor<VX_TYPE_U32, &C::getReductionRatio, &C::setReductionRatio>(this, "mReductionRatio");
    list->addMember<VX_TYPE_U32>(this, "mGatherType", &mGatherType);
    list->addMember<VX_TYPE_F32>(this, "mGatherSize", &mGatherSize);
    list->addMember<VX_TYPE_F32>(this, "mGatherStep", &mGatherStep);
    list->addMember<VX_TYPE_F32>(this, "mDistanceBias", &mDistanceBias);
    list->addMember<VX_TYPE_F32>(this, "mLightingIntensity", &mLightingIntensity);
    list->addMember<VX_TYPE_U32>(this, "mBlurSize", &mBlurSize);
    list->addMember<VX_TYPE_F32>(this, "mBlurFactorDepth", &mBlurFactorDepth);
    list->addMember<VX_TYPE_F32>(this, "mBlurFactorNormal", &mBlurFactorNormal);
    list->addMember<VX_TYPE_U32>(this, "mUpsamplingType", &mUpsamplingType);
    list->addMember<VX_TYPE_F32>(this, "mUpsamplingFactorDepth", &mUpsamplingFactorDepth);
    list->addMember<VX_TYPE_F32>(this, "mUpsamplingFactorNormal", &mUpsamplingFactorNormal);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getBuffer0>(this, "mRSMBuffer0", readonly);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getBuffer1>(this, "mRSMBuffer1", readonly);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getGBufferReduction>(this, "mGBufferReduction", readonly);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getDiffuseReduction>(this, "mDiffuseBufferReduction", readonly);
}

f32 uReflectiveShadowMap::reductionRatio(u32 setting) {
    switch (setting) {
        case 1: return 0.2f;
        case 2: return 1.0f / 6.0f;
        case 3: return 0.125f;
        default: return 0.25f;
    }
}

void uReflectiveShadowMap::setMapSize(u32 size) {
    // 100 becomes 128 and 129 becomes 160, while 0 stays 0. The comparison uses the rounded value,
    // so setting 100 on a 128 map keeps its textures.
    const u32 rounded = (size + 31u) & ~31u;
    if (rounded == mMapSize) return;
    mMapSize = rounded;
    nScreenPass::releaseTexture(mRSMBuffer0);
    nScreenPass::releaseTexture(mRSMBuffer1);
    nScreenPass::releaseTexture(mRSMDepth);
}

void uReflectiveShadowMap::setReductionRatio(u32 ratio) {
    if (ratio == mReductionRatio) return;
    mReductionRatio = ratio;
    nScreenPass::releaseTexture(mGBufferReduction);
    nScreenPass::releaseTexture(mDiffuseBufferReduction);
    nScreenPass::releaseTexture(mWorkBufferReduction);
}

bool uReflectiveShadowMap::hasAllTextures() const {
    return mRSMBuffer0 && mRSMBuffer1 && mRSMDepth && mGBufferReduction && mDiffuseBufferReduction &&
        mWorkBufferReduction;
}

void uReflectiveShadowMap::movePassB() {
    cUnit* light = mpTargetLight.get();
    // An inactive light is dropped from the link for good, so it has to be set again to be
    // followed later.
    if (light && !light->isActive()) {
        mpTargetLight = nullptr;
        light = nullptr;
    }
    // Cleared first, so that a missing light or one that is not a uInfiniteLight leaves drawing
    // disabled. mLightDir and mLightColor then keep their last values.
    mTargetLightEnable = false;
    auto* infinite = light ? light->as<uInfiniteLight>() : nullptr;
    if (!infinite) return;
    mTargetLightEnable = true;
    mLightDir = vxVector(infinite->mDir.x, infinite->mDir.y, infinite->mDir.z);
    mLightColor = vxVector(infinite->mColor.x, infinite->mColor.y, infinite->mColor.z);
}

void uReflectiveShadowMap::movePassC() {
    using nDraw::Buffer;
    if (!mRSMBuffer0) mRSMBuffer0 = makeTarget(mMapSize, mMapSize, kMapFormat, Buffer::USAGE_RENDER_TARGET);
    if (!mRSMBuffer1) mRSMBuffer1 = makeTarget(mMapSize, mMapSize, kMapFormat, Buffer::USAGE_RENDER_TARGET);
    if (!mRSMDepth) mRSMDepth = makeTarget(mMapSize, mMapSize, kDepthFormat, Buffer::USAGE_DEPTH_STENCIL);
    const f32 r = reductionRatio(mReductionRatio);
    // Half the number of full-size pixels per reduced pixel along one axis: a ratio of 1/4 gives
    // 2, and 1/8 gives 4.
    mHalfInverseRatio = 0.5f / r;
    const sRender* render = sRender::getInstance();
    // Fractions are cut off, so a width of 1366 at 1/4 gives 341. Without a renderer both sizes
    // are 0, nothing is created, and the next call tries again.
    const u32 w = render ? static_cast<u32>(static_cast<f32>(render->mScreenSize.w) * r) : 0;
    const u32 h = render ? static_cast<u32>(static_cast<f32>(render->mScreenSize.h) * r) : 0;
    if (!mGBufferReduction) mGBufferReduction = makeTarget(w, h, kReducedFormat, Buffer::USAGE_RENDER_TARGET);
    if (!mDiffuseBufferReduction)
        mDiffuseBufferReduction = makeTarget(w, h, kReducedFormat, Buffer::USAGE_RENDER_TARGET);
    if (!mWorkBufferReduction) mWorkBufferReduction = makeTarget(w, h, kReducedFormat, Buffer::USAGE_RENDER_TARGET);
}

void uReflectiveShadowMap::fitLightView(const VxMatrix& cameraView, const VxMatrix& cameraProjection,
                                        LightView* out) const {
    // Points the way the light travels, opposite to mLightDir. It is not normalised here, so
    // mLightDir must have unit length for the distances along l below to hold.
    const VxVector4 l = vxScale(vxVector(mLightDir.x, mLightDir.y, mLightDir.z), -1.0f);
    // Picks the axis further from the light, so the cross product does not vanish. A light
    // straight down, l = (0, -1, 0), takes Z as its up candidate.
    const VxVector4 upCandidate = std::fabs(l.y) > std::fabs(l.z) ? vxVector(0, 0, 1) : vxVector(0, 1, 0);
    const VxVector4 r = normalised(vxCross3(l, upCandidate));
    const VxVector4 v = normalised(vxCross3(r, l));
    VxMatrix inverseProjection{}, inverseView{};
    vxInverseOrIdentity(cameraProjection, &inverseProjection);
    vxInverseOrIdentity(cameraView, &inverseView);

    const VxVector4 farPoint = rsmTransform4(vxVector(0, 0, 1, 1), inverseProjection);
    f32 far = farPoint.w != 0.0f ? -farPoint.z / farPoint.w : 0.0f;
    f32 s = 1.0f;
    if (far > mViewDistance) {
        s = mViewDistance / far;
        far = mViewDistance;
    }
    VxVector4 corners[8];
    // Bit 0 picks the x side, bit 1 the y side, and k from 4 up the far plane, so corners k - 4
    // and k share one frustum edge.
    for (u32 k = 0; k < 8; ++k) {
        const f32 x = (k & 1) ? 1.0f : -1.0f, y = (k & 2) ? 1.0f : -1.0f, z = k < 4 ? 0.0f : 1.0f;
        const VxVector4 p = rsmTransform4(vxVector(x, y, z, 1.0f), inverseProjection);
        corners[k] = p.w != 0.0f ? vxScale(p, 1.0f / p.w) : p;
    }
    // Shortens the frustum by sliding each far corner back along its edge. With a far distance of
    // 24000 and mViewDistance 6000, s is 0.25 and a quarter of each edge remains.
    if (s < 1.0f)
        for (u32 k = 4; k < 8; ++k) corners[k] = vxAdd(corners[k - 4], vxScale(vxSub(corners[k], corners[k - 4]), s));
    VxVector4 lo = vxVector(kVxFloatMax, kVxFloatMax, kVxFloatMax),
              hi = vxVector(-kVxFloatMax, -kVxFloatMax, -kVxFloatMax);
    for (const VxVector4& c : corners) {
        lo = vxVector(std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z));
        hi = vxVector(std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z));
    }
    const VxVector4 centre = vxScale(vxAdd(lo, hi), 0.5f);
    // Half the diagonal of the box, so a sphere of this radius holds every corner. The box is in
    // view space, so moving or turning the camera does not change the radius, and the map's texel
    // size stays constant.
    const f32 radius = vxLength3(vxSub(hi, centre));
    const VxVector4 cw4 = rsmTransform4(vxVector(centre.x, centre.y, centre.z, 1.0f), inverseView);
    const VxVector4 cw = cw4.w != 0.0f ? vxScale(cw4, 1.0f / cw4.w) : vxVector(0, 0, 0);

    // Texels per world unit. Snapping the centre to whole texels stops the map from shimmering as
    // the camera moves. With a 128 map and radius 640, k is 0.1 and a texel covers 10 units, so a
    // coordinate of 123 goes to ceil(12.3) / 0.1 = 130.
    const f32 k = radius > 0.0f ? (static_cast<f32>(mMapSize) * 0.5f) / radius : 0.0f;
    const f32 sR = k > 0.0f ? std::ceil(vxDot3(cw, r) * k) / k : vxDot3(cw, r);
    const f32 sV = k > 0.0f ? std::ceil(vxDot3(cw, v) * k) / k : vxDot3(cw, v);
    const VxVector4 p = vxAdd(vxAdd(vxScale(r, sR), vxScale(v, sV)), vxScale(l, vxDot3(cw, l)));
    // Backs the eye off past the sphere, so casters up to mBackwardViewDistance in front of it
    // still land in the map. With 2000 and radius 640, the eye is 2640 from the centre and the
    // depth range ends at 3280, the sphere's far side.
    const f32 e = mBackwardViewDistance + radius;
    VxVector4 eye = vxSub(p, vxScale(l, e));
    eye.w = 1.0f;
    VxVector4 target = p;
    target.w = 1.0f;
    out->view = matrixLookAt(eye, target, v);
    out->projection = matrixOrthographic(2.0f * radius, 2.0f * radius, 0.0f, e + radius);
}

void uReflectiveShadowMap::recordMapPass(cDraw* draw, const LightView& light) {
    draw->setRenderTargetSet(0, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 0x280u;
    const f32* e = draw->getEyePosition();
    // Copied by value before setView switches to the light, then written back below, so units
    // drawn into the map still see the main camera's eye position.
    const f32 eye[3] = {e[0], e[1], e[2]};
    draw->beginSection(kMapSection, "ReflectiveShadowMapScene");
    if (f32* b = draw->writeConstantBlockSized(OBJ_SHADOW_LIGHT, 8)) {
        b[5] = mLightDir.x;
        b[6] = mLightDir.y;
        b[7] = mLightDir.z;
    }
    draw->setRenderTargetSet(1, false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | 0x20u;
    draw->setView(light.view, light.projection, light.viewport, 100.0f);
    nDraw::RenderTargetView* colours[2] = {mRSMBuffer0->getRenderTargetView(0), mRSMBuffer1->getRenderTargetView(0)};
    draw->setRenderTargets(2, colours, mRSMDepth->getDepthStencilView(0), 0);
    static constexpr f32 kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    draw->clear(0x3F, kClear, 1.0f, 0);
    f32* recorderEye = draw->editState().eye;
    recorderEye[0] = eye[0], recorderEye[1] = eye[1], recorderEye[2] = eye[2];
    if (sUnit* units = sUnit::getInstance()) units->draw(draw);
    draw->endSection();
}

void uReflectiveShadowMap::draw(cDraw* draw) {
    // recordMapPass runs the unit pass again on this same recorder, and bit 0 of mDrawModeAny is
    // the one test here that depends on what the recorder is drawing. The texture test lets the
    // two record methods use all six textures without null checks.
    if (!draw || !(draw->mDrawModeAny & 1u) || !mpTargetLight.get() || !mTargetLightEnable || !hasAllTextures()) return;
    LightView light;
    light.viewport[2] = static_cast<s32>(mMapSize);
    light.viewport[3] = static_cast<s32>(mMapSize);
    // Must come before recordMapPass, which replaces the recorder's camera matrices with the
    // light's.
    fitLightView(*draw->getViewMatrix(), *draw->getProjectionMatrix(), &light);
    recordMapPass(draw, light);
    recordIndirectLighting(draw, light);
}
