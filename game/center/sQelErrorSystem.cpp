#include "game/center/sQelErrorSystem.h"

VX_DTI_DEFINE(sQelErrorSystem, cSystem, 0);

sQelErrorSystem* sQelErrorSystem::sInstance = nullptr;

sQelErrorSystem::sQelErrorSystem() { sInstance = this; }

sQelErrorSystem::~sQelErrorSystem() {
    if (sInstance == this) sInstance = nullptr;
}

void sQelErrorSystem::raiseError(u32 row) {
    if (row == 0) return;
    if (isNetworkRow(row)) {
        if (mLastNetworkError == row) return;
        mLastNetworkError = row;
    }
    mRaised.push_back(row);
}
