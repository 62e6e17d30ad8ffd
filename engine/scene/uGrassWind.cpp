/*
 * Computes how wind acts on grass: four kinds of unit answer with a force, a direction or a swing
 * for a world point. The shared base holds the wave's settings, enters the unit in the scene
 * system and supplies the fading radial wave of the line and point kinds. In the kinds that run
 * their own wave, move() advances the phase and then plays the property animation, while
 * movePassB() resolves line and point positions through an optional parent into world positions
 * and bounds. The queries read those stored results, so they depend on both passes having run.
 */
#include "engine/scene/uGrassWind.h"

#include <algorithm>
#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/render/scene/sScene.h"
#include "engine/scene/uCoord.h"
#include "engine/scene/uWind.h"

VX_DTI_DEFINE(uGrassWind, uGrassEffect, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE_NAMED(uGrassWind::cSwingParameters, "uGrassWind::cSwingParameters", VxObject, 0);
VX_DTI_DEFINE(uGrassWindDirection, uGrassWind, 0);
VX_DTI_DEFINE(uGrassWindGlobal, uGrassWind, 0);
VX_DTI_DEFINE(uGrassWindLine, uGrassWind, 0);
VX_DTI_DEFINE(uGrassWindPoint, uGrassWind, 0);

namespace {
constexpr f64 kTwoPi = kVxTwoPi;  // the float turn, widened
// Each row holds the same three numbers moved by one place, so the three swing phases mix x, y and
// z differently and the axes do not swing in step. The table is symmetric: rows and columns read
// the same.
constexpr f32 kCoefficients[3][3] = {
    {1.1743f, 1.4711f, 1.6447f},
    {1.4711f, 1.6447f, 1.1743f},
    {1.6447f, 1.1743f, 1.4711f},
};

// Keeping phases within one turn stops a growing value from losing float precision. fmod keeps the
// sign, so a negative phase gives a result between minus one turn and 0.
f32 wrap(f64 phase) { return static_cast<f32>(std::fmod(phase, kTwoPi)); }

VxVector4 grassWindPoint3(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

f32 clamp01(f32 v) { return std::min(std::max(v, 0.0f), 1.0f); }

// A point transformed by a parent's matrix of the given number.
VxVector4 throughParent(uCoord* parent, s32 number, const VxVector4& local) {
    const VxMatrix* m = parent->getWorldMatrix(number);
    // Without a matrix of that number the local point is taken as a world point.
    return m ? grassWindPoint3(vxTransformPoint(local, *m)) : grassWindPoint3(local);
}

void setCubeBounds(VxVector4* lo, VxVector4* hi, const VxVector4& c, f32 r) {
    *lo = {c.x - r, c.y - r, c.z - r, 0.0f};
    *hi = {c.x + r, c.y + r, c.z + r, 0.0f};
}

// The radius runs from the centre to a corner, so the sphere encloses the whole box: a cube
// reaching 10 to each side gets a radius of about 17.3.
bool sphereOfBounds(const VxVector4& lo, const VxVector4& hi, VxVector4* sphere) {
    const VxVector4 c{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 0.0f};
    *sphere = {c.x, c.y, c.z, vxLength3(vxSub(hi, c))};
    return true;
}
}  // namespace

// ---------------------------------------------------------------- swing parameters

uGrassWind::cSwingParameters::cSwingParameters() {
    // Row 3, the running phase, stays zero until the first update(), so swingAt() can already be
    // used before it.
    mPhaseMatrix = VxMatrix{};
    for (int r = 0; r < 3; ++r)
        vxSetRow(mPhaseMatrix, r, {kCoefficients[r][0], kCoefficients[r][1], kCoefficients[r][2], 0.0f});
}

void uGrassWind::cSwingParameters::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    constexpr u32 kRO = VxProperty::ATTR_READONLY;
    list->addMember<VX_TYPE_BOOL>(this, "mUseInterpolateSpeed", &mUseInterpolateSpeed);
    list->addMember<VX_TYPE_F32>(this, "mInterpolateSpeed", &mInterpolateSpeed);
    list->addMember<VX_TYPE_BOOL>(this, "mUseLogistic", &mUseLogistic);
    list->addMember<VX_TYPE_F32>(this, "mUpdateInterval", &mUpdateInterval);
    list->addMember<VX_TYPE_F32>(this, "mBias", &mBias);
    list->addMember<VX_TYPE_F32>(this, "mModelAmp", &mModelAmp);
    list->addMember<VX_TYPE_F32>(this, "mModelPhaseCoeff", &mModelPhaseCoeff);
    list->addMember<VX_TYPE_F32>(this, "mBasePhaseSpeed", &mBasePhaseSpeed);
    list->addMember<VX_TYPE_F32>(this, "mNoiseRate", &mNoiseRate);
    // The speeds marked read-only are results that update() overwrites; the flag also keeps the
    // animation player from binding tracks to them.
    list->addMember<VX_TYPE_F32>(this, "mPhaseSpeed", &mPhaseSpeed, kRO);
    list->addMember<VX_TYPE_F32>(this, "mCurrentPhaseSpeed", &mCurrentPhaseSpeed, kRO);
    list->addMember<VX_TYPE_F32>(this, "mBasePhaseSpeed2", &mBasePhaseSpeed2);
    list->addMember<VX_TYPE_F32>(this, "mNoiseRate2", &mNoiseRate2);
    list->addMember<VX_TYPE_F32>(this, "mPhaseSpeed2", &mPhaseSpeed2, kRO);
    list->addMember<VX_TYPE_F32>(this, "mCurrentPhaseSpeed2", &mCurrentPhaseSpeed2, kRO);
}

// The first argument scales how fast the phase changes over distance, the second how fast it runs
// in time; the winds pass mFrequency and mPhase.
void uGrassWind::cSwingParameters::update(f32 a, f32 b) {
    const sMain* main = sMain::getInstance();
    const f32 dt = main ? main->mDeltaTime / main->mFps : 1.0f / 60.0f;
    // After a step longer than a tenth of a second the speeds jump to their targets instead of
    // easing.
    const bool ease = mUseInterpolateSpeed && !(dt > 0.1f);
    mNoiseTimer += dt;
    updateNoise();
    if (ease) {
        const f32 h = mInterpolateSpeed * dt;
        // Rising is twelve times as fast as falling: with h = 0.1 the speed gains 0.06 or loses
        // 0.005. There is no clamp at the target, so the speed hovers around it.
        mCurrentPhaseSpeed += mPhaseSpeed > mCurrentPhaseSpeed ? 0.6f * h : -0.05f * h;
        mCurrentPhaseSpeed2 += mPhaseSpeed2 > mCurrentPhaseSpeed2 ? 0.6f * h : -0.05f * h;
    } else {
        mCurrentPhaseSpeed = mPhaseSpeed;
        mCurrentPhaseSpeed2 = mPhaseSpeed2;
    }
    const f32 k = dt * b * mModelPhaseCoeff;
    mPhaseX = wrap(static_cast<f64>(mPhaseX + k * mCurrentPhaseSpeed));
    mPhaseY = wrap(static_cast<f64>(mPhaseY + k * mCurrentPhaseSpeed2));
    // The z phase runs at the mean of the two target speeds and so is not eased like x and y.
    mPhaseZ = wrap(static_cast<f64>(mPhaseZ + (mPhaseSpeed + mPhaseSpeed2) * k * 0.5f));
    for (int r = 0; r < 3; ++r)
        vxSetRow(mPhaseMatrix, r, {a * kCoefficients[r][0], a * kCoefficients[r][1], a * kCoefficients[r][2], 0.0f});
    // Rows 0 to 2 turn a position into phases and row 3 adds the running phase, the layout
    // swingAt() multiplies with.
    vxSetRow(mPhaseMatrix, 3, {mPhaseX, mPhaseY, mPhaseZ, 0.0f});
}

void uGrassWind::cSwingParameters::updateNoise() {
    // New speeds are drawn at most once a call. The interval is subtracted at the end, not the
    // timer cleared, so with an interval of 0.5 a timer of 0.6 keeps 0.1 and a long delay is made
    // up over later calls.
    if (!(mNoiseTimer > mUpdateInterval)) return;
    f32 u;
    if (mUseLogistic) {
        // The logistic map feeds each value back into itself and needs no random generator. With a
        // rate of 4, a value of 0.25 becomes 0.75, which maps to 0.5 on the range from -1 to 1; a
        // noise rate of 0.2 and a base of 0.4 then give a speed of 0.5.
        mLogisticValue1 = mLogisticRate1 * mLogisticValue1 * (1.0f - mLogisticValue1);
        mPhaseSpeed = (2.0f * mLogisticValue1 - 1.0f) * mNoiseRate + mBasePhaseSpeed;
        mLogisticValue2 = mLogisticRate2 * mLogisticValue2 * (1.0f - mLogisticValue2);
        u = 2.0f * mLogisticValue2 - 1.0f;
    } else {
        // The scale is 2 to the power of -32 and brings a 32-bit number into the range from 0 to
        // 1. Each refresh takes two numbers from the shared generator, the first for mPhaseSpeed.
        constexpr f32 kScale = 1.0f / 4294967296.0f;
        const f32 r1 = static_cast<f32>(gRandom.next()) * kScale;
        mPhaseSpeed = (2.0f * r1 - 1.0f) * mNoiseRate + mBasePhaseSpeed;
        const f32 r2 = static_cast<f32>(gRandom.next()) * kScale;
        u = 2.0f * r2 - 1.0f;
    }
    mPhaseSpeed2 = mBasePhaseSpeed2 + mNoiseRate2 * u;
    // The clamp keeps noise from making a target speed negative, which would run the wave
    // backwards.
    mPhaseSpeed = std::max(std::min(mPhaseSpeed, 1.0f), 0.0f);
    mPhaseSpeed2 = std::max(std::min(mPhaseSpeed2, 1.0f), 0.0f);
    mNoiseTimer -= mUpdateInterval;
}

VxVector4 uGrassWind::cSwingParameters::swingAt(const VxVector4& p, f32 t) const {
    const VxMatrix& m = mPhaseMatrix;
    f32 P[3];
    // A row vector times the phase matrix, with the position's fourth component taken as 1 so that
    // row 3 is added.
    for (int c = 0; c < 3; ++c) P[c] = m.m[0][c] * p.x + m.m[1][c] * p.y + m.m[2][c] * p.z + m.m[3][c];
    // The time offset shifts the x and y phases but not z. The bias moves only x: with an
    // amplitude of 1 and a bias of 0.3, x swings between -1.3 and 0.7.
    return {std::cos(wrap(static_cast<f64>(P[0] + t))) * mModelAmp - mBias,
            std::cos(wrap(static_cast<f64>(P[1] + t))) * mModelAmp, std::cos(P[2]) * mModelAmp, 0.0f};
}

// ---------------------------------------------------------------- base

uGrassWind::uGrassWind() : uGrassEffect(127) {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uGrassWind::~uGrassWind() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uGrassWind::registerProperties(VxPropertyList* list) {
    uGrassEffect::registerProperties(list);
    list->addMember<VX_TYPE_F32>(this, "mAmplification", &mAmplification);
    list->addMember<VX_TYPE_F32>(this, "mFrequency", &mFrequency);
    list->addMember<VX_TYPE_F32>(this, "mPhase", &mPhase);
    list->addMember<VX_TYPE_F32>(this, "mElapsedPhase", &mElapsedPhase);
    list->addMember<VX_TYPE_U32>(this, "mWindGroup", &mWindGroup);
}

// A higher priority gives a smaller sort value: 127 gives 128 and 200 gives 55. Only the low eight
// bits count, so 256 sorts like 0.
void uGrassWind::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 7;
    *sortValue = 255u - (Priority & 0xFFu);
}

// A kind that does not override these queries reports no bounds and adds no direction, swing or
// force.
bool uGrassWind::getBounds(VxAABB*) { return false; }
VxVector4 uGrassWind::getDirectionAt(const VxVector4&) const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
VxVector4 uGrassWind::getSwingAt(const VxVector4&, const f32*) const { return {0.0f, 0.0f, 0.0f, 0.0f}; }
VxVector4 uGrassWind::getForceAt(const VxVector4&) const { return {0.0f, 0.0f, 0.0f, 0.0f}; }

f32 uGrassWind::stepSeconds() const {
    const sMain* main = sMain::getInstance();
    // This takes the unit's own delta time, while cSwingParameters::update() takes the main
    // system's, so the two phases can run at different rates.
    return mDeltaTime / (main ? main->mFps : 60.0f);
}

f32 uGrassWind::wrapPhase(f32 phase) { return wrap(static_cast<f64>(phase)); }

VxVector4 uGrassWind::radialForce(const VxVector4& offset, f32 radius) const {
    const f32 r = vxLength3(offset);
    // The force fades linearly to zero at the radius and stays zero beyond it. The wave term lies
    // between 0 and 2, so with an amplification of 2, a radius of 100 and a distance of 25 the
    // strength varies from 0 to 3, and it never pulls inward while the amplification is positive.
    const f32 a = clamp01(1.0f - r / radius);
    const VxVector4 dir = grassWindPoint3(vxNormalize3(offset));
    return vxScale(dir, mAmplification * a * (std::sin(mFrequency * r + mElapsedPhase) + 1.0f));
}

// ---------------------------------------------------------------- direction

uGrassWindDirection::uGrassWindDirection(const VxVector4& direction) : mDirection(grassWindPoint3(direction)) {
    mWindKind = KIND_DIRECTION;
}

void uGrassWindDirection::registerProperties(VxPropertyList* list) {
    uGrassWind::registerProperties(list);
    list->addAccessor<VX_TYPE_FLOAT3, &uGrassWindDirection::getDirectionProperty,
                      &uGrassWindDirection::setDirectionProperty>(this, "mDirection");
    list->addMember<VX_TYPE_CLASS>(this, "mParam", &mParam);
}

const uGrassWindDirection::Float3* uGrassWindDirection::getDirectionProperty(Float3* scratch) const {
    *scratch = {mDirection.x, mDirection.y, mDirection.z};
    return scratch;
}

void uGrassWindDirection::setDirectionProperty(const Float3& d) { mDirection = {d.x, d.y, d.z, 0.0f}; }

void uGrassWindDirection::move() {
    // The parameters go first because the next line reads the speed they have just set. The
    // animation comes last, so the frequency and phase it writes count from the next move.
    mParam.update(mFrequency, mPhase);
    mElapsedPhase = wrapPhase(mElapsedPhase + stepSeconds() * mPhase * mParam.mCurrentPhaseSpeed);
    updateAnimation();
}

void uGrassWindDirection::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // Takes back the phase the shift adds to a point, so the wave stays put on the ground. With a
    // frequency of 0.1 and a shift of 100 along a unit direction, the phase drops by 10 before
    // wrapping.
    mElapsedPhase = wrapPhase(mElapsedPhase - mFrequency * vxDot3(offset, mDirection));
}

void uGrassWindDirection::getSortKey(u32* sortClass, u32* sortValue) {
    // The base call must come first: it fills in the sort value but also sets class 7, which is
    // then replaced.
    uGrassWind::getSortKey(sortClass, sortValue);
    *sortClass = 8;
}

bool uGrassWindDirection::getBounds(VxAABB* box) {
    // A fixed box around the origin, independent of the wind's settings.
    box->minpos = {-10000.0f, -10000.0f, -10000.0f, 0.0f};
    box->maxpos = {10000.0f, 10000.0f, 10000.0f, 0.0f};
    return true;
}

VxVector4 uGrassWindDirection::getDirectionAt(const VxVector4&) const { return grassWindPoint3(mDirection); }

VxVector4 uGrassWindDirection::getSwingAt(const VxVector4& point, const f32* timeOffset) const {
    return mParam.swingAt(point, timeOffset ? *timeOffset : 0.0f);
}

VxVector4 uGrassWindDirection::getForceAt(const VxVector4& p) const {
    // The direction is used at its own length: a length of 2 doubles the force and also halves the
    // distance between waves.
    const f32 wave = std::sin(mFrequency * vxDot3(p, mDirection) + mElapsedPhase) + 1.0f;
    return vxScale(grassWindPoint3(mDirection), mAmplification * wave);
}

// ---------------------------------------------------------------- global

uGrassWindGlobal::uGrassWindGlobal() { mWindKind = KIND_GLOBAL; }

void uGrassWindGlobal::registerProperties(VxPropertyList* list) {
    uGrassWind::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &uGrassWindGlobal::getWind, &uGrassWindGlobal::setWind>(this, "mpWind");
    list->addMember<VX_TYPE_F32>(this, "mStiffness", &mStiffness);
    list->addMember<VX_TYPE_F32>(this, "mDamper", &mDamper);
    list->addMember<VX_TYPE_F32>(this, "mPhaseCoefficient", &mPhaseCoefficient);
    list->addMember<VX_TYPE_F32>(this, "mPhaseAttenuation", &mPhaseAttenuation);
}

uWind* uGrassWindGlobal::getWind() const { return static_cast<uWind*>(mWindLink.get()); }
void uGrassWindGlobal::setWind(uWind* wind) { mWindLink = wind; }

void uGrassWindGlobal::move() {
    cUnit* wind = mWindLink.get();
    // Losing its source does not kill this wind; it stays and gives no force until another is set.
    if (wind && !wind->isActive()) mWindLink = nullptr;
}

VxVector4 uGrassWindGlobal::getForceAt(const VxVector4& point) const {
    const uWind* wind = getWind();
    return wind ? grassWindPoint3(wind->getWind(point)) : VxVector4{0.0f, 0.0f, 0.0f, 0.0f};
}

VxVector4 uGrassWindGlobal::getDirectionAt(const VxVector4& point) const {
    return grassWindPoint3(vxNormalize3(getForceAt(point)));
}

// ---------------------------------------------------------------- line

uGrassWindLine::uGrassWindLine(const VxVector4& tail, const VxVector4& head, f32 attenuation)
    : mHeadPoint(grassWindPoint3(head)), mTailPoint(grassWindPoint3(tail)), mHeadAttenuation(attenuation),
      mTailAttenuation(attenuation) {
    mWindKind = KIND_LINE;
}

uGrassWindLine::~uGrassWindLine() {
    // The tree record is part of this object, so it must leave the scene before the memory goes.
    if (sScene* scene = sScene::getInstance()) scene->removeBounds(&mTreeRecord);
}

void uGrassWindLine::registerProperties(VxPropertyList* list) {
    uGrassWind::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mHeadPoint", &mHeadPoint);
    list->addMember<VX_TYPE_F32>(this, "mHeadAttenuation", &mHeadAttenuation);
    list->addMember<VX_TYPE_VECTOR3>(this, "mTailPoint", &mTailPoint);
    list->addMember<VX_TYPE_F32>(this, "mTailAttenuation", &mTailAttenuation);
    list->addAccessor<VX_TYPE_CLASSREF, &uGrassWindLine::getParent, &uGrassWindLine::setParent>(
        this, "mpParent", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mHeadParentNo", &mHeadParentNo);
    list->addMember<VX_TYPE_S32>(this, "mTailParentNo", &mTailParentNo);
}

uCoord* uGrassWindLine::getParent() const { return static_cast<uCoord*>(mParentLink.get()); }

void uGrassWindLine::setParent(uCoord* parent) {
    mParentLink = parent;
    // The flag remembers that a parent was set, so movePassB() can tell a wind whose parent has
    // gone from one that never had any.
    mHasParent = parent != nullptr;
}

void uGrassWindLine::move() {
    mElapsedPhase = wrapPhase(mElapsedPhase + mPhase * stepSeconds());
    updateAnimation();
}

void uGrassWindLine::movePassB() {
    uCoord* parent = getParent();
    // A wind ends with the unit that carries it. The link is cleared first so that the dead
    // parent's matrices are not read below.
    if (mHasParent && (!parent || !parent->isActive())) {
        setParent(nullptr);
        parent = nullptr;
        kill();
    }
    VxVector4 head = grassWindPoint3(mHeadPoint), tail = grassWindPoint3(mTailPoint);
    if (parent) {
        // The two ends may follow different matrices of the same parent, so the line can stretch
        // between two moving parts.
        head = throughParent(parent, mHeadParentNo, mHeadPoint);
        tail = throughParent(parent, mTailParentNo, mTailPoint);
    }
    mWorldTail = tail;
    mTailToHead = grassWindPoint3(vxSub(head, tail));
    const f32 rt = mTailAttenuation, rh = mHeadAttenuation;
    // The box encloses a sphere at each end, each with its own radius. A tail at x = 0 with radius
    // 10 and a head at x = 100 with radius 50 span x from -10 to 150.
    mBoundsMin = {std::min(tail.x - rt, head.x - rh), std::min(tail.y - rt, head.y - rh),
                  std::min(tail.z - rt, head.z - rh), 0.0f};
    mBoundsMax = {std::max(tail.x + rt, head.x + rh), std::max(tail.y + rt, head.y + rh),
                  std::max(tail.z + rt, head.z + rh), 0.0f};
}

bool uGrassWindLine::getBoundingSphere(VxVector4* sphere) { return sphereOfBounds(mBoundsMin, mBoundsMax, sphere); }

void uGrassWindLine::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    // Points carried by a parent are in its space and do not shift; movePassB() computes the world
    // positions again.
    if (mHasParent) return;
    mHeadPoint = grassWindPoint3(vxAdd(mHeadPoint, offset));
    mTailPoint = grassWindPoint3(vxAdd(mTailPoint, offset));
}

bool uGrassWindLine::getBounds(VxAABB* box) {
    box->minpos = mBoundsMin;
    box->maxpos = mBoundsMax;
    return true;
}

VxVector4 uGrassWindLine::getForceAt(const VxVector4& p) const {
    const VxVector4 rel = vxSub(p, mWorldTail);
    // The share of the way from tail to head at which the line comes closest to the point, before
    // clamping to the ends.
    f32 t = vxDot3(rel, mTailToHead) / vxDot3(mTailToHead, mTailToHead);
    // A line of no length divides zero by zero. Taking 1 then picks the head's attenuation, and
    // the nearest point is the same at either end.
    if (std::isnan(t)) t = 1.0f;
    t = std::max(std::min(t, 1.0f), 0.0f);
    const VxVector4 q = vxAdd(mWorldTail, vxScale(mTailToHead, t));
    // The radius changes evenly along the line: with 10 at the tail and 50 at the head, a quarter
    // of the way gives 20.
    return radialForce(grassWindPoint3(vxSub(p, q)), mTailAttenuation + (mHeadAttenuation - mTailAttenuation) * t);
}

// ---------------------------------------------------------------- point

uGrassWindPoint::uGrassWindPoint(const VxVector4& point, f32 attenuation)
    : mPoint(grassWindPoint3(point)), mAttenuation(attenuation) {
    mWindKind = KIND_POINT;
}

uGrassWindPoint::~uGrassWindPoint() {
    if (sScene* scene = sScene::getInstance()) scene->removeBounds(&mTreeRecord);
}

void uGrassWindPoint::registerProperties(VxPropertyList* list) {
    uGrassWind::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mPoint", &mPoint);
    list->addMember<VX_TYPE_F32>(this, "mAttenuation", &mAttenuation);
    list->addAccessor<VX_TYPE_CLASSREF, &uGrassWindPoint::getParent, &uGrassWindPoint::setParent>(
        this, "mpParent", VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_S32>(this, "mParentNo", &mParentNo);
    list->addMember<VX_TYPE_CLASS>(this, "mParam", &mParam);
}

uCoord* uGrassWindPoint::getParent() const { return static_cast<uCoord*>(mParentLink.get()); }

void uGrassWindPoint::setParent(uCoord* parent) {
    mParentLink = parent;
    mHasParent = parent != nullptr;
}

void uGrassWindPoint::move() {
    mParam.update(mFrequency, mPhase);
    // Runs at the speed mParam.update() has just eased, so the force wave quickens and slackens
    // with the swing.
    mElapsedPhase = wrapPhase(mElapsedPhase + stepSeconds() * mPhase * mParam.mCurrentPhaseSpeed);
    updateAnimation();
}

void uGrassWindPoint::movePassB() {
    // The local point stands as the world point unless a living parent replaces it below.
    mWorldPoint = grassWindPoint3(mPoint);
    uCoord* parent = getParent();
    if (mHasParent && (!parent || !parent->isActive())) {
        setParent(nullptr);
        parent = nullptr;
        kill();
    }
    if (parent) mWorldPoint = throughParent(parent, mParentNo, mPoint);
    // The fade radius sets the bounds, so a change of mAttenuation reaches the box only with the
    // next call.
    setCubeBounds(&mBoundsMin, &mBoundsMax, mWorldPoint, mAttenuation);
}

bool uGrassWindPoint::getBoundingSphere(VxVector4* sphere) { return sphereOfBounds(mBoundsMin, mBoundsMax, sphere); }

void uGrassWindPoint::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    if (!mHasParent) mPoint = grassWindPoint3(vxAdd(mPoint, offset));
}

bool uGrassWindPoint::getBounds(VxAABB* box) {
    box->minpos = mBoundsMin;
    box->maxpos = mBoundsMax;
    return true;
}

VxVector4 uGrassWindPoint::getDirectionAt(const VxVector4& point) const {
    return grassWindPoint3(vxNormalize3(grassWindPoint3(vxSub(point, mWorldPoint))));
}

VxVector4 uGrassWindPoint::getSwingAt(const VxVector4& point, const f32* timeOffset) const {
    // The swing weakens linearly with distance: 30 away with an attenuation of 120 leaves a weight
    // of 0.75, and from 120 on nothing is left.
    const f32 w = 1.0f - clamp01(vxLength3(vxSub(point, mWorldPoint)) / mAttenuation);
    return vxScale(mParam.swingAt(point, timeOffset ? *timeOffset : 0.0f), w);
}

VxVector4 uGrassWindPoint::getForceAt(const VxVector4& p) const {
    return radialForce(grassWindPoint3(vxSub(p, mWorldPoint)), mAttenuation);
}
