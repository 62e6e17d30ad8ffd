// Text draws end to end: a message object draws through a GUI unit's draw
// context into the recorder on the engine's built shader package, each font
// page's strip resolves the GUI technique, and the executor runs the list on
// the null device. The tests read the draw records, the GUI vertex memory of
// the frame and the device's call log.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/gui/uGUI.h"
#include "engine/render/texture/rTexture.h"
#include "testing/DrawFixture.h"

namespace text_exec_test {

// A shadow that takes over the text's own pass.
class cTestCoverFilter : public cGUIFontFilterShadow {
    VX_DTI_DECLARE(cTestCoverFilter)

public:
    bool keepsBaseText() const override { return false; }
};
VX_DTI_DEFINE(cTestCoverFilter, cGUIFontFilter, 0);

namespace {

using platform::gpu::Call;
using platform::gpu::CallRecord;
using M = cGUIObjMessage;
constexpr u32 N = rGUI::kNone;
constexpr u32 kSize = 64;
const VxMatrix kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class TextExec : public drawtest::DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        render->mScreenSize = sRender::Size{kSize, kSize};
        gui = new sGUI(sGUI::Values{512, 0x10000, 0x10000, 1});
        colour = colourTexture(kSize, kSize);
        depth = depthTexture(kSize, kSize);
        // A, B, C on page 0 (128 x 64), D on page 1 (32 x 32); font size 16.
        pages[0] = new nDraw::Texture(128, 64, 1, 1, 7, 0, 0, nullptr, nullptr);
        pages[1] = new nDraw::Texture(32, 32, 1, 1, 7, 0, 0, nullptr, nullptr);
        glyphs[0] = {'A', rGUIFont::makePlace(0, 10, 20), rGUIFont::makeSize(1, 12, 14), 13};
        glyphs[1] = {'B', rGUIFont::makePlace(0, 30, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[2] = {'C', rGUIFont::makePlace(0, 50, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[3] = {'D', rGUIFont::makePlace(1, 4, 8), rGUIFont::makeSize(0, 12, 14), 12};
        font.mFontSize = 16;
        font.mMaxAscent = 13.0f;
        font.mMaxDescent = 3.0f;
        font.setTables(glyphs, 4, pages, 2);
        gui->setFontSlot(&font, 0);

        // The unit's layout: one hook instance, a covering filter (5) and a
        // texture blend of type 1 (6, its texture set by the test).
        rGUIWriter w;
        w.setScreen(kSize, kSize);
        w.setSetting(0, 0, 0);
        w.instance(10, N, N, 0, "hook", cHookInst::DTI.getId(), 0, N);
        w.embedded(cTestCoverFilter::DTI.getId(), {5, 0, 0, 0xFF000000u});
        w.embedded(cGUIFontFilterTextureBlend::DTI.getId(), {6, 1, N});
        const std::vector<u8> bytes = w.build();
        layout = new rGUI();
        ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
        layout->addRef();
        unit.setResource(layout);
        unit.setPlay(1);
        unit.findInstanceById(10)->setExecute(true);
        message.calcWorldMatrix(kIdentity);
    }
    void TearDown() override {
        cHookInst::sHook = nullptr;
        message.clearText();
        message.mpLayout = nullptr;
        gui->setFontSlot(nullptr, 0);
        pages[0]->release();
        pages[1]->release();
        unit.clear();
        delete layout;
        delete gui;
        DrawFixture::TearDown();
    }

    // One frame in which the unit's instance draws the message; the indexed
    // draws it recorded. The frame's GUI vertex memory is kept.
    std::vector<const nDraw::DrawRecord*> drawFrame() {
        newFrame();
        draw->setRenderTarget(0, colour->getRenderTargetView(0));
        draw->setDepthTarget(depth->getDepthStencilView(0));
        draw->setTargetSize(kSize, kSize);
        draw->setViewport(0, 0, 0, kSize, kSize);
        draw->setViewportCount(1);
        const u32 first = draw->getTagNum();
        cHookInst::sHook = [this](nGUI::Draw* c) { message.draw(c); };
        gui->beginFrame();
        unit.draw(draw.get());
        const auto* base = static_cast<const u8*>(gui->getVertexWrite());
        vertices.assign(base, base + 0x10000);
        gui->endFrame();
        std::vector<const nDraw::DrawRecord*> out;
        for (u32 i = first; i < draw->getTagNum(); ++i) {
            const void* record = draw->getTags()[i].record;
            if (record && nDraw::commandKind(*static_cast<const u32*>(record)) == nDraw::CMD_DRAW_INDEXED)
                out.push_back(static_cast<const nDraw::DrawRecord*>(record));
        }
        return out;
    }
    std::vector<CallRecord> run(Call call) {
        draw->finish();
        std::vector<CallRecord> out;
        for (const CallRecord& c : execute(draw->getTags(), draw->getTagNum())) {
            EXPECT_EQ(c.misuse, platform::gpu::Misuse::None) << platform::gpu::callName(c.call);
            if (c.call == call) out.push_back(c);
        }
        return out;
    }
    static uintptr_t valueOf(const nDraw::DrawRecord* d, u32 object) {
        const nDraw::ShaderCombination* c = d->resources ? d->resources->combination : nullptr;
        if (!c) return 0;
        for (u32 i = 0; i < c->itemCount; ++i)
            if ((c->items[i] & 0xFFF) == object) return d->resources->values()[i];
        return 0;
    }
    // Field `field` (byte offset) of vertex `v` of the main pass.
    f32 vertexFloat(const M::Pass& pass, u32 v, u32 field) const {
        return std::bit_cast<f32>(nGUI::rd32(vertices.data() + pass.mVertex.mOffset + v * 24 + field));
    }
    u32 vertexColor(const M::Pass& pass, u32 v) const {
        return nGUI::rd32(vertices.data() + pass.mVertex.mOffset + v * 24 + 12);
    }
    void setFilter(const char* name, u32 id) {
        VxPropertyList list;
        message.registerProperties(&list);
        list.findByName(name)->setU32(id);
        list.release();
    }

    sGUI* gui = nullptr;
    rGUI* layout = nullptr;
    uGUI unit;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    nDraw::Texture* pages[2] = {};
    rGUIFont::Glyph glyphs[4];
    rGUIFont font;
    M message;
    std::vector<u8> vertices;
};

TEST_F(TextExec, OneIndexedStripPerFontPageRunsOnTheDevice) {
    message.mColor = 0xFF336699u;
    message.setText("ABDCA", 0xFFFFFFFFu, -1);  // four glyphs on page 0, one on page 1
    const auto draws = drawFrame();
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    ASSERT_EQ(draws.size(), 2u);
    const u32 first = message.mMain.mIndex.mOffset / 2;
    EXPECT_EQ(draws[0]->count, 6u * 4 - 2);
    EXPECT_EQ(draws[0]->start, first);
    EXPECT_EQ(draws[1]->count, 4u);
    EXPECT_EQ(draws[1]->start, first + 22);
    for (u32 i = 0; i < 2; ++i) {
        const nDraw::DrawRecord* d = draws[i];
        ASSERT_NE(d->resources, nullptr);
        ASSERT_NE(d->resources->combination, nullptr);
        EXPECT_EQ(nDraw::primitiveCode(d->resources->shaderKey), nGUI::Draw::PRIMITIVE_STRIP);
        // The page texture and its reciprocal size in the texture-transform block.
        EXPECT_EQ(valueOf(d, nGUI::Draw::INPUT_TEXTURE), reinterpret_cast<uintptr_t>(pages[i]));
        const auto* transform =
            reinterpret_cast<const f32*>(valueOf(d, nGUI::Draw::BLOCK_TEXTURE_TRANSFORM) & ~uintptr_t{15});
        ASSERT_NE(transform, nullptr);
        EXPECT_FLOAT_EQ(transform[4], 1.0f / static_cast<f32>(pages[i]->getWidth()));
        EXPECT_FLOAT_EQ(transform[5], 1.0f / static_cast<f32>(pages[i]->getHeight()));
        EXPECT_EQ(d->vertices->strides[0], 24u);
    }
    // The first quad is 'A': its texels inset half a texel, the text colour.
    EXPECT_EQ(vertexFloat(message.mMain, 0, 16), 10.5f);
    EXPECT_EQ(vertexFloat(message.mMain, 0, 20), 20.5f);
    EXPECT_EQ(vertexFloat(message.mMain, 3, 16), 21.5f);
    EXPECT_EQ(vertexFloat(message.mMain, 3, 20), 33.5f);
    EXPECT_EQ(vertexColor(message.mMain, 2), 0xFF336699u);

    const auto indexed = run(Call::DrawIndexed);
    ASSERT_EQ(indexed.size(), 2u);
    EXPECT_EQ(indexed[0].args[0], 22u);
    EXPECT_EQ(indexed[1].args[0], 4u);
}

TEST_F(TextExec, IconGlyphsTakeTheIconColour) {
    // IconColorType 1, a blue colour at alpha 128: the icon is white at 128.
    message.mMessageAttr = (message.mMessageAttr & ~(3u << 16)) | 1u << 16;
    message.mColor = 0x80FF0000u;
    message.setText("A", 0xFFFFFFFFu, -1);
    nGUI::MTag* icon = gui->allocTag(M::CODE_ICON_GLYPH);
    icon->mFlag = nGUI::kTagVisible;
    icon->mpValue = &glyphs[1];
    icon->mDrawWidth = icon->mHeight = 12.0f;
    nGUI::MTag* last = message.mpCode;
    while (last->mpNext) last = last->mpNext;
    last->mpNext = icon;
    const auto draws = drawFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->count, 6u * 2 - 2);
    EXPECT_EQ(vertexColor(message.mMain, 0), 0x80FF0000u);  // the character
    EXPECT_EQ(vertexColor(message.mMain, 4), 0x80FFFFFFu);  // the icon
    EXPECT_EQ(run(Call::DrawIndexed).size(), 1u);
}

TEST_F(TextExec, AFilterThatDrawsTheGlyphsTurnsTheTextPassOff) {
    message.mpLayout = layout;
    gui->setUseSystemFont(true);  // the layout has no fonts of its own
    message.setText("AB", 0xFFFFFFFFu, -1);
    setFilter("FontFilter0", 5);
    EXPECT_TRUE(message.mMessageFlags & M::MSG_MAIN_OFF);
    auto draws = drawFrame();
    ASSERT_EQ(draws.size(), 1u);  // the filter's strip only
    EXPECT_EQ(draws[0]->start, message.mFilterPass[0].mIndex.mOffset / 2);
    EXPECT_EQ(draws[0]->count, 6u * 2 - 2);
    EXPECT_EQ(message.mMain.mVertex.isAllocated(), false);
    // The filter's quads: shadow offset 0, layer 0 (one quad less the base).
    EXPECT_EQ(vertexFloat(message.mFilterPass[0], 0, 16), 10.5f);
    EXPECT_EQ(run(Call::DrawIndexed).size(), 1u);

    setFilter("FontFilter0", M::kNoFilter);
    EXPECT_FALSE(message.mMessageFlags & M::MSG_MAIN_OFF);
    draws = drawFrame();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->start, message.mMain.mIndex.mOffset / 2);
    const auto indexed = run(Call::DrawIndexed);
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].args[0], 10u);
}

TEST_F(TextExec, ATextureFilterPassDrawsWithItsTextureAndLineMapping) {
    const std::string file = grayTextureFile(256, 128);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(tree.write("nativeDX11/tex/blend.tex", file));
    auto* texture =
        static_cast<rTexture*>(resources->getResource(&rTexture::DTI, "tex\\blend", sResource::REQ_LOAD_NOW));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->getTexture(), nullptr);
    auto* blend = static_cast<cGUIFontFilterTextureBlend*>(layout->findEmbeddedObject(6));
    ASSERT_NE(blend, nullptr);
    blend->setTexture(texture);

    // The shadow (filter 1) draws first, then the blend (filter 0) in place
    // of the text's own pass.
    message.mpLayout = layout;
    gui->setUseSystemFont(true);
    message.setText("AB", 0xFFFFFFFFu, -1);
    setFilter("FontFilter1", 5);
    setFilter("FontFilter0", 6);
    const auto draws = drawFrame();
    EXPECT_EQ(draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED, 0u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->start, message.mFilterPass[1].mIndex.mOffset / 2);
    EXPECT_EQ(draws[1]->start, message.mFilterPass[0].mIndex.mOffset / 2);
    for (const nDraw::DrawRecord* r : draws) {
        ASSERT_NE(r->resources, nullptr);
        ASSERT_NE(r->resources->combination, nullptr);
    }
    EXPECT_NE(draws[0]->resources->combination, draws[1]->resources->combination);

    // The shadow's glyphs are plain coverage in its colour: its program has
    // no filter inputs.
    EXPECT_EQ(valueOf(draws[0], cGUIFontFilter::INPUT_FILTER_TEXTURE), 0u);
    EXPECT_EQ(valueOf(draws[0], cGUIFontFilter::BLOCK_FILTER), 0u);
    // The blend's program reads its texture and the line's mapping: the
    // texture at its own size, 1 / 256 and 1 / 128.
    EXPECT_EQ(valueOf(draws[1], cGUIFontFilter::INPUT_FILTER_TEXTURE),
              reinterpret_cast<uintptr_t>(texture->getTexture()));
    const f32* block = reinterpret_cast<const f32*>(valueOf(draws[1], cGUIFontFilter::BLOCK_FILTER) & ~uintptr_t{15});
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 1.0f);
    EXPECT_EQ(block[1], 1.0f);
    EXPECT_EQ(block[2], 0.00390625f);
    EXPECT_EQ(block[3], 0.0078125f);
    EXPECT_EQ(valueOf(draws[1], nGUI::Draw::INPUT_TEXTURE), reinterpret_cast<uintptr_t>(pages[0]));

    const auto indexed = run(Call::DrawIndexed);
    ASSERT_EQ(indexed.size(), 2u);
    EXPECT_EQ(indexed[1].args[0], 6u * 2 - 2);

    // Type 0 fills the whole block: the texture's reciprocal size, then the
    // line's values (0, line height).
    blend->setType(0);
    setFilter("FontFilter0", M::kNoFilter);
    setFilter("FontFilter0", 6);
    const nGUI::MTag* line = message.mpCode;
    while (line && line->mKind != cGUIMessageAnalyzer::KIND_LINE) line = line->mpNext;
    ASSERT_NE(line, nullptr);
    const auto again = drawFrame();
    ASSERT_EQ(again.size(), 2u);
    block = reinterpret_cast<const f32*>(valueOf(again[1], cGUIFontFilter::BLOCK_FILTER) & ~uintptr_t{15});
    ASSERT_NE(block, nullptr);
    const f32 eight[6] = {2.0f, 2.0f, 0.00390625f, 0.0078125f, 0.0f, line->mHeight};
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(block[i], eight[i]) << i;
    EXPECT_GT(line->mHeight, 0.0f);
    EXPECT_EQ(run(Call::DrawIndexed).size(), 2u);
    texture->release();
}

}  // namespace

}  // namespace text_exec_test
