#include "engine/effect/uSynchroGrassWind.h"

#include "engine/core/cResource.h"

// Hidden classes: made by the force generator, never by name from data.
VX_DTI_DEFINE(uSynchroGrassWindPoint, uGrassWindPoint, 2);
VX_DTI_DEFINE(uSynchroGrassWindDirection, uGrassWindDirection, 2);
VX_DTI_DEFINE(uSynchroGrassWindLine, uGrassWindLine, 2);

namespace {

constexpr f32 kStartReach = 100.0f;

VxVector4 flat(const VxVector4& v) { return {v.x, v.y, v.z, 0.0f}; }

}  // namespace

void SynchroGrassWindResource::set(cResource* resource) {
    if (resource == mpResource) return;
    if (resource) resource->addRef();
    if (mpResource) mpResource->release();
    mpResource = resource;
}

// ---- Point ----

uSynchroGrassWindPoint::uSynchroGrassWindPoint() {
    mPos = {0.0f, 0.0f, 0.0f, 0.0f};
    mRadius = kStartReach;
    mWindGroup = 1;
}

uSynchroGrassWindPoint::uSynchroGrassWindPoint(cUnit* source) : uSynchroGrassWindPoint() { mSynchro.mSource = source; }

void uSynchroGrassWindPoint::setPoint(const VxVector4& point) { mPos = flat(point); }

VxVector4 uSynchroGrassWindPoint::getPoint() const { return mPos; }

void uSynchroGrassWindPoint::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    uGrassWindPoint::move();
    uGrassWindPoint::movePassB();
}

// ---- Direction ----

uSynchroGrassWindDirection::uSynchroGrassWindDirection() {
    mDir = {0.0f, 0.0f, 1.0f, 0.0f};
    mWindGroup = 1;
}

uSynchroGrassWindDirection::uSynchroGrassWindDirection(cUnit* source) : uSynchroGrassWindDirection() {
    mSynchro.mSource = source;
}

void uSynchroGrassWindDirection::setDirection(const VxVector4& direction) { mDir = flat(direction); }

VxVector4 uSynchroGrassWindDirection::getDirection() const { return mDir; }

void uSynchroGrassWindDirection::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    uGrassWindDirection::move();
}

// ---- Line ----

uSynchroGrassWindLine::uSynchroGrassWindLine() {
    mStart = mEnd = {0.0f, 0.0f, 0.0f, 0.0f};
    mRadius = kStartReach;
    mWindGroup = 1;
}

uSynchroGrassWindLine::uSynchroGrassWindLine(cUnit* source) : uSynchroGrassWindLine() { mSynchro.mSource = source; }

void uSynchroGrassWindLine::setEnds(const VxVector4& head, const VxVector4& tail) {
    mStart = flat(head);
    mEnd = flat(tail);
}

VxVector4 uSynchroGrassWindLine::getHead() const { return mStart; }

VxVector4 uSynchroGrassWindLine::getTail() const { return mEnd; }

void uSynchroGrassWindLine::movePassB() {
    if (!mSynchro.isSourceAlive()) {
        kill();
        return;
    }
    uGrassWindLine::move();
    uGrassWindLine::movePassB();
}
