#include "game/common/QelPayoutRefresh.h"

#include "game/common/cQelSeatServices.h"

// The payout system installs itself as the seat services; without one the
// request goes nowhere.
void requestPayoutRefresh() { cQelSeatServices::get().requestReloadAll(); }
