// Which lights light a sphere, from the light tree and from the bucket.
#include <memory>
#include <random>
#include <vector>

#include "testing/SceneFixture.h"

namespace lights_test {

using namespace scenetest;

namespace {

// Checks which lights the scene returns for a sphere and in what order, and that the tree query
// and the plain bucket walk agree. Lights join the scene when constructed, update() sorts them,
// and a query then filters by view, group and distance up to a maximum count. The parameterised
// tests run once per walk, while the random one runs both walks over the same scene. The palette
// allocator, which hands out runs of rows as packed handles, is covered here as well.
constexpr VxVector4 kOrigin = {0.0f, 0.0f, 0.0f, 2.0f};

std::vector<uLight*> collect(const sScene& scene, u32 capacity, VxVector4 sphere = kOrigin, u32 view = 0,
                             u32 groups = 1) {
    // The spare element gives the query real storage even for a capacity of 0. The resize then
    // cuts the vector to the returned count, so no null entries reach the comparisons.
    std::vector<uLight*> out(capacity + 1, nullptr);
    out.resize(scene.collectLights(out.data(), view, groups, capacity, sphere));
    return out;
}

class Lights : public SceneTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { scene.mUseBVH = GetParam(); }
};

TEST_P(Lights, EqualPrioritiesKeepRegistrationOrderAfterGlobals) {
    TestLight a(true, 50), b(true, 50), high(true, 90), global(false, 50), c(true, 50);
    scene.update();
    // A global light comes before the local lights of its own priority only.
    EXPECT_EQ(collect(scene, 8), (std::vector<uLight*>{&high, &global, &a, &b, &c}));
}

TEST_P(Lights, LowestPrioritiesDropAtTheMaximum) {
    std::vector<std::unique_ptr<TestLight>> lights;
    // Given out of order, so a sorted result cannot come from registration order. Of the ten
    // lights, those with priorities 10 and 20 are dropped, and the last one returned has 100 - 10
    // * 7 = 30.
    for (u32 p : {40u, 70u, 10u, 90u, 60u, 20u, 80u, 30u, 50u, 100u})
        lights.push_back(std::make_unique<TestLight>(true, p));
    scene.update();
    const std::vector<uLight*> got = collect(scene, 8);
    ASSERT_EQ(got.size(), 8u);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(got[i]->getPriority(), 100u - 10u * i);
}

TEST_P(Lights, UnusableAndDistantLightsAreLeftOut) {
    TestLight near(true), far(true, 127, {10.0f, 0.0f, 0.0f, 1.0f}), otherGroup(true), otherView(true), noShader(true),
        hidden(true), global(false);
    otherGroup.mGroup = 2;
    otherView.setDrawView(0x2);
    hidden.setDisplaySwitch(false);
    noShader.clearTechnique();
    scene.update();
    EXPECT_EQ(collect(scene, 8), (std::vector<uLight*>{&global, &near}));
    // View 1 corresponds to bit 0x2 of a light's view mask, which lets otherView in. The lights
    // with the default mask are seen in both views.
    EXPECT_EQ(collect(scene, 8, kOrigin, 1), (std::vector<uLight*>{&global, &near, &otherView}));
    // The sphere now sits on the far light but asks for group 2. The far light is not in that
    // group, the one that is lies out of reach, and the global light is bound by the group mask as
    // well.
    EXPECT_EQ(collect(scene, 8, {10.0f, 0.0f, 0.0f, 0.5f}, 0, 2), (std::vector<uLight*>{}));
    // The single place goes to the global light, which leads the local light of equal priority.
    EXPECT_EQ(collect(scene, 1), (std::vector<uLight*>{&global}));
    EXPECT_EQ(collect(scene, 0), (std::vector<uLight*>{}));
}

INSTANTIATE_TEST_SUITE_P(TreeAndBucket, Lights, ::testing::Bool());

TEST_F(SceneTest, TreeAndBucketWalksAgreeOverRandomScenes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<f32> pos(-20.0f, 20.0f), radius(0.5f, 6.0f);
    // Seven priorities for 60 lights force many ties. The group masks run from 1 to 3 and are
    // never 0, so no light or query is without a group.
    std::uniform_int_distribution<u32> priority(0, 6), groups(1, 3);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::unique_ptr<TestLight>> lights;
        for (int i = 0; i < 60; ++i) {
            lights.push_back(std::make_unique<TestLight>(i % 9 != 0, 100 + priority(rng),
                                                         VxVector4{pos(rng), pos(rng), pos(rng), 1.0f}, radius(rng)));
            lights.back()->mGroup = groups(rng);
        }
        scene.update();
        for (int q = 0; q < 20; ++q) {
            const VxVector4 sphere = {pos(rng), pos(rng), pos(rng), radius(rng)};
            const u32 mask = groups(rng);
            scene.mUseBVH = true;
            const auto tree = collect(scene, 8, sphere, 0, mask);
            scene.mUseBVH = false;
            const auto walk = collect(scene, 8, sphere, 0, mask);
            EXPECT_EQ(tree, walk) << "round " << round << " query " << q;
        }
        // Switches the trees back on before the next round's update(), because updating with them
        // off would leave the new lights out of the tree.
        scene.mUseBVH = true;
    }
}

TEST_F(SceneTest, PaletteRunsFirstFit) {
    // A handle packs the texture index in the low 12 bits, the first unit of 8 rows from bit 12,
    // and the number of units from bit 24.
    for (u32 i = 0; i < 20; ++i) EXPECT_EQ(scene.allocPaletteRows(8), (i << 12) | (1u << 24));
    EXPECT_EQ(scene.getPaletteMask(0), 0xFFFFFu);
    // 100 rows need 13 units. The first mask has 20 of its 32 taken and 12 free, so the run goes
    // to the second one: runs are never split.
    EXPECT_EQ(scene.allocPaletteRows(100), 1u | (13u << 24));
    EXPECT_EQ(scene.getPaletteMask(1), 0x1FFFu);
    // 256 rows are all 32 units of a mask, the longest run there is. Neither earlier mask is
    // empty, so a third is used.
    const u32 whole = scene.allocPaletteRows(256);
    EXPECT_EQ(whole, 2u | (32u << 24));
    EXPECT_EQ(scene.getPaletteMask(2), 0xFFFFFFFFu);
    EXPECT_EQ(scene.allocPaletteRows(257), sScene::kPaletteNone);
    EXPECT_EQ(scene.allocPaletteRows(0xFFFFFFFFu), sScene::kPaletteNone);  // the block total would wrap

    scene.freePaletteRows(whole);
    EXPECT_EQ(scene.allocPaletteRows(256), whole);
    const u32 middle = (5u << 12) | (1u << 24);
    scene.freePaletteRows(middle);
    // Three rows still cost a whole unit, and the search finds the freed hole before the space at
    // the end.
    EXPECT_EQ(scene.allocPaletteRows(3), middle);

    // Handles that would reach past the masks change nothing.
    for (u32 bad : {64u | (1u << 24), (32u << 12) | (1u << 24), (31u << 12) | (2u << 24), sScene::kPaletteNone})
        scene.freePaletteRows(bad);
    EXPECT_EQ(scene.getPaletteMask(0), 0xFFFFFu);
    EXPECT_EQ(scene.getPaletteMask(1), 0x1FFFu);

    // Asking for no rows gives handle 0, whose length is zero, and not the failure marker.
    EXPECT_EQ(scene.allocPaletteRows(0), 0u);
    scene.reset();
    EXPECT_EQ(scene.getPaletteMask(0), 0u);
}

}  // namespace

}  // namespace lights_test
