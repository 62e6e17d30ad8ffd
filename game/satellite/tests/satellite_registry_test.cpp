// The class table as the satellite program registers it: every class both
// programs share, with its parent and attribute bits, and every one of its
// own.

#include <gtest/gtest.h>

#include "testing/ClassTable.h"

namespace satellite_registry_test {

TEST(SatelliteRegistry, SharedAndOwnClassesRegistered) {
    const std::vector<class_table::Row> rows = class_table::read(QEL_TEST_DATA_DIR);
    ASSERT_FALSE(rows.empty());
    for (const class_table::Row& row : rows) {
        if (row.mSet == "common") {
            EXPECT_EQ(class_table::expectedShared(row), class_table::registered(row.mName)) << row.mName;
        } else if (row.mSet == "satellite") {
            EXPECT_NE("", class_table::registered(row.mName)) << row.mName << " is not registered";
        }
    }
}

}  // namespace satellite_registry_test
