/*
 * Sends a filter's draw commands to the render-target set of its pass and orders them there by
 * layer and priority.
 */
#include "engine/scene/uFilter.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uFilter, cUnit, VxDTI::ATTR_ABSTRACT);

uFilter::uFilter() { setDrawMode(1); }

void uFilter::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mPass", &mPass);
    list->addMember<VX_TYPE_U32>(this, "mPriority", &mPriority);
    list->addMember<VX_TYPE_U32>(this, "mScreenLayer", &mScreenLayer);
}

u32 uFilter::getSortValue() const {
    // 27 bits: on the screen-layer pass the layer stands above the low 20
    // bits of the priority.
    const u32 value = mPass == kScreenLayerPass ? (mScreenLayer << 20) + (mPriority & 0xFFFFFu) : mPriority;
    // The mask leaves seven bits for the layer: layer 2 with priority 1 gives 0x200001, while
    // layer 128 sorts like layer 0.
    return value & 0x7FFFFFFu;
}

bool uFilter::selectPassTarget(cDraw* draw) const {
    if (!draw || mPass >= kPassNum) return false;
    draw->setRenderTargetSet(kPassTargetSets[mPass], false);
    draw->mSortWord = (draw->mSortWord & 0x1Fu) | getSortValue() << 5;
    return true;
}
