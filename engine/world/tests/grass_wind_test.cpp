// The grass wind animation resource: its file, its tracks' values and the
// refusal of damaged files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/scene/rGrassWind.h"

namespace grass_wind_test {

namespace {

using Bytes = std::vector<u8>;

void put32(Bytes& b, u32 v) {
    // The old size is kept as an offset, and data() is read only after the resize, which may move
    // the buffer.
    const size_t at = b.size();
    b.resize(at + 4);
    writeLE32(b.data() + at, v);
}
void putF(Bytes& b, f32 v) {
    u32 bits;
    // Copies the bit pattern; a plain conversion would turn 2.0f into the integer 2.
    std::memcpy(&bits, &v, 4);
    put32(b, bits);
}
// Packs the frame from bit 17 up and the 16-bit value into bits 1 to 16, leaving bit 0 clear. A
// value above 65535 would run into the frame.
u32 key(u32 frame, u32 value) { return frame << 17 | value << 1; }

struct Track {
    std::string name;
    f32 max, min;
    std::vector<u32> keys;
};

// The track count lies at offset 22 and the first track at 26: 8 bytes of magic, version and
// padding, three 32-bit fields and two flag bytes come before. The damage cases below patch bytes
// by these offsets, so a change of layout must reach them too.
Bytes grwFile(const std::vector<Track>& tracks, u16 padding = 0) {
    Bytes b = {'G', 'R', 'W', 0, 0x44, 0x0D, static_cast<u8>(padding), static_cast<u8>(padding >> 8)};
    put32(b, 0x1234);  // class identifier
    put32(b, 240);  // frames
    put32(b, 5);  // priority
    b.push_back(1);  // loop
    b.push_back(0);  // auto death
    put32(b, static_cast<u32>(tracks.size()));
    for (const Track& t : tracks) {
        // The stored length leaves out the terminating zero, which is written as an extra byte
        // after the name.
        put32(b, static_cast<u32>(t.name.size()));
        b.insert(b.end(), t.name.begin(), t.name.end());
        b.push_back(0);
        putF(b, t.max);
        putF(b, t.min);
        put32(b, static_cast<u32>(t.keys.size()));
        for (u32 k : t.keys) put32(b, k);
    }
    return b;
}

bool load(rGrassWind& r, const Bytes& b) {
    // For empty input a one-byte buffer gives the stream a real pointer, while the length passed
    // on is still 0. The copy also lets a const argument feed a stream that takes writable memory.
    Bytes copy = b.empty() ? Bytes(1) : b;
    VxMemoryStream s(copy.data(), static_cast<u32>(b.size()), VxMemoryStream::FLAG_READ);
    return r.load(&s);
}

Bytes save(rGrassWind& r) {
    VxMemoryStream out(0x1000, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&out));
    // The buffer may be larger than what was written, so tell() marks where the file ends.
    return Bytes(out.getBuffer(), out.getBuffer() + out.tell());
}

const std::vector<Track> kTracks = {{"mPower", 2.0f, -1.0f, {key(0, 0), key(10, 65535)}}, {"", 1.0f, 0.0f, {}}};

TEST(GrassWind, LoadsAndSavesTheSameBytes) {
    rGrassWind r;
    ASSERT_TRUE(load(r, grwFile(kTracks, 0xBEEF)));  // padding is not read
    EXPECT_EQ(r.mDTI, 0x1234u);
    EXPECT_EQ(r.mMaxFrame, 240u);
    EXPECT_EQ(r.mPriority, 5u);
    EXPECT_TRUE(r.mLoop);
    EXPECT_FALSE(r.mAutoDeath);
    ASSERT_EQ(r.getParamSetNum(), 2u);
    EXPECT_STREQ(r.getParamSet(0)->mName.getText(), "mPower");
    EXPECT_EQ(r.getParamSet(0)->mMax, 2.0f);
    EXPECT_EQ(r.getParamSet(0)->mMin, -1.0f);
    EXPECT_EQ(r.getParamSet(0)->mParamNum, 2u);
    // Written back with zero padding; the empty name as length 0 and a zero byte.
    const Bytes out = save(r);
    EXPECT_EQ(out, grwFile(kTracks));
    rGrassWind again;
    ASSERT_TRUE(load(again, out));
    EXPECT_EQ(save(again), out);
}

TEST(GrassWind, TrackValues) {
    rGrassWind r;
    ASSERT_TRUE(load(r, grwFile({{"a", 1, 0, {key(0, 0), key(10, 65535)}}, {"b", 1, 0, {key(4, 32768)}}})));
    const rGrassWind::cParamSet* a = r.getParamSet(0);
    struct Case {
        f32 frame, value;
    };
    // Values run linearly between keys: frame 9.5 of 10 gives 0.95 of the range from mMin 0 to
    // mMax 1. Past the last key its value holds.
    for (const Case& c : {Case{9.5f, 0.95f}, Case{10.0f, 1.0f}, Case{500.0f, 1.0f}, Case{0.0f, 0.0f}})
        EXPECT_NEAR(a->evaluate(c.frame), c.value, 1e-6) << c.frame;
    // A single key gives its value at every frame tried, also before its own frame 4. 65535 stands
    // for the full range.
    for (f32 f : {0.0f, 4.0f, 99.0f}) EXPECT_NEAR(r.getParamSet(1)->evaluate(f), 32768.0f / 65535.0f, 1e-6) << f;
    rGrassWind::cParamSet none;
    EXPECT_EQ(none.evaluate(3.0f), 0.0f);
}

TEST(GrassWind, DamagedFilesAreRefusedWholeAndTheOldTracksStay) {
    const Bytes good = grwFile(kTracks);
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';
    Bytes wrongVersion = good;
    wrongVersion[4] = 0x45;
    Bytes manyKeys = grwFile({{"a", 1, 0, {key(0, 1)}}});
    // The file ends with the key count and one 4-byte key, so the count sits 8 bytes from the end.
    // Times 4 bytes this count is 2^32, which becomes 0 in 32-bit arithmetic, so a size check has
    // to be made without that product.
    writeLE32(manyKeys.data() + manyKeys.size() - 8,
              0x40000000u);  // key count past the file
    // One character over the limit; the length field and the data agree, so only the limit can
    // refuse it.
    Bytes longName = grwFile({{std::string(256, 'n'), 1, 0, {}}});
    Bytes unterminated = grwFile({{"abc", 1, 0, {}}});
    // First track at 26, 4 bytes of length, 3 of name: offset 33 is the terminator.
    unterminated[26 + 4 + 3] = 'x';
    Bytes manyTracks = good;
    writeLE32(manyTracks.data() + 22, 3);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"magic", wrongMagic},
        {"version", wrongVersion},
        {"short header", Bytes(good.begin(), good.begin() + 20)},
        {"keys past the end", manyKeys},
        {"name longer than 255", longName},
        {"name not terminated", unterminated},
        {"more tracks than bytes", manyTracks},
        {"cut inside a track", Bytes(good.begin(), good.end() - 3)},
    };
    for (const auto& c : cases) {
        rGrassWind r;
        // The good file goes in first, so a refused load that had already replaced part of the
        // state would show up in the bytes saved afterwards.
        ASSERT_TRUE(load(r, good));
        EXPECT_FALSE(load(r, c.bytes)) << c.name;
        EXPECT_EQ(r.getParamSetNum(), 2u) << c.name;
        EXPECT_EQ(save(r), good) << c.name;
    }
}

}  // namespace

}  // namespace grass_wind_test
