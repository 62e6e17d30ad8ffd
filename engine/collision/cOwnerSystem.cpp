/*
 * Keeps an owner in one of two holders and tells whether it still counts as alive. setOwner picks
 * the link for a cUnit and the plain pointer for another object, and RegistOwner records which of
 * the two getOwner reads.
 */
#include "engine/collision/cOwnerSystem.h"

#include "engine/core/VxPropertyList.h"
#include "engine/scene/cUnit.h"

namespace nCollisionUtil {

VX_DTI_DEFINE_NAMED(cOwnerSystem, "nCollisionUtil::cOwnerSystem", VxObject, 0);

void cOwnerSystem::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_CLASSREF, &cOwnerSystem::getOwnerProperty>(
        this, "Owner", VxProperty::ATTR_NOSAVE | VxProperty::ATTR_REFERENCE);
    list->addMember<VX_TYPE_BOOL>(this, "RegistOwner", &RegistOwner, VxProperty::ATTR_NOSAVE);
}

void cOwnerSystem::setOwner(VxObject* owner) {
    // Both holders are emptied first, so that an earlier owner of the other kind does not linger.
    mUnitOwner.set(nullptr);
    mpObjectOwner = nullptr;
    mOwnerSet = owner != nullptr;
    RegistOwner = owner && owner->isKindOf(&cUnit::DTI);
    if (RegistOwner)
        mUnitOwner.set(static_cast<cUnit*>(owner));
    else
        mpObjectOwner = owner;
}

VxObject* cOwnerSystem::getOwner() const { return RegistOwner ? mUnitOwner.get() : mpObjectOwner; }

bool cOwnerSystem::isOwnerAlive() const {
    // getOwner gives null both for an owner not set and for a cleared link; the flag tells the two
    // apart.
    if (!mOwnerSet) return true;
    VxObject* owner = getOwner();
    if (!owner || !owner->isAlive()) return false;
    if (RegistOwner) {
        const cUnit* unit = static_cast<const cUnit*>(owner);
        const u32 state = unit->getState();
        if (unit->isOnLine() && (state == cUnit::STATE_DYING || state == cUnit::STATE_DEAD)) return false;
    }
    return true;
}

}  // namespace nCollisionUtil
