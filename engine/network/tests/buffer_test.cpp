/*
 * Checks that network buffers and unique ids keep their byte layouts and refuse what does not fit.
 * Buffers are laid over local arrays, so a test can compare the raw bytes with what the calls
 * return; attachClear starts with nothing stored, attachFull with the whole array readable. Writes
 * append at mDataLength while reads take from the front and move the rest down, so the order of
 * calls within a test matters. Ids are built from a kind and value bytes, and both their text and
 * their comparison depend on the kind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/VxDTI.h"
#include "engine/core/VxPropertyList.h"
#include "engine/network/VxNetBuffer.h"
#include "engine/network/VxNetUniqueId.h"

namespace buffer_test {

namespace {

// The value may hold at most 60 bytes, since the loop fills a fixed array without checking. An
// empty list passes length 0, which set ignores, so the id stays invalid.
VxNetUniqueId idOf(u8 kind, std::initializer_list<u8> value) {
    VxNetUniqueId id;
    u8 bytes[60] = {};
    size_t n = 0;
    for (u8 b : value) bytes[n++] = b;
    id.set(kind, bytes, static_cast<u32>(n));
    return id;
}

// Keep size at 80 or less, the length of the local array. The array starts zeroed, so the result
// is an empty string if toText writes nothing.
std::string text(const VxNetUniqueId& id, u32 size = 80) {
    char out[80] = {};
    id.toText(out, size);
    return out;
}

}  // namespace

// 0x29B1 is the well-known check value for these nine digits of CRC-16 with polynomial 0x1021 and
// start value 0xFFFF. With no bytes to process, the start value comes back unchanged.
TEST(VxNetBufferTest, Crc16) {
    EXPECT_EQ(vxNetCrc16("123456789", 9), 0x29B1);
    EXPECT_EQ(vxNetCrc16("", 0), 0xFFFF);
    VxNetBuffer empty;
    EXPECT_EQ(empty.checksum(4), 0xFFFF);
    u8 bytes[9];
    std::memcpy(bytes, "123456789", 9);
    VxNetBuffer b;
    b.attachFull(bytes, 9);
    EXPECT_EQ(b.checksum(9), 0x29B1);
    EXPECT_EQ(b.checksum(100), 0x29B1);  // never past the capacity
}

TEST(VxNetBufferTest, WritesAndReadsBigEndianAndConsumeFromTheFront) {
    u8 memory[16];
    VxNetBuffer b;
    b.attachClear(memory, sizeof memory);
    b.writeU8(0xAB);
    b.writeBool(true);
    b.writeU16(0x1234);
    b.writeU32(0xDEADBEEF);
    // A block is stored as a two-byte length and then its bytes, so the total is 8 + 2 + 3 = 13.
    b.writeBlock("xyz", 3);
    ASSERT_EQ(b.mDataLength, 13u);
    EXPECT_EQ(memory[2], 0x12);
    EXPECT_EQ(memory[4], 0xDE);
    EXPECT_EQ(memory[8], 0x00);  // block length, big-endian
    EXPECT_EQ(memory[9], 0x03);

    b.writeU32(1);  // 3 bytes of room: nothing written
    EXPECT_EQ(b.mDataLength, 13u);
    // The refused write left no partial bytes, so these two writes continue at 13 and fill the
    // buffer exactly: 13 + 2 + 1 = 16.
    b.writeU16(0x5566);
    b.writeU8(0x77);
    b.writeU16(0x8899);  // one byte of room
    EXPECT_EQ(b.mDataLength, 16u);

    u8 v8 = 0;
    bool flag = false;
    u16 v16 = 0;
    u32 v32 = 0;
    EXPECT_TRUE(b.readU8(&v8));
    EXPECT_TRUE(b.readBool(&flag));
    EXPECT_TRUE(b.readU16(&v16));
    EXPECT_TRUE(b.readU32(&v32));
    EXPECT_EQ(v8, 0xAB);
    EXPECT_TRUE(flag);
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(v32, 0xDEADBEEFu);
    // The four reads took 1 + 1 + 2 + 4 = 8 of the 16 bytes. What remains begins with the block's
    // length, 00 03.
    EXPECT_EQ(b.mDataLength, 8u);
    EXPECT_EQ(memory[0], 0x00);  // the rest moved to the front

    char small[2] = {};
    // The size starts at 99 so that its reset to 0 on failure can be seen.
    VxNetBuffer::Block tooSmall = {small, sizeof small, 99};
    EXPECT_FALSE(b.readBlock(&tooSmall));
    EXPECT_EQ(tooSmall.mSize, 0u);
    EXPECT_EQ(b.mDataLength, 6u);  // the length went, the block's bytes stay
    u16 next = 0;
    EXPECT_TRUE(b.readU16(&next));  // "xy" read as a number: they stayed
    EXPECT_EQ(next, ('x' << 8) | 'y');
    // Four bytes are left: 'z' from the block, then 55 66 77 from the two later writes.
    EXPECT_TRUE(b.readU32(&v32));
    EXPECT_EQ(v32, (u32('z') << 24) | 0x556677u);
    EXPECT_EQ(b.mDataLength, 0u);
}

TEST(VxNetBufferTest, ShortReadsLeaveTheValueOrGiveZero) {
    u8 memory[3] = {1, 2, 3};
    VxNetBuffer b;
    b.attachFull(memory, 3);
    u32 v = 0x55;
    EXPECT_FALSE(b.readU32(&v));
    EXPECT_EQ(v, 0x55u);
    // Both forms fail without consuming anything; they differ only in what they do to the output,
    // which this one overwrites with 0.
    EXPECT_FALSE(b.readU32OrZero(&v));
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(b.mDataLength, 3u);

    VxNetBuffer empty;
    bool flag = true;
    EXPECT_FALSE(empty.readBool(&flag));
    EXPECT_FALSE(flag);

    // A block longer than what remains stays unread.
    u8 bytes[4] = {0x00, 0x05, 'a', 'b'};
    VxNetBuffer c;
    c.attachFull(bytes, 4);
    char out[16];
    VxNetBuffer::Block block = {out, sizeof out, 0};
    EXPECT_FALSE(c.readBlock(&block));
    EXPECT_EQ(block.mSize, 0u);
    EXPECT_EQ(c.mDataLength, 2u);
}

TEST(VxNetBufferTest, CopiesAndComparisons) {
    u8 a[8], b[8], c[4];
    VxNetBuffer x, y, z, none;
    x.attachClear(a, sizeof a);
    y.attachClear(b, sizeof b);
    z.attachClear(c, sizeof c);
    EXPECT_TRUE(x.equals(y));  // both empty
    EXPECT_FALSE(x.equals(none));
    EXPECT_EQ(x.setData("abcdef", 6), 6);
    EXPECT_EQ(x.setData("abcdefghi", 9), -1);
    EXPECT_EQ(x.setData(nullptr, 2), -1);
    // A zero-length setData succeeds but does not empty the buffer: the copy below still finds the
    // 6 bytes of "abcdef".
    EXPECT_EQ(x.setData("q", 0), 0);
    EXPECT_EQ(y.copyFrom(x), 6);
    EXPECT_TRUE(x.equals(y));
    EXPECT_EQ(z.copyFrom(x), -1);  // no room
    char out[8];
    EXPECT_EQ(x.copyOut(out, 5), -1);
    EXPECT_EQ(x.copyOut(out, 8), 6);
    EXPECT_EQ(std::memcmp(out, "abcdef", 6), 0);
    y.mDataLength = 0;
    EXPECT_EQ(y.copyOut(out, 8), 0);
    // Clearing zeroes the bytes but keeps the length; to empty a buffer, set mDataLength to 0 as
    // done for y above.
    x.clear();
    EXPECT_EQ(x.mDataLength, 6u);
    EXPECT_EQ(a[0], 0);
}

TEST(VxNetBufferTest, ScrambleIsUndoneByUnscramble) {
    u8 plain[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    u8 data[10];
    std::memcpy(data, plain, sizeof data);
    VxNetBuffer b;
    b.attachFull(data, sizeof data);
    b.scramble(0x5A, 2, 8);
    EXPECT_EQ(data[0], 9);  // before the offset: untouched
    EXPECT_EQ(data[2], 0x5A ^ 7);  // seed XOR first plain byte
    EXPECT_EQ(data[3], 0x5A ^ 7 ^ 6);  // ... and every plain byte up to it
    // Each scrambled byte is the previous scrambled byte XOR the plain one: 0x5A ^ 7 = 0x5D, then
    // 0x5D ^ 6 = 0x5B. The unscramble call takes no offset, so a second buffer is attached where
    // the scrambled part begins.
    VxNetBuffer body;
    body.attachFull(data + 2, 8);
    body.unscramble(0x5A, 8);
    EXPECT_EQ(std::memcmp(data, plain, sizeof plain), 0);
    b.scramble(1, 20, 4);  // past the end: nothing
    EXPECT_EQ(std::memcmp(data, plain, sizeof plain), 0);
}

TEST(VxNetUniqueIdTest, ValueKindsAndText) {
    const VxNetUniqueId lan = idOf(1, {0xC0, 0xA8, 0x00, 0x01, 0x00, 0x00, 0x12, 0xAB});
    EXPECT_TRUE(lan.isValid());
    // The length covers the whole 64-byte record, although only 8 value bytes were given.
    EXPECT_EQ(lan.mDataLength, 64u);
    EXPECT_EQ(text(lan), "C0A80001000012AB");
    // The size includes the terminator, so 5 leaves room for four hex digits. With size 0 not even
    // a terminator is written.
    EXPECT_EQ(text(lan, 5), "C0A8");
    char untouched[4] = {'x', 'x', 'x', 0};
    lan.toText(untouched, 0);
    EXPECT_EQ(untouched[0], 'x');

    // Kind 21 stops after 16 of its 18 characters and kind 7 after 8 of its 9 bytes. Kind 20 is
    // read as big-endian UTF-16 and given as UTF-8: 30 42 becomes E3 81 82.
    const struct {
        u8 kind;
        std::initializer_list<u8> value;
        const char* text;
    } cases[] = {
        {3, {'p', 'l', 'a', 'y', 'e', 'r'}, "player"},
        {21,
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'},
         "abcdefghijklmnop"},
        {5, {0, 0, 0, 0, 0, 0, 0, 1, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 2}, "0000000000000001AABBCCDD00000002"},
        {20, {0x00, 'H', 0x00, 'i', 0x30, 0x42}, "Hi\xE3\x81\x82"},
        {7, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "0102030405060708"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(idOf(c.kind, c.value)), c.text) << int(c.kind);

    VxNetUniqueId none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.mDataLength, 0u);
    // Too long, null and empty values are each ignored, so the kind stays 0.
    VxNetUniqueId ignored;
    u8 big[61] = {};
    ignored.set(1, big, 61);
    ignored.set(1, nullptr, 4);
    ignored.set(1, big, 0);
    EXPECT_EQ(ignored.getKind(), 0);

    u8 value[8] = {};
    lan.getValue(value, sizeof value);
    EXPECT_EQ(value[0], 0xC0);
    EXPECT_EQ(value[7], 0xAB);
}

TEST(VxNetUniqueIdTest, SameAsByKind) {
    const VxNetUniqueId a = idOf(1, {127, 0, 0, 1, 0, 0, 0x10, 0x20});
    const VxNetUniqueId b = idOf(1, {127, 0, 0, 1, 0, 0, 0x10, 0x20});
    const VxNetUniqueId c = idOf(1, {127, 0, 0, 1, 0, 0, 0x10, 0x21});
    EXPECT_TRUE(a.sameAs(b));
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.sameAs(c));
    EXPECT_FALSE(a.sameAs(VxNetUniqueId()));

    // Kind 3: never the same, even byte for byte.
    const VxNetUniqueId t1 = idOf(3, {'a'}), t2 = idOf(3, {'a'});
    EXPECT_FALSE(t1.sameAs(t2));
    EXPECT_TRUE(t1.equals(t2));
    EXPECT_FALSE(t1.sameAs(idOf(2, {'a'})));

    // Kind 5 by its 16-byte form.
    const VxNetUniqueId w3a = idOf(5, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1});
    const VxNetUniqueId w3b = idOf(5, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 2});
    EXPECT_TRUE(w3a.sameAs(w3b));  // third words equal and not zero
    // Only 8 bytes are given; the missing words count as zero.
    const VxNetUniqueId w12a = idOf(5, {0, 0, 0, 0, 0, 0, 0, 7});
    const VxNetUniqueId w12b = idOf(5, {0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 3});
    EXPECT_TRUE(w12a.sameAs(w12b));  // third words zero, first two equal
    // Zero words never count as a match, so two all-zero values are not the same.
    const VxNetUniqueId zero1 = idOf(5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(zero1.sameAs(idOf(5, {0})));
    const VxNetUniqueId w4a = idOf(5, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5});
    const VxNetUniqueId w4b = idOf(5, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5});
    EXPECT_TRUE(w4a.sameAs(w4b));  // fourth words equal and not zero
    const VxNetUniqueId w4c = idOf(5, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 5});
    const VxNetUniqueId w4d = idOf(5, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 6});
    EXPECT_FALSE(w4c.sameAs(w4d));  // third words differ, fourth words differ
    const VxNetUniqueId w4e = idOf(5, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 5});
    EXPECT_TRUE(w4c.sameAs(w4e));  // the fourth words decide
}

TEST(VxNetUniqueIdTest, WireAndClassRecord) {
    const VxNetUniqueId id = idOf(1, {10, 0, 0, 1, 0, 0, 0, 42});
    // 70 bytes hold one 64-byte id and leave 6, too few for another.
    u8 memory[70];
    VxNetBuffer b;
    b.attachClear(memory, sizeof memory);
    b.writeId(id);
    EXPECT_EQ(b.mDataLength, 64u);
    b.writeId(id);  // no room for a second
    EXPECT_EQ(b.mDataLength, 64u);
    VxNetUniqueId back;
    EXPECT_TRUE(b.readId(&back));
    EXPECT_TRUE(back.sameAs(id));
    EXPECT_FALSE(b.readId(&back));

    VxDTI* record = VxDTI::findByName("VxNetUniqueId");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getParent(), &VxNetObject::DTI);
    EXPECT_FALSE(record->isAbstract());
    VxObject* made = record->newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDTI(), record);
    VxPropertyList list;
    made->registerProperties(&list);
    // Names are compared by index, so adding, removing or reordering a registered property means
    // changing this table and the count.
    const char* names[] = {"mIsThreadSafe",  "mLockCount",  "mFatal.mNo",  "mFatal.mCause",
                           "mFatal.mNative", "mBufferSize", "mDataLength", "mData"};
    ASSERT_EQ(list.getCount(), 8u);
    for (u32 i = 0; i < 8; ++i) EXPECT_STREQ(list.getAt(i)->getName(), names[i]);
    EXPECT_EQ(list.getAt(7)->getCount(), 64u);
    delete made;
}

}  // namespace buffer_test
