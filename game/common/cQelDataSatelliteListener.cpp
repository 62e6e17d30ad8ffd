/*
 * Passes each notification on to the shared seat services by calling requestReloadAll.
 */
#include "game/common/cQelDataSatelliteListener.h"

#include "game/common/cQelSeatServices.h"

VX_DTI_DEFINE(cQelDataSatelliteListener, nQelNetwork::cQelListener, 2);

void cQelDataSatelliteListener::notify() { cQelSeatServices::get().requestReloadAll(); }
