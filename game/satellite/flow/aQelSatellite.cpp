/*
 * Holds the satellite area back until the base area and its archive lists are ready, then passes
 * start and release on to the game flow system.
 */
#include "game/satellite/flow/aQelSatellite.h"

#include "game/common/cQelArchive.h"
#include "game/satellite/flow/sQelSystem.h"

VX_DTI_DEFINE(aQelSatellite, cArea, 0);

aQelSatellite::aQelSatellite() { mLists.mAutoDelete = true; }

aQelSatellite::~aQelSatellite() { mLists.resize(0); }

bool aQelSatellite::isReady() {
    if (!cArea::isReady()) return false;
    if (!mStarted) {
        mStarted = true;
        return false;
    }
    return areArchiveListsLoaded(mLists);
}

void aQelSatellite::start() {
    if (sQelSystem* system = sQelSystem::getInstance()) system->start();
}

// The flow's objects go first, while this area still holds its lists; the base area's release
// comes last.
void aQelSatellite::releaseResource() {
    if (sQelSystem* system = sQelSystem::getInstance()) system->releaseStationObjects();
    mLists.resize(0);  // owned: each list is unloaded as it goes
    cArea::releaseResource();
}
