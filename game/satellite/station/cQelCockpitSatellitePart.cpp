#include "game/satellite/station/cQelCockpitSatellitePart.h"

#include "game/satellite/station/QelSeatUnits.h"

VX_DTI_DEFINE(cQelCockpitSatellitePart, VxObject, 0);

cQelCockpitSatellitePart::~cQelCockpitSatellitePart() = default;

void cQelCockpitSatellitePart::killLink(UnitLink& link) { qelKillUnit(link); }
