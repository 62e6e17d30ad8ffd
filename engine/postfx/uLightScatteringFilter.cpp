/*
 * Exposes the scattering settings through the property list and gives the unit its priority;
 * neither a move nor a draw step is overridden.
 */
#include "engine/postfx/uLightScatteringFilter.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uLightScatteringFilter, uFilter, VxDTI::ATTR_HIDDEN);

uLightScatteringFilter::uLightScatteringFilter() { mPriority = 23000; }

void uLightScatteringFilter::registerProperties(VxPropertyList* list) {
    uFilter::registerProperties(list);
    // The vectors are registered with three components although the fields hold four, so w is not
    // exposed.
    list->addMember<VX_TYPE_VECTOR3>(this, "mRaylieghScattering", &mRaylieghScattering);
    list->addMember<VX_TYPE_VECTOR3>(this, "mMeiScattering", &mMeiScattering);
    list->addMember<VX_TYPE_F32>(this, "mBlendFactor", &mBlendFactor);
    list->addMember<VX_TYPE_F32>(this, "mMeiDirective", &mMeiDirective);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunColor", &mSunColor);
    list->addMember<VX_TYPE_VECTOR3>(this, "mSunDir", &mSunDir);
}
