/*
 * Turns the settings of the infinite and point lights into the float blocks and technique numbers
 * that uLight binds for drawing. uLight::movePassB calls updateKind, which works out the world
 * placement, fills the exact block and then derives the approximate block from it. uLight::update
 * runs straight afterwards and relies on the techniques chosen here. With ATTR_SH set both
 * techniques become 0, and the light's contribution comes from getSphericalHarmonics instead.
 */
#include "engine/scene/uInfiniteLight.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxLightSH.h"
#include "engine/math/VxQuaternion.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/uCamera.h"

VX_DTI_DEFINE(uInfiniteLight, uLight, 0);
VX_DTI_DEFINE(uPointLight, uLight, 0);

namespace {

// One approximate technique serves both kinds, so the infinite light has to fill its approximate
// block in the point light's layout.
constexpr u32 kApproximate = 0x32CDF525u;

}  // namespace

// ---- Infinite ----

uInfiniteLight::uInfiniteLight() : uLight(1, 0x8, false) {}

void uInfiniteLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup0", &mShadowGroup0);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup1", &mShadowGroup1);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
}

bool uInfiniteLight::getSphericalHarmonics(cDraw*, const VxVector4&, f32* out) {
    std::memset(out, 0, sizeof(f32) * kSHFloats);
    projectDirectionalLightSH(mDir, mColor, out, out + kSHSlot, out + 2 * kSHSlot);
    return true;
}

// Resolves the direction first, then fills the exact block, picks the technique and copies the
// result into the approximate block.
void uInfiniteLight::updateKind() {
    VxVector4 d = {mDir.x, mDir.y, mDir.z, 0.0f};
    const sCamera* cameras = sCamera::getInstance();
    if ((getAttr() & ATTR_VIEW_SPACE) && cameras) {
        if (uCamera* camera = cameras->getViewportCamera(0)) {
            VxMatrix v;
            camera->getViewMatrix(&v);
            // Multiplying by the rows of the view matrix applies the transpose of its rotation,
            // which is the inverse for a pure rotation, so a camera space direction comes out in
            // world space. Translation is left out because this is a direction.
            for (int i = 0; i < 3; ++i) (&d.x)[i] = mDir.x * v.m[i][0] + mDir.y * v.m[i][1] + mDir.z * v.m[i][2];
        }
    }
    f32* exact = exactBlock();
    const VxVector4 colour = blockColor();
    setRow(exact, 0, 0.0f, 0.0f, 0.0f, mShadowGroup0);
    setRow(exact, 1, d.x, d.y, d.z, mShadowGroup1);
    setRow(exact, 2, colour.x, colour.y, colour.z, mBalance + 1.0f);
    // A technique of 0 makes chooseBinding refuse the light, and update then creates no draw
    // object for it.
    if (getAttr() & ATTR_SH) {
        mExactTechnique = mApproximateTechnique = 0;
        return;
    }
    chooseExactTechnique({0x4A0FB517u, 0x7253C516u, 0x705CE515u, 0x56272514u}, exact);
    mApproximateTechnique = kApproximate;
    f32* approx = approximateBlock();
    std::memcpy(approx, exact, sizeof(f32) * kBlockFloats);
    // The point layout wants a position, so the light is placed 1e9 units along the direction: (0,
    // 0, 1) becomes (0, 0, 1e9), and the rays are almost parallel across a scene.
    approx[0] = d.x * 1.0e9f;
    approx[1] = d.y * 1.0e9f;
    approx[2] = d.z * 1.0e9f;
    // The first two floats are where the point light stores its start and inverse span. With both
    // 0, a falloff of 1 - (s - start) * span stays 1 at any distance.
    setRow(approx, 3, 0.0f, 0.0f, -8.0f, 1.0f);
    setRow(approx, 4, 1.0f, 0.0f, 0.0f, 0.0f);
    applyModeColor(approx);
}

// ---- Point ----

uPointLight::uPointLight() : uLight(2, 0x48, true) {}

void uPointLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup0", &mShadowGroup0);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup1", &mShadowGroup1);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addAccessor<VX_TYPE_CLASSREF, &uPointLight::getParent, &uPointLight::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
    list->addMember<VX_TYPE_VECTOR3>(this, "mProjectionAngle", &mProjectionAngle);
    list->addAccessor<VX_TYPE_BOOL, &uPointLight::getLimitRange, &uPointLight::setLimitRange>(this, "LimitRangeEnable");
    list->addMember<VX_TYPE_VECTOR3>(this, "mRangeOBB.extent", &mRangeExtent);
    list->addMember<VX_TYPE_MATRIX44>(this, "mRangeOBB.coord", &mRangeCoord);
}

cUnit* uPointLight::getParent() const { return mParent.get(); }
void uPointLight::setParent(cUnit* unit) { mParent = unit; }

// A parented light takes its position from the parent's matrix, so shifting mPos as well would
// move it twice. The world position, box and sphere catch up at the next updateKind.
void uPointLight::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    if (!mParent.get()) mPos = {mPos.x + offset.x, mPos.y + offset.y, mPos.z + offset.z, 0.0f};
}

bool uPointLight::getRangeOBB(VxMatrix* coord, VxVector4* extent) {
    // On false both outputs stay untouched, and update then leaves the exact range rows alone.
    if (!getLimitRange()) return false;
    *coord = mRangeCoord;
    *extent = mRangeExtent;
    return true;
}

// Stores the box only; it has no effect until setLimitRange turns the limit on.
void uPointLight::setRangeOBB(const VxMatrix& coord, const VxVector4& extent) {
    mRangeCoord = coord;
    mRangeExtent = {extent.x, extent.y, extent.z, 0.0f};
}

bool uPointLight::getSphericalHarmonics(cDraw*, const VxVector4& sphere, f32* out) {
    const VxVector4 v = {mWorldPos.x - sphere.x, mWorldPos.y - sphere.y, mWorldPos.z - sphere.z, 0.0f};
    const f32 len = vxLength3(v);
    // A model centred on the light has no usable direction, so the x axis stands in and the
    // division by a tiny length is avoided.
    const VxVector4 d = len < kVxEpsilon ? VxVector4{1.0f, 0.0f, 0.0f, 0.0f} : vxScale(v, 1.0f / len);
    // Distance to the model's surface, negative when the light is inside its sphere, which gives
    // full strength. With start 100, end 3000, a centre 1650 away and radius 100, s is 1550 and
    // the strength is 1 - 1450 / 2900 = 0.5.
    const f32 s = len - sphere.w;
    if (s > mEnd) return false;
    const f32 a = s < mStart ? 1.0f : std::fmin(std::fmax(1.0f - (s - mStart) * inverseSpan(mStart, mEnd), 0.0f), 1.0f);
    return writeDirectionalSH(d, a, out);
}

void uPointLight::updateKind() {
    // Once the parent is dropped, mPos, until now an offset in the parent's space, is read as a
    // world position.
    if (mParent.get() && !mParent->isActive()) mParent = nullptr;
    mWorldPos = {mPos.x, mPos.y, mPos.z, 0.0f};
    if (cUnit* parent = mParent.get()) {
        // If the parent yields no matrix, the world position set above stays in force.
        if (const VxMatrix* p = worldMatrixOf(parent, mParentNo)) {
            mWorldPos = vxTransformPoint({mPos.x, mPos.y, mPos.z, 1.0f}, *p);
            mWorldPos.w = 0.0f;
        }
    }
    // The falloff ends at mEnd, so the box and sphere need to reach no further. getBoundingSphere
    // hands out this sphere.
    const VxVector4 reach = {mEnd, mEnd, mEnd, 0.0f};
    mBoxMin = vxSub(mWorldPos, reach);
    mBoxMax = vxAdd(mWorldPos, reach);
    mSphere = {mWorldPos.x, mWorldPos.y, mWorldPos.z, mEnd};

    f32* exact = exactBlock();
    const VxVector4 colour = blockColor();
    setRow(exact, 0, mWorldPos.x, mWorldPos.y, mWorldPos.z, mShadowGroup0);
    exact[7] = mShadowGroup1;
    setRow(exact, 2, colour.x, colour.y, colour.z, mBalance + 1.0f);
    setRow(exact, 3, mStart, inverseSpan(mStart, mEnd), -8.0f, 1.0f);
    // Rotation order 4: Rz Rx Ry.
    const VxMatrix r = matrixFromEulerOrder(mProjectionAngle, 4);
    for (int row = 0; row < 4; ++row)
        setRow(exact, 8 + static_cast<u32>(row), r.m[row][0], r.m[row][1], r.m[row][2], row == 3 ? 1.0f : 0.0f);
    if (getAttr() & ATTR_SH) {
        mExactTechnique = mApproximateTechnique = 0;
        return;
    }
    // The limited techniques go with the range rows that update fills from getRangeOBB under the
    // same attribute bit.
    if (getLimitRange())
        chooseExactTechnique({0x56A6451Eu, 0x6EEF251Fu, 0xFCDE251Du, 0xBDE3451Cu}, exact);
    else
        chooseExactTechnique({0xF6B6551Au, 0xCEEA251Bu, 0xCCE50519u, 0xC1293518u}, exact);
    mApproximateTechnique = kApproximate;
    f32* approx = approximateBlock();
    std::memcpy(approx, exact, sizeof(f32) * kBlockFloats);
    approx[4] = approx[5] = approx[6] = 0.0f;
    setRow(approx, 4, 1.0f, 0.0f, 0.0f, 0.0f);
    applyModeColor(approx);
}
