/*
 * Defines the abstract job type's runtime description and registers its two properties, of which
 * only mSizeLS is marked as not saved.
 */
#include "engine/animation/CoprocessorObject.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(CoprocessorObject, VxObject, VxDTI::ATTR_ABSTRACT);

void CoprocessorObject::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBehavior", &mBehavior);
    list->addMember<VX_TYPE_U32>(this, "mSizeLS", &mSizeLS, VxProperty::ATTR_NOSAVE);
}
