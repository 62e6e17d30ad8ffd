#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/math/VxConstants.h"
#include "engine/math/VxSinTable.h"

namespace {

// Read by a dynamic initialiser of this file, which may run before any other
// file's initialisers: the table must already hold its values then.
struct EarlyReader {
    float quarter = gSinTable.mSin[1024];
    float threeQuarter = gSinTable.mSin[3072];
    float rootStep = gSinTable.mRootStep[17];
};
EarlyReader gEarly;

constexpr float kStep = kVxTwoPi / 4096.0f;

float entryAngle(int i) { return static_cast<float>(i) * kVxTwoPi * 0.000244140625f; }

}  // namespace

TEST(SinTable, HoldsItsValuesBeforeAnyInitialiserRuns) {
    EXPECT_EQ(gEarly.quarter, 1.0f);
    EXPECT_EQ(gEarly.threeQuarter, -1.0f);
    EXPECT_EQ(gEarly.rootStep, 0.015625f);
}

TEST(SinTable, Entries) {
    EXPECT_EQ(gSinTable.mSin[0], 0.0f);
    EXPECT_EQ(gSinTable.mSin[1024], 1.0f);
    EXPECT_NEAR(gSinTable.mSin[2048], 0.0f, 1e-7f);
    EXPECT_EQ(gSinTable.mSin[3072], -1.0f);

    // Every entry is the sine of its single-precision angle, correctly rounded,
    // and at most one unit in the last place from the C library's sinf.
    for (int i = 0; i < VxSinTable::kSize; ++i) {
        const float angle = entryAngle(i);
        const float exact = static_cast<float>(std::sin(static_cast<long double>(angle)));
        ASSERT_EQ(gSinTable.mSin[i], exact) << "entry " << i;
        const float lib = std::sin(angle);
        ASSERT_LE(std::fabs(gSinTable.mSin[i] - lib), std::fabs(std::nextafter(lib, 2.0f) - lib)) << "entry " << i;
        ASSERT_EQ(gSinTable.mRootStep[i], 0.015625f) << "entry " << i;
    }
}

TEST(SinTable, FillWritesTheSameValues) {
    static VxSinTable before;
    std::memcpy(&before, &gSinTable, sizeof before);
    fillSineTable();
    EXPECT_EQ(std::memcmp(&before, &gSinTable, sizeof before), 0);
}

TEST(SinTable, IndexRule) {
    constexpr float pi = kVxPi;
    struct Case {
        float angle;
        int sinIndex;
    };
    const Case cases[] = {
        {0.0f, 0},
        {2.0f * pi, 0},
        {pi / 2.0f, 1024},
        {-pi / 2.0f, 3072},
        {pi, 2048},
        {-kStep, 4095},
        {2.0f * pi + pi / 2.0f, 1024},
        {-4.0f * pi, 0},
        {10.4f * kStep, 10},  // rounds to the nearest step
        {10.6f * kStep, 11},
        {-10.6f * kStep, 4096 - 11},
        {1000.0f * 2.0f * pi + 7.0f * kStep, 7},  // many turns on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sinTableIndex(c.angle), c.sinIndex) << c.angle;
        EXPECT_EQ(cosTableIndex(c.angle), (c.sinIndex + 1024) & 4095) << c.angle;
    }
    EXPECT_EQ(cosTableIndex(0.0f), 1024);
    EXPECT_EQ(tableCos(0.0f), 1.0f);
    EXPECT_EQ(tableSin(-pi / 2.0f), -1.0f);
}

TEST(SinTable, LookUpFollowsTheLibraryWithinHalfAStep) {
    // The error of a nearest-step look-up is at most half a step (plus rounding).
    const float bound = kStep * 0.5f + 1e-6f;
    for (float a = -20.0f; a < 20.0f; a += 0.001237f) {
        ASSERT_NEAR(tableSin(a), std::sin(a), bound) << a;
        ASSERT_NEAR(tableCos(a), std::cos(a), bound) << a;
    }
}
