/*
 * Lights objects with spherical harmonics coefficients taken from a cube map, either everywhere or
 * faded by a point, capsule or cuboid shape. setCubeMap copies the coefficients into the factor
 * arrays, and getSphericalHarmonics writes them out multiplied by mColor. The shaped lights call
 * that base version first and then scale its output in place. Their updateKind derives the bounds,
 * and for the cuboid also the inverse box and decay rates its fade reads, so it must run after a
 * shape changes and before the light is evaluated.
 */
#include "engine/scene/uCubeMapLight.h"

#include <cmath>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxQuaternion.h"
#include "engine/math/VxShapeOps.h"
#include "engine/math/VxVectorOps.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uCubeMapLight, uLight, 0);
VX_DTI_DEFINE(uPointCubeMapLight, uCubeMapLight, 0);
VX_DTI_DEFINE(uCapsuleCubeMapLight, uCubeMapLight, 0);
VX_DTI_DEFINE(uCuboidCubeMapLight, uCubeMapLight, 0);

namespace {

constexpr f32 kCubeGuard = kVxEpsilon;

// Clears w, which holds a radius in the spheres passed in, so it cannot leak into positions.
VxVector4 cubePoint3(const VxVector4& p) { return {p.x, p.y, p.z, 0.0f}; }

// Projects p onto the segment and clamps to its ends; a segment of zero length counts as the point
// a. For a = (0, 0, 0), b = (10, 0, 0) and p = (13, 4, 0), t is 1.3, clamped to 1, and the
// distance is 5.
f32 segmentDistance(const VxVector4& p, const VxVector4& a, const VxVector4& b) {
    const VxVector4 ab = vxSub(b, a), ap = vxSub(p, a);
    const f32 len = vxDot3(ab, ab);
    const f32 t = len > 0.0f ? std::fmin(std::fmax(vxDot3(ap, ab) / len, 0.0f), 1.0f) : 0.0f;
    return vxLength3(vxSub(ap, vxScale(ab, t)));
}

}  // namespace

// ---- Cube map ----

uCubeMapLight::uCubeMapLight() : uCubeMapLight(false) {}
uCubeMapLight::uCubeMapLight(bool local) : uLight(0, ATTR_SH, local) {}
uCubeMapLight::~uCubeMapLight() { setCubeMap(nullptr); }

void uCubeMapLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addAccessorCustom<&uCubeMapLight::getCubeMapProperty, &uCubeMapLight::setCubeMapProperty>(this, "mpCubeMap",
                                                                                                    "resource");
    list->addMemberArray<VX_TYPE_VECTOR4>(this, "FactorR", mFactorR);
    list->addMemberArray<VX_TYPE_VECTOR4>(this, "FactorG", mFactorG);
    list->addMemberArray<VX_TYPE_VECTOR4>(this, "FactorB", mFactorB);
}

// The light owns one reference to its map. The early return keeps the same texture from being
// released before it is referenced again. If addRef fails the light ends up without a map.
// Clearing the map leaves the factors in place, but getSphericalHarmonics then answers false.
void uCubeMapLight::setCubeMap(rTexture* texture) {
    if (texture == mpCubeMap) return;
    if (mpCubeMap) mpCubeMap->release();
    mpCubeMap = texture && texture->addRef() ? texture : nullptr;
    if (!mpCubeMap) return;
    // Nine coefficients a channel into the first nine floats of its slot;
    // the last three floats of each slot stay as they are.
    const f32* block = mpCubeMap->getCubeBlock();
    VxVector4* slots[3] = {mFactorR, mFactorG, mFactorB};
    // The source is packed 9 floats a channel, 27 in all, while a slot is made of four-float
    // vectors: green coefficient 5 is read from block[14] and lands in mFactorG[1].y.
    for (u32 c = 0; c < 3; ++c)
        for (u32 k = 0; k < 9; ++k) (&slots[c][k / 4].x)[k % 4] = block[9 * c + k];
}

cResource* uCubeMapLight::getCubeMapProperty() const { return mpCubeMap; }

// A null pointer or null resource clears the map; a resource of another class is ignored and the
// current map stays.
void uCubeMapLight::setCubeMapProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    if (r && !r->isKindOf(&rTexture::DTI)) return;
    setCubeMap(static_cast<rTexture*>(r));
}

bool uCubeMapLight::getSphericalHarmonics(cDraw*, const VxVector4&, f32* out) {
    if (!mpCubeMap) return false;
    const VxVector4* slots[3] = {mFactorR, mFactorG, mFactorB};
    const f32 colour[3] = {mColor.x, mColor.y, mColor.z};
    for (u32 c = 0; c < 3; ++c)
        for (u32 k = 0; k < kSHSlot; ++k) out[c * kSHSlot + k] = (&slots[c][k / 4].x)[k % 4] * colour[c];
    return true;
}

// Here s is the gap between the light's shape and the near side of the object's sphere: a distance
// of 250 with radius 50 gives 200. Below start the light is at full strength, and past end the
// answer is false. By then out already holds unfaded coefficients, so callers must not use it
// after a false result.
bool uCubeMapLight::attenuate(f32 s, f32 start, f32 end, f32* out) {
    if (s > end) return false;
    const f32 a = s < start ? 1.0f : std::fmin(std::fmax(1.0f - (s - start) * inverseSpan(start, end), 0.0f), 1.0f);
    for (u32 k = 0; k < kSHFloats; ++k) out[k] *= a;
    return true;
}

// ---- Point ----

uPointCubeMapLight::uPointCubeMapLight() : uCubeMapLight(true) {}

void uPointCubeMapLight::registerProperties(VxPropertyList* list) {
    uCubeMapLight::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
}

// Moves only the position; the box and sphere bounds stay at the old place until updateKind runs.
void uPointCubeMapLight::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mPos = cubePoint3(vxAdd(mPos, offset));
}

bool uPointCubeMapLight::getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) {
    if (!uCubeMapLight::getSphericalHarmonics(draw, sphere, out)) return false;
    return attenuate(vxLength3(vxSub(cubePoint3(sphere), mPos)) - sphere.w, mStart, mEnd, out);
}

void uPointCubeMapLight::updateKind() {
    const VxVector4 reach = {mEnd, mEnd, mEnd, 0.0f};
    mBoxMin = cubePoint3(vxSub(mPos, reach));
    mBoxMax = cubePoint3(vxAdd(mPos, reach));
    mSphere = {mPos.x, mPos.y, mPos.z, mEnd};
}

// ---- Capsule ----

uCapsuleCubeMapLight::uCapsuleCubeMapLight() : uCubeMapLight(true) {}

void uCapsuleCubeMapLight::registerProperties(VxPropertyList* list) {
    uCubeMapLight::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPosA", &mPosA);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPosB", &mPosB);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
}

void uCapsuleCubeMapLight::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mPosA = cubePoint3(vxAdd(mPosA, offset));
    mPosB = cubePoint3(vxAdd(mPosB, offset));
}

bool uCapsuleCubeMapLight::getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) {
    if (!uCubeMapLight::getSphericalHarmonics(draw, sphere, out)) return false;
    return attenuate(segmentDistance(cubePoint3(sphere), mPosA, mPosB) - sphere.w, mStart, mEnd, out);
}

void uCapsuleCubeMapLight::updateKind() {
    const VxVector4 reach = {mEnd, mEnd, mEnd, 0.0f};
    mBoxMin = cubePoint3(vxSub(vxMin3(mPosA, mPosB), reach));
    mBoxMax = cubePoint3(vxAdd(vxMax3(mPosA, mPosB), reach));
    // The sphere encloses the box, so it is looser than the capsule. For ends (0, 0, 0) and (100,
    // 0, 0) with mEnd 50, the centre is (50, 0, 0) and the radius about 122, where the capsule
    // itself reaches 100.
    const VxVector4 centre = cubePoint3(vxScale(vxAdd(mBoxMin, mBoxMax), 0.5f));
    mSphere = {centre.x, centre.y, centre.z, vxLength3(vxSub(centre, mBoxMin))};
}

// ---- Cuboid ----

uCuboidCubeMapLight::uCuboidCubeMapLight() : uCubeMapLight(true) {}

void uCuboidCubeMapLight::registerProperties(VxPropertyList* list) {
    uCubeMapLight::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenter", &mCenter);
    list->addAccessor<VX_TYPE_VECTOR3, &uCuboidCubeMapLight::getAngle, &uCuboidCubeMapLight::setAngle>(this, "mAngle");
    list->addMember<VX_TYPE_QUATERNION>(this, "mQuat", &mQuat);
    list->addMember<VX_TYPE_F32>(this, "mTopFace", &mTopFace);
    list->addMember<VX_TYPE_F32>(this, "mBottomFace", &mBottomFace);
    list->addMember<VX_TYPE_F32>(this, "mFrontFace", &mFrontFace);
    list->addMember<VX_TYPE_F32>(this, "mBackFace", &mBackFace);
    list->addMember<VX_TYPE_F32>(this, "mLeftFace", &mLeftFace);
    list->addMember<VX_TYPE_F32>(this, "mRightFace", &mRightFace);
    list->addEvent<&uCuboidCubeMapLight::adjustCenter>(this, "Adjust center");
    list->addMember<VX_TYPE_VECTOR3>(this, "mDecayStart", &mDecayStart);
}

void uCuboidCubeMapLight::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mCenter = cubePoint3(vxAdd(mCenter, offset));
}

// The face values are distances from mCenter along the box's own axes, so unequal opposite faces
// put the middle elsewhere. With mRightFace 30 and mLeftFace 10 the middle lies 10 along local +x;
// the shift is then rotated into world space.
VxVector4 uCuboidCubeMapLight::getBoxCenter() const {
    const VxVector4 shift = {(mRightFace - mLeftFace) * 0.5f, (mTopFace - mBottomFace) * 0.5f,
                             (mBackFace - mFrontFace) * 0.5f, 0.0f};
    return cubePoint3(vxAdd(mCenter, vxTransformVector(shift, quaternionToMatrix(mQuat))));
}

void uCuboidCubeMapLight::adjustCenter() {
    // Must come before the faces are averaged, since equal faces give no shift. The box itself
    // stays where it is: faces of 30 and 10 become 20 and 20 around the moved centre.
    mCenter = getBoxCenter();
    mTopFace = mBottomFace = (mTopFace + mBottomFace) * 0.5f;
    mFrontFace = mBackFace = (mFrontFace + mBackFace) * 0.5f;
    mLeftFace = mRightFace = (mLeftFace + mRightFace) * 0.5f;
}

const VxVector4* uCuboidCubeMapLight::getAngle(VxVector4* scratch) const {
    *scratch = matrixToEulerOrder4(quaternionToMatrix(mQuat));
    return scratch;
}

void uCuboidCubeMapLight::setAngle(const VxVector4& angle) { mQuat = quaternionFromEuler(angle, 4); }

bool uCuboidCubeMapLight::getSphericalHarmonics(cDraw* draw, const VxVector4& sphere, f32* out) {
    if (!uCubeMapLight::getSphericalHarmonics(draw, sphere, out)) return false;
    // In this space the box faces lie at -1 and 1 on each axis. Unlike the other shapes, only the
    // sphere's centre counts, not its radius.
    const VxVector4 l = vxTransformPoint({sphere.x, sphere.y, sphere.z, 1.0f}, mInverseBox);
    const f32 local[3] = {l.x, l.y, l.z};
    const f32 decay[3] = {mDecayStart.x, mDecayStart.y, mDecayStart.z};
    const f32 rate[3] = {mDecayRate.x, mDecayRate.y, mDecayRate.z};
    f32 a = 1.0f;
    for (u32 k = 0; k < 3; ++k) {
        // Each axis fades from 1 at its decay start to 0 at the face: with a start of 0.5, a
        // coordinate of 0.75 gives t = 0.25, a rate of 2 and a factor of 0.5. Clamping to 1 keeps
        // the factor from going negative beyond the face, so points outside get zeros and still a
        // true result.
        const f32 t = std::fmax(std::fmin(std::fabs(local[k]), 1.0f) - decay[k], 0.0f);
        a *= 1.0f - t * rate[k];
    }
    for (u32 k = 0; k < kSHFloats; ++k) out[k] *= a;
    return true;
}

void uCuboidCubeMapLight::updateKind() {
    const VxMatrix r = quaternionToMatrix(mQuat);
    const VxVector4 c = getBoxCenter();
    const f32 e[3] = {(mRightFace + mLeftFace) * 0.5f, (mTopFace + mBottomFace) * 0.5f,
                      (mBackFace + mFrontFace) * 0.5f};
    // Rows 0-2 are the rotated axes times the half extents, so the matrix maps the cube from -1 to
    // 1 onto the box in the world.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) mBoxMatrix.m[i][j] = r.m[i][j] * e[i];
        mBoxMatrix.m[i][3] = 0.0f;
    }
    mBoxMatrix.m[3][0] = c.x, mBoxMatrix.m[3][1] = c.y, mBoxMatrix.m[3][2] = c.z, mBoxMatrix.m[3][3] = 1.0f;
    // A box with a zero half extent cannot be inverted; with the identity, world coordinates are
    // then read as box coordinates.
    if (vxInverseOrIdentity(mBoxMatrix, &mInverseBox) == 0.0f) mInverseBox = vxIdentity();
    // A decay that starts at the face fades nothing; its rate is held at
    // the guard rather than divided by zero.
    mDecayRate = {1.0f / std::fmax(1.0f - mDecayStart.x, kCubeGuard),
                  1.0f / std::fmax(1.0f - mDecayStart.y, kCubeGuard),
                  1.0f / std::fmax(1.0f - mDecayStart.z, kCubeGuard), 0.0f};
    // Half the box diagonal reaches every corner whatever the rotation, so the bounds below need
    // no rotated corners. Half extents of 20, 10 and 20 give 30.
    const f32 radius = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    mSphere = {c.x, c.y, c.z, radius};
    mBoxMin = cubePoint3(vxSub(c, {radius, radius, radius, 0.0f}));
    mBoxMax = cubePoint3(vxAdd(c, {radius, radius, radius, 0.0f}));
}
