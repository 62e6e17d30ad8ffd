// Which filter a shadow's receivers use, on the null device with the built
// package: the filter variant each kind puts in its receive record for its
// map type and PCF setting, and the switch words the receivers read - the
// filter the bound variant names, the kind while a map is bound, the
// limited range - for the scene shadow and the per-object slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/shadow/uLightSpaceShadow.h"
#include "engine/shadow/uShadow.h"
#include "engine/shadow/uSpotShadow.h"
#include "engine/shadow/uStableShadow.h"
#include "engine/shadow/uUniformShadow.h"
#include "testing/DrawFixture.h"

namespace {

constexpr u32 kNone = 0;

class ShadowFilterSelect : public drawtest::DrawFixture {
protected:
    // The switch words of row 0 (scene) or 1-4 (slots 0-3).
    const f32* switchWords(u32 row) const {
        const auto* block = reinterpret_cast<const f32*>(draw->getBinding(uShadow::OBJ_RECEIVE_WORDS).mValue);
        if (!block) return nullptr;
        return block + (row == 0 ? uShadow::kSceneSwitchAt : uShadow::kSlotWords * row - 4);
    }
    u32 heldVariant(u32 switchIndex) const { return draw->getBinding(switchIndex).mKey & 0xFFFu; }
};

// A kind as the test makes it: one of the five, with cascades on or off
// where it has them.
std::unique_ptr<uShadow> makeShadow(u32 kind, bool cascades) {
    switch (kind) {
        case uShadow::KIND_LIGHT_SPACE: {
            auto s = std::make_unique<uLightSpaceShadow>();
            s->setCascadeEnable(cascades);
            return s;
        }
        case uShadow::KIND_STABLE: {
            auto s = std::make_unique<uStableShadow>();
            s->setCascadeEnable(cascades);
            return s;
        }
        case uShadow::KIND_UNIFORM: return std::make_unique<uUniformShadow>();
        case uShadow::KIND_SPOT: return std::make_unique<uSpotShadow>();
        default: return std::make_unique<uPointShadow>();
    }
}

}  // namespace

TEST_F(ShadowFilterSelect, EveryKindNamesItsFilterByMapTypeAndPcfSetting) {
    using S = uShadow;
    struct Case {
        const char* what;
        u32 kind;
        bool cascades;
        u32 mapType, pcf;
        u32 entry3, entry4;
        u32 code;  // what the receivers read
    };
    const Case cases[] = {
        {"stable depth, PCF 0", S::KIND_STABLE, true, 0, 0, S::OBJ_FILTER_PCF[0], kNone, S::FILTER_PCF0},
        {"stable depth, PCF 1", S::KIND_STABLE, false, 0, 1, S::OBJ_FILTER_PCF[1], kNone, S::FILTER_PCF1},
        {"stable depth, PCF 2", S::KIND_STABLE, true, 0, 2, S::OBJ_FILTER_PCF[2], kNone, S::FILTER_PCF2},
        {"stable depth, other", S::KIND_STABLE, true, 0, 7, S::OBJ_FILTER_PLAIN, kNone, S::FILTER_PLAIN},
        {"stable variance", S::KIND_STABLE, false, 1, 2, S::OBJ_VARIANT_VARIANCE, kNone, S::FILTER_VARIANCE},
        {"light-space depth, PCF 2", S::KIND_LIGHT_SPACE, true, 0, 2, S::OBJ_FILTER_PCF[2], kNone, S::FILTER_PCF2},
        {"light-space variance", S::KIND_LIGHT_SPACE, false, 1, 0, S::OBJ_FILTER_VARIANCE_LIGHT_SPACE, kNone,
         S::FILTER_VARIANCE},
        {"uniform depth, PCF 0", S::KIND_UNIFORM, false, 0, 0, S::OBJ_FILTER_PCF[0], kNone, S::FILTER_PCF0},
        {"uniform variance", S::KIND_UNIFORM, false, 1, 1, S::OBJ_FILTER_VARIANCE, kNone, S::FILTER_VARIANCE},
        {"spot depth, other", S::KIND_SPOT, false, 0, 3, S::OBJ_FILTER_PLAIN, kNone, S::FILTER_PLAIN},
        {"spot variance", S::KIND_SPOT, false, 1, 1, S::OBJ_FILTER_VARIANCE, kNone, S::FILTER_VARIANCE},
        {"point depth, PCF 1", S::KIND_POINT, false, 0, 1, kNone, S::OBJ_POINT_FILTER_PCF[1], S::FILTER_PCF1},
        {"point depth, other", S::KIND_POINT, false, 0, 9, kNone, S::OBJ_FILTER_PLAIN, S::FILTER_PLAIN},
        {"point variance", S::KIND_POINT, false, 1, 0, kNone, S::OBJ_POINT_FILTER_VARIANCE, S::FILTER_VARIANCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<uShadow> shadow = makeShadow(c.kind, c.cascades);
        shadow->mShadowMapType = c.mapType;
        shadow->mPCFType = c.pcf;
        shadow->mpDepthMap = depthTexture(64, 64);
        shadow->mpDepthMap->addRef();
        u32 variant[8] = {};
        shadow->getReceiveVariant(variant);
        EXPECT_EQ(variant[3], c.entry3);
        EXPECT_EQ(variant[4], c.entry4);

        // The scene shadow and slot 2 bind it; both rows name the filter
        // and the kind.
        draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        shadow->bindReceiver(draw.get(), false, true);
        shadow->bindReceiveSlot(draw.get(), 2);
        const u32 filterSwitch = c.kind == S::KIND_POINT ? S::OBJ_SCENE_SWITCH[3] : S::OBJ_SCENE_SWITCH[2];
        EXPECT_EQ(heldVariant(filterSwitch), c.entry3 ? c.entry3 : c.entry4);
        for (const u32 row : {0u, 3u}) {
            const f32* words = switchWords(row);
            ASSERT_NE(words, nullptr);
            EXPECT_EQ(words[0], static_cast<f32>(c.kind + 1)) << row;
            EXPECT_EQ(words[1], static_cast<f32>(c.code)) << row;
        }
    }
}

TEST_F(ShadowFilterSelect, CascadedVarianceMapsLeaveTheFilterSwitchAlone) {
    // The directional kinds' cascaded variance maps put nothing in entry 3:
    // a filter bound before stays (their receivers see a variance map by
    // its receive block).
    for (const u32 kind : {u32{uShadow::KIND_LIGHT_SPACE}, u32{uShadow::KIND_STABLE}}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<uShadow> shadow = makeShadow(kind, true);
        shadow->mShadowMapType = 1;
        u32 variant[8] = {};
        shadow->getReceiveVariant(variant);
        EXPECT_EQ(variant[3], kNone);
        EXPECT_EQ(variant[4], kNone);
    }
}

TEST_F(ShadowFilterSelect, PcfSettingReadsZeroForAVarianceMap) {
    uSpotShadow spot;
    VxPropertyList list;
    spot.registerProperties(&list);
    VxProperty* pcf = list.findByName("mPCFType");
    ASSERT_NE(pcf, nullptr);
    pcf->setU32(2);
    EXPECT_EQ(spot.mPCFType, 2u);
    EXPECT_EQ(pcf->getU32(), 2u);
    spot.mShadowMapType = 1;
    EXPECT_EQ(pcf->getU32(), 0u);
    EXPECT_EQ(spot.mPCFType, 2u) << "the stored setting is kept";
    EXPECT_EQ(uStableShadow().mPCFType, 1u);
}

TEST_F(ShadowFilterSelect, SlotWordsFollowTheBindingsOfEachSlot) {
    uSpotShadow spot;
    spot.mpDepthMap = depthTexture(128, 64);
    spot.mpDepthMap->addRef();
    spot.mPCFType = 2;
    spot.mLimitRangeEnable = true;
    uStableShadow stable;
    stable.mpDepthMap = depthTexture(64, 192);
    stable.mpDepthMap->addRef();
    stable.mPCFType = 0;

    spot.bindReceiveSlot(draw.get(), 0);
    stable.bindReceiveSlot(draw.get(), 3);
    // The slots' rows: the kind, filter and range of their own shadow, and
    // their receive block's words (the map size of the common part).
    const f32* slot0 = switchWords(1);
    ASSERT_NE(slot0, nullptr);
    EXPECT_EQ(slot0[0], 4.0f);
    EXPECT_EQ(slot0[1], static_cast<f32>(uShadow::FILTER_PCF2));
    EXPECT_EQ(slot0[2], 1.0f) << "a limited range";
    const f32* slot3 = switchWords(4);
    EXPECT_EQ(slot3[0], 2.0f);
    EXPECT_EQ(slot3[1], static_cast<f32>(uShadow::FILTER_PCF0));
    EXPECT_EQ(slot3[2], 0.0f);
    const auto* all = reinterpret_cast<const f32*>(draw->getBinding(uShadow::OBJ_RECEIVE_WORDS).mValue);
    EXPECT_EQ(all[uShadow::RECEIVE_MAP_SIZE], 128.0f);
    EXPECT_EQ(all[uShadow::RECEIVE_MAP_SIZE + 1], 64.0f);
    EXPECT_EQ(all[3 * uShadow::kSlotWords + uShadow::RECEIVE_MAP_SIZE + 1], 192.0f);
    EXPECT_EQ(switchWords(2)[0], 0.0f) << "slot 1 is empty";

    // Clearing slot 0 empties its row and leaves slot 3's.
    uShadow::clearReceiveSlot(draw.get(), 0);
    EXPECT_EQ(switchWords(1)[0], 0.0f);
    EXPECT_EQ(switchWords(4)[0], 2.0f);

    // A shadow that does not draw binds no map: its slot stays empty.
    spot.mDrawEnable = false;
    spot.bindReceiveSlot(draw.get(), 1);
    EXPECT_EQ(switchWords(2)[0], 0.0f);

    // The scene shadow empties every slot; its own row carries the kind,
    // the cascade word, and the range only where the caller uses it.
    stable.bindReceiver(draw.get(), false, true);
    for (u32 row = 1; row < 5; ++row) EXPECT_EQ(switchWords(row)[0], 0.0f) << row;
    EXPECT_EQ(switchWords(0)[0], 2.0f);
    EXPECT_EQ(switchWords(0)[3], 3.0f);
    spot.mDrawEnable = true;
    spot.bindReceiver(draw.get(), false, false);
    EXPECT_EQ(switchWords(0)[2], 0.0f) << "a light's own binding does not limit the range";
    spot.bindReceiver(draw.get(), false, true);
    EXPECT_EQ(switchWords(0)[2], 1.0f);
    EXPECT_EQ(switchWords(0)[3], 1.0f);
}

TEST_F(ShadowFilterSelect, ModelDrawsFindTheirProgramWithEverySlotBound) {
    // The slots add no combinations: with a shadow bound the model takes
    // its program that reads the receive terms, the same one with the
    // scene shadow alone and with all four slots bound too.
    uStableShadow stable;
    stable.mpDepthMap = depthTexture(64, 192);
    stable.mpDepthMap->addRef();
    uSpotShadow spot;
    spot.mpDepthMap = depthTexture(64, 64);
    spot.mpDepthMap->addRef();
    auto program = [this] {
        std::vector<sShader2::Binding> bindings(sShader2::kMaxObjects);
        for (u32 i = 0; i < sShader2::kMaxObjects; ++i)
            bindings[i] = {draw->getBinding(i).mValue, draw->getBinding(i).mKey};
        const u32 selectors[4] = {shader->findObjectByName("VFModelSkin"), 0, 0, 0};
        return shader->getCombination(shader->findObjectByName("TMaterialStd"), 0, bindings.data(), selectors, 0, 0);
    };
    uShadow::bindDefaultResource(draw.get(), 1240, 1242);
    const sShader2::Combination* plain = program();
    ASSERT_NE(plain, nullptr);
    stable.bindReceiver(draw.get(), false, true);
    const sShader2::Combination* terms = program();
    ASSERT_NE(terms, nullptr);
    EXPECT_NE(terms, plain);
    for (u32 slot = 0; slot < 4; ++slot)
        (slot % 2 ? static_cast<uShadow&>(spot) : stable).bindReceiveSlot(draw.get(), slot);
    EXPECT_EQ(program(), terms);
}
