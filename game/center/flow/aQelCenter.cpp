/*
 * Ties the game flow to the life of an area: start activates it, and releaseResource cleans it up
 * before the archive lists are deleted.
 */
#include "game/center/flow/aQelCenter.h"

#include "game/center/flow/sQelSystem.h"
#include "game/common/cQelArchive.h"

VX_DTI_DEFINE(aQelCenter, cArea, 0);

aQelCenter::~aQelCenter() { mLists.resize(0); }

bool aQelCenter::isReady() {
    if (!cArea::isReady()) return false;
    if (!mReadyChecked) {
        mReadyChecked = true;
        return false;
    }
    return areArchiveListsLoaded(mLists);
}

void aQelCenter::start() {
    if (sQelSystem* system = sQelSystem::getInstance()) system->activate();
}

void aQelCenter::releaseResource() {
    if (sQelSystem* system = sQelSystem::getInstance()) system->cleanUp();
    mLists.deleteAll(true);
    cArea::releaseResource();
}

const VxDTI* aQelCenter::getParentArea() const {
    const VxDTI* game = VxDTI::findByName("aQelGame");
    // A class of that name not derived from cArea is passed over for cArea itself.
    return game && game->isKindOf(&cArea::DTI) ? game : &cArea::DTI;
}
