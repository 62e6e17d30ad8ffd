/*
 * Turns a camera and a directional light into the matrices of a perspective shadow map.
 * computeRange picks the distances to shadow, cascadeSlice gives fractions of that range, and
 * buildLightSpaceMatrices fits a projection around the camera volume between two distances. They
 * read mLightDir, which movePassB refreshes from the target light, so the move has to come first.
 * Points are row vectors, which fixes the order of the matrix products.
 */
#include "engine/shadow/uLightSpaceShadow.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uLightSpaceShadow, uShadow, 0);

namespace {

// With always set, any w but zero divides, however small; without it a w within kVxEpsilon of zero
// leaves the point undivided.
VxVector4 transformDivide(const VxVector4& p, const VxMatrix& m, bool always) {
    const f32 x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const f32 y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const f32 z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const f32 w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if ((always && w != 0.0f) || std::fabs(w) > kVxEpsilon) return {x / w, y / w, z / w, 0.0f};
    return {x, y, z, 0.0f};
}

VxVector4 normalisedOrSelf(const VxVector4& v) {
    const f32 length = vxLength3(v);
    return length < kVxEpsilon ? v : vxScale(v, 1.0f / length);
}

}  // namespace

uLightSpaceShadow::uLightSpaceShadow() { mShadowKind = KIND_LIGHT_SPACE; }

void uLightSpaceShadow::registerProperties(VxPropertyList* list) {
    uShadow::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mLightDir", &mLightDir);
    list->addMember<VX_TYPE_BOOL>(this, "mTargetLightEnable", &mTargetLightEnable);
    list->addAccessor<VX_TYPE_CLASSREF, &uShadow::getTargetLight, &uShadow::setTargetLight>(this, "mpTargetLight",
                                                                                            VxProperty::ATTR_REFERENCE);
    list->addAccessor<VX_TYPE_BOOL, &uLightSpaceShadow::getCascadeEnable, &uLightSpaceShadow::setCascadeEnable>(
        this, "mCascadeEnable");
    list->addMember<VX_TYPE_BOOL>(this, "mSmoothCascade", &mSmoothCascade);
    list->addMember<VX_TYPE_F32>(this, "mThreshold0", &mThreshold0);
    list->addMember<VX_TYPE_F32>(this, "mThreshold1", &mThreshold1);
    list->addMember<VX_TYPE_F32>(this, "mLSMMaxReduction", &mLSMMaxReduction);
    list->addMember<VX_TYPE_FLOAT2>(this, "mLSMReductionCurve", &mLSMReductionCurve);
    list->addMember<VX_TYPE_BOOL>(this, "mAdjustNearPlane", &mAdjustNearPlane);
    list->addMember<VX_TYPE_F32>(this, "mNearPlaneDistance", &mNearPlaneDistance);
}

void uLightSpaceShadow::movePassB() { followTargetLight(&mLightDir); }

// A change throws the textures away, hence the early return. The flag is stored before
// createTargets because the atlas has one row per cascade.
void uLightSpaceShadow::setCascadeEnable(bool on) {
    if (on == mCascadeEnable) return;
    mCascadeEnable = on;
    releaseTargets();
    createTargets();
}

// Cubic Bezier from 0 to 1 with inner control values a and b. The coefficients add up to 1, so x =
// 1 gives 1 for any curve; the defaults nearly cancel the cubic and square terms and leave about
// x.
f32 uLightSpaceShadow::evaluateReductionCurve(f32 x) const {
    const f32 a = mLSMReductionCurve[0];
    const f32 b = mLSMReductionCurve[1];
    return (3.0f * a - 3.0f * b + 1.0f) * x * x * x + (3.0f * b - 6.0f * a) * x * x + 3.0f * a * x;
}

// Cuts the range beyond n as the view lines up with the light. With far0 = 8192, n = 16, reduction
// = 1 and mLSMMaxReduction = 0.5, the far distance is 0.5 * 8176 + 16 = 4104.
void uLightSpaceShadow::computeRange(f32 projectionY, f32 cameraNear, const VxVector4& backward, f32 persRate,
                                     f32* nearOut, f32* farOut) const {
    const f32 far0 = projectionY * mShadowViewDistance * persRate;
    const f32 n = mAdjustNearPlane ? mNearPlaneDistance : cameraNear;
    const f32 alignment = std::fabs(vxDot3(mLightDir, backward));
    const f32 reduction = evaluateReductionCurve(alignment);
    *nearOut = n;
    *farOut = (1.0f - reduction * mLSMMaxReduction) * (far0 - n) + n;
}

// Each later slice starts at 0.9 of the previous end, so neighbours overlap. The default
// thresholds give 0 to 0.0833, 0.075 to 0.25 and 0.225 to 1.
void uLightSpaceShadow::cascadeSlice(u32 i, f32* from, f32* to) const {
    constexpr f32 kOverlap = 0.89999998f;
    switch (i) {
        case 0:
            *from = 0.0f;
            *to = mThreshold0;
            break;
        case 1:
            *from = kOverlap * mThreshold0;
            *to = mThreshold1;
            break;
        default:
            *from = kOverlap * mThreshold1;
            *to = 1.0f;
            break;
    }
}

void uLightSpaceShadow::buildLightSpaceMatrices(const VxMatrix& cameraToWorld, const VxMatrix& viewProjection, f32 n,
                                                f32 f, VxMatrix* view, VxMatrix* projection) const {
    const VxVector4 light = {mLightDir.x, mLightDir.y, mLightDir.z, 0.0f};
    const VxVector4 eye = {cameraToWorld.m[3][0], cameraToWorld.m[3][1], cameraToWorld.m[3][2], 0.0f};
    VxVector4 dir = {-cameraToWorld.m[2][0], -cameraToWorld.m[2][1], -cameraToWorld.m[2][2], -cameraToWorld.m[2][3]};
    const f32 length = vxLength4(dir);
    if (!(length < kVxEpsilon)) dir = vxScale(dir, 1.0f / length);
    dir.w = 0.0f;
    VxMatrix inverse;
    vxInverseOrIdentity(viewProjection, &inverse);

    // The body: the camera volume between n and f in clip depth.
    f32 zn = transformDivide(vxAdd(eye, vxScale(dir, n)), viewProjection, true).z;
    f32 zf = transformDivide(vxAdd(eye, vxScale(dir, f)), viewProjection, true).z;
    // The clamps keep the slice inside the camera's own planes: an f past its far plane stops at
    // depth 1.
    if (!(zn > 0.0f)) zn = 0.0f;
    if (!(zf < 1.0f)) zf = 1.0f;
    VxVector4 body[8];
    // Bit 0 of c picks the x side, bit 1 the y side, bit 2 the depth: c = 5 is x = 1, y = -1 at
    // zf.
    for (u32 c = 0; c < 8; ++c)
        body[c] =
            transformDivide({(c & 1u) ? 1.0f : -1.0f, (c & 2u) ? 1.0f : -1.0f, c < 4 ? zn : zf, 0.0f}, inverse, true);

    // Light basis and the view along the light.
    VxVector4 left = vxCross3(dir, light);
    if (vxLength3(left) < kVxEpsilon) {
        // Looking along the light: any axis across it will do.
        const VxVector4 across = std::fabs(light.y) > std::fabs(light.z) ? VxVector4{0.0f, 0.0f, 1.0f, 0.0f}
                                                                         : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
        left = vxCross3(across, light);
    }
    // light x (dir x light) is the part of dir across the light, so light-space y grows the way
    // the camera looks. The perspective below relies on this.
    const VxVector4 up = normalisedOrSelf(vxCross3(light, left));
    const VxMatrix lightView = matrixLookAt(eye, vxSub(eye, light), up);
    f32 yMin = kVxFloatMax, yMax = -kVxFloatMax;
    for (const VxVector4& c : body) {
        const f32 y = vxTransformPoint({c.x, c.y, c.z, 1.0f}, lightView).y;
        yMin = std::fmin(yMin, y);
        yMax = std::fmax(yMax, y);
    }

    // The perspective along the light-space y axis.
    const f64 cosGamma = static_cast<f64>(vxDot3(light, dir));
    f64 sinGamma = std::sqrt(1.0 - cosGamma * cosGamma);
    if (sinGamma < 1e-8) sinGamma = 1e-8;
    // With n = 16, f = 400 and a light square to the view this is (80 + 16) / 1 = 96. A smaller
    // angle makes nearP larger and the perspective flatter.
    const f64 nearP = static_cast<f64>(std::sqrt(n * f) + n) / sinGamma;
    const f64 farP = nearP + static_cast<f64>(yMax - yMin);
    const f32 a = static_cast<f32>((farP + nearP) / (farP - nearP));
    const f32 bp = static_cast<f32>(-2.0 * farP * nearP / (farP - nearP));
    // w becomes the light-space y, so x and z shrink along it, while y = nearP maps to -1 and y =
    // farP to 1.
    const VxMatrix perspective = {{{1, 0, 0, 0}, {0, a, 0, 1}, {0, 0, -1, 0}, {0, bp, 0, 0}}};

    // Shifts the origin back so that the body spans nearP to farP in y, which keeps the divisor
    // positive.
    const VxVector4 p0 = vxAdd(eye, vxScale(up, yMin - static_cast<f32>(nearP)));
    *view = matrixLookAt(p0, vxSub(p0, light), up);
    const VxMatrix m = vxMul(*view, perspective);

    // Fit the body (and what lies behind it towards the light) into clip space.
    f32 xMin = kVxFloatMax, xMax = -kVxFloatMax, y0 = kVxFloatMax, y1 = -kVxFloatMax;
    f32 zMin = kVxFloatMax, zMax = -kVxFloatMax;
    for (const VxVector4& c : body) {
        const VxVector4 p = transformDivide(c, m, false);
        xMin = std::fmin(xMin, p.x);
        xMax = std::fmax(xMax, p.x);
        y0 = std::fmin(y0, p.y);
        y1 = std::fmax(y1, p.y);
        zMin = std::fmin(zMin, p.z);
        zMax = std::fmax(zMax, p.z);
    }
    // Points moved towards the light get a lower depth, so only zMin needs widening; this takes in
    // casters in front of the body.
    for (const VxVector4& c : body)
        zMin = std::fmin(zMin, transformDivide(vxAdd(c, vxScale(light, mBackforwardViewDistance)), m, false).z);
    const f32 sx = xMax - xMin, sy = y1 - y0, sz = zMax - zMin;
    // x' = (2x - (xMax + xMin)) / sx and alike, as a matrix after the perspective.
    const VxMatrix fit = {{{2.0f / sx, 0, 0, 0},
                           {0, 2.0f / sy, 0, 0},
                           {0, 0, 1.0f / sz, 0},
                           {-(xMax + xMin) / sx, -(y1 + y0) / sy, -zMin / sz, 1}}};
    *projection = vxMul(perspective, fit);
}
