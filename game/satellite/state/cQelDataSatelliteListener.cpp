#include "game/satellite/state/cQelDataSatelliteListener.h"

#include "game/common/QelPayoutRefresh.h"

VX_DTI_DEFINE(cQelDataSatelliteListener, nQelNetwork::cQelListener, 2);

void cQelDataSatelliteListener::notify() { requestPayoutRefresh(); }
