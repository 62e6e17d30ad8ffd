/*
 * Creates clouds and hands them to the unit lists, and holds the values its clouds read back from
 * it. The timed path (move) and the batch path (preset) share one route: newCloud builds a cloud
 * bound to this control, spawnCloud gives it a place, a heading and a shape, and addUnit takes it
 * over. Until addUnit succeeds the cloud belongs to the caller, which deletes it on failure.
 * Placement and shape choice draw from the shared gRandom, so the order of the draws decides the
 * result.
 */
#include "engine/world/uCloudControl.h"

#include <cmath>

#include "engine/app/sMain.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/core/cResource.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "engine/world/rCloud.h"
#include "engine/world/uCloud.h"

VX_DTI_DEFINE(uCloudControl, cUnit, 0);

namespace {

// Answers 60 when there is no sMain or its rate is not positive, so move can divide by it
// unchecked.
f32 cloudControlMainFps() {
    const sMain* m = sMain::getInstance();
    return m && m->mFps > 0.0f ? m->mFps : 60.0f;
}

// Scales a 32-bit draw by 2^-32 into 0 to 1; the largest draws round up to exactly 1.
f32 sharedDraw() { return static_cast<f32>(gRandom.next()) * 2.3283064e-10f; }

constexpr u32 kCloudControlEventAttr = 0xA;

}  // namespace

uCloudControl::uCloudControl() { mDrawMode = 1; }

uCloudControl::~uCloudControl() {
    // Each filled entry holds a counted reference, given back here.
    for (cResource*& r : mpResourceArray) {
        if (r) r->release();
        r = nullptr;
    }
}

void uCloudControl::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mMode", &mMode);
    list->addMember<VX_TYPE_VECTOR3>(this, "mCenter", &mCenter);
    list->addMember<VX_TYPE_F32>(this, "mScale", &mScale);
    list->addMember<VX_TYPE_F32>(this, "mInnerRadius", &mInnerRadius);
    list->addMember<VX_TYPE_F32>(this, "mOuterRadius", &mOuterRadius);
    list->addMember<VX_TYPE_F32>(this, "mAxis0", &mAxis0);
    list->addMember<VX_TYPE_F32>(this, "mAxis1", &mAxis1);
    list->addMember<VX_TYPE_F32>(this, "mAxisAngle", &mAxisAngle);
    list->addMember<VX_TYPE_F32>(this, "mThickness", &mThickness);
    list->addMember<VX_TYPE_F32>(this, "mFar", &mFar);
    list->addMember<VX_TYPE_F32>(this, "mFreq", &mFreq);
    list->addMember<VX_TYPE_U32>(this, "mCloudLine", &mCloudLine);
    list->addEvent<&uCloudControl::start>(this, "Start", kCloudControlEventAttr);
    list->addEvent<&uCloudControl::stop>(this, "Stop", kCloudControlEventAttr);
    list->addMember<VX_TYPE_VECTOR3>(this, "mWind", &mWind);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunDirection", &mSunDirection);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunColor", &mSunColor);
    list->addMember<VX_TYPE_COLOR>(this, "mAmbientColor", &mAmbientColor);
    list->addMember<VX_TYPE_F32>(this, "mPlaybackSpeed", &mPlaybackSpeed);
    list->addMember<VX_TYPE_U32>(this, "mPresetNum", &mPresetNum);
    list->addMember<VX_TYPE_U32>(this, "mPresetSkip", &mPresetSkip);
    list->addEvent<&uCloudControl::preset>(this, "Preset", kCloudControlEventAttr);
    VxProperty shapes;
    shapes.initCustom(this, "mpResourceArray", "resource", mpResourceArray, VxProperty::ATTR_INDEXED, kShapes);
    list->add(shapes);
    list->addMemberArray<VX_TYPE_F32>(this, "mAppearanceRatio", mAppearanceRatio);
}

// Only the centre is a world position; the radii, axes and wind are relative and stay as they are.
void uCloudControl::shiftOrigin(const VxVector4& offset, const VxVector4&) {
    mCenter.x += offset.x;
    mCenter.y += offset.y;
    mCenter.z += offset.z;
}

// An index out of range and an empty entry both answer null, so callers can loop without checks.
rCloud* uCloudControl::getShape(u32 i) const {
    return i < kShapes && mpResourceArray[i] ? mpResourceArray[i]->as<rCloud>() : nullptr;
}

void uCloudControl::setShape(u32 i, rCloud* cloud) {
    if (i >= kShapes) return;
    // The new reference is taken before the old one is dropped, so setting the same shape again
    // cannot free it in between.
    if (cloud) cloud->addRef();
    if (mpResourceArray[i]) mpResourceArray[i]->release();
    mpResourceArray[i] = cloud;
}

void uCloudControl::start() {
    mRunning = true;
    // The first cloud comes one full period after the start; starting again while running restarts
    // the wait.
    mSpawnTimer = mFreq;
}

void uCloudControl::stop() { mRunning = false; }

uCloud* uCloudControl::newCloud() {
    auto* cloud = new uCloud(this);
    if (cloud) spawnCloud(cloud);
    return cloud;
}

void uCloudControl::move() {
    if (!mRunning) return;
    // mDeltaTime counts frames at the main rate, so a delta of 1 at 60 fps takes 1/60 second off.
    mSpawnTimer -= mDeltaTime / cloudControlMainFps();
    // A non-positive period would never let the timer recover.
    if (!(mFreq > 0.0f)) return;
    sUnit* units = sUnit::getInstance();
    // Catches up after long frames and keeps the remainder: with mFreq 0.5 and the timer at -1.2,
    // three clouds spawn and the timer ends at 0.3. A failure leaves the timer negative, so the
    // next frame tries again.
    while (mSpawnTimer < 0.0f) {
        uCloud* cloud = newCloud();
        if (!cloud) break;
        cloud->mStandBy = false;
        if (!units || !units->addUnit(mCloudLine, cloud, 0)) {
            delete cloud;
            break;
        }
        mSpawnTimer += mFreq;
    }
}

void uCloudControl::preset() {
    sUnit* units = sUnit::getInstance();
    // Works whether or not the timer is running, and gives up the rest of the batch at the first
    // failure.
    for (u32 i = 0; i < mPresetNum; ++i) {
        uCloud* cloud = newCloud();
        if (!cloud) break;
        // The value is dropped, but the draw advances the shared sequence and so affects every
        // later cloud.
        gRandom.next();
        if (!units || !units->addUnit(mCloudLine, cloud, 0)) {
            delete cloud;
            break;
        }
        cloud->mStandBy = false;
    }
}

void uCloudControl::spawnCloud(uCloud* cloud) {
    if (!cloud) return;
    // Both modes use the same number of draws, so mMode does not shift the sequence.
    const f32 r1 = sharedDraw(), r2 = sharedDraw(), r3 = sharedDraw();
    VxVector4 p{0.0f, mCenter.y + (r1 - 0.5f) * mThickness, 0.0f, 0.0f};
    if (mMode == 0) {
        const f32 theta = kVxTwoPi * r2;
        const f32 k = mOuterRadius != 0.0f ? mInnerRadius / mOuterRadius : 0.0f;
        // The square root spreads clouds evenly by area instead of crowding them inwards. With
        // radii 1000 and 2000, r3 of 0, 0.5 and 1 gives 1000, about 1581 and 2000.
        const f32 rho = mOuterRadius * std::sqrt(r3 * (1.0f - k * k) + k * k);
        p.x = mCenter.x + std::sin(theta) * rho;
        p.z = mCenter.z + std::cos(theta) * rho;
    } else {
        // The axes are full side lengths, so offsets reach half of each; the pair is then turned
        // about the centre by mAxisAngle degrees.
        const f32 a = (r2 - 0.5f) * mAxis0, b = (r3 - 0.5f) * mAxis1;
        const f32 alpha = mAxisAngle * kVxDegToRad;
        p.x = mCenter.x + std::cos(alpha) * a - std::sin(alpha) * b;
        p.z = mCenter.z + std::sin(alpha) * a + std::cos(alpha) * b;
    }
    cloud->mPos = p;
    cloud->setAngleY(kVxTwoPi * sharedDraw());

    // Only filled entries count, so the ratios are relative weights and need not add up to 1.
    f32 total = 0.0f;
    for (u32 i = 0; i < kShapes; ++i)
        if (getShape(i)) total += mAppearanceRatio[i];
    const f32 pick = sharedDraw() * total;
    rCloud* chosen = nullptr;
    f32 sum = 0.0f;
    // Walks the running sum until it passes the pick: ratios 1, 1, 2 and a pick of 1.5 choose the
    // second entry. The strict comparison keeps an entry of ratio 0 from being chosen.
    for (u32 i = 0; i < kShapes && !chosen; ++i) {
        rCloud* shape = getShape(i);
        if (!shape) continue;
        sum += mAppearanceRatio[i];
        if (sum > pick) chosen = shape;
    }
    if (chosen && chosen != cloud->getResource()) {
        // setResource does not rebuild the puffs, so setupPuffs has to follow it.
        cloud->setResource(chosen);
        cloud->setupPuffs();
    }
}
