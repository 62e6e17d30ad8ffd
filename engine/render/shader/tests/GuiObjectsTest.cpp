// The GUI's objects in the engine's built shader package: every id the GUI
// draw context selects names an object of the right kind at its index, the
// parameter slots' key words hold, and the technique's layouts resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/gui/nGUIDraw.h"
#include "engine/render/draw/cDraw.h"
#include "testing/ShaderFixture.h"

namespace {

class GuiObjects : public shadertest::ShaderFixture {
protected:
    void SetUp() override {
        ShaderFixture::SetUp();
        const std::string native = std::string(QEL_CONTENT_ROOT) + "/nativeDX11";
        ASSERT_TRUE(tree.write("nativeDX11/system/shader/ShaderPackage.mfx",
                               shadertest::readFile(native + "/system/shader/ShaderPackage.mfx")));
        ASSERT_TRUE(tree.write("nativeDX11/sa/DX11/root.arc", shadertest::readFile(native + "/sa/DX11/root.arc")));
        shader = new sShader2(sShader2::kDefaultPath, true);
        ASSERT_NE(shader->getPackage(), nullptr);
    }

    // The id names an object of the kind at its index, with a default.
    void expectObject(u32 id, u32 kind) const {
        EXPECT_EQ(shader->findObject(id), id) << std::hex << id;
        EXPECT_EQ(shader->getObjectKind(id & 0xFFF), kind) << std::hex << id;
        EXPECT_NE(shader->getDefaults()[id & 0xFFF].mValue, 0u) << std::hex << id;
    }
    // The key word of switch `slot` bound to `variant`.
    u32 keyWord(u32 slot, u32 variant) const {
        return ((shader->getObjectId(variant) ^ shader->getObjectId(slot)) & ~0xFFFu) | variant;
    }
};

}  // namespace

TEST_F(GuiObjects, EveryFixedIdResolvesToItsKind) {
    expectObject(0xD7376AB1, rShader2::KIND_TECHNIQUE);
    EXPECT_GE(shader->getPackage()->getObject(0xAB1).passCount(), 4u);  // variants 0-3

    const u32 blends[22] = {0x4d2c8173, 0x23baf176, 0x3e21b179, 0x04f9217a, 0x81dd417b, 0xd3b1d17c,
                            0x9463d17d, 0xa07b017e, 0x13c4317f, 0xc1efc180, 0xb4a9e18b, 0x44a2c18c,
                            0xc406418d, 0xa161b18e, 0x0701718f, 0xa31e7190, 0x60194191, 0x6a583192,
                            0x5a0702cd, 0xcb2cf2cb, 0x59f952cc, 0x28bca186};
    for (const u32 id : blends) expectObject(id, rShader2::KIND_BLEND);
    for (const u32 id : {0x7100316cu, 0x11dae172u, 0x4138216bu, 0xd6fa6171u}) expectObject(id, rShader2::KIND_SAMPLER);
    for (const u32 id : {0xf6ee2912u, 0x040f4913u, 0xc0585911u}) expectObject(id, rShader2::KIND_FUNCTION);
    // Depth modes 1-4 by stencil function 0-4.
    const u32 depth[4][5] = {{0xeab421a6, 0x085bd2d1, 0x473fd2d2, 0xa321e2d3, 0xc325e2d4},
                             {0x7d2f61a9, 0x305111ad, 0x8c2a72d5, 0x786cb2d6, 0x976052d7},
                             {0xa967c1aa, 0xd79e01ab, 0xb37b82d8, 0xf50c22d9, 0x948052da},
                             {0xb81391a7, 0xc80a61ac, 0x0944e2db, 0xfbde22dc, 0x7948f2dd}};
    for (const auto& row : depth)
        for (const u32 id : row) expectObject(id, rShader2::KIND_DEPTH_STENCIL);

    // Switches, blocks and the mask texture input, by index.
    for (u32 index = 2315; index <= 2334; ++index)
        EXPECT_EQ(shader->getObjectKind(index), rShader2::KIND_FUNCTION) << index;
    for (u32 index = 705; index <= 711; ++index)
        EXPECT_EQ(shader->getObjectKind(index), rShader2::KIND_CONSTANT_BLOCK) << index;
    EXPECT_EQ(shader->getObjectKind(934), rShader2::KIND_TEXTURE);
    // The font filters' block and texture input.
    EXPECT_EQ(shader->getObjectKind(712), rShader2::KIND_CONSTANT_BLOCK);
    EXPECT_EQ(shader->getObjectKind(933), rShader2::KIND_TEXTURE);
}

TEST_F(GuiObjects, ParameterSlotsTakeTheirKeyWords) {
    EXPECT_EQ(keyWord(0x916, 0x917), 0x8aa8f917u);  // the texture set's colour
    EXPECT_EQ(keyWord(0x918, 0x919), 0xadf08919u);  // colour adjustment on
    EXPECT_EQ(keyWord(0x91a, 0x91b), 0x06f8291bu);  // saturation on
    for (const u32 slot : {0x916u, 0x918u, 0x91au}) EXPECT_EQ(keyWord(slot, slot), slot);
}

TEST_F(GuiObjects, TheTechniqueResolvesIn2DAnd3D) {
    const u32 technique = 0xD7376AB1;
    const u32 format = shader->findObjectByName("VFGUI");
    ASSERT_NE(format, 0u);
    const u32 selectors[4] = {format, 0, 0, 0};
    struct Case {
        u32 pass;
        std::vector<std::pair<u32, u32>> switches;  // slot, variant
    };
    const Case cases[] = {
        {0, {{2315, 2316}, {2318, 2319}}},
        {0, {{2315, 2317}, {2318, 2320}, {2328, 2329}}},
        {1, {{2315, 2316}, {2318, 2319}, {2321, 2322}}},
        {1, {{2315, 2317}, {2318, 2320}, {2321, 2323}}},
        {1, {{2315, 2316}, {2318, 2319}, {2321, 2322}, {2326, 2327}}},
        {0, {{2315, 2316}, {2318, 2319}, {2324, 2325}, {2332, 2333}}},
        {1, {{2315, 2316}, {2318, 2319}, {2321, 2322}, {2332, 2334}}},
        // A texture font filter's glyphs, in 2D and in 3D with its states.
        {2, {{2315, 2316}, {2318, 2319}}},
        {2, {{2315, 2317}, {2318, 2320}, {2328, 2329}, {2330, 2331}}},
        {2, {{2315, 2316}, {2318, 2319}, {2332, 2334}}},
    };
    // The switches are slots of the programs: each case is a program of its
    // own. Textured passes read the texture as the recorder binds one.
    std::vector<const sShader2::Combination*> found;
    for (const Case& c : cases) {
        std::vector<sShader2::Binding> bindings(shader->getDefaults(), shader->getDefaults() + sShader2::kMaxObjects);
        for (const auto& [slot, variant] : c.switches)
            bindings[slot] = {shader->getDefaults()[variant].mValue, keyWord(slot, variant)};
        if (c.pass >= 1)
            bindings[nGUI::Draw::INPUT_TEXTURE].mKey = shader->getObjectId(nGUI::Draw::INPUT_TEXTURE) & ~0xFFFu;
        if (c.pass == 2) bindings[933].mKey = shader->getObjectId(933) & ~0xFFFu;
        const sShader2::Combination* combination =
            shader->getCombination(technique, c.pass, bindings.data(), selectors, 0, 0);
        ASSERT_NE(combination, nullptr) << "pass " << c.pass << ", switch " << c.switches.back().first;
        EXPECT_NE(combination->mpInputLayout, nullptr);
        EXPECT_EQ(std::count(found.begin(), found.end(), combination), 0) << "pass " << c.pass;
        found.push_back(combination);
    }
}

TEST_F(GuiObjects, TheDrawContextNamesThePackagesObjects) {
    using nGUI::Draw;
    EXPECT_EQ(shader->getObjectKind(Draw::INPUT_TEXTURE), rShader2::KIND_TEXTURE);
    EXPECT_EQ(shader->getObjectKind(Draw::INPUT_MASK_TEXTURE), rShader2::KIND_TEXTURE);
    EXPECT_EQ(shader->getObjectKind(Draw::SLOT_SAMPLER), rShader2::KIND_SAMPLER);
    for (const u32 block : {Draw::BLOCK_SCREEN, Draw::BLOCK_WORLD, Draw::BLOCK_COLOR, Draw::BLOCK_SATURATION,
                            Draw::BLOCK_MASK_MAP, Draw::BLOCK_TEXTURE_TRANSFORM, Draw::BLOCK_VERTEX_COLOR})
        EXPECT_EQ(shader->getObjectKind(block), rShader2::KIND_CONSTANT_BLOCK) << block;
    EXPECT_EQ(shader->getObjectKind(Draw::SW_FIXED_STRIP), rShader2::KIND_FUNCTION);

    // The switches it sets carry the key words the combinations were built
    // with.
    std::vector<nDraw::CommandTag> tags(256);
    cDraw recorder;
    recorder.beginFrame(tags.data(), static_cast<u32>(tags.size()));
    Draw context;
    context.begin(&recorder, false);
    EXPECT_EQ(recorder.getBinding(Draw::SW_MODE_A).mKey, keyWord(Draw::SW_MODE_A, Draw::SW_MODE_A_2D));
    EXPECT_EQ(recorder.getBinding(Draw::SW_MODE_B).mKey, keyWord(Draw::SW_MODE_B, Draw::SW_MODE_B_2D));
    context.setSamplerState(1, true);  // a point sampler, the point filter
    EXPECT_EQ(recorder.getBinding(Draw::SW_FILTER).mKey, keyWord(Draw::SW_FILTER, 0x913));
    context.setSamplerState(2, true);  // a linear sampler, the linear filter
    EXPECT_EQ(recorder.getBinding(Draw::SW_FILTER).mKey, keyWord(Draw::SW_FILTER, 0x912));
}
