// The satellite's areas: the loading areas load their tables of archive
// lists and pass on; the satellite area waits for the lists it holds.

#include <gtest/gtest.h>

#include "engine/scene/sArea.h"
#include "game/common/aQelViewer.h"
#include "game/common/cQelArchive.h"
#include "game/common/sExtArchiveManager.h"
#include "game/satellite/flow/aQelArchiveSatellite.h"
#include "game/satellite/flow/aQelSatellite.h"

namespace {

// Each table is walked by index until getListClass returns null, so the count is right only if the
// entry just past the end is null. Index 500 checks that an index far beyond the end also gives
// null.
TEST(SatelliteLoadingAreas, TheirTablesNameEveryListInOrder) {
    aQelArchiveSatellite satellite;
    aQelArchiveAll all;
    u32 count = 0;
    while (satellite.getListClass(count)) ++count;
    EXPECT_EQ(count, 20u);
    EXPECT_STREQ(satellite.getListClass(0)->getName(), "cQelArchiveSystem");
    EXPECT_STREQ(satellite.getListClass(19)->getName(), "cQelArchiveLucky");
    EXPECT_EQ(satellite.getListClass(500), nullptr);
    count = 0;
    while (all.getListClass(count)) ++count;
    EXPECT_EQ(count, 29u);
    EXPECT_STREQ(all.getListClass(20)->getName(), "cQelArchiveSystemCenter");
    EXPECT_STREQ(all.getListClass(28)->getName(), "cQelArchiveRouletteCenter");
}

TEST(SatelliteLoadingAreas, ReadyOnlyOnceEveryListHasLoadedThenOnToTheNextArea) {
    struct Case {
        const VxDTI* mLoading;
        const VxDTI* mNext;
        u32 mLists;
    };
    const Case cases[] = {{&aQelArchiveSatellite::DTI, &aQelSatellite::DTI, 20},
                          {&aQelArchiveAll::DTI, &aQelViewer::DTI, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLoading->getName());
        // Made anew for each case and declared before the areas, so it is destroyed after them and
        // is still there while they shut down.
        sExtArchiveManager archives;
        sArea areas;
        ASSERT_TRUE(areas.changeArea(c.mLoading));
        auto* loading = static_cast<aQelArchive*>(areas.getTopArea());
        areas.update();
        EXPECT_EQ(loading->getListCount(), c.mLists);
        // The archive manager is not updated here, so these frames show that the loading area does
        // not pass on through time alone.
        for (int frame = 0; frame < 5; ++frame) areas.update();
        EXPECT_EQ(areas.getTopArea(), loading) << "nothing has loaded yet";
        // Read before anything loads, because it bounds the loop below: one frame for each pending
        // archive and eight to spare.
        const u32 requested = archives.getPendingCount();
        EXPECT_GT(requested, 0u);
        // One archive a frame: every list is loaded and let go before the
        // loading area is replaced.
        for (u32 frame = 0; frame < requested + 8 && areas.getTopArea() == loading; ++frame) {
            // Archives go first, so the area's check in the same frame already sees what has just
            // loaded.
            archives.update();
            areas.update();
        }
        ASSERT_NE(areas.getTopArea(), nullptr);
        EXPECT_TRUE(areas.getTopArea()->getDTI()->isKindOf(c.mNext));
        EXPECT_EQ(archives.getLoadedCount(), 0u) << "the lists have let their archives go";
        areas.reset();
    }
}

// isReady changes state: with no lists the first check fails and the second passes. The held area
// must therefore fail twice to show that its pending list, not the first check, keeps it waiting.
TEST(SatelliteArea, WithoutListsReadyOnTheSecondCheckAndWithOneWhenItHasLoaded) {
    aQelSatellite area;
    EXPECT_FALSE(area.isReady());
    EXPECT_TRUE(area.isReady());

    sExtArchiveManager archives;
    aQelSatellite held;
    cQelArchive* list = createArchiveList("cQelArchiveBoss");
    list->load();
    held.mLists.push(list);
    EXPECT_FALSE(held.isReady());
    EXPECT_FALSE(held.isReady());
    archives.update();
    archives.update();
    EXPECT_TRUE(held.isReady());
    // Releasing both empties the area's lists and lets their loaded archives go.
    held.releaseResource();
    EXPECT_EQ(held.mLists.getLength(), 0u);
    EXPECT_EQ(archives.getLoadedCount(), 0u);
}

}  // namespace
