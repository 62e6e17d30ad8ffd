// The capture settings resource: the default file, a round trip, and the
// files it refuses without touching what it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/world/rISC.h"

namespace {

// Resources are saved to a growing memory stream and loaded back from byte vectors, so the tests
// can read and patch single words of the file. The default file pins down the layout, the round
// trip changes fields and one raw word, and the refusal test breaks the header or the length and
// checks that the fields survive. The byte offsets used throughout are those the default file test
// establishes.
std::vector<u8> saved(rISC& r) {
    VxMemoryStream out(0x100, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&out));
    // Copies up to the write position, since the buffer starts at 0x100 bytes and may be larger
    // than what was written.
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

bool loaded(rISC& r, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

f32 floatAt(const std::vector<u8>& b, u32 at) { return readLEF32(b.data() + at); }

TEST(IscResource, DefaultFile) {
    rISC r;
    EXPECT_STREQ(r.getExtension(), "isc");
    EXPECT_EQ(r.mAttr, 16u);
    const std::vector<u8> b = saved(r);
    ASSERT_EQ(b.size(), rISC::kFileSize);
    EXPECT_EQ(readLE32(b.data()), 0x00435349u);
    EXPECT_EQ(readLE32(b.data() + 4), 1u);
    // 64 bytes of eight clusters each: all 512 are on by default.
    for (u32 i = 8; i < 72; ++i) EXPECT_EQ(b[i], 0xFF) << i;
    for (u32 at : {72u, 76u, 80u}) EXPECT_EQ(readLE32(b.data() + at), 0u) << at;
    // Every fifth element of a row-by-row 4x4 matrix lies on the diagonal, so both matrices
    // default to the identity.
    for (u32 base : {84u, 164u})
        for (u32 k = 0; k < 16; ++k) EXPECT_EQ(floatAt(b, base + 4 * k), k % 5 == 0 ? 1.0f : 0.0f) << base << "," << k;
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(floatAt(b, 148 + 4 * k), 100.0f);
    EXPECT_EQ(readLE32(b.data() + 160), 0u);
}

TEST(IscResource, RoundTripAndBackSwitchWidened) {
    rISC a;
    std::memset(a.mClustersDisp, 0, sizeof a.mClustersDisp);
    // 201 = 25 * 8 + 1, so the cluster is bit 1 of byte 25.
    a.mClustersDisp[25] = 0x02;  // cluster 201
    a.mIscID = 7, a.mJoint = 12, a.mUseBack = true;
    a.mCam.mMatrix.m[3][1] = 55.0f;
    a.mCam.mExtent[2] = 3.5f;
    a.mIscMatrix.m[2][0] = -4.0f;
    std::vector<u8> b = saved(a);
    writeLE32(b.data() + 80, 7);  // any non-zero switch loads as on
    rISC c;
    ASSERT_TRUE(loaded(c, b));
    EXPECT_EQ(c.mClustersDisp[25], 0x02);
    EXPECT_EQ(c.mClustersDisp[0], 0x00);
    EXPECT_EQ(c.mIscID, 7u);
    EXPECT_EQ(c.mJoint, 12u);
    EXPECT_TRUE(c.mUseBack);
    EXPECT_EQ(c.mCam.mMatrix.m[3][1], 55.0f);
    EXPECT_EQ(c.mCam.mExtent[2], 3.5f);
    EXPECT_EQ(c.mIscMatrix.m[2][0], -4.0f);
    // The 7 was loaded into a bool, so saving again writes 1.
    EXPECT_EQ(readLE32(saved(c).data() + 80), 1u);
}

TEST(IscResource, RefusedFilesLeaveTheFieldsAlone) {
    rISC good;
    good.mIscID = 99;
    const std::vector<u8> base = saved(good);
    struct Case {
        const char* what;
        u32 at, value;  // a word changed
        u32 size;
    };
    for (const Case c :
         {Case{"version 2", 4, 2, rISC::kFileSize}, Case{"other magic", 0, 0x00435348, rISC::kFileSize},
          Case{"short", 0, 0x00435349, 200}, Case{"header only", 0, 0x00435349, 8}, Case{"empty", 0, 0, 0}}) {
        std::vector<u8> b = base;
        // The word is changed while the vector still has its full size, and the cut follows. The
        // short cases write back the regular magic, which leaves the length as their one defect.
        if (c.size >= 8) writeLE32(b.data() + c.at, c.value);
        b.resize(c.size);
        rISC r;
        // The file holds 99 and 0xFF here, so a load that stored fields before refusing would be
        // noticed.
        r.mIscID = 3;
        r.mClustersDisp[0] = 0x10;
        EXPECT_FALSE(loaded(r, b)) << c.what;
        EXPECT_EQ(r.mIscID, 3u) << c.what;
        EXPECT_EQ(r.mClustersDisp[0], 0x10) << c.what;
    }
}

}  // namespace
