/*
 * Builds one orthographic light view of fixed size around a focus point and packs it for
 * receivers. buildLightMatrices snaps the focus to a texel grid across the light before placing
 * the eye, and writeReceiveBlock calls it and adds the map transform. Nothing is cached, so the
 * current members decide each result.
 */
#include "engine/shadow/uUniformShadow.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"

VX_DTI_DEFINE(uUniformShadow, uShadow, 0);

namespace {

VxVector4 uniformNormalisedOrSelf(const VxVector4& v) {
    const f32 length = vxLength3(v);
    return length < kVxEpsilon ? v : vxScale(v, 1.0f / length);
}

}  // namespace

uUniformShadow::uUniformShadow() { mShadowKind = KIND_UNIFORM; }

void uUniformShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightDir", &mLightDir);
    list->addMember<VX_TYPE_BOOL>(this, "mTargetLightEnable", &mTargetLightEnable);
    list->addAccessor<VX_TYPE_CLASSREF, &uShadow::getTargetLight, &uShadow::setTargetLight>(this, "mpTargetLight",
                                                                                            VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_VECTOR4>(this, "mShadowViewSize", &mShadowViewSize);
}

void uUniformShadow::movePassB() { followTargetLight(&mLightDir); }

void uUniformShadow::buildLightMatrices(const VxVector4& focus, VxMatrix* view, VxMatrix* projection) const {
    const VxVector4 l = {mLightDir.x, mLightDir.y, mLightDir.z, 0.0f};
    // A nearly vertical light would be parallel to Y and leave no side axis, so Z takes over.
    const VxVector4 reference =
        std::fabs(l.y) > 0.9999f ? VxVector4{0.0f, 0.0f, 1.0f, 0.0f} : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
    const VxVector4 side = uniformNormalisedOrSelf(vxCross3(l, reference));
    const VxVector4 up = uniformNormalisedOrSelf(vxCross3(side, l));
    // The view size is a half extent, hence the 2. With 64 by 64 and a 1024 map a texel is 0.125,
    // and 3.3 snaps down to 3.25.
    const f32 texel = 2.0f * std::fmin(mShadowViewSize.x, mShadowViewSize.y) / static_cast<f32>(mMapSize);
    auto cell = [texel](f32 v) { return texel > 0.0f ? std::floor(v / texel) * texel : v; };
    const VxVector4 snapped =
        vxAdd(vxAdd(vxScale(side, cell(vxDot3(side, focus))), vxScale(up, cell(vxDot3(up, focus)))),
              vxScale(l, vxDot3(l, focus)));
    *view = matrixLookAt(vxAdd(snapped, vxScale(l, mBackforwardViewDistance)), snapped, up);
    // Depth runs from 0 at distance 1 to 1 at the summed distance: a sum of 101 gives k = -0.01,
    // so z = -101 maps to 1. The sum must not be 1.
    const f32 k = 1.0f / (1.0f - (mShadowViewDistance + mBackforwardViewDistance));
    *projection = {
        {{1.0f / mShadowViewSize.x, 0, 0, 0}, {0, 1.0f / mShadowViewSize.y, 0, 0}, {0, 0, k, 0}, {0, 0, k, 1}}};
}

void uUniformShadow::writeReceiveBlock(const VxVector4& focus, f32* block) const {
    VxMatrix view, projection;
    buildLightMatrices(focus, &view, &projection);
    block[5] = -mLightDir.x;
    block[6] = -mLightDir.y;
    block[7] = -mLightDir.z;
    const VxMatrix bias = {{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0, 1}}};
    const VxMatrix m = vxMul(vxMul(view, projection), bias);
    std::memcpy(block + 12, &m, sizeof m);
    const f32 depth = mShadowViewDistance + mBackforwardViewDistance;
    // One view covers the whole range, so the three split distances are equal.
    block[8] = block[9] = block[10] = depth;
    block[11] = 1.0f / depth;
}
