#pragma once
// Skinned dynamic collision mesh unit: a collision box in the world that the
// skinned-mesh registry files in its tree, and the skin update the registry
// drives each frame in three stages (skin, part trees, bounds). Without a
// mesh the update does nothing and the box stays as set. Frame thread,
// except the stages the registry runs as jobs, which touch only this unit.

#include "engine/collision/sCollisionSkinMesh.h"
#include "engine/math/VxShape.h"
#include "engine/scene/cUnit.h"

class uDynamicSbc : public cUnit {
    VX_DTI_DECLARE(uDynamicSbc)

public:
    uDynamicSbc() = default;

    // Registers with the running collision system.
    void startup() override;
    // Asks for removal, then dies.
    void kill() override;

    virtual void updateSkin(bool skin, bool trees, bool bounds, bool runJobs);
    bool hasMesh() const { return false; }

    VxAABB mCollisionBox{};
    u8 mThreaded = 0;
    sCollision::cSbcSkinMesh::cRegisterInfo* mpRegisterInfo = nullptr;
};
