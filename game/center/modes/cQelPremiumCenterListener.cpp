/*
 * Passes each arrival of a station's block on to that station's handshake.
 */
#include "game/center/modes/cQelPremiumCenterListener.h"

#include "game/center/state/cQelDataCenter.h"

VX_DTI_DEFINE(cQelPremiumCenterListener, nQelNetwork::cQelListener, 0);

void cQelPremiumCenterListener::notify() {
    if (mpData) mpData->stepHandshake(mStation);
}
