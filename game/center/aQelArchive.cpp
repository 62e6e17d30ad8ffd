/*
 * Makes the lists on the first ready poll and empties the array on a later one, so the area needs
 * at least two polls to become ready.
 */
#include "game/center/aQelArchive.h"

VX_DTI_DEFINE(aQelArchive, cArea, VxDTI::ATTR_ABSTRACT);

aQelArchive::aQelArchive() { mLists.mAutoDelete = true; }

aQelArchive::~aQelArchive() = default;

void aQelArchive::loadLists() {
    for (u32 index = 0;; ++index) {
        const VxDTI* dti = getListClass(index);
        if (!dti) break;
        VxObject* list = dti->newInstance();
        // A class that yields no object is skipped; only a null class record ends the loop.
        if (list) mLists.push(list);
    }
}

bool aQelArchive::isReady() {
    if (!cArea::isReady()) return false;
    if (!mStarted) {
        mStarted = true;
        loadLists();
        return false;
    }
    // Every list made counts as loaded: let them go in list order.
    while (mLists.getLength() > 0) mLists.erase(0);
    return true;
}

void aQelArchive::releaseResource() {
    mLists.deleteAll(true);
    cArea::releaseResource();
}
