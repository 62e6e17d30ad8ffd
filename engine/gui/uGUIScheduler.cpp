/*
 * Turns the base unit's flow position into one readable and writable number; a write takes effect
 * only while a layout is bound and playing.
 */
#include "engine/gui/uGUIScheduler.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(uGUIScheduler, uGUI, 0);

void uGUIScheduler::registerProperties(VxPropertyList* list) {
    uGUI::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &uGUIScheduler::getFlowId, &uGUIScheduler::setFlowId>(this, "FlowId");
}

void uGUIScheduler::setResource(rGUI* layout) {
    uGUI::setResource(layout);
    if (!getResource()) return;
    setPlay(1);
    stepFlow(0.0f);
}

u32 uGUIScheduler::getFlowId() const {
    const FlowStep* step = getCurrentStep();
    return step ? step->mId : 0xFFFFFFFFu;
}

void uGUIScheduler::setFlowId(u32 id) {
    const rGUI* layout = getResource();
    if (!layout || !isPlaying()) return;
    const FlowStep* steps = layout->getFlowSteps();
    for (u32 i = 0, n = layout->getFlowStepCount(); i < n; ++i) {
        if (steps[i].mId != id) continue;
        // The wait flag is lifted for the jump and set again after it, so the flow ends up held at
        // the target step.
        mFlags &= ~FLAG_WAIT;
        jumpTo(&steps[i], true);
        mFlags |= FLAG_WAIT;
        return;
    }
}
