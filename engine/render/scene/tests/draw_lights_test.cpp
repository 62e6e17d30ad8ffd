// What the per-draw lighting, shadow, fog and tone-map queries write into a
// recorder.
#include <cmath>
#include <memory>
#include <random>

#include "engine/math/VxConstants.h"
#include "engine/render/device/Scene.h"
#include "testing/SceneDrawFixture.h"

namespace draw_lights_test {

using namespace scenetest;

namespace {

// Runs the scene's per-draw queries against one recording draw and checks what they leave in it.
// Objects built in a test join the scene, scene->update() sorts them into the lists the queries
// walk, and a query then writes constant blocks, resource bindings and shader switches into the
// draw. The checks read those back by slot, so a result left by an earlier call can still be seen
// by a later one, and several tests rely on this to show what a query resets and what it leaves
// alone.
constexpr VxVector4 kSphere = {0.0f, 0.0f, 0.0f, 2.0f};

// The constant-band factor of the spherical harmonics, 1 / (2 * sqrt(pi)), about 0.2821. Expected
// values are built from it instead of typed in as decimals.
f32 c0() { return 1.0f / (2.0f * std::sqrt(kVxPi)); }

TEST_F(SceneDraw, NoApproximateLightLeavesOnlyTheAmbientConstantTerms) {
    uAmbientLight ambient;
    activate(ambient);
    ambient.mColor = {0.5f, 0.25f, 0.125f, 0.0f};
    ambient.mLightMapAtten = 0.75f;
    RecordLight global(false);  // no harmonics of its own
    // The light is marked as a harmonics light but adds nothing, so whatever ends up in the
    // coefficients must come from the ambient light.
    global.setAttr(uLight::ATTR_SH);
    scene->update();
    scene->gatherLights(draw.get(), 1, sScene::GATHER_APPROXIMATE | sScene::GATHER_ENV_CUBE, kSphere);
    EXPECT_TRUE(variant(sScene::OBJ_APPROXIMATE_LIT, sScene::OBJ_APPROXIMATE_UNLIT));
    const std::vector<f32> b = block(sScene::OBJ_LIGHTING, sScene::kLightingFloats);
    ASSERT_EQ(b.size(), sScene::kLightingFloats);
    EXPECT_FLOAT_EQ(b[0], 0.5f);
    EXPECT_FLOAT_EQ(b[3], 0.75f);
    EXPECT_FLOAT_EQ(b[4], 0.75f);
    const f32 colour[3] = {0.5f, 0.25f, 0.125f};
    // Floats 8 to 35 are seven vectors of four. The w of the first three holds c0 times red, green
    // and blue, so float 11 is 0.2821 * 0.5, about 0.141. From float 20 on, ch passes the end of
    // colour, but the i < 20 condition keeps it from being used as an index there.
    for (u32 i = 8; i < 36; ++i) {
        const u32 ch = (i - 8) / 4;
        const f32 expected = i == 35 ? 1.0f : (i < 20 && i % 4 == 3) ? c0() * colour[ch] : 0.0f;
        EXPECT_FLOAT_EQ(b[i], expected) << i;
    }
    // No cube on the ambient light: the default cube (none loaded here).
    EXPECT_EQ(binding(sScene::OBJ_ENV_CUBE).mValue,
              reinterpret_cast<uintptr_t>(scene->getSystemTexture(sScene::TEX_DEFAULT_CUBE)));
}

TEST_F(SceneDraw, ApproximateLightsSumIntoThePackedCoefficients) {
    // The third light stands 30 units away and does not reach the sphere of radius 2. Were it
    // counted, each sum below would hold three lights instead of two.
    RecordLight global(false), local(true), far(true, 127, {30.0f, 0.0f, 0.0f, 1.0f});
    for (RecordLight* l : {&global, &local, &far}) {
        l->setAttr(uLight::ATTR_SH);
        l->sh = 1.0f;
    }
    scene->update();
    // The same sums have to come out of the tree query and of the plain bucket walk.
    for (bool tree : {true, false}) {
        scene->mUseBVH = tree;
        scene->gatherLights(draw.get(), 1, sScene::GATHER_APPROXIMATE, kSphere);
        EXPECT_TRUE(ownDefault(sScene::OBJ_APPROXIMATE_LIT));
        const std::vector<f32> b = block(sScene::OBJ_LIGHTING, sScene::kLightingFloats);
        // Two lights of coefficients k + 1: red R3 = 8, R0 = 2, R6 = 14.
        const f32 s = std::sqrt(kVxPi), c1 = std::sqrt(3.0f) / (3.0f * s), c3 = std::sqrt(5.0f) / (16.0f * s);
        // c1 is about 0.3257, which makes this about -2.606.
        EXPECT_FLOAT_EQ(b[8], -c1 * 8.0f);
        // The w lane mixes two bands: 0.2821 * 2 - 0.0788 * 14 is about -0.540.
        EXPECT_FLOAT_EQ(b[11], c0() * 2.0f - c3 * 14.0f);
        // The cube was not asked for in the gather flags, so its slot is never bound. The ambient
        // test above passes GATHER_ENV_CUBE and gets the default cube instead.
        EXPECT_EQ(binding(sScene::OBJ_ENV_CUBE).mValue, 0u);
    }
}

TEST_F(SceneDraw, ShadowRegionFactorsByGroup) {
    // Group 0 has one region in reach and one 20 units away; group 2 has two in reach. The result
    // must therefore ignore the distant 0.9 and, in group 2, keep 0.5 although 0.125 is registered
    // after it.
    TestRegion a(0, 0.25f, {0, 0, 0, 1}), b(2, 0.5f, {1, 0, 0, 1}), weaker(2, 0.125f, {0, 1, 0, 1}),
        outside(0, 0.9f, {20, 0, 0, 1});
    scene->update();
    scene->gatherLights(draw.get(), 1, sScene::GATHER_SHADOW_REGIONS, kSphere);
    std::vector<f32> f = block(sScene::OBJ_LIGHTING, 8);
    EXPECT_FLOAT_EQ(f[5], 0.25f);
    EXPECT_FLOAT_EQ(f[6], 0.5f);
    // Without the region flag both factors read 0, so the values of the previous gather do not
    // carry over to a draw that did not ask for them.
    scene->gatherLights(draw.get(), 1, 0, kSphere);
    f = block(sScene::OBJ_LIGHTING, 8);
    EXPECT_EQ(f[5], 0.0f);
    EXPECT_EQ(f[6], 0.0f);
}

TEST_F(SceneDraw, LightRecordsInShaderOrderAndUnusedSlotsReset) {
    RecordLight a(true, 90), b(true, 80), c(false, 10);
    a.tag = 1.0f;
    b.tag = 2.0f;
    c.tag = 3.0f;
    // The low 12 bits hold the shader object, 1300, and the bits above them differ between the two
    // handles. Sorting b ahead of the 1304 lights thus shows that the object decides the order,
    // not the light's priority.
    b.setTechniques(0x1000u | 1300u, 0x2000u | 1300u);  // sorts before 1304
    scene->update();
    // Puts a foreign value into the switch of slot 5, one that no light will fill, so that the
    // reset checked below has something to undo.
    draw->setFunction(sScene::OBJ_LIGHT_SLOT_SWITCH + 5, cDraw::shaderObjectId(1300));
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    // Records lie 48 floats apart, and the first float of each is the tag of the light that wrote
    // it.
    const std::vector<f32> records = block(sScene::OBJ_LIGHT_RECORDS, 3 * sScene::kLightRecordFloats);
    // Collected a, b, c by priority; b's shader sorts first, then a and c.
    EXPECT_EQ(records[0], 2.0f);
    EXPECT_EQ(records[48], 1.0f);
    EXPECT_EQ(records[96], 3.0f);
    EXPECT_EQ(block(sScene::OBJ_LIGHT_RECORDS, 4 * 48)[3 * 48], 0.0f);
    // Three lights fill slots 0 to 2. The other five must return to their own defaults in both
    // switch ranges, or the draw would keep shaders chosen by an earlier call.
    for (u32 j = 3; j < 8; ++j) {
        EXPECT_TRUE(ownDefault(sScene::OBJ_LIGHT_SLOT_SWITCH + j)) << j;
        EXPECT_TRUE(ownDefault(sScene::OBJ_LIGHT_SLOT_SWITCH_SECOND + j)) << j;
    }
    // This is 1 / 255: the group value 1 is stored as a fraction of a byte.
    EXPECT_FLOAT_EQ(block(sScene::OBJ_LIGHT_GROUP, 1)[0], 0.003921569f);

    // Maximum 0: no light written, every slot reset.
    a.slots.clear();
    scene->writeLightParams(draw.get(), 1, 0, kSphere);
    EXPECT_TRUE(a.slots.empty());
    for (u32 j = 0; j < 8; ++j) EXPECT_TRUE(ownDefault(sScene::OBJ_LIGHT_SLOT_SWITCH + j));
}

TEST_F(SceneDraw, ApproximateDisableKeysOnThePlainHandleTwice) {
    RecordLight refuses(true, 50), takes(true, 50);
    refuses.tag = 1.0f;
    takes.tag = 2.0f;
    refuses.setApproximateDisable(true);
    scene->update();
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    EXPECT_EQ(block(sScene::OBJ_LIGHT_RECORDS, 1)[0], 1.0f);  // equal keys: registration order
    // With approximate lighting on, the sort key is the sum of two handles: 2608 for the light
    // that refuses and 2604 for the one that takes it. The second light now comes first although
    // it was registered later.
    scene->mUseApproximateLighting = true;
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    // 1304 + 1304 for the refusing light sorts after 1304 + 1300.
    EXPECT_EQ(block(sScene::OBJ_LIGHT_RECORDS, 1)[0], 2.0f);
    EXPECT_EQ(takes.approximates.back(), true);

    // Brute force: every light written approximate-capable, its own bit kept.
    scene->mUseBruteForceLighting = true;
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    EXPECT_TRUE(refuses.approximates.back());
    // Brute force overrides the light's refusal for the write alone; its own setting has to read
    // the same afterwards.
    EXPECT_TRUE(refuses.getApproximateDisable());
    const std::vector<f32> r = block(sScene::OBJ_LIGHT_CLASSES, 10);
    u32 words[10];
    // The block is read back as floats but these words are integers. Copying the bytes keeps the
    // bit patterns, where a conversion would turn a small integer such as 8 into 0.
    std::memcpy(words, r.data(), sizeof words);
    // Approximate handles (1300) are class 0 for both slots.
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], 8u);
    EXPECT_EQ(words[3], 0u);
}

TEST_F(SceneDraw, ShadowRecordsOnlyForADeferredTargetSet) {
    RecordLight a(true, 90), b(true, 10);
    a.tag = 1.0f;
    b.tag = 2.0f;
    scene->update();
    // A target set with the deferred flag. The draw has none attached at first, so the first write
    // below takes the path that gathers no shadow records.
    auto* deferred = new nDraw::Scene(64, 64, 1, 0, nDraw::Scene::FLAG_DEFERRED, 0.0f, 0, 1, 1, 0);
    owned.push_back(deferred);
    // Not wanted: 524 keeps what the last light bound, nothing gathered.
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    // Each light's shadow record starts with its negated tag. The value -2 shows that b, written
    // last, replaced what a had bound.
    EXPECT_EQ(block(sScene::OBJ_SHADOW_RECORDS, 1)[0], -2.0f);
    draw->setScene(deferred);
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    const std::vector<f32> shadows = block(sScene::OBJ_SHADOW_RECORDS, 3 * 48);
    // Now the records are gathered in light order at 48 floats each: a, then b, then a cleared
    // third.
    EXPECT_EQ(shadows[0], -1.0f);
    EXPECT_EQ(shadows[48], -2.0f);
    EXPECT_EQ(shadows[96], 0.0f);
    // Forced forward rendering overrules the attached deferred set, and the slot again holds just
    // the last light's record.
    render->mDeferredLightingForcedForwardRendering = true;
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    EXPECT_EQ(block(sScene::OBJ_SHADOW_RECORDS, 1)[0], -2.0f);
    // Detaches the draw from the target set, which was handed to the fixture's list.
    draw->setScene(nullptr);
}

TEST_F(SceneDraw, ALightWithoutABlockLeavesItsSlotAtTheDefaults) {
    RecordLight fails(true, 90), fine(true, 10);
    fails.failBlock = true;
    fine.tag = 5.0f;
    scene->update();
    scene->writeLightParams(draw.get(), 1, 8, kSphere);
    const std::vector<f32> records = block(sScene::OBJ_LIGHT_RECORDS, 2 * 48);
    // The light that fails keeps slot 0, whose record stays zero, and the next light still writes
    // slot 1. Records are not closed up, so a record's position always matches its slot here.
    EXPECT_EQ(records[0], 0.0f);
    EXPECT_EQ(records[48], 5.0f);
}

TEST_F(SceneDraw, TreeAndBucketWalksWriteTheSameBlocks) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<f32> pos(-15.0f, 15.0f), radius(0.5f, 6.0f);
    // Six priority values for 80 lights produce many ties, and ties are where two different walks
    // would most easily disagree on order.
    std::uniform_int_distribution<u32> priority(0, 5);
    std::vector<std::unique_ptr<RecordLight>> lights;
    for (int i = 0; i < 80; ++i) {
        // One light in ten is global. The order in which the arguments draw from rng is up to the
        // compiler, so scenes may differ between builds. That does no harm, since both walks are
        // compared over the same scene.
        lights.push_back(std::make_unique<RecordLight>(i % 10 != 0, 100 + priority(rng),
                                                       VxVector4{pos(rng), pos(rng), pos(rng), 1.0f}, radius(rng)));
        // Tags start at 1, which keeps a light's record distinct from an empty slot, where the
        // first float is 0.
        lights.back()->tag = static_cast<f32>(i + 1);
        lights.back()->sh = static_cast<f32>(i % 3);
        lights.back()->setAttr(i % 2 ? static_cast<u32>(uLight::ATTR_SH) : 0u);
    }
    scene->update();
    for (int q = 0; q < 40; ++q) {
        const VxVector4 sphere = {pos(rng), pos(rng), pos(rng), radius(rng)};
        newFrame();
        std::vector<f32> got[2][3];
        for (int tree = 0; tree < 2; ++tree) {
            scene->mUseBVH = tree != 0;
            scene->gatherLights(draw.get(), 1, sScene::GATHER_APPROXIMATE, sphere);
            scene->writeLightParams(draw.get(), 1, 8, sphere);
            got[tree][0] = block(sScene::OBJ_LIGHTING, sScene::kLightingFloats);
            got[tree][1] = block(sScene::OBJ_LIGHT_RECORDS, 8 * 48);
            got[tree][2] = block(sScene::OBJ_LIGHT_GROUP, 1);
        }
        // The vectors are compared exactly, so both walks must pick the same eight lights, in the
        // same order, and reach the same sums.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got[0][k], got[1][k]) << "query " << q << " block " << k;
    }
}

TEST_F(SceneDraw, LightGroupValueWrittenOnlyWhenItChanges) {
    sScene::setLightGroupParam(draw.get(), 7);
    // Compares addresses instead of contents: a second block holding the same 7 would read back
    // identically, whereas a new address reveals the extra write.
    const uintptr_t first = binding(sScene::OBJ_LIGHT_GROUP).mValue;
    EXPECT_NEAR(block(sScene::OBJ_LIGHT_GROUP, 1)[0] * 255.0f, 7.0f, 1e-4f);
    sScene::setLightGroupParam(draw.get(), 7);
    EXPECT_EQ(binding(sScene::OBJ_LIGHT_GROUP).mValue, first);
    sScene::setLightGroupParam(draw.get(), 200);
    EXPECT_NE(binding(sScene::OBJ_LIGHT_GROUP).mValue, first);
}

TEST_F(SceneDraw, FogOfTheClassMaskOrTheDefaultSwitches) {
    // Class mask first, then the value the query returns. Both 11 and 22 match mask 0x1, and 22
    // wins as the later entry; 33 would win if its draw view did not exclude it.
    TestFog first(0x1, 11), last(0x3, 22), otherView(0x1, 33);
    otherView.setDrawView(0x2);
    scene->update();
    EXPECT_EQ(scene->findEnvEntry(draw.get(), 0x1), 22u);
    EXPECT_EQ(scene->findEnvEntry(draw.get(), 0x2), 22u);
    // Moves all three fog switches off their defaults first, since the next query, whose mask 0
    // matches no fog, has to put them back.
    for (u32 s : {sScene::OBJ_FOG, sScene::OBJ_FOG_SECOND, sScene::OBJ_FOG_THIRD})
        draw->setFunction(s, cDraw::shaderObjectId(sScene::OBJ_APPROXIMATE_UNLIT));
    EXPECT_EQ(scene->findEnvEntry(draw.get(), 0), shader->getDefaults()[sScene::OBJ_FOG].mValue);
    for (u32 s : {sScene::OBJ_FOG, sScene::OBJ_FOG_SECOND, sScene::OBJ_FOG_THIRD}) EXPECT_TRUE(ownDefault(s)) << s;
}

TEST_F(SceneDraw, ToneMapControlOrTheDefaultBlock) {
    scene->applyToneMap(draw.get());
    // With no control in the scene, a fixed default block is written and the texture slot falls
    // back to its own key.
    EXPECT_EQ(block(sScene::OBJ_TONE_MAP, 4), (std::vector<f32>{0.5f, 2.0f, 1.0f, 1.0f}));
    EXPECT_EQ(binding(sScene::OBJ_TONE_MAP_TEXTURE).mKey, static_cast<u32>(sScene::OBJ_TONE_MAP_TEXTURE));
    TestToneMap control;
    scene->update();
    const uintptr_t before = binding(sScene::OBJ_TONE_MAP).mValue;
    scene->applyToneMap(draw.get());
    EXPECT_EQ(control.writes, 1u);
    // Once a control exists, the block is left to it. This control just counts the call, so an
    // unchanged address shows that the scene no longer writes the default itself.
    EXPECT_EQ(binding(sScene::OBJ_TONE_MAP).mValue, before);
}

// Lives at namespace scope because the clearer below is a lambda without captures and cannot reach
// a local vector.
std::vector<u32> sClearedSlots;

// Shadows by group, limit and kind code; disabled, uncovering and mapped
// shadows are passed over, and groups other than 0 and 1 never taken.
TEST_F(SceneDraw, ShadowsByGroupLimitAndKind) {
    uShadow::setSlotClearer([](cDraw*, u32 slot) { sClearedSlots.push_back(slot); });
    sClearedSlots.clear();
    TestShadow late(0, 4), early(0, 1), middle(0, 3), other(1, 2), disabled(0, 0), uncovered(0, 0, false), odd(2, 0),
        mapped(0, 0);
    disabled.mDisable = 1;
    mapped.mMappedToLight = true;
    scene->update();
    scene->selectObjectShadows(draw.get(), 0x3, 5, 0, kSphere);
    // Group 0 uses slots 0 and 1, filled by ascending second constructor value: early with 1,
    // middle with 3. The third candidate, late with 4, gets no slot. Slots that received no shadow
    // are cleared, so bound and cleared slots together always make up 0 to 3.
    EXPECT_EQ(early.bound, (std::vector<u32>{0}));
    EXPECT_EQ(middle.bound, (std::vector<u32>{1}));
    EXPECT_TRUE(late.bound.empty());
    EXPECT_TRUE(other.bound.empty());
    EXPECT_EQ(sClearedSlots, (std::vector<u32>{2, 3}));

    sClearedSlots.clear();
    scene->selectObjectShadows(draw.get(), 0x2, 2, 1, kSphere);
    // Group 1 begins at slot 2, and both slots of group 0 are cleared now that the group is not
    // selected.
    EXPECT_EQ(other.bound, (std::vector<u32>{2}));
    EXPECT_EQ(sClearedSlots, (std::vector<u32>{0, 1, 3}));

    EXPECT_TRUE(scene->findShadow(draw.get(), 1));
    EXPECT_EQ(other.received, 1u);
    EXPECT_FALSE(scene->findShadow(draw.get(), 3));
    EXPECT_TRUE(scene->findShadow(draw.get(), 0));
    // The counts are unsigned, so a sum of 0 means that neither shadow was handed the draw.
    EXPECT_EQ(mapped.received + disabled.received, 0u);
    EXPECT_TRUE(mapped.bound.empty());

    cUnit target;
    EXPECT_EQ(scene->findShadowFor(&target), nullptr);
    middle.accepted = &target;
    EXPECT_EQ(scene->findShadowFor(&target), &middle);
    EXPECT_EQ(scene->findShadowFor(nullptr), nullptr);

    sClearedSlots.clear();
    sScene::clearShadows(draw.get());
    EXPECT_EQ(sClearedSlots, (std::vector<u32>{0, 1, 2, 3}));
    // The clearer is set on the class, not on an object, and would otherwise stay in force for
    // tests that run later.
    uShadow::setSlotClearer(nullptr);
}

TEST_F(SceneDraw, SceneParametersWhenRecordingStarts) {
    // The inputs are numbered so that the block must read 1 to 16. The type, 8, takes the place of
    // the direction's unused fourth lane, which is why that lane is 0 here.
    scene->mTestParam = {1, 2, 3, 4};
    scene->mTestDirection = {5, 6, 7, 0};
    scene->mTestType = 8;
    scene->mTestColor = {9, 10, 11, 12};
    scene->mDummyColor = {13, 14, 15, 16};
    render->mSRGBEnable = false;
    scene->setupSceneParams(draw.get());
    const std::vector<f32> b = block(sScene::OBJ_TEST_BLOCK, 16);
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(b[i], static_cast<f32>(i + 1));
    u32 flags = 0;
    // All bits set is a NaN when read as a float and would compare unequal even to itself, so the
    // bits are copied into an integer first.
    std::memcpy(&flags, block(sScene::OBJ_SCENE_FLAGS, 1).data(), 4);
    EXPECT_EQ(flags, 0xFFFFFFFFu);
    EXPECT_TRUE(ownDefault(sScene::OBJ_ENCODE_SWITCH));
    EXPECT_EQ(binding(sScene::OBJ_TEST_TEXTURE).mValue, 0u);
    render->mSRGBEnable = true;
    scene->setupSceneParams(draw.get());
    EXPECT_TRUE(variant(sScene::OBJ_ENCODE_SWITCH, sScene::OBJ_ENCODE_SRGB));
}

}  // namespace

}  // namespace draw_lights_test
