#include "engine/world/uColorFog.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"

VX_DTI_DEFINE(uColorFog, uFog, 0);
VX_DTI_DEFINE(uLightScatteringFog, uFog, 0);

namespace {
constexpr u32 kAttrSwitch = 0x0800;
// The fog table's texture format: the one of the scene's G-buffer targets.
constexpr u32 kFogTableFormat = 7;
constexpr f32 kRayleighPhase = 0.059683103f;  // 3 / (16 pi)
constexpr f32 kMiePhase = 0.07957747f;  // 1 / (4 pi)

struct ColorSwitch {
    u32 color;
    u32 pair;
};

// The fog colour switch pair by colour kind, curve distance and range base.
ColorSwitch colorSwitch(bool fromTable, bool curveDistance, bool rangeBase) {
    if (fromTable) {
        if (curveDistance) return rangeBase ? ColorSwitch{0x2e4234cb, 0x961754d3} : ColorSwitch{0x72e314cc, 0xf5a4a4d4};
        return rangeBase ? ColorSwitch{0x19e3d4c9, 0x2c23d4d1} : ColorSwitch{0x311544ca, 0x2f1c54d2};
    }
    return rangeBase ? ColorSwitch{0x16c024c7, 0x5095a4cf} : ColorSwitch{0x6b37d4c8, 0xe97724d0};
}

u32 distanceSwitch(s32 type) {
    switch (type) {
        case 1: return 0xf94a94bf;
        case 2: return 0xf73624c0;
        case 3: return 0xf6e874c1;
        case 4: return 0x4cdd94c4;
        case 5: return 0xb85e74c2;
        case 6: return 0xb3dde4c3;
        default: return uColorFog::kShaderDistanceNone;
    }
}

bool isExponential(s32 type) { return type == 2 || type == 3 || type == 5 || type == 6; }
}  // namespace

uColorFog::uColorFog() {
    mpFogTable = new nDraw::Texture(kFogTableWidth, 1, 1, kFogTableFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0,
                                    nullptr, nullptr);
}

uColorFog::~uColorFog() {
    if (mpFogTable) mpFogTable->release();
    mpFogTable = nullptr;
}

VxObject* uColorFog::getFogTableProperty() const { return mpFogTable; }

void uColorFog::registerProperties(VxPropertyList* list) {
    uFog::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mDistanceType", &mDistanceType);
    list->addMember<VX_TYPE_BOOL>(this, "mRangeBase", &mRangeBase);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity);
    list->addMember<VX_TYPE_F32>(this, "mExponentDensity", &mExponentDensity);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
    list->addMember<VX_TYPE_BOOL>(this, "mDiffuseBlend", &mDiffuseBlend);
    list->addMember<VX_TYPE_F32>(this, "mDiffuseBlendFactor", &mDiffuseBlendFactor);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mCurve", &mCurve, kAttrSwitch);
    list->addMember<VX_TYPE_S32>(this, "mFogColorType", &mFogColorType, kAttrSwitch);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mRCurve", &mRCurve);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mGCurve", &mGCurve);
    list->addMember<VX_TYPE_HERMITECURVE>(this, "mBCurve", &mBCurve);
    list->addAccessor<VX_TYPE_CLASSREF, &uColorFog::getFogTableProperty>(
        this, "mpFogTable", VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_VECTOR3>(this, "mColor", &mColor, kAttrSwitch);
}

void uColorFog::movePassB() {
    uFog::movePassB();
    VxVector4* c = mFogParams;
    c[0] = {mColor.x, mColor.y, mColor.z, mDensity};
    c[1].z = mStart;
    if (isExponential(mDistanceType)) {
        const f32 sq = mExponentDensity * mExponentDensity;
        c[1].w = 1.0f / (sq * sq);
    } else {
        // Equal distances give an infinite reciprocal, which the shaders take as
        // a fog that is full at once.
        c[1].w = 1.0f / (mEnd - mStart);
    }
    c[4].x = mDiffuseBlendFactor;
    const ColorSwitch s = colorSwitch(mFogColorType == 1, mDistanceType == 4, mRangeBase);
    mShaderColor = s.color;
    mShaderColor2 = s.pair;
    mShaderDistance = distanceSwitch(mDistanceType);
    if (mDistanceType == 0 && mHeightType == 0) mShaderColor = kShaderColorNoFog;
}

void uLightScatteringFog::registerProperties(VxPropertyList* list) {
    uFog::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mRaylieghScattering", &mRaylieghScattering);
    list->addMember<VX_TYPE_VECTOR3>(this, "mMeiScattering", &mMeiScattering);
    list->addMember<VX_TYPE_F32>(this, "mMeiDirective", &mMeiDirective);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunColor", &mSunColor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunDir", &mSunDir);
}

void uLightScatteringFog::movePassB() {
    uFog::movePassB();
    mFogParams[0].w = mDensity;
    mSunDir = vxNormalize3(mSunDir);
    mSunDir.w = 0.0f;
    const f32 g = mMeiDirective;
    const f32 r[3] = {mRaylieghScattering.x, mRaylieghScattering.y, mRaylieghScattering.z};
    const f32 m[3] = {mMeiScattering.x, mMeiScattering.y, mMeiScattering.z};
    const f32 sun[3] = {mSunColor.x, mSunColor.y, mSunColor.z};
    f32 s0[3], s1[3], s2[3], s3[3];
    const f32 oneMinusG2 = (1.0f - g) * (1.0f - g);
    for (int i = 0; i < 3; ++i) {
        const f32 r2 = r[i] * r[i];
        const f32 betaR = 1.0f / (r2 * r2);
        const f32 betaM = 0.00001f / static_cast<f32>(std::pow(static_cast<double>(m[i]), 0.8399999737739563));
        const f32 ext = betaR + betaM;
        const f32 k = sun[i] / ext;
        s0[i] = -ext;
        s1[i] = k * kRayleighPhase * betaR * mDensity;
        s2[i] = k * kMiePhase * betaM * oneMinusG2 * mDensity;
        s3[i] = k;
    }
    mScatterParams[0] = {s0[0], s0[1], s0[2], -2.0f * g};
    mScatterParams[1] = {s1[0], s1[1], s1[2], 1.0f + g * g};
    mScatterParams[2] = {s2[0], s2[1], s2[2], oneMinusG2};
    mScatterParams[3] = {s3[0], s3[1], s3[2], 0.0f};
    mScatterParams[4].x = mSunDir.x;
    mScatterParams[4].y = mSunDir.y;
    mScatterParams[4].z = mSunDir.z;
}
