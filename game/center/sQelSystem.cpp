#include "game/center/sQelSystem.h"

#include <string.h>

#include "game/center/sQelBackup.h"

VX_DTI_DEFINE(sQelSystem, cSystem, 0);

sQelSystem* sQelSystem::sInstance = nullptr;

sQelSystem::sQelSystem() {
    memset(static_cast<void*>(&mCenterData), 0, sizeof(mCenterData));
    sInstance = this;
}

sQelSystem::~sQelSystem() {
    if (sInstance == this) sInstance = nullptr;
}

void sQelSystem::activate() {
    mActive = 1;
    if (mState == 0) mState = kStateStartUp;
}

void sQelSystem::cleanUp() {
    if (sQelBackup* backup = sQelBackup::getInstance()) backup->disableSave();
    mState = 0;
    mActive = 0;
}
