#pragma once
// The decal unit of one adhesion particle: a uAdhesion whose decal records
// the adhesion generator fills in its effect unit's second move pass. It
// follows that effect unit (its draw switch, view word and viewports) and
// kills itself once the unit is gone. A budgeted unit counts against the
// effect system's adhesion budget from its construction to its deletion.
//
// Filled by the thread that moves its effect unit; moved and drawn by the
// unit passes of its own move line, never at the same time as the filling.

#include "engine/effect/SynchroLink.h"
#include "engine/effect/uAdhesion.h"

class uEffect;

class uSynchroAdhesion : public uAdhesion {
    VX_DTI_DECLARE(uSynchroAdhesion)

public:
    // The material record a particle block's draw parameters hand over.
    struct Material {
        u32 mWord = 0;
        f32 mValueA = 0.0f;
        f32 mValueB = 0.0f;
        u8 mBytes[8] = {};
        u32 mWord2 = 0;
    };

    // Without an effect unit to follow (made through the class record): it
    // kills itself in its first second pass.
    uSynchroAdhesion() = default;
    // Follows the owner; a budgeted unit raises the effect system's
    // adhesion count (and lowers it again when deleted).
    uSynchroAdhesion(uEffect* owner, bool budgeted);
    ~uSynchroAdhesion() override;

    void move() override {}
    void movePassB() override;

    // The owner's unit group as the view word the unit follows.
    void copyDrawFlags(const uEffect* owner);
    // The owner's viewports as the ones the unit follows.
    void copyViewMask(const uEffect* owner);
    // The distance group: on, the squared distance limit and the point the
    // viewports are measured from; off, every viewport of the owner.
    void setGroup(bool on, f32 distance, const VxVector4& position);

    bool isBudgeted() const { return mBudgeted; }

    SynchroLink mSynchro;
    // The effect's volume the decals belong to: the sphere (radius in w),
    // the box corners, the point with its value in w, and the volume group
    // as the kind; each part with its on flag.
    SynchroLightSet mVolume;
    // The generator's attached-object word (its lit-vertex bit, 0x80).
    u32 mLinkWord = 0;
    Material mMaterial;
    bool mMaterialOn = false;

private:
    bool mBudgeted = false;
};
