// The dice-map resource: its bytes round-trip, a file that is not a whole
// table is refused, and the flow's draws take the built content's tables
// (a missing one ends the program).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "game/center/flow/sQelSystem.h"
#include "game/center/roulette/rQelDiceMap.h"
#include "testing/TempTree.h"

namespace {

bool loads(std::vector<u8> bytes, rQelDiceMap* map) {
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return map->load(&stream);
}

}  // namespace

TEST(DiceMapResource, TablesRoundTripAndPartTablesAreRefused) {
    const std::vector<u8> good = {3, 0, 0, 0, 1, 50, 2, 30, 7, 20};
    auto* map = new rQelDiceMap();
    ASSERT_TRUE(loads(good, map));
    ASSERT_EQ(map->getTable().mCount, 3u);
    EXPECT_EQ(map->getTable().mEntry[2].mMap, 7);
    VxMemoryStream out;
    ASSERT_TRUE(map->save(&out));
    EXPECT_EQ(std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell()), good);

    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    const Case bad[] = {
        {"no count", {3, 0}},
        {"entries missing", {3, 0, 0, 0, 1, 50, 2}},
        {"over 256 entries", {1, 1, 0, 0, 1, 50}},
        {"a weight over 100", {1, 0, 0, 0, 1, 101}},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(loads(c.bytes, map)) << c.what;
        EXPECT_EQ(map->getTable().mCount, 0u) << c.what;
    }
    map->release();
}

TEST(DiceMapResource, TheFlowTakesTheBuiltTablesAndEndsWithoutThem) {
    // The game tests run where the built content is linked in as nativeDX11.
    sResource resources;
    resources.setRootDirectory(".");
    auto* map = static_cast<rQelDiceMap*>(
        resources.getResource(&rQelDiceMap::DTI, "ct\\pgdata\\daily_dice_map1", sResource::REQ_LOAD_NOW));
    ASSERT_NE(map, nullptr);
    EXPECT_GT(map->getTable().mCount, 0u);
    map->release();

    testing_fs::TempTree dir;
    EXPECT_EXIT(
        {
            sResource empty;
            empty.setRootDirectory(dir.path("").c_str());
            sQelSystem flow;
            QelDiceMap::Table table;
            flow.loadDiceMap("ct\\pgdata\\dice_map1", table);
        },
        testing::ExitedWithCode(1), "リソースが読み込めませんでした \\[ct\\\\pgdata\\\\dice_map1\\]");
}
