#pragma once
// A model unit that lives only while its owner does: each move first asks
// the owner (held through the collision units' weak owner tie, so a deleted
// unit owner reads as gone) and, without a live owner, clears Fix and kills
// itself instead of moving. A preview made by name through the class
// registry has no owner and so ends on its first move. The unit manager's
// thread, as every unit's.

#include "engine/collision/cOwnerSystem.h"
#include "engine/model/uModel.h"

namespace nCollision {

class uPreviewModel : public uModel {
    VX_DTI_DECLARE(uPreviewModel)

public:
    uPreviewModel() = default;

    void move() override;

    // The object the model lives for; null leaves the owner as it was.
    void setOwner(VxObject* owner) {
        if (owner) mOwner.setOwner(owner);
    }
    VxObject* getOwner() const { return mOwner.getOwner(); }

private:
    nCollisionUtil::cOwnerSystem mOwner;
};

}  // namespace nCollision
