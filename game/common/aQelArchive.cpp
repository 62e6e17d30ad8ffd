#include "game/common/aQelArchive.h"

#include "game/common/cQelArchive.h"

VX_DTI_DEFINE(aQelArchive, cArea, VxDTI::ATTR_ABSTRACT);

aQelArchive::aQelArchive() { mLists.mAutoDelete = true; }

aQelArchive::~aQelArchive() = default;

void aQelArchive::loadLists() {
    for (u32 index = 0;; ++index) {
        const VxDTI* dti = getListClass(index);
        if (!dti) break;
        // The tables name only list classes; anything else is left out.
        VxObject* object = dti->isKindOf(&cQelArchive::DTI) ? dti->newInstance() : nullptr;
        if (!object) continue;
        auto* list = static_cast<cQelArchive*>(object);
        list->load();
        mLists.push(list);
    }
}

bool aQelArchive::isReady() {
    if (!cArea::isReady()) return false;
    if (!mStarted) {
        mStarted = true;
        loadLists();
        return false;
    }
    // Each list that has loaded is let go (its destructor unloads it).
    for (u32 i = 0; i < mLists.getLength();) {
        if (static_cast<cQelArchive*>(mLists.get(i))->isLoaded())
            mLists.erase(i);
        else
            ++i;
    }
    return mLists.getLength() == 0;
}

void aQelArchive::releaseResource() {
    mLists.deleteAll(true);
    cArea::releaseResource();
}
