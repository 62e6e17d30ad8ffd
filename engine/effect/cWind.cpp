/*
 * Turns three oscillators into one wind vector per call of solve, and exposes their settings as
 * properties. Each oscillator's output is scaled by a half width and added to a centre, giving
 * pitch, yaw and speed. Pitch and yaw form a direction around +Z, which is then turned onto the
 * base direction and multiplied by the speed. The result stays in mWind until the next solve, and
 * the direction property is derived from it.
 */
#include "engine/effect/cWind.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

VX_DTI_DEFINE(cWind, VxObject, 0);

namespace {
// Attribute bits of the wind's properties: every one but the base direction
// is a wind setting; the wind direction is a shown result.
constexpr u32 kSetting = 0x800000;
constexpr u32 kShown = 0x10000;

f32 clampTo(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

// Wraps the cycle back into [0, 1]: 1.25 becomes 0.25 and -0.25 becomes 0.75, so a negative
// mCycleAdd runs the sine backwards. A wrap steps the amplitude once, however many cycles delta
// spans: 0.9 at rate 3.96 becomes 3.96 * 0.9 * 0.1 = 0.3564.
f32 cWind::Oscillator::step(f32 delta) {
    f32 c = mCycle + mCycleAdd * delta;
    if (c < 0.0f || c > 1.0f) {
        const f32 frac = std::fabs(c) - std::floor(std::fabs(c));
        c = c < 0.0f ? 1.0f - frac : frac;
        mAmpValue = mAmpRate * mAmpValue * (1.0f - mAmpValue);
    }
    mCycle = c;
    return tableSin(c * kVxTwoPi) * mAmpValue;
}

VxVector4 cWind::solve(f32 delta) {
    const f32 p = mPitch.step(delta);
    const f32 y = mYaw.step(delta);
    const f32 s = mSpeed.step(delta);
    const f32 theta = (p * mPitchRange.mHalfWidth + mPitchRange.mCentre) * kVxDegToRad;
    const f32 psi = (y * mYawRange.mHalfWidth + mYawRange.mCentre) * kVxDegToRad;
    const f32 speed = s * mSpeedRange.mHalfWidth + mSpeedRange.mCentre;
    // Zero pitch and yaw give +Z, positive yaw leans towards +X and positive pitch towards -Y. The
    // vector has unit length, so the speed alone sets the strength.
    const f32 v[3] = {std::sin(psi), -std::cos(psi) * std::sin(theta), std::cos(psi) * std::cos(theta)};
    // The shortest turn taking +Z to the base direction.
    f32 q[4];
    const f32 c = mBaseDir.z;
    // Half-angle form of the quaternion: k is twice the cosine of half the turn, which holds for a
    // unit base. For base (1, 0, 0), k is 1.414 and q is (0, 0.707, 0, 0.707), a quarter turn
    // about Y.
    if (c >= -0.999f) {
        const f32 k = std::sqrt(2.0f * (1.0f + c));
        // (0, 0, 1) x base
        q[0] = -mBaseDir.y / k;
        q[1] = mBaseDir.x / k;
        q[2] = 0.0f;
        q[3] = k * 0.5f;
    } else {
        // Close to -Z, k nears zero and the divisions above would blow up, so a fixed half turn
        // about Y is used instead.
        q[0] = 0.0f;
        q[1] = 1.0f;
        q[2] = 0.0f;
        q[3] = static_cast<f32>(std::cos(kVxPi64 / 2.0));
    }
    const f32 x = q[0], yq = q[1], z = q[2], w = q[3];
    const f32 r[3] = {
        (1 - 2 * (yq * yq + z * z)) * v[0] + 2 * (x * yq - w * z) * v[1] + 2 * (x * z + w * yq) * v[2],
        2 * (x * yq + w * z) * v[0] + (1 - 2 * (x * x + z * z)) * v[1] + 2 * (yq * z - w * x) * v[2],
        2 * (x * z - w * yq) * v[0] + 2 * (yq * z + w * x) * v[1] + (1 - 2 * (x * x + yq * yq)) * v[2],
    };
    mWind = {r[0] * speed, r[1] * speed, r[2] * speed, 0.0f};
    return mWind;
}

const VxVector4* cWind::getWindDir(VxVector4* scratch) const {
    // A wind shorter than the epsilon is returned as it is, which avoids a division by zero in
    // still air.
    const f32 len = std::sqrt(mWind.x * mWind.x + mWind.y * mWind.y + mWind.z * mWind.z);
    *scratch = len < kVxEpsilon ? mWind : VxVector4{mWind.x / len, mWind.y / len, mWind.z / len, 0.0f};
    return scratch;
}

// Keeps the amplitude off 0 and 1, where the logistic map would fall to 0 and stay there.
template <cWind::Oscillator cWind::*O>
void cWind::setAmpValue(f32 v) {
    (this->*O).mAmpValue = clampTo(v, 0.01f, 0.99f);
}

// Below about 3.57 the map settles into repeating cycles; above 4 it can leave [0, 1].
template <cWind::Oscillator cWind::*O>
void cWind::setAmpRate(f32 v) {
    (this->*O).mAmpRate = clampTo(v, 3.57f, 4.0f);
}

// The default speed range, centre 35 and half width 5, is shown as start 30 and width 10; setSpan
// reverses this.
template <cWind::Range cWind::*R>
cWind::Span cWind::getSpan() const {
    const f32 half = std::fabs((this->*R).mHalfWidth);
    return {(this->*R).mCentre - half, 2.0f * half};
}

template <cWind::Range cWind::*R>
void cWind::setSpan(const Span& s) {
    (this->*R).mCentre = s.mStart + s.mWidth * 0.5f;
    (this->*R).mHalfWidth = s.mWidth * 0.5f;
}

template <cWind::Oscillator cWind::*O, cWind::Range cWind::*R>
void cWind::registerSwing(VxPropertyList* list, const char* cycle, const char* cycleAdd, const char* ampValue,
                          const char* ampRate, const char* param) {
    using Osc = Oscillator;
    list->addAccessor<VX_TYPE_F32, &cWind::getField<O, &Osc::mCycle>, &cWind::setField<O, &Osc::mCycle>>(this, cycle,
                                                                                                         kSetting);
    list->addAccessor<VX_TYPE_F32, &cWind::getField<O, &Osc::mCycleAdd>, &cWind::setField<O, &Osc::mCycleAdd>>(
        this, cycleAdd, kSetting);
    list->addAccessor<VX_TYPE_F32, &cWind::getField<O, &Osc::mAmpValue>, &cWind::setAmpValue<O>>(this, ampValue,
                                                                                                 kSetting);
    list->addAccessor<VX_TYPE_F32, &cWind::getField<O, &Osc::mAmpRate>, &cWind::setAmpRate<O>>(this, ampRate, kSetting);
    list->addAccessor<VX_TYPE_RANGEF, &cWind::getSpan<R>, &cWind::setSpan<R>>(this, param, kSetting);
}

void cWind::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_VECTOR3, &cWind::getBaseDir, &cWind::setBaseDir>(this, "mBaseDir");
    // setWindDir discards its argument, so writing this property leaves mWind unchanged.
    list->addAccessor<VX_TYPE_VECTOR3, &cWind::getWindDir, &cWind::setWindDir>(this, "mWindDir", kSetting | kShown);
    registerSwing<&cWind::mPitch, &cWind::mPitchRange>(list, "mDirPitchCycle", "mDirPitchCycleAdd", "mDirPitchAmpValue",
                                                       "mDirPitchAmpRate", "mDirPitchParam");
    registerSwing<&cWind::mYaw, &cWind::mYawRange>(list, "mDirYawCycle", "mDirYawCycleAdd", "mDirYawAmpValue",
                                                   "mDirYawAmpRate", "mDirYawParam");
    registerSwing<&cWind::mSpeed, &cWind::mSpeedRange>(list, "mSpeedCycle", "mSpeedCycleAdd", "mSpeedAmpValue",
                                                       "mSpeedAmpRate", "mSpeedParam");
}
