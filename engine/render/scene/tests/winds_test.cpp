// Which winds act on a box, from the wind tree and from the bucket.
#include <memory>
#include <vector>

#include "testing/SceneFixture.h"

namespace winds_test {

using namespace scenetest;

namespace {

constexpr VxAABB kBox = {{-1.0f, -1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};

std::vector<uGrassWind*> collect(const sScene& scene, u32 types = 0xFF, u32 groups = 1, VxAABB box = kBox) {
    // Eight null slots are the capacity offered to collectWinds; its return value then cuts the
    // list to the winds found.
    std::vector<uGrassWind*> out(8, nullptr);
    out.resize(scene.collectWinds(8, box, out.data(), types, groups));
    return out;
}

class Winds : public SceneTest, public ::testing::WithParamInterface<bool> {
protected:
    // Each test runs once with the tree and once with the bucket, and both must give the same
    // lists in the same order.
    void SetUp() override { scene.mUseBVH = GetParam(); }
};

TEST_P(Winds, PointWindFirstThenLinesInReversePriority) {
    uGrassWindLine low, high, middle;
    uGrassWindPoint point;
    uGrassWindDirection direction;
    uGrassWindGlobal global;
    low.Priority = 1;
    middle.Priority = 5;
    high.Priority = 9;
    point.Priority = 3;
    for (cUnit* u : std::vector<cUnit*>{&low, &high, &middle, &point, &direction, &global}) activate(*u);
    scene.update();
    // Lines were activated as 1, 9, 5 but come out as 1, 5, 9, so priority decides. The global
    // wind is not listed.
    EXPECT_EQ(collect(scene), (std::vector<uGrassWind*>{&direction, &point, &low, &middle, &high}));
    EXPECT_EQ(collect(scene, 0x4), (std::vector<uGrassWind*>{&low, &middle, &high}));
    EXPECT_EQ(collect(scene, 0xFF, 2), (std::vector<uGrassWind*>{}));
    point.mAttenuation = 1.0f;
    point.mPoint = {5.0f, 0.0f, 0.0f, 0.0f};
    // At x = 5 with attenuation 1 the wind spans 4 to 6, clear of the box ending at 1.
    point.movePassB();
    scene.update();
    EXPECT_EQ(collect(scene, 0x3), (std::vector<uGrassWind*>{&direction}));
    // Touching boxes count.
    point.mPoint = {2.0f, 0.0f, 0.0f, 0.0f};
    // The span is now 2 - 1 = 1 to 3, sharing only the plane x = 1.
    point.movePassB();
    scene.update();
    EXPECT_EQ(collect(scene, 0x2), (std::vector<uGrassWind*>{&point}));
}

TEST_P(Winds, EqualPrioritiesKeepRegistrationOrderAndAFullListDropsTheLowest) {
    std::vector<std::unique_ptr<uGrassWindPoint>> winds;
    for (u32 i = 0; i < 10; ++i) {
        winds.push_back(std::make_unique<uGrassWindPoint>());
        winds.back()->Priority = i < 5 ? 4 : i;
        activate(*winds.back());
    }
    scene.update();
    const auto got = collect(scene);
    ASSERT_EQ(got.size(), 8u);
    // Priorities 9 to 5 come first. Winds 0 to 4 tie at 4, so the three remaining slots go to the
    // earliest registered, and 3 and 4 drop out.
    const u32 expected[] = {9, 8, 7, 6, 5, 0, 1, 2};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(got[i], winds[expected[i]].get()) << i;
}

INSTANTIATE_TEST_SUITE_P(TreeAndBucket, Winds, ::testing::Bool());

}  // namespace

}  // namespace winds_test
