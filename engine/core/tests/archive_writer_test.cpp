/*
 * Checks the archive writer alone, without loading: first the members it must refuse, then the
 * exact bytes it produces. Refusals are judged by the return value and by the member count staying
 * at zero. The layout test reads header, entries and data back at fixed offsets and compares the
 * data with separately deflated copies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/cResource.h"
#include "engine/core/rArchive.h"
#include "engine/core/rArchiveWriter.h"
#include "engine/core/tests/ArchiveBytes.h"

namespace archive_writer_test {

using namespace archive_bytes;

// The writer takes content as raw bytes and needs only the class, so this one has no load of its
// own.
class rWriterItem : public cResource {
    VX_DTI_DECLARE(rWriterItem)

public:
    const char* getExtension() const override { return "wri"; }
};

VX_DTI_DEFINE(rWriterItem, cResource, 0);

// Each row spoils one argument of an otherwise acceptable call; size 7 is the length of "content".
TEST(rArchiveWriterTest, RefusesWhatNoArchiveCanLoad) {
    const std::string data = "content";
    struct Case {
        const char* what;
        const VxDTI* dti;
        const char* path;
        u32 size;
        u32 quality;
    } cases[] = {
        {"no class", nullptr, "a", 7, 2},
        {"abstract class", &cResource::DTI, "a", 7, 2},
        {"no resource class", &VxMemoryStream::DTI, "a", 7, 2},
        {"no path", &rWriterItem::DTI, nullptr, 7, 2},
        {"empty path", &rWriterItem::DTI, "", 7, 2},
        {"path of 64 characters", &rWriterItem::DTI, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         7, 2},
        {"path leaving the folder", &rWriterItem::DTI, "ui\\..\\..\\x", 7, 2},
        {"absolute path", &rWriterItem::DTI, "/etc/x", 7, 2},
        {"empty member", &rWriterItem::DTI, "a", 0, 2},
        {"quality 8", &rWriterItem::DTI, "a", 7, 8},
    };
    rArchiveWriter writer(rArchive::MAGIC_ARC);
    for (const Case& c : cases) EXPECT_FALSE(writer.add(c.dti, c.path, data.data(), c.size, c.quality)) << c.what;
    EXPECT_FALSE(writer.add(&rWriterItem::DTI, "a", nullptr, 7)) << "no data";
    EXPECT_FALSE(writer.addReference(&rWriterItem::DTI, "a")) << "a reference in a plain archive";
    // A refused add must leave nothing behind, or a later build would write a broken entry.
    EXPECT_EQ(writer.getCount(), 0u);
    // 63 characters and a terminator just fill the 64-byte path field, and 7 is the highest
    // quality that three bits hold.
    EXPECT_TRUE(writer.add(&rWriterItem::DTI, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                           data.data(), 7, 7));

    rArchiveWriter references(rArchive::MAGIC_ARCS);
    EXPECT_FALSE(references.add(&rWriterItem::DTI, "a", data.data(), 7)) << "data in a reference archive";
    EXPECT_TRUE(references.addReference(&rWriterItem::DTI, "a"));

    // Data that a plain archive accepts is refused under the enciphered magic.
    rArchiveWriter enciphered(rArchive::MAGIC_ARCC);
    EXPECT_FALSE(enciphered.add(&rWriterItem::DTI, "a", data.data(), 7));
}

TEST(rArchiveWriterTest, WritesHeaderEntriesAndDataInOrder) {
    rArchiveWriter writer(rArchive::MAGIC_ARC);
    const std::string first = std::string(1000, 'x');
    const std::string second = noise(500, 9);
    // The last two arguments are quality and deflate level: 5 and 9 here, 0 and 0 for the second
    // member.
    ASSERT_TRUE(writer.add(&rWriterItem::DTI, "dir\\first", first.data(), 1000, 5, 9));
    ASSERT_TRUE(writer.add(&rWriterItem::DTI, "second", second.data(), 500, 0, 0));

    VxMemoryStream out;
    ASSERT_TRUE(writer.write(&out));
    // The position after writing is the number of bytes written, which may be less than the
    // buffer's size.
    const std::string bytes(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
    ASSERT_GE(bytes.size(), 8u + 160u);
    // Four bytes of magic, then version 7 and count 2 as 16-bit values, low byte first. The length
    // 8 is passed because the literal contains zeros.
    EXPECT_EQ(bytes.substr(0, 8), std::string("ARC\0\x07\0\x02\0", 8));
    EXPECT_EQ(std::string(bytes.c_str() + entryAt(0)), "dir\\first");
    EXPECT_EQ(readU32(bytes, entryAt(0) + kClassField), rWriterItem::DTI.getId());
    // Size takes the low 29 bits and quality the top three: 1000 with quality 5 is 0xA00003E8.
    EXPECT_EQ(readU32(bytes, entryAt(0) + kSizeField), 1000u | (5u << 29));
    EXPECT_EQ(readU32(bytes, entryAt(1) + kSizeField), 500u);
    const u32 firstOffset = readU32(bytes, entryAt(0) + kOffsetField);
    const u32 firstCompressed = readU32(bytes, entryAt(0) + kCompressedField);
    // 8 + 2 * 80 = 168: data starts right after the table, without padding.
    EXPECT_EQ(firstOffset, 168u);
    EXPECT_EQ(bytes.substr(firstOffset, firstCompressed), deflateBytes(first, 9));
    const u32 secondOffset = readU32(bytes, entryAt(1) + kOffsetField);
    EXPECT_EQ(secondOffset, firstOffset + firstCompressed);
    // The substring runs to the end of the archive, so equality also shows that nothing follows
    // the last member.
    EXPECT_EQ(bytes.substr(secondOffset), deflateBytes(second, 0));
}

}  // namespace archive_writer_test
