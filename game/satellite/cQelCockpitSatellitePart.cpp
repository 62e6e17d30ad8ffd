#include "game/satellite/cQelCockpitSatellitePart.h"

#include "engine/scene/cUnit.h"

VX_DTI_DEFINE(cQelCockpitSatellitePart, VxObject, 0);

cQelCockpitSatellitePart::~cQelCockpitSatellitePart() = default;

void cQelCockpitSatellitePart::killLink(UnitLink& link) {
    if (cUnit* unit = link.get()) unit->kill();
    link = nullptr;
}
