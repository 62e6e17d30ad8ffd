// The sky unit's frame update: time accessors, the sun's course through
// the day and season, the north axis, the scattering coefficients, the
// constant blocks, and the transmittance through the atmosphere and clouds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/VxConstants.h"
#include "engine/world/rSky.h"
#include "engine/world/uSky.h"

namespace sky_unit_test {

namespace {

// Holds one reference to a sky resource for the length of a test. Declare it before the uSky that
// uses it, so that the uSky is destroyed first.
struct HeldSky {
    HeldSky() : p(new rSky()) { p->mRefCount = 1; }
    ~HeldSky() { p->release(); }
    rSky* p;
};

// The direction is a result of move(), so setting mTime (milliseconds since midnight) has no
// effect on it until the next move().
VxVector4 sunAt(uSky& sky, u32 ms) {
    sky.mTime = ms;
    sky.move();
    return sky.getSunDirection();
}

void expectNear(const VxVector4& v, f32 x, f32 y, f32 z, const char* what) {
    EXPECT_NEAR(v.x, x, 2e-5f) << what;
    EXPECT_NEAR(v.y, y, 2e-5f) << what;
    EXPECT_NEAR(v.z, z, 2e-5f) << what;
}

TEST(SkyUnit, TimeAccessorsClampAndKeepTheOtherFields) {
    uSky sky;
    // 03:04:05.678, with a different value in each field so that a setter that disturbs its
    // neighbours shows up.
    sky.mTime = 3 * 3600000 + 4 * 60000 + 5 * 1000 + 678;
    EXPECT_EQ(sky.getHour(), 3);
    EXPECT_EQ(sky.getMinute(), 4);
    EXPECT_EQ(sky.getSecond(), 5);
    sky.setHour(30);
    EXPECT_EQ(sky.getHour(), 23);
    EXPECT_EQ(sky.getMinute(), 4);
    sky.setSecond(9);
    EXPECT_EQ(sky.mTime, (23u * 3600u + 4u * 60u + 9u) * 1000u) << "milliseconds dropped";
    sky.setMinute(75);
    EXPECT_EQ(sky.getMinute(), 59);
}

TEST(SkyUnit, SunCourse) {
    HeldSky res;
    uSky sky;
    sky.setResource(res.p);
    // 0.823136 and 0.567844 are the cosine and sine of 34.6 degrees. Midnight and noon are exact
    // opposites, and with the default north axis east is -X and south is -Z.
    expectNear(sunAt(sky, 0), 0, -0.823136f, 0.567844f, "midnight");
    expectNear(sunAt(sky, 6 * 3600000), -1, 0, 0, "sunrise in the east");
    expectNear(sunAt(sky, 12 * 3600000), 0, 0.823136f, -0.567844f, "noon towards the south");
    res.p->mSeasonAngle = 45;
    expectNear(sunAt(sky, 12 * 3600000), 0.041123f, 0.948752f, -0.313334f, "season 45 at noon");
    res.p->mSeasonAngle = 0;

    // Reverse rotation mirrors the clock: 05:00 must give the direction that 24:00 - 5:00 = 19:00
    // gives without it.
    const VxVector4 plain = sunAt(sky, 86400000 - 5 * 3600000);
    res.p->mReverseRotation = 1;
    expectNear(sunAt(sky, 5 * 3600000), plain.x, plain.y, plain.z, "reverse rotation");
    res.p->mReverseRotation = 0;

    const VxVector4 axis0 = sunAt(sky, 9 * 3600000);
    sky.mNorthAxis = 2;
    // The axis change turns the result about Y, (x, y, z) to (z, y, -x), which carries the default
    // north +Z onto +X. The height of the sun is unaffected.
    expectNear(sunAt(sky, 9 * 3600000), axis0.z, axis0.y, -axis0.x, "north axis +X");
    sky.setResource(nullptr);
}

TEST(SkyUnit, CoefficientsAndBlocks) {
    HeldSky res;
    uSky sky;
    // Read before the first move(), because the index has to change even while no resource is set.
    const u32 before = sky.getBlockIndex();
    sky.move();
    EXPECT_NE(sky.getBlockIndex(), before) << "the block flips also without a resource";
    EXPECT_EQ(sky.getSunColor(0).x, 0.0f);
    sky.setResource(res.p);
    sky.move();
    // The resource's coefficient 0.00093280530 times 0.001. Red is smaller by (650/475)^4 = 3.51,
    // hence 2.66e-7.
    EXPECT_NEAR(sky.getRayleigh().z, 9.328056e-7f, 1e-12f);
    EXPECT_NEAR(sky.getRayleigh().x, 2.6601867e-7f, 1e-12f);
    EXPECT_NEAR(sky.getMie().y, 1.3236485e-6f, 1e-12f);
    EXPECT_TRUE(sky.isDepthMapDirty()) << "first sight of the atmosphere";
    // The flag lasts for one move(): an unchanged atmosphere clears it, and a changed height such
    // as mMieHeight raises it again.
    sky.move();
    EXPECT_FALSE(sky.isDepthMapDirty());
    res.p->mMieHeight = 12.0f;
    sky.move();
    EXPECT_TRUE(sky.isDepthMapDirty());

    const f32* b = sky.getSkyBlock();
    // The block holds the coefficient already multiplied by 4 pi, not the plain value that
    // getRayleigh() returns.
    EXPECT_FLOAT_EQ(b[2], sky.getRayleigh().z * 4.0f * kVxPi);
    EXPECT_EQ(b[3], 100000.0f);
    EXPECT_EQ(b[19], 6367000.0f);
    EXPECT_EQ(b[23], 256.0f);
    EXPECT_FLOAT_EQ(b[34], 1.16f);
    EXPECT_FLOAT_EQ(b[35], -0.8f);
    const f32* f = sky.getFogBlock();
    EXPECT_EQ(f[3], b[3]);
    // These two entries are reciprocals of each other, so they have to change together.
    EXPECT_FLOAT_EQ(f[12] * f[8], 1.0f);
    sky.setResource(nullptr);
}

TEST(SkyUnit, TransmittanceThroughAirAndClouds) {
    HeldSky res;
    uSky sky;
    sky.setResource(res.p);
    sky.move();
    const VxVector4 up = sky.getTransmittance(0.0f, vxVector(0, 1, 0));
    // Straight up through the default Rayleigh atmosphere: 0.75 at the
    // reference wavelength, less haze.
    EXPECT_GT(up.z, 0.6f);
    EXPECT_LT(up.z, 0.76f);
    EXPECT_GT(up.x, up.z) << "red passes more easily than blue";
    // Nearly level: it climbs only 0.02 for each unit travelled sideways.
    const VxVector4 low = sky.getTransmittance(0.0f, vxVector(1, 0.02f, 0));
    EXPECT_LT(low.z, up.z) << "a longer path near the horizon";

    // A cloud layer from 1000 m to 1500 m: looking up from inside it, the
    // path runs from 0 to the top of the layer (500 m at most).
    sky.mCloudiness = 1.0f, sky.mCloudScattering = 1.0f, sky.mCloudThickness = 500.0f;
    // The cloud fields take effect through move(), so it runs after each change and before the
    // transmittance is read.
    sky.move();
    const VxVector4 inside = sky.getTransmittance(120000.0f, vxVector(0, 1, 0));  // 1200 m
    sky.mCloudiness = 0.0f;
    sky.move();
    const VxVector4 clear = sky.getTransmittance(120000.0f, vxVector(0, 1, 0));
    const f32 cloudTerm = 300.0f * 1.0f * 0.001f;  // from 1200 m to 1500 m
    // Both rays cross the same air, so the ratio leaves only the cloud. Dividing its logarithm by
    // 4 pi undoes the exponent: 300 m * 0.001 = 0.3, which makes the clouded ray about 43 times
    // darker.
    EXPECT_NEAR(std::log(clear.y / inside.y) / (4.0f * kVxPi), cloudTerm, 2e-3f);
    sky.setResource(nullptr);
}

}  // namespace

}  // namespace sky_unit_test
