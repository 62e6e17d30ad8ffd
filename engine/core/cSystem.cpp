/*
 * Gives the base operations empty bodies, so a system overrides only some.
 */
#include "engine/core/cSystem.h"

VX_DTI_DEFINE(cSystem, VxObject, VxDTI::ATTR_ABSTRACT);

void cSystem::reset() {}
void cSystem::update() {}
void cSystem::buildDebugMenu(VxPropertyList*) {}
void cSystem::shiftOrigin(const VxVector4&, u32) {}
