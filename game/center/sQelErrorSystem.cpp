/*
 * Rows handed to raiseError collect in a list that hasSystemError searches, while hasMechaError
 * ignores that list and reads the serial interface's current row on each call.
 */
#include "game/center/sQelErrorSystem.h"

#include "game/center/sQelCenterSerialInterface.h"
#include "game/common/cQelSatelliteErrorData.h"

VX_DTI_DEFINE(sQelErrorSystem, cSystem, 0);

bool sQelErrorSystem::isNetworkRow(u32 row) {
    return cQelSatelliteErrorData::isNetworkCode(cQelSatelliteErrorData().getErrorNumber(row));
}

sQelErrorSystem* sQelErrorSystem::sInstance = nullptr;

sQelErrorSystem::sQelErrorSystem() { sInstance = this; }

sQelErrorSystem::~sQelErrorSystem() {
    if (sInstance == this) sInstance = nullptr;
}

void sQelErrorSystem::raiseError(u32 row) {
    if (row == 0) return;
    if (isNetworkRow(row)) {
        // Only the last network row is compared, so 51, 51, 52, 51 is stored as 51, 52, 51. Other
        // rows may repeat.
        if (mLastNetworkError == row) return;
        mLastNetworkError = row;
    }
    mRaised.push_back(row);
}

bool sQelErrorSystem::hasSystemError() const {
    for (u32 row : mRaised)
        if (isNetworkRow(row) || row == 62 || row == 63) return true;
    return false;
}

bool sQelErrorSystem::hasMechaError() const {
    const u32 row = sQelCenterSerialInterface::getErrorRow();
    return row != 0 && row != 62 && row != 63;
}
