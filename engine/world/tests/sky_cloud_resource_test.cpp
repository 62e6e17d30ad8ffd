// The cloud shape resource: defaults, the file layout and round trip, and
// the files it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/world/rCloud.h"

namespace sky_cloud_resource_test {

namespace {

// The buffer starts at 256 bytes and a default cloud takes 1207, so FLAG_GROW is needed. The bytes
// are copied up to tell(), which leaves out unused buffer space and lets the result outlive the
// stream.
std::vector<u8> saved(rCloud& r) {
    VxMemoryStream out(0x100, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

// The bytes are taken by value: the stream reads from this copy, which lives until load() has
// returned, and the caller's vector stays as it was.
bool loaded(rCloud& r, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

TEST(CloudResource, DefaultsAndLayout) {
    rCloud c;
    EXPECT_STREQ(c.getExtension(), "cld");
    EXPECT_EQ(c.mSeed, -1);
    EXPECT_EQ(c.mPuffScale[15], 1.0f);
    EXPECT_EQ(c.mLifeTime, 7200u);
    const std::vector<u8> b = saved(c);
    // 1206 bytes of fields are followed by the single zero byte that ends an empty path. The
    // offsets below are positions in the file, so a field added or resized moves those behind it.
    ASSERT_EQ(b.size(), 1207u) << "the fields and an empty path";
    EXPECT_EQ(readLE32(b.data()), 0x44554C43u);
    EXPECT_EQ(readLE32(b.data() + 4), 2u);
    // The seed takes two bytes in the file, so the default of -1 reads back as 0xFFFF.
    EXPECT_EQ(readLE16(b.data() + 8), 0xFFFFu);
    EXPECT_EQ(readLEF32(b.data() + 1072), 1.0f);
    EXPECT_EQ(readLE32(b.data() + 1174), 7200u);
    EXPECT_EQ(readLEF32(b.data() + 1178), 10000.0f);
    EXPECT_EQ(readLE32(b.data() + 1202), 0xFF808080u);
    EXPECT_EQ(b[1206], 0);
}

TEST(CloudResource, RoundTrip) {
    rCloud a;
    a.mSeed = 42, a.mBaseRate30 = 1, a.mPuffNum = 3, a.mOriented = 1, a.mFlipFlags = 2;
    a.mPuffPos[2] = {1, 2, 3, 0};
    a.mPuffVelocity[1] = {0, -1, 0, 0};
    a.mPuffSize[2] = 50.0f;
    a.mPuffTime[1] = 300;
    a.mPuffRect[2][3] = 128;
    a.mPuffAngle[0] = {90, 0, 45, 0};
    a.mPuffRotOrder[0] = 5;
    a.mTimeJitter = 30;
    a.mReserved[2] = 7.0f;
    a.mGrowSpeed = 0.5f;
    a.mColorA = 0x80402010u;
    const std::vector<u8> bytes = saved(a);
    rCloud b;
    ASSERT_TRUE(loaded(b, bytes));
    // Saving the loaded copy again compares the whole file, which catches a field that is written
    // but not read back. A field left out of both directions would pass here, so some are also
    // checked by name.
    EXPECT_EQ(saved(b), bytes);
    EXPECT_EQ(b.mSeed, 42);
    EXPECT_EQ(b.mPuffPos[2].z, 3.0f);
    EXPECT_EQ(b.mPuffRect[2][3], 128u);
    EXPECT_EQ(b.mPuffRotOrder[0], 5u);
    EXPECT_EQ(b.mReserved[2], 7.0f);
    EXPECT_EQ(b.mColorA, 0x80402010u);
    EXPECT_EQ(b.getCloudTexture(), nullptr);
}

TEST(CloudResource, RefusedFilesKeepTheFields) {
    rCloud good;
    const std::vector<u8> base = saved(good);
    struct Case {
        const char* what;
        u32 version;
        size_t size;
    };
    for (const Case c : {Case{"version 1", 1, base.size()}, Case{"version 3", 3, base.size()}, Case{"no path", 2, 1206},
                         Case{"cut in the tables", 2, 700}, Case{"header only", 2, 8}}) {
        // The version is patched before the cut. The shortest case keeps 8 bytes, just enough to
        // hold the version at bytes 4 to 7, and 1206 drops nothing but the path's end.
        std::vector<u8> b = base;
        writeLE32(b.data() + 4, c.version);
        b.resize(c.size);
        rCloud r;
        // 5 differs from the 7200 stored in the file, so a load that fills in fields before it
        // refuses the file shows up here.
        r.mLifeTime = 5;
        r.mPuffNum = 2;
        EXPECT_FALSE(loaded(r, b)) << c.what;
        EXPECT_EQ(r.mLifeTime, 5u) << c.what;
        EXPECT_EQ(r.mPuffNum, 2u) << c.what;
    }
    // A puff count past the tables is held to them.
    std::vector<u8> b = base;
    // Byte 11 of the file is the puff count. 40 loads as 16, which matches the last mPuffScale
    // index of 15, and the file is accepted, not refused.
    b[11] = 40;
    rCloud r;
    ASSERT_TRUE(loaded(r, b));
    EXPECT_EQ(r.mPuffNum, 16u);
}

}  // namespace

}  // namespace sky_cloud_resource_test
