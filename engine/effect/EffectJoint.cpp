/*
 * Fills an effect joint from its block and builds its matrices. init must run before prepare,
 * which resets the scale and derives both matrices from the first offset and quaternion.
 */
#include "engine/effect/EffectJoint.h"

#include "engine/base/VxBytes.h"
#include "engine/math/VxQuaternion.h"

namespace {
VxVector4 vec3(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), 0.0f}; }
VxVector4 quat(const u8* p) { return {readLEF32(p), readLEF32(p + 4), readLEF32(p + 8), readLEF32(p + 12)}; }

VxMatrix transform(const VxVector4& q, const VxVector4& pos) {
    VxMatrix m = quaternionToMatrix(q);
    m.m[3][0] = pos.x;
    m.m[3][1] = pos.y;
    m.m[3][2] = pos.z;
    m.m[3][3] = 1.0f;
    return m;
}
}  // namespace

// The whole record is reset first, so a null block leaves the identity transform, bone numbers of
// -1 and only the active flag.
void EffectJoint::init(uEffect* effect, u32 jointNo, u32 index, const u8* block) {
    *this = EffectJoint();
    mpEffect = effect;
    mJointNo = static_cast<u16>(jointNo);
    mIndex = static_cast<u16>(index);
    mpBlock = block;
    mFlags = FLAG_ACTIVE;
    if (!block) return;
    // Three nibbles change place: 20-23 go to 12-15, 12-15 to 16-19 and 16-19 to 20-23. 0x12345678
    // gives 0x12453601, or 0x12453603 when the block's byte 4 has bit 2 set, so getKind returns 5.
    const u32 w0 = readLE32(block);
    mFlags = ((block[4] & 4) ? 3u : 1u) | (w0 & 0xF00u) | (((w0 >> 20) & 0xF) << 12) | (((w0 >> 12) & 0xF) << 16) |
        (((w0 >> 16) & 0xF) << 20) | (w0 & 0xFF000000u);
    mOffset = vec3(block + 32);
    mBoneNo = static_cast<s32>(readLE32(block + 44));
    mQuat = quat(block + 48);
    mOffset2 = vec3(block + 64);
    mBoneNo2 = static_cast<s32>(readLE32(block + 76));
    mQuat2 = quat(block + 80);
}

bool EffectJoint::setup() { return true; }

void EffectJoint::prepare() {
    mScale = mBaseScale;
    mMatrix = localTransform();
    mMatrix2 = mMatrix;
}

VxMatrix EffectJoint::localTransform() const { return transform(mQuat, mOffset); }

VxMatrix EffectJoint::localTransformFull(f32) const { return transform(mQuat, mOffset); }

VxMatrix EffectJoint::localTransform2() const { return transform(mQuat2, mOffset2); }

VxMatrix EffectJoint::getScaledJointMatrix() const {
    VxMatrix out = mMatrix;
    const f32 s[3] = {mScale.x, mScale.y, mScale.z};
    // Row 3 is skipped so that scaling never moves the joint.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] *= s[r];
    return out;
}
