/*
 * Turns the settings of the spot, capsule and cuboid lights into what rendering needs: a
 * world-space box and sphere, a block of shader constants written in rows of four floats, and an
 * exact and an approximate technique key. In each class updateKind does this from the current
 * field values, so a changed field takes effect with the next updateKind. The spot light also
 * keeps the world position and direction found there, and getSphericalHarmonics answers from them,
 * so its result belongs to the last update. shiftOrigin adds an offset to the stored positions,
 * except light positions held in a parent's space.
 */
#include "engine/scene/uSpotLight.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxMatrixOps.h"
#include "engine/math/VxVectorOps.h"

VX_DTI_DEFINE(uSpotLight, uLight, 0);
VX_DTI_DEFINE(uCapsuleLight, uLight, 0);
VX_DTI_DEFINE(uCuboidLight, uLight, 0);

namespace {

// Smallest length or span used as a divisor here; below it the division is skipped or the divisor
// is raised to this value.
constexpr f32 kGuard = kVxEpsilon;

// Drops whatever w the input had, so that points and directions are both kept with w = 0.
VxVector4 point3(const VxVector4& p) { return {p.x, p.y, p.z, 0.0f}; }

// Goes in with w = 1 so that the matrix's translation applies, and comes out with w = 0 again. A
// null matrix means the point is already in world space.
VxVector4 pointThrough(const VxVector4& p, const VxMatrix* m) {
    if (!m) return point3(p);
    return point3(vxTransformPoint({p.x, p.y, p.z, 1.0f}, *m));
}

// A vector shorter than the guard comes back unscaled instead of being divided by a length near
// zero, so callers can get a result that is not of unit length.
VxVector4 normalisedOrAsIs(const VxVector4& d) {
    const f32 len = vxLength3(d);
    return len >= kGuard ? point3(vxScale(d, 1.0f / len)) : point3(d);
}

void addOffset(VxVector4& p, const VxVector4& offset) { p = point3(vxAdd(p, offset)); }

}  // namespace

// ---- Spot ----

uSpotLight::uSpotLight() : uLight(3, 0x48, true) {}

// The parent and target go through accessors because the members are UnitLink objects while the
// property is a plain unit pointer. LimitRangeEnable does so because it is a bit of the attribute
// word and has no member of its own.
void uSpotLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup0", &mShadowGroup0);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup1", &mShadowGroup1);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTargetPos", &mTargetPos);
    list->addMember<VX_TYPE_BOOL>(this, "mTargetMode", &mTargetMode);
    list->addAccessor<VX_TYPE_CLASSREF, &uSpotLight::getParent, &uSpotLight::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addAccessor<VX_TYPE_CLASSREF, &uSpotLight::getTarget, &uSpotLight::setTarget>(this, "mpTarget");
    list->addMember<VX_TYPE_S32>(this, "mTargetNo", &mTargetNo);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
    list->addMember<VX_TYPE_F32>(this, "mCone", &mCone);
    list->addMember<VX_TYPE_F32>(this, "mSpread", &mSpread);
    list->addMember<VX_TYPE_F32>(this, "mFalloff", &mFalloff);
    list->addMember<VX_TYPE_F32>(this, "mProjectionWrap", &mProjectionWrap);
    list->addAccessor<VX_TYPE_BOOL, &uSpotLight::getLimitRange, &uSpotLight::setLimitRange>(this, "LimitRangeEnable");
    list->addMember<VX_TYPE_VECTOR3>(this, "mRangeOBB.extent", &mRangeExtent);
    list->addMember<VX_TYPE_MATRIX44>(this, "mRangeOBB.coord", &mRangeCoord);
}

void uSpotLight::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // With a parent, mPos is relative to the parent's matrix, so adding a world offset would
    // displace the light from its parent.
    if (!mParent.get()) addOffset(mPos, offset);
    addOffset(mTargetPos, offset);
}

// Leaves both outputs untouched when the range limit is off, so the caller must check the result
// before reading them.
bool uSpotLight::getRangeOBB(VxMatrix* coord, VxVector4* extent) {
    if (!getLimitRange()) return false;
    *coord = mRangeCoord;
    *extent = mRangeExtent;
    return true;
}

// Stores the box without switching the limit on; setLimitRange does that separately.
void uSpotLight::setRangeOBB(const VxMatrix& coord, const VxVector4& extent) {
    mRangeCoord = coord;
    mRangeExtent = point3(extent);
}

// Treats the light as a single directional one for the given sphere (centre in xyz, radius in w).
// The strength is a distance ramp times an edge ramp. Returns false, with out unwritten, when the
// sphere is beyond mEnd or its centre is outside the cone.
bool uSpotLight::getSphericalHarmonics(cDraw*, const VxVector4& sphere, f32* out) {
    const VxVector4 v = {sphere.x - mWorldPos.x, sphere.y - mWorldPos.y, sphere.z - mWorldPos.z, 0.0f};
    const VxVector4 u = normalisedOrAsIs(v);
    // Distance to the sphere's near side, negative when the light is inside it. A centre 3100 away
    // with radius 200 gives 2900, which still counts with mEnd at 3000.
    const f32 s = vxLength3(v) - sphere.w;
    if (s > mEnd) return false;
    // mCone and mSpread are full angles in degrees, hence the halving. A cone of 30 with a spread
    // of 10 gives an outer half angle of 15 degrees (cosine 0.966) and an inner one of 10 degrees
    // (0.985).
    const f32 co = std::cos(mCone * 0.5f * kVxDegToRad);
    const f32 ci = std::cos((mCone - mSpread) * 0.5f * kVxDegToRad);
    const f32 f = vxDot3(mWorldDir, u);
    // A smaller cosine is a wider angle, so this rejects centres outside the outer cone. The
    // sphere's radius plays no part in this test.
    if (f < co) return false;
    f32 a = s < mStart ? 1.0f : 1.0f - (s - mStart) * inverseSpan(mStart, mEnd);
    // Towards the edge, with the soft edge's width held at the guard as the
    // cone term is.
    if (f < ci) a *= 1.0f + (f - ci) / std::fmax(ci - co, kGuard);
    // u runs from the light to the sphere; the sign is turned so that the direction passed on
    // points back to the light.
    return writeDirectionalSH(vxScale(u, -1.0f), a, out);
}

// Resolves links and world placement first, because the bounds, the constants and the projection
// below are all built from mWorldPos and mWorldDir.
void uSpotLight::updateKind() {
    // Inactive units are unlinked before their matrices are asked for. From then on mPos, or
    // mTargetPos for the target, is read as a world position.
    if (mParent.get() && !mParent->isActive()) mParent = nullptr;
    if (mTarget.get() && !mTarget->isActive()) mTarget = nullptr;
    const VxMatrix* parent = worldMatrixOf(mParent.get(), mParentNo);
    mWorldPos = pointThrough(mPos, parent);
    // Target mode takes precedence over mDir, even with a parent. The target point has its own
    // unit and number, independent of the parent's.
    if (mTargetMode) {
        const VxVector4 t = pointThrough(mTargetPos, worldMatrixOf(mTarget.get(), mTargetNo));
        mWorldDir = normalisedOrAsIs(vxSub(t, mWorldPos));
    } else if (parent) {
        mWorldDir = normalisedOrAsIs(vxTransformVector(mDir, *parent));
    } else {
        // Without a parent mDir is used as given and is not normalised, so it should be of unit
        // length: the bounds and the cone test both rely on that.
        mWorldDir = point3(mDir);
    }

    const f32 halfCone = mCone * 0.5f * kVxDegToRad;
    const f32 tanHalf = std::tan(halfCone);
    const VxVector4 centre = point3(vxAdd(mWorldPos, vxScale(mWorldDir, mEnd * 0.5f)));
    // The sphere sits halfway down the axis and reaches the rim of the cone's base: the rim is
    // mEnd / 2 along and mEnd * tan away from the centre. With mEnd 3000 and a 30 degree cone that
    // is 3000 * sqrt(0.0718 + 0.25), about 1702, which also covers the tip at 1500.
    const f32 radius = mEnd * std::sqrt(tanHalf * tanHalf + 0.25f);
    // The box is drawn around the sphere, so it does not depend on the light's direction but is
    // looser than the cone itself.
    mBoxMin = point3(vxSub(centre, {radius, radius, radius, 0.0f}));
    mBoxMax = point3(vxAdd(centre, {radius, radius, radius, 0.0f}));
    mSphere = {centre.x, centre.y, centre.z, radius};

    const f32 co = std::cos(halfCone);
    const f32 ci = std::cos((mCone - mSpread) * 0.5f * kVxDegToRad);
    f32* exact = exactBlock();
    const VxVector4 colour = blockColor();
    setRow(exact, 0, mWorldPos.x, mWorldPos.y, mWorldPos.z, mShadowGroup0);
    setRow(exact, 1, mWorldDir.x, mWorldDir.y, mWorldDir.z, mShadowGroup1);
    setRow(exact, 2, colour.x, colour.y, colour.z, mBalance + 1.0f);
    // The last two values let the edge term be worked out as (cosine - co) * scale. For 15 and 10
    // degrees the scale is 1 / 0.0189, about 53; a spread of 0 would divide by zero without the
    // guard.
    setRow(exact, 3, mStart, inverseSpan(mStart, mEnd), co, 1.0f / std::fmax(ci - co, kGuard));
    setRow(exact, 4, mFalloff, 0.0f, 0.0f, 0.0f);

    // Stays the identity without a projection texture. Rows 8 to 11 are written in both cases, so
    // no matrix from an earlier texture remains in the block.
    VxMatrix projection = vxIdentity();
    if (mpProjectionTexture) {
        // A light along the up axis has no side from (0, 1, 0): it takes its
        // up from z instead.
        const VxVector4 dir = normalisedOrAsIs(mWorldDir);
        const VxVector4 up =
            std::fabs(dir.y) > 0.9999f ? VxVector4{0.0f, 0.0f, 1.0f, 0.0f} : VxVector4{0.0f, 1.0f, 0.0f, 0.0f};
        const VxMatrix look = matrixLookAt(mWorldPos, vxAdd(mWorldPos, mWorldDir), up);
        const VxMatrix frustum = matrixPerspective(10.0f, mEnd, mCone * kVxDegToRad, 1.0f);
        projection = vxMul(vxMul(look, frustum), textureScaleBias(mProjectionWrap));
    }
    for (u32 r = 0; r < 4; ++r)
        setRow(exact, 8 + r, projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]);

    // A light with this attribute gets zero for both techniques and its approximate block is not
    // refreshed. The bounds, the world placement and the exact block are already up to date at
    // this point.
    if (getAttr() & ATTR_SH) {
        mExactTechnique = mApproximateTechnique = 0;
        return;
    }
    // The range limit selects a different set of four techniques; which of the four applies is
    // left to chooseExactTechnique.
    if (getLimitRange())
        chooseExactTechnique({0x98B59526u, 0xA0FCF527u, 0x32CDF525u, 0x2232D524u}, exact);
    else
        chooseExactTechnique({0x6967C522u, 0x513BB523u, 0x53349521u, 0xAFB78520u}, exact);
    mApproximateTechnique = 0x32CDF525u;
    f32* approx = approximateBlock();
    // Copied only once the exact block is complete; applyModeColor is then given the copy, not the
    // exact block.
    std::memcpy(approx, exact, sizeof(f32) * kBlockFloats);
    applyModeColor(approx);
}

// ---- Capsule ----

uCapsuleLight::uCapsuleLight() : uLight(5, 0x48, true) {}

void uCapsuleLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup0", &mShadowGroup0);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup1", &mShadowGroup1);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos0", &mPos0);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos1", &mPos1);
    list->addAccessor<VX_TYPE_CLASSREF, &uCapsuleLight::getParent, &uCapsuleLight::setParent>(this, "mpParent");
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_F32>(this, "mStart", &mStart);
    list->addMember<VX_TYPE_F32>(this, "mEnd", &mEnd);
}

void uCapsuleLight::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // With a parent both ends are in its space, so neither takes the world offset.
    if (mParent.get()) return;
    addOffset(mPos0, offset);
    addOffset(mPos1, offset);
}

// Bounds the two ends widened by mEnd, then fills the constants. Both techniques share one key,
// and the approximate block is a plain copy of the exact one.
void uCapsuleLight::updateKind() {
    if (mParent.get() && !mParent->isActive()) mParent = nullptr;
    const VxMatrix* parent = worldMatrixOf(mParent.get(), mParentNo);
    const VxVector4 e0 = pointThrough(mPos0, parent), e1 = pointThrough(mPos1, parent);
    const VxVector4 reach = {mEnd, mEnd, mEnd, 0.0f};
    mBoxMin = point3(vxSub(vxMin3(e0, e1), reach));
    mBoxMax = point3(vxAdd(vxMax3(e0, e1), reach));
    const VxVector4 centre = point3(vxScale(vxAdd(mBoxMin, mBoxMax), 0.5f));
    // Half the box's diagonal. With the default ends (0, 0, 0) and (1, 1, 1) and mEnd 3000, the
    // box runs from -3000 to 3001 on each axis and the radius is 3000.5 * sqrt(3), about 5197.
    mSphere = {centre.x, centre.y, centre.z, vxLength3(vxSub(centre, mBoxMin))};

    f32* exact = exactBlock();
    // A balance of 0 keeps the full colour, while 1 or -1 halves it. The spot and cuboid lights
    // write their colour without this factor.
    const VxVector4 colour = vxScale(blockColor(), 1.0f - std::fabs(mBalance) / 2.0f);
    setRow(exact, 0, e0.x, e0.y, e0.z, mShadowGroup0);
    setRow(exact, 1, e1.x, e1.y, e1.z, mShadowGroup1);
    setRow(exact, 2, colour.x, colour.y, colour.z, mBalance + 1.0f);
    setRow(exact, 3, mStart, inverseSpan(mStart, mEnd), 0.0f, 0.0f);
    if (getAttr() & ATTR_SH) {
        mExactTechnique = mApproximateTechnique = 0;
        return;
    }
    mExactTechnique = mApproximateTechnique = 0x50219528u;
    std::memcpy(approximateBlock(), exact, sizeof(f32) * kBlockFloats);
}

// ---- Cuboid ----

uCuboidLight::uCuboidLight() : uLight(6, 0x40, true) {}

void uCuboidLight::registerProperties(VxPropertyList* list) {
    uLight::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup0", &mShadowGroup0);
    list->addMember<VX_TYPE_F32>(this, "ShadowGroup1", &mShadowGroup1);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPos", &mPos);
    list->addMember<VX_TYPE_VECTOR3>(this, "mDir", &mDir);
    list->addMember<VX_TYPE_VECTOR3>(this, "mUpDir", &mUpDir);
    list->addMember<VX_TYPE_F32>(this, "mWidth", &mWidth);
    list->addMember<VX_TYPE_F32>(this, "mHeight", &mHeight);
    list->addMember<VX_TYPE_F32>(this, "mIncreaseStart", &mIncreaseStart);
    list->addMember<VX_TYPE_F32>(this, "mIncreaseEnd", &mIncreaseEnd);
    list->addMember<VX_TYPE_F32>(this, "mDecreaseStart", &mDecreaseStart);
    list->addMember<VX_TYPE_F32>(this, "mDecreaseEnd", &mDecreaseEnd);
    list->addMember<VX_TYPE_F32>(this, "mSpread", &mSpread);
    list->addMember<VX_TYPE_F32>(this, "mProjectionWrap", &mProjectionWrap);
}

// There is no parent link here, so mPos is a world position and takes the offset unconditionally.
void uCuboidLight::shiftOrigin(const VxVector4& offset, const VxVector4&) { addOffset(mPos, offset); }

// Works straight from mPos, mDir and mUpDir. None of them is normalised here, and a mDir that is
// not of unit length would shift the centre below.
void uCuboidLight::updateKind() {
    // The lit box starts at mIncreaseStart, not at mPos. With 50 and 3000 its centre lies 1525
    // along mDir.
    const VxVector4 centre = point3(vxAdd(mPos, vxScale(mDir, (mIncreaseStart + mDecreaseEnd) * 0.5f)));
    const f32 hw = mWidth * 0.5f, hh = mHeight * 0.5f, hd = (mDecreaseEnd - mIncreaseStart) * 0.5f;
    // Half the box's diagonal, so the bounds hold however the box is turned. The defaults give
    // sqrt(500² + 500² + 1475²), about 1636.
    const f32 radius = std::sqrt(hw * hw + hh * hh + hd * hd);
    mBoxMin = point3(vxSub(centre, {radius, radius, radius, 0.0f}));
    mBoxMax = point3(vxAdd(centre, {radius, radius, radius, 0.0f}));
    mSphere = {centre.x, centre.y, centre.z, radius};

    f32* exact = exactBlock();
    const VxMatrix look = matrixLookAt(mPos, vxAdd(mPos, mDir), mUpDir);
    const VxMatrix box = matrixOrthographic(mWidth, mHeight, mIncreaseStart, mDecreaseEnd);
    const VxMatrix projection = vxMul(vxMul(look, box), textureScaleBias(mProjectionWrap));
    for (u32 r = 0; r < 4; ++r)
        setRow(exact, 8 + r, projection.m[r][0], projection.m[r][1], projection.m[r][2], projection.m[r][3]);
    const VxVector4 colour = blockColor();
    setRow(exact, 0, mPos.x, mPos.y, mPos.z, mShadowGroup0);
    // The direction is stored reversed, pointing back to the light, whereas the spot light's row 1
    // holds it as it shines.
    setRow(exact, 1, -mDir.x, -mDir.y, -mDir.z, mShadowGroup1);
    setRow(exact, 2, colour.x, colour.y, colour.z, mBalance + 1.0f);
    // The ramp points as fractions of the box depth; a box without depth
    // is held at the guard, as the spot light's cone term is.
    const f32 depth = std::fmax(mDecreaseEnd - mIncreaseStart, kGuard);
    // With the default distances the depth is 2950: the rise ends at 50 / 2950, about 0.017, and
    // the fall begins at 1950 / 2950, about 0.66. A spread of 0.2 puts 0.8 of the wrap in the
    // second value.
    setRow(exact, 3, mProjectionWrap, (1.0f - mSpread) * mProjectionWrap, (mIncreaseEnd - mIncreaseStart) / depth,
           (mDecreaseStart - mIncreaseStart) / depth);
    if (getAttr() & ATTR_SH) {
        mExactTechnique = mApproximateTechnique = 0;
        return;
    }
    chooseExactTechnique({0x1969652Bu, 0x2135152Cu, 0x233A352Au, 0x2C113529u}, exact);
    // This is the third of the exact keys above, fixed here whatever chooseExactTechnique picks.
    mApproximateTechnique = 0x233A352Au;
    f32* approx = approximateBlock();
    std::memcpy(approx, exact, sizeof(f32) * kBlockFloats);
    applyModeColor(approx);
}
