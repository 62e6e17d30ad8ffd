// The minigames' payout tables: their heads, what a load refuses, a save
// and load byte for byte, and ranges normalised as they are read.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "game/common/rQelPayoutMinigame.h"

namespace {

// Returns a copy of just the bytes written: the stream's position after the save marks their end,
// and the buffer goes away with the stream on return.
std::vector<u8> saved(rQelPayoutMinigame& t) {
    VxMemoryStream stream;
    EXPECT_TRUE(t.save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

// The bytes come by value because the stream takes a pointer to non-const chars. The caller's
// image stays as it was, so one image can serve several loads.
bool loadInto(rQelPayoutMinigame& t, std::vector<u8> bytes) {
    VxMemoryStream stream(reinterpret_cast<char*>(bytes.data()), static_cast<u32>(bytes.size()), 1);
    return t.load(&stream);
}

}  // namespace

TEST(PayoutTables, HeadsAndRefusals) {
    struct Head {
        std::unique_ptr<rQelPayoutMinigame> table;
        const char* magic;
        u32 version, size;
        const char* extension;
    };
    Head heads[] = {
        {std::make_unique<rQelPayoutMinigame1>(), "POM1", 60, 1736, "pom1"},
        {std::make_unique<rQelPayoutMinigame2>(), "POM2", 60, 1680, "pom2"},
        {std::make_unique<rQelPayoutMinigame3>(), "POM3", 60, 1796, "pom1"},
        {std::make_unique<rQelPayoutMinigame4>(), "POM4", 61, 1700, "pom4"},
        {std::make_unique<rQelPayoutMinigame5>(), "POM5", 64, 2696, "pom5"},
        {std::make_unique<rQelPayoutMinigame6>(), "POM6", 60, 2368, "pom6"},
    };
    for (Head& h : heads) {
        rQelPayoutMinigame& t = *h.table;
        EXPECT_STREQ(h.extension, t.getExtension());
        // 42 marks the end of the block: for the first table it sits at offset 1732 of 1736.
        t.setF32(h.size - 4, 42.0f);  // the block's last word
        const std::vector<u8> bytes = saved(t);
        // The head is 8 bytes, the magic and a little-endian version, so the first table saves
        // 1744 bytes. The reads below rely on this length.
        ASSERT_EQ(8 + h.size, bytes.size()) << h.magic;
        EXPECT_EQ(0, memcmp(bytes.data(), h.magic, 4));
        EXPECT_EQ(h.version, readLE32(bytes.data() + 4));
        // Wipes the marker, so that equal bytes after the load can only come from the image.
        t.setDefaults();
        ASSERT_TRUE(loadInto(t, bytes)) << h.magic;
        EXPECT_EQ(bytes, saved(t));
        EXPECT_EQ(0.0f, t.getF32(h.size));  // past the block

        // Another version, another magic, a cut block: refused, defaults kept.
        std::vector<u8> bad = bytes;
        // The wrong version must differ from the table's own: 60 becomes 61, while 61 and 64
        // become 60.
        writeLE32(bad.data() + 4, h.version == 60 ? 61 : 60);
        EXPECT_FALSE(loadInto(t, bad)) << h.magic;
        EXPECT_NE(42.0f, t.getF32(h.size - 4));  // back to the defaults
        bad = bytes;
        // Turns POM2 to POM6 into POM1. For the first table this changes nothing, hence the
        // condition below.
        bad[3] = '1';
        if (h.magic[3] != '1') {
            EXPECT_FALSE(loadInto(t, bad)) << h.magic;
        }
        EXPECT_FALSE(loadInto(t, std::vector<u8>(bytes.begin(), bytes.end() - 1))) << h.magic;
        EXPECT_FALSE(loadInto(t, {})) << h.magic;
    }
}

TEST(PayoutTables, DefaultsAndRanges) {
    rQelPayoutMinigame1 one;
    EXPECT_FLOAT_EQ(0.2f, one.getF32(rQelPayoutMinigame::kBaseOffset));
    EXPECT_FLOAT_EQ(3.0f, one.getRange(1664).mCentre);
    // Offset 1732, the last float of the 1736-byte block.
    EXPECT_FLOAT_EQ(0.5f, one.getF32(1700 + 4 * 8));
    EXPECT_EQ(0, one.getEventThreshold(2));
    rQelPayoutMinigame2 two;
    EXPECT_FLOAT_EQ(14.0f, two.getRange(1652).mCentre);
    rQelPayoutMinigame4 four;
    EXPECT_EQ(1, four.getU8(1628));
    EXPECT_FLOAT_EQ(3.1f, four.getF32(1624));

    // Lower 10, upper 2, centre 0: used as 2 to 10 with centre 6.
    four.setRange(1608, 10.0f, 2.0f, 0.0f);
    const cQelPayoutRange r = four.getRange(1608);
    EXPECT_FLOAT_EQ(2.0f, r.mLower);
    EXPECT_FLOAT_EQ(10.0f, r.mUpper);
    // The midpoint, (2 + 10) / 2, since the given centre 0 lies outside the range.
    EXPECT_FLOAT_EQ(6.0f, r.mCentre);

    // Event columns, entry by entry.
    rQelPayoutMinigame6 six;
    // Event 1's column starts at 532. After the threshold come place probabilities at +4, slots at
    // +136, dice at +268 and appear probabilities at +400. The gaps of 132 bytes leave room for 33
    // entries each, so place 32 is the last before the slots.
    six.setS32(532, 7);
    six.setF32(532 + 4 + 4 * 32, 0.25f);
    six.setS32(532 + 136 + 4 * 2, 5);
    six.setS32(532 + 268, 30);
    six.setF32(532 + 400 + 4, 0.75f);
    EXPECT_EQ(7, six.getEventThreshold(1));
    EXPECT_FLOAT_EQ(0.25f, six.getPlaceProbability(1, 32));
    EXPECT_EQ(5, six.getEventSlot(1, 2));
    EXPECT_EQ(30, six.getEventDice(1, 0));
    EXPECT_FLOAT_EQ(0.75f, six.getAppearProbability(1, 1));
}
