/*
 * Places an effect in a frame built from a camera's eye and viewing direction, and can fold its
 * particles back into a box round each emitter. facingFrame builds the frame, and
 * updateWorldMatrix carries the unit's rotation and offset through it into mEffectMatrix, mPos and
 * the scaled mWorldMatrix. movePassB runs the base pass first, so the wrap works on the positions
 * that pass left behind. Both flags are read again on each call, so a change takes effect at the
 * next one.
 */
#include "engine/effect/uCameraEffect.h"

#include <cmath>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/effect/ParticleRecord.h"
#include "engine/effect/cEffectEmitterRecord.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uCameraEffect, uEffect, 0);

namespace camera_effect {

constexpr f32 kTurn = 6.2831855f;
constexpr f32 kHalfTurn = 3.1415927f;

// Into [-pi, pi): whole turns off toward zero, one turn on when negative,
// one off again at pi or above.
f32 wrapAngle(f32 a) {
    a -= kTurn * std::trunc(a / kTurn);
    if (a < 0.0f) a += kTurn;
    if (a >= kHalfTurn) a -= kTurn;
    return a;
}

// Emitter area half sizes: the f32 at 96, 104 and 112 of the emitter block.
constexpr u32 kAreaOffsets[3] = {96, 104, 112};

}  // namespace camera_effect

uCameraEffect::uCameraEffect() {
    setMode(MODE_CONST_UPDATE, true);
    refreshFollowBits();
}

uCameraEffect::~uCameraEffect() = default;

void uCameraEffect::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_BOOL>(this, "mRepeatFlag", &mRepeatFlag);
    list->addMember<VX_TYPE_BOOL>(this, "mYAngleFlag", &mYAngleFlag);
    uEffect::registerProperties(list);
}

VxMatrix uCameraEffect::facingFrame() const {
    const sCamera* cameras = sCamera::getInstance();
    const uCamera* camera = nullptr;
    for (u32 i = 0; i < kViewports && cameras && !camera; ++i)
        if (getDrawView() & (1u << i)) camera = cameras->getViewportCamera(i);
    if (!camera) return vxIdentity();
    const VxVector4 e = camera->getWorldEye();
    const VxVector4 d = vxSub(camera->getWorldTarget(), e);
    VxMatrix f;
    if (mYAngleFlag) {
        const f32 yaw = camera_effect::wrapAngle(std::atan2(d.x, d.z));
        // Turned by yaw, the horizontal part of d is its full ground length, so this is the
        // elevation with the sign reversed. With d = (0, 1, 1), yaw is 0 and pitch is -pi/4.
        const f32 pitch = camera_effect::wrapAngle(-std::atan2(d.y, d.x * std::sin(yaw) + d.z * std::cos(yaw)));
        f = matrixFromEulerOrder(VxVector4{pitch, yaw, 0.0f, 0.0f}, 0);
    } else {
        VxVector4 h{d.x, 0.0f, d.z, 0.0f};
        h = (d.x == 0.0f && d.z == 0.0f) ? VxVector4{0, 0, 1, 0} : vxNormalize3(h);
        // The shortest turn of +Z onto h: about Y.
        VxVector4 q{0.0f, 1.0f, 0.0f, 0.0f};
        // s nears zero as h nears -Z, so the division is left out there and the half turn about Y
        // stands. For h = (1, 0, 0), s is 1.414 and q is (0, 0.707, 0, 0.707), a quarter turn.
        if (h.z >= -0.999f) {
            const f32 s = std::sqrt((h.z + 1.0f) * 2.0f);
            q = VxVector4{-h.y / s, h.x / s, 0.0f, s * 0.5f};
        }
        f = quaternionToMatrix(q);
    }
    f.m[3][0] = e.x;
    f.m[3][1] = e.y;
    f.m[3][2] = e.z;
    f.m[3][3] = 1.0f;
    return f;
}

void uCameraEffect::updateWorldMatrix() {
    const VxMatrix r = quaternionToMatrix(mQuat);
    const VxMatrix f = facingFrame();
    // The unit's own rotation applies first, inside the facing frame.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            mEffectMatrix.m[i][j] = r.m[i][0] * f.m[0][j] + r.m[i][1] * f.m[1][j] + r.m[i][2] * f.m[2][j];
    const VxVector4 p = vxTransformPoint(mOfs, f);
    mEffectMatrix.m[3][0] = p.x;
    mEffectMatrix.m[3][1] = p.y;
    mEffectMatrix.m[3][2] = p.z;
    mEffectMatrix.m[3][3] = 1.0f;
    mPos = VxVector4{p.x, p.y, p.z, 0.0f};
    const f32 scale[3] = {mScale.x, mScale.y, mScale.z};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c) mWorldMatrix.m[row][c] = mEffectMatrix.m[row][c] * scale[row];
    for (int c = 0; c < 4; ++c) mWorldMatrix.m[3][c] = mEffectMatrix.m[3][c];
}

void uCameraEffect::movePassB() {
    uEffect::movePassB();
    if (mRepeatFlag && !hasMode(MODE_UNIT_GENERATOR)) wrapParticles();
}

void uCameraEffect::wrapParticles() {
    for (cParticleGenerator* g = getGenerators(); g; g = g->mpNext) {
        if (!(g->mFlags & cParticleGenerator::FLAG_ALIVE) || !g->mpJoint) continue;
        const u8* block = g->mpManagerParam;
        // The last value read starts at byte 112 and takes four bytes, hence 116.
        if (!block || g->mpBodyEnd - block < 116) continue;
        const VxMatrix e = g->mpJoint->getScaledJointMatrix();
        VxMatrix inv;
        vxInverseOrIdentity(e, &inv);
        f32 half[3];
        for (u32 k = 0; k < 3; ++k) half[k] = readLEF32(block + camera_effect::kAreaOffsets[k]);
        for (ParticleRecord* p = g->mpFirst; p; p = p->mpNext) {
            const VxVector4 l = vxTransformPoint(p->mPos[p->current()], inv);
            const f32 at[3] = {l.x, l.y, l.z};
            f32 o[3] = {};
            for (u32 k = 0; k < 3; ++k) {
                // The shift is one box width per pass: with a half size of 10, -10.5 becomes 9.5,
                // while -35 becomes -15 and needs another pass.
                if (at[k] < -half[k])
                    o[k] = 2.0f * half[k];
                else if (at[k] > half[k])
                    o[k] = -2.0f * half[k];
            }
            if (o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f) continue;
            // Shifting both slots alike, in joint space where the box is axis-aligned, keeps the
            // step between them, so interpolation does not streak across the box.
            for (VxVector4& slot : p->mPos) {
                VxVector4 s = vxTransformPoint(slot, inv);
                s = VxVector4{s.x + o[0], s.y + o[1], s.z + o[2], 1.0f};
                const VxVector4 back = vxTransformPoint(s, e);
                slot = VxVector4{back.x, back.y, back.z, 0.0f};
            }
        }
    }
}
