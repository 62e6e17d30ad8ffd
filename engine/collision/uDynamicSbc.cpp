#include "engine/collision/uDynamicSbc.h"

#include "engine/collision/sCollisionSystem.h"

VX_DTI_DEFINE(uDynamicSbc, cUnit, 0);

void uDynamicSbc::startup() {
    cUnit::startup();
    sCollision::System* sys = sCollision::getInstance();
    if (!sys || mpRegisterInfo) return;
    mpRegisterInfo = sys->mSkinMeshes.registerUnit(this);
}

void uDynamicSbc::kill() {
    sCollision::System* sys = sCollision::getInstance();
    if (sys && mpRegisterInfo) sys->mSkinMeshes.requestUnregister(mpRegisterInfo);
    mpRegisterInfo = nullptr;
    cUnit::kill();
}

void uDynamicSbc::updateSkin(bool, bool, bool, bool) {
    // The mesh's skinning, part trees and bounds come with the mesh; a unit
    // without one keeps its box.
    if (!hasMesh()) return;
}
