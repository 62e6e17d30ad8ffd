/*
 * Hands each notification to the center data with the listener's station number; without data it
 * does nothing.
 */
#include "game/center/state/cQelDataCenterListener.h"

#include "game/center/state/cQelDataCenter.h"

VX_DTI_DEFINE(cQelDataCenterListener, nQelNetwork::cQelListener, 0);

void cQelDataCenterListener::notify() {
    if (mpData) mpData->onStationBlock(mStation);
}
