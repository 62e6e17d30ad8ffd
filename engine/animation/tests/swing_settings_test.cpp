// The swing settings: their properties and resources, the per-draw record
// and the draw steps that bind the sway data, switches and winds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/cSwingModel.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/texture/rTexture.h"
#include "testing/DrawFixture.h"
#include "testing/SceneFixture.h"

namespace swing_settings_test {

namespace {

// Checks the sway settings from plain values up to what they leave bound on a draw recorder. The
// first tests need no recorder: they compare defaults, registered property names and reference
// counts, then the record that carries sway data through a draw. The draw tests share one fixture,
// whose model holds one swing resource. Data runs in a fixed order: entries go into the resource,
// beginDraw points the record at them, selectPrimitive picks one mesh's entry, and the bind and
// parameter steps turn that into bindings. The depth-bias step takes no record and depends on the
// model and the draw's current state.
std::vector<std::string> names(VxObject& o) {
    VxPropertyList list;
    o.registerProperties(&list);
    std::vector<std::string> out;
    for (u32 i = 0; i < list.getCount(); ++i) out.push_back(list.getAt(i)->getName());
    return out;
}

// The enable bit in mFlags is set by default even when enabled is false, so entry(false) differs
// from entry(true) in mEnabled alone. Pass flags 0 to clear both.
rSwing::Entry entry(bool enabled, u32 flags = rSwing::ENTRY_ENABLE, u8 flagByte = 0, u32 handle = 0) {
    rSwing::Entry e;
    e.mEnabled = enabled ? 1 : 0;
    e.mFlags = flags;
    e.mFlagByte = flagByte;
    e.mHandle = handle;
    return e;
}

}  // namespace

TEST(SwingSettings, DefaultsAndProperties) {
    cSwing swing;
    EXPECT_EQ(swing.mWindMask, 0xFFFFFFFFu);
    EXPECT_EQ(swing.mWindGroup, 1u);
    EXPECT_EQ(swing.getFrequencyFactor(), 1.0f);
    EXPECT_EQ(swing.getWeight(), 1.0f);
    EXPECT_EQ(swing.getSwingKind(), 0u);
    // The vectors are compared whole, so the order of registration counts as well as the names.
    EXPECT_EQ(names(swing), (std::vector<std::string>{"mWindMask", "mWindGroup", "mFrequencyFactor", "mWeight"}));

    cSwingModel model;
    EXPECT_EQ(model.mShadowDepthBias, 1000.0f);
    EXPECT_EQ(model.getSwingKind(), 0u);
    // The four inherited properties come first, then the model's own.
    EXPECT_EQ(names(model),
              (std::vector<std::string>{"mWindMask", "mWindGroup", "mFrequencyFactor", "mWeight", "mpSwing",
                                        "mpAfterSwing", "mShadowDepthBias", "mpDepthBiasTexture"}));
}

TEST(SwingSettings, ResourcesAreCountedAndTheSwingFrequencyWins) {
    auto* a = new rSwing;
    auto* b = new rSwing;
    a->mFrequency = 3.0f;
    {
        cSwingModel model;
        model.mFrequencyFactor = 2.0f;
        // Without a swing resource the model's own factor of 2 is returned; once one is set, its
        // mFrequency of 3 replaces it.
        EXPECT_EQ(model.getFrequencyFactor(), 2.0f);
        model.setSwing(a);
        EXPECT_EQ(a->mRefCount, 2);
        EXPECT_EQ(model.getFrequencyFactor(), 3.0f);
        // Setting the resource already held must leave the count at 2: one reference for the test,
        // one for the model.
        model.setSwing(a);
        EXPECT_EQ(a->mRefCount, 2);
        model.setSwing(b);
        EXPECT_EQ(a->mRefCount, 1);
        EXPECT_EQ(b->mRefCount, 2);
        model.setAfterSwing(a);
        EXPECT_EQ(a->mRefCount, 2);
        // Another class gives no swing data.
        rTexture texture;
        // The rejected object is not kept, which matters because it lives on the stack. The slot
        // still gives up its previous resource, so a drops from 2 to 1.
        model.setAfterSwing(&texture);
        EXPECT_EQ(model.getAfterSwing(), nullptr);
        EXPECT_EQ(a->mRefCount, 1);
        // Fills the second slot again so that the destructor has a reference to drop in each.
        model.setAfterSwing(a);
    }
    // The destructor released both.
    EXPECT_EQ(a->mRefCount, 1);
    EXPECT_EQ(b->mRefCount, 1);
    a->release();
    b->release();
}

TEST(SwingSettings, DrawInfoAndPrimitiveSelection) {
    cSwingModel model;
    cSwingModel::DrawInfo record;
    // Fills the record with junk, so the null and zero checks below prove that beginDraw wrote
    // those fields.
    std::memset(&record, 0xAB, sizeof record);
    model.beginDraw(&record);
    EXPECT_EQ(record.mSwing.mpEntries, nullptr);
    EXPECT_EQ(record.mAfter.mpData, nullptr);
    EXPECT_EQ(record.mSpare, 0u);

    auto* swing = new rSwing;
    const rSwing::Entry entries[2] = {entry(true), entry(false)};
    ASSERT_TRUE(swing->setEntries(entries, 2));
    swing->mFlagBytes[0] = 5;
    model.setSwing(swing);
    // The model's reference keeps the resource alive, so the raw pointer stays usable below.
    swing->release();
    model.beginDraw(&record);
    // The record points into the resource's own table; it holds no copy of the entries.
    EXPECT_EQ(record.mSwing.mpEntries, swing->getEntries());
    EXPECT_EQ(record.mSwing.mSelector, 5u);
    EXPECT_EQ(record.mAfter.mpEntries, nullptr);
    cSwingModel::selectPrimitive(&record, 1);
    // Entry 1 is disabled and is selected all the same: selection goes by index only.
    EXPECT_EQ(record.mSwing.mpSelected, &swing->getEntries()[1]);
    EXPECT_EQ(record.mAfter.mpSelected, nullptr);
    // A mesh past the table has no entry.
    cSwingModel::selectPrimitive(&record, 2);
    EXPECT_EQ(record.mSwing.mpSelected, nullptr);
}

// ---- Draw steps on the recorder ----

class SwingDrawTest : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        scene = new sScene();
        swing = new rSwing;
        data = new nDraw::Texture(4, 4, 1, 1, 7, 2, 0, nullptr, nullptr);
        swing->setData(data);
        model.setSwing(swing);
    }
    void TearDown() override {
        // The model is a fixture member and is destroyed after TearDown. Emptying its slots here
        // drops its references before the base fixture is torn down.
        model.setSwing(nullptr);
        model.setAfterSwing(nullptr);
        model.setDepthBiasTexture(nullptr);
        swing->release();
        data->release();
        delete scene;
        DrawFixture::TearDown();
    }
    const cDraw::Binding& binding(u32 slot) const { return draw->getBinding(slot); }
    // A switch slot shows its chosen variant by holding that variant's default binding, so slot
    // and from may differ. Value and key must both match; an object without a default gives false.
    bool atDefaultOf(u32 slot, u32 from) const {
        const cDraw::Binding* d = draw->getDefaultBinding(from);
        return d && binding(slot).mValue == d->mValue && binding(slot).mKey == d->mKey;
    }
    // Runs the steps in the order they need: entries, beginDraw, then selection. EXPECT is used
    // because a gtest ASSERT cannot stand in a function that returns a value.
    cSwingModel::DrawInfo select(const std::vector<rSwing::Entry>& entries, u32 mesh = 0) {
        EXPECT_TRUE(swing->setEntries(entries.data(), static_cast<u32>(entries.size())));
        cSwingModel::DrawInfo r;
        model.beginDraw(&r);
        cSwingModel::selectPrimitive(&r, mesh);
        return r;
    }

    sScene* scene = nullptr;
    rSwing* swing = nullptr;
    nDraw::Texture* data = nullptr;
    cSwingModel model;
    const VxAABB box{{-1, -1, -1, 0}, {1, 1, 1, 0}};
};

TEST_F(SwingDrawTest, TexturesOfTheEnabledLayers) {
    cSwingModel::DrawInfo r = select({entry(true, rSwing::ENTRY_ENABLE, 0, 7)});
    // Seeds the second layer slot, so the zeros checked below come from the bind step and not from
    // a slot that was never used.
    draw->setBinding(cSwingModel::OBJ_SWING_TEXTURE + 1, 1234, 5);
    model.bindPrimitiveStreams(draw.get(), &r);
    EXPECT_EQ(binding(cSwingModel::OBJ_SWING_TEXTURE).mValue, reinterpret_cast<uintptr_t>(data));
    EXPECT_EQ(r.mSwing.mHandle, 7u);
    EXPECT_EQ(r.mSwing.mEnabled, 1u);
    // The unused layer slots are cleared; one layer switch variant.
    EXPECT_EQ(binding(cSwingModel::OBJ_SWING_TEXTURE + 1).mValue, 0u);
    EXPECT_EQ(binding(cSwingModel::OBJ_SWING_TEXTURE + 1).mKey, 0u);
    EXPECT_TRUE(atDefaultOf(cSwingModel::OBJ_LAYER_SWITCH, cSwingModel::OBJ_LAYER_SWITCH + 1));

    // A disabled entry binds nothing and switches the sway off.
    r = select({entry(false, 0)});
    model.bindPrimitiveStreams(draw.get(), &r);
    // This slot held the data texture from the first half, so zero means it was actively cleared.
    EXPECT_EQ(binding(cSwingModel::OBJ_SWING_TEXTURE).mValue, 0u);
    EXPECT_EQ(r.mSwing.mEnabled, 0u);
    EXPECT_TRUE(atDefaultOf(cSwingModel::OBJ_LAYER_SWITCH, cSwingModel::OBJ_LAYER_SWITCH));
    EXPECT_TRUE(atDefaultOf(cSwingModel::OBJ_SWING_SWITCH, cSwingModel::OBJ_SWING_SWITCH));
}

TEST_F(SwingDrawTest, MeshWithoutSwayOrWindSkipsTheWinds) {
    uGrassWindPoint wind;
    scenetest::activate(wind);
    scene->update();
    // Only the low 12 bits of the key are compared with the object number; the higher bits are
    // ignored.
    auto windsOff = [&] {
        const cDraw::Binding& b = binding(sScene::OBJ_WIND_SWITCH);
        return b.mValue == draw->getDefaultBinding(sScene::OBJ_WIND_OFF)->mValue &&
            (b.mKey & 0xFFFu) == sScene::OBJ_WIND_OFF;
    };
    // Neither layer enabled: the winds are off.
    cSwingModel::DrawInfo r = select({entry(true)});
    model.writePrimitiveParams(draw.get(), box, r);
    EXPECT_FALSE(windsOff());
    // The enable bit in mFlags is still set here, so mEnabled being 0 is enough to turn the winds
    // off.
    r = select({entry(false)});
    model.writePrimitiveParams(draw.get(), box, r);
    EXPECT_TRUE(windsOff());

    // Enabled with winds: the point wind is written.
    r = select({entry(true)});
    model.writePrimitiveParams(draw.get(), box, r);
    EXPECT_FALSE(windsOff());
    // Bit 0 of the flag byte: no wind acts, the winds are switched off.
    r = select({entry(true, rSwing::ENTRY_ENABLE, rSwing::ENTRY_NO_WIND)});
    model.writePrimitiveParams(draw.get(), box, r);
    EXPECT_TRUE(windsOff());
    // The after-swing layer alone takes the swing layer's place.
    auto* after = new rSwing;
    const rSwing::Entry afterEntries[1] = {entry(true)};
    ASSERT_TRUE(after->setEntries(afterEntries, 1));
    model.setAfterSwing(after);
    after->release();
    // Selected after setAfterSwing, because beginDraw takes both layers from the model. With the
    // swing entry disabled, only the after-swing layer can keep the winds on.
    r = select({entry(false)});
    model.writePrimitiveParams(draw.get(), box, r);
    EXPECT_FALSE(windsOff());
}

TEST_F(SwingDrawTest, DepthBiasOnlyWithABiasInACasterDraw) {
    auto* bias = new rTexture;
    nDraw::Texture* biasTexture = new nDraw::Texture(4, 4, 1, 1, 7, 2, 0, nullptr, nullptr);
    bias->setTexture(biasTexture);  // the resource owns it now
    model.setDepthBiasTexture(bias);
    // A caster draw: its rasterizer state one of those the shadow pass
    // lists (each state's address in two words of object 587).
    auto* caster = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{1, 0, 0.0f, 0.0f});
    auto listCaster = [&](nDraw::RasterizerState* state) {
        f32* states = draw->writeConstantBlock(587);
        // This ASSERT leaves only the lambda, not the test.
        ASSERT_NE(states, nullptr);
        std::memset(states, 0, 4u * draw->getBlockWords(587));
        const uintptr_t address = reinterpret_cast<uintptr_t>(state);
        // Word 4 starts the third two-word address, after those at words 0 and 2. The pointer's
        // bytes are copied, not converted to a float.
        std::memcpy(states + 4, &address, sizeof address);  // the back-culling state
    };
    listCaster(caster);
    draw->setRasterizerState(caster);
    auto switchOn = [&] {
        return (binding(cSwingModel::OBJ_DEPTH_BIAS_MAP_SWITCH).mKey & 0xFFFu) == cSwingModel::OBJ_DEPTH_BIAS_MAP;
    };
    auto block = [&](u32 word) {
        const auto* b = reinterpret_cast<const f32*>(binding(cSwingModel::OBJ_DEPTH_BIAS_BLOCK).mValue);
        // Without a bound block this gives -1, which matches none of the values expected below.
        return b ? b[word] : -1.0f;
    };
    // 1.0e-7 is under 2^-23 (about 1.19e-7), so either sign counts as no bias.
    for (f32 value : {0.0f, 1.0e-7f, -1.0e-7f}) {
        model.mShadowDepthBias = value;
        model.setupSwingShaderSwitches(draw.get(), true, false, false, false);
        EXPECT_EQ(binding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mValue, 0u) << value;
        EXPECT_FALSE(switchOn()) << value;
    }
    // The bias and the mode of the pass kind: fixed-point steps for kind
    // 12, float steps for 13 and 17, the state's own (0) for others.
    struct Kind {
        u32 kind;
        f32 mode;
    };
    model.mShadowDepthBias = -250.0f;
    for (const Kind k : {Kind{12, 2.0f}, Kind{13, 3.0f}, Kind{17, 3.0f}, Kind{25, 0.0f}}) {
        // The pass kind has to be set before the switches, since the mode is derived from it: kind
        // 12 gives 2, kind 25 gives 0.
        draw->setDrawBias(k.kind);
        model.setupSwingShaderSwitches(draw.get(), true, false, false, false);
        EXPECT_EQ(binding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mValue, reinterpret_cast<uintptr_t>(biasTexture));
        EXPECT_TRUE(switchOn()) << k.kind;
        EXPECT_EQ(block(0), -250.0f);
        EXPECT_EQ(block(1), k.mode) << k.kind;
    }
    // Switched off: texture and switch go together.
    model.setupSwingShaderSwitches(draw.get(), false, false, false, false);
    EXPECT_EQ(binding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mValue, 0u);
    EXPECT_FALSE(switchOn());
    // A rasterizer state the shadow pass does not list (a colour draw).
    auto* own = new nDraw::RasterizerState(nDraw::RasterizerState::Desc{1 | 2 << 3, 0, 0.0f, 0.0f});
    draw->setRasterizerState(own);
    model.setupSwingShaderSwitches(draw.get(), true, false, false, true);
    EXPECT_EQ(binding(cSwingModel::OBJ_DEPTH_BIAS_TEXTURE).mValue, 0u);
    EXPECT_FALSE(switchOn());
    // No states listed at all.
    draw->setRasterizerState(caster);
    // The caster state is current again but the list now holds only zeros, so nothing matches it.
    listCaster(nullptr);
    model.setupSwingShaderSwitches(draw.get(), true, false, false, false);
    EXPECT_FALSE(switchOn());
    model.setDepthBiasTexture(nullptr);
    bias->release();
    own->release();
    caster->release();
}

}  // namespace swing_settings_test
