/*
 * Ties the quad's entry in the occluder system to the unit's constructor and destructor, and
 * exposes the corners and the fitting step through the property list.
 */
#include "engine/world/uOccluder.h"

#include "engine/core/VxPropertyList.h"
#include "engine/world/rOccluder.h"
#include "engine/world/sOccluder.h"

VX_DTI_DEFINE(uOccluder, cUnit, 0);

uOccluder::uOccluder() {
    sOccluder* system = sOccluder::getInstance();
    // A missing system counts as a refusal, so a unit made without one ends itself too.
    if (!system || !system->addOccluder(this)) kill();
}

uOccluder::~uOccluder() {
    if (sOccluder* system = sOccluder::getInstance()) system->removeOccluder(this);
}

void uOccluder::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[0]", &mQuad[0]);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[1]", &mQuad[1]);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[2]", &mQuad[2]);
    list->addMember<VX_TYPE_VECTOR3>(this, "mQuad[3]", &mQuad[3]);
    list->addEvent<&uOccluder::fitting>(this, "fitting", 0xA0000);
}

void uOccluder::fitting() { rOccluder::planarise(mQuad, true); }
