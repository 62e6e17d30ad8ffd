/*
 * Checks VxRandom against fixed numbers and against itself: known state words and draws for a
 * seed, the closed unit interval, unit vectors, the Gaussian helper and concurrent draws. Edge
 * cases are reached by setting the four state words directly, so the next draw is known in
 * advance. The last two tests work on the shared gRandom; they save its state first and put it
 * back at the end, so later tests continue from the same sequence.
 */
#include <gtest/gtest.h>

#include <vector>

#include <thread>

#include <set>

#include <cmath>

#include "engine/core/VxRandom.h"
#include "engine/math/VxVector.h"

namespace random_test {

namespace {
// The start-up generator is constant-initialised.
constexpr VxRandom kStartup;
// Checked at compile time. These are the words that seeding with 4357 gives below, so a default
// generator and VxRandom(4357) start alike.
static_assert(kStartup.getState(0) == 0xCAB55256u && kStartup.getState(1) == 0x08501947u &&
              kStartup.getState(2) == 0x5C500E44u && kStartup.getState(3) == 0xD9A8FDA2u);
}  // namespace

TEST(VxRandomTest, Seed4357GivesTheKnownStateAndDraws) {
    VxRandom seeded(4357);
    const u32 state[4] = {0xCAB55256u, 0x08501947u, 0x5C500E44u, 0xD9A8FDA2u};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seeded.getState(i), state[i]) << i;
    EXPECT_EQ(seeded.next(), 3155119132u);
    EXPECT_EQ(seeded.next(), 3098798383u);
    EXPECT_EQ(seeded.next(), 3866542666u);

    VxRandom byDefault;
    VxRandom reseeded(99);
    reseeded.seed(4357);
    VxRandom other(4358);
    // One difference in 1000 draws is enough; two seeds may still agree on single draws.
    bool differs = false;
    VxRandom fresh(4357);
    for (int i = 0; i < 1000; ++i) {
        u32 expected = fresh.next();
        ASSERT_EQ(byDefault.next(), expected) << i;
        ASSERT_EQ(reseeded.next(), expected) << i;
        differs |= other.next() != expected;
    }
    EXPECT_TRUE(differs);
}

TEST(VxRandomTest, FloatStaysWithinTheUnitInterval) {
    VxRandom r;
    // A state whose next draw is 0xFFFFFFFF: s0 = 0 leaves s3 ^ (s3 >> 21).
    r.setState(0, 1, 2, 0xFFFFF800u);
    // 0xFFFFF800 >> 21 is 0x7FF, which fills the low 11 bits and makes the draw 0xFFFFFFFF. The
    // result is exactly 1.0f, so callers must allow for the upper end being reached.
    EXPECT_EQ(r.getFloat(), 1.0f);
    r.setState(0, 1, 2, 0);
    EXPECT_EQ(r.getFloat(), 0.0f);
    r.seed(7);
    for (int i = 0; i < 100000; ++i) {
        float f = r.getFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
    }
}

TEST(VxRandomTest, UnitVectors) {
    VxRandom r;
    r.setState(0, 5, 6, 0);  // the first draw is 0
    VxVector4 v{9.0f, 9.0f, 9.0f, 7.0f};
    r.getUnitVector(&v);
    // A draw of 0 maps to the bottom of y's range, and y = -1 leaves no length for x and z.
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 7.0f);  // not written

    for (int i = 0; i < 10000; ++i) {
        r.getUnitVector(&v);
        ASSERT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f);
    }
}

TEST(VxRandomTest, GaussianDrawsTwelveTimesFromTheSharedGenerator) {
    VxRandom saved = gRandom;
    VxRandom copy = gRandom;
    float g = VxRandom::getGaussian01();
    for (int i = 0; i < 12; ++i) copy.next();
    // Equal state words mean that exactly twelve draws were taken, no more and no fewer.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gRandom.getState(i), copy.getState(i));
    EXPECT_GE(g, 0.0f);
    EXPECT_LE(g, 1.0f);

    constexpr int kDraws = 50000;
    double sum = 0, sumSq = 0;
    for (int i = 0; i < kDraws; ++i) {
        double x = VxRandom::getGaussian01();
        ASSERT_GE(x, 0.0);
        ASSERT_LE(x, 1.0);
        sum += x;
        sumSq += x * x;
    }
    double mean = sum / kDraws;
    double sd = std::sqrt(sumSq / kDraws - mean * mean);
    EXPECT_NEAR(mean, 0.5, 0.005);
    // A uniform draw has variance 1/12; the average of twelve has 1/144, hence a deviation of
    // 1/12.
    EXPECT_NEAR(sd, 1.0 / 12.0, 0.003);

    // Twelve draws of 0 sit at the bottom of the range, not past its top.
    gRandom.setState(0, 0, 0, 0);
    // With zero in all four words the generator stays at zero, so all twelve draws are 0.
    EXPECT_EQ(VxRandom::getGaussian01(), 0.0f);
    gRandom.setState(saved.getState(0), saved.getState(1), saved.getState(2), saved.getState(3));
}

// Units moving on the job threads draw from the shared generator side by
// side: together they take exactly the sequence's next draws, each once.
TEST(VxRandomTest, TheSharedGeneratorGivesEachDrawOnceAcrossThreads) {
    const VxRandom saved = gRandom;
    gRandom.seed(99);
    VxRandom alone(99);
    constexpr int kThreads = 4, kEach = 20000;
    // A multiset, because the order between threads is not fixed and a value may come up twice.
    std::multiset<u32> expected;
    for (int i = 0; i < kThreads * kEach; ++i) expected.insert(alone.next());
    std::vector<std::vector<u32>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            // Each thread appends to its own vector, and the outer vector was sized beforehand, so
            // gRandom is the one object they contend for.
            for (int i = 0; i < kEach; ++i) drawn[static_cast<size_t>(t)].push_back(gRandom.next());
        });
    for (std::thread& t : threads) t.join();
    std::multiset<u32> got;
    for (const std::vector<u32>& d : drawn) got.insert(d.begin(), d.end());
    EXPECT_TRUE(got == expected);
    // The end state must also match 80000 single-threaded steps.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gRandom.getState(i), alone.getState(i));
    gRandom.setState(saved.getState(0), saved.getState(1), saved.getState(2), saved.getState(3));
}

}  // namespace random_test
