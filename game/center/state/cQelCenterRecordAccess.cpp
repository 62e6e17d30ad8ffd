/*
 * Gives the clock right's requested time, or 0 without one.
 */
#include "game/center/state/cQelCenterRecordAccess.h"

#include "game/common/cQelSharedMemoryGroups.h"

s64 cQelCenterRecordAccess::requestedClock() const { return mpClock ? mpClock->getChangeTime() : 0; }
