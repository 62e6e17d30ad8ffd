// The dice-map sources: what makes a table and what is refused with its
// line.

#include <gtest/gtest.h>

#include <string>

#include "tools/dice_map_content/DiceMapContent.h"

TEST(DiceMapContent, SourcesBecomeTablesOrAreRefusedWithTheirLine) {
    QelDiceMap::Table table;
    std::string error;
    // The comment and the blank line give no entry, so three remain, and 40 + 30 + 30 reaches the
    // limit of 100 exactly.
    ASSERT_TRUE(dicemapcontent::buildTable("# maps\n1 40\n\n2 30 # two\n99 30\n", &table, &error)) << error;
    ASSERT_EQ(table.mCount, 3u);
    EXPECT_EQ(table.mEntry[1].mMap, 2);
    EXPECT_EQ(table.mEntry[2].mWeight, 30);

    struct Case {
        const char* text;
        const char* error;
    };
    // Each text breaks one rule. In the last, both lines are good by themselves but 60 + 50 passes
    // 100, so the error names the sum and no line.
    const Case bad[] = {
        {"1 40\n2\n", "line 2"}, {"0 10\n", "line 1"},       {"100 10\n", "line 1"},
        {"1 101\n", "line 1"},   {"1 10 extra\n", "line 1"}, {"1 60\n2 50\n", "add up to 110"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(dicemapcontent::buildTable(c.text, &table, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
}
