// The icon information file: what a good file loads into, saving back byte
// for byte, and the files that are refused (each leaving what the resource
// held).

#include <gtest/gtest.h>

#include <string>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rGUIIconInfo.h"

namespace icon_info_test {

namespace {

// Both the copy and the stream die on return, so names that a test reads afterwards must live in
// memory that the resource keeps itself. Empty input is backed by one spare byte while the stream
// is still told the size is 0.
bool loadBytes(rGUIIconInfo* r, const std::string& bytes) {
    std::string copy = bytes.empty() ? std::string(1, '\0') : bytes;
    VxMemoryStream in(copy.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&in);
}

std::string saveBytes(rGUIIconInfo* r) {
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r->save(&out));
    // The position after saving is the number of bytes written; the buffer's capacity, 0x1000 or
    // more, would add a tail and break the byte comparison.
    return std::string(reinterpret_cast<const char*>(out.getBuffer()), out.tell());
}

std::string word(u32 v) {
    u8 b[4];
    writeLE32(b, v);
    return std::string(reinterpret_cast<const char*>(b), 4);
}

std::string header(u32 n, u32 magic = rGUIIconInfo::kMagic, u32 version = rGUIIconInfo::kVersion) {
    return word(magic) + word(version) + word(n);
}

// Two values, then the name block's size and the block: "coin" and "medal" with their terminators
// take 5 + 6 = 11 bytes. The explicit length is needed because the string would otherwise end at
// the first zero.
const std::string kCoinMedal = header(2) + word(3) + word(7) + word(11) + std::string("coin\0medal\0", 11);

TEST(IconInfoTest, LoadsAndSavesBackByteForByte) {
    rGUIIconInfo icons;
    ASSERT_TRUE(loadBytes(&icons, kCoinMedal));
    const rGUIIconInfo::Entry* e = icons.getEntries();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e[0].mpName, "coin");
    EXPECT_EQ(e[0].mValue, 3u);
    EXPECT_STREQ(e[1].mpName, "medal");
    EXPECT_EQ(e[1].mValue, 7u);
    // The table is closed by an entry with a null name and value 0, so even a file with no icons
    // has a table to read.
    EXPECT_EQ(e[2].mpName, nullptr);
    EXPECT_EQ(e[2].mValue, 0u);
    EXPECT_EQ(saveBytes(&icons), kCoinMedal);

    rGUIIconInfo empty;
    ASSERT_TRUE(loadBytes(&empty, header(0)));
    ASSERT_NE(empty.getEntries(), nullptr);
    EXPECT_EQ(empty.getEntries()[0].mpName, nullptr);
    EXPECT_EQ(saveBytes(&empty), header(0));
}

// The last count is chosen for overflow: 0x40000000 values of four bytes are 2^32 bytes, which
// wraps to 0 in 32 bits.
TEST(IconInfoTest, BadFilesAreRefusedAndKeepTheTable) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"magic", header(0, 0x00494948)},
        {"version", header(0, rGUIIconInfo::kMagic, 0x10001)},
        {"short header", header(0).substr(0, 10)},
        {"empty name block", header(1) + word(5) + word(0)},
        {"fewer names", header(2) + word(1) + word(2) + word(4) + std::string("abc\0", 4)},
        {"unterminated name", header(1) + word(1) + word(3) + std::string("abc", 3)},
        {"block past the end", header(1) + word(1) + word(100) + std::string("a\0", 2)},
        {"huge count", header(0x40000000) + word(1)},
    };
    for (const auto& c : cases) {
        rGUIIconInfo icons;
        ASSERT_TRUE(loadBytes(&icons, kCoinMedal));
        EXPECT_FALSE(loadBytes(&icons, c.bytes)) << c.name;
        EXPECT_STRNE(icons.getError(), "") << c.name;
        ASSERT_NE(icons.getEntries(), nullptr) << c.name;
        EXPECT_STREQ(icons.getEntries()[1].mpName, "medal") << c.name;
    }
}

}  // namespace

}  // namespace icon_info_test
