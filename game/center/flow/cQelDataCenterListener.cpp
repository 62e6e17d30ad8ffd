/*
 * Passes a link notice on to the data center, with its station number.
 */
#include "game/center/flow/cQelDataCenterListener.h"

#include "game/center/flow/cQelDataCenter.h"

VX_DTI_DEFINE(cQelDataCenterListener, nQelNetwork::cQelListener, 0);

void cQelDataCenterListener::notify() {
    if (mpData) mpData->onStationBlock(mStation);
}
