// The screen map: without the temporary scene texture it holds nothing and
// is destroyed cleanly; it records no draw and lists its properties after
// the unit's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/world/uScreenMap.h"
#include "testing/DrawFixture.h"

namespace {
class ScreenMapTest : public drawtest::DrawFixture {};
}  // namespace

TEST_F(ScreenMapTest, HoldsNothingWithoutItsTextureAndNeverDraws) {
    auto* map = static_cast<uScreenMap*>(VxDTI::findByName("uScreenMap")->newInstance());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getDrawMode(), 1u);
    EXPECT_EQ(map->mPriority, 0);
    EXPECT_EQ(map->mpScreenMap, nullptr) << "no such texture here";
    const u32 start = draw->getTagNum();
    map->draw(draw.get());
    EXPECT_EQ(draw->getTagNum(), start);

    VxPropertyList list;
    map->registerProperties(&list);
    std::vector<std::string> names;
    for (u32 i = 0; i < list.getCount(); ++i) names.emplace_back(list.getAt(i)->getName());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"mPass", "mPriority", "mpScreenMap"}));
    list.release();
    delete map;
}
