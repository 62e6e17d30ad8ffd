/*
 * Scales a particle's alpha by its distance from the eye and by the angle at which an axis is
 * seen. DrawFade::init decodes the settings and fixes the eye and axis for one draw, so it has to
 * run before the object is used. DrawFade::at then measures one position and passes distance and
 * direction to computeDistanceFade, which multiplies in the angle factor and applies the floor.
 * fadePositionParams hands the position to the shader instead.
 */
#include "engine/effect/ParticleFade.h"

#include <cmath>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/EffectMath.h"
#include "engine/effect/ParticleView.h"
#include "engine/math/VxConstants.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/primitive/cPrim.h"

namespace ParticleFade {

Settings readSettings(const u8* b) {
    Settings s{};
    s.mFadeFlags = readLE32(b);
    // The axis: the basis axis of the flag word's bits 12-15 turned by the
    // three angles after it in the rotation order of bits 8-11.
    VxVector4 axis[3];
    updateAttachedLightPosition(axis, b, kBlockSize, vxIdentity());
    s.mAxis = axis[0];
    s.mFadeNearStart = readLEF32(b + 16);
    s.mFadeNearEnd = readLEF32(b + 20);
    s.mFadeFarStart = readLEF32(b + 24);
    s.mFadeFarEnd = readLEF32(b + 28);
    s.mFadeAngleStart = readLEF32(b + 32);
    s.mFadeAngleEnd = readLEF32(b + 36);
    s.mFadeFloor = readLEF32(b + 40);
    s.mShaderWord = readLE32(b + 44);
    return s;
}

namespace {

f32 sideFactor(const Settings& s, f32 c) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    const f32 a = std::acos(c);
    // Testing both ends first means equal start and end angles never reach the division. Between
    // 0.5 and 1.5 radians, an angle of 0.75 gives 0.75.
    if (a <= s.mFadeAngleStart) return 1.0f;
    if (a >= s.mFadeAngleEnd) return 0.0f;
    return 1.0f - (a - s.mFadeAngleStart) / (s.mFadeAngleEnd - s.mFadeAngleStart);
}

}  // namespace

f32 computeViewAngleFade(const Settings& s, const VxVector4& toEye, const VxVector4& axis) {
    VxVector4 n = axis;
    const f32 len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // An axis too short to normalise is used as it is, so d comes out near 0, an angle of about 90
    // degrees.
    if (len >= kVxEpsilon) n = {axis.x / len, axis.y / len, axis.z / len, 0.0f};
    const f32 d = toEye.x * n.x + toEye.y * n.y + toEye.z * n.z;
    const f32 front = sideFactor(s, d);
    if (!(s.mFadeFlags & FLAG_TWO_SIDED)) return front;
    const f32 back = sideFactor(s, -d);
    if (s.mFadeFlags & FLAG_KEEP_SMALLER) return front < back ? front : back;
    return front > back ? front : back;
}

s32 computeDistanceFade(const Settings& s, f32 distance, const VxVector4& toEye, const VxVector4& axis, s32 value) {
    f32 f = 1.0f;
    if (s.mFadeFlags & FLAG_DISTANCE) {
        // The near band is tested before the far one and wins where they overlap. Each ramp is
        // reached only strictly inside its band, so its divisor is above 0. A near band from 2 to
        // 6 gives 0.25 at distance 3.
        if (s.mFadeNearStart >= distance || distance >= s.mFadeFarEnd)
            f = 0.0f;
        else if (distance < s.mFadeNearEnd)
            f = (s.mFadeFlags & FLAG_NEAR_CUT) ? 0.0f
                                               : (distance - s.mFadeNearStart) / (s.mFadeNearEnd - s.mFadeNearStart);
        else if (distance > s.mFadeFarStart)
            f = (s.mFadeFlags & FLAG_FAR_CUT) ? 0.0f
                                              : 1.0f - (distance - s.mFadeFarStart) / (s.mFadeFarEnd - s.mFadeFarStart);
    }
    if (s.mFadeFlags & FLAG_ANGLE) f *= computeViewAngleFade(s, toEye, axis);
    // With floor 0.25, f 0.5 gives g 0.625 and k 160, so a value of 200 becomes 32000 >> 8 = 125.
    const f32 g = (1.0f - s.mFadeFloor) * f + s.mFadeFloor;
    // A factor outside what an integer holds (a broken block) counts as 0.
    const f32 scaled = g * 256.0f;
    const s64 k = (scaled > -1e9f && scaled < 1e9f) ? static_cast<s64>(scaled) : 0;
    return static_cast<s32>((s64{value} * k) >> 8);
}

void DrawFade::init(const u8* settings, const cDraw* draw, const VxMatrix& frame) {
    mSettings = readSettings(settings);
    mEye = ParticleView::getViewPosition(draw);
    mAxis = {};
    // The translation row stays out because this is a direction. Any scale in the frame is removed
    // later, when computeViewAngleFade normalises.
    for (int r = 0; r < 3; ++r) mAxis = vxAdd(mAxis, vxScale(vxRow(frame, r), (&mSettings.mAxis.x)[r]));
    mAxis.w = 0.0f;
}

u32 DrawFade::at(const VxVector4& position, u32 alpha, const VxVector4& axis, f32* distance) const {
    VxVector4 d = vxSub(mEye, position);
    d.w = 0.0f;
    const f32 len = vxLength3(d);
    if (distance) *distance = len;
    if (len >= kVxEpsilon) d = vxScale(d, 1.0f / len);
    const s32 f = computeDistanceFade(mSettings, len, d, axis, static_cast<s32>(alpha));
    // A negative floor can make f negative, which would turn into a huge unsigned alpha.
    return f < 0 ? 0u : static_cast<u32>(f);
}

const nPrim::ParamSet* fadePositionParams(cDraw* draw, const cPrim* context, const DrawFade& fade,
                                          const VxVector4& at) {
    if (!(fade.mSettings.mFadeFlags & FLAG_POSITION)) return nullptr;
    auto* record = static_cast<u8*>(draw->allocCommand(16));
    auto* set = static_cast<nPrim::ParamSet*>(draw->allocCommand(sizeof(nPrim::ParamSet)));
    if (!record || !set) return nullptr;
    const f32 xyz[3] = {at.x, at.y, at.z};
    std::memcpy(record, xyz, 12);
    writeLE32(record + 12, fade.mSettings.mShaderWord);
    copyPrimTextureSet(set, context->mParams);
    // Set after the copy so that the copied word does not replace it.
    set->mParam[1] = record;
    return set;
}

}  // namespace ParticleFade
