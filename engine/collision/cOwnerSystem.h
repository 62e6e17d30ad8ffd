#pragma once
// What a collision unit follows: an owner object, whether one was ever set
// and whether it is a unit. A unit owner is held through a link that clears
// when the unit is deleted, so a gone owner is seen as dead.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

namespace nCollisionUtil {

class cOwnerSystem : public VxObject {
    VX_DTI_DECLARE(cOwnerSystem)

public:
    cOwnerSystem() = default;
    void registerProperties(VxPropertyList* list) override;

    // A null owner clears the owner and the set flag.
    void setOwner(VxObject* owner);
    VxObject* getOwner() const;
    bool hasOwner() const { return mOwnerSet; }
    // True when no owner was ever set; false when the owner is gone, not
    // alive, or a unit on a move line that is dying or dead.
    bool isOwnerAlive() const;

    bool RegistOwner = false;

private:
    VxObject* getOwnerProperty() const { return getOwner(); }
    UnitLink mUnitOwner;
    VxObject* mpObjectOwner = nullptr;
    bool mOwnerSet = false;
};

}  // namespace nCollisionUtil
