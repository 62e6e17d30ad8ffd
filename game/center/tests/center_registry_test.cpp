// The class table as the center program registers it: every class both
// programs share, with its parent and attribute bits, and none of the
// satellite program's own; and the center's own unit families and queues
// under the parents their classes name, their shared bodies out of the tree.

#include <gtest/gtest.h>

#include "testing/ClassTable.h"

namespace center_registry_test {

TEST(CenterRegistry, SharedClassesRegisteredSatelliteOnesNot) {
    const std::vector<class_table::Row> rows = class_table::read(QEL_TEST_DATA_DIR);
    ASSERT_FALSE(rows.empty());
    bool sawCommon = false, sawSatellite = false;
    for (const class_table::Row& row : rows) {
        if (row.mSet == "common") {
            sawCommon = true;
            EXPECT_EQ(class_table::expectedShared(row), class_table::registered(row.mName)) << row.mName;
        } else if (row.mSet == "satellite") {
            sawSatellite = true;
            EXPECT_EQ("", class_table::registered(row.mName)) << row.mName << " is the satellite program's own";
        }
    }
    EXPECT_TRUE(sawCommon);
    EXPECT_TRUE(sawSatellite);
}

TEST(CenterRegistry, UnitFamiliesHangUnderTheirOwnParents) {
    const struct {
        const char* name;
        const char* parent;  // null: not found by name
    } cases[] = {
        {"uQelCenterNoticeTitle", "cUnit"},       {"uQelCenterNoticeStart", "cUnit"},
        {"uQelCenterNoticeEnd", "cUnit"},         {"uQelCenterNoticePerfect", "cUnit"},
        {"uQelCenterNoticeCount", "cUnit"},       {"uQelCenterNoticeAddBall", "cUnit"},
        {"uQelCenterNoticeBallShot", "cUnit"},    {"uQelCenterNoticeCenterPocket", "cUnit"},
        {"uQelBossBattleCenterClear", "cUnit"},   {"uQelBossBattleCenterMiss", "cUnit"},
        {"uQelEmergencyCenterVarn", "uQelModel"}, {"uQelEmergencyCenterPelvo", "uQelModel"},
        {"uQelEmergencyCenterFint", "uQelModel"}, {"uQelCenterNotice", nullptr},
        {"uQelCenterNoticeTimed", nullptr},       {"uQelBossBattleNoticePair", nullptr},
        {"uQelEmergencyCenterCreature", nullptr}, {"cQelLuckySoundQueue", "VxObject"},
        {"cQelSoundQueue", "VxObject"},
    };
    for (const auto& c : cases) {
        const std::string expected = c.parent ? std::string(c.parent) + "/0" : "";
        EXPECT_EQ(expected, class_table::registered(c.name)) << c.name;
    }
}

}  // namespace center_registry_test
