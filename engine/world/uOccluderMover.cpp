/*
 * Pushes one unit's world matrix into the occluder singleton in each pass, and skips that step
 * when no singleton exists.
 */
#include "engine/world/uOccluderMover.h"

#include "engine/world/sOccluder.h"

VX_DTI_DEFINE(uOccluderMover, uCoord, 0);

uOccluderMover::~uOccluderMover() {
    if (sOccluder* system = sOccluder::getInstance()) system->setTransform(vxIdentity());
}

void uOccluderMover::movePassB() {
    updateLocalMatrix();
    updateWorldMatrix();
    if (sOccluder* system = sOccluder::getInstance()) system->setTransform(mWorldMatrix);
}
