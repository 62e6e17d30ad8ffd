/*
 * Looks up archive list classes by index in null-ended tables of class names, and on each update
 * asks the area system for the area that follows the loading. Both loading areas share one lookup
 * and one macro of names, so the larger table begins with the same twenty entries in the same
 * order. They differ in the tail of the table and in the area they ask for.
 */
#include "game/satellite/flow/aQelArchiveSatellite.h"

#include "engine/scene/sArea.h"
#include "game/common/aQelViewer.h"
#include "game/satellite/flow/aQelSatellite.h"

VX_DTI_DEFINE(aQelArchiveSatellite, aQelArchive, 0);
VX_DTI_DEFINE(aQelArchiveAll, aQelArchive, 0);

namespace {

// The index-th class of a null-ended table of names; a name no class has
// ends the table there.
const VxDTI* listClass(const char* const* names, u32 index) {
    // Steps over each earlier entry, so an index past the end stops at the null instead of reading
    // beyond the table: with twenty names, index 25 returns null when i reaches 20.
    for (u32 i = 0; i < index; ++i)
        if (!names[i]) return nullptr;
    return names[index] ? VxDTI::findByName(names[index]) : nullptr;
}

}  // namespace

// The null end is not part of the macro, so each table must add its own after its last name.
#define QEL_SATELLITE_LISTS                                                                                            \
    "cQelArchiveSystem", "cQelArchiveSatellite", "cQelArchiveMiniGame1", "cQelArchiveMiniGame2",                       \
        "cQelArchiveMiniGame3", "cQelArchiveMiniGame4", "cQelArchiveMiniGame5", "cQelArchiveMiniGame6",                \
        "cQelArchiveCash1", "cQelArchiveDiceCommon", "cQelArchiveDiceMap1Area1", "cQelArchiveDiceMap1Area2",           \
        "cQelArchiveDiceMap1Area3", "cQelArchiveDiceMap1Area4", "cQelArchiveDiceMap1Area5", "cQelArchiveBoss",         \
        "cQelArchiveJp", "cQelArchiveJpWait", "cQelArchivePremium", "cQelArchiveLucky"

const char* const aQelArchiveSatellite::kListNames[] = {QEL_SATELLITE_LISTS, nullptr};

// The shared names fill indices 0 to 19, so cQelArchiveSystemCenter is index 20.
const char* const aQelArchiveAll::kListNames[] = {QEL_SATELLITE_LISTS,
                                                  "cQelArchiveSystemCenter",
                                                  "cQelArchiveCenter",
                                                  "cQelArchiveBossCenter",
                                                  "cQelArchiveEmergencyCenter",
                                                  "cQelArchiveJpCenter",
                                                  "cQelArchiveLuckyCenter",
                                                  "cQelArchiveNormalCenter",
                                                  "cQelArchivePremiumCenter",
                                                  "cQelArchiveRouletteCenter",
                                                  nullptr};

#undef QEL_SATELLITE_LISTS

void aQelArchiveSatellite::update() {
    // With no area system the request is dropped, and the next update tries again.
    if (sArea* areas = sArea::getInstance()) areas->requestArea(&aQelSatellite::DTI);
}

const VxDTI* aQelArchiveSatellite::getListClass(u32 index) const { return listClass(kListNames, index); }

void aQelArchiveAll::update() {
    if (sArea* areas = sArea::getInstance()) areas->requestArea(&aQelViewer::DTI);
}

const VxDTI* aQelArchiveAll::getListClass(u32 index) const { return listClass(kListNames, index); }
