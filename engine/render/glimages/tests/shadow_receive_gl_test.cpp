// Lit models receiving a shadow on the GL back end: a box above a floor,
// lit by an ambient and an infinite light. The box alone casts into the
// shadow map (drawn in the caster pass with the shadow's own matrices), and
// the floor draws with the shadow bound as the scene shadow: under the box
// it keeps only the ambient, everywhere else it is as without the shadow.
// Without a shadow bound nothing changes.
#include "ShadowReceiveGlFixture.h"

namespace shadow_receive_gl_test {

using namespace shadowgl;

TEST_F(ShadowReceiveGl, CascadedDirectionalShadowDarkensTheFloorUnderTheBox) {
    uStableShadow stable;
    stable.mLightDir = kTowardsLight;
    stable.mShadowViewDistance = 16.0f;
    stable.mMapSize = kMap;
    ASSERT_TRUE(stable.getCascadeEnable());
    const u32 n = stable.getCascadeCount();
    ASSERT_EQ(n, 3u);
    makeMap(&stable, kMap, n * kMap);
    // The shadow falls away from the light (towards -x), from x -1.2 to 0.
    const Probe probes[] = {{"under the box, past it", -0.9f, 0.0f, true},
                            {"beside the box, towards the light", 1.5f, 0.0f, false},
                            {"in front", 0.0f, 1.5f, false},
                            {"far behind", -0.9f, -3.0f, false},
                            {"near", -0.9f, 2.5f, false}};
    // The camera nearer and farther, so that the shadowed point falls in
    // different cascades; each picks its own matrix.
    bool cascadeSeen[3] = {};
    for (const f32 scale : {0.6f, 1.0f, 1.8f}) {
        SCOPED_TRACE(scale);
        lookFrom(scale);
        std::vector<CasterView> views;
        u32 cascade = n;
        const f32 depthOfProbe = viewDepth(-0.9f, 0.0f, 0.0f);
        for (u32 i = 0; i < n; ++i) {
            uStableShadow::Cascade c;
            stable.computeCascade(view, proj, 0.5f, i, n, false, &c);
            if (cascade == n && depthOfProbe <= c.split) cascade = i;
            const s32 s = static_cast<s32>(kMap), r = static_cast<s32>(i);
            views.push_back({c.view, c.projection, {0, r * s, s, (r + 1) * s}});
        }
        ASSERT_LT(cascade, n) << "the point lies past the shadow";
        cascadeSeen[cascade] = true;
        drawCasters(&stable, views);
        const Image plain = drawScene(nullptr);
        const Image shadowed = drawScene(&stable);
        EXPECT_TRUE(noDriverError());
        expectShadow(plain, shadowed, probes, std::size(probes));
    }
    EXPECT_GE(cascadeSeen[0] + cascadeSeen[1] + cascadeSeen[2], 2) << "the camera distances reached one cascade";
}

TEST_F(ShadowReceiveGl, SpotShadowDarkensTheFloorUnderTheBox) {
    uSpotShadow spot;
    spot.mLightPos = vxVector(1.6f, 3.2f, 0.0f, 1.0f);
    spot.mLightDir = vxNormalize3(vxVector(-2.5f, -3.2f, 0.0f, 0.0f));
    spot.mLightCone = 90.0f;
    spot.mShadowViewDistance = 10.0f;
    spot.mNearClipDistance = 0.5f;
    spot.mMapSize = kMap;
    makeMap(&spot, kMap, kMap);
    CasterView v;
    spot.buildLightMatrices(&v.view, &v.projection);
    const s32 s = static_cast<s32>(kMap);
    v.viewport[0] = 0, v.viewport[1] = 0, v.viewport[2] = s, v.viewport[3] = s;
    drawCasters(&spot, {v});
    const Image plain = drawScene(nullptr);
    const Image shadowed = drawScene(&spot);
    EXPECT_TRUE(noDriverError());
    // From the light at (1.6, 3.2) the box's shadow reaches from x -2.4 to
    // 0 along z 0.
    const Probe probes[] = {{"under the box, past it", -0.9f, 0.0f, true},
                            {"beside the box, towards the light", 1.5f, 0.0f, false},
                            {"in front", 0.0f, 1.5f, false},
                            {"near", -0.9f, 2.5f, false}};
    expectShadow(plain, shadowed, probes, std::size(probes));
}

TEST_F(ShadowReceiveGl, WithoutAShadowTheLightIsWhole) {
    // The floor's lit share at full Lambert of the tilted light: nothing
    // darkens where the box's shadow would fall.
    const Image plain = drawScene(nullptr);
    EXPECT_TRUE(noDriverError());
    const int lit = static_cast<int>(0.8f * (0.25f + 0.75f * kTowardsLight.y) * 255.0f + 0.5f);
    EXPECT_NEAR(redAt(plain, -0.9f, 0.0f), lit, 3);
    EXPECT_NEAR(redAt(plain, 1.5f, 0.0f), lit, 3);
}

TEST_F(ShadowReceiveGl, PointLightFacesWriteTheDistanceOverTheReach) {
    // The box seen from straight above by a point light's face: its top
    // (y 1.6) lies 2.4 below the light at y 4, the reach is 8; a spot's
    // caster writes the depth instead.
    uSpotShadow face;
    face.mLightPos = vxVector(0.0f, 4.0f, 0.0f, 1.0f);
    face.mLightDir = vxVector(0.0f, -1.0f, 0.0f, 0.0f);
    face.mLightCone = 90.0f;
    face.mShadowViewDistance = 8.0f;
    face.mNearClipDistance = 0.5f;
    makeMap(&face, kMap, kMap);
    CasterView v;
    face.buildLightMatrices(&v.view, &v.projection);
    const s32 s = static_cast<s32>(kMap);
    v.viewport[0] = 0, v.viewport[1] = 0, v.viewport[2] = s, v.viewport[3] = s;
    auto centre = [&](const Image& map) {
        f32 value;
        std::memcpy(&value, map.at(kMap / 2, kMap / 2), sizeof value);
        return value;
    };
    drawCasters(&face, {v}, &face.mLightPos, 8.0f);
    const f32 distance = centre(readBack(face.mpDepthMap->getHandle()));
    drawCasters(&face, {v});
    const f32 depth = centre(readBack(face.mpDepthMap->getHandle()));
    EXPECT_TRUE(noDriverError());
    EXPECT_NEAR(distance, 2.4f / 8.0f, 1.0e-3f);
    EXPECT_GT(std::fabs(depth - distance), 0.05f) << "the spot's caster wrote the distance too";
}

}  // namespace shadow_receive_gl_test
