/*
 * Gives the base loading area its list classes by index, looked up by name when asked, and on
 * update requests the center area from the area system.
 */
#include "game/center/flow/aQelArchiveCenter.h"

#include "engine/scene/sArea.h"
#include "game/center/flow/aQelCenter.h"

VX_DTI_DEFINE(aQelArchiveCenter, aQelArchive, 0);

const char* const aQelArchiveCenter::kListNames[kListCount] = {
    "cQelArchiveSystemCenter",    "cQelArchiveCenter",        "cQelArchiveBossCenter",
    "cQelArchiveEmergencyCenter", "cQelArchiveJpCenter",      "cQelArchiveLuckyCenter",
    "cQelArchiveNormalCenter",    "cQelArchivePremiumCenter", "cQelArchiveRouletteCenter",
};

void aQelArchiveCenter::update() {
    if (sArea* areas = sArea::getInstance()) areas->requestArea(&aQelCenter::DTI);
}

const VxDTI* aQelArchiveCenter::getListClass(u32 index) const {
    // The array's order is the index order.
    return index < kListCount ? VxDTI::findByName(kListNames[index]) : nullptr;
}
