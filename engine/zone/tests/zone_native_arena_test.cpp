// A loaded zone builds its elements' shapes and its pool's lists in one
// native block: the shapes borrowed, the pool native, the content as the
// file gives it; building in a block without room is refused whole.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cNativeArena.h"
#include "engine/zone/cZoneContents.h"
#include "engine/zone/rZone.h"

namespace zone_native_arena_test {

using namespace nZone;

// A zone of three elements (a sphere, a cone, one without a shape) and a
// pool of two lists, the second empty in the file.
std::vector<u8> zoneBytes() {
    rZone zone;
    zone.mContentsPool.mContentsListArray.push(new cContentsPool::cContentsList(7));
    zone.mContentsPool.mContentsListArray.push(nullptr);
    auto* rain = new cZoneContents();
    rain->mName = "rain";
    zone.mContentsPool.getList(0)->mZoneContentsArray.push(rain);
    for (u32 type : {u32{ShapeInfoBase::TYPE_SPHERE}, u32{ShapeInfoBase::TYPE_CONE}, 12u}) {
        zone.mElements.push_back(std::make_unique<cLayoutElement>());
        zone.mElements.back()->setShapeType(type);
        zone.mElements.back()->mContentsPoolID = 0;
    }
    static_cast<ShapeInfoSphere*>(zone.getElement(0)->mpShapeInfo)->mSphere.r = 3.5f;
    VxMemoryStream out;
    EXPECT_TRUE(zone.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool load(rZone& zone, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return zone.load(&in);
}

TEST(ZoneNativeArena, ALoadedZoneKeepsItsShapesAndListsInOneBlock) {
    const std::vector<u8> bytes = zoneBytes();
    rZone zone;
    for (int round = 0; round < 2; ++round) {  // a second load replaces the first block
        SCOPED_TRACE(round);
        ASSERT_TRUE(load(zone, bytes));
        ASSERT_EQ(zone.getElementCount(), 3u);
        for (u32 i = 0; i < 2; ++i) {
            const cLayoutElement& e = *zone.getElement(i);
            ASSERT_NE(e.mpShapeInfo, nullptr);
            EXPECT_TRUE(e.isShapeBorrowed());
            EXPECT_TRUE(zone.mArena.owns(e.mpShapeInfo));
        }
        EXPECT_EQ(zone.getElement(0)->getShapeType(), ShapeInfoBase::TYPE_SPHERE);
        EXPECT_EQ(static_cast<ShapeInfoSphere*>(zone.getElement(0)->mpShapeInfo)->mSphere.r, 3.5f);
        EXPECT_EQ(zone.getElement(1)->getShapeType(), ShapeInfoBase::TYPE_CONE);
        EXPECT_EQ(zone.getElement(2)->mpShapeInfo, nullptr);
        EXPECT_TRUE(zone.mContentsPool.mFlgNativeData);
        ASSERT_EQ(zone.mContentsPool.getListCount(), 2u);
        EXPECT_TRUE(zone.mArena.owns(zone.mContentsPool.getList(0)));
        EXPECT_EQ(zone.mContentsPool.getList(0)->mGroupID, 7);
        EXPECT_EQ(zone.mContentsPool.getList(1), nullptr);
        ASSERT_EQ(zone.mContentsPool.getList(0)->getContentsNum(), 1u);
        const auto* rain = static_cast<const cZoneContents*>(zone.mContentsPool.getList(0)->mZoneContentsArray.get(0));
        ASSERT_NE(rain, nullptr);
        EXPECT_STREQ(rain->mName.getText(), "rain");
        EXPECT_EQ(zone.mArena.getUsed(), zone.mArena.getSize());
    }
    // Saved again, the same bytes; replacing an element's shape leaves the
    // block's shape alone and gives the element one of its own.
    VxMemoryStream out;
    ASSERT_TRUE(zone.save(&out));
    EXPECT_EQ(std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell()), bytes);
    cLayoutElement& e = *zone.getElement(0);
    e.setShapeType(ShapeInfoBase::TYPE_AABB);
    EXPECT_FALSE(e.isShapeBorrowed());
    EXPECT_FALSE(zone.mArena.owns(e.mpShapeInfo));
    zone.unload();
    EXPECT_EQ(zone.mArena.getSize(), 0u);
    EXPECT_EQ(zone.mContentsPool.getListCount(), 0u);
}

TEST(ZoneNativeArena, ABlockWithoutRoomIsRefusedWhole) {
    cNativeArena arena;
    ASSERT_TRUE(arena.allocate(2 * cNativeArena::sizeOf<cContentsPool::cContentsList>()));
    cContentsPool pool;
    pool.mContentsListArray.push(new cContentsPool::cContentsList(1));
    EXPECT_FALSE(pool.buildInArena(arena, 3));
    EXPECT_EQ(pool.getListCount(), 0u);
    EXPECT_FALSE(pool.mFlgNativeData);

    ASSERT_TRUE(arena.allocate(cNativeArena::sizeOf<cContentsPool::cContentsList>() +
                               shapeArenaSize(ShapeInfoBase::TYPE_SPHERE)));
    ASSERT_TRUE(pool.buildInArena(arena, 1));
    EXPECT_TRUE(pool.mFlgNativeData);
    cLayoutElement e;
    EXPECT_TRUE(e.createShapeInArena(arena, 12));  // no such type: no shape, no failure
    EXPECT_EQ(e.mpShapeInfo, nullptr);
    ASSERT_TRUE(e.createShapeInArena(arena, ShapeInfoBase::TYPE_SPHERE));
    EXPECT_TRUE(e.isShapeBorrowed());
    ShapeInfoBase* sphere = e.mpShapeInfo;
    EXPECT_FALSE(e.createShapeInArena(arena, ShapeInfoBase::TYPE_BASE));  // full
    EXPECT_EQ(e.mpShapeInfo, nullptr);
    sphere->~ShapeInfoBase();
    pool.clear();
    EXPECT_EQ(pool.getListCount(), 0u);
}

}  // namespace zone_native_arena_test
