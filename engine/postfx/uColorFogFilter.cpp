/*
 * Sets the fog unit's filter priority and puts its colour, range, density and blend settings into
 * the property list, so they can be reached by name.
 */
#include "engine/postfx/uColorFogFilter.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uColorFogFilter, uFilter, VxDTI::ATTR_HIDDEN);

uColorFogFilter::uColorFogFilter() { mPriority = 8; }

void uColorFogFilter::registerProperties(VxPropertyList* list) {
    // The base's properties are added before the fog's own, so both sets end up in one list.
    uFilter::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mBlendStateType", &mBlendStateType);
    list->addMember<VX_TYPE_U32>(this, "mType", &mType);
    list->addMember<VX_TYPE_VECTOR4>(this, "mColor", &mColor);
    list->addMember<VX_TYPE_F32>(this, "mDepthStart", &mDepthStart);
    list->addMember<VX_TYPE_F32>(this, "mDepthEnd", &mDepthEnd);
    list->addMember<VX_TYPE_EASECURVE>(this, "mEaseCurve", &mEaseCurve);
    list->addMember<VX_TYPE_F32>(this, "mDensity", &mDensity);
    list->addMember<VX_TYPE_F32>(this, "mHeightStart", &mHeightStart);
    list->addMember<VX_TYPE_F32>(this, "mHeightEnd", &mHeightEnd);
}
