/*
 * Runs three grass-wind shapes on behalf of a followed unit. The setters store flattened places,
 * and the second move pass either kills the wind, when its source is gone, or runs the base
 * class's own move work on those places. Each class repeats the same scheme over its own base, so
 * a change to the liveness test belongs in all three.
 */
#include "engine/effect/uSynchroGrassWind.h"

#include "engine/core/cResource.h"
#include "engine/scene/rGrassWind.h"

// Hidden classes: made by the force generator, never by name from data.
VX_DTI_DEFINE(uSynchroGrassWindPoint, uGrassWindPoint, 2);
VX_DTI_DEFINE(uSynchroGrassWindDirection, uGrassWindDirection, 2);
VX_DTI_DEFINE(uSynchroGrassWindLine, uGrassWindLine, 2);

namespace {

constexpr f32 kStartReach = 100.0f;

// Clears w, so whatever the caller carries in that component never reaches the wind fields.
VxVector4 flat(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

// A resource of another class is never read as a grass-wind animation.
rGrassWind* asGrassWind(cResource* resource) {
    // The class test must come before the cast; null and other classes both give null.
    return resource && resource->isKindOf(&rGrassWind::DTI) ? static_cast<rGrassWind*>(resource) : nullptr;
}

}  // namespace

// ---- Point ----

uSynchroGrassWindPoint::uSynchroGrassWindPoint() : uGrassWindPoint(VxVector4{}, kStartReach) { mWindGroup = 1; }

// Goes through the default constructor, so the reach and the wind group are set here too.
uSynchroGrassWindPoint::uSynchroGrassWindPoint(cUnit* source) : uSynchroGrassWindPoint() { mSynchro.mSource = source; }

void uSynchroGrassWindPoint::setPoint(const VxVector4& point) { mPoint = flat(point); }

VxVector4 uSynchroGrassWindPoint::getPoint() const { return mPoint; }

void uSynchroGrassWindPoint::setResource(cResource* resource) { uGrassEffect::setResource(asGrassWind(resource)); }

void uSynchroGrassWindPoint::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    // The class's own move() is empty, so the base move has to be called here, ahead of the base
    // second pass.
    uGrassWindPoint::move();
    uGrassWindPoint::movePassB();
}

// ---- Direction ----

uSynchroGrassWindDirection::uSynchroGrassWindDirection() : uGrassWindDirection(VxVector4{0.0f, 0.0f, 1.0f, 0.0f}) {
    mWindGroup = 1;
}

uSynchroGrassWindDirection::uSynchroGrassWindDirection(cUnit* source) : uSynchroGrassWindDirection() {
    mSynchro.mSource = source;
}

void uSynchroGrassWindDirection::setDirection(const VxVector4& direction) { mDirection = flat(direction); }

VxVector4 uSynchroGrassWindDirection::getDirection() const { return mDirection; }

void uSynchroGrassWindDirection::setResource(cResource* resource) { uGrassEffect::setResource(asGrassWind(resource)); }

void uSynchroGrassWindDirection::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    uGrassWindDirection::move();
}

// ---- Line ----

uSynchroGrassWindLine::uSynchroGrassWindLine() : uGrassWindLine(VxVector4{}, VxVector4{}, kStartReach) {
    mWindGroup = 1;
}

uSynchroGrassWindLine::uSynchroGrassWindLine(cUnit* source) : uSynchroGrassWindLine() { mSynchro.mSource = source; }

void uSynchroGrassWindLine::setEnds(const VxVector4& head, const VxVector4& tail) {
    mHeadPoint = flat(head);
    mTailPoint = flat(tail);
}

VxVector4 uSynchroGrassWindLine::getHead() const { return mHeadPoint; }

VxVector4 uSynchroGrassWindLine::getTail() const { return mTailPoint; }

void uSynchroGrassWindLine::setResource(cResource* resource) { uGrassEffect::setResource(asGrassWind(resource)); }

void uSynchroGrassWindLine::movePassB() {
    // Tested first, so a wind without a source does no more wind work before it goes.
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    uGrassWindLine::move();
    uGrassWindLine::movePassB();
}
