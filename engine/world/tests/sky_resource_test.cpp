// The sky and star catalogue resources: defaults, file round trips, the
// Rayleigh coefficients, and the files they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/world/rSky.h"

namespace sky_resource_test {

namespace {

// Serialises a resource through a growable stream. The copy ends at tell(), where the written data
// stops, so spare room in the buffer never counts towards the sizes checked below. A failed save
// is reported with EXPECT because gtest's ASSERT macros need a function that returns void.
template <class R>
std::vector<u8> saved(R& r) {
    VxMemoryStream out(0x100, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    EXPECT_TRUE(r.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

// Hands back load()'s own result, so the same helper serves both the round trips and the files
// that must be refused.
template <class R>
bool loaded(R& r, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return r.load(&in);
}

TEST(SkyResource, DefaultsAndRayleighStrength) {
    rSky sky;
    EXPECT_STREQ(sky.getExtension(), "sky");
    EXPECT_EQ(sky.mAttr, 16u);
    EXPECT_NEAR(sky.mRayleighCoefficient, 0.00093280530f, 1e-9f);
    // The vertical transmittance through the default atmosphere is 0.75.
    const f64 column = 25.0 * (1.0 - std::exp(-100.0 / 25.0));
    // The column is 25 * (1 - e^-4) = 24.542, which makes the exponent -0.28768 and the result
    // 0.75.
    EXPECT_NEAR(std::exp(-4.0 * 3.14159265358979 * sky.mRayleighCoefficient * column), 0.75, 1e-5);

    const VxVector4 k = sky.getRayleighCoefficients();
    // These values grow with wavelength: z is 0.01 / 0.0009328 = 10.72, x is (650/475)^4 = 3.51
    // times that, and y is 1.2^4 = 2.07 times that.
    EXPECT_FLOAT_EQ(k.z, 0.01f / sky.mRayleighCoefficient);
    EXPECT_NEAR(k.x / k.z, std::pow(650.0 / 475.0, 4.0), 1e-4);
    EXPECT_NEAR(k.y / k.z, std::pow(570.0 / 475.0, 4.0), 1e-4);
    EXPECT_EQ(k.w, 0.0f);
}

TEST(SkyResource, RoundTripKeepsEveryField) {
    rSky a;
    a.mSunRadiance = {1, 2, 3, 4};
    a.mNightAmbientColor = {0.1f, 0.2f, 0.3f, 0};
    a.mReverseRotation = 1;
    a.mSeasonAngle = 90;
    a.mLatitude = -12.5f;
    a.mSunDistance = 7.0f;
    a.mStarrySkyColor[3] = {0.5f, 0.6f, 0.7f, 0};
    a.mMoonNodeAngle = 33;
    a.mMoonRadiance = {2, 2, 2, 0};
    a.mMoonHaloScale = 0.5f;
    const std::vector<u8> bytes = saved(a);
    EXPECT_EQ(readLE32(bytes.data()), rSky::kMagic);
    EXPECT_EQ(readLE32(bytes.data() + 4), 6u);
    EXPECT_EQ(readLEF32(bytes.data() + 72), -12.5f);
    EXPECT_EQ(bytes[116], 0) << "empty sun texture path";
    // 116 fixed bytes, one zero for the empty path, 120 more bytes and a closing zero: 238 in all.
    // A new or resized field shifts these offsets.
    EXPECT_EQ(bytes.size(), 116u + 1 + 120 + 1);
    rSky b;
    ASSERT_TRUE(loaded(b, bytes));
    // Saving the loaded copy again compares every byte of the file at once, including fields that
    // have no check of their own below.
    EXPECT_EQ(saved(b), bytes);
    EXPECT_EQ(b.mSeasonAngle, 90u);
    EXPECT_EQ(b.mMoonHaloScale, 0.5f);
    EXPECT_EQ(b.mStarrySkyColor[3].y, 0.6f);
    EXPECT_EQ(b.getSunTexture(), nullptr);
}

TEST(SkyResource, RefusedFilesKeepTheFields) {
    rSky good;
    const std::vector<u8> base = saved(good);
    struct Case {
        const char* what;
        u32 version;
        size_t size;
    };
    for (const Case c : {Case{"version 5", 5, base.size()}, Case{"version 7", 7, base.size()},
                         Case{"cut in the moon fields", 6, base.size() - 10}, Case{"no final zero", 6, base.size() - 1},
                         Case{"header only", 6, 8}}) {
        // Each case spoils a fresh copy in one way. The version is patched before the cut, so even
        // the 8-byte file still carries version 6 and is refused for its length alone.
        std::vector<u8> b = base;
        writeLE32(b.data() + 4, c.version);
        b.resize(c.size);
        rSky r;
        // Set before the load to show that a refusal writes nothing. The cut at byte 228 lies far
        // behind the latitude at byte 72, so load() must not store fields as it reads them.
        r.mLatitude = 1.0f;
        r.mMoonHaloScale = 2.0f;
        EXPECT_FALSE(loaded(r, b)) << c.what;
        EXPECT_EQ(r.mLatitude, 1.0f) << c.what;
        EXPECT_EQ(r.mMoonHaloScale, 2.0f) << c.what;
        EXPECT_EQ(r.getSunTexture(), nullptr);
    }
}

TEST(SkyResource, LongPathsAreCutNotRefused) {
    rSky a;
    std::vector<u8> b = saved(a);
    // Replace the empty sun path by 300 characters.
    b.erase(b.begin() + 116);
    // The 300 characters fill bytes 116 to 415, which puts the terminator at 416. The moon fields
    // follow it, so they only read correctly if the reader skips the whole path and not just the
    // part it keeps.
    b.insert(b.begin() + 116, 300, 'a');
    b.insert(b.begin() + 416, 0);
    rSky r;
    EXPECT_TRUE(loaded(r, b));
    EXPECT_EQ(r.mMoonHaloScale, a.mMoonHaloScale);
}

TEST(StarCatalog, LoadReplaceAndRefuse) {
    rStarCatalog written;
    const rStarCatalog::Star stars[2] = {{0.5f, -0.25f, 5800.0f, 1.0f}, {1.5f, 0.75f, 3000.0f, 0.25f}};
    written.setStars(stars, 2);
    const std::vector<u8> two = saved(written);
    // A 12-byte header (magic, version, count) and 16 bytes for each star: 12 + 2 * 16 = 44.
    ASSERT_EQ(two.size(), 12u + 32u);
    EXPECT_STREQ(written.getExtension(), "stc");

    rStarCatalog c;
    ASSERT_TRUE(loaded(c, two));
    ASSERT_EQ(c.getCount(), 2u);
    EXPECT_EQ(c.getStar(1).mTemperature, 3000.0f);
    EXPECT_EQ(c.getStar(0).mDeclination, -0.25f);

    rStarCatalog none;
    const std::vector<u8> empty = saved(none);
    ASSERT_TRUE(loaded(c, empty));
    EXPECT_EQ(c.getCount(), 0u) << "a second file replaces the first";

    struct Case {
        const char* what;
        u32 at, value;
        size_t size;
    };
    // Each case patches one header word and sets a length. Three stars would need 60 bytes where
    // 44 exist; the short header rewrites the correct magic, so only its 6 bytes are at fault.
    for (const Case k :
         {Case{"version 1", 4, 1, two.size()}, Case{"other magic", 0, 0x52415454, two.size()},
          Case{"count past the records", 8, 3, two.size()}, Case{"huge count", 8, 0xFFFFFFFFu, two.size()},
          Case{"short header", 0, rStarCatalog::kMagic, 6}}) {
        // Reloading two stars first gives the zero count below its meaning: a refused file empties
        // the catalogue, whereas a refused sky file leaves its fields alone.
        ASSERT_TRUE(loaded(c, two));
        std::vector<u8> b = two;
        writeLE32(b.data() + k.at, k.value);
        b.resize(k.size);
        EXPECT_FALSE(loaded(c, b)) << k.what;
        EXPECT_EQ(c.getCount(), 0u) << k.what;
    }
}

}  // namespace

}  // namespace sky_resource_test
