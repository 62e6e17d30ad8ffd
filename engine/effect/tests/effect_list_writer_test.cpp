// Effect lists built by the writer read back through the loader as written.

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/rEffectListWriter.h"

namespace {

// The bytes arrive as a copy that ends with this call, so what the tests read from the list
// afterwards cannot rest on the caller's vector.
bool loadInto(rEffectList* list, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return list->load(&s);
}

TEST(EffectListWriter, RoundTripsThroughTheLoader) {
    rEffectListWriter w;
    w.mBaseFps = 30.0f;
    // The word packs two settings that are read back apart: 0x3 must come out as generator type 3,
    // and joint sharing must be on.
    w.mFlagWord = 0x100 | 0x3;
    std::vector<u8> joint(16, 0);
    writeLE32(joint.data(), 0x1000);
    ASSERT_TRUE(w.addJoint(joint));
    rEffectListWriter::Entry e;
    e.mWords[2] = 0;
    ASSERT_TRUE(w.addEntry(e));
    ASSERT_TRUE(w.addEntry(e));
    const u32 extra = w.addBlock(std::vector<u8>(40, 7));
    ASSERT_GE(extra, 256u);
    EXPECT_EQ(extra % 16, 0u);
    EXPECT_FALSE(w.addEntry(e));  // the blocks' offsets are fixed
    EXPECT_FALSE(w.addJoint(joint));
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));

    rEffectList list;
    ASSERT_TRUE(loadInto(&list, file));
    EXPECT_EQ(list.getListNum(), 2u);
    EXPECT_EQ(list.getJointNum(), 1u);
    EXPECT_FLOAT_EQ(list.getBaseFps(), 30.0f);
    EXPECT_EQ(list.getUnitGeneratorType(), 3u);
    EXPECT_TRUE(list.getJointShare());
    const u8* j = list.getJointBlock(0);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(readLE32(j), 0x1000u);
    // Asks for exactly the 40 bytes added, so index 39 is the block's last byte and a block cut
    // short would show.
    const u8* b = list.getBodyBlock(extra, 40);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b[39], 7u);
    ASSERT_NE(list.getEntry(1), nullptr);
    EXPECT_TRUE(list.getEntry(1)->isComplete());

    // Saved by the resource, the list gives the writer's bytes again.
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    ASSERT_TRUE(list.save(&out));
    // tell() is the count of bytes written, while the buffer behind it may be larger, so only that
    // much is compared.
    EXPECT_EQ(std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell()), file);
}

TEST(EffectListWriter, AListWithoutEntriesLoads) {
    rEffectListWriter w;
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));
    rEffectList list;
    ASSERT_TRUE(loadInto(&list, file));
    EXPECT_EQ(list.getListNum(), 0u);
    // The test sets no rate, so 60 is what a list gets by default.
    EXPECT_FLOAT_EQ(list.getBaseFps(), 60.0f);
}

}  // namespace
