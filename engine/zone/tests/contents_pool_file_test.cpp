// The contents pool block of a zone file: lists of contents objects written
// by the pool and the zone writer and read back, element lookups through
// the read pool, and pool blocks that are refused whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/zone/ShapeInfo.h"
#include "engine/zone/cContentsPool.h"
#include "engine/zone/cLayoutElement.h"
#include "engine/zone/cZoneContents.h"
#include "engine/zone/rZone.h"

namespace contents_pool_file_test {

using namespace nZone;

// Three lists: two named contents objects and a hole in group 4, nothing
// in group 9, one object in group 2.
void fillPool(cContentsPool& pool) {
    // The order here fixes each list's index: group 4 is list 0, group 9 list 1 and group 2 list
    // 2. Group 2 equals its own index, so only the other two can show a group number taken for an
    // index.
    const s32 groups[3] = {4, 9, 2};
    for (s32 g : groups) pool.mContentsListArray.push(new cContentsPool::cContentsList(g));
    auto named = [](const char* name, bool use) {
        auto* c = new cZoneContents();
        c->mName = name;
        c->mUse = use;
        return c;
    };
    pool.getList(0)->mZoneContentsArray.push(named("rain", true));
    pool.getList(0)->mZoneContentsArray.push(nullptr);
    pool.getList(0)->mZoneContentsArray.push(named("wind", false));
    pool.getList(2)->mZoneContentsArray.push(named("bell", true));
}

std::vector<u8> poolBytes(cContentsPool& pool) {
    VxMemoryStream out;
    VxStreamWriter writer(&out, 4096, 0);
    EXPECT_TRUE(pool.writeContents(writer));
    writer.flush();
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool readPool(cContentsPool& pool, std::vector<u8> bytes, u32 lists) {
    // An empty vector may give a null data pointer; reserving one byte gives the stream a real
    // address while the size stays 0. The cut at 0 below takes this path.
    if (bytes.empty()) bytes.reserve(1);
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    VxStreamReader reader(&in, 4096);
    return pool.readContents(reader, lists);
}

// A hole reads as "-", so a wrong slot fails the string comparison instead of being dereferenced.
// The cast is unchecked: callers must pass a cZoneContents or null.
const char* nameOf(const VxObject* o) { return o ? static_cast<const cZoneContents*>(o)->mName.getText() : "-"; }

TEST(ContentsPoolFile, ListsAndTheirContentsTravelThroughThePoolBlock) {
    cContentsPool pool;
    fillPool(pool);
    const std::vector<u8> bytes = poolBytes(pool);
    cContentsPool back;
    ASSERT_TRUE(readPool(back, bytes, 3));
    ASSERT_EQ(back.getListCount(), 3u);
    EXPECT_EQ(back.getList(1)->mGroupID, 9);
    EXPECT_EQ(back.getList(1)->getContentsNum(), 0u);
    ASSERT_EQ(back.getList(0)->getContentsNum(), 3u);
    EXPECT_STREQ(nameOf(back.getList(0)->mZoneContentsArray.get(0)), "rain");
    EXPECT_EQ(back.getList(0)->mZoneContentsArray.get(1), nullptr);
    EXPECT_STREQ(nameOf(back.getList(0)->mZoneContentsArray.get(2)), "wind");
    EXPECT_TRUE(static_cast<cZoneContents*>(back.getList(2)->mZoneContentsArray.get(0))->mUse);
    // Writing the pool again must give the same bytes, which also covers what is not compared one
    // by one, such as the cleared mUse of "wind".
    EXPECT_EQ(poolBytes(back), bytes);

    // An element finds its contents through the pool it was read with.
    cLayoutElement e;
    e.mpContentsPool = &back;
    e.setContentsGroup(2);
    EXPECT_EQ(e.getContentsPoolID(), 2);
    EXPECT_STREQ(nameOf(e.getContents(0)), "bell");
    e.setContentsGroup(4);
    // The second argument counts matches from 0 and the result is an index in the list. Match 0 is
    // "rain" at index 0, the hole at 1 is passed over, and match 1 is "wind" at 2.
    EXPECT_EQ(e.findContents(&cZoneContents::DTI, 1), 2);
    EXPECT_STREQ(nameOf(e.getContentsOfClass(&cZoneContents::DTI, 0)), "rain");
    EXPECT_EQ(e.getContents(3), nullptr);
    e.setContentsGroup(77);  // no list has it: nothing changes
    EXPECT_EQ(e.getContentsPoolID(), 0);
    EXPECT_EQ(e.getContentsGroup(), 4);
}

TEST(ContentsPoolFile, DamagedPoolBlocksAreRefusedWhole) {
    cContentsPool pool;
    fillPool(pool);
    const std::vector<u8> bytes = poolBytes(pool);
    auto refused = [](const std::vector<u8>& b, u32 lists, const char* what) {
        cContentsPool p;
        // The pool starts with one list, so a count of 0 afterwards proves that a failed read also
        // drops what was there before, not just that it added nothing.
        p.mContentsListArray.push(new cContentsPool::cContentsList(1));
        EXPECT_FALSE(readPool(p, b, lists)) << what;
        EXPECT_EQ(p.getListCount(), 0u) << what;
    };
    refused(bytes, 2, "a list count other than the zone's");
    for (size_t cut = 0; cut < bytes.size(); cut += 7)
        refused(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), 3, "cut");
    // An array of something other than contents lists.
    cContentsPool odd;
    odd.mContentsListArray.push(new cZoneContents());
    refused(poolBytes(odd), 1, "an entry that is no list");
}

TEST(ContentsPoolFile, AZoneWithADamagedPoolLoadsNothing) {
    rZone zone;
    fillPool(zone.mContentsPool);
    zone.mElements.push_back(std::make_unique<cLayoutElement>());
    zone.mElements.back()->setShapeType(ShapeInfoBase::TYPE_SPHERE);
    zone.mElements.back()->mContentsPoolID = 2;
    VxMemoryStream out;
    ASSERT_TRUE(zone.save(&out));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());
    {
        VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        rZone back;
        // The undamaged bytes must load first; otherwise the failure below could have a cause
        // other than the changed byte.
        ASSERT_TRUE(back.load(&in));
        ASSERT_EQ(back.mContentsPool.getListCount(), 3u);
        EXPECT_EQ(back.getElement(0)->mContentsPoolID, 2);
    }
    // The pool's first list names a class that does not exist: the graph
    // no longer reads.
    const u32 id = cContentsPool::cContentsList::DTI.getId();
    // The id is searched for with its lowest byte first, so 0x11223344 would be looked for as 44
    // 33 22 11.
    const u8 idBytes[4] = {static_cast<u8>(id), static_cast<u8>(id >> 8), static_cast<u8>(id >> 16),
                           static_cast<u8>(id >> 24)};
    // The check against end comes before the write through the iterator, and XOR with a nonzero
    // value is sure to alter the byte.
    auto at = std::search(bytes.begin(), bytes.end(), idBytes, idBytes + 4);
    ASSERT_NE(at, bytes.end());
    *at ^= 0x5A;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    rZone back;
    EXPECT_FALSE(back.load(&in));
    // The element was saved as well, yet a bad pool must leave the zone without it.
    EXPECT_EQ(back.getElementCount(), 0u);
    EXPECT_EQ(back.mContentsPool.getListCount(), 0u);
}

}  // namespace contents_pool_file_test
