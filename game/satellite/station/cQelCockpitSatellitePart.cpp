/*
 * Forwards killLink to qelKillUnit, so parts share one way to kill a unit.
 */
#include "game/satellite/station/cQelCockpitSatellitePart.h"

#include "game/satellite/station/QelSeatUnits.h"

cQelCockpitSatellitePart::~cQelCockpitSatellitePart() = default;

void cQelCockpitSatellitePart::killLink(UnitLink& link) { qelKillUnit(link); }
