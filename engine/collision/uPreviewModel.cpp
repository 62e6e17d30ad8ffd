/*
 * Runs the base model's move while a live owner exists, and otherwise unfixes the unit before
 * killing it.
 */
#include "engine/collision/uPreviewModel.h"

namespace nCollision {

VX_DTI_DEFINE_NAMED(uPreviewModel, "nCollision::uPreviewModel", uModel, VxDTI::ATTR_HIDDEN);

void uPreviewModel::move() {
    if (mOwner.hasOwner() && mOwner.isOwnerAlive()) {
        uModel::move();
        return;
    }
    setFix(false);
    kill();
}

}  // namespace nCollision
