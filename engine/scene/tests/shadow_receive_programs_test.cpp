// What a bound shadow means for the lit programs of the built shader
// package on the null device: the model draws still find their program with
// the scene shadow's map bound, the receive blocks hold every word the
// binding writes, and the kind block's cascade word tells the programs
// whether a shadow is bound at all.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/shadow/uShadow.h"
#include "testing/DrawFixture.h"

namespace {

// A shadow with its cascades on, over a depth map it holds.
class CascadedShadow : public uShadow {
public:
    u32 getCascadeWord() const override { return 3; }
};

class ShadowReceivePrograms : public drawtest::DrawFixture {
protected:
    u32 id(const char* name) const {
        const u32 found = shader->findObjectByName(name);
        EXPECT_NE(found, 0u) << name;
        return found;
    }

    // The combination the draw's current bindings select for the model
    // technique's pass 0 over `layout`.
    const sShader2::Combination* modelProgram(u32 layout) {
        std::vector<sShader2::Binding> bindings(sShader2::kMaxObjects);
        for (u32 i = 0; i < sShader2::kMaxObjects; ++i)
            bindings[i] = {draw->getBinding(i).mValue, draw->getBinding(i).mKey};
        const u32 selectors[4] = {layout, 0, 0, 0};
        return shader->getCombination(id("TMaterialStd"), 0, bindings.data(), selectors, 0, 0);
    }
    u32 kindWord(u32 at) const {
        const auto* block = reinterpret_cast<const u32*>(draw->getBinding(uShadow::OBJ_KIND_BLOCK).mValue);
        return block ? block[at] : 0xDEADu;
    }
};

}  // namespace

TEST_F(ShadowReceivePrograms, ModelDrawsFindTheirProgramUnderASceneShadow) {
    CascadedShadow shadow;
    shadow.mpDepthMap = depthTexture(256, 768);
    shadow.mpDepthMap->addRef();
    // The model layouts with their switches: unlit, skinned, fogged, with
    // the vertex change, and fogged with a blend class.
    struct Case {
        const char* what;
        const char* layout;
        std::vector<std::pair<u32, u32>> switches;  // switch, variant (object indices)
    };
    const Case cases[] = {
        {"unlit", "VF_pos3f_uv2f", {}},
        {"skinned", "VFModelSkin", {{1240, 1242}}},
        {"skinned, fogged", "VFModelSkin", {{1240, 1244}, {1222, 1223}}},
        {"vertex change", "VFModelSkin", {{1240, 1242}, {1519, 1525}}},
        {"sky fog blend", "VF_pos3f_uv2f", {{1222, 2603}, {1202, 1204}}},
        {"swinging", "VFModelSkin", {{1240, 1242}, {1519, 1520}, {1489, 1490}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draw = std::make_unique<cDraw>();
        draw->beginFrame(tags.data(), kTags);
        for (const auto& [from, to] : c.switches) uShadow::bindDefaultResource(draw.get(), from, to);
        const u32 layout = id(c.layout);
        ASSERT_NE(modelProgram(layout), nullptr) << "no program without a shadow";
        shadow.bindReceiver(draw.get(), false, true);
        ASSERT_NE(draw->getBinding(uShadow::OBJ_SCENE_MAP).mKey, 0u);
        EXPECT_NE(modelProgram(layout), nullptr) << "no program with the shadow's map bound";
    }
}

TEST_F(ShadowReceivePrograms, ReceiveBlocksHoldWhatTheBindingWrites) {
    const u32 words = uShadow::kReceiveClearBytes / 4u;
    EXPECT_GE(draw->getBlockWords(uShadow::OBJ_RECEIVE_BLOCK), words);
    for (u32 s = 0; s < 4; ++s)
        EXPECT_GE(draw->getBlockWords(uShadow::slotObject(s, uShadow::SLOT_BLOCK)), words) << "slot " << s;

    // The common part lands in the block: the map size of a bound map.
    CascadedShadow shadow;
    shadow.mpDepthMap = depthTexture(128, 64);
    shadow.mpDepthMap->addRef();
    shadow.bindReceiver(draw.get(), false, true);
    shadow.bindReceiveSlot(draw.get(), 2);
    for (const u32 index : {u32{uShadow::OBJ_RECEIVE_BLOCK}, uShadow::slotObject(2, uShadow::SLOT_BLOCK)}) {
        const auto* block = reinterpret_cast<const f32*>(draw->getBinding(index).mValue);
        ASSERT_NE(block, nullptr) << index;
        EXPECT_EQ(block[uShadow::RECEIVE_MAP_SIZE], 128.0f);
        EXPECT_EQ(block[uShadow::RECEIVE_MAP_SIZE + 1], 64.0f);
        EXPECT_EQ(block[uShadow::RECEIVE_SCALE], 1024.0f);
    }
}

TEST_F(ShadowReceivePrograms, CascadeWordIsZeroOnlyWithoutAShadow) {
    // The package's kind block: no shadow. The programs leave the light
    // whole where the switch words' kind is 0, as in the package's block
    // (scene shadow and every slot).
    const auto* defaults = reinterpret_cast<const u32*>(draw->getDefaultBinding(uShadow::OBJ_KIND_BLOCK)->mValue);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults[1], 0u);
    const auto* words = reinterpret_cast<const f32*>(draw->getDefaultBinding(uShadow::OBJ_RECEIVE_WORDS)->mValue);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[uShadow::kSceneSwitchAt], 0.0f);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(words[uShadow::kSlotWords * (s + 1) - 4], 0.0f) << s;
    struct Case {
        bool cascaded;
        u32 word;
    };
    for (const Case c : {Case{false, 1u}, Case{true, 3u}}) {
        CascadedShadow cascaded;
        uShadow plain;
        uShadow* shadow = c.cascaded ? static_cast<uShadow*>(&cascaded) : &plain;
        shadow->bindReceiver(draw.get(), false, true);
        EXPECT_EQ(kindWord(1), c.word);
    }
}

TEST_F(ShadowReceivePrograms, TheTermsSlotIsBoundWhileAnyRowHoldsAShadow) {
    auto held = [this] { return draw->getBinding(uShadow::OBJ_RECEIVE_SWITCH).mKey & 0xFFFu; };
    const u32 layout = id("VF_pos3f_uv2f");
    EXPECT_EQ(held(), uShadow::OBJ_RECEIVE_SWITCH) << "no shadow: the slot's own function";
    CascadedShadow mapped;
    mapped.mpDepthMap = depthTexture(128, 128);
    mapped.mpDepthMap->addRef();
    uShadow unmapped;  // its map not made: its kind word stays 0
    struct Step {
        const char* what;
        void (*run)(cDraw*, uShadow& mapped, uShadow& unmapped);
        bool bound;
    };
    const Step steps[] = {
        {"a scene shadow without its map", [](cDraw* d, uShadow&, uShadow& u) { u.bindReceiver(d, false, true); },
         false},
        {"a slot's shadow with its map", [](cDraw* d, uShadow& m, uShadow&) { m.bindReceiveSlot(d, 2); }, true},
        {"the slot cleared", [](cDraw* d, uShadow&, uShadow&) { uShadow::clearReceiveSlot(d, 2); }, false},
        {"a scene shadow with its map", [](cDraw* d, uShadow& m, uShadow&) { m.bindReceiver(d, false, true); }, true},
        {"a slot bound and cleared beside it",
         [](cDraw* d, uShadow& m, uShadow&) {
             m.bindReceiveSlot(d, 0);
             uShadow::clearReceiveSlot(d, 0);
         },
         true},
        {"the scene shadow's map gone", [](cDraw* d, uShadow&, uShadow& u) { u.bindReceiver(d, false, true); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.run(draw.get(), mapped, unmapped);
        EXPECT_EQ(held(), s.bound ? uShadow::OBJ_RECEIVE_TERMS : uShadow::OBJ_RECEIVE_SWITCH);
        EXPECT_NE(modelProgram(layout), nullptr) << "no program for the slot as bound";
    }
}
