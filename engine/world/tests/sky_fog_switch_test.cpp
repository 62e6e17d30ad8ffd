// The scene's fog search on the null device with the built shader package:
// which fog switches a draw gets from the sky's fog unit, from a colour or
// scattering fog and from no fog at all, and that the model program finds a
// combination of the package for each of them, reading the fog's constants
// only when a fog applies.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/model/uModelSky.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"
#include "engine/scene/sUnit.h"
#include "engine/world/rSky.h"
#include "engine/world/tests/scenefx_fixture.h"
#include "engine/world/uColorFog.h"
#include "engine/world/uSky.h"
#include "engine/world/uSkyFog.h"

namespace sky_fog_switch_test {

namespace {

// Slots of the draw's bindings. The sky's fog writes its variant to the first two, and the third
// is the blend switch, whose default value the search returns when no fog applies.
constexpr u32 kFogSwitch = 1222, kFogPair = 1229, kFogBlend = 1202;

struct HeldSky {
    HeldSky() : p(new rSky()) { p->mRefCount = 1; }
    ~HeldSky() { p->release(); }
    rSky* p;
};

class SkyFogSwitch : public scenefxtest::SceneFxFixture {
protected:
    void SetUp() override {
        SceneFxFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would go on with a fixture that is not set up.
        if (HasFatalFailure()) return;
        scenes = std::make_unique<sScene>();
        units = sUnit::create<sUnit>();
        draw->mDrawModeAny = 1;
        draw->mView = 0;
        technique = shader->findObjectByName("TMaterialStd");
        plain = shader->findObjectByName("VF_pos3f_uv2f");
        skin = shader->findObjectByName("VFModelSkin");
        // 0 is the lookup's answer for an unknown name, and modelProgram() must not be called with
        // it.
        ASSERT_NE(technique, 0u);
        ASSERT_NE(plain, 0u);
        ASSERT_NE(skin, 0u);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the units with their fogs first, then the
        // scenes, then the base fixture.
        units.reset();
        scenes.reset();
        SceneFxFixture::TearDown();
    }

    // The unit passes of a frame, then the scene's sorting.
    void frame() {
        // The scene is updated last, after all unit passes, so that its fog list is sorted for the
        // state the units have reached in this frame.
        units->update();
        units->updatePassC();
        units->updatePassB();
        scenes->update();
    }

    // A sky with a resource and its fog unit, on the units' line 3.
    uSky* addSky(HeldSky& res) {
        auto* sky = new uSky();
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. The units take the sky over, so the returned pointer is valid as long as they
        // keep it.
        EXPECT_TRUE(units->addUnit(3, sky, 0));
        sky->setResource(res.p);
        sky->setUseFog(true);
        frame();
        return sky;
    }

    // The standard material's program for the draw's bindings, in the
    // unskinned layout or skinned through the palette switch.
    const sShader2::Combination* modelProgram(bool skinned) {
        // The palette switch as the model draw binds it for up to 32 joints.
        constexpr u32 kPaletteSwitch = 1240, kPalette = 1242, kPaletteKey = 0x20CE04DAu;
        // The bindings are copied into a local table, so the palette override below affects this
        // lookup and leaves the draw as the fog search left it.
        std::vector<sShader2::Binding> bindings(sShader2::kMaxObjects);
        for (u32 i = 0; i < sShader2::kMaxObjects; ++i)
            bindings[i] = {draw->getBinding(i).mValue, draw->getBinding(i).mKey};
        // The low 12 bits of a key name the object bound to the slot: 0x4DA is 1242, which is
        // kPalette. The value comes from that object's default.
        if (skinned) bindings[kPaletteSwitch] = {shader->getDefaults()[kPalette].mValue, kPaletteKey};
        const u32 selectors[4] = {skinned ? skin : plain, 0, 0, 0};
        // The result is null when the package holds no combination for these bindings, and that is
        // the failure the tests look for.
        return shader->getCombination(technique, 0, bindings.data(), selectors, 0, 0);
    }
    // A null combination gives false, the same as one that does not read the object. The tests
    // check for null first, or the EXPECT_FALSE checks would prove nothing.
    static bool reads(const sShader2::Combination* c, u32 object) {
        for (u32 i = 0; c && i < c->mItemNum; ++i)
            if ((c->mpItems[i] & 0xFFF) == object) return true;
        return false;
    }
    // A slot is at its own default when its key names the slot itself and the value matches too. A
    // switch set to a variant carries the variant's number in those 12 bits instead.
    bool atOwnDefault(u32 slot) const {
        const cDraw::Binding& b = draw->getBinding(slot);
        return (b.mKey & 0xFFFu) == slot && b.mValue == shader->getDefaults()[slot].mValue;
    }

    std::unique_ptr<sScene> scenes;
    std::unique_ptr<sUnit> units;
    u32 technique = 0, plain = 0, skin = 0;
};

}  // namespace

TEST_F(SkyFogSwitch, NoFogLeavesTheDefaultsAndTheProgramReadsNoFogConstants) {
    // Left over from an earlier draw: the sky's variant on both switches.
    draw->setBinding(kFogSwitch, draw->getDefaultBinding(uSkyFog::kSkyFogObject)->mValue, uSkyFog::kSkyFogKey);
    draw->setBinding(kFogPair, draw->getDefaultBinding(uSkyFog::kSkyFogObject)->mValue, uSkyFog::kSkyFogKey2);
    // The search has to overwrite both leftover switches even though it finds no fog, or this draw
    // would inherit the fog of the one before.
    const uintptr_t result = scenes->findEnvEntry(draw.get(), 1);
    EXPECT_EQ(result, shader->getDefaults()[kFogBlend].mValue);
    for (const u32 slot : {kFogSwitch, kFogPair, kFogBlend}) EXPECT_TRUE(atOwnDefault(slot)) << slot;
    for (const bool skinned : {false, true}) {
        const sShader2::Combination* c = modelProgram(skinned);
        ASSERT_NE(c, nullptr) << skinned;
        EXPECT_FALSE(reads(c, uSky::kFogBlockObject));
        EXPECT_FALSE(reads(c, nFogSlots::OBJ_FOG_PARAMS));
    }
}

TEST_F(SkyFogSwitch, SkyFogSelectsItsVariantAndTheProgramReadsTheSkysFogBlock) {
    HeldSky res;
    uSky* sky = addSky(res);
    ASSERT_NE(sky->getFogUnit(), nullptr);
    scenes->findEnvEntry(draw.get(), 1);
    EXPECT_EQ(draw->getBinding(kFogSwitch).mKey, uSkyFog::kSkyFogKey);
    EXPECT_EQ(draw->getBinding(kFogPair).mKey, uSkyFog::kSkyFogKey2);
    EXPECT_TRUE(atOwnDefault(kFogBlend));
    EXPECT_EQ(draw->getBinding(uSky::kFogBlockObject).mValue, reinterpret_cast<uintptr_t>(sky->getFogBlock()));
    for (const bool skinned : {false, true}) {
        const sShader2::Combination* c = modelProgram(skinned);
        ASSERT_NE(c, nullptr) << skinned;
        EXPECT_TRUE(reads(c, uSky::kFogBlockObject)) << skinned;
    }

    // A draw class the fog does not apply to gets no fog.
    sky->getFogUnit()->mClassMask = 2;
    // The draw's class 1 shares no bit with the mask 2, so the fog is passed over. The mask is
    // read during the search, so no frame is needed after changing it.
    scenes->findEnvEntry(draw.get(), 1);
    EXPECT_TRUE(atOwnDefault(kFogSwitch));

    // Once the fog is switched off the next search puts the defaults back.
    sky->getFogUnit()->mClassMask = 0xFFFFFFFFu;
    scenes->findEnvEntry(draw.get(), 1);
    // Makes sure the fog is selected again before it is switched off. Otherwise the defaults
    // checked at the end could be left over from the masked search above.
    ASSERT_EQ(draw->getBinding(kFogSwitch).mKey, uSkyFog::kSkyFogKey);
    sky->setUseFog(false);
    // Two frames run before the fog's absence is relied on, as is done after kill() in the variant
    // test.
    frame();
    frame();
    scenes->findEnvEntry(draw.get(), 1);
    for (const u32 slot : {kFogSwitch, kFogPair, kFogBlend}) EXPECT_TRUE(atOwnDefault(slot)) << slot;
}

TEST_F(SkyFogSwitch, SkyFogWithoutTheSkysSettingsChangesNothing) {
    HeldSky res;
    uSky* sky = addSky(res);
    ASSERT_NE(sky->getFogUnit(), nullptr);
    // No frame follows, so the fog unit is still known to the scene when the search runs. It is
    // asked to apply itself while its sky has no resource.
    sky->setResource(nullptr);
    scenes->findEnvEntry(draw.get(), 1);
    EXPECT_TRUE(atOwnDefault(kFogSwitch)) << "the fog unit wrote its switches without the sky's settings";
    EXPECT_EQ(draw->getBinding(uSky::kFogBlockObject).mValue, shader->getDefaults()[uSky::kFogBlockObject].mValue);
}

TEST_F(SkyFogSwitch, EveryColourAndScatteringVariantHasAModelProgram) {
    struct Case {
        const char* what;
        s32 colourType, distanceType, heightType;
        bool rangeBase;
        bool diffuseBlend = false;
    };
    // By the case names, colour type 0 is constant and 1 a table, and distance type 1 is linear, 2
    // exponential and 4 a curve. The height layer case has distance type 0, so the height term has
    // to select a fog by itself.
    const Case cases[] = {
        {"constant colour, linear, range", 0, 1, 0, true},
        {"constant colour, exponential, view depth", 0, 2, 0, false},
        {"table colour, linear, range", 1, 1, 0, true},
        {"table colour, linear, view depth", 1, 1, 0, false},
        {"table colour, curve, range", 1, 4, 0, true},
        {"table colour, curve, view depth", 1, 4, 0, false},
        {"height layer alone", 0, 0, 1, false},
        {"constant colour with the diffuse blend", 0, 1, 0, false, true},
        {"table colour with the diffuse blend", 1, 4, 0, true, true},
    };
    for (const Case& k : cases) {
        auto* fog = new uColorFog();
        ASSERT_TRUE(units->addUnit(4, fog, 0));
        // The settings are made before frame(), so the unit's passes and the search below work
        // from the case's values.
        fog->mFogColorType = k.colourType;
        fog->mDistanceType = k.distanceType;
        fog->mHeightType = k.heightType;
        fog->mRangeBase = k.rangeBase;
        fog->mDiffuseBlend = k.diffuseBlend;
        frame();
        scenes->findEnvEntry(draw.get(), 1);
        // The object number alone is compared, without the key's upper bits. The next check is
        // needed as well, because a fog that left the slot's own number in mShaderColor would pass
        // this one.
        EXPECT_EQ(draw->getBinding(kFogSwitch).mKey & 0xFFFu, fog->mShaderColor & 0xFFFu) << k.what;
        EXPECT_FALSE(atOwnDefault(kFogSwitch)) << k.what;
        for (const bool skinned : {false, true}) {
            const sShader2::Combination* c = modelProgram(skinned);
            ASSERT_NE(c, nullptr) << k.what << " skinned " << skinned;
            EXPECT_TRUE(reads(c, nFogSlots::OBJ_FOG_PARAMS)) << k.what;
        }
        // Each fog is removed and given two frames before the next is added, so that a search does
        // not meet the fog of the case before.
        fog->kill();
        frame();
        frame();
    }

    auto* scattering = new uLightScatteringFog();
    ASSERT_TRUE(units->addUnit(4, scattering, 0));
    frame();
    scenes->findEnvEntry(draw.get(), 1);
    EXPECT_EQ(draw->getBinding(kFogSwitch).mKey & 0xFFFu, nFogSlots::kScatterColour & 0xFFFu);
    const sShader2::Combination* c = modelProgram(false);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(reads(c, nFogSlots::OBJ_SCATTER_PARAMS));
}

TEST_F(SkyFogSwitch, BlendClassVariantsOfThePrimitivesModelsHavePrograms) {
    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(4, fog, 0));
    fog->mDistanceType = 1;
    // With mask 1 the fog applies to draws of class 1 and not to class 2. The loop below uses the
    // class passed to the search to get a fogged and an unfogged draw from the same scene.
    fog->mClassMask = 1;
    frame();
    for (const bool fogged : {false, true}) {
        if (fogged)
            scenes->findEnvEntry(draw.get(), 1);
        else
            scenes->findEnvEntry(draw.get(), 2);
        for (const char* variant : {"FFixed1981", "FFixed1982"}) {
            const u32 id = shader->findObjectByName(variant);
            ASSERT_NE(id, 0u) << variant;
            // Has to come after the search, which puts this slot back to its default and would
            // wipe the variant out.
            draw->setFunction(kFogBlend, id);
            for (const bool skinned : {false, true})
                EXPECT_NE(modelProgram(skinned), nullptr) << variant << " fogged " << fogged << " skinned " << skinned;
        }
    }
}

TEST_F(SkyFogSwitch, VertexChangeVariantsKeepTheirProgramsUnderFog) {
    HeldSky res;
    addSky(res);
    auto* fog = new uColorFog();
    ASSERT_TRUE(units->addUnit(4, fog, 0));
    fog->mDistanceType = 1;
    fog->mClassMask = 2;  // the sky's fog for class 1, the colour fog for class 2
    frame();
    constexpr u32 kVertexChange = 1519;
    for (const u32 fogClass : {1u, 2u}) {
        scenes->findEnvEntry(draw.get(), fogClass);
        // Each class must really have a fog here, or the programs found below would say nothing
        // about the variants under fog.
        ASSERT_FALSE(atOwnDefault(kFogSwitch)) << fogClass;
        for (const u32 variant : {1524u, 1525u, 1526u}) {
            draw->setFunction(kVertexChange, cDraw::shaderObjectId(variant));
            for (const bool skinned : {false, true})
                EXPECT_NE(modelProgram(skinned), nullptr)
                    << "class " << fogClass << " variant " << variant << " skinned " << skinned;
        }
        // Removes the last variant so that the next class starts its search without it.
        draw->setFunction(kVertexChange, 0);
    }
}

TEST_F(SkyFogSwitch, SkyModelsBlendTheSkysFogByTheirRates) {
    HeldSky res;
    addSky(res);
    for (const bool fogged : {false, true}) {
        // Class 0 shares no bit with any mask, so that pass runs without fog although the sky's
        // fog is in the scene. The sky model's switch is bound after the search, which could
        // otherwise overwrite it.
        scenes->findEnvEntry(draw.get(), fogged ? 1 : 0);
        // The sky model's variant of the blend switch, as its draw binds it.
        draw->setBinding(uModelSky::OBJ_FOG_SWITCH, draw->getDefaultBinding(uModelSky::OBJ_SKY_FOG)->mValue,
                         uModelSky::kSkyFogKey);
        for (const bool skinned : {false, true}) {
            const sShader2::Combination* c = modelProgram(skinned);
            ASSERT_NE(c, nullptr) << "fogged " << fogged << " skinned " << skinned;
            EXPECT_TRUE(reads(c, uModelSky::OBJ_SKY_FOG_BLOCK));
            // The sky model's own block is read in both passes, while the sky's fog block belongs
            // to the program in the fogged pass and must be absent in the other.
            EXPECT_EQ(reads(c, uSky::kFogBlockObject), fogged);
        }
    }
}

}  // namespace sky_fog_switch_test
