/*
 * Keeps the parts' destructor and unit-killing helper out of the header.
 */
#include "game/satellite/seat/cQelCockpitSatellitePart.h"

#include "game/satellite/seat/QelSeatUnits.h"

cQelCockpitSatellitePart::~cQelCockpitSatellitePart() = default;

void cQelCockpitSatellitePart::killLink(UnitLink& link) { qelKillUnit(link); }
