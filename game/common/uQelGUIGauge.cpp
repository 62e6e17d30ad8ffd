/*
 * Binds layouts and looks up the variables that other code drives. setResource() must run first:
 * until then the variable pointers are null, and setColor() does nothing.
 */
#include "game/common/uQelGUIGauge.h"

#include "engine/gui/cGUIVariable.h"
#include "game/common/cExtGUIVariable.h"

VX_DTI_DEFINE(uQelGUIGauge, uExtGUI, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelGUIGaugeJackpot, uQelGUIGauge, 0);
VX_DTI_DEFINE(uQelGUIEffect, uExtGUI, 0);

void uQelGUIGaugeJackpot::setResource(rGUI* layout) {
    bindLayout(layout);
    cGUIVariable* gauge = findVariableByName("gauge");
    cGUIVariable* flow = findVariableByName("flow");
    // A variable with the right name but another class also ends up null, so holders test the
    // pointer before writing.
    mpGaugeVar = gauge ? gauge->as<cGUIVarFloat>() : nullptr;
    mpFlowVar = flow ? flow->as<cGUIVarInt>() : nullptr;
}

void uQelGUIGaugeJackpot::setSequence(s32 sequence) {
    setPartSequenceByName("Board", sequence);
    setPartSequenceByName("Name", sequence);
}

void uQelGUIEffect::setResource(rGUI* layout) {
    bindLayout(layout);
    mpColorVar = static_cast<cGUIVarInt*>(findVariableByClass(&cExtGUIVarColor::DTI));
}

void uQelGUIEffect::setColor(s32 value) {
    if (mpColorVar) mpColorVar->wrapValue(value, false);
}
