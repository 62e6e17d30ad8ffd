#pragma once
// Plays a soft body's strongest impact of a frame: the soft-body sound table
// (rSoundPhysicsSoftBody) maps the collision attribute that was hit to a
// group of entries, each with a minimum strength, and the entry of the group
// with the largest minimum that the strength reaches is played at the
// model's position.
// Used by the soft-body simulation unit from its second move pass.

#include "engine/core/VxObject.h"

class cUnit;
class rSoundPhysicsSoftBody;

class cSoftBodySoundPlayer : public VxObject {
    VX_DTI_DECLARE(cSoftBodySoundPlayer)

public:
    cSoftBodySoundPlayer() = default;
    ~cSoftBodySoundPlayer() override;
    cSoftBodySoundPlayer(const cSoftBodySoundPlayer&) = delete;
    cSoftBodySoundPlayer& operator=(const cSoftBodySoundPlayer&) = delete;

    // Holds the table (one reference); null keeps the held one.
    void setResource(rSoundPhysicsSoftBody* resource);
    rSoundPhysicsSoftBody* getResource() const { return mpResource; }
    // The entry of the group of `attribute` (0-63) with the largest
    // minimum the strength reaches, or -1 when none is chosen.
    s32 choose(s32 attribute, f32 strength) const;
    // Plays the chosen entry at the model's world matrix for the joint, for
    // the owner; nothing without a table, a model or a chosen entry.
    void play(s32 attribute, f32 strength, cUnit* model, s32 joint, cUnit* owner);

    rSoundPhysicsSoftBody* mpResource = nullptr;
};
