/*
 * Binds the sky-fog shader switches and the owning sky's fog constants for a draw, and reports its
 * own destruction to that sky.
 */
#include "engine/world/uSkyFog.h"

#include "engine/render/draw/ScreenPass.h"
#include "engine/render/draw/cDraw.h"
#include "engine/world/uSky.h"

VX_DTI_DEFINE(uSkyFog, uFog, 0);

uSkyFog::~uSkyFog() {
    if (mpOwner) mpOwner->forgetFogUnit(this);
}

void uSkyFog::registerProperties(VxPropertyList* list) { uFog::registerProperties(list); }

uintptr_t uSkyFog::writeFogParameters(cDraw* draw) {
    uSky* sky = mpOwner;
    if (!draw || !sky || !sky->isActive() || !sky->getResource()) return 0;
    nScreenPass::bindVariant(draw, kSwitchColor, kSkyFogObject, kSkyFogKey);
    nScreenPass::bindVariant(draw, kSwitchColor2, kSkyFogObject, kSkyFogKey2);
    draw->bindDefault(kSwitchHeight, kHeightObject);
    sky->bindFogConstants(draw);
    // Zero comes back on both paths, so the result does not tell whether anything was bound.
    return 0;
}
