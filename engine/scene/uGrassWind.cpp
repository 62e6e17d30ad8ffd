#include "engine/scene/uGrassWind.h"

#include <algorithm>
#include <cmath>

#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(uGrassWind, uGrassEffect, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uGrassWindPoint, uGrassWind, 0);
VX_DTI_DEFINE(uGrassWindLine, uGrassWind, 0);
VX_DTI_DEFINE(uGrassWindGlobal, uGrassWind, 0);
VX_DTI_DEFINE(uGrassWindDirection, uGrassWind, 0);

uGrassWind::uGrassWind() {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uGrassWind::~uGrassWind() {
    if (sScene* scene = sScene::getInstance()) {
        scene->removeEntry(this);
    }
}

void uGrassWind::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 7;
    *sortValue = 255u - (Priority & 0xFFu);
}

bool uGrassWind::getWindBounds(VxAABB*) { return false; }

uGrassWindPoint::~uGrassWindPoint() {
    if (sScene* scene = sScene::getInstance()) scene->removeBounds(&mTreeRecord);
}

uGrassWindLine::~uGrassWindLine() {
    if (sScene* scene = sScene::getInstance()) scene->removeBounds(&mTreeRecord);
}

bool uGrassWindPoint::getWindBounds(VxAABB* box) {
    box->minpos = {mPos.x - mRadius, mPos.y - mRadius, mPos.z - mRadius, 0.0f};
    box->maxpos = {mPos.x + mRadius, mPos.y + mRadius, mPos.z + mRadius, 0.0f};
    return true;
}

bool uGrassWindLine::getWindBounds(VxAABB* box) {
    box->minpos = {std::min(mStart.x, mEnd.x) - mRadius, std::min(mStart.y, mEnd.y) - mRadius,
                   std::min(mStart.z, mEnd.z) - mRadius, 0.0f};
    box->maxpos = {std::max(mStart.x, mEnd.x) + mRadius, std::max(mStart.y, mEnd.y) + mRadius,
                   std::max(mStart.z, mEnd.z) + mRadius, 0.0f};
    return true;
}

VxVector4 uGrassWindLine::getShapeVector1() const {
    const f32 dx = mEnd.x - mStart.x, dy = mEnd.y - mStart.y, dz = mEnd.z - mStart.z;
    return {mEnd.x, mEnd.y, mEnd.z, std::sqrt(dx * dx + dy * dy + dz * dz)};
}

void uGrassWindDirection::getSortKey(u32* sortClass, u32* sortValue) {
    uGrassWind::getSortKey(sortClass, sortValue);
    *sortClass = 8;
}
