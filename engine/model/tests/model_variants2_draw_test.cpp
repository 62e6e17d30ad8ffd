/*
 * Draws sky and symmetry models into a recorded draw context and checks the shader switches,
 * bindings and sort keys they leave. The fixture adds a unit, gives it a model and replaces its
 * materials with ones that note the fog switch at set-up time, since a draw may restore a switch
 * before it returns. Tests begin a new frame between cases so that draw counts and state belong to
 * one case. One further test follows the references a sky takes on its base maps.
 */
#include <gtest/gtest.h>

#include "engine/model/uModelSky.h"
#include "engine/model/uModelSymmetry.h"
#include "testing/ModelDrawFixture.h"

namespace {

using modeltest::ModelDrawFixture;
using modeltest::PrimSpec;
using modeltest::TestMaterial;

constexpr u32 kFogSwitch = uModelSky::OBJ_FOG_SWITCH;
constexpr u32 kRasterSwitch = 1519;

// A test material that notes what the fog switch held when the draw set it
// up, and carries a technique word of its own (bits 3-5: symmetry mode).
class NotingMaterial : public TestMaterial {
public:
    // Reads the key before handing on to the base class. The sky puts the switch back before draw
    // returns, so this is the one point where the test can see the variant in use.
    u32 beginShaderObject(cDraw* draw, u32 passKind) override {
        mFogKey = draw->getBinding(kFogSwitch).mKey;
        return TestMaterial::beginShaderObject(draw, passKind);
    }
    u32 mFogKey = 0;
};

class ModelVariants2Draw : public ModelDrawFixture {
protected:
    void SetUp() override {
        ModelDrawFixture::SetUp();
        units->setCacheSwitch(false);
        units->updateDrawCommandCache();
        frame();
    }

    // Starts a new frame and then sets targets, camera and view again. Cases in a loop call it
    // first; without it, starts() would count the draws of earlier cases too.
    void frame() {
        newFrame();
        basicState(*draw, colourTexture(), depthTexture());
        camera(vxVector(0, 0, 10, 0));
        draw->mDrawModeAny = 1;
        draw->mView = 0;
    }

    // Creates a unit, hands it to the unit system and swaps in noting materials. The model must be
    // set before the loop, because the number of materials comes from it.
    template <class T>
    T* add(rModel* model) {
        auto* u = new T();
        EXPECT_TRUE(units->addUnit(0, u, 0));
        u->setModel(model);
        for (u32 i = 0; i < u->getMaterialNum(); ++i) {
            auto* m = new NotingMaterial();
            u->setMaterial(i, m);
            // Drops the creator's reference, leaving the material to the unit.
            m->release();
        }
        units->update();
        return u;
    }

    // The cast holds only for units made by add(), which puts a NotingMaterial in each slot.
    NotingMaterial* noting(uBaseModel* u, u32 n) { return static_cast<NotingMaterial*>(u->getMaterial(n)); }

    const f32* fogBlock() const { return reinterpret_cast<const f32*>(draw->getBinding(3300).mValue); }
};

TEST_F(ModelVariants2Draw, SkyDrawsWithItsFogVariantAndFactorsThenRestoresTheSwitch) {
    // The block must have room for two words, the multiply factor at 0 and the add factor at 1, as
    // both are read back below.
    ASSERT_GE(draw->getBlockWords(uModelSky::OBJ_SKY_FOG_BLOCK), 2u);
    auto* sky = add<uModelSky>(makeModel({{}}, 1));
    struct Case {
        const char* what;
        f32 mul, add;
        bool diffuseBefore;  // the fog's diffuse blend selected before
    };
    const Case cases[] = {
        {"default factors", 1.0f, 1.0f, false},
        {"own factors over the fog's diffuse blend", 0.25f, -2.0f, true},
    };
    for (const Case& c : cases) {
        frame();
        if (c.diffuseBefore) draw->setFunction(kFogSwitch, cDraw::shaderObjectId(1203));
        // Taken after the optional switch to the diffuse blend. In the second case the draw must
        // therefore bring back that selection, which resetting the switch to its default would not
        // do.
        const cDraw::Binding before = draw->getBinding(kFogSwitch);
        sky->mFogMulRate = c.mul;
        sky->mFogAddRate = c.add;
        sky->draw(draw.get());
        EXPECT_EQ(starts(*draw).size(), 1u) << c.what;
        EXPECT_EQ(noting(sky, 0)->mFogKey, uModelSky::kSkyFogKey) << c.what;
        ASSERT_NE(fogBlock(), nullptr) << c.what;
        EXPECT_EQ(fogBlock()[0], c.mul) << c.what;
        EXPECT_EQ(fogBlock()[1], c.add) << c.what;
        EXPECT_EQ(draw->getBinding(kFogSwitch).mValue, before.mValue) << c.what;
        EXPECT_EQ(draw->getBinding(kFogSwitch).mKey, before.mKey) << c.what;
    }
    // The built package has the variant the key word names.
    EXPECT_NE(cDraw::shaderObjectId(uModelSky::OBJ_SKY_FOG), 0u);
}

// Follows the count on one map: two slots take it to refs + 2, clearing slot 1 brings it to refs +
// 1, and the sky's destructor gives back the last reference.
TEST_F(ModelVariants2Draw, SkyHoldsOneReferenceOnEachBaseMap) {
    rModel* map = makeModel({{}}, 1);
    const s32 refs = map->getRefCount();
    {
        uModelSky sky;
        sky.setBaseMap(0, map);
        sky.setBaseMap(1, map);
        sky.setBaseMap(2, map);  // past the two: ignored
        sky.setBaseMap(0, map);  // the same again: no second reference
        EXPECT_EQ(map->getRefCount(), refs + 2);
        EXPECT_EQ(sky.getBaseMap(2), nullptr);
        sky.setBaseMap(1, nullptr);
        EXPECT_EQ(map->getRefCount(), refs + 1);
    }
    EXPECT_EQ(map->getRefCount(), refs);
}

TEST_F(ModelVariants2Draw, SymmetryBindsTheSourceOfEachMaterialsMode) {
    // Primitive i shows part i with material i; material i has mode i + 1.
    auto* u = add<uModelSymmetry>(makeModel({{0, 0}, {1, 1}, {2, 2}}, 3, {0, 1, 2}));
    // Modes 1, 2 and 3 become 8, 16 and 24, which puts them in bits 3 to 5.
    for (u32 i = 0; i < 3; ++i) noting(u, i)->mKindId = (i + 1) << 3;
    struct Case {
        const char* what;
        u32 parts;  // the parts shown, a bit each
        uintptr_t initial;
        uintptr_t binding;
        bool changed;
    };
    // The addresses are only compared, so any distinct values would do. Parts value 3 shows parts
    // 0 and 1, whose materials bind 0x1000 and then 0x2000, so the second remains. The changed
    // flag is expected only where the binding ends up different.
    const Case cases[] = {
        {"mode 1: the first source", 1, 0, 0x1000, true},
        {"mode 1 over itself: unchanged", 1, 0x1000, 0x1000, false},
        {"mode 2: the second source", 2, 0, 0x2000, true},
        {"mode 3 binds nothing", 4, 0, 0, false},
        {"modes 1 then 2: the last one stays", 3, 0, 0x2000, true},
    };
    for (const Case& c : cases) {
        frame();
        cDraw::State& state = draw->editState();
        state.symmetrySource[0] = 0x1000;
        state.symmetrySource[1] = 0x2000;
        state.symmetryBinding = c.initial;
        // Cleared by hand so that a true value afterwards can only come from the draw.
        state.symmetryChanged = false;
        for (u32 i = 0; i < 3; ++i) u->setPartDisp(i, ((c.parts >> i) & 1u) != 0);
        u->draw(draw.get());
        // Each part has one primitive, so the number of set bits is the number of draws expected.
        EXPECT_EQ(starts(*draw).size(), static_cast<size_t>(__builtin_popcount(c.parts))) << c.what;
        EXPECT_EQ(draw->getState().symmetryBinding, c.binding) << c.what;
        EXPECT_EQ(draw->getState().symmetryChanged, c.changed) << c.what;
        // Every drawn primitive selected the symmetry raster variant.
        EXPECT_EQ(draw->getBinding(kRasterSwitch).mKey, 0x261FC5F4u) << c.what;
    }
}

TEST_F(ModelVariants2Draw, SymmetrySortsByDepthAloneWherePlainModelsAddTheirLayer) {
    rModel* m = makeModel({{}}, 1);
    uBaseModel* plain = add<uBaseModel>(m);
    uBaseModel* symmetry = add<uModelSymmetry>(m);
    // Same model and same priority for both, so the keys can differ only through the kind of unit.
    plain->mDrawPriority = symmetry->mDrawPriority = 5;
    plain->draw(draw.get());
    symmetry->draw(draw.get());
    const auto d = drawn(*draw);
    ASSERT_EQ(d.size(), 2u);
    // Priority 5 lands at bit 24, giving 0x0500000B for the plain model, while the symmetry model
    // keeps just the depth part, 0x0000000B.
    EXPECT_EQ(d[0].key & 0x7FFFFFFu, (5u << 24) | 11u);
    EXPECT_EQ(d[1].key & 0x7FFFFFFu, 11u);
    // The plain model leaves the raster switch at its own entry.
    frame();
    plain->draw(draw.get());
    // A switch with no variant selected has its own number as key.
    EXPECT_EQ(draw->getBinding(kRasterSwitch).mKey, kRasterSwitch);
    EXPECT_EQ(executedDraws(), 1u);
}

}  // namespace
