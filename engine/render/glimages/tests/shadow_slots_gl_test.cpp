// Per-object shadows and the shadow filters on the GL back end, in the box
// and floor scene: a spot shadow of the box bound into a per-object slot
// darkens the floor under the box as the scene shadow does, an empty slot
// changes nothing, and a group 1 slot only darkens a light that weighs group
// 1. The filter of a depth map follows the shadow's PCF setting: the plain
// filter gives a hard edge, the wide PCF variant a ramp several texels wide.
#include "ShadowReceiveGlFixture.h"

namespace shadow_slots_gl_test {

using namespace shadowgl;

namespace {

class ShadowSlotsGl : public ShadowReceiveGl {
protected:
    // A spot light above and beside the box; its map of size x size texels
    // holds the box.
    void makeSpot(uSpotShadow* spot, u32 size) {
        spot->mLightPos = vxVector(1.6f, 3.2f, 0.0f, 1.0f);
        spot->mLightDir = vxNormalize3(vxVector(-2.5f, -3.2f, 0.0f, 0.0f));
        spot->mLightCone = 90.0f;
        spot->mShadowViewDistance = 10.0f;
        spot->mNearClipDistance = 0.5f;
        spot->mMapSize = size;
        makeMap(spot, size, size);
        CasterView v;
        spot->buildLightMatrices(&v.view, &v.projection);
        const s32 s = static_cast<s32>(size);
        v.viewport[0] = 0, v.viewport[1] = 0, v.viewport[2] = s, v.viewport[3] = s;
        drawCasters(spot, {v});
    }

    // Floor pixels (as the plain picture shows them lit) that the shadowed
    // picture shows in full shadow, and between shadow and light.
    struct Edge {
        u32 dark = 0, between = 0;
    };
    static Edge edgeOf(const Image& plain, const Image& shadowed, int lit) {
        Edge e;
        for (u32 y = 0; y < shadowgl::kSize; ++y)
            for (u32 x = 0; x < shadowgl::kSize; ++x) {
                if (std::abs(plain.at(x, y)[0] - lit) > 2) continue;
                const int r = shadowed.at(x, y)[0];
                if (r <= kAmbientOnly + 6)
                    ++e.dark;
                else if (r < lit - 6)
                    ++e.between;
            }
        return e;
    }

    // The floor's red under the ambient alone (0.8 * 0.25) and fully lit.
    static constexpr int kAmbientOnly = 51;
    static int floorLit() { return static_cast<int>(0.8f * (0.25f + 0.75f * kTowardsLight.y) * 255.0f + 0.5f); }

    // The box's shadow from the spot reaches from x -2.4 to 0 along z 0.
    static constexpr Probe kShadowed[] = {{"under the box, past it", -0.9f, 0.0f, true},
                                          {"beside the box, towards the light", 1.5f, 0.0f, false},
                                          {"in front", 0.0f, 1.5f, false},
                                          {"near", -0.9f, 2.5f, false}};
    static constexpr Probe kUnchanged[] = {{"under the box, past it", -0.9f, 0.0f, false},
                                           {"beside the box, towards the light", 1.5f, 0.0f, false},
                                           {"in front", 0.0f, 1.5f, false}};
};

}  // namespace

TEST_F(ShadowSlotsGl, ASlotShadowDarkensWhereItsCasterHidesTheFloor) {
    uSpotShadow spot;
    makeSpot(&spot, kMap);
    const Image plain = drawScene(nullptr);
    // Group 0's slots, with the light's default weights (group 0 in full).
    for (const u32 slot : {0u, 1u}) {
        SCOPED_TRACE(slot);
        const Image image = drawScene(nullptr, [&](cDraw* d) { spot.bindReceiveSlot(d, slot); });
        expectShadow(plain, image, kShadowed, std::size(kShadowed));
    }
    // A slot bound and cleared again, and a shadow that does not draw (no
    // map bound): nothing changes.
    const Image cleared = drawScene(nullptr, [&](cDraw* d) {
        spot.bindReceiveSlot(d, 0);
        uShadow::clearReceiveSlot(d, 0);
    });
    expectShadow(plain, cleared, kUnchanged, std::size(kUnchanged));
    spot.mDrawEnable = false;
    const Image notDrawing = drawScene(nullptr, [&](cDraw* d) { spot.bindReceiveSlot(d, 1); });
    expectShadow(plain, notDrawing, kUnchanged, std::size(kUnchanged));
    spot.mDrawEnable = true;
    // The scene shadow empties the slots bound before it.
    const Image emptied = drawScene(nullptr, [&](cDraw* d) {
        spot.bindReceiveSlot(d, 0);
        uSpotShadow other;
        other.bindReceiver(d, false, true);
    });
    expectShadow(plain, emptied, kUnchanged, std::size(kUnchanged));
    EXPECT_TRUE(noDriverError());
}

TEST_F(ShadowSlotsGl, GroupOneSlotsDarkenOnlyALightThatWeighsGroupOne) {
    uSpotShadow spot;
    makeSpot(&spot, kMap);
    const Image plain = drawScene(nullptr);
    auto inSlot2 = [&](cDraw* d) { spot.bindReceiveSlot(d, 2); };
    // The default light weighs group 1 with 0.
    expectShadow(plain, drawScene(nullptr, inSlot2), kUnchanged, std::size(kUnchanged));
    sun->mShadowGroup1 = 1.0f;
    expectShadow(plain, drawScene(nullptr, inSlot2), kShadowed, std::size(kShadowed));
    // Half the weight: half the light's share is taken.
    sun->mShadowGroup1 = 0.5f;
    const Image half = drawScene(nullptr, inSlot2);
    const int full = redAt(plain, -0.9f, 0.0f);
    EXPECT_NEAR(redAt(half, -0.9f, 0.0f), (full + kAmbientOnly) / 2, 4);
    // Group 0 weighed 0: its slots leave the light whole.
    sun->mShadowGroup0 = 0.0f;
    sun->mShadowGroup1 = 0.0f;
    expectShadow(plain, drawScene(nullptr, [&](cDraw* d) { spot.bindReceiveSlot(d, 0); }), kUnchanged,
                 std::size(kUnchanged));
    EXPECT_TRUE(noDriverError());
}

TEST_F(ShadowSlotsGl, ThePcfSettingWidensTheShadowEdge) {
    // A small map, so that its texels are several pixels across the floor.
    uSpotShadow spot;
    makeSpot(&spot, 32);
    const Image plain = drawScene(nullptr);
    const int lit = floorLit();
    struct Result {
        u32 pcf;
        Edge edge;
    };
    std::vector<Result> results;
    for (const u32 pcf : {7u, 0u, 1u, 2u}) {
        spot.mPCFType = pcf;
        results.push_back({pcf, edgeOf(plain, drawScene(&spot), lit)});
        // Under the box the shadow stays whole with every filter.
        EXPECT_NEAR(redAt(drawScene(&spot), -0.9f, 0.0f), kAmbientOnly, 6) << pcf;
    }
    for (const Result& r : results) {
        SCOPED_TRACE(r.pcf);
        EXPECT_GT(r.edge.dark, 50u) << "the box casts a shadow";
    }
    const Edge& hard = results[0].edge;
    const Edge& box4 = results[1].edge;
    const Edge& bilinear = results[2].edge;
    const Edge& wide = results[3].edge;
    // The plain filter reads one texel: lit or not, nothing between.
    EXPECT_LE(hard.between, 2u);
    // One texel of ramp for the four-tap kinds, three or more for sixteen.
    EXPECT_GT(box4.between, hard.between + 10);
    EXPECT_GT(bilinear.between, hard.between + 10);
    EXPECT_GT(wide.between, 2 * bilinear.between);
    EXPECT_GT(wide.between, 2 * box4.between);
    EXPECT_TRUE(noDriverError());
}

}  // namespace shadow_slots_gl_test
