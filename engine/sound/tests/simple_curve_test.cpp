// The unit-square curve: both forms, mirrored time, the file round trip,
// and files and points that must not break it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/sound/rSoundSimpleCurve.h"

namespace simple_curve_test {

namespace {

// Returns a copy of the bytes, since the stream that holds the buffer is gone when the function
// returns.
std::vector<u8> saved(rSoundSimpleCurve& curve) {
    VxMemoryStream out;
    EXPECT_TRUE(curve.save(&out));
    return std::vector<u8>(out.getBuffer(), out.getBuffer() + out.tell());
}

// Takes the bytes by value: the stream reads from a copy that lives until load() is done, and the
// caller's bytes stay as they were for the next case.
bool loadInto(rSoundSimpleCurve& curve, std::vector<u8> bytes) {
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return curve.load(&in);
}

TEST(SimpleCurve, EvaluatesBothFormsAndRefusesWhatIsOutsideTheSquare) {
    rSoundSimpleCurve straight;
    rSoundSimpleCurve bent;
    // One inner point at (0.5, 0.8). The corners (0, 0) and (1, 1) are implied, so the curve has
    // two segments, and a curve without points is the plain diagonal.
    bent.setPoints({{0.5f, 0.8f}});
    struct Case {
        const rSoundSimpleCurve* curve;
        f32 t;
        bool reverse;
        u32 style;
        // Style 1 is linear between points: t 0.25 on the bent curve lies halfway to (0.5, 0.8)
        // and gives 0.4. Reverse mirrors the time, not the result: 0.25 is read at 0.75 and gives
        // 0.9, where a mirrored result would be 0.6. A t outside 0 to 1 gives -1, and the unknown
        // style 3 gives 0.
        f32 want;
    } cases[] = {
        {&straight, 0.25f, false, 1, 0.25f}, {&straight, 0.25f, true, 1, 0.75f},  {&straight, 0.25f, false, 2, 0.25f},
        {&straight, 0.25f, true, 2, 0.75f},  {&straight, 0.0f, false, 1, 0.0f},   {&straight, 1.0f, false, 1, 1.0f},
        {&bent, 0.0f, false, 2, 0.0f},       {&bent, 1.0f, false, 2, 1.0f},       {&straight, 0.5f, false, 3, 0.0f},
        {&straight, 1.5f, false, 1, -1.0f},  {&straight, -0.1f, false, 2, -1.0f}, {&bent, 0.25f, false, 1, 0.4f},
        {&bent, 0.75f, false, 1, 0.9f},      {&bent, 0.5f, false, 2, 0.8f},       {&bent, 0.25f, true, 1, 0.9f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve->evaluate(c.t, c.reverse, c.style), c.want, 1e-5f)
            << "t " << c.t << " reverse " << c.reverse << " style " << c.style;
    // Style 2 also goes through the point, and a smooth curve can swing past its points, so this
    // sweep checks that it stays within the square.
    for (int i = 0; i <= 100; ++i) {
        const f32 v = bent.evaluate(static_cast<f32>(i) / 100.0f, false, 2);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(SimpleCurve, AFileLoadsBackTheSamePointsAndABrokenOneChangesNothing) {
    rSoundSimpleCurve curve;
    curve.setPoints({{0.2f, 0.1f}, {0.6f, 0.9f}});
    const std::vector<u8> bytes = saved(curve);
    // Makes sure that the halved file and the changed first byte below have something to break.
    ASSERT_GT(bytes.size(), 4u);

    rSoundSimpleCurve back;
    ASSERT_TRUE(loadInto(back, bytes));
    EXPECT_EQ(back.getPointCount(), 2u);
    // Samples before, on, between and after the two points, in both styles, since the count alone
    // would not show a changed coordinate.
    for (f32 t : {0.1f, 0.2f, 0.4f, 0.6f, 0.9f})
        for (u32 style : {1u, 2u}) EXPECT_FLOAT_EQ(back.evaluate(t, false, style), curve.evaluate(t, false, style));

    // Cut short, a wrong magic, nothing at all: refused, the points stay.
    std::vector<u8> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    std::vector<u8> magic = bytes;
    magic[0] = 'X';
    // The same curve takes all three bad files in turn, so a load that cleared it before failing
    // would show in the count or in the value at the point (0.6, 0.9).
    for (const std::vector<u8>& bad : {cut, magic, std::vector<u8>{}}) {
        EXPECT_FALSE(loadInto(back, bad));
        EXPECT_EQ(back.getPointCount(), 2u);
        EXPECT_FLOAT_EQ(back.evaluate(0.6f, false, 1), 0.9f);
    }
}

TEST(SimpleCurve, PointsAtOnePlaceOrOutOfOrderGiveNumbersNotNaN) {
    rSoundSimpleCurve curve;
    // Points at x 0 or 1 fall on the implied corners and two points at 0.5 fall on each other,
    // which gives segments of zero width, where a slope would divide by zero. The third set runs
    // backwards, from 0.7 to 0.3.
    for (const auto& points : std::vector<std::vector<std::pair<f32, f32>>>{
             {{0.0f, 0.5f}}, {{0.5f, 0.2f}, {0.5f, 0.7f}}, {{0.7f, 0.2f}, {0.3f, 0.9f}}, {{1.0f, 0.3f}}}) {
        curve.setPoints(points);
        // Steps of 0.05 land on 0, 0.5 and 1 exactly, the places where the points coincide.
        for (int i = 0; i <= 20; ++i)
            for (u32 style : {1u, 2u}) {
                const f32 v = curve.evaluate(static_cast<f32>(i) / 20.0f, false, style);
                EXPECT_TRUE(std::isfinite(v)) << points.size() << " points, style " << style << ", step " << i;
            }
    }
}

}  // namespace

}  // namespace simple_curve_test
