// Sound effects by ground attribute: the rows' lookup, resizing, and the
// object file they load from.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"
#include "engine/sound/rSoundAttributeSe.h"

namespace attribute_se_test {

namespace {

using Row = rSoundAttributeSe::cSoundAttributeSeData;

TEST(AttributeSe, RowsAnswerByAttributeAndAMissingRowAnswersNothing) {
    rSoundAttributeSe table;
    ASSERT_TRUE(table.resize(2));
    // The defaults of a new row are not relied on: the flag, the type and each attribute's number
    // are set, entry i holding 100 + i, so an answer shows which entry it came from.
    Row row;
    row.mUseFindIntersect = true;
    row.mReqType = 3;
    for (u32 i = 0; i < Row::kAttributes; ++i) row.mSeReqId[i] = 100 + i;
    table.setData(0, &row);
    table.setData(5, &row);  // no such row: nothing
    table.setData(1, nullptr);

    EXPECT_EQ(table.getSeReqId(0, 16), 100u);
    // Attribute 15 reads its own entry, 100 + 15 = 115, while 16 and 0xFFFFFFFF fall back to entry
    // 0 and answer 100.
    EXPECT_EQ(table.getSeReqId(0, 15), 115u);
    EXPECT_EQ(table.getSeReqId(0, 0), 100u);
    EXPECT_EQ(table.getSeReqId(0, 0xFFFFFFFF), 100u);
    EXPECT_EQ(table.getSeReqId(1, 3), 0u);
    EXPECT_TRUE(table.getUseFindIntersect(0));
    EXPECT_FALSE(table.getUseFindIntersect(1));
    // Row 2 is one past the end of two rows. It answers 0 and false just as the unset row 1 does,
    // so only the null from getData tells a missing row from an empty one.
    EXPECT_EQ(table.getSeReqId(2, 3), 0u);
    EXPECT_FALSE(table.getUseFindIntersect(2));
    EXPECT_EQ(table.getData(2), nullptr);

    ASSERT_TRUE(table.resize(0));
    EXPECT_EQ(table.getDataNum(), 0u);
    EXPECT_EQ(table.getData(0), nullptr);
}

TEST(AttributeSe, TheObjectFileLoadsItsRowsAndABrokenOneKeepsThem) {
    rSoundAttributeSe source;
    ASSERT_TRUE(source.resize(3));
    source.getData(2)->mSeReqId[7] = 77;
    source.getData(1)->mUseFindIntersect = true;
    VxMemoryStream out;
    VxSerializer s;
    // The bytes come from the serializer because the table's own save produces none, as the end of
    // this test shows.
    ASSERT_TRUE(s.saveBinary(&out, rSoundAttributeSe::kFormatId, &source, VxSerializer::MODE_ALL));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());

    rSoundAttributeSe table;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(table.load(&in));
    ASSERT_EQ(table.getDataNum(), 3u);
    EXPECT_EQ(table.getSeReqId(2, 7), 77u);
    EXPECT_TRUE(table.getUseFindIntersect(1));

    // Three bytes short, the load must fail without touching the three rows already held.
    std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() - 3));
    VxMemoryStream bad(cut.data(), static_cast<u32>(cut.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(table.load(&bad));
    EXPECT_EQ(table.getDataNum(), 3u);
    EXPECT_EQ(table.getSeReqId(2, 7), 77u);

    // Saving writes nothing.
    VxMemoryStream none;
    EXPECT_TRUE(table.save(&none));
    EXPECT_EQ(none.tell(), 0u);
}

}  // namespace

}  // namespace attribute_se_test
