/*
 * Defines the cockpit part's type data and lets killLink kill a linked unit and empty its link.
 */
#include "game/satellite/cQelCockpitSatellitePart.h"

#include "game/satellite/QelSeatUnits.h"

VX_DTI_DEFINE(cQelCockpitSatellitePart, VxObject, 0);

cQelCockpitSatellitePart::~cQelCockpitSatellitePart() = default;

void cQelCockpitSatellitePart::killLink(UnitLink& link) { qelKillUnit(link); }
