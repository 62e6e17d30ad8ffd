/*
 * Rebuilds four region shapes in world space in the move pass, then scores a drawn object's
 * bounding sphere against them: 1 at full strength, down to 0 at the border, times mIntensity.
 * Each movePassB takes the parent-relative settings through the parent's matrix and stores the
 * shape and its bounds; getAttenuation reads that stored shape, so it has to come after movePassB.
 * Sphere, capsule and cone measure to the object's near surface by subtracting its radius (w),
 * while the box tests the centre alone.
 */
#include "engine/shadow/uShadowRegions.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxDistance.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uPointShadowRegion, uShadowRegion, 0);
VX_DTI_DEFINE(uCapsuleShadowRegion, uShadowRegion, 0);
VX_DTI_DEFINE(uSpotShadowRegion, uShadowRegion, 0);
VX_DTI_DEFINE(uCuboidShadowRegion, uShadowRegion, 0);

namespace {

// Null passes local coordinates through as world ones. The input's w is ignored: 1 goes in so that
// the translation applies, and 0 comes out.
VxVector4 asPoint(const VxVector4& p, const VxMatrix* m) {
    if (!m) return {p.x, p.y, p.z, 0.0f};
    VxVector4 r = vxTransformPoint({p.x, p.y, p.z, 1.0f}, *m);
    r.w = 0.0f;
    return r;
}

f32 clamp01(f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Full strength up to start, none beyond end, linear between.
f32 distanceFactor(f32 d, f32 start, f32 end) {
    // Testing end first means the ramp runs only for start <= d <= end. A start above end gives a
    // hard step: with start 500 and end 300, 300 scores 1 and 301 scores 0.
    if (d > end) return 0.0f;
    if (d < start) return 1.0f;
    return clamp01(1.0f - (d - start) / (end - start));
}

}  // namespace

// ---- Point ----

void uPointShadowRegion::registerProperties(VxPropertyList* list) {
    uShadowRegion::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
}

void uPointShadowRegion::movePassB() {
    worldPos = asPoint(mPos, worldMatrixOf(mParent.get(), mParentNo));
    setSphereBounds(worldPos, mEnd);
    dropDead(mParent);
}

f32 uPointShadowRegion::getAttenuation(const VxVector4& sphere) {
    // Negative once the region's centre lies inside the object. With start 100 and end 3000, a
    // centre 1700 away and a radius of 150 give 1550, so 1 - 1450 / 2900 = 0.5 of mIntensity.
    const f32 d = vxLength3(vxSub(sphere, worldPos)) - sphere.w;
    return distanceFactor(d, mStart, mEnd) * mIntensity;
}

// ---- Capsule ----

void uCapsuleShadowRegion::registerProperties(VxPropertyList* list) {
    uShadowRegion::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPosA", &mPosA);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPosB", &mPosB);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
}

void uCapsuleShadowRegion::movePassB() {
    dropDead(mParent);
    const VxMatrix* parent = worldMatrixOf(mParent.get(), mParentNo);
    worldPosA = asPoint(mPosA, parent);
    worldPosB = asPoint(mPosB, parent);
    // The falloff ends at mEnd, so the box grows by that much. The sphere encloses the box, not
    // the capsule, and is a little loose: ends 400 apart along X with mEnd 100 give a radius near
    // 332.
    const VxVector4 r = {mEnd, mEnd, mEnd, 0.0f};
    mBoundsMin = vxSub(vxMin3(worldPosA, worldPosB), r);
    mBoundsMax = vxAdd(vxMax3(worldPosA, worldPosB), r);
    mBoundsMin.w = mBoundsMax.w = 0.0f;
    const VxVector4 centre = vxScale(vxAdd(mBoundsMin, mBoundsMax), 0.5f);
    mSphere = {centre.x, centre.y, centre.z, vxLength3(vxSub(mBoundsMax, mBoundsMin)) * 0.5f};
    dropDead(mParent);
}

f32 uCapsuleShadowRegion::getAttenuation(const VxVector4& sphere) {
    const VxLineSegment segment = {worldPosA, worldPosB};
    const VxVector4 p = {sphere.x, sphere.y, sphere.z, 0.0f};
    const f32 d = std::sqrt(segmentPointDistanceSq(segment, p)) - sphere.w;
    return distanceFactor(d, mStart, mEnd) * mIntensity;
}

// ---- Spot ----

void uSpotShadowRegion::registerProperties(VxPropertyList* list) {
    uShadowRegion::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTargetPos", &mTargetPos);
    list->addMember<VX_TYPE_BOOL>(this, "mTargetMode", &mTargetMode);
    list->addAccessor<VX_TYPE_CLASSREF, &uSpotShadowRegion::getTarget, &uSpotShadowRegion::setTarget>(this, "mpTarget");
    list->addMember<VX_TYPE_S32>(this, "mTargetNo", &mTargetNo);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
    list->addMember<VX_TYPE_F32>(this, "mCone", &mCone);
    list->addMember<VX_TYPE_F32>(this, "mSpread", &mSpread);
}

void uSpotShadowRegion::movePassB() {
    dropDead(mTarget);
    const VxMatrix* parent = worldMatrixOf(mParent.get(), mParentNo);
    worldPos = asPoint(mPos, parent);
    if (mTargetMode) {
        // The aim point is relative to the target unit, not to the parent. One that nearly
        // coincides with the apex is left unnormalized, which avoids dividing by a length near
        // zero.
        const VxVector4 aim = asPoint(mTargetPos, worldMatrixOf(mTarget.get(), mTargetNo));
        worldDir = vxSub(aim, worldPos);
        worldDir.w = 0.0f;
        const f32 length = vxLength3(worldDir);
        if (!(length < kVxEpsilon)) worldDir = vxScale(worldDir, 1.0f / length);
    } else {
        worldDir = parent ? vxTransformVector(mDir, *parent) : VxVector4{mDir.x, mDir.y, mDir.z, 0.0f};
    }
    // The sphere sits halfway down the axis and passes through the far rim, mEnd / 2 along and t *
    // mEnd out from there; the apex falls inside. A 30 degree cone with mEnd 3000 gives t = 0.268
    // and a radius near 1702.
    const f32 t = std::tan(mCone * 0.5f * kVxDegToRad);
    const f32 radius = std::sqrt(t * t + 0.25f) * mEnd;
    setSphereBounds(vxAdd(worldPos, vxScale(worldDir, mEnd * 0.5f)), radius);
    dropDead(mParent);
}

f32 uSpotShadowRegion::getAttenuation(const VxVector4& sphere) {
    VxVector4 v = vxSub(sphere, worldPos);
    v.w = 0.0f;
    const f32 a = vxLength3(v);
    const f32 d = a - sphere.w;
    if (d > mEnd) return 0.0f;
    // The last 0.5 halves the full angle: cone 30 and spread 10 compare against cos 15 = 0.966 and
    // cos 10 = 0.985. The wider angle has the smaller cosine, so c below cosOuter is outside.
    const f32 cosOuter = std::cos(mCone * 0.0055555557f * kVxPi * 0.5f);
    const f32 cosInner = std::cos((mCone - mSpread) * 0.0055555557f * kVxPi * 0.5f);
    const f32 c = vxDot3(worldDir, a < kVxEpsilon ? v : vxScale(v, 1.0f / a));
    if (c < cosOuter) return 0.0f;
    const f32 f = d < mStart ? 1.0f : 1.0f - (d - mStart) / (mEnd - mStart);
    // In the soft border the factor falls from 1 at cosInner to 0 at cosOuter, linear in the
    // cosine rather than the angle. With no spread the two are equal and the division is not
    // reached.
    const f32 result = c < cosInner ? f * (1.0f - (c - cosInner) / (cosOuter - cosInner)) : f;
    return result * mIntensity;
}

// ---- Cuboid ----

void uCuboidShadowRegion::registerProperties(VxPropertyList* list) {
    uShadowRegion::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenter", &mCenter);
    list->addAccessor<VX_TYPE_VECTOR3, &uCuboidShadowRegion::getAngle, &uCuboidShadowRegion::setAngle>(
        this, "mAngle", VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat);
    list->addMember<VX_TYPE_F32>(this, "mTopFace", &mTopFace);
    list->addMember<VX_TYPE_F32>(this, "mBottomFace", &mBottomFace);
    list->addMember<VX_TYPE_F32>(this, "mFrontFace", &mFrontFace);
    list->addMember<VX_TYPE_F32>(this, "mBackFace", &mBackFace);
    list->addMember<VX_TYPE_F32>(this, "mLeftFace", &mLeftFace);
    list->addMember<VX_TYPE_F32>(this, "mRightFace", &mRightFace);
    list->addEvent<&uCuboidShadowRegion::adjustCenter>(this, "Adjust center");
    list->addMember<VX_TYPE_VECTOR3>(this, "mDecayStart", &mDecayStart);
}

VxVector4 uCuboidShadowRegion::boxCentre() const {
    // Faces are distances from mCenter, so the middle is off by half their difference: right 700
    // and left 300 span -300 to 700, middle 200. The offset is in box axes and needs the rotation
    // before it is added.
    const VxVector4 offset = {(mRightFace - mLeftFace) * 0.5f, (mTopFace - mBottomFace) * 0.5f,
                              (mBackFace - mFrontFace) * 0.5f, 0.0f};
    VxVector4 c = vxAdd(mCenter, vxTransformVector(offset, quaternionToMatrix(mQuat)));
    c.w = 0.0f;
    return c;
}

void uCuboidShadowRegion::movePassB() {
    const VxMatrix rotation = quaternionToMatrix(mQuat);
    const VxVector4 c = boxCentre();
    const VxVector4 h = {(mRightFace + mLeftFace) * 0.5f, (mTopFace + mBottomFace) * 0.5f,
                         (mBackFace + mFrontFace) * 0.5f, 0.0f};
    // Scaling the axes by the half extents makes box space a cube from -1 to 1 whatever the size;
    // worldToBox takes a point back there for getAttenuation.
    vxSetRow(localBox, 0, vxScale(vxXYZ(vxRow(rotation, 0)), h.x));
    vxSetRow(localBox, 1, vxScale(vxXYZ(vxRow(rotation, 1)), h.y));
    vxSetRow(localBox, 2, vxScale(vxXYZ(vxRow(rotation, 2)), h.z));
    vxSetRow(localBox, 3, {c.x, c.y, c.z, 1.0f});
    const VxMatrix* parent = worldMatrixOf(mParent.get(), mParentNo);
    worldBox = parent ? vxMul(localBox, *parent) : localBox;
    vxInverseOrIdentity(worldBox, &worldToBox);
    // The slope that takes an axis from 1 at its decay start to 0 at the face: a start of 0.8
    // gives 1 / 0.2 = 5.
    decayScale = {1.0f / (1.0f - mDecayStart.x), 1.0f / (1.0f - mDecayStart.y), 1.0f / (1.0f - mDecayStart.z), 0.0f};
    setSphereBounds(vxXYZ(vxRow(worldBox, 3)), vxLength3(h));
    dropDead(mParent);
}

f32 uCuboidShadowRegion::getAttenuation(const VxVector4& sphere) {
    const VxVector4 q = vxTransformPoint({sphere.x, sphere.y, sphere.z, 1.0f}, worldToBox);
    const f32 axes[3] = {q.x, q.y, q.z};
    const f32 starts[3] = {mDecayStart.x, mDecayStart.y, mDecayStart.z};
    const f32 scales[3] = {decayScale.x, decayScale.y, decayScale.z};
    f32 result = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // The cap holds the factor at 0 outside the box; without it two negative factors could
        // multiply to a positive strength. With starts of 0.8, q = (0.9, 0.9, 0) gives 0.5 * 0.5 *
        // 1 = 0.25.
        const f32 t = std::fmin(std::fabs(axes[i]), 1.0f);
        result *= 1.0f - scales[i] * std::fmax(t - starts[i], 0.0f);
    }
    return result * mIntensity;
}

void uCuboidShadowRegion::adjustCenter() {
    // The centre moves first, since boxCentre reads the uneven faces that the next lines even out.
    // Top 700 and bottom 300 move it 200 along the box's own Y, and both become 500.
    mCenter = boxCentre();
    mTopFace = mBottomFace = (mTopFace + mBottomFace) * 0.5f;
    mFrontFace = mBackFace = (mFrontFace + mBackFace) * 0.5f;
    mLeftFace = mRightFace = (mLeftFace + mRightFace) * 0.5f;
}

VxVector4 uCuboidShadowRegion::getAngle() const { return matrixToEulerOrder4(quaternionToMatrix(mQuat)); }

void uCuboidShadowRegion::setAngle(const VxVector4& angle) {
    VxVector4 q = quaternionFromEuler(angle, 4);
    // q and -q are the same rotation; this keeps the form whose w is not negative.
    if (q.w < 0.0f) q = vxScale(q, -1.0f);
    mQuat = q;
}
