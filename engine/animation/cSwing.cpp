/*
 * Registers the four wind settings with a property list by address, each under its own name and
 * with its value type.
 */
#include "engine/animation/cSwing.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cSwing, VxObject, 0);

void cSwing::registerProperties(VxPropertyList* list) {
    list->addMember<VX_TYPE_U32>(this, "mWindMask", &mWindMask);
    list->addMember<VX_TYPE_U32>(this, "mWindGroup", &mWindGroup);
    list->addMember<VX_TYPE_F32>(this, "mFrequencyFactor", &mFrequencyFactor);
    list->addMember<VX_TYPE_F32>(this, "mWeight", &mWeight);
}
