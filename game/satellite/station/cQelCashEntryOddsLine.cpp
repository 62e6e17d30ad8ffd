/*
 * Kills the four linked units of a list line when the line is destroyed.
 */
#include "game/satellite/station/cQelCashEntryOddsLine.h"

#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(cQelCashEntryOddsLine, VxObject, 0);

cQelCashEntryOddsLine::~cQelCashEntryOddsLine() {
    for (UnitLink& l : mUnits) qelKillUnit(l);
}
