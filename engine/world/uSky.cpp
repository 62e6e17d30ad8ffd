/*
 * Turns the time of day and the settings of an rSky into sun, moon and star orientations,
 * scattering coefficients and constant blocks for the shaders. startup builds the grid and star
 * buffers; move then computes directions and coefficients and ends by filling one of two
 * alternating blocks, whose address the bind methods hand to a draw context. The colour queries
 * integrate the light loss through the air on the CPU with the values of the last move, so they
 * need a resource and a move before them. Changes to grid or star settings rebuild their buffers
 * at once, and a separate fog unit is created and killed on request.
 */
#include "engine/world/uSky.h"

#include <cmath>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxQuaternion.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "engine/world/rSky.h"
#include "engine/world/uSkyFog.h"

VX_DTI_DEFINE(uSky, cUnit, 0);

namespace {

constexpr u32 kSkyDepthFormat = 14, kSkyColourFormat = 7, kScatterFormat = 2;
constexpr u32 kStarVertexBytes = 32;

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
template <class T>
void releaseBuffer(T*& b) {
    if (b) b->release();
    b = nullptr;
}

// A static buffer of `bytes` filled by `fill` through a write map; null
// when the device object cannot be made.
template <class T, class Fill>
T* filledBuffer(u32 bytes, Fill fill) {
    // fill runs before this function returns, so the callers' lambdas may capture their locals by
    // reference.
    auto* b = new T(bytes, nDraw::Buffer::USAGE_STATIC, nullptr);
    if (!b->getHandle()) {
        b->release();
        return nullptr;
    }
    if (void* p = b->map(3)) {
        fill(p);
        b->unmap();
    }
    return b;
}

// The default haze setting: a vertical transmittance of 0.96 through a
// 10 km layer of 2.5 km scale height.
f32 defaultMieScattering() {
    // e is the density left after 1 km, exp(-1 / 2.5). Its integral over 10 km is about 2.454, so
    // k = 0.0408 / (4 pi * 2.454), about 0.00132. The result is 0.01 / k, about 7.55: the setting
    // is a reciprocal, and a larger value means thinner haze.
    const f32 e = static_cast<f32>(std::exp(-0.4));
    const f32 k = (-1.0f / (4.0f * kVxPi * (std::pow(e, 10.0f) - 1.0f) / std::log(e))) * std::log(0.96f);
    return 0.01f / k;
}

// Roots of |origin + t u| = radius for the observer at height f on the
// y axis with B = 2 f u.y: near and far, both -1 without an intersection.
void sphereRoots(f32 f, f32 b, f32 radius, f32* nearRoot, f32* farRoot) {
    // With f = 5, straight up (b = 10) and radius 13, d is 676 and its root 26, which gives near
    // -18 and far 8. A negative near root with a positive far one means that the observer is
    // inside the sphere.
    const f32 d = b * b - 4.0f * (f * f - radius * radius);
    if (d < 0.0f) {
        *nearRoot = *farRoot = -1.0f;
        return;
    }
    const f32 s = std::sqrt(d);
    *nearRoot = (-b - s) * 0.5f;
    *farRoot = (s - b) * 0.5f;
}

// Weight of the night terms: 1 with the sun at or below the horizon, about 0.19 at y = 0.1 and 0
// straight overhead.
f32 sunFade(f32 y) { return y < 0.0f ? 1.0f : static_cast<f32>(std::pow(1.0 - static_cast<f64>(y), 16.0)); }

}  // namespace

uSky::uSky(u32 depthWidth, u32 depthHeight) {
    // The same value in three channels makes the default haze grey. The term of move that uses it
    // is derived from its reciprocal.
    const f32 mie = defaultMieScattering();
    mMieScattering = {mie, mie, mie, 0.0f};
    mDrawMode = 1;
    mpRayleighDepthMap = new nDraw::Texture(depthWidth, depthHeight, 1, 1, kSkyDepthFormat,
                                            nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    mpMieDepthMap = new nDraw::Texture(depthWidth, depthHeight, 1, 1, kSkyDepthFormat,
                                       nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
    mpStarrySkyColorTexture = new nDraw::Texture(kStarrySkyTexels, 1, 1, kSkyColourFormat,
                                                 nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr, nullptr);
}

uSky::~uSky() {
    // The fog unit is detached first, so it no longer points to this sky while the rest is torn
    // down.
    killFogUnit();
    setResource(nullptr);
    // attachStarCatalog is used because setStarCatalog would build the star buffers again.
    attachStarCatalog(nullptr);
    releaseBuffer(mpGridVertexBuffer);
    releaseBuffer(mpGridIndexBuffer);
    releaseBuffer(mpStarVertexBuffer);
    releaseBuffer(mpStarIndexBuffer);
    nScreenPass::releaseTexture(mpRayleighScatterMap);
    nScreenPass::releaseTexture(mpMieScatterMap);
    nScreenPass::releaseTexture(mpCloudScatterMap);
    nScreenPass::releaseTexture(mpTempCloudTexture);
    if (mpStarTexture) mpStarTexture->release();
    mpStarTexture = nullptr;
    nScreenPass::releaseTexture(mpRayleighDepthMap);
    nScreenPass::releaseTexture(mpMieDepthMap);
    nScreenPass::releaseTexture(mpStarrySkyColorTexture);
}

// ---- Properties ----

cResource* uSky::getResourceProperty() const { return mpResource; }
// A resource of another type counts as none, so assigning one clears the current resource. The
// catalog and star texture setters work alike.
void uSky::setResourceProperty(cResource* const* r) { setResource(r && *r ? (*r)->as<rSky>() : nullptr); }
cResource* uSky::getStarCatalogProperty() const { return mpStarCatalog; }
void uSky::setStarCatalogProperty(cResource* const* r) { setStarCatalog(r && *r ? (*r)->as<rStarCatalog>() : nullptr); }
cResource* uSky::getStarTextureProperty() const { return mpStarTexture; }
void uSky::setStarTextureProperty(cResource* const* r) { setStarTexture(r && *r ? (*r)->as<rTexture>() : nullptr); }
void uSky::setStarTexture(rTexture* t) {
    if (t) t->addRef();
    if (mpStarTexture) mpStarTexture->release();
    mpStarTexture = t;
}
VxObject* uSky::getRayleighDepthProperty() const { return mpRayleighDepthMap; }
VxObject* uSky::getMieDepthProperty() const { return mpMieDepthMap; }
VxObject* uSky::getStarryTextureProperty() const { return mpStarrySkyColorTexture; }

void uSky::registerProperties(VxPropertyList* list) {
    using C = uSky;
    const u32 readonly = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mTime", &mTime);
    // Hour, minute and second have no fields of their own: they are views of mTime, and a write to
    // one keeps the other two.
    list->addAccessor<VX_TYPE_U8, &C::getHour, &C::setHour>(this, "mHour");
    list->addAccessor<VX_TYPE_U8, &C::getMinute, &C::setMinute>(this, "mMinute");
    list->addAccessor<VX_TYPE_U8, &C::getSecond, &C::setSecond>(this, "mSecond");
    list->addMember<VX_TYPE_U32>(this, "mNorthAxis", &mNorthAxis);
    list->addMember<VX_TYPE_VECTOR3>(this, "mMieScattering", &mMieScattering);
    list->addMember<VX_TYPE_F32>(this, "mEccentricity", &mEccentricity);
    list->addMember<VX_TYPE_F32>(this, "mMieDensity", &mMieDensity);
    list->addAccessorCustom<&C::getResourceProperty, &C::setResourceProperty>(this, "mpResource", "resource");
    list->addMember<VX_TYPE_U32>(this, "mSubScenePriority", &mSubScenePriority);
    list->addMember<VX_TYPE_F32>(this, "mHeightOffset", &mHeightOffset);
    list->addMember<VX_TYPE_F32>(this, "mCloudiness", &mCloudiness);
    list->addMember<VX_TYPE_F32>(this, "mCloudHeight", &mCloudHeight);
    list->addMember<VX_TYPE_F32>(this, "mCloudThickness", &mCloudThickness);
    list->addMember<VX_TYPE_F32>(this, "mCloudScattering", &mCloudScattering);
    list->addMember<VX_TYPE_F32>(this, "mCloudEccentricity", &mCloudEccentricity);
    list->addMember<VX_TYPE_U32>(this, "mPreComputeLoopCount", &mPreComputeLoopCount);
    list->addMember<VX_TYPE_U32>(this, "mLoopCount", &mLoopCount);
    // Grid and star settings go through setters because a write has to rebuild the buffers made
    // from them.
    list->addAccessor<VX_TYPE_U32, &C::getDivX, &C::setDivX>(this, "mDivX");
    list->addAccessor<VX_TYPE_U32, &C::getDivY, &C::setDivY>(this, "mDivY");
    list->addMember<VX_TYPE_BOOL>(this, "mCorrectHorizon", &mCorrectHorizon);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getRayleighDepthProperty>(this, "mpRayleighDepthMap", readonly);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getMieDepthProperty>(this, "mpMieDepthMap", readonly);
    list->addAccessor<VX_TYPE_BOOL, &C::getUseFog, &C::setUseFog>(this, "UseFog");
    list->addAccessor<VX_TYPE_U32, &C::getFogUnitLine, &C::setFogUnitLine>(this, "FogUnitLine");
    list->addMember<VX_TYPE_VECTOR3>(this, "mFogSunColorScale", &mFogSunColorScale);
    list->addMember<VX_TYPE_F32>(this, "mFogRayleighScale", &mFogRayleighScale);
    list->addMember<VX_TYPE_F32>(this, "mFogMieScale", &mFogMieScale);
    list->addAccessor<VX_TYPE_U32, &C::getStarNum, &C::setStarNum>(this, "mStarNum");
    list->addAccessorCustom<&C::getStarTextureProperty, &C::setStarTextureProperty>(this, "mpStarTexture", "resource");
    list->addAccessor<VX_TYPE_U32, &C::getStarRandomSeed, &C::setStarRandomSeed>(this, "mStarRandomSeed");
    list->addAccessorCustom<&C::getStarCatalogProperty, &C::setStarCatalogProperty>(this, "mpStarCatalog", "resource");
    list->addMember<VX_TYPE_F32>(this, "mStarIntensity", &mStarIntensity);
    list->addMember<VX_TYPE_F32>(this, "mStarSize", &mStarSize);
    list->addMember<VX_TYPE_F32>(this, "mStarrySkyIntensity", &mStarrySkyIntensity);
    list->addMember<VX_TYPE_F32>(this, "mTwinkleAmplitude", &mTwinkleAmplitude);
    list->addAccessor<VX_TYPE_CLASSREF, &C::getStarryTextureProperty>(this, "mpStarrySkyColorTexture", readonly);
    list->addMember<VX_TYPE_BOOL>(this, "mMoonEnable", &mMoonEnable);
}

// Hours beyond a day wrap around. 6:30:15 is 23415 seconds, stored as 23415000. The total has to
// stay below about 4294967 seconds, or the product wraps in 32 bits before the remainder is taken.
void uSky::setTime(u32 h, u32 m, u32 s) { mTime = ((h * 3600u + m * 60u + s) * 1000u) % kDayMs; }
// Values too large are limited to 23, not wrapped. Since the time is put together again from whole
// seconds, a fraction of a second is lost; the same goes for the two setters below.
void uSky::setHour(u8 h) { setTime(h > 23 ? 23u : h, getMinute(), getSecond()); }
void uSky::setMinute(u8 m) { setTime(getHour(), m > 59 ? 59u : m, getSecond()); }
void uSky::setSecond(u8 s) { setTime(getHour(), getMinute(), s > 59 ? 59u : s); }

// The new reference is taken before the old one is released, so setting the same resource again
// cannot free it.
void uSky::setResource(rSky* sky) {
    if (sky) sky->addRef();
    if (mpResource) mpResource->release();
    mpResource = sky;
}

void uSky::attachStarCatalog(rStarCatalog* catalog) {
    if (catalog) catalog->addRef();
    if (mpStarCatalog) mpStarCatalog->release();
    mpStarCatalog = catalog;
}

// The star vertices are computed from the catalog, so they are rebuilt with it. A null catalog
// switches to random stars.
void uSky::setStarCatalog(rStarCatalog* catalog) {
    attachStarCatalog(catalog);
    rebuildStars();
}

void uSky::startup() {
    rebuildGrid();
    rebuildStars();
    // A star texture assigned before startup takes the place of the default.
    if (mpStarTexture) return;
    if (sResource* resources = sResource::getInstance()) {
        cResource* r = resources->getResource(&rTexture::DTI, kDefaultStarTexture, sResource::REQ_LOAD_NOW);
        mpStarTexture = r ? r->as<rTexture>() : nullptr;
        // The reference from getResource passes to mpStarTexture without another addRef. If the
        // resource has the wrong type it is given back here.
        if (r && !mpStarTexture) r->release();
    }
}

// ---- Frame update ----

VxMatrix uSky::northMatrix(u32 axis) {
    // Axis values 0 to 3 are turns about y. Row 2, the image of the z axis, becomes +z, -z, +x and
    // -x in that order.
    VxMatrix n = vxIdentity();
    switch (axis) {
        case 0: break;
        case 1: n.m[0][0] = -1.0f, n.m[2][2] = -1.0f; break;
        case 2:
            n.m[0][0] = 0.0f, n.m[0][2] = -1.0f;
            n.m[2][0] = 1.0f, n.m[2][2] = 0.0f;
            break;
        case 3:
            n.m[0][0] = 0.0f, n.m[0][2] = 1.0f;
            n.m[2][0] = -1.0f, n.m[2][2] = 0.0f;
            break;
        default: n.m[2][2] = -1.0f; break;
    }
    return n;
}

void uSky::move() {
    // The other block becomes current before anything is written. The bind methods pass raw
    // addresses, so the block bound since the last move keeps its contents while the new one is
    // filled.
    mBlockIndex ^= 1u;
    const rSky* sky = mpResource;
    if (!sky) return;
    // 1.1574074e-8 is one over the milliseconds of a day, so a day makes a full turn: noon,
    // 43200000, gives pi.
    f32 theta = static_cast<f32>(mTime) * 1.1574074e-8f * 2.0f * kVxPi;
    if (sky->mReverseRotation) theta = -theta;
    const f32 lambda = static_cast<f32>(sky->mSeasonAngle) * kVxDegToRad;
    const f32 epsilon = sky->mAxialTilt * kVxDegToRad;
    const f32 phi = sky->mLatitude * kVxDegToRad;
    const VxMatrix north = northMatrix(mNorthAxis);
    // The tilt depends on the latitude: at 90 degrees the rotation vanishes and leaves the north
    // matrix alone, at the equator it is a quarter turn.
    const VxMatrix tilt = vxMul(matrixRotationX(kVxPi * 0.5f - phi), north);
    mStarMatrix = vxMul(vxMul(matrixRotationZ(epsilon), matrixRotationY(-(theta + lambda))), tilt);
    // The sun matrix is the star matrix with the season angle applied first, so the star matrix
    // has to be ready. The direction to the sun is its row 2.
    mSunMatrix = vxMul(matrixRotationY(lambda), mStarMatrix);
    mSunDirection = vxVector(mSunMatrix.m[2][0], mSunMatrix.m[2][1], mSunMatrix.m[2][2]);

    if (mMoonEnable) {
        const f32 d = static_cast<f32>(mTime) * 1.1574074e-8f;
        // The phase makes a full turn in 30 days; an offset of 15 at midnight puts psi at pi.
        const f32 psi = (d + sky->mMoonPhaseOffset) / 30.0f * 2.0f * kVxPi;
        // The moon's path leaves the plane by at most the inclination and crosses it where the
        // sine is zero.
        const f32 beta = sky->mMoonInclination * kVxDegToRad * std::sin(sky->mMoonNodeAngle * kVxDegToRad + psi);
        mMoonMatrix = vxMul(vxMul(vxMul(vxMul(matrixRotationX(-beta), matrixRotationY(psi)), matrixRotationY(-lambda)),
                                  matrixRotationY(-theta)),
                            tilt);
        mMoonMatrix.m[3][0] = 0.0f, mMoonMatrix.m[3][1] = -1.0f, mMoonMatrix.m[3][2] = 0.0f;
        const f32 distance = sky->mMoonDistance / sky->mEarthRadius;
        // Distances are in earth radii and the observer stands 1 above the centre, so 1 is taken
        // off y. A moon straight overhead at distance 60 is 59 away.
        VxVector4 p = vxVector(distance * mMoonMatrix.m[2][0], distance * mMoonMatrix.m[2][1] - 1.0f,
                               distance * mMoonMatrix.m[2][2]);
        const f32 l = vxLength3(p);
        // A vector of almost no length is kept as it is, which avoids a division by zero.
        mMoonDirection = l < kVxEpsilon ? p : vxScale(p, 1.0f / l);
    } else {
        // With the moon off, fixed values keep getMoonColor and the matrix defined.
        mMoonDirection = vxVector(0, 0, 1);
        mMoonMatrix = vxIdentity();
    }

    // Cleared by each move that has a resource, so whoever redraws the depth maps has to act on
    // the flag before the next move.
    mDepthMapDirty = false;
    const f32 atmosphere[5] = {sky->mEarthRadius, sky->mAtmosphereHeight, sky->mRayleighScaleHeight, sky->mMieHeight,
                               sky->mMieScaleHeight};
    // The depth maps depend on these five values. An exact comparison with the last set spots a
    // change.
    if (std::memcmp(atmosphere, mCachedAtmosphere, sizeof atmosphere) != 0) {
        std::memcpy(mCachedAtmosphere, atmosphere, sizeof atmosphere);
        mDepthMapDirty = true;
    }
    for (nDraw::Texture* t : {mpRayleighDepthMap, mpMieDepthMap})
        if (t && t->mContentsLost) {
            // The loss is acknowledged here and turned into the dirty flag. One lost map marks
            // both for redrawing.
            t->mContentsLost = false;
            mDepthMapDirty = true;
        }

    // The coefficients are stored as reciprocals, so no component may be zero.
    const VxVector4 k = sky->getRayleighCoefficients();
    mBetaR = {0.001f / (k.x * 100.0f), 0.001f / (k.y * 100.0f), 0.001f / (k.z * 100.0f), 0.0f};
    // Scattering per metre. The default setting of 7.55 with density 1 gives about 1.32e-6. Over
    // the 2454 m of effective haze used for that default, times 4 pi, this is 0.041, and
    // exp(-0.041) is the 0.96 it was derived from.
    mBetaM = {0.001f / (mMieScattering.x * 100.0f) * mMieDensity, 0.001f / (mMieScattering.y * 100.0f) * mMieDensity,
              0.001f / (mMieScattering.z * 100.0f) * mMieDensity, 0.0f};
    mBetaC = mCloudiness * mCloudScattering * 0.001f;
    // Has to come last: the blocks are made from the directions and coefficients computed above.
    fillBlocks();
}

void uSky::fillBlocks() {
    const rSky* sky = mpResource;
    f32* b = mSkyBlock[mBlockIndex];
    const f32 fourPi = 4.0f * kVxPi;
    const f32 g = mEccentricity, gc = mCloudEccentricity;
    const f32 r[3] = {mBetaR.x, mBetaR.y, mBetaR.z}, m[3] = {mBetaM.x, mBetaM.y, mBetaM.z};
    // Three channels go into the first floats of each group of four; the fourth float is filled
    // with a scalar further down. Moving an index here changes what the shaders read.
    for (int i = 0; i < 3; ++i) {
        b[i] = r[i] * fourPi;
        b[4 + i] = r[i] * 0.75f;
        b[8 + i] = m[i] * fourPi;
        b[12 + i] = m[i] * (1.0f - g * g);
        b[16 + i] = r[i] * fourPi * sky->mScatterScale;
        b[20 + i] = m[i] * fourPi * sky->mScatterScale;
    }
    // The resource gives these lengths in kilometres; the blocks and the queries work in metres.
    b[3] = sky->mAtmosphereHeight * 1000.0f;
    b[7] = sky->mRayleighScaleHeight * 1000.0f;
    b[11] = sky->mMieHeight * 1000.0f;
    b[15] = sky->mMieScaleHeight * 1000.0f;
    b[19] = sky->mEarthRadius * 1000.0f;
    // A missing map is reported as width 0.
    b[23] = mpRayleighDepthMap ? static_cast<f32>(mpRayleighDepthMap->getWidth()) : 0.0f;
    b[24] = sky->mSunRadiance.x, b[25] = sky->mSunRadiance.y, b[26] = sky->mSunRadiance.z;
    b[27] = mStarrySkyIntensity * 0.01f;
    b[28] = mSunDirection.x, b[29] = mSunDirection.y, b[30] = mSunDirection.z;
    b[31] = sunFade(mSunDirection.y);
    // 1 + g * g and -2 * g, together with 1 - g * g above, are the fixed parts of the
    // Henyey-Greenstein phase function. For g = 0.5 they are 1.25, -1 and 0.75.
    b[32] = static_cast<f32>(mDivX), b[33] = static_cast<f32>(mDivY);
    b[34] = 1.0f + g * g, b[35] = -2.0f * g;
    b[36] = 1.0f + gc * gc, b[37] = -2.0f * gc;
    b[38] = mCloudHeight + mCloudThickness;
    b[39] = mCloudHeight;
    b[40] = mBetaC * fourPi;
    b[41] = mBetaC * (1.0f - gc * gc);
    b[42] = mBetaC * fourPi * sky->mScatterScale;
    b[43] = mHeightOffset;

    f32* f = mFogBlock[mBlockIndex];
    // The fog block starts as a copy of the sky block, so that one has to be complete by now.
    // Slots not rewritten below keep the sky's values, such as the atmosphere height in slot 3.
    std::memcpy(f, b, kFogBlockFloats * sizeof(f32));
    // Sunlight for the fog is dimmed by the air on its way to height 0, so its colour shifts as
    // the sun sinks.
    const VxVector4 t = getTransmittance(0.0f, mSunDirection);
    f[0] = sky->mSunRadiance.x * t.x * mFogSunColorScale.x;
    f[1] = sky->mSunRadiance.y * t.y * mFogSunColorScale.y;
    f[2] = sky->mSunRadiance.z * t.z * mFogSunColorScale.z;
    for (int i = 0; i < 3; ++i) {
        f[8 + i] = (r[i] * mFogRayleighScale + m[i] * mFogMieScale) * fourPi;
        // The reciprocal is stored for the shader, with 0 in place of a division by zero when both
        // fog scales cancel the scattering.
        f[12 + i] = f[8 + i] != 0.0f ? 1.0f / f[8 + i] : 0.0f;
        f[16 + i] = r[i] * 0.75f * mFogRayleighScale;
        f[20 + i] = m[i] * mFogMieScale * (1.0f - gc * gc);
    }
    f[24] = 1.0f + g * g, f[25] = -2.0f * g;
}

// ---- Queries ----

f32 uSky::getOpticalDepth(const f32 p0[2], const f32 v[2], f32 length, f32 radius, f32 scaleHeight) const {
    // Trapezoid rule along the ray, in a plane through the planet's centre: p is measured from the
    // centre and radius is the ground. A loop count of 0 counts as 1. With density 1 all along, a
    // length of 1000 in 4 steps adds up to 4 and returns 4 * 250 = 1000.
    const u32 n = mPreComputeLoopCount ? mPreComputeLoopCount : 1;
    const f32 step = length / static_cast<f32>(n);
    f32 p[2] = {p0[0], p0[1]};
    f32 previous = std::exp(-(std::sqrt(p[0] * p[0] + p[1] * p[1]) - radius) / scaleHeight);
    f32 sum = 0.0f;
    for (u32 i = 0; i < n; ++i) {
        p[0] += v[0] * step;
        p[1] += v[1] * step;
        const f32 h = std::sqrt(p[0] * p[0] + p[1] * p[1]) - radius;
        // A step that lands at or below the ground counts as density 1, so a ray through the
        // planet does not make the exponential grow without limit.
        const f32 density = h > 0.0f ? std::exp(-h / scaleHeight) : 1.0f;
        sum += (density + previous) * 0.5f;
        previous = density;
    }
    return step * sum;
}

// Returns the share of light per channel that passes the air from the observer along u, which has
// to be a unit vector. Without a resource the result is black.
VxVector4 uSky::getTransmittance(f32 height, const VxVector4& u) const {
    const rSky* sky = mpResource;
    if (!sky) return {0, 0, 0, 0};
    // The height arrives in centimetres and continues in metres.
    const f32 x = height * 0.01f;
    const f32 radius = sky->mEarthRadius * 1000.0f;
    const f32 f = radius + x;
    // The shells are round about the centre, so the vertical and horizontal parts of the direction
    // are enough. The maximum catches a slightly negative value from rounding.
    const f32 horizontal = std::sqrt(std::fmax(0.0f, 1.0f - u.y * u.y));
    const f32 b = 2.0f * f * u.y;
    f32 nearA = 0.0f, t = 0.0f;
    sphereRoots(f, b, radius + sky->mAtmosphereHeight * 1000.0f, &nearA, &t);
    // The ray misses the atmosphere or has it behind, and the result is black, not full light.
    if (t <= 0.0f) return {0, 0, 0, 0};
    const f32 start[2] = {0.0f, f}, dir[2] = {horizontal, u.y};
    const f32 tauR = getOpticalDepth(start, dir, t, radius, sky->mRayleighScaleHeight * 1000.0f);

    f32 o = 0.0f, m = 0.0f, tauM = 0.0f;
    sphereRoots(f, b, radius + sky->mMieHeight * 1000.0f, &o, &m);
    if (m > 0.0f) {
        f32 hazeStart[2] = {0.0f, f}, hazeDir[2] = {horizontal, u.y};
        f32 length = m;
        // A positive near root means that the observer is above the haze and the ray enters it at
        // distance o. The integration then starts at the entry point, with the direction measured
        // against the vertical there. From inside the haze the start stays at the observer.
        if (o > 0.0f) {
            const VxVector4 q = vxVector(u.x * o, f + u.y * o, u.z * o);
            const f32 ql = vxLength3(q);
            const f32 cosine = ql > 0.0f ? vxDot3(vxVector(u.x, u.y, u.z), q) / ql : 1.0f;
            hazeStart[1] = ql;
            hazeDir[0] = std::sqrt(std::fmax(0.0f, 1.0f - cosine * cosine));
            hazeDir[1] = cosine;
            length = m - o;
        }
        tauM = getOpticalDepth(hazeStart, hazeDir, length, radius, sky->mMieScaleHeight * 1000.0f);
    }

    f32 cloud = 0.0f;
    if (mCloudiness > 0.0f) {
        const f32 bottom = mCloudHeight, top = mCloudHeight + mCloudThickness;
        f32 l0 = 0.0f, k0 = 0.0f, o1 = 0.0f, n1 = 0.0f;
        sphereRoots(f, b, radius + top, &l0, &k0);
        sphereRoots(f, b, radius + bottom, &o1, &n1);
        // Without an entry into the lower cloud sphere ahead, the ray leaves the layer through its
        // top, so the top's far root becomes the end.
        if (o1 == -1.0f && n1 == -1.0f) o1 = k0;
        if (o1 < 0.0f) o1 = k0;
        f32 s0 = 0.0f, s1 = 0.0f;
        // The cloud has uniform density, so the path length through it is enough. From below it
        // runs from the exit of the lower sphere to the exit of the upper one: with a base at 2000
        // and a thickness of 500, straight up gives 500. From above it runs from the entry into
        // the upper sphere to the lower one, and from within it starts at the observer.
        if (x < bottom) {
            s0 = n1, s1 = k0;
        } else if (x > top) {
            if (l0 >= 0.0f) s0 = l0, s1 = o1;
        } else {
            s0 = 0.0f, s1 = o1;
        }
        cloud = std::fmax(s1 - s0, 0.0f) * mBetaC;
    }
    const f32 fourPi = 4.0f * kVxPi;
    // The losses add up in the exponent, so haze, air and cloud multiply as separate filters. The
    // cloud term is the same in the three channels.
    return {std::exp(-fourPi * (mBetaR.x * tauR + mBetaM.x * tauM + cloud)),
            std::exp(-fourPi * (mBetaR.y * tauR + mBetaM.y * tauM + cloud)),
            std::exp(-fourPi * (mBetaR.z * tauR + mBetaM.z * tauM + cloud)), 0.0f};
}

VxVector4 uSky::getSunColor(f32 height) const {
    if (!mpResource) return {0, 0, 0, 0};
    // Height is in centimetres and counted from mHeightOffset. The direction is that of the last
    // move, so a changed time shows after the next one.
    const VxVector4 t = getTransmittance(mHeightOffset + height, mSunDirection);
    const VxVector4& s = mpResource->mSunRadiance;
    return {s.x * t.x, s.y * t.y, s.z * t.z, 0.0f};
}

VxVector4 uSky::getMoonColor(f32 height) const {
    if (!mpResource) return {0, 0, 0, 0};
    const VxVector4 t = getTransmittance(mHeightOffset + height, mMoonDirection);
    const VxVector4& s = mpResource->mMoonRadiance;
    return {s.x * t.x, s.y * t.y, s.z * t.z, 0.0f};
}

VxVector4 uSky::getAmbientColor(f32 height, f32 factor) const {
    const rSky* sky = mpResource;
    if (!sky) return {0, 0, 0, 0};
    // Converts centimetres to negative kilometres, the unit of the scale heights. At 100000 the
    // value is -1, and a scale height of 2.5 leaves a density of 0.67.
    const f32 a = -(mHeightOffset + height) * 1e-5f;
    const f32 dR = std::exp(a / sky->mRayleighScaleHeight), dM = std::exp(a / sky->mMieScaleHeight);
    const VxVector4 sun = getSunColor(height);
    const f32 k = 4.0f * kVxPi * factor;
    const f32 w = sunFade(mSunDirection.y);
    const VxVector4& night = sky->mNightAmbientColor;
    // Night ambient fades out as the sun climbs, while light scattered from the sun's remaining
    // colour takes over.
    return {w * night.x + sun.x * (mBetaR.x * dR + mBetaM.x * dM) * k,
            w * night.y + sun.y * (mBetaR.y * dR + mBetaM.y * dM) * k,
            w * night.z + sun.z * (mBetaR.z * dR + mBetaM.z * dM) * k, 0.0f};
}

// ---- GPU tables ----

void uSky::setDivX(u32 n) {
    // An unchanged value returns early because a rebuild replaces four textures and two buffers.
    if (n == mDivX) return;
    mDivX = n;
    rebuildGrid();
}

void uSky::setDivY(u32 n) {
    if (n == mDivY) return;
    mDivY = n;
    rebuildGrid();
}

void uSky::setStarNum(u32 n) {
    mStarNum = n;
    rebuildStars();
}

void uSky::setStarRandomSeed(u32 seed) {
    mStarRandomSeed = seed;
    rebuildStars();
}

void uSky::rebuildGrid() {
    // The scatter maps have one texel per grid vertex, so they are replaced whenever the grid size
    // changes.
    for (nDraw::Texture** t : {&mpRayleighScatterMap, &mpMieScatterMap, &mpCloudScatterMap, &mpTempCloudTexture}) {
        nScreenPass::releaseTexture(*t);
        *t = new nDraw::Texture(mDivX, mDivY, 1, 1, kScatterFormat, nDraw::Buffer::USAGE_RENDER_TARGET, 0, nullptr,
                                nullptr);
    }
    releaseBuffer(mpGridVertexBuffer);
    releaseBuffer(mpGridIndexBuffer);
    // Fewer than two rows or columns make no grid.
    if (mDivX < 2 || mDivY < 2) return;
    const u32 nx = mDivX, ny = mDivY;
    // Two floats per vertex, from -1 to 1 across and from 1 down to -1. Three columns give x = -1,
    // 0 and 1. The division by nx - 1 is why a single column is turned away above.
    mpGridVertexBuffer = filledBuffer<nDraw::VertexBuffer>(nx * ny * 8, [&](void* p) {
        auto* v = static_cast<f32*>(p);
        for (u32 i = 0; i < ny; ++i)
            for (u32 j = 0; j < nx; ++j) {
                *v++ = 2.0f * static_cast<f32>(j) / static_cast<f32>(nx - 1) - 1.0f;
                *v++ = 1.0f - 2.0f * static_cast<f32>(i) / static_cast<f32>(ny - 1);
            }
    });
    // One triangle strip for the whole grid. A row takes two indices per column plus two repeated
    // ones, which make triangles without area that lead to the next row. With 3 columns the first
    // row is 0 3 1 4 2 5, then 5 3, and the next starts 3 6. The indices are 16 bits wide, so the
    // grid may have at most 65536 vertices.
    mpGridIndexBuffer = filledBuffer<nDraw::IndexBuffer>((ny - 1) * (nx + 1) * 4, [&](void* p) {
        auto* x = static_cast<u16*>(p);
        for (u32 i = 0; i + 1 < ny; ++i) {
            for (u32 j = 0; j < nx; ++j) {
                *x++ = static_cast<u16>(nx * i + j);
                *x++ = static_cast<u16>(nx * (i + 1) + j);
            }
            *x++ = static_cast<u16>(nx * (i + 2) - 1);
            *x++ = static_cast<u16>(nx * (i + 1));
        }
    });
}

VxVector4 uSky::getStarColor(f32 t, f32 y) {
    // Approximates the colour of a star by the CIE daylight curve, which has one formula below
    // 7000 K and another from there on, then converts to linear RGB. At 6500 K the chromaticity is
    // about 0.313, 0.329, close to white. The temperature must not be zero; y scales the
    // brightness.
    const f64 T = t;
    const f64 x = T < 7000.0 ? 99.11 / T + 0.244063 + 2.9678e6 / (T * T) - 4.607e9 / (T * T * T)
                             : 247.48 / T + 0.23704 + 1.9018e6 / (T * T) - 2.0064e9 / (T * T * T);
    const f64 cy = (2.87 - 3.0 * x) * x - 0.275;
    const f64 Y = y;
    const f64 X = x / cy * Y, Z = (1.0 - x - cy) / cy * Y;
    return {static_cast<f32>(3.240479 * X - 1.53715 * Y - 0.498535 * Z),
            static_cast<f32>(-0.969256 * X + 1.875991 * Y + 0.041556 * Z),
            static_cast<f32>(0.055648 * X - 0.204043 * Y + 1.057311 * Z), 0.0f};
}

void uSky::rebuildStars() {
    releaseBuffer(mpStarVertexBuffer);
    releaseBuffer(mpStarIndexBuffer);
    // The member itself is lowered, so getStar stays within the catalog. A larger catalog set
    // later does not bring the former number back.
    if (mpStarCatalog && mpStarCatalog->getCount() < mStarNum) mStarNum = mpStarCatalog->getCount();
    // Six 16-bit indices per star address at most 65536 vertices.
    if (mStarNum == 0 || mStarNum > 16384) return;
    const u32 n = mStarNum;
    const rStarCatalog* catalog = mpStarCatalog;
    const u32 seed = mStarRandomSeed;
    // Each star has four vertices of eight floats: direction, colour and corner. The first six are
    // equal in the four, and the corner tells them apart.
    mpStarVertexBuffer = filledBuffer<nDraw::VertexBuffer>(n * 4 * kStarVertexBytes, [&](void* p) {
        auto* v = static_cast<f32*>(p);
        // mStarMatrix begins with a turn about z by the sky's axial tilt. This one goes 23.4
        // degrees the other way, so for a tilt of 23.4 the two cancel.
        const VxMatrix tilt = matrixRotationZ(-23.4f * kVxDegToRad);
        VxRandom random;
        // Seeding on each rebuild makes the same seed give the same stars. The order of the random
        // draws below is part of that.
        random.seed(seed);
        static const f32 corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (u32 i = 0; i < n; ++i) {
            VxVector4 dir, colour;
            if (catalog) {
                const rStarCatalog::Star& s = catalog->getStar(i);
                const f32 a = s.mRightAscension, d = s.mDeclination;
                // Both angles are in radians. Zero ascension and declination point along +z, and a
                // declination of a quarter turn points along +y.
                const f32 u[3] = {std::sin(a) * std::cos(d), std::sin(d), std::cos(a) * std::cos(d)};
                dir = vxVector(u[0] * tilt.m[0][0] + u[1] * tilt.m[1][0] + u[2] * tilt.m[2][0],
                               u[0] * tilt.m[0][1] + u[1] * tilt.m[1][1] + u[2] * tilt.m[2][1],
                               u[0] * tilt.m[0][2] + u[1] * tilt.m[1][2] + u[2] * tilt.m[2][2]);
                colour = getStarColor(s.mTemperature, s.mLuminance);
            } else {
                random.getUnitVector(&dir);
                // The factor is one over 2 to the 32nd and brings a 32-bit number into the range 0
                // to 1.
                const f32 r3 = static_cast<f32>(random.next()) * 2.3283064e-10f;
                const f32 r4 = static_cast<f32>(random.next()) * 2.3283064e-10f;
                const f32 r5 = static_cast<f32>(random.next()) * 2.3283064e-10f;
                // The root of the cube is r4 to the power 1.5, which favours faint stars: 0.25
                // becomes 0.125 before r3 lowers it further. Temperatures run from 2500 to 27500.
                const f64 cube = static_cast<f64>(r4) * r4 * r4;
                colour = getStarColor(r5 * 25000.0f + 2500.0f, r3 * static_cast<f32>(std::sqrt(cube)));
            }
            for (const auto& c : corners) {
                *v++ = dir.x, *v++ = dir.y, *v++ = dir.z;
                *v++ = colour.x, *v++ = colour.y, *v++ = colour.z;
                *v++ = c[0], *v++ = c[1];
            }
        }
    });
    mpStarIndexBuffer = filledBuffer<nDraw::IndexBuffer>(n * 12, [&](void* p) {
        auto* x = static_cast<u16*>(p);
        for (u32 i = 0; i < n; ++i) {
            const u16 b = static_cast<u16>(4 * i);
            // Two triangles that share the diagonal: star 1 gives 4 5 6 and 5 6 7. They wind in
            // opposite directions, so drawing them needs back-face culling off.
            const u16 q[6] = {b,
                              static_cast<u16>(b + 1),
                              static_cast<u16>(b + 2),
                              static_cast<u16>(b + 1),
                              static_cast<u16>(b + 2),
                              static_cast<u16>(b + 3)};
            for (u16 k : q) *x++ = k;
        }
    });
}

// ---- Constant blocks ----

void uSky::bindSkyConstants(cDraw* draw) const {
    // Comparing addresses is enough to notice new data, because each move switches to the other
    // block. The context keeps the address, so this sky has to outlive its use.
    const auto value = reinterpret_cast<uintptr_t>(mSkyBlock[mBlockIndex]);
    if (draw && draw->getBinding(kSkyBlockObject).mValue != value) draw->setBinding(kSkyBlockObject, value, 0);
}

void uSky::bindFogConstants(cDraw* draw) const {
    const auto value = reinterpret_cast<uintptr_t>(mFogBlock[mBlockIndex]);
    if (draw && draw->getBinding(kFogBlockObject).mValue != value) draw->setBinding(kFogBlockObject, value, 0);
}

// ---- Fog unit ----

uSkyFog* uSky::getFogUnit() const { return mpFogUnit && mpFogUnit->isActive() ? mpFogUnit : nullptr; }

void uSky::forgetFogUnit(const uSkyFog* fog) {
    // The comparison keeps a replaced fog unit from clearing the pointer to its successor.
    if (mpFogUnit == fog) mpFogUnit = nullptr;
}

void uSky::createFogUnit() {
    // A dying predecessor no longer reports back to this sky.
    if (mpFogUnit) mpFogUnit->setOwner(nullptr);
    mpFogUnit = nullptr;
    auto* fog = static_cast<uSkyFog*>(uSkyFog::DTI.newInstance());
    if (!fog) return;
    fog->setOwner(this);
    mpFogUnit = fog;
    sUnit* units = sUnit::getInstance();
    if (!units || !units->addUnit(mFogUnitLine, fog, 0)) {
        // The unit list did not take the unit, so it is still owned here. Both links are cut
        // before the delete, so its destructor finds no sky to report to.
        mpFogUnit = nullptr;
        fog->setOwner(nullptr);
        delete fog;
    }
}

void uSky::killFogUnit() {
    uSkyFog* fog = mpFogUnit;
    if (!fog) return;
    // The unit is killed and not deleted, since the unit list holds it. The owner is cleared even
    // if it is already inactive, because it may outlive this sky.
    if (fog->isActive()) fog->kill();
    fog->setOwner(nullptr);
    mpFogUnit = nullptr;
}

void uSky::setUseFog(bool on) {
    if (on == mUseFog) return;
    mUseFog = on;
    if (on) {
        // getFogUnit ignores an inactive unit, so one that is already dying is replaced.
        if (!getFogUnit()) createFogUnit();
    } else {
        killFogUnit();
    }
}

void uSky::setFogUnitLine(u32 line) {
    if (line == mFogUnitLine) return;
    // The number is stored even with the fog off and used by the next createFogUnit. With the fog
    // on, the unit changes lines by being killed and created again.
    mFogUnitLine = line;
    if (!mUseFog) return;
    killFogUnit();
    createFogUnit();
}
