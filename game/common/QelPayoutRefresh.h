#pragma once
// Asks the program's payout system to reload the payout-control values of
// both seats from the shared-memory records at its next per-frame step.
// Called whenever a station word arrives from the center; requests that
// come before that step fold into one reload per seat. Keeps no state.

void requestPayoutRefresh();
